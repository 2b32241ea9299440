// The simulator object: run control, breakpoints and events (TDebugger), the
// PicoBlaze processor state (TPicoBlazeDebugger) and one class per variant.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "processor/Log.h"
#include "simulator/Coverage.h"
#include "processor/MemMap.h"
#include "processor/Variant.h"

namespace tarvik {

enum TDebuggerState : uint8_t {
  dsInactive = 0,
  dsStarting = 1,
  dsReset = 2,
  dsRunning = 3,
  dsPaused = 4,
  dsHalted = 5,
};

/// Why the last Step failed.
enum TStepStatus : uint8_t {
  ssOk = 0,
  ssStackOverflow = 1,
  ssStackUnderflow = 2,
  ssUnsupported = 3,
  ssOutOfROM = 4,
  ssNoInstruction = 5,
  ssIONotMapped = 6,
  ssWarning = 7,  // a run warning, with StopOnWarning
};

/// The text logged when a step fails with this status (" ?Stack overflow", ...).
const char* StepStatusText(TStepStatus status);

/// Places where a program depends on what the default rules and the chip's
/// rules do differently; each is reported once per address (OnWarning).
enum TRunWarning : uint8_t {
  rwRetEndsInterrupt = 1,  // a RET pops what an interrupt pushed
  rwRetiEndsCall = 2,      // a RETI pops what a CALL pushed
  rwStackFull = 4,         // a CALL or an interrupt fills the stack, or finds it full
  rwPastTheEnd = 8,        // the chip's rules: the run goes on past the last address
};

/// The warning's text, e.g. "RETI ends a CALLed routine (the chip runs the
/// CALL again)".
const char* RunWarningText(TRunWarning warning);

/// Bits of LineFlags, from which the editor draws its debug marks.
inline constexpr uint8_t lfCurrent = 1;
inline constexpr uint8_t lfBreakpoint = 2;
inline constexpr uint8_t lfHasCode = 4;
inline constexpr uint8_t lfExecuted = 8;

/// One word of program memory.
struct TROMEntry {
  uint8_t HasCode = 0;   // the address holds an assembled instruction
  uint8_t Executed = 0;  // fetched since the program was loaded
  int32_t Line = -1;     // 1-based source line, -1 for none
  int32_t Opcode = 0;    // the instruction word

  bool operator==(const TROMEntry&) const = default;
};

/// A model of the ports and memory that takes data accesses without calling
/// out: it looks at nothing but the access, so the run loop can hand it one
/// without first putting the processor state back into the object. An
/// access that would raise OnRead or OnWrite goes to the bus first; what the
/// bus declines raises the event as before, with the processor state
/// current. A bus declines before doing anything, so that the event is
/// the first to see the access: whatever may call out (an error report, a
/// handler that looks at the processor) belongs in the event. A bus raises
/// nothing either; it declines instead.
class TDataBus {
 public:
  virtual ~TDataBus() = default;
  /// A read of `address` (a port, or a scratch-pad cell for mkScratch):
  /// true with the value, or false to leave it to OnRead.
  virtual bool TryRead(int address, TMapKind kind, int& value) noexcept = 0;
  /// A write, as OnWrite would get it: true when taken, false to leave it
  /// to OnWrite.
  virtual bool TryWrite(int address, int value, TMapKind kind) noexcept = 0;

  /// Bytes kept for a log, from Next up to End.
  struct TByteLog {
    uint8_t* Next = nullptr;
    uint8_t* End = nullptr;
  };
  /// What taking an access of `Kind` at a cell's address amounts to, so
  /// that the run loop can do it without a call: a read loads *Value, and
  /// with a Log (the values still to come) makes the byte at Log->Next the
  /// new *Value and moves Next on (a read that finds Next at End is asked of
  /// TryRead instead); a write stores *Value, adds one to *Count (a spare
  /// counter of the bus when it counts nothing), and puts the byte at
  /// Log->Next if there is a log (a write that finds the log full, or a
  /// value above $FF, is asked of TryWrite instead).
  struct TCell {
    int* Value = nullptr;
    TByteLog* Log = nullptr;
    uint64_t* Count = nullptr;
    uint32_t Epoch = 0;
    TMapKind Kind = mkNone;
  };
  /// Ports 0-255, then the scratch-pad cells of the largest scratch pad.
  static constexpr int kCells = 0x100 + kMaxScratchPadCells;
  static constexpr int cellIndex(int address, TMapKind kind) { return kind == mkScratch ? 0x100 + address : address; }

