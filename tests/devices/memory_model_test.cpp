// RAM/ROM blocks and the scratch pad as the memory panels keep them.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "devices/MemoryModel.h"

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

// A Picoblaze 6 scratch pad of 128 or 256 cells takes one column per 64 cells
// in rows 0 and 1; the blocks go around it, never into it.
TEST(MemoryBank, ALargerScratchPadTakesAColumnPer64Cells) {
  using M = MemoryPlacement;
  TMemMap five{};
  for (int n = 0; n < 5; ++n) declareBlock(five, n * 16, mkRAM, "b");
  TMemMap nine{};
  for (int n = 0; n < 9; ++n) declareBlock(nine, n * 16, mkRAM, "b");
  struct Row {
    const char* name;
    const TMemMap* map;
    int cells;
    int padColumns;
    std::vector<Placed> expected;  // after the scratch pad
  } rows[] = {
      {"64 cells, as before", &five, 64, 1,
       {{M::ram, 0, 1, 0}, {M::ram, 1, 1, 1}, {M::ram, 2, 2, 0}, {M::ram, 3, 2, 1}, {M::ram, 4, 3, 0}}},
      {"256 cells: the blocks right of four columns", &five, 256, 4,
       {{M::ram, 0, 4, 0}, {M::ram, 1, 4, 1}, {M::ram, 2, 5, 0}, {M::ram, 3, 5, 1}, {M::ram, 4, 6, 0}}},
      {"128 cells, three rows: row 2 under both columns first", &nine, 128, 2,
       {{M::ram, 0, 0, 2}, {M::ram, 1, 1, 2}, {M::ram, 2, 2, 0}, {M::ram, 3, 2, 1}, {M::ram, 4, 2, 2},
        {M::ram, 5, 3, 0}, {M::ram, 6, 3, 1}, {M::ram, 7, 3, 2}, {M::ram, 8, 4, 0}}},
      {"256 cells alone", nullptr, 256, 4, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TMemMap empty{};
    MemoryBank bank;
    ASSERT_TRUE(bank.BuildPanels(row.map ? *row.map : empty, true, TStore{}, 4, row.cells));
    ASSERT_FALSE(bank.placements().empty());
    const MemoryPlacement& pad = bank.placements().front();
    EXPECT_EQ(pad.kind, M::scratchPad);
    EXPECT_EQ(std::make_pair(pad.column, pad.row), std::make_pair(0, 0));
    EXPECT_EQ(pad.columns, row.padColumns);
    std::vector<Placed> blocks = placed(bank);
    blocks.erase(blocks.begin());
    EXPECT_EQ(blocks, row.expected);
    for (size_t i = 1; i < bank.placements().size(); ++i) EXPECT_EQ(bank.placements()[i].columns, 1);
  }
}

// Every cell of a 256-cell pad is reachable; the first 64 come from the store.
TEST(MemoryBank, AFullScratchPadHoldsEveryCell) {
  TStore store{};
  store[63].Value = 0x63;
  MemoryBank bank;
  ASSERT_TRUE(bank.BuildPanels(TMemMap{}, true, store, 4, 256));
  EXPECT_EQ(bank.scratchPad()->size, 256);
  EXPECT_EQ(bank.ReadValue(63, mkScratch), 0x63);
  EXPECT_EQ(bank.ReadValue(64, mkScratch), 0);
  bank.WriteValue(0xFF, 0x42, mkScratch);
  EXPECT_EQ(bank.ReadValue(0xFF, mkScratch), 0x42);
  bank.WriteValue(0x100, 0x42, mkScratch);
  EXPECT_EQ(bank.ReadValue(0x100, mkScratch), 0);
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
