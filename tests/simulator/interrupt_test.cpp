// Interrupts: latched by one step and taken by the next, edge and level
// requests, the return, and a request dropped at a full stack.
#include <gtest/gtest.h>

#include "Program.h"

namespace tarvik {
namespace {

using test::kAllVariants;
using test::loadWords;
using test::Words;

class InterruptTest : public ::testing::TestWithParam<TPicoBlazeVariant> {
 protected:
  void SetUp() override {
    d = CreateDebugger(GetParam());
    Words w{GetParam()};
    vector = static_cast<int>(variantInfo(GetParam()).interruptVector);
    // 0: LOAD s0, 1   1: LOAD s1, 2   vector: RETI ENABLE
    loadWords(*d, {w.aluK(slLoad, 0, 1), w.aluK(slLoad, 1, 2)});
    loadWords(*d, {w.reti(true)}, vector);
  }
  std::unique_ptr<TPicoBlazeDebugger> d;
  int vector = 0;
};

TEST_P(InterruptTest, EdgeIsLatchedThenTakenThenReturned) {
  d->SetInterruptEnable(true);
  d->SetInterruptEdge(true);
  d->SetZero(true);
  d->SetCarry(false);

  ASSERT_TRUE(d->Step());  // latch only
  EXPECT_TRUE(d->InterruptLatched());
  EXPECT_EQ(d->PC, 0);
  EXPECT_EQ(d->Registers[0], 0);
  EXPECT_EQ(d->ROM[0].Executed, 0);

  ASSERT_TRUE(d->Step());  // taken
  EXPECT_EQ(d->PC, vector);
  EXPECT_EQ(d->SP, 1);
  EXPECT_EQ(d->Stack[0], 0);
  EXPECT_FALSE(d->InterruptEnable());
  EXPECT_FALSE(d->InterruptEdge());
  EXPECT_FALSE(d->InterruptLatched());
  EXPECT_TRUE(d->SavedZero());
  EXPECT_FALSE(d->SavedCarry());
  EXPECT_EQ(d->InstructionCount, 0);

  d->SetZero(false);
  d->SetCarry(true);
  ASSERT_TRUE(d->Step());  // RETI ENABLE
  EXPECT_EQ(d->PC, 0);
  EXPECT_EQ(d->SP, 0);
  EXPECT_TRUE(d->InterruptEnable());
  EXPECT_TRUE(d->Zero());
  EXPECT_FALSE(d->Carry());
  EXPECT_EQ(d->InstructionCount, 1);

  ASSERT_TRUE(d->Step());  // the interrupted instruction; the edge is consumed
  EXPECT_EQ(d->Registers[0], 1);
  EXPECT_EQ(d->PC, 1);
}

TEST_P(InterruptTest, LevelIsTakenAgainAfterReenabling) {
  d->SetInterruptEnable(true);
  d->SetInterruptLevel(true);
  ASSERT_TRUE(d->Step());
  ASSERT_TRUE(d->Step());
  EXPECT_EQ(d->PC, vector);
  ASSERT_TRUE(d->Step());  // RETI ENABLE
  EXPECT_EQ(d->PC, 0);
  EXPECT_TRUE(d->InterruptLevel());
  ASSERT_TRUE(d->Step());
  EXPECT_TRUE(d->InterruptLatched());
  EXPECT_EQ(d->PC, 0);
  ASSERT_TRUE(d->Step());
  EXPECT_EQ(d->PC, vector);
  EXPECT_EQ(d->Registers[0], 0);
}

TEST_P(InterruptTest, RequestWithInterruptsDisabledIsIgnored) {
  d->SetInterruptEdge(true);
  d->SetInterruptLatched(true);  // a stale latch is cleared
  ASSERT_TRUE(d->Step());
  EXPECT_FALSE(d->InterruptLatched());
  EXPECT_TRUE(d->InterruptEdge());
  EXPECT_EQ(d->Registers[0], 1);
  EXPECT_EQ(d->PC, 1);
}

TEST_P(InterruptTest, FullStackDropsTheInterrupt) {
  if (GetParam() == TPicoBlazeVariant::pbt6) GTEST_SKIP() << "Picoblaze 6 stops: Pbt6Test.InterruptAtAFullStackStops";
  const int depth = variantInfo(GetParam()).stackDepth;
  d->SP = depth;
  d->SetInterruptEnable(true);
  d->SetInterruptEdge(true);
  d->SetCarry(true);
  ASSERT_TRUE(d->Step());
  ASSERT_TRUE(d->Step());
  EXPECT_EQ(d->PC, 0);
  EXPECT_EQ(d->SP, depth);
  EXPECT_FALSE(d->InterruptEnable());
  EXPECT_FALSE(d->InterruptEdge());
  EXPECT_TRUE(d->SavedCarry());

  // One entry below full, the interrupt is taken.
  d->SP = depth - 1;
  d->SetInterruptEnable(true);
  d->SetInterruptEdge(true);
  ASSERT_TRUE(d->Step());
  ASSERT_TRUE(d->Step());
  EXPECT_EQ(d->PC, vector);
  EXPECT_EQ(d->SP, depth);
}

TEST_P(InterruptTest, InterruptOnBrokenStackIsDropped) {
  d->SP = -1;
  d->SetInterruptEnable(true);
  d->SetInterruptEdge(true);
  ASSERT_TRUE(d->Step());
  ASSERT_TRUE(d->Step());
  EXPECT_EQ(d->SP, -1);
  EXPECT_EQ(d->PC, 0);
}

INSTANTIATE_TEST_SUITE_P(AllVariants, InterruptTest, ::testing::ValuesIn(kAllVariants),
                         [](const auto& info) { return std::string(test::variantName(info.param)); });

}  // namespace
}  // namespace tarvik
