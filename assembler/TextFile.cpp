// Text file reading (any line end) and write-to-temporary-then-rename output.
#include "assembler/TextFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvik {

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

bool readTextLines(const std::string& path, std::vector<std::string>& lines, std::string& error) {
  lines.clear();
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = "Cannot open file \"" + path + "\". " + std::strerror(EISDIR);
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "Cannot open file \"" + path + "\". " + std::strerror(errno);
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    error = "Cannot read file \"" + path + "\". " + std::strerror(errno);
    return false;
  }
  lines = splitLines(buffer.str());
  return true;
}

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

std::string writeFileAtomic(const std::string& path, std::string_view bytes) {
  const std::string target = fileToReplace(path);
  // An existing file that may not be written is a failure, although the
  // rename below could swap it for a new one.
  if (::access(target.c_str(), F_OK) == 0 && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    return "Cannot create file \"" + path + "\". " + std::strerror(errno);
  std::string temp = temporaryNameBeside(target);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return "Cannot create file \"" + path + "\". " + std::strerror(errno);
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string reason = std::strerror(errno);
      ::close(fd);
      ::unlink(temp.c_str());
      return "Cannot write file \"" + path + "\". " + reason;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    std::string reason = std::strerror(errno);
    ::unlink(temp.c_str());
    return "Cannot write file \"" + path + "\". " + reason;
  }
  // Keep the permissions of a file we replace.
  struct stat old;
  if (::stat(target.c_str(), &old) == 0) ::chmod(temp.c_str(), old.st_mode & 07777);
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    std::string reason = std::strerror(errno);
    ::unlink(temp.c_str());
    return "Cannot create file \"" + path + "\". " + reason;
  }
  return {};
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
