// Checks the instruction tables against the worked encodings of the processor
// manuals: each row composes a word from base opcode and fields by hand.
#include <gtest/gtest.h>

#include "processor/InstructionSet.h"

namespace tarvik {
namespace {

constexpr TPicoBlazeVariant I = TPicoBlazeVariant::pbtI, II = TPicoBlazeVariant::pbtII,
                            P3 = TPicoBlazeVariant::pbt3, CR = TPicoBlazeVariant::pbtC;

struct EncodingRow {
  const char* text;
  TPicoBlazeVariant variant;
  uint32_t composed;
  uint32_t expected;
};

TEST(InstructionSet, WorkedEncodingsComposeFromTables) {
  const EncodingRow rows[] = {
      {"JUMP NZ, $123 on 3", P3,
       baseOpcode(P3, slJump) | fieldLayout(P3).condition.place(5) | fieldLayout(P3).address.place(0x123), 0x35523},
      {"LOAD s1F, s02 on II", II,
       baseOpcode(II, slLoad) | fieldLayout(II).registerFlag | fieldLayout(II).sX.place(0x1F) | fieldLayout(II).sY.place(2),
       0x11F10},
      {"CALL C, $40 on CR", CR,
       baseOpcode(CR, slCall) | fieldLayout(CR).condition.place(6) | fieldLayout(CR).address.place(0x40), 0xDE40},
      // pbtI constant form: base becomes n * $1000 with n the low digit of $C00n.
      {"ADD s3, 7 on I", I, ((baseOpcode(I, slAdd) & 0xF) << 12) | fieldLayout(I).sX.place(3) | 7, 0x4307},
      {"LOAD s0, s1 on I", I, baseOpcode(I, slLoad) | fieldLayout(I).sY.place(1), 0xC010},
      {"LOAD s0, $12 on I", I, ((baseOpcode(I, slLoad) & 0xF) << 12) | 0x12, 0x0012},
      {"IN s2, s3 on I", I, baseOpcode(I, slIn) | fieldLayout(I).portRegisterFlag | fieldLayout(I).sX.place(2) |
                                fieldLayout(I).sY.place(3), 0xB230},
      {"RETI ENABLE on I", I, baseOpcode(I, slRetI) | 1 * 0x20, 0x80F0},
      {"RETI ENABLE on II", II, baseOpcode(II, slRetI) | 1, 0x2C001},
      {"RETI ENABLE on 3", P3, baseOpcode(P3, slRetI) | 1, 0x38001},
      {"RETI ENABLE on CR", CR, baseOpcode(CR, slRetI) | (1 ^ 1), 0xF000},
  };
  for (const EncodingRow& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(row.composed, row.expected);
    EXPECT_LE(row.composed, variantInfo(row.variant).wordMask());
  }
}

TEST(InstructionSet, Pbt3OnlyInstructions) {
  for (int slot : {slTest, slComp, slFetch, slStore}) {
    SCOPED_TRACE(slotKeyword(slot));
    EXPECT_TRUE(variantHasSlot(P3, slot));
    for (TPicoBlazeVariant v : {I, II, CR}) EXPECT_FALSE(variantHasSlot(v, slot));
  }
  for (TPicoBlazeVariant v : {I, II, P3, CR}) EXPECT_FALSE(variantHasSlot(v, slEmpty));
}

TEST(InstructionSet, BaseOpcodesAreDistinctPerVariant) {
  // Two slots of one variant sharing a base word (other than INST's 0 and the
  // missing word) would make the decoder ambiguous.
  for (const VariantInfo& info : kVariants) {
    SCOPED_TRACE(info.caption);
    for (int a = 0; a < kSlotCount; ++a)
      for (int b = a + 1; b < kSlotCount; ++b) {
        if (!variantHasSlot(info.variant, a) || !variantHasSlot(info.variant, b)) continue;
        if (a == slInst || b == slInst) continue;
        EXPECT_NE(baseOpcode(info.variant, a), baseOpcode(info.variant, b)) << slotKeyword(a) << " " << slotKeyword(b);
      }
  }
}

TEST(Variant, NumbersOutsideTheRangeSelectNothing) {
  EXPECT_EQ(variantFromNumber(0), TPicoBlazeVariant::none);
  EXPECT_EQ(variantFromNumber(5), TPicoBlazeVariant::none);
  EXPECT_EQ(variantFromNumber(-1), TPicoBlazeVariant::none);
  EXPECT_EQ(variantFromNumber(3), P3);
  EXPECT_EQ(RegisterCount(TPicoBlazeVariant::none), 0);
  EXPECT_EQ(RegisterCount(II), 32);
  EXPECT_EQ(RegisterCount(CR), 8);
}

}  // namespace
}  // namespace tarvik
