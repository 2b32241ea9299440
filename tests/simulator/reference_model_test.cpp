// The simulator against an independent reference interpreter
// (ReferenceModel.h): random programs and states stepped one Step at a time,
// through the run loop's batches and through Run/StepOver/RunToLine, compared
// field by field after every step or batch; and hand-picked boundary rows
// whose results are also written out here.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "Program.h"
#include "ReferenceModel.h"
#include "processor/Errors.h"
#include "processor/InstructionSet.h"
#include "simulator/BRAM.h"
#include "simulator/Debugger.h"

namespace tarvik {
namespace {

using test::kAllVariants;
using test::variantName;
using test::Words;

// ---------------------------------------------------------------------------
// The real simulator, with the run loop's batch reachable.

class Real {
 public:
  virtual ~Real() = default;
  virtual TPicoBlazeDebugger& sim() = 0;
  virtual void batch(int budget) = 0;
};

template <class Base>
class RealOf final : public Base, public Real {
 public:
  TPicoBlazeDebugger& sim() override { return *this; }
  void batch(int budget) override { this->RunSteps(budget); }
};

std::unique_ptr<Real> makeReal(TPicoBlazeVariant v) {
  switch (v) {
    case TPicoBlazeVariant::pbtI: return std::make_unique<RealOf<TPicoBlazeIDebugger>>();
    case TPicoBlazeVariant::pbtII: return std::make_unique<RealOf<TPicoBlazeIIDebugger>>();
    case TPicoBlazeVariant::pbt3: return std::make_unique<RealOf<TPicoBlaze3Debugger>>();
    case TPicoBlazeVariant::pbt6: return std::make_unique<RealOf<TPicoBlaze6Debugger>>();
    default: return std::make_unique<RealOf<TPicoBlazeCDebugger>>();
  }
}

// ---------------------------------------------------------------------------
// A data bus on the simulator's side only. It takes the accesses that carry
// no scheduled action, though not all of them, and records each as the
// event would; what it declines goes to OnRead/OnWrite. The model has no
// such bus, so the two agree only if the bus and the events together make
// the same accesses in the same order with the same results.

class RecordingDataBus final : public TDataBus {
 public:
  RecordingDataBus(ref::Bus& bus, bool reads, bool writes, uint64_t seed)
      : bus_(bus), reads_(reads), writes_(writes), seed_(seed) {}
  bool TryRead(int address, TMapKind kind, int& value) noexcept override {
    if (!reads_ || !takes()) return false;
    value = bus_.read(address, kind);
    return true;
  }
  bool TryWrite(int address, int value, TMapKind kind) noexcept override {
    if (!writes_ || !takes()) return false;
    bus_.write(address, value, kind);
    return true;
  }

 private:
  // An action needs the processor state, which only the event has.
  bool takes() const {
    const size_t number = bus_.events.size();
    for (const ref::ScheduledAction& a : bus_.actions)
      if (a.atEvent == static_cast<int>(number)) return false;
    return ref::Bus::mix(seed_ ^ (number * 0x9E3779B97F4A7C15ull)) % 4 != 0;
  }

  ref::Bus& bus_;
  bool reads_, writes_;
  uint64_t seed_;
};

// ---------------------------------------------------------------------------
// A simulator and the model set up alike, with their own buses and records.

struct Pair {
  explicit Pair(TPicoBlazeVariant variant, uint64_t busSeed)
      : Pair(variant, busSeed, ref::Machine::rowOf(variant)) {}
  /// Picoblaze 6 built with other options on both sides.
  Pair(TPicoBlazeVariant variant, uint64_t busSeed, const ref::Machine::Build& build)
      : v(variant), real(makeReal(variant)), d(real->sim()), m(variant, build), realBus(busSeed), modelBus(busSeed) {
    if (variant == TPicoBlazeVariant::pbt6) {
      const TCoreOptions options{build.romSize, build.scratchCells, build.hwBuild, build.vector};
      EXPECT_TRUE(static_cast<TPicoBlaze6Debugger&>(d).SetCoreOptions(options));
    }
  }

  TPicoBlazeVariant v;
  std::unique_ptr<Real> real;
  TPicoBlazeDebugger& d;
  ref::Machine m;
  ref::Bus realBus, modelBus;
  TBRAMList brams;
  std::vector<std::string> realLog, realNotes;
  int idles = 0;

  /// Event handlers on both sides; `read`/`write` false leave OnRead/OnWrite
  /// empty.
  void attach(bool read, bool write) {
    if (read) {
      d.OnRead = [this](int address, TMapKind kind) { return realBus.read(address, kind); };
      m.ReadBus = &modelBus;
    }
    if (write) {
      d.OnWrite = [this](int address, int value, TMapKind kind) { realBus.write(address, value, kind); };
      m.WriteBus = &modelBus;
    }
    d.Log = [this](const std::string& line) { realLog.push_back(line); };
    d.OnChange = [this](TDebugger&) { realNotes.push_back("Change"); };
    d.OnStateChange = [this](TDebugger& s) {
      realNotes.push_back("StateChange " + std::to_string(s.State) + "->" + std::to_string(s.RequestedState));
    };
    d.OnRunStart = [this](TDebugger&) { realNotes.push_back("RunStart"); };
    d.OnRunStop = [this](TDebugger&) { realNotes.push_back("RunStop"); };
    // A run the model says stops must stop; this only ends one that does not.
    d.OnIdle = [this](TDebugger& s) {
      if (++idles >= 25) s.Pause();
    };
    realBus.perform = [this](const ref::ScheduledAction& a) {
      switch (a.action) {
        case ref::Action::Pause: d.Pause(); break;
        case ref::Action::Reset: d.ResetProgram(); break;
        case ref::Action::RaiseEdge: d.SetInterruptEdge(true); break;
        case ref::Action::SetRegister: d.SetRegister(a.index, a.value); break;
        case ref::Action::DisableInterrupts: d.SetInterruptEnable(false); break;
        case ref::Action::SetPC: d.PC = a.index; break;
        case ref::Action::ToggleBreakpoint: d.ToggleBreakpoint(a.index + 1); break;
        case ref::Action::SetRunTo: d.RunToAddress = a.index; break;
        case ref::Action::SetWord:
          d.SetROM(a.index, TROMEntry{1, 0, a.index + 1, static_cast<int32_t>(a.value)});
          break;
        case ref::Action::SetFlags: d.Flags = static_cast<uint8_t>(a.value); break;
        case ref::Action::SetSP: d.SP = a.value; break;
        case ref::Action::ClearProgram: d.ClearProgram(); break;
        case ref::Action::None: break;
      }
    };
    modelBus.perform = [this](const ref::ScheduledAction& a) { applyToModel(m, a); };
  }

  /// A RecordingDataBus in front of the handlers that attach() set.
  void attachDataBus(bool read, bool write, uint64_t seed) {
    d.DataBus = std::make_shared<RecordingDataBus>(realBus, read, write, seed);
  }

  /// The same actions on a model.
  static void applyToModel(ref::Machine& m, const ref::ScheduledAction& a) {
    switch (a.action) {
      case ref::Action::Pause: m.Pause(); break;
      case ref::Action::Reset: m.SetState(dsReset); break;
      case ref::Action::RaiseEdge: m.InterruptEdge = true; break;
      case ref::Action::SetRegister: m.Registers[a.index] = a.value; break;
      case ref::Action::DisableInterrupts: m.InterruptEnable = false; break;
      case ref::Action::SetPC: m.PC = a.index; break;
      case ref::Action::ToggleBreakpoint:
        if (m.addressOfLine(a.index + 1) == a.index) m.Breakpoints[a.index] = !m.Breakpoints[a.index];
        break;
      case ref::Action::SetRunTo: m.RunToAddress = a.index; break;
      case ref::Action::SetWord: m.ROM[a.index] = ref::Machine::Word{true, false, a.index + 1, a.value}; break;
      case ref::Action::SetFlags: m.setFlagsByte(static_cast<uint8_t>(a.value)); break;
      case ref::Action::SetSP: m.SP = a.value; break;
      case ref::Action::ClearProgram: m.ClearProgram(); break;
      case ref::Action::None: break;
    }
  }

