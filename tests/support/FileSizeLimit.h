// A write that fails part way, on any thread of the test: the process's file
// size limit (RLIMIT_FSIZE) with SIGXFSZ ignored, so a write past it fails
// with EFBIG after the bytes below it went. Restored when the object goes.
#pragma once

#include <csignal>

#include <sys/resource.h>

namespace tarvik::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    lift();
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  /// False when the limit could not be set.
  bool ok() const { return ok_; }
  /// Back to the limit there was (the hard limit stays, so this cannot fail).
  void lift() { ::setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = SIG_DFL;
  bool ok_ = false;
};

}  // namespace tarvik::testing
