// The language server's messages: the life cycle (initialize, shutdown,
// exit), the open documents and their edits, the diagnostics sent after
// each change, and the requests answered from the program index.
#include "cli/lsp/Server.h"

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "processor/InstructionSet.h"
#include "assembler/Scanner.h"
#include "assembler/SymbolTable.h"
#include "cli/lsp/TextDocument.h"
#include "cli/lsp/Workspace.h"
#include "processor/VariantNote.h"
#include "shell/ProgramIndex.h"

namespace tarvik::lsp {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Kinds of the protocol's enumerations that the answers use.
namespace symbol_kind {
constexpr int kProperty = 7, kFunction = 12, kVariable = 13, kConstant = 14;
}
namespace completion_kind {
constexpr int kFunction = 3, kVariable = 6, kProperty = 10, kKeyword = 14, kEnumMember = 20, kConstant = 21;
}
constexpr int kSeverityError = 1;
constexpr int kLogError = 1, kLogWarning = 2;
constexpr int kIncrementalSync = 2;

// A request whose params lack what the method needs.
struct BadParams {
  std::string what;
};

const json& member(const json& object, const char* name) {
  static const json kNull;
  if (!object.is_object()) return kNull;
  const auto found = object.find(name);
  return found == object.end() ? kNull : *found;
}

const json& required(const json& object, const char* name) {
  const json& value = member(object, name);
  if (value.is_null()) throw BadParams{std::string("missing \"") + name + "\""};
  return value;
}

std::string requiredString(const json& object, const char* name) {
  const json& value = required(object, name);
  if (!value.is_string()) throw BadParams{std::string("\"") + name + "\" is not a string"};
  return value.get<std::string>();
}

int requiredInt(const json& object, const char* name) {
  const json& value = required(object, name);
  if (!value.is_number_integer()) throw BadParams{std::string("\"") + name + "\" is not an integer"};
  const auto n = value.get<int64_t>();
  if (n < 0 || n > INT32_MAX) throw BadParams{std::string("\"") + name + "\" is out of range"};
  return static_cast<int>(n);
}

Position positionOf(const json& p) { return {requiredInt(p, "line"), requiredInt(p, "character")}; }

json positionJson(Position p) { return {{"line", p.line}, {"character", p.character}}; }

json rangeJson(Position start, Position end) { return {{"start", positionJson(start)}, {"end", positionJson(end)}}; }

// The value of a variant setting: "6", "CR", or a number 1 to 5.
TPicoBlazeVariant variantSetting(const json& value) {
  if (value.is_string()) return variantByName(value.get<std::string>());
  if (value.is_number_integer()) {
    const auto n = value.get<int64_t>();
    if (n >= 1 && n <= kVariantCount) return static_cast<TPicoBlazeVariant>(n);
  }
  return TPicoBlazeVariant::none;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

// A request of a method the server does not have.
struct NoMethod {};

struct Server::Impl {
  enum class State { Uninitialized, Running, ShutDown, Exited };

  struct Document {
    std::string uri;
    std::string path;  // empty when the URI is not a local file
    int version = 0;
    TextDocument text;
    ProgramIndex index;
    bool stale = true;    // the index is older than the text
    bool publish = true;  // the diagnostics have not been sent since
  };

  // What the client chose in initialize and the settings it sends later.
  struct Settings {
    TPicoBlazeVariant variant = TPicoBlazeVariant::none;
    std::vector<std::string> includeFolders;  // absolute
    std::optional<ColumnStops> columns;
  };

  explicit Impl(ColumnSource columns) : settingsColumns(std::move(columns)) {}

  ColumnSource settingsColumns;
  std::map<std::string, Document> documents;
  ProgramIndexer indexer;
  State state = State::Uninitialized;
  int exitCode = 1;
  std::vector<std::string> output;
  PositionEncoding encoding = PositionEncoding::Utf16;
  bool relatedInformation = false;
  std::string rootFolder;
  Settings settings;

  // --- sending ------------------------------------------------------------------------

  void send(const json& message) {
    // Texts from files (include names, lines) need not be UTF-8: such bytes
    // go out as U+FFFD rather than breaking the message.
    output.push_back(message.dump(-1, ' ', false, json::error_handler_t::replace));
  }

  void respond(const json& id, json result) { send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}); }

