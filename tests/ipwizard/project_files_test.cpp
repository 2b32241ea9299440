// The files written from the request: the README names every file of the
// project, and the generated script runs the generated system in GHDL to the
// UART's prompt and echo and the LCD's first line.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/TextFile.h"
#include "ipwizard/engine/Generator.h"
#include "ipwizard_support.h"

namespace ipwizard::testing {
namespace {

// GHDL's memory is capped; a sanitizer build's assembler needs a vast
// address space for its shadow memory and runs without the cap.
#if defined(__SANITIZE_ADDRESS__)
#define IPWIZARD_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IPWIZARD_TEST_ASAN 1
#endif
#endif
#ifdef IPWIZARD_TEST_ASAN
const char* const kMemoryCap = "";
#else
const char* const kMemoryCap = "ulimit -v 4000000; ";
#endif

Request ask(int mask, const std::string& baud, bool jtag = false) {
  Request r;
  r.uart = mask & 1;
  r.lcd = mask & 2;
  r.interrupt = mask & 4;
  r.rom = mask & 8;
  r.jtagLoader = jtag;
  if (r.uart) r.baud = baud;
  r.uartData = "10";
  r.uartStatus = "11";
  r.lcdData = "20";
  r.lcdControl = "21";
  r.interruptPort = "30";
  r.romPort = "40";
  return r;
}

// The names the README's file list gives: the first word of each line of
// its "Files" section.
std::vector<std::string> readmeNames(const std::string& readme) {
  std::vector<std::string> names;
  bool inList = false;
  for (const std::string& line : tarvik::splitLines(readme)) {
    if (line == "Files") inList = true;
    else if (inList && line.rfind("  ", 0) == 0) names.push_back(line.substr(2, line.find(' ', 2) - 2));
    else if (inList && !names.empty()) break;
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ProjectFiles, TheReadmeNamesEveryFileAndTheScriptAnalysesEveryVhdlFile) {
  for (int mask : {0, 1, 6, 15}) {
    for (bool jtag : {false, true}) {
      SCOPED_TRACE("combination " + std::to_string(mask) + (jtag ? " with the JTAG loader" : ""));
      ProjectDir dir("ipw_files");
      const Request r = ask(mask, "9600", jtag);
      ASSERT_TRUE(generate(dir.system(), dir.project(), r).ok);
      EXPECT_EQ(readmeNames(dir.projectFile("README.txt")), dir.projectNames());
      const std::string script = dir.projectFile("simulate.sh");
      EXPECT_EQ(script.rfind("#!/bin/sh\n", 0), 0u);
      EXPECT_EQ(script.find('\r'), std::string::npos);
      EXPECT_NE(fs::status(dir.project() / "simulate.sh").permissions() & fs::perms::owner_exec, fs::perms::none);
      // Every design file, in an order where each comes after what it uses.
      std::string analysed;
      for (const std::string& name : analysisOrder(r)) analysed += " " + name;
      EXPECT_NE(script.find("-a --std=93 --workdir=sim" + analysed + "\n"), std::string::npos) << script;
      for (const std::string& name : dir.projectNames()) {
        if (name.size() > 4 && name.substr(name.size() - 4) == ".vhd" && name != "embedded_kcpsm3.vhd" &&
            name.rfind("ROM_", 0) != 0) {
          EXPECT_NE(analysed.find(" " + name), std::string::npos) << name;
        }
      }
      // The bench's serial line runs at the design's own bit time.
      const std::string bench = dir.projectFile("system_tb.vhd");
      EXPECT_EQ(bench.find("BIT_TIME") != std::string::npos, r.uart);
      if (r.uart) {
        EXPECT_NE(bench.find("BIT_TIME : time := 2604 * PERIOD;"), std::string::npos);
      }
      EXPECT_NE(bench.find("PERIOD : time := 40000000 fs;"), std::string::npos);
    }
  }
}

// What the script printed that the bench wrote: the UART's text joined,
// and the LCD's texts.
struct Printed {
  std::string uart;
  std::vector<std::string> lcd;
};

Printed printed(const std::string& output) {
  Printed p;
  for (const std::string& line : tarvik::splitLines(output)) {
    if (line.rfind("uart: ", 0) == 0) p.uart += line.substr(6);
    if (line.rfind("lcd: ", 0) == 0) p.lcd.push_back(line.substr(5));
  }
  return p;
}

// A few combinations, each a full GHDL run of a few seconds: every
// peripheral at the fastest and a slow baud rate, each display alone, none,
// at the default 25 MHz and at other clocks (12.5, 20 and 50 MHz).
TEST(ProjectFiles, TheGeneratedScriptRunsToThePromptAndTheLcdText) {
  if (!ghdlInstalled()) GTEST_SKIP() << "ghdl is not installed";
  if (!haveProcessorFile("kcpsm3.vhd") || !haveProcessorFile("ROM_blank.vhd") || !haveProcessorFile("ROM_jtag.vhd"))
    GTEST_SKIP() << "vhdl/ has no kcpsm3.vhd, ROM_blank.vhd and ROM_jtag.vhd yet";
  const fs::path assembler = fs::path(TARVIK_BINARY_DIR) / "cli" / "tarvik-asm";
  ASSERT_TRUE(fs::is_regular_file(assembler)) << assembler;
  struct Row {
    int mask;
    const char* baud;
    bool jtag;
    const char* keys;   // typed, when not the bench's own "A"
    const char* clock;  // "" for the default 25 MHz
  } rows[] = {{15, "57600", false, "Hi", ""},        {15, "4800", true, nullptr, "12500000"},
              {1, "19200", false, "ok", "50000000"}, {3, "9600", false, nullptr, "20000000"},
              {2, "", false, nullptr, ""},           {0, "", false, nullptr, "12500000"}};
  for (const Row& row : rows) {
    Request r = ask(row.mask, row.baud, row.jtag);
    r.clock = row.clock;
    SCOPED_TRACE("combination " + std::to_string(row.mask) + " at " + row.baud + " Bd, clock " + row.clock);
    ProjectDir dir("ipw_simulate");
    ASSERT_TRUE(generate(dir.system(), dir.project(), r).ok);
    std::string output;
    ASSERT_EQ(runIn(dir.project(), std::string(kMemoryCap) + "TARVIK_ASM='" + assembler.string() + "' " + (row.keys ? std::string("KEYS=") + row.keys + " " : "") + "./simulate.sh", output), 0)
        << output;
    const Printed p = printed(output);
    // The prompt, then the echo of the key typed.
    EXPECT_EQ(p.uart, r.uart ? std::string(">") + (row.keys ? row.keys : "A") : "") << output;
    if (r.lcd) {
      ASSERT_FALSE(p.lcd.empty()) << output;
      EXPECT_EQ(p.lcd[0], "Picoblaze 3");
    } else {
      EXPECT_TRUE(p.lcd.empty());
    }
  }
}

// Every combination at two clock rates runs to the UART's prompt and echo
// and the LCD's first line (and, with the ROM block, its text): one test a
// combination, two GHDL runs of a second or two each; with the LCD also at
// a fast clock (50 MHz, or 100 MHz with all four), where the 40 us delay
// needs both its registers.
class EveryCombination : public ::testing::TestWithParam<int> {};

TEST_P(EveryCombination, RunsToThePromptAndTheLcdTextAtTwoClocks) {
  if (!ghdlInstalled()) GTEST_SKIP() << "ghdl is not installed";
  if (!haveProcessorFile("kcpsm3.vhd") || !haveProcessorFile("ROM_blank.vhd"))
    GTEST_SKIP() << "vhdl/ has no kcpsm3.vhd and ROM_blank.vhd yet";
  const fs::path assembler = fs::path(TARVIK_BINARY_DIR) / "cli" / "tarvik-asm";
  ASSERT_TRUE(fs::is_regular_file(assembler)) << assembler;
  std::vector<const char*> clocks = {"25000000", "12500000"};
  if (GetParam() & 2) clocks.push_back(GetParam() == 15 ? "100000000" : "50000000");
  for (const char* clock : clocks) {
    Request r = ask(GetParam(), "57600");
    r.clock = clock;
    SCOPED_TRACE(std::string("clock ") + clock);
    ProjectDir dir("ipw_every");
    ASSERT_TRUE(generate(dir.system(), dir.project(), r).ok);
    std::string output;
    ASSERT_EQ(runIn(dir.project(), std::string(kMemoryCap) + "TARVIK_ASM='" + assembler.string() + "' ./simulate.sh",
                    output),
              0)
        << output;
    const Printed p = printed(output);
    EXPECT_EQ(p.uart, r.uart ? ">A" : "") << output;
    EXPECT_EQ(!p.lcd.empty(), r.lcd) << output;
    if (r.lcd && !p.lcd.empty()) {
      EXPECT_EQ(p.lcd[0], "Picoblaze 3");
    }
    if (r.lcd && r.rom) {
      EXPECT_NE(std::find_if(p.lcd.begin(), p.lcd.end(),
                             [](const std::string& t) { return t.rfind("Hello from the ROM block!", 0) == 0; }),
                p.lcd.end())
          << output;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllSixteen, EveryCombination, ::testing::Range(0, 16));

}  // namespace
}  // namespace ipwizard::testing

namespace ipwizard::testing {
namespace {

bool makeInstalled() { return std::system("command -v make > /dev/null 2>&1") == 0; }

// The vendor's tools in the order `make bit` runs them, with the arguments
// the Makefile gives them and the files each leaves.
struct VendorTool {
  const char* name;
  const char* args;
  std::vector<const char*> writes;
};
const std::vector<VendorTool> kVendorTools = {
    {"xst", "-ifn Spartan.xst -ofn Spartan.syr", {"Spartan.ngc"}},
    {"ngdbuild", "-p xc3s400-4fg320 -uc Spartan.ucf Spartan.ngc Spartan.ngd", {"Spartan.ngd"}},
    {"map", "-p xc3s400-4fg320 -o Spartan_map.ncd Spartan.ngd Spartan.pcf", {"Spartan_map.ncd", "Spartan.pcf"}},
    {"par", "-w Spartan_map.ncd Spartan.ncd Spartan.pcf", {"Spartan.ncd"}},
    {"bitgen", "-w Spartan.ncd Spartan.bit Spartan.pcf", {"Spartan.bit"}},
};

// `make bit` with only the first `present` vendor tools on PATH (scripts
// that log their arguments and leave their files): it stops at the first
// missing one with a message naming it, or writes Spartan.bit; `make -n`
// lists the same commands in that order, and `make clean` leaves the
// project as it was generated.
TEST(ProjectMakefile, BitRunsTheVendorToolsInOrderAndNamesTheFirstMissingOne) {
  if (!makeInstalled()) GTEST_SKIP() << "make is not installed";
  const fs::path assembler = fs::path(TARVIK_BINARY_DIR) / "cli" / "tarvik-asm";
  ASSERT_TRUE(fs::is_regular_file(assembler)) << assembler;
  const Request r = ask(11, "9600");
  for (size_t present = 0; present <= kVendorTools.size(); ++present) {
    SCOPED_TRACE(std::to_string(present) + " of the tools on PATH");
    ProjectDir dir("ipw_make");
    ASSERT_TRUE(generate(dir.system(), dir.project(), r).ok);
    const std::vector<std::string> generated = dir.projectNames();
    const fs::path bin = dir.root() / "bin", log = dir.root() / "tools.log";
    fs::create_directories(bin);
    fs::create_symlink("/bin/rm", bin / "rm");
    for (size_t i = 0; i < present; ++i) {
      std::string script = "#!/bin/sh\necho \"${0##*/} $*\" >> '" + log.string() + "'\n";
      for (const char* file : kVendorTools[i].writes) script += std::string(": > ") + file + "\n";
      spit(bin / kVendorTools[i].name, script);
      fs::permissions(bin / kVendorTools[i].name, fs::perms::owner_all);
    }
    const std::string make = "PATH='" + bin.string() + "' \"$(command -v make)\" TARVIK_ASM='" + assembler.string() + "' ";
    std::string output;
    if (present == 0) {
      ASSERT_EQ(runIn(dir.project(), make + "-n bit", output), 0) << output;
      std::vector<std::string> commands;
      for (const std::string& line : tarvik::splitLines(output)) {
        const std::string word = line.substr(0, line.find(' '));
        if (word == assembler.string()) commands.push_back("tarvik-asm");
        for (const VendorTool& tool : kVendorTools)
          if (line == std::string(tool.name) + " " + tool.args) commands.push_back(tool.name);
      }
      EXPECT_EQ(commands, (std::vector<std::string>{"tarvik-asm", "xst", "ngdbuild", "map", "par", "bitgen"}))
          << output;
      EXPECT_FALSE(fs::exists(dir.project() / "Pico.vhd")) << "make -n ran something";
    }
    const int status = runIn(dir.project(), make + "bit", output);
    std::string logged;
    for (size_t i = 0; i < present; ++i) logged += std::string(kVendorTools[i].name) + " " + kVendorTools[i].args + "\n";
    EXPECT_EQ(fs::exists(log) ? slurp(log) : std::string(), logged);
    if (present < kVendorTools.size()) {
      EXPECT_NE(status, 0);
      const VendorTool& missing = kVendorTools[present];
      EXPECT_NE(output.find(std::string(missing.writes[0]) + " needs " + missing.name +
                            ", which is not on PATH: the vendor's tools for xc3s400-4fg320"),
                std::string::npos)
          << output;
      EXPECT_EQ(output.find("not found"), std::string::npos) << "a shell error:\n" << output;
      EXPECT_FALSE(fs::exists(dir.project() / "Spartan.bit"));
    } else {
      EXPECT_EQ(status, 0) << output;
      EXPECT_TRUE(fs::exists(dir.project() / "Spartan.bit"));
      // The synthesis project names the design's sources in analysis order.
      std::string prj;
      for (const std::string& name : analysisOrder(r))
        if (name != kTestBench) prj += "vhdl work \"" + name + "\"\n";
      EXPECT_EQ(dir.projectFile("Spartan.prj"), prj);
      EXPECT_NE(dir.projectFile("Spartan.xst").find("-top Spartan -p xc3s400-4fg320 "), std::string::npos);
    }
    ASSERT_EQ(runIn(dir.project(), make + "clean", output), 0) << output;
    EXPECT_EQ(dir.projectNames(), generated);
  }
}

// `make sim` is the simulation script's run: the prompt, the echo, the LCD.
TEST(ProjectMakefile, SimRunsTheTestBench) {
  if (!makeInstalled()) GTEST_SKIP() << "make is not installed";
  if (!ghdlInstalled()) GTEST_SKIP() << "ghdl is not installed";
  if (!haveProcessorFile("kcpsm3.vhd") || !haveProcessorFile("ROM_blank.vhd"))
    GTEST_SKIP() << "vhdl/ has no kcpsm3.vhd and ROM_blank.vhd yet";
  const fs::path assembler = fs::path(TARVIK_BINARY_DIR) / "cli" / "tarvik-asm";
  ProjectDir dir("ipw_make_sim");
  ASSERT_TRUE(generate(dir.system(), dir.project(), ask(3, "57600")).ok);
  std::string output;
  ASSERT_EQ(runIn(dir.project(), std::string(kMemoryCap) + "make sim TARVIK_ASM='" + assembler.string() + "'", output), 0)
      << output;
  const Printed p = printed(output);
  EXPECT_EQ(p.uart, ">A") << output;
  ASSERT_FALSE(p.lcd.empty()) << output;
  EXPECT_EQ(p.lcd[0], "Picoblaze 3");
}

}  // namespace
}  // namespace ipwizard::testing
