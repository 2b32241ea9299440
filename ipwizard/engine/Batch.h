// ipwizard without a window: the same generation, driven by options, for
// scripts and tests.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace ipwizard {

/// True when `args` (without the program name) ask for batch mode or help.
bool wantsBatch(const std::vector<std::string>& args);

/// The text printed by --help.
std::string batchUsage();

/// Runs batch mode in `current` (reading system/, writing projekt/ or the
/// folder of --output; the
/// templates beside the program in `programDir` when `current` has none).
/// Messages go to `err`, the success line to `out`. Returns the exit status:
/// 0 when the project was written or help was shown, 1 otherwise.
int runBatch(const std::vector<std::string>& args, const std::filesystem::path& current,
             const std::filesystem::path& programDir, std::ostream& out, std::ostream& err);

}  // namespace ipwizard
