#include "views/qt/IOPanels.h"
#include "views/qt/TerminalPanel.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QScrollBar>

#include "simulator/Debugger.h"
#include "views/qt/Led.h"
#include "base/qt/LayoutLimits.h"
#include "views/qt/PanelSupport.h"
#include "base/qt/Prompter.h"
#include "views/qt/RAMROMEntryForm.h"

namespace tarvik {

namespace {

constexpr int kBitLeft = 40;  // x of bit 7
constexpr int kBitPitch = 14;
constexpr int kTop = 16;

QFont smallFont(int points)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(points);
    return f;
}

// Address at the left, bit numbers 7..0 under the switches or LEDs, the
// value at the right; the same for both kinds of panel.
void commonParts(QGroupBox* box, QLabel*& address, ValueLabel*& value)
{
    box->setFixedSize(TFrameInput::kWidth, TFrameInput::kHeight);
    address = new QLabel(QStringLiteral("$00"), box);
    address->setObjectName(QStringLiteral("LabelAddress"));
    address->setFont(smallFont(8));
    address->setGeometry(6, kTop, 32, 16);
    for (int k = 0; k < 8; ++k) {
        auto* n = new QLabel(QString::number(7 - k), box);
        n->setFont(smallFont(7));
        n->setEnabled(false);
        n->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        n->setGeometry(kBitLeft + k * kBitPitch, kTop + 16, kBitPitch, 12);
    }
    value = new ValueLabel(box);
    value->setFont(smallFont(8));
    value->setText(QStringLiteral("$00"));
    value->setToolTip(QStringLiteral("Double click to change value"));
    value->setGeometry(kBitLeft + 8 * kBitPitch + 6, kTop, 36, 16);
}

void showError(const std::string& message)
{
    Prompter::current().message(nullptr, QStringLiteral("Error"), QString::fromStdString(message),
                                Prompter::Icon::Error);
}

} // namespace

TFrameInput::TFrameInput(InputPort& port, QWidget* parent) : QGroupBox(parent), port_(port)
{
    commonParts(this, LabelAddress, InputValue);
    InputValue->setObjectName(QStringLiteral("InputValue"));
    for (int k = 0; k < 8; ++k) {
        int bit = 7 - k;
        auto* box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("CheckBox0%1").arg(bit));
        box->setFocusPolicy(Qt::NoFocus);
        box->setGeometry(kBitLeft + k * kBitPitch, kTop, kBitPitch, 16);
        connect(box, &QCheckBox::clicked, this, [this, bit] { actCheck0Execute(bit); });
        CheckBoxes[bit] = box;
    }
    connect(InputValue, &ValueLabel::doubleClicked, this, [this] { actLabelExecute(); });
    setTitle(QString::fromStdString(port.caption()));
    LabelAddress->setText(hexText(port.address()));
    refresh();
}

void TFrameInput::actCheck0Execute(int bit)
{
    if (updating_)
        return;
    port_.toggleBit(bit);
    refresh();
}

void TFrameInput::actLabelExecute()
{
    if (auto v = askValue(this, port_.address(), port_.value()))
        port_.setValue(*v);
    refresh();
}

void TFrameInput::refresh()
{
    updating_ = true;
    int v = port_.value();
    QString text = hexText(v);
    if (InputValue->text() != text)
        InputValue->setText(text);
    for (int bit = 0; bit < 8; ++bit)
        CheckBoxes[bit]->setChecked((v >> bit) & 1);
    updating_ = false;
}

TFrameOutput::TFrameOutput(OutputPort& port, QWidget* parent) : QGroupBox(parent), port_(port)
{
    commonParts(this, LabelAddress, OuputValue0);
    OuputValue0->setObjectName(QStringLiteral("OuputValue0"));
    for (int k = 0; k < 8; ++k) {
        int bit = 7 - k;
        auto* led = new Led(this);
        led->setObjectName(QStringLiteral("LED%1").arg(bit));
        led->setToolTip(QStringLiteral("Click to toggle LED on/off"));
        led->setGeometry(kBitLeft + k * kBitPitch, kTop + 1, kBitPitch - 1, kBitPitch - 1);
        led->setScheme(port.outputOnly() ? Led::Colour1 : Led::Colour0);
        connect(led, &Led::clicked, this, [this, bit] { LEDClick(bit); });
        LEDs[bit] = led;
    }
    connect(OuputValue0, &ValueLabel::doubleClicked, this, [this] { OuputValue0Click(); });
    // Output-only panels show no hints: they cannot be changed.
    if (port.outputOnly()) {
        OuputValue0->setToolTip({});
        for (Led* led : LEDs)
            led->setToolTip({});
    }
    setTitle(QString::fromStdString(port.caption()));
    LabelAddress->setText(hexText(port.address()));
    refresh();
}

