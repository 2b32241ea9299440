#include "views/qt/TimelinePanel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "processor/Variant.h"
#include "simulator/Debugger.h"
#include "simulator/Timeline.h"

namespace tarvik {
namespace {

// Steps per pixel: from 64 pixels a step to the widest a record can be.
constexpr double kFinest = 1.0 / 64;
constexpr double kCoarsest = 1e9;
constexpr double kZoomStep = 2.0;

const QColor kWave(0x1F, 0x6F, 0x3F);
const QColor kWaveFill(0xE4, 0xF4, 0xE8);
const QColor kInputWave(0x1F, 0x4F, 0x8F);
const QColor kInputFill(0xE3, 0xEC, 0xF8);
const QColor kUnknown(0xC8, 0x50, 0x50);
const QColor kCursor(0xE0, 0x70, 0x00);
const QColor kDropped(0xEE, 0xEE, 0xEE);

// Our own glyphs for the three buttons: a lens with a plus or a minus, and
// two arrows between two bars for the fit.
QIcon glyph(int kind)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen pen(QColor(0x30, 0x30, 0x30), 1.6, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    if (kind < 2) {
        p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
        p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
        p.drawLine(QPointF(3.8, 6), QPointF(8.2, 6));
        if (kind == 0)
            p.drawLine(QPointF(6, 3.8), QPointF(6, 8.2));
    } else {
        p.drawLine(QPointF(1.5, 3), QPointF(1.5, 13));
        p.drawLine(QPointF(14.5, 3), QPointF(14.5, 13));
        p.drawLine(QPointF(4, 8), QPointF(12, 8));
        p.drawLine(QPointF(4, 8), QPointF(6.5, 5.5));
        p.drawLine(QPointF(4, 8), QPointF(6.5, 10.5));
        p.drawLine(QPointF(12, 8), QPointF(9.5, 5.5));
        p.drawLine(QPointF(12, 8), QPointF(9.5, 10.5));
    }
    return QIcon(pixmap);
}

QString hexByte(int value) { return QStringLiteral("$%1").arg(value, 2, 16, QLatin1Char('0')).toUpper(); }

// A tick spacing of 1, 2 or 5 times a power of ten, in steps, at least
// `least` steps apart.
double niceSpacing(double least)
{
    double power = std::pow(10.0, std::floor(std::log10(std::max(least, 1e-9))));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= least)
            return m * power;
    return 10 * power;
}

} // namespace

// --- the panel ---------------------------------------------------------------------

TTimelinePanel::TTimelinePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TimelinePanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 0, 4, 0);
    auto button = [this, bar](const char* name, const QString& tip, int kind) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(glyph(kind));
        b->setToolTip(tip);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    zoomIn_ = button("TimelineZoomIn", tr("Zoom in (+, the wheel)"), 0);
    zoomOut_ = button("TimelineZoomOut", tr("Zoom out (-, the wheel)"), 1);
    fit_ = button("TimelineFit", tr("The whole record"), 2);
    cursorLabel_ = new QLabel(this);
    cursorLabel_->setObjectName(QStringLiteral("TimelineCursor"));
    cursorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    recordLabel_ = new QLabel(this);
    recordLabel_->setObjectName(QStringLiteral("TimelineRecord"));
    recordLabel_->setForegroundRole(QPalette::PlaceholderText);
    bar->addSpacing(6);
    bar->addWidget(cursorLabel_, 1);
    bar->addWidget(recordLabel_);
    layout->addLayout(bar);
    view_ = new TTimelineView(*this);
    layout->addWidget(view_, 1);
    scroll_ = new QScrollBar(Qt::Horizontal, this);
    scroll_->setObjectName(QStringLiteral("TimelineScroll"));
    layout->addWidget(scroll_);
    connect(zoomIn_, &QToolButton::clicked, this, &TTimelinePanel::zoomIn);
    connect(zoomOut_, &QToolButton::clicked, this, &TTimelinePanel::zoomOut);
    connect(fit_, &QToolButton::clicked, this, &TTimelinePanel::zoomToFit);
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
        if (syncingScroll_)
            return;
        // The bar counts in pixels of the waves.
        view_->origin_ = double(value) * view_->scale_;
        view_->clampOrigin();
        view_->follow_ = false;
        view_->update();
    });
    showTexts();
}

