// Conditional assembly: which lines IF / ELSEIF / ELSE / ENDIF and IFDEF /
// IFNDEF let through, the errors of their pairing and of names defined only
// below a condition, and the older sources that use these words as names.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "statement_fixture.h"

namespace tarvik {
namespace {

struct Case {
  const char* what;
  std::vector<std::string> lines;
  std::vector<uint32_t> words;          // program memory from address 0
  std::map<int, std::string> failing;   // line index -> its listing
};

// The words from address 0 up to the first address without code.
std::vector<uint32_t> programWords(const testing::StatementFixture& f) {
  std::vector<uint32_t> words;
  for (int a = 0; a < f.debugger->ROMSize(); ++a) {
    const TROMEntry e = f.rom(a);
    if (!e.HasCode) break;
    words.push_back(static_cast<uint32_t>(e.Opcode));
  }
  return words;
}

void check(const Case& c, const std::vector<std::pair<std::string, int32_t>>& defines = {}) {
  SCOPED_TRACE(c.what);
  testing::StatementFixture f(TPicoBlazeVariant::pbt3);
  f.syn.SetDefines(defines);
  const testing::PassTexts t = f.run(c.lines);
  for (size_t i = 0; i < c.lines.size(); ++i) {
    const auto it = c.failing.find(static_cast<int>(i));
    if (it != c.failing.end()) {
      EXPECT_EQ(t.listing[i], it->second) << "line " << i << ": " << c.lines[i];
    } else {
      EXPECT_FALSE(!t.listing[i].empty() && t.listing[i][0] == '?') << "line " << i << ": " << c.lines[i] << " -> "
                                                                  << t.listing[i];
    }
  }
  if (c.failing.empty()) {
    EXPECT_EQ(programWords(f), c.words);
  }
}

TEST(ConditionalAssembly, EveryBranch) {
  // One chain with four branches, taken in turn by the value of k (a
  // condition holds when its value is not 0; "/" truncates).
  for (int k = 0; k < 4; ++k) {
    const Case c{"chain", {"k EQU " + std::to_string(k), "IF k / 3", "LOAD s0, 1", "ELSEIF k / 2", "LOAD s0, 2",
                           "ELSEIF k", "LOAD s0, 3", "ELSE", "LOAD s0, 4", "ENDIF", "LOAD s1, 9"},
                 {k == 3 ? 0x00001u : k == 2 ? 0x00002u : k == 1 ? 0x00003u : 0x00004u, 0x00109u}, {}};
    SCOPED_TRACE(k);
    check(c);
  }
  const Case cases[] = {
      {"IF without ELSE, false", {"IF 0", "LOAD s0, 1", "ENDIF", "LOAD s0, 2"}, {0x00002}, {}},
      {"lower case, comments", {"  if 1 ; yes", "LOAD s0, 1", "  else", "LOAD s0, 2", "  endif ; done"}, {0x00001}, {}},
      {"a taken branch ends the chain: the later ELSEIF is not evaluated",
       {"IF 1", "LOAD s0, 1", "ELSEIF nowhere", "LOAD s0, 2", "ENDIF"}, {0x00001}, {}},
      {"lines of a branch not taken are not read",
       {"IF 0", "LOAD s99, ((", "here: JUMP nowhere", "ENDIF", "IFDEF here", "LOAD s0, 1", "ENDIF", "LOAD s0, 2"},
       {0x00002}, {}},
      {"IFDEF sees only names above it", {"IFDEF later", "LOAD s0, 1", "ENDIF", "later EQU 1", "LOAD s0, 2"},
       {0x00002}, {}},
      {"labels after a skipped branch keep their addresses",
       {"IF 0", "LOAD s0, 1", "ENDIF", "there: JUMP there"}, {0x34000}, {}},
  };
  for (const Case& c : cases) check(c);
}

TEST(ConditionalAssembly, Nesting) {
  const Case cases[] = {
      {"inner inside a false outer stays out",
       {"IF 0", "IF 1", "LOAD s0, 1", "ELSE", "LOAD s0, 2", "ENDIF", "ELSE", "LOAD s0, 3", "ENDIF"}, {0x00003}, {}},
      {"inner ELSE inside a true outer",
       {"IF 1", "LOAD s0, 1", "IF 0", "LOAD s0, 2", "ELSE", "LOAD s0, 3", "ENDIF", "LOAD s0, 4", "ENDIF"},
       {0x00001, 0x00003, 0x00004}, {}},
      {"IFDEF and IFNDEF nested",
       {"a EQU 1", "IFDEF a", "IFNDEF b", "LOAD s0, 1", "ENDIF", "IFDEF b", "LOAD s0, 2", "ENDIF", "ENDIF"},
       {0x00001}, {}},
  };
  for (const Case& c : cases) check(c);
}

TEST(ConditionalAssembly, DefinesGoBeforeTheFirstLine) {
  const Case withDefine{"-D", {"IFNDEF SPEED", "SPEED EQU 1", "ENDIF", "LOAD s0, SPEED"}, {0x00005}, {}};
  check(withDefine, {{"speed", 5}});
  const Case without{"no -D", {"IFNDEF SPEED", "SPEED EQU 1", "ENDIF", "LOAD s0, SPEED"}, {0x00001}, {}};
  check(without);
  const Case test{"-D in IF", {"IF DEBUG", "LOAD s0, 7", "ENDIF"}, {0x00007}, {}};
  check(test, {{"DEBUG", 1}});
}

TEST(ConditionalAssembly, Errors) {
  const Case cases[] = {
      {"ELSE without IF", {"ELSE", "LOAD s0, 1"}, {}, {{0, "?Nesting"}}},
      {"ENDIF without IF", {"LOAD s0, 1", "ENDIF"}, {}, {{1, "?Nesting"}}},
      {"ELSEIF without IF", {"ELSEIF 1"}, {}, {{0, "?Nesting"}}},
      {"second ELSE", {"IF 1", "ELSE", "ELSE", "ENDIF"}, {}, {{2, "?Nesting"}}},
      {"ELSEIF after ELSE", {"IF 0", "ELSE", "ELSEIF 1", "ENDIF"}, {}, {{2, "?Nesting"}}},
      {"IF without ENDIF", {"LOAD s0, 1", "IF 1", "LOAD s0, 2"}, {}, {{1, "?Nesting"}}},
      {"inner IF without ENDIF", {"IF 1", "IF 0", "ENDIF"}, {}, {{0, "?Nesting"}}},
      {"name defined below", {"IF later", "LOAD s0, 1", "ENDIF", "later EQU 1"}, {}, {{0, "?Later"}}},
      {"label defined below", {"IF there - 1", "ENDIF", "there: JUMP there"}, {}, {{0, "?Later"}}},
      {"ELSEIF with a name defined below", {"IF 0", "ELSEIF later", "ENDIF", "later EQU 0"}, {}, {{1, "?Later"}}},
      {"name never defined", {"IF nowhere", "ENDIF"}, {}, {{0, "?Undefined"}}},
      {"register as condition", {"IF s0", "ENDIF"}, {}, {{0, "?Value"}}},
      {"text after the expression", {"IF 1 2", "ENDIF"}, {}, {{0, "?Syntax"}}},
      {"IFDEF of a number", {"IFDEF 5", "ENDIF"}, {}, {{0, "?Syntax"}}},
  };
  for (const Case& c : cases) check(c);
}

// Sources written before conditional assembly used these words as names.
TEST(ConditionalAssembly, TheWordsStayNamesWhereTheyWereNames) {
  const Case cases[] = {
      {"labels", {"if: LOAD s0, 1", "else: JUMP if", "endif: JUMP else", "ifdef:", "JUMP endif"},
       {0x00001, 0x34000, 0x34001, 0x34002}, {}},
      {"EQU and DSIN names", {"IF EQU 5", "ELSE DSIN $03", "LOAD s0, IF", "IN s1, ELSE"}, {0x00005, 0x04103}, {}},
      {"words inside a longer name", {"IFX EQU 2", "ENDIFFY EQU 3", "LOAD s0, IFX + ENDIFFY"}, {0x00005}, {}},
  };
  for (const Case& c : cases) check(c);
}

}  // namespace
}  // namespace tarvik