void TFrameOutput::LEDClick(int bit)
{
    port_.LEDClick(bit);
    refresh();
}

void TFrameOutput::OuputValue0Click()
{
    if (port_.outputOnly())
        return;
    if (auto v = askValue(this, port_.address(), port_.value()))
        port_.editValue(*v);
    refresh();
}

void TFrameOutput::refresh()
{
    int v = port_.value();
    if (v == shown_)
        return;
    shown_ = v;
    OuputValue0->setText(hexText(v));
    for (int bit = 0; bit < 8; ++bit)
        LEDs[bit]->setLit(port_.ledLit(bit));
}

TFrameIOPanels::TFrameIOPanels(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("FrameIOPanels"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    container_ = new QWidget;
    container_->resize(0, 0);
    setWidget(container_);
    setWidgetResizable(false);
    setFixedWidth(verticalScrollBar()->sizeHint().width() + TFrameInput::kWidth);
    whenIdle(this, [this] {
        if (isVisible())
            refresh();
    });
}

TFrameIOPanels::~TFrameIOPanels() { FreePanels(); }

bool TFrameIOPanels::BuildPanels(TPicoBlazeDebugger& simulator)
{
    FreePanels();
    ports_.setReports({showError, log_, stopRun_});
    const bool built = ports_.BuildPanels(simulator.Map, MaxIOPanels);
    if (terminalPanel_)
        terminalPanel_->setTerminal(ports_.terminal());
    if (!built)
        return false;
    int columns = 0, rows = 0;
    for (const PortPlacement& p : ports_.placements()) {
        QWidget* panel;
        QString n = QString::number(p.address);
        switch (p.slot) {
        case PortPlacement::input: {
            auto* frame = new TFrameInput(*ports_.input(p.address), container_);
            frame->setObjectName(QStringLiteral("FrameInput") + n);
            inputs_[p.address] = frame;
            panel = frame;
            break;
        }
        case PortPlacement::output: {
            auto* frame = new TFrameOutput(*ports_.output(p.address), container_);
            frame->setObjectName(QStringLiteral("FrameOutput") + n);
            outputs_[p.address] = frame;
            panel = frame;
            break;
        }
        case PortPlacement::inOut:
        default: {
            auto* frame = new TFrameOutput(*ports_.inOut(p.address), container_);
            frame->setObjectName(QStringLiteral("FrameInOut") + n);
            inOuts_[p.address] = frame;
            panel = frame;
            break;
        }
        }
        panel->move(p.column * w_, p.row * h_);
        panel->setVisible(p.visible);
        columns = std::max(columns, p.column + 1);
        rows = std::max(rows, p.row + 1);
    }
    container_->resize(columns * w_, rows * h_);
    FrameResize();
    return true;
}

void TFrameIOPanels::ResetPorts()
{
    ports_.ResetPorts();
    refresh();
}

void TFrameIOPanels::FreePanels()
{
    if (terminalPanel_)
        terminalPanel_->setTerminal(nullptr);
    for (int a = 0; a < kPortCount; ++a) {
        delete inOuts_[a];
        inOuts_[a] = nullptr;
        delete outputs_[a];
        outputs_[a] = nullptr;
        delete inputs_[a];
        inputs_[a] = nullptr;
    }
    ports_.FreePanels();
    container_->resize(0, 0);
}

void TFrameIOPanels::refresh()
{
    for (int a = 0; a < kPortCount; ++a) {
        if (inputs_[a])
            inputs_[a]->refresh();
        if (outputs_[a])
            outputs_[a]->refresh();
        if (inOuts_[a])
            inOuts_[a]->refresh();
    }
}

QSize TFrameIOPanels::sizeHint() const
{
    int width = (MaxCol() + 1) * w_;
    if (verticalScrollBar()->isVisible())
        width += verticalScrollBar()->sizeHint().width();
    return {width, container_->height()};
}

void TFrameIOPanels::FrameResize() { setFixedWidth(sizeHint().width()); }

void TFrameIOPanels::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    FrameResize();
}

} // namespace tarvik
