// RAM/ROM blocks and the scratch pad as the memory panels keep them.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "views/MemoryModel.h"

namespace tarvik {
namespace {

void declareBlock(TMemMap& map, int base, TMapKind kind, const char* name) {
  for (int i = 0; i < kMemBlockSize; ++i) {
    map[base + i].Kind = kind;
    map[base + i].Value = static_cast<uint8_t>(base + i);
  }
  map[base].InName = map[base].OutName = name;
}

using Placed = std::tuple<MemoryPlacement::Kind, int, int, int>;  // kind, block, column, row

std::vector<Placed> placed(const MemoryBank& bank) {
  std::vector<Placed> out;
  for (const MemoryPlacement& p : bank.placements()) out.emplace_back(p.kind, p.block, p.column, p.row);
  return out;
}

TEST(MemoryBank, NothingToShowBuildsNothing) {
  TMemMap map{};
  map[0x00].Kind = mkInput;
  MemoryBank bank;
  EXPECT_FALSE(bank.BuildPanels(map, false, TStore{}));
  EXPECT_EQ(bank.scratchPad(), nullptr);
}

TEST(MemoryBank, LaysOutBlocksInColumnsAndScratchPadFirst) {
  using M = MemoryPlacement;
  TMemMap five{};
  for (int n = 0; n < 5; ++n) declareBlock(five, n * 16, n == 2 ? mkROM : mkRAM, "b");
  TMemMap nine{};
  for (int n = 0; n < 9; ++n) declareBlock(nine, n * 16, mkRAM, "b");
  struct Row {
    const char* name;
    const TMemMap* map;
    bool scratch;
    int maxRow;
    std::vector<Placed> expected;
  } rows[] = {
      {"five blocks: two rows per column", &five, false, 1,
       {{M::ram, 0, 0, 0}, {M::ram, 1, 0, 1}, {M::rom, 2, 1, 0}, {M::ram, 3, 1, 1}, {M::ram, 4, 2, 0}}},
      {"scratch pad only", nullptr, true, 1, {{M::scratchPad, 0, 0, 0}}},
      {"scratch pad, then the next column", &five, true, 1,
       {{M::scratchPad, 0, 0, 0}, {M::ram, 0, 1, 0}, {M::ram, 1, 1, 1}, {M::rom, 2, 2, 0},
        {M::ram, 3, 2, 1}, {M::ram, 4, 3, 0}}},
      {"scratch pad, then row 2 of its column", &nine, true, 2,
       {{M::scratchPad, 0, 0, 0}, {M::ram, 0, 0, 2}, {M::ram, 1, 1, 0}, {M::ram, 2, 1, 1},
        {M::ram, 3, 1, 2}, {M::ram, 4, 2, 0}, {M::ram, 5, 2, 1}, {M::ram, 6, 2, 2},
        {M::ram, 7, 3, 0}, {M::ram, 8, 3, 1}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TMemMap empty{};
    MemoryBank bank;
    EXPECT_TRUE(bank.BuildPanels(row.map ? *row.map : empty, row.scratch, TStore{}, 4));
    EXPECT_EQ(bank.maxRow(), row.maxRow);
    EXPECT_EQ(placed(bank), row.expected);
  }
}

TEST(MemoryBank, ReadsAndWritesTheCellOfTheAccessKind) {
  TMemMap map{};
  declareBlock(map, 0x20, mkRAM, "buffer");
  declareBlock(map, 0xF0, mkROM, "table");
  TStore store{};
  store[5].Value = 0x77;
  MemoryBank bank;
  ASSERT_TRUE(bank.BuildPanels(map, true, store));
  ASSERT_NE(bank.ramBlock(2), nullptr);
  EXPECT_EQ(bank.ramBlock(2)->base, 0x20);
  EXPECT_EQ(bank.ramBlock(2)->title, " buffer ");
  EXPECT_EQ(bank.romBlock(15)->title, " table ");
  EXPECT_EQ(bank.ramBlock(15), nullptr);
  EXPECT_EQ(bank.romBlock(2), nullptr);

  EXPECT_EQ(bank.ReadValue(0x23, mkRAM), 0x23);  // filled from the map
  EXPECT_EQ(bank.ReadValue(0xFF, mkROM), 0xFF);
  EXPECT_EQ(bank.ReadValue(5, mkScratch), 0x77);  // filled from the store
  bank.WriteValue(0x23, 0x1AB, mkRAM);            // not reduced to a byte
  EXPECT_EQ(bank.ReadValue(0x23, mkRAM), 0x1AB);
  bank.WriteValue(63, 9, mkScratch);
  EXPECT_EQ(bank.scratchPad()->values[63], 9);

  // The wrong kind, a block that is not there, and cells out of range: 0, no change.
  struct Miss {
    int address;
    TMapKind kind;
  } misses[] = {{0x23, mkROM}, {0xF3, mkRAM}, {0x40, mkRAM}, {64, mkScratch},
                {-1, mkScratch}, {256, mkRAM}, {-1, mkRAM}, {0x23, mkInput}};
  for (const Miss& m : misses) {
    SCOPED_TRACE(m.address);
    bank.WriteValue(m.address, 0x99, m.kind);
    EXPECT_EQ(bank.ReadValue(m.address, m.kind), 0);
  }
  EXPECT_EQ(bank.ReadValue(0x23, mkRAM), 0x1AB);

  bank.FreePanels();
  EXPECT_EQ(bank.ReadValue(0x23, mkRAM), 0);
  EXPECT_EQ(bank.scratchPad(), nullptr);
}

}  // namespace
}  // namespace tarvik
