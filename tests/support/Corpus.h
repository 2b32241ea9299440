// Where the KCPSM3 and KCPSM6 sample programs are, for the tests that run
// them. They live outside the project, so a plain clone has none; those tests
// skip then.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

namespace tarvik::testing {

inline constexpr const char* kCorpusVariable = "TARVIK_KCPSM3_CORPUS";
inline constexpr const char* kKcpsm6CorpusVariable = "TARVIK_KCPSM6_CORPUS";

/// The folder named by the environment variable `variable` when it is set,
/// else `configured` (the CMake cache variable of the same name); may be empty.
inline std::string corpusFolder(const char* variable, const char* configured) {
  if (const char* folder = std::getenv(variable)) return folder;
  return configured;
}

/// Empty when `folder` exists; otherwise the one line a skipped test shows.
inline std::string missingFolderReason(const std::string& what, const std::string& folder, const char* variable,
                                       const std::string& besideSource) {
  std::error_code ec;
  if (!folder.empty() && std::filesystem::is_directory(folder, ec)) return {};
#ifdef TARVIK_SOURCE_DIR
  const std::string looked = folder.empty() ? std::string(TARVIK_SOURCE_DIR) + "/../shared/corpus/" + besideSource : folder;
#else
  (void)besideSource;
  const std::string looked = folder;
#endif
  return what + " corpus not found at '" + looked + "'; point " + variable +
         " (environment, or CMake cache at configure time) at its folder";
}

/// The folder named by the environment variable TARVIK_KCPSM3_CORPUS when it
/// is set, else the one the build was configured with (the CMake cache
/// variable of the same name); may be empty.
inline std::string kcpsm3CorpusFolder() {
#ifdef TARVIK_KCPSM3_CORPUS
  return corpusFolder(kCorpusVariable, TARVIK_KCPSM3_CORPUS);
#else
  return corpusFolder(kCorpusVariable, "");
#endif
}

/// Empty when the corpus folder exists; otherwise the one line a skipped
/// test shows.
inline std::string missingCorpusReason() {
  return missingFolderReason("KCPSM3", kcpsm3CorpusFolder(), kCorpusVariable, "kcpsm3");
}

/// The same for the KCPSM6 programs: TARVIK_KCPSM6_CORPUS.
inline std::string kcpsm6CorpusFolder() {
#ifdef TARVIK_KCPSM6_CORPUS
  return corpusFolder(kKcpsm6CorpusVariable, TARVIK_KCPSM6_CORPUS);
#else
  return corpusFolder(kKcpsm6CorpusVariable, "");
#endif
}

inline std::string missingKcpsm6CorpusReason() {
  return missingFolderReason("KCPSM6", kcpsm6CorpusFolder(), kKcpsm6CorpusVariable, "kcpsm6");
}

/// One KCPSM6 program of the corpus with what the KCPSM6 assembler gives it.
struct Kcpsm6Program {
  const char* file;
  size_t words;  ///< occupied words (a STRING or TABLE operand counts a word per byte)
  int top;       ///< the highest occupied address
};

inline constexpr Kcpsm6Program kKcpsm6Programs[] = {
    {"ehsan-ali-th_pblaze_prog.psm", 2095, 0x82E},  {"lou-48_picoblaze_rom.psm", 94, 0x3FF},
    {"eshazen_demo.psm", 20, 0x213},                {"eshazen_long_help.psm", 499, 0x1F2},
    {"ptracton_timers.psm", 29, 0x3FF},             {"garyaj_control.psm", 259, 0x102},
    {"nullobject_neopixel_control.psm", 43, 0x02A}, {"sergioflores3_program.psm", 3467, 0xD8A},
    {"dnsomoano_program.psm", 103, 0x066},          {"oshkarvtec_your_program.psm", 178, 0x0B1},
    {"erik-g-c_your_program.psm", 95, 0x05E},       {"panostom_program_rom_file.psm", 25, 0x3FF},
    {"jotego_beta.psm", 334, 0x3FF},                {"jotego_hbarrel.psm", 261, 0x3FF},
    {"jotego_sf2hf.psm", 73, 0x3FF},
};

inline void PrintTo(const Kcpsm6Program& program, std::ostream* os) { *os << program.file; }

/// A test name for a corpus file: its name up to the first dot, with
/// anything but letters and digits as '_'.
inline std::string corpusTestName(std::string file) {
  file = file.substr(0, file.find('.'));
  for (char& c : file)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return file;
}

}  // namespace tarvik::testing

/// Skips the current test when the corpus is missing, saying where it was looked for.
#define TARVIK_REQUIRE_KCPSM3_CORPUS()                                          \
  do {                                                                          \
    const std::string reason_ = ::tarvik::testing::missingCorpusReason();       \
    if (!reason_.empty()) GTEST_SKIP() << reason_;                              \
  } while (false)

#define TARVIK_REQUIRE_KCPSM6_CORPUS()                                          \
  do {                                                                          \
    const std::string reason_ = ::tarvik::testing::missingKcpsm6CorpusReason(); \
    if (!reason_.empty()) GTEST_SKIP() << reason_;                              \
  } while (false)
