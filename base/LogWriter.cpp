// Background writes of a stream's full buffers.
#include "base/LogWriter.h"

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
        error_ = writeAll(fd_, job_.data.get(), jobSize_, written_);
#ifdef SYNC_FILE_RANGE_WRITE
        // Only started: whatever the disk does, the writer goes on.
        if (error_ == 0 && at_ >= 0 && jobSize_ > 0)
          ::sync_file_range(fd_, static_cast<off_t>(at_), static_cast<off_t>(jobSize_), SYNC_FILE_RANGE_WRITE);
#endif
      }) {}

LogWriter::Buffer LogWriter::write(int fd, Buffer buffer, size_t size, int64_t at) {
  Buffer previous = std::exchange(job_, std::move(buffer));
  jobSize_ = size;
  fd_ = fd;
  at_ = at;
  error_ = 0;
  written_ = 0;
  worker_.start();
  return previous;
}

LogWriter::Outcome LogWriter::wait() {
  worker_.wait();
  if (error_ == 0) return {};
  // A failure is told once: the caller takes the bytes back.
  const int error = std::exchange(error_, 0);
  return {error, std::string_view(job_.data.get() + written_, jobSize_ - written_)};
}

}  // namespace tarvik
