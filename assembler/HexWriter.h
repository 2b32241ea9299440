// HEX record file: Intel-HEX-like data records with ";" as the record mark and
// a one's-complement checksum over the word address, as the loaders expect.
#pragma once

#include <string>
#include <vector>

#include "assembler/ImageWriter.h"

namespace tarvik {

/// One record of 16 bytes per 8 words (bits 0-15 of each word, low byte
/// first), then the end record ";00000001FF".
std::vector<std::string> hexLines(ProgramImage image);

/// Logs "Assembler saving to HEX Target: "PATH"" and writes the file.
void writeHexFile(const std::string& path, ProgramImage image, const LogFn& log);

}  // namespace tarvik
