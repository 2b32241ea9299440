// The flag column of the instruction tables against the simulator: every
// slot of every variant is run from many states, and the zero and carry
// flags it leaves must be what its SlotFlags entry says.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string_view>

#include "Program.h"

namespace tarvik {
namespace {

using test::kAllVariants;
using test::loadWords;
using test::Words;

struct Outcome {
  bool zeroBefore, carryBefore, savedZero, savedCarry;
  int x, operand;      // sX before, and kk or sY
  int result;          // sX after
  bool zero, carry;    // flags after
};

/// The operand value the instruction combined with sX, and the 8-bit result it computed.
int computed(int slot, const Outcome& o) {
  switch (slot) {
    case slTest: return o.x & o.operand;
    case slComp: return (o.x - o.operand) & 0xFF;
    case slTestC: return o.x & o.operand;
    case slCompC: return (o.x - o.operand - o.carryBefore) & 0xFF;
    default: return o.result;
  }
}

bool expectedCarry(int slot, const Outcome& o) {
  const bool cin = o.carryBefore;
  switch (slot) {
    case slAdd: return o.x + o.operand > 0xFF;
    case slAddC: return o.x + o.operand + cin > 0xFF;
    case slSub:
    case slComp: return o.x < o.operand;
    case slSubC:
    case slCompC: return o.x < o.operand + cin;
    default: return false;
  }
}

bool shiftsLeft(int slot) {
  std::string_view name = slotKeyword(slot);
  return name.starts_with("SL") || name.starts_with("RL");
}

void checkFlag(int slot, bool zeroFlag, TFlagEffect effect, const Outcome& o) {
  const bool got = zeroFlag ? o.zero : o.carry;
  const bool before = zeroFlag ? o.zeroBefore : o.carryBefore;
  switch (effect) {
    case feKept: EXPECT_EQ(got, before); break;
    case feResult: EXPECT_EQ(got, computed(slot, o) == 0); break;
    case feCleared: EXPECT_FALSE(got); break;
    case feCarryOut: EXPECT_EQ(got, expectedCarry(slot, o)); break;
    case feParity: EXPECT_EQ(got, (std::popcount(static_cast<unsigned>(o.x & o.operand)) & 1) == 1); break;
    case feShiftedOut: EXPECT_EQ(got, shiftsLeft(slot) ? (o.x >> 7) & 1 : o.x & 1); break;
    case feRestored: EXPECT_EQ(got, zeroFlag ? o.savedZero : o.savedCarry); break;
    case feOfWord: break;  // INST: the stored word decides
    case feChained: EXPECT_EQ(got, computed(slot, o) == 0 && o.zeroBefore); break;
    case feChainedParity:
      EXPECT_EQ(got, ((std::popcount(static_cast<unsigned>(o.x & o.operand)) + o.carryBefore) & 1) == 1);
      break;
    case feSet: EXPECT_TRUE(got); break;
  }
}

/// The word to run for a slot: constant form where there is one, register sX = s1, sY = s2.
uint32_t wordOf(const Words& w, int slot, int kk, bool registerForm) {
  switch (OperandForms[slot]) {
    case ofLogical:
    case ofArithmetic: return registerForm ? w.aluR(slot, 1, 2) : w.aluK(slot, 1, kk);
    case ofShift: return w.shift(slot, 1);
    case ofJump: return w.jump(0, 5);
    case ofCall: return w.call(0, 5);
    case ofReturn: return w.ret();
    case ofReturnI: return w.reti(false);
    default: return w.base(slot);
  }
}

TEST(FlagEffectsTest, EverySlotLeavesTheFlagsItsEntryNames) {
  std::mt19937 random(18);
  for (TPicoBlazeVariant v : kAllVariants) {
    const Words w{v};
    for (int slot = 0; slot < kAllSlotCount; ++slot) {
      if (!variantHasSlot(v, slot) || OperandForms[slot] == ofInst) continue;
      // IN, OUT, FETCH, STORE and OUTK go through the data handlers of a map.
      if (OperandForms[slot] == ofPort || OperandForms[slot] == ofConstantPort) continue;
      SCOPED_TRACE(std::string(variantInfo(v).caption) + " " + std::string(slotKeyword(slot)));
      for (int run = 0; run < 64; ++run) {
        const bool registerForm = run % 2 == 1;
        std::unique_ptr<TPicoBlazeDebugger> d = CreateDebugger(v);
        Outcome o{};
        o.zeroBefore = random() & 1;
        o.carryBefore = random() & 1;
        o.savedZero = random() & 1;
        o.savedCarry = random() & 1;
        // Edge values often: 0, 1, $7F, $80, $FF.
        const int edges[] = {0, 1, 0x7F, 0x80, 0xFF};
        o.x = run % 3 == 0 ? edges[random() % 5] : static_cast<int>(random() % 256);
        o.operand = run % 5 == 0 ? edges[random() % 5] : static_cast<int>(random() % 256);
        loadWords(*d, {wordOf(w, slot, o.operand, registerForm)});
        d->SetRegister(1, o.x);
        d->SetRegister(2, o.operand);
        d->SetZero(o.zeroBefore);
        d->SetCarry(o.carryBefore);
        d->SetSavedZero(o.savedZero);
        d->SetSavedCarry(o.savedCarry);
        d->Stack[0] = 7;  // a return address for RET and RETI
        d->SP = 1;
        ASSERT_TRUE(d->Step());
        o.result = d->GetRegister(1);
        o.zero = d->Zero();
        o.carry = d->Carry();
        if (!(OperandForms[slot] == ofLogical || OperandForms[slot] == ofArithmetic)) o.operand = 0;
        checkFlag(slot, true, slotFlags(v, slot).zero, o);
        checkFlag(slot, false, slotFlags(v, slot).carry, o);
      }
    }
  }
}

}  // namespace
}  // namespace tarvik
