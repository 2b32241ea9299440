// Golden encodings in the assembler's own syntax: each program is assembled
// as a whole; a line's ";=" comment gives the instruction word it must list
// (after "$" and its address), or the error listing. Words were worked out
// by hand from the processor manuals' bit layouts, not by running the code.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "statement_fixture.h"

namespace tarvik {
namespace {

using testing::StatementFixture;

struct Golden {
  TPicoBlazeVariant variant;
  const char* program;
};

// --- Picoblaze I: 16-bit words, ALU constant forms move to base n*$1000 -------
constexpr char kPbtI[] = R"(
start:  JUMP start        ;= 8100
        JUMP $12          ;= 8112
        JUMP Z, $12       ;= 9112
        JUMP NZ, $FF      ;= 95FF
        JUMP C, 0         ;= 9900
        JUMP NC, ahead    ;= 9D07
        CALL $34          ;= 8334
ahead:  CALL NC, $34      ;= 9F34
        RET               ;= 8080
        RET Z             ;= 9080
        RET C             ;= 9880
        RETI ENABLE       ;= 80F0
        RETI DISABLE      ;= 80D0
        EINT              ;= 8030
        DINT              ;= 8010
        SR0 s3            ;= D30E
        SR1 sF            ;= DF0F
        SRX s0            ;= D00A
        SRA s1            ;= D108
        RR s2             ;= D20C
        SL0 s4            ;= D406
        SL1 s5            ;= D507
        SLX s6            ;= D604
        SLA s7            ;= D700
        RL s8             ;= D802
        LOAD s0, 1        ;= 0001
        LOAD s0, s1       ;= C010
        LOAD s0, $12      ;= 0012
        AND s1, $0F       ;= 110F
        OR s2, $F0        ;= 22F0
        XOR s3, $FF       ;= 33FF
        ADD s3, 7         ;= 4307
        ADD s3, s7        ;= C374
        ADDC s4, 1        ;= 5401
        SUB s5, $10       ;= 6510
        SUBC sF, $AA      ;= 7FAA
        AND s1, s2        ;= C121
        OR sA, sB         ;= CAB2
        XOR sC, sD        ;= CCD3
        ADDC s1, s2       ;= C125
        SUB s1, s2        ;= C126
        SUBC s1, s2       ;= C127
        IN s2, $10        ;= A210
        IN s2, s5         ;= B250
        OUT s3, $20       ;= E320
        OUT s3, s4        ;= F340
        load s9, $1FF     ;= 09FF
        INST $1234        ;= 1234
        INST $FFFF        ;= FFFF
        RET 5             ;= 8080
        EINT s0           ;= 8030
        TEST s0, 1        ;= ?Opcode
        COMP s0, 1        ;= ?Opcode
        FETCH s0, 1       ;= ?Opcode
        STORE s0, 1       ;= ?Opcode
        INST $12345       ;= ?Opcode
        INST -1           ;= ?Negative
        LOAD s10, 1       ;= ?Register
        JUMP $100         ;= ?Too Far
        JUMP -1           ;= ?Negative
        CALL C, -2        ;= ?Negative
        JUMP s0           ;= ?Address
        JUMP ENABLE       ;= ?Address
        JUMP Z, s0        ;= ?Register2
        JUMP Z, NZ        ;= ?Operand2
        JUMP Z $12        ;= ?Comma
        LOAD s0, Z        ;= ?Value
        OUT s0, DISABLE   ;= ?Value
        LOAD s0           ;= ?Comma
        LOAD s0,          ;= ?Syntax
        LOAD 5, s0        ;= ?Register
        RET start         ;= ?Option
        RETI Z            ;= ?Option
        RETI              ;= ?Syntax
        INST s1           ;= ?Syntax
        JUMP nowhere      ;= ?Undefined
        JUMP 1/0          ;= ?Division
)";

// --- Picoblaze II: 18-bit words, 32 registers named with two digits ----------
constexpr char kPbtII[] = R"(
        JUMP $12          ;= 34012
        JUMP Z, $3FF      ;= 353FF
        JUMP NC, $200     ;= 35E00
        CALL $123         ;= 36123
        CALL C, $10       ;= 37810
        RET               ;= 24000
        RET NZ            ;= 25400
        RETI ENABLE       ;= 2C001
        RETI DISABLE      ;= 2C000
        EINT              ;= 3C001
        DINT              ;= 3C000
        SR0 s00           ;= 2800E
        SL1 s1F           ;= 29F07
        RL s10            ;= 29002
        LOAD s1F, s02     ;= 11F10
        LOAD s01, $AB     ;= 001AB
        AND s02, $0F      ;= 0220F
        OR s03, s04       ;= 14320
        XOR s1F, $FF      ;= 07FFF
        ADD s05, 1        ;= 08501
        ADDC s06, s07     ;= 1A638
        SUB s08, $80      ;= 0C880
        SUBC s09, s0A     ;= 1E950
        IN s0A, $FF       ;= 20AFF
        IN s01, s1F       ;= 301F8
        OUT s0B, $00      ;= 22B00
        OUT s02, s03      ;= 32218
        INST $3FFFF       ;= 3FFFF
        JUMP $3FF         ;= 343FF
        LOAD s1, 5        ;= ?Register
        LOAD s00, s1      ;= ?Undefined
        TEST s00, 1       ;= ?Opcode
        COMP s00, 1       ;= ?Opcode
        FETCH s00, 1      ;= ?Opcode
        STORE s00, 1      ;= ?Opcode
        INST $40000       ;= ?Opcode
        JUMP $400         ;= ?Too Far
)";

