// Picoblaze I: 16-bit words, 256 words of program memory, 16 registers.
#include "simulator/PicoBlazeITraits.h"

namespace tarvik {

TPicoBlazeIDebugger::TPicoBlazeIDebugger() : TPicoBlazeDebugger(step::PicoBlazeITraits::kRomSize) {}
int TPicoBlazeIDebugger::ROMSize() const { return step::PicoBlazeITraits::kRomSize; }
TPicoBlazeVariant TPicoBlazeIDebugger::Variant() const { return step::PicoBlazeITraits::kVariant; }
bool TPicoBlazeIDebugger::HasChipBehaviour() const { return true; }
bool TPicoBlazeIDebugger::Step() {
  if (Coverage) [[unlikely]] return stepCovered();
  return ChipBehaviour() ? stepChip() : stepAs<step::PicoBlazeITraits>();
}
int TPicoBlazeIDebugger::RunSteps(int budget) {
  if (Coverage) [[unlikely]] return runCovered(budget);
  return ChipBehaviour() ? runChip(budget) : runStepsAs<step::PicoBlazeITraits>(budget);
}

}  // namespace tarvik
