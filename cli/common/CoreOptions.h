// The command-line options of a Picoblaze 6 core, shared by tarvik-asm and
// tarvik-sim: they set what an assembly starts from, and the source's
// ROMSIZE, PADSIZE, BUILD and VECTOR lines change it from there.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/common/Numbers.h"
#include "simulator/Debugger.h"

namespace tarvik::cli {

inline constexpr const char* kCoreOptionsUsage =
    "  --rom-size N      Picoblaze 6 program memory: 1024, 2048 or 4096 words\n"
    "                    (default 4096)\n"
    "  --scratch-pad N   Picoblaze 6 scratch pad: 64, 128 or 256 bytes (default 256)\n"
    "  --hwbuild N       the value HWBUILD reads on Picoblaze 6, 0 to 255 (default 0)\n"
    "  --vector N        the Picoblaze 6 interrupt vector (default $3FF)\n";

/// A number as cli::parseNumber reads it, up to 2^31 - 1; false for
/// anything else.
inline bool parseCoreNumber(std::string_view text, int& value) {
  const Number n = parseNumber(text);
  if (n.state != Number::ok || n.value > 0x7FFFFFFF) return false;
  value = static_cast<int>(n.value);
  return true;
}

/// Reads one core option at argv[i] (taking its value from argv[i + 1] or
/// after "="). Returns 0 when argv[i] is none of them, 1 when it was taken,
/// and -1 with `error` set when its value is missing or wrong.
inline int parseCoreOption(int& i, int argc, const char* const* argv, TCoreOptions& options, bool& given, std::string& error) {
  struct Name {
    std::string_view name;
    int TCoreOptions::*field;
  };
  static constexpr Name kNames[] = {{"--rom-size", &TCoreOptions::RomSize},
                                    {"--scratch-pad", &TCoreOptions::ScratchPadSize},
                                    {"--hwbuild", &TCoreOptions::HwBuild},
                                    {"--vector", &TCoreOptions::InterruptVector}};
  const std::string_view arg = argv[i];
  for (const Name& n : kNames) {
    std::string_view text;
    if (arg == n.name) {
      if (i + 1 >= argc) {
        error = std::string(n.name) + " needs a value";
        return -1;
      }
      text = argv[++i];
    } else if (arg.starts_with(n.name) && arg.size() > n.name.size() && arg[n.name.size()] == '=') {
      text = arg.substr(n.name.size() + 1);
    } else {
      continue;
    }
    int value = 0;
    TCoreOptions changed = options;
    if (parseCoreNumber(text, value)) changed.*n.field = value;
    // The vector is checked with the memory size once all options are read.
    TCoreOptions check = changed;
    check.InterruptVector = 0;
    if (!parseCoreNumber(text, value) || !check.valid() || changed.InterruptVector < 0) {
      error = "bad value '" + std::string(text) + "' for " + std::string(n.name);
      return -1;
    }
    options = changed;
    given = true;
    return 1;
  }
  return 0;
}

/// After the arguments: the vector must lie inside the program memory.
inline bool checkCoreOptions(const TCoreOptions& options, std::string& error) {
  if (options.valid()) return true;
  error = "the interrupt vector lies beyond the program memory";
  return false;
}

}  // namespace tarvik::cli
