// The language server driven in process, message by message: its life
// cycle and errors, the diagnostics after each change, the variant and
// include folders a source is indexed with, and the answers to requests.
#include "cli/lsp/Server.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/lsp/Workspace.h"
#include "support/ScratchDir.h"

namespace tarvik::lsp {
namespace {

using nlohmann::json;
using testing::ScratchDir;
namespace fs = std::filesystem;

class Session {
 public:
  explicit Session(Server::ColumnSource columns = {}) : server_(std::move(columns)) {}

  /// Sends a message and returns what the server answered, diagnostics of
  /// the idle moment after it included.
  std::vector<json> send(const json& message) { return sendText(message.dump()); }
  std::vector<json> sendText(const std::string& body) {
    server_.receive(body);
    server_.idle();
    std::vector<json> out;
    for (const std::string& text : server_.takeOutput()) out.push_back(json::parse(text));
    return out;
  }
  /// The response to request `id` among `messages`.
  static json response(const std::vector<json>& messages, int id) {
    for (const json& m : messages)
      if (m.contains("id") && m["id"] == id) return m;
    ADD_FAILURE() << "no response to " << id;
    return json();
  }
  json request(const std::string& method, json params) {
    const int id = ++lastId_;
    return response(send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}}), id);
  }
  std::vector<json> notify(const std::string& method, json params) {
    return send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
  }
  json initialize(json options = json::object(), json capabilities = json::object()) {
    json params = {{"capabilities", std::move(capabilities)}, {"initializationOptions", std::move(options)}};
    const json r = request("initialize", params);
    notify("initialized", json::object());
    return r;
  }
  /// Opens a document and returns the diagnostics published for it.
  json open(const std::string& uri, const std::string& text) {
    for (const json& m :
         notify("textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"languageId", "picoblaze"}, {"version", 1}, {"text", text}}}}))
      if (m["method"] == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri) return m["params"];
    ADD_FAILURE() << "no diagnostics for " << uri;
    return json();
  }
  json at(const std::string& uri, int line, int character) {
    return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
  }
  Server& server() { return server_; }

 private:
  Server server_;
  int lastId_ = 0;
};

int errorCode(const json& response) { return response.contains("error") ? response["error"]["code"].get<int>() : 0; }

// "line:start-end:code" of each diagnostic.
std::vector<std::string> summary(const json& published) {
  std::vector<std::string> out;
  for (const json& d : published["diagnostics"])
    out.push_back(std::to_string(d["range"]["start"]["line"].get<int>()) + ":" +
                  std::to_string(d["range"]["start"]["character"].get<int>()) + "-" +
                  std::to_string(d["range"]["end"]["character"].get<int>()) + ":" + d["code"].get<std::string>());
  return out;
}

const std::string kUri = "file:///nowhere/prog.psm";

TEST(LspServer, LifeCycleAndProtocolErrors) {
  Session s;
  // Before initialize: requests are refused, notifications dropped.
  EXPECT_EQ(errorCode(s.request("textDocument/hover", s.at(kUri, 0, 0))), kServerNotInitialized);
  EXPECT_TRUE(s.notify("textDocument/didOpen", {{"textDocument", {{"uri", kUri}, {"version", 1}, {"text", "x"}}}}).empty());
  const json init = s.initialize();
  EXPECT_EQ(init["result"]["capabilities"]["textDocumentSync"]["change"], 2);
  EXPECT_EQ(init["result"]["capabilities"]["positionEncoding"], "utf-16");
  EXPECT_EQ(errorCode(s.request("textDocument/hover", s.at(kUri, 0, 0))), kInvalidParams);  // was never opened

  struct Bad {
    const char* name;
    std::string body;
    int code;
  };
  const Bad bad[] = {
      {"no JSON", "{\"jsonrpc\":", kParseError},
      {"an empty body", "", kParseError},
      {"no object", "[1,2]", kInvalidRequest},
      {"another version", R"({"jsonrpc":"1.0","id":5,"method":"shutdown"})", kInvalidRequest},
      {"no method", R"({"jsonrpc":"2.0","id":5})", kInvalidRequest},
      {"an id that is an object", R"({"jsonrpc":"2.0","id":{},"method":"shutdown"})", kInvalidRequest},
      {"an unknown method", R"({"jsonrpc":"2.0","id":5,"method":"textDocument/rename","params":{}})", kMethodNotFound},
      {"params without a document", R"({"jsonrpc":"2.0","id":5,"method":"textDocument/hover","params":{}})", kInvalidParams},
      {"a position that is text", R"({"jsonrpc":"2.0","id":5,"method":"textDocument/completion","params":{"textDocument":{"uri":"file:///nowhere/prog.psm"},"position":{"line":"1","character":0}}})", kInvalidParams},
      {"initialize twice", R"({"jsonrpc":"2.0","id":5,"method":"initialize","params":{}})", kInvalidRequest},
  };
  s.open(kUri, "start: JUMP start\n");
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    const std::vector<json> out = s.sendText(b.body);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(errorCode(out[0]), b.code) << out[0];
  }
  s.server().garbage("hello");
  const std::vector<std::string> garbage = s.server().takeOutput();
  ASSERT_EQ(garbage.size(), 1u);
  EXPECT_EQ(json::parse(garbage[0])["error"]["code"], kParseError);
  EXPECT_TRUE(json::parse(garbage[0])["id"].is_null());
  // Unknown notifications and answers from the client need no reply.
  EXPECT_TRUE(s.notify("$/setTrace", {{"value", "off"}}).empty());
  EXPECT_TRUE(s.sendText(R"({"jsonrpc":"2.0","id":99,"result":null})").empty());
  // Still serving after all that.
  EXPECT_EQ(s.request("textDocument/hover", s.at(kUri, 0, 13))["result"]["contents"]["value"],
            "start: label at $000\nDefined in line 1");

  EXPECT_TRUE(s.request("shutdown", nullptr)["result"].is_null());
  EXPECT_EQ(errorCode(s.request("textDocument/hover", s.at(kUri, 0, 13))), kInvalidRequest);
  EXPECT_FALSE(s.server().exited());
  s.notify("exit", nullptr);
  EXPECT_TRUE(s.server().exited());
  EXPECT_EQ(s.server().exitCode(), 0);
}

TEST(LspServer, ExitWithoutShutdownFails) {
  Session s;
  s.initialize();
  s.notify("exit", nullptr);
  EXPECT_TRUE(s.server().exited());
  EXPECT_EQ(s.server().exitCode(), 1);
}

TEST(LspServer, DiagnosticsFollowTheText) {
  Session s;
  s.initialize();
  // An error word with its explanation, its range the line's text in UTF-16
  // units (the comment's two letters are four bytes).
  const json first = s.open(kUri, "start: LOAD s0, 5\n\toops ; \xC3\xA4\xC3\xA9\n  JUMP start\n");
  EXPECT_EQ(summary(first), (std::vector<std::string>{"1:1-10:Colon"}));
  EXPECT_EQ(first["diagnostics"][0]["message"],
            "Colon: A name at the start of a statement needs a colon or a directive after it (a mistyped mnemonic?).");
  EXPECT_EQ(first["diagnostics"][0]["severity"], 1);
  EXPECT_EQ(first["version"], 1);

  // Fixed by an edit: the error goes, with the new version.
  std::vector<json> out = s.notify(
      "textDocument/didChange",
      {{"textDocument", {{"uri", kUri}, {"version", 2}}},
       {"contentChanges", json::array({{{"range", {{"start", {{"line", 1}, {"character", 1}}}, {"end", {{"line", 1}, {"character", 5}}}}},
                                        {"text", "SL0 s0"}}})}});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]["params"]["version"], 2);
  EXPECT_EQ(summary(out[0]["params"]), std::vector<std::string>{});

  // Several changes in one message, the last a whole new text.
  out = s.notify("textDocument/didChange",
                 {{"textDocument", {{"uri", kUri}, {"version", 3}}},
                  {"contentChanges", json::array({{{"text", "x"}}, {{"text", "  LOAD s0, sZ\n  JUMP nowhere\n"}}})}});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(summary(out[0]["params"]), (std::vector<std::string>{"0:2-13:Undefined", "1:2-14:Undefined"}));

  // Closing clears them.
  out = s.notify("textDocument/didClose", {{"textDocument", {{"uri", kUri}}}});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0]["params"]["diagnostics"].empty());
}

TEST(LspServer, Utf8PositionsWhenTheClientOffersThem) {
  Session s;
  const json init = s.initialize(json::object(), {{"general", {{"positionEncodings", {"utf-16", "utf-8"}}}}});
  EXPECT_EQ(init["result"]["capabilities"]["positionEncoding"], "utf-8");
  EXPECT_EQ(summary(s.open(kUri, "\toops ; \xC3\xA4\xC3\xA9\n")), (std::vector<std::string>{"0:1-12:Colon"}));
}

TEST(LspServer, IncludeErrorsStandOnTheInclLine) {
  ScratchDir dir("lsp_incl");
  dir.write("lib.psm", "limit EQU $20\n  bad bad\nhelper: RET\n");
  fs::create_directories(dir.path() / "src");
  const std::string uri = uriOfPath(dir.file("src/main.psm"));
  Session s;
  s.initialize(json::object(), {{"textDocument", {{"publishDiagnostics", {{"relatedInformation", true}}}}}});
  // Relative to the source's folder, as the assembler finds it.
  const json published = s.open(uri, "; main\n  INCL \"../lib.psm\"\n  INCL \"gone.psm\"\n  CALL helper\n");
  ASSERT_EQ(published["diagnostics"].size(), 2u) << published;
  const json& inLib = published["diagnostics"][0];
  EXPECT_EQ(inLib["range"]["start"]["line"], 1);
  EXPECT_EQ(inLib["code"], "Syntax");
  EXPECT_EQ(inLib["message"], "In ../lib.psm, line 2: Syntax: A token stands where the statement cannot take it.");
  const json& related = inLib["relatedInformation"][0]["location"];
  EXPECT_EQ(related["uri"], uriOfPath(dir.file("lib.psm")));
  EXPECT_EQ(related["range"], json({{"start", {{"line", 1}, {"character", 0}}}, {"end", {{"line", 1}, {"character", 9}}}}));
  const json& gone = published["diagnostics"][1];
  EXPECT_EQ(gone["range"]["start"]["line"], 2);
  EXPECT_EQ(gone["code"], "Not found");
  EXPECT_EQ(gone["range"]["end"]["character"], 17);
  EXPECT_FALSE(gone.contains("relatedInformation"));

  // Go to definition lands in the include file.
  const json definition = s.request("textDocument/definition", s.at(uri, 3, 8))["result"];
  EXPECT_EQ(definition["uri"], uriOfPath(dir.file("lib.psm")));
  EXPECT_EQ(definition["range"], json({{"start", {{"line", 2}, {"character", 0}}}, {"end", {{"line", 2}, {"character", 6}}}}));

  // Saving the include file (it is open elsewhere) brings new diagnostics.
  dir.write("lib.psm", "helper: RET\n");
  dir.write("src/gone.psm", "");
  std::vector<json> out = s.notify("textDocument/didSave", {{"textDocument", {{"uri", uriOfPath(dir.file("lib.psm"))}}}});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(summary(out[0]["params"]), std::vector<std::string>{});
}