  void respondError(const json& id, int code, const std::string& text) {
    send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", text}}}});
  }

  void notify(const char* method, json params) {
    send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
  }

  void logMessage(int type, const std::string& text) { notify("window/logMessage", {{"type", type}, {"message", text}}); }

  // --- settings -----------------------------------------------------------------------

  // Reads the options of initialize or of a configuration change: "variant",
  // "includeFolders" (relative ones from the workspace root), "columns"
  // ([c1, c2, c3]). A value that cannot be used is reported and left out.
  void readSettings(const json& options) {
    if (!options.is_object()) return;
    if (options.contains("variant")) {
      settings.variant = variantSetting(options["variant"]);
      if (settings.variant == TPicoBlazeVariant::none && !options["variant"].is_null())
        logMessage(kLogWarning, "tarvik-lsp: unknown variant " + options["variant"].dump() + "; use I, II, 3, CR or 6");
    }
    if (options.contains("includeFolders")) {
      settings.includeFolders.clear();
      const json& folders = options["includeFolders"];
      if (folders.is_array()) {
        for (const json& f : folders) {
          if (!f.is_string() || f.get<std::string>().empty()) continue;
          fs::path dir(f.get<std::string>());
          if (dir.is_relative() && !rootFolder.empty()) dir = fs::path(rootFolder) / dir;
          settings.includeFolders.push_back(dir.lexically_normal().string());
        }
      }
    }
    if (options.contains("columns")) {
      settings.columns.reset();
      const json& c = options["columns"];
      bool valid = c.is_array() && c.size() == 3;
      for (size_t i = 0; valid && i < 3; ++i)
        valid = c[i].is_number_integer() && c[i].get<int64_t>() >= 0 && c[i].get<int64_t>() <= 1000;
      if (valid)
        settings.columns = ColumnStops{c[0].get<int>(), c[1].get<int>(), c[2].get<int>()};
      else if (!c.is_null())
        logMessage(kLogWarning, "tarvik-lsp: \"columns\" must be three numbers from 0 to 1000; the settings file's are used");
    }
  }

  ColumnStops columns() const {
    if (settings.columns) return *settings.columns;
    return settingsColumns ? settingsColumns() : ColumnStops{};
  }

  // --- documents and their index ------------------------------------------------------

  Document& document(const json& params) {
    const std::string uri = requiredString(required(params, "textDocument"), "uri");
    const auto found = documents.find(uri);
    if (found == documents.end()) throw BadParams{"the document " + uri + " is not open"};
    return found->second;
  }

  std::string folderOf(const Document& d) const {
    return d.path.empty() ? rootFolder : fs::path(d.path).parent_path().string();
  }

  // The variant: the source's own note, else the client's setting, else
  // the folder's .tarvik file, else Picoblaze 3.
  void reindex(Document& d) {
    std::vector<std::string> lines = d.text.lines();
    const std::string folder = folderOf(d);
    const FolderSettings local = findFolderSettings(folder);
    TPicoBlazeVariant variant = findVariantNote(lines).variant;
    if (variant == TPicoBlazeVariant::none) variant = settings.variant;
    if (variant == TPicoBlazeVariant::none) variant = local.variant;
    if (variant == TPicoBlazeVariant::none) variant = TPicoBlazeVariant::pbt3;
    std::vector<std::string> includes = settings.includeFolders;
    includes.insert(includes.end(), local.includeFolders.begin(), local.includeFolders.end());
    indexer.setFolders(folder, std::move(includes));
    d.index = indexer.build(std::move(lines), variant);
    d.stale = false;
  }

  const ProgramIndex& indexOf(Document& d) {
    if (d.stale) reindex(d);
    return d.index;
  }

  std::string uriOfFile(const ProgramIndex& index, int file) const {
    std::error_code ec;
    const fs::path path = fs::absolute(index.filePaths[size_t(file)], ec);
    return uriOfPath(ec ? index.filePaths[size_t(file)] : path.lexically_normal().string());
  }

