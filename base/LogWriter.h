// The thread behind AtomicFileStream (base/TextFile.h) that writes its
// full buffers, so that the thread filling them spends no time in the system.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include <unistd.h>

#include "base/BatchWorker.h"

namespace tarvik {

/// Writes one buffer at a time to a file descriptor on a thread of its own.
/// A buffer handed over belongs to the writer until wait() returns; between
/// a wait() and the next write() the writer touches nothing of its caller's.
class LogWriter {
 public:
  /// Starts the thread; throws std::system_error when it cannot.
  LogWriter();
  ~LogWriter();
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  struct Buffer {
    std::unique_ptr<char[]> data;
    size_t capacity = 0;
  };
  /// Writes the first `size` bytes of `buffer` to `fd` in the background and
  /// returns the buffer of the write before (empty the first time), to be
  /// filled next. Only after wait(). With `at`, the place in the file where
  /// the bytes go (a regular file), the system starts putting them on disk
  /// at once, so that a sync after the last write has little left to wait
  /// for.
  Buffer write(int fd, Buffer buffer, size_t size, int64_t at = -1);

  /// Along with the next writes, the worker drops what the page cache holds
  /// of `fd` (a file of `size` bytes that the one being written will
  /// replace), kDropPiece bytes a write, and then closes it: its pages are
  /// then not freed by the rename that replaces it at the end of the run.
  /// Only after wait(); the writer owns `fd` from here.
  void dropCacheOf(int fd, size_t size) {
    if (dropFd_ >= 0) ::close(dropFd_);
    dropFd_ = fd;
    dropAt_ = 0;
    dropEnd_ = size;
  }
  static constexpr size_t kDropPiece = size_t{8} << 20;

  struct Outcome {
    int error = 0;               // errno of the failed write, 0 when all went
    std::string_view unwritten;  // what a failed write left, valid until write()
  };
  /// Waits until the last buffer handed over is written or has failed; a
  /// failure is reported by the first wait() after it only.
  Outcome wait();
  /// A write handed over has failed and wait() has not reported it yet.
  /// Safe while the write is in progress: a caller that polls learns of a
  /// failure as soon as it happened, without waiting for the next write.
  bool failing() const { return failing_.load(std::memory_order_acquire); }

 private:
  // The writer's while a write is in progress (see BatchWorker).
  Buffer job_;
  size_t jobSize_ = 0;
  int fd_ = -1;
  int64_t at_ = -1;
  int dropFd_ = -1;
  size_t dropAt_ = 0;
  size_t dropEnd_ = 0;
  int error_ = 0;
  size_t written_ = 0;  // bytes of job_ that went before a failure
  std::atomic<bool> failing_{false};  // error_ set, seen by no wait() yet
  BatchWorker worker_;  // last: starts once the rest is there
};

/// Writes `size` bytes to `fd`; `done` tells how many went, also when a write
/// fails. Returns errno or 0.
int writeAll(int fd, const char* bytes, size_t size, size_t& done);

}  // namespace tarvik
