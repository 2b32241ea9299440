// Formatter line rule: columns, registers per variant, numbers, operators,
// comments, illegal characters; and the whole-text pass.
#include "shell/Formatter.h"

#include "assembler/SynPicoBlaze.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace tarvik {
namespace {

// Expected lines are written with column markers: "{20}" stands for the
// blanks that pad the text before it to 20 characters (none when it is
// already that long), so a row shows the layout instead of counting blanks.
std::string layout(std::string_view pattern) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{') {
      const size_t close = pattern.find('}', i);
      const size_t column = std::stoul(std::string(pattern.substr(i + 1, close - i - 1)));
      if (out.size() < column) out.append(column - out.size(), ' ');
      i = close;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

constexpr auto pbtI = TPicoBlazeVariant::pbtI;
constexpr auto pbtII = TPicoBlazeVariant::pbtII;
constexpr auto pbt3 = TPicoBlazeVariant::pbt3;
constexpr auto pbtC = TPicoBlazeVariant::pbtC;
constexpr auto pbt6 = TPicoBlazeVariant::pbt6;

struct LineCase {
  const char* name;
  TPicoBlazeVariant variant;
  const char* input;
  const char* expected;  // with column markers
};

const LineCase kLineCases[] = {
    // Columns: label at the left, keyword at 20, operands at 30, comment at 50.
    {"label, lower-case mnemonic, register, leading zeros, comment", pbt3, "loop: add S0, 007 ;text",
     "loop: {20}ADD {30}s0, 7{50}; text"},
    {"directive with a name and a $ number", pbt3, "max EQU $3f", "max {20}EQU {30}$3F"},
    {"blanks before the line are dropped", pbt3, " \t  LOAD s1,2", "{20}LOAD {30}s1, 2"},
    {"mnemonic alone pads to the second stop", pbt3, "ret", "{20}RET {30}"},
    {"mixed-case keyword is an identifier and keeps its blank", pbt3, "Load s0, 1", "Load s0, 1"},
    {"keyword after text without a blank gains one", pbt3, "5 load", "5 {20}LOAD {30}"},
    {"label longer than 19 characters: one blank", pbt3, "a_label_of_24_characters: JUMP x",
     "a_label_of_24_characters: JUMP {30}x"},
    {"label reaching the first stop exactly", pbt3, "label_of_18_chars_: RET", "label_of_18_chars_: RET {30}"},
    {"trailing comment after position 50 is glued", pbt3,
     "LOAD s0, a_very_long_operand_name_that_passes_fifty;x",
     "{20}LOAD {30}s0, a_very_long_operand_name_that_passes_fifty; x"},
    {"two directives on a line", pbt3, "x equ 1 end", "x {20}EQU {30}1 END {30}"},
    {"string kept as written", pbt3, "INCL \"a  b.psm\"", "{20}INCL {30}\"a  b.psm\""},

    // Comments.
    {"empty line", pbt3, "", ""},
    {"line of blanks", pbt3, " \t \x01 ", ""},
    {"whole-line comment loses blanks before and after the semicolon", pbt3, "   ;   hello  world",
     "; hello  world"},
    {"whole-line comment without text", pbt3, ";", "; "},
    {"double semicolon in a whole-line comment gains a blank", pbt3, ";;x", "; ;x"},
    {"double semicolon in a trailing comment stays", pbt3, "RET ;;x", "{20}RET {30}{50};;x"},
    {"trailing comment without text", pbt3, "RET ;", "{20}RET {30}{50}; "},
    {"tab after the semicolon of a trailing comment", pbt3, "RET ;\tnote", "{20}RET {30}{50}; note"},
    {"comment bytes above 127 are kept", pbt3, "RET ; \xC3\xA9t\xC3\xA9", "{20}RET {30}{50}; \xC3\xA9t\xC3\xA9"},

    // Registers per variant.
    {"pbt3: s05 loses the zero", pbt3, "LOAD s05, s0a", "{20}LOAD {30}s5, sA"},
    {"pbt3: s15 is no register and stays", pbt3, "LOAD s15, sf", "{20}LOAD {30}s15, sF"},
    {"pbtII: s5 gains a zero", pbtII, "LOAD s5, sa", "{20}LOAD {30}s05, s0A"},
    {"pbtII: s1f and S05 canonical", pbtII, "LOAD s1f, S05", "{20}LOAD {30}s1F, s05"},
    {"pbtII: s2f is no register and stays", pbtII, "LOAD s2f, s0", "{20}LOAD {30}s2f, s00"},
    {"pbtI writes one digit", pbtI, "OR s0f, s1", "{20}OR {30}sF, s1"},
    {"pbtC writes one digit", pbtC, "XOR S07, s8", "{20}XOR {30}s7, s8"},
    {"none (settings preview) writes one digit", TPicoBlazeVariant::none, "LOAD s0a, 1", "{20}LOAD {30}sA, 1"},
    {"s followed by no hex digit is a name", pbt3, "LOAD sg, sx1", "{20}LOAD {30}sg, sx1"},

    // The mnemonics and directives only Picoblaze 6 has are keywords there, names elsewhere.
    {"pbt6 mnemonic", pbt6, "x: ldret s5, 13", "x: {20}LDRET {30}s5, 13"},
    {"pbt6 mnemonic without operands' case", pbt6, "REGBANK b", "{20}REGBANK {30}b"},
    {"pbt6 directive", pbt6, "romsize 1024", "{20}ROMSIZE {30}1024"},
    {"pbt6 words are names on pbt3 and keep their blank", pbt3, "outk 3, 4", "outk 3, 4"},
    {"an unknown word before a character keeps its blank", pbt3, "OUTK 'o', 1", "OUTK 'o', 1"},
    {"an unknown word before a name keeps its blank", pbt3, "DEFJUMP start", "DEFJUMP start"},
    {"a misspelt mnemonic after a label keeps its blank", pbt3, "x: FOO s0, 5", "x: FOO s0, 5"},
    {"words written together stay together", pbt3, "x EQU abc+def", "x {20}EQU {30}abc + def"},

    // Conditions and options.
    {"conditions upper-cased", pbt3, "jump nz, l", "{20}JUMP {30}NZ, l"},
    {"condition c", pbt3, "RET c", "{20}RET {30}C"},
    {"conditions z and nc", pbt3, "JUMP z, nc", "{20}JUMP {30}Z, NC"},
    {"enable upper-cased, disable kept", pbt3, "RETI enable, disable", "{20}RETI {30}ENABLE, disable"},
    {"identifiers in a row keep one blank between them", pbt3, "RET c   z", "{20}RET {30}C Z"},

    // Conditional assembly: the words stand in the mnemonic column; as names they stay names.
    {"IF and its expression", pbt3, "  if x+1", "{20}IF {30}x + 1"},
    {"IFNDEF upper-cased", pbt3, "ifndef FAST", "{20}IFNDEF {30}FAST"},
    {"ELSE alone", pbt3, "else", "{20}ELSE"},
    {"ENDIF with a comment", pbt3, "   endif ;done", "{20}ENDIF{50}; done"},
    {"IF as a label", pbt3, "if: RET", "if: {20}RET {30}"},
    {"IF as the name of an EQU", pbt3, "IF EQU 5", "IF {20}EQU {30}5"},

    // Numbers.
    {"$ number gains a digit", pbt3, "LOAD s0, $a", "{20}LOAD {30}s0, $0A"},
    {"$ number loses leading zeros", pbt3, "LOAD s0, $0000ff", "{20}LOAD {30}s0, $FF"},
    {"$ number of 32 bits", pbt3, "INST $ffffffff", "{20}INST {30}$FFFFFFFF"},
    {"decimal without leading zeros", pbt3, "LOAD s0, 0000", "{20}LOAD {30}s0, 0"},
    {"binary number kept", pbt3, "LOAD s0, %0101", "{20}LOAD {30}s0, %0101"},
    {"lone $ is unreadable and kept", pbt3, "LOAD s0, $", "{20}LOAD {30}s0, $"},
    {"decimal beyond 32 bits is kept", pbt3, "LOAD s0, 99999999999", "{20}LOAD {30}s0, 99999999999"},
    {"$ beyond 32 bits is kept", pbt3, "LOAD s0, $123456789", "{20}LOAD {30}s0, $123456789"},
    {"decimal 2147483647 is the largest read", pbt3, "x EQU 2147483647", "x {20}EQU {30}2147483647"},
    {"decimal 2147483648 is kept", pbt3, "x EQU 2147483648", "x {20}EQU {30}2147483648"},
    {"number glued to a name", pbt3, "x EQU 12ab", "x {20}EQU {30}12ab"},

    // Operators and punctuation.
    {"binary operators spaced", pbt3, "x EQU (1*2)/3|4^5&6", "x {20}EQU {30}( 1 * 2 ) / 3 | 4 ^ 5 & 6"},
    {"brackets written as parentheses", pbt3, "x EQU [1]", "x {20}EQU {30}( 1 )"},
    {"plus and minus after a blank are unary", pbt3, "LOAD s0, -1+2", "{20}LOAD {30}s0, - 1 + 2"},
    {"minus after an operand is binary", pbt3, "x EQU 3-~1", "x {20}EQU {30}3 - ~ 1"},
    {"colon gains a blank", pbt3, "a:b:", "a: b: "},

    // Character literals.
    {"character literal", pbt3, "LOAD s0, 'a'", "{20}LOAD {30}s0, 'a'"},
    {"quote character literal", pbt3, "LOAD s0, ''''", "{20}LOAD {30}s0, '''"},
    {"unterminated character literal", pbt3, "LOAD s0, 'a", "{20}LOAD {30}s0, ''"},
    {"character literal of two characters is kept", pbt3, "LOAD s0, 'ab'", "{20}LOAD {30}s0, 'ab'"},

    // Characters the language does not know.
    {"illegal character marked", pbt3, "LOAD s0, #1", "{20}LOAD {30}s0, ?#1"},
    {"illegal character already marked gains another", pbt3, "LOAD s0, ?#1", "{20}LOAD {30}s0, ???#1"},
    {"bytes above 127 outside comments marked", pbt3, "x\xC3\xA9", "x?\xC3?\xA9"},
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class FormatLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(FormatLineTest, MatchesLayout) {
  const LineCase& c = GetParam();
  EXPECT_EQ(FormatLine(c.input, 1, c.variant, ColumnStops{}), layout(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatLineTest, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LineCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST(FormatLine, OtherColumnStops) {
  const struct {
    ColumnStops columns;
    const char* input;
    const char* expected;
  } cases[] = {
      {{10, 15, 25}, "l: ADD s0, 1 ; c", "l: {10}ADD {15}s0, 1{25}; c"},
      {{1, 10, 20}, "ADD s0, 1 ; c", " ADD {10}s0, 1{20}; c"},
      // Stops in the wrong order: blanks are only appended, never removed.
      {{30, 20, 10}, "ADD s0, 1 ; c", "{30}ADD s0, 1; c"},
      {{0, 0, 0}, "l: ADD s0 ;c", "l: ADD s0; c"},
      {{-5, -1, -9}, "ADD s0 ;c", "ADD s0; c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(FormatLine(c.input, 1, pbt3, c.columns), layout(c.expected));
  }
}

// An illegal character gains a "?" every time; everything else is stable, so
// formatting a formatted line changes nothing.
TEST(FormatLine, FormattedLinesAreStable) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.input);
    const std::string once = FormatLine(c.input, 1, c.variant, ColumnStops{});
    if (once.find('?') != std::string::npos) continue;
    EXPECT_EQ(FormatLine(once, 1, c.variant, ColumnStops{}), once);
  }
}

// The IDE formats with its one shared scanner-assembler object; its keyword
// table must give the formatter the same tokens as the plain scanner's.
TEST(FormatLine, SameWithTheAssemblersScanner) {
  TSynPicoBlaze shared;
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(FormatLine(shared, c.input, 7, c.variant, ColumnStops{}),
              FormatLine(c.input, 7, c.variant, ColumnStops{}));
  }
}

// The scanner ends a line at a NUL byte; what follows it is kept as written
// instead of being dropped from the file.
TEST(FormatLine, TextAfterANulByteIsKept) {
  using namespace std::string_literals;
  const struct {
    std::string input, expected;
  } cases[] = {
      {"load s0,1\0; rest  #"s, layout("{20}LOAD {30}s0, 1") + "\0; rest  #"s},
      {"  ;  note\0tail"s, "; note\0tail"s},
      {"\0load"s, "\0load"s},
      {"RET ;c\0\0"s, layout("{20}RET {30}{50}; c") + "\0\0"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    const std::string once = FormatLine(c.input, 1, pbt3, ColumnStops{});
    EXPECT_EQ(once, c.expected);
    EXPECT_EQ(FormatLine(once, 1, pbt3, ColumnStops{}), once);
  }
}

TEST(Format, EveryLineInOrderAndNoLineLost) {
  const std::vector<std::string> lines = {"loop: load s0, $1", "", "  ; note", "jump loop", "   "};
  const std::vector<std::string> expected = {layout("loop: {20}LOAD {30}s0, $01"), "", "; note",
                                             layout("{20}JUMP {30}loop"), ""};
  EXPECT_EQ(Format(lines, pbt3, ColumnStops{}), expected);
  EXPECT_TRUE(Format({}, pbt3, ColumnStops{}).empty());
}

}  // namespace
}  // namespace tarvik
