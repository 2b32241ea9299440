// MEM memory file writer.
#include "assembler/MemWriter.h"

#include "assembler/HexText.h"

namespace tarvik {

namespace {
constexpr size_t kWordsPerLine = 16;
}

std::vector<std::string> memLines(ProgramImage image, TPicoBlazeVariant variant) {
  const bool wide = variantInfo(variant).wordBits > 16;
  const uint32_t bytesPerWord = wide ? 4 : 2;
  const int digits = wide ? 8 : 4;
  std::vector<std::string> lines;
  lines.reserve(image.size() / kWordsPerLine);
  for (size_t first = 0; first + kWordsPerLine <= image.size(); first += kWordsPerLine) {
    std::string line = "@";
    appendHex(line, static_cast<uint32_t>(first) * bytesPerWord, 4);
    line += "  ";
    for (size_t i = first; i < first + kWordsPerLine; ++i) {
      appendHex(line, image[i], digits);
      line += ' ';
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

void writeMemFile(const std::string& path, TPicoBlazeVariant variant, ProgramImage image, const LogFn& log) {
  logLine(log, "Assembler saving to MEM file: \"" + path + "\"");
  writeImageLines(path, memLines(image, variant), log);
}

}  // namespace tarvik
