// Helpers for the image-writer and driver tests: a scratch folder, whole-file
// reads and small program images.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace tarvik::testing {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

inline fs::path goldenPath(const std::string& name) {
  return fs::path(TARVIK_SOURCE_DIR) / "tests" / "assembler" / "golden" / name;
}

/// A program of `size` words, 0 except the given (address, opcode) pairs.
inline std::vector<uint32_t> image(size_t size, std::initializer_list<std::pair<size_t, uint32_t>> words) {
  std::vector<uint32_t> result(size, 0);
  for (auto [address, opcode] : words) result[address] = opcode;
  return result;
}

/// A fresh folder below the system's temp folder, removed again at the end.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag) {
    static int counter = 0;
    path_ = fs::temp_directory_path() /
            ("tarvik_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const fs::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  size_t entryCount() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(path_), fs::directory_iterator()));
  }

 private:
  fs::path path_;
};

}  // namespace tarvik::testing