  void setWord(int address, bool hasCode, uint32_t word) {
    const int line = hasCode ? address + 1 : -1;
    d.SetROM(address, TROMEntry{static_cast<uint8_t>(hasCode), 0, line, static_cast<int32_t>(word)});
    m.ROM[address] = ref::Machine::Word{hasCode, false, line, static_cast<int32_t>(word)};
  }

  void setPort(int port, TMapKind kind, uint8_t value, int bramSize /* -1: no object */) {
    TMemMapItem item;
    item.Kind = kind;
    item.Value = value;
    ref::Port& p = m.Map[port];
    p = ref::Port{};
    p.kind = kind;
    p.value = value;
    if (kind == mkBRAM && bramSize >= 0) {
      TBRAM* b = brams.Add();
      b->SetSize(bramSize);
      for (int i = 0; i < bramSize; ++i) b->Data[i] = static_cast<uint8_t>(i * 13 + port);
      item.BRAM = b;
      p.hasBram = true;
      p.data = b->Data;
    }
    d.SetMapItem(port, item);
  }

  // Processor state written to both sides alike.
  void setPC(int32_t pc) { d.PC = m.PC = pc; }
  void setSP(int32_t sp) { d.SP = m.SP = sp; }
  // By storage place; the model keeps Picoblaze 6's banks by number.
  void setRegister(int i, int32_t value) {
    d.Registers[i] = value;
    m.Registers[m.six && m.Bank ? i ^ 16 : i] = value;
  }
  void setStack(int i, int32_t value) { d.Stack[i] = m.Stack[i] = value; }
  void setFlags(uint8_t flags) {
    d.Flags = flags;
    m.setFlagsByte(flags);
  }
  void setCount(int64_t count) {
    d.InstructionCount = count;
    m.InstructionCount = static_cast<uint64_t>(count);
  }
  void toggleBreakpoint(int address) {
    d.ToggleBreakpoint(address + 1);
    if (m.addressOfLine(address + 1) == address) m.Breakpoints[address] = !m.Breakpoints[address];
  }
  void setRunTo(int32_t address) { d.RunToAddress = m.RunToAddress = address; }
  void setState(TDebuggerState s) {
    d.SetState(s);
    m.SetState(s);
  }

  /// Whether the two agree; plain comparisons, as this runs after every step.
  bool same(bool afterFailure) const {
    if (d.PC != m.PC || d.InstructionCount != static_cast<int64_t>(m.InstructionCount) || d.SP != m.SP ||
        d.Flags != m.flagsByte() || d.Registers != m.storageOrder() || d.Bank != m.Bank ||
        d.SavedBank != m.SavedBank || d.Stack != m.Stack || d.State != m.State ||
        d.RunToAddress != m.RunToAddress || (afterFailure && d.Status != m.Status))
      return false;
    const int romSize = m.romSize;
    // Raw pointers: the checked element access of a debug build would
    // dominate the run time here.
    const TROMEntry* rom = d.ROM.data();
    const ref::Machine::Word* modelRom = m.ROM.data();
    int differing = 0;
    for (int a = 0; a < romSize; ++a)
      differing |= ((rom[a].Executed != 0) ^ modelRom[a].Executed) | ((rom[a].HasCode != 0) ^ modelRom[a].HasCode) |
                   (rom[a].Opcode != modelRom[a].Opcode);
    if (differing) return false;
    const TMemMapItem* map = d.Map.data();
    const ref::Port* modelMap = m.Map.data();
    for (int port = 0; port < kPortCount; ++port) {
      if (map[port].Value != modelMap[port].value || map[port].Written != modelMap[port].written) return false;
      if (map[port].BRAM && map[port].BRAM->GetPointer() != modelMap[port].pointer) return false;
    }
    return realBus.events == modelBus.events && realLog == m.Log && realNotes == m.Notes;
  }

  /// The first difference between the two, or "".
  std::string difference(bool afterFailure) const {
    if (same(afterFailure)) return "";
    std::ostringstream out;
    // The name is built only for the difference that is reported.
    auto check = [&out](auto name, long long real, long long model) {
      if (real != model && out.tellp() == 0) out << name() << ": simulator " << real << ", model " << model;
    };
    auto named = [](const char* what) { return [what] { return std::string(what); }; };
    auto indexed = [](const char* what, int i, const char* field = "") {
      return [what, i, field] { return std::string(what) + "[" + std::to_string(i) + "]" + field; };
    };
    check(named("PC"), d.PC, m.PC);
    check(named("InstructionCount"), d.InstructionCount, static_cast<int64_t>(m.InstructionCount));
    check(named("SP"), d.SP, m.SP);
    check(named("Flags (Z,SZ,C,SC,IE,latched,level,edge from bit 0)"), d.Flags, m.flagsByte());
    check(named("Bank"), d.Bank, m.Bank);
    check(named("SavedBank"), d.SavedBank, m.SavedBank);
    const std::array<int32_t, 32> modelRegisters = m.storageOrder();
    for (int i = 0; i < 32; ++i) {
      check(indexed("Registers", i), d.Registers[i], modelRegisters[i]);
      check(indexed("Stack", i), d.Stack[i], m.Stack[i]);
    }
    check(named("State"), d.State, m.State);
    check(named("RunToAddress"), d.RunToAddress, m.RunToAddress);
    if (afterFailure) check(named("Status"), d.Status, m.Status);
    for (int a = 0; a < d.ROMSize(); ++a) {
      check(indexed("ROM", a, ".Executed"), d.ROM[a].Executed, m.ROM[a].Executed);
      check(indexed("ROM", a, ".HasCode"), d.ROM[a].HasCode, m.ROM[a].HasCode);
      check(indexed("ROM", a, ".Opcode"), d.ROM[a].Opcode, m.ROM[a].Opcode);
    }
    for (int port = 0; port < kPortCount; ++port) {
      check(indexed("Map", port, ".Value"), d.Map[port].Value, m.Map[port].value);
      check(indexed("Map", port, ".Written"), d.Map[port].Written, m.Map[port].written);
      if (d.Map[port].BRAM) check(indexed("BRAM pointer", port), d.Map[port].BRAM->GetPointer(), m.Map[port].pointer);
    }
    if (out.tellp() != 0) return out.str();
    if (realBus.events.size() != modelBus.events.size() || realBus.events != modelBus.events)
      return "bus events differ:\n  simulator " + events(realBus.events) + "\n  model     " + events(modelBus.events);
    if (realLog != m.Log) return "log differs:\n  simulator " + join(realLog) + "\n  model     " + join(m.Log);
    if (realNotes != m.Notes)
      return "run-control events differ:\n  simulator " + join(realNotes) + "\n  model     " + join(m.Notes);
    return "";
  }

  std::string program() const {
    std::ostringstream out;
    out << std::hex << std::uppercase;
    for (int a = 0; a < d.ROMSize(); ++a)
      if (m.ROM[a].HasCode) out << " " << a << ":" << static_cast<uint32_t>(m.ROM[a].Opcode);
    return out.str();
  }

  static std::string events(const std::vector<ref::BusEvent>& list) {
    std::ostringstream out;
    for (const ref::BusEvent& e : list)
      out << (e.write ? " W" : " R") << "(" << e.address << "," << e.value << "," << e.kind << ")";
    return out.str();
  }
  static std::string join(const std::vector<std::string>& list) {
    std::string s;
    for (const std::string& line : list) s += "[" + line + "]";
    return s;
  }
};

// ---------------------------------------------------------------------------
// Random programs and states.

struct Gen {
  Gen(TPicoBlazeVariant variant, uint64_t seed) : v(variant), w{variant}, rng(seed) {}
  TPicoBlazeVariant v;
  Words w;
  std::mt19937_64 rng;
  int origin = 0, length = 0;
  ref::Machine::Build core = ref::Machine::rowOf(v);

