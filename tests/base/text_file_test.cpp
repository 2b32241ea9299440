// Line splitting by every line end, and the write-then-rename guarantee.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/TextFile.h"
#include "support/FileSizeLimit.h"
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

TEST_F(TextFileOnDisk, LongStreamOverALargeFileLeavesItUntilTheCommitAndEndsAtItsLength) {
  // A log long enough for the writer, over a large file of the run before:
  // the writer drops the old file's cache and reserves blocks ahead, and
  // neither shows in what either file holds, nor in the blocks the new one
  // keeps.
  const std::string old(AtomicFileStream::kDropCacheFrom + 4096, 'o');
  const std::string path = dir.write("log.txt", old);
  AtomicFileStream file(path);
  const std::string expected = streamed(file, 300000);
  ASSERT_GT(expected.size(), 2 * AtomicFileStream::kWriterBuffer);
  EXPECT_EQ(slurp(path), old);
  ASSERT_EQ(file.commit(), "");
  EXPECT_EQ(slurp(path), expected);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(static_cast<size_t>(st.st_size), expected.size());
  EXPECT_LT(static_cast<size_t>(st.st_blocks) * 512, expected.size() + AtomicFileStream::kWriterBuffer);
  EXPECT_EQ(dir.entryCount(), 1u);

  // The same stream again, short: nothing of the long one is left.
  file.append("next\r\n");
  ASSERT_EQ(file.commit(), "");
  EXPECT_EQ(slurp(path), "next\r\n");
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_LT(st.st_blocks * 512, 65536);
}

