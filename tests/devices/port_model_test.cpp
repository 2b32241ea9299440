// One input port and one output port: values from files, logs into files,
// the switch and LED clicks, and every error report.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/FileSizeLimit.h"
#include "support/ScratchDir.h"
#include "devices/PortModel.h"
#include "simulator/History.h"

namespace tarvik {
namespace {

using testing::ScratchDir;
using testing::slurp;

struct Reports {
  std::vector<std::string> errors;
  std::vector<std::string> log;
  PortReports callbacks() {
    return {[this](const std::string& m) { errors.push_back(m); },
            [this](const std::string& m) { log.push_back(m); }};
  }
};

TEST(InputValue, ParsesDecimalAndDollarHex) {
  struct Row {
    const char* line;
    std::optional<int> value;
  } rows[] = {
      {"0", 0},          {"1", 1},
      {"255", 255},      {"256", 256},
      {"-5", -5},        {"+7", 7},
      {"$1F", 0x1F},     {"$ff", 0xFF},
      {"$0", 0},         {"$FFFFFFFF", -1},
      {"  12", 12},      {"12 \t", 12},
      {"007", 7},        {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt},
      {"$100000000", std::nullopt},
      {"", std::nullopt},    {"   ", std::nullopt},
      {"$", std::nullopt},   {"-", std::nullopt},
      {"0x10", std::nullopt}, {"12a", std::nullopt},
      {"1 2", std::nullopt}, {"$G", std::nullopt},
      {"%101", std::nullopt}, {"-$5", std::nullopt},
      {"9", 9},          {"99", 99},
      {"999", 999},      {"$A", 0xA},
      {"$fF", 0xFF},     {"$1g", std::nullopt},
      {"1a", std::nullopt}, {"$ 1", std::nullopt},
      {"1/", std::nullopt}, {":", std::nullopt},
  };
  ScratchDir dir{"port_model"};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("'") + row.line + "'");
    EXPECT_EQ(parseInputValue(row.line), row.value);
    // The same line as the first line of an input file, read at a reset.
    Reports r;
    InputPort port(r.callbacks());
    port.setValue(0x5A5A);
    port.SetInputFile(dir.write("in.txt", std::string(row.line) + "\n"));
    ASSERT_TRUE(port.ReloadInputFile());
    EXPECT_EQ(port.value(), row.value.value_or(0x5A5A));
    EXPECT_EQ(r.errors, row.value ? std::vector<std::string>{}
                                  : std::vector<std::string>{std::string(row.line) + " is not an integer"});
  }
}

TEST(InputPort, FileLinesBecomeCurrentOneInAtATime) {
  ScratchDir dir{"port_model"};
  Reports r;
  InputPort port(r.callbacks());
  port.SetInputFile(dir.write("in.txt", "1\r\n2\r\n3\r\n"));
  EXPECT_TRUE(port.hasInputLines());
  EXPECT_EQ(port.remainingLines(), 0u);  // read only at a reset
  ASSERT_TRUE(port.ReloadInputFile());
  EXPECT_EQ(port.value(), 1);  // shown right after the reset
  EXPECT_EQ(port.remainingLines(), 2u);
  std::vector<int> reads;
  for (int i = 0; i < 5; ++i) reads.push_back(port.NextValue());
  EXPECT_EQ(reads, (std::vector<int>{1, 2, 3, 3, 3}));
  EXPECT_TRUE(r.errors.empty());
  EXPECT_TRUE(r.log.empty());

  // The next reset reads the file again, with whatever it holds now.
  dir.write("in.txt", "$40\n");
  ASSERT_TRUE(port.ReloadInputFile());
  EXPECT_EQ(port.NextValue(), 0x40);
  EXPECT_EQ(port.NextValue(), 0x40);
}

TEST(InputPort, LineThatIsNoIntegerIsReportedAndSkipped) {
  ScratchDir dir{"port_model"};
  Reports r;
  InputPort port(r.callbacks());
  port.SetInputFile(dir.write("in.txt", "5\nfive\n$10\n"));
  port.ReloadInputFile();
  EXPECT_EQ(port.NextValue(), 5);   // takes "five": reported, value stays 5
  EXPECT_EQ(port.value(), 5);
  EXPECT_EQ(port.NextValue(), 5);   // takes "$10"
  EXPECT_EQ(port.NextValue(), 0x10);
  EXPECT_EQ(r.errors, (std::vector<std::string>{"five is not an integer"}));

  // A bad first line at a reset: the value from before stays.
  dir.write("in.txt", "x\n");
  port.ReloadInputFile();
  EXPECT_EQ(port.value(), 0x10);
  EXPECT_EQ(r.errors.back(), "x is not an integer");
}

