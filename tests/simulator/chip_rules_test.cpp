// The chip's rules (SetChipBehaviour) on Picoblaze I, II and 3: the circular
// call stack, return addresses, the program counter past the end, reset,
// words outside the set and the interrupt without a latch step; each step
// through Step and through the run loop's batch. Picoblaze CR and 6 keep
// the default rules.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Program.h"

namespace tarvik {
namespace {

using test::loadWords;
using test::variantName;
using test::Words;

/// Step, or the run loop's batch of one step.
template <class Base>
class BatchOf final : public Base {
 public:
  int batch(int budget) { return this->RunSteps(budget); }
};

std::unique_ptr<TPicoBlazeDebugger> makeBatched(TPicoBlazeVariant v) {
  switch (v) {
    case TPicoBlazeVariant::pbtI: return std::make_unique<BatchOf<TPicoBlazeIDebugger>>();
    case TPicoBlazeVariant::pbtII: return std::make_unique<BatchOf<TPicoBlazeIIDebugger>>();
    default: return std::make_unique<BatchOf<TPicoBlaze3Debugger>>();
  }
}

struct ChipParam {
  TPicoBlazeVariant variant;
  bool batched;  // steps through the run loop instead of Step
};

void PrintTo(const ChipParam& p, std::ostream* out) {
  *out << variantName(p.variant) << (p.batched ? " batch" : " step");
}

class ChipRules : public ::testing::TestWithParam<ChipParam> {
 protected:
  void SetUp() override {
    d = makeBatched(GetParam().variant);
    w = Words{GetParam().variant};
    d->SetChipBehaviour(true);
    ASSERT_TRUE(d->ChipBehaviour());
    d->Start();
  }

  // One step; the batch runs with the simulator running, as a run does.
  bool step() {
    if (!GetParam().batched) return d->Step();
    d->SetState(dsRunning);
    const int ran = batch(1);
    const bool ok = d->State != dsHalted;
    if (ok) d->SetState(dsPaused);
    return ran == 1 && ok;
  }
  // The same number of steps as a run of `n`.
  void steps(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(step()) << "step " << i + 1;
  }
  int batch(int budget) {
    switch (GetParam().variant) {
      case TPicoBlazeVariant::pbtI: return static_cast<BatchOf<TPicoBlazeIDebugger>&>(*d).batch(budget);
      case TPicoBlazeVariant::pbtII: return static_cast<BatchOf<TPicoBlazeIIDebugger>&>(*d).batch(budget);
      default: return static_cast<BatchOf<TPicoBlaze3Debugger>&>(*d).batch(budget);
    }
  }
  int depth() const { return variantInfo(GetParam().variant).stackDepth; }
  int last() const { return d->ROMSize() - 1; }

