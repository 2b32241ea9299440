// The manual pages: each renders without a warning, and lists exactly the
// options its program's --help prints; the installed tree holds all of them.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "support/ScratchDir.h"
#include "support/ToolRun.h"
#include "tools/docgen/ManPage.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using testing::runTool;
using testing::ScratchDir;

struct Program {
  std::string name, exe;
};

std::vector<Program> programs() {
  std::vector<Program> list = {{"tarvik-asm", TARVIK_ASM_EXE}, {"tarvik-sim", TARVIK_SIM_EXE}};
#ifdef TARVIK_LSP_EXE
  list.push_back({"tarvik-lsp", TARVIK_LSP_EXE});
#endif
#ifdef TARVIKIDE_EXE
  list.push_back({"TarvikIDE", TARVIKIDE_EXE});
#endif
#ifdef IPWIZARD_EXE
  list.push_back({"ipwizard", IPWIZARD_EXE});
#endif
  return list;
}

const char* const kMan = "/usr/bin/man";

/// `man -l` of a page as plain text; warnings of the formatter fail the test.
std::string render(const fs::path& page, const ScratchDir& dir) {
  testing::ToolRun run = runTool(kMan, {"--warnings", "-l", page.string()}, dir.path(), (dir.path() / "s.ini").string());
  EXPECT_EQ(run.status, 0) << page;
  EXPECT_EQ(run.err, "") << page;
  // Bold and underline by overstriking, when man leaves them in.
  std::string plain;
  for (char c : run.out) {
    if (c == '\b' && !plain.empty()) plain.pop_back();
    else plain += c;
  }
  return plain;
}

/// The first word of every item in the OPTIONS section of a rendered page.
std::set<std::string> renderedOptions(const std::string& text) {
  std::set<std::string> names;
  std::istringstream in(text);
  std::string line;
  bool inOptions = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != ' ') inOptions = line == "OPTIONS";
    if (inOptions && line.rfind("       -", 0) == 0) names.insert(line.substr(7, line.find(' ', 7) - 7));
  }
  return names;
}

std::set<std::string> helpOptions(const std::string& help) {
  std::set<std::string> names;
  for (const auto& group : docgen::parseHelp(help).options)
    for (const docgen::HelpOption& option : group) names.insert(option.term.substr(0, option.term.find(' ')));
  return names;
}

TEST(ManPagesTest, EachPageRendersAndListsTheOptionsOfItsHelp) {
  if (!fs::exists(kMan)) GTEST_SKIP() << "no " << kMan << " to render the pages";
  ScratchDir dir("man");
  for (const Program& p : programs()) {
    SCOPED_TRACE(p.name);
    const std::string help = docgen::helpOutput(p.exe);
    ASSERT_FALSE(help.empty());
    const fs::path page = fs::path(TARVIK_MAN_DIR) / (p.name + ".1");
    ASSERT_TRUE(fs::exists(page));
    const std::string text = render(page, dir);
    EXPECT_NE(text.find("NAME\n       " + p.name + " - "), std::string::npos) << text;
    const std::set<std::string> inHelp = helpOptions(help);
    EXPECT_TRUE(inHelp.count("--help"));
    EXPECT_EQ(renderedOptions(text), inHelp);
    // Every page shows the program at work and where the guide is.
    const size_t examples = text.find("\nEXAMPLES\n");
    EXPECT_NE(examples, std::string::npos) << text;
    if (examples != std::string::npos) {
      EXPECT_NE(text.find("       " + p.name, examples), std::string::npos) << "an example runs " << p.name;
    }
    EXPECT_NE(text.find("/usr/share/doc/tarvik-ide/guide/"), std::string::npos) << text;
  }
}

