// The getting-started page as a new user meets it: the programs installed by
// the page's own install line into a fresh home folder, then the page read
// top to bottom in a fresh folder there, each of its commands typed in order
// and each shown output compared with what the installed programs print
// (the reading rules are those of docs_examples_test.cpp).
#include <gtest/gtest.h>

#include "docs/GuideReader.h"
#include "support/ScratchDir.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

TEST(FirstTenMinutesTest, TheGettingStartedPageHoldsWithTheInstalledPrograms) {
  ScratchDir home("first_ten_minutes");
  const fs::path work = home.path() / "work";
  fs::create_directories(work);
  testing::GuideReader reader(work, testing::readerEnvironment(home.path(), home.path() / ".local" / "bin"));
  reader.runShellBlocks = true;
  int installs = 0;
  const std::string install = "cmake --install build ";
  reader.shellLine = [&](const std::string& line) -> std::string {
    // The suite's own build stands for the checkout's: it needs no packages
    // and no second build, and is installed as the page installs it.
    if (line.starts_with("scripts/setup.sh") || line.starts_with("cmake -S ")) return "";
    if (line.starts_with(install)) {
      ++installs;
      return quoted(CMAKE_COMMAND) + " --install " + quoted(TARVIK_BINARY_DIR) + " " + line.substr(install.size());
    }
    return line;
  };
  const int checked = reader.follow(fs::path(TARVIK_SOURCE_DIR) / "docs" / "getting-started.md");
  EXPECT_EQ(installs, 1) << "the page's install line was not found";
  // The installed programs were the ones run: nothing else is on the PATH.
  EXPECT_TRUE(fs::exists(home.path() / ".local" / "bin" / "tarvik-sim"));
  EXPECT_GE(checked, 5) << "the page's commands and outputs were not found";
}

}  // namespace
}  // namespace tarvik
