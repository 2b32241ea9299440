// WORDS file writer.
#include "assembler/WordsWriter.h"

#include "assembler/HexText.h"

namespace tarvik {

std::vector<std::string> wordsLines(ProgramImage image, TPicoBlazeVariant variant) {
  const VariantInfo& info = variantInfo(variant);
  const int digits = (info.wordBits + 3) / 4;
  const uint32_t mask = info.wordMask();
  std::vector<std::string> lines;
  lines.reserve(image.size());
  for (uint32_t word : image) lines.push_back(hexText(word & mask, digits));
  return lines;
}

void writeWordsFile(const std::string& path, TPicoBlazeVariant variant, ProgramImage image, const LogFn& log) {
  logLine(log, "Assembler saving to WORDS file: \"" + path + "\"");
  writeImageLines(path, wordsLines(image, variant), log);
}

}  // namespace tarvik
