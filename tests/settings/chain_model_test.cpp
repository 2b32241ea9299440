// The JTAG chain in the store: loading with its one failure line, saving
// with the crosswise register widths, defaults, chip types and the number
// texts of chip rows.
#include <gtest/gtest.h>

#include "SettingsTestSupport.h"
#include "SvfTestSupport.h"
#include "settings/ChainModel.h"
#include "settings/MemorySettingsStore.h"

namespace tarvik {
namespace {

using testing_support::FailingStore;
using testing_support::svf::chip;

class ChainInStore : public ::testing::Test {
 protected:
  MemorySettingsStore store_;
  std::vector<std::string> log_;
  LogFn log_fn_ = [this](const std::string& line) { log_.push_back(line); };
};

TEST_F(ChainInStore, FreshStoreHasNoChainWithoutAFailureLineThenDefaultsAndSavesEmptyLists) {
  JtagChain chain;
  EXPECT_FALSE(loadChain(store_, chain, log_fn_));
  EXPECT_TRUE(log_.empty()) << "a chain never saved is not a failure";
  // A store with some of the keys but not the values is one.
  MemorySettingsStore partial;
  partial.createKey("SVF\\Before");
  JtagChain half;
  EXPECT_FALSE(loadChain(partial, half, log_fn_));
  EXPECT_EQ(log_, (std::vector<std::string>{"Failure: Failed to get data for 'Count'; SVF data not yet set"}));
  EXPECT_TRUE(chain.before.empty());
  EXPECT_TRUE(chain.target.empty());
  EXPECT_TRUE(chain.after.empty());

  addDefaultTargetChip(chain, TPicoBlazeVariant::pbt3);
  ASSERT_EQ(chain.target, (std::vector<ChipEntry>{{"Spartan-3", "6", "80234093", "0009", "0011"}}));
  ASSERT_TRUE(saveChain(store_, chain, log_fn_));
  EXPECT_EQ(store_.readInteger("SVF\\Before", "Count"), 0);
  EXPECT_EQ(store_.readInteger("SVF\\After", "Count"), 0);
  EXPECT_TRUE(store_.subKeyNames("SVF\\Before").empty());

  JtagChain reloaded;
  log_.clear();
  EXPECT_TRUE(loadChain(store_, reloaded, log_fn_));
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(reloaded, chain);
}

TEST(DataWidth, StepsThroughTheWidthsAndStopsAtTheEnds) {
  struct Row {
    int32_t width;
    int steps;
    int32_t stepped;
  } rows[] = {
      {8, +1, 16}, {16, +1, 18}, {18, +1, 18}, {18, -1, 16}, {16, -1, 8}, {8, -1, 8}, {8, +5, 18}, {18, -5, 8},
      // A width read from an edited settings file steps from the one below it.
      {12, +1, 16}, {17, -1, 8}, {4, +1, 16}, {40, -1, 16},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + " " + std::to_string(row.steps));
    EXPECT_EQ(steppedDataWidth(row.width, row.steps), row.stepped);
  }
  for (int32_t width = 0; width <= 40; ++width)
    EXPECT_EQ(isDataWidth(width), width == 8 || width == 16 || width == 18) << width;
}

TEST_F(ChainInStore, RegisterWidthsAreStoredCrosswise) {
  JtagChain chain;
  addDefaultTargetChip(chain, TPicoBlazeVariant::pbtII);
  chain.reg = {true, 16, 18};
  saveChain(store_, chain);
  EXPECT_EQ(store_.readInteger("SVF\\Target", "AddressWidth"), 16);
  EXPECT_EQ(store_.readInteger("SVF\\Target", "DataWidth"), 18);
  EXPECT_TRUE(store_.readBool("SVF\\Target", "AddressFirst"));

  chain.reg = {false, 8, 17};
  saveChain(store_, chain);
  EXPECT_EQ(store_.readInteger("SVF\\Target", "AddressWidth"), 8);
  EXPECT_EQ(store_.readInteger("SVF\\Target", "DataWidth"), 17);
  EXPECT_FALSE(store_.readBool("SVF\\Target", "AddressFirst"));
  JtagChain reloaded;
  loadChain(store_, reloaded);
  EXPECT_EQ(reloaded.reg, (JtagRegister{false, 8, 17}));
}

TEST_F(ChainInStore, SavingRewritesTheListsWithoutLeftovers) {
  JtagChain chain;
  chain.before = {chip("a", "5"), chip("b", "8"), chip("c", "2")};
  addDefaultTargetChip(chain, TPicoBlazeVariant::pbtC);
  chain.after = {chip("d", "4")};
  saveChain(store_, chain);
  EXPECT_EQ(store_.subKeyNames("SVF\\Before"), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(store_.readString("SVF\\Before\\1", "IRLength"), "8");

  chain.before.clear();
  chain.after = {chip("e", "6"), chip("d", "4")};
  saveChain(store_, chain);
  EXPECT_EQ(store_.readInteger("SVF\\Before", "Count"), 0);
  EXPECT_TRUE(store_.subKeyNames("SVF\\Before").empty());
  EXPECT_EQ(store_.readString("SVF\\After\\0", "Chip"), "e");

  // A chain whose target row is gone leaves the target key empty.
  chain.target.clear();
  saveChain(store_, chain);
  EXPECT_TRUE(store_.keyExists("SVF\\Target"));
  EXPECT_TRUE(store_.valueNames("SVF\\Target").empty());
}

TEST_F(ChainInStore, LoadingStopsAtTheFirstFailingReadAndKeepsWhatItRead) {
  JtagChain saved;
  saved.before = {chip("a", "5"), chip("b", "8")};
  addDefaultTargetChip(saved, TPicoBlazeVariant::pbt3);
  saved.after = {chip("z", "3")};
  struct Row {
    const char* what;
    std::function<void(SettingsStore&)> spoil;
    std::string failure;
    size_t before, target, after;
  } rows[] = {
      {"missing subkey is a row of empty texts", [](SettingsStore& s) { s.deleteKey("SVF\\Before\\1"); }, "", 2, 1, 1},
      {"target widths missing", [](SettingsStore& s) { s.deleteValue("SVF\\Target", "DataWidth"); },
       "Failed to get data for 'DataWidth'", 2, 1, 0},
      {"after count mistyped", [](SettingsStore& s) { s.writeString("SVF\\After", "Count", "1"); },
       "Invalid data type for 'Count'", 2, 1, 0},
      {"before count absurd", [](SettingsStore& s) { s.writeInteger("SVF\\Before", "Count", 1 << 30); },
       "Invalid chip count 1073741824 in SVF\\Before", 0, 0, 0},
      {"negative count", [](SettingsStore& s) { s.writeInteger("SVF\\Before", "Count", -4); },
       "Invalid chip count -4 in SVF\\Before", 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MemorySettingsStore store;
    saveChain(store, saved);
    row.spoil(store);
    JtagChain chain;
    chain.before = {chip("stale", "1")};
    log_.clear();
    EXPECT_EQ(loadChain(store, chain, log_fn_), row.failure.empty());
    if (row.failure.empty())
      EXPECT_TRUE(log_.empty());
    else
      EXPECT_EQ(log_, (std::vector<std::string>{"Failure: " + row.failure + "; SVF data not yet set"}));
    EXPECT_EQ(chain.before.size(), row.before);
    EXPECT_EQ(chain.target.size(), row.target);
    EXPECT_EQ(chain.after.size(), row.after);
  }
  MemorySettingsStore store;
  saveChain(store, saved);
  store.deleteKey("SVF\\Before\\1");
  JtagChain chain;
  loadChain(store, chain);
  EXPECT_EQ(chain.before[1], ChipEntry{});
}

TEST_F(ChainInStore, AStoreErrorWhileSavingIsLoggedAndEarlierStepsStay) {
  JtagChain chain;
  chain.before = {chip("a", "5")};
  addDefaultTargetChip(chain, TPicoBlazeVariant::pbt3);
  FailingStore failing(store_);
  // delete + Count + five texts of the one chip before, then the target's delete fails.
  failing.failWritesAfter(7);
  EXPECT_FALSE(saveChain(failing, chain, log_fn_));
  EXPECT_EQ(log_, (std::vector<std::string>{"Failure: store read-only"}));
  EXPECT_EQ(store_.readInteger("SVF\\Before", "Count"), 1);
  EXPECT_EQ(store_.readString("SVF\\Before\\0", "USER1"), "0000");
  EXPECT_FALSE(store_.keyExists("SVF\\Target"));
}

TEST(ChainRegister, ChangingTheDataWidthCouplesTheAddressWidth) {
  struct Row {
    int32_t dataWidth, addressWidth, coupled;
  } rows[] = {{8, 18, 19}, {16, 19, 18}, {8, 16, 17}, {16, 17, 16}, {16, 16, 16}, {8, 19, 19}, {16, 18, 18}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.dataWidth) + " " + std::to_string(row.addressWidth));
    EXPECT_EQ(coupledAddressWidth(row.dataWidth, row.addressWidth), row.coupled);
  }
}

TEST(ChainDefaults, DefaultTargetChipPerVariant) {
  struct Row {
    TPicoBlazeVariant variant;
    const char* chip;
    const char* irLength;
  } rows[] = {{TPicoBlazeVariant::pbtI, "Spartan-II", "5"},
              {TPicoBlazeVariant::pbtII, "Vitex-II", "6"},
              {TPicoBlazeVariant::pbt3, "Spartan-3", "6"},
              {TPicoBlazeVariant::pbtC, "CoolRunner-II", "8"},
              {TPicoBlazeVariant::pbt6, "Spartan-6", "6"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.chip);
    EXPECT_EQ(defaultTargetChip(row.variant), (ChipEntry{row.chip, row.irLength, "80234093", "0009", "0011"}));
  }
  EXPECT_FALSE(defaultTargetChip(TPicoBlazeVariant::none));
  EXPECT_FALSE(defaultTargetChip(static_cast<TPicoBlazeVariant>(6)));
  JtagChain chain;
  addDefaultTargetChip(chain, TPicoBlazeVariant::none);
  EXPECT_TRUE(chain.target.empty());
  chain.target = {chip("mine", "7")};
  addDefaultTargetChip(chain, TPicoBlazeVariant::pbtI);
  EXPECT_EQ(chain.target, (std::vector<ChipEntry>{chip("mine", "7")}));
}

TEST(ChipTypes, TableSplitsOnRunsOfSeparators) {
  EXPECT_EQ(parseChipTypeTable(ChipTypeTable),
            (std::vector<ChipEntry>{{"<generic>", "1", "00000001", "1", "0"}}));
  EXPECT_EQ(parseChipTypeTable(";,a,5;;,0A;9,1;b ,8,1,2,3,c,4"),
            (std::vector<ChipEntry>{{"a", "5", "0A", "9", "1"}, {"b ", "8", "1", "2", "3"}, {"c", "4", "", "", ""}}));
  EXPECT_TRUE(parseChipTypeTable(";;,").empty());
  std::vector<ChipEntry> types = parseChipTypeTable("x,1,2,3,4;y,5,6,7,8;x,9,9,9,9");
  EXPECT_EQ(findChipType(types, "x"), (ChipEntry{"x", "1", "2", "3", "4"}));
  EXPECT_FALSE(findChipType(types, "X"));
  EXPECT_FALSE(findChipType(types, ""));
}

TEST(ChipTexts, NumbersOfChipRows) {
  EXPECT_EQ(chipRow("my chip", 7, hexOrZero("1a2b"), 9, 0x11), (ChipEntry{"my chip", "7", "00001A2B", "0009", "0011"}));
  EXPECT_EQ(chipRow("x", 32, -1, hexOrZero("zz"), 0x12345), (ChipEntry{"x", "32", "FFFFFFFF", "0000", "12345"}));
  struct HexRow {
    const char* text;
    int32_t value;
  } hexRows[] = {{"1a2b", 0x1A2B}, {"80234093", static_cast<int32_t>(0x80234093u)}, {"FFFFFFFF", -1},
                 {"000000001", 1},  {"100000000", 0},  {"", 0}, {"$10", 0}, {"0x10", 0}, {"12 ", 0}, {"-1", 0}};
  for (const HexRow& row : hexRows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(hexOrZero(row.text), row.value);
  }
  struct DecRow {
    const char* text;
    int32_t value;
  } decRows[] = {{"6", 6},       {"-3", -3}, {"+4", 4},        {"+-4", 0}, {"", 0},
                 {"1a", 0},      {" 5", 0},  {"2147483647", INT32_MAX}, {"2147483648", 0}, {"-", 0}};
  for (const DecRow& row : decRows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(decimalOrZero(row.text), row.value);
  }
}

}  // namespace
}  // namespace tarvik
