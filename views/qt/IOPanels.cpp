#include "views/qt/IOPanels.h"
#include "views/qt/TerminalPanel.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QMenu>
#include <QFontDatabase>
#include <QLabel>
#include <QScrollBar>

#include "simulator/Debugger.h"
#include "views/qt/Led.h"
#include "base/qt/LayoutLimits.h"
#include "views/qt/PanelSupport.h"
#include "base/qt/Prompter.h"
#include "views/qt/RAMROMEntryForm.h"
#include "views/qt/SegmentView.h"

namespace tarvik {

// Each multiplexed display by its segment port, with its digits; a display
// that is no longer there, or not yet, is passed over.
class TFrameIOPanels::DisplayState final : public TStatePart {
public:
    explicit DisplayState(TFrameIOPanels& panels) : panels_(panels) {}
    void SaveState(TStateWriter& out) override
    {
        for (int a = 0; a < kPortCount; ++a)
            if (const MultiplexedDigits* m = panels_.multiplexed_[size_t(a)].get()) {
                out.put(int16_t(a));
                out.put(m->digits());
            }
        out.put(int16_t(-1));
    }
    void RestoreState(TStateReader& in) override
    {
        for (int16_t a = in.get<int16_t>(); a >= 0 && a < kPortCount && in.ok(); a = in.get<int16_t>()) {
            const auto digits = in.get<std::array<uint8_t, SegmentDisplay::kMaxDigits>>();
            if (MultiplexedDigits* m = panels_.multiplexed_[size_t(a)].get())
                m->setDigits(digits);
        }
    }

private:
    TFrameIOPanels& panels_;
};

TStatePart* TFrameIOPanels::displayState()
{
    if (!displayState_)
        displayState_ = std::make_unique<DisplayState>(*this);
    return displayState_.get();
}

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

// "$0A" for a port, "k10" for a constant port of OUTK.
QString addressText(int address)
{
    if (isConstantPort(address))
        return QStringLiteral("k%1").arg(address - kPortCount);
    return hexText(address);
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
    Segments = new TSegmentView(this);
    Segments->setGeometry(kBitLeft, kTop - 2, 8 * kBitPitch, 30);
    Segments->hide();
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Output-only panels show no hints: they cannot be changed.
    if (port.outputOnly()) {
        OuputValue0->setToolTip({});
        for (Led* led : LEDs)
            led->setToolTip({});
    }
    setTitle(QString::fromStdString(port.caption()));
    LabelAddress->setText(addressText(port.address()));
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
        if (isVisible() || ports_.openSides().any())
            refresh();
    });
}

TFrameIOPanels::~TFrameIOPanels() { FreePanels(); }

bool TFrameIOPanels::BuildPanels(TPicoBlazeDebugger& simulator) { return BuildPanels(simulator, {}); }

bool TFrameIOPanels::BuildPanels(TPicoBlazeDebugger& simulator, const OpenedPorts& open)
{
    FreePanels();
    ports_.setReports({showError, log_, stopRun_});
    const bool built = ports_.BuildPanels(simulator.Map, MaxIOPanels, open);
    if (terminalPanel_) {
        terminalPanel_->setClock(&simulator.InstructionCount);
        terminalPanel_->setTerminal(ports_.terminal());
    }
    if (!built)
        return false;
    for (const PortPlacement& p : ports_.placements())
        addPanel(p);
    fitContainer();
    watchDisplays();
    showDisplays();
    return true;
}

void TFrameIOPanels::addPanel(const PortPlacement& p)
{
    auto menuOf = [this](TFrameOutput* frame) {
        connect(frame, &QWidget::customContextMenuRequested, frame, [this, frame](const QPoint& at) {
            QMenu* menu = displayMenu(frame->port().address(), frame);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(frame->mapToGlobal(at));
        });
    };
    QWidget* panel;
    // A constant port's panel is named by its k number: FrameOutputK10.
    QString n = isConstantPort(p.address) ? QStringLiteral("K%1").arg(p.address - kPortCount)
                                          : QString::number(p.address);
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
        // The displays are those of the ports; a constant port shows LEDs.
        if (!isConstantPort(p.address))
            menuOf(frame);
        panel = frame;
        break;
    }
    case PortPlacement::inOut:
    default: {
        auto* frame = new TFrameOutput(*ports_.inOut(p.address), container_);
        frame->setObjectName(QStringLiteral("FrameInOut") + n);
        inOuts_[p.address] = frame;
        menuOf(frame);
        panel = frame;
        break;
    }
    }
    panel->move(p.column * w_, p.row * h_);
    panel->setVisible(p.visible);
}

