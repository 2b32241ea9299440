// COE coefficient file writer.
#include "assembler/CoeWriter.h"

#include "assembler/HexText.h"

namespace tarvik {

namespace {
constexpr size_t kWordsPerLine = 8;
}

std::vector<std::string> coeLines(ProgramImage image, int width) {
  std::vector<std::string> lines;
  lines.reserve(3 + image.size() / kWordsPerLine);
  lines.emplace_back("memory_initialization_radix=16;");
  lines.emplace_back(width == 8    ? "global_init_value=00;"
                     : width == 16 ? "global_init_value=0000;"
                                   : "global_init_value=00000;");
  lines.emplace_back("memory_initialization_vector=");
  for (size_t first = 0; first + kWordsPerLine <= image.size(); first += kWordsPerLine) {
    std::string line;
    for (size_t i = first; i < first + kWordsPerLine; ++i) {
      uint32_t word = image[i];
      if (width == 8) {
        // Byte-wide memories take the low byte of a word first.
        appendHex(line, word & 0xFF, 2);
        line += ", ";
        appendHex(line, word >> 8, 2);
      } else {
        appendHex(line, word, width == 16 ? 4 : 5);
      }
      line += ", ";
    }
    lines.push_back(std::move(line));
  }
  // The vector ends with ";" in place of the last comma.
  if (lines.size() > 3) lines.back()[lines.back().size() - 2] = ';';
  return lines;
}

void writeCoeFile(const std::string& path, int width, ProgramImage image, const LogFn& log) {
  logLine(log, "Assembler saving to COEF Target: \"" + path + "\"");
  writeImageLines(path, coeLines(image, width), log);
}

}  // namespace tarvik
