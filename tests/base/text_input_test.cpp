// Every input file goes through one reader: what it refuses, with which
// words, and what it hands on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "base/TextInput.h"
#include "support/ScratchDir.h"

namespace tarvik {
namespace {

using testing::ScratchDir;
using namespace std::string_literals;

class TextInput : public ::testing::Test {
 protected:
  ScratchDir dir{"textinput"};
};

TEST_F(TextInput, RefusesWhatIsNotARegularTextFile) {
  const std::string fifo = dir.file("pipe.psm");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // nobody writes: reading it would wait forever
  const std::string le = "It is UTF-16 (little endian) text; save it as UTF-8 or ASCII";
  const std::string be = "It is UTF-16 (big endian) text; save it as UTF-8 or ASCII";
  struct Row {
    std::string what, path, error;
  } rows[] = {
      {"missing", dir.file("nope.psm"), "Cannot open file \"" + dir.file("nope.psm") + "\". No such file or directory"},
      {"folder", dir.path().string(), "Cannot open file \"" + dir.path().string() + "\". Is a directory"},
      {"device", "/dev/zero", "Cannot open file \"/dev/zero\". Not a regular file"},
      {"FIFO", fifo, "Cannot open file \"" + fifo + "\". Not a regular file"},
      {"UTF-16 LE with mark", dir.write("le_bom.psm", "\xFF\xFE" "L\0O\0A\0D\0\r\0\n\0"s),
       "Cannot read file \"" + dir.file("le_bom.psm") + "\". " + le},
      {"UTF-16 BE with mark", dir.write("be_bom.psm", "\xFE\xFF\0L\0O\0A\0D"s),
       "Cannot read file \"" + dir.file("be_bom.psm") + "\". " + be},
      {"UTF-16 LE without mark", dir.write("le.psm", "L\0O\0A\0D\0 \0s\0""0\0,\0 \0""1\0\r\0\n\0"s),
       "Cannot read file \"" + dir.file("le.psm") + "\". " + le},
      {"UTF-16 BE without mark", dir.write("be.psm", "\0L\0O\0A\0D\0 \0s\0""0\0\n"s),
       "Cannot read file \"" + dir.file("be.psm") + "\". " + be},
      {"UTF-16 LE, one character", dir.write("one.psm", "x\0"s), "Cannot read file \"" + dir.file("one.psm") + "\". " + le},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<std::string> lines{"stale"};
    std::string error;
    EXPECT_FALSE(readTextLines(row.path, lines, error));
    EXPECT_EQ(error, row.error);
    EXPECT_TRUE(lines.empty());
    std::string text = "stale";
    EXPECT_FALSE(readInputFile(row.path, text, error));
    EXPECT_TRUE(text.empty());
  }
}

TEST_F(TextInput, HandsOnTheTextOfPlainFiles) {
  struct Row {
    std::string what, bytes;
    std::vector<std::string> lines;
  } rows[] = {
      {"empty", "", {}},
      {"UTF-8 mark dropped", "\xEF\xBB\xBF" "LOAD s0, 1\r\n", {"LOAD s0, 1"}},
      {"only the mark", "\xEF\xBB\xBF", {}},
      {"a mark later on stays", "a\n\xEF\xBB\xBF" "b", {"a", "\xEF\xBB\xBF" "b"}},
      {"UTF-8 text", "; gr\xC3\xBC\xC3\x9F" "e\n", {"; gr\xC3\xBC\xC3\x9F" "e"}},
      // A NUL inside a line of 8-bit text is kept for the assembler to report.
      {"NUL inside a line", "LOAD s0, 1\0JUMP nowhere\r\nLOAD s1, 2\r\n"s,
       {"LOAD s0, 1\0JUMP nowhere"s, "LOAD s1, 2"}},
      {"NULs at line starts", "\0a\n\0b\n"s, {"\0a"s, "\0b"s}},
      {"Latin-1 byte", "; \xE9t\xE9\n", {"; \xE9t\xE9"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string path = dir.write("ok.psm", row.bytes);
    std::vector<std::string> lines;
    std::string error;
    ASSERT_TRUE(readTextLines(path, lines, error)) << error;
    EXPECT_EQ(lines, row.lines);
  }
}

// Splitting a text into lines and joining them with the ends found gives
// the same bytes back: a save of an unchanged source changes no line.
TEST(LineEnds, SplitAndJoinGiveTheTextBack) {
  const std::string platform = platformLineEnds().eol;
  struct Row {
    std::string text, eol;
    bool final;
    std::string joined;  // when it differs from text
  } rows[] = {
      {"a\nb\n", "\n", true, ""},
      {"a\r\nb\r\n", "\r\n", true, ""},
      {"a\rb\r", "\r", true, ""},
      {"a\nb", "\n", false, ""},
      {"a\r\n\r\nb", "\r\n", false, ""},
      {"\n", "\n", true, ""},
      {"one line", platform, false, ""},
      {"", platform, true, ""},
      // Mixed ends: the first one found is written everywhere.
      {"a\r\nb\nc\rd\n", "\r\n", true, "a\r\nb\r\nc\r\nd\r\n"},
      {"a\nb\r\n", "\n", true, "a\nb\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.text));
    const LineEnds ends = lineEndsOf(row.text);
    EXPECT_EQ(ends.eol, row.eol);
    EXPECT_EQ(ends.final, row.final);
    EXPECT_EQ(joinLines(splitLines(row.text), ends), row.joined.empty() ? row.text : row.joined);
  }
#ifdef _WIN32
  EXPECT_EQ(platform, "\r\n");
#else
  EXPECT_EQ(platform, "\n");
#endif
}

TEST_F(TextInput, LinesStreamedAsTheWholeTextSplits) {
  // Long files come in pieces: a line, a CR LF or a byte-order mark that
  // falls on the border of two pieces is one line still.
  std::vector<std::string> texts;
  for (size_t border : {size_t{4096}, size_t{65536}, size_t{4096 + 65536}}) {
    for (size_t shift : {0, 1, 2}) {
      for (const char* end : {"\r\n", "\n", "\r"}) {
        std::string text(border - shift, 'a');
        text += end;
        text += "b\r\n\nc";
        texts.push_back(text);
        texts.push_back("\xEF\xBB\xBF" + text + end);
      }
    }
  }
  std::string many;
  for (int i = 0; i < 50000; ++i) many += std::to_string(i) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
  texts.push_back(many);
  texts.push_back("\xEF\xBB");
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size());
    const std::string path = dir.write("long.txt", text);
    std::vector<std::string> lines;
    std::string error;
    ASSERT_TRUE(readInputLines(path, [&](std::string_view line) { lines.emplace_back(line); }, error)) << error;
    std::string whole;
    ASSERT_TRUE(readInputFile(path, whole, error)) << error;
    EXPECT_EQ(lines, splitLines(whole));
  }
  // UTF-16 found in the first piece refuses the file before any line.
  std::string utf16;
  for (int i = 0; i < 40000; ++i) utf16 += "x\0\n\0"s;
  int handed = 0;
  std::string error;
  EXPECT_FALSE(readInputLines(dir.write("wide.txt", utf16), [&](std::string_view) { ++handed; }, error));
  EXPECT_EQ(handed, 0);
  EXPECT_NE(error.find("UTF-16 (little endian)"), std::string::npos) << error;
}

TEST_F(TextInput, SplitterHandsOnTheLinesOfTheWholeText) {
  // Lines that fall on block and piece borders, every line end, empty
  // lines, long lines; `fast` takes the lines of one digit, the rest go to
  // `line`. Together, in order, they are the lines of splitLines.
  std::vector<std::string> texts;
  const std::string kinds[] = {"7", "", "x", "12", "$F", "a b", "\r", std::string(70, 'y')};
  std::string mixed;
  for (int i = 0; i < 600; ++i) {
    mixed += i % 5 == 0 ? std::to_string(i % 10) : kinds[i % 8];
    mixed += i % 4 == 0 ? "\r\n" : i % 4 == 1 ? "\n" : i % 4 == 2 ? "\r" : "\n";
  }
  texts.push_back(mixed);
  texts.push_back(mixed + "5");
  texts.push_back(mixed + "5\r");
  texts.push_back("\n\n" + mixed);
  std::string digits;
  for (int i = 0; i < 3000; ++i) digits += std::to_string(i % 10) + (i % 97 == 0 ? "\r\n" : "\n");
  texts.push_back(digits);
  texts.push_back("");
  texts.push_back("\r");
  texts.push_back("1\r\r\n2");
  for (const std::string& text : texts) {
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{63}, size_t{71}, size_t{72}, size_t{73}, size_t{500},
                         size_t{4096}, text.size() + 1}) {
      SCOPED_TRACE(::testing::Message() << text.size() << " bytes in pieces of " << piece);
      std::vector<std::string> got;
      size_t taken = 0;
      auto fast = [&](const char* s, size_t n) {
        if (n != 1 || s[0] < '0' || s[0] > '9') return -1;
        ++taken;
        return s[0] - '0';
      };
      auto line = [&](std::string_view l) { got.emplace_back(l); };
      auto sink = [&](const uint8_t* v, size_t n) {
        for (size_t i = 0; i < n; ++i) got.push_back(std::to_string(v[i]));
      };
      InputLineSplitter splitter;
      for (size_t at = 0; at < text.size(); at += piece)
        splitter.feed(std::string_view(text).substr(at, piece), fast, line, sink);
      splitter.finish(line);
      EXPECT_EQ(got, splitLines(text));
      // The block reader took most digit lines of the long texts.
      if (text.size() > 1000 && piece >= 500) {
        EXPECT_GT(taken, 0u);
      }
    }
  }
}

}  // namespace
}  // namespace tarvik
