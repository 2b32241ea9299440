// The formatter never changes what a program means, and formatting what it
// wrote changes nothing: over the example programs, the programs of the
// guide, the imported KCPSM corpora and a few thousand random programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <regex>

#include "assemble_support.h"
#include "base/TextFile.h"
#include "docs/GuideReader.h"
#include "processor/VariantNote.h"
#include "shell/Formatter.h"
#include "shell/KcpsmImport.h"
#include "support/Corpus.h"
#include "support/Files.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using testing::assembleLines;

const ColumnStops kStops{20, 30, 50};

// Both properties for one text; `what` names it in a failure. A program
// that assembles assembles to the same words once formatted; one that does
// not is only held to the second property (the canonical register spelling
// of Picoblaze II, s5 as s05, may mend a line). True when it assembled.
bool expectFormatKeepsMeaning(const std::vector<std::string>& lines, TPicoBlazeVariant variant,
                              const std::string& what) {
  const std::vector<std::string> formatted = Format(lines, variant, kStops);
  EXPECT_EQ(Format(formatted, variant, kStops), formatted) << what << ": formatting again changed it";
  const testing::AssemblyOutcome before = assembleLines(lines, variant);
  if (!before.ok) return false;
  const testing::AssemblyOutcome after = assembleLines(formatted, variant);
  EXPECT_TRUE(after.ok) << what << ": " << ::testing::PrintToString(after.lineErrors());
  EXPECT_EQ(after.words, before.words) << what << ": the formatted text assembles to other words";
  // Formatted for another variant that spells registers alike (a Picoblaze
  // 6 source formatted without --variant 6), the words it does not know as
  // keywords keep their blanks: the text still means the same.
  if (variant == TPicoBlazeVariant::pbtII) return true;
  for (TPicoBlazeVariant other : {TPicoBlazeVariant::pbtI, TPicoBlazeVariant::pbt3, TPicoBlazeVariant::pbtC,
                                  TPicoBlazeVariant::pbt6}) {
    if (other == variant) continue;
    const testing::AssemblyOutcome otherwise = assembleLines(Format(lines, other, kStops), variant);
    EXPECT_TRUE(otherwise.ok) << what << " formatted for variant " << variantNoteName(other) << ": "
                              << ::testing::PrintToString(otherwise.lineErrors());
    EXPECT_EQ(otherwise.words, before.words) << what << " formatted for variant " << variantNoteName(other);
  }
  return true;
}

TPicoBlazeVariant variantNamed(const std::string& name) {
  for (TPicoBlazeVariant v : {TPicoBlazeVariant::pbtI, TPicoBlazeVariant::pbtII, TPicoBlazeVariant::pbt3,
                              TPicoBlazeVariant::pbtC, TPicoBlazeVariant::pbt6})
    if (variantNoteName(v) == name) return v;
  return TPicoBlazeVariant::pbt3;
}

TEST(FormatterProperty, ExamplesAndTheGuidesPrograms) {
  int programs = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(TARVIK_SOURCE_DIR) / "examples")) {
    if (entry.path().extension() != ".psm") continue;
    const std::vector<std::string> lines = splitLines(testing::slurp(entry.path()));
    expectFormatKeepsMeaning(lines, findVariantNote(lines).variant, entry.path().filename().string());
    ++programs;
  }
  for (const auto& entry : fs::directory_iterator(fs::path(TARVIK_SOURCE_DIR) / "docs")) {
    if (entry.path().extension() != ".md") continue;
    for (const testing::GuideBlock& b : testing::guideBlocks(entry.path())) {
      if (b.info.rfind("psm", 0) != 0) continue;
      std::smatch m;
      const std::string variant = std::regex_search(b.info, m, std::regex("variant=(\\S+)")) ? m[1].str() : "3";
      const std::vector<std::string> lines = splitLines(b.text);
      const VariantNote note = findVariantNote(lines);
      expectFormatKeepsMeaning(lines, note.line >= 0 ? note.variant : variantNamed(variant), b.where);
      ++programs;
    }
  }
  EXPECT_GE(programs, 20);
}

// The import formats what it converts: formatting its result again keeps it.
TEST(FormatterProperty, ImportedCorpusPrograms) {
  struct Corpus {
    std::string folder, missing;
    TPicoBlazeVariant variant;
  } corpora[] = {{testing::kcpsm3CorpusFolder(), testing::missingCorpusReason(), TPicoBlazeVariant::pbt3},
                 {testing::kcpsm6CorpusFolder(), testing::missingKcpsm6CorpusReason(), TPicoBlazeVariant::pbt6}};
  int programs = 0;
  for (const Corpus& c : corpora) {
    if (!c.missing.empty()) continue;
    for (const auto& entry : fs::directory_iterator(c.folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".psm" && ext != ".PSM") continue;
      std::vector<std::string> lines;
      std::string error;
      if (!readTextLines(entry.path().string(), lines, error)) continue;
      expectFormatKeepsMeaning(ImportKcpsm(lines, c.variant, kStops), c.variant, entry.path().filename().string());
      ++programs;
    }
  }
  if (programs == 0) GTEST_SKIP() << corpora[0].missing << "; " << corpora[1].missing;
}