TEST(InputPort, LongFileHandsOutTheValueOfEveryLine) {
  // Every form of line, many times over at shifting places, so that lines
  // fall on every place of the reader's blocks and pieces: the values handed
  // out and the lines reported are those of the lines one by one.
  const std::vector<std::string> forms = {
      "0", "7", "42", "255", "0255", "256", "1000", "$0", "$F", "$ff", "$Ab", "$0FF", "$100", "$FFFFFFFF",
      "-1", "+5", " 9", "9 ", "\t$10", "$", "", "x", "1x", "$G", "$1$", "12345678901", "0x10", "$$1", "2$"};
  std::string text;
  std::vector<std::string> lines;
  for (int round = 0; round < 4000; ++round) {
    const std::string& form = forms[(round * 7 + round / forms.size()) % forms.size()];
    lines.push_back(form);
    text += form + (round % 11 == 0 ? "\r\n" : "\n");
  }
  for (const bool wideFirst : {false, true}) {
    SCOPED_TRACE(wideFirst ? "a wide value first" : "byte values first");
    ScratchDir dir{"port_model"};
    std::vector<std::string> reported;
    PortReports reports;
    reports.badInputLine = [&](const std::string&, size_t line, const std::string& t) {
      reported.push_back(std::to_string(line) + ":" + t);
    };
    InputPort port(reports);
    std::vector<std::string> fileLines = lines;
    if (wideFirst) fileLines.insert(fileLines.begin(), "300");
    std::string fileText = (wideFirst ? "300\n" : "") + text;
    port.SetInputFile(dir.write("in.txt", fileText));
    ASSERT_TRUE(port.ReloadInputFile());
    // What the port should do: take the first line at the reset, then one
    // more at every read; a bad line is reported and keeps the value.
    std::vector<int> expected;
    std::vector<std::string> expectedReports;
    int value = 0;
    auto take = [&](size_t i) {
      if (const std::optional<int> v = parseInputValue(fileLines[i]))
        value = *v;
      else
        expectedReports.push_back(std::to_string(i + 1) + ":" + fileLines[i]);
    };
    take(0);
    std::vector<int> got;
    for (size_t i = 1; i <= fileLines.size(); ++i) {
      expected.push_back(value);
      if (i < fileLines.size()) take(i);
      got.push_back(port.NextValue());
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(reported, expectedReports);
    EXPECT_EQ(port.remainingLines(), 0u);
  }
}

TEST(InputPort, MissingFileAtResetIsLoggedAndLeavesThePortUsable) {
  ScratchDir dir{"port_model"};
  Reports r;
  InputPort port(r.callbacks());
  port.SetInputFile(dir.write("in.txt", "1\n2\n"));
  port.ReloadInputFile();
  port.setValue(0x33);  // typed into the panel: 2 is still waiting
  std::filesystem::remove(dir.file("in.txt"));
  EXPECT_FALSE(port.ReloadInputFile());
  ASSERT_EQ(r.log.size(), 1u);
  EXPECT_EQ(r.log[0].rfind("Failure: ", 0), 0u) << r.log[0];
  EXPECT_NE(r.log[0].find(dir.file("in.txt")), std::string::npos) << r.log[0];
  EXPECT_EQ(port.remainingLines(), 0u);  // the old lines are gone, not replayed
  EXPECT_EQ(port.NextValue(), 0x33);
  EXPECT_EQ(port.NextValue(), 0x33);
}

TEST(InputPort, WithoutFileSwitchesAndDialogSetTheValue) {
  InputPort port;
  port.SetInputFile("");
  EXPECT_FALSE(port.hasInputLines());
  EXPECT_TRUE(port.ReloadInputFile());  // nothing to read
  port.setValue(0x40);
  port.toggleBit(0);
  EXPECT_EQ(port.NextValue(), 0x41);
  port.toggleBit(6);
  EXPECT_EQ(port.NextValue(), 0x01);
  port.setValue(0x1234);  // the dialog stores what was typed
  EXPECT_EQ(port.NextValue(), 0x1234);
  port.SetTitle("switches");
  EXPECT_EQ(port.caption(), " switches ");
}

TEST(OutputPort, LogsFormattedValuesAndWritesThemAtFlush) {
  ScratchDir dir{"port_model"};
  Reports r;
  OutputPort port(r.callbacks());
  port.SetAddress(0x80);
  port.SetValue(0x55);  // before the log file: not logged
  port.SetLogFile(dir.file("out.txt"));
  port.SetFormat("");   // an empty format keeps the default
  EXPECT_EQ(port.format(), "$%.2x");
  for (int v : {10, 0, 255}) port.SetValue(v);
  EXPECT_EQ(port.pendingLines(), 3u);
  ASSERT_TRUE(port.FlushLog());
  EXPECT_EQ(slurp(dir.file("out.txt")), "$0A\r\n$00\r\n$FF\r\n");
  EXPECT_EQ(port.pendingLines(), 0u);

  // A flush with nothing logged keeps what the last one wrote.
  ASSERT_TRUE(port.FlushLog());
  EXPECT_EQ(slurp(dir.file("out.txt")), "$0A\r\n$00\r\n$FF\r\n");

  port.SetFormat("out=%d");
  port.SetValue(7);
  ASSERT_TRUE(port.FlushLog());
  EXPECT_EQ(slurp(dir.file("out.txt")), "out=7\r\n");
  EXPECT_TRUE(r.errors.empty());
}

TEST(OutputPort, BadFormatIsReportedAndLogsNothing) {
  ScratchDir dir{"port_model"};
  Reports r;
  OutputPort port(r.callbacks());
  port.SetAddress(0x0A);
  port.SetLogFile(dir.file("out.txt"));
  port.SetFormat("%s");
  port.SetValue(1);
  EXPECT_EQ(port.value(), 1);  // the port itself still takes the value
  EXPECT_TRUE(port.ledLit(0));
  EXPECT_EQ(port.pendingLines(), 0u);
  EXPECT_EQ(r.errors, (std::vector<std::string>{"Bad format specifier \"%s\" at port $0A"}));
}

TEST(OutputPort, WithoutLogFileNothingIsKeptOrWritten) {
  Reports r;
  OutputPort port(r.callbacks());
  port.SetFormat("%s");  // never applied without a log file
  port.SetValue(3);
  EXPECT_FALSE(port.hasLog());
  EXPECT_EQ(port.pendingLines(), 0u);
  EXPECT_TRUE(port.FlushLog());
  EXPECT_TRUE(r.errors.empty());
}

TEST(OutputPort, UnwritableLogIsReportedAndKeptForTheNextFlush) {
  ScratchDir dir{"port_model"};
  Reports r;
  OutputPort port(r.callbacks());
  std::string path = dir.file("missing-folder/out.txt");
  port.SetLogFile(path);
  port.SetValue(1);
  EXPECT_FALSE(port.FlushLog());
  ASSERT_EQ(r.log.size(), 1u);
  EXPECT_EQ(r.log[0].rfind("Failure: ", 0), 0u) << r.log[0];
  EXPECT_NE(r.log[0].find(path), std::string::npos) << r.log[0];
  EXPECT_EQ(port.pendingLines(), 1u);
  std::filesystem::create_directories(dir.file("missing-folder"));
  port.SetValue(2);
  EXPECT_TRUE(port.FlushLog());
  EXPECT_EQ(slurp(path), "$01\r\n$02\r\n");
}

TEST(OutputPort, LogThatStopsGrowingIsReportedOnceStopsTheRunAndIsDropped) {
  // The log's file cannot grow past a limit while lines are being written
  // to it in the background: the failure is logged once, as soon as it
  // shows, and the run is asked to stop; what the log held is dropped (no
  // memory grows with it) and the file keeps what it had. Once the limit is
  // gone the log works again from the next flush.
  ScratchDir dir{"port_model"};
  Reports r;
  int stops = 0;
  PortReports reports = r.callbacks();
  reports.stopRun = [&stops] { ++stops; };
  OutputPort port(reports);
  const std::string path = dir.write("out.txt", "old\r\n");
  port.SetLogFile(path);
  const auto logSome = [&](int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) {
      port.SetValue((i * 7) & 0xFF);
      char line[8];
      std::snprintf(line, sizeof line, "$%02X\r\n", (i * 7) & 0xFF);
      lines += line;
    }
    return lines;
  };
  const std::string failure = "Failure: Cannot write file \"" + path + "\". File too large";
  {
    testing::FileSizeLimit limit(AtomicFileStream::kWriterBuffer + 333);
    ASSERT_TRUE(limit.ok());
    logSome(static_cast<int>(8 * OutputPort::kValueBatch));
    EXPECT_EQ(r.log, (std::vector<std::string>{failure}));
    EXPECT_EQ(stops, 1);
    // Values after the failure cost no memory and report nothing more.
    logSome(static_cast<int>(8 * OutputPort::kValueBatch));
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(port.FlushLog());
    EXPECT_EQ(r.log.size(), 1u);
    EXPECT_EQ(port.pendingLines(), 0u);
    EXPECT_EQ(slurp(path), "old\r\n");
    EXPECT_EQ(dir.entryCount(), 1u);
  }
  const std::string expected = logSome(1000);
  ASSERT_TRUE(port.FlushLog());
  EXPECT_EQ(r.log.size(), 1u);
  EXPECT_EQ(slurp(path), expected);
}

