// The JTAG loader ROM from end to end: a design whose ROM holds one program
// gets another one through the SVF file that tarvik-asm wrote for it. A test
// bench (tests/vhdl/jtag) plays that file through a model of the part's TAP
// controller and boundary-scan primitive, for each family the ROM's generic
// names; the ROM must then hold exactly the words of the program's WORDS
// file, and kcpsm3, started from a reset, must write on its ports what
// tarvik-sim says the program writes. OpenOCD plays the same file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Ghdl.h"
#include "settings/SvfPlayer.h"
#include "support/ScratchDir.h"
#include "support/ToolRun.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using testing::slurp;
using testing::splitAtNewlines;

const fs::path kSourceDir = TARVIK_SOURCE_DIR;

// What the ROM holds when the design is built: it writes a count on port $0E.
const char* kBuiltProgram = R"(        VHDL  "ROM_jtag.vhd", "prog.vhd", "prog"
        DS    $0E
start:  OUT   s0, $0E
        ADD   s0, 1
        JUMP  start
)";

// What is loaded over JTAG: words at both ends of the memory, bits 16 and 17
// set and clear, then a loop of its own.
const char* kLoadedProgram = R"(        SVF   "load.svf"
        WORDS "load.words"
        DS    $01
        DS    $02
        LOAD  s0, $A5
        LOAD  s1, 7
shift:  OUT   s0, $01
        ADD   s0, s0
        SUB   s1, 1
        JUMP  NZ, shift
        CALL  last
        OUT   s1, $02
done:   JUMP  done
        ORG   $3FE
last:   LOAD  s1, $3C
        RET
)";

std::string chain(int dataWidth, int addressWidth) {
  // The target alone; "AddressWidth" holds the data width, "DataWidth" the address width.
  return "[SVF]\nBefore\\Count=0\nTarget\\Chip=XC3S200\nTarget\\IRLength=6\nTarget\\ID=01414093\n"
         "Target\\IDCODE=0009\nTarget\\USER1=0002\nTarget\\AddressWidth=" +
         std::to_string(dataWidth) + "\nTarget\\DataWidth=" + std::to_string(addressWidth) +
         "\nTarget\\AddressFirst=0\nAfter\\Count=0\n";
}

class JtagLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    ghdl_ = testing::findGhdl();
    if (ghdl_.empty() && !verilog()) GTEST_SKIP() << "ghdl is not installed: the JTAG loader is not simulated";
  }
  virtual bool verilog() const { return false; }

  testing::ToolRun tool(const std::string& exe, std::vector<std::string> args) const {
    return testing::runTool(exe, std::move(args), dir_.path(), dir_.file("settings.ini"));
  }

  // The port writes tarvik-sim predicts, as "OUT pp vv".
  std::vector<std::string> predictedWrites() const {
    testing::ToolRun simulated =
        tool(TARVIK_SIM_EXE, {"--variant", "3", "--json", "--trace", "--max-steps", "200", "load.psm"});
    EXPECT_EQ(simulated.status, 0) << simulated.out << simulated.err;
    std::vector<std::string> writes;
    for (const std::string& line : splitAtNewlines(simulated.err))
      if (line.rfind("OUT $", 0) == 0 && line.size() >= 11)
        writes.push_back("OUT " + line.substr(5, 2) + " " + line.substr(9, 2));
    return writes;
  }

  // Builds the design with kBuiltProgram and loads load.svf into it.
  std::vector<std::string> play(const std::string& family, int dataWidth, int addressWidth) const {
    const fs::path bench = kSourceDir / "tests" / "vhdl" / "jtag";
    // The filled-in ROM without a warning, also of those GHDL leaves off by default.
    testing::ToolRun rom = tool(ghdl_, {"-a", "--std=93", "-Wbinding", "-Wspecs", "-Wbody", "-Wunused", "-Wlibrary",
                                        "-Wdelayed-checks", "prog.vhd"});
    EXPECT_EQ(rom.status, 0) << rom.err;
    EXPECT_EQ(rom.out + rom.err, "") << "GHDL warned about the ROM";
    testing::ToolRun analysed = tool(ghdl_, {"-a", "--std=93", (bench / "tap_model.vhd").string(),
                                             (kSourceDir / "vhdl" / "kcpsm3.vhd").string(), "prog.vhd",
                                             (bench / "jtag_tb.vhd").string()});
    EXPECT_EQ(analysed.status, 0) << analysed.err;
    EXPECT_EQ(analysed.out + analysed.err, "") << "GHDL warned";
    testing::ToolRun ran = tool(ghdl_, {"--elab-run", "--std=93", "jtag_tb_models", "--ieee-asserts=disable-at-0",
                                        "-gfamily=" + family, "-gdata_width=" + std::to_string(dataWidth),
                                        "-gaddress_width=" + std::to_string(addressWidth), "-gsvf_file=load.svf",
                                        "-gwords_file=load.words", "-gresult_file=result.txt"});
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    return splitAtNewlines(slurp(dir_.path() / "result.txt"));
  }

  void assemble(int dataWidth, int addressWidth, std::string built = kBuiltProgram) const {
    dir_.write("settings.ini", chain(dataWidth, addressWidth));
    fs::copy_file(kSourceDir / "vhdl" / "ROM_jtag.vhd", dir_.path() / "ROM_jtag.vhd",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(kSourceDir / "examples" / "templates" / "rom_jtag_1024.v", dir_.path() / "rom_jtag_1024.v",
                  fs::copy_options::overwrite_existing);
    dir_.write("built.psm", built);
    dir_.write("load.psm", kLoadedProgram);
    for (const char* source : {"built.psm", "load.psm"}) {
      testing::ToolRun assembled = tool(TARVIK_ASM_EXE, {"--variant", "3", "--no-exec", source});
      ASSERT_EQ(assembled.status, 0) << assembled.out << assembled.err;
    }
  }

  std::string ghdl_;
  ScratchDir dir_{"jtag_loader"};
};

TEST_F(JtagLoader, TheSvfFileLoadsTheRomAndTheProcessorRunsTheNewProgram) {
  assemble(18, 16);
  if (HasFatalFailure()) return;
  const std::vector<std::string> writes = predictedWrites();
  ASSERT_EQ(writes.size(), 8u) << ::testing::PrintToString(writes);
  EXPECT_EQ(writes.front(), "OUT 01 A5");
  EXPECT_EQ(writes.back(), "OUT 02 3C");  // from the words at the end of the memory

  // While loading, the processor is held in reset and reads JUMP 000 instead
  // of the word of the program it was built with.
  std::vector<std::string> expected = {"IDCODE 0", "LOADING 1", "HOLD 1", "RESET_AFTER 0", "ROM 0"};
  expected.insert(expected.end(), writes.begin(), writes.end());
  for (const char* family : {"SPARTAN3", "SPARTAN3E", "SPARTAN6", "7SERIES"}) {
    SCOPED_TRACE(family);
    EXPECT_EQ(play(family, 18, 16), expected);
  }

  // A player of the field plays the very file.
  const std::string openocd = testing_support::svf::findOpenocd();
  if (openocd.empty()) GTEST_SKIP() << "openocd is not installed: the file was not played by it";
  const std::string svf = (dir_.path() / "load.svf").string();
  testing_support::svf::expectOnlyTheIdcodeCheckFails(slurp(svf), testing_support::svf::play(openocd, svf, {6}));
}

