// COE coefficient file: the program image for the FPGA vendor's memory
// generators, as 8-, 16- or 18-bit hex entries.
#pragma once

#include <string>
#include <vector>

#include "assembler/ImageWriter.h"

namespace tarvik {

/// The lines of a COE file for `image` with word width `width` (8, 16; any
/// other value is written as 18). Eight program words per vector line.
std::vector<std::string> coeLines(ProgramImage image, int width);

/// Logs "Assembler saving to COEF Target: "PATH"" and writes the file.
void writeCoeFile(const std::string& path, int width, ProgramImage image, const LogFn& log);

}  // namespace tarvik
