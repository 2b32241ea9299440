// The simulator against an independent reference interpreter
// (ReferenceModel.h): random programs and states stepped one Step at a time,
// through the run loop's batches and through Run/StepOver/RunToLine, compared
// field by field after every step or batch; and hand-picked boundary rows
// whose results are also written out here.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Program.h"
#include "ReferenceModel.h"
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
    default: return std::make_unique<RealOf<TPicoBlazeCDebugger>>();
  }
}

// ---------------------------------------------------------------------------
// A simulator and the model set up alike, with their own buses and records.

struct Pair {
  explicit Pair(TPicoBlazeVariant variant, uint64_t busSeed)
      : v(variant), real(makeReal(variant)), d(real->sim()), m(variant), realBus(busSeed), modelBus(busSeed) {}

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
        case ref::Action::None: break;
      }
    };
    modelBus.perform = [this](const ref::ScheduledAction& a) {
      switch (a.action) {
        case ref::Action::Pause: m.Pause(); break;
        case ref::Action::Reset: m.SetState(dsReset); break;
        case ref::Action::RaiseEdge: m.InterruptEdge = true; break;
        case ref::Action::SetRegister: m.Registers[a.index] = a.value; break;
        case ref::Action::DisableInterrupts: m.InterruptEnable = false; break;
        case ref::Action::None: break;
      }
    };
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
  void setRegister(int i, int32_t value) { d.Registers[i] = m.Registers[i] = value; }
  void setStack(int i, int32_t value) { d.Stack[i] = m.Stack[i] = value; }
  void setFlags(uint8_t flags) {
    d.Flags = flags;
    m.setFlagsByte(flags);
  }
  void setCount(int32_t count) {
    d.InstructionCount = count;
    m.InstructionCount = static_cast<uint32_t>(count);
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

  /// The first difference between the two, or "".
  std::string difference(bool afterFailure) const {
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
    check(named("InstructionCount"), d.InstructionCount, static_cast<int32_t>(m.InstructionCount));
    check(named("SP"), d.SP, m.SP);
    check(named("Flags (Z,SZ,C,SC,IE,latched,level,edge from bit 0)"), d.Flags, m.flagsByte());
    for (int i = 0; i < 32; ++i) {
      check(indexed("Registers", i), d.Registers[i], m.Registers[i]);
      check(indexed("Stack", i), d.Stack[i], m.Stack[i]);
    }
    check(named("State"), d.State, m.State);
    check(named("RunToAddress"), d.RunToAddress, m.RunToAddress);
    if (afterFailure) check(named("Status"), d.Status, m.Status);
    for (int a = 0; a < d.ROMSize(); ++a) check(indexed("Executed", a), d.ROM[a].Executed, m.ROM[a].Executed);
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

  int pick(int n) { return static_cast<int>(rng() % static_cast<uint64_t>(n)); }
  bool chance(int percent) { return pick(100) < percent; }
  int romSize() const { return variantInfo(v).romSize; }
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
          const int slot = pick(kSlotCount - 1);
          if (!variantHasSlot(v, slot)) break;
          return (w.base(slot) | static_cast<uint32_t>(rng() & 0x1F)) & mask;
        }
        case 17: return static_cast<uint32_t>(rng()) & mask;
        case 18:
          // Beyond the word width now and then, as INST can write.
          return chance(20) ? static_cast<uint32_t>(rng()) & 0xFFFFF : static_cast<uint32_t>(rng()) & mask;
        default: return w.aluK(slAdd, pick(registers()), byteValue());
      }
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
  const int vector = static_cast<int>(variantInfo(g.v).interruptVector);
  if (g.chance(75)) p.setWord(vector, true, g.chance(70) ? g.w.jump(0, g.origin + g.pick(g.length)) : g.word());

  for (int port = 0; port < kPortCount; ++port) {
    static const TMapKind kKinds[] = {mkInput, mkInput, mkInput, mkInOut, mkInAndOut, mkOutput, mkOutput,
                                      mkRAM,   mkRAM,   mkROM,   mkBRAM,  mkNone,     mkScratch};
    TMapKind kind = kKinds[g.pick(13)];
    if (g.chance(2)) kind = static_cast<TMapKind>(9 + g.pick(200));  // not a kind at all
    const int bramSize = kind == mkBRAM && !g.chance(20) ? g.pick(600) : -1;
    p.setPort(port, kind, static_cast<uint8_t>(g.pick(256)), bramSize);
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
      a.action = static_cast<ref::Action>(1 + g.pick(5));
      a.index = g.pick(g.registers());
      a.value = g.byteValue();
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
  return std::string(variantName(v)) + " seed " + std::to_string(seed) + " " + step + "\n  program:" + p.program();
}

