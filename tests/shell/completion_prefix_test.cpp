// Where completion offers words, for the editor and the language server
// alike: the name being typed before the caret, and nothing inside a
// number, a comment or a quoted text.
#include <gtest/gtest.h>

#include "shell/ProgramIndex.h"

namespace tarvik {
namespace {

TEST(CompletionPrefix, TheNameBeforeTheCaret) {
  struct Case {
    const char* before;
    const char* prefix;
  };
  const Case cases[] = {
      {"  LO", "LO"},
      {"start: JUMP st", "st"},
      {"  LOAD s0, k_1", "k_1"},
      {"_x", "_x"},
      {"  LOAD s0, (a+b", "b"},
      {"  OUT s0, 'x', po", "po"},       // after a closed quote
      {"  TEXT \"a;b\", na", "na"},      // a ";" inside a text is no comment
      {"", ""},
      {"  LOAD ", ""},                   // no word yet
      {"  LOAD s0, $A", ""},             // hex number
      {"  LOAD s0, %10", ""},            // binary number
      {"  LOAD s0, 12", ""},             // decimal number
      {"  LOAD s0, 1a", ""},             // a word that starts with a digit
      {"  JUMP x ; LO", ""},             // comment
      {"  LOAD s0, \"LO", ""},           // open text
      {"  LOAD s0, 'L", ""},             // open character
      {"  \xC3\xA4" "bc", ""},           // bytes above 127 belong to no name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    EXPECT_EQ(completionPrefix(c.before), c.prefix);
  }
}

}  // namespace
}  // namespace tarvik
