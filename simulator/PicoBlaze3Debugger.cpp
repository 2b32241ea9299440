// Picoblaze 3: 18-bit words, 1024 words of program memory, 16 registers and
// a 64-byte scratch pad.
#include "simulator/PicoBlaze3Traits.h"

namespace tarvik {

TPicoBlaze3Debugger::TPicoBlaze3Debugger() : TPicoBlazeDebugger(step::PicoBlaze3Traits::kRomSize) {}
int TPicoBlaze3Debugger::ROMSize() const { return step::PicoBlaze3Traits::kRomSize; }
TPicoBlazeVariant TPicoBlaze3Debugger::Variant() const { return step::PicoBlaze3Traits::kVariant; }
bool TPicoBlaze3Debugger::ScratchPadUsed() const { return scratchPadFlag_; }
void TPicoBlaze3Debugger::SetScratchPadUsed(bool value) { scratchPadFlag_ = value; }
bool TPicoBlaze3Debugger::HasChipBehaviour() const { return true; }
bool TPicoBlaze3Debugger::Step() {
  if (Coverage) [[unlikely]] return stepCovered();
  return ChipBehaviour() ? stepChip() : stepAs<step::PicoBlaze3Traits>();
}
int TPicoBlaze3Debugger::RunSteps(int budget) {
  if (Coverage) [[unlikely]] return runCovered(budget);
  return ChipBehaviour() ? runChip(budget) : runStepsAs<step::PicoBlaze3Traits>(budget);
}

}  // namespace tarvik
