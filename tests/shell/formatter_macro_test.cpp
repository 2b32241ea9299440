// The formatter over macros and conditional assembly: bodies laid out like
// other code, parameters and local names as written, the words of blocks in
// the mnemonic column, and a use of a macro like an instruction.
#include "shell/Formatter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assemble_support.h"
#include "base/TextInput.h"

namespace tarvik {
namespace {

std::vector<std::string> readLines(const std::string& name) {
  std::vector<std::string> lines;
  std::string error;
  EXPECT_TRUE(readTextLines(TARVIK_SOURCE_DIR "/tests/shell/golden/" + name, lines, error)) << error;
  return lines;
}

TEST(FormatMacros, GoldenLayoutThatAssemblesToTheSameWords) {
  const std::vector<std::string> source = readLines("macros.psm");
  const std::vector<std::string> expected = readLines("macros.formatted.psm");
  ASSERT_FALSE(source.empty());
  const std::vector<std::string> formatted = Format(source, TPicoBlazeVariant::pbt3, ColumnStops{});
  ASSERT_EQ(formatted.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(formatted[i], expected[i]) << "line " << i + 1;
  EXPECT_EQ(Format(formatted, TPicoBlazeVariant::pbt3, ColumnStops{}), formatted);  // stable
  const testing::AssemblyOutcome before = testing::assembleLines(source, TPicoBlazeVariant::pbt3);
  const testing::AssemblyOutcome after = testing::assembleLines(formatted, TPicoBlazeVariant::pbt3);
  ASSERT_TRUE(before.ok);
  ASSERT_TRUE(after.ok);
  EXPECT_EQ(after.words, before.words);
  EXPECT_EQ(after.lines, before.lines);
}

// Without a definition in the text the words stay names, a use of no macro
// keeps its place, and a parameter is written as it is only in its own
// macro: "c" elsewhere is the condition C.
TEST(FormatMacros, OnlyWhatTheTextDefinesIsAMacro) {
  const std::vector<std::string> lines = {"endm EQU 1",       "put MACRO c",    "  JUMP c, 0", "  ENDM",
                                          "  JUMP c, 0",      "other 1, 2",     "endm: RET",   "IF: put 1",
                                          "put EQU 3"};
  const std::vector<std::string> formatted = Format(lines, TPicoBlazeVariant::pbt3, ColumnStops{});
  const std::vector<std::string> expected = {
      "endm                EQU       1",
      "put                 MACRO     c",
      "                    JUMP      c, 0",
      "                    ENDM",
      "                    JUMP      C, 0",
      "other 1, 2",
      "endm:               RET       ",  // a mnemonic keeps its operand column
      "IF:                 put       1",
      "put                 EQU       3",
  };
  EXPECT_EQ(formatted, expected);
}

}  // namespace
}  // namespace tarvik
