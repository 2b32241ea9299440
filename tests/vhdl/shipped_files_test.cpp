// The VHDL files shipped with generated projects: each analyses as VHDL-93
// without a warning, the ROM template filled in by the assembler among them,
// and embedded_kcpsm3 elaborates with that ROM and runs its program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Ghdl.h"
#include "support/ScratchDir.h"
#include "support/ToolRun.h"

namespace tarvik {
namespace {

using testing::findGhdl;
using testing::ScratchDir;
using testing::slurp;
namespace fs = std::filesystem;

const fs::path kVhdlDir = fs::path(TARVIK_SOURCE_DIR) / "vhdl";

// Warnings GHDL leaves off by default, on top of its default ones.
const std::vector<std::string> kWarnings = {"-Wbinding", "-Wspecs", "-Wbody", "-Wunused", "-Wlibrary",
                                            "-Wdelayed-checks"};

// A program that exercises the ROM over its whole width: words at both ends
// of the memory, bits 17 and 16 set and clear, a read back through a port.
const char* kProgram = R"(
        VHDL  "ROM_blank.vhd", "Pico.vhd", "Pico"
        DS    $01
        DS    $02
        LOAD  s0, 1
        LOAD  s1, 1
        LOAD  s3, 10
fib:    OUT   s0, $01
        LOAD  s2, s0
        ADD   s2, s1
        LOAD  s0, s1
        LOAD  s1, s2
        SUB   s3, 1
        JUMP  NZ, fib
        CALL  top
        IN    s4, $01
        OUT   s4, $02
done:   JUMP  done
        ORG   $3FE
top:    OUT   s3, $02
        RET
)";

class ShippedVhdl : public ::testing::Test {
 protected:
  void SetUp() override {
    ghdl_ = findGhdl();
    if (ghdl_.empty()) GTEST_SKIP() << "ghdl is not installed: the VHDL files are not checked";
    fs::copy_file(kVhdlDir / "ROM_blank.vhd", dir_.path() / "ROM_blank.vhd");
    dir_.write("Pico.psm", kProgram);
    testing::ToolRun assembled = tool(TARVIK_ASM_EXE, {"--variant", "3", "--no-exec", "Pico.psm"});
    ASSERT_EQ(assembled.status, 0) << assembled.out << assembled.err;
  }

  testing::ToolRun tool(const std::string& exe, std::vector<std::string> args) const {
    return testing::runTool(exe, std::move(args), dir_.path(), dir_.file("settings.ini"));
  }

  // ghdl with `command`, the options of VHDL-93 and every warning, then `rest`.
  testing::ToolRun ghdl(const std::string& command, const std::vector<std::string>& rest) const {
    std::vector<std::string> args = {command, "--std=93"};
    args.insert(args.end(), kWarnings.begin(), kWarnings.end());
    args.insert(args.end(), rest.begin(), rest.end());
    return tool(ghdl_, args);
  }

  std::string ghdl_;
  ScratchDir dir_{"vhdl_files"};
};

TEST_F(ShippedVhdl, EveryFileAnalysesWithoutWarnings) {
  for (const std::string& file : {(kVhdlDir / "kcpsm3.vhd").string(), (kVhdlDir / "embedded_kcpsm3.vhd").string(),
                                 std::string("Pico.vhd")}) {
    testing::ToolRun analysed = ghdl("-a", {file});
    EXPECT_EQ(analysed.status, 0) << file;
    EXPECT_EQ(analysed.out + analysed.err, "") << file;
  }
  testing::ToolRun elaborated = ghdl("-e", {"embedded_kcpsm3"});
  EXPECT_EQ(elaborated.status, 0);
  EXPECT_EQ(elaborated.out + elaborated.err, "");
}

// With reset pressed for the first clock and with it never asserted: the
// power-on reset of embedded_kcpsm3 starts the program at address 0.
class ShippedVhdlReset : public ShippedVhdl, public ::testing::WithParamInterface<bool> {};

TEST_P(ShippedVhdlReset, EmbeddedProcessorRunsItsProgram) {
  testing::ToolRun analysed = ghdl("-a", {(kVhdlDir / "kcpsm3.vhd").string(), (kVhdlDir / "embedded_kcpsm3.vhd").string(),
                                          "Pico.vhd", (fs::path(TARVIK_SOURCE_DIR) / "tests/vhdl/embedded_tb.vhd").string()});
  ASSERT_EQ(analysed.status, 0) << analysed.err;
  testing::ToolRun ran = tool(ghdl_, {"--elab-run", "--std=93", "embedded_tb", "--ieee-asserts=disable-at-0",
                                      "-gcycles=400", std::string("-gpress_reset=") + (GetParam() ? "true" : "false"),
                                      "-gresult_file=result.txt"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out + ran.err, "");
  // 1, 1, 2, 3, 5, ... to port 1, then the count (0) from $3FE and the last
  // value read back from port 1.
  EXPECT_EQ(slurp(dir_.path() / "result.txt"),
            "1 1\n1 1\n1 2\n1 3\n1 5\n1 8\n1 13\n1 21\n1 34\n1 55\n2 0\n2 55\n");
}

INSTANTIATE_TEST_SUITE_P(Start, ShippedVhdlReset, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ResetPressed" : "ResetNeverAsserted";
                         });

}  // namespace
}  // namespace tarvik
