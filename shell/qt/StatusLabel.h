// A status-bar panel that gives way gracefully where it is narrower than
// its text: first a shorter form of the text, then the words after the
// caption dropped from the left (" Stack: … $04 $05"). text() stays the
// whole text, and the tool tip shows it whenever less is shown.
#pragma once

#include <QLabel>

class TStatusLabel : public QLabel {
    Q_OBJECT

public:
    explicit TStatusLabel(QWidget* parent = nullptr) : QLabel(parent) {}

    // The shorter form, shown where the whole text does not fit.
    void setCompactText(const QString& text);
    QString compactText() const { return compact_; }
    // Where even the shorter form does not fit: keep the caption (up to its
    // colon) and as many of the last words as fit.
    void setElideWords(bool on);

    // What the panel shows at its present width.
    QString shownText() const;

    // The narrowest width that shows a readable text.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The width the panel needs to show `text` whole.
    int widthFor(const QString& text) const;
    bool fits(const QString& text) const;
    QString elided(const QString& text) const;

    QString compact_;
    bool elideWords_ = false;
};
