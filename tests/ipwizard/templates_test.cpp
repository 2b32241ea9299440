// The template set: the shipped files are what their readable sources
// build, and every offset of the edit table lands on what it is meant for.
#include <gtest/gtest.h>

#include <cctype>

#include "edit_table.h"
#include "ipwizard/tools/TemplateBuilder.h"
#include "ipwizard_support.h"

namespace ipwizard::testing {
namespace {

const fs::path kShipped = fs::path(TARVIK_SOURCE_DIR) / "ipwizard" / "system";

TEST(Templates, TheSourcesBuildTheShippedFiles) {
  const auto built = buildTemplates((fs::path(TARVIK_SOURCE_DIR) / "ipwizard" / "templates").string());
  std::vector<std::string> shipped;
  for (const auto& entry : fs::directory_iterator(kShipped))
    if (entry.path().filename().string()[0] != '.') shipped.push_back(entry.path().filename().string());
  std::sort(shipped.begin(), shipped.end());
  std::vector<std::string> names;
  for (const auto& [name, bytes] : built) names.push_back(name);
  EXPECT_EQ(names, shipped);
  for (const auto& [name, bytes] : built) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(bytes == slurp(kShipped / name)) << "rebuild with: ipwizard-templates ipwizard/templates ipwizard/system";
    EXPECT_EQ(bytes.find('{'), std::string::npos) << "a marker was left in";
  }
}

std::string shipped(const std::string& name) { return slurp(kShipped / name); }

// Bytes from the start of the line holding `at` up to `at`.
std::string linePrefix(const std::string& text, long at) {
  const size_t start = text.rfind('\n', static_cast<size_t>(at) - 1) + 1;  // npos + 1 == 0
  return at == 0 ? std::string() : text.substr(start, static_cast<size_t>(at) - start);
}

bool blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

TEST(Templates, EveryMarkStartsALineAndEveryRangeCoversWholeLines) {
  for (const Peripheral& p : peripherals())
    for (const Edit& e : p.clearedEdits) {
      SCOPED_TRACE(p.name + " " + e.file + " " + std::to_string(e.from) + "-" + std::to_string(e.to));
      const std::string t = shipped(e.file);
      ASSERT_LT(e.to, static_cast<long>(t.size()));
      if (e.what == " ") continue;  // below
      if (e.file == "Spartan.txt" && e.from == 422) {
        // The separator between the UART's last pin and the LCD's pins: it
        // follows the pin on its line and goes with the LCD.
        EXPECT_EQ(t[422], ';');
        EXPECT_NE(linePrefix(t, 422).find("rx"), std::string::npos);
        continue;
      }
      // Only blanks before it on its line: the mark comments the whole line.
      EXPECT_TRUE(blank(linePrefix(t, e.from))) << "line begins " << ::testing::PrintToString(linePrefix(t, e.from));
      const std::string covered = t.substr(static_cast<size_t>(e.from), static_cast<size_t>(e.to - e.from + 1));
      if (e.to - e.from >= 2) {
        // A range ends at a line end and removes code, not only comments.
        EXPECT_EQ(t[static_cast<size_t>(e.to) + 1], '\r');
        EXPECT_NE(covered.find_first_not_of(" -;#\r\n"), std::string::npos);
      } else {
        // A single mark lands on a line that is code, not already a comment.
        const std::string comment = e.file == "Pico.txt" ? ";" : e.file == "Spartan.txt" ? "--" : "#";
        const size_t code = t.find_first_not_of(' ', static_cast<size_t>(e.from));
        EXPECT_NE(t.compare(code, comment.size(), comment), 0) << "already a comment";
        EXPECT_NE(t[code], '\r') << "an empty line";
      }
    }
}

TEST(Templates, TheBlanksUncommentALineOrEndThePortList) {
  // Without a UART the program gets a line that is a comment otherwise.
  const std::string pico = shipped("Pico.txt");
  EXPECT_TRUE(linePrefix(pico, 2082).empty());
  EXPECT_EQ(pico.substr(2082, 2), ";;");
  // Without UART and LCD the last port of the entity loses its separator.
  const std::string spartan = shipped("Spartan.txt");
  EXPECT_EQ(spartan[253], ';');
  EXPECT_EQ(spartan.substr(254, 2), "\r\n");
}

TEST(Templates, PortFieldsAreTwoDigitsAndBaudFieldsFiveBlanks) {
  for (const Peripheral& p : peripherals())
    for (const Edit& e : p.tickedEdits) {
      SCOPED_TRACE(p.name + " " + e.file + " " + std::to_string(e.from) + " " + e.what);
      const std::string t = shipped(e.file);
      const size_t at = static_cast<size_t>(e.from);
      if (e.what.rfind("Edit", 0) == 0) {
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(t[at])) && std::isxdigit(static_cast<unsigned char>(t[at + 1])));
        EXPECT_FALSE(std::isalnum(static_cast<unsigned char>(t[at + 2]))) << "the field is wider";
        EXPECT_EQ(t.substr(at - (e.file == "Pico.txt" ? 1 : 2), e.file == "Pico.txt" ? 1 : 2),
                  e.file == "Pico.txt" ? "$" : "X\"");
      } else {
        EXPECT_EQ(t.substr(at, 5), "     ");
        EXPECT_TRUE(t.substr(at - 3, 3) == ":= " || t.substr(at - 3, 3) == "to ") << t.substr(at - 12, 12);
        EXPECT_TRUE(t[at + 5] == ';' || t[at + 5] == ')' || t[at + 5] == ' ') << "the field is wider";
      }
    }
}

// The builder: offsets, pinned ends, blanks and padding, as a maintainer writes them.
TEST(TemplateBuilder, PlacesMarkersAndPads) {
  struct Row {
    const char* name;
    std::string source, bytes;
  } rows[] = {
      {"plain lines get CR LF", "a\nb\n", "a\r\nb\r\n"},
      {"a line placed by comment lines", "@comment --\nx\n{@10}y\n", "x\r\n-----\r\ny\r\n"},
      {"a later marker pads with blanks", "@comment ;\n{@0}ab{@5}c\n", "ab   c\r\n"},
      {"blanks go at {_}", "@comment ;\n{@0}k{_} = {@6}1\n", "k   = 1\r\n"},
      {"a pinned end", "@comment #\nab\ncd{..9}\n", "ab\r\n#-\r\ncd\r\n"},
      {"a small gap widens the line before", "@comment --\nab\n{@6}c\n", "ab  \r\nc\r\n"},
      {"long padding splits into lines", "@comment ;\n{@100}z\n",
       ";" + std::string(77, '-') + "\r\n;" + std::string(17, '-') + "\r\nz\r\n"},
      {"maintainer notes are left out", "@comment ;\n@# note\nq\n", "q\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(buildTemplate(row.source, "t"), row.bytes);
  }
}

TEST(TemplateBuilder, RefusesWhatItCannotPlace) {
  struct Row {
    const char* name;
    std::string source, message;
  } rows[] = {
      {"text already past the offset", "@comment ;\nabcdef\n{@3}x\n", "t:3: offset 3 is already passed (at 8)"},
      {"a gap too small after a pinned line", "@comment --\nab{..1}\n{@6}c\n",
       "t:3: gap of 2 bytes before offset 6 is too small"},
      {"padding without a comment", "x\n{@9}y\n", "t:2: padding needs an @comment line"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      buildTemplate(row.source, "t");
      ADD_FAILURE() << "no error";
    } catch (const TemplateError& e) {
      EXPECT_EQ(std::string(e.what()), row.message);
    }
  }
}

}  // namespace
}  // namespace ipwizard::testing
