// VHDL from a user template: the program image is put into the block-RAM
// initialisation strings ({INIT_xx}, {INITP_xx}) and nibble slices
// ({INITk_d}) of the template, with the entity and variant names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "assembler/ImageWriter.h"
#include "processor/Variant.h"

namespace tarvik {

/// The output lines for template lines `templ`: everything up to and
/// including the first line that contains "{begin template}" is dropped (a
/// template without that line yields nothing), then "{name}" becomes
/// `entity`, "{pico}" the variant's name, and every INIT key its 64 hex
/// digits. Keys are matched literally and case-sensitively. Parity keys carry
/// data only for the 18-bit variants; keys past the image are all zeros.
std::vector<std::string> vhdlLines(const std::vector<std::string>& templ, std::string_view entity,
                                   TPicoBlazeVariant variant, ProgramImage image);

/// Reads the template and writes the filled-in file, logging each step. A
/// missing template is reported and nothing is written; a template that
/// cannot be read, or an output that cannot be written, logs "Failure: ".
void writeVhdlFile(const std::string& templatePath, const std::string& outputPath, std::string_view entity,
                   TPicoBlazeVariant variant, ProgramImage image, const LogFn& log);

/// The same for a Verilog template (the keys are filled in alike, "{name}"
/// becoming the module name); the log lines say "Verilog" where those of
/// writeVhdlFile say "VHDL".
void writeVerilogFile(const std::string& templatePath, const std::string& outputPath, std::string_view moduleName,
                      TPicoBlazeVariant variant, ProgramImage image, const LogFn& log);

}  // namespace tarvik
