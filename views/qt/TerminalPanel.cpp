#include "views/qt/TerminalPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "base/TextFile.h"
#include "base/qt/Prompter.h"
#include "devices/Terminal.h"
#include "views/qt/PanelSupport.h"

namespace tarvik {

TTerminalPanel::TTerminalPanel(QWidget* parent) : QGroupBox(tr(" Terminal "), parent)
{
    setObjectName(QStringLiteral("PanelTerminal"));
    setMaximumWidth(380);  // the editor keeps the room
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    Screen = new QPlainTextEdit(this);
    Screen->setObjectName(QStringLiteral("TerminalScreen"));
    Screen->setReadOnly(true);
    Screen->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Screen->setMaximumBlockCount(10000);
    Screen->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Screen->setToolTip(tr("What the program sends; keys typed here go to the program at once"));
    Screen->installEventFilter(this);
    Screen->setMinimumSize(300, 140);
    layout->addWidget(Screen, 1);

    auto* inputRow = new QHBoxLayout;
    InputLine = new QLineEdit(this);
    InputLine->setObjectName(QStringLiteral("TerminalInput"));
    InputLine->setPlaceholderText(tr("Type a line, Enter sends it"));
    connect(InputLine, &QLineEdit::returnPressed, this, [this] { sendInputLine(); });
    inputRow->addWidget(InputLine, 1);
    QueuedLabel = new QLabel(this);
    QueuedLabel->setObjectName(QStringLiteral("TerminalQueued"));
    QueuedLabel->setToolTip(tr("Characters the program has not read yet"));
    inputRow->addWidget(QueuedLabel);
    layout->addLayout(inputRow);

    auto* optionRow = new QHBoxLayout;
    LocalEcho = new QCheckBox(tr("Local echo"), this);
    LocalEcho->setObjectName(QStringLiteral("TerminalLocalEcho"));
    LocalEcho->setToolTip(tr("Show what is typed as well as what the program sends"));
    optionRow->addWidget(LocalEcho);
    auto* enterLabel = new QLabel(tr("Enter:"), this);
    enterLabel->setToolTip(tr("What Enter sends"));
    optionRow->addWidget(enterLabel);
    EnterSends = new QComboBox(this);
    EnterSends->setObjectName(QStringLiteral("TerminalEnterSends"));
    EnterSends->addItems({tr("CR"), tr("LF"), tr("CR LF")});
    EnterSends->setToolTip(tr("What Enter sends"));
    optionRow->addWidget(EnterSends);
    Pace = new QSpinBox(this);
    Pace->setObjectName(QStringLiteral("TerminalPace"));
    Pace->setRange(0, 1000000);
    Pace->setPrefix(tr("Pace "));
    Pace->setSpecialValueText(tr("No pace"));
    Pace->setToolTip(tr("Instructions the transmitter stays full after each character; characters sent meanwhile "
                        "are lost"));
    connect(Pace, &QSpinBox::valueChanged, this, [this] { applyPace(); });
    optionRow->addWidget(Pace);
    optionRow->addStretch(1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    ClearButton = new QPushButton(tr("Clear"), this);
    ClearButton->setObjectName(QStringLiteral("TerminalClear"));
    connect(ClearButton, &QPushButton::clicked, this, [this] { clearScreen(); });
    buttonRow->addWidget(ClearButton);
    SaveButton = new QPushButton(tr("Save..."), this);
    SaveButton->setObjectName(QStringLiteral("TerminalSave"));
    SaveButton->setToolTip(tr("Save the transcript as a text file"));
    connect(SaveButton, &QPushButton::clicked, this, [this] { saveTranscript(); });
    buttonRow->addWidget(SaveButton);
    layout->addLayout(optionRow);
    layout->addLayout(buttonRow);

    whenIdle(this, [this] {
        if (isVisible())
            refresh();
    });
    refresh();
}

TTerminalPanel::~TTerminalPanel() { setTerminal(nullptr); }

namespace {

// The screen keeps at most this much of what was sent to it, drawn again
// after the run went back (it shows the last 10000 lines anyway).
constexpr size_t kKeptBytes = size_t{1} << 20;

} // namespace

void TTerminalPanel::setTerminal(TerminalDevice* device)
{
    if (device_) {
        device_->onTransmit = nullptr;
        device_->onTakeBack = nullptr;
        refresh();
    }
    // What another device sent stays, whatever this one takes back.
    for (Piece& piece : pieces_)
        piece.kind = Piece::kept;
    device_ = device;
    if (device_) {
        device_->onTransmit = [this](uint8_t byte) {
            const char c = static_cast<char>(byte);
            append(Piece::program, std::string_view(&c, 1));
        };
        device_->onTakeBack = [this](uint64_t sent) { takeBack(sent); };
    }
    applyPace();
    queuedShown_ = static_cast<size_t>(-1);
    refresh();
}

void TTerminalPanel::append(Piece::Kind kind, std::string_view bytes)
{
    if (pieces_.empty() || pieces_.back().kind != kind) {
        const uint64_t first = kind == Piece::program && device_ ? device_->sent() : 0;
        pieces_.push_back(Piece{kind, first, {}});
    }
    pieces_.back().bytes += bytes;
    pending_ += bytes;
    kept_ += bytes.size();
    // The oldest bytes go when twice the limit is kept, not one by one.
    while (kept_ > 2 * kKeptBytes && pieces_.size() > 1) {
        kept_ -= pieces_.front().bytes.size();
        pieces_.pop_front();
    }
    if (kept_ > 2 * kKeptBytes) {
        Piece& only = pieces_.front();
        const size_t drop = only.bytes.size() - kKeptBytes;
        only.bytes.erase(0, drop);
        only.first += drop;
        kept_ -= drop;
    }
}

void TTerminalPanel::takeBack(uint64_t sent)
{
    // Away go the pieces after the program's byte number `sent`, echoes
    // typed after it too.
    while (!pieces_.empty()) {
        Piece& piece = pieces_.back();
        if (piece.kind == Piece::kept)
            break;
        if (piece.kind == Piece::program && piece.first <= sent) {
            const uint64_t keep = sent - piece.first + 1;
            if (keep < piece.bytes.size()) {
                kept_ -= piece.bytes.size() - size_t(keep);
                piece.bytes.resize(size_t(keep));
            }
            break;
        }
        kept_ -= piece.bytes.size();
        pieces_.pop_back();
    }
    pending_.clear();
    redraw_ = true;
}

void TTerminalPanel::clearScreen()
{
    Screen->clear();
    afterCR_ = false;
    pieces_.clear();
    kept_ = 0;
    pending_.clear();
    redraw_ = false;
}

void TTerminalPanel::refresh()
{
    if (device_)
        device_->TakeBack();
    if (redraw_) {
        redraw_ = false;
        pending_.clear();
        Screen->clear();
        afterCR_ = false;
        for (const Piece& piece : pieces_)
            show(piece.bytes);
    }
    if (!pending_.empty()) {
        std::string bytes;
        bytes.swap(pending_);
        show(bytes);
    }
    const size_t queued = device_ ? device_->queued() : 0;
    if (queued != queuedShown_) {
        queuedShown_ = queued;
        QueuedLabel->setText(tr("%n queued", nullptr, static_cast<int>(queued)));
    }
    InputLine->setEnabled(device_ != nullptr);
}

void TTerminalPanel::applyPace()
{
    if (device_)
        device_->SetPace(static_cast<uint64_t>(Pace->value()), clock_);
}

std::string TTerminalPanel::lineEnd() const
{
    switch (EnterSends->currentIndex()) {
    case sendLF: return "\n";
    case sendCRLF: return "\r\n";
    default: return "\r";
    }
}

void TTerminalPanel::queueBytes(const std::string& bytes)
{
    if (!device_ || bytes.empty())
        return;
    device_->Queue(bytes);
    if (LocalEcho->isChecked())
        append(Piece::echo, bytes);
    refresh();
}

void TTerminalPanel::sendInputLine()
{
    const QByteArray text = InputLine->text().toLatin1();
    InputLine->clear();
    queueBytes(std::string(text.constData(), static_cast<size_t>(text.size())) + lineEnd());
}

bool TTerminalPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Keys that type something belong to the terminal, not to a shortcut
    // of the window with the same key.
    if (watched == Screen && event->type() == QEvent::ShortcutOverride && device_) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool typing = !key->text().isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        const bool control = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                             key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Escape ||
                             key->key() == Qt::Key_Tab;
        if (typing || control) {
            event->accept();
            return true;
        }
    }
    if (watched == Screen && event->type() == QEvent::KeyPress && device_) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll))
            return false;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: queueBytes(lineEnd()); return true;
        case Qt::Key_Backspace: queueBytes("\b"); return true;
        case Qt::Key_Escape: queueBytes("\x1B"); return true;
        case Qt::Key_Tab: queueBytes("\t"); return true;
        default: break;
        }
        const QByteArray text = key->text().toLatin1();
        if (!text.isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            queueBytes(std::string(text.constData(), static_cast<size_t>(text.size())));
            return true;
        }
        if ((key->modifiers() & Qt::ControlModifier) && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) {
            queueBytes(std::string(1, static_cast<char>(key->key() - Qt::Key_A + 1)));
            return true;
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

void TTerminalPanel::show(const std::string& bytes)
{
    QScrollBar* bar = Screen->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    QTextCursor cursor(Screen->document());
    cursor.movePosition(QTextCursor::End);
    QString run;
    auto flush = [&] {
        if (!run.isEmpty())
            cursor.insertText(run);
        run.clear();
    };
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const bool lf = b == '\n';
        if (lf && afterCR_) {  // the LF of a CR LF
            afterCR_ = false;
            continue;
        }
        afterCR_ = b == '\r';
        if (lf || b == '\r') {
            flush();
            cursor.insertBlock();
        } else if (b == '\b') {
            if (!run.isEmpty()) {
                run.chop(1);
            } else if (cursor.positionInBlock() > 0) {
                cursor.deletePreviousChar();
            }
        } else if (b == '\t' || (b >= 0x20 && b != 0x7F)) {
            run += QChar(b);  // Latin-1
        }
    }
    flush();
    if (atEnd)
        bar->setValue(bar->maximum());
}

QString TTerminalPanel::transcript() const { return Screen->toPlainText(); }

void TTerminalPanel::saveTranscript()
{
    const QString path = Prompter::current().saveFileName(this, tr("Save transcript"), QString(),
                                                          tr("Text files (*.txt);;All files (*)"), nullptr);
    if (path.isEmpty())
        return;
    std::vector<std::string> lines;
    for (const QString& line : transcript().split(QLatin1Char('\n'))) {
        const QByteArray bytes = line.toLatin1();
        lines.emplace_back(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    if (std::string error = writeLinesAtomic(path.toStdString(), lines); !error.empty() && log_)
        log_("Failure: " + error);
}

} // namespace tarvik
