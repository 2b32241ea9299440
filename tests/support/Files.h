// Whole-file reads and writes for tests, byte for byte, and a split of tool
// output into lines.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tarvik::testing {

namespace fs = std::filesystem;

/// The whole file as bytes; empty when it cannot be read.
inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

/// Writes `bytes` as the whole file, replacing what was there.
inline void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

/// The lines of `text` split at '\n' only (a CR stays part of its line); a
/// final line without '\n' counts, a final '\n' adds no empty line.
inline std::vector<std::string> splitAtNewlines(const std::string& text) {
  std::vector<std::string> result;
  size_t from = 0;
  for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
    result.push_back(text.substr(from, at - from));
  if (from < text.size()) result.push_back(text.substr(from));
  return result;
}

}  // namespace tarvik::testing
