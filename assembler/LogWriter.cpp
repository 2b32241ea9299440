// Background writes of a stream's full buffers.
#include "assembler/LogWriter.h"

#include <cerrno>
#include <utility>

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

LogWriter::LogWriter() : thread_([this] { run(); }) {}

LogWriter::~LogWriter() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  work_.notify_one();
  thread_.join();
}

LogWriter::Buffer LogWriter::write(int fd, Buffer buffer, size_t size) {
  Buffer previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::exchange(job_, std::move(buffer));
    jobSize_ = size;
    fd_ = fd;
    error_ = 0;
    written_ = 0;
    busy_ = true;
  }
  work_.notify_one();
  return previous;
}

LogWriter::Outcome LogWriter::wait() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return !busy_; });
  if (error_ == 0) return {};
  // A failure is told once: the caller takes the bytes back.
  const int error = std::exchange(error_, 0);
  return {error, std::string_view(job_.data.get() + written_, jobSize_ - written_)};
}

void LogWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return busy_ || stop_; });
    // A buffer handed over is written before the end, so that the stream
    // finds in the file everything it counted as written.
    if (!busy_) return;
    const int fd = fd_;
    const char* const bytes = job_.data.get();
    const size_t size = jobSize_;
    lock.unlock();
    size_t done = 0;
    const int error = writeAll(fd, bytes, size, done);
    lock.lock();
    error_ = error;
    written_ = done;
    busy_ = false;
    done_.notify_one();
  }
}

}  // namespace tarvik
