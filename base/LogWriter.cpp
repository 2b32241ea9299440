// Background writes of a stream's full buffers.
#include "base/LogWriter.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace tarvik {

int writeAll(int fd, const char* bytes, size_t size, size_t& done) {
  done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

LogWriter::LogWriter()
    : worker_([this] {
        if (dropFd_ >= 0) {
          const size_t piece = std::min(kDropPiece, dropEnd_ - dropAt_);
          ::posix_fadvise(dropFd_, static_cast<off_t>(dropAt_), static_cast<off_t>(piece), POSIX_FADV_DONTNEED);
          dropAt_ += piece;
          if (dropAt_ >= dropEnd_) {
            ::close(dropFd_);
            dropFd_ = -1;
          }
        }
        error_ = writeAll(fd_, job_.data.get(), jobSize_, written_);
        if (error_ != 0) failing_.store(true, std::memory_order_release);
#ifdef SYNC_FILE_RANGE_WRITE
        // Only started: whatever the disk does, the writer goes on.
        if (error_ == 0 && at_ >= 0 && jobSize_ > 0)
          ::sync_file_range(fd_, static_cast<off_t>(at_), static_cast<off_t>(jobSize_), SYNC_FILE_RANGE_WRITE);
#endif
      }) {}

LogWriter::~LogWriter() {
  worker_.wait();
  if (dropFd_ >= 0) ::close(dropFd_);
}

LogWriter::Buffer LogWriter::write(int fd, Buffer buffer, size_t size, int64_t at) {
  Buffer previous = std::exchange(job_, std::move(buffer));
  jobSize_ = size;
  fd_ = fd;
  at_ = at;
  error_ = 0;
  written_ = 0;
  failing_.store(false, std::memory_order_relaxed);
  worker_.start();
  return previous;
}

LogWriter::Outcome LogWriter::wait() {
  worker_.wait();
  if (error_ == 0) return {};
  // A failure is told once: the caller takes the bytes back.
  const int error = std::exchange(error_, 0);
  failing_.store(false, std::memory_order_relaxed);
  return {error, std::string_view(job_.data.get() + written_, jobSize_ - written_)};
}

}  // namespace tarvik
