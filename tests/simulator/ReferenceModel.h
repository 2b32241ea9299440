// Test helper: a deliberately plain interpreter of the five PicoBlaze cores,
// written from the instruction rules alone, and a recording port/scratch-pad
// fake that both it and the real simulator talk to. It decodes each word
// from scratch on every step and keeps every flag as its own boolean, so that
// it shares no shortcut with the simulator it is compared against.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "processor/MemMap.h"
#include "processor/Variant.h"
#include "simulator/Debugger.h"

namespace tarvik::ref {

/// One call of OnRead or OnWrite.
struct BusEvent {
  bool write = false;
  int address = 0;
  int value = 0;  // returned by a read, passed to a write
  int kind = 0;
  bool operator==(const BusEvent&) const = default;
};

/// What an event handler does to the processor besides answering, at one
/// numbered event (0-based, counting reads and writes together).
enum class Action {
  None, Pause, Reset, RaiseEdge, SetRegister, DisableInterrupts,
  SetPC, ToggleBreakpoint, SetRunTo, SetWord,  // index: an address; SetWord: value is the word
  SetFlags, SetSP,                             // value: the flag byte, the stack pointer
  ClearProgram,
};
inline constexpr int kActionCount = 13;
struct ScheduledAction {
  int atEvent = -1;
  Action action = Action::None;
  int index = 0;
  int value = 0;
};

/// The recording fake behind OnRead/OnWrite: the value a read returns is a
/// fixed function of the seed and of the event's number, mostly a byte but
/// now and then a value that needs reducing. The owner supplies `perform`,
/// which applies a scheduled action to its own processor.
class Bus {
 public:
  explicit Bus(uint64_t seed) : seed_(seed) {}

  std::vector<BusEvent> events;
  std::vector<ScheduledAction> actions;
  std::function<void(const ScheduledAction&)> perform;

  int read(int address, int kind) {
    const uint64_t h = mix(seed_ ^ (events.size() * 0x9E3779B97F4A7C15ull) ^ (uint64_t(address) << 20) ^ kind);
    int value = static_cast<int>(h & 0xFF);
    if ((h >> 8) % 16 == 0) value = static_cast<int>((h >> 16) & 0xFFFF) - 0x8000;  // not a byte
    events.push_back({false, address, value, kind});
    act();
    return value;
  }
  void write(int address, int value, int kind) {
    events.push_back({true, address, value, kind});
    act();
  }

  static uint64_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return x;
  }

 private:
  void act() {
    const int number = static_cast<int>(events.size()) - 1;
    for (const ScheduledAction& a : actions)
      if (a.atEvent == number && perform) perform(a);
  }
  uint64_t seed_;
};

/// A port of the model's map: the map entry's kind and cell, and for a block
/// RAM its own data and pointer.
struct Port {
  TMapKind kind = mkNone;
  uint8_t value = 0;
  uint8_t written = 0;
  bool hasBram = false;
  std::vector<uint8_t> data;
  uint16_t pointer = 0;
};

inline std::string hexDigits(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

/// The model. Field names follow the simulator's so that comparisons read
/// plainly; nothing here is taken from the simulator's code.
class Machine {
 public:
  /// How a Picoblaze 6 core is built: program memory, scratch pad, vector
  /// and the value HWBUILD reads. The other variants have only their row.
  struct Build {
    int romSize;
    int scratchCells;
    int vector;
    int hwBuild;
  };
  static Build rowOf(TPicoBlazeVariant variant) {
    const VariantInfo& info = variantInfo(variant);
    return {info.romSize, variant == TPicoBlazeVariant::pbt6 ? info.scratchPadSize : 64,
            static_cast<int>(info.interruptVector), 0};
  }

  explicit Machine(TPicoBlazeVariant variant) : Machine(variant, rowOf(variant)) {}
  Machine(TPicoBlazeVariant variant, const Build& build)
      : v(variant),
        romSize(build.romSize),
        depth(variantInfo(variant).stackDepth),
        vector(build.vector),
        scratchCells(build.scratchCells),
        hwBuild(build.hwBuild) {
    for (Word& w : ROM) w = Word{};
  }

  struct Word {
    bool HasCode = false;
    bool Executed = false;
    int32_t Line = -1;
    int32_t Opcode = 0;
  };

  const TPicoBlazeVariant v;
  const int romSize;
  const int depth;
  const int vector;
  // Picoblaze 6: both banks kept apart, by register number (bank A 0-15,
  // bank B 16-31), the active one named here.
  const bool six = v == TPicoBlazeVariant::pbt6;
  const int scratchCells;
  const int hwBuild;
  int Bank = 0, SavedBank = 0;

  std::array<Word, kMaxRomSize> ROM{};
  std::array<Port, kMapSize> Map{};  // the ports, then Picoblaze 6's constant ports
  int32_t PC = 0;
  uint64_t InstructionCount = 0;
  std::array<int32_t, 32> Registers{};
  std::array<int32_t, 32> Stack{};
  int32_t SP = 0;
  bool Zero = false, SavedZero = false, Carry = false, SavedCarry = false;
  bool InterruptEnable = false, InterruptLatched = false, InterruptLevel = false, InterruptEdge = false;
  TStepStatus Status = ssOk;
  uint32_t Resets = 0;  // processor resets and program clears so far

  TDebuggerState State = dsInactive;
  TDebuggerState RequestedState = dsInactive;
  int32_t RunToAddress = -1;
  std::array<bool, kMaxRomSize> Breakpoints{};

  Bus* ReadBus = nullptr;   // OnRead assigned
  Bus* WriteBus = nullptr;  // OnWrite assigned
  std::vector<std::string> Log;
  std::vector<std::string> Notes;  // the run-control events, in order

  uint8_t flagsByte() const {
    return static_cast<uint8_t>(Zero | SavedZero << 1 | Carry << 2 | SavedCarry << 3 | InterruptEnable << 4 |
                                InterruptLatched << 5 | InterruptLevel << 6 | InterruptEdge << 7);
  }
  void setFlagsByte(uint8_t f) {
    Zero = f & 1;
    SavedZero = f & 2;
    Carry = f & 4;
    SavedCarry = f & 8;
    InterruptEnable = f & 16;
    InterruptLatched = f & 32;
    InterruptLevel = f & 64;
    InterruptEdge = f & 128;
  }

  // ---------------- one step ----------------

  bool Step() {
    // Interrupt: latched by one step, taken by the next.
    if ((InterruptEdge || InterruptLevel) && InterruptEnable) {
      if (!InterruptLatched) {
        InterruptLatched = true;
        return true;
      }
      // Picoblaze 6 stops at a full stack, the request still latched.
      if (six && SP >= depth) return fail(ssStackOverflow);
      InterruptEdge = false;
      InterruptEnable = false;
      InterruptLatched = false;
      SavedZero = Zero;
      SavedCarry = Carry;
      SavedBank = Bank;
      // A full stack drops the interrupt; so does a stack left at -1.
      if (SP >= 0 && SP < depth) {
        Stack[SP] = PC;
        SP = SP + 1;
        PC = vector;
      }
      return true;
    }
    InterruptLatched = false;

    // PC set from outside beyond the program memory: nothing to fetch.
    if (PC < 0 || PC >= romSize) return fail(ssOutOfROM);
    if (!ROM[PC].HasCode) return fail(ssNoInstruction);
    ROM[PC].Executed = true;
    const uint32_t w = static_cast<uint32_t>(ROM[PC].Opcode);
    int32_t next = PC + 1;

    const Instr in = decode(w);
    const uint32_t resetsBefore = Resets;
    if (!execute(in, next)) return false;
    // An event handler that reset the processor or cleared the program during
    // the data access has the last word: PC and the count stay as it left them.
    if (Resets != resetsBefore) return true;

    if (next >= 0 && next <= romSize - 1) {
      PC = next;
      InstructionCount = InstructionCount + 1;
      return true;
    }
    return fail(ssOutOfROM);
  }

  // ---------------- run control ----------------

  void ClearProgram() {
    ++Resets;
    for (Word& w : ROM) w = Word{};
    SetState(dsInactive);
  }

  void ResetProcessor() {
    ++Resets;
    PC = 0;
    Registers.fill(0);
    Bank = SavedBank = 0;
    SP = 0;
    InstructionCount = 0;
    Zero = Carry = InterruptEnable = InterruptLevel = false;
  }

  void SetState(TDebuggerState s) {
    RequestedState = s;
    if (s == State) return;
    if (s == dsReset) {
      ResetProcessor();
      notifyStopped();
      RequestedState = dsReset;
    }
    Notes.push_back("StateChange " + std::to_string(State) + "->" + std::to_string(RequestedState));
    if (RequestedState == dsReset) RequestedState = dsPaused;
    State = RequestedState;
    if (State != dsRunning) RunToAddress = -1;
    Notes.push_back("Change");
  }

  bool breakpointAt(int address) const { return address >= 0 && address < romSize && Breakpoints[address]; }
  bool mustStop() const { return PC == RunToAddress || breakpointAt(PC); }

  void Pause() {
    if (State == dsRunning) SetState(dsPaused);
  }

  void StepOne() {
    if (State != dsRunning) Notes.push_back("RunStart");
    if (!Step()) {
      SetState(dsHalted);
    } else if (State == dsRunning && mustStop()) {
      SetState(dsPaused);
    }
    if (State != dsRunning) notifyStopped();
  }

  /// The run loop without its pacing. Gives up after `limit` steps and
  /// returns false then (the state is left running).
  bool RunLoop(int limit) {
    SetState(dsRunning);
    Notes.push_back("RunStart");
    int done = 0;
    while (State == dsRunning) {
      if (done++ == limit) return false;
      if (!Step()) {
        SetState(dsHalted);
      } else if (State == dsRunning && mustStop()) {
        SetState(dsPaused);
      }
    }
    notifyStopped();
    RunToAddress = -1;
    return true;
  }

  /// Run: the first step runs even from a breakpoint; one that fails leaves
  /// the simulator halted without starting the loop.
  bool Run(int limit) {
    StepOne();
    if (State == dsHalted) return true;
    return RunLoop(limit);
  }
  bool StepOver(int limit) {
    if (PC < romSize - 1) RunToAddress = PC + 1;
    return RunLoop(limit);
  }
  int addressOfLine(int line) const {
    if (line <= 0) return -1;
    for (int a = 0; a < kMaxRomSize; ++a)
      if (ROM[a].Line == line) return a;
    return -1;
  }
  bool RunToLine(int line, int limit) {
    RunToAddress = addressOfLine(line);
    return RunLoop(limit);
  }

  /// The data space as ReadData/WriteData reach it (address 0 and up);
  /// false with the fault's message in `error`.
  bool read(int address, int& value, std::string& error) { return readData(address, value, error); }
  bool write(int address, int value, std::string& error) { return writeData(address, value, error); }

  /// One iteration of the run loop's body, as the batch runs it.
  void loopBody() {
    if (!Step()) {
      SetState(dsHalted);
    } else if (State == dsRunning && mustStop()) {
      SetState(dsPaused);
    }
  }

 private:
  enum class Kind {
    Unsupported, Load, And, Or, Xor, Add, AddC, Sub, SubC, Test, Comp,
    Shift, Jump, Call, Ret, RetI, EInt, DInt, In, Out, Fetch, Store,
    // Picoblaze 6
    TestC, CompC, Star, RegBank, HwBuild, LoadReturn, OutK, JumpPair, CallPair,
  };
  struct Instr {
    Kind kind = Kind::Unsupported;
    int x = 0;
    bool fromRegister = false;  // second operand is register y, else the constant
    int y = 0;
    int constant = 0;
    int condition = 0;
    int target = 0;
    int function = 0;   // shift/rotate
    bool enable = false;  // RETI option
  };

  void notifyStopped() {
    Notes.push_back("Change");
    Notes.push_back("RunStop");
  }

  bool fail(TStepStatus s) {
    Status = s;
    return false;
  }

  // ---- decoding, one table per variant ----

  Instr decode(uint32_t w) const {
    switch (v) {
      case TPicoBlazeVariant::pbtI: return decodeI(w);
      case TPicoBlazeVariant::pbtII: return decodeII(w);
      case TPicoBlazeVariant::pbt3: return decode3(w);
      case TPicoBlazeVariant::pbt6: return decode6(w);
      default: return decodeC(w);
    }
  }

  static Instr make(Kind k) {
    Instr i;
    i.kind = k;
    return i;
  }

  Instr decodeI(uint32_t w) const {
    static const Kind alu[8] = {Kind::Load, Kind::And, Kind::Or, Kind::Xor,
                                Kind::Add, Kind::AddC, Kind::Sub, Kind::SubC};
    Instr i;
    i.x = (w >> 8) & 0xF;
    i.y = (w >> 4) & 0xF;
    i.constant = w & 0xFF;
    i.condition = (w >> 10) & 7;
    i.target = w & 0xFF;
    i.function = w & 0xF;
    if (w > 0xFFFF) return make(Kind::Unsupported);
    if (w <= 0x7FFF) {
      i.kind = alu[w >> 12];
      return i;
    }
    if (w >= 0xC000 && w <= 0xCFFF) {
      if ((w & 0xF) >= 8) return make(Kind::Unsupported);
      i.kind = alu[w & 0xF];
      i.fromRegister = true;
      return i;
    }
    if (w >= 0xD000 && w <= 0xDFFF) {
      i.kind = Kind::Shift;
      return i;
    }
    if (w >= 0xA000 && w <= 0xBFFF) {
      i.kind = Kind::In;
      i.fromRegister = (w & 0x1000) != 0;
      return i;
    }
    if (w >= 0xE000) {
      i.kind = Kind::Out;
      i.fromRegister = (w & 0x1000) != 0;
      return i;
    }
    const uint32_t high = w >> 8;
    if (high == 0x81 || high == 0x91 || high == 0x95 || high == 0x99 || high == 0x9D) {
      i.kind = Kind::Jump;
      return i;
    }
    if (high == 0x83 || high == 0x93 || high == 0x97 || high == 0x9B || high == 0x9F) {
      i.kind = Kind::Call;
      return i;
    }
    if (high == 0x80 || high == 0x90 || high == 0x94 || high == 0x98 || high == 0x9C) {
      if (w == 0x8010) return make(Kind::DInt);
      if (w == 0x8030) return make(Kind::EInt);
      if (w == 0x80D0 || w == 0x80F0) {
        i.kind = Kind::RetI;
        i.enable = w == 0x80F0;
        return i;
      }
      if ((w & 0xFF) == 0x80) {
        i.kind = Kind::Ret;
        return i;
      }
    }
    return make(Kind::Unsupported);
  }

  Instr decodeII(uint32_t w) const {
    static const Kind alu[8] = {Kind::Load, Kind::And, Kind::Or, Kind::Xor,
                                Kind::Add, Kind::AddC, Kind::Sub, Kind::SubC};
    Instr i;
    i.x = (w >> 8) & 0x1F;
    i.y = (w >> 3) & 0x1F;
    i.constant = w & 0xFF;
    i.condition = (w >> 10) & 7;
    i.target = w & 0x3FF;
    i.function = w & 0xF;
    const uint32_t group = w & 0x3E000;
    if (group <= 0x0E000) {
      i.kind = alu[group >> 13];
      return i;
    }
    if (group >= 0x10000 && group <= 0x1E000) {
      i.kind = alu[(group - 0x10000) >> 13];
      i.fromRegister = true;
      return i;
    }
    switch (group) {
      case 0x20000: i.kind = Kind::In; return i;
      case 0x30000: i.kind = Kind::In; i.fromRegister = true; return i;
      case 0x22000: i.kind = Kind::Out; return i;
      case 0x32000: i.kind = Kind::Out; i.fromRegister = true; return i;
      case 0x24000: i.kind = Kind::Ret; return i;
      case 0x28000: i.kind = Kind::Shift; return i;
      case 0x2C000:
        if ((w & 0xF) > 1) return make(Kind::Unsupported);
        i.kind = Kind::RetI;
        i.enable = (w & 0xF) == 1;
        return i;
      case 0x34000: i.kind = Kind::Jump; return i;
      case 0x36000: i.kind = Kind::Call; return i;
      case 0x3C000:
        if ((w & 0xF) == 1) return make(Kind::EInt);
        if ((w & 0xF) == 0) return make(Kind::DInt);
        return make(Kind::Unsupported);
      default: return make(Kind::Unsupported);
    }
  }

  Instr decode3(uint32_t w) const {
    Instr i;
    i.x = (w >> 8) & 0xF;
    i.y = (w >> 4) & 0xF;
    i.constant = w & 0xFF;
    i.condition = (w >> 10) & 7;
    i.target = w & 0x3FF;
    i.function = w & 0xF;
    const uint32_t group = w & 0x3F000;
    // Pairs: constant form, then the register form (bit 12 set).
    struct Pair { uint32_t group; Kind kind; };
    static const Pair pairs[] = {
        {0x00000, Kind::Load}, {0x0A000, Kind::And},  {0x0C000, Kind::Or},    {0x0E000, Kind::Xor},
        {0x12000, Kind::Test}, {0x14000, Kind::Comp}, {0x18000, Kind::Add},   {0x1A000, Kind::AddC},
        {0x1C000, Kind::Sub},  {0x1E000, Kind::SubC}, {0x04000, Kind::In},    {0x06000, Kind::Fetch},
        {0x2C000, Kind::Out},  {0x2E000, Kind::Store},
    };
    for (const Pair& p : pairs) {
      if (group == p.group || group == (p.group | 0x1000)) {
        i.kind = p.kind;
        i.fromRegister = group != p.group;
        return i;
      }
    }
    switch (group) {
      case 0x20000: i.kind = Kind::Shift; return i;
      case 0x2A000: case 0x2B000: i.kind = Kind::Ret; return i;
      case 0x30000: case 0x31000: i.kind = Kind::Call; return i;
      case 0x34000: case 0x35000: i.kind = Kind::Jump; return i;
      case 0x38000:
        if ((w & 0xF) > 1) return make(Kind::Unsupported);
        i.kind = Kind::RetI;
        i.enable = (w & 0xF) == 1;
        return i;
      case 0x3C000:
        if ((w & 0xF) == 1) return make(Kind::EInt);
        if ((w & 0xF) == 0) return make(Kind::DInt);
        return make(Kind::Unsupported);
      default: return make(Kind::Unsupported);
    }
  }

  Instr decodeC(uint32_t w) const {
    static const Kind alu[8] = {Kind::Load, Kind::And, Kind::Or, Kind::Xor,
                                Kind::Add, Kind::AddC, Kind::Sub, Kind::SubC};
    Instr i;
    i.x = (w >> 8) & 0x7;
    i.y = (w >> 5) & 0x7;
    i.constant = w & 0xFF;
    i.condition = (w >> 8) & 7;
    i.target = w & 0xFF;
    i.function = w & 0xF;
    const uint32_t group = w & 0xF800;
    if (group <= 0x3800) {
      i.kind = alu[group >> 11];
      return i;
    }
    if (group >= 0x4000 && group <= 0x7800) {
      i.kind = alu[(group - 0x4000) >> 11];
      i.fromRegister = true;
      return i;
    }
    switch (group) {
      case 0x8000: i.kind = Kind::In; return i;
      case 0xC000: i.kind = Kind::In; i.fromRegister = true; return i;
      case 0x8800: i.kind = Kind::Out; return i;
      case 0xC800: i.kind = Kind::Out; i.fromRegister = true; return i;
      case 0x9000: i.kind = Kind::Ret; return i;
      case 0xA000: i.kind = Kind::Shift; return i;
      case 0xB000:
        if ((w & 0xF) == 0) return make(Kind::EInt);
        if ((w & 0xF) == 1) return make(Kind::DInt);
        return make(Kind::Unsupported);
      case 0xD000: i.kind = Kind::Jump; return i;
      case 0xD800: i.kind = Kind::Call; return i;
      case 0xF000:
        // The option is stored inverted: 0 means ENABLE.
        if ((w & 0xF) > 1) return make(Kind::Unsupported);
        i.kind = Kind::RetI;
        i.enable = (w & 0xF) == 0;
        return i;
      default: return make(Kind::Unsupported);
    }
  }

  // Picoblaze 6, from its opcode map: the opcode is bits 17-12; a register
  // operand at the even opcode, a constant at the odd one.
  Instr decode6(uint32_t w) const {
    Instr i;
    i.x = (w >> 8) & 0xF;
    i.y = (w >> 4) & 0xF;
    i.constant = w & 0xFF;
    i.target = w & 0xFFF;
    i.function = w & 0xFF;
    const uint32_t op = (w >> 12) & 0x3F;
    struct Pair { uint32_t op; Kind kind; };
    static const Pair pairs[] = {
        {0x00, Kind::Load}, {0x02, Kind::And},  {0x04, Kind::Or},    {0x06, Kind::Xor},   {0x08, Kind::In},
        {0x0A, Kind::Fetch}, {0x0C, Kind::Test}, {0x0E, Kind::TestC}, {0x10, Kind::Add},  {0x12, Kind::AddC},
        {0x16, Kind::Star}, {0x18, Kind::Sub},  {0x1A, Kind::SubC},  {0x1C, Kind::Comp},  {0x1E, Kind::CompC},
        {0x2C, Kind::Out},  {0x2E, Kind::Store},
    };
    for (const Pair& p : pairs) {
      if (op == p.op || op == p.op + 1) {
        i.kind = p.kind;
        i.fromRegister = op == p.op;
        return i;
      }
    }
    auto flow = [&](Kind k, int condition) {
      i.kind = k;
      i.condition = condition;
      return i;
    };
    switch (op) {
      case 0x14:
        if (i.function == 0x80) return flow(Kind::HwBuild, 0);
        if (i.function > 0xF) return make(Kind::Unsupported);
        return flow(Kind::Shift, 0);
      case 0x22: return flow(Kind::Jump, 0);
      case 0x32: return flow(Kind::Jump, 4);
      case 0x36: return flow(Kind::Jump, 5);
      case 0x3A: return flow(Kind::Jump, 6);
      case 0x3E: return flow(Kind::Jump, 7);
      case 0x20: return flow(Kind::Call, 0);
      case 0x30: return flow(Kind::Call, 4);
      case 0x34: return flow(Kind::Call, 5);
      case 0x38: return flow(Kind::Call, 6);
      case 0x3C: return flow(Kind::Call, 7);
      case 0x25: return flow(Kind::Ret, 0);
      case 0x31: return flow(Kind::Ret, 4);
      case 0x35: return flow(Kind::Ret, 5);
      case 0x39: return flow(Kind::Ret, 6);
      case 0x3D: return flow(Kind::Ret, 7);
      case 0x21: return flow(Kind::LoadReturn, 0);
      case 0x24: return flow(Kind::CallPair, 0);
      case 0x26: return flow(Kind::JumpPair, 0);
      case 0x2B: return flow(Kind::OutK, 0);
      case 0x28:
        if ((w & 0xFFF) > 1) return make(Kind::Unsupported);
        return make((w & 1) ? Kind::EInt : Kind::DInt);
      case 0x29:
        if ((w & 0xFFF) > 1) return make(Kind::Unsupported);
        i.kind = Kind::RetI;
        i.enable = (w & 1) != 0;
        return i;
      case 0x37:
        if ((w & 0xFFF) > 1) return make(Kind::Unsupported);
        i.kind = Kind::RegBank;
        i.constant = static_cast<int>(w & 1);
        return i;
      default: return make(Kind::Unsupported);
    }
  }

 public:
  /// Register r as an instruction names it: of the active bank on Picoblaze 6.
  int32_t& reg(int r) { return Registers[six ? Bank * 16 + r : r]; }
  /// The registers in the simulator's storage order: the active bank first.
  std::array<int32_t, 32> storageOrder() const {
    std::array<int32_t, 32> out = Registers;
    if (six && Bank == 1)
      for (int r = 0; r < 16; ++r) std::swap(out[r], out[r + 16]);
    return out;
  }

 private:
  bool popInto(int32_t& next) {
    if (SP > depth) return fail(ssStackOverflow);  // typed beyond the stack
    SP = SP - 1;
    if (SP < 0) {
      SP = -1;
      return fail(ssStackUnderflow);
    }
    next = Stack[SP];
    return true;
  }
  bool push(int target, int32_t& next) {
    if (SP >= depth) return fail(ssStackOverflow);
    if (SP < 0) return fail(ssStackUnderflow);  // a stack left broken takes no push
    Stack[SP] = PC + 1;
    SP = SP + 1;
    next = target;
    return true;
  }

  // ---- execution ----

  /// Condition field: 0 always, 4 Z, 5 NZ, 6 C, 7 NC; false in `exists` for 1..3.
  bool conditionHolds(int c, bool& exists) const {
    exists = true;
    switch (c) {
      case 0: return true;
      case 4: return Zero;
      case 5: return !Zero;
      case 6: return Carry;
      case 7: return !Carry;
      default: exists = false; return false;
    }
  }

  static bool outside(int64_t r) { return r < 0 || r > 255; }

  bool execute(const Instr& in, int32_t& next) {
    const int64_t x = reg(in.x);
    const int64_t operand = in.fromRegister ? reg(in.y) : in.constant;
    const int64_t oldCarry = Carry ? 1 : 0;
    const bool oldZero = Zero;
    auto setResult = [&](int64_t r) {
      Carry = outside(r);
      Zero = (r & 0xFF) == 0;
      reg(in.x) = static_cast<int32_t>(r & 0xFF);
    };
    switch (in.kind) {
      case Kind::Unsupported: return fail(ssUnsupported);
      case Kind::Load: reg(in.x) = static_cast<int32_t>(operand & 0xFF); return true;
      case Kind::And: setResult(x & operand); return true;
      case Kind::Or: setResult(x | operand); return true;
      case Kind::Xor: setResult(x ^ operand); return true;
      case Kind::Add: setResult(x + operand); return true;
      case Kind::AddC:
        setResult(x + operand + oldCarry);
        if (six) Zero = Zero && oldZero;  // zero over every byte of the sum
        return true;
      case Kind::Sub: setResult(x - operand); return true;
      case Kind::SubC:
        setResult(x - operand - oldCarry);
        if (six) Zero = Zero && oldZero;
        return true;
      case Kind::TestC: {
        const int64_t r = (x & operand) & 0xFF;
        int ones = oldCarry ? 1 : 0;
        for (int b = 0; b < 8; ++b) ones += (r >> b) & 1;
        Carry = ones % 2 == 1;
        Zero = oldZero && r == 0;
        return true;
      }
      case Kind::CompC: {
        const int64_t r = x - operand - oldCarry;
        Carry = outside(r);
        Zero = oldZero && (r & 0xFF) == 0;
        return true;
      }
      case Kind::Star:
        Registers[(1 - Bank) * 16 + in.x] = static_cast<int32_t>(operand & 0xFF);
        return true;
      case Kind::RegBank: Bank = in.constant; return true;
      case Kind::HwBuild:
        reg(in.x) = hwBuild;
        Carry = true;
        Zero = hwBuild == 0;
        return true;
      case Kind::LoadReturn:
        // On an empty stack the return fails and the load stays.
        if (!popInto(next)) {
          if (Status == ssStackUnderflow) reg(in.x) = in.constant;
          return false;
        }
        reg(in.x) = in.constant;
        return true;
      case Kind::JumpPair: next = (reg(in.x) & 0xF) * 256 + (reg(in.y) & 0xFF); return true;
      case Kind::CallPair: return push((reg(in.x) & 0xF) * 256 + (reg(in.y) & 0xFF), next);
      case Kind::OutK: {
        std::string error;
        if (!writeConstant(in.function & 0xF, (in.target >> 4) & 0xFF, error)) return ioFault(error);
        return true;
      }
      case Kind::Test: {
        const int64_t r = (x & operand) & 0xFF;
        int ones = 0;
        for (int b = 0; b < 8; ++b) ones += (r >> b) & 1;
        Carry = ones % 2 == 1;
        Zero = r == 0;
        return true;
      }
      case Kind::Comp: {
        const int64_t r = x - operand;
        Carry = outside(r);
        Zero = (r & 0xFF) == 0;
        return true;
      }
      case Kind::Shift: return shift(in);
      case Kind::Jump: {
        bool exists;
        const bool holds = conditionHolds(in.condition, exists);
        if (!exists) return fail(ssUnsupported);
        if (holds) next = in.target;
        return true;
      }
      case Kind::Call: {
        bool exists;
        const bool holds = conditionHolds(in.condition, exists);
        if (!exists) return fail(ssUnsupported);
        if (!holds) return true;
        return push(in.target, next);
      }
      case Kind::Ret: {
        bool exists;
        const bool holds = conditionHolds(in.condition, exists);
        if (!exists) return fail(ssUnsupported);
        if (!holds) return true;
        return popInto(next);
      }
      case Kind::RetI: {
        if (SP > depth) return fail(ssStackOverflow);
        SP = SP - 1;
        InterruptEnable = in.enable;
        Zero = SavedZero;
        Carry = SavedCarry;
        if (six) Bank = SavedBank;
        if (SP < 0) {
          SP = -1;
          return fail(ssStackUnderflow);
        }
        next = Stack[SP];
        return true;
      }
      case Kind::EInt: InterruptEnable = true; return true;
      case Kind::DInt: InterruptEnable = false; return true;
      case Kind::In:
      case Kind::Fetch: {
        int p = in.fromRegister ? reg(in.y) : in.constant;
        // The port bus has 8 bits; the scratch pad's cell number 6 (Picoblaze 6: its size).
        const int address = in.kind == Kind::In ? (p & 0xFF) : (0x100 | (p & (scratchCells - 1)));
        int value = 0;
        std::string error;
        const uint32_t resetsBefore = Resets;
        if (!readData(address, value, error)) return ioFault(error);
        // After a reset by the handler the register keeps the value the reset gave it.
        if (Resets == resetsBefore) reg(in.x) = value & 0xFF;
        return true;
      }
      case Kind::Out:
      case Kind::Store: {
        int p = in.fromRegister ? reg(in.y) : in.constant;
        const int address = in.kind == Kind::Out ? (p & 0xFF) : (0x100 | (p & (scratchCells - 1)));
        std::string error;
        if (!writeData(address, reg(in.x), error)) return ioFault(error);
        return true;
      }
    }
    return fail(ssUnsupported);
  }

  bool shift(const Instr& in) {
    const uint32_t x = static_cast<uint32_t>(reg(in.x));
    const uint32_t b7 = (x >> 7) & 1, b0 = x & 1, c = Carry ? 1 : 0;
    uint32_t r;
    bool carryOut;
    switch (in.function) {
      case 0: r = (x << 1) | c; carryOut = b7; break;            // SLA
      case 2: r = (x << 1) | b7; carryOut = b7; break;           // RL
      case 4: r = (x << 1) | b0; carryOut = b7; break;           // SLX
      case 6: r = x << 1; carryOut = b7; break;                  // SL0
      case 7: r = (x << 1) | 1; carryOut = b7; break;            // SL1
      case 8: r = (c * 0x80) | (x >> 1); carryOut = b0; break;   // SRA
      case 10: r = (x >> 1) | (b7 * 0x80); carryOut = b0; break; // SRX
      case 12: r = (x >> 1) | (b0 * 0x80); carryOut = b0; break; // RR
      case 14: r = x >> 1; carryOut = b0; break;                 // SR0
      case 15: r = (x >> 1) | 0x80; carryOut = b0; break;        // SR1
      default: return fail(ssUnsupported);
    }
    r &= 0xFF;
    reg(in.x) = static_cast<int32_t>(r);
    Carry = carryOut;
    Zero = r == 0;
    return true;
  }

  bool ioFault(const std::string& message) {
    Log.push_back(message + "; Program Counter: $" + hexDigits(static_cast<unsigned>(PC), 2));
    SetState(dsReset);
    Status = ssIONotMapped;
    return false;
  }

  bool readData(int address, int& value, std::string& error) {
    if (address >= 256) {
      const int cell = address & 0xFF;
      if (cell >= scratchCells) {
        value = 0;
        return true;
      }
      if (ReadBus) {
        value = ReadBus->read(cell, mkScratch);
        return true;
      }
      error = "Attempt to read from Scratch Pad at: $" + hexDigits(address - 256, 3);
      return false;
    }
    Port& p = Map[address];
    switch (p.kind) {
      case mkInput:
      case mkInOut:
      case mkInAndOut:
        value = ReadBus ? ReadBus->read(address, p.kind) : 0;
        return true;
      case mkROM:
      case mkRAM:
        value = p.value;
        return true;
      case mkBRAM:
        if (!p.hasBram) {
          error = "Error in BRAM construction";
          return false;
        }
        value = p.pointer < p.data.size() ? p.data[p.pointer] : 0;
        return true;
      default:
        error = "Attempt to read from non-mapped input at: $" + hexDigits(address, 3);
        return false;
    }
  }

  // OUTK: the constant ports are a space of their own, output ports only.
  bool writeConstant(int port, int value, std::string& error) {
    const int index = kPortCount + port;
    if (Map[index].kind != mkOutput) {
      error = "Attempt to write to non-mapped output at: k" + std::to_string(port);
      return false;
    }
    if (WriteBus) WriteBus->write(index, value, mkOutput);
    return true;
  }

  bool writeData(int address, int value, std::string& error) {
    if (address >= 256) {
      const int cell = address & 0xFF;
      if (cell >= scratchCells) return true;
      if (WriteBus) {
        WriteBus->write(cell, value, mkScratch);
        return true;
      }
      error = "Attempt to write to Scratch Pad at: $" + hexDigits(address - 256, 3);
      return false;
    }
    Port& p = Map[address];
    switch (p.kind) {
      case mkRAM:
        p.written = 1;
        p.value = static_cast<uint8_t>(value & 0xFF);
        if (WriteBus) WriteBus->write(address, value, p.kind);
        return true;
      case mkOutput:
      case mkInOut:
      case mkInAndOut:
        if (WriteBus) WriteBus->write(address, value, p.kind);
        return true;
      case mkBRAM:
        if (!p.hasBram) {
          error = "Error in BRAM construction";
          return false;
        }
        p.pointer = static_cast<uint16_t>(value & 0xFFFF);
        return true;
      case mkROM:
        error = "Attempt to write to ROM at: $" + hexDigits(address, 3);
        return false;
      default:
        error = "Attempt to write to non-mapped output at: $" + hexDigits(address, 3);
        return false;
    }
  }
};

}  // namespace tarvik::ref
