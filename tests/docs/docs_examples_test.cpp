// The guide, read literally: every page is followed top to bottom in a fresh
// folder, as a reader at a terminal would, and every block that shows what a
// program prints or writes is compared with what it does. The programs in
// examples/ are held to the lines in their header.
//
// How a page's fenced blocks are read (docs/CONTRIBUTING.md says the same
// for writers):
//  - The fence names only the kind of the block: ```psm (a program),
//    ```sh (commands to type), ```ini, ```text, or ```output. Nothing may
//    follow the kind: a rendered page hides it, so no option may hide there.
//  - What produced a shown output is written in the paragraph just before
//    the block, as a code span: "`tarvik-sim --max-steps 9 count.psm`
//    prints:". When that paragraph holds a command of ours (tarvik-asm,
//    tarvik-sim, ipwizard, also after NAME=value settings), the command is
//    run in the page's folder and the block must show its output (standard
//    output and error as a terminal shows them); when the paragraph's last
//    code span is a file name, the block must show that file as the command
//    left it ("... writes `prog.svf`, which begins:"). An ```output block
//    without such a command is an error.
//  - Otherwise, when the paragraph's last code span is a file name
//    ("`switches.txt` holds:"), the block is written as that file. A ```psm
//    block without a name is saved under the .psm name of the page's next
//    command (else example.psm); a program no command runs must assemble
//    with plain `tarvik-asm`.
//  - A shown output matches line for line; a line "..." stands for one or
//    more lines the page leaves out. Showing fewer lines without "..." is a
//    difference. A "[version ...]" stands for the version of the build.
// Pages are read with their ROM templates copied in as templates/ (as the
// language page says); the getting-started page is read by the first-ten-
// minutes test instead, with the installed programs and nothing copied in.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "processor/Variant.h"
#include "support/Files.h"
#include "support/ScratchDir.h"
#include "support/ToolRun.h"
#include "docs/GuideReader.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using testing::runTool;
using testing::ScratchDir;
using testing::slurp;
using testing::spit;
using testing::splitAtNewlines;

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

/// True when `expected` lines appear in `output` in that order. A line a
/// terminal sent ends in CR LF; the CR is no part of it.
bool inOrder(const std::string& output, const std::vector<std::string>& expected, std::string& missing) {
  std::vector<std::string> lines = splitAtNewlines(output);
  for (std::string& l : lines)
    if (l.ends_with('\r')) l.pop_back();
  size_t at = 0;
  for (const std::string& e : expected) {
    while (at < lines.size() && lines[at] != e) ++at;
    if (at == lines.size()) {
      missing = e;
      return false;
    }
    ++at;
  }
  return true;
}

struct Program {
  std::string where, source, variant, run;
  std::string input;  // the file standard input reads, or none
  std::vector<std::string> expected;
  std::vector<std::pair<std::string, std::string>> files;  // written beside it first
};

void assembleAndRun(const Program& p) {
  SCOPED_TRACE(p.where);
  ASSERT_FALSE(p.variant.empty()) << "a program needs variant=I, II, 3 or CR";
  ScratchDir dir("docs");
  const std::string settings = (dir.path() / "settings.ini").string();
  for (const auto& [name, text] : p.files) spit(dir.path() / name, text);
  // The ROM templates, which VHDL examples name as templates/...
  fs::copy(fs::path(TARVIK_SOURCE_DIR) / "examples" / "templates", dir.path() / "templates");
  spit(dir.path() / "example.psm", p.source);
  testing::ToolRun asmRun = runTool(TARVIK_ASM_EXE, {"--variant", p.variant, "--no-exec", "example.psm"}, dir.path(), settings);
  EXPECT_EQ(asmRun.status, 0) << asmRun.out << asmRun.err;
  if (p.run.empty()) {
    EXPECT_TRUE(p.expected.empty()) << "expected lines without a run line";
    return;
  }
  std::vector<std::string> args = {"--variant", p.variant};
  for (const std::string& w : words(p.run)) args.push_back(w);
  args.push_back("example.psm");
  const std::string input = p.input.empty() ? std::string("/dev/null") : (dir.path() / p.input).string();
  testing::ToolRun simRun = runTool(TARVIK_SIM_EXE, args, dir.path(), settings, input);
  EXPECT_EQ(simRun.status, 0) << simRun.err;
  ASSERT_FALSE(p.expected.empty()) << "a run line needs expected lines";
  std::string missing;
  EXPECT_TRUE(inOrder(simRun.out, p.expected, missing)) << "missing \"" << missing << "\" in:\n" << simRun.out;
}

