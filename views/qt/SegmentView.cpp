#include "views/qt/SegmentView.h"

#include <QPainter>
#include <QPolygonF>

namespace tarvik {

TSegmentView::TSegmentView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SegmentView"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSegmentView::setDigits(const std::vector<uint8_t>& digits)
{
    if (digits == digits_)
        return;
    digits_ = digits;
    update();
}

void TSegmentView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(24, 24, 24));
    const int n = std::max<int>(1, static_cast<int>(digits_.size()));
    const qreal cell = std::min<qreal>(qreal(width()) / n, height() * 0.75);
    const qreal left = width() - cell * n;  // the digits sit at the right
    const qreal h = height() - 4.0, w = cell * 0.62, t = std::max<qreal>(1.5, cell * 0.12);
    const QColor lit(255, 48, 32), dark(58, 24, 22);
    for (int i = 0; i < n; ++i) {
        const uint8_t segments = i < static_cast<int>(digits_.size()) ? digits_[size_t(n - 1 - i)] : 0;
        const qreal x = left + i * cell + (cell - w) / 2 - cell * 0.06, y = 2.0;
        // a, b, c, d, e, f, g as bars: horizontal ones at top, middle, bottom.
        auto bar = [&](qreal x0, qreal y0, qreal x1, qreal y1) {
            QPolygonF poly;
            if (y0 == y1) {
                poly << QPointF(x0 + t / 2, y0) << QPointF(x0 + t, y0 - t / 2) << QPointF(x1 - t, y0 - t / 2)
                     << QPointF(x1 - t / 2, y0) << QPointF(x1 - t, y0 + t / 2) << QPointF(x0 + t, y0 + t / 2);
            } else {
                poly << QPointF(x0, y0 + t / 2) << QPointF(x0 + t / 2, y0 + t) << QPointF(x0 + t / 2, y1 - t)
                     << QPointF(x0, y1 - t / 2) << QPointF(x0 - t / 2, y1 - t) << QPointF(x0 - t / 2, y0 + t);
            }
            return poly;
        };
        const qreal mid = y + h / 2, bottom = y + h - t / 2, top = y + t / 2;
        const QPolygonF bars[7] = {bar(x, top, x + w, top),       bar(x + w, top, x + w, mid),
                                   bar(x + w, mid, x + w, bottom), bar(x, bottom, x + w, bottom),
                                   bar(x, mid, x, bottom),         bar(x, top, x, mid),
                                   bar(x, mid, x + w, mid)};
        p.setPen(Qt::NoPen);
        for (int s = 0; s < 7; ++s) {
            p.setBrush((segments >> s & 1) ? lit : dark);
            p.drawPolygon(bars[s]);
        }
        p.setBrush((segments & 0x80) ? lit : dark);
        p.drawEllipse(QPointF(x + w + t * 1.3, bottom), t * 0.6, t * 0.6);
    }
}

} // namespace tarvik
