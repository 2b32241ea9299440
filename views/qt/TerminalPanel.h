#pragma once
// The terminal panel: what the program sends over its terminal (DSTERM) as
// text, and the keys the user types queued for it to receive.
#include <QGroupBox>
#include <deque>
#include <string>
#include <string_view>

#include "processor/Log.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace tarvik {

class TerminalDevice;

class TTerminalPanel : public QGroupBox {
    Q_OBJECT
public:
    // What Enter (in the input line or typed on the screen) sends.
    enum LineEnd { sendCR, sendLF, sendCRLF };

    explicit TTerminalPanel(QWidget* parent = nullptr);
    ~TTerminalPanel() override;

    // Shows this terminal; null detaches. The device must outlive the
    // attachment; what the panel showed stays until Clear.
    void setTerminal(TerminalDevice* device);
    // The instruction count the transmit pace follows (the simulator's).
    void setClock(const int64_t* instructions) { clock_ = instructions; }
    TerminalDevice* terminal() const { return device_; }
    // Where "Failure: " lines of the transcript go.
    void setLog(LogFn log) { log_ = std::move(log); }

    // Shows what was sent since the last refresh, and the queue's length.
    void refresh();
    // Queues bytes for the program, echoed when local echo is on.
    void queueBytes(const std::string& bytes);
    // The text shown, lines ended by "\n".
    QString transcript() const;
    // Asks for a file and writes the transcript there, lines ended by CR LF.
    void saveTranscript();

    QPlainTextEdit* Screen;
    QLineEdit* InputLine;
    QCheckBox* LocalEcho;
    QComboBox* EnterSends;
    QPushButton* ClearButton;
    QPushButton* SaveButton;
    QLabel* QueuedLabel;
    // Instructions the transmitter stays full after each byte; 0 for none.
    QSpinBox* Pace;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string lineEnd() const;
    void sendInputLine();
    // Appends bytes to the screen: CR, LF and CR LF each end a line, BS
    // takes back a character, other control bytes show nothing.
    void show(const std::string& bytes);

    void applyPace();
    // What the screen shows, kept so that it can be drawn again as it was
    // after fewer of the program's bytes.
    struct Piece {
        enum Kind { program, echo, kept } kind;
        uint64_t first = 0;  // program: the device's count of its first byte
        std::string bytes;
    };
    void append(Piece::Kind kind, std::string_view bytes);
    void takeBack(uint64_t sent);
    void clearScreen();

    TerminalDevice* device_ = nullptr;
    const int64_t* clock_ = nullptr;
    LogFn log_;
    std::deque<Piece> pieces_;
    size_t kept_ = 0;      // bytes in pieces_
    std::string pending_;  // the end of pieces_ not yet on the screen
    bool redraw_ = false;  // the screen is drawn again from pieces_
    bool afterCR_ = false;
    size_t queuedShown_ = static_cast<size_t>(-1);
};

} // namespace tarvik
