// The counting run (TPicoBlazeDebugger::Coverage) of Picoblaze I, II and 3,
// by the default rules and by the chip's, built apart from the variants' own
// files like the chip's rules.
#include "simulator/PicoBlaze3Traits.h"
#include "simulator/PicoBlazeIITraits.h"
#include "simulator/PicoBlazeITraits.h"

namespace tarvik {


#define TARVIK_COVERED(Class, Traits)                                                                 \
  bool Class::stepCovered() {                                                                          \
    return ChipBehaviour() ? stepCoveredAs<step::Chip<step::Traits>>() : stepCoveredAs<step::Traits>(); \
  }                                                                                                    \
  int Class::runCovered(int budget) {                                                                  \
    return ChipBehaviour() ? runCoveredAs<step::Chip<step::Traits>>(budget)                            \
                           : runCoveredAs<step::Traits>(budget);                                       \
  }
TARVIK_COVERED(TPicoBlazeIDebugger, PicoBlazeITraits)
TARVIK_COVERED(TPicoBlazeIIDebugger, PicoBlazeIITraits)
TARVIK_COVERED(TPicoBlaze3Debugger, PicoBlaze3Traits)
#undef TARVIK_COVERED

}  // namespace tarvik
