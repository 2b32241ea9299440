// The KCPSM6 programs from end to end on the command line: tarvik-asm
// imports each one, assembles the result for Picoblaze 6 and writes its MEM
// image, which holds the words the tests' own KCPSM6 reading gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "base/TextFile.h"
#include "support/Corpus.h"
#include "support/Kcpsm6Reference.h"
#include "support/ScratchDir.h"
#include "support/ToolRun.h"

namespace tarvik {
namespace {

using testing::ScratchDir;
using testing::ToolRun;
namespace fs = std::filesystem;

std::string hex(uint32_t value, int digits) {
  std::ostringstream s;
  s << std::hex << std::uppercase << std::setfill('0') << std::setw(digits) << value;
  return s.str();
}

// A Picoblaze 6 MEM file: per 16 words "@", the byte address (four bytes a
// word) in 4 digits, two spaces, then each word in 8 digits and a space; CR LF.
std::vector<std::string> memLines(const std::vector<uint32_t>& words) {
  std::vector<std::string> lines;
  for (size_t first = 0; first < words.size(); first += 16) {
    std::string line = "@" + hex(static_cast<uint32_t>(first * 4), 4) + "  ";
    for (size_t i = first; i < first + 16; ++i) line += hex(words[i], 8) + " ";
    lines.push_back(line + "\r\n");
  }
  return lines;
}

TEST(Kcpsm6MemLayout, FirstLinesOfAProgram) {
  std::vector<uint32_t> words(4096, 0);
  words[0] = 0x22123;
  words[17] = 0x3FFFF;
  const std::vector<std::string> lines = memLines(words);
  ASSERT_EQ(lines.size(), 256u);
  EXPECT_EQ(lines[0], "@0000  00022123 00000000 00000000 00000000 00000000 00000000 00000000 00000000 "
                      "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 \r\n");
  EXPECT_TRUE(lines[1].starts_with("@0040  00000000 0003FFFF 00000000 ")) << lines[1];
  EXPECT_TRUE(lines[255].starts_with("@3FC0  ")) << lines[255];
}

class Kcpsm6ImportCli : public ::testing::TestWithParam<testing::Kcpsm6Program> {
 protected:
  void SetUp() override { TARVIK_REQUIRE_KCPSM6_CORPUS(); }

  ToolRun asm6(std::vector<std::string> args) {
    args.insert(args.begin(), {"--variant", "6"});
    return testing::runTool(TARVIK_ASM_EXE, std::move(args), dir.path(), settingsFile);
  }

  ScratchDir dir{"kcpsm6_cli"};
  const std::string settingsFile = dir.file("settings.ini");
};

TEST_P(Kcpsm6ImportCli, ImportedProgramGivesTheMemImageOfKcpsm6) {
  const std::string original = testing::kcpsm6CorpusFolder() + "/" + GetParam().file;
  std::vector<std::string> source;
  std::string error;
  ASSERT_TRUE(readTextLines(original, source, error)) << error;
  const testing::Kcpsm6Image reference = testing::readKcpsm6(source);
  ASSERT_TRUE(reference.problems.empty()) << ::testing::PrintToString(reference.problems);

  const ToolRun import = asm6({"--import-kcpsm", original, "-o", "imported.psm"});
  ASSERT_EQ(import.status, 0) << import.out << import.err;

  // The imported source as it is, with the request for a MEM image after it.
  std::string text = testing::slurp(dir.path() / "imported.psm");
  ASSERT_FALSE(text.empty());
  if (text.back() != '\n') text += "\r\n";
  dir.write("image.psm", text + "  MEM \"image.mem\"\r\n");
  const ToolRun assembled = asm6({"image.psm"});
  EXPECT_EQ(assembled.status, 0) << assembled.out << assembled.err;
  EXPECT_TRUE(assembled.err.empty()) << assembled.err;

  const std::string mem = testing::slurp(dir.path() / "image.mem");
  std::string expected;
  const std::vector<std::string> lines = memLines(reference.words);
  for (const std::string& line : lines) expected += line;
  EXPECT_EQ(mem.size(), expected.size());
  int shown = 0;
  for (size_t i = 0, at = 0; i < lines.size() && shown < 5; at += lines[i].size(), ++i) {
    const std::string got = at < mem.size() ? mem.substr(at, lines[i].size()) : std::string();
    if (got != lines[i]) {
      ++shown;
      ADD_FAILURE() << "MEM line " << i + 1 << ":\n  expected " << lines[i] << "  got      " << got;
    }
  }
  EXPECT_TRUE(mem == expected) << "the MEM image differs";
}

INSTANTIATE_TEST_SUITE_P(Kcpsm6, Kcpsm6ImportCli, ::testing::ValuesIn(testing::kKcpsm6Programs),
                         [](const ::testing::TestParamInfo<testing::Kcpsm6Program>& info) {
                           return testing::corpusTestName(info.param.file);
                         });

}  // namespace
}  // namespace tarvik
