// Helpers for the image-writer and driver tests: golden files and small
// program images, plus the shared scratch folder and whole-file helpers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "support/Files.h"
#include "support/ScratchDir.h"

namespace tarvik::testing {

inline fs::path goldenPath(const std::string& name) {
  return fs::path(TARVIK_SOURCE_DIR) / "tests" / "assembler" / "golden" / name;
}

/// A program of `size` words, 0 except the given (address, opcode) pairs.
inline std::vector<uint32_t> image(size_t size, std::initializer_list<std::pair<size_t, uint32_t>> words) {
  std::vector<uint32_t> result(size, 0);
  for (auto [address, opcode] : words) result[address] = opcode;
  return result;
}

}  // namespace tarvik::testing
