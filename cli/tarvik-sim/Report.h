// The final state of a headless run: a block of "name: value" lines, or one
// JSON object with the same facts.
#pragma once

#include <cstdio>
#include <string>

#include "Runner.h"

namespace tarvik::sim {

/// `text` as a JSON string, quotes included.
std::string jsonString(const std::string& text);

/// The "stop" value: "steps", "break", "stopped", or the failed step's text
/// ("?Stack overflow", "?IO not mapped").
std::string stopText(const RunResult& result);

/// One "name: value" line per fact, ending with a line end. With
/// `outputCounts`, an "outputs $PP: N" line follows "outputs: N" for every
/// port written.
std::string finalStateText(const TPicoBlazeDebugger& simulator, const MemoryBank& memory,
                           const RunResult& result, bool outputCounts = false);

/// The text of the JSON object (see writeFinalStateJson) before the items
/// of "outputs" and after them.
struct JsonParts {
  std::string head, tail;
};
JsonParts finalStateJsonParts(const TPicoBlazeDebugger& simulator, const MemoryBank& memory,
                              const RunResult& result, bool outputCounts);

/// One JSON object on one line, ending with a line end, written to `file` as
/// the kept writes are read back, so that it is never held whole. Keys: stop,
/// steps, pc, sp, stack, zero, carry, interrupt_enable, registers,
/// instructions, outputs and, for Picoblaze 3 only, scratchpad. With
/// `outputCounts`, output_counts ({"port":n,"writes":n} for every port
/// written, in port order) stands in for outputs. False when the kept writes
/// cannot be read back.
bool writeFinalStateJson(std::FILE* file, const TPicoBlazeDebugger& simulator, const MemoryBank& memory,
                         const RunResult& result, bool outputCounts, std::string& error);

}  // namespace tarvik::sim
