// Buffered line output of tarvik-sim: stdout for results, stderr for
// messages, with large writes so a long trace does not cost a call per line.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/common/Diagnostics.h"

namespace tarvik::sim {

class LineSink {
 public:
  explicit LineSink(std::FILE* file) : file_(file) {}
  ~LineSink() { flush(); }
  LineSink(const LineSink&) = delete;
  LineSink& operator=(const LineSink&) = delete;

  void line(std::string_view text) {
    endText();
    buffer_.append(text);
    buffer_ += '\n';
    if (buffer_.size() >= kFlushSize) flush();
  }
  /// A byte of a port shown as text: written as it is.
  void text(char c) {
    buffer_ += c;
    inText_ = c != '\n';
    if (buffer_.size() >= kFlushSize) flush();
  }
  /// Ends text that stopped in the middle of a line, before a line of other
  /// output (and before the final state).
  void endText() {
    if (!inText_) return;
    buffer_ += '\n';
    inText_ = false;
  }
  void flush() {
    if (!buffer_.empty()) std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
    buffer_.clear();
    std::fflush(file_);
    if (file_ == stdout) cli::noteStdoutWrite();
  }

 private:
  static constexpr size_t kFlushSize = 1 << 16;
  std::FILE* file_;
  std::string buffer_;
  bool inText_ = false;
};

}  // namespace tarvik::sim
