// The log pane: a read-only editor control that keeps the last 101 lines,
// shows each new line at once, colours lines by their prefix and reports a
// double-click with the line under the caret.
#pragma once

#include <Qsci/qsciscintilla.h>

class TLogView : public QsciScintilla {
    Q_OBJECT
public:
    explicit TLogView(QWidget* parent = nullptr);

    // Deletes the oldest lines while more than 100 are held, appends `text`,
    // moves to it and repaints now.
    void AppendLine(const QString& text);
    int LineCount() const { return Count_; }
    QString Line(int index) const;
    // The line's colour class: 0 none, 1 yellow ("line "), 2 aqua
    // ("Failure:"), 3 red (contains "?"); the first rule that matches wins.
    static int LineClass(const QString& line);
    // The background the pane gives a line, invalid for the default colours.
    QColor LineBackground(int index) const;

signals:
    void lineDoubleClicked(const QString& line);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int Count_ = 0;
};