// --- Picoblaze 3: 18-bit words, the only core with TEST, COMP, FETCH, STORE --
constexpr char kPbt3[] = R"(
        JUMP NZ, $123     ;= 35523
        JUMP $3FF         ;= 343FF
        CALL $100         ;= 30100
        CALL Z, $001      ;= 31001
        RET               ;= 2A000
        RET C             ;= 2B800
        RETI ENABLE       ;= 38001
        RETI DISABLE      ;= 38000
        EINT              ;= 3C001
        DINT              ;= 3C000
        SR0 s1            ;= 2010E
        SR1 s2            ;= 2020F
        SRX s3            ;= 2030A
        SRA s4            ;= 20408
        RR s5             ;= 2050C
        SL0 s6            ;= 20606
        SL1 s7            ;= 20707
        SLX s8            ;= 20804
        SLA s9            ;= 20900
        RL sF             ;= 20F02
        LOAD s0, $12      ;= 00012
        LOAD s1, s2       ;= 01120
        AND s1, $F0       ;= 0A1F0
        OR s2, s3         ;= 0D230
        XOR s3, 1         ;= 0E301
        TEST s4, $80      ;= 12480
        TEST s4, s5       ;= 13450
        ADD s5, $01       ;= 18501
        ADDC s6, s7       ;= 1B670
        SUB s7, 2         ;= 1C702
        SUBC s8, s9       ;= 1F890
        COMP s1, 0        ;= 14100
        COMP s1, s2       ;= 15120
        IN s2, $10        ;= 04210
        IN s2, s5         ;= 05250
        OUT s3, $20       ;= 2C320
        OUT s3, s4        ;= 2D340
        FETCH s1, $3F     ;= 0613F
        FETCH s1, s2      ;= 07120
        STORE s4, $00     ;= 2E400
        STORE s4, s5      ;= 2F450
        INST $12345       ;= 12345
        LOAD s10, 1       ;= ?Register
        JUMP $400         ;= ?Too Far
        INST $40000       ;= ?Opcode
)";

