// Input values from files, output values into logs: the behaviour of one port.
#include "devices/PortModel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>
#include <utility>

#include "base/TextFile.h"
#include "base/TextInput.h"
#include "base/BatchWorker.h"
#include "simulator/History.h"

namespace tarvik {
namespace {

// Bytes read before the values get room for the whole file.
constexpr uintmax_t kSizingBytes = 1 << 18;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

constexpr int hexDigit(char c) {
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
  clearLines();
}

void InputPort::clearLines() {
  // Released, not only emptied: a file of many lines is gone once used up.
  bytes_ = {};
  wide_ = {};
  wideValues_ = false;
  badLines_ = {};
  lineCount_ = 0;
  nextBad_ = 0;
  nextWide_ = 0;
  feed_ = {};
}

void InputPort::setFeedEnd() {
  const size_t end = nextBad_ < badLines_.size() ? badLines_[nextBad_].line : lineCount_;
  feed_.End = wideValues_ ? feed_.Next : bytes_.data() + end;
}

namespace {

// The value of the lines most files hold, a byte in decimal ("255") or in
// hexadecimal ("$FF"), read at once; nothing for anything else, which
// parseInputValue reads.
inline __attribute__((always_inline)) std::optional<int> shortValue(std::string_view line) {
  const size_t n = line.size();
  if (n == 0 || n > 3) return std::nullopt;
  const auto digit = [](char c) { return static_cast<unsigned>(c - '0'); };
  if (line[0] == '$') {
    if (n == 1) return std::nullopt;
    int value = 0;
    for (size_t i = 1; i < n; ++i) {
      const int d = hexDigit(line[i]);
      if (d < 0) return std::nullopt;
      value = value << 4 | d;
    }
    return value;
  }
  int value = 0;
  for (char c : line) {
    if (digit(c) > 9) return std::nullopt;
    value = value * 10 + static_cast<int>(digit(c));
  }
  return value;
}

// The byte value of a line of one to four characters, in decimal ("7",
// "255", "0255") or in hexadecimal after "$" ("$F", "$ff", "$0FF"), read
// with a table per form of line (the "$" and the length) and position: the
// line's value is the sum of what the table of each position gives for its
// character. A character that does not belong there gives kNoDigit, so that
// the sum is no byte; the positions after the line give 0 for any byte.
struct ShortLineTables {
  static constexpr uint16_t kNoDigit = 0x1000;
  uint16_t weight[2 * 4][4][256];
};

constexpr ShortLineTables makeShortLineTables() {
  ShortLineTables t{};
  for (int hex = 0; hex < 2; ++hex)
    for (int length = 1; length <= 4; ++length)
      for (int at = 0; at < 4; ++at)
        for (int c = 0; c < 256; ++c) {
          uint16_t& w = t.weight[hex * 4 + length - 1][at][c];
          if (at >= length) continue;
          int digit = -1;
          if (hex && at == 0) digit = c == '$' && length > 1 ? 0 : -1;  // "$" alone is no value
          else if (hex) digit = hexDigit(static_cast<char>(c));
          else if (c >= '0' && c <= '9') digit = c - '0';
          int place = 1;
          for (int i = at + 1; i < length; ++i) place *= hex ? 16 : 10;
          w = digit < 0 || digit * place > 0xFF ? ShortLineTables::kNoDigit : static_cast<uint16_t>(digit * place);
        }
  return t;
}

constexpr ShortLineTables kShortLines = makeShortLineTables();

// For InputLineSplitter: the byte value of a short line, or -1 for any
// other (which shortValue and parseInputValue read). Four bytes at `s` can
// be read.
inline __attribute__((always_inline)) int shortLineByte(const char* s, size_t n) {
  if (n - 1 > 3) return -1;
  const auto& w = kShortLines.weight[(s[0] == '$') * 4 + n - 1];
  const auto byte = [s](int i) { return static_cast<uint8_t>(s[i]); };
  const unsigned v = w[0][byte(0)] + w[1][byte(1)] + w[2][byte(2)] + w[3][byte(3)];
  return v > 0xFF ? -1 : static_cast<int>(v);
}

}  // namespace

void InputPort::addLine(std::string_view line) {
  std::optional<int> v = shortValue(line);
  if (!v) v = parseInputValue(line);
  if (!v) badLines_.push_back({lineCount_, std::string(line)});
  const int value = v.value_or(0);
  if (!wideValues_ && static_cast<unsigned>(value) > 0xFF) {
    // The first value no byte holds: every line takes four bytes from here.
    wide_.reserve(bytes_.size() * 2 + 1);
    wide_.assign(bytes_.begin(), bytes_.end());
    bytes_ = {};
    wideValues_ = true;
  }
  if (!wideValues_)
    bytes_.push_back(static_cast<uint8_t>(value));
  else
    wide_.push_back(value);
  ++lineCount_;
}

void InputPort::takeLine() {
  const size_t line = position();
  // The line is taken before it is reported, as a report may raise.
  std::optional<std::string> bad;
  if (nextIsBad()) {
    bad = keepLines_ ? badLines_[nextBad_].text : std::move(badLines_[nextBad_].text);
    ++nextBad_;
  } else {
    value_ = wideValues_ ? wide_[line] : bytes_[line];
  }
  if (line + 1 == lineCount_ && !keepLines_) {  // release the file's values once they are used up
    clearLines();
  } else {
    if (!wideValues_)
      feed_.Next = bytes_.data() + line + 1;
    else
      nextWide_ = line + 1;
    setFeedEnd();
  }
  if (!bad || replaying_) return;
  if (reports_.badInputLine)
    reports_.badInputLine(inputFile_, line + 1, *bad);
  else if (reports_.showError)
    reports_.showError(*bad + " is not an integer");
}

bool InputPort::ReloadInputFile() {
  if (!hasInputLines_) return true;
  clearLines();
  std::string error;
  // Most lines are a byte in few characters: shortLineByte reads them as the
  // splitter finds them, and they reach `values` in runs. The lines it
  // declines come to `line`: byte values in short lines from shortValue,
  // the rest from addLine.
  auto line = [this](std::string_view text) {
    if (!wideValues_) {
      if (const std::optional<int> v = shortValue(text); v && *v <= 0xFF) [[likely]] {
        bytes_.push_back(static_cast<uint8_t>(*v));
        ++lineCount_;
        return;
      }
    }
    addLine(text);
  };
  auto values = [this](const uint8_t* v, size_t n) {
    if (!wideValues_)
      bytes_.insert(bytes_.end(), v, v + n);
    else
      wide_.insert(wide_.end(), v, v + n);
    lineCount_ += n;
  };
  // Room for the whole file once its first pieces tell how long its lines
  // are, so that the values are not copied as they grow.
  std::error_code sizeError;
  const uintmax_t fileSize = inputFile_ == "-" ? 0 : std::filesystem::file_size(inputFile_, sizeError);
  uintmax_t seen = 0;
  bool sized = sizeError || fileSize == 0;
  InputLineSplitter splitter;
  auto piece = [&](std::string_view text) {
    splitter.feed(text, [](const char* s, size_t n) { return shortLineByte(s, n); }, line, values);
    seen += text.size();
    if (!sized && seen >= kSizingBytes && lineCount_ > 0) {
      sized = true;
      const double perByte = static_cast<double>(lineCount_) / static_cast<double>(seen);
      const auto expected = static_cast<size_t>(static_cast<double>(fileSize) * perByte * 1.05) + 64;
      if (!wideValues_) bytes_.reserve(expected);
    }
  };
  if (!readInputChunks(inputFile_, piece, error)) {
    clearLines();
    logLine(reports_.log, "Failure: " + error);
    return false;
  }
  splitter.finish(line);
  // Room grown for more lines than came is given back.
  if (bytes_.capacity() > bytes_.size() + bytes_.size() / 4) bytes_.shrink_to_fit();
  if (wide_.capacity() > wide_.size() + wide_.size() / 4) wide_.shrink_to_fit();
  feed_.Next = bytes_.data();
  setFeedEnd();
  if (lineCount_ > 0) takeLine();
  return true;
}

void InputPort::SaveState(TStateWriter& out) const {
  out.put(value_);
  out.put(position());
  out.put(nextBad_);
}

void InputPort::RestoreState(TStateReader& in) {
  in.get(value_);
  const size_t line = in.get<size_t>();
  const size_t bad = in.get<size_t>();
  if (lineCount_ == 0) return;
  nextBad_ = std::min(bad, badLines_.size());
  if (wideValues_)
    nextWide_ = std::min(line, lineCount_);
  else
    feed_.Next = bytes_.data() + std::min(line, lineCount_);
  setFeedEnd();
}

// ---- OutputPort -------------------------------------------------------------

OutputPort::OutputPort(PortReports reports) : reports_(std::move(reports)) {}

OutputPort::~OutputPort() = default;

void OutputPort::SetLogFile(const std::string& path) {
  if (worker_) worker_->wait();
  log_.setPath(path);
  failureShown_ = false;
  hasLog_ = !path.empty();
  fastLog_ = hasLog_ && table_ == Table::ready;
  formattedLines_ = 0;
  kept_.Next = values_.get();
}

void OutputPort::SetFormat(const std::string& format) {
  if (format.empty() || format == format_) return;
  formatValues();  // the values kept so far in the format they were written in
  format_ = format;
  table_ = Table::unbuilt;
  fastLog_ = false;
}

void OutputPort::SetOutputOnly(bool outputOnly) {
  outputOnly_ = outputOnly;
  caption_ = outputOnly ? " OUT " : " IO ";
}

bool OutputPort::tableReady() {
  if (table_ == Table::unbuilt) {
    if (worker_) worker_->wait();
    lineText_.clear();
    longestLine_ = 0;
    table_ = isValidOutputFormat(format_) ? Table::ready : Table::bad;
    if (table_ == Table::ready) {
      for (int v = 0; v < 256; ++v) {
        lineText_ += *applyOutputFormat(format_, v);
        lineText_ += "\r\n";
        lineEnd_[static_cast<size_t>(v) + 1] = static_cast<uint32_t>(lineText_.size());
        longestLine_ = std::max<size_t>(longestLine_, lineEnd_[static_cast<size_t>(v) + 1] - lineEnd_[static_cast<size_t>(v)]);
      }
      lineText_.append(AtomicFileStream::kShortAppend, '\0');
      if (longestLine_ <= kCopy) {
        if (!slots_) slots_ = std::make_unique<char[]>(256 * kCopy);
        for (size_t v = 0; v < 256; ++v) {
          std::memcpy(slots_.get() + v * kCopy, lineText_.data() + lineEnd_[v], kCopy);
          slotLength_[v] = static_cast<uint8_t>(lineEnd_[v + 1] - lineEnd_[v]);
        }
      }
      if (!values_) {
        values_ = std::make_unique_for_overwrite<uint8_t[]>(kValueBatch);
        kept_ = {values_.get(), values_.get() + kValueBatch};
      }
    }
  }
  fastLog_ = hasLog_ && table_ == Table::ready;
  return table_ == Table::ready;
}

void OutputPort::batchFull() {
  if (worker_ || (batchFilled_ && startWorker())) {
    // The worker is done with spare_ once it is idle: the batches change
    // hands. The log is looked at while the worker leaves it alone.
    worker_->wait();
    checkLogWrites();
    values_.swap(spare_);
    worker_->start();
  } else {
    formatBatch(values_.get(), kValueBatch);
    batchFilled_ = true;
    checkLogWrites();
  }
  formattedLines_ += kValueBatch;
  kept_ = {values_.get(), values_.get() + kValueBatch};
}

void OutputPort::reportFailure() {
  failureShown_ = true;
  logLine(reports_.log, "Failure: " + log_.failure());
  if (reports_.stopRun) reports_.stopRun();
}

bool OutputPort::startWorker() {
  if (formatInPlace_) return false;
  try {
    spare_ = std::make_unique_for_overwrite<uint8_t[]>(kValueBatch);
    worker_ = std::make_unique<BatchWorker>([this] { formatBatch(spare_.get(), kValueBatch); });
  } catch (const std::system_error&) {
    formatInPlace_ = true;
    return false;
  }
  return true;
}

void OutputPort::formatValues() {
  if (worker_) worker_->wait();
  const uint32_t count = keptCount();
  if (count == 0) return;
  formatBatch(values_.get(), count);
  formattedLines_ += count;
  kept_.Next = values_.get();
}

void OutputPort::formatBatch(const uint8_t* values, uint32_t count) {
  for (uint32_t done = 0; done < count; done += kFormatPiece) {
    const uint32_t n = std::min(kFormatPiece, count - done);
    // Lines up to kShortAppend bytes are copied at that length (the text has
    // that much padding); the copies overlap by what they overshoot.
    char* const start = log_.reserve(static_cast<size_t>(n) * std::max(longestLine_, kCopy));
    char* out = start;
    // Every pointer in a local: a byte stored might alias the members.
    const uint8_t* const piece = values + done;
    if (longestLine_ <= kCopy) {
      const char* const slots = slots_.get();
      const uint8_t* const lengths = slotLength_.data();
      for (uint32_t i = 0; i < n; ++i) {
        const size_t v = piece[i];
        std::memcpy(out, slots + v * kCopy, kCopy);
        out += lengths[v];
      }
    } else {
      const char* const text = lineText_.data();
      const uint32_t* const ends = lineEnd_.data();
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t begin = ends[piece[i]];
        const uint32_t length = ends[piece[i] + 1u] - begin;
        if (length <= kCopy) [[likely]] {
          std::memcpy(out, text + begin, kCopy);
        } else {
          std::memcpy(out, text + begin, length);
        }
        out += length;
      }
    }
    log_.added(static_cast<size_t>(out - start));
  }
}

void OutputPort::logValueSlowly(int value) {
  if (!tableReady()) {
    if (reports_.showError && !replaying_) reports_.showError(badFormatMessage(format_, address_));
    return;
  }
  if (static_cast<unsigned>(value) < 256) {
    keepValue(value);
    return;
  }
  // A value typed into a register above $FF, after the values before it.
  formatValues();
  std::string line = *applyOutputFormat(format_, value);
  line += "\r\n";
  log_.append(line);
  ++formattedLines_;
  checkLogWrites();
}

void OutputPort::LEDClick(int bit) {
  if (outputOnly_) return;
  SetValue(value_ ^ (1 << (bit & 7)));
}

void OutputPort::editValue(int value) {
  if (outputOnly_) return;
  SetValue(value & 0xFF);
}

void OutputPort::SaveState(TStateWriter& out) {
  // Every value in the log, so that its length in bytes says where it was.
  // A write of the log that failed meanwhile is reported, as a full batch
  // would have reported it: the values then never make a full batch.
  if (hasLog_) {
    formatValues();
    checkLogWrites();
  }
  out.put(value_);
  out.put(formattedLines_);
  out.put(hasLog_ ? log_.pendingBytes() : size_t{0});
}

void OutputPort::RestoreState(TStateReader& in) {
  in.get(value_);
  const size_t lines = in.get<size_t>();
  const size_t bytes = in.get<size_t>();
  if (!hasLog_) return;
  formatValues();
  if (log_.truncate(bytes)) formattedLines_ = lines;
}

bool OutputPort::FlushLog() {
  if (!hasLog_) return true;
  formatValues();
  std::string error;
  if (log_.pendingBytes() == 0 && !log_.failed()) {
    // Nothing to replace the file with: it stays, but a log that cannot be
    // written shows now rather than at its first line.
    error = log_.open();
    if (!error.empty()) logLine(reports_.log, "Failure: " + error);
    return error.empty();
  }
  error = log_.commit();
  if (log_.pendingBytes() == 0) formattedLines_ = 0;  // written or dropped
  const bool shown = std::exchange(failureShown_, false);
  if (error.empty()) return true;
  if (!shown) logLine(reports_.log, "Failure: " + error);
  return false;
}

}  // namespace tarvik