  std::unique_ptr<TPicoBlazeDebugger> d;
  Words w{TPicoBlazeVariant::pbtI};
};

std::string paramName(const ::testing::TestParamInfo<ChipParam>& info) {
  return std::string(variantName(info.param.variant)) + (info.param.batched ? "_batch" : "_step");
}

TEST_P(ChipRules, StackIsCircularAndHoldsTheCallAddress) {
  // CALL 0 at address 0, one more time than the stack holds: the last one
  // overwrites the oldest entry, and nothing stops.
  loadWords(*d, {w.call(0, 0)});
  steps(depth() + 1);
  EXPECT_EQ(d->SP, 1);
  EXPECT_EQ(d->Stack[0], 0);
  EXPECT_EQ(d->PC, 0);
  EXPECT_EQ(d->InstructionCount, depth() + 1);
}

TEST_P(ChipRules, ReturnGoesPastThePoppedAddressAndRetiToIt) {
  // 0: CALL 4   1: LOAD s1, 1   2: RETI DISABLE   ...   4: RET
  // The RET from the call lands on 1; an interrupt pre-empting 1 and ended
  // by RET skips it (on at 2); RETI there from the call at 0 runs the CALL
  // again.
  loadWords(*d, {w.call(0, 4), w.aluK(slLoad, 1, 1), w.reti(false), 0, w.ret()});
  loadWords(*d, {w.ret()}, variantInfo(GetParam().variant).interruptVector);
  steps(2);
  EXPECT_EQ(d->PC, 1);
  d->SetInterruptEnable(true);
  d->SetInterruptEdge(true);
  steps(1);  // taken in one step, no latch step
  EXPECT_EQ(d->PC, static_cast<int>(variantInfo(GetParam().variant).interruptVector));
  EXPECT_EQ(d->Stack[0], 1);
  EXPECT_EQ(d->InstructionCount, 2);
  steps(1);
  EXPECT_EQ(d->PC, 2);
  EXPECT_EQ(d->Registers[1], 0) << "the pre-empted LOAD was skipped";

  d->PC = 0;
  steps(1);  // CALL 4: pushes 0
  d->PC = 2;
  steps(1);  // RETI: back to the CALL itself
  EXPECT_EQ(d->PC, 0);
  EXPECT_EQ(d->SP, 0);
}

TEST_P(ChipRules, EmptyStackPopsTheSlotBelow) {
  // After configuration every slot holds 0: RET goes on at 1, RETI at 0.
  loadWords(*d, {0, 0, 0, w.ret(), w.reti(true)});
  d->PC = 3;
  steps(1);
  EXPECT_EQ(d->PC, 1);
  EXPECT_EQ(d->SP, depth() - 1);
  d->PC = 4;
  d->SetSavedCarry(true);
  steps(1);
  EXPECT_EQ(d->PC, 0);
  EXPECT_EQ(d->SP, depth() - 2);
  EXPECT_TRUE(d->InterruptEnable());
  EXPECT_TRUE(d->Carry());
}

TEST_P(ChipRules, ProgramCounterCountsModuloTheMemory) {
  // The last word runs on at 0; a CALL there returns to 0.
  loadWords(*d, {w.aluK(slAdd, 0, 1), w.jump(0, last())});
  loadWords(*d, {w.aluK(slAdd, 2, 1)}, last());
  steps(3);  // ADD, JUMP, the last word
  EXPECT_EQ(d->PC, 0);
  EXPECT_EQ(d->Registers[2], 1);
  loadWords(*d, {w.call(0, 5)}, last());
  loadWords(*d, {w.ret()}, 5);
  d->PC = last();
  steps(2);
  EXPECT_EQ(d->PC, 0);
}

TEST_P(ChipRules, AnAddressWithoutCodeHoldsWordZero) {
  d->Registers[0] = 0x5A;
  d->PC = 9;
  steps(1);
  EXPECT_EQ(d->Registers[0], 0);
  EXPECT_EQ(d->PC, 10);
}

TEST_P(ChipRules, ResetKeepsTheRegisters) {
  loadWords(*d, {w.aluK(slLoad, 3, 0x77), w.aluK(slAdd, 4, 0xFF)});
  steps(1);
  d->ResetProcessor();
  EXPECT_EQ(d->Registers[3], 0x77);
  EXPECT_EQ(d->PC, 0);
  d->SetChipBehaviour(false);
  d->ResetProcessor();
  EXPECT_EQ(d->Registers[3], 0);
}

TEST_P(ChipRules, ConditionsOneToThreeAreUnconditional) {
  for (int condition : {1, 2, 3}) {
    SCOPED_TRACE(condition);
    loadWords(*d, {w.jump(condition, 6), 0, 0, 0, 0, 0, w.call(condition, 9), 0, 0, w.ret(condition)});
    d->PC = 0;
    steps(3);
    EXPECT_EQ(d->PC, 7);
  }
}

TEST_P(ChipRules, UndefinedShiftFunctionsActAsTheOneBelow) {
  // 1, 3, 5, 9, 11, 13 against SLA, RL, SLX, SRA, SRX, RR on $81 with carry set.
  const int defined[] = {slSLA, slRL, slSLX, slSRA, slSRX, slRR};
  for (int slot : defined) {
    SCOPED_TRACE(slot);
    loadWords(*d, {w.shift(slot, 2), w.shift(slot, 3) | 1});
    d->PC = 0;
    d->Registers[2] = d->Registers[3] = 0x81;
    d->SetCarry(true);
    steps(1);
    const bool carry = d->Carry();
    d->SetCarry(true);
    steps(1);
    EXPECT_EQ(d->Registers[3], d->Registers[2]);
    EXPECT_EQ(d->Carry(), carry);
  }
}

// Picoblaze II and 3 decode RETI and the interrupt enable word by bit 0
// (Picoblaze I keeps its enable bit elsewhere).
class ChipRulesBitZero : public ChipRules {};

TEST_P(ChipRulesBitZero, RetiAndInterruptEnableLookAtBitZero) {
  const TPicoBlazeVariant v = GetParam().variant;
  loadWords(*d, {baseOpcode(v, slEInt) | 0x2, baseOpcode(v, slDInt) | 0xE, w.reti(false) | 0x3});
  steps(1);
  EXPECT_TRUE(d->InterruptEnable());
  steps(1);
  EXPECT_FALSE(d->InterruptEnable());
  steps(1);
  EXPECT_TRUE(d->InterruptEnable());
  EXPECT_EQ(d->PC, 0);
}

// Picoblaze 3's unused groups: $3E000 as the interrupt enable word, $08000
// as LOAD, the others do nothing.
class ChipRules3 : public ChipRules {};

TEST_P(ChipRules3, UnusedGroupsOfPicoblaze3) {
  loadWords(*d, {0x3E001, 0x08377, 0x09430, 0x10000, 0x02000, 0x3A000, 0x3E000});
  d->Registers[3] = 0x11;
  steps(7);
  EXPECT_EQ(d->Registers[3], 0x77);
  EXPECT_EQ(d->Registers[4], 0x77);
  EXPECT_FALSE(d->InterruptEnable());
  EXPECT_EQ(d->PC, 7);
  d->PC = 0;
  steps(1);
  EXPECT_TRUE(d->InterruptEnable());
}

INSTANTIATE_TEST_SUITE_P(Variants, ChipRules,
                         ::testing::Values(ChipParam{TPicoBlazeVariant::pbtI, false},
                                           ChipParam{TPicoBlazeVariant::pbtI, true},
                                           ChipParam{TPicoBlazeVariant::pbtII, false},
                                           ChipParam{TPicoBlazeVariant::pbtII, true},
                                           ChipParam{TPicoBlazeVariant::pbt3, false},
                                           ChipParam{TPicoBlazeVariant::pbt3, true}),
                         paramName);
INSTANTIATE_TEST_SUITE_P(Variants, ChipRulesBitZero,
                         ::testing::Values(ChipParam{TPicoBlazeVariant::pbtII, false},
                                           ChipParam{TPicoBlazeVariant::pbtII, true},
                                           ChipParam{TPicoBlazeVariant::pbt3, false},
                                           ChipParam{TPicoBlazeVariant::pbt3, true}),
                         paramName);
INSTANTIATE_TEST_SUITE_P(Variants, ChipRules3,
                         ::testing::Values(ChipParam{TPicoBlazeVariant::pbt3, false},
                                           ChipParam{TPicoBlazeVariant::pbt3, true}),
                         paramName);

// Words decoded by one rule set run by the other once the choice changes:
// the chip's LOAD group is refused again by the default rules.
TEST(ChipRulesChoice, DecodedWordsFollowTheChoice) {
  BatchOf<TPicoBlaze3Debugger> d;
  d.SetChipBehaviour(true);
  d.Start();
  // 0: the group $08000 (LOAD s3, $77)   1: JUMP 0
  loadWords(d, {0x08377, 0x34000});
  d.SetState(dsRunning);
  EXPECT_EQ(d.batch(100), 100);
  EXPECT_EQ(d.Registers[3], 0x77);
  d.SetChipBehaviour(false);
  d.SetState(dsPaused);
  d.PC = 0;
  d.SetState(dsRunning);
  d.batch(100);
  EXPECT_EQ(d.State, dsHalted);
  EXPECT_EQ(d.Status, ssUnsupported);
}

TEST(ChipRulesChoice, CrAndPicoblaze6KeepTheDefaultRules) {
  for (TPicoBlazeVariant v : {TPicoBlazeVariant::pbtC, TPicoBlazeVariant::pbt6}) {
    std::unique_ptr<TPicoBlazeDebugger> d = CreateDebugger(v);
    d->SetChipBehaviour(true);
    EXPECT_FALSE(d->ChipBehaviour()) << variantName(v);
    loadWords(*d, {Words{v}.ret()});
    EXPECT_FALSE(d->Step());
    EXPECT_EQ(d->Status, ssStackUnderflow);
  }
}

}  // namespace
}  // namespace tarvik