TEST(LspServer, TheVariantComesFromTheNoteTheClientTheFolderOrIsThree) {
  struct Case {
    const char* name;
    std::string note;     // first line of the source
    json option;          // initializationOptions.variant
    std::string tarvik;   // .tarvik text, or none
    const char* caption;  // what the mnemonic help names
  };
  const Case cases[] = {
      {"the note wins", "; variant: CR", "6", "variant = I\n", "Picoblaze CR"},
      {"then the client", "; nothing", "6", "variant = I\n", "Picoblaze 6"},
      {"the client as a number", "; nothing", 2, "", "Picoblaze II"},
      {"then the folder", "; nothing", nullptr, "variant = I\n", "Picoblaze I"},
      {"an unknown client value counts as none", "; nothing", "9", "variant = I\n", "Picoblaze I"},
      {"else 3", "; nothing", nullptr, "", "Picoblaze 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir("lsp_variant");
    if (!c.tarvik.empty()) dir.write(".tarvik", c.tarvik);
    const std::string uri = uriOfPath(dir.file("p.psm"));
    Session s;
    s.initialize(c.option.is_null() ? json::object() : json{{"variant", c.option}});
    s.open(uri, c.note + "\n  LOAD s0, 1\n");
    const std::string hover = s.request("textDocument/hover", s.at(uri, 1, 3))["result"]["contents"]["value"];
    EXPECT_NE(hover.find(std::string("(") + c.caption + ")"), std::string::npos) << hover;
  }
}

TEST(LspServer, IncludeFoldersFromTheClientAndTheFolderFile) {
  ScratchDir dir("lsp_folders");
  fs::create_directories(dir.path() / "a");
  fs::create_directories(dir.path() / "b");
  fs::create_directories(dir.path() / "src");
  dir.write("a/one.psm", "one EQU 1\n");
  dir.write("b/two.psm", "two EQU 2\n");
  dir.write("src/.tarvik", "include = ../b\n");
  const std::string uri = uriOfPath(dir.file("src/p.psm"));
  Session s;
  s.request("initialize", {{"capabilities", json::object()},
                           {"rootUri", uriOfPath(dir.path().string())},
                           {"initializationOptions", {{"includeFolders", {"a"}}}}});
  const json published = s.open(uri, "  INCL \"one.psm\", \"two.psm\"\n  LOAD s0, one + two\n");
  EXPECT_EQ(summary(published), std::vector<std::string>{}) << published;
  EXPECT_EQ(s.request("textDocument/hover", s.at(uri, 1, 17))["result"]["contents"]["value"],
            "two = $02 (2)\nDefined in two.psm, line 1");
}

TEST(LspServer, HoverDefinitionReferencesAndSymbols) {
  Session s;
  s.initialize();
  const std::string text =
      "counter EQU s3\n"
      "limit EQU $10\n"
      "leds DSOUT $02\n"
      "start: LOAD counter, limit\n"
      "  OUT counter, leds\n"
      "  JUMP start ; start again\n";
  s.open(kUri, text);
  struct HoverCase {
    int line, character;
    json value;  // null: no hover
  };
  const HoverCase hovers[] = {
      {3, 22, "limit = $10 (16)\nDefined in line 2"},
      {3, 26, "limit = $10 (16)\nDefined in line 2"},  // just after the word
      {4, 16, "leds: output port $02\nDefined in line 3"},
      {0, 12, "s3: register 3, named counter"},
      {1, 11, nullptr},  // inside "$10"
      {4, 0, nullptr},   // a blank
  };
  for (const HoverCase& h : hovers) {
    SCOPED_TRACE(std::to_string(h.line) + ":" + std::to_string(h.character));
    const json result = s.request("textDocument/hover", s.at(kUri, h.line, h.character))["result"];
    if (h.value.is_null()) EXPECT_TRUE(result.is_null()) << result;
    else EXPECT_EQ(result["contents"]["value"], h.value);
  }
  EXPECT_EQ(s.request("textDocument/definition", s.at(kUri, 5, 8))["result"],
            json({{"uri", kUri}, {"range", {{"start", {{"line", 3}, {"character", 0}}}, {"end", {{"line", 3}, {"character", 5}}}}}}));
  EXPECT_TRUE(s.request("textDocument/definition", s.at(kUri, 3, 8))["result"].is_null());  // LOAD

  auto lines = [](const json& locations) {
    std::vector<int> out;
    for (const json& l : locations) out.push_back(l["range"]["start"]["line"]);
    return out;
  };
  json params = s.at(kUri, 4, 8);
  params["context"] = {{"includeDeclaration", true}};
  EXPECT_EQ(lines(s.request("textDocument/references", params)["result"]), (std::vector<int>{0, 3, 4}));
  params["context"]["includeDeclaration"] = false;
  EXPECT_EQ(lines(s.request("textDocument/references", params)["result"]), (std::vector<int>{3, 4}));
  // A word in a comment is no use of the name.
  EXPECT_EQ(lines(s.request("textDocument/references", s.at(kUri, 3, 2))["result"]), (std::vector<int>{3, 5}));

  const json symbols = s.request("textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}})["result"];
  std::vector<std::string> shown;
  for (const json& sym : symbols)
    shown.push_back(sym["name"].get<std::string>() + "/" + sym["detail"].get<std::string>() + "/" +
                    std::to_string(sym["kind"].get<int>()));
  EXPECT_EQ(shown, (std::vector<std::string>{"counter/EQU/13", "limit/EQU/14", "leds/DSOUT/7", "start/label/12"}));
  EXPECT_EQ(symbols[3]["range"]["end"], json({{"line", 3}, {"character", 26}}));
  EXPECT_EQ(symbols[3]["selectionRange"]["end"], json({{"line", 3}, {"character", 5}}));
}

// A source with macros: the server answers from the same index as the
// editor, so a use hovers, leads to and lists its macro, and an error inside
// an expansion stands at the use with the macro's line.
TEST(LspServer, MacrosAsTheEditorKnowsThem) {
  Session s;
  s.initialize();
  const std::string text =
      "wait MACRO count, reg\n"
      "  LOAD reg, count\n"
      "  ENDM\n"
      "start: wait 10, s1\n"
      "  wait nowhere, s2\n";
  const json published = s.open(kUri, text);
  EXPECT_EQ(summary(published), (std::vector<std::string>{"4:2-18:Undefined"}));
  const std::string message = published["diagnostics"][0]["message"];
  EXPECT_EQ(message.substr(0, 11), "Undefined: ");
  EXPECT_EQ(message.substr(message.size() - 24), " (in macro wait, line 1)");

  EXPECT_EQ(s.request("textDocument/hover", s.at(kUri, 3, 9))["result"]["contents"]["value"],
            "wait MACRO count, reg\n    LOAD reg, count\nENDM\nDefined in line 1");
  EXPECT_EQ(s.request("textDocument/definition", s.at(kUri, 4, 3))["result"],
            json({{"uri", kUri}, {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 4}}}}}}));
  json params = s.at(kUri, 3, 8);
  params["context"] = {{"includeDeclaration", true}};
  const json references = s.request("textDocument/references", params)["result"];
  std::vector<int> lines;
  for (const json& l : references) lines.push_back(l["range"]["start"]["line"]);
  EXPECT_EQ(lines, (std::vector<int>{0, 3, 4}));

  const json symbols = s.request("textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}})["result"];
  ASSERT_FALSE(symbols.empty());
  EXPECT_EQ(symbols[0]["name"], "wait");
  EXPECT_EQ(symbols[0]["detail"], "MACRO");
}

