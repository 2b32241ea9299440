// Whole-file text reading (base/TextInput.h) and crash-safe writing,
// shared by every file the system reads or generates.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/TextInput.h"

namespace tarvik {

class LogWriter;

/// Writes bytes to a temporary file in the same folder, flushes it to the
/// disk and renames it over `path`, so a failed write never leaves a
/// half-written file and never touches an existing one. A symbolic link is
/// followed (the file it names is replaced); an existing file without write
/// permission and a folder are refused. A target that exists and is no
/// regular file (a device, a FIFO, also through a link) is written to as it
/// is and never replaced, as is a name for an open descriptor ("/dev/stdout",
/// "/dev/fd/N", "/proc/..."); "-" is standard output. A FIFO that nobody
/// reads is refused rather than waited for. Returns an empty string on
/// success, otherwise the reason, as "Cannot create file \"PATH\". REASON" and
/// the like.
std::string writeFileAtomic(const std::string& path, std::string_view bytes);

/// A file written piece by piece into a temporary file beside it and renamed
/// over it by commit, with the guarantees of writeFileAtomic: a log of any
/// length takes no more memory than its write buffers, and the file is never
/// left half-written. Whatever was appended since the last successful commit
/// is pending. A write that fails drops the pending bytes and the temporary
/// file: the stream is failed(), drops what is appended after, and the next
/// commit returns the reason (once) and leaves the file as it was, so a full
/// disk costs no memory. A commit that fails only at the rename keeps the
/// bytes for the next one. Once a log outgrows its first buffer, full
/// buffers are written by a thread of the stream's own while the next one
/// fills. A target that is no regular file is written straight, as by
/// writeFileAtomic, and stays open between commits.
class AtomicFileStream {
 public:
  explicit AtomicFileStream(std::string path = {});
  /// Removes the temporary file of what was not committed.
  ~AtomicFileStream();
  AtomicFileStream(const AtomicFileStream&) = delete;
  AtomicFileStream& operator=(const AtomicFileStream&) = delete;

  const std::string& path() const { return path_; }
  /// Discards what is pending and writes to `path` from now on.
  void setPath(std::string path) {
    discard();
    path_ = std::move(path);
  }

