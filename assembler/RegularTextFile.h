// Reading the text files that a source names (include files, VHDL
// templates) when they must be plain files: a device or FIFO named by a
// source would otherwise be read without end or block the assembly.
#pragma once

#include <string>
#include <vector>

namespace tarvik {

/// As readTextLines, but a path that is not a regular file (after following
/// symbolic links) is refused with "Cannot open file "PATH". Not a regular
/// file" instead of being read.
bool readRegularTextLines(const std::string& path, std::vector<std::string>& lines, std::string& error);

}  // namespace tarvik