// Random lines of every kind the language has, in every spelling and
// spacing, for every variant; also words a variant does not know.
TEST(FormatterProperty, RandomPrograms) {
  std::mt19937 random(20260103);
  auto pick = [&](std::initializer_list<const char*> words) {
    return std::string(*(words.begin() + std::uniform_int_distribution<size_t>(0, words.size() - 1)(random)));
  };
  auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(random) < percent; };
  auto blanks = [&] { return pick({"", " ", "  ", "\t", " \t "}); };
  auto gap = [&] { return pick({" ", "  ", "\t", " \t"}); };
  auto number = [&]() -> std::string {
    const int v = std::uniform_int_distribution<int>(0, 255)(random);
    char text[16];
    switch (std::uniform_int_distribution<int>(0, 3)(random)) {
      case 0: std::snprintf(text, sizeof text, "%d", v); break;
      case 1: std::snprintf(text, sizeof text, "$%x", v); break;
      case 2: std::snprintf(text, sizeof text, "$%03X", v); break;
      default: std::snprintf(text, sizeof text, "%03d", v); break;
    }
    return text;
  };
  TPicoBlazeVariant variant = TPicoBlazeVariant::pbt3;
  auto reg = [&] {
    if (variant == TPicoBlazeVariant::pbtII) return pick({"s00", "S01", "s1f", "s0A", "S1e", "s07"});
    if (variant == TPicoBlazeVariant::pbtC) return pick({"s0", "S1", "s7", "s05", "s3"});
    return pick({"s0", "S1", "s2", "sA", "sf", "s7", "s05", "s00"});
  };
  auto operand = [&]() -> std::string {
    switch (std::uniform_int_distribution<int>(0, 5)(random)) {
      case 0: return number();
      case 1: return number() + blanks() + pick({"+", "-", "*", "|", "&", "^"}) + blanks() + number();
      case 2: return "(" + blanks() + number() + blanks() + ")";
      case 3: return pick({"'A'", "'z'", "'0'"});
      case 4: return pick({"here", "there", "k", "K2"});
      default: return "~" + blanks() + number();
    }
  };
  constexpr int kPrograms = 3000;
  int assembled = 0;
  for (int p = 0; p < kPrograms; ++p) {
    variant = static_cast<TPicoBlazeVariant>(1 + p % kVariantCount);
    std::vector<std::string> lines = {"k EQU " + number(), "K2" + gap() + "equ" + gap() + operand()};
    const int count = std::uniform_int_distribution<int>(3, 12)(random);
    for (int i = 0; i < count; ++i) {
      std::string line = blanks();
      if (chance(20)) line += pick({"loop_1", "_x", "a2"}) + std::to_string(i) + blanks() + ":" + blanks();
      switch (std::uniform_int_distribution<int>(0, 9)(random)) {
        case 0: line += (chance(90) ? pick({"LOAD", "load", "ADD", "sub", "AND", "OR", "XOR"}) : pick({"Load", "FOO"})) + gap() +
                        reg() + blanks() + "," + blanks() + (chance(50) ? reg() : operand());
          break;
        case 1: line += pick({"JUMP", "call", "jump"}) + gap() + (chance(40) ? pick({"Z", "nz", "C", "nc"}) + blanks() + "," + blanks() : "") +
                        pick({"here", "there", "$010", "20"});
          break;
        case 2: line += pick({"RET", "ret", "RETI", "reti"}) + (chance(50) ? gap() + pick({"ENABLE", "disable", "z", "NC"}) : "");
          break;
        case 3: line += pick({"SR0", "sl1", "RL", "rr", "SRX", "SLA"}) + gap() + reg(); break;
        case 4: line += pick({"IN", "out"}) + gap() + reg() + blanks() + "," + blanks() + operand(); break;
        case 5:
          if (chance(20))
            line += pick({"OUTK", "ldret", "DEFJUMP", "star", "HWBUILD", "regbank"}) + gap() +
                    pick({"'o', 1", "s0, 5", "here", "A", "s1"});
          break;
        case 6: line += pick({"ORG", "org"}) + gap() + pick({"$080", "$0C0", "$0E0"}); break;
        case 7: line += pick({"; a comment", ";;; banner ;;;", ";x", ";  spaced  ;  "}); break;
        case 8: line += pick({"INST", "inst"}) + gap() + number(); break;
        default: break;  // a blank line, or a label alone
      }
      if (chance(25)) line += blanks() + pick({"; note", ";;", "; two  blanks", ";"});
      lines.push_back(line);
    }
    lines.push_back("here: JUMP there");
    lines.push_back("there: JUMP here");
    if (expectFormatKeepsMeaning(lines, variant, "random program " + std::to_string(p))) ++assembled;
    if (::testing::Test::HasFailure()) {
      for (const std::string& l : lines) ADD_FAILURE() << l;
      return;
    }
  }
  // Enough of them are whole programs for the first property to count.
  EXPECT_GE(assembled, kPrograms / 5);
}

}  // namespace
}  // namespace tarvik
