// Write-to-temporary-then-rename output and file names.
#include "base/TextFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/LogWriter.h"

namespace tarvik {

namespace {

constexpr std::string_view kTemporaryPrefix = ".tarvik-";
constexpr std::string_view kTemporarySuffix = ".tmp";

// A short name in the folder of `path`, so the rename stays on one file
// system and a file name at the length limit still gets its temporary file.
// The process id in it tells a temporary file whose writer is gone.
std::string temporaryNameBeside(const std::string& path) {
  static std::mt19937_64 random{std::random_device{}()};
  char name[64];
  std::snprintf(name, sizeof name, ".tarvik-%ld-%016llx.tmp", static_cast<long>(::getpid()),
                static_cast<unsigned long long>(random()));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(name) : path.substr(0, slash + 1) + name;
}

// The process id in a temporary name of ours, or 0 for any other name.
long temporaryOwner(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return 0;
  name.remove_prefix(kTemporaryPrefix.size());
  name.remove_suffix(kTemporarySuffix.size());
  const size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || name.size() - dash - 1 != 16) return 0;
  long pid = 0;
  for (char c : name.substr(0, dash)) {
    if (c < '0' || c > '9' || pid > 99999999) return 0;
    pid = pid * 10 + (c - '0');
  }
  for (char c : name.substr(dash + 1))
    if (!std::isxdigit(static_cast<unsigned char>(c))) return 0;
  return pid;
}

// Removes the temporary files of writers that are gone (killed before
// their commit) from the folder of `path`. A live writer holds a lock on its
// file; a file is stale when nobody holds it and the process that made it
// has ended.
void removeStaleTemporaries(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const long owner = temporaryOwner(entry->d_name);
    if (owner <= 0 || owner == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
    const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(dirFd, entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

// Names that stand for an open descriptor of this process: written to as
// they are, never replaced, whatever they lead to (a terminal, a pipe, or a
// file the shell opened).
bool namesADescriptor(const std::string& path) {
  return path == "-" || path.starts_with("/dev/std") || path.starts_with("/dev/fd/") || path.starts_with("/proc/");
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

std::string AtomicFileStream::openStraight() {
  direct_ = true;
  if (path_ == "-") {
    fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd_ < 0) return "Cannot write to standard output. " + std::string(std::strerror(errno));
    return {};
  }
  // Without a reader a FIFO refuses at once instead of blocking the caller.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    return "Cannot create file \"" + path_ + "\". " +
           (error == ENXIO ? std::string("No process reads from it") : std::strerror(error));
  }
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  return {};
}

std::string AtomicFileStream::openTemporary() {
  if (namesADescriptor(path_)) return openStraight();
  target_ = fileToReplace(path_);
  // A device, a FIFO or a socket is written to, never replaced by a file.
  struct stat st;
  if (::stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "Cannot create file \"" + path_ + "\". " + std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode)) return openStraight();
  }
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
  // Held while the file is ours: see removeStaleTemporaries.
  ::flock(fd_, LOCK_EX | LOCK_NB);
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

void AtomicFileStream::dropTargetCache() {
  cacheDropped_ = true;
  if (direct_ || target_.empty()) return;
  const int old = ::open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (old < 0) return;
  struct stat st;
  if (::fstat(old, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) >= kDropCacheFrom) {
    writer_->dropCacheOf(old, static_cast<size_t>(st.st_size));
    return;
  }
  ::close(old);
}

void AtomicFileStream::allocateAhead(size_t end) {
  if (direct_ || allocateFailed_ || end <= allocated_) return;
  const size_t to = end + kAllocateAhead;
  // fallocate, not posix_fallocate: where blocks cannot be reserved, the
  // writes go on as they would without, rather than writing zeros first.
  if (::fallocate(fd_, 0, static_cast<off_t>(allocated_), static_cast<off_t>(to - allocated_)) != 0) {
    allocateFailed_ = true;
    return;
  }
  allocated_ = to;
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
  fail("Cannot write file \"" + path_ + "\". " + std::strerror(last.error));
  return true;
}

bool AtomicFileStream::writerFailing() const { return writer_->failing(); }

void AtomicFileStream::fail(std::string reason) {
  discard();
  failure_ = std::move(reason);
}

void AtomicFileStream::spill() {
  // A stream that failed drops what comes until the failure is taken.
  if (!failure_.empty()) {
    size_ = 0;
    return;
  }
  // The spill that opens the file writes in place: a file written in one
  // piece, as by writeFileAtomic, needs no thread.
  const bool opened = fd_ >= 0;
  std::string error = opened ? std::string() : openTemporary();
  if (error.empty() && (writer_ || (opened && startWriter()))) {
    if (settle()) return;
    // The temporary file is written from its start: its bytes so far are
    // written_. What goes straight to a target is not put on disk early.
    const int64_t at = direct_ ? -1 : static_cast<int64_t>(written_);
    allocateAhead(written_ + size_);
    if (!cacheDropped_) dropTargetCache();
    LogWriter::Buffer next = writer_->write(fd_, {std::move(data_), capacity_}, size_, at);
    data_ = std::move(next.data);
    capacity_ = next.capacity;
    written_ += size_;
    size_ = 0;
    spillAt_ = kWriterBuffer;
    return;
  }
  if (error.empty()) error = writeBuffer();
  if (!error.empty()) {
    fail(std::move(error));
    return;
  }
  spillAt_ = kBufferSize;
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
  allocated_ = 0;  // the copy is as long as what was written
  return {};
}

std::string AtomicFileStream::takeFailure() {
  std::string reason = std::move(failure_);
  discard();  // also what came after the failure
  return reason;
}

std::string AtomicFileStream::open() {
  if (!failure_.empty()) return failure_;
  if (fd_ >= 0) return {};
  return openTemporary();
}

std::string AtomicFileStream::commit() {
  settle();
  if (!failure_.empty()) return takeFailure();
  std::string error;
  if (fd_ >= 0 && !direct_) error = reopenIfRemoved();
  if (error.empty() && fd_ < 0) error = openTemporary();
  if (!error.empty()) {
    // Nothing was lost: the pending bytes wait for the next commit.
    spillAt_ = std::max(kBufferSize, size_ * 2);
    return error;
  }
  if (error = writeBuffer(); !error.empty()) {
    fail(std::move(error));
    return takeFailure();
  }
  // The blocks reserved ahead and not written are given back.
  if (!direct_ && allocated_ > written_) {
    if (::ftruncate(fd_, static_cast<off_t>(written_)) != 0) {
      fail("Cannot write file \"" + path_ + "\". " + std::strerror(errno));
      return takeFailure();
    }
    allocated_ = written_;
  }
  if (direct_) {
    // Written as it came: the target stays open for what follows.
    written_ = 0;
    spillAt_ = kBufferSize;
    return {};
  }
  if (::fsync(fd_) != 0) {
    fail("Cannot write file \"" + path_ + "\". " + std::strerror(errno));
    return takeFailure();
  }
  // Keep the permissions of a file we replace.
  struct stat old;
  if (::stat(target_.c_str(), &old) == 0) ::fchmod(fd_, old.st_mode & 07777);
  // Renamed while still open: when the rename fails, the pending bytes
  // stay in the temporary file for the next commit.
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
    spillAt_ = std::max(kBufferSize, size_ * 2);
    return "Cannot create file \"" + path_ + "\". " + std::strerror(errno);
  }
  const int closed = ::close(fd_);
  const int closeError = errno;
  fd_ = -1;
  temp_.clear();
  written_ = 0;
  allocated_ = 0;
  allocateFailed_ = false;
  cacheDropped_ = false;
  size_ = 0;
  spillAt_ = kBufferSize;
  removeStaleTemporaries(target_);
  if (closed != 0) return "Cannot write file \"" + path_ + "\". " + std::strerror(closeError);
  return {};
}

void AtomicFileStream::discard() {
  // The writer may be using the file.
  if (writer_) writer_->wait();
  if (fd_ >= 0) {
    ::close(fd_);
    if (!direct_) ::unlink(temp_.c_str());
  }
  fd_ = -1;
  temp_.clear();
  written_ = 0;
  allocated_ = 0;
  allocateFailed_ = false;
  cacheDropped_ = false;
  size_ = 0;
  spillAt_ = kBufferSize;
  direct_ = false;
  failure_.clear();
}

bool AtomicFileStream::truncate(size_t bytes) {
  if (bytes >= pendingBytes()) return bytes == pendingBytes();
  if (settle() || !failure_.empty()) return false;
  if (bytes >= written_) {
    size_ = bytes - written_;
    return true;
  }
  if (direct_ || fd_ < 0) return false;
  if (::ftruncate(fd_, static_cast<off_t>(bytes)) != 0 || ::lseek(fd_, static_cast<off_t>(bytes), SEEK_SET) < 0) {
    fail("Cannot write file \"" + path_ + "\". " + std::strerror(errno));
    return false;
  }
  written_ = bytes;
  size_ = 0;
  return true;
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

bool sameFile(const std::string& a, const std::string& b) {
  if (a == "-" || b == "-") return false;
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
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