void TTimelinePanel::setRecord(const TTimelineRecord* record, const TPicoBlazeDebugger* simulator, int frequencyMHz)
{
    view_->record_ = record;
    view_->simulator_ = simulator;
    view_->frequency_ = frequencyMHz > 0 ? frequencyMHz : 80;
    view_->cursor_ = -1;
    view_->origin_ = 0;
    view_->follow_ = true;
    refresh();
}

void TTimelinePanel::refresh()
{
    TTimelineView& v = *view_;
    if (v.record_) {
        const double end = double(v.record_->EndStep());
        if (v.cursor_ >= 0 && uint64_t(v.cursor_) >= v.record_->EndStep())
            v.cursor_ = -1;  // a reset or a step back took its moment away
        if (v.follow_ && end - v.origin_ > v.wavesWidth() * v.scale_)
            v.origin_ = end - v.wavesWidth() * v.scale_ * 0.9;
        v.clampOrigin();
    }
    v.updateGeometry();
    updateScrollBar();
    showTexts();
    v.update();
}

double TTimelinePanel::stepsPerPixel() const { return view_->scale_; }
double TTimelinePanel::firstShownStep() const { return view_->origin_; }

void TTimelinePanel::zoomIn() { view_->zoomAbout(1 / kZoomStep, view_->nameWidth() + view_->wavesWidth() / 2); }
void TTimelinePanel::zoomOut() { view_->zoomAbout(kZoomStep, view_->nameWidth() + view_->wavesWidth() / 2); }

void TTimelinePanel::zoomToFit()
{
    TTimelineView& v = *view_;
    if (!v.record_)
        return;
    const double first = double(v.record_->FirstStep());
    const double span = std::max(1.0, double(v.record_->EndStep()) - first);
    v.scale_ = std::clamp(span / std::max(1.0, v.wavesWidth() - 8), kFinest, kCoarsest);
    v.origin_ = first;
    v.follow_ = true;
    v.clampOrigin();
    updateScrollBar();
    v.update();
}

int64_t TTimelinePanel::cursorStep() const { return view_->cursor_; }

void TTimelinePanel::setCursorStep(int64_t step)
{
    TTimelineView& v = *view_;
    if (!v.record_ || v.record_->EndStep() == 0) {
        v.cursor_ = -1;
    } else {
        v.cursor_ = std::clamp<int64_t>(step, int64_t(v.record_->FirstStep()), int64_t(v.record_->EndStep()) - 1);
        // Into view.
        const double x = v.xOfStep(double(v.cursor_));
        if (x < v.nameWidth() || x > v.width() - 4) {
            v.origin_ = double(v.cursor_) - v.wavesWidth() * v.scale_ / 2;
            v.follow_ = false;
            v.clampOrigin();
            updateScrollBar();
        }
    }
    showTexts();
    v.update();
}

QString TTimelinePanel::timeText(uint64_t step, int frequencyMHz)
{
    if (frequencyMHz <= 0)
        frequencyMHz = 80;
    // Two clocks a step.
    const double ns = double(step) * 2000.0 / frequencyMHz;
    auto number = [](double value) { return QString::number(value, 'g', value >= 1000 ? 6 : 4); };
    if (ns < 10000)
        return number(ns) + QStringLiteral("ns");
    if (ns < 1e7)
        return number(ns / 1e3) + QStringLiteral("\u00B5s");
    if (ns < 1e10)
        return number(ns / 1e6) + QStringLiteral("ms");
    return number(ns / 1e9) + QStringLiteral("s");
}

QString TTimelinePanel::cursorText() const
{
    const TTimelineView& v = *view_;
    if (!v.record_ || v.cursor_ < 0)
        return tr("Click the waves to place the cursor");
    const auto step = uint64_t(v.cursor_);
    QString text = timeText(step, v.frequency_) + QStringLiteral("  step %1").arg(step);
    int pc = 0;
    bool interrupt = false;
    if (!v.record_->InstructionAt(step, pc, interrupt))
        return text + tr("  (its instruction is no longer kept)");
    const int digits = v.simulator_ ? variantInfo(v.simulator_->Variant()).addressDigits : 3;
    const QString address = QStringLiteral("$%1").arg(pc, digits, 16, QLatin1Char('0')).toUpper();
    const int line = v.simulator_ ? v.simulator_->LineOfAddress(pc) : -1;
    if (interrupt)
        return text + tr("  interrupt, before %1 line %2").arg(address).arg(line);
    text += QStringLiteral("  %1  line %2").arg(address).arg(line);
    if (lineText_ && line > 0)
        text += QStringLiteral("  ") + lineText_(line).simplified();
    return text;
}

