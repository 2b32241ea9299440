// The final state of a headless run: a block of "name: value" lines, or one
// JSON object with the same facts.
#pragma once

#include <string>

#include "Runner.h"

namespace tarvik::sim {

/// The "stop" value: "steps", "break", or the failed step's text.
std::string stopText(const RunResult& result);

/// One "name: value" line per fact, ending with a line end.
std::string finalStateText(const TPicoBlazeDebugger& simulator, const MemoryBank& memory,
                           const RunResult& result);

/// One JSON object on one line, ending with a line end. Keys: stop, steps, pc,
/// sp, stack, zero, carry, interrupt_enable, registers, instructions, outputs
/// and, for Picoblaze 3 only, scratchpad.
std::string finalStateJson(const TPicoBlazeDebugger& simulator, const MemoryBank& memory,
                           const RunResult& result);

}  // namespace tarvik::sim