TEST(OutputPort, LogFailureShowsAtTheHistorysSavesBeforeABatchFills) {
  // On a slow machine the run's history saves the state at every pause of
  // the run, which formats the values kept so far, so that a batch of
  // values never fills: the failed write must be reported from there, once.
  ScratchDir dir{"port_model"};
  Reports r;
  int stops = 0;
  PortReports reports = r.callbacks();
  reports.stopRun = [&stops] { ++stops; };
  OutputPort port(reports);
  const std::string path = dir.write("out.txt", "old\r\n");
  port.SetLogFile(path);
  const std::string failure = "Failure: Cannot write file \"" + path + "\". File too large";
  testing::FileSizeLimit limit(AtomicFileStream::kWriterBuffer + 333);
  ASSERT_TRUE(limit.ok());
  const int chunk = static_cast<int>(OutputPort::kValueBatch / 3);
  std::vector<uint8_t> state;
  for (int round = 0; round < 40 && stops == 0; ++round) {
    for (int i = 0; i < chunk; ++i) port.SetValue(i & 0xFF);
    state.clear();
    TStateWriter out(state);
    port.SaveState(out);
  }
  EXPECT_EQ(r.log, (std::vector<std::string>{failure}));
  EXPECT_EQ(stops, 1);
  state.clear();
  TStateWriter out(state);
  port.SaveState(out);
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(port.FlushLog());
  EXPECT_EQ(r.log.size(), 1u);
  EXPECT_EQ(slurp(path), "old\r\n");
  EXPECT_EQ(dir.entryCount(), 1u);
}

