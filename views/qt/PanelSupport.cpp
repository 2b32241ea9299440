#include "views/qt/PanelSupport.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMouseEvent>

namespace tarvik {

void whenIdle(QObject* context, std::function<void()> update)
{
    auto* dispatcher = QAbstractEventDispatcher::instance(context->thread());
    if (!dispatcher)
        return;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, context, std::move(update));
}

int hexTextValue(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 8)
        return 0;
    uint32_t value = 0;
    for (QChar c : t) {
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else
            return 0;
        value = value << 4 | uint32_t(digit);
    }
    return int(value);
}

QString hexText(int value, bool dollar)
{
    QString digits = QString::number(uint32_t(value), 16).toUpper().rightJustified(2, u'0');
    return dollar ? u'$' + digits : digits;
}

ValueLabel::ValueLabel(QWidget* parent) : QLabel(parent) {}

void ValueLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    emit doubleClicked();
}

} // namespace tarvik