  void append(std::string_view bytes) {
    if (bytes.size() >= capacity_ - size_) [[unlikely]] grow(bytes.size());
    std::memcpy(data_.get() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
    if (size_ >= spillAt_) [[unlikely]] spill();
  }
  /// The same for at most kShortAppend bytes, where kShortAppend bytes can
  /// be read at `bytes`: a copy of fixed length, which takes no call.
  void appendShort(const char* bytes, size_t n) {
    if (kShortAppend >= capacity_ - size_) [[unlikely]] grow(kShortAppend);
    // Every member is read before the copy: the bytes written might alias
    // them as far as the compiler knows.
    const size_t size = size_ + n;
    const bool full = size >= spillAt_;
    std::memcpy(data_.get() + size_, bytes, kShortAppend);
    size_ = size;
    if (full) [[unlikely]] spill();
  }
  static constexpr size_t kShortAppend = 16;
  /// Room for `n` more bytes at the end of the buffer, to be filled and
  /// then handed over with added(): a way to append many pieces at once.
  char* reserve(size_t n) {
    if (n >= capacity_ - size_) grow(n);
    return data_.get() + size_;
  }
  void added(size_t n) {
    size_ += n;
    if (size_ >= spillAt_) spill();
  }

  /// Bytes appended since the last successful commit.
  size_t pendingBytes() const { return written_ + size_; }

  /// A write has failed since the last commit; what was pending is gone.
  bool failed() const { return !failure_.empty(); }
  /// failed(), and also true when the writer has just seen a buffer fail,
  /// which failed() tells only from the next spill: a caller that checks
  /// now and then learns of a failure even when nothing more is appended.
  bool checkWrites() {
    if (writer_ && failure_.empty() && writerFailing()) [[unlikely]] settle();
    return !failure_.empty();
  }
  const std::string& failure() const { return failure_; }

  /// Opens the temporary file (or a target that is no regular file) if it
  /// is not open yet, so that a file that cannot be written shows before
  /// anything is appended: the reason, as commit words it, or "". The file
  /// itself is not touched.
  std::string open();

  /// Makes the pending bytes the whole file (also none). Returns "" on
  /// success, otherwise the reason as writeFileAtomic words it.
  std::string commit();
  /// Drops the pending bytes, the temporary file and a failure.
  void discard();
  /// Cuts the pending bytes to the first `bytes` of them. False, with
  /// nothing changed, when that would grow them, or when the bytes to cut
  /// have left already (a pipe or the standard output) or the stream failed.
  bool truncate(size_t bytes);

  /// The first buffer, written in place when full, so that a short file
  /// takes no thread. After it, buffers of kWriterBuffer go to the writer:
  /// with smaller ones, waking the two threads in turn costs more than the
  /// writes save.
  static constexpr size_t kBufferSize = size_t{1} << 16;
  static constexpr size_t kWriterBuffer = size_t{1} << 20;
  /// A file this large that the stream replaces has its page cache dropped
  /// while the stream's buffers are written, rather than by the rename of
  /// the commit, which would free it all at once.
  static constexpr size_t kDropCacheFrom = size_t{16} << 20;

 private:
  // Writes the buffer to the temporary file, opening it first if need be,
  // or hands it to the writer. On failure the bytes stay buffered and the
  // next attempt waits until the buffer has doubled, so a file that cannot be
  // written costs no system call per append.
  void spill();
  // Waits for the writer; what a failed write left goes back ahead of the
  // buffer. True when a write failed.
  bool settle();
  bool writerFailing() const;
  bool startWriter();
  // Read and write, so that the contents can be copied when the file has
  // been removed (see reopenIfRemoved).
  std::string openTemporary();
  std::string openStraight();
  // Drops everything pending and keeps the reason for the next commit.
  void fail(std::string reason);
  std::string takeFailure();
  std::string writeBuffer();
  std::string reopenIfRemoved();
  // Room for `n` more bytes.
  void grow(size_t n);
  // Blocks for the temporary file up to `end` and kAllocateAhead beyond,
  // reserved in one piece: a long log then takes its blocks a few times
  // instead of one by one as each write comes. The commit cuts the file to
  // what was written.
  void allocateAhead(size_t end);
  static constexpr size_t kAllocateAhead = size_t{32} << 20;
  // Once the writer runs: the page cache of the file this one replaces is
  // dropped by the writer while the stream fills (see
  // LogWriter::dropCacheOf), for a file of kDropCacheFrom bytes or more.
  void dropTargetCache();

  std::string path_;
  // The write buffer: size_ bytes used of capacity_.
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
  size_t spillAt_ = kBufferSize;
  size_t written_ = 0;  // bytes in the temporary file or being written to it
  size_t allocated_ = 0;  // the temporary file's length from allocateAhead
  bool allocateFailed_ = false;  // the file system reserves no blocks ahead
  bool cacheDropped_ = false;    // dropTargetCache ran for this file
  int fd_ = -1;
  std::unique_ptr<LogWriter> writer_;  // holds the buffer filled before this one
  bool writeInPlace_ = false;  // no thread could be started
  bool direct_ = false;        // fd_ is the target itself, not a temporary file
  std::string failure_;
  std::string temp_;
  std::string target_;
};

/// Joins lines, each ended by CR LF, and writes them with writeFileAtomic.
std::string writeLinesAtomic(const std::string& path, const std::vector<std::string>& lines);

/// True when both names lead to one existing file (the same inode, also
/// through links or different spellings). "-" is never the same file.
bool sameFile(const std::string& a, const std::string& b);

/// Full path of `name` against the process's current directory (no
/// normalisation beyond joining; an absolute name is returned unchanged).
std::string expandFileName(const std::string& name);

}  // namespace tarvik
