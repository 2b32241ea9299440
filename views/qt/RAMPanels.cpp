#include "views/qt/RAMPanels.h"

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QScrollBar>

#include "simulator/Debugger.h"
#include "base/qt/LayoutLimits.h"
#include "views/qt/PanelSupport.h"
#include "views/qt/RAMROMEntryForm.h"

namespace tarvik {

namespace {

constexpr int kCellLeft = 40;  // x of cell 0, after the range label
constexpr int kCellPitch = 16;
constexpr int kRowPitch = 20;  // of the scratch pad's four rows
constexpr int kFirstRowTop = 15;

QFont cellFont()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(8);
    return f;
}

QLabel* heading(QWidget* parent, const QString& text, int x, int y, int width = kCellPitch)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSize(7);
    l->setFont(f);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l->setGeometry(x, y, width, 12);
    l->setEnabled(false);  // greyed: headings, not values
    return l;
}

// One row of 16 cells at height y, starting x pixels right of the box's edge.
template <size_t N>
void makeCells(QGroupBox* box, std::array<ValueLabel*, N>& cells, int first, int y, int x = 0)
{
    QFont f = cellFont();
    for (int i = 0; i < 16; ++i) {
        auto* cell = new ValueLabel(box);
        cell->setObjectName(QStringLiteral("Cell%1").arg(first + i));
        cell->setFont(f);
        cell->setText(QStringLiteral("00"));
        cell->setAlignment(Qt::AlignCenter);
        cell->setToolTip(QStringLiteral("Double click to change value"));
        cell->setGeometry(x + kCellLeft + i * kCellPitch, y, kCellPitch, 16);
        cells[first + i] = cell;
    }
}

void columnHeadings(QGroupBox* box, int y, int x = 0)
{
    for (int i = 0; i < 16; ++i)
        heading(box, QString::number(i, 16).toUpper(), x + kCellLeft + i * kCellPitch, y);
}

QLabel* rangeLabel(QGroupBox* box, int y)
{
    auto* l = new QLabel(QStringLiteral("$00"), box);
    l->setObjectName(QStringLiteral("LabelRange"));
    l->setFont(cellFont());
    l->setGeometry(6, y, kCellLeft - 8, 16);
    return l;
}

void showCell(ValueLabel* cell, int value)
{
    QString text = hexText(value, false);
    if (cell->text() != text)
        cell->setText(text);
}

} // namespace

TFrameRAM::TFrameRAM(MemoryBlock& block, QWidget* parent) : QGroupBox(parent), block_(block)
{
    setFixedSize(kWidth, kHeight);
    LabelRange = rangeLabel(this, kFirstRowTop);
    makeCells(this, cells_, 0, kFirstRowTop);
    columnHeadings(this, kFirstRowTop + 17);
    for (int tag = 0; tag < kMemBlockSize; ++tag)
        connect(cells_[tag], &ValueLabel::doubleClicked, this, [this, tag] { LabelClick(tag); });
    refresh();
}

void TFrameRAM::SetBase(int address)
{
    block_.base = address;
    LabelRange->setText(hexText(address));
}

void TFrameRAM::SetTitle(const QString& name) { setTitle(u' ' + name + u' '); }

void TFrameRAM::SetValue(int i, int value)
{
    if (i < 0 || i >= kMemBlockSize)
        return;
    block_.values[i] = value;
    showCell(cells_[i], value);
}

void TFrameRAM::LabelClick(int tag)
{
    if (auto v = askValue(this, block_.base + tag, block_.values[tag]))
        SetValue(tag, *v);
}

void TFrameRAM::refresh()
{
    for (int i = 0; i < kMemBlockSize; ++i)
        showCell(cells_[i], block_.values[i]);
}

