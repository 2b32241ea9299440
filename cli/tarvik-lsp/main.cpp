// tarvik-lsp: the language server on standard input and output. Reads
// framed messages as they come, answers each, and sends the diagnostics of
// changed documents once no further message is waiting.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "cli/lsp/Framing.h"
#include "cli/lsp/Server.h"
#include "settings/SettingsModel.h"
#include "settings/qt/QtSettingsStore.h"

namespace {

using namespace tarvik;

constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "Usage: tarvik-lsp [--stdio]\n"
    "\n"
    "A language server for PicoBlaze sources: editors that speak the Language\n"
    "Server Protocol start it and exchange messages with it on its standard\n"
    "input and output. It sends the line errors of a source as the user types,\n"
    "with each error's word and explanation (those of an include file on the\n"
    "INCL line that names it), and answers hover, go to definition, find\n"
    "references, document symbols, completion and formatting.\n"
    "\n"
    "The variant of a source is the one its \"; variant: V\" line at the top\n"
    "names, else the \"variant\" of the client's initializationOptions, else the\n"
    "one of the nearest .tarvik file in the source's folder or above it, else 3.\n"
    "INCL files are found as the assembler finds them: from the source's folder,\n"
    "then in the client's \"includeFolders\" and the .tarvik file's \"include\"\n"
    "folders. Formatting uses the \"columns\" of initializationOptions, else the\n"
    "column stops of the settings file.\n"
    "\n"
    "Options:\n"
    "  --stdio           talk on standard input and output (the only way; taken\n"
    "                    for the clients that pass it)\n"
    "  --help            show this text\n"
    "  --version         show the version\n"
    "\n"
    "Standard output carries protocol messages only; notices go to standard\n"
    "error.\n"
    "\n"
    "Exit status: 0 after shutdown and exit; 1 when the input ends or exit\n"
    "comes without shutdown; 2 usage error.\n"
    "\n"
    "The settings file is the IDE's; the environment variable TARVIK_SETTINGS\n"
    "names an INI file to use instead.\n";

// The IDE's column stops, read anew for each request so that a change made
// in the IDE counts at once.
ColumnStops settingsColumns() {
  try {
    const std::unique_ptr<QtSettingsStore> store = QtSettingsStore::openUserStore();
    return readColumnSettingsForDialog(*store);
  } catch (const std::exception&) {
    return {};
  }
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

bool flush(lsp::Server& server, int out) {
  for (const std::string& message : server.takeOutput())
    if (!writeAll(out, lsp::frame(message))) return false;
  return true;
}

bool inputWaiting() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

int serve() {
  // The protocol keeps standard output for itself: whatever else would be
  // written there (a library's notice) goes to standard error instead.
  const int out = ::dup(STDOUT_FILENO);
  if (out < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    std::fprintf(stderr, "tarvik-lsp: cannot set up standard output: %s\n", std::strerror(errno));
    return 1;
  }
  // A client gone away shows as a failed write, not as a signal.
  ::signal(SIGPIPE, SIG_IGN);

  lsp::Server server(settingsColumns);
  lsp::MessageReader reader;
  std::string buffer(64 * 1024, '\0');
  for (;;) {
    while (std::optional<lsp::Frame> frame = reader.next()) {
      if (frame->kind == lsp::Frame::Kind::Message) server.receive(frame->body);
      else server.garbage(frame->body);
      if (!flush(server, out)) return 1;
      if (server.exited()) return server.exitCode();
    }
    if (!inputWaiting()) {
      server.idle();
      if (!flush(server, out)) return 1;
    }
    const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 1;  // the client is gone without exit
    reader.feed(std::string_view(buffer.data(), size_t(n)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("tarvik-lsp %s\n", TARVIK_VERSION);
      return 0;
    }
    // Clients add these; the server talks on stdio whatever they say.
    if (arg == "--stdio" || arg.starts_with("--clientProcessId")) {
      if (arg == "--clientProcessId" && i + 1 < argc) ++i;
      continue;
    }
    std::fprintf(stderr, "tarvik-lsp: unknown option '%s'\nTry 'tarvik-lsp --help'.\n", argv[i]);
    return kExitUsage;
  }
  try {
    return serve();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarvik-lsp: %s\n", e.what());
    return 1;
  }
}
