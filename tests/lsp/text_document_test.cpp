// Document text under protocol edits: lines as the client counts them and
// positions in UTF-16 units or UTF-8 bytes.
#include "cli/lsp/TextDocument.h"

#include <gtest/gtest.h>

namespace tarvik::lsp {
namespace {

constexpr auto U16 = PositionEncoding::Utf16;
constexpr auto U8 = PositionEncoding::Utf8;

// "ä" is two bytes and one unit, "€" three bytes and one unit, "𝄞" four
// bytes and two units (a surrogate pair).
const std::string kLine = "a\xC3\xA4" "b\xE2\x82\xAC" "c\xF0\x9D\x84\x9E" "d";

TEST(TextDocument, UnitsAndByteOffsetsAgree) {
  struct Case {
    int bytes;
    int units;
  };
  // Byte offset of each character start and its UTF-16 unit count.
  const Case cases[] = {{0, 0}, {1, 1}, {3, 2}, {4, 3}, {7, 4}, {8, 5}, {12, 7}, {13, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(unitsOf(std::string_view(kLine).substr(0, size_t(c.bytes)), U16), c.units);
    EXPECT_EQ(byteOffsetOf(kLine, c.units, U16), c.bytes);
    EXPECT_EQ(unitsOf(std::string_view(kLine).substr(0, size_t(c.bytes)), U8), c.bytes);
    EXPECT_EQ(byteOffsetOf(kLine, c.bytes, U8), c.bytes);
  }
  // Inside the surrogate pair: the end of the character; past the end: the end.
  EXPECT_EQ(byteOffsetOf(kLine, 6, U16), 12);
  EXPECT_EQ(byteOffsetOf(kLine, 99, U16), 13);
  EXPECT_EQ(byteOffsetOf(kLine, -1, U16), 0);
  // A stray byte counts as one unit, a cut-off character one a byte.
  EXPECT_EQ(unitsOf("\x80x", U16), 2);
  EXPECT_EQ(unitsOf("\xF0\x9D", U16), 2);
}

TEST(TextDocument, LinesEndAtEveryKindOfLineEnd) {
  const TextDocument d("one\r\ntwo\nthree\rfour\n");
  ASSERT_EQ(d.lineCount(), 5);
  EXPECT_EQ(d.lines(), (std::vector<std::string>{"one", "two", "three", "four", ""}));
  EXPECT_EQ(d.line(5), "");
  EXPECT_EQ(d.offsetOf({1, 99}, U16), 8u);  // the end of "two", before its LF
  EXPECT_EQ(d.offsetOf({9, 0}, U16), d.text().size());
}

TEST(TextDocument, EditsLandAtTheirPositions) {
  struct Case {
    const char* name;
    Position start, end;
    std::string newText;
    PositionEncoding encoding;
    std::string result;
  };
  const std::string text = "L1: LOAD s0, 1\r\n" + kLine + "\nend";
  const Case cases[] = {
      {"insert inside a line", {0, 4}, {0, 4}, "  ", U16, "L1:   LOAD s0, 1\r\n" + kLine + "\nend"},
      {"after the surrogate pair", {1, 7}, {1, 8}, "X", U16, "L1: LOAD s0, 1\r\na\xC3\xA4" "b\xE2\x82\xAC" "c\xF0\x9D\x84\x9EX\nend"},
      {"the same place in bytes", {1, 12}, {1, 13}, "X", U8, "L1: LOAD s0, 1\r\na\xC3\xA4" "b\xE2\x82\xAC" "c\xF0\x9D\x84\x9EX\nend"},
      {"joining lines across CR LF", {0, 14}, {1, 0}, " ", U16, "L1: LOAD s0, 1 " + kLine + "\nend"},
      {"splitting a line", {2, 1}, {2, 1}, "\n", U16, "L1: LOAD s0, 1\r\n" + kLine + "\ne\nnd"},
      {"past the end appends", {7, 0}, {7, 3}, "\n!", U16, text + "\n!"},
      {"an end before the start", {0, 4}, {0, 1}, "X", U16, "L1: XLOAD s0, 1\r\n" + kLine + "\nend"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextDocument d(text);
    d.replace(c.start, c.end, c.newText, c.encoding);
    EXPECT_EQ(d.text(), c.result);
    EXPECT_EQ(d.lines(), TextDocument(c.result).lines());
  }
}

TEST(TextDocument, PositionOfAByteColumn) {
  const TextDocument d("x\n" + kLine);
  EXPECT_EQ(d.positionOf(1, 12, U16), (Position{1, 7}));
  EXPECT_EQ(d.positionOf(1, 12, U8), (Position{1, 12}));
  EXPECT_EQ(d.positionOf(1, 500, U16), (Position{1, 8}));
}

}  // namespace
}  // namespace tarvik::lsp
