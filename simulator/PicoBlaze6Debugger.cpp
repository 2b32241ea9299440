// Picoblaze 6: 18-bit words, 1K, 2K or 4K words of program memory, two banks
// of sixteen registers, a scratch pad of 64, 128 or 256 bytes.
#include <algorithm>

#include "simulator/PicoBlaze6Traits.h"

namespace tarvik {

TPicoBlaze6Debugger::TPicoBlaze6Debugger() : TPicoBlazeDebugger(step::Traits4K::kRomSize) {
  scratchCells_ = options_.ScratchPadSize;
}

int TPicoBlaze6Debugger::ROMSize() const { return options_.RomSize; }
TPicoBlazeVariant TPicoBlaze6Debugger::Variant() const { return TPicoBlazeVariant::pbt6; }
bool TPicoBlaze6Debugger::ScratchPadUsed() const { return scratchPadFlag_; }
void TPicoBlaze6Debugger::SetScratchPadUsed(bool value) { scratchPadFlag_ = value; }

bool TPicoBlaze6Debugger::SetCoreOptions(const TCoreOptions& options) {
  if (!options.valid()) return false;
  if (options.RomSize < options_.RomSize) {
    // Words beyond the new end are no program any more.
    std::fill(ROM.begin() + options.RomSize, ROM.end(), TROMEntry{});
    std::fill(decoded_.begin() + options.RomSize, decoded_.end(), TDecodedWord{});
  }
  if (options.RomSize != options_.RomSize) {
    // The last word of a memory stays with the full step; the decoded words
    // are rebuilt for the new size.
    std::fill(decoded_.begin(), decoded_.end(), TDecodedWord{});
  }
  options_ = options;
  scratchCells_ = options.ScratchPadSize;
  return true;
}

bool TPicoBlaze6Debugger::Step() {
  if (Coverage) [[unlikely]] return stepCovered();
  switch (options_.RomSize) {
    case 1024: return stepAs<step::Traits1K>();
    case 2048: return stepAs<step::Traits2K>();
    default: return stepAs<step::Traits4K>();
  }
}

int TPicoBlaze6Debugger::RunSteps(int budget) {
  if (Coverage) [[unlikely]] return runCovered(budget);
  switch (options_.RomSize) {
    case 1024: return runStepsAs<step::Traits1K>(budget);
    case 2048: return runStepsAs<step::Traits2K>(budget);
    default: return runStepsAs<step::Traits4K>(budget);
  }
}

}  // namespace tarvik
