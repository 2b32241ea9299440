// A fresh folder for one test's files below the system's temp folder,
// removed again with everything in it when the object goes.
#pragma once

#include <atomic>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>

#include <unistd.h>

#include "support/Files.h"

namespace tarvik::testing {

class ScratchDir {
 public:
  /// `tag` goes into the folder name so that a left-over folder tells which
  /// tests made it; the process id and a per-process count keep names apart
  /// across test processes running at once and within one.
  explicit ScratchDir(const std::string& tag) {
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() /
            ("tarvik_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const fs::path& path() const { return path_; }
  /// The path of `name` in this folder; the file need not exist.
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  /// Writes `bytes` as `name` in this folder and returns its path.
  std::string write(const std::string& name, const std::string& bytes) const {
    spit(path_ / name, bytes);
    return file(name);
  }
  /// Files and folders directly in this folder.
  size_t entryCount() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(path_), fs::directory_iterator()));
  }

 private:
  fs::path path_;
};

}  // namespace tarvik::testing
