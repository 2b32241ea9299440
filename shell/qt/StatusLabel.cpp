#include "shell/qt/StatusLabel.h"

#include <algorithm>

#include <QHelpEvent>
#include <QPainter>
#include <QStringList>
#include <QStyle>
#include <QToolTip>

namespace {

// The indent a framed label puts before its text, and the room it keeps
// for it beside the text.
int indentOf(const QLabel& label)
{
    if (label.indent() >= 0)
        return label.indent();
    return label.frameWidth() > 0 ? label.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - label.margin() : 0;
}

int indentRoom(const QLabel& label)
{
    if (!(label.alignment() & (Qt::AlignLeft | Qt::AlignRight)))
        return 0;
    if (label.indent() >= 0)
        return label.indent();
    return label.frameWidth() > 0 ? label.fontMetrics().horizontalAdvance(QLatin1Char('x')) - 2 * label.margin() : 0;
}

const QString kEllipsis = QStringLiteral("\u2026");

// The width of a line of text as a label measures it.
int advance(const QFontMetrics& fm, const QString& text)
{
    return fm.boundingRect(QRect(0, 0, 4000, 2000), Qt::AlignLeft | Qt::AlignVCenter, text).width();
}

} // namespace

void TStatusLabel::setCompactText(const QString& text)
{
    if (compact_ == text)
        return;
    compact_ = text;
    updateGeometry();
    update();
}

void TStatusLabel::setElideWords(bool on)
{
    elideWords_ = on;
    updateGeometry();
    update();
}

int TStatusLabel::widthFor(const QString& text) const
{
    if (text.isEmpty())
        return 0;
    const QMargins frame = contentsMargins();
    return advance(fontMetrics(), text) + 2 * margin() + std::max(indentRoom(*this), 0) + frame.left() + frame.right();
}

bool TStatusLabel::fits(const QString& text) const { return widthFor(text) <= width(); }

QString TStatusLabel::elided(const QString& whole) const
{
    if (fits(whole))
        return whole;
    const qsizetype colon = whole.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return fontMetrics().elidedText(whole, Qt::ElideRight, width() - widthFor(QStringLiteral(" ")));
    const QString caption = whole.left(colon + 1) + QLatin1Char(' ') + kEllipsis;
    QStringList words = whole.mid(colon + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    while (!words.isEmpty()) {
        const QString text = caption + QLatin1Char(' ') + words.join(QLatin1Char(' '));
        if (fits(text))
            return text;
        words.removeFirst();
    }
    return caption;
}

QString TStatusLabel::shownText() const
{
    const QString whole = text();
    if (fits(whole))
        return whole;
    const QString shorter = compact_.isEmpty() ? whole : compact_;
    if (!elideWords_)
        return shorter;
    return elided(shorter);
}

QSize TStatusLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
    const QString shorter = compact_.isEmpty() ? text() : compact_;
    int width = widthFor(shorter);
    if (elideWords_) {
        // The caption and the last word.
        const qsizetype colon = shorter.indexOf(QLatin1Char(':'));
        const qsizetype last = shorter.lastIndexOf(QLatin1Char(' '));
        if (colon >= 0 && last > colon + 1)
            width = std::min(width, widthFor(shorter.left(colon + 1) + QLatin1Char(' ') + kEllipsis + shorter.mid(last)));
    }
    size.setWidth(width);
    return size;
}

void TStatusLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    QRect cr = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const int indent = std::max(indentOf(*this), 0);
    if (alignment() & Qt::AlignLeft)
        cr.setLeft(cr.left() + indent);
    else if (alignment() & Qt::AlignRight)
        cr.setRight(cr.right() - indent);
    style()->drawItemText(&painter, cr, int(alignment()), palette(), isEnabled(), shownText(), foregroundRole());
}

bool TStatusLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const QString shown = shownText();
        if (shown != text()) {
            QString tip = text().trimmed();
            if (!toolTip().isEmpty())
                tip += QLatin1Char('\n') + toolTip();
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
            return true;
        }
    }
    return QLabel::event(event);
}