TEST_F(TextFileOnDisk, FolderInTheWayIsReportedOnceAndNothingGrows) {
  // A folder where the file should go: the first spill fails, the stream
  // drops what it held and what comes after, and the commit names the reason
  // once. Once the way is clear the stream writes what came since.
  const std::string path = dir.file("log.txt");
  fs::create_directories(path);
  AtomicFileStream file(path);
  streamed(file, 20000);
  EXPECT_TRUE(file.failed());
  EXPECT_EQ(file.failure(), "Cannot create file \"" + path + "\". Is a directory");
  streamed(file, 200000);
  EXPECT_LT(file.pendingBytes(), 2 * AtomicFileStream::kBufferSize);
  EXPECT_EQ(file.commit(), "Cannot create file \"" + path + "\". Is a directory");
  EXPECT_FALSE(file.failed());
  EXPECT_EQ(file.pendingBytes(), 0u);
  fs::remove(path);
  const std::string expected = streamed(file, 10);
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

// Appends at least `total` bytes in pieces of odd sizes, by every way there
// is: append (now and then more than a buffer at once), appendShort, and
// reserve/added with less added than reserved. Each byte depends on its
// place, so a piece lost, doubled or out of order shows.
std::string fed(AtomicFileStream& file, size_t total, uint32_t seed) {
  std::mt19937 random(seed);
  std::string all;
  all.reserve(total + AtomicFileStream::kWriterBuffer);
  const auto more = [&all](size_t n) {
    for (size_t end = all.size() + n; all.size() < end;)
      all += static_cast<char>((static_cast<uint32_t>(all.size()) * 0x9E3779B1u) >> 24);
    return std::string_view(all).substr(all.size() - n);
  };
  while (all.size() < total) {
    switch (random() % 3) {
      case 0: {
        const size_t n = random() % 40 == 0 ? AtomicFileStream::kBufferSize + random() % AtomicFileStream::kWriterBuffer
                                          : 1 + random() % 5000;
        file.append(more(n));
        break;
      }
      case 1: {
        char piece[AtomicFileStream::kShortAppend] = {};
        const std::string_view bytes = more(random() % (AtomicFileStream::kShortAppend + 1));
        std::copy(bytes.begin(), bytes.end(), piece);
        file.appendShort(piece, bytes.size());
        break;
      }
      default: {
        const size_t room = 1 + random() % 70000;
        const std::string_view bytes = more(random() % (room + 1));
        char* to = file.reserve(room);
        std::copy(bytes.begin(), bytes.end(), to);
        file.added(bytes.size());
      }
    }
  }
  return all;
}

// A long file compared by where it first differs, not by megabytes of text.
void expectFileHolds(const std::string& path, const std::string& expected) {
  const std::string got = slurp(path);
  const auto at = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first;
  EXPECT_TRUE(got == expected) << path << ": " << got.size() << " bytes, expected " << expected.size()
                               << ", first difference at " << (at - got.begin());
}

TEST_F(TextFileOnDisk, StreamOfManyBuffersKeepsEveryByteInOrder) {
  const std::string path = dir.write("log.bin", "old\r\n");
  AtomicFileStream file(path);
  std::string expected = fed(file, size_t{24} << 20, 1);
  EXPECT_EQ(file.pendingBytes(), expected.size());
  ASSERT_EQ(file.commit(), "");
  expectFileHolds(path, expected);
  EXPECT_EQ(dir.entryCount(), 1u);

  // A commit right after a spill, with the last buffer still being written:
  // every piece fills the buffer to where it spills.
  constexpr size_t first = AtomicFileStream::kBufferSize, next = AtomicFileStream::kWriterBuffer;
  const std::vector<std::vector<size_t>> rows = {{first}, {first, next}, {first, next, next}, {first, next, next, next, next}};
  for (const std::vector<size_t>& pieces : rows) {
    SCOPED_TRACE(pieces.size());
    expected.clear();
    for (size_t n : pieces) {
      const std::string piece(n, static_cast<char>('a' + expected.size() % 23));
      file.append(piece);
      expected += piece;
    }
    EXPECT_EQ(file.pendingBytes(), expected.size());
    ASSERT_EQ(file.commit(), "");
    expectFileHolds(path, expected);
    EXPECT_EQ(file.pendingBytes(), 0u);
  }
  EXPECT_EQ(dir.entryCount(), 1u);
}

TEST_F(TextFileOnDisk, StreamDroppedDuringAWriteLeavesNothingBehind) {
  // Each way of dropping a stream while its writer may still be busy: no
  // temporary file stays, the file keeps what it had, and nothing of the
  // dropped bytes reaches what the stream writes next.
  enum class Drop { discard, setPath, destroy };
  for (Drop drop : {Drop::discard, Drop::setPath, Drop::destroy}) {
    SCOPED_TRACE(static_cast<int>(drop));
    ScratchDir folder{"textfile"};
    const std::string path = folder.write("log.txt", "old\r\n");
    const std::string other = folder.file("other.txt");
    {
      AtomicFileStream file(path);
      fed(file, 8 * AtomicFileStream::kWriterBuffer, 2);
      if (drop == Drop::discard) file.discard();
      if (drop == Drop::setPath) file.setPath(other);
      if (drop != Drop::destroy) {
        EXPECT_EQ(file.pendingBytes(), 0u);
        EXPECT_EQ(folder.entryCount(), 1u);
        file.append("next\r\n");
        ASSERT_EQ(file.commit(), "");
        EXPECT_EQ(slurp(file.path()), "next\r\n");
      }
    }
    EXPECT_EQ(slurp(path), drop == Drop::discard ? "next\r\n" : "old\r\n");
    EXPECT_EQ(folder.entryCount(), drop == Drop::setPath ? 2u : 1u);
  }
}

TEST_F(TextFileOnDisk, WriteThatFailsInTheBackgroundDropsTheLogOnce) {
  // The file size limit stops a write part way, with buffers being written
  // after it: the stream fails, holds no more than a buffer whatever comes
  // after, leaves the file and no temporary file, and the commit names the
  // reason once. The next commit writes what came after it.
  const std::string path = dir.write("log.bin", "old\r\n");
  AtomicFileStream file(path);
  {
    testing::FileSizeLimit limit(2 * AtomicFileStream::kWriterBuffer + 12345);
    ASSERT_TRUE(limit.ok());
    fed(file, 10 * AtomicFileStream::kWriterBuffer, 3);
    EXPECT_TRUE(file.failed());
    EXPECT_EQ(file.failure(), "Cannot write file \"" + path + "\". File too large");
    fed(file, 30 * AtomicFileStream::kWriterBuffer, 4);
    EXPECT_LT(file.pendingBytes(), 2 * AtomicFileStream::kWriterBuffer);
    EXPECT_EQ(dir.entryCount(), 1u);
    EXPECT_EQ(file.commit(), "Cannot write file \"" + path + "\". File too large");
    EXPECT_EQ(file.pendingBytes(), 0u);
    EXPECT_EQ(slurp(path), "old\r\n");
  }
  const std::string expected = fed(file, 3 * AtomicFileStream::kWriterBuffer, 5);
  ASSERT_EQ(file.commit(), "");
  expectFileHolds(path, expected);
  EXPECT_EQ(dir.entryCount(), 1u);
}

TEST_F(TextFileOnDisk, AFailedBackgroundWriteShowsWithoutMoreAppends) {
  // The buffer that crosses the file size limit is the last one handed to
  // the writer: nothing more is appended, so no later spill finds the
  // failure. Checking the stream now and then must find it all the same.
  const std::string path = dir.write("log.bin", "old\r\n");
  AtomicFileStream file(path);
  testing::FileSizeLimit limit(AtomicFileStream::kWriterBuffer + 12345);
  ASSERT_TRUE(limit.ok());
  // Spills at 64 KB (in place), 128 KB and 1.125 MB (the writer): the last
  // write fails, and the next spill, at 2.125 MB, never comes.
  const std::string piece(4096, 'x');
  for (size_t n = 0; n < AtomicFileStream::kWriterBuffer * 3 / 2; n += piece.size()) file.append(piece);
  bool seen = false;
  for (int i = 0; i < 1000 && !seen; ++i) {
    seen = file.checkWrites();
    if (!seen) ::usleep(10000);
  }
  ASSERT_TRUE(seen) << "the failed write did not show within 10 s";
  EXPECT_EQ(file.failure(), "Cannot write file \"" + path + "\". File too large");
  EXPECT_EQ(dir.entryCount(), 1u);
  EXPECT_EQ(file.commit(), "Cannot write file \"" + path + "\". File too large");
  EXPECT_EQ(slurp(path), "old\r\n");
}

TEST_F(TextFileOnDisk, StreamSurvivesItsFolderGoingDuringWrites) {
  // The folder, and the temporary file in it, goes while buffers are being
  // written to that file, and more are written after: the commit fails while
  // the folder is missing and writes everything once it is back.
  fs::create_directories(dir.path() / "logs");
  const std::string path = dir.file("logs/log.bin");
  AtomicFileStream file(path);
  std::string expected = fed(file, 6 * AtomicFileStream::kWriterBuffer, 5);
  fs::remove_all(dir.path() / "logs");
  expected += fed(file, 6 * AtomicFileStream::kWriterBuffer, 6);
  EXPECT_EQ(file.commit(), "Cannot create file \"" + path + "\". No such file or directory");
  EXPECT_EQ(file.pendingBytes(), expected.size());
  fs::create_directories(dir.path() / "logs");
  ASSERT_EQ(file.commit(), "");
  expectFileHolds(path, expected);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "logs"), fs::directory_iterator()), 1);
}

