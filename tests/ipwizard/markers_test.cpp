// A template says by its markers where each value goes and which parts
// become comments: lines added to a template move the edits with them, and
// a template whose markers are gone, stand twice, are misspelt or unpaired
// is refused, naming the file and the marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>

#include "ipwizard/engine/Generator.h"
#include "ipwizard_support.h"

namespace ipwizard::testing {
namespace {

Request everything(int mask, bool jtag) {
  Request r;
  r.uart = mask & 1;
  r.lcd = mask & 2;
  r.interrupt = mask & 4;
  r.rom = mask & 8;
  r.jtagLoader = jtag;
  if (r.uart) r.baud = "19200";
  r.uartData = "3f";
  r.uartStatus = "3E";
  r.lcdData = "a0";
  r.lcdControl = "A1";
  r.interruptPort = "7c";
  r.romPort = "0d";
  return r;
}

// Edited template -> the comment line a maintainer might put at its top,
// and the project file it becomes.
struct Edited {
  const char* templ;
  const char* line;
  const char* final;
};
const Edited kEdited[] = {
    {"Spartan.txt", "-- our board, revision 2\r\n", "Spartan.vhd"},
    {"Spartan.ucf.txt", "# our board, revision 2\r\n", "Spartan.ucf"},
    {"Pico.txt", "; our board, revision 2\r\n", "Pico.psm"},
    {"UART_block.txt", "-- our board, revision 2\r\n", "UART_block.vhd"},
    {"UART_Basic_Rx.txt", "-- our board, revision 2\r\n", "UART_Basic_Rx.vhd"},
    {"UART_Basic_Tx.txt", "-- our board, revision 2\r\n", "UART_Basic_Tx.vhd"},
    {"LCD.txt", "-- our board, revision 2\r\n", "LCD.vhd"},
    {"Int_cont.txt", "-- our board, revision 2\r\n", "Int_cont.vhd"},
    {"rom_top.txt", "-- our board, revision 2\r\n", "rom_top.vhd"},
    {"Spartan.ipf", "Our board, revision 2\r\n", "Spartan.ipf"},
};

TEST(Markers, ALineAtTheTopOfEveryTemplateGivesTheSameProject) {
  for (int mask : {0, 5, 10, 15}) {
    Request r = everything(mask, mask == 10);
    if (mask == 15) r.clock = "33333333";  // texts longer than the templates' own
    SCOPED_TRACE("combination " + std::to_string(mask));
    ProjectDir plain("ipw_plain"), moved("ipw_moved");
    for (const Edited& e : kEdited) spit(moved.system() / e.templ, e.line + moved.systemFile(e.templ));
    const Outcome a = generate(plain.system(), plain.project(), r), b = generate(moved.system(), moved.project(), r);
    ASSERT_TRUE(a.ok) << a.message;
    ASSERT_TRUE(b.ok) << b.message;
    ASSERT_EQ(plain.projectNames(), moved.projectNames());
    for (const std::string& name : plain.projectNames()) {
      SCOPED_TRACE(name);
      std::string want = plain.projectFile(name);
      for (const Edited& e : kEdited)
        if (name == e.final) want = e.line + want;
      EXPECT_TRUE(moved.projectFile(name) == want) << "first difference at byte "
                                                   << std::mismatch(want.begin(), want.end(),
                                                                    moved.projectFile(name).begin())
                                                              .first -
                                                          want.begin();
    }
  }
}

// The text of a template with `from` replaced by `to` (which must be there).
void replaceIn(const ProjectDir& d, const char* file, const std::string& from, const std::string& to) {
  std::string text = d.systemFile(file);
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  spit(d.system() / file, text);
}

TEST(Markers, MissingRepeatedOrUnpairedMarkersAreRefusedByFileAndMarker) {
  struct Row {
    const char* name;
    int mask;
    std::function<void(const ProjectDir&)> spoil;
    const char* file;
    std::string message;  // "Template marker <message>" (or "Template field ...") with "@" for the path of file
  } rows[] = {
      {"a port field gone", 1, [](const ProjectDir& d) { replaceIn(d, "Pico.txt", "{{uart_data=10}}", "10"); },
       "Pico.txt", "not found in @: \"{{uart_data=...}}\""},
      {"a port field twice", 1,
       [](const ProjectDir& d) {
         spit(d.system() / "Pico.txt", d.systemFile("Pico.txt") + "; uart_stat EQU  ${{uart_status=11}}\r\n");
       },
       "Pico.txt", "repeated in @: \"{{uart_status=...}}\" stands there 2 times"},
      {"one of a baud constant's two places gone", 1,
       [](const ProjectDir& d) { replaceIn(d, "Spartan.txt", "{{uart_bit_clks=     }}", "2604 "); },
       "Spartan.txt", "not found in @: \"{{uart_bit_clks=...}}\" stands there 1 of 2 times"},
      {"a field of another template", 2,
       [](const ProjectDir& d) { spit(d.system() / "LCD.txt", d.systemFile("LCD.txt") + "-- {{uart_data=10}}\r\n"); },
       "LCD.txt", "not expected in @: \"{{uart_data=...}}\""},
      {"an {{end}} twice", 0,
       [](const ProjectDir& d) { spit(d.system() / "Spartan.ucf.txt", d.systemFile("Spartan.ucf.txt") + "{{end}}\r\n"); },
       "Spartan.ucf.txt", "without a start in @: \"{{end}}\" at line 31"},
      {"a part's start gone", 0,
       [](const ProjectDir& d) { replaceIn(d, "Pico.txt", "{{without rom fill ';'}}rom_copy:", "rom_copy:"); },
       "Pico.txt", ""},
      {"a part's {{end}} gone", 0,
       [](const ProjectDir& d) { replaceIn(d, "Spartan.ucf.txt", "LOC=\"T13\";{{end}}", "LOC=\"T13\";"); },
       "Spartan.ucf.txt", "without its {{end}} in @: \"{{without uart fill '#'}}\" at line 4"},
      {"a misspelt condition", 0,
       [](const ProjectDir& d) { replaceIn(d, "Pico.txt", "{{with jtag fill ' '}}", "{{with jtg fill ' '}}"); },
       "Pico.txt", "unknown in @: \"{{with jtg fill ' '}}\""},
      {"a misspelt field", 8, [](const ProjectDir& d) { replaceIn(d, "rom_top.txt", "{{rom_port=40}}", "{{romport=40}}"); },
       "rom_top.txt", "unknown in @: \"{{romport=40}}\""},
      {"a field narrowed below its value", 1,
       [](const ProjectDir& d) { replaceIn(d, "UART_Basic_Tx.txt", "{{uart_bit_clks=     }}", "{{uart_bit_clks=   }}"); },
       "UART_Basic_Tx.txt", "field too narrow in @: \"{{uart_bit_clks=   }}\" holds 3 characters, 1302 needs 4"},
      {"the clock's text gone", 0, [](const ProjectDir& d) { replaceIn(d, "Spartan.ipf", "{{clock_mhz:25}}", "25"); },
       "Spartan.ipf", "not found in @: \"{{clock_mhz:...}}\""},
      {"a text with a kind that is neither = nor :", 0,
       [](const ProjectDir& d) { replaceIn(d, "Spartan.ucf.txt", "{{clock_ns:40}}", "{{clock_ns 40}}"); },
       "Spartan.ucf.txt", "unknown in @: \"{{clock_ns 40}}\""},
      {"a marker not closed on its line", 4,
       [](const ProjectDir& d) { replaceIn(d, "Int_cont.txt", "{{interrupt_port=30}}", "{{interrupt_port=30}"); },
       "Int_cont.txt", "unfinished in @: \"{{interrupt_port=30}\");\r\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProjectDir dir("ipw_marker");
    row.spoil(dir);
    const Outcome outcome = generate(dir.system(), dir.project(), everything(row.mask, false));
    EXPECT_FALSE(outcome.ok);
    const std::string path = (dir.system() / row.file).string();
    if (row.message.empty()) {
      // The part's {{end}} is then the one without a start.
      EXPECT_EQ(outcome.message.rfind("Template marker without a start in " + path + ": \"{{end}}\" at line ", 0), 0u)
          << outcome.message;
    } else {
      std::string want = std::string(row.message.rfind("field", 0) == 0 ? "Template " : "Template marker ") + row.message;
      want.replace(want.find('@'), 1, path);
      EXPECT_EQ(outcome.message, want);
    }
    EXPECT_FALSE(fs::exists(dir.project())) << "something was written";
  }
}

// A template of the earlier kind, the same text without markers, is
// refused by its first field rather than written with the template's own
// addresses.
TEST(Markers, ATemplateWithoutMarkersIsRefusedByItsFirstField) {
  ProjectDir dir("ipw_old");
  const std::string text = std::regex_replace(dir.systemFile("Pico.txt"), std::regex(R"(\{\{[a-z_]+=([^}]*)\}\}|\{\{[^}]*\}\})"), "$1");
  ASSERT_EQ(text.find("{{"), std::string::npos);
  spit(dir.system() / "Pico.txt", text);
  const Outcome outcome = generate(dir.system(), dir.project(), everything(15, false));
  EXPECT_EQ(outcome.message, "Template marker not found in " + (dir.system() / "Pico.txt").string() +
                                 ": \"{{program_rom=...}}\"");
  EXPECT_FALSE(fs::exists(dir.project()));
}

// The shipped templates: a part that becomes a comment starts its line, and
// one longer than a mark (the "--" or ";" of a line) ends at a line end, so
// a project's lines are whole code or whole comment; only the separators
// that end the port list stand after code. Port fields hold two hex digits
// after X" or $, baud fields five blanks.
TEST(Markers, TheShippedTemplatesPartsAreWholeLinesAndTheirFieldsFit) {
  const std::regex marker(R"(\{\{([^}]*)\}\})");
  for (const Edited& e : kEdited) {
    SCOPED_TRACE(e.templ);
    const std::string text = slurp(fs::path(IPWIZARD_SYSTEM_DIR) / e.templ);
    std::string plain;         // the text without markers, so far
    std::vector<size_t> open;  // where each open part starts in `plain`
    int parts = 0;
    size_t from = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), marker), end; it != end; ++it) {
      const size_t at = static_cast<size_t>(it->position());
      plain += text.substr(from, at - from);
      from = at + static_cast<size_t>(it->length());
      const std::string body = (*it)[1], line = plain.substr(plain.rfind('\n') + 1);  // npos + 1 == 0
      SCOPED_TRACE(body + " after " + ::testing::PrintToString(line));
      const bool separator = line.ends_with("std_logic_vector(7 downto 0)") || line.ends_with("std_logic              ");
      if (body.rfind("with", 0) == 0) {
        ++parts;
        open.push_back(plain.size());
        if (separator)
          EXPECT_EQ(text[from], ';');
        else
          EXPECT_EQ(line.find_first_not_of(' '), std::string::npos) << "a part starts its line";
      } else if (body == "end") {
        ASSERT_FALSE(open.empty());
        const size_t length = plain.size() - open.back();
        open.pop_back();
        if (!separator && length > 2) {
          EXPECT_EQ(text.substr(from, 2), "\r\n") << "a part ends at a line end";
        }
      } else {
        const size_t kind = body.find_first_of("=:");
        ASSERT_NE(kind, std::string::npos);
        const std::string name = body.substr(0, kind), deflt = body.substr(kind + 1);
        // The clock's texts may grow and shrink, and stand before their unit.
        EXPECT_EQ(body[kind] == ':', name.rfind("clock_", 0) == 0);
        if (name == "clock_mhz") {
          EXPECT_EQ(deflt, "25");
          EXPECT_EQ(text.substr(from, 4), " MHz");
        } else if (name == "clock_ns") {
          EXPECT_EQ(deflt, "40");
          EXPECT_EQ(text.substr(from, 3), " ns");
        } else if (name.ends_with("_clks")) {
          EXPECT_EQ(deflt, "     ");
        } else if (name != "program_rom" && name.rfind("lcd_", 0) != 0) {
          EXPECT_TRUE(deflt.size() == 2 && std::isxdigit(static_cast<unsigned char>(deflt[0])) &&
                      std::isxdigit(static_cast<unsigned char>(deflt[1])));
          EXPECT_TRUE(line.ends_with("X\"") || line.ends_with("$")) << line;
        }
        plain += deflt;
      }
    }
    EXPECT_TRUE(open.empty());
    if (e.final == std::string("Spartan.vhd") || e.final == std::string("Pico.psm")) {
      EXPECT_GT(parts, 20);
    }
  }
}

}  // namespace
}  // namespace ipwizard::testing
