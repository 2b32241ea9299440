// Checks the instruction tables against the worked encodings of the processor
// manuals: each row composes a word from base opcode and fields by hand.
#include <gtest/gtest.h>

#include <array>

#include "processor/InstructionSet.h"

namespace tarvik {
namespace {

// Pins the instruction tables from several sides: sample instructions composed from opcode and
// field layout, base opcodes compared pairwise within a variant, and a literal table of base words
// for four variants. The composed words are checked against literals, so a wrong shift, flag or
// opcode shows up as a wrong word. A slot that a variant lacks holds a word of all ones in the
// literal table, and variantHasSlot must say no for it. The tests share no state beyond these
// short names for the variants.
constexpr TPicoBlazeVariant I = TPicoBlazeVariant::pbtI, II = TPicoBlazeVariant::pbtII,
                            P3 = TPicoBlazeVariant::pbt3, CR = TPicoBlazeVariant::pbtC;

// The composed word is computed from the tables while the row is built; expected is a plain
// literal, so an error in the tables cannot hide in both.
struct EncodingRow {
  const char* text;
  TPicoBlazeVariant variant;
  uint32_t composed;
  uint32_t expected;
};

TEST(InstructionSet, WorkedEncodingsComposeFromTables) {
  // Traced for the first row: base $34000, condition 5 shifted by 10 gives $1400, address $123,
  // together $35523. The RETI rows differ in how the enable bit is stored: $20 on I, 1 on II and
  // 3, and inverted on CR, where enabling leaves the base word $F000 unchanged.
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
    // A field placed too high would spill past the word width, 16 or 18 bits depending on the
    // variant.
    EXPECT_LE(row.composed, variantInfo(row.variant).wordMask());
  }
}

TEST(InstructionSet, Pbt3OnlyInstructions) {
  for (int slot : {slTest, slComp, slFetch, slStore}) {
    SCOPED_TRACE(slotKeyword(slot));
    EXPECT_TRUE(variantHasSlot(P3, slot));
    for (TPicoBlazeVariant v : {I, II, CR}) EXPECT_FALSE(variantHasSlot(v, slot));
  }
  // The empty slot stands for no instruction, so no variant may claim to have it.
  for (TPicoBlazeVariant v : {I, II, P3, CR}) EXPECT_FALSE(variantHasSlot(v, slEmpty));
}

TEST(InstructionSet, BaseOpcodesAreDistinctPerVariant) {
  // Two slots of one variant sharing a base word (other than INST's 0 and the
  // missing word) would make the decoder ambiguous.
  for (const VariantInfo& info : kVariants) {
    SCOPED_TRACE(info.caption);
    for (int a = 0; a < kAllSlotCount; ++a)
      for (int b = a + 1; b < kAllSlotCount; ++b) {
        // Absent slots share one filler word and would compare as equal, so a pair counts only
        // when the variant has both.
        if (!variantHasSlot(info.variant, a) || !variantHasSlot(info.variant, b)) continue;
        // INST has base 0, and so has LOAD on II, 3 and CR; without this exception that pair would
        // fail.
        if (a == slInst || b == slInst) continue;
        EXPECT_NE(baseOpcode(info.variant, a), baseOpcode(info.variant, b)) << slotKeyword(a) << " " << slotKeyword(b);
      }
  }
}

// Tries both sides of each edge: -1 and 0 below the first variant, 5 and 6 around the last.
// Without a variant the register count is 0, not some default.
TEST(Variant, NumbersOutsideTheRangeSelectNothing) {
  EXPECT_EQ(variantFromNumber(0), TPicoBlazeVariant::none);
  EXPECT_EQ(variantFromNumber(5), TPicoBlazeVariant::pbt6);
  EXPECT_EQ(variantFromNumber(6), TPicoBlazeVariant::none);
  EXPECT_EQ(variantFromNumber(-1), TPicoBlazeVariant::none);
  EXPECT_EQ(variantFromNumber(3), P3);
  EXPECT_EQ(RegisterCount(TPicoBlazeVariant::none), 0);
  EXPECT_EQ(RegisterCount(II), 32);
  EXPECT_EQ(RegisterCount(CR), 8);
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

// The four earlier cores decode exactly these words; adding Picoblaze 6 must
// not move any of them. Copied from the processor manuals' slot table.
TEST(InstructionSet, EarlierVariantsKeepTheirWords) {
  // All ones in a word of 16 or 18 bits; in the table below they mark a slot the variant does not
  // have.
  constexpr uint32_t N16 = 0xFFFF, N18 = 0x3FFFF;
  // Columns follow the slot numbers, so renumbering the slots means reordering every row. A row
  // with too few entries still compiles: the rest is filled with 0, which then fails against the
  // real opcodes.
  const std::array<std::array<uint32_t, kSlotCount>, 4> manual = {{
      {0x8100, 0x8300, 0x8080, 0x80D0, 0x8030, 0x8010, 0xD00E, 0xD00F, 0xD00A, 0xD008, 0xD00C,
       0xD006, 0xD007, 0xD004, 0xD000, 0xD002, 0xC000, 0xC001, 0xC002, 0xC003, N16,    0xC004,
       0xC005, 0xC006, 0xC007, N16,    0xA000, 0xE000, N16,    N16,    0x0000, N16},
      {0x34000, 0x36000, 0x24000, 0x2C000, 0x3C001, 0x3C000, 0x2800E, 0x2800F, 0x2800A, 0x28008, 0x2800C,
       0x28006, 0x28007, 0x28004, 0x28000, 0x28002, 0x00000, 0x02000, 0x04000, 0x06000, N18,     0x08000,
       0x0A000, 0x0C000, 0x0E000, N18,     0x20000, 0x22000, N18,     N18,     0x00000, N18},
      {0x34000, 0x30000, 0x2A000, 0x38000, 0x3C001, 0x3C000, 0x2000E, 0x2000F, 0x2000A, 0x20008, 0x2000C,
       0x20006, 0x20007, 0x20004, 0x20000, 0x20002, 0x00000, 0x0A000, 0x0C000, 0x0E000, 0x12000, 0x18000,
       0x1A000, 0x1C000, 0x1E000, 0x14000, 0x04000, 0x2C000, 0x06000, 0x2E000, 0x00000, N18},
      {0xD000, 0xD800, 0x9000, 0xF000, 0xB000, 0xB001, 0xA00E, 0xA00F, 0xA00A, 0xA008, 0xA00C,
       0xA006, 0xA007, 0xA004, 0xA000, 0xA002, 0x0000, 0x0800, 0x1000, 0x1800, N16,    0x2000,
       0x2800, 0x3000, 0x3800, N16,    0x8000, 0x8800, N16,    N16,    0x0000, N16},
  }};
  // Must stay in the order of the rows above, since one index selects both.
  const TPicoBlazeVariant earlier[] = {I, II, P3, CR};
  for (int v = 0; v < 4; ++v) {
    SCOPED_TRACE(variantInfo(earlier[v]).caption);
    for (int slot = 0; slot < kAllSlotCount; ++slot) {
      if (slot < kSlotCount) {
        EXPECT_EQ(baseOpcode(earlier[v], slot), manual[v][slot]) << slotKeyword(slot);
      } else {
        // Slots from kSlotCount on have no column in the table; the earlier variants must report
        // them as absent.
        EXPECT_FALSE(variantHasSlot(earlier[v], slot)) << slotKeyword(slot);
      }
    }
  }
  // Field layouts and characteristics of the earlier rows.
  EXPECT_EQ(fieldLayout(I).sX.shift, 8);
  // With this shift register 2 becomes $10, the last digits of $11F10 in the LOAD row of the first
  // test.
  EXPECT_EQ(fieldLayout(II).sY.shift, 3);
  // Condition 6 becomes $600 here, which turns the CALL base $D800 into $DE00 before the address
  // is added.
  EXPECT_EQ(fieldLayout(CR).condition.shift, 8);
  // On these variants the constant form of an instruction sets no extra bit.
  for (TPicoBlazeVariant v : earlier) EXPECT_EQ(fieldLayout(v).constantFlag, 0u);
  EXPECT_EQ(variantInfo(P3).romSize, 1024);
  EXPECT_EQ(variantInfo(P3).scratchPadSize, 64);
  EXPECT_EQ(variantInfo(CR).stackDepth, 4);
}

TEST(InstructionSet, Pbt6Row) {
  constexpr TPicoBlazeVariant P6 = TPicoBlazeVariant::pbt6;
  const VariantInfo& info = variantInfo(P6);
  // Ties the enumerator to the number that variantFromNumber accepts for it.
  EXPECT_EQ(static_cast<int>(P6), 5);
  EXPECT_EQ(info.memberName, "pbt6");
  EXPECT_EQ(info.caption, "Picoblaze 6");
  EXPECT_EQ(info.hint, "Picoblaze for Spartan-6, Virtex-6 and 7-series");
  EXPECT_EQ(info.wordBits, 18);
  EXPECT_EQ(info.romSize, 4096);
  EXPECT_EQ(info.scratchPadSize, 256);
  EXPECT_EQ(info.stackDepth, 30);
  // Address 1023, not the last one of the 4096 in the ROM, so it cannot be derived from romSize.
  EXPECT_EQ(info.interruptVector, 0x3FFu);
  // An operand can name 16 registers while 32 exist in all, because Picoblaze 6 has two banks of
  // 16.
  EXPECT_EQ(info.operandRegisterCount, 16);
  EXPECT_EQ(RegisterCount(P6), 32);
  // Every slot but the empty one exists on Picoblaze 6.
  for (int slot = 0; slot < kAllSlotCount; ++slot)
    EXPECT_EQ(variantHasSlot(P6, slot), slot != slEmpty) << slotKeyword(slot);
}

}  // namespace
}  // namespace tarvik
