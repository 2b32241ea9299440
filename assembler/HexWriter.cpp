// HEX record file writer.
#include "assembler/HexWriter.h"

#include "assembler/HexText.h"

namespace tarvik {

namespace {
constexpr size_t kWordsPerRecord = 8;
}

std::vector<std::string> hexLines(ProgramImage image) {
  std::vector<std::string> lines;
  lines.reserve(image.size() / kWordsPerRecord + 1);
  for (size_t first = 0; first + kWordsPerRecord <= image.size(); first += kWordsPerRecord) {
    std::string line = ";10";
    appendHex(line, static_cast<uint32_t>(first * 2), 4);
    line += "00";
    // The sum takes the word address of the record, not the byte address
    // shown, and the checksum is its one's complement.
    uint32_t sum = 16 + static_cast<uint32_t>(first);
    for (size_t i = first; i < first + kWordsPerRecord; ++i) {
      uint32_t low = image[i] & 0xFF, high = (image[i] >> 8) & 0xFF;
      appendHex(line, low, 2);
      appendHex(line, high, 2);
      sum += low + high;
    }
    appendHex(line, 255 - (sum & 0xFF), 2);
    lines.push_back(std::move(line));
  }
  lines.emplace_back(";00000001FF");
  return lines;
}

void writeHexFile(const std::string& path, ProgramImage image, const LogFn& log) {
  logLine(log, "Assembler saving to HEX Target: \"" + path + "\"");
  writeImageLines(path, hexLines(image), log);
}

}  // namespace tarvik
