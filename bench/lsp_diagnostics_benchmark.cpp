// The language server on a 10,000-line source: from a keystroke's didChange
// message to the publishDiagnostics text ready to send (index, diagnostics,
// JSON). The goal is 20 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/ProgramSource.h"
#include "cli/lsp/Server.h"

namespace {

using namespace tarvik;

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '"' || c == '\\') out += std::string("\\") + c;
    else out += c;
  }
  return out + "\"";
}

// Typing on the last comment line: a letter in, a letter out, so every
// change is a real edit and the text stays the same size.
void BM_LspDiagnosticsAfterAChange(benchmark::State& state) {
  const std::vector<std::string> lines = bench::tenThousandLineProgram(int(state.range(0)));
  const int line = int(lines.size()) - 1;
  lsp::Server server;
  server.receive(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})");
  server.receive(R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
  server.receive(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///bench/big.psm","languageId":"picoblaze","version":1,"text":)" +
                 quoted(joined(lines)) + "}}}");
  server.idle();
  server.takeOutput();
  const auto change = [&](int version, bool insert) {
    const std::string range = R"({"start":{"line":)" + std::to_string(line) + R"(,"character":1},"end":{"line":)" +
                              std::to_string(line) + R"(,"character":)" + (insert ? "1" : "2") + "}}";
    return R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///bench/big.psm","version":)" +
           std::to_string(version) + R"(},"contentChanges":[{"range":)" + range + R"(,"text":")" + (insert ? "x" : "") + R"("}]}})";
  };
  const std::string messages[2] = {change(2, true), change(3, false)};
  size_t bytes = 0;
  int published = 0;
  int n = 0;
  for (auto _ : state) {
    server.receive(messages[n++ & 1]);
    server.idle();
    for (const std::string& out : server.takeOutput()) {
      bytes = out.size();
      published += out.find("textDocument/publishDiagnostics") != std::string::npos;
    }
  }
  if (published != n) state.SkipWithError(("published " + std::to_string(published) + " of " + std::to_string(n)).c_str());
  state.counters["message_bytes"] = double(bytes);
}
BENCHMARK(BM_LspDiagnosticsAfterAChange)->Arg(0)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace
