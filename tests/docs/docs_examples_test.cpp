// Every code block of the guide: a complete program or a marked fragment,
// assembled for its variant; a block with a run line is also run in
// tarvik-sim and must print the lines of the expect block after it. The
// programs in examples/ are held to the lines in their header the same way.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "processor/Variant.h"
#include "support/Files.h"
#include "support/ScratchDir.h"
#include "support/ToolRun.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using testing::runTool;
using testing::ScratchDir;
using testing::slurp;
using testing::spit;
using testing::splitAtNewlines;

struct Block {
  std::string where;  // file:line
  std::string info;   // text after the opening fence
  std::string text;
};

std::vector<Block> blocksOf(const fs::path& file) {
  std::vector<Block> blocks;
  const std::vector<std::string> lines = splitAtNewlines(slurp(file));
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("```", 0) != 0) continue;
    Block b{file.filename().string() + ":" + std::to_string(i + 1), lines[i].substr(3), ""};
    for (++i; i < lines.size() && lines[i].rfind("```", 0) != 0; ++i) b.text += lines[i] + "\n";
    blocks.push_back(b);
  }
  return blocks;
}

/// key="value" or key=value from a block's info text.
std::string attribute(const std::string& info, const std::string& key) {
  std::smatch m;
  if (std::regex_search(info, m, std::regex("(?:^| )" + key + "=(\"([^\"]*)\"|(\\S+))")))
    return m[2].matched ? m[2].str() : m[3].str();
  return "";
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

/// True when `expected` lines appear in `output` in that order.
bool inOrder(const std::string& output, const std::vector<std::string>& expected, std::string& missing) {
  const std::vector<std::string> lines = splitAtNewlines(output);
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
  std::vector<std::string> expected;
  std::vector<std::pair<std::string, std::string>> files;  // written beside it first
  std::vector<std::pair<std::string, std::string>> outputs;  // lines expected in files it writes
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
  for (const auto& [name, text] : p.outputs) {
    std::string written = slurp(dir.path() / name), missing;
    std::erase(written, '\r');  // the files end their lines with CR LF
    EXPECT_TRUE(inOrder(written, splitAtNewlines(text), missing))
        << name << " lacks \"" << missing << "\"";
  }
  if (p.run.empty()) {
    EXPECT_TRUE(p.expected.empty()) << "expected lines without a run line";
    return;
  }
  std::vector<std::string> args = {"--variant", p.variant};
  for (const std::string& w : words(p.run)) args.push_back(w);
  args.push_back("example.psm");
  testing::ToolRun simRun = runTool(TARVIK_SIM_EXE, args, dir.path(), settings);
  EXPECT_EQ(simRun.status, 0) << simRun.err;
  ASSERT_FALSE(p.expected.empty()) << "a run line needs expected lines";
  std::string missing;
  EXPECT_TRUE(inOrder(simRun.out, p.expected, missing)) << "missing \"" << missing << "\" in:\n" << simRun.out;
}

// Blocks that hold no assembly text; every other block must be psm.
const std::set<std::string> kOtherKinds = {"sh", "ini", "text", "console", "expect", "output"};

TEST(DocsExamplesTest, EveryProgramInTheGuideAssemblesAndRunsAsShown) {
  int programs = 0;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(TARVIK_SOURCE_DIR) / "docs")) {
    if (entry.path().extension() != ".md") continue;
    const std::vector<Block> blocks = blocksOf(entry.path());
    std::vector<std::pair<std::string, std::string>> files;
    for (size_t i = 0; i < blocks.size(); ++i) {
      const Block& b = blocks[i];
      const std::vector<std::string> info = words(b.info);
      ASSERT_FALSE(info.empty()) << b.where << ": a code block needs its kind (psm, sh, ...)";
      const std::string& kind = info[0];
      if (kind == "file") {
        files.emplace_back(attribute(b.info, "name"), b.text);
        continue;
      }
      if (kind != "psm") {
        EXPECT_TRUE(kOtherKinds.count(kind)) << b.where << ": unknown block kind " << kind;
        continue;
      }
      Program p{b.where, b.text, attribute(b.info, "variant"), attribute(b.info, "run"), {}, files, {}};
      files.clear();
      if (i + 1 < blocks.size() && words(blocks[i + 1].info) == std::vector<std::string>{"expect"})
        p.expected = splitAtNewlines(blocks[i + 1].text);
      // Blocks "output name=F" after it (past an expect block) list lines of files it writes.
      for (size_t j = i + 1; j < blocks.size() && words(blocks[j].info)[0] != "psm"; ++j) {
        if (words(blocks[j].info)[0] == "output") p.outputs.emplace_back(attribute(blocks[j].info, "name"), blocks[j].text);
      }
      assembleAndRun(p);
      ++programs;
    }
  }
  EXPECT_GT(programs, 0) << "no psm blocks found";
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
/// "; expect: OUT $01 $48", "; file NAME: LINE" (a line of an input file).
TEST(DocsExamplesTest, EveryExampleRunsAsItsHeaderSays) {
  int examples = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(TARVIK_SOURCE_DIR) / "examples")) {
    if (entry.path().extension() != ".psm") continue;
    Program p{entry.path().filename().string(), slurp(entry.path()), "", "", {}, {}, {}};
    std::map<std::string, std::string> files;
    for (const std::string& line : splitAtNewlines(p.source)) {
      std::smatch m;
      if (std::regex_match(line, m, std::regex("; variant: (\\S+)\\s*"))) p.variant = m[1];
      else if (std::regex_match(line, m, std::regex("; run: (.*)"))) p.run = m[1];
      else if (std::regex_match(line, m, std::regex("; expect: (.*)"))) p.expected.push_back(m[1]);
      else if (std::regex_match(line, m, std::regex("; file (\\S+): (.*)"))) files[m[1]] += m[2].str() + "\n";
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
