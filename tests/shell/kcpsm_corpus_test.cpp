// Real KCPSM3 programs: each one imports into a source that assembles for
// Picoblaze 3 without a line error, to the very words KCPSM3 gives it (as
// support/Kcpsm3Reference.h works them out).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "assemble_support.h"
#include "base/TextFile.h"
#include "shell/Formatter.h"
#include "shell/KcpsmImport.h"
#include "support/Corpus.h"
#include "support/Kcpsm3Reference.h"

namespace tarvik {
namespace {

using testing::assembleLines;

using testing::Kcpsm3Reference;
using testing::kcpsm3Reference;
using testing::kKcpsm3Programs;

class KcpsmCorpus : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { TARVIK_REQUIRE_KCPSM3_CORPUS(); }

  std::vector<std::string> readSource() {
    const std::string path = testing::kcpsm3CorpusFolder() + "/" + GetParam();
    std::vector<std::string> lines;
    std::string error;
    EXPECT_TRUE(readTextLines(path, lines, error)) << path << ": " << error;
    return lines;
  }
};

TEST_P(KcpsmCorpus, ImportsAndAssemblesToTheWordsOfKcpsm3) {
  const std::vector<std::string> source = readSource();
  ASSERT_FALSE(source.empty());
  const Kcpsm3Reference reference = kcpsm3Reference(source);
  ASSERT_THAT(reference.problems, ::testing::IsEmpty());
  ASSERT_FALSE(reference.words.empty());

  const std::vector<std::string> imported = ImportKcpsm(source, TPicoBlazeVariant::pbt3, ColumnStops{});
  ASSERT_EQ(imported.size(), source.size());
  const testing::AssemblyOutcome outcome = assembleLines(imported, TPicoBlazeVariant::pbt3);
  EXPECT_THAT(outcome.lineErrors(), ::testing::IsEmpty());
  EXPECT_TRUE(outcome.ok);

  // Same addresses, same words, each from the line it was written on.
  RecordProperty("instructions", static_cast<int>(outcome.words.size()));
  EXPECT_EQ(outcome.words.size(), reference.words.size());
  int shown = 0;
  for (const auto& [address, word] : reference.words) {
    auto it = outcome.words.find(address);
    const int line = reference.lines.at(address);
    const bool same = it != outcome.words.end() && it->second == word && outcome.lines.at(address) == line + 1;
    if (!same && shown++ < 10) {
      std::ostringstream s;
      s << std::hex << std::uppercase << "address $" << address << ", line " << std::dec << line + 1 << ": "
        << source[line] << " -> " << imported[line] << std::hex << ": expected $" << word << ", got "
        << (it == outcome.words.end() ? std::string("nothing") : "$" + [&] {
             std::ostringstream w;
             w << std::hex << std::uppercase << it->second;
             return w.str();
           }());
      ADD_FAILURE() << s.str();
    }
  }
  for (const auto& [address, word] : outcome.words)
    EXPECT_TRUE(reference.words.count(address)) << "unexpected word at address " << address;
}

// The import's result is already in the formatter's layout.
TEST_P(KcpsmCorpus, FormattingTheImportChangesNothing) {
  const std::vector<std::string> imported = ImportKcpsm(readSource(), TPicoBlazeVariant::pbt3, ColumnStops{});
  EXPECT_EQ(Format(imported, TPicoBlazeVariant::pbt3, ColumnStops{}), imported);
}

INSTANTIATE_TEST_SUITE_P(Kcpsm3, KcpsmCorpus, ::testing::ValuesIn(kKcpsm3Programs),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name(info.param);
                           name = name.substr(0, name.find('.'));
                           return name;
                         });

}  // namespace
}  // namespace tarvik
