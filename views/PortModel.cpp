// Input values from files, output values into logs: the behaviour of one port.
#include "views/PortModel.h"

#include <cstdint>
#include <limits>

#include "assembler/TextFile.h"

namespace tarvik {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<int> parseInputValue(std::string_view line) {
  while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
  if (line.empty()) return std::nullopt;
  if (line.front() == '$') {
    line.remove_prefix(1);
    if (line.empty() || line.size() > 8) return std::nullopt;
    uint32_t v = 0;
    for (char c : line) {
      int d = hexDigit(c);
      if (d < 0) return std::nullopt;
      v = v << 4 | static_cast<uint32_t>(d);
    }
    return static_cast<int>(v);
  }
  bool negative = false;
  if (line.front() == '-' || line.front() == '+') {
    negative = line.front() == '-';
    line.remove_prefix(1);
  }
  if (line.empty()) return std::nullopt;
  int64_t v = 0;
  for (char c : line) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    if (v > int64_t{std::numeric_limits<int>::max()} + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(v);
}

// ---- InputPort --------------------------------------------------------------

void InputPort::SetInputFile(const std::string& path) {
  inputFile_ = path;
  hasInputLines_ = !path.empty();
  lines_.clear();
  nextLine_ = 0;
}

void InputPort::takeLine() {
  if (!hasInputLines_ || nextLine_ >= lines_.size()) return;
  const std::string& line = lines_[nextLine_++];
  if (std::optional<int> v = parseInputValue(line)) {
    value_ = *v;
  } else if (reports_.showError) {
    reports_.showError(line + " is not an integer");
  }
  if (nextLine_ == lines_.size()) {  // release the file's text once it is used up
    lines_.clear();
    nextLine_ = 0;
  }
}

int InputPort::NextValue() {
  int current = value_;
  takeLine();
  return current;
}

bool InputPort::ReloadInputFile() {
  if (!hasInputLines_) return true;
  nextLine_ = 0;
  std::string error;
  if (!readTextLines(inputFile_, lines_, error)) {
    logLine(reports_.log, "Failure: " + error);
    return false;
  }
  takeLine();
  return true;
}

// ---- OutputPort -------------------------------------------------------------

void OutputPort::SetLogFile(const std::string& path) {
  log_.setPath(path);
  hasLog_ = !path.empty();
  pendingLines_ = 0;
}

void OutputPort::SetOutputOnly(bool outputOnly) {
  outputOnly_ = outputOnly;
  caption_ = outputOnly ? " OUT " : " IO ";
}

void OutputPort::buildLineTable() {
  lineText_.clear();
  linesBuilt_ = true;
  if (!isValidOutputFormat(format_)) return;
  for (int v = 0; v < 256; ++v) {
    lineText_ += *applyOutputFormat(format_, v);
    lineText_ += "\r\n";
    lineEnd_[static_cast<size_t>(v) + 1] = static_cast<uint32_t>(lineText_.size());
  }
}

void OutputPort::logValue(int value) {
  if (!linesBuilt_) [[unlikely]] buildLineTable();
  if (lineText_.empty()) {
    if (reports_.showError) reports_.showError(badFormatMessage(format_, address_));
    return;
  }
  if (static_cast<unsigned>(value) < 256) [[likely]] {
    const uint32_t begin = lineEnd_[static_cast<size_t>(value)];
    log_.append(std::string_view(lineText_).substr(begin, lineEnd_[static_cast<size_t>(value) + 1] - begin));
  } else {
    // A value typed into a register above $FF.
    std::string line = *applyOutputFormat(format_, value);
    line += "\r\n";
    log_.append(line);
  }
  ++pendingLines_;
}

void OutputPort::LEDClick(int bit) {
  if (outputOnly_) return;
  SetValue(value_ ^ (1 << (bit & 7)));
}

void OutputPort::editValue(int value) {
  if (outputOnly_) return;
  SetValue(value & 0xFF);
}

bool OutputPort::FlushLog() {
  if (!hasLog_) return true;
  std::string error = log_.commit();
  if (!error.empty()) {
    logLine(reports_.log, "Failure: " + error);
    return false;
  }
  pendingLines_ = 0;
  return true;
}

}  // namespace tarvik
