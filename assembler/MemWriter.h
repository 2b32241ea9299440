// MEM memory file: the program image with byte addresses, sixteen words a line.
#pragma once

#include <string>
#include <vector>

#include "assembler/ImageWriter.h"
#include "processor/Variant.h"

namespace tarvik {

/// The lines of a MEM file. 16-bit variants (pbtI, pbtC) take two bytes a
/// word and 4 digits per word; 18-bit variants (pbtII, pbt3) four bytes and 8.
/// Precondition: isValidVariant(variant).
std::vector<std::string> memLines(ProgramImage image, TPicoBlazeVariant variant);

/// Logs "Assembler saving to MEM file: "PATH"" and writes the file.
void writeMemFile(const std::string& path, TPicoBlazeVariant variant, ProgramImage image, const LogFn& log);

}  // namespace tarvik
