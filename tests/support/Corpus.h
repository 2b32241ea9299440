// Where the KCPSM3 sample programs are, for the tests that run them. They
// live outside the project, so a plain clone has none; those tests skip then.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tarvik::testing {

inline constexpr const char* kCorpusVariable = "TARVIK_KCPSM3_CORPUS";

/// The folder named by the environment variable TARVIK_KCPSM3_CORPUS when it
/// is set, else the one the build was configured with (the CMake cache
/// variable of the same name); may be empty.
inline std::string kcpsm3CorpusFolder() {
  if (const char* folder = std::getenv(kCorpusVariable)) return folder;
#ifdef TARVIK_KCPSM3_CORPUS
  return TARVIK_KCPSM3_CORPUS;
#else
  return {};
#endif
}

/// Empty when the corpus folder exists; otherwise the one line a skipped
/// test shows.
inline std::string missingCorpusReason() {
  const std::string folder = kcpsm3CorpusFolder();
  std::error_code ec;
  if (!folder.empty() && std::filesystem::is_directory(folder, ec)) return {};
#ifdef TARVIK_SOURCE_DIR
  const std::string looked = folder.empty() ? std::string(TARVIK_SOURCE_DIR) + "/../shared/corpus/kcpsm3" : folder;
#else
  const std::string looked = folder;
#endif
  return "KCPSM3 corpus not found at '" + looked + "'; point " + kCorpusVariable +
         " (environment, or CMake cache at configure time) at its folder";
}

}  // namespace tarvik::testing

/// Skips the current test when the corpus is missing, saying where it was looked for.
#define TARVIK_REQUIRE_KCPSM3_CORPUS()                                          \
  do {                                                                          \
    const std::string reason_ = ::tarvik::testing::missingCorpusReason();       \
    if (!reason_.empty()) GTEST_SKIP() << reason_;                              \
  } while (false)
