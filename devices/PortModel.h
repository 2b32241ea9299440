// The hardware around the processor, without a window: one input port with its
// switches and file of input values, one output or in/out port with its LEDs,
// format text and log file. The Qt panels show these; the headless simulator
// uses them directly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/TextFile.h"
#include "processor/Log.h"
#include "simulator/Debugger.h"
#include "devices/OutputFormat.h"

namespace tarvik {

class BatchWorker;
class TStateReader;
class TStateWriter;

/// How a port tells the user about a problem. `showError` stands for the error
/// dialog of the panels (bad input line, bad format text); `log` receives
/// "Failure: " lines for files that cannot be read or written. `stopRun` is
/// called once when a log cannot be written during a run, after its failure
/// line: the run must stop. Each may be empty, which drops the report.
struct PortReports {
  std::function<void(const std::string& message)> showError;
  LogFn log;
  std::function<void()> stopRun = nullptr;
  /// A line of an input file that is no value: the file, the line (1-based)
  /// and its text. Where it is not set, showError gets "TEXT is not an
  /// integer".
  std::function<void(const std::string& file, size_t line, const std::string& text)> badInputLine = nullptr;
};

/// Reads one line of an input file as a value: decimal with an optional sign,
/// or hexadecimal after "$" (up to 8 digits). Blanks around the number are
/// allowed. Nothing for any other text.
std::optional<int> parseInputValue(std::string_view line);

/// One input port (DSIN, and the input side of a port declared by both DSIN
/// and DSOUT).
class InputPort {
 public:
  explicit InputPort(PortReports reports = {}) : reports_(std::move(reports)) {}

  void SetAddress(int address) { address_ = address; }
  int address() const { return address_; }
  /// The caption becomes " name ".
  void SetTitle(const std::string& name) { caption_ = " " + name + " "; }
  const std::string& caption() const { return caption_; }

  /// Stores the path; a non-empty path gives an empty list of input lines
  /// (filled by ReloadInputFile), an empty one gives none.
  void SetInputFile(const std::string& path);
  const std::string& inputFile() const { return inputFile_; }
  bool hasInputLines() const { return hasInputLines_; }
  /// Lines of the input file not yet taken.
  size_t remainingLines() const { return lineCount_ - position(); }

  int value() const { return value_; }
  /// The value dialog: stored as typed, also above $FF.
  void setValue(int value) { value_ = value; }
  /// A switch click: inverts bit `bit` (0-7) of the value.
  void toggleBit(int bit) { value_ ^= 1 << (bit & 7); }

  /// The value an IN reads: the current value. Before returning, the next
  /// input line (if any) becomes current; a line that is no integer is shown
  /// as "LINE is not an integer", removed, and leaves the value as it was.
  int NextValue() {
    const int current = value_;
    if (position() < lineCount_) takeLine();
    return current;
  }
  /// NextValue when it shows nothing: false, with nothing changed, when the
  /// next input line is not an integer.
  bool TryNextValue(int& value) {
    if (nextIsBad()) return false;
    value = NextValue();
    return true;
  }
  /// For a data bus: an IN reads valueCell(); then, while nextValues() has
  /// bytes from Next to End, the byte at Next becomes the value and Next
  /// moves on. Without bytes there, NextValue has the rest to do (a line
  /// that is no integer, a value above $FF, the end of the file).
  int* valueCell() { return &value_; }
  TDataBus::TByteLog* nextValues() { return &feed_; }
  /// At a program reset: reads the input file again and takes its first line
  /// at once. A file that cannot be read is logged as "Failure: REASON"; the
  /// port then has no lines left and keeps its value. Returns false then.
  /// The file is read as it streams by: a line costs one byte while every
  /// value so far is a byte, four otherwise; only lines that are no integer
  /// keep their text.
  bool ReloadInputFile();

  /// Keeps the file's values once they are used up, so that the position
  /// in the file can go back (the run's history).
  void keepLines(bool keep) { keepLines_ = keep; }
  /// The value and the position in the file, for the run's history.
  void SaveState(TStateWriter& out) const;
  void RestoreState(TStateReader& in);
  /// While the run's history replays steps the user has seen: a line
  /// that is no value was shown then and is not shown again.
  void setReplaying(bool on) { replaying_ = on; }

