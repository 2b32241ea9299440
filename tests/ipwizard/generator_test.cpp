// The generation engine: every combination of peripherals written into a
// scratch project, checked byte for byte against the projects of none and
// of all four peripherals (golden/), then analysed by GHDL and assembled;
// the edge cases; and every bad input refused before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "base/TextFile.h"
#include "ipwizard/engine/Generator.h"
#include "ipwizard_support.h"
#include "support/FileSizeLimit.h"
#include "shell/assemble_support.h"

namespace ipwizard::testing {
namespace {

// Request of combination `mask`: bit 0 UART, 1 LCD, 2 Interrupt, 3 ROM.
// The addresses mix upper and lower case; "3f" is written as typed.
Request combination(int mask, const std::string& baud = "9600") {
  Request r;
  r.uart = mask & 1;
  r.lcd = mask & 2;
  r.interrupt = mask & 4;
  r.rom = mask & 8;
  if (r.uart) r.baud = baud;
  r.uartData = "3f";
  r.uartStatus = "3E";
  r.lcdData = "a0";
  r.lcdControl = "A1";
  r.interruptPort = "7c";
  r.romPort = "0d";
  return r;
}

const char* const kPeripheralNames[] = {"UART", "LCD", "Interrupt", "ROM"};

std::string describe(int mask) {
  std::string text;
  for (int i = 0; i < 4; ++i)
    if (mask & (1 << i)) text += std::string(kPeripheralNames[i]) + " ";
  return text.empty() ? "nothing" : text;
}

// The files of each peripheral, when ticked.
const std::vector<std::vector<std::string>> kPeripheralFiles = {
    {"UART_block.vhd", "UART_Basic_Rx.vhd", "UART_Basic_Tx.vhd"}, {"LCD.vhd"}, {"Int_cont.vhd"}, {"rom_top.vhd", "MEM.COE"}};
// Filled in from a template: the four of every project and the peripherals'.
const std::vector<std::string> kFilled = {"Spartan.vhd",      "Spartan.ucf",       "Pico.psm",     "Spartan.ipf",
                                          "UART_block.vhd",    "UART_Basic_Rx.vhd", "UART_Basic_Tx.vhd", "LCD.vhd",
                                          "Int_cont.vhd",      "rom_top.vhd"};
const std::vector<std::string> kAlways = {"Pico.psm",    "Spartan.vhd",         "Spartan.ucf",   "Spartan.ipf",
                                          "kcpsm3.vhd", "embedded_kcpsm3.vhd", "ROM_blank.vhd", "README.txt",
                                          "simulate.sh", "system_tb.vhd", "Makefile"};
// Written from the request, not from a template (project_files_test.cpp).
const std::vector<std::string> kWritten = {"README.txt", "simulate.sh", "system_tb.vhd", "Makefile"};

std::vector<std::string> expectedNames(const Request& r) {
  std::vector<std::string> names = kAlways;
  const bool ticked[] = {r.uart, r.lcd, r.interrupt, r.rom};
  for (int i = 0; i < 4; ++i)
    if (ticked[i]) names.insert(names.end(), kPeripheralFiles[i].begin(), kPeripheralFiles[i].end());
  std::sort(names.begin(), names.end());
  return names;
}

bool contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The project of `r` (combination(...) at 9600 Bd): the files copied are the
// templates' bytes; what is filled in is, for none or all four peripherals,
// the golden project's bytes, and a peripheral's own file is the same in
// every combination.
void expectProjectMatches(const ProjectDir& dir, const Request& r) {
  EXPECT_EQ(dir.projectNames(), expectedNames(r));
  const bool everything = r.uart && r.lcd && r.interrupt && r.rom, nothing = !r.uart && !r.lcd && !r.interrupt && !r.rom;
  const fs::path golden = fs::path(TARVIK_SOURCE_DIR) / "tests" / "ipwizard" / "golden";
  for (const std::string& name : dir.projectNames()) {
    SCOPED_TRACE(name);
    if (contains(kWritten, name)) continue;
    const std::string got = dir.projectFile(name);
    if (!contains(kFilled, name)) {
      EXPECT_TRUE(got == dir.systemFile(name)) << "copied unchanged";
      continue;
    }
    const bool own = name != "Spartan.vhd" && name != "Spartan.ucf" && name != "Pico.psm" && name != "Spartan.ipf";
    if (!own && !everything && !nothing) continue;  // the GHDL and simulation tests run these
    const std::string want = slurp(golden / (nothing ? "nothing" : "everything") / name);
    if (got == want) continue;
    const size_t at = static_cast<size_t>(std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin());
    ADD_FAILURE() << got.size() << " bytes (golden " << want.size() << "), first wrong byte at " << at << ": got "
                  << ::testing::PrintToString(got.substr(at, 24)) << ", want "
                  << ::testing::PrintToString(want.substr(at, 24));
  }
}

// The pin lines of `net` in the generated constraint file: one at least
// when the peripheral is there, and then each is a line of its own;
// otherwise each lies inside a comment.
void expectPins(const std::string& ucf, const std::string& net, bool present) {
  int active = 0;
  for (size_t at = ucf.find(net); at != std::string::npos; at = ucf.find(net, at + 1)) {
    const size_t lineStart = ucf.rfind('\n', at) + 1;  // npos + 1 == 0
    if (ucf[lineStart] == '#') continue;
    ++active;
    EXPECT_EQ(lineStart, at) << "a pin line after other text at byte " << at;
  }
  if (present)
    EXPECT_GT(active, 0) << net << " is not there";
  else
    EXPECT_EQ(active, 0) << net << " left active";
}

class Combination : public ::testing::TestWithParam<int> {};

TEST_P(Combination, WritesEveryByteOfEveryFile) {
  const int mask = GetParam();
  for (const char* baud : {"9600", "57600"}) {
    const Request r = combination(mask, baud);
    SCOPED_TRACE(describe(mask) + " at " + baud + " Bd");
    ProjectDir dir("ipw_bytes");
    const Outcome outcome = generate(dir.system(), dir.project(), r);
    ASSERT_TRUE(outcome.ok) << outcome.message;
    EXPECT_EQ(outcome.message, "Project written to " + dir.project().string());
    if (r.baud != "57600") expectProjectMatches(dir, r);
    else EXPECT_EQ(dir.projectNames(), expectedNames(r));

    const std::string ucf = dir.projectFile("Spartan.ucf");
    expectPins(ucf, "NET \"tx\"", r.uart);
    expectPins(ucf, "NET \"rx\"", r.uart);
    expectPins(ucf, "NET \"lcd_", r.lcd);
    expectPins(ucf, "NET \"led<", true);
    if (!r.uart) break;  // the baud rate matters only with the UART
  }
}

// The analysis order: each unit after the units it names.
const std::vector<std::string> kAnalysisOrder = {
    "kcpsm3.vhd", "Pico.vhd",     "embedded_kcpsm3.vhd", "UART_Basic_Tx.vhd", "UART_Basic_Rx.vhd",
    "UART_block.vhd", "LCD.vhd", "Int_cont.vhd", "rom_top.vhd", "Spartan.vhd", "system_tb.vhd"};

TEST_P(Combination, ProgramAssemblesAndEveryVhdlFileAnalyses) {
  const int mask = GetParam();
  const Request r = combination(mask);
  SCOPED_TRACE(describe(mask));
  ProjectDir dir("ipw_ghdl");
  ASSERT_TRUE(generate(dir.system(), dir.project(), r).ok);

  // The program names its ROM template relative to the current folder, as
  // when it is assembled in the project folder.
  const fs::path previous = fs::current_path();
  fs::current_path(dir.project());
  const auto outcome = tarvik::testing::assembleLines(tarvik::splitLines(dir.projectFile("Pico.psm")),
                                                      tarvik::TPicoBlazeVariant::pbt3);
  fs::current_path(previous);
  EXPECT_TRUE(outcome.ok);
  EXPECT_TRUE(outcome.lineErrors().empty()) << ::testing::PrintToString(outcome.lineErrors());
  EXPECT_EQ(outcome.words.count(0), 1u) << "no code at the reset address";
  EXPECT_EQ(outcome.words.count(0x3FF), r.interrupt ? 1u : 0u) << "interrupt vector";

  if (!ghdlInstalled()) GTEST_SKIP() << "ghdl is not installed";
  // The program's VHDL directive had the assembler write its ROM, Pico.vhd.
  const bool realCore = haveProcessorFile("kcpsm3.vhd") && haveProcessorFile("ROM_blank.vhd") &&
                        haveProcessorFile("embedded_kcpsm3.vhd");
  if (realCore) {
    EXPECT_TRUE(fs::is_regular_file(dir.project() / "Pico.vhd"));
  } else {
    fs::remove(dir.project() / "Pico.vhd");  // filled from a stand-in
    std::cout << "note: vhdl/ has no kcpsm3.vhd, embedded_kcpsm3.vhd and ROM_blank.vhd yet; the processor and its "
                 "ROM are left out, the rest analyses against its component declarations\n";
  }
  std::string output;
  std::set<std::string> analysed, vhdl;
  for (const std::string& name : kAnalysisOrder) {
    const bool processor = name == "kcpsm3.vhd" || name == "embedded_kcpsm3.vhd" || name == "Pico.vhd";
    if (!fs::exists(dir.project() / name) || (processor && !realCore)) continue;
    EXPECT_EQ(runIn(dir.project(), "ghdl -a --std=93 " + name, output), 0) << name << ":\n" << output;
    analysed.insert(name);
  }
  // Every VHDL file of the project, but the ROM template (its filled-in
  // form is Pico.vhd) and what stands in for the processor files.
  for (const auto& entry : fs::directory_iterator(dir.project())) {
    const std::string name = entry.path().filename().string();
    const bool standIn = !realCore && (name == "kcpsm3.vhd" || name == "embedded_kcpsm3.vhd");
    if (entry.path().extension() == ".vhd" && name != "ROM_blank.vhd" && !standIn) vhdl.insert(name);
  }
  EXPECT_EQ(analysed, vhdl);
  if (realCore) {
    EXPECT_EQ(runIn(dir.project(), "ghdl -e --std=93 Spartan", output), 0) << output;
  }
}

INSTANTIATE_TEST_SUITE_P(AllSixteen, Combination, ::testing::Range(0, 16));

// The whole generated system runs: the program greets on the serial line
// and echoes a key, the LCD shows its first line and the ROM block's text
// with the interrupt count after a button press; with either program ROM.
TEST(GeneratedSystem, RunsInSimulation) {
  if (!ghdlInstalled()) GTEST_SKIP() << "ghdl is not installed";
  if (!haveProcessorFile("kcpsm3.vhd") || !haveProcessorFile("ROM_blank.vhd") || !haveProcessorFile("ROM_jtag.vhd"))
    GTEST_SKIP() << "vhdl/ has no kcpsm3.vhd, ROM_blank.vhd and ROM_jtag.vhd yet";
  for (bool jtagLoader : {false, true}) {
  SCOPED_TRACE(jtagLoader ? "ROM_jtag.vhd" : "ROM_blank.vhd");
  ProjectDir dir("ipw_sim");
  Request r = combination(15, "57600");
  r.uartData = "10";
  r.uartStatus = "11";
  r.jtagLoader = jtagLoader;
  ASSERT_TRUE(generate(dir.system(), dir.project(), r).ok);
  const fs::path previous = fs::current_path();
  fs::current_path(dir.project());
  const auto outcome = tarvik::testing::assembleLines(tarvik::splitLines(dir.projectFile("Pico.psm")),
                                                      tarvik::TPicoBlazeVariant::pbt3);
  fs::current_path(previous);
  ASSERT_TRUE(outcome.ok) << ::testing::PrintToString(outcome.log);
  fs::copy_file(fs::path(TARVIK_SOURCE_DIR) / "tests" / "ipwizard" / "system_tb.vhd", dir.project() / "system_tb.vhd",
                fs::copy_options::overwrite_existing);
  std::string output;
  for (const std::string& name : kAnalysisOrder) {
    if (name == "embedded_kcpsm3.vhd") continue;
    ASSERT_EQ(runIn(dir.project(), "ghdl -a --std=93 " + name, output), 0) << name << output;
  }
  ASSERT_EQ(runIn(dir.project(), "ghdl -a --std=93 system_tb.vhd && ghdl -e --std=93 system_tb", output), 0)
      << output;
  ASSERT_EQ(runIn(dir.project(), "ghdl -r --std=93 system_tb --stop-time=42ms", output), 0) << output;
  std::vector<std::string> reports;
  for (const std::string& line : tarvik::splitLines(output))
    if (auto at = line.find("(report note): "); at != std::string::npos) reports.push_back(line.substr(at + 15));
  auto first = [&](const std::string& text) { return std::find(reports.begin(), reports.end(), text) - reports.begin(); };
  const long n = static_cast<long>(reports.size());
  EXPECT_LT(first("uart 62"), first("uart 65")) << ::testing::PrintToString(reports);  // ">", then the echo of "A"
  EXPECT_LT(first("uart 65"), n);
  EXPECT_LT(first("lcd Picoblaze 3"), n) << ::testing::PrintToString(reports);
  EXPECT_LT(first("lcd Hello from the ROM block!#00"), first("lcd Hello from the ROM block!#01"));
  EXPECT_LT(first("lcd Hello from the ROM block!#01"), n);
  }
}

// Our own "JTAG loader" box: off unless ticked; ticked, the project gets the
// loader ROM and its program names it and asks for the SVF file; the other
// bytes are those of the project without it. A run without it takes the
// loader ROM away again.
TEST(GenerateJtagLoader, TickedTheProgramUsesTheLoaderRomAndWritesTheSvfFile) {
  EXPECT_FALSE(Request{}.jtagLoader);
  ProjectDir plain("ipw_plain"), dir("ipw_jtag");
  Request r = combination(15);
  ASSERT_TRUE(generate(plain.system(), plain.project(), r).ok);
  r.jtagLoader = true;
  const Outcome outcome = generate(dir.system(), dir.project(), r);
  ASSERT_TRUE(outcome.ok) << outcome.message;
  std::vector<std::string> names = expectedNames(r);
  names.push_back("ROM_jtag.vhd");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(dir.projectNames(), names);
  EXPECT_TRUE(dir.projectFile("ROM_jtag.vhd") == dir.systemFile("ROM_jtag.vhd")) << "copied unchanged";

  const std::string before = plain.projectFile("Pico.psm"), after = dir.projectFile("Pico.psm");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(before.substr(274, 51), "        VHDL  \"ROM_blank.vhd\", \"Pico.vhd\", \"Pico\"\r\n");
  EXPECT_EQ(after.substr(274, 51), "        VHDL   \"ROM_jtag.vhd\", \"Pico.vhd\", \"Pico\"\r\n");
  // The last line, the SVF directive.
  const size_t svf = before.size() - 26;
  EXPECT_EQ(before.substr(svf), ";       SVF   \"Pico.svf\"\r\n");
  EXPECT_EQ(after.substr(svf), "        SVF   \"Pico.svf\"\r\n");
  std::string rest = after;
  rest.replace(274, 51, before.substr(274, 51));
  rest[svf] = ';';
  EXPECT_TRUE(rest == before) << "a byte besides the two lines changed";
  for (const char* name : {"Spartan.vhd", "Spartan.ucf", "UART_block.vhd"})
    EXPECT_TRUE(dir.projectFile(name) == plain.projectFile(name)) << name;

  // The program assembles, its ROM written from the loader template.
  const fs::path previous = fs::current_path();
  fs::current_path(dir.project());
  const auto assembled = tarvik::testing::assembleLines(tarvik::splitLines(after), tarvik::TPicoBlazeVariant::pbt3);
  fs::current_path(previous);
  EXPECT_TRUE(assembled.lineErrors().empty()) << ::testing::PrintToString(assembled.lineErrors());
  EXPECT_NE(dir.projectFile("Pico.vhd").find("with a JTAG loader"), std::string::npos);

  r.jtagLoader = false;
  ASSERT_TRUE(generate(dir.system(), dir.project(), r).ok);
  EXPECT_FALSE(fs::exists(dir.project() / "ROM_jtag.vhd"));
  EXPECT_TRUE(dir.projectFile("Pico.psm") == before);
}

TEST(GenerateEdges, TheBlankAtByte253OnlyWithoutUartAndLcd) {
  struct Row {
    int mask;
    bool blank;
  } rows[] = {{0, true}, {2, false}, {1, false}, {3, false}, {4 | 8, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(describe(row.mask));
    ProjectDir dir("ipw_253");
    ASSERT_TRUE(generate(dir.system(), dir.project(), combination(row.mask)).ok);
    const std::string top = dir.projectFile("Spartan.vhd");
    EXPECT_EQ(top.substr(211, 42), "    led : out std_logic_vector(7 downto 0)");
    EXPECT_EQ(top.substr(254, 2), "\r\n");
    EXPECT_EQ(top[253], row.blank ? ' ' : ';');
  }
}

/// The UART constants worked out by hand for the baud rates the tests use.
struct Baud {
  std::string rate, a, b, c;
};
const std::vector<Baud>& bauds() {
  static const std::vector<Baud> table = {{"9600", "2604", "162", "5208"}, {"57600", "434", "27", "868"}};
  return table;
}

TEST(GenerateEdges, UartConstantsAt9600And57600) {
  for (const Baud& baud : bauds()) {
    SCOPED_TRACE(baud.rate);
    ProjectDir dir("ipw_baud");
    ASSERT_TRUE(generate(dir.system(), dir.project(), combination(1, baud.rate)).ok);
    const std::string block = dir.projectFile("UART_block.vhd");
    EXPECT_EQ(block.substr(642, baud.a.size()), baud.a);
    EXPECT_EQ(block.substr(734, baud.b.size()), baud.b);
    EXPECT_EQ(block.substr(772, baud.c.size()), baud.c);
    // A shorter number is padded with blanks to the field's five.
    EXPECT_EQ(block.substr(642 + baud.a.size(), 8 - baud.a.size()), std::string(5 - baud.a.size(), ' ') + ";\r\n");
    EXPECT_EQ(block.substr(734 + baud.b.size(), 6 - baud.b.size()), std::string(5 - baud.b.size(), ' ') + ";");
  }
  EXPECT_EQ(uartConstants(9600).a, 2604);
  EXPECT_EQ(uartConstants(9600).b, 162);
  EXPECT_EQ(uartConstants(9600).c, 5208);
  EXPECT_EQ(uartConstants(57600).a, 434);
  EXPECT_EQ(uartConstants(1200).a, 20833);
}

TEST(GenerateEdges, APortTextIsWrittenAsTypedAtEachOfItsOffsets) {
  ProjectDir dir("ipw_port");
  Request r = combination(4);
  r.interruptPort = "3f";
  ASSERT_TRUE(generate(dir.system(), dir.project(), r).ok);
  EXPECT_EQ(dir.projectFile("Int_cont.vhd").substr(252, 3), "3f\"");
  EXPECT_EQ(dir.projectFile("Spartan.vhd").substr(5369, 3), "3f\"");
  EXPECT_EQ(dir.projectFile("Spartan.vhd").substr(6685, 3), "3f\"");
  EXPECT_EQ(dir.projectFile("Pico.psm").substr(1097, 4), "$3f ");
}

TEST(GenerateEdges, ASecondRunWithFewerPeripheralsRemovesTheirFiles) {
  ProjectDir dir("ipw_rerun");
  ASSERT_TRUE(generate(dir.system(), dir.project(), combination(15)).ok);
  ASSERT_EQ(dir.projectNames(), expectedNames(combination(15)));
  spit(dir.project() / "Pico.vhd", "-- an earlier ROM\n");
  ASSERT_TRUE(generate(dir.system(), dir.project(), combination(2)).ok);
  EXPECT_EQ(dir.projectNames(), expectedNames(combination(2)));  // no UART, interrupt, ROM files, no MEM.COE, no Pico.vhd
  expectProjectMatches(dir, combination(2));
}

TEST(GenerateEdges, AMissingProjectFolderIsCreatedAndTheIdeProgramCopiedWhenThere) {
  ProjectDir dir("ipw_mkdir");
  spit(dir.system() / ideProgramName(), "the IDE");
  const fs::path nested = dir.root() / "deeper" / "projekt";
  ASSERT_TRUE(generate(dir.system(), nested, combination(0)).ok);
  EXPECT_TRUE(fs::is_regular_file(nested / "Spartan.vhd"));
  EXPECT_EQ(slurp(nested / ideProgramName()), "the IDE");
}

// Templates installed read-only (a system-wide or read-only installation):
// the project's files are still the user's to edit, and a second run can
// replace them.
TEST(GenerateEdges, ReadOnlyTemplatesGiveAWritableProject) {
  ProjectDir dir("ipw_readonly");
  for (const auto& entry : fs::directory_iterator(dir.system()))
    fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(generate(dir.system(), dir.project(), combination(15)).ok);
  for (const std::string& name : dir.projectNames())
    EXPECT_NE(fs::status(dir.project() / name).permissions() & fs::perms::owner_write, fs::perms::none) << name;
  const Outcome again = generate(dir.system(), dir.project(), combination(2));
  EXPECT_TRUE(again.ok) << again.message;
  expectProjectMatches(dir, combination(2));
}

TEST(GenerateEdges, FieldsOfPeripheralsNotTickedAreNotChecked) {
  Request r = combination(1);
  r.lcdData = "zz";
  r.lcdControl = r.uartData;  // would repeat an address if the LCD were ticked
  r.interruptPort.clear();
  EXPECT_EQ(checkRequest(r), std::nullopt);
}

// Each bad request is refused with its message, and nothing is written.
TEST(GenerateRefuses, BadFieldsBeforeWritingAnything) {
  struct Row {
    const char* name;
    std::function<void(Request&)> change;
    std::string message;
  } rows[] = {
      {"not hexadecimal", [](Request& r) { r.uartData = "3g"; },
       "UART \"Data port ID\": \"3g\" is not an address of two hexadecimal digits (00 to ff)."},
      {"one digit", [](Request& r) { r.uartStatus = "1"; },
       "UART \"Status port ID\": \"1\" is not an address of two hexadecimal digits (00 to ff)."},
      {"three digits would overwrite the next byte", [](Request& r) { r.lcdControl = "123"; },
       "LCD \"Control port ID\": \"123\" is not an address of two hexadecimal digits (00 to ff)."},
      {"a blank", [](Request& r) { r.romPort = " 4"; },
       "ROM \"Port ID\": \" 4\" is not an address of two hexadecimal digits (00 to ff)."},
      {"empty", [](Request& r) { r.interruptPort.clear(); },
       "Interrupt \"Port ID\": enter the address as two hexadecimal digits (00 to ff)."},
      {"repeated in the other case", [](Request& r) { r.lcdData = "3F"; },
       "LCD \"Data port ID\": address 3F is already used by UART \"Data port ID\"."},
      {"repeated later", [](Request& r) { r.romPort = "7C"; },
       "ROM \"Port ID\": address 7C is already used by Interrupt \"Port ID\"."},
      {"no baud rate", [](Request& r) { r.baud.clear(); },
       "UART \"Baud rate [Bd]\": choose one of the offered baud rates."},
      {"a baud rate not offered", [](Request& r) { r.baud = "115200"; },
       "UART \"Baud rate [Bd]\": 115200 is not one of the offered baud rates."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProjectDir dir("ipw_bad");
    Request r = combination(15);
    row.change(r);
    EXPECT_EQ(checkRequest(r), row.message);
    const Outcome outcome = generate(dir.system(), dir.project(), r);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, row.message);
    EXPECT_FALSE(fs::exists(dir.project())) << "something was written";
  }
}

TEST(GenerateRefuses, MissingOrShortTemplatesByName) {
  struct Row {
    const char* name;
    int mask;
    std::function<void(const ProjectDir&)> spoil;
    std::function<std::string(const ProjectDir&)> message;
  } rows[] = {
      {"no system folder", 0, [](const ProjectDir& d) { fs::remove_all(d.system()); },
       [](const ProjectDir& d) { return "Template folder not found: " + d.system().string(); }},
      {"a ticked peripheral's template", 2, [](const ProjectDir& d) { fs::remove(d.system() / "LCD.txt"); },
       [](const ProjectDir& d) { return "Template not found: " + (d.system() / "LCD.txt").string(); }},
      {"a file copied unchanged", 8, [](const ProjectDir& d) { fs::remove(d.system() / "MEM.COE"); },
       [](const ProjectDir& d) { return "Template not found: " + (d.system() / "MEM.COE").string(); }},
      {"a processor file", 0, [](const ProjectDir& d) { fs::remove(d.system() / "kcpsm3.vhd"); },
       [](const ProjectDir& d) { return "Template not found: " + (d.system() / "kcpsm3.vhd").string(); }},
      {"a template cut off before its last {{end}}", 0,
       [](const ProjectDir& d) {
         const std::string pico = d.systemFile("Pico.txt");
         spit(d.system() / "Pico.txt", pico.substr(0, pico.rfind("{{end}}")));
       },
       [](const ProjectDir& d) {
         const std::string pico = d.systemFile("Pico.txt");
         const auto line = std::count(pico.begin(), pico.begin() + static_cast<long>(pico.rfind("{{with jtag")), '\n') + 1;
         return "Template marker without its {{end}} in " + (d.system() / "Pico.txt").string() +
                ": \"{{with jtag fill ' '}}\" at line " + std::to_string(line);
       }},
      {"a template cut off inside a field", 1,
       [](const ProjectDir& d) {
         const std::string tx = d.systemFile("UART_Basic_Tx.txt");
         spit(d.system() / "UART_Basic_Tx.txt", tx.substr(0, tx.find("{{uart_bit_clks=") + 18));
       },
       [](const ProjectDir& d) {
         return "Template marker unfinished in " + (d.system() / "UART_Basic_Tx.txt").string() +
                ": \"{{uart_bit_clks=  \"";
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProjectDir dir("ipw_tpl");
    row.spoil(dir);
    const Outcome outcome = generate(dir.system(), dir.project(), combination(row.mask));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, row.message(dir));
    EXPECT_FALSE(fs::exists(dir.project())) << "something was written";
  }
}

TEST(GenerateRefuses, AnEarlierProjectStaysAsItWas) {
  ProjectDir dir("ipw_keep");
  ASSERT_TRUE(generate(dir.system(), dir.project(), combination(15)).ok);
  std::vector<std::string> before;
  for (const std::string& name : dir.projectNames()) before.push_back(dir.projectFile(name));
  fs::remove(dir.system() / "rom_top.txt");
  Request bad = combination(15);
  bad.uartData = "xx";
  EXPECT_FALSE(generate(dir.system(), dir.project(), bad).ok);
  EXPECT_FALSE(generate(dir.system(), dir.project(), combination(15)).ok);
  std::vector<std::string> after;
  for (const std::string& name : dir.projectNames()) after.push_back(dir.projectFile(name));
  EXPECT_EQ(dir.projectNames(), expectedNames(combination(15)));
  EXPECT_TRUE(before == after);
}

// Every file of the project by name, with its bytes.
std::map<std::string, std::string> projectFiles(const ProjectDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : dir.projectNames()) files[name] = dir.projectFile(name);
  return files;
}

TEST(GenerateAtomically, AWriteThatFailsPartWayLeavesTheOldProjectWhole) {
  // Files may not grow past a limit (as on a full disk), so a copy fails part
  // way through: the old project is byte for byte as it was, with a file of
  // the user's, and no staging folder or working copy is left anywhere.
  ProjectDir dir("ipw_atomic");
  ASSERT_TRUE(generate(dir.system(), dir.project(), combination(15)).ok);
  spit(dir.project() / "notes.txt", "mine");
  const auto before = projectFiles(dir);
  uintmax_t largest = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(dir.system()))
    largest = std::max(largest, e.file_size());
  {
    tarvik::testing::FileSizeLimit limit(largest / 2);
    ASSERT_TRUE(limit.ok());
    const Outcome outcome = generate(dir.system(), dir.project(), combination(0));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message.find(".staging"), std::string::npos) << outcome.message;
  }
  EXPECT_TRUE(projectFiles(dir) == before);
  std::vector<std::string> beside;
  for (const fs::directory_entry& e : fs::directory_iterator(dir.root())) beside.push_back(e.path().filename().string());
  std::sort(beside.begin(), beside.end());
  EXPECT_EQ(beside, (std::vector<std::string>{"projekt", "system"}));
  // Without the limit the same request replaces it, and the user's file stays.
  ASSERT_TRUE(generate(dir.system(), dir.project(), combination(0)).ok);
  EXPECT_EQ(dir.projectFile("notes.txt"), "mine");
  EXPECT_FALSE(fs::exists(dir.project() / "UART_block.vhd"));
}

TEST(GenerateAtomically, AnEditedProgramIsReplacedOnlyWhenAskedAndKeptAsBak) {
  ProjectDir dir("ipw_edited");
  ASSERT_TRUE(generate(dir.system(), dir.project(), combination(1)).ok);
  const std::string generated = dir.projectFile("Pico.psm");
  // Unchanged: a second generation replaces it without a word, and no .bak.
  Outcome again = generate(dir.system(), dir.project(), combination(3));
  ASSERT_TRUE(again.ok) << again.message;
  EXPECT_FALSE(fs::exists(dir.project() / "Pico.psm.bak"));
  const std::string second = dir.projectFile("Pico.psm");

  spit(dir.project() / "Pico.psm", second + "; my own line\r\n");
  const auto edited = projectFiles(dir);
  Outcome refused = generate(dir.system(), dir.project(), combination(1));
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(refused.programEdited);
  EXPECT_NE(refused.message.find("Pico.psm"), std::string::npos);
  EXPECT_TRUE(projectFiles(dir) == edited);  // nothing written at all

  Outcome forced = generate(dir.system(), dir.project(), combination(1), true);
  ASSERT_TRUE(forced.ok) << forced.message;
  EXPECT_EQ(dir.projectFile("Pico.psm"), generated);
  EXPECT_EQ(dir.projectFile("Pico.psm.bak"), second + "; my own line\r\n");
  // The record follows the new file: the next generation asks nothing.
  EXPECT_TRUE(generate(dir.system(), dir.project(), combination(1)).ok);

  // A Pico.psm that no generation wrote counts as edited too.
  ProjectDir foreign("ipw_foreign");
  fs::create_directories(foreign.project());
  spit(foreign.project() / "Pico.psm", "; written by hand\r\n");
  EXPECT_TRUE(generate(foreign.system(), foreign.project(), combination(0)).programEdited);
  EXPECT_EQ(foreign.projectFile("Pico.psm"), "; written by hand\r\n");
}

TEST(GenerateRefuses, AProjectPathThatIsAFile) {
  ProjectDir dir("ipw_file");
  spit(dir.project(), "not a folder");
  const Outcome outcome = generate(dir.system(), dir.project(), combination(0));
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.message, "Not a folder: " + dir.project().string());
  EXPECT_EQ(slurp(dir.project()), "not a folder");
}

TEST(SystemFolder, TheCurrentFolderFirstThenBesideTheProgram) {
  ScratchDir current("ipw_cur"), program("ipw_prog");
  EXPECT_EQ(findSystemDir(current.path(), program.path()), current.path() / "system");
  fs::create_directory(program.path() / "system");
  EXPECT_EQ(findSystemDir(current.path(), program.path()), program.path() / "system");
  fs::create_directory(current.path() / "system");
  EXPECT_EQ(findSystemDir(current.path(), program.path()), current.path() / "system");
}

}  // namespace
}  // namespace ipwizard::testing
