// The reference pages in docs/generated/ are what the generator makes from
// the tables now, and the patterns it prints encode what they should.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "processor/InstructionSet.h"
#include "shell/ProgramIndex.h"
#include "support/Files.h"
#include "tools/docgen/Tables.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using testing::slurp;

const fs::path kGenerated = fs::path(TARVIK_SOURCE_DIR) / "docs" / "generated";

TEST(GeneratedPagesTest, TheTreeHoldsAFreshGeneration) {
  std::set<std::string> expected;
  for (const docgen::Page& page : docgen::generatedPages()) {
    expected.insert(page.name);
    EXPECT_EQ(slurp(kGenerated / page.name), page.text)
        << "docs/generated/" << page.name << " is stale; regenerate with: " << docgen::kRegenerateCommand;
  }
  for (const auto& entry : fs::directory_iterator(kGenerated)) {
    EXPECT_TRUE(expected.count(entry.path().filename().string()))
        << entry.path().filename() << " is no longer generated; regenerate with: rm -r docs/generated && "
        << docgen::kRegenerateCommand;
  }
}

/// The pattern of a row of an instruction page, e.g. "01 1000 xxxx kkkk kkkk".
std::string patternOf(const std::string& page, const std::string& mnemonic, const std::string& operands) {
  const std::string cell = "| " + mnemonic + " | " + (operands.empty() ? "" : "`" + operands + "`") + " | `";
  const size_t at = page.find(cell);
  if (at == std::string::npos) return "";
  const size_t from = at + cell.size();
  return page.substr(from, page.find('`', from) - from);
}

/// The word a pattern gives with the field letters filled in (most significant bit first).
uint32_t fill(const std::string& pattern, const std::map<char, uint32_t>& fields) {
  std::map<char, int> remaining;
  for (char c : pattern) remaining[c]++;
  uint32_t word = 0;
  for (char c : pattern) {
    if (c == ' ') continue;
    uint32_t bit = 0;
    if (c == '1') bit = 1;
    else if (c != '0') bit = (fields.at(c) >> --remaining[c]) & 1;
    word = word << 1 | bit;
  }
  return word;
}

// Words worked out by hand from the instruction descriptions.
struct Known {
  TPicoBlazeVariant variant;
  std::string mnemonic, operands;
  std::map<char, uint32_t> fields;
  uint32_t word;
};

TEST(GeneratedPagesTest, PatternsFilledInGiveTheKnownWords) {
  const Known known[] = {
      {TPicoBlazeVariant::pbtI, "LOAD", "sX, kk", {{'x', 0}, {'k', 1}}, 0x0001},
      {TPicoBlazeVariant::pbtI, "ADD", "sX, kk", {{'x', 3}, {'k', 7}}, 0x4307},
      {TPicoBlazeVariant::pbtI, "ADD", "sX, sY", {{'x', 3}, {'y', 7}}, 0xC374},
      {TPicoBlazeVariant::pbtI, "IN", "sX, pp", {{'x', 2}, {'p', 0x10}}, 0xA210},
      {TPicoBlazeVariant::pbtI, "IN", "sX, sY", {{'x', 2}, {'y', 5}}, 0xB250},
      {TPicoBlazeVariant::pbtII, "LOAD", "sX, sY", {{'x', 0x1F}, {'y', 2}}, 0x11F10},
      {TPicoBlazeVariant::pbt3, "JUMP", "cc, aaa", {{'c', 1}, {'a', 0x123}}, 0x35523},
      {TPicoBlazeVariant::pbt3, "FETCH", "sX, pp", {{'x', 1}, {'p', 0x3F}}, 0x0613F},
      {TPicoBlazeVariant::pbt3, "COMP", "sX, kk", {{'x', 1}, {'k', 0}}, 0x14100},
      {TPicoBlazeVariant::pbtC, "CALL", "cc, aaa", {{'c', 2}, {'a', 0x40}}, 0xDE40},
      {TPicoBlazeVariant::pbtC, "RETI", "ENABLE", {}, 0xF000},
  };
  for (const Known& k : known) {
    SCOPED_TRACE(std::string(variantInfo(k.variant).caption) + " " + k.mnemonic + " " + k.operands);
    const std::string pattern = patternOf(docgen::instructionPage(k.variant), k.mnemonic, k.operands);
    ASSERT_FALSE(pattern.empty());
    EXPECT_EQ(fill(pattern, k.fields), k.word);
  }
}

TEST(GeneratedPagesTest, EveryVariantHasItsPageAndMissingInstructionsAreNamed) {
  const std::string variants = docgen::variantsPage();
  for (int n = 1; n <= kVariantCount; ++n) {
    const VariantInfo& info = variantInfo(variantFromNumber(n));
    EXPECT_NE(variants.find("(instructions-" + std::string(info.memberName) + ".md)"), std::string::npos);
  }
  // TEST, COMP, FETCH and STORE exist on Picoblaze 3 only.
  const std::string pbtI = docgen::instructionPage(TPicoBlazeVariant::pbtI);
  EXPECT_EQ(patternOf(pbtI, "TEST", "sX, kk"), "");
  EXPECT_NE(pbtI.find("`TEST`, `COMP`, `FETCH`, `STORE`."), std::string::npos);
  EXPECT_NE(patternOf(docgen::instructionPage(TPicoBlazeVariant::pbt3), "TEST", "sX, kk"), "");
}

// The editor's hover over a mnemonic lists the ways of writing it as the
// pages do, one line each, and no other.
TEST(GeneratedPagesTest, TheHoverWritesTheOperandsAsThePages) {
  for (int n = 1; n <= kVariantCount; ++n) {
    const TPicoBlazeVariant v = variantFromNumber(n);
    const std::string page = slurp(kGenerated / ("instructions-" + std::string(variantInfo(v).memberName) + ".md"));
    ASSERT_FALSE(page.empty());
    for (int slot = 0; slot < kAllSlotCount; ++slot) {
      if (!variantHasSlot(v, slot)) continue;
      const std::string key(slotKeyword(slot));
      SCOPED_TRACE(key + " " + std::string(variantInfo(v).caption));
      std::istringstream hover(mnemonicHelp(key, v));
      std::vector<std::string> lines;
      for (std::string line; std::getline(hover, line);) lines.push_back(line);
      ASSERT_GE(lines.size(), 2u);
      lines.pop_back();  // what the letters stand for
      size_t rows = 0;
      for (size_t at = page.find("\n| " + key + " | "); at != std::string::npos;
           at = page.find("\n| " + key + " | ", at + 1))
        ++rows;
      EXPECT_EQ(lines.size(), rows);
      for (const std::string& line : lines) {
        ASSERT_EQ(line.rfind(key, 0), 0u) << line;
        const std::string operands = line.size() > key.size() ? line.substr(key.size() + 1) : "";
        EXPECT_FALSE(patternOf(page, key, operands).empty()) << "the pages have no row for \"" << line << "\"";
      }
    }
  }
}

}  // namespace
}  // namespace tarvik
