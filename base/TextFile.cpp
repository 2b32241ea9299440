// Write-to-temporary-then-rename output and file names.
#include "base/TextFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/LogWriter.h"

namespace tarvik {

namespace {

// A short name in the folder of `path`, so the rename stays on one file
// system and a file name at the length limit still gets its temporary file.
std::string temporaryNameBeside(const std::string& path) {
  static std::mt19937_64 random{std::random_device{}()};
  char name[32];
  std::snprintf(name, sizeof name, ".tarvik-%016llx.tmp", static_cast<unsigned long long>(random()));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(name) : path.substr(0, slash + 1) + name;
}

// The file that a write to `path` must replace: a symbolic link is followed,
// so the file it names gets the contents and the link stays.
std::string fileToReplace(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return path;
  std::filesystem::path target = std::filesystem::canonical(path, ec);
  return ec ? path : target.string();
}

}  // namespace

AtomicFileStream::AtomicFileStream(std::string path) : path_(std::move(path)) {}

AtomicFileStream::~AtomicFileStream() { discard(); }

std::string AtomicFileStream::openTemporary() {
  target_ = fileToReplace(path_);
  // An existing file that may not be written is a failure, although the
  // rename at commit could swap it for a new one.
  if (::access(target_.c_str(), F_OK) == 0 && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
    return "Cannot create file \"" + path_ + "\". " + std::strerror(errno);
  temp_ = temporaryNameBeside(target_);
  fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    temp_.clear();
    return "Cannot create file \"" + path_ + "\". " + std::strerror(errno);
  }
  return {};
}

void AtomicFileStream::grow(size_t n) {
  // A buffer holds what it spills at and one more piece; beyond that (a
  // failed write, one large piece) it doubles.
  const size_t capacity = std::max(spillAt_ + kShortAppend + n, (size_ + n) * 2);
  auto data = std::make_unique<char[]>(capacity);
  if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

std::string AtomicFileStream::writeBuffer() {
  size_t done = 0;
  const int error = size_ == 0 ? 0 : writeAll(fd_, data_.get(), size_, done);
  written_ += done;
  size_ -= done;
  if (size_ > 0) std::memmove(data_.get(), data_.get() + done, size_);
  return error == 0 ? std::string() : "Cannot write file \"" + path_ + "\". " + std::strerror(error);
}

bool AtomicFileStream::startWriter() {
  if (!writer_ && !writeInPlace_) {
    try {
      writer_ = std::make_unique<LogWriter>();
    } catch (const std::system_error&) {
      writeInPlace_ = true;
    }
  }
  return writer_ != nullptr;
}

bool AtomicFileStream::settle() {
  if (!writer_) return false;
  const LogWriter::Outcome last = writer_->wait();
  if (last.error == 0) return false;
  const size_t n = last.unwritten.size();
  const size_t capacity = std::max(spillAt_ + kShortAppend, (n + size_) * 2);
  auto data = std::make_unique<char[]>(capacity);
  std::memcpy(data.get(), last.unwritten.data(), n);
  if (size_ > 0) std::memcpy(data.get() + n, data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
  size_ += n;
  written_ -= n;
  return true;
}

void AtomicFileStream::spill() {
  // The spill that opens the file writes in place: a file written in one
  // piece, as by writeFileAtomic, needs no thread.
  const bool opened = fd_ >= 0;
  std::string error = opened ? std::string() : openTemporary();
  if (error.empty() && (writer_ || (opened && startWriter()))) {
    if (settle()) {
      spillAt_ = std::max(kBufferSize, size_ * 2);
      return;
    }
    LogWriter::Buffer next = writer_->write(fd_, {std::move(data_), capacity_}, size_);
    data_ = std::move(next.data);
    capacity_ = next.capacity;
    written_ += size_;
    size_ = 0;
    spillAt_ = kWriterBuffer;
    return;
  }
  if (error.empty()) error = writeBuffer();
  spillAt_ = error.empty() ? kBufferSize : std::max(kBufferSize, size_ * 2);
}

// After settle(): the writer holds nothing.
std::string AtomicFileStream::reopenIfRemoved() {
  struct stat st;
  if (::fstat(fd_, &st) != 0 || st.st_nlink > 0) return {};
  // The temporary file went with its folder: what it holds is copied into a
  // new one, so the pending bytes still reach the file.
  const int old = fd_;
  const std::string oldTemp = temp_;
  fd_ = -1;
  std::string error = openTemporary();
  std::string chunk;
  for (off_t at = 0; error.empty() && at < static_cast<off_t>(written_);) {
    chunk.resize(std::min<size_t>(kBufferSize, written_ - static_cast<size_t>(at)));
    const ssize_t n = ::pread(old, chunk.data(), chunk.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "Cannot write file \"" + path_ + "\". " + std::strerror(n < 0 ? errno : EIO);
      break;
    }
    size_t done = 0;
    if (const int e = writeAll(fd_, chunk.data(), static_cast<size_t>(n), done); e != 0)
      error = "Cannot write file \"" + path_ + "\". " + std::strerror(e);
    at += n;
  }
  if (!error.empty()) {
    if (fd_ >= 0) {
      ::close(fd_);
      ::unlink(temp_.c_str());
    }
    fd_ = old;
    temp_ = oldTemp;
    return error;
  }
  ::close(old);
  return {};
}

std::string AtomicFileStream::commit() {
  // A failed write in the background is tried again below, with the bytes
  // it left ahead of the rest.
  settle();
  std::string error;
  if (fd_ >= 0) error = reopenIfRemoved();
  if (error.empty() && fd_ < 0) error = openTemporary();
  if (error.empty()) error = writeBuffer();
  if (error.empty()) {
    // Keep the permissions of a file we replace.
    struct stat old;
    if (::stat(target_.c_str(), &old) == 0) ::fchmod(fd_, old.st_mode & 07777);
    // Renamed while still open: when the rename fails, the pending bytes
    // stay in the temporary file for the next commit.
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
      error = "Cannot create file \"" + path_ + "\". " + std::strerror(errno);
    } else {
      const int closed = ::close(fd_);
      const int closeError = errno;
      fd_ = -1;
      temp_.clear();
      written_ = 0;
      size_ = 0;
      spillAt_ = kBufferSize;
      if (closed != 0) return "Cannot write file \"" + path_ + "\". " + std::strerror(closeError);
      return {};
    }
  }
  spillAt_ = std::max(kBufferSize, size_ * 2);
  return error;
}

void AtomicFileStream::discard() {
  // The writer may be using the file.
  if (writer_) writer_->wait();
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temp_.c_str());
  }
  fd_ = -1;
  temp_.clear();
  written_ = 0;
  size_ = 0;
  spillAt_ = kBufferSize;
}

std::string writeFileAtomic(const std::string& path, std::string_view bytes) {
  AtomicFileStream file(path);
  file.append(bytes);
  return file.commit();
}

std::string writeLinesAtomic(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return writeFileAtomic(path, text);
}

std::string expandFileName(const std::string& name) {
  if (name.empty()) return name;
  std::filesystem::path p(name);
  if (p.is_absolute()) return name;
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (ec) return name;
  return (cwd / p).string();
}

}  // namespace tarvik
