// Stepping back through the run's history: random programs with input
// files, logs and interrupts, stepped back and forward again against plain
// runs of the same programs with the same interventions of the user.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "simulator/Program.h"
#include "support/ScratchDir.h"
#include "simulator/History.h"
#include "devices/BankState.h"
#include "devices/DataRouting.h"

namespace tarvik {
namespace {

using test::kAllVariants;
using test::variantName;
using test::Words;
using testing::ScratchDir;
using testing::slurp;

// The map of every program: ports 0-15 read files, 16-31 log to files,
// 32-47 are RAM, every other port is an in/out port, so that any port an
// instruction names is mapped.
constexpr int kInputs = 0x00, kOutputs = 0x10, kRam = 0x20;
constexpr int kSpan = 40;  // program words, jump targets stay below

// An intervention of the user while the simulator stands at a step.
struct Input {
  enum Kind { edge, level, inputValue, inOutValue, ramCell, registerValue } kind;
  int address;
  int value;
};

struct Script {
  std::vector<uint32_t> words;
  std::multimap<int64_t, Input> inputs;  // by the step they come at
};

uint32_t randomWord(const Words& w, std::mt19937& rng) {
  const TPicoBlazeVariant v = w.v;
  const int registers = RegisterCount(v);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const int conditions[] = {0, 0, test::kZ, test::kNZ, test::kC, test::kNC};
  static const int kAlu[] = {slLoad, slAnd, slOr, slXor, slTest, slAdd, slAddC, slSub, slSubC, slComp};
  static const int kShifts[] = {slSR0, slSR1, slSRX, slSRA, slRR, slSL0, slSL1, slSLX, slSLA, slRL};
  for (;;) {
    switch (pick(16)) {
      case 0: case 1: case 2: {
        const int slot = kAlu[pick(10)];
        if (variantHasSlot(v, slot)) return w.aluK(slot, pick(registers), pick(256));
        break;
      }
      case 3: case 4: {
        const int slot = kAlu[pick(10)];
        if (variantHasSlot(v, slot)) return w.aluR(slot, pick(registers), pick(registers));
        break;
      }
      case 5: {
        const int slot = kShifts[pick(10)];
        if (variantHasSlot(v, slot)) return w.shift(slot, pick(registers));
        break;
      }
      case 6: case 7: return w.jump(conditions[pick(6)], pick(kSpan));
      case 8: return w.call(conditions[pick(6)], pick(kSpan));
      case 9: return w.ret(conditions[pick(6)]);
      case 10: case 11: case 12: {
        // Mostly the ports with files and the RAM, by constant.
        const int slots[] = {slIn, slOut, slIn, slOut, slFetch, slStore};
        const int slot = slots[pick(6)];
        if (!variantHasSlot(v, slot)) break;
        if (slot == slFetch || slot == slStore) return w.portK(slot, pick(registers), pick(64));
        if (pick(4) == 0) return w.portR(slot, pick(registers), pick(registers));
        const int port = slot == slIn ? (pick(3) ? kInputs : kRam) + pick(16) : (pick(3) ? kOutputs : kRam) + pick(16);
        return w.portK(slot, pick(registers), port);
      }
      case 13: return w.base(pick(2) ? slEInt : slDInt);
      case 14: return w.reti(pick(2) != 0);
      case 15:
        if (v == TPicoBlazeVariant::pbt6) return w.base(slRegBank) | static_cast<uint32_t>(pick(2));
        break;
    }
  }
}

Script randomScript(TPicoBlazeVariant v, uint32_t seed, int64_t steps) {
  std::mt19937 rng(seed);
  const Words w{v};
  Script script;
  for (int i = 0; i < kSpan; ++i) script.words.push_back(randomWord(w, rng));
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int64_t at = 0; at < steps; at += 1 + pick(40)) {
    const auto kind = static_cast<Input::Kind>(pick(6));
    script.inputs.insert({at, Input{kind, pick(16), pick(256)}});
  }
  return script;
}

// One simulator with its banks, and with a history when asked.
struct Rig {
  Rig(TPicoBlazeVariant v, const Script& script, ScratchDir& dir, const std::string& tag, bool withHistory)
      : sim(CreateDebugger(v)) {
    const Words w{v};
    sim->SetScratchPadUsed(true);
    for (int i = 0; i < kSpan; ++i)
      sim->SetROM(i, TROMEntry{1, 0, i + 1, static_cast<int32_t>(script.words[static_cast<size_t>(i)])});
    const int vector = static_cast<int>(variantInfo(v).interruptVector);
    sim->SetROM(vector, TROMEntry{1, 0, vector + 1, static_cast<int32_t>(w.jump(0, 3))});
    for (int a = 0; a < kPortCount; ++a) sim->Map[a].Kind = mkInOut;
    for (int i = 0; i < 16; ++i) {
      TMemMapItem& in = sim->Map[kInputs + i];
      in.Kind = mkInput;
      // Files of different lengths: some run out during the run.
      std::string lines;
      for (int n = 0; n < 20 + 30 * i; ++n) {
        lines += std::to_string((n * 37 + i * 11) % 256) + "\n";
        if (n == 1) lines += "oops\n";  // a line that is no value, shown when read
      }
      in.InFile = dir.write("in" + std::to_string(i) + ".txt", lines);
      TMemMapItem& out = sim->Map[kOutputs + i];
      out.Kind = mkOutput;
      out.OutFile = dir.file(tag + "out" + std::to_string(i) + ".txt");
      sim->Map[kRam + i].Kind = mkRAM;
    }
    ports.BuildPanels(sim->Map);
    memory.BuildPanels(sim->Map, sim->ScratchPadUsed(), sim->Store, 4, sim->ScratchPadCells());
    ports.ResetPorts();
    attachBanks(*sim, ports, memory);
    sim->Start();
    if (withHistory) {
      part = std::make_unique<BankState>(ports, memory);
      history = std::make_unique<TRunHistory>(*sim);
      history->AddPart(part.get());
      // Short spacing: many checkpoints, and thinned ones, in a short run.
      history->SetInterval(16);
    }
  }
  ~Rig() { detachBanks(*sim); }

