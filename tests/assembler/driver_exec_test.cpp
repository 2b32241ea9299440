// EXEC: the command line is split like a shell would split it, the program
// starts without a shell and without a child left behind, and a program that
// cannot start is reported with the system's reason.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <sys/wait.h>

#include "assembler/Exec.h"
#include "writer_test_support.h"

namespace tarvik {
namespace {

using namespace tarvik::testing;

TEST(ExecSplit, WordsAsAShellSplitsThem) {
  struct Row {
    const char* line;
    std::vector<std::string> words;
  } rows[] = {
      {"", {}},
      {"  \t ", {}},
      {"prog", {"prog"}},
      {"  prog  a\tb  ", {"prog", "a", "b"}},
      {"cp 'my file.txt' out", {"cp", "my file.txt", "out"}},
      {"echo \"a  b\" c", {"echo", "a  b", "c"}},
      {"echo 'a\\b' \"$x\"", {"echo", "a\\b", "$x"}},
      {"echo \"q\\\"q\" \"b\\\\s\" \"\\n\"", {"echo", "q\"q", "b\\s", "\\n"}},
      {"echo a\\ b \\'x", {"echo", "a b", "'x"}},
      {"echo '' \"\" x", {"echo", "", "", "x"}},
      {"echo pre'mid dle'\"post\"", {"echo", "premid dlepost"}},
      {"echo \"it's\" 'say \"hi\"'", {"echo", "it's", "say \"hi\""}},
      {"echo a\\", {"echo", "a\\"}},
      {"echo ; | > $HOME *", {"echo", ";", "|", ">", "$HOME", "*"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    std::vector<std::string> words{"stale"};
    ASSERT_TRUE(splitCommandLine(row.line, words));
    EXPECT_EQ(words, row.words);
  }
}

TEST(ExecSplit, UnclosedQuoteFails) {
  for (const char* line : {"echo 'a", "echo \"a", "echo \"a\\\"", "'"}) {
    SCOPED_TRACE(line);
    std::vector<std::string> words;
    EXPECT_FALSE(splitCommandLine(line, words));
  }
}

bool waitForFile(const fs::path& p) {
  for (int i = 0; i < 200 && !fs::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return fs::exists(p);
}

TEST(ExecStart, RunsWithoutShellDetachedInCurrentDirectory) {
  ScratchDir dir("exec");
  const fs::path old = fs::current_path();
  fs::current_path(dir.path());
  std::vector<std::string> log;
  // Shell syntax reaches the program as plain arguments: ">" is not a redirection.
  const std::string command = "sh -c 'pwd > \"out file\"; echo \"$0\" > args' '>' ";
  bool started = executeCommand(command, [&](const std::string& l) { log.push_back(l); });
  fs::current_path(old);
  EXPECT_TRUE(started);
  EXPECT_EQ(log, std::vector<std::string>{"Executing: '" + command + "'"});
  ASSERT_TRUE(waitForFile(dir.path() / "args"));
  ASSERT_TRUE(waitForFile(dir.path() / "out file"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(slurp(dir.path() / "args"), ">\n");
  EXPECT_EQ(fs::path(slurp(dir.path() / "out file")).filename(), dir.path().filename().string() + "\n");
  // Neither the program nor the intermediate process is a child of ours.
  int status;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(ExecStart, RunsInTheFolderItIsGiven) {
  ScratchDir dir("execdir");
  fs::create_directory(dir.path() / "proj");
  std::vector<std::string> log;
  EXPECT_TRUE(executeCommand("sh -c 'pwd > where'", [&](const std::string& l) { log.push_back(l); },
                             (dir.path() / "proj").string()));
  ASSERT_TRUE(waitForFile(dir.path() / "proj" / "where"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(slurp(dir.path() / "proj" / "where"), fs::canonical(dir.path() / "proj").string() + "\n");
  // A folder that is gone is the reason the command cannot start.
  log.clear();
  EXPECT_FALSE(executeCommand("true", [&](const std::string& l) { log.push_back(l); }, dir.file("gone")));
  EXPECT_EQ(log, std::vector<std::string>{"Can not execute: 'true'; reason: 'No such file or directory'"});
}

TEST(ExecStart, FailuresCarryTheSystemReason) {
  ScratchDir dir("execfail");
  const std::string plain = dir.file("plain.txt");
  spit(plain, "not a program\n");
  struct Row {
    std::string command;
    std::string reason;
  } rows[] = {
      {"tarvik-no-such-program-here --x", "No such file or directory"},
      {dir.file("missing/prog"), "No such file or directory"},
      {plain, "Permission denied"},
      {dir.path().string(), "Permission denied"},
      {"echo 'unclosed", "Invalid argument"},
      {"   ", "No such file or directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    std::vector<std::string> log;
    EXPECT_FALSE(executeCommand(row.command, [&](const std::string& l) { log.push_back(l); }));
    EXPECT_EQ(log, std::vector<std::string>{"Can not execute: '" + row.command + "'; reason: '" + row.reason + "'"});
  }
  int status;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
}

TEST(ExecStart, ReasonIsCutTo199Characters) {
  for (int code = 0; code < 200; ++code) EXPECT_LE(SystemErrorText(code).size(), 199u);
  EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
}

}  // namespace
}  // namespace tarvik