void TFrameIOPanels::fitContainer()
{
    int columns = 0, rows = 0;
    for (const PortPlacement& p : ports_.placements()) {
        columns = std::max(columns, p.column + 1);
        rows = std::max(rows, p.row + 1);
    }
    container_->resize(columns * w_, rows * h_);
    FrameResize();
}

bool TFrameIOPanels::showUsedOpenPorts()
{
    const OpenedPorts& open = ports_.openSides();
    if (!open.any())
        return false;
    bool added = false;
    for (int a = 0; a < kMapSize; ++a) {
        const auto i = size_t(a);
        if (open.inputs[i] && read_[i] && !inputs_[i])
            if (const PortPlacement* p = ports_.placeOpen(PortPlacement::input, a)) {
                addPanel(*p);
                added = true;
            }
        if (open.outputs[i] && !outputs_[i] && ports_.outputWrites(a) > 0)
            if (const PortPlacement* p = ports_.placeOpen(PortPlacement::output, a)) {
                addPanel(*p);
                added = true;
            }
    }
    if (!added)
        return false;
    fitContainer();
    watchDisplays();
    show();
    return true;
}

void TFrameIOPanels::ResetPorts()
{
    ports_.ResetPorts();
    refresh();
}

void TFrameIOPanels::FreePanels()
{
    ports_.setWriteWatcher(nullptr, {});
    for (auto& m : multiplexed_)
        m.reset();
    if (terminalPanel_)
        terminalPanel_->setTerminal(nullptr);
    for (int a = 0; a < kMapSize; ++a) {
        delete inOuts_[a];
        inOuts_[a] = nullptr;
        delete outputs_[a];
        outputs_[a] = nullptr;
        delete inputs_[a];
        inputs_[a] = nullptr;
    }
    ports_.FreePanels();
    read_.reset();
    container_->resize(0, 0);
}

OutputPort* TFrameIOPanels::outputAt(int address) const
{
    if (OutputPort* p = ports_.output(address))
        return p;
    return ports_.inOut(address);
}

void TFrameIOPanels::setDisplay(int address, const SegmentDisplay& display)
{
    displays_[size_t(address & 0xFF)] = display;
    watchDisplays();
    showDisplays();
}

void TFrameIOPanels::changeDisplay(int address, const SegmentDisplay& display)
{
    setDisplay(address, display);
    if (displayChanged_)
        displayChanged_(address & 0xFF, display);
}

// The ports of every multiplexed display are watched: a write to either
// latches the digits selected then.
void TFrameIOPanels::watchDisplays()
{
    std::bitset<kPortCount> watched;
    std::vector<int> displays;
    for (int a = 0; a < kPortCount; ++a) {
        const SegmentDisplay& d = displays_[size_t(a)];
        if (d.mode == SegmentDisplay::multiplexed && outputAt(a) && outputAt(d.selectPort)) {
            if (!multiplexed_[size_t(a)] || !(multiplexed_[size_t(a)]->display() == d))
                multiplexed_[size_t(a)] = std::make_unique<MultiplexedDigits>(d);
            watched[size_t(a)] = watched[size_t(d.selectPort)] = true;
            displays.push_back(a);
        } else {
            multiplexed_[size_t(a)].reset();
        }
    }
    if (displays.empty()) {
        ports_.setWriteWatcher(nullptr, watched);
        return;
    }
    ports_.setWriteWatcher(
        [this, displays](int address, int) {
            for (int a : displays) {
                MultiplexedDigits& m = *multiplexed_[size_t(a)];
                const int select = m.display().selectPort;
                if ((address == a || address == select) && outputAt(a) && outputAt(select))
                    m.Update(outputAt(a)->value(), outputAt(select)->value());
            }
        },
        watched);
}

void TFrameIOPanels::showDisplays()
{
    for (int a = 0; a < kPortCount; ++a) {
        for (TFrameOutput* frame : {outputs_[size_t(a)], inOuts_[size_t(a)]}) {
            if (!frame)
                continue;
            const SegmentDisplay& d = displays_[size_t(a)];
            const bool segments = d.mode == SegmentDisplay::digit || (d.mode == SegmentDisplay::multiplexed &&
                                                                      multiplexed_[size_t(a)]);
            frame->Segments->setVisible(segments);
            for (Led* led : frame->LEDs)
                led->setVisible(!segments);
            if (!segments)
                continue;
            std::vector<uint8_t> digits;
            if (d.mode == SegmentDisplay::digit) {
                digits.push_back(litSegments(frame->port().value(), d));
            } else {
                for (int k = 0; k < d.digits; ++k)
                    digits.push_back(multiplexed_[size_t(a)]->digit(k));
            }
            frame->Segments->setDigits(digits);
        }
    }
}