TFrameStore::TFrameStore(ScratchPad& pad, QWidget* parent) : QGroupBox(parent), pad_(pad)
{
    setObjectName(QStringLiteral("FrameStore"));
    setTitle(QStringLiteral(" Scratch Pad "));
    const int quarters = MemoryBank::scratchPadColumns(pad_.size);
    setFixedSize(kWidth * quarters, kHeight);
    for (int first = 0; first < pad_.size; first += kMemBlockSize) {
        const int row = first / kMemBlockSize;
        const int x = (row / 4) * kWidth;
        const int y = kFirstRowTop + (row % 4) * kRowPitch;
        if (row == 0) {
            LabelRange = rangeLabel(this, y);
        } else {
            auto* l = new QLabel(QStringLiteral("$%1").arg(first, 2, 16, QChar(u'0')).toUpper(), this);
            l->setFont(cellFont());
            l->setGeometry(x + 6, y, kCellLeft - 8, 16);
        }
        makeCells(this, cells_, first, y, x);
        if (row % 4 == 0) {
            columnHeadings(this, kFirstRowTop + 4 * kRowPitch - 3, x);
            if (x > 0) {
                // Between two quarters, so that a row's heading is not read
                // as a cell of the row before it.
                auto* line = new QFrame(this);
                line->setFrameShape(QFrame::VLine);
                line->setFrameShadow(QFrame::Sunken);
                line->setGeometry(x - 1, kFirstRowTop, 2, 4 * kRowPitch - 3 + 12);
            }
        }
    }
    for (int tag = 0; tag < pad_.size; ++tag)
        connect(cells_[tag], &ValueLabel::doubleClicked, this, [this, tag] { LabelClick(tag); });
    refresh();
}

void TFrameStore::SetBase(int address)
{
    base_ = address;
    LabelRange->setText(hexText(address));
}

void TFrameStore::SetValue(int i, int value)
{
    if (i < 0 || i >= pad_.size)
        return;
    pad_.values[i] = value;
    showCell(cells_[i], value);
}

void TFrameStore::LabelClick(int tag)
{
    if (auto v = askValue(this, base_ + tag, pad_.values[tag]))
        SetValue(tag, *v);
}

void TFrameStore::refresh()
{
    for (int i = 0; i < pad_.size; ++i)
        showCell(cells_[i], pad_.values[i]);
}

TFrameRAMPanels::TFrameRAMPanels(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("FrameRAMPanels"));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    container_ = new QWidget;
    container_->resize(0, 0);
    setWidget(container_);
    setWidgetResizable(false);
    whenIdle(this, [this] {
        if (isVisible())
            refresh();
    });
}

TFrameRAMPanels::~TFrameRAMPanels() { FreePanels(); }

bool TFrameRAMPanels::BuildPanels(TPicoBlazeDebugger& simulator)
{
    FreePanels();
    if (!memory_.BuildPanels(simulator.Map, simulator.ScratchPadUsed(), simulator.Store, MaxRAMPanels,
                             simulator.ScratchPadCells()))
        return false;
    int columns = 0;
    for (const MemoryPlacement& p : memory_.placements()) {
        QWidget* panel;
        if (p.kind == MemoryPlacement::scratchPad) {
            store_ = new TFrameStore(*memory_.scratchPad(), container_);
            store_->SetBase(0);
            panel = store_;
        } else {
            bool rom = p.kind == MemoryPlacement::rom;
            MemoryBlock& block = *(rom ? memory_.romBlock(p.block) : memory_.ramBlock(p.block));
            auto* frame = new TFrameRAM(block, container_);
            frame->setObjectName((rom ? QStringLiteral("FrameROM%1") : QStringLiteral("FrameRAM%1")).arg(p.block));
            frame->SetBase(p.block * kMemBlockSize);
            frame->SetTitle(QString::fromStdString(simulator.Map[p.block * kMemBlockSize].OutName));
            (rom ? rom_ : ram_)[p.block] = frame;
            panel = frame;
        }
        // A block panel and a quarter of the scratch pad are one cell of the grid.
        panel->move(p.column * w_, p.row * h_);
        panel->show();
        columns = std::max(columns, p.column + p.columns);
    }
    container_->resize(columns * w_, (MaxRow() + 1) * h_);
    FrameResize();
    return true;
}

void TFrameRAMPanels::FreePanels()
{
    for (size_t n = 0; n < rom_.size(); ++n) {
        delete rom_[n];
        rom_[n] = nullptr;
        delete ram_[n];
        ram_[n] = nullptr;
    }
    delete store_;
    store_ = nullptr;
    memory_.FreePanels();
    container_->resize(0, 0);
}

void TFrameRAMPanels::refresh()
{
    for (size_t n = 0; n < rom_.size(); ++n) {
        if (rom_[n])
            rom_[n]->refresh();
        if (ram_[n])
            ram_[n]->refresh();
    }
    if (store_)
        store_->refresh();
}

QSize TFrameRAMPanels::sizeHint() const
{
    int height = (MaxRow() + 1) * h_;
    if (horizontalScrollBar()->isVisible())
        height += horizontalScrollBar()->sizeHint().height();
    return {container_->width(), height};
}

void TFrameRAMPanels::FrameResize() { setFixedHeight(sizeHint().height()); }

void TFrameRAMPanels::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    FrameResize();
}

} // namespace tarvik
