#include "views/qt/RAMPanels.h"

#include <QFontDatabase>
#include <QLabel>
#include <QScrollBar>

#include "simulator/Debugger.h"
#include "views/qt/LayoutLimits.h"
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

// One row of 16 cells at height y, headings under it when `headings`.
template <size_t N>
void makeCells(QGroupBox* box, std::array<ValueLabel*, N>& cells, int first, int y)
{
    QFont f = cellFont();
    for (int i = 0; i < 16; ++i) {
        auto* cell = new ValueLabel(box);
        cell->setObjectName(QStringLiteral("Cell%1").arg(first + i));
        cell->setFont(f);
        cell->setText(QStringLiteral("00"));
        cell->setAlignment(Qt::AlignCenter);
        cell->setToolTip(QStringLiteral("Double click to change value"));
        cell->setGeometry(kCellLeft + i * kCellPitch, y, kCellPitch, 16);
        cells[first + i] = cell;
    }
}

void columnHeadings(QGroupBox* box, int y)
{
    for (int i = 0; i < 16; ++i)
        heading(box, QString::number(i, 16).toUpper(), kCellLeft + i * kCellPitch, y);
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
    setFixedSize(kWidth, kHeight);
    for (int row = 0; row < 4; ++row) {
        int y = kFirstRowTop + row * kRowPitch;
        if (row == 0) {
            LabelRange = rangeLabel(this, y);
        } else {
            auto* l = new QLabel(QStringLiteral("$%1").arg(row * 16, 2, 16, QChar(u'0')).toUpper(), this);
            l->setFont(cellFont());
            l->setGeometry(6, y, kCellLeft - 8, 16);
        }
        makeCells(this, cells_, row * 16, y);
    }
    columnHeadings(this, kFirstRowTop + 4 * kRowPitch - 3);
    for (int tag = 0; tag < kScratchPadCells; ++tag)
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
    if (i < 0 || i >= kScratchPadCells)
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
    for (int i = 0; i < kScratchPadCells; ++i)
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
            w_ = TFrameStore::kWidth;
            h_ = TFrameStore::kHeight / 2;
            panel = store_;
        } else {
            bool rom = p.kind == MemoryPlacement::rom;
            MemoryBlock& block = *(rom ? memory_.romBlock(p.block) : memory_.ramBlock(p.block));
            auto* frame = new TFrameRAM(block, container_);
            frame->setObjectName((rom ? QStringLiteral("FrameROM%1") : QStringLiteral("FrameRAM%1")).arg(p.block));
            w_ = TFrameRAM::kWidth;
            h_ = TFrameRAM::kHeight;
            frame->SetBase(p.block * kMemBlockSize);
            frame->SetTitle(QString::fromStdString(simulator.Map[p.block * kMemBlockSize].OutName));
            (rom ? rom_ : ram_)[p.block] = frame;
            panel = frame;
        }
        panel->move(p.column * w_, p.row * h_);
        panel->show();
        columns = std::max(columns, p.column + 1);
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
