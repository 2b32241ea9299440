// The "; variant: X" note at the top of a source: which lines count, which
// spellings name a variant, and where the note is written.
#include <gtest/gtest.h>

#include "processor/VariantNote.h"

namespace tarvik {
namespace {

using V = TPicoBlazeVariant;

TEST(VariantNote, FoundInTheCommentsAtTheTopOnly) {
  struct Row {
    const char* what;
    std::vector<std::string> lines;
    V variant;
    int line;
  } rows[] = {
      {"first line", {"; variant: 3", "  LOAD s0, 1"}, V::pbt3, 0},
      {"every name, any case, free blanks", {";variant:cr"}, V::pbtC, 0},
      {"Picoblaze I", {";  Variant :  I \r"}, V::pbtI, 0},
      {"Picoblaze II", {"; variant: II"}, V::pbtII, 0},
      {"Picoblaze 6", {"\t; VARIANT: 6"}, V::pbt6, 0},
      {"below a title and a blank line", {"; Timer example", "", "; variant: I", "  LOAD s0, 1"}, V::pbtI, 2},
      {"the first note counts", {"; variant: II", "; variant: 6"}, V::pbtII, 0},
      {"after the first statement it is only a comment", {"  LOAD s0, 1", "; variant: 6"}, V::none, -1},
      {"a trailing comment is no note", {"  LOAD s0, 1 ; variant: 6"}, V::none, -1},
      {"numbers 1, 2, 4, 5 are not note names", {"; variant: 5", "; variant: 4"}, V::none, -1},
      {"words after the name", {"; variant: 3 or 6"}, V::none, -1},
      {"another key", {"; variants: 3", "; run: 3"}, V::none, -1},
      {"no text", {}, V::none, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const VariantNote note = findVariantNote(row.lines);
    EXPECT_EQ(note.variant, row.variant);
    EXPECT_EQ(note.line, row.line);
  }
}

TEST(VariantNote, WrittenOnTopWhereNoneIsThere) {
  EXPECT_EQ(withVariantNote({"  LOAD s0, 1"}, V::pbtC), (std::vector<std::string>{"; variant: CR", "  LOAD s0, 1"}));
  // A note of any variant stays as written; so does an empty text.
  EXPECT_EQ(withVariantNote({"; title", "; variant: II", "x EQU 1"}, V::pbt6),
            (std::vector<std::string>{"; title", "; variant: II", "x EQU 1"}));
  EXPECT_EQ(withVariantNote({"", "  "}, V::pbt3), (std::vector<std::string>{"", "  "}));
  EXPECT_EQ(withVariantNote({"x EQU 1"}, V::none), (std::vector<std::string>{"x EQU 1"}));
  // Every note written is read back as its variant.
  for (V v : {V::pbtI, V::pbtII, V::pbt3, V::pbtC, V::pbt6})
    EXPECT_EQ(findVariantNote(withVariantNote({"  LOAD s0, 1"}, v)).variant, v);
}

}  // namespace
}  // namespace tarvik