  // A place of the index as a protocol location.
  json location(const Document& d, const ProgramIndex& index, const SourcePlace& place) const {
    if (place.file < 0) {
      return {{"uri", d.uri},
              {"range", rangeJson(d.text.positionOf(place.line, place.column, encoding),
                                  d.text.positionOf(place.line, place.column + place.length, encoding))}};
    }
    // Include files are not open documents: their lines as the index read them.
    std::string_view line;
    const size_t f = size_t(place.file);
    if (f < index.fileLines.size() && place.line >= 0 && size_t(place.line) < index.fileLines[f].size())
      line = index.fileLines[f][size_t(place.line)];
    auto column = [&](int bytes) {
      return unitsOf(line.substr(0, std::min(line.size(), size_t(std::max(0, bytes)))), encoding);
    };
    return {{"uri", uriOfFile(index, place.file)},
            {"range", rangeJson({place.line, column(place.column)}, {place.line, column(place.column + place.length)})}};
  }

  void publish(Document& d) {
    const ProgramIndex& index = indexOf(d);
    json diagnostics = json::array();
    for (const LineDiagnostic& e : index.diagnostics) {
      json item = {{"range", rangeJson(d.text.positionOf(e.place.line, e.place.column, encoding),
                                       d.text.positionOf(e.place.line, e.place.column + e.place.length, encoding))},
                   {"severity", kSeverityError},
                   {"code", e.word},
                   {"source", "tarvik"},
                   {"message", e.text(index.files)}};
      // An error inside an include file also points at its own line there.
      if (relatedInformation && e.file >= 0 && size_t(e.file) < index.files.size() && e.fileLine >= 0) {
        const SourcePlace inFile{e.file, e.fileLine, 0, 0};
        json where = location(d, index, inFile);
        const size_t f = size_t(e.file);
        if (f < index.fileLines.size() && size_t(e.fileLine) < index.fileLines[f].size())
          where["range"]["end"]["character"] = unitsOf(index.fileLines[f][size_t(e.fileLine)], encoding);
        item["relatedInformation"] = json::array({{{"location", where}, {"message", e.word}}});
      }
      diagnostics.push_back(std::move(item));
    }
    notify("textDocument/publishDiagnostics", {{"uri", d.uri}, {"version", d.version}, {"diagnostics", diagnostics}});
    d.publish = false;
  }

  void markAllStale() {
    for (auto& [uri, d] : documents) d.stale = d.publish = true;
  }

  // The identifier at a position (or just before it, where the caret ends
  // a word), with its byte range; empty inside a number.
  struct Word {
    std::string text;
    int line = 0, from = 0, to = 0;
  };

  Word wordAt(const Document& d, const json& params) const {
    const Position p = positionOf(required(params, "position"));
    const std::string_view line = d.text.line(p.line);
    size_t at = size_t(byteOffsetOf(line, p.character, encoding));
    auto ident = [&](size_t i) { return i < line.size() && isIdentChar(static_cast<unsigned char>(line[i])); };
    if (!ident(at) && at > 0 && ident(at - 1)) --at;
    if (!ident(at)) return {};
    size_t from = at, to = at;
    while (from > 0 && ident(from - 1)) --from;
    while (ident(to)) ++to;
    if (!isIdentStart(static_cast<unsigned char>(line[from]))) return {};
    if (from > 0 && (line[from - 1] == '$' || line[from - 1] == '%')) return {};
    return {std::string(line.substr(from, to - from)), p.line, int(from), int(to)};
  }

  // --- requests ------------------------------------------------------------------------

  json initialize(const json& params) {
    const json& capabilities = member(params, "capabilities");
    const json& encodings = member(member(capabilities, "general"), "positionEncodings");
    if (encodings.is_array())
      for (const json& e : encodings)
        if (e == "utf-8") encoding = PositionEncoding::Utf8;
    relatedInformation =
        member(member(member(capabilities, "textDocument"), "publishDiagnostics"), "relatedInformation") == true;
    const json& rootUri = member(params, "rootUri");
    const json& rootPath = member(params, "rootPath");
    if (rootUri.is_string()) rootFolder = pathOfUri(rootUri.get<std::string>()).value_or("");
    else if (rootPath.is_string()) rootFolder = rootPath.get<std::string>();
    readSettings(member(params, "initializationOptions"));
    state = State::Running;
    return {{"capabilities",
             {{"positionEncoding", encoding == PositionEncoding::Utf8 ? "utf-8" : "utf-16"},
              {"textDocumentSync", {{"openClose", true}, {"change", kIncrementalSync}, {"save", true}}},
              {"hoverProvider", true},
              {"definitionProvider", true},
              {"referencesProvider", true},
              {"documentSymbolProvider", true},
              {"completionProvider", {{"resolveProvider", false}}},
              {"documentFormattingProvider", true},
              {"documentRangeFormattingProvider", true}}},
            {"serverInfo", {{"name", "tarvik-lsp"}, {"version", TARVIK_VERSION}}}};
  }

