// Text files named by a source, refused when they are not regular files.
#include "assembler/RegularTextFile.h"

#include <filesystem>

#include "assembler/TextFile.h"

namespace tarvik {

bool readRegularTextLines(const std::string& path, std::vector<std::string>& lines, std::string& error) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
      !std::filesystem::is_directory(status)) {
    lines.clear();
    error = "Cannot open file \"" + path + "\". Not a regular file";
    return false;
  }
  // Missing files and folders get the system's own reason.
  return readTextLines(path, lines, error);
}

}  // namespace tarvik
