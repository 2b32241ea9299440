// PicoBlaze processor state: program memory, memory map, registers, flags,
// and the access to the port space and the scratch pad.
#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>

#include "simulator/DataSpace.h"
#include "simulator/Debugger.h"

#include "processor/Errors.h"

namespace tarvik {

namespace {

// Addresses in I/O messages: upper-case hexadecimal, at least three digits.
std::string hex3(int value) {
  // Sixteen bytes hold the eight digits a 32-bit value can need, plus the terminator. Three is
  // only the minimum width: 5 gives "005" and $1234 gives "1234".
  char text[16];
  std::snprintf(text, sizeof text, "%03X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

namespace data {

void failScratchRead(int address) {
  throw EIO("Attempt to read from Scratch Pad at: $" + hex3(address - kScratchBase));
}
void failScratchWrite(int address) {
  throw EIO("Attempt to write to Scratch Pad at: $" + hex3(address - kScratchBase));
}
void failRead(int address) { throw EIO("Attempt to read from non-mapped input at: $" + hex3(address)); }
void failWrite(int address) { throw EIO("Attempt to write to non-mapped output at: $" + hex3(address)); }
void failConstantWrite(int port) {
  throw EIO("Attempt to write to non-mapped output at: k" + std::to_string(port));
}
void failRomWrite(int address) { throw EIO("Attempt to write to ROM at: $" + hex3(address)); }
void failBram() { throw EIO("Error in BRAM construction"); }

}  // namespace data

TPicoBlazeDebugger::TPicoBlazeDebugger(int romSize) : TDebugger(romSize) {
  ClearBreakpoints();
  ClearProgram();
}

int TPicoBlazeDebugger::ReadData(int address) { return data::read(*this, address); }

void TPicoBlazeDebugger::WriteData(int address, int value) { data::write(*this, address, value); }

void TPicoBlazeDebugger::SetROM(int address, const TROMEntry& entry) {
  if (address < 0 || address >= ROMSize()) throw EConvertError("Map");
  ROM[address] = entry;
  decoded_[address] = TDecodedWord{};
  // The counts go on; the condition is that of the new word.
  if (Coverage && Coverage->sized(ROMSize()))
    Coverage->Condition[static_cast<size_t>(address)] = entry.HasCode ? conditionOf(static_cast<uint32_t>(entry.Opcode)) : 0;
}

void TPicoBlazeDebugger::readConditions(TCoverage& coverage) {
  const int size = ROMSize();
  if (!coverage.sized(size)) coverage.size(size);
  for (int a = 0; a < size; ++a) {
    const TROMEntry& entry = ROM[static_cast<size_t>(a)];
    coverage.Condition[static_cast<size_t>(a)] = entry.HasCode ? conditionOf(static_cast<uint32_t>(entry.Opcode)) : 0;
  }
}

void TPicoBlazeDebugger::GetROM(int address, TROMEntry& entry) const {
  if (address >= 0 && address < ROMSize()) entry = ROM[address];
}

// With this size of 0, SetROM refuses every address and the line searches find nothing.
int TPicoBlazeDebugger::ROMSize() const { return 0; }

// The words past the variant's memory are never set, so the line searches
// stop at its end.
std::array<TROMEntry, kMaxRomSize>::const_iterator TPicoBlazeDebugger::romEnd() const {
  return ROM.begin() + std::clamp(ROMSize(), 0, kMaxRomSize);
}

// One source line may own several words; a single executed one is enough.
bool TPicoBlazeDebugger::LineExecuted(int line) const {
  return line > 0 && std::any_of(ROM.begin(), romEnd(),
                                 [line](const TROMEntry& e) { return e.Line == line && e.Executed; });
}

bool TPicoBlazeDebugger::LineHasCode(int line) const {
  return line > 0 && std::any_of(ROM.begin(), romEnd(),
                                 [line](const TROMEntry& e) { return e.Line == line && e.HasCode; });
}

bool TPicoBlazeDebugger::warnAt(int address, TRunWarning warning) {
  if (address < 0 || address >= kMaxRomSize) return false;
  if (warned_[static_cast<size_t>(address)] & warning) return false;
  warned_[static_cast<size_t>(address)] |= warning;
  if (OnWarning) OnWarning(address, warning);
  return StopOnWarning;
}

void TPicoBlazeDebugger::ClearProgram() {
  ++resetCount_;
  // The conditions it holds are those of the program cleared.
  if (Coverage) Coverage->Reset();
  warned_.fill(0);
  ROM.fill(TROMEntry{});
  decoded_.fill(TDecodedWord{});
  SetState(dsInactive);
}

void TPicoBlazeDebugger::SetChipBehaviour(bool chip) {
  chip = chip && HasChipBehaviour();
  if (chip == chip_) return;
  chip_ = chip;
  // Words are decoded by the rules they ran with.
  decoded_.fill(TDecodedWord{});
  resyncStops(ROMSize());
  if (Coverage && Coverage->sized(ROMSize())) readConditions(*Coverage);
}

void TPicoBlazeDebugger::ResetProcessor() {
  ++resetCount_;
  PC = 0;
  InterruptSteps = 0;
  if (!chip_) Registers.fill(0);
  Bank = 0;
  SavedBank = 0;
  SP = 0;
  InterruptSlots = 0;
  ChipDepth = 0;
  InstructionCount = 0;
  Flags &= ~(kFlagZero | kFlagCarry | kFlagInterruptEnable | kFlagInterruptLevel);
}

int TPicoBlazeDebugger::AddressOfLine(int line) const {
  // Line -1 marks an entry without a source line; it is no line to look for.
  if (line <= 0) return -1;
  const auto end = romEnd();
  auto it = std::find_if(ROM.begin(), end, [line](const TROMEntry& e) { return e.Line == line; });
  // When a line produced several words, this is the lowest of their addresses.
  return it == end ? -1 : static_cast<int>(it - ROM.begin());
}

int TPicoBlazeDebugger::LineOfAddress(int address) const {
  if (address < 0 || address >= kMaxRomSize) return -1;
  return ROM[address].Line;
}

void TPicoBlazeDebugger::ResetPC() { PC = 0; }

// Brings the decoded words into step with the stop conditions. Active is what the batch loop
// dispatches on: 0 forces the full step, where stops are checked, while Op keeps the handler so
// that lifting a stop needs no new decode.
void TPicoBlazeDebugger::resyncStops(int romSize) {
  const int end = std::clamp(romSize, 0, kMaxRomSize);
  if (Breakpoints != decodedBreakpoints_) {
    for (int a = 0; a < end; ++a) decoded_[a].Active = stopsAt(a) ? 0 : decoded_[a].Op;
  } else {
    // Only the stop address moved: the old one runs again, the new one stops.
    if (decodedStop_ >= 0 && decodedStop_ < end && !stopsAt(decodedStop_))
      decoded_[decodedStop_].Active = decoded_[decodedStop_].Op;
    // If the stop address moves from 5 to 9, word 5 gets its handler back unless a breakpoint
    // still stops there, and word 9 gets 0. A negative address changes nothing.
    if (RunToAddress >= 0 && RunToAddress < end) decoded_[RunToAddress].Active = 0;
  }
  // These are the baseline for the next comparison and are set last, because the branch above
  // still needs the old stop address.
  decodedStop_ = RunToAddress;
  decodedEdits_ = BreakpointEdits;
  decodedBreakpoints_ = Breakpoints;
}

bool TPicoBlazeDebugger::ScratchPadUsed() const { return false; }

void TPicoBlazeDebugger::SetScratchPadUsed(bool) {}

// Bank is 0 on every variant but Picoblaze 6, where bank B's registers sit
// in the low half while it is active.
int TPicoBlazeDebugger::GetRegister(int index) const {
  // The exclusive-or exchanges the halves, so callers see a fixed numbering: with bank B active,
  // index 3 finds bank A's register in the upper half. An index out of range reads as 0.
  return index >= 0 && index < kMaxRegisters ? Registers[index ^ (Bank ? kBankSize : 0)] : 0;
}

void TPicoBlazeDebugger::SetRegister(int index, int value) {
  if (index >= 0 && index < kMaxRegisters) Registers[index ^ (Bank ? kBankSize : 0)] = value;
}

void TPicoBlazeDebugger::GetMapItem(int index, TMemMapItem& item) const {
  if (index >= 0 && index < kMapSize) item = Map[index];
}

void TPicoBlazeDebugger::SetMapItem(int index, const TMemMapItem& item) {
  if (index >= 0 && index < kMapSize) Map[index] = item;
}

void TPicoBlazeDebugger::GetStoreItem(int index, TMemMapItem& item) const {
  if (index >= 0 && index < kScratchPadCells) item = Store[index];
}

// An unknown variant gives a null pointer, which the caller has to check for.
std::unique_ptr<TPicoBlazeDebugger> CreateDebugger(TPicoBlazeVariant variant) {
  switch (variant) {
    case TPicoBlazeVariant::pbtI: return std::make_unique<TPicoBlazeIDebugger>();
    case TPicoBlazeVariant::pbtII: return std::make_unique<TPicoBlazeIIDebugger>();
    case TPicoBlazeVariant::pbt3: return std::make_unique<TPicoBlaze3Debugger>();
    case TPicoBlazeVariant::pbtC: return std::make_unique<TPicoBlazeCDebugger>();
    case TPicoBlazeVariant::pbt6: return std::make_unique<TPicoBlaze6Debugger>();
    default: return nullptr;
  }
}

}  // namespace tarvik
