// The KCPSM3 and KCPSM6 programs of the corpus from end to end on the command
// line: tarvik-asm imports each one, assembles the result and writes its
// WORDS image (by the directive and by --words), which holds, one word a
// line for every address, the words the tests' own KCPSM readings give; read
// through the expansion of macros and REPT, the program gives them too.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/TextFile.h"
#include "support/Corpus.h"
#include "support/Kcpsm3Reference.h"
#include "support/Kcpsm6Reference.h"
#include "support/ScratchDir.h"
#include "support/ToolRun.h"

namespace tarvik {
namespace {

using testing::ScratchDir;
using testing::ToolRun;

// The file a $readmemh of an 18-bit memory reads: five digits a word, CR LF.
std::string wordsText(const std::vector<uint32_t>& words) {
  std::string text;
  char line[16];
  for (uint32_t word : words) {
    std::snprintf(line, sizeof line, "%05X\r\n", static_cast<unsigned>(word));
    text += line;
  }
  return text;
}

TEST(WordsLayout, OneWordALineInFiveDigits) {
  EXPECT_EQ(wordsText({0x22123, 0x0000A, 0x3FFFF}), "22123\r\n0000A\r\n3FFFF\r\n");
}

class WordsCorpus : public ::testing::Test {
 protected:
  /// Imports `original` for `variant`, assembles it with a WORDS directive
  /// and --words, and checks both files against `expected`.
  void importAndCompare(const std::string& variant, const std::string& original, const std::vector<uint32_t>& expected) {
    auto run = [&](std::vector<std::string> args) {
      args.insert(args.begin(), {"--variant", variant});
      return testing::runTool(TARVIK_ASM_EXE, std::move(args), dir.path(), dir.file("settings.ini"));
    };
    const ToolRun import = run({"--import-kcpsm", original, "-o", "imported.psm"});
    ASSERT_EQ(import.status, 0) << import.out << import.err;
    std::string text = testing::slurp(dir.path() / "imported.psm");
    ASSERT_FALSE(text.empty());
    if (text.back() != '\n') text += "\r\n";
    dir.write("image.psm", text + "  WORDS \"image.words\"\r\n");
    const ToolRun assembled = run({"--no-exec", "--words", "option.words", "image.psm"});
    EXPECT_EQ(assembled.status, 0) << assembled.out << assembled.err;
    EXPECT_TRUE(assembled.err.empty()) << assembled.err;

    const std::string want = wordsText(expected);
    for (const char* file : {"image.words", "option.words"}) {
      SCOPED_TRACE(file);
      const std::string got = testing::slurp(dir.path() / file);
      EXPECT_EQ(got.size(), want.size());
      int shown = 0;
      for (size_t at = 0; at < want.size() && shown < 5; at += 7) {
        if (got.compare(at, 7, want, at, 7) == 0) continue;
        ++shown;
        ADD_FAILURE() << "address " << at / 7 << ": expected " << want.substr(at, 5) << ", got "
                      << (at < got.size() ? got.substr(at, 5) : std::string("nothing"));
      }
      EXPECT_TRUE(got == want) << "the WORDS image differs";
    }
    // The same program read through the expansion of macros and
    // repetitions gives the same words: with a macro defined (and not
    // used) above it, and as the body of a REPT 1.
    const struct {
      const char* what;
      std::string before, after;
    } forms[] = {{"after a macro definition", "unused  MACRO\r\n        ENDM\r\n", ""},
                 {"inside REPT 1", "        REPT 1\r\n", "        ENDR\r\n"}};
    for (const auto& form : forms) {
      SCOPED_TRACE(form.what);
      dir.write("expanded.psm", form.before + text + form.after + "  WORDS \"expanded.words\"\r\n");
      const ToolRun expanded = run({"--no-exec", "expanded.psm"});
      EXPECT_EQ(expanded.status, 0) << expanded.out << expanded.err;
      EXPECT_TRUE(testing::slurp(dir.path() / "expanded.words") == want) << "the WORDS image differs";
    }
  }

  ScratchDir dir{"words_corpus"};
};

class Kcpsm3Words : public WordsCorpus, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override { TARVIK_REQUIRE_KCPSM3_CORPUS(); }
};

TEST_P(Kcpsm3Words, ImportedProgramGivesTheWordsOfKcpsm3) {
  const std::string original = testing::kcpsm3CorpusFolder() + "/" + GetParam();
  std::vector<std::string> source;
  std::string error;
  ASSERT_TRUE(readTextLines(original, source, error)) << error;
  const testing::Kcpsm3Reference reference = testing::kcpsm3Reference(source);
  ASSERT_TRUE(reference.problems.empty()) << ::testing::PrintToString(reference.problems);
  std::vector<uint32_t> words(1024, 0);
  for (const auto& [address, word] : reference.words) words.at(static_cast<size_t>(address)) = word;
  importAndCompare("3", original, words);
}

INSTANTIATE_TEST_SUITE_P(Kcpsm3, Kcpsm3Words, ::testing::ValuesIn(testing::kKcpsm3Programs),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return testing::corpusTestName(info.param);
                         });

class Kcpsm6Words : public WordsCorpus, public ::testing::WithParamInterface<testing::Kcpsm6Program> {
 protected:
  void SetUp() override { TARVIK_REQUIRE_KCPSM6_CORPUS(); }
};

TEST_P(Kcpsm6Words, ImportedProgramGivesTheWordsOfKcpsm6) {
  const std::string original = testing::kcpsm6CorpusFolder() + "/" + GetParam().file;
  std::vector<std::string> source;
  std::string error;
  ASSERT_TRUE(readTextLines(original, source, error)) << error;
  const testing::Kcpsm6Image reference = testing::readKcpsm6(source);
  ASSERT_TRUE(reference.problems.empty()) << ::testing::PrintToString(reference.problems);
  importAndCompare("6", original, reference.words);
}

INSTANTIATE_TEST_SUITE_P(Kcpsm6, Kcpsm6Words, ::testing::ValuesIn(testing::kKcpsm6Programs),
                         [](const ::testing::TestParamInfo<testing::Kcpsm6Program>& info) {
                           return testing::corpusTestName(info.param.file);
                         });

}  // namespace
}  // namespace tarvik
