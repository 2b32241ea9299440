// Step on hand-composed words: ALU results and flags, shifts and rotates,
// program flow, the call stack and the failure statuses, for every variant.
#include <gtest/gtest.h>

#include <string>

#include "Program.h"

namespace tarvik {
namespace {

using test::kAllVariants;
using test::loadWords;
using test::variantName;
using test::Words;

// Runs each TEST_P body once per variant: d is a fresh simulator of that variant and w composes
// instruction words for the same one, so a test can state one expectation for all encodings.
class VariantTest : public ::testing::TestWithParam<TPicoBlazeVariant> {
 protected:
  void SetUp() override {
    d = CreateDebugger(GetParam());
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the bodies may dereference
    // d without a check of their own.
    ASSERT_NE(d, nullptr);
    w = Words{GetParam()};
  }
  std::unique_ptr<TPicoBlazeDebugger> d;
  // The variant given here only lets the member be constructed; SetUp replaces it before a body
  // runs.
  Words w{TPicoBlazeVariant::pbtI};
};

// Supplies the suffix of each instantiated test name. GoogleTest accepts only letters, digits and
// underscores there, and the suffixes must differ from each other.
std::string paramName(const ::testing::TestParamInfo<TPicoBlazeVariant>& info) {
  return variantName(info.param);
}

// --- ALU ---

struct AluCase {
  int slot;
  // x goes into s1; v is the constant of the one form and the content of s2 in the other.
  int x, v;
  bool carryIn, zeroIn;
  int result;  // new sX
  // Flags expected after the step, for an operation that does not chain its zero flag; expectAlu
  // adjusts the chained ones.
  bool carry, zero;
};

// Many rows enter with flags opposite to the expected ones, so a flag that is merely left over
// shows up. SUBC 0x00, 0x00 with carry gives 0 - 0 - 1 = -1, thus 0xFF with carry set and zero
// clear.
const AluCase kAluCases[] = {
    {slAdd, 0xFF, 0x01, false, false, 0x00, true, true},
    {slAdd, 0x10, 0x20, true, true, 0x30, false, false},
    {slAdd, 0x80, 0x80, false, false, 0x00, true, true},
    {slAddC, 0xFF, 0x00, true, false, 0x00, true, true},
    {slAddC, 0x10, 0x20, true, false, 0x31, false, false},
    {slAddC, 0x10, 0x20, false, true, 0x30, false, false},
    {slSub, 0x00, 0x01, false, true, 0xFF, true, false},
    {slSub, 0x05, 0x05, true, false, 0x00, false, true},
    {slSubC, 0x05, 0x04, true, false, 0x00, false, true},
    {slSubC, 0x00, 0x00, true, true, 0xFF, true, false},
    {slSubC, 0x07, 0x02, false, false, 0x05, false, false},
    {slAnd, 0xF0, 0x0F, true, false, 0x00, false, true},
    {slAnd, 0xF3, 0x3F, true, true, 0x33, false, false},
    {slOr, 0xF0, 0x0F, true, true, 0xFF, false, false},
    {slOr, 0x00, 0x00, true, false, 0x00, false, true},
    {slXor, 0xFF, 0xFF, true, false, 0x00, false, true},
    {slXor, 0xA5, 0x0F, false, true, 0xAA, false, false},
    // LOAD leaves both flags alone, whatever the value.
    {slLoad, 0x12, 0x00, true, false, 0x00, true, false},
    {slLoad, 0x00, 0x34, false, true, 0x34, false, true},
};

// Executes one word at address 0 with s1 = c.x and s2 = yValue, then checks the result, the flags,
// the untouched s2, the PC and the count. Registers and flags must be set after ResetProcessor, so
// that the reset cannot disturb the inputs. The ASSERT leaves only this helper, not the calling
// test.
void expectAlu(TPicoBlazeDebugger& d, uint32_t word, const AluCase& c, int yValue) {
  d.ClearProgram();
  d.ResetProcessor();
  loadWords(d, {word});
  d.Registers[1] = c.x;
  d.Registers[2] = yValue;
  d.SetCarry(c.carryIn);
  d.SetZero(c.zeroIn);
  ASSERT_TRUE(d.Step());
  EXPECT_EQ(d.Registers[1], c.result);
  EXPECT_EQ(d.Carry(), c.carry);
  // Picoblaze 6 chains the zero flag of ADDC and SUBC over the bytes.
  const bool chained = d.Variant() == TPicoBlazeVariant::pbt6 && (c.slot == slAddC || c.slot == slSubC);
  // With ADDC 0xFF, 0x00 and carry in, the byte result is 0, but as zeroIn is false Picoblaze 6
  // must report zero clear while the others report it set.
  EXPECT_EQ(d.Zero(), chained ? c.zero && c.zeroIn : c.zero);
  EXPECT_EQ(d.Registers[2], yValue);
  EXPECT_EQ(d.PC, 1);
  EXPECT_EQ(d.InstructionCount, 1);
}

TEST_P(VariantTest, AluConstantAndRegisterForms) {
  for (const AluCase& c : kAluCases) {
    SCOPED_TRACE(std::string(slotKeyword(c.slot)) + " " + std::to_string(c.x) + ", " + std::to_string(c.v));
    {
      SCOPED_TRACE("constant");
      // s2 holds 0x5A, a value different from every constant in the table, so a word wrongly
      // decoded as the register form reads a different operand.
      expectAlu(*d, w.aluK(c.slot, 1, c.v), c, 0x5A);
    }
    {
      SCOPED_TRACE("register");
      // Here s2 carries the operand itself, and expectAlu also checks that it survives as the
      // source.
      expectAlu(*d, w.aluR(c.slot, 1, 2), c, c.v);
    }
  }
}

// Uses the Picoblaze 3 simulator directly instead of the parameterized fixture. In each row the
// expected result equals x, which is how expectAlu verifies that only the flags change. For TEST,
// 0x0F AND 0x07 leaves three bits set, an odd number, so carry is set; 0xFF AND 0xFF leaves eight,
// so it is clear.
TEST(Picoblaze3Test, TestAndCompareLeaveTheRegister) {
  const AluCase cases[] = {
      // TEST: carry is the parity of x AND v.
      {slTest, 0x0F, 0x07, false, true, 0x0F, true, false},
      {slTest, 0xF0, 0x0F, true, false, 0xF0, false, true},
      {slTest, 0xFF, 0xFF, true, true, 0xFF, false, false},
      {slTest, 0x81, 0x01, false, true, 0x81, true, false},
      // COMP: flags of x - v.
      {slComp, 0x05, 0x06, false, true, 0x05, true, false},
      {slComp, 0x06, 0x06, true, false, 0x06, false, true},
      {slComp, 0x07, 0x06, true, true, 0x07, false, false},
  };
  TPicoBlaze3Debugger d;
  Words w{TPicoBlazeVariant::pbt3};
  for (const AluCase& c : cases) {
    SCOPED_TRACE(std::string(slotKeyword(c.slot)) + " " + std::to_string(c.x) + ", " + std::to_string(c.v));
    expectAlu(d, w.aluK(c.slot, 1, c.v), c, 0x5A);
    expectAlu(d, w.aluR(c.slot, 1, 2), c, c.v);
  }
}

TEST_P(VariantTest, RegistersTypedOutOfRangeGiveEightBitResults) {
  // The register panel can store any integer; results written back are
  // reduced to 8 bits and the carry tells that r left 0..255.
  loadWords(*d, {w.aluK(slAnd, 1, 0xFF), w.aluK(slAdd, 2, 1), w.aluR(slLoad, 3, 4)});
  d->Registers[1] = 0x1234;
  // -1 + 1 is 0, so the zero flag must be set as well.
  d->Registers[2] = -1;
  d->Registers[4] = 0x7FFFFFFF;
  ASSERT_TRUE(d->Step());
  EXPECT_EQ(d->Registers[1], 0x34);
  EXPECT_FALSE(d->Carry());
  ASSERT_TRUE(d->Step());
  EXPECT_EQ(d->Registers[2], 0x00);
  EXPECT_TRUE(d->Zero());
  ASSERT_TRUE(d->Step());
  EXPECT_EQ(d->Registers[3], 0xFF);
}

// --- shifts and rotates ---

struct ShiftCase {
  // The word under test shifts s3; x is its content before the step and result its content after
  // it.
  int slot;
  int x;
  bool carryIn;
  int result;
  bool carry, zero;
};

// Carry out is the bit that leaves the register. SLA on 0x81 with carry in moves bit 7 out and the
// old carry into bit 0, giving 0x03 with carry set; SRX on 0x81 repeats bit 7 and gives 0xC0.
TEST_P(VariantTest, ShiftsAndRotates) {
  const ShiftCase cases[] = {
      {slSLA, 0x81, true, 0x03, true, false},  {slSLA, 0x80, false, 0x00, true, true},
      {slRL, 0x80, false, 0x01, true, false},  {slRL, 0x41, true, 0x82, false, false},
      {slSLX, 0x01, true, 0x03, false, false}, {slSLX, 0x80, false, 0x00, true, true},
      {slSL0, 0x80, true, 0x00, true, true},   {slSL0, 0x41, true, 0x82, false, false},
      {slSL1, 0x00, false, 0x01, false, false}, {slSL1, 0xFF, false, 0xFF, true, false},
      {slSRA, 0x02, true, 0x81, false, false}, {slSRA, 0x01, false, 0x00, true, true},
      {slSRX, 0x81, false, 0xC0, true, false}, {slSRX, 0x01, true, 0x00, true, true},
      {slRR, 0x01, false, 0x80, true, false},  {slRR, 0x02, true, 0x01, false, false},
      {slSR0, 0x01, false, 0x00, true, true},  {slSR0, 0x80, true, 0x40, false, false},
      {slSR1, 0x00, false, 0x80, false, false}, {slSR1, 0x03, false, 0x81, true, false},
  };
  for (const ShiftCase& c : cases) {
    SCOPED_TRACE(std::string(slotKeyword(c.slot)) + " x=" + std::to_string(c.x));
    d->ClearProgram();
    d->ResetProcessor();
    loadWords(*d, {w.shift(c.slot, 3)});
    d->Registers[3] = c.x;
    d->SetCarry(c.carryIn);
    // Starting from the opposite value proves that the shift writes the zero flag in both
    // directions.
    d->SetZero(!c.zero);
    ASSERT_TRUE(d->Step());
    EXPECT_EQ(d->Registers[3], c.result);
    EXPECT_EQ(d->Carry(), c.carry);
    EXPECT_EQ(d->Zero(), c.zero);
  }
}

// A function code without a shift must fail without touching s3, the PC or the count.
TEST_P(VariantTest, UndefinedShiftFunctionsAreUnsupported) {
  for (int f : {1, 3, 5, 9, 11, 13}) {
    SCOPED_TRACE(f);
    d->ClearProgram();
    d->ResetProcessor();
    // The undefined function code is ORed into the low bits of a valid shift word, so the rest of
    // the word still selects the shift group and register s3.
    loadWords(*d, {w.shift(slSLA, 3) | static_cast<uint32_t>(f)});
    d->Registers[3] = 0x55;
    EXPECT_FALSE(d->Step());
    EXPECT_EQ(d->Status, ssUnsupported);
    EXPECT_EQ(d->Registers[3], 0x55);
    EXPECT_EQ(d->PC, 0);
    EXPECT_EQ(d->InstructionCount, 0);
    // The word is marked as executed although the step fails: the mark belongs to the fetch, which
    // precedes the decoding. A word without code is not marked, see
    // FetchWithoutCodeChangesNothing.
    EXPECT_EQ(d->ROM[0].Executed, 1);
  }
}

// --- program flow ---

struct ConditionCase {
  // 0 means unconditional; holds tells whether the branch is taken with the given flags.
  int condition;
  bool zero, carry, holds;
};

// Each flag condition appears once where it holds and once where it does not, with the other flag
// set to the opposite value, so testing the wrong flag fails.
const ConditionCase kConditions[] = {
    {0, false, false, true}, {0, true, true, true},
    {test::kZ, true, false, true}, {test::kZ, false, true, false},
    {test::kNZ, false, true, true}, {test::kNZ, true, false, false},
    {test::kC, false, true, true}, {test::kC, true, false, false},
    {test::kNC, true, false, true}, {test::kNC, false, true, false},
};

TEST_P(VariantTest, ConditionalJumpCallReturn) {
  for (const ConditionCase& c : kConditions) {
    SCOPED_TRACE("condition " + std::to_string(c.condition) + " Z=" + std::to_string(c.zero) +
                 " C=" + std::to_string(c.carry));
    // Places the word at address 4, so falling through to 5 differs from every branch target used
    // here. The flags, the PC and, for RETURN, the stack are set after the reset.
    auto prepare = [&](std::vector<uint32_t> words) {
      d->ClearProgram();
      d->ResetProcessor();
      loadWords(*d, words, 4);
      d->PC = 4;
      d->SetZero(c.zero);
      d->SetCarry(c.carry);
    };
    prepare({w.jump(c.condition, 0x20)});
    ASSERT_TRUE(d->Step());
    EXPECT_EQ(d->PC, c.holds ? 0x20 : 5);

    prepare({w.call(c.condition, 0x30)});
    ASSERT_TRUE(d->Step());
    EXPECT_EQ(d->PC, c.holds ? 0x30 : 5);
    EXPECT_EQ(d->SP, c.holds ? 1 : 0);
    if (c.holds) {
      // The stack receives the address after the CALL, 4 + 1, so RETURN can jump to the entry as
      // it stands.
      EXPECT_EQ(d->Stack[0], 5);
    }

    prepare({w.ret(c.condition)});
    d->Stack[0] = 0x11;
    d->SP = 1;
    ASSERT_TRUE(d->Step());
    EXPECT_EQ(d->PC, c.holds ? 0x11 : 5);
    // A RETURN that is not taken must not pop its entry.
    EXPECT_EQ(d->SP, c.holds ? 0 : 1);
    // Flow instructions leave the flags alone.
    EXPECT_EQ(d->Zero(), c.zero);
    EXPECT_EQ(d->Carry(), c.carry);
  }
}

TEST_P(VariantTest, ConditionsOneToThreeAreUnsupported) {
  // Picoblaze 6 keeps its conditions in the opcode, where 1 to 3 are other instructions.
  if (GetParam() == TPicoBlazeVariant::pbt6) GTEST_SKIP() << "no condition field on Picoblaze 6";
  for (int condition : {1, 2, 3}) {
    for (uint32_t word : {w.jump(condition, 0x10), w.call(condition, 0x10), w.ret(condition)}) {
      SCOPED_TRACE(word);
      d->ClearProgram();
      d->ResetProcessor();
      loadWords(*d, {word});
      // One entry on the stack keeps an empty stack from being the reason the RETURN fails; the
      // unchanged SP below then shows that nothing was pushed or popped.
      d->SP = 1;
      EXPECT_FALSE(d->Step());
      EXPECT_EQ(d->Status, ssUnsupported);
      EXPECT_EQ(d->PC, 0);
      EXPECT_EQ(d->SP, 1);
    }
  }
}

TEST_P(VariantTest, CallStackHoldsTheHardwareDepth) {
  // CALL 0 at address 0 nests without end; the call that needs one entry
  // more than the stack holds fails and changes nothing.
  const int depth = variantInfo(GetParam()).stackDepth;
  loadWords(*d, {w.call(0, 0)});
  for (int i = 0; i < depth; ++i) ASSERT_TRUE(d->Step()) << "call " << i + 1;
  EXPECT_EQ(d->SP, depth);
  EXPECT_EQ(d->InstructionCount, depth);
  EXPECT_FALSE(d->Step());
  EXPECT_EQ(d->Status, ssStackOverflow);
  EXPECT_EQ(d->SP, depth);
  EXPECT_EQ(d->PC, 0);
  EXPECT_EQ(d->InstructionCount, depth);
  // Every call comes from address 0, so the top entry holds 1 and the refused call has not
  // overwritten it.
  EXPECT_EQ(d->Stack[depth - 1], 1);
}

// The depths are written out as numbers because CallStackHoldsTheHardwareDepth takes its limit
// from variantInfo and would follow a wrong table entry.
TEST(StackDepthTest, DepthsPerVariant) {
  const std::pair<TPicoBlazeVariant, int> expected[] = {
      {TPicoBlazeVariant::pbtI, 15}, {TPicoBlazeVariant::pbtII, 31},
      {TPicoBlazeVariant::pbt3, 31}, {TPicoBlazeVariant::pbtC, 4}};
  for (auto [v, depth] : expected) EXPECT_EQ(variantInfo(v).stackDepth, depth) << variantName(v);
}

// The failing return leaves SP at -1 and the PC on the instruction, so the second Step executes
// the same RETURN again.
TEST_P(VariantTest, ReturnFromEmptyStackUnderflows) {
  loadWords(*d, {w.ret(), w.reti(true)});
  EXPECT_FALSE(d->Step());
  EXPECT_EQ(d->Status, ssStackUnderflow);
  EXPECT_EQ(d->SP, -1);
  EXPECT_EQ(d->PC, 0);
  // A second return keeps SP at -1.
  EXPECT_FALSE(d->Step());
  EXPECT_EQ(d->SP, -1);

  // RETI on an empty stack still restores the flags and sets the enable.
  d->ResetProcessor();
  // The reset keeps the program; address 1 holds the RETI. The saved flags are set after the reset
  // for the same reason as the PC.
  d->PC = 1;
  d->SetSavedZero(true);
  d->SetSavedCarry(true);
  EXPECT_FALSE(d->Step());
  EXPECT_EQ(d->Status, ssStackUnderflow);
  EXPECT_EQ(d->SP, -1);
  EXPECT_EQ(d->PC, 1);
  EXPECT_TRUE(d->Zero());
  EXPECT_TRUE(d->Carry());
  EXPECT_TRUE(d->InterruptEnable());
}

// Tries SP values below zero and above the depth with CALL, RETURN and RETI. Either stack status
// is accepted, since which one applies depends on the instruction and on the sign of SP.
TEST_P(VariantTest, BrokenStackPointerIsRefusedWithoutTouchingMemory) {
  loadWords(*d, {w.call(0, 5), w.ret(), w.reti(false)});
  const int32_t sentinel = 0x5A5A;
  // A stack write outside its array could land in the registers, so they all hold a known value
  // that is compared at the end.
  d->Registers.fill(sentinel);
  for (int sp : {-1, -7, 1000, 32, variantInfo(GetParam()).stackDepth + 1}) {
    SCOPED_TRACE(sp);
    for (int pc = 0; pc < 3; ++pc) {
      d->PC = pc;
      // SP is set again before each step because a failing return may itself change it.
      d->SP = sp;
      EXPECT_FALSE(d->Step());
      EXPECT_TRUE(d->Status == ssStackOverflow || d->Status == ssStackUnderflow);
      EXPECT_EQ(d->PC, pc);
    }
  }
  for (int32_t r : d->Registers) EXPECT_EQ(r, sentinel);
}

// The return address 3 is used without adding one. The live carry and interrupt enable start
// opposite to what is expected, so both must really be written by RETI.
TEST_P(VariantTest, RetiRestoresFlagsAndSetsEnable) {
  for (bool enable : {false, true}) {
    SCOPED_TRACE(enable);
    d->ClearProgram();
    d->ResetProcessor();
    loadWords(*d, {w.reti(enable)}, 7);
    d->PC = 7;
    d->Stack[0] = 3;
    d->SP = 1;
    d->SetSavedZero(true);
    d->SetSavedCarry(false);
    d->SetCarry(true);
    d->SetInterruptEnable(!enable);
    ASSERT_TRUE(d->Step());
    EXPECT_EQ(d->PC, 3);
    EXPECT_EQ(d->SP, 0);
    EXPECT_TRUE(d->Zero());
    EXPECT_FALSE(d->Carry());
    EXPECT_EQ(d->InterruptEnable(), enable);
  }
}

TEST_P(VariantTest, EnableAndDisableInterrupts) {
  loadWords(*d, {w.base(slEInt), w.base(slDInt)});
  ASSERT_TRUE(d->Step());
  EXPECT_TRUE(d->InterruptEnable());
  ASSERT_TRUE(d->Step());
  EXPECT_FALSE(d->InterruptEnable());
}

// Covers both ways past the end of the memory: falling through from the last word and returning to
// the address behind it.
TEST_P(VariantTest, LastAddressRunsOutOfRom) {
  const int last = d->ROMSize() - 1;
  // A non-branching instruction keeps its effect, PC and count stay.
  loadWords(*d, {w.aluK(slAdd, 0, 0xFF)}, last);
  d->PC = last;
  // 1 + 0xFF is 0x100, so s0 becomes 0 with carry set even though the step reports a failure.
  d->Registers[0] = 1;
  EXPECT_FALSE(d->Step());
  EXPECT_EQ(d->Status, ssOutOfROM);
  EXPECT_EQ(d->Registers[0], 0);
  EXPECT_TRUE(d->Carry());
  EXPECT_EQ(d->PC, last);
  EXPECT_EQ(d->InstructionCount, 0);

  // A CALL there pushes ROMSize; returning to it runs out of ROM.
  d->ClearProgram();
  d->ResetProcessor();
  loadWords(*d, {w.ret()});
  loadWords(*d, {w.call(0, 0)}, last);
  d->PC = last;
  // The CALL itself succeeds, as its target 0 is valid; only the pushed address lies outside the
  // memory.
  ASSERT_TRUE(d->Step());
  EXPECT_EQ(d->Stack[0], d->ROMSize());
  EXPECT_FALSE(d->Step());
  EXPECT_EQ(d->Status, ssOutOfROM);
  // The failing RETURN has already popped its entry, while the PC stays on the RETURN.
  EXPECT_EQ(d->SP, 0);
  EXPECT_EQ(d->PC, 0);
}

TEST_P(VariantTest, FetchWithoutCodeChangesNothing) {
  // The first field is 0, so the entry holds no code, yet its word is a valid LOAD s0, 1: running
  // it by mistake would show as 1 in s0.
  d->ROM[3] = TROMEntry{0, 0, 4, static_cast<int32_t>(w.aluK(slLoad, 0, 1))};
  d->PC = 3;
  EXPECT_FALSE(d->Step());
  EXPECT_EQ(d->Status, ssNoInstruction);
  EXPECT_EQ(d->ROM[3].Executed, 0);
  EXPECT_EQ(d->Registers[0], 0);
  EXPECT_EQ(d->PC, 3);
}

TEST_P(VariantTest, ProgramCounterOutsideMemoryFailsSafely) {
  // The values include ROMSize, the first address past the end. The bad PC is kept as it is,
  // neither wrapped nor clamped.
  for (int pc : {-1, -1000, d->ROMSize(), kMaxRomSize, 1 << 30}) {
    SCOPED_TRACE(pc);
    d->PC = pc;
    EXPECT_FALSE(d->Step());
    EXPECT_EQ(d->Status, ssOutOfROM);
    EXPECT_EQ(d->PC, pc);
  }
}

INSTANTIATE_TEST_SUITE_P(AllVariants, VariantTest, ::testing::ValuesIn(kAllVariants), paramName);

// --- words outside the decode tables ---

struct UnsupportedCase {
  TPicoBlazeVariant v;
  uint32_t word;
};

// Raw words are used since Words composes instructions by slot. Decoding must refuse each one for
// its own variant, with the PC and SP unchanged and the fetch still marked.
TEST(DecodeTest, WordsOutsideTheTablesAreUnsupported) {
  using V = TPicoBlazeVariant;
  const UnsupportedCase cases[] = {
      {V::pbtI, 0x8000}, {V::pbtI, 0x8011}, {V::pbtI, 0x90D0}, {V::pbtI, 0x8500},
      {V::pbtI, 0x8200}, {V::pbtI, 0xC008}, {V::pbtI, 0xC00F}, {V::pbtI, 0x10000},
      {V::pbtII, 0x3C002}, {V::pbtII, 0x2C002}, {V::pbtII, 0x26000}, {V::pbtII, 0x2A000},
      {V::pbtII, 0x38000}, {V::pbtII, 0x3E000},
      {V::pbt3, 0x3C002}, {V::pbt3, 0x38002}, {V::pbt3, 0x02000}, {V::pbt3, 0x10000},
      {V::pbt3, 0x16000}, {V::pbt3, 0x21000}, {V::pbt3, 0x3F000},
      {V::pbtC, 0xB002}, {V::pbtC, 0xF002}, {V::pbtC, 0x9800}, {V::pbtC, 0xA800},
      {V::pbtC, 0xB800}, {V::pbtC, 0xE000}, {V::pbtC, 0xF800},
  };
  for (const UnsupportedCase& c : cases) {
    SCOPED_TRACE(std::string(variantName(c.v)) + " word " + std::to_string(c.word));
    auto d = CreateDebugger(c.v);
    loadWords(*d, {c.word});
    // With an entry present, a word mistaken for a return would succeed or move SP instead of
    // failing with an underflow.
    d->SP = 1;
    EXPECT_FALSE(d->Step());
    EXPECT_EQ(d->Status, ssUnsupported);
    EXPECT_EQ(d->PC, 0);
    EXPECT_EQ(d->SP, 1);
    EXPECT_EQ(d->ROM[0].Executed, 1);
  }
}

// 0xF000 enables interrupts and 0xF001 disables them. The words are literal, so an error shared by
// the composer and the decoder cannot hide. Both stack entries are 1: the first RETI goes to
// address 1, where the second one runs.
TEST(DecodeTest, PicoblazeCReadsTheInvertedRetiOption) {
  TPicoBlazeCDebugger d;
  loadWords(d, {0xF000, 0xF001});
  d.Stack[0] = 1;
  d.Stack[1] = 1;
  d.SP = 2;
  ASSERT_TRUE(d.Step());
  EXPECT_TRUE(d.InterruptEnable());
  ASSERT_TRUE(d.Step());
  EXPECT_FALSE(d.InterruptEnable());
}

TEST(DecodeTest, PicoblazeIIUsesFiveBitRegisterFields) {
  TPicoBlazeIIDebugger d;
  Words w{TPicoBlazeVariant::pbtII};
  loadWords(d, {w.aluR(slLoad, 0x1F, 0x02), w.aluK(slAdd, 0x1F, 1)});
  // Pins the layout: 0x1F sits in bits 8 to 12 and 0x02 in bits 3 to 7, which gives 0x1F00 + 0x10
  // on top of 0x10000.
  EXPECT_EQ(w.aluR(slLoad, 0x1F, 0x02), 0x11F10u);
  d.Registers[2] = 0x41;
  ASSERT_TRUE(d.Step());
  ASSERT_TRUE(d.Step());
  // 0x41 copied from s2 plus 1; with four-bit fields the result would land in register 15.
  EXPECT_EQ(d.Registers[31], 0x42);
}

}  // namespace
}  // namespace tarvik