QString TTimelinePanel::recordText() const
{
    const TTimelineView& v = *view_;
    if (!v.record_)
        return QString();
    const TTimelineRecord& r = *v.record_;
    QString text;
    if (r.FirstKeptStep() > r.FirstStep())
        text = tr("instructions kept from %1").arg(timeText(r.FirstKeptStep(), v.frequency_));
    if (r.DroppedBefore() > 0)
        text += (text.isEmpty() ? QString() : QStringLiteral(", ")) +
                tr("port changes before %1 dropped").arg(timeText(r.DroppedBefore(), v.frequency_));
    if (text.isEmpty())
        text = tr("the last %1 steps and %2 port changes are kept").arg(r.StepCapacity()).arg(r.ChangeCapacity());
    return text;
}

void TTimelinePanel::showTexts()
{
    cursorLabel_->setText(cursorText());
    recordLabel_->setText(recordText());
}

void TTimelinePanel::updateScrollBar()
{
    TTimelineView& v = *view_;
    syncingScroll_ = true;
    const double end = v.record_ ? double(v.record_->EndStep()) : 0;
    const double page = v.wavesWidth();
    const double total = end / v.scale_;
    // Pixels of the waves; the bar's range holds an int.
    if (total < 2e9) {
        scroll_->setRange(0, int(std::max(0.0, total - page * 0.5)));
        scroll_->setPageStep(int(page));
        scroll_->setSingleStep(std::max(1, int(page / 10)));
        scroll_->setValue(int(v.origin_ / v.scale_));
        scroll_->setEnabled(true);
    } else {
        scroll_->setEnabled(false);
    }
    syncingScroll_ = false;
}

void TTimelinePanel::cursorMovedByUser()
{
    showTexts();
    const TTimelineView& v = *view_;
    int pc = 0;
    bool interrupt = false;
    if (v.record_ && v.simulator_ && v.cursor_ >= 0 && v.record_->InstructionAt(uint64_t(v.cursor_), pc, interrupt)) {
        const int line = v.simulator_->LineOfAddress(pc);
        if (line > 0)
            emit lineChosen(line);
    }
}

// --- the waves ---------------------------------------------------------------------

TTimelineView::TTimelineView(TTimelinePanel& panel) : QWidget(&panel), panel_(panel)
{
    setObjectName(QStringLiteral("TimelineView"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    nameWidth_ = fontMetrics().horizontalAdvance(QStringLiteral("out_k15 display  $FF")) + 12;
}

int TTimelineView::rowHeight() const { return fontMetrics().height() + 10; }
int TTimelineView::rulerHeight() const { return fontMetrics().height() + 8; }
int TTimelineView::rowCentre(int index) const { return rulerHeight() + index * rowHeight() + rowHeight() / 2; }
double TTimelineView::wavesWidth() const { return std::max(1, width() - nameWidth_); }
double TTimelineView::xOfStep(double step) const { return nameWidth_ + (step - origin_) / scale_; }

int64_t TTimelineView::stepAtX(int x) const
{
    return int64_t(std::floor(origin_ + double(x - nameWidth_) * scale_));
}

QSize TTimelineView::sizeHint() const
{
    const int rows = record_ ? int(record_->Signals().size()) : 0;
    return {600, rulerHeight() + std::max(rows, 2) * rowHeight() + 4};
}

void TTimelineView::clampOrigin()
{
    // At least a few pixels of the record stay in view.
    const double end = record_ ? double(record_->EndStep()) : 0;
    origin_ = std::clamp(origin_, 0.0, std::max(0.0, end - 20 * scale_));
}

void TTimelineView::zoomAbout(double factor, double x)
{
    const double at = origin_ + (x - nameWidth_) * scale_;
    scale_ = std::clamp(scale_ * factor, kFinest, kCoarsest);
    origin_ = at - (x - nameWidth_) * scale_;
    if (origin_ < 0)
        origin_ = 0;
    follow_ = false;
    clampOrigin();
    panel_.updateScrollBar();
    update();
}

void TTimelineView::resizeEvent(QResizeEvent*)
{
    clampOrigin();
    panel_.updateScrollBar();
}

void TTimelineView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton || !record_ || event->position().x() < nameWidth_)
        return;
    panel_.setCursorStep(stepAtX(int(event->position().x())));
    panel_.cursorMovedByUser();
}