TEST(OutputPort, LogLinesAreTheFormattedValues) {
  // Every value in every kind of format, byte values and beyond, must log
  // exactly what the formatter gives, with format changes between writes.
  ScratchDir dir{"port_model"};
  OutputPort port;
  const std::string path = dir.file("out.txt");
  port.SetLogFile(path);
  // "port value: %d": lines of 15 to 17 bytes, on both sides of the length
  // copied in one piece.
  const char* formats[] = {"$%.2x", "%d", "v=%-5u|", "%#o", "%c", "%+04i%%", "%X", "port value: %d"};
  const int values[] = {0, 1, 9, 10, 127, 128, 255, 256, -1, 0x1234, 2147483647};
  std::string expected;
  for (const char* format : formats) {
    port.SetFormat(format);
    for (int v : values) {
      port.SetValue(v);
      expected += *applyOutputFormat(format, v) + "\r\n";
    }
  }
  EXPECT_EQ(port.pendingLines(), std::size(formats) * std::size(values));
  ASSERT_TRUE(port.FlushLog());
  EXPECT_EQ(slurp(path), expected);
}

TEST(OutputPort, LongLogLeavesTheFileAloneUntilTheFlush) {
  // More than the write buffer holds: the lines go to a temporary file beside
  // the log, and the log itself changes only when it is written.
  ScratchDir dir{"port_model"};
  const std::string path = dir.write("out.txt", "old\r\n");
  OutputPort port;
  port.SetLogFile(path);
  port.SetFormat("%d");
  std::string expected;
  for (int i = 0; i < 40000; ++i) {
    port.SetValue(i & 0x1FF);
    expected += std::to_string(i & 0x1FF) + "\r\n";
  }
  ASSERT_GT(expected.size(), AtomicFileStream::kBufferSize);
  EXPECT_EQ(slurp(path), "old\r\n");
  EXPECT_EQ(dir.entryCount(), 2u);  // the log and its temporary file
  ASSERT_TRUE(port.FlushLog());
  EXPECT_EQ(slurp(path), expected);
  EXPECT_EQ(dir.entryCount(), 1u);

  // A new log file drops what was pending for the old one, temporary file included.
  for (int i = 0; i < 40000; ++i) port.SetValue(1);
  port.SetLogFile(dir.file("other.txt"));
  EXPECT_EQ(port.pendingLines(), 0u);
  EXPECT_EQ(dir.entryCount(), 1u);
  EXPECT_EQ(slurp(path), expected);
}