TEST_F(TextFileOnDisk, AFifoIsWrittenStraightAndNeverReplaced) {
  // Named as it is and through a link: the bytes go into the FIFO as they
  // are written (also over two commits of a stream, which keeps it open),
  // and the FIFO and the link stay. Without a reader it is refused at once.
  const std::string fifo = dir.file("out.fifo"), link = dir.file("out.link");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  fs::create_symlink(fifo, link);
  EXPECT_EQ(writeFileAtomic(fifo, "x"), "Cannot create file \"" + fifo + "\". No process reads from it");
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const auto drained = [reader] {
    std::string got;
    char bytes[4096];
    for (ssize_t n; (n = ::read(reader, bytes, sizeof bytes)) > 0;) got.append(bytes, static_cast<size_t>(n));
    return got;
  };
  for (const std::string& path : {fifo, link}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(writeLinesAtomic(path, {"one", "two"}), "");
    EXPECT_EQ(drained(), "one\r\ntwo\r\n");
    AtomicFileStream stream(path);
    stream.append("a\r\n");
    ASSERT_EQ(stream.commit(), "");
    stream.append("b\r\n");
    ASSERT_EQ(stream.commit(), "");
    EXPECT_EQ(drained(), "a\r\nb\r\n");
  }
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(dir.entryCount(), 2u);
}

TEST_F(TextFileOnDisk, AFolderIsRefusedAndKept) {
  const std::string path = dir.file("folder");
  fs::create_directories(dir.path() / "folder" / "inside");
  EXPECT_EQ(writeFileAtomic(path, "x"), "Cannot create file \"" + path + "\". Is a directory");
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder" / "inside"));
  EXPECT_EQ(dir.entryCount(), 1u);
}

TEST_F(TextFileOnDisk, ACommitRemovesTheTemporaryFilesOfWritersThatAreGone) {
  // Left by a writer killed before its commit: removed at the next commit
  // beside it. A file of a live writer (here our parent process, which
  // holds no lock on it but lives) and files that are not ours stay.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);  // its process id is free now
  const std::string dead = ".tarvik-" + std::to_string(child) + "-0123456789abcdef.tmp";
  const std::string live = ".tarvik-" + std::to_string(::getppid()) + "-0123456789abcdef.tmp";
  const std::vector<std::string> stay = {live, ".tarvik-0123456789abcdef.tmp", ".tarvik-x-0123456789abcdef.tmp",
                                         "tarvik-" + std::to_string(child) + "-0123456789abcdef.tmp"};
  dir.write(dead, std::string(1000, 'x'));
  for (const std::string& name : stay) dir.write(name, "y");
  ASSERT_EQ(writeFileAtomic(dir.file("log.txt"), "z"), "");
  EXPECT_FALSE(fs::exists(dir.path() / dead));
  for (const std::string& name : stay) EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
  EXPECT_EQ(slurp(dir.file("log.txt")), "z");
}

TEST_F(TextFileOnDisk, SameFileSeesThroughSpellingsAndLinks) {
  const std::string a = dir.write("a.psm", "x");
  dir.write("b.psm", "x");
  fs::create_hard_link(a, dir.path() / "hard.psm");
  fs::create_symlink(a, dir.path() / "soft.psm");
  fs::create_directories(dir.path() / "sub");
  struct Row {
    std::string other;
    bool same;
  } rows[] = {{a, true},
              {dir.file("sub/../a.psm"), true},
              {dir.file("hard.psm"), true},
              {dir.file("soft.psm"), true},
              {dir.file("b.psm"), false},
              {dir.file("missing.psm"), false},
              {"-", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.other);
    EXPECT_EQ(sameFile(row.other, a), row.same);
  }
  EXPECT_FALSE(sameFile("-", "-"));
}

}  // namespace
}  // namespace tarvik
