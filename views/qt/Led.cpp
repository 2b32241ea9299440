#include "views/qt/Led.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

namespace tarvik {

Led::Led(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void Led::setLit(bool lit)
{
    if (lit == lit_)
        return;
    lit_ = lit;
    update();
}

void Led::setScheme(Scheme scheme)
{
    if (scheme == scheme_)
        return;
    scheme_ = scheme;
    update();
}

QColor Led::onColor() const { return scheme_ == Colour1 ? QColor(255, 40, 30) : QColor(40, 230, 60); }

QColor Led::offColor() const { return scheme_ == Colour1 ? QColor(70, 22, 20) : QColor(18, 58, 24); }

void Led::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    qreal d = qMin(width(), height()) - 2;
    QRectF r((width() - d) / 2, (height() - d) / 2, d, d);
    QColor base = lit_ ? onColor() : offColor();
    // A highlight above the centre gives the lamp its dome.
    QRadialGradient g(r.center() - QPointF(d / 5, d / 5), d * 0.7);
    g.setColorAt(0, lit_ ? base.lighter(170) : base.lighter(115));
    g.setColorAt(1, base);
    p.setBrush(g);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.drawEllipse(r);
}

void Led::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

} // namespace tarvik
