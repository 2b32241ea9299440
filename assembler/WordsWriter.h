// WORDS file: the program image as one word a line in hexadecimal, every
// address of the program memory in order, as $readmemh and the KCPSM tools'
// loaders read it.
#pragma once

#include <string>
#include <vector>

#include "assembler/ImageWriter.h"
#include "processor/Variant.h"

namespace tarvik {

/// One line per word: 5 upper-case hex digits for the 18-bit variants, 4 for
/// the 16-bit ones, each word cut to the variant's width.
/// Precondition: isValidVariant(variant).
std::vector<std::string> wordsLines(ProgramImage image, TPicoBlazeVariant variant);

/// Logs "Assembler saving to WORDS file: "PATH"" and writes the file.
void writeWordsFile(const std::string& path, TPicoBlazeVariant variant, ProgramImage image, const LogFn& log);

}  // namespace tarvik
