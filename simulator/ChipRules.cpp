// The chip's rules of Picoblaze I, II and 3 (step::Chip): their step and run
// loop, built apart from the variants' own files so that the default rules'
// run loop keeps its code layout, which its speed depends on.
#include "simulator/PicoBlaze3Traits.h"
#include "simulator/PicoBlazeIITraits.h"
#include "simulator/PicoBlazeITraits.h"

namespace tarvik {

bool TPicoBlazeIDebugger::stepChip() { return stepAs<step::Chip<step::PicoBlazeITraits>>(); }
int TPicoBlazeIDebugger::runChip(int budget) { return runStepsAs<step::Chip<step::PicoBlazeITraits>>(budget); }
bool TPicoBlazeIIDebugger::stepChip() { return stepAs<step::Chip<step::PicoBlazeIITraits>>(); }
int TPicoBlazeIIDebugger::runChip(int budget) { return runStepsAs<step::Chip<step::PicoBlazeIITraits>>(budget); }
bool TPicoBlaze3Debugger::stepChip() { return stepAs<step::Chip<step::PicoBlaze3Traits>>(); }
int TPicoBlaze3Debugger::runChip(int budget) { return runStepsAs<step::Chip<step::PicoBlaze3Traits>>(budget); }

}  // namespace tarvik