// --- Picoblaze CR: 16-bit words, eight registers, conditions in bits 10-8 ---
constexpr char kPbtC[] = R"(
        JUMP $40          ;= D040
        JUMP Z, $40       ;= D440
        JUMP NC, $FF      ;= D7FF
        CALL C, $40       ;= DE40
        CALL $00          ;= D800
        RET               ;= 9000
        RET NZ            ;= 9500
        RETI ENABLE       ;= F000
        RETI DISABLE      ;= F001
        EINT              ;= B000
        DINT              ;= B001
        SR0 s0            ;= A00E
        SL0 s7            ;= A706
        RL s3             ;= A302
        LOAD s0, 1        ;= 0001
        LOAD s7, s1       ;= 4720
        AND s1, $0F       ;= 090F
        OR s2, s3         ;= 5260
        XOR s3, $AA       ;= 1BAA
        ADD s4, 1         ;= 2401
        ADDC s5, s6       ;= 6DC0
        SUB s6, $10       ;= 3610
        SUBC s7, s7       ;= 7FE0
        IN s2, $10        ;= 8210
        IN s2, s5         ;= C2A0
        OUT s1, $FF       ;= 89FF
        OUT s1, s2        ;= C940
        INST $FFFF        ;= FFFF
        LOAD s8, 1        ;= ?Register
        LOAD s0, s8       ;= ?Register
        OUT s1, sF        ;= ?Register
        SR0 s8            ;= ?Register
        JUMP $100         ;= ?Too Far
        INST $10000       ;= ?Opcode
        TEST s0, 1        ;= ?Opcode
)";

// --- Picoblaze 6: opcode in bits 17-12, register form even, constant odd; 12-bit
// addresses; conditions in bits 16-14; sX = s1, sY = s2, kk = $5A, aaa = $123 --
constexpr char kPbt6[] = R"(
        LOAD s1, s2       ;= 00120
        LOAD s1, $5A      ;= 0115A
        STAR s1, s2       ;= 16120
        STAR s1, $5A      ;= 1715A
        AND s1, s2        ;= 02120
        AND s1, $5A       ;= 0315A
        OR s1, s2         ;= 04120
        OR s1, $5A        ;= 0515A
        XOR s1, s2        ;= 06120
        XOR s1, $5A       ;= 0715A
        IN s1, s2         ;= 08120
        IN s1, $5A        ;= 0915A
        FETCH s1, s2      ;= 0A120
        FETCH s1, $5A     ;= 0B15A
        OUTK $5A, 3       ;= 2B5A3
        OUT s1, s2        ;= 2C120
        OUT s1, $5A       ;= 2D15A
        STORE s1, s2      ;= 2E120
        STORE s1, $5A     ;= 2F15A
        TEST s1, s2       ;= 0C120
        TEST s1, $5A      ;= 0D15A
        TESTC s1, s2      ;= 0E120
        TESTC s1, $5A     ;= 0F15A
        ADD s1, s2        ;= 10120
        ADD s1, $5A       ;= 1115A
        ADDC s1, s2       ;= 12120
        ADDC s1, $5A      ;= 1315A
        SUB s1, s2        ;= 18120
        SUB s1, $5A       ;= 1915A
        SUBC s1, s2       ;= 1A120
        SUBC s1, $5A      ;= 1B15A
        COMP s1, s2       ;= 1C120
        COMP s1, $5A      ;= 1D15A
        COMPC s1, s2      ;= 1E120
        COMPC s1, $5A     ;= 1F15A
        SLA s1            ;= 14100
        RL s1             ;= 14102
        SLX s1            ;= 14104
        SL0 s1            ;= 14106
        SL1 s1            ;= 14107
        SRA s1            ;= 14108
        SRX s1            ;= 1410A
        RR s1             ;= 1410C
        SR0 s1            ;= 1410E
        SR1 s1            ;= 1410F
        HWBUILD s1        ;= 14180
        JUMP $123         ;= 22123
        JUMP Z, $123      ;= 32123
        JUMP NZ, $123     ;= 36123
        JUMP C, $123      ;= 3A123
        JUMP NC, $123     ;= 3E123
        JUMPR s1, s2      ;= 26120
        CALL $123         ;= 20123
        CALL Z, $123      ;= 30123
        CALL NZ, $123     ;= 34123
        CALL C, $123      ;= 38123
        CALL NC, $123     ;= 3C123
        CALLR s1, s2      ;= 24120
        RET               ;= 25000
        RET Z             ;= 31000
        RET NZ            ;= 35000
        RET C             ;= 39000
        RET NC            ;= 3D000
        LDRET s1, $5A     ;= 2115A
        RETI DISABLE      ;= 29000
        RETI ENABLE       ;= 29001
        DINT              ;= 28000
        EINT              ;= 28001
        REGBANK A         ;= 37000
        REGBANK B         ;= 37001
        regbank b         ;= 37001
        INST $3FFFF       ;= 3FFFF
        JUMP $FFF         ;= 22FFF
        CALL C, $FFF      ;= 38FFF
        LOAD sF, sE       ;= 00FE0
        OUTK 0, 15        ;= 2B00F
        OUTK $1FF, 0      ;= 2BFF0
        LDRET s2, $1A5    ;= 212A5
        JUMP $1000        ;= ?Too Far
        OUTK 1, 16        ;= ?Port
        OUTK s1, 3        ;= ?Value
        OUTK 1, s3        ;= ?Value
        REGBANK C         ;= ?Option
        REGBANK 1         ;= ?Option
        JUMPR s1, 5       ;= ?Register
        CALLR 5, s1       ;= ?Register
        LDRET s1, s2      ;= ?Value
        LDRET 1, 2        ;= ?Register
        HWBUILD 3         ;= ?Register
        LOAD s00, 1       ;= ?Register
        INST $40000       ;= ?Opcode
)";

