// The editor set-ups in editors/: the VS Code extension's files are JSON
// that names files that exist, and its grammar and Kate's highlighting mode
// colour every mnemonic, directive and condition of the language in the two
// spellings the scanner takes (all upper, all lower case), and nothing in
// mixed case.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "assembler/SymbolTable.h"
#include "processor/InstructionSet.h"

namespace tarvik::lsp {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const fs::path kEditors = fs::path(TARVIK_SOURCE_DIR) / "editors";
const fs::path kFolder = kEditors / "vscode";

std::string slurp(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The language's keywords by kind: mnemonics, directives, conditions and options.
std::vector<std::vector<std::string>> keywordGroups() {
  std::vector<std::vector<std::string>> groups(3);
  for (int slot = 0; slot < kAllSlotCount; ++slot)
    if (!slotKeyword(slot).empty()) groups[0].emplace_back(slotKeyword(slot));
  for (int d = 0; d < kAllDirectiveCount; ++d) groups[1].emplace_back(directiveKeyword(d));
  for (const NamedValue& c : ConditionSymbols) groups[2].emplace_back(c.name);
  for (const NamedValue& o : OptionSymbols) groups[2].emplace_back(o.name);
  return groups;
}

json readJson(const fs::path& path) {
  json value = json::parse(slurp(path), nullptr, false);
  EXPECT_FALSE(value.is_discarded()) << path;
  return value;
}

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

TEST(EditorFiles, TheExtensionNamesFilesThatExist) {
  const json package = readJson(kFolder / "package.json");
  EXPECT_TRUE(fs::exists(kFolder / package["main"].get<std::string>()));
  const json& language = package["contributes"]["languages"][0];
  EXPECT_EQ(language["extensions"], json::array({".psm"}));
  const json configuration = readJson(kFolder / language["configuration"].get<std::string>());
  EXPECT_EQ(configuration["comments"]["lineComment"], ";");
  const json& grammar = package["contributes"]["grammars"][0];
  EXPECT_EQ(grammar["language"], language["id"]);
  const json tm = readJson(kFolder / grammar["path"].get<std::string>());
  EXPECT_EQ(tm["scopeName"], grammar["scopeName"]);
}

TEST(EditorFiles, TheGrammarKnowsEveryKeywordInBothSpellings) {
  const json tm = readJson(kFolder / "syntaxes" / "picoblaze.tmLanguage.json");
  auto rule = [&](const char* name) { return std::regex(tm["repository"][name]["match"].get<std::string>()); };
  auto whole = [](const std::regex& r, const std::string& word) {
    std::smatch m;
    return std::regex_search(word, m, r) && m.length(0) == static_cast<long>(word.size());
  };
  const char* const rules[] = {"mnemonic", "directive", "condition"};
  const std::vector<std::vector<std::string>> groups = keywordGroups();
  for (size_t g = 0; g < groups.size(); ++g) {
    const std::regex r = rule(rules[g]);
    for (const std::string& word : groups[g]) {
      SCOPED_TRACE(word);
      EXPECT_TRUE(whole(r, upperCase(word)));
      EXPECT_TRUE(whole(r, lowerCase(word)));
      // A mixed-case spelling is a name, and so is a longer word.
      const std::string mixed = upperCase(word.substr(0, 1)) + lowerCase(word.substr(1));
      if (mixed != upperCase(word)) {
        EXPECT_FALSE(std::regex_search(mixed, r));
      }
      EXPECT_FALSE(std::regex_search(upperCase(word) + "X", r));
    }
  }
}

TEST(EditorFiles, KatesHighlightingListsEveryKeywordInBothSpellings) {
  const std::string xml = slurp(kEditors / "kate" / "picoblaze.xml");
  const char* const lists[] = {"mnemonics", "directives", "conditions"};
  const std::vector<std::vector<std::string>> groups = keywordGroups();
  for (size_t g = 0; g < groups.size(); ++g) {
    const size_t from = xml.find(std::string("<list name=\"") + lists[g] + "\">");
    ASSERT_NE(from, std::string::npos) << lists[g];
    const std::string list = xml.substr(from, xml.find("</list>", from) - from);
    for (const std::string& word : groups[g]) {
      SCOPED_TRACE(word);
      EXPECT_NE(list.find("<item>" + upperCase(word) + "</item>"), std::string::npos);
      EXPECT_NE(list.find("<item>" + lowerCase(word) + "</item>"), std::string::npos);
    }
  }
  EXPECT_NE(xml.find("extensions=\"*.psm\""), std::string::npos);
}

// The set-up pages show the files a reader copies: each page holds the code
// of its file (without the file's opening comment) as one block.
TEST(EditorFiles, ThePagesShowTheFilesAsTheyAre) {
  struct Case {
    const char* page;
    const char* file;
    std::string from, to;  // the code lies after the line `from` (empty: after the opening comment) and before `to`
  };
  const Case cases[] = {
      {"neovim.md", "neovim/tarvik.lua", "", ""},
      {"emacs.md", "emacs/tarvik-lsp.el", ";;; Code:", "(provide 'tarvik-lsp)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> lines;
    std::istringstream in(slurp(kEditors / c.file));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    size_t begin = 0, end = lines.size();
    if (c.from.empty()) {
      while (begin < end && lines[begin].starts_with("--")) ++begin;
    } else {
      begin = size_t(std::find(lines.begin(), lines.end(), c.from) - lines.begin()) + 1;
      end = size_t(std::find(lines.begin(), lines.end(), c.to) - lines.begin());
    }
    ASSERT_LT(begin, end);
    while (begin < end && lines[begin].empty()) ++begin;
    while (end > begin && lines[end - 1].empty()) --end;
    std::string code;
    for (size_t i = begin; i < end; ++i) code += lines[i] + "\n";
    const std::string page = slurp(fs::path(TARVIK_SOURCE_DIR) / "docs" / "editors" / c.page);
    EXPECT_NE(page.find("```text\n" + code + "```\n"), std::string::npos) << code;
  }
}

}  // namespace
}  // namespace tarvik::lsp
