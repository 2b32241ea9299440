// The program in batch mode, run as a script runs it: options, the files it
// writes in the current folder, its messages and exit status.
#include <gtest/gtest.h>

#include <sstream>

#include "ipwizard/engine/Batch.h"
#include "ipwizard_support.h"

namespace ipwizard::testing {
namespace {

struct ProgramRun {
  int status;
  std::string out, err;
};

// Without a display: a run that opened a window would abort instead.
const char* const kNoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb ";

ProgramRun runProgram(const fs::path& dir, const std::string& args, const std::string& env = {}) {
  std::string ignored;
  ProgramRun run;
  run.status = runIn(dir, "( " + env + "'" + IPWIZARD_EXE + "' " + args + " > out.txt 2> err.txt )", ignored);
  run.out = slurp(dir / "out.txt");
  run.err = slurp(dir / "err.txt");
  fs::remove(dir / "out.txt");
  fs::remove(dir / "err.txt");
  return run;
}

const char* const kAll =
    "--batch --uart 19200 --uart-data 10 --uart-status 11 --lcd --lcd-data 20 --lcd-control 21 --interrupt 30 --rom 40";

TEST(Batch, WritesTheProjectInTheCurrentFolder) {
  ProjectDir dir("ipw_batch");
  const ProgramRun run = runProgram(dir.root(), kAll);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Project written to " + dir.project().string() + "\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.projectFile("UART_block.vhd").substr(642, 5), "1302 ");
  EXPECT_EQ(dir.projectFile("Pico.psm").substr(1158, 2), "40");
  EXPECT_TRUE(fs::is_regular_file(dir.project() / "MEM.COE"));
  EXPECT_FALSE(fs::exists(dir.project() / "ROM_jtag.vhd"));

  // The JTAG loader ROM only when asked for.
  EXPECT_EQ(runProgram(dir.root(), kAll + std::string(" --jtag-loader")).status, 0);
  EXPECT_TRUE(fs::is_regular_file(dir.project() / "ROM_jtag.vhd"));
  EXPECT_EQ(dir.projectFile("Pico.psm").substr(274, 29), "        VHDL   \"ROM_jtag.vhd\"");

  // Without options for a peripheral, its files go again.
  EXPECT_EQ(runProgram(dir.root(), "--batch --lcd --lcd-data 20 --lcd-control 21").status, 0);
  EXPECT_FALSE(fs::exists(dir.project() / "MEM.COE"));
  EXPECT_FALSE(fs::exists(dir.project() / "UART_block.vhd"));
  EXPECT_TRUE(fs::exists(dir.project() / "LCD.vhd"));
}

// --output puts the project elsewhere, its parent folders made; projekt/ stays untouched.
TEST(Batch, OutputNamesTheProjectFolder) {
  ProjectDir dir("ipw_output");
  const ProgramRun run = runProgram(dir.root(), "--batch --rom 40 --output boards/first");
  EXPECT_EQ(run.status, 0) << run.err;
  const fs::path where = dir.root() / "boards" / "first";
  EXPECT_EQ(run.out, "Project written to " + where.string() + "\n");
  EXPECT_TRUE(fs::is_regular_file(where / "rom_top.vhd"));
  EXPECT_TRUE(fs::is_regular_file(where / "simulate.sh"));
  EXPECT_FALSE(fs::exists(dir.project()));
  // An absolute folder is taken as it is.
  ScratchDir elsewhere("ipw_output_abs");
  EXPECT_EQ(runProgram(dir.root(), "--batch --lcd --lcd-data 20 --lcd-control 21 --output '" +
                                       (elsewhere.path() / "p").string() + "'").status, 0);
  EXPECT_TRUE(fs::is_regular_file(elsewhere.path() / "p" / "LCD.vhd"));
}

TEST(Batch, AnEditedProgramIsReplacedOnlyWithForce) {
  ProjectDir dir("ipw_force");
  ASSERT_EQ(runProgram(dir.root(), "--batch --rom 40").status, 0);
  const std::string generated = dir.projectFile("Pico.psm");
  spit(dir.project() / "Pico.psm", "; mine\r\n");
  const ProgramRun refused = runProgram(dir.root(), "--batch --rom 41");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("was changed since it was generated"), std::string::npos) << refused.err;
  EXPECT_EQ(dir.projectFile("Pico.psm"), "; mine\r\n");
  EXPECT_EQ(dir.projectFile("Spartan.vhd").substr(6750, 2), "40");  // nothing of the new project
  const ProgramRun forced = runProgram(dir.root(), "--batch --rom 40 --force");
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(dir.projectFile("Pico.psm"), generated);
  EXPECT_EQ(dir.projectFile("Pico.psm.bak"), "; mine\r\n");
}

