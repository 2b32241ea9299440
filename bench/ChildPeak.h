// Runs a piece of a benchmark in a child process, so that the child's own
// peak resident size tells what that piece needed.
#pragma once

#include <cstdint>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvik::bench {

struct ChildPeak {
  long startKiB = 0;  // the child's peak before the work
  long peakKiB = 0;   // and after it
  int64_t result = -1;  // what the work returned; -1 when the child failed
};

inline long maxResidentKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

/// Forks, runs `work` (returning an int64_t) in the child and reports it
/// with the child's peaks.
template <class Work>
ChildPeak inChild(Work work) {
  ChildPeak report;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return report;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    ChildPeak r;
    r.startKiB = maxResidentKiB();
    r.result = work();
    r.peakKiB = maxResidentKiB();
    const bool sent = ::write(pipeFds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipeFds[1]);
  if (child < 0 || ::read(pipeFds[0], &report, sizeof report) != static_cast<ssize_t>(sizeof report)) report = {};
  ::close(pipeFds[0]);
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  return report;
}

}  // namespace tarvik::bench
