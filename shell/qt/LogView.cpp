#include "shell/qt/LogView.h"

#include <QMouseEvent>

#include "base/DefaultFont.h"

namespace {
// Markers 1..3 paint the colour classes of LineClass.
const QColor kClassColours[] = {QColor(), QColor(Qt::yellow), QColor(Qt::cyan), QColor(Qt::red)};
constexpr int kMaxLines = 101;
} // namespace

TLogView::TLogView(QWidget* parent) : QsciScintilla(parent)
{
    setObjectName(QStringLiteral("SynEditLog"));
    setUtf8(true);
    setEolMode(EolUnix);
    setReadOnly(true);
    QFont font(QString::fromLatin1(tarvik::kDefaultFontName));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(tarvik::kDefaultFontSize);
    setFont(font);
    for (int margin = 0; margin < 5; ++margin)
        setMarginWidth(margin, 0);
    setMarginLineNumbers(0, false);
    setEdgeMode(EdgeNone);
    setWrapMode(WrapNone);
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
    setColor(Qt::black);
    setCaretLineVisible(false);
    for (int c = 1; c <= 3; ++c) {
        markerDefine(QsciScintilla::Background, c);
        setMarkerBackgroundColor(kClassColours[c], c);
    }
}

int TLogView::LineClass(const QString& line)
{
    if (line.startsWith(QLatin1String("line ")))
        return 1;
    if (line.startsWith(QLatin1String("Failure:")))
        return 2;
    if (line.contains(QLatin1Char('?')))
        return 3;
    return 0;
}

void TLogView::AppendLine(const QString& text)
{
    // One log entry is one line of the pane.
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    setReadOnly(false);
    while (Count_ > kMaxLines - 1) {
        const long second = SendScintilla(SCI_POSITIONFROMLINE, 1);
        if (second <= 0) {
            clear();
            Count_ = 0;
            break;
        }
        SendScintilla(SCI_DELETERANGE, 0, second);
        --Count_;
    }
    if (Count_ == 0)
        setText(line);
    else
        append(QStringLiteral("\n") + line);
    ++Count_;
    const int last = Count_ - 1;
    markerDeleteAll(-1);
    for (int i = 0; i < Count_; ++i)
        if (const int c = LineClass(Line(i)))
            markerAdd(i, c);
    setReadOnly(true);
    setCursorPosition(last, 0);
    ensureLineVisible(last);
    viewport()->repaint();
}

QString TLogView::Line(int index) const
{
    if (index < 0 || index >= Count_)
        return {};
    QString line = text(index);
    while (line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    return line;
}

QColor TLogView::LineBackground(int index) const
{
    const unsigned mask = markersAtLine(index);
    for (int c = 1; c <= 3; ++c)
        if (mask & (1u << c))
            return kClassColours[c];
    return {};
}

void TLogView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QsciScintilla::mouseDoubleClickEvent(event);
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    emit lineDoubleClicked(Line(line));
}