  json hover(const json& params) {
    Document& d = document(params);
    const Word word = wordAt(d, params);
    if (word.text.empty()) return nullptr;
    const std::string text = indexOf(d).hoverText(word.text);
    if (text.empty()) return nullptr;
    return {{"contents", {{"kind", "plaintext"}, {"value", text}}},
            {"range", rangeJson(d.text.positionOf(word.line, word.from, encoding),
                                d.text.positionOf(word.line, word.to, encoding))}};
  }

  json definition(const json& params) {
    Document& d = document(params);
    const Word word = wordAt(d, params);
    if (word.text.empty()) return nullptr;
    const ProgramIndex& index = indexOf(d);
    const SymbolDefinition* found = index.definition(word.text);
    if (!found) return nullptr;
    return location(d, index, found->place);
  }

  json references(const json& params) {
    Document& d = document(params);
    const Word word = wordAt(d, params);
    json places = json::array();
    if (word.text.empty()) return places;
    const ProgramIndex& index = indexOf(d);
    const SymbolDefinition* found = index.definition(word.text);
    const bool withDeclaration = member(member(params, "context"), "includeDeclaration") != false;
    for (const SourcePlace& place : index.references(word.text))
      if (withDeclaration || !found || !(place == found->place)) places.push_back(location(d, index, place));
    return places;
  }

  json documentSymbols(const json& params) {
    Document& d = document(params);
    const ProgramIndex& index = indexOf(d);
    json symbols = json::array();
    for (const SymbolDefinition& s : index.definitions) {
      if (s.place.file >= 0) continue;
      int kind = symbol_kind::kFunction;
      std::string detail = "label";
      switch (s.role) {
        case SymbolRole::Label: break;
        case SymbolRole::Constant: kind = symbol_kind::kConstant; detail = "EQU"; break;
        case SymbolRole::RegisterAlias: kind = symbol_kind::kVariable; detail = "EQU"; break;
        case SymbolRole::MapName:
          kind = symbol_kind::kProperty;
          detail = upperCase(directiveKeyword(s.directive));
          break;
        case SymbolRole::Macro: detail = "MACRO"; break;
      }
      const int line = s.place.line;
      symbols.push_back(
          {{"name", s.name},
           {"detail", detail},
           {"kind", kind},
           {"range", rangeJson({line, 0}, d.text.positionOf(line, int(d.text.line(line).size()), encoding))},
           {"selectionRange", rangeJson(d.text.positionOf(line, s.place.column, encoding),
                                        d.text.positionOf(line, s.place.column + s.place.length, encoding))}});
    }
    return symbols;
  }

  // The IDE's completion: the words of the index that begin with the name
  // being typed (any case) and are longer than it; nothing in a number, a
  // comment or a quoted text.
  json completion(const json& params) {
    Document& d = document(params);
    const Position p = positionOf(required(params, "position"));
    const std::string_view line = d.text.line(p.line);
    const std::string_view prefix = completionPrefix(line.substr(0, size_t(byteOffsetOf(line, p.character, encoding))));
    json items = json::array();
    if (!prefix.empty()) {
      const ProgramIndex& index = indexOf(d);
      const std::string upperPrefix = upperCase(prefix);
      const int registerDigits = variantInfo(index.variant).registerSymbolDigits;
      for (const std::string& word : index.completionWords()) {
        if (word.size() <= prefix.size() || upperCase(std::string_view(word).substr(0, prefix.size())) != upperPrefix)
          continue;
        json item = {{"label", word}};
        if (const SymbolDefinition* s = index.definition(word)) {
          switch (s->role) {
            case SymbolRole::Label: item["kind"] = completion_kind::kFunction; break;
            case SymbolRole::Constant: item["kind"] = completion_kind::kConstant; break;
            case SymbolRole::RegisterAlias: item["kind"] = completion_kind::kVariable; break;
            case SymbolRole::MapName: item["kind"] = completion_kind::kProperty; break;
            case SymbolRole::Macro: item["kind"] = completion_kind::kFunction; break;
          }
          item["detail"] = firstLine(index.hoverText(word));
        } else if ((word[0] == 's') && word.size() == size_t(1 + registerDigits) &&
                   isHexDigit(static_cast<unsigned char>(word[1]))) {
          item["kind"] = completion_kind::kVariable;
        } else if (word.size() <= 2 || word == "ENABLE" || word == "DISABLE") {
          item["kind"] = completion_kind::kEnumMember;  // conditions and options
        } else {
          item["kind"] = completion_kind::kKeyword;
        }
        items.push_back(std::move(item));
      }
    }
    return {{"isIncomplete", false}, {"items", items}};
  }

