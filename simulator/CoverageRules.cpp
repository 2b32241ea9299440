// The counting run (TPicoBlazeDebugger::Coverage) of every variant, by the
// default rules and by the chip's: the counting build of the run loop, apart
// from the variants' own files like the chip's rules, so that the default
// loop keeps its code layout.
#include "simulator/PicoBlaze3Traits.h"
#include "simulator/PicoBlaze6Traits.h"
#include "simulator/PicoBlazeCTraits.h"
#include "simulator/PicoBlazeIITraits.h"
#include "simulator/PicoBlazeITraits.h"

namespace tarvik {


#define TARVIK_COVERED(Class, Traits)                                                                 \
  bool Class::stepCovered() {                                                                          \
    return ChipBehaviour() ? stepCoveredAs<step::Chip<step::Traits>>() : stepCoveredAs<step::Traits>(); \
  }                                                                                                    \
  int Class::runCovered(int budget) {                                                                  \
    return ChipBehaviour() ? runStepsAs<step::Chip<step::Traits>, true>(budget)                        \
                           : runStepsAs<step::Traits, true>(budget);                                   \
  }                                                                                                    \
  uint8_t Class::conditionOf(uint32_t word) const {                                                    \
    return ChipBehaviour() ? step::conditionOfWord<step::Chip<step::Traits>>(word)                     \
                           : step::conditionOfWord<step::Traits>(word);                                \
  }
TARVIK_COVERED(TPicoBlazeIDebugger, PicoBlazeITraits)
TARVIK_COVERED(TPicoBlazeIIDebugger, PicoBlazeIITraits)
TARVIK_COVERED(TPicoBlaze3Debugger, PicoBlaze3Traits)
#undef TARVIK_COVERED

bool TPicoBlazeCDebugger::stepCovered() { return stepCoveredAs<step::PicoBlazeCTraits>(); }
int TPicoBlazeCDebugger::runCovered(int budget) { return runStepsAs<step::PicoBlazeCTraits, true>(budget); }
uint8_t TPicoBlazeCDebugger::conditionOf(uint32_t word) const {
  return step::conditionOfWord<step::PicoBlazeCTraits>(word);
}

bool TPicoBlaze6Debugger::stepCovered() {
  switch (options_.RomSize) {
    case 1024: return stepCoveredAs<step::Traits1K>();
    case 2048: return stepCoveredAs<step::Traits2K>();
    default: return stepCoveredAs<step::Traits4K>();
  }
}

int TPicoBlaze6Debugger::runCovered(int budget) {
  switch (options_.RomSize) {
    case 1024: return runStepsAs<step::Traits1K, true>(budget);
    case 2048: return runStepsAs<step::Traits2K, true>(budget);
    default: return runStepsAs<step::Traits4K, true>(budget);
  }
}

uint8_t TPicoBlaze6Debugger::conditionOf(uint32_t word) const {
  switch (options_.RomSize) {
    case 1024: return step::conditionOfWord<step::Traits1K>(word);
    case 2048: return step::conditionOfWord<step::Traits2K>(word);
    default: return step::conditionOfWord<step::Traits4K>(word);
  }
}

}  // namespace tarvik
