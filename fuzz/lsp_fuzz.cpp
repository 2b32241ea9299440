// Arbitrary bytes as the stream a client sends the language server, after
// an initialize and the opening of one document: framing, JSON, the
// messages' fields, edits at any positions, and the requests on whatever
// text the edits leave. The server only reads files; the current directory
// is a scratch folder, where the document's relative INCL names point.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/lsp/Framing.h"
#include "cli/lsp/Server.h"
#include "fuzz/FuzzArguments.h"

namespace {

using namespace tarvik;

const std::string& opening() {
  static const std::string bytes =
      lsp::frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{},"initializationOptions":{"columns":[4,8,16]}}})") +
      lsp::frame(R"({"jsonrpc":"2.0","method":"initialized","params":{}})") +
      lsp::frame(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"untitled:fuzz","version":1,"text":"k EQU 3\nstart: LOAD s0, k\n  JUMP start\n"}}})");
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tarvik::fuzzing::enterScratchFolder(argc, argv, "tarvik_lsp_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  lsp::Server server([] { return ColumnStops{2, 6, 12}; });
  lsp::MessageReader reader;
  reader.feed(opening());
  reader.feed(std::string_view(reinterpret_cast<const char*>(data), size));
  while (std::optional<lsp::Frame> frame = reader.next()) {
    if (frame->kind == lsp::Frame::Kind::Message) server.receive(frame->body);
    else server.garbage(frame->body);
    if (server.exited()) break;
    server.takeOutput();
  }
  server.idle();
  server.takeOutput();
  return 0;
}
