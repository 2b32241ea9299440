// Reading input files: regular files only, UTF-16 refused, UTF-8 mark dropped.
#include "base/TextInput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvik {

namespace {

std::string quotedPath(const std::string& path) { return "\"" + path + "\""; }

// Closes the descriptor on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

enum class Utf16 { none, littleEndian, bigEndian };

// The bytes the check looks at.
constexpr size_t kUtf16Probe = 4096;

// With a byte-order mark, or, without one, text whose every other byte is
// zero: the high bytes of ASCII characters. A NUL or two inside a line of
// 8-bit text does not look like that.
Utf16 utf16Kind(std::string_view bytes) {
  if (bytes.size() >= 2) {
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    if (b0 == 0xFF && b1 == 0xFE) return Utf16::littleEndian;
    if (b0 == 0xFE && b1 == 0xFF) return Utf16::bigEndian;
  }
  const size_t pairs = std::min(bytes.size(), kUtf16Probe) / 2;
  if (pairs == 0) return Utf16::none;
  size_t zeroEven = 0, zeroOdd = 0;
  for (size_t i = 0; i < pairs; ++i) {
    if (bytes[2 * i] == '\0') ++zeroEven;
    if (bytes[2 * i + 1] == '\0') ++zeroOdd;
  }
  if (2 * zeroOdd >= pairs && 8 * zeroEven < zeroOdd) return Utf16::littleEndian;
  if (2 * zeroEven >= pairs && 8 * zeroOdd < zeroEven) return Utf16::bigEndian;
  return Utf16::none;
}

// Opened without blocking, then asked what it is, so a FIFO cannot hold the
// open and nothing can change between check and read.
bool checkRegular(int fd, const std::string& path, std::string& error) {
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    error = "Cannot open file " + quotedPath(path) + ". " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    error = "Cannot open file " + quotedPath(path) + ". " + std::strerror(EISDIR);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = "Cannot open file " + quotedPath(path) + ". Not a regular file";
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return true;
}

std::string utf16Error(const std::string& name, Utf16 kind) {
  return "Cannot read " + name + ". It is UTF-16 (" + (kind == Utf16::littleEndian ? "little" : "big") +
         " endian) text; save it as UTF-8 or ASCII";
}

}  // namespace

bool probeInputFile(const std::string& path, std::string& error) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    error = "Cannot open file " + quotedPath(path) + ". " + std::strerror(errno);
    return false;
  }
  if (!checkRegular(file.get(), path, error)) return false;
  std::string head(kUtf16Probe, '\0');
  size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::read(file.get(), head.data() + got, head.size() - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = "Cannot read file " + quotedPath(path) + ". " + std::strerror(errno);
      return false;
    }
    got += static_cast<size_t>(n);
  }
  head.resize(got);
  if (Utf16 kind = utf16Kind(head); kind != Utf16::none) {
    error = utf16Error("file " + quotedPath(path), kind);
    return false;
  }
  return true;
}

bool readInputChunks(const std::string& path, const std::function<void(std::string_view)>& chunk,
                     std::string& error) {
  // "-" is standard input, whatever it is (a pipe, a terminal, a file).
  const bool standardInput = path == "-";
  const std::string name = standardInput ? std::string("standard input") : "file " + quotedPath(path);
  FileDescriptor file(standardInput ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3)
                                    : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    error = "Cannot open " + name + ". " + std::strerror(errno);
    return false;
  }
  if (!standardInput && !checkRegular(file.get(), path, error)) return false;

  // The head is held back until it tells UTF-16 from 8-bit text: its first
  // kUtf16Probe bytes, or the whole file when it is shorter.
  std::string head;
  bool headDone = false;
  auto handHead = [&]() -> bool {
    headDone = true;
    if (Utf16 kind = utf16Kind(head); kind != Utf16::none) {
      error = utf16Error(name, kind);
      return false;
    }
    std::string_view text = head;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // editors on Windows write one
    if (!text.empty()) chunk(text);
    head = std::string();
    return true;
  };
  std::vector<char> buffer(size_t{1} << 18);
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = "Cannot read " + name + ". " + std::strerror(errno);
      return false;
    }
    std::string_view got(buffer.data(), static_cast<size_t>(n));
    if (!headDone) {
      const size_t take = std::min(got.size(), kUtf16Probe - head.size());
      head.append(got.substr(0, take));
      got.remove_prefix(take);
      if (head.size() < kUtf16Probe) continue;
      if (!handHead()) return false;
    }
    if (!got.empty()) chunk(got);
  }
  return headDone || handHead();
}

bool readInputFile(const std::string& path, std::string& text, std::string& error) {
  text.clear();
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    text.reserve(static_cast<size_t>(info.st_size));
  if (readInputChunks(path, [&text](std::string_view piece) { text.append(piece); }, error)) return true;
  text.clear();
  return false;
}

bool readTextLines(const std::string& path, std::vector<std::string>& lines, std::string& error) {
  lines.clear();
  if (readInputLines(path, [&lines](std::string_view text) { lines.emplace_back(text); }, error)) return true;
  lines.clear();
  return false;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\r' && c != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

LineEnds platformLineEnds() {
#ifdef _WIN32
  return {"\r\n", true};
#else
  return {"\n", true};
#endif
}

LineEnds lineEndsOf(std::string_view text) {
  const size_t at = text.find_first_of("\r\n");
  if (at == std::string_view::npos) {
    LineEnds ends = platformLineEnds();
    ends.final = text.empty();
    return ends;
  }
  LineEnds ends;
  if (text[at] == '\n')
    ends.eol = "\n";
  else
    ends.eol = at + 1 < text.size() && text[at + 1] == '\n' ? "\r\n" : "\r";
  ends.final = text.back() == '\n' || text.back() == '\r';
  return ends;
}

std::string joinLines(const std::vector<std::string>& lines, const LineEnds& ends) {
  size_t size = 0;
  for (const std::string& line : lines) size += line.size() + ends.eol.size();
  std::string text;
  text.reserve(size);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += ends.eol;
    text += lines[i];
  }
  if (ends.final && !lines.empty()) text += ends.eol;
  return text;
}

}  // namespace tarvik