 private:
  struct BadLine {
    size_t line;
    std::string text;
  };
  size_t position() const {
    if (lineCount_ == 0) return 0;
    return wideValues_ ? nextWide_ : static_cast<size_t>(feed_.Next - bytes_.data());
  }
  bool nextIsBad() const { return nextBad_ < badLines_.size() && badLines_[nextBad_].line == position(); }
  void takeLine();
  void clearLines();
  void addLine(std::string_view line);
  // Where the bytes the bus may hand out end: at the next bad line.
  void setFeedEnd();

  PortReports reports_;
  int address_ = 0;
  int value_ = 0;
  std::string caption_;
  std::string inputFile_;
  bool hasInputLines_ = false;
  // The values of the file's lines, in bytes_ while every one is a byte,
  // otherwise in wide_; a bad line holds a 0 there and its text in
  // badLines_, in line order.
  std::vector<uint8_t> bytes_;
  std::vector<int32_t> wide_;
  bool wideValues_ = false;  // the values are in wide_
  std::vector<BadLine> badLines_;
  size_t lineCount_ = 0;
  size_t nextBad_ = 0;   // the first of badLines_ not yet taken
  size_t nextWide_ = 0;  // the next line of wide_
  TDataBus::TByteLog feed_;  // the next line of bytes_, up to the next bad line
  bool keepLines_ = false;
  bool replaying_ = false;
};

/// One output port (DSOUT, output side of DSIN+DSOUT) or in/out port (DSIO, DS).
class OutputPort {
 public:
  explicit OutputPort(PortReports reports = {});
  /// Drops what is pending, as SetLogFile does.
  ~OutputPort();

  void SetAddress(int address) { address_ = address; }
  int address() const { return address_; }
  /// The caption becomes " name " (replacing " OUT " or " IO ").
  void SetTitle(const std::string& name) { caption_ = " " + name + " "; }
  const std::string& caption() const { return caption_; }
  /// Stores the path; a non-empty path starts an empty log.
  void SetLogFile(const std::string& path);
  const std::string& logFile() const { return log_.path(); }
  /// Replaces the format text, but only with a non-empty one.
  void SetFormat(const std::string& format);
  const std::string& format() const { return format_; }
  /// Output-only ports ignore the LED clicks and the value dialog; the caption
  /// becomes " OUT " or " IO ".
  void SetOutputOnly(bool outputOnly);
  bool outputOnly() const { return outputOnly_; }

  int value() const { return value_; }
  /// An OUT to the port (or a click): the value becomes current, LED k shows
  /// bit k, and with a log file the formatted value is logged. A format that
  /// cannot be applied is shown as the bad-format message and logs nothing.
  void SetValue(int value) {
    value_ = value;
    if (!hasLog_) return;
    if (fastLog_ && static_cast<unsigned>(value) < 256) [[likely]] {
      keepValue(value);
    } else {
      logValueSlowly(value);
    }
  }
  /// SetValue when it shows nothing: false, with nothing changed, when the
  /// format cannot be applied.
  bool TrySetValue(int value) {
    if (hasLog_ && !fastLog_ && !tableReady()) [[unlikely]] return false;
    SetValue(value);
    return true;
  }
  /// For a data bus: what SetValue amounts to while the format and log stay
  /// as they are. The value is stored in valueCell(); with a log whose
  /// lines are ready (fastLog()), a byte value is also kept in keptValues()
  /// while that has room.
  int* valueCell() { return &value_; }
  bool fastLog() const { return fastLog_; }
  TDataBus::TByteLog* keptValues() { return &kept_; }
  bool ledLit(int bit) const { return (value_ >> (bit & 7)) & 1; }
  /// LED click on an in/out port: toggles bit `bit`. Ignored on output-only ports.
  void LEDClick(int bit);
  /// Value dialog closed with OK on an in/out port: SetValue(value AND $FF).
  /// Ignored on output-only ports.
  void editValue(int value);

