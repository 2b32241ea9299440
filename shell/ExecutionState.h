// The five status-bar texts of a simulation: executed instructions, the
// simulated time, program counter, stack pointer and the stack.
#pragma once

#include <cstdint>
#include <string>

namespace tarvik {

class TPicoBlazeDebugger;

/// " Time : " and the time of `instructions` at two clock cycles each with a
/// clock of `frequencyMHz` (not positive: 80), in ns, µs, ms or s chosen by the
/// decimal magnitude of the nanoseconds, with one decimal above ns.
std::string timeText(int64_t instructions, int32_t frequencyMHz);

struct ExecutionTexts {
  std::string instructions;  // " Instructions: N"
  std::string time;          // " Time : ..."
  std::string pc;            // " PC: $PPP", " PC: ??"
  std::string sp;            // " SP: N ( $NN )", " SP: ??"
  std::string stack;         // " Stack: $AA $BB ..."
};

/// The stopwatch: " Stopwatch: 7 instructions, 16 clocks, 200ns", the
/// instructions and steps (two clocks each, the interrupt's steps too) since
/// it was zeroed, and their time at `frequencyMHz` as timeText gives it.
std::string stopwatchText(int64_t instructions, int64_t steps, int32_t frequencyMHz);
/// Its shorter form for a narrow window: " Stopwatch: 16 clocks, 200ns".
std::string stopwatchCompactText(int64_t steps, int32_t frequencyMHz);

ExecutionTexts executionTexts(const TPicoBlazeDebugger& simulator, int32_t frequencyMHz);

}  // namespace tarvik
