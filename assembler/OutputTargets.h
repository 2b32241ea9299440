// Output targets that the source's directives request: recorded by the
// statement assembler, read by the memory-image writers and the driver.
#pragma once

#include <string>

namespace tarvik {

/// A VHDL file filled in from a user template.
struct TVHDLFile {
  std::string Template;    // full path of the template
  std::string OutputFile;  // full path of the VHDL file to write
  std::string Entity;      // entity name substituted into the template
  bool operator==(const TVHDLFile&) const = default;
};

/// A Verilog file filled in from a user template, like the VHDL one; Entity
/// is the module name.
using TVerilogFile = TVHDLFile;

/// A COE image.
struct TCOEFile {
  std::string FileName;  // full path; empty when no COE file is requested
  int Width = 0;         // word width of the file: 8, 16 or 18
  bool operator==(const TCOEFile&) const = default;
};

}  // namespace tarvik
