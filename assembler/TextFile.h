// Whole-file text reading (processor/TextInput.h) and crash-safe writing,
// shared by every file the system reads or generates.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "processor/TextInput.h"

namespace tarvik {

/// Writes bytes to a temporary file in the same folder and renames it over
/// `path`, so a failed write never leaves a half-written file and never
/// touches an existing one. A symbolic link is followed (the file it names is
/// replaced); an existing file without write permission is refused. Returns
/// an empty string on success, otherwise the reason, as
/// "Cannot create file \"PATH\". REASON" and the like.
std::string writeFileAtomic(const std::string& path, std::string_view bytes);

/// A file written piece by piece into a temporary file beside it and renamed
/// over it by commit, with the guarantees of writeFileAtomic: a log of any
/// length takes no more memory than its write buffer, and the file is never
/// left half-written. Whatever was appended since the last successful commit
/// is pending; a failed write or commit keeps it for the next commit.
class AtomicFileStream {
 public:
  explicit AtomicFileStream(std::string path = {}) : path_(std::move(path)) {}
  /// Removes the temporary file of what was not committed.
  ~AtomicFileStream() { discard(); }
  AtomicFileStream(const AtomicFileStream&) = delete;
  AtomicFileStream& operator=(const AtomicFileStream&) = delete;

  const std::string& path() const { return path_; }
  /// Discards what is pending and writes to `path` from now on.
  void setPath(std::string path) {
    discard();
    path_ = std::move(path);
  }

  void append(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= spillAt_) [[unlikely]] spill();
  }
  /// Bytes appended since the last successful commit.
  size_t pendingBytes() const { return written_ + buffer_.size(); }

  /// Makes the pending bytes the whole file (also none). Returns "" on
  /// success, otherwise the reason as writeFileAtomic words it.
  std::string commit();
  /// Drops the pending bytes and the temporary file.
  void discard();

  static constexpr size_t kBufferSize = size_t{1} << 16;

 private:
  // Writes the buffer to the temporary file, opening it first if need be.
  // On failure the bytes stay buffered and the next attempt waits until the
  // buffer has doubled, so a file that cannot be written costs no system call
  // per append.
  void spill();
  // Read and write, so that the contents can be copied when the file has
  // been removed (see reopenIfRemoved).
  std::string openTemporary();
  std::string writeBuffer();
  std::string reopenIfRemoved();

  std::string path_;
  std::string buffer_;
  size_t spillAt_ = kBufferSize;
  size_t written_ = 0;  // bytes in the temporary file
  int fd_ = -1;
  std::string temp_;
  std::string target_;
};

/// Joins lines, each ended by CR LF, and writes them with writeFileAtomic.
std::string writeLinesAtomic(const std::string& path, const std::vector<std::string>& lines);

/// Full path of `name` against the process's current directory (no
/// normalisation beyond joining; an absolute name is returned unchanged).
std::string expandFileName(const std::string& name);

}  // namespace tarvik
