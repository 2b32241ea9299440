// The import of KCPSM6 sources for Picoblaze 6: the line conversion, the
// STRING and TABLE expansion, local labels and names, and whole programs
// that must assemble to the words of the KCPSM6 instruction table.
#include "shell/KcpsmImport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assemble_support.h"

namespace tarvik {
namespace {

constexpr auto P6 = TPicoBlazeVariant::pbt6;

// 2026-12-21 15:04:05 UTC, read in UTC: the time stamps are known.
constexpr std::time_t kNow = 1797865445;

class Kcpsm6Import : public ::testing::Test {
 protected:
  Kcpsm6Import() {
    if (const char* tz = std::getenv("TZ")) savedTz_ = tz;
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  ~Kcpsm6Import() override {
    if (savedTz_) setenv("TZ", savedTz_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> savedTz_;
};

struct LineCase {
  const char* input;
  const char* expected;  // before formatting
};

const LineCase kLineCases[] = {
    // Blank, comment and label lines.
    {"", ""},
    {" \t ", ""},
    {"  ; a comment, with a comma", "; a comment, with a comma"},
    {"loop:", "loop:"},
    {"  loop: ;only a label", "loop: ;only a label"},
    {"check:COMPARE s2, 01", "check: COMP s2, 1"},
    // The instructions only Picoblaze 6 has.
    {"LOAD&RETURN s1, 5A", "LDRET s1, 90"},
    {"load&return sF, \"Z\"", "LDRET sF, 'Z'"},
    {"OUTPUTK 5A, 3", "OUTK 90, 3"},
    {"outputk \"A\", F", "OUTK 'A', 15"},
    {"TESTCY s1, s2", "TESTC s1, s2"},
    {"testcy s1, 5A", "TESTC s1, 90"},
    {"COMPARECY s1, 5A", "COMPC s1, 90"},
    {"STAR s1, s2", "STAR s1, s2"},
    {"STAR s1, 5A", "STAR s1, 90"},
    {"REGBANK b", "REGBANK B"},
    {"regbank A", "REGBANK A"},
    {"HWBUILD s1", "HWBUILD s1"},
    {"JUMP@ (s1, s2)", "JUMPR s1, s2"},
    {"call@ ( s4 , s3 )", "CALLR s4, s3"},
    {"CALL@(sA,sB)", "CALLR sA, sB"},
    {"JUMP@ s1, s2", "JUMP@ s1, s2"},  // KCPSM6 wants the parentheses: left to the assembler
    // The KCPSM3 renames.
    {"COMPARE s1, 5A", "COMP s1, 90"},
    {"ADDCY s1, 0", "ADDC s1, 0"},
    {"SUBCY s1, FF", "SUBC s1, $FF"},
    {"sr0 s3", "SR0 s3"},
    // Register-indirect operands with or without parentheses.
    {"INPUT s0, (s1)", "IN s0, s1"},
    {"INPUT s0,( s1 )", "IN s0, s1"},
    {"INPUT s0, s1", "IN s0, s1"},
    {"INPUT s0, 20", "IN s0, 32"},
    {"OUTPUT s2, (sF)", "OUT s2, sF"},
    {"FETCH s3, 3F", "FETCH s3, 63"},
    {"store s0 , (s1)", "STORE s0, s1"},
    // Number forms.
    {"LOAD s0, f", "LOAD s0, 15"},
    {"LOAD s0, 0x2c", "LOAD s0, 44"},
    {"LOAD s0, 0XFF", "LOAD s0, $FF"},
    {"LOAD s0, 120'd", "LOAD s0, $78"},
    {"LOAD s0, 5'D", "LOAD s0, 5"},
    {"LOAD s0, 00001111'b", "LOAD s0, 15"},
    {"LOAD s0, 10000000'b", "LOAD s0, $80"},
    {"LOAD s0, \"A\"", "LOAD s0, 'A'"},
    {"LOAD s0, \" \"", "LOAD s0, ' '"},
    {"LOAD s0, \"'\"", "LOAD s0, 39"},
    {"LOAD s0, \";\" ;semicolon", "LOAD s0, ';' ;semicolon"},
    {"LOAD s0, \",\"", "LOAD s0, ','"},
    {"LOAD s0, ~0F", "LOAD s0, $F0"},
    {"LOAD s0, ~FF", "LOAD s0, 0"},
    {"LOAD s0, ~\"A\"", "LOAD s0, $BE"},
    {"LOAD s0, ~mask", "LOAD s0, 255-mask"},
    {"LOAD s0, ~~~0F", "LOAD s0, $F0"},
    {"LOAD s0, ~~mask", "LOAD s0, mask"},
    {"LOAD s4, msg'upper", "LOAD s4, msg/256"},
    {"LOAD s3, msg'LOWER", "LOAD s3, msg&255"},
    {"LOAD s0, ~msg'lower", "LOAD s0, 255-(msg&255)"},
    {"LOAD s0, 3'x", "LOAD s0, 3'x"},  // no number form: the assembler reports it
    // Predefined constants (case-sensitive like every KCPSM6 name) and time stamps.
    {"LOAD s0, NUL", "LOAD s0, 0"},
    {"LOAD s0, BEL", "LOAD s0, 7"},
    {"LOAD s0, BS", "LOAD s0, 8"},
    {"LOAD s0, HT", "LOAD s0, 9"},
    {"LOAD s0, LF", "LOAD s0, 10"},
    {"LOAD s0, VT", "LOAD s0, 11"},
    {"LOAD s0, CR", "LOAD s0, 13"},
    {"LOAD s0, ESC", "LOAD s0, 27"},
    {"LOAD s0, DEL", "LOAD s0, $7F"},
    {"LOAD s0, DCS", "LOAD s0, $90"},
    {"LOAD s0, ST", "LOAD s0, $9C"},
    {"LOAD s0, cr", "LOAD s0, cr"},
    {"LOAD s0, timestamp_hours", "LOAD s0, 15"},
    {"LOAD s0, timestamp_minutes", "LOAD s0, 4"},
    {"LOAD s0, timestamp_seconds", "LOAD s0, 5"},
    {"LOAD s0, datestamp_year", "LOAD s0, 26"},
    {"LOAD s0, datestamp_month", "LOAD s0, 12"},
    {"LOAD s0, datestamp_day", "LOAD s0, 21"},
    // Program flow.
    {"jump nz, loop", "JUMP NZ, loop"},
    {"JUMP c, 10", "JUMP C, 16"},
    {"JUMP 3FF", "JUMP $3FF"},
    {"call FFF", "CALL $FFF"},
    {"return", "RET"},
    {"return z", "RET Z"},
    {"RETURNI enable", "RETI ENABLE"},
    {"returni DISABLE", "RETI DISABLE"},
    {"ENABLE INTERRUPT", "EINT"},
    {"disable interrupt ;off", "DINT ;off"},
    {"ENABLE", "ENABLE"},
    // Directives.
    {"CONSTANT LED, 6", "LED EQU 6"},
    {"CONSTANT name , 00", "name EQU 0"},
    {"constant big, FF ; top", "big EQU $FF ; top"},
    {"CONSTANT letter, \"a\"", "letter EQU 'a'"},
    {"CONSTANT ab, 10", "CONSTANT ab, 10"},  // a name KCPSM6 refuses: hex digits only
    {"CONSTANT abcd, 10", "abcd EQU 16"},
    {"CONSTANT x", "CONSTANT x"},
    {"NAMEREG sB, total", "total EQU sB"},
    {"ADDRESS 3FF", "ORG $3FF"},
    {"address 200 ; above the monitor", "ORG $200 ; above the monitor"},
    {"ADDRESS start", "ORG start"},
    {"DEFAULT_JUMP fatal", "DEFJUMP fatal"},
    {"default_jump 0", "DEFJUMP 0"},
    {"INCLUDE \"lib\\uart.psm\"", "INCL \"lib/uart.psm\""},
    {"INST 2D15A", "INST $2D15A"},
    {"STRING hello$, \"Hi, there; you\"", ";STRING hello$, \"Hi, there; you\""},
    {"text: TABLE t#, [1, 2]'d ;bytes", "text: ;TABLE t#, [1, 2]'d ;bytes"},
    // Anything else stays as written.
    {"foo  bar, baz", "foo  bar, baz"},
};

TEST_F(Kcpsm6Import, LineTable) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(ConvertKcpsm6({c.input}, kNow), std::vector<std::string>{c.expected});
  }
}

struct SourceCase {
  const char* name;
  std::vector<std::string> input;
  std::vector<std::string> expected;  // before formatting
};

const SourceCase kSourceCases[] = {
    {"a STRING used before its line: one LDRET per character, label and comment on the first",
     {"msg: LOAD&RETURN s2, hi$ ;greeting", "     RETURN", "STRING hi$, \"H i\""},
     {"msg: LDRET s2, 'H' ;greeting", "LDRET s2, ' '", "LDRET s2, 'i'", "RET", ";STRING hi$, \"H i\""}},
    {"TABLEs in hex, decimal and binary through OUTPUTK; the port a constant",
     {"CONSTANT port, 4", "TABLE h#, [0A, ff, 7]", "TABLE d#, [10, 255]'d", "TABLE b#, [101,11111111]'b",
      "OUTPUTK h#, 3", "OUTPUTK d#, port", "x: OUTPUTK b#, F"},
     {"port EQU 4", ";TABLE h#, [0A, ff, 7]", ";TABLE d#, [10, 255]'d", ";TABLE b#, [101,11111111]'b",
      "OUTK 10, 3", "OUTK $FF, 3", "OUTK 7, 3", "OUTK 10, port", "OUTK $FF, port", "x: OUTK 5, 15", "OUTK $FF, 15"}},
    {"a STRING of quotes and non-ASCII bytes is written in numbers",
     {"LOAD&RETURN s0, q$", "STRING q$, \"'\xC3\xA9\""},
     {"LDRET s0, 39", "LDRET s0, $C3", "LDRET s0, $A9", ";STRING q$, \"'\xC3\xA9\""}},
    {"an empty STRING leaves the label",
     {"empty: LOAD&RETURN s0, none$ ;nothing", "STRING none$, \"\""},
     {"empty: ;nothing", ";STRING none$, \"\""}},
    {"unknown data names, a table byte beyond 255 and malformed definitions are left to the assembler",
     {"LOAD&RETURN s0, nothing$", "TABLE bad#, [100]", "OUTPUTK bad#, 1", "STRING nodollar, \"x\"",
      "STRING s$, unquoted", "TABLE t#, [1, 2]'x"},
     {"LDRET s0, nothing$", "TABLE bad#, [100]", "OUTK bad#, 1", "STRING nodollar, \"x\"", "STRING s$, unquoted",
      "TABLE t#, [1, 2]'x"}},
    {"a STRING defined twice keeps its first text",
     {"STRING s$, \"a\"", "STRING s$, \"b\"", "LOAD&RETURN s0, s$"},
     {";STRING s$, \"a\"", ";STRING s$, \"b\"", "LDRET s0, 'a'"}},
    {"the time stamp strings",
     {"LOAD&RETURN s0, timestamp$", "OUTPUTK datestamp$, 1"},
     {"LDRET s0, '1'", "LDRET s0, '5'", "LDRET s0, ':'", "LDRET s0, '0'", "LDRET s0, '4'", "LDRET s0, ':'",
      "LDRET s0, '0'", "LDRET s0, '5'", "OUTK '2', 1", "OUTK '1', 1", "OUTK ' ', 1", "OUTK 'D', 1", "OUTK 'e', 1",
      "OUTK 'c', 1", "OUTK ' ', 1", "OUTK '2', 1", "OUTK '0', 1", "OUTK '2', 1", "OUTK '6', 1"}},
    {"local labels belong to the latest global label, also for uses before them",
     {"first: JUMP .loop", ".loop: ADD s0, 1", "  JUMP NZ, .loop", "second: LOAD s0, .loop'upper",
      ".loop: JUMP .loop", "  JUMP first.loop"},
     {"first: JUMP first_loop", "first_loop: ADD s0, 1", "JUMP NZ, first_loop", "second: LOAD s0, second_loop/256",
      "second_loop: JUMP second_loop", "JUMP first_loop"}},
    {"a local label before any global one; a local name that clashes",
     {".x: JUMP .x", "a: JUMP .y", ".y: RETURN", "a_y: RETURN"},
     {"_x: JUMP _x", "a: JUMP a_y_", "a_y_: RET", "a_y: RET"}},
    {"names our identifiers cannot hold, names only Picoblaze 6 reserves",
     {"a&b.c: JUMP a&b.c", "star: JUMP star", "CONSTANT BUILD, 5", "LOAD s0, BUILD", "NAMEREG s1, outk",
      "OUTPUT outk, 1", "defjump: CALL defjump"},
     {"a_b_c: JUMP a_b_c", "star_: JUMP star_", "BUILD_ EQU 5", "LOAD s0, BUILD_", "outk_ EQU s1", "OUT outk_, 1",
      "defjump_: CALL defjump_"}},
    {"case-sensitive names, digits first, defined names spelled like hex",
     {"CONSTANT Led, 1", "CONSTANT LED, 2", "LOAD s0, LED", "1st: JUMP 1st", "NAMEREG s5, ab", "LOAD s0, ab",
      "add: JUMP add", "LOAD s1, cd"},
     {"Led EQU 1", "LED_ EQU 2", "LOAD s0, LED_", "_1st: JUMP _1st", "ab EQU s5", "LOAD s0, ab", "add_: JUMP add_",
      "LOAD s1, $CD"}},
    {"NAMEREG binds anew and gives a register its name back",
     {"NAMEREG s6, x", "LOAD x, 1", "NAMEREG x, s6", "NAMEREG s3, x", "LOAD x, 2"},
     {"x EQU s6", "LOAD x, 1", ";NAMEREG x, s6", "x_ EQU s3", "LOAD x_, 2"}},
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class Kcpsm6Sources : public Kcpsm6Import, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(Kcpsm6Sources, Convert) { EXPECT_EQ(ConvertKcpsm6(GetParam().input, kNow), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Programs, Kcpsm6Sources, ::testing::ValuesIn(kSourceCases));

// A long run of "~" is read in one go, not one call per character.
TEST_F(Kcpsm6Import, ALongRunOfNotsIsNoDeepRecursion) {
  EXPECT_EQ(ConvertKcpsm6({"LOAD s0, " + std::string(1000001, '~') + "0F"}, kNow),
            std::vector<std::string>{"LOAD s0, $F0"});
}

TEST_F(Kcpsm6Import, RenamesAreReportedAsWritten) {
  const std::vector<std::string> source = {"first: JUMP .loop", ".loop: RETURN", "star: RETURN", "NAMEREG s1, vector"};
  const std::vector<KcpsmRename> renames = KcpsmRenames(source, P6);
  ASSERT_EQ(renames.size(), 3u);
  EXPECT_EQ((std::vector<std::string>{renames[0].from, renames[0].to}), (std::vector<std::string>{".loop", "first_loop"}));
  EXPECT_EQ(renames[0].line, 1u);
  EXPECT_EQ((std::vector<std::string>{renames[1].from, renames[1].to}), (std::vector<std::string>{"star", "star_"}));
  EXPECT_EQ((std::vector<std::string>{renames[2].from, renames[2].to}), (std::vector<std::string>{"vector", "vector_"}));
  EXPECT_EQ(renames[2].line, 3u);
  // Picoblaze 3 has no STAR and no VECTOR, and its import knows no local labels.
  EXPECT_THAT(KcpsmRenames(source, TPicoBlazeVariant::pbt3), ::testing::IsEmpty());
}

// Whole programs imported and assembled: the words of the KCPSM6 table.
TEST_F(Kcpsm6Import, ProgramsAssembleToTheKcpsm6Words) {
  const struct {
    const char* name;
    std::vector<std::string> source;
    std::map<int, uint32_t> words;
  } cases[] = {
      {"every instruction form Picoblaze 6 adds, and the indirect forms",
       {"LOAD&RETURN s1, 5A", "OUTPUTK 5A, 3", "TESTCY s1, s2", "TESTCY s1, 5A", "COMPARECY s1, s2",
        "COMPARECY s1, 5A", "STAR s1, s2", "REGBANK B", "REGBANK A", "HWBUILD s1", "JUMP@ (s1, s2)",
        "CALL@ (s1, s2)", "INPUT s1, (s2)", "INPUT s1, s2", "OUTPUT s1, ( s2 )", "FETCH s1, (s2)", "STORE s1, 5A",
        "ADDCY s1, 5A", "SUBCY s1, s2", "RETURNI ENABLE", "ENABLE INTERRUPT", "DISABLE INTERRUPT", "RETURN NC",
        "CALL NC, 123", "JUMP FFF", "INST 2D15A"},
       {{0x00, 0x2115A}, {0x01, 0x2B5A3}, {0x02, 0x0E120}, {0x03, 0x0F15A}, {0x04, 0x1E120}, {0x05, 0x1F15A},
        {0x06, 0x16120}, {0x07, 0x37001}, {0x08, 0x37000}, {0x09, 0x14180}, {0x0A, 0x26120}, {0x0B, 0x24120},
        {0x0C, 0x08120}, {0x0D, 0x08120}, {0x0E, 0x2C120}, {0x0F, 0x0A120}, {0x10, 0x2F15A}, {0x11, 0x1315A},
        {0x12, 0x1A120}, {0x13, 0x29001}, {0x14, 0x28001}, {0x15, 0x28000}, {0x16, 0x3D000}, {0x17, 0x3C123},
        {0x18, 0x22FFF}, {0x19, 0x2D15A}}},
      {"number forms, 'upper and 'lower of a table read with CALL@",
       {"LOAD s0, 0x2c", "LOAD s0, 120'd", "LOAD s0, 1111'b", "LOAD s0, \"A\"", "LOAD s0, ~0F", "LOAD s0, CR",
        "LOAD s0, DCS", "CONSTANT mask, 0F", "LOAD s0, ~mask", "LOAD s4, tab'upper", "LOAD s3, tab'lower",
        "CALL@ (s4, s3)", "ADDRESS 2A5", "tab: LOAD&RETURN s0, 1"},
       {{0x00, 0x0102C}, {0x01, 0x01078}, {0x02, 0x0100F}, {0x03, 0x01041}, {0x04, 0x010F0}, {0x05, 0x0100D},
        {0x06, 0x01090}, {0x07, 0x010F0}, {0x08, 0x01402}, {0x09, 0x013A5}, {0x0A, 0x24430}, {0x2A5, 0x21001}}},
      {"names renamed and register aliases",
       {"NAMEREG sB, star", "CONSTANT Port, 80", "CONSTANT port, 81", "loop: OUTPUT star, Port",
        "OUTPUT star, port", "JUMP loop"},
       {{0, 0x2DB80}, {1, 0x2DB81}, {2, 0x22000}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> imported = ImportKcpsm(c.source, P6, ColumnStops{});
    const testing::AssemblyOutcome outcome = testing::assembleLines(imported, P6);
    EXPECT_THAT(outcome.lineErrors(), ::testing::IsEmpty()) << ::testing::PrintToString(imported);
    EXPECT_EQ(outcome.words, c.words) << ::testing::PrintToString(imported);
  }
}

// STRING, TABLE, local labels and DEFAULT_JUMP together: the full image.
TEST_F(Kcpsm6Import, DefaultJumpFillsTheImageOfAnImportedProgram) {
  const std::vector<std::string> source = {
      "        DEFAULT_JUMP trap",
      "start:  CALL .get",
      "        JUMP start",
      ".get:   LOAD&RETURN s0, hi$",
      "        OUTPUTK t#, 1",
      "trap:   JUMP trap",
      "        TABLE t#, [05, FF]",
      "        STRING hi$, \"Hi\"",
  };
  const std::vector<std::string> imported = ImportKcpsm(source, P6, ColumnStops{});
  ASSERT_EQ(imported.size(), source.size() + 2);  // one more line per expansion
  const testing::AssemblyOutcome outcome = testing::assembleLines(imported, P6);
  ASSERT_THAT(outcome.lineErrors(), ::testing::IsEmpty()) << ::testing::PrintToString(imported);
  std::map<int, uint32_t> expected = {{0, 0x20002}, {1, 0x22000}, {2, 0x21048}, {3, 0x21069},
                                      {4, 0x2B051}, {5, 0x2BFF1}, {6, 0x22006}};
  for (int a = 7; a < 4096; ++a) expected[a] = 0x22006;
  EXPECT_EQ(outcome.words, expected);
}

// The formatted result, exact: the expansion, the commented directive, the renamed local label.
TEST_F(Kcpsm6Import, FormatsTheConvertedText) {
  const std::vector<std::string> source = {
      "CONSTANT star, 2",
      "main: LOAD&RETURN s0, hi$ ; text",
      ".x:   OUTPUTK star, 1",
      "      JUMP .x",
      "STRING hi$, \"ok\"",
  };
  const std::vector<std::string> expected = {
      "star_               EQU       2",
      "main:               LDRET     s0, 'o'             ; text",
      "                    LDRET     s0, 'k'",
      "main_x:             OUTK      star_, 1",
      "                    JUMP      main_x",
      "; STRING hi$, \"ok\"",
  };
  EXPECT_EQ(ImportKcpsm(source, P6, ColumnStops{}), expected);
}

}  // namespace
TEST(Kcpsm6Dialect, FirstLineOnlyKcpsm6Reads) {
  struct Row {
    std::vector<std::string> lines;
    long line;
  } rows[] = {
      {{"start: LOAD s0, 01", "  JUMP start"}, -1},
      {{"; TABLE in a comment", "  LOAD s0, 01 ; OUTPUTK"}, -1},
      {{"  LOAD s0, 01", "  load&return s0, 05"}, 1},
      {{"x: OUTPUTK 05, 1"}, 0},
      {{"", "TABLE spi_conf#, [10, 00, 01, 18]"}, 1},
      {{"  DEFAULT_JUMP start"}, 0},
      {{"  INCLUDE \"lib.psm\""}, 0},
      {{"main: JUMP .next", ".next: RETURN"}, 1},
      {{"  JUMP@ (s1, s0)"}, 0},
      {{"  STRING hi$, \"hi\""}, 0},
  };
  for (const Row& row : rows) EXPECT_EQ(FirstKcpsm6Line(row.lines), row.line) << ::testing::PrintToString(row.lines);
}

}  // namespace tarvik
