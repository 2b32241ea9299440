// The headless run: steps the simulator until the step limit, a breakpoint or
// a failed step, raising interrupt requests and reporting port writes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Output.h"
#include "Recorders.h"
#include "OutputSpool.h"
#include "processor/Variant.h"
#include "simulator/Debugger.h"
#include "devices/MemoryModel.h"
#include "devices/PortBank.h"

namespace tarvik::sim {

/// A simulator of one variant that can also run a batch of steps with the
/// variant's step inlined (the run loop's own batch, without its pacing).
class HeadlessSimulator {
 public:
  virtual ~HeadlessSimulator() = default;
  virtual TPicoBlazeDebugger& simulator() = 0;
  /// Up to `budget` steps while the state is dsRunning: a failed step halts,
  /// a breakpoint pauses. Returns the steps done.
  virtual int runBatch(int budget) = 0;
  /// Sets the breakpoint of a code address (0 <= address < ROMSize).
  virtual void setBreakpointAddress(int address) = 0;
};

/// How the output names a port given by its map index: "$0A" for a port,
/// "k10" for a constant port of Picoblaze 6.
std::string portName(int index);
/// The same as a JSON value: the number 10, or the string "k10".
std::string jsonPort(int index);

/// Nothing for `none`.
std::unique_ptr<HeadlessSimulator> createHeadlessSimulator(TPicoBlazeVariant variant);

/// What stands before register `index`'s value in a state or trace line:
/// " s3=" (as many digits as the variant's register names have) or, with
/// two banks, " B.s3=".
std::string registerLabel(TPicoBlazeVariant variant, int index);

struct RunSettings {
  uint64_t maxSteps = 0;
  uint64_t irqEvery = 0;     // 0: never
  bool trace = false;
  bool printOutputs = true;  // "OUT $pp $vv" lines
  bool keepOutputs = true;   // every write in RunResult::outputs (for JSON)
  /// Ports whose writes are printed as the bytes themselves (text), in
  /// place of their OUT lines.
  std::array<bool, kMapSize> textPorts{};  // by map index: constant ports too
  /// Asked between batches of steps (every few million) and after every
  /// traced step: true ends the run (a signal, a log that failed).
  std::function<bool()> mustStop;
  /// Asked where mustStop is: true ends the run as "expected" (the texts of
  /// --expect have appeared).
  std::function<bool()> expectedSeen;
  /// Told of every step and port access (--vcd, --time-between): the run
  /// then goes one step at a time.
  std::vector<StepRecorder*> recorders;
};

enum class StopReason { steps, breakpoint, failed, stopped, expected };

struct RunResult {
  StopReason stop = StopReason::steps;
  std::string failText;            // the failed step's text, e.g. " ?Stack overflow"
  bool resetAfterFault = false;    // the state is the one at an I/O fault, which reset the processor
  uint64_t steps = 0;              // calls of Step
  uint64_t outputCount = 0;        // writes to output and in/out ports
  std::array<uint64_t, kMapSize> outputCounts{};  // the same by map index (constant ports last)
  OutputSpool outputs;             // each of them, when kept
};

/// Runs the simulator from its current state. Port and memory accesses go to
/// the banks; OUT and trace lines go to `lines`. The caller has started
/// (reset) the simulator and built its banks. The breakpoints are those set
/// with setBreakpointAddress; a breakpoint is met when the program counter
/// reaches it after a step, so the first step always runs.
RunResult runProgram(HeadlessSimulator& headless, PortBank& ports, MemoryBank& memory,
                     const RunSettings& settings, LineSink& lines);

}  // namespace tarvik::sim