void TTimelineView::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging moves the cursor along; the editor follows on release of
    // the drag as on a click.
    if ((event->buttons() & Qt::LeftButton) && record_ && event->position().x() >= nameWidth_) {
        panel_.setCursorStep(stepAtX(int(event->position().x())));
        panel_.cursorMovedByUser();
    }
}

void TTimelineView::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    if ((event->modifiers() & Qt::ShiftModifier) || delta.x() != 0) {
        const int d = delta.x() != 0 ? delta.x() : delta.y();
        origin_ -= d / 120.0 * wavesWidth() / 8 * scale_;
        follow_ = false;
        clampOrigin();
        panel_.updateScrollBar();
        update();
    } else if (delta.y() != 0) {
        zoomAbout(delta.y() > 0 ? 1 / kZoomStep : kZoomStep, std::max<double>(event->position().x(), nameWidth_));
    }
    event->accept();
}

void TTimelineView::keyPressEvent(QKeyEvent* event)
{
    const int64_t cursor = panel_.cursorStep();
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: panel_.zoomIn(); break;
    case Qt::Key_Minus: panel_.zoomOut(); break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!record_)
            break;
        panel_.setCursorStep(cursor < 0 ? stepAtX(nameWidth_ + int(wavesWidth() / 2))
                                        : cursor + (event->key() == Qt::Key_Left ? -1 : 1));
        panel_.cursorMovedByUser();
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (!record_)
            break;
        panel_.setCursorStep(event->key() == Qt::Key_Home ? int64_t(record_->FirstStep()) : int64_t(record_->EndStep()));
        panel_.cursorMovedByUser();
        break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void TTimelineView::paintRuler(QPainter& p)
{
    const int h = rulerHeight();
    p.fillRect(QRect(0, 0, width(), h), palette().window());
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, h - 1, width(), h - 1);
    if (!record_)
        return;
    // Ticks at least 80 pixels apart, labelled with their time.
    const double spacing = niceSpacing(80 * scale_);
    const double first = std::ceil(origin_ / spacing) * spacing;
    p.setPen(palette().color(QPalette::WindowText));
    for (double s = first; xOfStep(s) < width(); s += spacing) {
        const int x = int(std::lround(xOfStep(s)));
        p.drawLine(x, h - 6, x, h - 1);
        p.drawText(x + 3, h - 5, TTimelinePanel::timeText(uint64_t(s), frequency_));
        // Small ticks between.
        for (int i = 1; i < 5; ++i) {
            const int mx = int(std::lround(xOfStep(s + spacing * i / 5)));
            p.drawLine(mx, h - 3, mx, h - 1);
        }
    }
}

