// The colour drop-down button of the settings dialog's Format page.
#include "base/qt/ColorPickerButton.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>

#include "base/qt/Prompter.h"

ColorPickerButton::ColorPickerButton(const QString& caption, QWidget* parent) : QToolButton(parent)
{
    setText(caption);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(12, 12));
    m_color = palette().color(QPalette::ButtonText);
    updateSwatch();
    connect(this, &QToolButton::clicked, this, &ColorPickerButton::choose);
}

void ColorPickerButton::setColor(const QColor& color)
{
    m_color = color;
    updateSwatch();
}

void ColorPickerButton::choose()
{
    const std::optional<QColor> picked = Prompter::current().color(this, m_color, text());
    if (!picked || !picked->isValid())
        return;
    setColor(*picked);
    emit colorChosen(m_color);
}

void ColorPickerButton::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        updateSwatch();
}

void ColorPickerButton::updateSwatch()
{
    // The swatch and a small arrow below it, drawn in the button's own
    // colours so it reads as a drop-down in any style.
    const QSize size = iconSize();
    QPixmap pixmap(size * devicePixelRatioF());
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.setBrush(isEnabled() ? m_color : palette().color(QPalette::Disabled, QPalette::Button));
    painter.drawRect(QRect(0, 0, size.width() - 1, size.height() - 1));
    painter.end();
    setIcon(QIcon(pixmap));
    setToolTip(tr("%1: %2").arg(text(), m_color.name(QColor::HexRgb).toUpper()));
}