TEST(LspServer, CompletionFollowsTheEditorsRules) {
  Session s;
  s.initialize();
  s.open(kUri, "loop_top: LOAD s0, $1F\nlimit EQU 3\n  LO\n  JUMP l ; LO\n  LOAD s0, \"LO\n  LOAD s0, $A\n  LOAD\n");
  auto labels = [&](int line, int character) {
    std::vector<std::string> out;
    const json items = s.request("textDocument/completion", s.at(kUri, line, character))["result"]["items"];
    for (const json& item : items)
      out.push_back(item["label"].get<std::string>() + "/" + std::to_string(item["kind"].get<int>()));
    return out;
  };
  EXPECT_EQ(labels(2, 4), (std::vector<std::string>{"LOAD/14", "loop_top/3"}));
  // Any case; "l" alone is a word too.
  EXPECT_EQ(labels(3, 8), (std::vector<std::string>{"limit/21", "LOAD/14", "loop_top/3"}));
  EXPECT_EQ(labels(2, 3), (std::vector<std::string>{"limit/21", "LOAD/14", "loop_top/3"}));
  const std::vector<std::string> none;
  EXPECT_EQ(labels(3, 13), none);  // in a comment
  EXPECT_EQ(labels(4, 14), none);  // in a quoted text
  EXPECT_EQ(labels(5, 12), none);  // in a number
  EXPECT_EQ(labels(6, 6), none);   // nothing longer than the word
  EXPECT_EQ(labels(2, 2), none);   // no word yet
  const json item = s.request("textDocument/completion", s.at(kUri, 3, 8))["result"]["items"][0];
  EXPECT_EQ(item["detail"], "limit = $03 (3)");
}

