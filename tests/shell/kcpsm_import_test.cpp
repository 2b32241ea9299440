// KCPSM import: the token split, the line conversion (before formatting),
// the renaming of names over a whole source, and the formatted result.
#include "shell/KcpsmImport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "assemble_support.h"

namespace tarvik {
namespace {

// Checks the conversion of KCPSM source in growing steps: splitting a line into tokens, reading a
// hex number, converting a single line, renaming names across a whole source, and last the
// formatted import. Most tests run a table of inputs and exact expected results. The early steps
// are tested apart from the formatter, so a failure there points to the conversion and not to the
// column layout. The last tests send text through ImportKcpsm, and one group passes that result on
// to the assembler and compares the machine words by address.
TEST(SplitKcpsmLine, Separators) {
  const struct {
    const char* line;
    // Commas, blanks and tabs in a row act as one separator, so "s0 ,3F" and "s0,,3F" both give
    // two operands. A comma at the end is the exception and leaves an empty last token. From the
    // semicolon on, the text stays whole as the last token, semicolon included, even where it
    // holds commas or double blanks.
    std::vector<std::string> tokens;
  } cases[] = {
      {"", {}},
      {"LOAD s0, 3F", {"LOAD", "s0", "3F"}},
      {"LOAD s0 ,3F", {"LOAD", "s0", "3F"}},
      {"LOAD\ts0,\t3F", {"LOAD", "s0", "3F"}},
      {"LOAD s0,", {"LOAD", "s0", ""}},
      {"LOAD s0,,3F", {"LOAD", "s0", "3F"}},
      {"CONSTANT ZERO, 00;note, with comma", {"CONSTANT", "ZERO", "00", ";note, with comma"}},
      {"; a, b  c", {"; a, b  c"}},
      {"RET ;x;y", {"RET", ";x;y"}},
      {"x:LOAD s0, 1", {"x:LOAD", "s0", "1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The label in "x:LOAD s0, 1" stays joined to its mnemonic here, because the split does not
    // look at colons. Cutting the label off happens later, in ConvertKcpsmLine.
    EXPECT_EQ(SplitKcpsmLine(c.line), c.tokens);
  }
}

TEST(ReadKcpsmHex, Values) {
  const struct {
    const char* token;
    // The result is -1 for a token that is not plain hex digits or whose value lies above
    // 7FFFFFFF. The value sets the limit and not the number of digits: the ten digits of
    // "0000000001" give 1, while the eight of "80000000" give -1.
    long long value;
  } cases[] = {
      {"0", 0},          {"0a", 10},        {"0A", 10},          {"FF", 255},
      {"3ff", 1023},     {"0000000001", 1}, {"7FFFFFFF", 0x7FFFFFFF},
      {"80000000", -1},  {"123456789", -1}, {"", -1},            {"0x10", -1},
      {"(s1)", -1},      {"s1", -1},        {"1G", -1},          {"-1", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    // For "3ff" the digits give 3 * 256 + 15 * 16 + 15 = 1023, in either letter case. A prefix, a
    // sign or parentheses make the token a non-number, which lets a caller tell an operand such as
    // "(s1)" from a value.
    EXPECT_EQ(ReadKcpsmHex(c.token), c.value);
  }
}

// One row of the line table. Blanks in the expected text count: a mnemonic that is kept follows a
// blank, as in " LOAD s0 , 1", while a renamed one starts at once, as in "ADDC s0 , 63". Operand
// commas stand between two blanks. The formatter tidies this later, so it is not a fault in the
// table.
struct LineCase {
  const char* input;
  const char* expected;  // the text before formatting
};

// The line conversion on its own (no names collected).
const LineCase kLineCases[] = {
    // Empty and comment lines.
    {"", ""},
    {"   \t ", ""},
    {"  ;  a comment, with a comma  ", ";  a comment, with a comma"},
    // Label with an instruction; a renamed mnemonic follows the label directly.
    {"loop: ADDCY s0, 3F ;carry", "loop:ADDC s0 , 63 ;carry"},
    {"loop:", "loop:"},
    {"loop: ;only a label", "loop: ;only a label"},
    // A label glued to its instruction is split at the colon.
    {"check_operation:COMPARE s2, 01", "check_operation:COMP s2 , 1"},
    {"x:LOAD s0, 01", "x: LOAD s0 , 1"},
    // Every rename.
    {"ADDCY s1, s2", "ADDC s1 , s2"},
    {"SUBCY s1, 01", "SUBC s1 , 1"},
    {"INPUT s0, 20", "IN s0 , 32"},
    {"OUTPUT s0, FF", "OUT s0 , $FF"},
    {"RETURN", "RET"},
    {"RETURN NC", "RET NC"},
    {"RETURNI ENABLE", "RETI ENABLE"},
    {"RETURNI DISABLE", "RETI DISABLE"},
    {"DISABLE INTERRUPT", "DINT INTERRUPT"},
    {"ENABLE INTERRUPT", "EINT INTERRUPT"},
    {"ENABLE INTERRUPT ;on", "EINT INTERRUPT ;on"},
    {"COMPARE s0, 0A", "COMP s0 , 10"},
    // Mnemonics we share are re-joined with single blanks.
    {"JUMP NZ, loop", " JUMP NZ , loop"},
    {"JUMP loop", " JUMP loop"},
    {"SR0 s3", " SR0 s3"},
    {"LOAD s0, s1", " LOAD s0 , s1"},
    // KCPSM keywords in any letter case.
    {"addcy s0, 3f", "ADDC s0 , 63"},
    {"load s0, 3f", " LOAD s0 , 63"},
    {"Jump Nz, next", " JUMP Nz , next"},
    {"input s0, (s1)", "IN s0 , s1"},
    {"constant max, 3f", "max EQU  63"},
    {"address 3ff", " ORG  $3FF"},
    {"enable interrupt", "EINT interrupt"},
    // Numbers: decimal below 100, "$" hex up to the maximum, the rest copied.
    {"LOAD s0, 00", " LOAD s0 , 0"},
    {"LOAD s0, 5", " LOAD s0 , 5"},
    {"LOAD s0, 63", " LOAD s0 , 99"},
    {"LOAD s0, 64", " LOAD s0 , $64"},
    {"LOAD s0, ff", " LOAD s0 , $FF"},
    {"LOAD s0, 100", " LOAD s0 , 100"},
    {"LOAD s0, 80000000", " LOAD s0 , 80000000"},
    {"LOAD s0, name", " LOAD s0 , name"},
    // The code address of JUMP and CALL is KCPSM hex as well, up to 3FF.
    {"JUMP 3FF", " JUMP $3FF"},
    {"JUMP 10", " JUMP 16"},
    {"CALL Z, 3FF", " CALL Z , $3FF"},
    {"JUMP NC, 20", " JUMP NC , 32"},
    {"JUMP 400", " JUMP 400"},
    {"CALL add32", " CALL add32"},
    // Tabs separate like blanks; a space before the comma changes nothing.
    {"LOAD\tsF, 3f", " LOAD sF , 63"},
    {"SUB s4 , s0", " SUB s4 , s0"},
    {"\tENABLE INTERRUPT ", "EINT INTERRUPT"},
    // A comment straight after a value.
    {"LOAD s0, 3f;note", " LOAD s0 , 63 ;note"},
    // A trailing comma leaves an empty last operand.
    {"LOAD s0,", " LOAD s0 , "},
    // CONSTANT.
    {"CONSTANT max, 3F", "max EQU  63"},
    {"CONSTANT ZERO, 00;comment", "ZERO EQU  0;comment"},
    {"CONSTANT big, FF ; top", "big EQU  $FF; top"},
    {"CONSTANT wide, 100", "wide EQU  100"},
    {"CONSTANT x", "x EQU "},
    // NAMEREG; with only two tokens the line is kept for the assembler to report.
    {"NAMEREG s5, count", "count EQU s5"},
    {"NAMEREG sA,\treg_fb_col", "reg_fb_col EQU sA"},
    {"NAMEREG s9, t0;", "t0 EQU s9 ;"},
    {"NAMEREG s5", " NAMEREG s5"},
    {"NAMEREG s5 ;no name", " NAMEREG s5 ;no name"},
    {"NAMEREG s5,", " NAMEREG s5 "},
    // ADDRESS up to 1023.
    {"ADDRESS 20", " ORG  32"},
    {"ADDRESS 3FF", " ORG  $3FF"},
    {"ADDRESS 400", " ORG  400"},
    {"ADDRESS 2B0 ;isr", " ORG  $2B0;isr"},
    // Directives without their operands are kept.
    {"ADDRESS", " ADDRESS"},
    {"CONSTANT", " CONSTANT"},
    {"ENABLE", " ENABLE"},
    // The port and scratch-pad register in parentheses loses them.
    {"INPUT s0, (s1)", "IN s0 , s1"},
    {"OUTPUT s2, (sF)", "OUT s2 , sF"},
    {"FETCH s3, (s7)", " FETCH s3 , s7"},
    {"STORE s0, (store_pointer) ;x", " STORE s0 , store_pointer ;x"},
    {"FETCH s3, 3F", " FETCH s3 , 63"},
    // ... and nowhere else.
    {"LOAD s0, (s1)", " LOAD s0 , (s1)"},
    {"FETCH (s3), s7", " FETCH (s3) , s7"},
    {"INPUT s0, ()", "IN s0 , ()"},
    // Unrecognised lines are re-joined with single blanks.
    {"foo  bar", " foo bar"},
    {"IN s0, 01", " IN s0 , 1"},
};

TEST(ConvertKcpsmLine, Table) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.input);
    // Numbers show the limits best. Hex 63 is 99 and comes out in decimal, hex 64 is 100 and
    // becomes "$64", and hex 100 is 256, above the byte limit FF, so its digits are copied as they
    // stand. JUMP, CALL and ADDRESS have the limit 3FF instead, which is why "JUMP 3FF" gives
    // "$3FF" but "JUMP 400" stays unchanged.
    EXPECT_EQ(ConvertKcpsmLine(c.input), c.expected);
  }
}

// One row of the renaming table, a whole source with its converted lines. Each input line gives
// one output line. A NAMEREG that defines nothing new therefore turns into a comment instead of
// vanishing, and line numbers keep their meaning.
struct SourceCase {
  // Says which rule the row covers; PrintTo shows it when the row fails.
  const char* name;
  std::vector<std::string> input;
  std::vector<std::string> expected;  // before formatting
};

// Names our syntax cannot keep, renamed at the definition and every use.
const SourceCase kSourceCases[] = {
    {"label named like a lower-case mnemonic",
     {"JUMP load", "load: LOAD s0, 01", "JUMP Z, load", "CALL load"},
     {" JUMP load_", "load_: LOAD s0 , 1", " JUMP Z , load_", " CALL load_"}},
    {"label named like an upper-case mnemonic used after a condition",
     {"SUB: SUB s0, 01", "JUMP Z, SUB"},
     {"SUB_: SUB s0 , 1", " JUMP Z , SUB_"}},
    {"label named like a directive",
     {"end: JUMP end"},
     {"end_: JUMP end_"}},
    {"a register alias or constant spelled like hex stays a name as an operand",
     {"NAMEREG s5, ab", "CONSTANT cd, 20", "LOAD s0, ab", "OUTPUT s0, cd", "LOAD s1, ef"},
     {"ab EQU s5", "cd EQU  32", " LOAD s0 , ab", "OUT s0 , cd", " LOAD s1 , $EF"}},
    {"a label spelled like hex stays a label as a jump target",
     {"fe: LOAD s0, 01", "JUMP fe", "CALL NZ, fe"},
     {"fe: LOAD s0 , 1", " JUMP fe", " CALL NZ , fe"}},
    {"mixed-case keyword names clash too",
     {"Load: JUMP Load"},
     {"Load_: JUMP Load_"}},
    {"the new name avoids every name of the source",
     {"end: JUMP end_", "end_: JUMP end"},
     {"end__: JUMP end_", "end_: JUMP end__"}},
    {"names differing in case only: the first spelling keeps its name",
     {"CONSTANT character_a, 61", "CONSTANT character_A, 41", "LOAD s0, character_A",
      "LOAD s1, character_a"},
     {"character_a EQU  97", "character_A_ EQU  65", " LOAD s0 , character_A_", " LOAD s1 , character_a"}},
    {"register aliases named like a mnemonic and a condition; conditions stay",
     {"NAMEREG s6, test", "NAMEREG s4, c", "LOAD c, 00", "COMPARE c, test", "JUMP C, next",
      "RETURN C", "FETCH test, (c)"},
     {"test_ EQU s6", "c_ EQU s4", " LOAD c_ , 0", "COMP c_ , test_", " JUMP C , next", "RET C",
      " FETCH test_ , c_"}},
    {"a second NAMEREG of one alias binds it anew from its line on",
     {"NAMEREG s6, bit_mask", "LOAD bit_mask, 01", "NAMEREG s3, bit_mask", "LOAD bit_mask, 80",
      "SL0 bit_mask"},
     {"bit_mask EQU s6", " LOAD bit_mask , 1", "bit_mask_ EQU s3", " LOAD bit_mask_ , $80",
      " SL0 bit_mask_"}},
    {"an alias renamed by NAMEREG stands for the register's first alias",
     {"NAMEREG s6, count", "NAMEREG count, index ;temporary", "LOAD index, 01", "l: NAMEREG index, s6",
      "ADD s6, 01", "NAMEREG s6, other", "SUB other, count"},
     {"count EQU s6", ";NAMEREG count, index ;temporary", " LOAD count , 1", "l: ;NAMEREG index, s6",
      " ADD s6 , 1", ";NAMEREG s6, other", " SUB count , count"}},
    {"a register named twice directly",
     {"NAMEREG s1, a", "NAMEREG s1, b", "LOAD b, 01"},
     {"a EQU s1", ";NAMEREG s1, b", " LOAD a , 1"}},
    {"a label defined twice is left for the assembler",
     {"x: RETURN", "x: RETURN"},
     {"x:RET", "x:RET"}},
    {"a name beginning with a digit gains a leading underscore",
     {"1char: RETURN", "CALL 1char", "_1char: JUMP Z, 1char"},
     {"_1char_:RET", " CALL _1char_", "_1char: JUMP Z , _1char_"}},
    {"names in comments are not touched",
     {"load: ; load the value", "; load:"},
     {"load_: ; load the value", "; load:"}},
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay beside
// SourceCase. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

// Holds no state of its own. The parameter makes each row a separate test, so one failing row does
// not hide the others and a single row can be run alone.
class ConvertKcpsmTest : public ::testing::TestWithParam<SourceCase> {};

// Names have to be gathered from the whole source before a line is converted, since "JUMP load"
// may stand above the label that makes it "load_". An alias may also stand for another one: after
// "NAMEREG s6, count" and "NAMEREG count, index", the name index still means s6, whose first alias
// is count, so "LOAD index, 01" becomes "LOAD count , 1" and the second NAMEREG is commented out.
TEST_P(ConvertKcpsmTest, RenamesConsistently) {
  EXPECT_EQ(ConvertKcpsm(GetParam().input), GetParam().expected);
}

// The tests are numbered by position in the table, starting with
// Sources/ConvertKcpsmTest.RenamesConsistently/0. A row put in the middle shifts the numbers of
// the rows after it.
INSTANTIATE_TEST_SUITE_P(Sources, ConvertKcpsmTest, ::testing::ValuesIn(kSourceCases));

TEST(KcpsmNames, ReportsEachRename) {
  // Two of the four lines cause a rename. The label load clashes with a mnemonic, and the second
  // NAMEREG gives a to another register. LOAD2 merely begins like a mnemonic and keeps its name,
  // and the first a is free to stay.
  const KcpsmNames names =
      KcpsmNames::Collect({"load: JUMP load", "NAMEREG s1, a", "NAMEREG s2, a", "CONSTANT LOAD2, 01"});
  // Stops the test on a wrong count, because the lines below index into the list.
  ASSERT_EQ(names.renames().size(), 2u);
  // Lines count from 0 in the list, and the entries come in source order.
  EXPECT_EQ(names.renames()[0].line, 0u);
  EXPECT_EQ(names.renames()[0].from, "load");
  EXPECT_EQ(names.renames()[0].to, "load_");
  EXPECT_EQ(names.renames()[1].line, 2u);
  EXPECT_EQ(names.renames()[1].to, "a_");
  // A use before the first binding takes the first one; after it, the one in force.
  EXPECT_EQ(names.resolve("a", 0), "a");
  EXPECT_EQ(names.resolve("a", 1), "a");
  // The new binding holds from its own line on and not from the line after it, so the NAMEREG line
  // itself is already written with the new name.
  EXPECT_EQ(names.resolve("a", 2), "a_");
  // A line number past the end of the source is accepted and gives the last binding.
  EXPECT_EQ(names.resolve("a", 99), "a_");
  // A name that was never collected comes back unchanged, so operands can be passed through
  // without asking first whether they are known.
  EXPECT_EQ(names.resolve("unknown", 0), "unknown");
}

// A register named back and then given the same alias again keeps that alias:
// the second NAMEREG defines nothing new and nothing is reported as renamed.
TEST(KcpsmNames, SameAliasGivenAgainIsNoRename) {
  const KcpsmNames names =
      KcpsmNames::Collect({"NAMEREG s6, x", "NAMEREG x, s6", "NAMEREG s6, x", "NAMEREG s6, y"});
  ASSERT_EQ(names.renames().size(), 1u);
  // Replacing y by x counts as a rename although y clashes with nothing: the register keeps its
  // first alias and y has to be written as x.
  EXPECT_EQ(names.renames()[0].line, 3u);
  EXPECT_EQ(names.renames()[0].from, "y");
  EXPECT_EQ(names.renames()[0].to, "x");
  EXPECT_TRUE(names.dropped(2));
  EXPECT_EQ(names.resolve("x", 2), "x");
}

// The hard cases end to end: imported, they assemble for Picoblaze 3
// without a line error to the words KCPSM3 gives them.
TEST(ImportKcpsm, HardCasesAssembleToTheKcpsm3Words) {
  const struct {
    const char* name;
    std::vector<std::string> source;
    // Expected words by address, holding just the addresses the program fills. In a LOAD with a
    // constant the last two hex digits are the constant and the digit before them is the register:
    // "LOAD index, 02" with index standing for s6 gives 0x00602.
    std::map<int, uint32_t> words;
  } cases[] = {
      {"label named like a mnemonic", {"load: LOAD s0, 01", "JUMP load"}, {{0, 0x00001}, {1, 0x34000}}},
      {"label named like a directive, used before it is defined",
       {"JUMP end", "end: RETURN"}, {{0, 0x34001}, {1, 0x2A000}}},
      {"alias renamed, restored and named again",
       {"NAMEREG s6, count", "NAMEREG count, index", "LOAD index, 02", "NAMEREG index, s6", "ADD s6, 03",
        "NAMEREG s6, other", "SUB other, 04"},
       {{0, 0x00602}, {1, 0x18603}, {2, 0x1C604}}},
      {"one alias given to two registers", {"NAMEREG s6, bit_mask", "NAMEREG s3, bit_mask", "LOAD bit_mask, 80"},
       {{0, 0x00380}}},
      {"names differing in case",
       {"CONSTANT character_a, 61", "CONSTANT character_A, 41", "LOAD s0, character_A", "LOAD s1, character_a"},
       {{0, 0x00041}, {1, 0x00161}}},
      {"register alias named like a condition", {"NAMEREG s4, c", "LOAD c, 00", "JUMP C, 000"},
       {{0, 0x00400}, {1, 0x35800}}},
      {"label beginning with a digit, port register in parentheses", {"1st: INPUT s0, (s1)", "JUMP 1st"},
       {{0, 0x05010}, {1, 0x34000}}},
      {"label glued to the mnemonic", {"x:COMPARE s2, 01", "RETURN"}, {{0, 0x14201}, {1, 0x2A000}}},
      {"names spelled like hex", {"NAMEREG s5, ab", "CONSTANT cd, 20", "LOAD s0, ab", "OUTPUT s0, cd"},
       {{0, 0x01050}, {1, 0x2C020}}},
      {"jump and call addresses written as hex",
       {"JUMP 10", "CALL Z, 3FF", "JUMP NC, 20"}, {{0, 0x34010}, {1, 0x313FF}, {2, 0x35C20}}},
      {"interrupts", {"ENABLE INTERRUPT", "DISABLE INTERRUPT", "RETURNI ENABLE", "RETURNI DISABLE"},
       {{0, 0x3C001}, {1, 0x3C000}, {2, 0x38001}, {3, 0x38000}}},
      {"ADDRESS at the top of memory", {"ADDRESS 3FF", "LOAD s0, FF"}, {{0x3FF, 0x000FF}}},
      {"comment straight after a constant", {"CONSTANT TEN, 0a;c", "load sF, TEN"}, {{0, 0x00F0A}}},
      {"lower-case mnemonics and hex",
       {"addcy s1, 3f", "subcy s1, s2", "compare s1, ff", "output s1, 10", "fetch s1, 3f", "store s1, (s3)"},
       {{0, 0x1A13F}, {1, 0x1F120}, {2, 0x141FF}, {3, 0x2C110}, {4, 0x0613F}, {5, 0x2F130}}},
      {"tabs as separators", {"LOAD\tsF,\t3f", "NAMEREG sA,\treg", "SR0\treg"}, {{0, 0x00F3F}, {1, 0x20A0E}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Import and assembler get the same variant. The import writes registers and checks layout for
    // it, and text made for another one, such as s05, would not fit the words expected here.
    const std::vector<std::string> imported = ImportKcpsm(c.source, TPicoBlazeVariant::pbt3, ColumnStops{});
    const testing::AssemblyOutcome outcome = testing::assembleLines(imported, TPicoBlazeVariant::pbt3);
    // The imported text is added to the message, since the error by itself would not show which
    // converted line caused it. The check does not stop the test, so the words are still compared
    // after an error.
    EXPECT_THAT(outcome.lineErrors(), ::testing::IsEmpty()) << ::testing::PrintToString(imported);
    // The whole map is compared, so a word at an unexpected address fails as much as a wrong or
    // absent one. "ADDRESS 3FF" has to yield a single entry at 0x3FF.
    EXPECT_EQ(outcome.words, c.words) << ::testing::PrintToString(imported);
  }
}

// The import formats what the conversion produced.
TEST(ImportKcpsm, FormatsTheConvertedText) {
  // Mixes leading tabs, blanks, an empty line and a comment without a space after its semicolon,
  // so that the layout of the result cannot come from the input.
  const std::vector<std::string> source = {
      "; program",
      "CONSTANT max, 3F",
      "NAMEREG s5, count",
      "\tADDRESS 3FF",
      "loop: ADDCY count, 0A ;step",
      "      JUMP NZ, loop",
      "",
      "      INPUT s0, (s1)",
  };
  // With the default stops, mnemonics start at column 20, operands at 30 and comments at 50,
  // counted from 0. The loose " , " of the conversion is gone, the comment has gained a blank
  // after its semicolon, and the empty line remains.
  const std::vector<std::string> expected = {
      "; program",
      "max                 EQU       63",
      "count               EQU       s5",
      "                    ORG       $3FF",
      "loop:               ADDC      count, 10           ; step",
      "                    JUMP      NZ, loop",
      "",
      "                    IN        s0, s1",
  };
  EXPECT_EQ(ImportKcpsm(source, TPicoBlazeVariant::pbt3, ColumnStops{}), expected);
}

// The same source gives other register names for another variant: pbtII writes two digits, so s5
// becomes s05 and sA becomes s0A. The alias count is a name and is left alone.
TEST(ImportKcpsm, RegistersFollowTheVariant) {
  const std::vector<std::string> source = {"NAMEREG s5, count", "LOAD s1, sA"};
  EXPECT_EQ(ImportKcpsm(source, TPicoBlazeVariant::pbtII, ColumnStops{}),
            (std::vector<std::string>{"count               EQU       s05",
                                      "                    LOAD      s01, s0A"}));
}

}  // namespace
}  // namespace tarvik
