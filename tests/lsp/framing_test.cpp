// Reading framed messages out of a byte stream: whole messages however the
// bytes arrive, and garbage dropped without losing the message after it.
#include "cli/lsp/Framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik::lsp {
namespace {

// Every frame the reader gives for `stream` fed in pieces of `piece` bytes
// (0: all at once), as "M:body" or "G" for dropped bytes.
std::vector<std::string> framesOf(const std::string& stream, size_t piece = 0) {
  MessageReader reader;
  std::vector<std::string> out;
  auto drain = [&] {
    while (std::optional<Frame> f = reader.next())
      out.push_back(f->kind == Frame::Kind::Message ? "M:" + f->body : "G");
  };
  if (piece == 0) {
    reader.feed(stream);
    drain();
  } else {
    for (size_t at = 0; at < stream.size(); at += piece) {
      reader.feed(std::string_view(stream).substr(at, piece));
      drain();
    }
  }
  return out;
}

TEST(Framing, MessagesComeOutWholeHoweverTheBytesArrive) {
  const std::string stream = frame("{\"a\":1}") + frame("") + "content-length: 3\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n[1]" +
                             frame("{\"text\":\"\xC3\xA4\\r\\n\"}");
  const std::vector<std::string> expected = {"M:{\"a\":1}", "M:", "M:[1]", "M:{\"text\":\"\xC3\xA4\\r\\n\"}"};
  for (size_t piece : {0, 1, 2, 7, 64}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(framesOf(stream, piece), expected);
  }
}

TEST(Framing, BytesThatAreNoMessageAreDroppedAndTheNextMessageIsRead) {
  struct Case {
    const char* name;
    std::string stream;
    std::vector<std::string> frames;
  };
  const std::string ok = frame("{}");
  const std::vector<Case> cases = {
      {"text glued to the header", "hello" + ok, {"G", "M:{}"}},
      {"a line before the header", "hello\r\n" + ok, {"G", "M:{}"}},
      {"a block without Content-Length", "Content-Type: x\r\n\r\n" + ok, {"G", "M:{}"}},
      {"a block of garbage", "\x01\x02\r\n\r\n" + ok, {"G", "M:{}"}},
      {"a length that is no number", "Content-Length: 1x\r\n\r\n" + ok, {"G", "M:{}"}},
      {"a negative length", "Content-Length: -2\r\n\r\n" + ok, {"G", "M:{}"}},
      // The second length line starts a header of its own.
      {"two lengths", "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}" + ok, {"G", "M:{}", "M:{}"}},
      {"a length beyond the limit",
       "Content-Length: " + std::to_string(kMaxContentLength + 1) + "\r\n\r\n" + ok, {"G", "M:{}"}},
      {"a header line without a name", ": 2\r\nContent-Length: 2\r\n\r\n{}", {"G", "M:{}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(framesOf(c.stream), c.frames);
    EXPECT_EQ(framesOf(c.stream, 1), c.frames);
  }
}

TEST(Framing, AHeaderThatNeverEndsIsDroppedWithoutHoldingItAll) {
  MessageReader reader;
  reader.feed(std::string(200 * 1024, 'x'));
  std::optional<Frame> f = reader.next();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->kind, Frame::Kind::Garbage);
  EXPECT_LT(reader.pending(), size_t(64));
  // A message after it is still found.
  reader.feed(frame("{}"));
  while ((f = reader.next()) && f->kind == Frame::Kind::Garbage) {
  }
  ASSERT_TRUE(f);
  EXPECT_EQ(f->body, "{}");
}

TEST(Framing, ABodyWaitsForAllItsBytes) {
  MessageReader reader;
  reader.feed("Content-Length: 10\r\n\r\n12345");
  EXPECT_FALSE(reader.next());
  reader.feed("67890Content");
  const std::optional<Frame> f = reader.next();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->body, "1234567890");
  EXPECT_FALSE(reader.next());
  EXPECT_EQ(reader.pending(), 7u);
}

TEST(Framing, FrameWritesTheByteLength) {
  EXPECT_EQ(frame("{\"x\":\"\xC3\xA4\"}"), "Content-Length: 10\r\n\r\n{\"x\":\"\xC3\xA4\"}");
}

}  // namespace
}  // namespace tarvik::lsp