  int64_t position() const { return sim->InstructionCount + sim->InterruptSteps; }

  void apply(const Input& input) {
    switch (input.kind) {
      case Input::edge: sim->SetInterruptEdge(true); break;
      case Input::level: sim->SetInterruptLevel(!sim->InterruptLevel()); break;
      case Input::inputValue: ports.input(kInputs + input.address)->setValue(input.value); break;
      case Input::inOutValue: ports.inOut(0x80 + input.address)->editValue(input.value); break;
      case Input::ramCell: memory.WriteValue(kRam + input.address, input.value, mkRAM); break;
      case Input::registerValue: sim->SetRegister(input.address, input.value); break;
    }
  }
  void applyAt(const Script& script, int64_t at) {
    auto [from, to] = script.inputs.equal_range(at);
    for (auto it = from; it != to; ++it) apply(it->second);
  }

  // Everything a panel or a log shows of the state.
  std::string fingerprint() const {
    const TPicoBlazeDebugger& d = *sim;
    std::ostringstream s;
    s << "at " << position() << " PC " << d.PC << " flags " << int(d.Flags) << " bank " << int(d.Bank) << " SP "
      << d.SP << " status " << int(d.Status) << " state " << int(d.State) << "\nregisters";
    for (int i = 0; i < kMaxRegisters; ++i) s << ' ' << d.GetRegister(i);
    s << "\nstack";
    for (int32_t a : d.Stack) s << ' ' << a;
    s << "\nscratch";
    if (const ScratchPad* pad = memory.scratchPad())
      for (int i = 0; i < pad->size; ++i) s << ' ' << pad->values[static_cast<size_t>(i)];
    s << "\nram";
    for (int i = 0; i < 16; ++i) s << ' ' << memory.ReadValue(kRam + i, mkRAM) << '/' << int(d.Map[kRam + i].Written);
    s << "\nports";
    for (int a = 0; a < kPortCount; ++a) {
      if (const InputPort* p = ports.input(a)) s << ' ' << p->value() << ':' << p->remainingLines();
      if (const OutputPort* p = ports.output(a)) s << ' ' << p->value() << '+' << p->pendingLines();
      if (const OutputPort* p = ports.inOut(a)) s << ' ' << p->value();
      s << '#' << ports.outputWrites(a);
    }
    return s.str();
  }

  std::unique_ptr<TPicoBlazeDebugger> sim;
  std::vector<std::string> errors;  // what the ports showed the user
  PortBank ports{{[this](const std::string& message) { errors.push_back(message); }, {}}};
  MemoryBank memory;
  std::unique_ptr<BankState> part;
  std::unique_ptr<TRunHistory> history;
};

// The plain run: the fingerprint at every step, the user's interventions
// made at a step already in it.
std::vector<std::string> plainRun(Rig& rig, const Script& script, int64_t steps) {
  std::vector<std::string> states;
  for (int64_t at = 0; at < steps && rig.sim->State != dsHalted; ++at) {
    rig.applyAt(script, at);
    states.push_back(rig.fingerprint());
    rig.sim->StepOne();
  }
  if (rig.sim->State != dsHalted) states.push_back(rig.fingerprint());
  return states;
}

std::string logsOf(Rig& rig, ScratchDir& dir, const std::string& tag) {
  rig.ports.FlushLogs();
  std::string all;
  for (int i = 0; i < 16; ++i) all += "[" + std::to_string(i) + "]" + slurp(dir.file(tag + "out" + std::to_string(i) + ".txt"));
  return all;
}

class RunHistoryTest : public ::testing::TestWithParam<TPicoBlazeVariant> {
 protected:
  ScratchDir dir{"run_history"};
};

TEST_P(RunHistoryTest, BackAndForthMatchesAPlainRunAtEveryStep) {
  const TPicoBlazeVariant v = GetParam();
  constexpr int64_t kSteps = 1500;
  int programs = 0;
  for (uint32_t seed = 1; programs < 3 && seed < 400; ++seed) {
    const Script script = randomScript(v, seed * 7919 + static_cast<uint32_t>(v), kSteps);
    Rig plain(v, script, dir, "plain", false);
    const std::vector<std::string> expected = plainRun(plain, script, kSteps);
    // Programs that halt early say little.
    if (expected.size() < kSteps / 2) continue;
    ++programs;
    SCOPED_TRACE("seed " + std::to_string(seed));
    Rig rig(v, script, dir, "history", true);
    const int64_t end = static_cast<int64_t>(expected.size()) - 1;
    for (int64_t at = 0; at < end; ++at) {
      rig.applyAt(script, at);
      ASSERT_EQ(rig.fingerprint(), expected[static_cast<size_t>(at)]) << "forward at " << at;
      rig.sim->StepOne();
    }
    ASSERT_EQ(rig.fingerprint(), expected.back());
    ASSERT_GT(rig.history->Checkpoints(), 10u);
    EXPECT_EQ(rig.errors, plain.errors);

    // Back N and forward N from the end, for short and long N.
    for (int64_t n : {int64_t{1}, int64_t{7}, int64_t{150}, end}) {
      for (int64_t j = 1; j <= n; ++j) {
        ASSERT_TRUE(rig.history->StepBack());
        ASSERT_EQ(rig.fingerprint(), expected[static_cast<size_t>(end - j)]) << "back " << j << " of " << n;
      }
      for (int64_t j = n - 1; j >= 0; --j) {
        rig.sim->StepOne();
        ASSERT_EQ(rig.fingerprint(), expected[static_cast<size_t>(end - j)]) << "forward again to " << end - j;
      }
    }
    // Jumps anywhere in the history, back and forth; the replays show
    // nothing again.
    const size_t shown = rig.errors.size();
    std::mt19937 rng(seed);
    for (int i = 0; i < 30; ++i) {
      const int64_t at = static_cast<int64_t>(rng() % static_cast<unsigned>(end + 1));
      ASSERT_EQ(rig.history->GoTo(at), at);
      ASSERT_EQ(rig.fingerprint(), expected[static_cast<size_t>(at)]) << "go to " << at;
    }
    EXPECT_EQ(rig.errors.size(), shown);
    // The logs as they were at the step reached.
    const int64_t middle = end / 2;
    rig.history->GoTo(middle);
    Rig toMiddle(v, script, dir, "middle", false);
    plainRun(toMiddle, script, middle);
    EXPECT_EQ(logsOf(rig, dir, "history"), logsOf(toMiddle, dir, "middle"));
  }
  EXPECT_EQ(programs, 3) << "too few random programs ran long enough";
}

TEST_P(RunHistoryTest, AChangeDropsTheFutureAndBecomesPartOfTheHistory) {
  const TPicoBlazeVariant v = GetParam();
  // The first program that runs 300 steps.
  Script script;
  for (uint32_t seed = 1; seed < 400; ++seed) {
    script = randomScript(v, seed, 0);
    Rig trial(v, script, dir, "trial", false);
    for (int i = 0; i < 300 && trial.sim->State != dsHalted; ++i) trial.sim->StepOne();
    if (trial.position() == 300) break;
  }
  Rig rig(v, script, dir, "change", true);
  for (int i = 0; i < 300 && rig.sim->State != dsHalted; ++i) rig.sim->StepOne();
  ASSERT_EQ(rig.position(), 300) << "no program ran long enough";
  rig.history->GoTo(50);
  const std::string before = rig.fingerprint();
  rig.sim->SetRegister(1, 0x5A);  // the user edits a register at step 50
  std::vector<std::string> after{rig.fingerprint()};
  ASSERT_NE(after[0], before);
  for (int i = 0; i < 80; ++i) {
    rig.sim->StepOne();
    after.push_back(rig.fingerprint());
  }
  // What ran before is gone beyond the change; the new run stands instead.
  EXPECT_EQ(rig.history->Newest(), 130);
  for (int i = 79; i >= 0; --i) {
    ASSERT_TRUE(rig.history->StepBack());
    ASSERT_EQ(rig.fingerprint(), after[static_cast<size_t>(i)]) << "back to " << 50 + i;
  }
  // Before the change the old history holds.
  ASSERT_TRUE(rig.history->StepBack());
  rig.sim->StepOne();
  EXPECT_EQ(rig.fingerprint(), after[0]);
}

INSTANTIATE_TEST_SUITE_P(AllVariants, RunHistoryTest, ::testing::ValuesIn(kAllVariants),
                         [](const auto& info) { return std::string(variantName(info.param)); });

// --- one program, built for the case -------------------------------------------

class HistoryOfALoop : public ::testing::Test {
 protected:
  // 0: OUT s0, $10   1: ADD s0, 1   2: JUMP 0 on Picoblaze 3, with a log.
  void load(TPicoBlazeDebugger& d, const std::string& log) {
    const Words w{TPicoBlazeVariant::pbt3};
    test::loadWords(d, {w.portK(slOut, 0, kOutputs), w.aluK(slAdd, 0, 1), w.jump(0, 0)});
    d.Map[kOutputs].Kind = mkOutput;
    d.Map[kOutputs].OutFile = dir.file(log);
  }
  ScratchDir dir{"run_history_loop"};
};

TEST_F(HistoryOfALoop, ALogThatReachedItsFileGoesBackToo) {
  auto run = [this](const std::string& log, int64_t steps, bool back) {
    std::unique_ptr<TPicoBlazeDebugger> sim = CreateDebugger(TPicoBlazeVariant::pbt3);
    load(*sim, log);
    PortBank ports;
    MemoryBank memory;
    ports.BuildPanels(sim->Map);
    ports.ResetPorts();
    attachBanks(*sim, ports, memory);
    sim->Start();
    BankState part(ports, memory);
    TRunHistory history(*sim);
    history.AddPart(&part);
    history.SetInterval(1000);
    while (history.Position() < steps) sim->StepOne();
    if (back) {
      // 20000 lines more, then back: the bytes cut have reached the file.
      for (int i = 0; i < 60000; ++i) sim->StepOne();
      history.GoTo(steps);
    }
    ports.FlushLogs();
    detachBanks(*sim);
    return slurp(dir.file(log));
  };
  // 90000 steps write 30000 lines, far more than the log's buffer.
  const std::string plain = run("plain.txt", 90000, false);
  ASSERT_GT(plain.size(), size_t{AtomicFileStream::kBufferSize});
  EXPECT_EQ(run("back.txt", 90000, true), plain);
}

TEST_F(HistoryOfALoop, RunBackStopsAtTheLastBreakpointBeforeThePresent) {
  std::unique_ptr<TPicoBlazeDebugger> sim = CreateDebugger(TPicoBlazeVariant::pbt3);
  load(*sim, "run_back.txt");
  PortBank ports;
  MemoryBank memory;
  ports.BuildPanels(sim->Map);
  ports.ResetPorts();
  attachBanks(*sim, ports, memory);
  sim->Start();
  BankState part(ports, memory);
  TRunHistory history(*sim);
  history.AddPart(&part);
  history.SetInterval(64);
  // A breakpoint on ADD (line 2): the program stands there at steps 1, 4, 7, ...
  sim->ToggleBreakpoint(2);
  for (int i = 0; i < 1000; ++i) sim->StepOne();
  ASSERT_EQ(history.Position(), 1000);  // PC 1: at the breakpoint
  ASSERT_TRUE(history.RunBack());
  EXPECT_EQ(history.Position(), 997);
  EXPECT_EQ(sim->PC, 1);
  ASSERT_TRUE(history.RunBack());
  EXPECT_EQ(history.Position(), 994);
  EXPECT_EQ(sim->Registers[0], (994 / 3) & 0xFF);
  // A breakpoint never reached (a word after the loop): the search may be
  // cut short.
  sim->ToggleBreakpoint(2);
  sim->SetROM(3, TROMEntry{1, 0, 4, 0});
  sim->ToggleBreakpoint(4);
  EXPECT_FALSE(history.RunBack(300));
  EXPECT_TRUE(history.SearchCutShort());
  EXPECT_GE(994 - history.Position(), 300);
  EXPECT_LT(994 - history.Position(), 300 + 2 * 64);
  // Without a limit, back to the start.
  EXPECT_FALSE(history.RunBack());
  EXPECT_FALSE(history.SearchCutShort());
  EXPECT_EQ(history.Position(), 0);
  EXPECT_EQ(sim->PC, 0);
  EXPECT_EQ(ports.output(kOutputs)->pendingLines(), 0u);
  // Forward again along the same history, to a breakpoint on the way.
  sim->ToggleBreakpoint(3);
  sim->Run();
  EXPECT_EQ(history.Position(), 2);
  EXPECT_EQ(sim->PC, 2);
  detachBanks(*sim);
}

TEST_F(HistoryOfALoop, ARunThroughAChangeTakesItInAgain) {
  std::unique_ptr<TPicoBlazeDebugger> sim = CreateDebugger(TPicoBlazeVariant::pbt3);
  // 0: LOAD s0, 0   1: ADD s0, 1   2: COMPARE s0, 200   3: JUMP NZ, 1   4: JUMP 4
  const Words w{TPicoBlazeVariant::pbt3};
  test::loadWords(*sim, {w.aluK(slLoad, 0, 0), w.aluK(slAdd, 0, 1), w.aluK(slComp, 0, 200), w.jump(test::kNZ, 1),
                         w.jump(0, 4)});
  sim->Start();
  TRunHistory history(*sim);
  history.SetInterval(8);
  sim->ToggleBreakpoint(5);
  for (int i = 0; i < 50; ++i) sim->StepOne();
  sim->SetRegister(5, 0x77);  // from the status panel, at step 50
  sim->Run();
  ASSERT_EQ(history.Position(), 601);
  ASSERT_EQ(sim->PC, 4);
  history.GoTo(10);
  EXPECT_EQ(sim->GetRegister(5), 0);
  // The run loop's batches end at the change and take it in.
  sim->Run();
  EXPECT_EQ(history.Position(), 601);
  EXPECT_EQ(sim->GetRegister(5), 0x77);
  EXPECT_EQ(history.Newest(), 601);
}

TEST_F(HistoryOfALoop, TheTerminalTakesBackWhatFollowsTheStepReachedAndTakesTypedBytesAsChanges) {
  // Echoes every byte received, one up (rx and tx at 1, status at 2).
  std::unique_ptr<TPicoBlazeDebugger> sim = CreateDebugger(TPicoBlazeVariant::pbt3);
  const Words w{TPicoBlazeVariant::pbt3};
  test::loadWords(*sim, {w.portK(slIn, 1, 2), w.aluK(slTest, 1, 8), w.jump(test::kZ, 0), w.portK(slIn, 0, 1),
                         w.aluK(slAdd, 0, 1), w.portK(slIn, 1, 2), w.aluK(slTest, 1, 4), w.jump(test::kNZ, 5),
                         w.portK(slOut, 0, 1), w.jump(0, 0)});
  addTerminalToMap(sim->Map, TerminalConfig{1, 1, 2});
  PortBank ports;
  MemoryBank memory;
  ports.BuildPanels(sim->Map);
  TerminalDevice& terminal = *ports.terminal();
  std::string sent;
  terminal.onTransmit = [&sent](uint8_t b) { sent += static_cast<char>(b); };
  terminal.onTakeBack = [&sent](uint64_t n) { sent.resize(n); };
  terminal.SetPace(30, &sim->InstructionCount);
  ports.ResetPorts();
  attachBanks(*sim, ports, memory);
  sim->Start();
  BankState part(ports, memory);
  TRunHistory history(*sim);
  history.AddPart(&part);
  history.SetInterval(16);
  for (int i = 0; i < 50; ++i) sim->StepOne();
  terminal.Queue("HAL");  // typed while paused at step 50
  for (int i = 0; i < 400; ++i) sim->StepOne();
  ASSERT_EQ(sent, "IBM");
  history.GoTo(20);
  EXPECT_EQ(terminal.queued(), 0u);  // typed later
  EXPECT_EQ(sent, "IBM");            // the replay sent nothing
  terminal.TakeBack();               // as a panel does when it shows the step
  EXPECT_EQ(sent, "");
  history.GoTo(50);
  EXPECT_EQ(terminal.queued(), 3u);
  for (int i = 0; i < 400; ++i) sim->StepOne();
  EXPECT_EQ(sent, "IBM");  // sent again, once
  EXPECT_EQ(terminal.queued(), 0u);
  // Back without a take back, then on: the first byte sent again takes back
  // the ones after the step reached itself.
  history.GoTo(50);
  for (int i = 0; i < 400; ++i) sim->StepOne();
  EXPECT_EQ(sent, "IBM");
  // Typed in the past, after "I" was sent: the steps after are new, and so
  // are their bytes; "B" and "M" are taken back at the change.
  history.GoTo(60);
  ASSERT_EQ(sent, "IBM");
  terminal.Queue("Z");
  sim->StepOne();
  EXPECT_EQ(sent, "I");
  for (int i = 0; i < 600; ++i) sim->StepOne();
  EXPECT_EQ(sent, "IBM[");
  detachBanks(*sim);
}

TEST_F(HistoryOfALoop, AReplayShowsNoErrorAgain) {
  // 0: IN s0, $00   1: JUMP 0, from a file with a line that is no value.
  std::unique_ptr<TPicoBlazeDebugger> sim = CreateDebugger(TPicoBlazeVariant::pbt3);
  const Words w{TPicoBlazeVariant::pbt3};
  test::loadWords(*sim, {w.portK(slIn, 0, 0), w.jump(0, 0)});
  sim->Map[0].Kind = mkInput;
  sim->Map[0].InFile = dir.write("bad.txt", "1\n2\nthree\n4\n");
  std::vector<std::string> errors;
  PortBank ports{{[&errors](const std::string& m) { errors.push_back(m); }, {}}};
  MemoryBank memory;
  ports.BuildPanels(sim->Map);
  ports.ResetPorts();
  attachBanks(*sim, ports, memory);
  sim->Start();
  BankState part(ports, memory);
  TRunHistory history(*sim);
  history.AddPart(&part);
  history.SetInterval(4);
  for (int i = 0; i < 20; ++i) sim->StepOne();
  ASSERT_EQ(errors, std::vector<std::string>{"three is not an integer"});
  for (int i = 0; i < 10; ++i) history.StepBack();
  history.GoTo(0);
  history.RunBack();
  history.GoTo(20);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(sim->GetRegister(0), 4);
  // Stepped through again by the user, the line shows again.
  history.GoTo(0);
  for (int i = 0; i < 20; ++i) sim->StepOne();
  EXPECT_EQ(errors.size(), 2u);
  detachBanks(*sim);
}

TEST_F(HistoryOfALoop, APortValueSetDuringARunIsTakenInAgain) {
  // 0: IN s1, $00   1: ADD s0, s1   2: JUMP 0; the port has no file.
  std::unique_ptr<TPicoBlazeDebugger> sim = CreateDebugger(TPicoBlazeVariant::pbt3);
  const Words w{TPicoBlazeVariant::pbt3};
  test::loadWords(*sim, {w.portK(slIn, 1, 0), w.aluK(slAdd, 0, 1), w.jump(0, 0)});
  sim->Map[0].Kind = mkInput;
  PortBank ports;
  MemoryBank memory;
  ports.BuildPanels(sim->Map);
  ports.ResetPorts();
  attachBanks(*sim, ports, memory);
  sim->Start();
  BankState part(ports, memory);
  TRunHistory history(*sim);
  history.AddPart(&part);
  // The user, in the run's idle pass: sets the port to 3 and pauses.
  int64_t changedAt = -1;
  sim->OnIdle = [&](TDebugger&) {
    ports.input(0)->setValue(3);
    changedAt = history.Position();
    sim->Pause();
  };
  sim->Run();
  sim->OnIdle = nullptr;
  ASSERT_GT(changedAt, 1000);
  for (int i = 0; i < 100; ++i) sim->StepOne();
  const int sum = sim->GetRegister(0);
  // Back before the change: the port reads 0 again.
  history.GoTo(changedAt - 10);
  EXPECT_EQ(ports.input(0)->value(), 0);
  // Forward through it, by steps and by a jump: the change comes again.
  for (int i = 0; i < 10; ++i) sim->StepOne();
  EXPECT_EQ(ports.input(0)->value(), 3);
  history.GoTo(changedAt - 10);
  ASSERT_EQ(history.GoTo(changedAt + 100), changedAt + 100);
  EXPECT_EQ(sim->GetRegister(0), sum);
  detachBanks(*sim);
}

TEST_F(HistoryOfALoop, CheckpointsThinOutWithAge) {
  std::unique_ptr<TPicoBlazeDebugger> sim = CreateDebugger(TPicoBlazeVariant::pbt3);
  load(*sim, "thin.txt");
  PortBank ports;
  MemoryBank memory;
  ports.BuildPanels(sim->Map);
  ports.ResetPorts();
  attachBanks(*sim, ports, memory);
  sim->Start();
  BankState part(ports, memory);
  TRunHistory history(*sim);
  history.AddPart(&part);
  history.SetInterval(10);
  for (int i = 0; i < 100000; ++i) sim->StepOne();
  // 10000 intervals run; dense near the present, sparse in the past.
  EXPECT_LT(history.Checkpoints(), 600u);
  EXPECT_GT(history.Checkpoints(), size_t{TRunHistory::kDense});
  EXPECT_FALSE(history.Dropped());
  for (int64_t at : {int64_t{0}, int64_t{12345}, int64_t{99990}, int64_t{99999}, int64_t{50001}}) {
    ASSERT_EQ(history.GoTo(at), at);
    EXPECT_EQ(sim->Registers[0], ((at + 1) / 3) & 0xFF) << at;
    EXPECT_EQ(ports.output(kOutputs)->pendingLines(), static_cast<size_t>((at + 2) / 3)) << at;
  }
  detachBanks(*sim);
}

TEST_F(HistoryOfALoop, TheMemoryLimitDropsTheOldestHistory) {
  std::unique_ptr<TPicoBlazeDebugger> sim = CreateDebugger(TPicoBlazeVariant::pbt3);
  load(*sim, "limit.txt");
  PortBank ports;
  MemoryBank memory;
  ports.BuildPanels(sim->Map);
  ports.ResetPorts();
  attachBanks(*sim, ports, memory);
  sim->Start();
  BankState part(ports, memory);
  TRunHistory history(*sim);
  history.AddPart(&part);
  history.SetInterval(10);
  history.SetMemoryLimit(20000);
  for (int i = 0; i < 30000; ++i) {
    // An edit every 100 steps: a checkpoint that no thinning takes away.
    if (i % 100 == 0) sim->SetRegister(5, i & 0xFF);
    sim->StepOne();
  }
  EXPECT_TRUE(history.Dropped());
  EXPECT_LE(history.MemoryUsed(), size_t{20000});
  EXPECT_GT(history.Oldest(), 0);
  EXPECT_EQ(history.DroppedSteps(), history.Oldest());
  // The way back ends at the oldest step kept.
  EXPECT_EQ(history.GoTo(0), history.Oldest());
  EXPECT_EQ(sim->GetRegister(5), (history.Oldest() / 100 * 100) & 0xFF);
  detachBanks(*sim);
}

}  // namespace
}  // namespace tarvik