TEST(Batch, BadInputIsReportedAndNothingWritten) {
  struct Row {
    std::string args, err;
  } rows[] = {
      {"--batch --uart 9600 --uart-data 10 --uart-status 10",
       "UART \"Status port ID\": address 10 is already used by UART \"Data port ID\".\n"},
      {"--batch --uart 9600 --uart-data 1g --uart-status 11",
       "UART \"Data port ID\": \"1g\" is not an address of two hexadecimal digits (00 to ff).\n"},
      {"--batch --uart 300 --uart-data 10 --uart-status 11",
       "UART \"Baud rate [Bd]\": 300 is not one of the offered baud rates.\n"},
      {"--batch --lcd --lcd-data 20", "LCD \"Control port ID\": enter the address as two hexadecimal digits (00 to ff).\n"},
      {"--batch --rom 4000", "ROM \"Port ID\": \"4000\" is not an address of two hexadecimal digits (00 to ff).\n"},
      {"--batch --uart-data 10", "ipwizard: --uart-data and --uart-status need --uart BAUD\n"},
      {"--batch --lcd-control 21", "ipwizard: --lcd-data and --lcd-control need --lcd\n"},
      {"--batch --interrupt", "ipwizard: --interrupt needs a value\n" + batchUsage()},
      {"--batch --uart9600", "ipwizard: unknown option --uart9600\n" + batchUsage()},
      {"--batch extra", "ipwizard: unknown option extra\n" + batchUsage()},
      // The next option is no value.
      {"--batch --uart --uart-data 10 --uart-status 11", "ipwizard: --uart needs a value\n" + batchUsage()},
      {"--batch --rom --lcd", "ipwizard: --rom needs a value\n" + batchUsage()},
      // An option once: the last one does not silently win.
      {"--batch --rom 40 --rom 41", "ipwizard: --rom is given twice\n"},
      {"--batch --lcd --lcd --lcd-data 20 --lcd-control 21", "ipwizard: --lcd is given twice\n"},
      {"--batch --batch --rom 40", "ipwizard: --batch is given twice\n"},
      {"--batch --rom 40 --output", "ipwizard: --output needs a value\n" + batchUsage()},
      {"--batch --output a --rom 40 --output b", "ipwizard: --output is given twice\n"},
      // Options without --batch would otherwise open an empty window.
      {"--rom 40", "ipwizard: options are used only with --batch (without options the window opens)\n" + batchUsage()},
      {"--force", "ipwizard: options are used only with --batch (without options the window opens)\n" + batchUsage()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args);
    ProjectDir dir("ipw_batchbad");
    const ProgramRun run = runProgram(dir.root(), row.args, kNoDisplay);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(dir.project()));
  }
}

