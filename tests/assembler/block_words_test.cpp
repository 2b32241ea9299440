// The block words of a line: found where the assembler reads them, with
// their place, and never where it reads a name.
#include "assembler/BlockWords.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "assembler/Conditional.h"

namespace tarvik {
namespace {

TEST(BlockWords, FoundWhereTheAssemblerReadsThemAndAtTheirPlace) {
  struct Case {
    const char* line;
    int column;  // -1: none
    int length;
  };
  const Case cases[] = {
      {"IF x", 0, 2},        {"  elseif x = 1", 2, 6}, {"ELSE", 0, 4},          {"\tENDIF ; end", 1, 5},
      {"IFDEF dbg", 0, 5},   {"IFNDEF dbg", 0, 6},     {"IF(x)", 0, 2},         {"put MACRO a, b", 4, 5},
      {"put macro", 4, 5},   {"  ENDM", 2, 4},         {"EXITM ;", 0, 5},       {"  REPT 4, i", 2, 4},
      {"endr", 0, 4},        {"rept: JUMP rept", -1, 0}, {"REPT(3)", -1, 0},
      // Names, and lines the assembler does not read as blocks.
      {"if: LOAD s0, 1", -1, 0}, {"IF EQU 3", -1, 0},   {"ELSE 5", -1, 0},     {"IF", -1, 0},
      {"ENDIF x", -1, 0},        {"ENDM 1", -1, 0},     {"IFX 1", -1, 0},      {"MACRO", -1, 0},
      {"put MACROS", -1, 0},     {"; IF x", -1, 0},     {"", -1, 0},           {"  LOAD s0, 1", -1, 0},
      {"label: IF x", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    size_t column = 99, length = 99;
    const bool found = blockWordOfLine(c.line, column, length);
    ASSERT_EQ(found, c.column >= 0);
    if (found) {
      EXPECT_EQ(column, static_cast<size_t>(c.column));
      EXPECT_EQ(length, static_cast<size_t>(c.length));
    }
    // The condition words agree with the assembler's own reading.
    std::string word = found ? std::string(c.line).substr(column, length) : std::string();
    for (char& ch : word) ch = static_cast<char>(ch & ~0x20);
    const bool conditionWord =
        found && word != "MACRO" && word != "ENDM" && word != "EXITM" && word != "REPT" && word != "ENDR";
    EXPECT_EQ(isConditionLine(c.line), conditionWord);
  }
}

}  // namespace
}  // namespace tarvik