  /// The cells published in this epoch. The run loop starts an epoch
  /// before each batch and after anything that may have called out, so a
  /// cell stands only while nothing but the bus's own accesses has run
  /// since the bus published it. The run loop takes such a cell without
  /// looking at the map: a bus publishes only the cell of the access it is
  /// taking, of the kind it was asked for, and changes nothing of the
  /// processor, so the map entry is still the one that access found.
  std::array<TCell, kCells> ReadCells{};
  std::array<TCell, kCells> WriteCells{};
  uint32_t Epoch = 1;

  void NewEpoch() {
    if (++Epoch != 0) [[likely]] return;
    // An epoch number comes round again: no cell may stand for it.
    ReadCells.fill({});
    WriteCells.fill({});
    Epoch = 1;
  }

 protected:
  /// From TryRead or TryWrite, when taking the access was just that: later
  /// accesses of the kind at the address may be done in place until the
  /// epoch ends.
  void PublishRead(int address, TMapKind kind, int* value, TByteLog* next = nullptr) {
    if (address >= 0 && address < (kind == mkScratch ? kMaxScratchPadCells : 0x100))
      ReadCells[cellIndex(address, kind)] = {value, next, nullptr, Epoch, kind};
  }
  void PublishWrite(int address, TMapKind kind, int* value, uint64_t* count = nullptr, TByteLog* log = nullptr) {
    if (address >= 0 && address < (kind == mkScratch ? kMaxScratchPadCells : 0x100))
      WriteCells[cellIndex(address, kind)] = {value, log, count ? count : &uncounted_, Epoch, kind};
  }

 private:
  uint64_t uncounted_ = 0;
};

/// Told of the moves of the run control, so that a history of the run can
/// be kept (simulator/History.h) without a look at every step: the run loop
/// asks it between batches only.
class TRunRecorder {
 public:
  virtual ~TRunRecorder() = default;
  /// How many of `steps` the next batch may run (at least one).
  virtual int64_t Budget(int64_t steps) = 0;
  /// A step or a run starts; and after each of its steps or batches.
  virtual void BeforeRun() = 0;
  virtual void AfterSteps() = 0;
  /// Around the idle pass of a run, in which the user may change things.
  virtual void BeforeIdle() = 0;
  virtual void AfterIdle() = 0;
  /// The step or the run is over.
  virtual void AfterRun() = 0;
};

/// Run control, breakpoints and events; the processor lives in subclasses.
class TDebugger {
 public:
  using TNotifyEvent = std::function<void(TDebugger& sender)>;
  using TLineEvent = std::function<void(TDebugger& sender, int line)>;
  using TReadEvent = std::function<int(int address, TMapKind kind)>;
  using TWriteEvent = std::function<void(int address, int value, TMapKind kind)>;

  virtual ~TDebugger() = default;
  TDebugger(const TDebugger&) = delete;
  TDebugger& operator=(const TDebugger&) = delete;

  // Virtual operations, in slot order.
  virtual int ReadData(int address) = 0;
  virtual void WriteData(int address, int value) = 0;
  virtual void SetROM(int address, const TROMEntry& entry) = 0;
  virtual void GetROM(int address, TROMEntry& entry) const = 0;
  virtual int ROMSize() const = 0;
  virtual bool LineExecuted(int line) const;
  virtual bool LineHasCode(int line) const;
  virtual void ClearProgram() = 0;
  virtual void ResetProcessor() = 0;
  virtual int AddressOfLine(int line) const;
  virtual int LineOfAddress(int address) const;
  virtual void ResetPC() = 0;
  virtual bool Step() = 0;

  // Run control.
  void SetState(TDebuggerState state);
  void Start();
  void ResetProgram();
  void Pause();
  void StepOne();
  void Run();
  void RunLoop();
  void StepOver();
  void RunToLine(int line);
  /// Runs `steps` steps, or up to a breakpoint when `stopAtBreakpoints`,
  /// with no event but the data accesses' and no report to the Recorder;
  /// for replaying the history. Leaves the simulator paused, or halted
  /// where a step failed. Returns the steps done.
  int64_t RunQuietly(int64_t steps, bool stopAtBreakpoints);

  // Breakpoints, stored by code address.
  void ToggleBreakpoint(int line);
  void ClearBreakpoints();
  bool BreakpointAt(int address) const;
  bool MustStop() const;
  bool HasBreakpoints() const { return BreakpointCount > 0; }

  int CurrentLine() const;
  uint8_t LineFlags(int line) const;

