// tarvik-asm --format over a source with macros and conditions: the file is
// rewritten in the layout of the golden text, which the IDE's Format gives
// too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/TextInput.h"
#include "support/ScratchDir.h"
#include "support/ToolRun.h"

namespace tarvik {
namespace {

std::vector<std::string> linesOf(const std::string& path) {
  std::vector<std::string> lines;
  std::string error;
  EXPECT_TRUE(readTextLines(path, lines, error)) << error;
  return lines;
}

TEST(FormatMacrosCli, RewritesTheFileInTheGoldenLayout) {
  testing::ScratchDir dir{"format_macros"};
  const std::string golden = TARVIK_SOURCE_DIR "/tests/shell/golden/";
  const std::string file = dir.file("macros.psm");
  std::filesystem::copy_file(golden + "macros.psm", file);
  const testing::ToolRun run =
      testing::runTool(TARVIK_ASM_EXE, {"--format", file}, dir.path(), dir.file("settings.ini"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(linesOf(file), linesOf(golden + "macros.formatted.psm"));
}

}  // namespace
}  // namespace tarvik
