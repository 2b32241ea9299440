// A project written by ipwizard with the UART ticked, built as a user builds
// it: Pico.psm assembled into its ROM from ROM_blank.vhd, every VHDL file
// analysed, the top level simulated in GHDL with a testbench on the serial
// lines. The program sends its prompt and echoes a key.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Ghdl.h"
#include "support/ScratchDir.h"
#include "support/ToolRun.h"

#ifdef TARVIK_HAS_IPWIZARD
#include "ipwizard/engine/Batch.h"
#endif

namespace tarvik {
namespace {

using testing::findGhdl;
using testing::ScratchDir;
using testing::slurp;
namespace fs = std::filesystem;

// With the reset button pressed at power-up, and with it never pressed: the
// top level's power-on reset starts the program at address 0 either way.
class GeneratedSystem : public ::testing::TestWithParam<bool> {};

TEST_P(GeneratedSystem, UartSendsThePromptAndEchoesAKey) {
#ifndef TARVIK_HAS_IPWIZARD
  GTEST_SKIP() << "ipwizard is not part of this build";
#else
  const std::string ghdl = findGhdl();
  if (ghdl.empty()) GTEST_SKIP() << "ghdl is not installed: the generated system is not simulated";
  ScratchDir dir("generated_system");
  // The fastest offered rate keeps the simulation short; addresses other
  // than the defaults show that the program and the top level agree.
  std::ostringstream out, err;
  ASSERT_EQ(ipwizard::runBatch({"--batch", "--uart", "57600", "--uart-data", "3a", "--uart-status", "c5"}, dir.path(),
                               fs::path(IPWIZARD_SYSTEM_DIR).parent_path(), out, err),
            0)
      << err.str();
  const fs::path project = dir.path() / "projekt";
  auto tool = [&](const std::string& exe, std::vector<std::string> args) {
    return testing::runTool(exe, std::move(args), project, dir.file("settings.ini"));
  };

  testing::ToolRun assembled = tool(TARVIK_ASM_EXE, {"--variant", "3", "--no-exec", "Pico.psm"});
  ASSERT_EQ(assembled.status, 0) << assembled.out << assembled.err;
  ASSERT_TRUE(fs::is_regular_file(project / "Pico.vhd"));

  const std::vector<std::string> files = {"kcpsm3.vhd",        "Pico.vhd",          "embedded_kcpsm3.vhd",
                                          "UART_Basic_Tx.vhd", "UART_Basic_Rx.vhd", "UART_block.vhd",
                                          "Spartan.vhd"};
  for (const std::string& file : files) {
    testing::ToolRun analysed = tool(ghdl, {"-a", "--std=93", file});
    EXPECT_EQ(analysed.status, 0) << file << ": " << analysed.err;
  }
  testing::ToolRun bench =
      tool(ghdl, {"-a", "--std=93", (fs::path(TARVIK_SOURCE_DIR) / "tests" / "vhdl" / "system_tb.vhd").string()});
  ASSERT_EQ(bench.status, 0) << bench.err;
  // 25 MHz / 57600 Bd = 434 clocks a bit, as ipwizard computes it.
  testing::ToolRun ran = tool(ghdl, {"--elab-run", "--std=93", "system_tb", "--ieee-asserts=disable-at-0",
                                     "-gclks_per_bit=434", "-gkey=97", "-gbytes=2", "-gmax_cycles=40000",
                                     std::string("-gpress_reset=") + (GetParam() ? "true" : "false"),
                                     "-gresult_file=result.txt"});
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  EXPECT_EQ(ran.out + ran.err, "");
  // ">" first, then the echo of "a".
  EXPECT_EQ(slurp(project / "result.txt"), "62\n97\nFRAMING 0\n");
#endif
}

INSTANTIATE_TEST_SUITE_P(Reset, GeneratedSystem, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ButtonPressed" : "NeverPressed";
                         });

}  // namespace
}  // namespace tarvik