QMenu* TFrameIOPanels::displayMenu(int address, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("DisplayMenu"));
    const SegmentDisplay current = display(address);
    auto* group = new QActionGroup(menu);
    auto mode = [&](const QString& text, const QString& name, SegmentDisplay::Mode m) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        a->setCheckable(true);
        a->setChecked(current.mode == m);
        group->addAction(a);
        return a;
    };
    connect(mode(tr("LEDs"), QStringLiteral("actShowLeds"), SegmentDisplay::leds), &QAction::triggered, this,
            [this, address, current] {
                SegmentDisplay d = current;
                d.mode = SegmentDisplay::leds;
                changeDisplay(address, d);
            });
    connect(mode(tr("Seven-segment digit"), QStringLiteral("actShowDigit"), SegmentDisplay::digit),
            &QAction::triggered, this, [this, address, current] {
                SegmentDisplay d = current;
                d.mode = SegmentDisplay::digit;
                changeDisplay(address, d);
            });
    connect(mode(tr("Multiplexed digits..."), QStringLiteral("actShowMultiplexed"), SegmentDisplay::multiplexed),
            &QAction::triggered, this, [this, address, current] {
                const QString initial = QStringLiteral("$%1 %2")
                                            .arg(current.mode == SegmentDisplay::multiplexed
                                                     ? current.selectPort
                                                     : (address + 1) & 0xFF,
                                                 2, 16, QLatin1Char('0'))
                                            .arg(current.digits)
                                            .toUpper();
                std::optional<QString> text = Prompter::current().text(
                    this, tr("Multiplexed digits"), tr("Digit-select port and number of digits (1-8):"), initial);
                if (!text)
                    return;
                SegmentDisplay d = current;
                const std::string line = "multiplexed " + text->trimmed().toStdString();
                SegmentDisplay parsed;
                if (!parseSegmentDisplay(line, parsed)) {
                    showError("\"" + text->toStdString() + "\" is no port ($00-$FF) and number of digits (1-8)");
                    return;
                }
                d.mode = SegmentDisplay::multiplexed;
                d.selectPort = parsed.selectPort;
                d.digits = parsed.digits;
                changeDisplay(address, d);
            });
    menu->addSeparator();
    QAction* low = menu->addAction(tr("Segments lit at 0"));
    low->setObjectName(QStringLiteral("actSegmentsLow"));
    low->setCheckable(true);
    low->setChecked(current.segmentsLow);
    connect(low, &QAction::triggered, this, [this, address, current](bool on) {
        SegmentDisplay d = current;
        d.segmentsLow = on;
        changeDisplay(address, d);
    });
    QAction* selectLow = menu->addAction(tr("Digits selected at 0"));
    selectLow->setObjectName(QStringLiteral("actSelectLow"));
    selectLow->setCheckable(true);
    selectLow->setChecked(current.selectLow);
    selectLow->setEnabled(current.mode == SegmentDisplay::multiplexed);
    connect(selectLow, &QAction::triggered, this, [this, address, current](bool on) {
        SegmentDisplay d = current;
        d.selectLow = on;
        changeDisplay(address, d);
    });
    QAction* order = menu->addAction(tr("Segment order..."));
    order->setObjectName(QStringLiteral("actSegmentOrder"));
    connect(order, &QAction::triggered, this, [this, address, current] {
        std::optional<QString> text = Prompter::current().text(
            this, tr("Segment order"), tr("Segment of each bit, bit 0 first (a-g, p for the point):"),
            QString::fromStdString(segmentOrderText(current.bits)));
        if (!text)
            return;
        SegmentDisplay d = current;
        if (!parseSegmentOrder(text->trimmed().toStdString(), d.bits)) {
            showError("\"" + text->toStdString() + "\" names each of a-g and p once, bit 0 first");
            return;
        }
        changeDisplay(address, d);
    });
    return menu;
}

void TFrameIOPanels::refresh()
{
    showUsedOpenPorts();
    for (int a = 0; a < kMapSize; ++a) {
        if (inputs_[a])
            inputs_[a]->refresh();
        if (outputs_[a])
            outputs_[a]->refresh();
        if (inOuts_[a])
            inOuts_[a]->refresh();
    }
    showDisplays();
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