  // Edits that turn lines [first, last] into the formatter's layout, one per
  // changed line; the line ends stay as they are. A whole-document format
  // also puts the variant note at the top, as the IDE's Format does.
  json formatting(const json& params, bool ranged) {
    Document& d = document(params);
    const ProgramIndex& index = indexOf(d);
    const std::vector<std::string> lines = d.text.lines();
    int first = 0, last = int(lines.size()) - 1;
    if (ranged) {
      const json& range = required(params, "range");
      const Position from = positionOf(required(range, "start")), to = positionOf(required(range, "end"));
      first = std::min(from.line, last);
      last = std::min(to.character == 0 && to.line > from.line ? to.line - 1 : to.line, last);
    }
    std::vector<std::string> formatted = Format(lines, index.variant, columns());
    std::string note;
    if (!ranged) {
      const std::vector<std::string> noted = withVariantNote(formatted, index.variant);
      if (noted.size() > formatted.size()) {
        // The note's line ends as the document's first line does.
        const std::string& text = d.text.text();
        const size_t eol = text.find_first_of("\r\n");
        std::string end = "\n";
        if (eol != std::string::npos) end = text.compare(eol, 2, "\r\n") == 0 ? "\r\n" : text.substr(eol, 1);
        note = noted.front() + end;
      }
    }
    json edits = json::array();
    for (int n = first; n <= last; ++n) {
      const std::string& now = lines[size_t(n)];
      std::string after = formatted[size_t(n)];
      if (n == 0 && !note.empty()) after = note + after;
      if (after == now) continue;
      edits.push_back({{"range", rangeJson({n, 0}, d.text.positionOf(n, int(now.size()), encoding))},
                       {"newText", after}});
    }
    return edits;
  }

  json answer(const std::string& method, const json& params) {
    if (method == "shutdown") {
      state = State::ShutDown;
      return nullptr;
    }
    if (method == "textDocument/hover") return hover(params);
    if (method == "textDocument/definition") return definition(params);
    if (method == "textDocument/references") return references(params);
    if (method == "textDocument/documentSymbol") return documentSymbols(params);
    if (method == "textDocument/completion") return completion(params);
    if (method == "textDocument/formatting") return formatting(params, false);
    if (method == "textDocument/rangeFormatting") return formatting(params, true);
    throw NoMethod{};
  }

  // --- notifications --------------------------------------------------------------------

  void didOpen(const json& params) {
    const json& item = required(params, "textDocument");
    const std::string uri = requiredString(item, "uri");
    Document d;
    d.uri = uri;
    d.path = pathOfUri(uri).value_or("");
    const json& version = member(item, "version");
    d.version = version.is_number_integer() ? version.get<int>() : 0;
    d.text.setText(requiredString(item, "text"));
    documents[uri] = std::move(d);
  }

  void didChange(const json& params) {
    Document& d = document(params);
    const json& changes = required(params, "contentChanges");
    if (!changes.is_array()) throw BadParams{"\"contentChanges\" is not an array"};
    for (const json& change : changes) {
      const std::string text = requiredString(change, "text");
      const json& range = member(change, "range");
      if (range.is_null()) {
        d.text.setText(text);
      } else {
        d.text.replace(positionOf(required(range, "start")), positionOf(required(range, "end")), text, encoding);
      }
    }
    const json& version = member(required(params, "textDocument"), "version");
    if (version.is_number_integer()) d.version = version.get<int>();
    d.stale = d.publish = true;
  }