const fs::path kDocs = fs::path(TARVIK_SOURCE_DIR) / "docs";

/// A reader in `dir` with the built programs on PATH.
testing::GuideReader builtReader(const ScratchDir& dir) {
  const fs::path bin = dir.path() / ".bin";
  fs::create_directories(bin);
  std::vector<std::pair<std::string, std::string>> programs = {{"tarvik-asm", TARVIK_ASM_EXE},
                                                               {"tarvik-sim", TARVIK_SIM_EXE}};
#ifdef IPWIZARD_EXE
  programs.emplace_back("ipwizard", IPWIZARD_EXE);
#endif
  for (const auto& [name, exe] : programs) fs::create_symlink(exe, bin / name);
  fs::copy(fs::path(TARVIK_SOURCE_DIR) / "examples" / "templates", dir.path() / "templates");
  return testing::GuideReader(dir.path(), testing::readerEnvironment(dir.path(), bin));
}

/// A page given as text, read by a reader of the built programs; returns the
/// number of blocks checked.
int followText(const std::string& page) {
  ScratchDir dir("guide_page");
  const fs::path file = dir.path() / ".page.md";
  spit(file, page);
  return builtReader(dir).follow(file);
}

TEST(DocsExamplesTest, ShownOutputMatchesLineForLineWithVisibleGaps) {
  struct Case {
    const char* what;
    std::vector<std::string> shown, actual;
    bool matches;
  } cases[] = {
      {"the same lines", {"OUT $01 $05", "OUT $01 $0A"}, {"OUT $01 $05", "OUT $01 $0A"}, true},
      // A run that prints a third line the page does not show.
      {"a line more", {"OUT $01 $05", "OUT $01 $0A"}, {"OUT $01 $05", "OUT $01 $0A", "OUT $01 $0A"}, false},
      {"a line less", {"a", "b", "c"}, {"a", "b"}, false},
      {"a shown start that is not the start", {"b", "c"}, {"a", "b", "c"}, false},
      {"a gap at the end", {"a", "..."}, {"a", "b", "c"}, true},
      {"a gap inside", {"a", "...", "d"}, {"a", "b", "c", "d"}, true},
      {"a gap at the start", {"...", "c"}, {"a", "b", "c"}, true},
      {"a gap leaves out one line at least", {"a", "...", "b"}, {"a", "b"}, false},
      {"a gap cannot cover a wrong line", {"a", "...", "x"}, {"a", "b", "c"}, false},
      {"a gap finds the later of two equal lines", {"...", "x", "y"}, {"x", "a", "x", "y"}, true},
      {"nothing shown, nothing printed", {}, {}, true},
      {"nothing shown, a line printed", {}, {"a"}, false},
      {"any version", {"// Generated by Tarvik IDE [version 0.1.0]"}, {"// Generated by Tarvik IDE [version 2.3.4]"}, true},
      {"a version is no gap", {"x [version 1]"}, {"x [version 1] y"}, false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(testing::showsOutput(c.shown, c.actual, why), c.matches) << c.what << ": " << why;
  }
}

// Pages that break the reading rules fail, each with a reason that says
// what to mend.
TEST(DocsExamplesTest, APageWithHiddenOptionsOrAnUncheckedOutputFails) {
  struct Case {
    const char* what;
    std::string page, failure;
  } cases[] = {
      {"options in the fence",
       "Type:\n\n```psm variant=3 run=\"--max-steps 2\"\nleds DSOUT 1\nl: OUT s0, leds\nJUMP l\n```\n",
       "a fence names only its kind"},
      {"an output without its command",
       "```psm\nleds DSOUT 1\nl: OUT s0, leds\nJUMP l\n```\n\nIt prints:\n\n```output\nOUT $01 $00\n```\n",
       "needs the command that printed it"},
      {"an output with fewer lines than the run prints",
       "`in.txt` holds:\n\n```text\n5\n$0A\n```\n\n```psm\nsw DSIN 0, \"in.txt\"\nleds DSOUT 1\n"
       "l: IN s0, sw\nOUT s0, leds\nJUMP l\n```\n\n`tarvik-sim --max-steps 8 prog.psm` prints:\n\n"
       "```output\n...\nOUT $01 $05\nOUT $01 $0A\nstop: steps\n...\n```\n",
       "no line \"stop: steps\" where the page shows it"},
      {"a file whose shown start is not its start",
       "```psm\nMEM \"p.mem\"\nl: JUMP l\n```\n\n`tarvik-asm prog.psm` writes `p.mem`, which begins:\n\n"
       "```output\n0000\n...\n```\n",
       "p.mem after `tarvik-asm prog.psm` differs"},
      {"a program that does not assemble", "```psm\nLOAD s0, s0, 1\n```\n", "does not assemble"},
      {"a file a program wrote, shown without the command",
       "```psm\nleds DSOUT 1, \"leds.log\"\nl: OUT s0, leds\nJUMP l\n```\n\n"
       "`tarvik-sim --max-steps 2 prog.psm` prints:\n\n```output\n...\nOUT $01 $00\nstop: steps\n...\n```\n\n"
       "Then `leds.log` holds:\n\n```text\n$00\n```\n",
       "shows leds.log, which a program wrote"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NONFATAL_FAILURE(followText(c.page), c.failure);
  }
}

TEST(DocsExamplesTest, APageFollowedLiterallyShowsWhatItsProgramsDo) {
  // A program saved under the name its run gives it, an input file named in
  // the text, the run's whole output with a gap, and a file it writes.
  const std::string page =
      "`in.txt` holds:\n\n```text\n7\n```\n\nType:\n\n"
      "```psm\nsw DSIN 0, \"in.txt\"\nleds DSOUT 1\nl: IN s0, sw\nOUT s0, leds\nJUMP l\n```\n\n"
      "Run with `tarvik-sim --quiet --max-steps 3 first.psm`:\n\n```output\nstop: steps\nsteps: 3\npc: $000\n...\n```\n\n"
      "`tarvik-sim --max-steps 2 first.psm` prints:\n\n```output\nAssembler Phase 1: building symbol table\n...\n"
      "OUT $01 $07\nstop: steps\n...\n```\n";
  EXPECT_EQ(followText(page), 2);
}

TEST(DocsExamplesTest, EveryPageOfTheGuideRunsAsItReads) {
  int checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kDocs)) {
    // The getting-started page is read with the installed programs (FirstTenMinutesTest).
    if (entry.path().extension() != ".md" || entry.path().filename() == "getting-started.md") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ScratchDir dir("guide");
    checked += builtReader(dir).follow(entry.path());
  }
  EXPECT_GT(checked, 10) << "the guide's blocks were not found";
}

