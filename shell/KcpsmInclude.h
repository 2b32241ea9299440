// KCPSM6 INCLUDE: the whole included file stands where the directive is, so
// an imported program keeps the included code (our INCL reads only names).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tarvik {

/// Where a line of an expanded source came from.
struct KcpsmLineOrigin {
  std::string file;  // empty for the source itself, else the included file as its INCLUDE line names it
  size_t line = 0;   // 0-based line in that file
};

/// Replaces every line `INCLUDE "file"` of a KCPSM6 source by a comment line
/// that keeps the directive, the lines of the file (themselves expanded the
/// same way) and a comment line that ends them. A relative name is taken
/// from the folder of the file that holds the INCLUDE line (`folder` for
/// the source itself); backslashes separate folders as slashes do. False,
/// with the reason in `error`, when an included file cannot be read or
/// includes itself on the way.
bool ExpandKcpsm6Includes(const std::vector<std::string>& lines, const std::string& folder,
                          std::vector<std::string>& merged, std::vector<KcpsmLineOrigin>& origins,
                          std::string& error);

}  // namespace tarvik
