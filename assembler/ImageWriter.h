// What the memory-image writers share: the program image they read and the
// write step that reports a failed write in the log instead of raising.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "processor/Log.h"

namespace tarvik {

/// The opcodes of program words 0 to ROMSize - 1; a word without an
/// instruction is 0.
using ProgramImage = std::span<const uint32_t>;

/// Writes `lines` (each ended by CR LF) to `path` through a temporary file,
/// so an existing file is either replaced whole or left untouched. On failure
/// logs "Failure: " + the reason and returns false.
bool writeImageLines(const std::string& path, const std::vector<std::string>& lines, const LogFn& log);

}  // namespace tarvik