// The text a port should log: every line as the formatter gives it.
struct ExpectedLog {
  std::string text;
  size_t lines = 0;
  void add(const std::string& format, int value) {
    if (format != format_) {  // the lines of byte values once per format
      format_ = format;
      for (int v = 0; v < 256; ++v) byteLines_[v] = *applyOutputFormat(format, v) + "\r\n";
    }
    text += value >= 0 && value < 256 ? byteLines_[value] : *applyOutputFormat(format, value) + "\r\n";
    ++lines;
  }

 private:
  std::string format_;
  std::string byteLines_[256];
};

// The first line where two logs differ, with its number, so that a lost or
// reordered batch shows where it went.
std::string firstDifference(const std::string& got, const std::string& expected) {
  if (got == expected) return "";
  size_t line = 1;
  for (size_t at = 0;; ++line) {
    const size_t gotEnd = got.find('\n', at);
    const size_t expectedEnd = expected.find('\n', at);
    const std::string a = got.substr(at, gotEnd == std::string::npos ? std::string::npos : gotEnd - at + 1);
    const std::string b = expected.substr(at, expectedEnd == std::string::npos ? std::string::npos : expectedEnd - at + 1);
    if (a != b) return "line " + std::to_string(line) + ": got \"" + a + "\", expected \"" + b + "\"";
    if (gotEnd == std::string::npos) return "";
    at = gotEnd + 1;
  }
}

TEST(OutputPort, BatchesOfEverySizeKeepTheirOrderAroundFormatsAndFlushes) {
  // Runs of byte values of many lengths, around and across the batches the
  // port formats in the background, each followed by what must see every
  // value before it: a value above $FF, a change of format (also to lines
  // too long for one copy), or a flush.
  enum class Then { nothing, bigValue, format, flush };
  struct Run {
    int count;
    Then then;
    const char* format;  // for Then::format
  };
  constexpr int B = OutputPort::kValueBatch;
  const Run runs[] = {
      {1, Then::nothing, nullptr},         {B - 1, Then::bigValue, nullptr},
      {B + 1, Then::nothing, nullptr},     {B - 1, Then::format, "%d"},
      {2 * B + 1, Then::flush, nullptr},   {B, Then::bigValue, nullptr},
      {B - 3, Then::format, "port value: %d"},
      {B + 2, Then::nothing, nullptr},     {3, Then::bigValue, nullptr},
      {B, Then::flush, nullptr},           {B, Then::format, "$%.2x"},
      {2 * B + 1, Then::bigValue, nullptr},
      {0, Then::flush, nullptr},           {B + 7, Then::format, "%c"},
      {7, Then::flush, nullptr},
  };
  ScratchDir dir{"port_model"};
  Reports r;
  OutputPort port(r.callbacks());
  const std::string path = dir.write("out.txt", "old\r\n");
  port.SetLogFile(path);
  std::string format = port.format();
  ExpectedLog expected;
  unsigned seed = 1;
  for (const Run& run : runs) {
    SCOPED_TRACE("run of " + std::to_string(run.count) + " values");
    for (int i = 0; i < run.count; ++i) {
      seed = seed * 1103515245u + 12345u;
      const int v = static_cast<int>(seed >> 16) & 0xFF;
      port.SetValue(v);
      expected.add(format, v);
    }
    switch (run.then) {
      case Then::nothing:
        break;
      case Then::bigValue:
        port.SetValue(0x1234);
        expected.add(format, 0x1234);
        break;
      case Then::format:
        port.SetFormat(run.format);
        format = run.format;
        break;
      case Then::flush: {
        EXPECT_EQ(port.pendingLines(), expected.lines);
        ASSERT_TRUE(port.FlushLog());
        const std::string got = slurp(path);
        EXPECT_EQ(got.size(), expected.text.size());
        ASSERT_EQ(firstDifference(got, expected.text), "");
        EXPECT_EQ(dir.entryCount(), 1u);
        expected = {};
        break;
      }
    }
    EXPECT_EQ(port.pendingLines(), expected.lines);
  }
  EXPECT_TRUE(r.errors.empty());
  EXPECT_TRUE(r.log.empty());
}

