// Runs one of the command-line tools as a child process: stdin from
// /dev/null (or a file of the test's), stdout and stderr captured, in a given folder and with a settings
// file of the test's own so that the user's settings are never read or written.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/Files.h"

extern char** environ;

namespace tarvik::testing {

struct ToolRun {
  int status = -1;  ///< the exit status; -1 when the tool did not start or did not exit
  std::string out, err;
  std::vector<std::string> outLines() const { return splitAtNewlines(out); }
};

/// Runs `exe` with `args` in `workingDir` with TARVIK_SETTINGS set to
/// `settingsFile` (replacing any inherited value), standard input read from
/// `stdinFile`. The output goes through the
/// files .stdout and .stderr in `workingDir`, which are removed afterwards. A
/// tool that cannot start or that dies by a signal is a test failure.
inline ToolRun runTool(const std::string& exe, std::vector<std::string> args, const fs::path& workingDir,
                       const std::string& settingsFile, const std::string& stdinFile = "/dev/null") {
  args.insert(args.begin(), exe);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::string_view(*e).starts_with("TARVIK_SETTINGS=")) continue;
    env.emplace_back(*e);
  }
  env.push_back("TARVIK_SETTINGS=" + settingsFile);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string outPath = (workingDir / ".stdout").string(), errPath = (workingDir / ".stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, stdinFile.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ToolRun result;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << exe;
    return result;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  } else {
    ADD_FAILURE() << fs::path(exe).filename().string() << " ended by signal " << WTERMSIG(status);
  }
  result.out = slurp(outPath);
  result.err = slurp(errPath);
  fs::remove(outPath);
  fs::remove(errPath);
  return result;
}

}  // namespace tarvik::testing
