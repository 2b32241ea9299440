// Runs a program as a child process for a benchmark: its wall time, its
// peak resident size and its exit status, with its standard output read
// and counted (not kept).
#pragma once

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvik::bench {

struct ProcessRun {
  double seconds = 0;
  long peakKiB = 0;
  int status = -1;        // the exit status, -1 when it did not exit
  uint64_t outBytes = 0;  // standard output's length
};

/// `args[0]` is the program; runs in `folder`. Standard error is left as it is.
inline ProcessRun runProcess(const std::vector<std::string>& args, const std::string& folder) {
  ProcessRun run;
  int out[2];
  if (::pipe(out) != 0) return run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    ::dup2(out[1], 1);
    ::close(out[1]);
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  char buffer[1 << 16];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) run.outBytes += static_cast<uint64_t>(n);
    else if (errno != EINTR) break;
  }
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  if (child > 0 && ::wait4(child, &status, 0, &usage) == child) {
    run.peakKiB = usage.ru_maxrss;
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

}  // namespace tarvik::bench