/// The first cell of a table row written in code spans, and the spans of a cell.
std::vector<std::string> tableCells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  bool inSpan = false;
  for (size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '`') inSpan = !inSpan;
    if (line[i] == '|' && !inSpan) {
      cells.push_back(cell);
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return cells;
}

std::string collapsedBlanks(const std::string& text) {
  std::string out;
  for (const std::string& w : words(text)) out += (out.empty() ? "" : " ") + w;
  return out;
}

// The import tables of the migration pages are what the import does: each
// row whose left cell holds source lines (they begin with a KCPSM word) and
// whose right cell holds as many (or one for all), line by line.
TEST(DocsExamplesTest, EveryRowOfTheImportTablesIsWhatTheImportWrites) {
  const std::regex sourceLine("[A-Z][A-Z_&@]*( .*)?");
  int rows = 0;
  for (const auto& [page, importer] : {std::pair<std::string, std::string>{"kcpsm3-migration.md", "KCPSM3"},
                                       {"kcpsm6-migration.md", "KCPSM6"}}) {
    ScratchDir dir("guide_import");
    testing::GuideReader reader = builtReader(dir);
    const std::vector<std::string> env = testing::readerEnvironment(dir.path(), dir.path() / ".bin");
    bool inTable = false;
    for (const std::string& line : splitAtNewlines(slurp(kDocs / page))) {
      if (!line.starts_with("|")) {
        inTable = false;
        continue;
      }
      const std::vector<std::string> cells = tableCells(line);
      if (cells.size() < 2) continue;
      if (collapsedBlanks(cells[0]) == importer) inTable = true;
      if (!inTable) continue;
      const std::vector<std::string> from = testing::codeSpans(cells[0]), to = testing::codeSpans(cells[1]);
      if (from.empty() || (to.size() != from.size() && to.size() != 1)) continue;
      if (!std::all_of(from.begin(), from.end(), [&](const std::string& s) { return std::regex_match(s, sourceLine); }))
        continue;
      for (size_t i = 0; i < from.size(); ++i) {
        spit(dir.path() / "row.psm", from[i] + "\n");
        const std::string command =
            std::string("tarvik-asm ") + (importer == "KCPSM6" ? "--variant 6 " : "") + "--import-kcpsm row.psm -o out.psm";
        const testing::ShellRun run = testing::runShell(command, dir.path(), env);
        EXPECT_EQ(run.status, 0) << page << ": " << from[i] << ":\n" << run.output;
        // The variant line the import puts on top is not part of the row.
        std::string out = slurp(dir.path() / "out.psm");
        if (out.starts_with("; variant: ")) out.erase(0, out.find('\n') + 1);
        EXPECT_EQ(collapsedBlanks(out), to[to.size() == 1 ? 0 : i])
            << page << ": the row of `" << from[i] << "`";
      }
      ++rows;
    }
  }
  EXPECT_GT(rows, 15) << "the import tables were not found";
}

