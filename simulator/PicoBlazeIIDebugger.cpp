// Picoblaze II: 18-bit words, 1024 words of program memory, 32 registers.
#include "simulator/PicoBlazeIITraits.h"

namespace tarvik {

TPicoBlazeIIDebugger::TPicoBlazeIIDebugger() : TPicoBlazeDebugger(step::PicoBlazeIITraits::kRomSize) {}
int TPicoBlazeIIDebugger::ROMSize() const { return step::PicoBlazeIITraits::kRomSize; }
TPicoBlazeVariant TPicoBlazeIIDebugger::Variant() const { return step::PicoBlazeIITraits::kVariant; }
bool TPicoBlazeIIDebugger::HasChipBehaviour() const { return true; }
bool TPicoBlazeIIDebugger::Step() {
  if (Coverage) [[unlikely]] return stepCovered();
  return ChipBehaviour() ? stepChip() : stepAs<step::PicoBlazeIITraits>();
}
int TPicoBlazeIIDebugger::RunSteps(int budget) {
  if (Coverage) [[unlikely]] return runCovered(budget);
  return ChipBehaviour() ? runChip(budget) : runStepsAs<step::PicoBlazeIITraits>(budget);
}

}  // namespace tarvik