// The ROM reads the scans as the chain's register layout says: with the
// layout of the file it holds the program, with another one it does not
// (which also shows that the bench's word check can fail).
TEST_F(JtagLoader, TheRomFollowsTheRegisterLayoutOfTheChain) {
  const struct {
    int fileData, fileAddress;  // the chain tarvik-asm wrote the file for
    int romData, romAddress;    // the generics of the ROM
    bool holdsProgram;
  } rows[] = {
      {18, 19, 18, 19, true},
      {18, 16, 16, 18, false},  // same scan length, the word cut at bit 16
      {18, 16, 18, 17, false},  // one bit longer: every word one bit off
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.fileData) + "/" + std::to_string(row.fileAddress) + " into " +
                 std::to_string(row.romData) + "/" + std::to_string(row.romAddress));
    assemble(row.fileData, row.fileAddress);
    if (HasFatalFailure()) return;
    const std::vector<std::string> result = play("7SERIES", row.romData, row.romAddress);
    ASSERT_GE(result.size(), 5u) << ::testing::PrintToString(result);
    if (row.holdsProgram)
      EXPECT_EQ(result[4], "ROM 0");
    else
      EXPECT_NE(result[4], "ROM 0");
  }
}

// The Verilog loader ROM takes the same file: Icarus Verilog runs a bench of
// its own (jtag_tb.v, tap_model.v) that plays it and compares the ROM with
// the WORDS file through $readmemh, for each family.
class VerilogJtagLoader : public JtagLoader {
 protected:
  bool verilog() const override { return true; }
};

TEST_F(VerilogJtagLoader, TheSvfFileLoadsTheVerilogRom) {
  if (std::system("command -v iverilog > /dev/null 2>&1 && command -v vvp > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "iverilog is not installed (Debian package iverilog): the Verilog loader is not simulated";
  std::string built = kBuiltProgram;
  built.replace(0, built.find('\n'), R"(        VERILOG "rom_jtag_1024.v", "prog.v", "prog")");
  const fs::path bench = kSourceDir / "tests" / "vhdl" / "jtag";
  const struct {
    const char* family;
    int dataWidth, addressWidth;  // the chain and the ROM's parameters alike
    int romData;                  // the ROM's data width
    bool holdsProgram;
  } rows[] = {
      {"SPARTAN3", 18, 16, 18, true}, {"SPARTAN3E", 18, 16, 18, true}, {"SPARTAN6", 18, 19, 18, true},
      {"7SERIES", 18, 16, 18, true},  {"7SERIES", 18, 16, 16, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.family) + " " + std::to_string(row.romData) + "/" + std::to_string(row.addressWidth));
    assemble(row.dataWidth, row.addressWidth, built);
    if (HasFatalFailure()) return;
    testing::ToolRun compiled =
        tool("/usr/bin/env", {"iverilog", "-g2001", "-Wall", std::string("-Pjtag_tb.FAMILY=\"") + row.family + "\"",
                              "-Pjtag_tb.DATA_WIDTH=" + std::to_string(row.romData),
                              "-Pjtag_tb.ADDRESS_WIDTH=" + std::to_string(row.addressWidth + row.dataWidth - row.romData),
                              "-Pjtag_tb.SVF_FILE=\"load.svf\"", "-Pjtag_tb.WORDS_FILE=\"load.words\"", "-o", "tb.vvp",
                              "prog.v", (bench / "tap_model.v").string(), (bench / "jtag_tb.v").string()});
    ASSERT_EQ(compiled.status, 0) << compiled.out << compiled.err;
    EXPECT_EQ(compiled.out + compiled.err, "") << "iverilog warned";
    testing::ToolRun ran = tool("/usr/bin/env", {"vvp", "-n", "tb.vvp"});
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
    const std::vector<std::string> result = splitAtNewlines(slurp(dir_.path() / "result.txt"));
    ASSERT_EQ(result.size(), 5u) << ::testing::PrintToString(result) << ran.out;
    EXPECT_EQ(std::vector<std::string>(result.begin(), result.begin() + 4),
              (std::vector<std::string>{"IDCODE 0", "LOADING 1", "HOLD 1", "RESET_AFTER 0"}));
    if (row.holdsProgram)
      EXPECT_EQ(result[4], "ROM 0") << ran.out;
    else
      EXPECT_NE(result[4], "ROM 0");
  }
}

}  // namespace
}  // namespace tarvik