constexpr Golden kGoldens[] = {
    {TPicoBlazeVariant::pbtI, kPbtI},
    {TPicoBlazeVariant::pbtII, kPbtII},
    {TPicoBlazeVariant::pbt3, kPbt3},
    {TPicoBlazeVariant::pbtC, kPbtC},
    {TPicoBlazeVariant::pbt6, kPbt6},
};

std::vector<std::string> linesOf(const char* text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string hexText(unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

class GoldenEncoding : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenEncoding, EveryLineListsItsWordOrError) {
  const Golden& golden = GetParam();
  const VariantInfo& info = variantInfo(golden.variant);
  StatementFixture fx(golden.variant);
  const std::vector<std::string> lines = linesOf(golden.program);
  const testing::PassTexts t = fx.run(lines);

  int address = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_EQ(t.pass1[i], " ") << "pass 1 only counts instructions";
    const size_t mark = lines[i].find(";=");
    if (mark == std::string::npos) {
      EXPECT_EQ(t.listing[i], "");
      continue;
    }
    const std::string expected = lines[i].substr(mark + 3);
    if (expected[0] == '?') {
      EXPECT_EQ(t.listing[i], expected);
      EXPECT_TRUE(t.errors[i]);
      EXPECT_FALSE(fx.rom(address).HasCode) << "a failed line stores nothing";
    } else {
      ASSERT_EQ(expected.size(), static_cast<size_t>(info.opcodeDigits));
      EXPECT_EQ(t.listing[i], "$" + hexText(address, info.addressDigits) + " $" + expected);
      EXPECT_FALSE(t.errors[i]);
      const TROMEntry entry = fx.rom(address);
      EXPECT_EQ(entry.HasCode, 1);
      EXPECT_EQ(entry.Line, static_cast<int>(i) + 1);
      EXPECT_EQ(hexText(static_cast<unsigned>(entry.Opcode), info.opcodeDigits), expected);
    }
    ++address;  // every instruction line takes an address, failed or not
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, GoldenEncoding, ::testing::ValuesIn(kGoldens),
                         [](const ::testing::TestParamInfo<Golden>& p) {
                           return std::string(variantInfo(p.param.variant).memberName);
                         });

}  // namespace
}  // namespace tarvik
