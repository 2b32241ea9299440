// The headless run: steps the simulator until the step limit, a breakpoint or
// a failed step, raising interrupt requests and reporting port writes.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "Output.h"
#include "processor/Variant.h"
#include "simulator/Debugger.h"
#include "views/MemoryModel.h"
#include "views/PortBank.h"

namespace tarvik::sim {

struct RunSettings {
  uint64_t maxSteps = 0;
  std::bitset<kMaxRomSize> breakpoints;
  uint64_t irqEvery = 0;  // 0: never
  bool irqLevel = false;
  bool trace = false;
  bool printOutputs = true;  // "OUT $pp $vv" lines
  bool keepOutputs = true;   // every write in RunResult::outputs (for JSON)
};

enum class StopReason { steps, breakpoint, failed };

struct PortWrite {
  int port;
  int value;
};

struct RunResult {
  StopReason stop = StopReason::steps;
  std::string failText;  // the failed step's text, e.g. " ?Stack overflow"
  uint64_t steps = 0;    // calls of Step
  uint64_t outputCount = 0;        // writes to output and in/out ports
  std::vector<PortWrite> outputs;  // each of them, when kept
};

/// The text logged for a failed step's status (" ?Stack overflow", ...).
std::string stepFailureText(TStepStatus status);

/// Runs `simulator` from its current state. Port and memory accesses go to the
/// banks; OUT and trace lines go to `lines`. The simulator must have been
/// started (reset) by the caller, with its banks built.
RunResult runProgram(TPicoBlazeDebugger& simulator, PortBank& ports, MemoryBank& memory,
                     const RunSettings& settings, LineSink& lines);

}  // namespace tarvik::sim
