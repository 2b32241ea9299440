// The format text of a port log: what is accepted, what it produces, and that
// every other text is refused instead of reaching the C formatter.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>

#include "devices/OutputFormat.h"

namespace tarvik {
namespace {

TEST(OutputFormat, AppliesOneIntegerDirective) {
  struct Row {
    const char* format;
    int value;
    const char* expected;
  } rows[] = {
      {"$%.2x", 10, "$0A"},  // the default: upper-case digits although the directive is x
      {"$%.2x", 0xFF, "$FF"},
      {"$%.2x", 0x1A5, "$1A5"},
      {"%d", 200, "200"},
      {"%i", 7, "7"},
      {"%u", 255, "255"},
      {"%X", 171, "AB"},
      {"%o", 8, "10"},
      {"%c", 65, "A"},
      {"%5d|", 42, "   42|"},
      {"%-5d|", 42, "42   |"},
      {"%05d", 42, "00042"},
      {"%+d", 42, "+42"},
      {"% d", 42, " 42"},
      {"%#x", 255, "0XFF"},
      {"%#o", 8, "010"},
      {"%6.3X", 10, "   00A"},
      {"%.0d", 0, ""},
      // Parts the C formatter leaves undefined for the conversion change nothing.
      {"%#d", 5, "5"},
      {"%#i", -5, "-5"},
      {"%#u", 7, "7"},
      {"%#c", 68, "D"},
      {"%05c|", 65, "    A|"},
      {"%.3c", 66, "B"},
      {"%-4.0c|", 67, "C   |"},
      {"%#06.3d", 9, "   009"},
      {"100%% %d", 3, "100% 3"},
      {"%d%%", 50, "50%"},
      {"%%%%%d%%%%", 1, "%%1%%"},
      {"value=%d;", -1, "value=-1;"},
      {"%999d", 1, nullptr},  // checked separately below: 998 blanks then "1"
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    std::optional<std::string> out = applyOutputFormat(row.format, row.value);
    ASSERT_TRUE(out.has_value());
    if (row.expected) {
      EXPECT_EQ(*out, row.expected);
    } else {
      EXPECT_EQ(*out, std::string(998, ' ') + "1");
    }
    EXPECT_TRUE(isValidOutputFormat(row.format));
  }
}

TEST(OutputFormat, RefusesEverythingElse) {
  const char* bad[] = {
      "",          // no directive at all
      "value",     // text only
      "%%",        // only a literal percent sign
      "%d %d",     // two directives: the second would read a missing argument
      "%d%x",
      "%s",        // a string directive would read the value as a pointer
      "%n",        // writes through the argument
      "%p", "%f", "%e", "%g", "%a",
      "%ld", "%hd", "%hhx", "%lld", "%zd", "%jd",  // length modifiers
      "%*d", "%.*d",                               // width from an argument
      "%1$d", "%0:d",                              // argument indexes
      "%",         // lone percent at the end
      "abc%",
      "%5", "%.2", "%-",
      "%1000d",    // width above three digits
      "%.1000d",   // precision above three digits
      "%q",
  };
  for (const char* format : bad) {
    SCOPED_TRACE(format);
    EXPECT_FALSE(applyOutputFormat(format, 10).has_value());
    EXPECT_FALSE(isValidOutputFormat(format));
  }
}

// Every text of up to five characters over an alphabet of directive parts is
// accepted exactly when an independent description of the grammar matches it.
TEST(OutputFormat, AcceptsExactlyTheGrammarOnAllShortTexts) {
  const std::regex grammar(R"(^([^%]|%%)*%[-+ 0#]*[0-9]{0,3}(\.[0-9]{0,3})?[diuxXoc]([^%]|%%)*$)");
  const std::string alphabet = "%dxs.1-l$";
  std::string text;
  int accepted = 0;
  auto visit = [&](auto&& self, size_t length) -> void {
    if (text.size() == length) {
      const bool expected = std::regex_match(text, grammar);
      std::optional<std::string> out = applyOutputFormat(text, 0xAB);
      ASSERT_EQ(out.has_value(), expected) << "'" << text << "'";
      if (out) {
        ++accepted;
        EXPECT_EQ(out->find("%%"), std::string::npos) << "'" << text << "' gave '" << *out << "'";
      }
      return;
    }
    for (char c : alphabet) {
      text.push_back(c);
      self(self, length);
      text.pop_back();
      if (::testing::Test::HasFatalFailure()) return;
    }
  };
  for (size_t length = 0; length <= 5; ++length) visit(visit, length);
  EXPECT_GT(accepted, 1000);  // the alphabet reaches the accepting paths, not only refusals
}

TEST(OutputFormat, MessagesAndHexNumbers) {
  EXPECT_EQ(badFormatMessage("%s", 0x0A), "Bad format specifier \"%s\" at port $0A");
  EXPECT_EQ(badFormatMessage("", 0xFF), "Bad format specifier \"\" at port $FF");
  EXPECT_EQ(hexByte(0), "$00");
  EXPECT_EQ(hexByte(0x5), "$05");
  EXPECT_EQ(hexByte(0xAB), "$AB");
  EXPECT_EQ(hexByte(0x1A5), "$1A5");
  EXPECT_EQ(hexByte(-1), "$FFFFFFFF");
}

}  // namespace
}  // namespace tarvik
