// Runs a program as a child process for a benchmark: its wall time, its
// peak resident size and its exit status, with its standard output read
// and counted (not kept).
#pragma once

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <sched.h>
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

/// The highest-numbered processor this process may run on, or -1.
inline int lastAllowedCpu() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return -1;
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu)
    if (CPU_ISSET(cpu, &set)) return cpu;
  return -1;
}

/// `args[0]` is the program; runs in `folder`, on processor `cpu` alone when
/// it is not -1. Standard error is left as it is.
inline ProcessRun runProcess(const std::vector<std::string>& args, const std::string& folder, int cpu = -1) {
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
    if (cpu >= 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      if (::sched_setaffinity(0, sizeof one, &one) != 0) ::_exit(127);
    }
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
