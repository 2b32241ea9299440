// Picoblaze CR: 16-bit words, 256 words of program memory, 8 registers and a
// four-entry call stack.
#include "simulator/PicoBlazeCTraits.h"

namespace tarvik {

TPicoBlazeCDebugger::TPicoBlazeCDebugger() : TPicoBlazeDebugger(step::PicoBlazeCTraits::kRomSize) {}
int TPicoBlazeCDebugger::ROMSize() const { return step::PicoBlazeCTraits::kRomSize; }
TPicoBlazeVariant TPicoBlazeCDebugger::Variant() const { return step::PicoBlazeCTraits::kVariant; }
bool TPicoBlazeCDebugger::Step() {
  if (Coverage) [[unlikely]] return stepCovered();
  return stepAs<step::PicoBlazeCTraits>();
}
int TPicoBlazeCDebugger::RunSteps(int budget) {
  if (Coverage) [[unlikely]] return runCovered(budget);
  return runStepsAs<step::PicoBlazeCTraits>(budget);
}

}  // namespace tarvik
