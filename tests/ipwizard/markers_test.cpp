// Each edit finds its place by a marker in its template: lines added to a
// template move the edits with them, and a template whose markers are gone
// or stand twice is refused, naming the file and the marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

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
};

TEST(Markers, ALineAtTheTopOfEveryTemplateGivesTheSameProject) {
  for (int mask : {0, 5, 10, 15}) {
    const Request r = everything(mask, mask == 10);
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

TEST(Markers, MissingOrRepeatedMarkersAreRefusedByFileAndMarker) {
  struct Row {
    const char* name;
    int mask;
    std::function<void(const ProjectDir&)> spoil;
    const char* file;
    std::string message;  // after "<path of file>"
  } rows[] = {
      {"a port field's marker gone", 1,
       [](const ProjectDir& d) { replaceIn(d, "Pico.txt", "uart_data EQU  $", "uart_data EQU $"); }, "Pico.txt",
       ": \"uart_data EQU  $\""},
      {"a port field's marker twice", 1,
       [](const ProjectDir& d) { spit(d.system() / "Pico.txt", d.systemFile("Pico.txt") + "; uart_stat EQU  $3E\r\n"); },
       "Pico.txt", ": \"uart_stat EQU  $\" stands there 2 times"},
      {"a baud constant's marker gone", 1,
       [](const ProjectDir& d) {
         replaceIn(d, "Spartan.txt", "constant UART_BIT_CLKS  : integer := ", "constant UART_BIT_CLKS : integer := ");
       },
       "Spartan.txt", ": \"constant UART_BIT_CLKS  : integer := \""},
      {"the line that ends a range twice", 0,
       [](const ProjectDir& d) {
         spit(d.system() / "Spartan.ucf.txt", d.systemFile("Spartan.ucf.txt") + "# end of the LCD pins\r\n");
       },
       "Spartan.ucf.txt", ": \"# end of the LCD pins\" stands there 2 times"},
      {"a marker gone below the line it follows", 0,
       [](const ProjectDir& d) { replaceIn(d, "Pico.txt", "\r\nrom_copy:", "\r\nrom_copy_all:"); }, "Pico.txt",
       ": \"rom_copy:\" after \"; rom_copy: the ROM block's 32 bytes into the text of the scratch pad.\""},
      {"the JTAG loader's marker gone", 0,
       [](const ProjectDir& d) { replaceIn(d, "Pico.txt", ";       SVF   \"Pico.svf\"", ";       SVF  \"Pico.svf\""); },
       "Pico.txt", ": \";       SVF   \"Pico.svf\"\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProjectDir dir("ipw_marker");
    row.spoil(dir);
    Request r = everything(row.mask, std::string(row.name).find("JTAG") != std::string::npos);
    const Outcome outcome = generate(dir.system(), dir.project(), r);
    EXPECT_FALSE(outcome.ok);
    const bool repeated = row.message.find("stands there") != std::string::npos;
    EXPECT_EQ(outcome.message, std::string("Template marker ") + (repeated ? "repeated" : "not found") + " in " +
                                   (dir.system() / row.file).string() + row.message);
    EXPECT_FALSE(fs::exists(dir.project())) << "something was written";
  }
}

}  // namespace
}  // namespace ipwizard::testing
