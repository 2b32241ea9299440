// The base protocol's framing: a block of "Name: value" header lines ended
// by an empty line, then exactly Content-Length bytes of JSON. The reader
// takes bytes as they arrive and hands out whole messages, so a message split
// over several reads, or several messages in one read, come out the same.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::lsp {

/// The largest body the reader accepts; a longer Content-Length is a framing
/// error (a client sends whole documents, never this much).
inline constexpr size_t kMaxContentLength = size_t(64) << 20;

/// What the reader found at the front of its buffer.
struct Frame {
  enum class Kind {
    Message,  // `body` holds one message's bytes
    Garbage,  // `body` says what was wrong; the bytes were dropped
  };
  Kind kind = Kind::Message;
  std::string body;
};

class MessageReader {
 public:
  /// Appends bytes read from the client.
  void feed(std::string_view bytes) { buffer_.append(bytes); }

  /// The next whole message, or the report of bytes that could not be a
  /// message and were dropped; nullopt while more bytes are needed.
  ///  - Header lines end with CR LF; the header block with an empty line.
  ///  - Content-Length (any case) is required: digits only, at most
  ///    kMaxContentLength. Other headers (Content-Type) are taken as given.
  ///  - Bytes that are no header line are dropped up to the next
  ///    "Content-Length:" so that the message after them is still read; a
  ///    header block without Content-Length is dropped whole.
  ///  - After the header block, the body waits until all its bytes are in.
  std::optional<Frame> next();

  /// Bytes held that are not yet a whole message.
  size_t pending() const { return buffer_.size() - start_; }

 private:
  void drop(size_t count);

  std::string buffer_;
  size_t start_ = 0;  // bytes before it are consumed
  std::optional<size_t> bodyLength_;  // set once the header block was read
};

/// `body` with its header: "Content-Length: N\r\n\r\n" + body.
std::string frame(std::string_view body);

}  // namespace tarvik::lsp
