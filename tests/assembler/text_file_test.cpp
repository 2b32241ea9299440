// Line splitting by every line end, and the write-then-rename guarantee.
#include <gtest/gtest.h>

#include <filesystem>

#include "assembler/TextFile.h"
#include "support/ScratchDir.h"

namespace tarvik {
namespace {

using testing::ScratchDir;
using testing::slurp;
namespace fs = std::filesystem;

TEST(TextFile, SplitsOnCrLfLfAndLoneCr) {
  struct Row {
    const char* text;
    std::vector<std::string> lines;
  } rows[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"JUMP Z, x\r\rJUMP end\r\n", {"JUMP Z, x", "", "JUMP end"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(splitLines(row.text), row.lines);
  }
}

class TextFileOnDisk : public ::testing::Test {
 protected:
  ScratchDir dir{"textfile"};
};

TEST_F(TextFileOnDisk, WritesCrLfAndReadsBack) {
  std::string path = dir.file("out.txt");
  EXPECT_EQ(writeLinesAtomic(path, {"one", "two"}), "");
  EXPECT_EQ(slurp(path), "one\r\ntwo\r\n");
  std::vector<std::string> lines;
  std::string error;
  ASSERT_TRUE(readTextLines(path, lines, error));
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
  // No temporary file is left behind.
  EXPECT_EQ(dir.entryCount(), 1u);
}

TEST_F(TextFileOnDisk, FailedWriteLeavesOldFileAndReportsReason) {
  std::string path = (dir.path() / "missing" / "out.txt").string();
  std::string reason = writeLinesAtomic(path, {"x"});
  EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;
  EXPECT_FALSE(fs::exists(path));

  // A directory standing where the file should go: the rename fails, nothing changes.
  fs::create_directories(dir.path() / "taken");
  reason = writeLinesAtomic((dir.path() / "taken").string(), {"x"});
  EXPECT_FALSE(reason.empty());
  EXPECT_TRUE(fs::is_directory(dir.path() / "taken"));
  EXPECT_EQ(dir.entryCount(), 1u);
}

TEST_F(TextFileOnDisk, ReadErrorsNameTheReason) {
  std::vector<std::string> lines{"stale"};
  std::string error;
  EXPECT_FALSE(readTextLines(dir.file("nope.psm"), lines, error));
  EXPECT_TRUE(lines.empty());
  EXPECT_NE(error.find("No such file or directory"), std::string::npos);
  EXPECT_FALSE(readTextLines(dir.path().string(), lines, error));
  EXPECT_NE(error.find("Is a directory"), std::string::npos);
}

}  // namespace
}  // namespace tarvik
