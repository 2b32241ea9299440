// The list of error words against the assembler: each word is what a line
// really fails with, exactly as listed, so the guide's table is true.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "assembler/ErrorWords.h"
#include "statement_fixture.h"

namespace tarvik {
namespace {

struct Case {
  TErrorWord word;
  TPicoBlazeVariant variant;
  std::vector<std::string> lines;  // the last line fails
  std::string listing;             // its listing (pass 2), or its pass-1 result
  bool firstPass = false;
  int failing = -1;  // index of the failing line; -1 for the last
};

constexpr auto V3 = TPicoBlazeVariant::pbt3, VI = TPicoBlazeVariant::pbtI, VII = TPicoBlazeVariant::pbtII,
               VC = TPicoBlazeVariant::pbtC, V6 = TPicoBlazeVariant::pbt6;

const Case kCases[] = {
    {ewSyntax, V3, {"LOAD s0, 5 6"}, "?Syntax"},
    {ewClosing, V3, {"LOAD s0, (1+2"}, "?Closing"},
    {ewUndefined, V3, {"LOAD s0, nowhere"}, "?Undefined"},
    {ewOpcode, VI, {"TEST s0, 1"}, "?Opcode"},
    {ewLabel, V3, {"JUMP :"}, "?Label"},
    {ewLabel, V3, {"here: LOAD s0, 1", "here: LOAD s0, 2"}, "?Label", true},
    {ewRegister, VC, {"LOAD s8, 1"}, "?Register"},
    {ewComma, V3, {"LOAD s0 1"}, "?Comma"},
    {ewUnexpected, V3, {"Load: JUMP 0"}, "?Unexpected"},
    {ewDivision, V3, {"LOAD s0, 1/0"}, "?Division"},
    {ewOverflow, V3, {"LOAD s0, ($80000000)/-1"}, "?Overflow"},
    {ewEquate, V3, {"EQU 5"}, "?Equate"},
    {ewRegName, V3, {"a EQU s3", "b EQU s3"}, "?Reg Name", true},
    {ewNotFound, V3, {"INCL \"no such file.psm\""}, "?Not found", true},
    {ewDuplicate, V3, {"x EQU 5", "x EQU 6"}, "?Duplicate", true},
    {ewPhasing, V3, {"b EQU 1", "a EQU later", "later EQU 2"}, "?Phasing", false, 1},
    {ewDouble, V3, {"x EQU 5", "x EQU 6"}, "?Double"},
    {ewAddress, V3, {"JUMP s0"}, "?Address"},
    {ewColon, V3, {"lod s0, 1"}, "?Colon"},
    {ewTooFar, VI, {"JUMP $100"}, "?Too Far"},
    {ewOption, V3, {"RETI 1"}, "?Option"},
    {ewValue, V3, {"LOAD s0, Z"}, "?Value"},
    {ewOperand2, V3, {"JUMP Z, NZ"}, "?Operand2"},
    {ewRegister2, V3, {"JUMP Z, s0"}, "?Register2"},
    {ewInUse, V3, {"LOAD s0, 1", "ORG 0", "LOAD s1, 2"}, "?In Use"},
    {ewNegative, V3, {"JUMP -1"}, "?Negative"},
    {ewPort, V6, {"OUTK 1, 16"}, "?Port"},
    {ewMap, V3, {"a DSIO 5", "b DSIN 5"}, "?Map"},
    {ewIOMap, V3, {"DSIN $100"}, "?IO Map"},
    {ewROMStart, V3, {"DSROM $08, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"}, "?ROM Start"},
    {ewRAMStart, V3, {"DSRAM $48"}, "?RAM Start"},
    {ewSize, V3, {"BROM 5, s0, \"x.txt\""}, "?Size"},
    {ewNotAllowed, V3, {"HEX \"a.hex\"", "HEX \"b.hex\""}, "?Not allowe"},
    {ewCOENotAllowed, V3, {"COE \"a.coe\"", "COE \"b.coe\""}, "?Not Allowe"},
    {ewWidth, VI, {"COE \"a.coe\", 12"}, "?Width"},
    {ewNulByte, V3, {std::string("LOAD s0, 1 ;\0x", 14)}, "?NUL byte"},
    {ewBeyondEnd, VI, {"ORG $100"}, "? > $0FF"},
    {ewNotInteger, VII, {"LOAD s00, $"}, "?'$' is not"},
    {ewNesting, V3, {"ENDIF"}, "?Nesting"},
    {ewLater, V3, {"IF k", "ENDIF", "k EQU 1"}, "?Later", false, 0},
};

// Raised only by readers that the evaluator calls on the right token kind
// already (the scanner ends a binary number at its first digit other than 0
// or 1), so no source line reaches them.
const std::set<TErrorWord> kNotFromSource = {ewNumber, ewChar};

TEST(ErrorWordsTest, EveryWordIsWhatItsLineFailsWith) {
  std::set<TErrorWord> covered;
  for (const Case& c : kCases) {
    const size_t line = c.failing < 0 ? c.lines.size() - 1 : static_cast<size_t>(c.failing);
    SCOPED_TRACE(c.lines[line]);
    testing::StatementFixture fixture(c.variant);
    const testing::PassTexts t = fixture.run(c.lines);
    const std::string& got = c.firstPass ? t.pass1[line] : t.listing[line];
    EXPECT_EQ(got, c.listing);
    const std::string word = errorWord(c.word);
    if (word.find("%s") == std::string::npos && word.rfind(" > ", 0) != 0) {
      EXPECT_EQ(c.listing, "?" + word.substr(0, 10)) << "the listing shows the list's word";
    }
    covered.insert(c.word);
  }
  for (const ErrorWordInfo& e : ErrorWords) {
    EXPECT_TRUE(covered.count(e.id) || kNotFromSource.count(e.id)) << "no case for \"" << e.word << "\"";
    EXPECT_FALSE(e.meaning.empty()) << e.word;
  }
}

}  // namespace
}  // namespace tarvik