// Every key a JSON of tarvik-sim can hold is described on its page: runs on
// Picoblaze 6 (bank, scratch pad), with an I/O fault (reset) and of a
// source that does not assemble (errors).
TEST(ManPagesTest, TheSimulatorPageDescribesEveryJsonKey) {
  if (!fs::exists(kMan)) GTEST_SKIP() << "no " << kMan << " to render the pages";
  ScratchDir dir("man_json");
  const std::string text = render(fs::path(TARVIK_MAN_DIR) / "tarvik-sim.1", dir);
  const size_t from = text.find("JSON OUTPUT"), to = text.find("EXIT STATUS");
  ASSERT_NE(from, std::string::npos) << text;
  ASSERT_LT(from, to);
  const std::string section = text.substr(from, to - from);
  dir.write("six.psm", "; variant: 6\n  LOAD s0, 1\n  OUT s0, 2\n  IN s0, 3\n");
  dir.write("bad.psm", "  LOAD s0\n");
  std::set<std::string> keys;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--json", "--out", "2", "six.psm"}, {"--json", "bad.psm"}}) {
    const testing::ToolRun run = runTool(TARVIK_SIM_EXE, args, dir.path(), (dir.path() / "s.ini").string());
    std::smatch m;
    std::string json = run.out;
    while (std::regex_search(json, m, std::regex("\"([a-z_]+)\":"))) {
      keys.insert(m[1]);
      json = m.suffix();
    }
  }
  for (const char* key : {"stop", "reset", "bank", "scratchpad", "outputs", "errors", "port", "value", "file", "line"})
    EXPECT_TRUE(keys.count(key)) << key;
  for (const std::string& key : keys) EXPECT_NE(section.find(key), std::string::npos) << key << " is not described";
}

TEST(ManPagesTest, OptionsTextBecomesListItems) {
  const std::string help =
      "Usage: tool [options] FILE\n"
      "       tool --other X\n"
      "\n"
      "Does a thing.\n"
      "\n"
      "Options:\n"
      "  --variant V       processor: I, II\n"
      "                    or 3\n"
      "  --import IN -o OUT\n"
      "                    convert\n"
      "\n"
      "Ports for sources:\n"
      "  --in PORT=FILE    an input\n"
      "  PORT is $hex.\n"
      "\n"
      "Exit status: 0 fine, 2 not.\n";
  const docgen::HelpText parsed = docgen::parseHelp(help);
  EXPECT_EQ(parsed.synopsis, (std::vector<std::string>{"tool [options] FILE", "tool --other X"}));
  EXPECT_EQ(parsed.description, std::vector<std::string>{"Does a thing."});
  ASSERT_EQ(parsed.options.size(), 2u);
  ASSERT_EQ(parsed.options[0].size(), 2u);
  EXPECT_EQ(parsed.options[0][0].term, "--variant V");
  EXPECT_EQ(parsed.options[0][0].description, "processor: I, II or 3");
  EXPECT_EQ(parsed.options[0][1].term, "--import IN -o OUT");
  EXPECT_EQ(parsed.options[0][1].description, "convert");
  EXPECT_EQ(parsed.optionGroups[1], std::vector<std::string>{"Ports for sources:"});
  EXPECT_EQ(parsed.optionNotes, std::vector<std::string>{"PORT is $hex."});
  EXPECT_EQ(parsed.exitStatus, std::vector<std::string>{"Exit status: 0 fine, 2 not."});
  EXPECT_EQ(docgen::optionNames(parsed), (std::vector<std::string>{"--variant", "--import", "-o", "--in"}));
  const std::string page = docgen::manPage("tarvik-asm", "9.9", parsed);
  EXPECT_NE(page.find(".TP\n\\fB\\-\\-import\\fR \\fIIN\\fR \\fB\\-o\\fR \\fIOUT\\fR\nconvert\n"), std::string::npos)
      << page;
  EXPECT_NE(page.find(".SH EXIT STATUS\n0 fine, 2 not.\n"), std::string::npos) << page;
}

TEST(ManPagesTest, InstallPutsEveryPageIntoSectionOne) {
  if (!fs::exists(kMan)) GTEST_SKIP() << "no " << kMan << " to render the pages";
  ScratchDir dir("install");
  testing::ToolRun run = runTool(CMAKE_COMMAND, {"--install", TARVIK_BINARY_DIR, "--prefix", (dir.path() / "usr").string()},
                                 dir.path(), (dir.path() / "s.ini").string());
  ASSERT_EQ(run.status, 0) << run.err;
  for (const Program& p : programs()) {
    // Compressed, as Debian's policy asks.
    const fs::path page = dir.path() / "usr" / "share" / "man" / "man1" / (p.name + ".1.gz");
    EXPECT_TRUE(fs::exists(page)) << page;
    if (fs::exists(page)) {
      EXPECT_NE(render(page, dir).find("SYNOPSIS"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace tarvik
