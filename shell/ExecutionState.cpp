// The status-bar texts of a simulation.
#include "shell/ExecutionState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "simulator/Debugger.h"

namespace tarvik {

namespace {

// Rounds half to even, whatever the rounding mode of the caller.
double roundEven(double x) {
  double r = std::round(x);
  if (std::fabs(x - std::trunc(x)) == 0.5) r = 2.0 * std::round(x / 2.0);
  return r;
}

// General format: up to 15 significant digits, no trailing zeros.
std::string general(double x) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", x);
  return buf;
}

std::string hex(uint32_t value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, value);
  return buf;
}

}  // namespace

std::string timeText(int64_t instructions, int32_t frequencyMHz) {
  if (frequencyMHz <= 0) frequencyMHz = 80;
  double t = static_cast<double>(instructions) * 2.0 * 1000.0 / frequencyMHz;
  if (!(t > 0)) return " Time : 0ns";
  double e = roundEven(std::log10(t));
  if (e >= 0 && e <= 3) return " Time : " + general(roundEven(t)) + "ns";
  if (e >= 4 && e <= 6) return " Time : " + general(roundEven(t / 100) / 10) + "\u00B5s";
  if (e >= 7 && e <= 9) return " Time : " + general(roundEven(t / 100000) / 10) + "ms";
  return " Time : " + general(roundEven(t / 100000000) / 10) + "s";
}

std::string stopwatchText(int64_t instructions, int64_t steps, int32_t frequencyMHz) {
  std::string time = timeText(steps, frequencyMHz);
  time.erase(0, std::string_view(" Time : ").size());
  return " Stopwatch: " + std::to_string(instructions) + (instructions == 1 ? " instruction, " : " instructions, ") +
         std::to_string(2 * steps) + " clocks, " + time;
}

std::string stopwatchCompactText(int64_t steps, int32_t frequencyMHz) {
  std::string time = timeText(steps, frequencyMHz);
  time.erase(0, std::string_view(" Time : ").size());
  return " Stopwatch: " + std::to_string(2 * steps) + " clocks, " + time;
}

ExecutionTexts executionTexts(const TPicoBlazeDebugger& simulator, int32_t frequencyMHz) {
  ExecutionTexts texts;
  texts.instructions = " Instructions: " + std::to_string(simulator.InstructionCount);
  texts.time = timeText(simulator.InstructionCount, frequencyMHz);
  TPicoBlazeVariant v = simulator.Variant();
  // As many digits as the listing's addresses: three for the 1K and 4K
  // program stores.
  int pcDigits =
      (v == TPicoBlazeVariant::pbtII || v == TPicoBlazeVariant::pbt3 || v == TPicoBlazeVariant::pbt6) ? 3 : 2;
  texts.pc = simulator.PC < 0 ? " PC: ??" : " PC: $" + hex(static_cast<uint32_t>(simulator.PC), pcDigits);
  int sp = simulator.SP;
  texts.sp = sp < 0 ? " SP: ??" : " SP: " + std::to_string(sp) + " ( $" + hex(static_cast<uint32_t>(sp), 2) + " )";
  texts.stack = " Stack:";
  int depth = std::clamp(sp, 0, static_cast<int>(simulator.Stack.size()));
  for (int i = 0; i < depth; ++i) texts.stack += " $" + hex(static_cast<uint32_t>(simulator.Stack[i]), 2);
  return texts;
}

}  // namespace tarvik
