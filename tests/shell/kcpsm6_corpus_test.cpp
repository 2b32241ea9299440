// Real KCPSM6 programs: each one imports into a source that assembles for
// Picoblaze 6 without a line error, to the whole program memory the KCPSM6
// assembler gives it.
//
// That memory is worked out by the tests' own KCPSM6 reading
// (support/Kcpsm6Reference.h), which first has to give every instruction
// form its word and each program the number of words and the highest
// address that the KCPSM6 assembler gives it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "assemble_support.h"
#include "base/TextFile.h"
#include "shell/Formatter.h"
#include "shell/KcpsmImport.h"
#include "support/Corpus.h"
#include "support/Kcpsm6Reference.h"

namespace tarvik {
namespace {

using testing::assembleLines;
using testing::Kcpsm6Image;
using testing::readKcpsm6;

// Words as five hex digits, addresses as three.
std::string hex(uint32_t value, int digits = 5) {
  std::ostringstream s;
  s << std::hex << std::uppercase << std::setfill('0') << std::setw(digits) << value;
  return s.str();
}

// The words of every instruction form with s1, s2, 5A, 123 and port 3.
TEST(Kcpsm6Reference, EveryInstructionForm) {
  struct Row {
    const char* statement;
    uint32_t word;
  } rows[] = {
      {"LOAD s1, s2", 0x00120},         {"LOAD s1, 5A", 0x0115A},        {"STAR s1, s2", 0x16120},
      {"STAR s1, 5A", 0x1715A},         {"AND s1, s2", 0x02120},         {"AND s1, 5A", 0x0315A},
      {"OR s1, s2", 0x04120},           {"OR s1, 5A", 0x0515A},          {"XOR s1, s2", 0x06120},
      {"XOR s1, 5A", 0x0715A},          {"INPUT s1, (s2)", 0x08120},     {"INPUT s1, 5A", 0x0915A},
      {"FETCH s1, (s2)", 0x0A120},      {"FETCH s1, 5A", 0x0B15A},       {"OUTPUTK 5A, 3", 0x2B5A3},
      {"OUTPUT s1, (s2)", 0x2C120},     {"OUTPUT s1, 5A", 0x2D15A},      {"STORE s1, (s2)", 0x2E120},
      {"STORE s1, 5A", 0x2F15A},        {"TEST s1, s2", 0x0C120},        {"TEST s1, 5A", 0x0D15A},
      {"TESTCY s1, s2", 0x0E120},       {"TESTCY s1, 5A", 0x0F15A},      {"ADD s1, s2", 0x10120},
      {"ADD s1, 5A", 0x1115A},          {"ADDCY s1, s2", 0x12120},       {"ADDCY s1, 5A", 0x1315A},
      {"SUB s1, s2", 0x18120},          {"SUB s1, 5A", 0x1915A},         {"SUBCY s1, s2", 0x1A120},
      {"SUBCY s1, 5A", 0x1B15A},        {"COMPARE s1, s2", 0x1C120},     {"COMPARE s1, 5A", 0x1D15A},
      {"COMPARECY s1, s2", 0x1E120},    {"COMPARECY s1, 5A", 0x1F15A},   {"SLA s1", 0x14100},
      {"RL s1", 0x14102},               {"SLX s1", 0x14104},             {"SL0 s1", 0x14106},
      {"SL1 s1", 0x14107},              {"SRA s1", 0x14108},             {"SRX s1", 0x1410A},
      {"RR s1", 0x1410C},               {"SR0 s1", 0x1410E},             {"SR1 s1", 0x1410F},
      {"HWBUILD s1", 0x14180},          {"JUMP 123", 0x22123},           {"JUMP Z, 123", 0x32123},
      {"JUMP NZ, 123", 0x36123},        {"JUMP C, 123", 0x3A123},        {"JUMP NC, 123", 0x3E123},
      {"JUMP@ (s1, s2)", 0x26120},      {"CALL 123", 0x20123},           {"CALL Z, 123", 0x30123},
      {"CALL NZ, 123", 0x34123},        {"CALL C, 123", 0x38123},        {"CALL NC, 123", 0x3C123},
      {"CALL@ (s1, s2)", 0x24120},      {"RETURN", 0x25000},             {"RETURN Z", 0x31000},
      {"RETURN NZ", 0x35000},           {"RETURN C", 0x39000},           {"RETURN NC", 0x3D000},
      {"LOAD&RETURN s1, 5A", 0x2115A},  {"RETURNI DISABLE", 0x29000},    {"RETURNI ENABLE", 0x29001},
      {"DISABLE INTERRUPT", 0x28000},   {"ENABLE INTERRUPT", 0x28001},   {"REGBANK A", 0x37000},
      {"REGBANK B", 0x37001},
      // Spellings: case, no parentheses on the indirect forms, spaces.
      {"load S1,s2", 0x00120},          {"input s1, s2", 0x08120},       {"output s1,s2", 0x2C120},
      {"fetch s1,( s2 )", 0x0A120},     {"store s1, s2", 0x2E120},       {"call@(s1,s2)", 0x24120},
      {"jump@ ( s1 , s2 )", 0x26120},   {"returni enable", 0x29001},     {"Regbank b", 0x37001},
      {"INST 3FFFF", 0x3FFFF},          {"and sA, Sb", 0x02AB0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.statement);
    const Kcpsm6Image image = readKcpsm6({"  " + std::string(row.statement)});
    EXPECT_THAT(image.problems, ::testing::IsEmpty());
    EXPECT_EQ(image.occupied, (std::set<int>{0}));
    EXPECT_EQ(hex(image.words[0]), hex(row.word));
  }
}

// Operand values in every number form, as LOAD s0 words.
TEST(Kcpsm6Reference, NumberForms) {
  struct Row {
    const char* operand;
    uint32_t value;
  } rows[] = {
      {"3F", 0x3F},      {"a", 0x0A},          {"0", 0x00},       {"0x2c", 0x2C},    {"120'd", 120},
      {"255'd", 0xFF},   {"00001111'b", 0x0F}, {"1'B", 0x01},     {"\"A\"", 0x41},   {"\" \"", 0x20},
      {"\";\"", 0x3B},   {"\",\"", 0x2C},      {"~0F", 0xF0},     {"~five", 0xFA},   {"five", 0x05},
      {"nested", 0xFA},  {"CR", 0x0D},         {"NUL", 0x00},     {"ESC", 0x1B},     {"ST", 0x9C},
      {"far'upper", 0x7}, {"far'lower", 0x21}, {"later", 0x99},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.operand);
    const Kcpsm6Image image = readKcpsm6({
        "CONSTANT five, 5'd",
        "CONSTANT nested, ~five",
        "  LOAD s0, " + std::string(row.operand) + " ; comment",
        "ADDRESS 721",
        "far: RETURN",
        "CONSTANT later, 99",
    });
    EXPECT_THAT(image.problems, ::testing::IsEmpty());
    EXPECT_EQ(hex(image.words[0]), hex(0x01000 | row.value));
  }
}

// Names: local labels under their global label, NAMEREG from its line on,
// strings and tables defined after their use, DEFAULT_JUMP.
TEST(Kcpsm6Reference, NamesAndDirectives) {
  const Kcpsm6Image image = readKcpsm6({
      "first:  LOAD s5, 01",         // 0: 01501
      ".loop:  JUMP .loop",          // 1: 22001
      "second: NAMEREG s5, count",   //
      ".loop:  ADD count, 02",       // 2: 11502
      "        JUMP .loop",          // 3: 22002
      "        JUMP first.loop",     // 4: 22001
      "text:   LOAD&RETURN count, hi$",  // 5, 6: 21548, 21569
      "after:  OUTPUTK bytes#, 3",   // 7, 8: 2B013, 2B0A3
      "        LOAD s0, after'lower", // 9: 01007
      "ADDRESS 00A",
      "        INST 12345",           // 10
      "        DEFAULT_JUMP first",
      "STRING hi$, \"Hi\"",
      "TABLE bytes#, [01, 0A]",
      "label.with&odd_chars: CALL@ (count, s0)",  // 11: 24500
  });
  EXPECT_THAT(image.problems, ::testing::IsEmpty());
  const std::vector<uint32_t> expected = {0x01501, 0x22001, 0x11502, 0x22002, 0x22001, 0x21548,
                                          0x21569, 0x2B013, 0x2B0A3, 0x01007, 0x12345, 0x24500};
  for (size_t a = 0; a < expected.size(); ++a) EXPECT_EQ(hex(image.words[a]), hex(expected[a])) << "address " << a;
  EXPECT_EQ(image.occupied.size(), expected.size());
  EXPECT_EQ(hex(image.words[12]), "22000");
  EXPECT_EQ(hex(image.words[4095]), "22000");
  const std::map<int, int> someLines = {{5, 6}, {6, 6}, {7, 7}, {8, 7}, {10, 10}, {11, 14}};
  for (const auto& [address, line] : someLines) EXPECT_EQ(image.lines.at(address), line) << "address " << address;

  // Without DEFAULT_JUMP the unused words are 0.
  EXPECT_EQ(readKcpsm6({"  RETURN"}).words[1], 0u);
}

// What the reading cannot take is a problem naming its line, never a guess.
TEST(Kcpsm6Reference, UnreadableSourceIsAProblem) {
  const char* rows[] = {
      "  LOAD s0, 100",          // beyond eight bits
      "  LOAD s0, 256'd",        //
      "  LOAD s0, nowhere",      // undefined name
      "  JUMP nowhere",          //
      "  JUMP 1000",             // beyond 4K
      "  OUTPUTK 01, 10",        // port beyond F
      "  ADD s0, (s1)",          // only I/O and the scratch pad go through a register
      "  FROB s0",               // no such instruction
      "  JUMP@ s1, s2",          // the pair needs its parentheses
      "  REGBANK C",             //
      "  LOAD s0",               // operand missing
      "  INCLUDE \"other.psm\"", // not followed here
      "CONSTANT ab, 01",         // a name that reads as a number
      "  STAR renamed, s1",      // STAR's target is named plainly
  };
  for (const char* row : rows) {
    SCOPED_TRACE(row);
    const Kcpsm6Image image = readKcpsm6({"NAMEREG s3, renamed", row});
    ASSERT_EQ(image.problems.size(), 1u) << ::testing::PrintToString(image.problems);
    EXPECT_TRUE(image.problems[0].starts_with("line 2: ")) << image.problems[0];
  }
  // The old name of a renamed register no longer reads; two words at one address.
  EXPECT_THAT(readKcpsm6({"NAMEREG s3, renamed", "  LOAD s3, 01"}).problems,
              ::testing::ElementsAre(::testing::StartsWith("line 2: ")));
  EXPECT_THAT(readKcpsm6({"  RETURN", "ADDRESS 0", "  RETURN"}).problems,
              ::testing::ElementsAre(::testing::StartsWith("line 3: ")));
}

class Kcpsm6Corpus : public ::testing::TestWithParam<testing::Kcpsm6Program> {
 protected:
  void SetUp() override { TARVIK_REQUIRE_KCPSM6_CORPUS(); }

