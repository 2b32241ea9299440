#pragma once
// The memory panels: one panel per 16-byte RAM or ROM block and one for the
// scratch pad, over the memory bank that the simulator reads and writes.
#include <QGroupBox>
#include <QScrollArea>
#include <array>
#include <vector>

#include "devices/MemoryModel.h"

class QLabel;

namespace tarvik {

class TPicoBlazeDebugger;
class ValueLabel;

// One block: its first address, a caption and 16 cells.
class TFrameRAM : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int kWidth = 300, kHeight = 54;
    TFrameRAM(MemoryBlock& block, QWidget* parent = nullptr);

    void SetBase(int address);
    void SetTitle(const QString& name);
    int GetValue(int i) const { return block_.values[i]; }
    void SetValue(int i, int value);
    // The value dialog for cell `tag`; OK stores the value as typed.
    void LabelClick(int tag);
    // Shows the cells as the bank holds them now.
    void refresh();

    ValueLabel* cellLabel(int tag) const { return cells_[tag]; }
    QLabel* LabelRange;

private:
    MemoryBlock& block_;
    std::array<ValueLabel*, kMemBlockSize> cells_{};
};

// The scratch-pad cells in rows of 16: 64 cells in four rows, a larger pad in
// further quarters of four rows each, side by side ($40-$7F right of
// $00-$3F, and so on), so the panel keeps the height of two block panels.
class TFrameStore : public QGroupBox {
    Q_OBJECT
public:
    // The size of one quarter of 64 cells.
    static constexpr int kWidth = 300, kHeight = 108;
    TFrameStore(ScratchPad& pad, QWidget* parent = nullptr);

    void SetBase(int address);
    int GetValue(int i) const { return pad_.values[i]; }
    void SetValue(int i, int value);
    void LabelClick(int tag);
    void refresh();

    ValueLabel* cellLabel(int tag) const { return cells_[tag]; }
    QLabel* LabelRange;

private:
    ScratchPad& pad_;
    int base_ = 0;
    std::array<ValueLabel*, kMaxScratchPadCells> cells_{};
};

class TFrameRAMPanels : public QScrollArea {
    Q_OBJECT
public:
    explicit TFrameRAMPanels(QWidget* parent = nullptr);
    ~TFrameRAMPanels() override;

    // Builds the sub-panels from the simulator's map and scratch pad, laid out
    // in columns of MaxRow + 1 panels with MaxRAMPanels blocks per row.
    // True when at least one was built.
    bool BuildPanels(TPicoBlazeDebugger& simulator);
    int ReadValue(int address, TMapKind kind) const { return memory_.ReadValue(address, kind); }
    void WriteValue(int address, int value, TMapKind kind) { memory_.WriteValue(address, value, kind); }
    void FreePanels();
    // Shows what the simulator wrote since the last refresh; run when idle.
    void refresh();

    MemoryBank& memory() { return memory_; }
    int MaxRow() const { return memory_.maxRow(); }
    TFrameRAM* romPanel(int n) const { return rom_[n]; }
    TFrameRAM* ramPanel(int n) const { return ram_[n]; }
    TFrameStore* storePanel() const { return store_; }
    QWidget* container() const { return container_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FrameResize();

    MemoryBank memory_;
    QWidget* container_;
    std::array<TFrameRAM*, kPortCount / kMemBlockSize> rom_{};
    std::array<TFrameRAM*, kPortCount / kMemBlockSize> ram_{};
    TFrameStore* store_ = nullptr;
    // One cell of the layout grid: a block panel, half a scratch-pad quarter.
    static constexpr int w_ = TFrameRAM::kWidth, h_ = TFrameRAM::kHeight;
    static_assert(TFrameStore::kWidth == w_ && TFrameStore::kHeight == 2 * h_);
};

} // namespace tarvik