TEST(Batch, HelpNeedsNoTemplates) {
  ScratchDir empty("ipw_help");
  const ProgramRun run = runProgram(empty.path(), "--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, batchUsage());
  EXPECT_EQ(run.out.rfind("Usage: ipwizard --batch [--uart BAUD --uart-data XX --uart-status XX]\n", 0), 0u);
  EXPECT_FALSE(fs::exists(empty.path() / "projekt"));
}

// --version needs no display: the window system is never touched.
TEST(Batch, VersionWithoutADisplay) {
  ScratchDir empty("ipw_version");
  for (const char* args : {"--version", "--batch --version"}) {
    SCOPED_TRACE(args);
    const ProgramRun run = runProgram(empty.path(), args, kNoDisplay);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, std::string("ipwizard ") + TARVIK_VERSION + "\n");
  }
}

// Neither the current folder nor the program's holds system/: both are named.
TEST(Batch, TheFolderMessageNamesBothPlacesSearched) {
  ScratchDir home("ipw_nowhere"), beside("ipw_beside");
  std::ostringstream out, err;
  EXPECT_EQ(runBatch({"--batch", "--rom", "40"}, home.path(), beside.path(), out, err), 1);
  EXPECT_EQ(err.str(), "Template folder not found: " + (home.path() / "system").string() + " (nor " +
                           (beside.path() / "system").string() + ")\n");
  EXPECT_EQ(out.str(), "");
  // A bad field is still told first.
  std::ostringstream out2, err2;
  EXPECT_EQ(runBatch({"--batch", "--rom", "4"}, home.path(), beside.path(), out2, err2), 1);
  EXPECT_EQ(err2.str(), "ROM \"Port ID\": \"4\" is not an address of two hexadecimal digits (00 to ff).\n");
  EXPECT_FALSE(fs::exists(home.path() / "projekt"));
}

// Started where there is no system/ folder (from a menu, in the home
// folder), the program takes the templates installed beside it.
TEST(Batch, TemplatesBesideTheProgramWhenTheCurrentFolderHasNone) {
  ScratchDir home("ipw_home");
  const ProgramRun run = runProgram(home.path(), "--batch");
  const fs::path beside = fs::path(IPWIZARD_EXE).parent_path() / "system";
  if (haveProcessorFile("kcpsm3.vhd") && haveProcessorFile("embedded_kcpsm3.vhd") && haveProcessorFile("ROM_blank.vhd")) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(slurp(home.path() / "projekt" / "kcpsm3.vhd") == slurp(beside / "kcpsm3.vhd"));
  } else {
    // The build has not got the processor files yet: the first one missing is named.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Template not found: " + (beside / "ROM_blank.vhd").string() + "\n");
  }
}

TEST(Install, TheInstalledProgramFindsItsTemplatesFromTheHomeFolder) {
  ScratchDir prefix("ipw_prefix"), home("ipw_home");
  std::string output;
  ASSERT_EQ(runIn(prefix.path(), std::string("'") + CMAKE_COMMAND + "' --install '" + TARVIK_BINARY_DIR +
                                     "' --prefix '" + prefix.path().string() + "' --component ipwizard",
                  output),
            0)
      << output;
  const std::string desktop = slurp(prefix.path() / "share" / "applications" / "ipwizard.desktop");
  EXPECT_NE(desktop.find("\nExec=ipwizard\n"), std::string::npos) << desktop;
  const fs::path installed = prefix.path() / "lib" / "ipwizard";
  EXPECT_TRUE(slurp(installed / "system" / "Pico.txt") == slurp(fs::path(IPWIZARD_SYSTEM_DIR) / "Pico.txt"));

  const int status = runIn(home.path(), "'" + (prefix.path() / "bin" / "ipwizard").string() + "' --batch", output);
  if (haveProcessorFile("kcpsm3.vhd") && haveProcessorFile("embedded_kcpsm3.vhd") && haveProcessorFile("ROM_blank.vhd")) {
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(fs::is_regular_file(home.path() / "projekt" / "Spartan.vhd"));
  } else {
    EXPECT_EQ(status, 1);
    EXPECT_EQ(output, "Template not found: " + (installed / "system" / "ROM_blank.vhd").string() + "\n");
  }
}

}  // namespace
}  // namespace ipwizard::testing