TEST(DocsExamplesTest, EveryLinkOfTheGuideLeadsToAFile) {
  std::vector<fs::path> pages = {fs::path(TARVIK_SOURCE_DIR) / "README.md"};
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(TARVIK_SOURCE_DIR) / "docs"))
    if (entry.path().extension() == ".md") pages.push_back(entry.path());
  const std::regex link("\\]\\(([^)#\\s]+)(#[^)]*)?\\)");
  for (const fs::path& page : pages) {
    const std::string text = slurp(page);
    for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
      const std::string target = (*it)[1];
      if (target.find("://") != std::string::npos) continue;
      EXPECT_TRUE(fs::exists(page.parent_path() / target)) << page.filename() << " links to missing " << target;
    }
  }
}

/// Header lines of an example: "; variant: 3", "; run: --max-steps 40",
/// "; expect: OUT $01 $48", "; file NAME: LINE" (a line of an input file),
/// "; stdin: NAME" (the file standard input reads, for a terminal).
TEST(DocsExamplesTest, EveryExampleRunsAsItsHeaderSays) {
  int examples = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(TARVIK_SOURCE_DIR) / "examples")) {
    if (entry.path().extension() != ".psm") continue;
    Program p{entry.path().filename().string(), slurp(entry.path()), "", "", "", {}, {}};
    std::map<std::string, std::string> files;
    for (const std::string& line : splitAtNewlines(p.source)) {
      std::smatch m;
      if (std::regex_match(line, m, std::regex("; variant: (\\S+)\\s*"))) p.variant = m[1];
      else if (std::regex_match(line, m, std::regex("; run: (.*)"))) p.run = m[1];
      else if (std::regex_match(line, m, std::regex("; expect: (.*)"))) p.expected.push_back(m[1]);
      else if (std::regex_match(line, m, std::regex("; file (\\S+): (.*)"))) files[m[1]] += m[2].str() + "\n";
      else if (std::regex_match(line, m, std::regex("; stdin: (\\S+)\\s*"))) p.input = m[1];
    }
    if (p.variant.empty()) continue;  // the older examples name their variant in the README
    p.files.assign(files.begin(), files.end());
    // Example programs may include their neighbours' data files by relative name.
    assembleAndRun(p);
    ++examples;
  }
  EXPECT_GE(examples, kVariantCount) << "one example per variant at least";
}

}  // namespace
}  // namespace tarvik