enum class Mode { SingleSteps, Batches, RunCommands };

struct DifferentialCase {
  TPicoBlazeVariant v;
  Mode mode;
};

class DifferentialTest : public ::testing::TestWithParam<DifferentialCase> {};

constexpr int kSeeds = 150;

// Single steps: every field after every Step.
void runSingleSteps(TPicoBlazeVariant v, uint64_t seed, std::string& failure) {
  Gen g(v, seed);
  const bool typed = g.chance(15);
  Pair p(v, seed * 7 + 1);
  p.attach(!g.chance(15), !g.chance(15));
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
void runBatches(TPicoBlazeVariant v, uint64_t seed, std::string& failure) {
  Gen g(v, seed);
  const bool typed = g.chance(15);
  Pair p(v, seed * 7 + 2);
  p.attach(!g.chance(10), !g.chance(10));
  p.setState(dsStarting);
  p.setState(dsReset);
  setUpRandom(p, g, typed);
  for (int round = 0; round < 60; ++round) {
    switch (g.pick(8)) {
      case 0: p.toggleBreakpoint(g.address()); break;
      case 1: p.setRunTo(g.address()); break;
      case 2: p.setWord(g.address(), true, g.word()); break;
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
void runCommands(TPicoBlazeVariant v, uint64_t seed, std::string& failure) {
  Gen g(v, seed);
  Pair p(v, seed * 7 + 3);
  p.attach(true, true);
  p.setState(dsStarting);
  p.setState(dsReset);
  setUpRandom(p, g, false);
  for (int i = 0; i < 3; ++i) p.toggleBreakpoint(g.address());
  constexpr int kLimit = 20000;
  for (int round = 0; round < 12; ++round) {
    if (p.m.State == dsHalted) {
      p.setState(dsReset);
      recover(p, g);
    }
    // The model runs first on a copy, to learn whether the command ends.
    const int command = g.pick(3);
    const int line = g.address() + 1;
    ref::Machine trial = p.m;
    ref::Bus trialBus = p.modelBus;
    trialBus.perform = nullptr;
    if (trial.ReadBus) trial.ReadBus = &trialBus;
    if (trial.WriteBus) trial.WriteBus = &trialBus;
    const bool ends = command == 0   ? trial.Run(kLimit)
                      : command == 1 ? trial.StepOver(kLimit)
                                     : trial.RunToLine(line, kLimit);
    if (!ends || !p.modelBus.actions.empty()) {
      p.modelBus.actions.clear();
      p.realBus.actions.clear();
      if (!ends) {
        p.setPC(g.origin + g.pick(g.length));
        continue;
      }
    }
    p.idles = 0;
    if (command == 0) p.d.Run(), p.m.Run(kLimit);
    if (command == 1) p.d.StepOver(), p.m.StepOver(kLimit);
    if (command == 2) p.d.RunToLine(line), p.m.RunToLine(line, kLimit);
    const std::string diff = p.difference(p.d.State == dsHalted);
    if (!diff.empty()) {
      static const char* const kNames[] = {"Run", "StepOver", "RunToLine"};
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
      case Mode::SingleSteps: runSingleSteps(c.v, seed, failure); break;
      case Mode::Batches: runBatches(c.v, seed, failure); break;
      case Mode::RunCommands: runCommands(c.v, seed, failure); break;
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
    for (Mode mode : {Mode::SingleSteps, Mode::Batches, Mode::RunCommands}) cases.push_back({v, mode});
  return cases;
}

std::string differentialName(const ::testing::TestParamInfo<DifferentialCase>& info) {
  static const char* const kModes[] = {"SingleSteps", "Batches", "RunCommands"};
  return std::string(variantName(info.param.v)) + "_" + kModes[static_cast<int>(info.param.mode)];
}

INSTANTIATE_TEST_SUITE_P(AllVariants, DifferentialTest, ::testing::ValuesIn(differentialCases()), differentialName);

}  // namespace
}  // namespace tarvik