  bool IsActive() const { return State != dsInactive; }
  bool IsRunning() const { return State == dsRunning; }
  bool IsPaused() const { return State == dsPaused; }
  bool CanRunToLine(int line) const { return IsActive() && IsPaused() && LineHasCode(line); }

  int32_t PC = 0;
  int64_t InstructionCount = 0;  // completed since the last processor reset

 protected:
  /// Bits of the breakpoint set: one per code address.
  explicit TDebugger(int breakpointBits);

  /// Runs up to `budget` iterations of the run loop's body (step; halt on a
  /// failed step; pause at a stop address) and returns early as soon as State
  /// is no longer dsRunning. Returns the iterations done. Subclasses replace
  /// it with a loop in which their Step is inlined.
  virtual int RunSteps(int budget);

  static constexpr int kBreakpointWords = kMaxRomSize / 64;
  std::array<uint64_t, kBreakpointWords> Breakpoints{};
  int BreakpointBits = 0;
  int32_t BreakpointCount = 0;
  /// Goes up with every change of the breakpoints through ToggleBreakpoint,
  /// ClearBreakpoints or SetBreakpointBit, so that the run loop can tell
  /// after an event whether it must look at them again.
  uint32_t BreakpointEdits = 0;

  /// Sets the breakpoint of a code address (0 <= address < BreakpointBits).
  void SetBreakpointBit(int address);

  bool breakpointBit(int address) const {
    return (Breakpoints[static_cast<unsigned>(address) >> 6] >> (address & 63)) & 1;
  }

 public:
  TDebuggerState State = dsInactive;
  TDebuggerState RequestedState = dsInactive;
  int32_t RunToAddress = -1;  // temporary stop of step-over and run-to-line

  TLineEvent OnBreakpointChange;
  TNotifyEvent OnChange;
  TNotifyEvent OnStateChange;
  TNotifyEvent OnIdle;
  TReadEvent OnRead;
  TWriteEvent OnWrite;
  /// Offered every access ahead of OnRead and OnWrite (see TDataBus).
  std::shared_ptr<TDataBus> DataBus;
  TNotifyEvent OnRunStart;
  TNotifyEvent OnRunStop;
  /// Told before every step of StepOne and of the run loop while set, with
  /// the processor as the step finds it: the run loop then goes one full
  /// step at a time (a record of the run, such as the IDE's timeline). The
  /// loop looks at it once a batch, so a run without it pays nothing.
  TNotifyEvent OnStep;
  /// Keeps the run's history while set (not owned).
  TRunRecorder* Recorder = nullptr;

  /// Where Step reports a faulty simulated I/O access.
  LogFn Log;

 private:
  void notifyStopped();
  int runStepsTold(int budget);
};

/// A program word as the run loop dispatches it (simulator/StepCore.h).
/// `Op` is its handler, 0 (the full step) until the word has been executed
/// once and decoded; `Active` is the handler the loop takes at that address:
/// `Op`, or 0 where the loop must stop to check something (the last address,
/// a breakpoint, the stop address of a run).
struct TDecodedWord {
  uint8_t Active = 0;
  uint8_t Op = 0;
  uint8_t X = 0;      // register sX
  uint8_t Y = 0;      // register sY or the constant
  uint16_t Target = 0;
  uint8_t Known = 0;  // decoded from the word that is in ROM now
  uint8_t Unused = 0;
};

/// Bits of TPicoBlazeDebugger::Flags, bit 0 first.
inline constexpr uint8_t kFlagZero = 0x01;
inline constexpr uint8_t kFlagSavedZero = 0x02;
inline constexpr uint8_t kFlagCarry = 0x04;
inline constexpr uint8_t kFlagSavedCarry = 0x08;
inline constexpr uint8_t kFlagInterruptEnable = 0x10;
inline constexpr uint8_t kFlagInterruptLatched = 0x20;
inline constexpr uint8_t kFlagInterruptLevel = 0x40;
inline constexpr uint8_t kFlagInterruptEdge = 0x80;

/// The PicoBlaze processor state shared by the four variants.
class TPicoBlazeDebugger : public TDebugger {
 public:
  // Final: the run loop reaches the data space without the virtual call
  // (simulator/DataSpace.h), which is only the same while nothing overrides
  // these two.
  int ReadData(int address) final;
  void WriteData(int address, int value) final;
  void SetROM(int address, const TROMEntry& entry) override;
  void GetROM(int address, TROMEntry& entry) const override;
  int ROMSize() const override;
  bool LineExecuted(int line) const override;
  bool LineHasCode(int line) const override;
  void ClearProgram() override;
  void ResetProcessor() override;
  int AddressOfLine(int line) const override;
  int LineOfAddress(int address) const override;
  void ResetPC() override;

  virtual TPicoBlazeVariant Variant() const = 0;

  /// Whether the variant can run by the chip's rules where a program misuses
  /// the processor (simulator/StepCore.h, Chip); the others always run by
  /// the default rules.
  virtual bool HasChipBehaviour() const { return false; }
  /// Runs by the chip's rules from the next step on, where the variant has
  /// them; the default rules otherwise. The chip's reset keeps the registers.
  void SetChipBehaviour(bool chip);
  bool ChipBehaviour() const { return chip_; }
  virtual bool ScratchPadUsed() const;
  virtual void SetScratchPadUsed(bool value);

  /// Register 0..31, unmasked; other indexes read 0 and are not stored. On
  /// Picoblaze 6, 0..15 are bank A and 16..31 bank B, whichever is active.
  int GetRegister(int index) const;
  void SetRegister(int index, int value);

  /// Picoblaze 6: makes bank 0 (A) or 1 (B) the active one. The active bank
  /// always sits in Registers[0..15] and the other in Registers[16..31], so
  /// instructions reach their registers as on every other variant; a switch
  /// exchanges the two halves. Inline, as the run loop switches at the cost
  /// of an ordinary instruction.
  void SelectBank(int bank) {
    const uint8_t wanted = bank ? 1 : 0;
    if (wanted == Bank) return;
    // Whole halves at once, which the compiler does in a few vector moves.
    int32_t active[kBankSize];
    std::memcpy(active, Registers.data(), sizeof active);
    std::memcpy(Registers.data(), Registers.data() + kBankSize, sizeof active);
    std::memcpy(Registers.data() + kBankSize, active, sizeof active);
    Bank = wanted;
  }
  /// Registers per bank of Picoblaze 6.
  static constexpr int kBankSize = 16;

  bool Zero() const { return Flags & kFlagZero; }
  bool SavedZero() const { return Flags & kFlagSavedZero; }
  bool Carry() const { return Flags & kFlagCarry; }
  bool SavedCarry() const { return Flags & kFlagSavedCarry; }
  bool InterruptEnable() const { return Flags & kFlagInterruptEnable; }
  bool InterruptLatched() const { return Flags & kFlagInterruptLatched; }
  bool InterruptLevel() const { return Flags & kFlagInterruptLevel; }
  bool InterruptEdge() const { return Flags & kFlagInterruptEdge; }
  void SetZero(bool value) { setFlag(kFlagZero, value); }
  void SetSavedZero(bool value) { setFlag(kFlagSavedZero, value); }
  void SetCarry(bool value) { setFlag(kFlagCarry, value); }
  void SetSavedCarry(bool value) { setFlag(kFlagSavedCarry, value); }
  void SetInterruptEnable(bool value) { setFlag(kFlagInterruptEnable, value); }
  void SetInterruptLatched(bool value) { setFlag(kFlagInterruptLatched, value); }
  void SetInterruptLevel(bool value) { setFlag(kFlagInterruptLevel, value); }
  void SetInterruptEdge(bool value) { setFlag(kFlagInterruptEdge, value); }

  /// Map entries 0..255 and the constant ports at constantPortIndex(0..15),
  /// scratch-pad cells 0..63; other indexes are ignored.
  void GetMapItem(int index, TMemMapItem& item) const;
  void SetMapItem(int index, const TMemMapItem& item);
  void GetStoreItem(int index, TMemMapItem& item) const;

  /// Program memory. Write it through SetROM or ClearProgram only: the run
  /// loop keeps a decoded copy that those two keep up to date.
  std::array<TROMEntry, kMaxRomSize> ROM{};
  TMemMap Map{};
  TStore Store{};
  std::array<int32_t, kMaxRegisters> Registers{};
  std::array<int32_t, 32> Stack{};  // Stack[0] is the oldest return address
  int32_t SP = 0;                   // occupied entries; -1 after a return from an empty stack
  uint8_t Flags = 0;
  uint8_t Bank = 0;       // Picoblaze 6: active register bank, 0 A or 1 B; 0 elsewhere
  uint8_t SavedBank = 0;  // the bank an interrupt found, restored by RETI
  TStepStatus Status = ssOk;
  /// Steps since the last processor reset that ran no instruction: the
  /// interrupt's latch step and its slot. With InstructionCount, the steps
  /// of two clocks each that the processor took.
  int64_t InterruptSteps = 0;

  /// Called once per address and warning while the program runs; the
  /// address is that of the instruction, or of the one an interrupt
  /// pre-empted. With StopOnWarning the step fails instead (ssWarning),
  /// after the call.
  std::function<void(int address, TRunWarning warning)> OnWarning;
  bool StopOnWarning = false;
  /// Counts of the run (simulator/Coverage.h) while set: the run then goes
  /// through a counting build of the run loop, and the default one stays as
  /// it is. Set by an event handler while a run counts nothing, it counts
  /// from the run loop's next batch.
  std::shared_ptr<TCoverage> Coverage;
  /// Sizes the counts for the program memory, where they are not, and reads
  /// the conditions of the words in it.
  void readConditions(TCoverage& coverage);
  /// Bit i: Stack[i] holds what an interrupt pushed (for the warnings).
  uint32_t InterruptSlots = 0;
  /// The chip's rules: entries on the circular stack, at most its size.
  int32_t ChipDepth = 0;
  /// Reports `warning` at `address` unless it was reported there already
  /// since the program was loaded; true when the step must fail.
  [[gnu::cold, gnu::noinline]] bool warnAt(int address, TRunWarning warning);

  /// Goes up with every processor reset and every clear of the program, so
  /// that a step can tell whether an event handler did one during its data
  /// access.
  uint32_t resetCount() const { return resetCount_; }

  /// Cells of the scratch pad that FETCH and STORE reach (64 for the
  /// variants without options); the data space reads 0 beyond them.
  int ScratchPadCells() const { return scratchCells_; }

 protected:
  explicit TPicoBlazeDebugger(int romSize);

  // The execution core of a variant (simulator/StepCore.h): one step, and the
  // run loop's batch with that step inlined.
  template <class Traits>
  bool stepAs();
  /// With `counting`, the batch notes every instruction in Coverage, which
  /// must be set, as stepCoveredAs does.
  template <class Traits, bool counting = false>
  int runStepsAs(int budget);
  template <class Traits>
  int stepResultAs();
  template <class Traits>
  int decodedStepAs();
  template <class Traits>
  void refreshDecoded(int address);
  template <class Traits>
  bool stepCoveredAs();

  /// The condition a word has in TCoverage::Condition, by the rules the
  /// variant runs with now.
  virtual uint8_t conditionOf(uint32_t) const { return 0; }

  /// Brings the Active handlers up to date with the breakpoints and
  /// RunToAddress, so that the run loop stops to look at those addresses.
  /// The whole set is compared, as a subclass may have set bits directly
  /// between runs.
  template <int romSize>
  void syncStops() {
    // Only the words of the bits a program address can have.
    uint64_t changed = 0;
    for (int i = 0; i < (romSize + 63) / 64; ++i) changed |= Breakpoints[i] ^ decodedBreakpoints_[i];
    if (changed || RunToAddress != decodedStop_ || BreakpointEdits != decodedEdits_) resyncStops(romSize);
  }
  /// The same after an event handler ran within a batch: handlers change
  /// breakpoints through the public operations, which count their edits.
  template <int romSize>
  void syncStopsAfterEvents() {
    if (BreakpointEdits != decodedEdits_ || RunToAddress != decodedStop_) [[unlikely]]
      resyncStops(romSize);
  }
  bool stopsAt(int address) const {
    return address == RunToAddress ||
           (static_cast<uint32_t>(address) < static_cast<uint32_t>(BreakpointBits) && breakpointBit(address));
  }

  bool scratchPadFlag_ = false;
  int scratchCells_ = kScratchPadCells;  // cells a scratch-pad access reaches
  std::array<TDecodedWord, kMaxRomSize> decoded_{};

 private:
  void setFlag(uint8_t bit, bool value) { Flags = value ? (Flags | bit) : (Flags & ~bit); }
  std::array<TROMEntry, kMaxRomSize>::const_iterator romEnd() const;
  void resyncStops(int romSize);

  bool chip_ = false;
  std::array<uint8_t, kMaxRomSize> warned_{};  // TRunWarning bits reported per address
  uint32_t resetCount_ = 0;
  int32_t decodedStop_ = -1;  // the RunToAddress that decoded_ reflects
  uint32_t decodedEdits_ = 0;  // the BreakpointEdits that decoded_ reflects
  // The breakpoint set that decoded_ reflects. It is compared whole rather
  // than versioned because subclasses may set bits directly.
  std::array<uint64_t, kBreakpointWords> decodedBreakpoints_{};
};

class TPicoBlazeIDebugger : public TPicoBlazeDebugger {
 public:
  TPicoBlazeIDebugger();
  int ROMSize() const override;
  bool Step() override;
  bool HasChipBehaviour() const override;
  TPicoBlazeVariant Variant() const override;

 protected:
  int RunSteps(int budget) override;

 private:
  // The chip's rules (ChipRules.cpp).
  bool stepChip();
  int runChip(int budget);
  // The counting run of either rules (CoverageRules.cpp).
  bool stepCovered();
  int runCovered(int budget);
  uint8_t conditionOf(uint32_t word) const override;
};

class TPicoBlazeIIDebugger : public TPicoBlazeDebugger {
 public:
  TPicoBlazeIIDebugger();
  int ROMSize() const override;
  bool Step() override;
  bool HasChipBehaviour() const override;
  TPicoBlazeVariant Variant() const override;

 protected:
  int RunSteps(int budget) override;

 private:
  // The chip's rules (ChipRules.cpp).
  bool stepChip();
  int runChip(int budget);
  // The counting run of either rules (CoverageRules.cpp).
  bool stepCovered();
  int runCovered(int budget);
  uint8_t conditionOf(uint32_t word) const override;
};

class TPicoBlaze3Debugger : public TPicoBlazeDebugger {
 public:
  TPicoBlaze3Debugger();
  int ROMSize() const override;
  bool Step() override;
  bool HasChipBehaviour() const override;
  TPicoBlazeVariant Variant() const override;
  bool ScratchPadUsed() const override;
  void SetScratchPadUsed(bool value) override;

 protected:
  int RunSteps(int budget) override;

 private:
  // The chip's rules (ChipRules.cpp).
  bool stepChip();
  int runChip(int budget);
  // The counting run of either rules (CoverageRules.cpp).
  bool stepCovered();
  int runCovered(int budget);
  uint8_t conditionOf(uint32_t word) const override;
};

class TPicoBlazeCDebugger : public TPicoBlazeDebugger {
 public:
  TPicoBlazeCDebugger();
  int ROMSize() const override;
  bool Step() override;
  TPicoBlazeVariant Variant() const override;

 protected:
  int RunSteps(int budget) override;

 private:
  bool stepCovered();
  int runCovered(int budget);
  uint8_t conditionOf(uint32_t word) const override;
};

/// How a Picoblaze 6 core is built: its program memory, its scratch pad, the
/// value HWBUILD reads and the interrupt vector.
struct TCoreOptions {
  int RomSize = 4096;          // 1024, 2048 or 4096 words
  int ScratchPadSize = 256;    // 64, 128 or 256 bytes
  int HwBuild = 0;             // 0..255
  int InterruptVector = 0x3FF;  // below RomSize

  bool operator==(const TCoreOptions&) const = default;
  static bool validRomSize(int n) { return n == 1024 || n == 2048 || n == 4096; }
  static bool validScratchPadSize(int n) { return n == 64 || n == 128 || n == 256; }
  bool valid() const {
    return validRomSize(RomSize) && validScratchPadSize(ScratchPadSize) && HwBuild >= 0 && HwBuild <= 255 &&
           InterruptVector >= 0 && InterruptVector < RomSize;
  }
};

class TPicoBlaze6Debugger : public TPicoBlazeDebugger {
 public:
  TPicoBlaze6Debugger();
  int ROMSize() const override;
  bool Step() override;
  TPicoBlazeVariant Variant() const override;
  bool ScratchPadUsed() const override;
  void SetScratchPadUsed(bool value) override;

  /// What the core is built with now. Program words beyond a smaller memory
  /// are cleared; an invalid set is ignored (returns false).
  const TCoreOptions& CoreOptions() const { return options_; }
  bool SetCoreOptions(const TCoreOptions& options);
  /// What every assembly starts from (the command line's choice); the
  /// source's directives change CoreOptions from there.
  TCoreOptions DefaultOptions;

 protected:
  int RunSteps(int budget) override;

 private:
  bool stepCovered();
  int runCovered(int budget);
  uint8_t conditionOf(uint32_t word) const override;
  TCoreOptions options_;
};

/// The simulator of a variant; nullptr for `none` or an unknown value.
std::unique_ptr<TPicoBlazeDebugger> CreateDebugger(TPicoBlazeVariant variant);

}  // namespace tarvik
