// The RAM/ROM blocks and the scratch pad as the memory panels hold them,
// without a window. The simulator reads scratch-pad cells from here (FETCH)
// and reports every RAM write and STORE here.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "processor/MemMap.h"

namespace tarvik {

class TStateReader;
class TStateWriter;

/// One 16-byte RAM or ROM block (DSRAM, DSROM). Values are kept as integers:
/// a value typed into the panel is not reduced to 8 bits.
struct MemoryBlock {
  int base = 0;       // first port address, n * 16
  std::string title;  // " name ": the label of the declaring line
  std::array<int, kMemBlockSize> values{};
};

/// The cells of the scratch pad: 64 on Picoblaze 3, 64 to 256 on Picoblaze 6.
struct ScratchPad {
  int size = kScratchPadCells;
  std::array<int, kMaxScratchPadCells> values{};
};

/// Where the GUI puts one sub-panel: block panels take one cell of a column,
/// the scratch pad takes rows 0 and 1 of its first `columns` columns (one
/// column per 64 cells, so a 256-cell pad stands as four 64-cell quarters
/// side by side and the panels keep their height).
struct MemoryPlacement {
  enum Kind { scratchPad, rom, ram } kind;
  int block;  // 0-15; 0 for the scratch pad
  int column;
  int row;
  int columns;  // 1 for a block
};

class MemoryBank {
 public:
  /// Default of the setting "Maximum number of RAM/ROM panels, horizontally:".
  static constexpr int kDefaultPanelsPerRow = 4;
  /// Columns the scratch-pad panel takes for `cells` cells.
  static constexpr int scratchPadColumns(int cells) { return (cells + kScratchPadCells - 1) / kScratchPadCells; }

  /// Builds one block per 16 addresses whose first entry is mkRAM or mkROM,
  /// filled from the map's values, and the scratch pad (filled from `store`)
  /// when `scratchPadUsed`. `panelsPerRow` is the setting above (2-16);
  /// `scratchPadSize` the cells of the scratch pad (cells beyond the store's
  /// 64 start at 0). Returns true when anything was built.
  bool BuildPanels(const TMemMap& map, bool scratchPadUsed, const TStore& store,
                   int panelsPerRow = kDefaultPanelsPerRow, int scratchPadSize = kScratchPadCells);

  /// For OnRead: mkRAM/mkROM: cell (address AND $F) of block address / 16;
  /// mkScratch: cell `address` of the scratch pad; 0 when it does not exist.
  int ReadValue(int address, TMapKind kind) const {
    const int* c = cell(address, kind);
    return c ? *c : 0;
  }
  /// For OnWrite: stores into the cell ReadValue would read; nothing otherwise.
  void WriteValue(int address, int value, TMapKind kind) {
    if (int* c = cell(address, kind)) *c = value;
  }

  /// The cell ReadValue and WriteValue reach, or null; for a data bus.
  int* valueCell(int address, TMapKind kind) const { return cell(address, kind); }

  /// Frees every block and the scratch pad.
  void FreePanels();

  /// The cells, for the run's history (simulator/History.h).
  void SaveState(TStateWriter& out) const;
  void RestoreState(TStateReader& in);

  MemoryBlock* romBlock(int n) const { return inRange(n) ? rom_[n].get() : nullptr; }
  MemoryBlock* ramBlock(int n) const { return inRange(n) ? ram_[n].get() : nullptr; }
  ScratchPad* scratchPad() const { return scratch_.get(); }

  /// Layout of the panels built last, in creation order, and the highest row.
  const std::vector<MemoryPlacement>& placements() const { return placements_; }
  int maxRow() const { return maxRow_; }

 private:
  static bool inRange(int n) { return n >= 0 && n < kPortCount / kMemBlockSize; }
  int* cell(int address, TMapKind kind) const {
    switch (kind) {
      case mkRAM:
      case mkROM: {
        if (address < 0 || address >= kPortCount) return nullptr;
        MemoryBlock* b = (kind == mkRAM ? ram_ : rom_)[address / kMemBlockSize].get();
        return b ? &b->values[address & (kMemBlockSize - 1)] : nullptr;
      }
      case mkScratch:
        if (!scratch_ || address < 0 || address >= scratch_->size) return nullptr;
        return &scratch_->values[address];
      default:
        return nullptr;
    }
  }

  std::array<std::unique_ptr<MemoryBlock>, kPortCount / kMemBlockSize> rom_;
  std::array<std::unique_ptr<MemoryBlock>, kPortCount / kMemBlockSize> ram_;
  std::unique_ptr<ScratchPad> scratch_;
  std::vector<MemoryPlacement> placements_;
  int maxRow_ = 0;
};

}  // namespace tarvik