void TTimelineView::paintSignal(QPainter& p, int index)
{
    const TTimelineSignal& s = record_->Signals()[size_t(index)];
    const int top = rulerHeight() + index * rowHeight();
    const int h = rowHeight();
    const int y0 = top + 4, y1 = top + h - 5, ym = top + h / 2;
    const QColor line = s.Written ? kWave : kInputWave;
    const QColor fill = s.Written ? kWaveFill : kInputFill;
    // The value at the cursor beside the name.
    p.setPen(palette().color(QPalette::WindowText));
    const QString name = QString::fromStdString(s.Name) +
                         (s.Label.empty() ? QString() : QStringLiteral(" ") + QString::fromStdString(s.Label));
    p.drawText(QRect(6, top, nameWidth_ - 8, h), Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(name, Qt::ElideRight, nameWidth_ - 44));
    if (cursor_ >= 0) {
        const int v = s.ValueAt(uint64_t(cursor_));
        p.drawText(QRect(6, top, nameWidth_ - 10, h), Qt::AlignRight | Qt::AlignVCenter,
                   v < 0 ? QStringLiteral("x") : hexByte(v));
    }
    p.setPen(palette().color(QPalette::Midlight));
    p.drawLine(0, top + h - 1, width(), top + h - 1);

    p.save();
    p.setClipRect(QRect(nameWidth_, top, width() - nameWidth_, h));
    p.setRenderHint(QPainter::Antialiasing);
    const double left = origin_;
    const double right = origin_ + wavesWidth() * scale_;
    const double end = double(record_->EndStep());
    // A segment of one value from step a to step b; bevelled ends where the
    // value changes, as a bus is drawn.
    auto segment = [&](double a, double b, int value) {
        const double xa = xOfStep(a), xb = xOfStep(std::min(b, end));
        if (xb <= xa)
            return;
        if (value < 0) {
            p.setPen(QPen(kUnknown, 1));
            p.setBrush(QBrush(kUnknown, Qt::BDiagPattern));
            p.drawRect(QRectF(xa, y0 + 3, xb - xa, y1 - y0 - 6));
            return;
        }
        const double bevel = std::min(3.0, (xb - xa) / 2);
        QPainterPath path;
        path.moveTo(xa, ym);
        path.lineTo(xa + bevel, y0);
        path.lineTo(xb - bevel, y0);
        path.lineTo(xb, ym);
        path.lineTo(xb - bevel, y1);
        path.lineTo(xa + bevel, y1);
        path.closeSubpath();
        p.setPen(QPen(line, 1.2));
        p.setBrush(fill);
        p.drawPath(path);
        const QString text = hexByte(value);
        if (xb - xa - 2 * bevel > fontMetrics().horizontalAdvance(text) + 4) {
            p.setPen(palette().color(QPalette::Text));
            const double from = std::max(xa, double(nameWidth_)), to = std::min(xb, double(width()));
            p.drawText(QRectF(from + bevel, y0, std::max(to - from - 2 * bevel, 1.0), y1 - y0), Qt::AlignCenter, text);
        }
    };
    // Changes closer than a few pixels merge into one block of many values.
    auto busy = [&](double a, double b) {
        p.setPen(QPen(line, 1));
        p.setBrush(QBrush(line, Qt::Dense4Pattern));
        p.drawRect(QRectF(xOfStep(a), y0, std::max(1.0, xOfStep(b) - xOfStep(a)), y1 - y0));
    };
    const auto& changes = s.Changes;
    auto it = std::upper_bound(changes.begin(), changes.end(), left,
                               [](double step, const TTimelineSignal::TChange& c) { return step < double(c.Step); });
    // The value at the left edge, and where it began.
    double start = it == changes.begin() ? double(record_->FirstStep()) : double(std::prev(it)->Step);
    int value = it == changes.begin() ? s.Before : std::prev(it)->Value;
    const double minGap = 4 * scale_;
    while (start < right && start < end) {
        if (it == changes.end()) {
            segment(start, end, value);
            break;
        }
        if (double(it->Step) - start >= minGap) {
            segment(start, double(it->Step), value);
            start = double(it->Step);
            value = it->Value;
            ++it;
            continue;
        }
        // A run of close changes.
        const double from = start;
        while (it != changes.end() && double(it->Step) - start < minGap) {
            start = double(it->Step);
            value = it->Value;
            ++it;
        }
        busy(from, start);
        // The last of the run stands on its own from here.
    }
    p.restore();
}

void TTimelineView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    paintRuler(p);
    p.fillRect(QRect(0, rulerHeight(), nameWidth_, height()), palette().window());
    if (!record_ || record_->Signals().empty()) {
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(rect().adjusted(nameWidth_ + 8, rulerHeight(), 0, 0), Qt::AlignLeft | Qt::AlignTop,
                   record_ ? tr("The program declares no port") : QString());
        return;
    }
    // What is no longer kept, shaded.
    const double kept = double(std::max(record_->FirstStep(), record_->DroppedBefore()));
    if (kept > origin_)
        p.fillRect(QRectF(nameWidth_, rulerHeight(), std::min(xOfStep(kept), double(width())) - nameWidth_, height()),
                   kDropped);
    const int rows = int(record_->Signals().size());
    for (int i = 0; i < rows; ++i)
        paintSignal(p, i);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(nameWidth_ - 1, 0, nameWidth_ - 1, height());
    // The end of the run so far.
    const double xEnd = xOfStep(double(record_->EndStep()));
    if (xEnd >= nameWidth_ && xEnd < width()) {
        p.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DashLine));
        p.drawLine(QPointF(xEnd, rulerHeight()), QPointF(xEnd, height()));
    }
    if (cursor_ >= 0) {
        const double x = xOfStep(double(cursor_));
        if (x >= nameWidth_ && x < width()) {
            p.setPen(QPen(kCursor, 1.5));
            p.drawLine(QPointF(x, 0), QPointF(x, height()));
            // A flag on the ruler with the cursor's time.
            const QString t = TTimelinePanel::timeText(uint64_t(cursor_), frequency_);
            const int w = fontMetrics().horizontalAdvance(t) + 8;
            const QRectF flag(std::min(x, double(width() - w)), 1, w, rulerHeight() - 3);
            p.fillRect(flag, kCursor);
            p.setPen(Qt::white);
            p.drawText(flag, Qt::AlignCenter, t);
        }
    }
}

} // namespace tarvik
