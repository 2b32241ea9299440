// Coverage: runs per address and taken / not taken per conditional JUMP,
// CALL and RETURN, against hand counts on every variant, by both the single
// step and the run loop, with the chip's rules, and with an interrupt.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Program.h"

namespace tarvik {
namespace {

using test::kNC;
using test::kNZ;
using test::kZ;
using test::loadWords;
using test::Words;

struct Case {
  TPicoBlazeVariant variant;
  bool chip;
};

class CoverageTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    d = CreateDebugger(GetParam().variant);
    if (GetParam().chip) d->SetChipBehaviour(true);
    const Words w{GetParam().variant};
    // 0: LOAD s0, 3
    // 1: SUB s0, 1       3 runs
    // 2: JUMP NZ, 1      3 runs: taken 2, not taken 1
    // 3: CALL Z, 5       taken once
    // 4: JUMP 4          the end (a breakpoint)
    // 5: RETURN NC       taken once (1 - 1 leaves no carry)
    loadWords(*d, {w.aluK(slLoad, 0, 3), w.aluK(slSub, 0, 1), w.jump(kNZ, 1), w.call(kZ, 5), w.jump(0, 4),
                   w.ret(kNC)});
    d->Start();
  }
  void expectHandCounts(const TCoverage& c) const {
    const std::vector<uint64_t> runs{1, 3, 3, 1, 0, 1};
    const std::vector<uint64_t> taken{0, 0, 2, 1, 0, 1};
    const std::vector<uint64_t> notTaken{0, 0, 1, 0, 0, 0};
    const std::vector<uint8_t> condition{0, 0, 2, 1, 0, 4};  // NZ, Z, NC
    ASSERT_GE(c.Runs.size(), 6u);
    EXPECT_EQ(std::vector<uint64_t>(c.Runs.begin(), c.Runs.begin() + 6), runs);
    EXPECT_EQ(std::vector<uint64_t>(c.Taken.begin(), c.Taken.begin() + 6), taken);
    EXPECT_EQ(std::vector<uint64_t>(c.NotTaken.begin(), c.NotTaken.begin() + 6), notTaken);
    EXPECT_EQ(std::vector<uint8_t>(c.Condition.begin(), c.Condition.begin() + 6), condition);
    EXPECT_EQ(c.total(), 9u);
  }
  std::unique_ptr<TPicoBlazeDebugger> d;
};

TEST_P(CoverageTest, SingleStepsCountAsHandCounted) {
  d->Coverage = std::make_shared<TCoverage>();
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(d->Step()) << i;
  EXPECT_EQ(d->PC, 4);
  expectHandCounts(*d->Coverage);
}

TEST_P(CoverageTest, RunLoopCountsAsHandCountedAndEndsWhereThePlainRunEnds) {
  // The plain run first, for the state the counting run must reach too.
  d->ToggleBreakpoint(5);  // line of address 4
  d->Run();
  const int64_t plainCount = d->InstructionCount;
  const auto plainRegisters = d->Registers;
  const int32_t plainPC = d->PC;
  EXPECT_EQ(plainCount, 9);

  d->Start();
  d->Coverage = std::make_shared<TCoverage>();
  d->Run();
  EXPECT_EQ(d->State, dsPaused);
  EXPECT_EQ(d->PC, plainPC);
  EXPECT_EQ(d->InstructionCount, plainCount);
  EXPECT_EQ(d->Registers, plainRegisters);
  expectHandCounts(*d->Coverage);
}

TEST_P(CoverageTest, AnInterruptStepRunsNoInstructionAndTheHandlerIsCounted) {
  const Words w{GetParam().variant};
  const int vector = static_cast<int>(variantInfo(GetParam().variant).interruptVector);
  loadWords(*d, {w.reti(true)}, vector);
  d->Coverage = std::make_shared<TCoverage>();
  d->SetInterruptEnable(true);
  ASSERT_TRUE(d->Step());  // LOAD s0, 3
  d->SetInterruptEdge(true);
  // The default rules latch the request in one step and take it in the
  // next; the chip takes it in the step that finds it.
  const int slots = GetParam().chip ? 1 : 2;
  for (int i = 0; i < slots; ++i) ASSERT_TRUE(d->Step());
  EXPECT_EQ(d->PC, vector);
  ASSERT_TRUE(d->Step());  // RETI ENABLE
  EXPECT_EQ(d->PC, 1);
  const TCoverage& c = *d->Coverage;
  EXPECT_EQ(c.Runs[0], 1u);
  EXPECT_EQ(c.Runs[1], 0u);
  EXPECT_EQ(c.Runs[static_cast<size_t>(vector)], 1u);
  EXPECT_EQ(c.total(), 2u);
}

TEST_P(CoverageTest, WithoutCoverageNothingIsCounted) {
  auto counts = std::make_shared<TCoverage>();
  d->Coverage = counts;
  ASSERT_TRUE(d->Step());
  d->Coverage.reset();
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(d->Step());
  EXPECT_EQ(counts->total(), 1u);
}

TEST_P(CoverageTest, AHandlerThatPausesOrClearsTheProgramEndsTheCountingBatch) {
  const Words w{GetParam().variant};
  // 0: OUT s0, $01   1: JUMP 0
  loadWords(*d, {w.portK(slOut, 0, 1), w.jump(0, 0)});
  TMemMapItem item;
  item.Kind = mkOutput;
  d->SetMapItem(1, item);
  d->Start();
  int writes = 0;
  d->OnWrite = [&](int, int, TMapKind) {
    if (++writes == 3) d->Pause();
  };
  d->Coverage = std::make_shared<TCoverage>();
  d->Run();
  EXPECT_EQ(d->State, dsPaused);
  EXPECT_EQ(d->PC, 1);
  EXPECT_EQ(d->InstructionCount, 5);
  EXPECT_EQ(d->Coverage->Runs[0], 3u);
  EXPECT_EQ(d->Coverage->Runs[1], 2u);

  // Cleared from within the run, the counts start again from nothing.
  writes = 0;
  d->OnWrite = [&](int, int, TMapKind) {
    if (++writes == 2) d->Coverage->Reset();
    if (writes == 4) d->Pause();
  };
  d->Start();
  d->Run();
  EXPECT_EQ(d->State, dsPaused);
  EXPECT_EQ(d->Coverage->Runs[0], 2u);  // the third and fourth OUT
  EXPECT_EQ(d->Coverage->Runs[1], 2u);
}

INSTANTIATE_TEST_SUITE_P(Variants, CoverageTest,
                         ::testing::Values(Case{TPicoBlazeVariant::pbtI, false}, Case{TPicoBlazeVariant::pbtII, false},
                                           Case{TPicoBlazeVariant::pbt3, false}, Case{TPicoBlazeVariant::pbtC, false},
                                           Case{TPicoBlazeVariant::pbt6, false}, Case{TPicoBlazeVariant::pbtI, true},
                                           Case{TPicoBlazeVariant::pbtII, true}, Case{TPicoBlazeVariant::pbt3, true}));

}  // namespace
}  // namespace tarvik