TEST(LspServer, FormattingUsesTheClientsColumnsElseTheSettingsFile) {
  const std::string text = "; variant: 3\r\nstart:  load s0,$5 ;go\r\n  JUMP   start\r\n";
  const auto edits = [&](json options, Server::ColumnSource columns, const char* method, json range = nullptr) {
    Session s(std::move(columns));
    s.initialize(std::move(options));
    s.open(kUri, text);
    json params = {{"textDocument", {{"uri", kUri}}}, {"options", {{"tabSize", 4}, {"insertSpaces", true}}}};
    if (!range.is_null()) params["range"] = range;
    return s.request(method, params)["result"];
  };
  auto edit = [](int line, int end, const std::string& newText) {
    return json{{"range", {{"start", {{"line", line}, {"character", 0}}}, {"end", {{"line", line}, {"character", end}}}}},
                {"newText", newText}};
  };
  EXPECT_EQ(edits(json::object(), [] { return ColumnStops{8, 14, 24}; }, "textDocument/formatting"),
            json::array({edit(1, 22, "start:  LOAD  s0, $05   ; go"), edit(2, 14, "        JUMP  start")}));
  EXPECT_EQ(edits({{"columns", {2, 7, 20}}}, [] { return ColumnStops{8, 14, 24}; }, "textDocument/formatting"),
            json::array({edit(1, 22, "start: LOAD s0, $05 ; go"), edit(2, 14, "  JUMP start")}));
  // A range: only its lines (the end at a line start leaves that line).
  const json range = {{"start", {{"line", 2}, {"character", 3}}}, {"end", {{"line", 3}, {"character", 0}}}};
  EXPECT_EQ(edits({{"columns", {2, 7, 20}}}, {}, "textDocument/rangeFormatting", range),
            json::array({edit(2, 14, "  JUMP start")}));
}

TEST(LspServer, FormattingWritesTheVariantNoteAsTheEditorDoes) {
  Session s;
  s.initialize({{"variant", "6"}, {"columns", {2, 7, 20}}});
  s.open(kUri, "  jump x\nx: RETURN\n");
  const json result =
      s.request("textDocument/formatting", {{"textDocument", {{"uri", kUri}}}, {"options", json::object()}})["result"];
  ASSERT_EQ(result.size(), 1u) << result;
  EXPECT_EQ(result[0]["newText"], "; variant: 6\n  JUMP x");
}

}  // namespace
}  // namespace tarvik::lsp