  std::vector<std::string> readSource() {
    const std::string path = testing::kcpsm6CorpusFolder() + "/" + GetParam().file;
    std::vector<std::string> lines;
    std::string error;
    EXPECT_TRUE(readTextLines(path, lines, error)) << path << ": " << error;
    return lines;
  }
};

TEST_P(Kcpsm6Corpus, ReferenceGivesTheKcpsm6WordCountAndTop) {
  const std::vector<std::string> source = readSource();
  ASSERT_FALSE(source.empty());
  const Kcpsm6Image image = readKcpsm6(source);
  EXPECT_THAT(image.problems, ::testing::IsEmpty());
  ASSERT_FALSE(image.occupied.empty());
  EXPECT_EQ(image.occupied.size(), GetParam().words);
  EXPECT_EQ(hex(static_cast<uint32_t>(*image.occupied.rbegin()), 3), hex(static_cast<uint32_t>(GetParam().top), 3));
}

// The import gives a source that assembles for Picoblaze 6 without a line
// error to the whole program memory of the reading above, fill included.
TEST_P(Kcpsm6Corpus, ImportsAndAssemblesToTheWordsOfKcpsm6) {
  const std::vector<std::string> source = readSource();
  ASSERT_FALSE(source.empty());
  const Kcpsm6Image reference = readKcpsm6(source);
  ASSERT_THAT(reference.problems, ::testing::IsEmpty());

  const std::vector<std::string> imported = ImportKcpsm(source, TPicoBlazeVariant::pbt6, ColumnStops{});
  ASSERT_GE(imported.size(), source.size());
  const testing::AssemblyOutcome outcome = assembleLines(imported, TPicoBlazeVariant::pbt6);
  EXPECT_THAT(outcome.lineErrors(), ::testing::IsEmpty());
  EXPECT_TRUE(outcome.ok);
  RecordProperty("instructions", static_cast<int>(reference.occupied.size()));

  auto importedLine = [&](int address) -> std::string {
    auto line = outcome.lines.find(address);
    if (line == outcome.lines.end() || line->second < 1 || line->second > static_cast<int>(imported.size()))
      return "(no line)";
    return "imported line " + std::to_string(line->second) + ": " + imported[static_cast<size_t>(line->second - 1)];
  };
  int mismatches = 0;
  for (int address = 0; address < Kcpsm6Image::kWords; ++address) {
    const uint32_t expected = reference.words[static_cast<size_t>(address)];
    auto it = outcome.words.find(address);
    const uint32_t got = it == outcome.words.end() ? 0 : it->second;
    if (got == expected) continue;
    if (mismatches++ < 10) {
      auto line = reference.lines.find(address);
      ADD_FAILURE() << "address $" << hex(static_cast<uint32_t>(address), 3) << ": expected $" << hex(expected)
                    << ", got " << (it == outcome.words.end() ? "nothing" : "$" + hex(got)) << "\n  source "
                    << (line == reference.lines.end()
                            ? std::string("(unused word)")
                            : "line " + std::to_string(line->second + 1) + ": " + source[static_cast<size_t>(line->second)])
                    << "\n  " << importedLine(address);
    }
  }
  EXPECT_EQ(mismatches, 0) << "words differing from the reading";
}

// The import's result is already in the formatter's layout.
TEST_P(Kcpsm6Corpus, FormattingTheImportChangesNothing) {
  const std::vector<std::string> imported = ImportKcpsm(readSource(), TPicoBlazeVariant::pbt6, ColumnStops{});
  EXPECT_EQ(Format(imported, TPicoBlazeVariant::pbt6, ColumnStops{}), imported);
}

INSTANTIATE_TEST_SUITE_P(Kcpsm6, Kcpsm6Corpus, ::testing::ValuesIn(testing::kKcpsm6Programs),
                         [](const ::testing::TestParamInfo<testing::Kcpsm6Program>& info) {
                           return testing::corpusTestName(info.param.file);
                         });

}  // namespace
}  // namespace tarvik
