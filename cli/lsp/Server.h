// The language server: JSON-RPC messages in, JSON-RPC messages out, over the
// program index and the formatter. It owns no stream; the program feeds it
// message bodies and writes out what it hands back, so a test or benchmark
// drives it the same way without a process.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/Formatter.h"

namespace tarvik::lsp {

/// Error codes of JSON-RPC and of the protocol.
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
inline constexpr int kInternalError = -32603;
inline constexpr int kServerNotInitialized = -32002;

class Server {
 public:
  /// The column stops of the user's settings file, asked for at each
  /// formatting request that initializationOptions do not answer.
  using ColumnSource = std::function<ColumnStops()>;

  explicit Server(ColumnSource settingsColumns = {});
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  /// Handles one message body. A body that is no JSON is answered with a
  /// parse error, one that is no message with an invalid request; the
  /// server goes on either way.
  void receive(std::string_view body);
  /// Bytes that could not be framed were dropped: answered as a parse error.
  void garbage(std::string_view what);
  /// Nothing more is waiting to be read: the diagnostics of every document
  /// changed since they were last sent go out now.
  void idle();

  /// The messages to send, in order, each a JSON text; taking them empties
  /// the list.
  std::vector<std::string> takeOutput();

  /// After "exit": the process ends with exitCode() (0 when "shutdown"
  /// came first, else 1).
  bool exited() const;
  int exitCode() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace tarvik::lsp
