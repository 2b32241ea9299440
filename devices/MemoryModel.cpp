// Building, reading and writing the memory panels' contents.
#include "devices/MemoryModel.h"

#include "simulator/History.h"

namespace tarvik {

bool MemoryBank::BuildPanels(const TMemMap& map, bool scratchPadUsed, const TStore& store,
                             int panelsPerRow, int scratchPadSize) {
  FreePanels();
  if (panelsPerRow < 1) panelsPerRow = 1;
  constexpr int kBlocks = kPortCount / kMemBlockSize;
  int count = 0;
  for (int n = 0; n < kBlocks; ++n) {
    TMapKind k = map[n * kMemBlockSize].Kind;
    if (k == mkRAM || k == mkROM) ++count;
  }
  maxRow_ = 0;
  while (count > panelsPerRow) {
    ++maxRow_;
    count -= panelsPerRow;
  }
  int column = 0;
  int row = 0;
  int padColumns = 0;
  if (scratchPadUsed) {
    if (maxRow_ < 1) maxRow_ = 1;
    scratch_ = std::make_unique<ScratchPad>();
    scratch_->size = scratchPadSize < 1 ? 1 : scratchPadSize > kMaxScratchPadCells ? kMaxScratchPadCells : scratchPadSize;
    for (int i = 0; i < kScratchPadCells && i < scratch_->size; ++i) scratch_->values[i] = store[i].Value;
    padColumns = scratchPadColumns(scratch_->size);
    placements_.push_back({MemoryPlacement::scratchPad, 0, 0, 0, padColumns});
    if (maxRow_ > 1) {
      row = 2;
    } else {
      column = padColumns;
    }
  }
  // Rows 0 and 1 of the scratch pad's columns are its own.
  auto taken = [padColumns](int c, int r) { return c < padColumns && r < 2; };
  for (int n = 0; n < kBlocks; ++n) {
    const TMemMapItem& first = map[n * kMemBlockSize];
    if (first.Kind != mkRAM && first.Kind != mkROM) continue;
    auto block = std::make_unique<MemoryBlock>();
    block->base = n * kMemBlockSize;
    block->title = " " + first.OutName + " ";
    for (int i = 0; i < kMemBlockSize; ++i) block->values[i] = map[block->base + i].Value;
    bool isRom = first.Kind == mkROM;
    (isRom ? rom_ : ram_)[n] = std::move(block);
    placements_.push_back({isRom ? MemoryPlacement::rom : MemoryPlacement::ram, n, column, row, 1});
    do {
      if (++row > maxRow_) {
        row = 0;
        ++column;
      }
    } while (taken(column, row));
  }
  return !placements_.empty();
}

void MemoryBank::FreePanels() {
  for (auto& b : rom_) b.reset();
  for (auto& b : ram_) b.reset();
  scratch_.reset();
  placements_.clear();
  maxRow_ = 0;
}

void MemoryBank::SaveState(TStateWriter& out) const {
  for (const auto* blocks : {&rom_, &ram_})
    for (const auto& block : *blocks)
      if (block) out.put(block->values);
  if (scratch_) out.bytes(scratch_->values.data(), sizeof(int) * static_cast<size_t>(scratch_->size));
}

void MemoryBank::RestoreState(TStateReader& in) {
  for (const auto* blocks : {&rom_, &ram_})
    for (const auto& block : *blocks)
      if (block) in.get(block->values);
  if (scratch_) in.bytes(scratch_->values.data(), sizeof(int) * static_cast<size_t>(scratch_->size));
}

}  // namespace tarvik
