// The symbol table: letter case, duplicates, order, and growth.
#include "assembler/SymbolTable.h"

#include <gtest/gtest.h>

#include <string>

#include <cerrno>
#include "processor/Errors.h"

namespace tarvik {
namespace {

// Tests the symbol table's rules: ASCII letters are folded to upper case both when a name is
// stored and when it is looked up, so any spelling finds the entry and counts as a duplicate. A
// refused name changes neither size nor value. Sorting, growth and reuse after clear must all
// respect the folded names.
TEST(SymbolTable, NamesAreCaseInsensitiveAndStoredUpperCase) {
  SymbolTable t;
  ASSERT_TRUE(t.tryAdd("Loop_1", 11));
  for (const char* spelling : {"Loop_1", "LOOP_1", "loop_1", "lOoP_1"}) {
    SCOPED_TRACE(spelling);
    ASSERT_TRUE(t.find(spelling).has_value());
    EXPECT_EQ(*t.find(spelling), 11u);
  }
  EXPECT_EQ(t.entries().at(0).Name, "LOOP_1");
  // Near misses are other names.
  for (const char* other : {"Loop_", "Loop_11", "Loop-1", "", "LOOP_2"}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(t.find(other).has_value());
  }
  // Only ASCII letters fold; other bytes must match exactly.
  ASSERT_TRUE(t.tryAdd("a\xE9", 1));
  EXPECT_TRUE(t.contains("A\xE9"));
  EXPECT_FALSE(t.contains("A\xC9"));
}

TEST(SymbolTable, DuplicatesInAnyCaseAreRefusedAndChangeNothing) {
  SymbolTable t;
  t.add("x", 5);
  EXPECT_FALSE(t.tryAdd("X", 6));
  // tryAdd refuses by returning false, add by throwing, so FAIL is reached only if add returns.
  // Both attempts bring a new value; finding 5 afterwards proves that neither was stored.
  try {
    t.add("x", 7);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Duplicate");
  }
  EXPECT_EQ(t.size(), 1u);
  EXPECT_EQ(*t.find("x"), 5u);
}

TEST(SymbolTable, SortedByUpperCaseName) {
  SymbolTable t;
  const char* names[] = {"b", "A_", "zz", "a1", "AB", "_x", "Z", "S10", "s1", "S0A"};
  for (const char* n : names) t.add(n, 0);
  std::string order;
  // Folding matters for the order: '_' is 0x5F, above 'Z' (0x5A) but below 'a' (0x61), so
  // comparing names as written would put _x before b.
  for (const SymbolTable::Entry* e : t.Sorted()) order += e->Name + " ";
  // Digits sort before letters, letters before "_" (byte order of the upper-case names).
  EXPECT_EQ(order, "A1 AB A_ B S0A S1 S10 Z ZZ _X ");
}

TEST(SymbolTable, ThousandsOfNamesStayFindableAcrossGrowthAndClear) {
  SymbolTable t;
  constexpr int kCount = 20000;
  for (int i = 0; i < kCount; ++i) ASSERT_TRUE(t.tryAdd("label" + std::to_string(i), static_cast<uint32_t>(i)));
  EXPECT_EQ(t.size(), static_cast<size_t>(kCount));
  // Steps of 7 also reach the last name, since 7 * 2857 = 19999.
  for (int i = 0; i < kCount; i += 7) {
    const auto w = t.find("LABEL" + std::to_string(i));
    ASSERT_TRUE(w.has_value()) << i;
    EXPECT_EQ(*w, static_cast<uint32_t>(i));
  }
  EXPECT_FALSE(t.contains("label" + std::to_string(kCount)));
  EXPECT_FALSE(t.tryAdd("Label123", 0));

  t.clear();
  EXPECT_TRUE(t.empty());
  EXPECT_FALSE(t.contains("label1"));
  EXPECT_TRUE(t.tryAdd("label1", 9));
  EXPECT_EQ(*t.find("LABEL1"), 9u);
}

}  // namespace
}  // namespace tarvik
