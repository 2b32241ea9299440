#pragma once
// The I/O panels: switches for input ports, LEDs for output and in/out ports,
// over the port bank that IN and OUT instructions use.
#include <QGroupBox>
#include <QPointer>
#include <QScrollArea>
#include <array>
#include <functional>

#include "processor/Log.h"
#include "devices/PortBank.h"
#include "devices/SegmentDisplay.h"
#include "simulator/History.h"
#include "views/qt/TerminalPanel.h"

class QCheckBox;
class QLabel;
class QMenu;

namespace tarvik {

class Led;
class TPicoBlazeDebugger;
class ValueLabel;

class TFrameInput : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int kWidth = 190, kHeight = 50;
    TFrameInput(InputPort& port, QWidget* parent = nullptr);

    // Shows the port's value and switches; run when idle.
    void refresh();
    InputPort& port() const { return port_; }

    QLabel* LabelAddress;
    std::array<QCheckBox*, 8> CheckBoxes{};  // index = bit
    ValueLabel* InputValue;

private:
    void actCheck0Execute(int bit);
    void actLabelExecute();

    InputPort& port_;
    bool updating_ = false;
};

class TFrameOutput : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int kWidth = 190, kHeight = 50;
    TFrameOutput(OutputPort& port, QWidget* parent = nullptr);

    void refresh();
    OutputPort& port() const { return port_; }

    QLabel* LabelAddress;
    std::array<Led*, 8> LEDs{};  // index = bit
    ValueLabel* OuputValue0;
    // Seven-segment digits shown over the LEDs, when the port is a display.
    class TSegmentView* Segments;

private:
    void LEDClick(int bit);
    void OuputValue0Click();

    OutputPort& port_;
    int shown_ = -1;
};

class TFrameIOPanels : public QScrollArea {
    Q_OBJECT
public:
    explicit TFrameIOPanels(QWidget* parent = nullptr);
    ~TFrameIOPanels() override;

    // Where "Failure: " lines of the port files go.
    void setLog(LogFn log) { log_ = std::move(log); }
    // Called when a port's log cannot be written during a run (after its
    // failure line): the run must stop.
    void setStopRun(std::function<void()> stop) { stopRun_ = std::move(stop); }

    // The panel that shows the map's terminal (DSTERM) while the ports are
    // built; it is detached before they are freed.
    void setTerminalPanel(TTerminalPanel* panel) { terminalPanel_ = panel; }
    bool hasTerminal() const { return ports_.terminal() != nullptr; }

    // How the panel of output port `address` shows its value: LEDs, one
    // seven-segment digit, or the digits of a multiplexed display whose
    // select port is another output port. Kept over rebuilds; the ports of
    // a multiplexed display have every write looked at (its digits latch).
    void setDisplay(int address, const SegmentDisplay& display);
    // The latched digits of the multiplexed displays as a piece of the
    // run's history (lives as long as the panels).
    TStatePart* displayState();
    const SegmentDisplay& display(int address) const { return displays_[size_t(address & 0xFF)]; }
    // Called when the user changes a display in a panel's menu.
    void setDisplayChanged(std::function<void(int address, const SegmentDisplay&)> changed)
    {
        displayChanged_ = std::move(changed);
    }
    // The context menu of an output panel: its display (owned by the caller).
    QMenu* displayMenu(int address, QWidget* parent);

    // One panel per mapped port, in rows of MaxCol + 1 with two columns when
    // more than MaxIOPanels ports are mapped. True when one was built.
    bool BuildPanels(TPicoBlazeDebugger& simulator);
    // The same where `open` are the open ports of the simulator's map: their
    // panels appear at a refresh once they were used, an input once it was
    // read (noteRead), an output once it was written.
    bool BuildPanels(TPicoBlazeDebugger& simulator, const OpenedPorts& open);
    // An IN of an open port read `address`; cheap enough for any access.
    void noteRead(int address)
    {
        if (address >= 0 && address < kMapSize)
            read_.set(size_t(address));
    }
    int ReadPort(int address, TMapKind kind) { return ports_.ReadPort(address, kind); }
    void WritePort(int address, int value, TMapKind kind) { ports_.WritePort(address, value, kind); }
    // At every program reset: logs written, input files read again.
    void ResetPorts();
    void FreePanels();
    void refresh();

    PortBank& ports() { return ports_; }
    int MaxCol() const { return ports_.maxCol(); }
    TFrameInput* inputPanel(int address) const { return inputs_[address]; }
    TFrameOutput* outputPanel(int address) const { return outputs_[address]; }
    TFrameOutput* inOutPanel(int address) const { return inOuts_[address]; }
    QWidget* container() const { return container_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FrameResize();
    // The panel of one placement, placed; and the container around them all.
    void addPanel(const PortPlacement& p);
    void fitContainer();
    // The panels of the open ports used since the last look; true when any.
    bool showUsedOpenPorts();

    LogFn log_;
    std::function<void()> stopRun_;
    PortBank ports_;
    QPointer<TTerminalPanel> terminalPanel_;
    void changeDisplay(int address, const SegmentDisplay& display);
    void watchDisplays();
    void showDisplays();
    OutputPort* outputAt(int address) const;
    std::array<SegmentDisplay, kPortCount> displays_{};
    std::array<std::unique_ptr<MultiplexedDigits>, kPortCount> multiplexed_{};
    class DisplayState;
    std::unique_ptr<DisplayState> displayState_;
    std::function<void(int, const SegmentDisplay&)> displayChanged_;
    QWidget* container_;
    // By map index: the constant ports of Picoblaze 6 follow the ports.
    std::array<TFrameInput*, kMapSize> inputs_{};
    std::array<TFrameOutput*, kMapSize> outputs_{};
    std::array<TFrameOutput*, kMapSize> inOuts_{};
    std::bitset<kMapSize> read_;  // open inputs read
    int w_ = TFrameInput::kWidth, h_ = TFrameInput::kHeight;
};

} // namespace tarvik