  bool hasLog() const { return hasLog_; }
  /// Values logged since the log was last written.
  size_t pendingLines() const { return formattedLines_ + keptCount(); }
  /// Writes the logged texts to the log file, replacing it, and empties the
  /// log. Without a log file nothing happens; when nothing was logged since
  /// the last flush the file keeps what the last run wrote (a file that
  /// cannot be written is reported all the same). A file
  /// that cannot be written is logged as "Failure: REASON" once and the texts
  /// are dropped; returns false then. The texts go to a temporary file beside
  /// the log as they come, so a long run keeps none in memory. A write that
  /// fails during the run is logged when it shows, and stopRun is called: the
  /// texts of the log are dropped from there to the next flush.
  bool FlushLog();

  /// The value and how far the log has got, for the run's history. Going
  /// back cuts the log to where it was; a log written straight to a pipe
  /// keeps what it has passed on.
  void SaveState(TStateWriter& out);
  void RestoreState(TStateReader& in);
  /// While the run's history replays steps: a format that cannot be
  /// applied was shown then and is not shown again.
  void setReplaying(bool on) { replaying_ = on; }

  /// Byte values formatted at once: a full batch is formatted in the
  /// background while the next one fills. Large, because each hand-over
  /// costs a wake-up of the worker.
  static constexpr uint32_t kValueBatch = 1u << 18;

 private:
  // A byte value written to the log is kept as that byte; a batch of them is
  // formatted at once, with the table of lines (see lines_). A full batch
  // goes to the port's worker while the next one fills (see worker_).
  void keepValue(int value) {
    if (kept_.Next == kept_.End) [[unlikely]] batchFull();
    *kept_.Next++ = static_cast<uint8_t>(value);
  }
  uint32_t keptCount() const { return static_cast<uint32_t>(kept_.Next - values_.get()); }
  void batchFull();
  bool startWorker();
  // Waits for the worker, then formats the values kept so far: after it, log_
  // holds every line logged, in order, and the worker touches nothing.
  void formatValues();
  void formatBatch(const uint8_t* values, uint32_t count);
  void logValueSlowly(int value);
  // Builds the table when the format changed; true when it can be applied.
  bool tableReady();
  // Reports a write of the log that failed, once, and stops the run. Only
  // while the worker is idle: it may be writing into log_.
  void checkLogWrites() {
    if (log_.checkWrites() && !failureShown_) [[unlikely]] reportFailure();
  }
  void reportFailure();

  // Lines formatted per piece of log_, so that its buffer stays its size.
  static constexpr uint32_t kFormatPiece = 4096;

  PortReports reports_;
  int address_ = 0;
  int value_ = 0;
  bool outputOnly_ = false;
  std::string caption_;
  std::string format_{kDefaultOutputFormat};
  bool hasLog_ = false;
  bool fastLog_ = false;  // a log, and the table of lines is ready
  bool failureShown_ = false;  // the log's failed write has been reported
  bool replaying_ = false;
  AtomicFileStream log_;
  size_t formattedLines_ = 0;  // lines in log_ since the last flush
  std::unique_ptr<uint8_t[]> values_;
  TDataBus::TByteLog kept_;  // into values_, once it exists
  // The log line (text and CR LF) of every byte value in the current format,
  // built at the first write after a change of format, so that a write
  // formats nothing: lineText_ holds them one after another, the line of v
  // runs from lineEnd_[v] to lineEnd_[v + 1]. Padding after the last line
  // lets every short line be copied at a fixed length.
  enum class Table : uint8_t { unbuilt, ready, bad } table_ = Table::unbuilt;
  std::string lineText_;
  std::array<uint32_t, 257> lineEnd_{};
  size_t longestLine_ = 0;
  // While no line is longer than kCopy: the line of v also in a slot of
  // its own, slots_[v * kCopy...], with its length in slotLength_[v], so
  // that a line is one copy of fixed length from a place known at once.
  std::unique_ptr<char[]> slots_;
  std::array<uint8_t, 256> slotLength_{};
  static constexpr size_t kCopy = AtomicFileStream::kShortAppend;
  // The worker formats the full batch in spare_ into log_ with the table;
  // while it is busy the simulation thread fills values_ and touches neither
  // log_ nor the table. It starts at the second full batch, so a port that
  // logs little takes no thread; when it cannot start, batches are formatted
  // in place (formatInPlace_).
  std::unique_ptr<uint8_t[]> spare_;
  bool formatInPlace_ = false;
  bool batchFilled_ = false;
  std::unique_ptr<BatchWorker> worker_;  // last: gone before what it uses
};

}  // namespace tarvik