TEST(OutputPort, FlushOrNewLogFileRightAfterManyBatches) {
  // Straight after a long stream of byte values, with batches still being
  // formatted: a flush writes them all, a new log file drops them all.
  ScratchDir dir{"port_model"};
  OutputPort port;
  const std::string path = dir.file("out.txt");
  port.SetLogFile(path);
  port.SetFormat("%d");
  ExpectedLog expected;
  constexpr int kValues = 3 * OutputPort::kValueBatch + 12345;
  for (int i = 0; i < kValues; ++i) {
    port.SetValue(i % 251);
    expected.add("%d", i % 251);
  }
  ASSERT_TRUE(port.FlushLog());
  ASSERT_EQ(firstDifference(slurp(path), expected.text), "");

  for (int i = 0; i < kValues; ++i) port.SetValue(i & 0xFF);
  port.SetLogFile(dir.file("other.txt"));
  EXPECT_EQ(port.pendingLines(), 0u);
  EXPECT_EQ(dir.entryCount(), 1u);  // the temporary file went too
  port.SetValue(9);
  ASSERT_TRUE(port.FlushLog());
  EXPECT_EQ(slurp(dir.file("other.txt")), "9\r\n");
  EXPECT_EQ(slurp(path), expected.text);
}

TEST(OutputPort, PortDestroyedWhileFormattingLeavesTheLogAlone) {
  ScratchDir dir{"port_model"};
  const std::string path = dir.write("out.txt", "old\r\n");
  constexpr int B = OutputPort::kValueBatch;
  for (int count : {2 * B + 1, 3 * B, 5 * B + 3}) {
    SCOPED_TRACE(count);
    {
      OutputPort port;
      port.SetLogFile(path);
      for (int i = 0; i < count; ++i) port.SetValue(i & 0xFF);
    }
    EXPECT_EQ(slurp(path), "old\r\n");
    EXPECT_EQ(dir.entryCount(), 1u);
  }
}

TEST(OutputPort, ClicksChangeOnlyInOutPorts) {
  OutputPort out;
  out.SetOutputOnly(true);
  EXPECT_EQ(out.caption(), " OUT ");
  out.SetValue(0x10);
  out.LEDClick(0);
  out.editValue(0x22);
  EXPECT_EQ(out.value(), 0x10);

  OutputPort io;
  io.SetOutputOnly(false);
  EXPECT_EQ(io.caption(), " IO ");
  io.SetTitle("leds");
  EXPECT_EQ(io.caption(), " leds ");
  io.SetValue(0x10);
  io.LEDClick(0);
  EXPECT_EQ(io.value(), 0x11);
  io.LEDClick(4);
  EXPECT_EQ(io.value(), 0x01);
  io.editValue(0x1FE);  // the dialog's value is reduced to a byte
  EXPECT_EQ(io.value(), 0xFE);
  EXPECT_FALSE(io.ledLit(0));
  EXPECT_TRUE(io.ledLit(7));
}

}  // namespace
}  // namespace tarvik
