// Line splitting by every line end, and the write-then-rename guarantee.
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST_F(TextFileOnDisk, WritesThroughASymbolicLink) {
  // The file the link names gets the new contents; the link stays a link.
  fs::create_directories(dir.path() / "real");
  const std::string target = dir.file("real/prog.hex"), link = dir.file("prog.hex");
  testing::spit(target, "old\r\n");
  fs::create_symlink(target, link);
  EXPECT_EQ(writeLinesAtomic(link, {"new"}), "");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(slurp(target), "new\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "real"), fs::directory_iterator()), 1);
}

TEST_F(TextFileOnDisk, NameAtTheLengthLimitCanBeWritten) {
  // The temporary file must not need a longer name than the file itself.
  const std::string path = dir.file(std::string(250, 'n') + ".hex");
  EXPECT_EQ(writeLinesAtomic(path, {"x"}), "");
  EXPECT_EQ(slurp(path), "x\r\n");
  EXPECT_EQ(dir.entryCount(), 1u);
}

TEST_F(TextFileOnDisk, ReadOnlyFileIsNotReplaced) {
  // A file the user may not write is a failure, not silently swapped for a
  // new one. Run in a child as an ordinary user, since root may write anything.
  const std::string path = dir.file("locked.mem");
  testing::spit(path, "kept\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const bool root = ::geteuid() == 0;
  const uid_t user = root ? 65534 : ::geteuid();  // "nobody" when run as root
  if (root) {
    // The folder stays writable for that user: only the file is locked.
    ASSERT_EQ(::chown(dir.path().c_str(), user, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chown(path.c_str(), user, static_cast<gid_t>(-1)), 0);
  }
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (root && ::setuid(user) != 0) ::_exit(3);
    std::string reason = writeLinesAtomic(path, {"new"});
    ::_exit(reason.find("Permission denied") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write was not refused with the system's reason";
  EXPECT_EQ(slurp(path), "kept\r\n");
  EXPECT_EQ(dir.entryCount(), 1u);
}

// Bytes in pieces, more than the write buffer holds.
std::string streamed(AtomicFileStream& file, int pieces) {
  std::string all;
  for (int i = 0; i < pieces; ++i) {
    std::string piece = "line " + std::to_string(i) + "\r\n";
    file.append(piece);
    all += piece;
  }
  return all;
}

TEST_F(TextFileOnDisk, StreamReplacesTheFileOnlyAtCommit) {
  const std::string path = dir.write("log.txt", "old\r\n");
  std::string expected;
  {
    AtomicFileStream file(path);
    expected = streamed(file, 20000);
    ASSERT_GT(expected.size(), AtomicFileStream::kBufferSize);
    EXPECT_EQ(file.pendingBytes(), expected.size());
    EXPECT_EQ(slurp(path), "old\r\n");
    EXPECT_EQ(dir.entryCount(), 2u);  // the temporary file holds what did not fit the buffer
    ASSERT_EQ(file.commit(), "");
    EXPECT_EQ(slurp(path), expected);
    EXPECT_EQ(file.pendingBytes(), 0u);

    // The next commit makes a new file of what came after.
    file.append("next\r\n");
    ASSERT_EQ(file.commit(), "");
    EXPECT_EQ(slurp(path), "next\r\n");
    EXPECT_EQ(file.commit(), "");
    EXPECT_EQ(slurp(path), "");
    streamed(file, 20000);
  }
  // Dropped without a commit: the file stays, no temporary file is left.
  EXPECT_EQ(slurp(path), "");
  EXPECT_EQ(dir.entryCount(), 1u);
}

TEST_F(TextFileOnDisk, FailedCommitKeepsThePendingBytes) {
  // A directory where the file should go: the rename fails, and the bytes
  // wait in the temporary file until the way is clear.
  const std::string path = dir.file("log.txt");
  fs::create_directories(path);
  AtomicFileStream file(path);
  std::string expected = streamed(file, 20000);
  EXPECT_NE(file.commit(), "");
  expected += streamed(file, 10);
  fs::remove(path);
  ASSERT_EQ(file.commit(), "");
  EXPECT_EQ(slurp(path), expected);
  EXPECT_EQ(dir.entryCount(), 1u);
}

TEST_F(TextFileOnDisk, StreamSurvivesItsFolderGoingAndComingBack) {
  // The folder (and the temporary file in it) is removed during a long log;
  // the commit fails while it is missing and writes everything once it is back.
  fs::create_directories(dir.path() / "logs");
  const std::string path = dir.file("logs/log.txt");
  AtomicFileStream file(path);
  std::string expected = streamed(file, 20000);
  fs::remove_all(dir.path() / "logs");
  expected += streamed(file, 20000);  // spills into the removed file
  const std::string reason = file.commit();
  EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;
  fs::create_directories(dir.path() / "logs");
  ASSERT_EQ(file.commit(), "");
  EXPECT_EQ(slurp(path), expected);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "logs"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace tarvik