  void didClose(const json& params) {
    const std::string uri = requiredString(required(params, "textDocument"), "uri");
    if (documents.erase(uri)) notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}});
  }

  void handleNotification(const std::string& method, const json& params) {
    if (method == "textDocument/didOpen") return didOpen(params);
    if (method == "textDocument/didChange") return didChange(params);
    if (method == "textDocument/didClose") return didClose(params);
    // A saved or changed file may be an include file of another document.
    if (method == "textDocument/didSave" || method == "workspace/didChangeWatchedFiles") return markAllStale();
    if (method == "workspace/didChangeConfiguration") {
      const json& all = member(params, "settings");
      readSettings(member(all, "tarvik").is_object() ? member(all, "tarvik") : all);
      return markAllStale();
    }
    // initialized, $/cancelRequest, $/setTrace and unknown ones need nothing.
  }

  // --- messages -------------------------------------------------------------------------

  void message(const json& m) {
    if (!m.is_object() || (m.contains("jsonrpc") && m["jsonrpc"] != "2.0"))
      return respondError(nullptr, kInvalidRequest, "not a JSON-RPC 2.0 message");
    const json& id = member(m, "id");
    const bool hasId = m.contains("id");
    if (hasId && !id.is_string() && !id.is_number_integer())
      return respondError(nullptr, kInvalidRequest, "the id is neither a number nor a string");
    const json& method = member(m, "method");
    if (!method.is_string()) {
      // Answers to requests of ours: the server sends none.
      if (hasId && (m.contains("result") || m.contains("error"))) return;
      return respondError(hasId ? id : json(nullptr), kInvalidRequest, "the message has no method");
    }
    const std::string name = method.get<std::string>();
    const json& params = member(m, "params");
    if (!hasId) return notificationMessage(name, params);

    if (state == State::Uninitialized && name != "initialize")
      return respondError(id, kServerNotInitialized, "the server is not initialized yet");
    if (state == State::ShutDown) return respondError(id, kInvalidRequest, "the server is shut down");
    if (name == "initialize" && state != State::Uninitialized)
      return respondError(id, kInvalidRequest, "the server is initialized already");
    try {
      if (name == "initialize") return respond(id, initialize(params));
      respond(id, answer(name, params));
    } catch (const BadParams& e) {
      respondError(id, kInvalidParams, name + ": " + e.what);
    } catch (const NoMethod&) {
      respondError(id, kMethodNotFound, "no method " + name);
    } catch (const std::exception& e) {
      respondError(id, kInternalError, name + ": " + e.what());
    }
  }

  void notificationMessage(const std::string& name, const json& params) {
    if (name == "exit") {
      exitCode = state == State::ShutDown ? 0 : 1;
      state = State::Exited;
      return;
    }
    // Before initialize every notification but exit is dropped.
    if (state != State::Running) return;
    try {
      handleNotification(name, params);
    } catch (const BadParams& e) {
      logMessage(kLogError, "tarvik-lsp: " + name + ": " + e.what);
    } catch (const std::exception& e) {
      logMessage(kLogError, "tarvik-lsp: " + name + ": " + e.what());
    }
  }
};

Server::Server(ColumnSource settingsColumns) : d_(std::make_unique<Impl>(std::move(settingsColumns))) {}

Server::~Server() = default;

void Server::receive(std::string_view body) {
  if (d_->state == Impl::State::Exited) return;
  json message = json::parse(body, nullptr, false);
  if (message.is_discarded()) return d_->respondError(nullptr, kParseError, "the message is no JSON text");
  d_->message(message);
}

void Server::garbage(std::string_view what) {
  if (d_->state == Impl::State::Exited) return;
  d_->respondError(nullptr, kParseError, "dropped bytes: " + std::string(what));
}

void Server::idle() {
  if (d_->state != Impl::State::Running) return;
  for (auto& [uri, d] : d_->documents)
    if (d.publish) d_->publish(d);
}

std::vector<std::string> Server::takeOutput() { return std::exchange(d_->output, {}); }

bool Server::exited() const { return d_->state == Impl::State::Exited; }

int Server::exitCode() const { return d_->exitCode; }

}  // namespace tarvik::lsp