  int pick(int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); }
  bool chance(int percent) { return pick(100) < percent; }
  int romSize() const { return core.romSize; }
  /// Picoblaze 6: a memory, scratch pad, vector and build value of its own
  /// for each seed, so that the sizes the core can have are all run.
  const ref::Machine::Build& build() {
    if (v != TPicoBlazeVariant::pbt6) return core;
    core.romSize = 1024 << pick(3);
    core.scratchCells = 64 << pick(3);
    core.vector = chance(40) ? 0x3FF : chance(50) ? core.romSize - 1 : pick(core.romSize);
    core.hwBuild = chance(30) ? 0 : byteValue();
    return core;
  }
  int registers() const { return RegisterCount(v); }
  int byteValue() {
    static const int kEdges[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    return chance(40) ? kEdges[pick(6)] : pick(256);
  }
  int address() { return chance(90) ? origin + pick(length) : pick(romSize()); }
  int condition() {
    static const int kConditions[] = {0, 0, 4, 5, 6, 7};
    return chance(4) ? 1 + pick(3) : kConditions[pick(6)];
  }
  int port() { return chance(85) ? kPorts[pick(8)] : pick(256); }

  static constexpr int kPorts[8] = {0x00, 0x05, 0x10, 0x3F, 0x40, 0x80, 0xA5, 0xFF};

  uint32_t word() {
    static const int kAlu[] = {slLoad, slAnd, slOr, slXor, slTest, slAdd, slAddC, slSub, slSubC, slComp};
    static const int kShifts[] = {slSR0, slSR1, slSRX, slSRA, slRR, slSL0, slSL1, slSLX, slSLA, slRL};
    const uint32_t mask = variantInfo(v).wordMask();
    for (;;) {
      switch (pick(20)) {
        case 0: case 1: case 2: case 3: {
          const int slot = kAlu[pick(10)];
          if (variantHasSlot(v, slot)) return w.aluK(slot, pick(registers()), byteValue());
          break;
        }
        case 4: case 5: {
          const int slot = kAlu[pick(10)];
          if (variantHasSlot(v, slot)) return w.aluR(slot, pick(registers()), pick(registers()));
          break;
        }
        case 6: case 7: return w.shift(kShifts[pick(10)], pick(registers()));
        case 8: case 9: return w.jump(condition(), address());
        case 10: return w.call(condition(), address());
        case 11: return w.ret(condition());
        case 12: return w.reti(chance(50));
        case 13: return w.base(chance(50) ? slEInt : slDInt);
        case 14: case 15: {
          const int slots[] = {slIn, slOut, slFetch, slStore};
          const int slot = slots[pick(4)];
          if (!variantHasSlot(v, slot)) break;
          return chance(60) ? w.portK(slot, pick(registers()), port()) : w.portR(slot, pick(registers()), pick(registers()));
        }
        case 16: {
          // A base opcode with stray bits where its form has none.
          const int slot = pick(kAllSlotCount);
          if (!variantHasSlot(v, slot)) break;
          return (w.base(slot) | static_cast<uint32_t>(rng() & 0x1F)) & mask;
        }
        case 17: return static_cast<uint32_t>(rng()) & mask;
        case 18:
          // Beyond the word width now and then, as INST can write; the
          // opcode field is a signed 32-bit number, so any pattern can occur.
          if (chance(10)) return static_cast<uint32_t>(rng());
          return chance(20) ? static_cast<uint32_t>(rng()) & 0xFFFFF : static_cast<uint32_t>(rng()) & mask;
        case 19:
          if (v == TPicoBlazeVariant::pbt6) return pbt6Word();
          [[fallthrough]];
        default: return w.aluK(slAdd, pick(registers()), byteValue());
      }
    }
  }

  // The instructions only Picoblaze 6 has, with operands worth trying.
  uint32_t pbt6Word() {
    const int x = pick(16), y = pick(16);
    switch (pick(10)) {
      case 0: return w.aluK(slTestC, x, byteValue());
      case 1: return w.aluR(slCompC, x, y);
      case 2: return chance(50) ? w.aluR(slStar, x, y) : w.aluK(slStar, x, byteValue());
      case 3: return w.base(slRegBank) | static_cast<uint32_t>(pick(2));
      case 4: return w.shift(slHwBuild, x);
      case 5: return w.base(slLdRet) | w.f().sX.place(x) | static_cast<uint32_t>(byteValue());
      case 6: return w.base(slOutK) | kConstantPortValue.place(byteValue()) | kConstantPortNumber.place(pick(16));
      case 7: return w.base(slJumpR) | w.f().sX.place(x) | w.f().sY.place(y);
      case 8: return w.base(slCallR) | w.f().sX.place(x) | w.f().sY.place(y);
      default: return w.aluR(chance(50) ? slTestC : slAddC, x, y);
    }
  }

  int32_t registerValue(bool typed) {
    if (typed && chance(25)) {
      static const int32_t kTyped[] = {0x100, 0x1FF, 0x1A5, -1, -0x80, 0x7FFFFFFF, int32_t(0x80000000)};
      return kTyped[pick(7)];
    }
    return byteValue();
  }
};

/// Loads a random program, map and state into both sides.
void setUpRandom(Pair& p, Gen& g, bool typedRegisters) {
  const int rom = g.romSize();
  g.length = 8 + g.pick(40);
  g.origin = g.chance(20) ? rom - g.length : (g.chance(50) ? 0 : g.pick(rom - g.length));
  for (int a = g.origin; a < g.origin + g.length; ++a) p.setWord(a, !g.chance(6), g.word());
  // The interrupt vector is the last address; give it code most of the time.
  const int vector = g.core.vector;
  if (g.chance(75)) p.setWord(vector, true, g.chance(70) ? g.w.jump(0, g.origin + g.pick(g.length)) : g.word());

  for (int port = 0; port < kPortCount; ++port) {
    static const TMapKind kKinds[] = {mkInput, mkInput, mkInput, mkInOut, mkInAndOut, mkOutput, mkOutput,
                                      mkRAM,   mkRAM,   mkROM,   mkBRAM,  mkNone,     mkScratch};
    TMapKind kind = kKinds[g.pick(13)];
    if (g.chance(2)) kind = static_cast<TMapKind>(9 + g.pick(200));  // not a kind at all
    const int bramSize = kind == mkBRAM && !g.chance(20) ? g.pick(600) : -1;
    p.setPort(port, kind, static_cast<uint8_t>(g.pick(256)), bramSize);
  }
  // The constant ports of OUTK: an output, nothing, or a kind that is no
  // output there.
  for (int k = 0; k < kConstantPortCount; ++k) {
    static const TMapKind kKinds[] = {mkOutput, mkOutput, mkOutput, mkNone, mkInput, mkInOut};
    p.setPort(constantPortIndex(k), kKinds[g.pick(6)], 0, -1);
  }

  p.setPC(g.chance(3) ? (g.chance(50) ? rom : -1) : g.origin + g.pick(g.length));
  for (int i = 0; i < 32; ++i) p.setRegister(i, g.registerValue(typedRegisters));
  const int depth = variantInfo(g.v).stackDepth;
  int sp = g.pick(depth + 1);
  if (g.chance(8)) sp = g.chance(50) ? -1 : depth;
  if (typedRegisters && g.chance(10)) sp = g.chance(50) ? depth + 1 + g.pick(5) : -2 - g.pick(3);
  p.setSP(sp);
  for (int i = 0; i < 32; ++i) {
    int32_t value = g.origin + g.pick(g.length);
    if (g.chance(5)) value = g.chance(50) ? rom : -1;
    p.setStack(i, value);
  }
  p.setFlags(static_cast<uint8_t>(g.rng()));
  p.setCount(g.chance(10) ? 0x7FFFFFF0 + g.pick(16) : g.pick(1000));

  // Now and then an event handler does something to the processor.
  if (g.chance(35)) {
    const int n = 1 + g.pick(3);
    for (int i = 0; i < n; ++i) {
      ref::ScheduledAction a;
      a.atEvent = g.pick(40);
      a.action = static_cast<ref::Action>(1 + g.pick(ref::kActionCount - 1));
      const bool onRegister = a.action == ref::Action::SetRegister;
      a.index = onRegister ? g.pick(g.registers()) : g.address();
      a.value = a.action == ref::Action::SetWord ? static_cast<int>(g.word())
                : a.action == ref::Action::SetSP   ? g.pick(variantInfo(g.v).stackDepth + 1)
                                                   : g.byteValue();
      p.realBus.actions.push_back(a);
      p.modelBus.actions.push_back(a);
    }
  }
}

/// Between steps: what a user, a panel or the command-line tool may change.
void perturb(Pair& p, Gen& g, bool typedRegisters) {
  switch (g.pick(40)) {
    case 0: p.d.SetInterruptEdge(true), p.m.InterruptEdge = true; break;
    case 1: {
      const bool level = g.chance(50);
      p.d.SetInterruptLevel(level);
      p.m.InterruptLevel = level;
      break;
    }
    case 2: {
      const bool enable = g.chance(70);
      p.d.SetInterruptEnable(enable);
      p.m.InterruptEnable = enable;
      break;
    }
    case 3: p.setRegister(g.pick(32), g.registerValue(typedRegisters)); break;
    case 4: p.setFlags(static_cast<uint8_t>(g.rng())); break;
    default: break;
  }
}

/// After a failed step the harness puts both at a fresh address so that the
/// rest of the run still executes something.
void recover(Pair& p, Gen& g) {
  p.setPC(g.origin + g.pick(g.length));
  if (p.d.SP < 0 || p.d.SP > variantInfo(g.v).stackDepth) p.setSP(0);
}

std::string where(TPicoBlazeVariant v, uint64_t seed, const std::string& step, const Pair& p) {
  const std::string core = v == TPicoBlazeVariant::pbt6
                               ? " (memory " + std::to_string(p.m.romSize) + ", scratch pad " +
                                     std::to_string(p.m.scratchCells) + ", vector " + std::to_string(p.m.vector) +
                                     ", build " + std::to_string(p.m.hwBuild) + ")"
                               : "";
  return std::string(variantName(v)) + core + " seed " + std::to_string(seed) + " " + step + "\n  program:" +
         p.program();
}

enum class Mode { SingleSteps, Batches, RunCommands };

struct DifferentialCase {
  TPicoBlazeVariant v;
  Mode mode;
  bool dataBus;  // a RecordingDataBus on the simulator's side
};

class DifferentialTest : public ::testing::TestWithParam<DifferentialCase> {};

constexpr int kSeeds = 150;

// Single steps: every field after every Step.
void runSingleSteps(TPicoBlazeVariant v, uint64_t seed, bool dataBus, std::string& failure) {
  Gen g(v, seed);
  const bool typed = g.chance(15);
  Pair p(v, seed * 7 + 1, g.build());
  const bool read = !g.chance(15), write = !g.chance(15);
  p.attach(read, write);
  if (dataBus) p.attachDataBus(read, write, seed);
  // Start resets; the random state goes in after it.
  p.setState(dsStarting);
  p.setState(dsReset);
  setUpRandom(p, g, typed);
  for (int step = 0; step < 400; ++step) {
    perturb(p, g, typed);
    const bool realOk = p.d.Step();
    const bool modelOk = p.m.Step();
    std::string diff = realOk != modelOk ? std::string("Step returned ") + (realOk ? "true" : "false") +
                                               ", model " + (modelOk ? "true" : "false")
                                         : p.difference(!realOk);
    if (!diff.empty()) {
      failure = where(v, seed, "step " + std::to_string(step), p) + "\n  " + diff;
      return;
    }
    if (!realOk) recover(p, g);
  }
}

// Batches of the run loop: random budgets, breakpoints and stop addresses;
// compared after every batch.
void runBatches(TPicoBlazeVariant v, uint64_t seed, bool dataBus, std::string& failure) {
  Gen g(v, seed);
  const bool typed = g.chance(15);
  Pair p(v, seed * 7 + 2, g.build());
  const bool read = !g.chance(10), write = !g.chance(10);
  p.attach(read, write);
  if (dataBus) p.attachDataBus(read, write, seed);
  p.setState(dsStarting);
  p.setState(dsReset);
  setUpRandom(p, g, typed);
  for (int round = 0; round < 60; ++round) {
    switch (g.pick(8)) {
      case 0: p.toggleBreakpoint(g.address()); break;
      case 1: p.setRunTo(g.address()); break;
      case 2: p.setWord(g.address(), !g.chance(15), g.word()); break;
      case 3: p.setPC(g.address()); break;
      default: perturb(p, g, typed); break;
    }
    if (p.d.State == dsHalted) {
      p.setState(dsReset);
      recover(p, g);
    }
    p.setState(dsRunning);
    if (g.chance(30)) p.setRunTo(g.address());
    const int budget = 1 + (g.chance(50) ? g.pick(8) : g.pick(300));
    p.real->batch(budget);
    for (int i = 0; i < budget && p.m.State == dsRunning; ++i) p.m.loopBody();
    const std::string diff = p.difference(p.d.State == dsHalted);
    if (!diff.empty()) {
      failure = where(v, seed, "batch " + std::to_string(round) + " of " + std::to_string(budget), p) + "\n  " + diff;
      return;
    }
  }
}

// The run commands end to end, where the model says the run stops soon.
void runCommands(TPicoBlazeVariant v, uint64_t seed, bool dataBus, std::string& failure) {
  Gen g(v, seed);
  Pair p(v, seed * 7 + 3, g.build());
  const bool typed = g.chance(15);
  p.attach(true, true);
  if (dataBus) p.attachDataBus(true, true, seed);
  p.setState(dsStarting);
  p.setState(dsReset);
  setUpRandom(p, g, typed);
  for (int i = 0; i < 3; ++i) p.toggleBreakpoint(g.address());
  constexpr int kLimit = 20000;
  for (int round = 0; round < 12; ++round) {
    if (p.m.State == dsHalted) {
      p.setState(dsReset);
      recover(p, g);
    }
    // The model runs first on a copy, to learn whether the command ends.
    const int command = g.pick(4);
    const int line = g.address() + 1;
    ref::Machine trial = p.m;
    ref::Bus trialBus = p.modelBus;
    trialBus.perform = [&trial](const ref::ScheduledAction& a) { Pair::applyToModel(trial, a); };
    if (trial.ReadBus) trial.ReadBus = &trialBus;
    if (trial.WriteBus) trial.WriteBus = &trialBus;
    const bool ends = command == 0   ? trial.Run(kLimit)
                      : command == 1 ? trial.StepOver(kLimit)
                      : command == 2 ? trial.RunToLine(line, kLimit)
                                     : (trial.StepOne(), true);
    if (!ends) {
      p.setPC(g.origin + g.pick(g.length));
      continue;
    }
    p.idles = 0;
    if (command == 0) p.d.Run(), p.m.Run(kLimit);
    if (command == 1) p.d.StepOver(), p.m.StepOver(kLimit);
    if (command == 2) p.d.RunToLine(line), p.m.RunToLine(line, kLimit);
    if (command == 3) p.d.StepOne(), p.m.StepOne();
    const std::string diff = p.difference(p.d.State == dsHalted);
    if (!diff.empty()) {
      static const char* const kNames[] = {"Run", "StepOver", "RunToLine", "StepOne"};
      failure = where(v, seed, std::string(kNames[command]) + " in round " + std::to_string(round), p) + "\n  " + diff;
      return;
    }
  }
}

TEST_P(DifferentialTest, SimulatorAgreesWithTheModel) {
  const DifferentialCase c = GetParam();
  for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
    std::string failure;
    switch (c.mode) {
      case Mode::SingleSteps: runSingleSteps(c.v, seed, c.dataBus, failure); break;
      case Mode::Batches: runBatches(c.v, seed, c.dataBus, failure); break;
      case Mode::RunCommands: runCommands(c.v, seed, c.dataBus, failure); break;
    }
    if (!failure.empty()) {
      ADD_FAILURE() << failure;
      return;
    }
  }
}

std::vector<DifferentialCase> differentialCases() {
  std::vector<DifferentialCase> cases;
  for (TPicoBlazeVariant v : kAllVariants)
    for (Mode mode : {Mode::SingleSteps, Mode::Batches, Mode::RunCommands})
      for (bool dataBus : {false, true}) cases.push_back({v, mode, dataBus});
  return cases;
}

std::string differentialName(const ::testing::TestParamInfo<DifferentialCase>& info) {
  static const char* const kModes[] = {"SingleSteps", "Batches", "RunCommands"};
  return std::string(variantName(info.param.v)) + "_" + kModes[static_cast<int>(info.param.mode)] +
         (info.param.dataBus ? "_DataBus" : "");
}

INSTANTIATE_TEST_SUITE_P(AllVariants, DifferentialTest, ::testing::ValuesIn(differentialCases()), differentialName);


// ---------------------------------------------------------------------------
// Hand-picked rows: each is run on both sides, compared after every step,
// and its final state is also checked against the values written here.

/// One ALU or shift instruction on s0 (second operand a constant, or s1).
struct OneInstructionRow {
  const char* name;
  int slot;
  bool registerForm;
  int x, operand;
  bool zeroIn, carryIn;
  int result;  // s0 afterwards
  bool zero, carry;
};

const OneInstructionRow kAluRows[] = {
    {"ADD FF+01 wraps to 00", slAdd, false, 0xFF, 0x01, false, false, 0x00, true, true},
    {"ADD FE+01 stays below the wrap", slAdd, false, 0xFE, 0x01, true, true, 0xFF, false, false},
    {"ADD 00+00", slAdd, true, 0x00, 0x00, false, true, 0x00, true, false},
    {"ADD 80+80", slAdd, true, 0x80, 0x80, false, false, 0x00, true, true},
    {"ADD FF+FF", slAdd, true, 0xFF, 0xFF, true, false, 0xFE, false, true},
    {"ADDC FF+00+carry", slAddC, false, 0xFF, 0x00, false, true, 0x00, true, true},
    {"ADDC FE+00+carry", slAddC, false, 0xFE, 0x00, false, true, 0xFF, false, false},
    {"ADDC FF+00 without carry", slAddC, true, 0xFF, 0x00, true, false, 0xFF, false, false},
    {"ADDC FF+FF+carry", slAddC, true, 0xFF, 0xFF, false, true, 0xFF, false, true},
    {"SUB 00-01 borrows", slSub, false, 0x00, 0x01, false, false, 0xFF, false, true},
    {"SUB 01-01", slSub, false, 0x01, 0x01, false, true, 0x00, true, false},
    {"SUB 80-7F", slSub, true, 0x80, 0x7F, true, true, 0x01, false, false},
    {"SUB 7F-80", slSub, true, 0x7F, 0x80, false, false, 0xFF, false, true},
    {"SUBC 00-00-carry", slSubC, false, 0x00, 0x00, false, true, 0xFF, false, true},
    {"SUBC 01-00-carry", slSubC, false, 0x01, 0x00, false, true, 0x00, true, false},
    {"SUBC 00-FF-carry", slSubC, true, 0x00, 0xFF, false, true, 0x00, true, true},
    {"SUBC 01-01 without carry", slSubC, true, 0x01, 0x01, false, false, 0x00, true, false},
    {"AND FF&00 clears carry", slAnd, false, 0xFF, 0x00, false, true, 0x00, true, false},
    {"AND FF&FF", slAnd, true, 0xFF, 0xFF, true, true, 0xFF, false, false},
    {"OR 00|00", slOr, false, 0x00, 0x00, false, true, 0x00, true, false},
    {"OR 80|01", slOr, true, 0x80, 0x01, true, true, 0x81, false, false},
    {"XOR FF^FF", slXor, false, 0xFF, 0xFF, false, true, 0x00, true, false},
    {"XOR AA^55", slXor, true, 0xAA, 0x55, true, false, 0xFF, false, false},
    {"LOAD of zero leaves both flags", slLoad, false, 0x12, 0x00, false, true, 0x00, false, true},
    {"LOAD sX, sY leaves both flags", slLoad, true, 0x12, 0x00, true, false, 0x00, true, false},
    {"TEST 07&FF: odd parity, sX kept", slTest, false, 0x07, 0xFF, true, false, 0x07, false, true},
    {"TEST F0&0F: zero", slTest, true, 0xF0, 0x0F, false, true, 0xF0, true, false},
    {"TEST FF&FF: even parity", slTest, false, 0xFF, 0xFF, true, true, 0xFF, false, false},
    {"TEST 80&80", slTest, true, 0x80, 0x80, true, false, 0x80, false, true},
    {"COMP 05,05", slComp, false, 0x05, 0x05, false, true, 0x05, true, false},
    {"COMP 04,05", slComp, true, 0x04, 0x05, true, false, 0x04, false, true},
    {"COMP 06,05", slComp, false, 0x06, 0x05, true, true, 0x06, false, false},
    {"COMP 00,FF", slComp, true, 0x00, 0xFF, true, false, 0x00, false, true},
};

const OneInstructionRow kShiftRows[] = {
    {"SLA 80 with carry", slSLA, false, 0x80, 0, true, true, 0x01, false, true},
    {"SLA 80 without carry", slSLA, false, 0x80, 0, false, false, 0x00, true, true},
    {"SLA 7F with carry", slSLA, false, 0x7F, 0, true, true, 0xFF, false, false},
    {"RL 80", slRL, false, 0x80, 0, false, false, 0x01, false, true},
    {"RL 00", slRL, false, 0x00, 0, false, true, 0x00, true, false},
    {"SLX 01", slSLX, false, 0x01, 0, true, true, 0x03, false, false},
    {"SLX 81", slSLX, false, 0x81, 0, false, false, 0x03, false, true},
    {"SL0 80", slSL0, false, 0x80, 0, false, false, 0x00, true, true},
    {"SL1 80", slSL1, false, 0x80, 0, true, false, 0x01, false, true},
    {"SL1 00", slSL1, false, 0x00, 0, true, true, 0x01, false, false},
    {"SRA 02 with carry", slSRA, false, 0x02, 0, false, true, 0x81, false, false},
    {"SRA 01 without carry", slSRA, false, 0x01, 0, false, false, 0x00, true, true},
    {"SRX 80", slSRX, false, 0x80, 0, true, true, 0xC0, false, false},
    {"SRX 01", slSRX, false, 0x01, 0, false, false, 0x00, true, true},
    {"SRX 81", slSRX, false, 0x81, 0, false, false, 0xC0, false, true},
    {"RR 01", slRR, false, 0x01, 0, false, false, 0x80, false, true},
    {"RR 00", slRR, false, 0x00, 0, false, true, 0x00, true, false},
    {"SR0 01", slSR0, false, 0x01, 0, false, false, 0x00, true, true},
    {"SR0 FE", slSR0, false, 0xFE, 0, true, true, 0x7F, false, false},
    {"SR1 01", slSR1, false, 0x01, 0, false, false, 0x80, false, true},
    {"SR1 00", slSR1, false, 0x00, 0, true, true, 0x80, false, false},
};

/// Builds the pair for a hand-made program: words from address 0, state
/// after a start, bus with handlers on both sides.
struct Bench {
  explicit Bench(TPicoBlazeVariant variant) : p(variant, 99), w{variant} {
    p.attach(true, true);
    p.setState(dsStarting);
    p.setState(dsReset);
  }
  void load(const std::vector<uint32_t>& words, int origin = 0) {
    for (int i = 0; i < static_cast<int>(words.size()); ++i) p.setWord(origin + i, true, words[i]);
  }
  /// Steps both; returns the simulator's result, or records a difference.
  bool step() {
    const bool realOk = p.d.Step();
    const bool modelOk = p.m.Step();
    EXPECT_EQ(realOk, modelOk) << "Step result";
    const std::string diff = p.difference(!realOk);
    EXPECT_EQ(diff, "");
    return realOk;
  }
  Pair p;
  Words w;
};

TEST(ReferenceRowsTest, AluAndShiftBoundaries) {
  for (TPicoBlazeVariant v : kAllVariants) {
    for (std::span<const OneInstructionRow> rows : {std::span<const OneInstructionRow>(kAluRows), std::span<const OneInstructionRow>(kShiftRows)}) {
      for (const OneInstructionRow& row : rows) {
        if (!variantHasSlot(v, row.slot)) continue;
        SCOPED_TRACE(std::string(variantName(v)) + ": " + row.name);
        Bench b(v);
        const bool shift = OperandForms[row.slot] == ofShift;
        b.load({shift ? b.w.shift(row.slot, 0)
                      : row.registerForm ? b.w.aluR(row.slot, 0, 1) : b.w.aluK(row.slot, 0, row.operand)});
        b.p.setRegister(0, row.x);
        b.p.setRegister(1, row.registerForm ? row.operand : 0x5A);
        b.p.setFlags(static_cast<uint8_t>((row.zeroIn ? kFlagZero : 0) | (row.carryIn ? kFlagCarry : 0)));
        ASSERT_TRUE(b.step());
        EXPECT_EQ(b.p.d.Registers[0], row.result);
        // Picoblaze 6 chains the zero flag of ADDC and SUBC over the bytes.
        const bool chained = v == TPicoBlazeVariant::pbt6 && (row.slot == slAddC || row.slot == slSubC);
        EXPECT_EQ(b.p.d.Zero(), chained ? row.zero && row.zeroIn : row.zero);
        EXPECT_EQ(b.p.d.Carry(), row.carry);
        EXPECT_EQ(b.p.d.PC, 1);
        EXPECT_EQ(b.p.d.InstructionCount, 1);
      }
    }
  }
}

/// A few steps of a program with a set-up, and what must hold at the end.
struct SequenceRow {
  const char* name;
  std::vector<uint32_t> (*program)(const Words&);
  void (*setUp)(Pair&);
  int steps;
  bool lastOk;
  int status;  // when !lastOk
  int pc, sp;
  int s0, s1;  // -1: not checked
  int flagsMask, flags;
  int count;
};

int depthOf(const Pair& p) { return variantInfo(p.v).stackDepth; }
int vectorOf(const Pair& p) { return static_cast<int>(variantInfo(p.v).interruptVector); }
int lastOf(const Pair& p) { return variantInfo(p.v).romSize - 1; }

// Expected values that depend on the variant are given as these markers.
constexpr int kDepth = -100, kVector = -101, kLast = -102, kRomSize = -103, kDepthMinus1 = -104;

int resolve(int value, const Pair& p) {
  switch (value) {
    case kDepth: return depthOf(p);
    case kDepthMinus1: return depthOf(p) - 1;
    case kVector: return vectorOf(p);
    case kLast: return lastOf(p);
    case kRomSize: return lastOf(p) + 1;
    default: return value;
  }
}

const SequenceRow kSequenceRows[] = {
    {"16-bit SUB/SUBC: 0100 - 0001 = 00FF",
     [](const Words& w) -> std::vector<uint32_t> {
       return {w.aluK(slLoad, 0, 0x00), w.aluK(slLoad, 1, 0x01), w.aluK(slSub, 0, 1), w.aluK(slSubC, 1, 0)};
     },
     [](Pair&) {}, 4, true, 0, 4, 0, 0xFF, 0x00, kFlagZero | kFlagCarry, kFlagZero, 4},
    {"16-bit SUB/SUBC: 0000 - 0001 = FFFF, borrow out",
     [](const Words& w) -> std::vector<uint32_t> {
       return {w.aluK(slLoad, 0, 0x00), w.aluK(slLoad, 1, 0x00), w.aluK(slSub, 0, 1), w.aluK(slSubC, 1, 0)};
     },
     [](Pair&) {}, 4, true, 0, 4, 0, 0xFF, 0xFF, kFlagZero | kFlagCarry, kFlagCarry, 4},
    {"16-bit ADD/ADDC: 00FF + 0001 = 0100",
     [](const Words& w) -> std::vector<uint32_t> {
       return {w.aluK(slLoad, 0, 0xFF), w.aluK(slLoad, 1, 0x00), w.aluK(slAdd, 0, 1), w.aluK(slAddC, 1, 0)};
     },
     [](Pair&) {}, 4, true, 0, 4, 0, 0x00, 0x01, kFlagZero | kFlagCarry, 0, 4},
    {"RETI ENABLE restores the saved flags and enables",
     [](const Words& w) -> std::vector<uint32_t> { return {w.reti(true)}; },
     [](Pair& p) {
       p.setSP(1);
       p.setStack(0, 7);
       p.setFlags(kFlagSavedZero | kFlagCarry);
     },
     1, true, 0, 7, 0, -1, -1, kFlagZero | kFlagCarry | kFlagInterruptEnable,
     kFlagZero | kFlagInterruptEnable, 1},
    {"RETI DISABLE restores the saved flags and disables",
     [](const Words& w) -> std::vector<uint32_t> { return {w.reti(false)}; },
     [](Pair& p) {
       p.setSP(2);
       p.setStack(1, 3);
       p.setFlags(kFlagSavedCarry | kFlagZero | kFlagInterruptEnable);
     },
     1, true, 0, 3, 1, -1, -1, kFlagZero | kFlagCarry | kFlagInterruptEnable, kFlagCarry, 1},
    {"RETI on an empty stack fails but keeps its flag changes",
     [](const Words& w) -> std::vector<uint32_t> { return {w.reti(true)}; },
     [](Pair& p) { p.setFlags(kFlagSavedZero | kFlagSavedCarry); }, 1, false, ssStackUnderflow, 0, -1, -1, -1,
     kFlagZero | kFlagCarry | kFlagInterruptEnable, kFlagZero | kFlagCarry | kFlagInterruptEnable, 0},
    {"RET on an empty stack fails with SP -1",
     [](const Words& w) -> std::vector<uint32_t> { return {w.ret()}; }, [](Pair&) {}, 1, false, ssStackUnderflow, 0,
     -1, -1, -1, 0, 0, 0},
    {"RET NZ not taken on an empty stack",
     [](const Words& w) -> std::vector<uint32_t> { return {w.ret(test::kNZ)}; },
     [](Pair& p) { p.setFlags(kFlagZero); }, 1, true, 0, 1, 0, -1, -1, 0, 0, 1},
    {"CALL with a full stack fails and changes nothing",
     [](const Words& w) -> std::vector<uint32_t> { return {w.aluK(slLoad, 0, 1), w.call(0, 0)}; },
     [](Pair& p) {
       p.setPC(1);
       p.setSP(depthOf(p));
     },
     1, false, ssStackOverflow, 1, kDepth, 0, -1, 0, 0, 0},
    {"CALL into the last free entry",
     [](const Words& w) -> std::vector<uint32_t> { return {w.aluK(slLoad, 0, 1), w.call(0, 0)}; },
     [](Pair& p) {
       p.setPC(1);
       p.setSP(depthOf(p) - 1);
     },
     1, true, 0, 0, kDepth, 0, -1, 0, 0, 1},
    {"CALL C not taken with a full stack",
     [](const Words& w) -> std::vector<uint32_t> { return {w.call(test::kC, 0)}; },
     [](Pair& p) { p.setSP(depthOf(p)); }, 1, true, 0, 1, kDepth, -1, -1, 0, 0, 1},
    {"JUMP with condition field 1 is unsupported",
     [](const Words& w) -> std::vector<uint32_t> { return {w.jump(1, 0)}; }, [](Pair&) {}, 1, false, ssUnsupported,
     0, 0, -1, -1, 0, 0, 0},
    {"Interrupt right after EINT: latched by the next step, taken by the one after",
     [](const Words& w) -> std::vector<uint32_t> {
       return {w.base(slEInt), w.aluK(slLoad, 0, 1), w.aluK(slLoad, 1, 2)};
     },
     [](Pair& p) {
       p.setWord(vectorOf(p), true, Words{p.v}.reti(true));
       p.d.SetInterruptEdge(true);
       p.m.InterruptEdge = true;
       p.setFlags(static_cast<uint8_t>(p.d.Flags | kFlagZero));
     },
     // EINT; latch; take (push 1); RETI ENABLE back to 1; LOAD s0, 1.
     5, true, 0, 2, 0, 1, 0, kFlagZero | kFlagInterruptEnable | kFlagInterruptEdge | kFlagInterruptLatched,
     kFlagZero | kFlagInterruptEnable, 3},
    {"Interrupt request with interrupts disabled does not latch",
     [](const Words& w) -> std::vector<uint32_t> { return {w.aluK(slLoad, 0, 1), w.aluK(slLoad, 1, 2)}; },
     [](Pair& p) {
       p.d.SetInterruptEdge(true);
       p.m.InterruptEdge = true;
     },
     2, true, 0, 2, 0, 1, 2, kFlagInterruptLatched | kFlagInterruptEdge, kFlagInterruptEdge, 2},
    {"Level interrupt is taken again once RETI ENABLE re-enables",
     [](const Words& w) -> std::vector<uint32_t> { return {w.aluK(slLoad, 0, 1)}; },
     [](Pair& p) {
       p.setWord(vectorOf(p), true, Words{p.v}.reti(true));
       p.setFlags(kFlagInterruptLevel | kFlagInterruptEnable);
     },
     // latch; take; RETI; latch; take: back at the vector with one entry.
     5, true, 0, kVector, 1, 0, -1, kFlagInterruptEnable | kFlagInterruptLevel,
     kFlagInterruptLevel, 1},
    {"Interrupt at a full stack is dropped",
     [](const Words& w) -> std::vector<uint32_t> { return {w.aluK(slLoad, 0, 1)}; },
     [](Pair& p) {
       p.setSP(depthOf(p));
       p.setFlags(kFlagInterruptEdge | kFlagInterruptEnable | kFlagCarry);
     },
     2, true, 0, 0, kDepth, 0, -1,
     kFlagInterruptEnable | kFlagInterruptEdge | kFlagInterruptLatched | kFlagSavedCarry | kFlagSavedZero,
     kFlagSavedCarry, 0},
    {"Non-branching word at the last address: effect stays, PC stays",
     [](const Words& w) -> std::vector<uint32_t> { return {w.aluK(slAdd, 0, 0xFF)}; },
     [](Pair& p) {
       p.setWord(lastOf(p), true, Words{p.v}.aluK(slAdd, 0, 0xFF));
       p.setPC(lastOf(p));
       p.setRegister(0, 1);
     },
     1, false, ssOutOfROM, kLast, 0, 0x00, -1, kFlagZero | kFlagCarry, kFlagZero | kFlagCarry, 0},
    {"CALL at the last address, RET to one past it",
     [](const Words& w) -> std::vector<uint32_t> { return {w.ret()}; },
     [](Pair& p) {
       p.setWord(lastOf(p), true, Words{p.v}.call(0, 0));
       p.setPC(lastOf(p));
     },
     2, false, ssOutOfROM, 0, 0, -1, -1, 0, 0, 1},
    {"No instruction at PC",
     [](const Words&) -> std::vector<uint32_t> { return {}; }, [](Pair&) {}, 1, false, ssNoInstruction, 0, 0, -1,
     -1, 0, 0, 0},
};

TEST(ReferenceRowsTest, FlowInterruptAndStackSequences) {
  for (TPicoBlazeVariant v : kAllVariants) {
    for (const SequenceRow& row : kSequenceRows) {
      // The multi-byte rows expect the zero of the last byte alone; Picoblaze 6
      // chains it (its own multi-byte rows are in pbt6_execution_test.cpp).
      // Nor has it a condition field in which 1 to 3 could stand, and an
      // interrupt at its full stack stops (Pbt6Test.InterruptAtAFullStackStops).
      if (v == TPicoBlazeVariant::pbt6 &&
          (std::string_view(row.name).starts_with("16-bit") || std::string_view(row.name).find("condition field") != std::string_view::npos ||
           std::string_view(row.name) == "Interrupt at a full stack is dropped"))
        continue;
      SCOPED_TRACE(std::string(variantName(v)) + ": " + row.name);
      Bench b(v);
      b.load(row.program(b.w));
      row.setUp(b.p);
      bool ok = true;
      for (int i = 0; i < row.steps; ++i) {
        ok = b.step();
        if (i + 1 < row.steps) {
          ASSERT_TRUE(ok) << "step " << i;
        }
      }
      EXPECT_EQ(ok, row.lastOk);
      if (!row.lastOk) {
        EXPECT_EQ(b.p.d.Status, row.status);
      }
      EXPECT_EQ(b.p.d.PC, resolve(row.pc, b.p));
      EXPECT_EQ(b.p.d.SP, resolve(row.sp, b.p));
      if (row.s0 >= 0) {
        EXPECT_EQ(b.p.d.Registers[0], row.s0);
      }
      if (row.s1 >= 0) {
        EXPECT_EQ(b.p.d.Registers[1], row.s1);
      }
      EXPECT_EQ(b.p.d.Flags & row.flagsMask, row.flags);
      EXPECT_EQ(b.p.d.InstructionCount, row.count);
    }
  }
}

/// Words each variant's decode table leaves out (or whose sub-field it does
/// not list): the step fails as unsupported and only marks the word fetched.
struct UnsupportedRow {
  TPicoBlazeVariant v;
  uint32_t word;
};

const UnsupportedRow kUnsupportedRows[] = {
    {TPicoBlazeVariant::pbtI, 0x8000}, {TPicoBlazeVariant::pbtI, 0x8081 + 0x400},
    {TPicoBlazeVariant::pbtI, 0x9010}, {TPicoBlazeVariant::pbtI, 0xC008},
    {TPicoBlazeVariant::pbtI, 0xC00F}, {TPicoBlazeVariant::pbtI, 0xD001},
    {TPicoBlazeVariant::pbtI, 0xD00B}, {TPicoBlazeVariant::pbtI, 0x8500},
    {TPicoBlazeVariant::pbtI, 0x8700}, {TPicoBlazeVariant::pbtI, 0x8480},
    {TPicoBlazeVariant::pbtI, 0x10000},
    {TPicoBlazeVariant::pbtII, 0x2C002}, {TPicoBlazeVariant::pbtII, 0x3C002},
    {TPicoBlazeVariant::pbtII, 0x26000}, {TPicoBlazeVariant::pbtII, 0x2A000},
    {TPicoBlazeVariant::pbtII, 0x2E000}, {TPicoBlazeVariant::pbtII, 0x38000},
    {TPicoBlazeVariant::pbtII, 0x3A000}, {TPicoBlazeVariant::pbtII, 0x3E000},
    {TPicoBlazeVariant::pbtII, 0x28005}, {TPicoBlazeVariant::pbtII, 0x34400},
    {TPicoBlazeVariant::pbt3, 0x02000},  {TPicoBlazeVariant::pbt3, 0x08000},
    {TPicoBlazeVariant::pbt3, 0x10000},  {TPicoBlazeVariant::pbt3, 0x16000},
    {TPicoBlazeVariant::pbt3, 0x21000},  {TPicoBlazeVariant::pbt3, 0x39000},
    {TPicoBlazeVariant::pbt3, 0x3D000},  {TPicoBlazeVariant::pbt3, 0x38002},
    {TPicoBlazeVariant::pbt3, 0x3C003},  {TPicoBlazeVariant::pbt3, 0x2000D},
    {TPicoBlazeVariant::pbt3, 0x30C00},  {TPicoBlazeVariant::pbt3, 0x24000},
    {TPicoBlazeVariant::pbtC, 0x9800},   {TPicoBlazeVariant::pbtC, 0xA800},
    {TPicoBlazeVariant::pbtC, 0xB002},   {TPicoBlazeVariant::pbtC, 0xB800},
    {TPicoBlazeVariant::pbtC, 0xE000},   {TPicoBlazeVariant::pbtC, 0xF002},
    {TPicoBlazeVariant::pbtC, 0xF800},   {TPicoBlazeVariant::pbtC, 0xA009},
    {TPicoBlazeVariant::pbtC, 0xD100},   {TPicoBlazeVariant::pbtC, 0x9300},
};

TEST(ReferenceRowsTest, UnsupportedWordsChangeOnlyTheMark) {
  for (const UnsupportedRow& row : kUnsupportedRows) {
    SCOPED_TRACE(std::string(variantName(row.v)) + " word " + ref::hexDigits(row.word, 5));
    Bench b(row.v);
    b.load({row.word});
    b.p.setSP(1);
    b.p.setFlags(kFlagZero | kFlagCarry | kFlagInterruptEnable);
    EXPECT_FALSE(b.step());
    EXPECT_EQ(b.p.d.Status, ssUnsupported);
    EXPECT_EQ(b.p.d.PC, 0);
    EXPECT_EQ(b.p.d.SP, 1);
    EXPECT_EQ(b.p.d.Flags, kFlagZero | kFlagCarry | kFlagInterruptEnable);
    EXPECT_EQ(b.p.d.ROM[0].Executed, 1);
  }
}

/// Port and scratch-pad instructions through the recording fake, and the
/// faults with their logged lines.
TEST(ReferenceRowsTest, PortAndScratchPadAccess) {
  struct Row {
    const char* name;
    TPicoBlazeVariant v;
    int slot;
    bool registerForm;
    int port;  // constant, or the value of s1
    TMapKind kind;
    bool ok;
    const char* log;  // the logged line of a fault, or ""
    std::vector<ref::BusEvent> events;
  };
  const TPicoBlazeVariant I = TPicoBlazeVariant::pbtI, II = TPicoBlazeVariant::pbtII,
                          P3 = TPicoBlazeVariant::pbt3, C = TPicoBlazeVariant::pbtC;
  const Row rows[] = {
      {"OUT to an output port", I, slOut, false, 0x05, mkOutput, true, "", {{true, 0x05, 0x42, mkOutput}}},
      {"OUT sX, sY to an in/out port", II, slOut, true, 0x1A5, mkInOut, true, "", {{true, 0xA5, 0x42, mkInOut}}},
      {"OUT to a RAM cell is stored and reported", C, slOut, false, 0x10, mkRAM, true, "",
       {{true, 0x10, 0x42, mkRAM}}},
      {"OUT to ROM", P3, slOut, false, 0xA5, mkROM, false, "Attempt to write to ROM at: $0A5; Program Counter: $03", {}},
      {"OUT to an input port", I, slOut, true, 0x05, mkInput, false,
       "Attempt to write to non-mapped output at: $005; Program Counter: $03", {}},
      {"IN from an output port", C, slIn, false, 0xA5, mkOutput, false,
       "Attempt to read from non-mapped input at: $0A5; Program Counter: $03", {}},
      {"IN from a RAM cell reads the map", II, slIn, false, 0x20, mkRAM, true, "", {}},
      {"IN from an input port", P3, slIn, true, 0x33, mkInAndOut, true, "", {{false, 0x33, -1, mkInAndOut}}},
      {"IN from a block-RAM port without its object", I, slIn, false, 0x07, mkBRAM, false,
       "Error in BRAM construction; Program Counter: $03", {}},
      {"FETCH from cell 3F", P3, slFetch, false, 0x3F, mkNone, true, "", {{false, 0x3F, -1, mkScratch}}},
      {"FETCH from cell 40 wraps to cell 0", P3, slFetch, true, 0x40, mkNone, true, "",
       {{false, 0x00, -1, mkScratch}}},
      {"STORE to cell FF wraps to cell 3F", P3, slStore, false, 0xFF, mkNone, true, "",
       {{true, 0x3F, 0x42, mkScratch}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(variantName(row.v)) + ": " + row.name);
    Bench b(row.v);
    const bool block = row.kind == mkBRAM;
    b.p.setPort((row.port & 0xFF), row.kind, 0x77, block ? -1 : 0);
    const uint32_t word = row.registerForm ? b.w.portR(row.slot, 0, 1) : b.w.portK(row.slot, 0, row.port & 0xFF);
    b.load({b.w.aluK(slLoad, 2, 0), b.w.aluK(slLoad, 2, 0), b.w.aluK(slLoad, 2, 0), word});
    b.p.setPC(3);
    b.p.setRegister(0, 0x42);
    b.p.setRegister(1, row.port);
    EXPECT_EQ(b.step(), row.ok);
    if (!row.ok) {
      EXPECT_EQ(b.p.d.Status, ssIONotMapped);
      // The fault resets the program, which ends paused.
      EXPECT_EQ(b.p.d.PC, 0);
      EXPECT_EQ(b.p.d.Registers[0], 0);
      EXPECT_EQ(b.p.d.State, dsPaused);
    }
    ASSERT_EQ(b.p.realLog.size(), row.log[0] ? 1u : 0u);
    if (row.log[0]) {
      EXPECT_EQ(b.p.realLog[0], row.log);
    }
    // Read values come from the fake; compare addresses and kinds here, the
    // values with the model above.
    ASSERT_EQ(b.p.realBus.events.size(), row.events.size());
    for (size_t i = 0; i < row.events.size(); ++i) {
      EXPECT_EQ(b.p.realBus.events[i].write, row.events[i].write);
      EXPECT_EQ(b.p.realBus.events[i].address, row.events[i].address);
      EXPECT_EQ(b.p.realBus.events[i].kind, row.events[i].kind);
      if (row.events[i].write) {
        EXPECT_EQ(b.p.realBus.events[i].value, row.events[i].value);
      } else {
        EXPECT_EQ(b.p.d.Registers[0], b.p.realBus.events[i].value & 0xFF);
      }
    }
    if (row.slot == slIn && row.kind == mkRAM) {
      EXPECT_EQ(b.p.d.Registers[0], 0x77);
    }
    if (row.slot == slOut && row.kind == mkRAM) {
      EXPECT_EQ(b.p.d.Map[row.port].Value, 0x42);
      EXPECT_EQ(b.p.d.Map[row.port].Written, 1);
    }
  }
}

// ReadData and WriteData called directly, for every kind of map entry and
// addresses on both sides of the port space and of the scratch pad.
TEST(ReferenceRowsTest, DataAccessAgreesForEveryKind) {
  const TMapKind kinds[] = {mkNone,   mkRAM,     mkROM,   mkInput, mkOutput, mkInOut,
                            mkInAndOut, mkScratch, mkBRAM, static_cast<TMapKind>(9)};
  const int addresses[] = {0x00, 0x01, 0xA5, 0xFF, 0x100, 0x13F, 0x140, 0x1FF, 0x200, 0x23F, 0x12345};
  for (bool handlers : {true, false}) {
    for (TMapKind kind : kinds) {
      for (int bramSize : {-1, 4}) {
        if (bramSize >= 0 && kind != mkBRAM) continue;
        for (int address : addresses) {
          for (int value : {0x03, 0x1FF, -2}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " address " + ref::hexDigits(address, 3) + " value " +
                         std::to_string(value) + (handlers ? "" : " without handlers"));
            Pair p(TPicoBlazeVariant::pbt3, 5);
            p.attach(handlers, handlers);
            const int port = address & 0xFF;
            p.setPort(port, kind, 0x5C, bramSize);

            std::string realError, modelError;
            try {
              p.d.WriteData(address, value);
            } catch (const EIO& e) {
              realError = e.what();
            }
            p.m.write(address, value, modelError);
            EXPECT_EQ(realError, modelError);

            int realValue = -1000, modelValue = -1000;
            realError.clear();
            modelError.clear();
            try {
              realValue = p.d.ReadData(address);
            } catch (const EIO& e) {
              realError = e.what();
            }
            if (!p.m.read(address, modelValue, modelError)) modelValue = -1000;
            EXPECT_EQ(realError, modelError);
            EXPECT_EQ(realValue, modelValue);
            EXPECT_EQ(p.difference(false), "");
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarvik
