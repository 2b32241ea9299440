// The run loop keeps a decoded copy of the program: words changed while a
// program runs, stops set on words already decoded, and random programs run
// in batches against the same programs run one Step at a time.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Program.h"

namespace tarvik {
namespace {

using test::kAllVariants;
using test::loadWords;
using test::variantName;
using test::Words;

/// One simulator that can run a batch of the run loop two ways: the variant's
/// own batch, or the generic one that calls Step once per iteration.
class Runner {
 public:
  virtual ~Runner() = default;
  virtual TPicoBlazeDebugger& sim() = 0;
  virtual int batch(int budget) = 0;
  virtual int singly(int budget) = 0;
};

template <class Base>
class RunnerOf final : public Base, public Runner {
 public:
  TPicoBlazeDebugger& sim() override { return *this; }
  int batch(int budget) override { return this->RunSteps(budget); }
  int singly(int budget) override { return this->TDebugger::RunSteps(budget); }
};

std::unique_ptr<Runner> makeRunner(TPicoBlazeVariant v) {
  switch (v) {
    case TPicoBlazeVariant::pbtI: return std::make_unique<RunnerOf<TPicoBlazeIDebugger>>();
    case TPicoBlazeVariant::pbtII: return std::make_unique<RunnerOf<TPicoBlazeIIDebugger>>();
    case TPicoBlazeVariant::pbt3: return std::make_unique<RunnerOf<TPicoBlaze3Debugger>>();
    case TPicoBlazeVariant::pbt6: return std::make_unique<RunnerOf<TPicoBlaze6Debugger>>();
    default: return std::make_unique<RunnerOf<TPicoBlazeCDebugger>>();
  }
}

class DecodedRunTest : public ::testing::TestWithParam<TPicoBlazeVariant> {
 protected:
  void SetUp() override {
    d = CreateDebugger(GetParam());
    w = Words{GetParam()};
  }
  std::unique_ptr<TPicoBlazeDebugger> d;
  Words w{TPicoBlazeVariant::pbtI};
};

std::string paramName(const ::testing::TestParamInfo<TPicoBlazeVariant>& info) {
  return variantName(info.param);
}

// 0: LOAD s0, 0   1: ADD s0, 1   2: JUMP 1, with a breakpoint on address 2.
TEST_P(DecodedRunTest, WordChangedBetweenRunsTakesEffect) {
  loadWords(*d, {w.aluK(slLoad, 0, 0), w.aluK(slAdd, 0, 1), w.jump(0, 1)});
  d->ToggleBreakpoint(3);
  d->Start();
  d->Run();
  d->Run();
  d->Run();
  ASSERT_EQ(d->Registers[0], 3);
  d->SetROM(1, TROMEntry{1, 0, 2, static_cast<int32_t>(w.aluK(slAdd, 0, 0x10))});
  d->Run();
  EXPECT_EQ(d->Registers[0], 0x13);
  // A word that no longer holds code stops the run where it was decoded.
  d->SetROM(1, TROMEntry{0, 0, 2, static_cast<int32_t>(w.aluK(slAdd, 0, 1))});
  d->Run();
  EXPECT_EQ(d->State, dsHalted);
  EXPECT_EQ(d->Status, ssNoInstruction);
  EXPECT_EQ(d->PC, 1);
  EXPECT_EQ(d->Registers[0], 0x13);
}

// 0: ADD s0, 1   1: OUT s0, $05   2: JUMP 0; the third output changes word 0,
// the sixth pauses.
TEST_P(DecodedRunTest, WordChangedByAnEventHandlerTakesEffectAtOnce) {
  loadWords(*d, {w.aluK(slAdd, 0, 1), w.portK(slOut, 0, 5), w.jump(0, 0)});
  TMemMapItem port;
  port.Kind = mkOutput;
  d->SetMapItem(5, port);
  std::vector<int> written;
  d->OnWrite = [&](int, int value, TMapKind) {
    written.push_back(value);
    if (written.size() == 3) d->SetROM(0, TROMEntry{1, 0, 1, static_cast<int32_t>(w.aluK(slAdd, 0, 0x10))});
    if (written.size() == 6) d->Pause();
  };
  d->Start();
  d->Run();
  EXPECT_EQ(written, (std::vector<int>{1, 2, 3, 0x13, 0x23, 0x33}));
  EXPECT_EQ(d->State, dsPaused);
  EXPECT_EQ(d->InstructionCount, 17);
}

// A bus that takes the writes to output ports and publishes a cell for
// each; it declines everything else.
class OutputCellBus final : public TDataBus {
 public:
  bool TryRead(int, TMapKind, int&) noexcept override { return false; }
  bool TryWrite(int address, int value, TMapKind kind) noexcept override {
    if (kind != mkOutput) return false;
    PublishWrite(address, kind, &value_, &count_);
    value_ = value;
    ++count_;
    return true;
  }
  int value_ = 0;
  uint64_t count_ = 0;
};

// 0: ADD s0, 1   1: OUT s0, $05   2: IN s1, $06   3: JUMP 0. The third read
// makes port $05 a RAM cell, the fifth pauses: the writes after the remap
// reach the RAM entry, not the cell the bus published for the port.
TEST_P(DecodedRunTest, AnEventThatRemapsAPortEndsTheCellsOfTheBus) {
  loadWords(*d, {w.aluK(slAdd, 0, 1), w.portK(slOut, 0, 5), w.portK(slIn, 1, 6), w.jump(0, 0)});
  d->Map[5].Kind = mkOutput;
  d->Map[6].Kind = mkInput;
  auto bus = std::make_shared<OutputCellBus>();
  d->DataBus = bus;
  int reads = 0;
  d->OnRead = [&](int, TMapKind) {
    if (++reads == 3) d->Map[5].Kind = mkRAM;
    if (reads == 5) d->Pause();
    return 0;
  };
  std::vector<std::pair<int, TMapKind>> written;
  d->OnWrite = [&](int address, int value, TMapKind kind) {
    EXPECT_EQ(address, 5);
    written.emplace_back(value, kind);
  };
  d->Start();
  d->Run();
  ASSERT_EQ(d->State, dsPaused);
  EXPECT_EQ(bus->value_, 3);
  EXPECT_EQ(bus->count_, 3u);
  EXPECT_EQ(written, (std::vector<std::pair<int, TMapKind>>{{4, mkRAM}, {5, mkRAM}}));
  EXPECT_EQ(d->Map[5].Value, 5);
  EXPECT_EQ(d->Map[5].Written, 1);
}

// 0: ADD s0, 1   1: OUT s0, $05   2: JUMP 0, no bus: the output port's own
// handler makes the port a RAM entry at the 10th write and a plain output
// again at the 20th, from within the batch. Each change holds from the next
// write: a RAM entry keeps the value, an output port does not.
TEST_P(DecodedRunTest, AnEventThatRemapsItsPortTakesEffectAtTheNextWrite) {
  loadWords(*d, {w.aluK(slAdd, 0, 1), w.portK(slOut, 0, 5), w.jump(0, 0)});
  d->Map[5].Kind = mkOutput;
  std::vector<std::pair<int, TMapKind>> written;
  std::vector<int> kept;  // the entry's value as each write found it
  d->OnWrite = [&](int address, int value, TMapKind kind) {
    EXPECT_EQ(address, 5);
    written.emplace_back(value, kind);
    kept.push_back(d->Map[5].Written ? d->Map[5].Value : -1);
    if (written.size() == 10) d->Map[5].Kind = mkRAM;
    if (written.size() == 20) {
      d->Map[5].Kind = mkOutput;
      d->Map[5].Written = 0;
    }
    if (written.size() == 25) d->Pause();
  };
  d->Start();
  d->Run();
  ASSERT_EQ(d->State, dsPaused);
  ASSERT_EQ(written.size(), 25u);
  for (int i = 0; i < 25; ++i) {
    const int n = i + 1;  // the value of the n-th write
    const bool ram = n > 10 && n <= 20;
    EXPECT_EQ(written[i], std::make_pair(n, ram ? mkRAM : mkOutput)) << "write " << n;
    EXPECT_EQ(kept[i], ram ? n : -1) << "write " << n;
  }
  EXPECT_EQ(d->Map[5].Written, 0);
  EXPECT_EQ(d->InstructionCount, 74);  // paused after the 25th OUT
}

// A loop of three words, run until its words are decoded; then stops are
// set on them.
TEST_P(DecodedRunTest, StopsSetOnDecodedWordsAreMet) {
  loadWords(*d, {w.aluK(slAdd, 0, 1), w.aluK(slAdd, 1, 2), w.jump(0, 0)});
  int idles = 0;
  d->OnIdle = [&](TDebugger&) {
    if (++idles == 1) d->Pause();
  };
  d->Start();
  d->Run();
  ASSERT_EQ(d->State, dsPaused);
  ASSERT_GT(d->InstructionCount, 1000);

  d->ToggleBreakpoint(2);  // address 1
  d->Run();
  EXPECT_EQ(d->PC, 1);
  const int32_t count = d->InstructionCount;
  d->Run();
  EXPECT_EQ(d->PC, 1);
  EXPECT_EQ(d->InstructionCount, count + 3);

  d->ClearBreakpoints();
  d->StepOver();  // stops at address 2
  EXPECT_EQ(d->PC, 2);
  EXPECT_EQ(d->InstructionCount, count + 4);
  d->RunToLine(2);
  EXPECT_EQ(d->PC, 1);
  EXPECT_EQ(d->InstructionCount, count + 6);

  // With no stop left the run goes on until the idle handler pauses it.
  idles = 0;
  d->Run();
  EXPECT_EQ(d->State, dsPaused);
  EXPECT_GT(d->InstructionCount, count + 1000);
}

// After a run the marks tell exactly which words were fetched.
TEST_P(DecodedRunTest, RunMarksExactlyTheFetchedWords) {
  // 0: LOAD s0, 0   1: ADD s0, 1   2: JUMP NC, 1   3: JUMP 5   4: ADD s1, 1
  // 5: JUMP 5 (breakpoint)
  loadWords(*d, {w.aluK(slLoad, 0, 0), w.aluK(slAdd, 0, 1), w.jump(test::kNC, 1), w.jump(0, 5),
                 w.aluK(slAdd, 1, 1), w.jump(0, 5)});
  d->ToggleBreakpoint(6);
  d->Start();
  d->Run();
  ASSERT_EQ(d->PC, 5);
  EXPECT_EQ(d->InstructionCount, 2 + 2 * 256);
  const bool fetched[] = {true, true, true, true, false, false};
  for (int a = 0; a < 6; ++a) {
    SCOPED_TRACE(a);
    TROMEntry entry;
    d->GetROM(a, entry);
    EXPECT_EQ(entry.Executed != 0, fetched[a]);
    EXPECT_EQ(d->LineExecuted(a + 1), fetched[a]);
  }
}

// The count goes on past 2^31 and 2^32, in the batch of the run loop and in
// a single step alike.
TEST_P(DecodedRunTest, TheInstructionCountDoesNotWrap) {
  loadWords(*d, {w.aluK(slAdd, 0, 1), w.jump(0, 0)});
  d->Start();
  for (int64_t start : {int64_t{0x7FFFFFFF} - 5, int64_t{0xFFFFFFFF} - 5, int64_t{1} << 40}) {
    SCOPED_TRACE(start);
    d->InstructionCount = start;
    d->PC = 0;
    d->RunToLine(2);  // pauses after ADD, at the JUMP: one batch of the run loop
    EXPECT_EQ(d->InstructionCount, start + 1);
    for (int i = 0; i < 10; ++i) d->StepOne();
    EXPECT_EQ(d->InstructionCount, start + 11);
  }
}

INSTANTIATE_TEST_SUITE_P(AllVariants, DecodedRunTest, ::testing::ValuesIn(kAllVariants), paramName);

// --- random programs, batch against single steps ---

/// A random word, mostly one that the variant has, operands in range; jump
/// targets stay in the first kSpan words.
constexpr int kSpan = 48;

uint32_t randomWord(const Words& w, std::mt19937& rng) {
  const TPicoBlazeVariant v = w.v;
  const int registers = RegisterCount(v);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const int conditions[] = {0, 0, 4, 5, 6, 7};
  static const int kAlu[] = {slLoad, slAnd, slOr, slXor, slTest, slAdd, slAddC, slSub, slSubC, slComp};
  static const int kShifts[] = {slSR0, slSR1, slSRX, slSRA, slRR, slSL0, slSL1, slSLX, slSLA, slRL};
  for (;;) {
    switch (pick(18)) {
      case 0: case 1: case 2: case 3: {
        const int slot = kAlu[pick(10)];
        if (variantHasSlot(v, slot)) return w.aluK(slot, pick(registers), pick(256));
        break;
      }
      case 4: case 5: {
        const int slot = kAlu[pick(10)];
        if (variantHasSlot(v, slot)) return w.aluR(slot, pick(registers), pick(registers));
        break;
      }
      case 6: case 7: {
        const int slot = kShifts[pick(10)];
        if (variantHasSlot(v, slot)) return w.shift(slot, pick(registers));
        break;
      }
      case 8: case 9: return w.jump(conditions[pick(6)], pick(kSpan));
      case 10: return w.call(conditions[pick(6)], pick(kSpan));
      case 11: return w.ret(conditions[pick(6)]);
      case 12: {
        const int slots[] = {slIn, slOut, slFetch, slStore, slEInt, slDInt};
        const int slot = slots[pick(6)];
        if (!variantHasSlot(v, slot)) break;
        if (slot == slEInt || slot == slDInt) return w.base(slot);
        return pick(2) ? w.portK(slot, pick(registers), pick(256)) : w.portR(slot, pick(registers), pick(registers));
      }
      case 13: return w.reti(pick(2) != 0);
      case 14: case 15:
        // Picoblaze 6: bank switches, and STAR into the other bank.
        if (v != TPicoBlazeVariant::pbt6) break;
        switch (pick(3)) {
          case 0: return w.base(slRegBank) | static_cast<uint32_t>(pick(2));
          case 1: return w.aluK(slStar, pick(16), pick(256));
          default: return w.aluR(slStar, pick(16), pick(16));
        }
      default: return static_cast<uint32_t>(rng()) & variantInfo(v).wordMask();
    }
  }
}

struct Actions {
  std::mt19937 rng;
  int calls = 0;
  // The handlers also empty, replace and drop the counts.
  bool counting = false;
};

/// A clear of the program by a handler, followed by a new program in the
/// first kSpan words so that the run has something left to do.
void clearAndReload(TPicoBlazeDebugger& d, Actions& actions, const Words& w) {
  d.ClearProgram();
  for (int address = 0; address < kSpan; ++address)
    d.SetROM(address, TROMEntry{1, 0, address + 1, static_cast<int32_t>(randomWord(w, actions.rng))});
  d.SetState(dsRunning);
}

/// Event handlers that read and act alike on either copy as long as both
/// copies make the same accesses in the same order.
void attach(TPicoBlazeDebugger& d, Actions& actions, const Words& w) {
  d.OnRead = [&d, &actions, w](int address, TMapKind) {
    ++actions.calls;
    switch (actions.rng() % 16) {
      case 0: d.SetInterruptEdge(true); break;
      case 1: d.Pause(); break;
      case 2: d.ResetProgram(); break;
      case 3: d.PC = static_cast<int32_t>(actions.rng() % kSpan); break;
      case 4:
        // A reset after which the run goes on.
        d.ResetProgram();
        d.SetState(dsRunning);
        break;
      case 5:
        if (actions.rng() % 4 == 0) clearAndReload(d, actions, w);
        break;
      case 6:
        if (actions.counting && d.Coverage && actions.rng() % 4 == 0) d.Coverage->Reset();
        break;
      case 7:
        // A run that counts nothing looks at Coverage between batches only.
        if (actions.counting && d.Coverage && actions.rng() % 4 == 0) d.Coverage = std::make_shared<TCoverage>();
        break;
      case 8:
        if (actions.counting && actions.rng() % 8 == 0) d.Coverage.reset();
        break;
      default: break;
    }
    // What a handler reads of the registers counts too: it sees them as the
    // object shows them, whichever bank is active.
    return (address * 7 + actions.calls + d.GetRegister(actions.calls % 32)) & 0x1FF;
  };
  d.OnWrite = [&d, &actions, w](int, int, TMapKind) {
    ++actions.calls;
    if (d.Registers[actions.calls % 32] & 1) d.SetRegister(actions.calls % 32, actions.calls);
    switch (actions.rng() % 16) {
      case 0: d.SetInterruptLevel(actions.rng() % 2 != 0); break;
      case 1: d.RunToAddress = static_cast<int>(actions.rng() % kSpan); break;
      case 2: d.ToggleBreakpoint(static_cast<int>(actions.rng() % kSpan) + 1); break;
      case 3:
      case 4: {
        const int address = static_cast<int>(actions.rng() % kSpan);
        d.SetROM(address, TROMEntry{1, 0, address + 1, static_cast<int32_t>(randomWord(w, actions.rng))});
        break;
      }
      case 5: d.ResetProgram(); break;
      case 6:
        d.ResetProgram();
        d.SetState(dsRunning);
        break;
      case 7:
        if (actions.rng() % 4 == 0) clearAndReload(d, actions, w);
        break;
      default: break;
    }
  };
  d.Log = [](const std::string&) {};
}

void expectSameState(TPicoBlazeDebugger& a, TPicoBlazeDebugger& b) {
  EXPECT_EQ(a.State, b.State);
  EXPECT_EQ(a.PC, b.PC);
  EXPECT_EQ(a.SP, b.SP);
  EXPECT_EQ(a.Flags, b.Flags);
  EXPECT_EQ(a.InstructionCount, b.InstructionCount);
  EXPECT_EQ(a.RunToAddress, b.RunToAddress);
  EXPECT_EQ(a.Registers, b.Registers);
  EXPECT_EQ(a.Bank, b.Bank);
  EXPECT_EQ(a.SavedBank, b.SavedBank);
  EXPECT_EQ(a.Stack, b.Stack);
  if (a.State == dsHalted) {
    EXPECT_EQ(a.Status, b.Status);
  }
  EXPECT_EQ(a.ROM, b.ROM);
  EXPECT_EQ(a.Map, b.Map);
  ASSERT_EQ(a.Coverage == nullptr, b.Coverage == nullptr);
  if (a.Coverage) {
    EXPECT_EQ(a.Coverage->Runs, b.Coverage->Runs);
    EXPECT_EQ(a.Coverage->Taken, b.Coverage->Taken);
    EXPECT_EQ(a.Coverage->NotTaken, b.Coverage->NotTaken);
    EXPECT_EQ(a.Coverage->Condition, b.Coverage->Condition);
  }
}

/// Runs `budget` steps, or until the run stops, in as many batches as it
/// takes: a batch of the counting loop ends early where a handler drops or
/// empties the counts, and the run loop then starts the next one.
int runFor(Runner& runner, int budget) {
  int done = 0;
  while (done < budget && runner.sim().State == dsRunning) done += runner.batch(budget - done);
  return done;
}

/// Random programs run by the variant's batches and by single steps, with
/// event handlers and changes between batches that act alike on both; with
/// `counting` both count in Coverage (the batches of the counting loop
/// against stepCoveredAs), with `chip` by the chip's rules.
void expectBatchesAgreeWithSingleSteps(TPicoBlazeVariant v, bool counting, bool chip) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(std::string(variantName(v)) + (chip ? " chip" : "") + " seed " + std::to_string(seed));
    const Words w{v};
    std::mt19937 rng(seed);
    auto fast = makeRunner(v), slow = makeRunner(v);
    TPicoBlazeDebugger& a = fast->sim();
    TPicoBlazeDebugger& b = slow->sim();
    for (TPicoBlazeDebugger* d : {&a, &b}) {
      d->SetChipBehaviour(chip);
      if (counting) {
        d->Coverage = std::make_shared<TCoverage>();
        // A warning that fails its step completes no instruction.
        d->StopOnWarning = seed % 3 == 0;
      }
    }
    // Most words are set once, a few addresses hold no code; the last two
    // addresses of the memory hold code too.
    std::vector<std::pair<int, uint32_t>> program;
    for (int address = 0; address < kSpan; ++address)
      if (rng() % 12 != 0) program.push_back({address, randomWord(w, rng)});
    program.push_back({a.ROMSize() - 2, randomWord(w, rng)});
    program.push_back({a.ROMSize() - 1, randomWord(w, rng)});
    for (TPicoBlazeDebugger* d : {&a, &b}) {
      for (const auto& [address, word] : program)
        d->SetROM(address, TROMEntry{1, 0, address + 1, static_cast<int32_t>(word)});
      for (int port = 0; port < kPortCount; ++port) {
        TMemMapItem item;
        item.Kind = port < 16 ? mkNone : (port < 32 ? mkRAM : mkInOut);
        item.Value = static_cast<uint8_t>(port);
        d->SetMapItem(port, item);
      }
    }
    Actions actionsA{std::mt19937(seed), 0, counting}, actionsB{std::mt19937(seed), 0, counting};
    attach(a, actionsA, w);
    attach(b, actionsB, w);
    a.Start();
    b.Start();
    for (int round = 0; round < 40; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      // Between batches: what the panels and tarvik-sim may change.
      const unsigned choice = rng() % 10;
      const int value = static_cast<int>(rng() % kSpan);
      const int budget = 1 + static_cast<int>(rng() % 3000);
      const auto flags = static_cast<uint8_t>(rng());
      for (TPicoBlazeDebugger* d : {&a, &b}) {
        if (d->State == dsHalted) d->ResetProgram();
        switch (choice) {
          case 0: d->ToggleBreakpoint(value + 1); break;
          case 1: d->PC = value; break;
          case 7: d->PC = d->ROMSize() - 1 - value % 2; break;
          case 2: d->SetInterruptEdge(true); break;
          case 3: d->Flags ^= kFlagInterruptEnable; break;
          case 8: d->Flags = flags; break;
          case 4:
            d->SP = value % 40 - 4;
            // Return addresses up to one past the memory.
            d->Stack[value % 32] = d->ROMSize() - value % 3;
            break;
          case 5: d->Registers[value % 32] = value * 37 - 500; break;
          case 9:
            // Counting again after a handler dropped the counts.
            if (counting && !d->Coverage) d->Coverage = std::make_shared<TCoverage>();
            break;
          default: break;
        }
        d->SetState(dsRunning);
        if (choice == 6) d->RunToAddress = value;
      }
      const int doneA = counting ? runFor(*fast, budget) : fast->batch(budget);
      const int doneB = slow->singly(budget);
      EXPECT_EQ(doneA, doneB);
      expectSameState(a, b);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(BatchDifferentialTest, BatchesAgreeWithSingleStepsOnRandomPrograms) {
  for (TPicoBlazeVariant v : kAllVariants) {
    expectBatchesAgreeWithSingleSteps(v, false, false);
    if (::testing::Test::HasFailure()) return;
  }
}

// The counting batches note what the counting single step notes, address by
// address, and leave the processor as it does: interrupts, breakpoints, run
// limits, handlers that change the program or the counts.
TEST(BatchDifferentialTest, CountingBatchesCountAsCountingSingleStepsOnRandomPrograms) {
  for (TPicoBlazeVariant v : kAllVariants) {
    for (bool chip : {false, true}) {
      if (chip && !CreateDebugger(v)->HasChipBehaviour()) continue;
      expectBatchesAgreeWithSingleSteps(v, true, chip);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace tarvik
