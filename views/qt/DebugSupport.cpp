#include "views/qt/DebugSupport.h"

#include <Qsci/qsciscintilla.h>
#include <Qsci/qscistyle.h>
#include <Qsci/qscistyledtext.h>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "simulator/Debugger.h"

namespace tarvik {

namespace {

// Marker numbers: six glyphs, then three whole-line backgrounds.
constexpr int kGlyphMarkers[] = {ggCode, ggCurrent, ggCurrentBreakpoint, ggBreakpoint, ggBreakpointNoCode, ggExecuted};
constexpr int kFirstBackgroundMarker = 10;
constexpr int kWhiteTextIndicator = 20;
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);
const QColor kGrey(128, 128, 128);

void drawArrow(QPainter& p, QRectF r, const QColor& fill)
{
    QPainterPath path;
    qreal cy = r.center().y();
    path.moveTo(r.left(), cy - r.height() * 0.18);
    path.lineTo(r.left() + r.width() * 0.5, cy - r.height() * 0.18);
    path.lineTo(r.left() + r.width() * 0.5, r.top());
    path.lineTo(r.right(), cy);
    path.lineTo(r.left() + r.width() * 0.5, r.bottom());
    path.lineTo(r.left() + r.width() * 0.5, cy + r.height() * 0.18);
    path.lineTo(r.left(), cy + r.height() * 0.18);
    path.closeSubpath();
    p.setPen(QPen(fill.darker(160), 1));
    p.setBrush(fill);
    p.drawPath(path);
}

} // namespace

std::optional<GutterGlyph> glyphOfLine(uint8_t flags)
{
    bool bp = flags & lfBreakpoint;
    if (flags & lfCurrent)
        return bp ? ggCurrentBreakpoint : ggCurrent;
    if (flags & lfExecuted)
        return bp ? ggBreakpoint : ggExecuted;
    if (flags & lfHasCode)
        return bp ? ggBreakpoint : ggCode;
    if (bp)
        return ggBreakpointNoCode;
    return std::nullopt;
}

std::optional<LineColors> specialLineColors(uint8_t flags)
{
    if (flags & lfCurrent)
        return LineColors{Qt::white, kBlue};
    if (flags & lfBreakpoint)
        return LineColors{Qt::white, (flags & lfHasCode) ? kRed : kGrey};
    return std::nullopt;
}

QPixmap gutterGlyph(GutterGlyph glyph, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF full(1, 1, size - 2, size - 2);
    auto disc = [&](qreal scale, const QColor& fill, const QColor& edge) {
        qreal d = full.width() * scale;
        QRectF r(full.center().x() - d / 2, full.center().y() - d / 2, d, d);
        p.setPen(QPen(edge, 1));
        p.setBrush(fill);
        p.drawEllipse(r);
    };
    switch (glyph) {
    case ggCode:  // a small grey dot: an instruction lives here
        disc(0.3, QColor(150, 150, 150), QColor(110, 110, 110));
        break;
    case ggExecuted:  // a green dot: already executed
        disc(0.4, QColor(60, 190, 70), QColor(30, 120, 40));
        break;
    case ggCurrent:
        drawArrow(p, full.adjusted(1, 2, -1, -2), QColor(250, 220, 40));
        break;
    case ggCurrentBreakpoint:
        disc(0.95, QColor(220, 30, 30), QColor(130, 0, 0));
        drawArrow(p, full.adjusted(2, 3, -2, -3), QColor(250, 220, 40));
        break;
    case ggBreakpoint:
        disc(0.85, QColor(220, 30, 30), QColor(130, 0, 0));
        break;
    case ggBreakpointNoCode: {  // a hollow ring with a bar: it can never stop here
        disc(0.85, Qt::transparent, QColor(120, 120, 120));
        p.setPen(QPen(QColor(120, 120, 120), 1.5));
        p.drawLine(QPointF(full.left() + size * 0.25, full.bottom() - size * 0.25),
                   QPointF(full.right() - size * 0.25, full.top() + size * 0.25));
        break;
    }
    }
    return pm;
}

TDebugSupportPlugin::TDebugSupportPlugin(QsciScintilla* editor) : QObject(editor), editor_(editor)
{
    int glyphSize = 14;
    for (int g : kGlyphMarkers)
        glyphMarker_[g] = editor_->markerDefine(gutterGlyph(GutterGlyph(g), glyphSize), g);
    currentMarker_ = editor_->markerDefine(QsciScintilla::Background, kFirstBackgroundMarker);
    breakpointMarker_ = editor_->markerDefine(QsciScintilla::Background, kFirstBackgroundMarker + 1);
    noCodeMarker_ = editor_->markerDefine(QsciScintilla::Background, kFirstBackgroundMarker + 2);
    editor_->setMarkerBackgroundColor(kBlue, currentMarker_);
    editor_->setMarkerBackgroundColor(kRed, breakpointMarker_);
    editor_->setMarkerBackgroundColor(kGrey, noCodeMarker_);
    whiteIndicator_ = editor_->indicatorDefine(QsciScintilla::TextColorIndicator, kWhiteTextIndicator);
    editor_->setIndicatorForegroundColor(Qt::white, whiteIndicator_);

    unsigned glyphMask = 0;
    for (int g : kGlyphMarkers)
        glyphMask |= 1u << g;
    editor_->setMarginType(kGlyphMargin, QsciScintilla::SymbolMargin);
    editor_->setMarginWidth(kGlyphMargin, glyphSize + 4);
    editor_->setMarginMarkerMask(kGlyphMargin, int(glyphMask));
    editor_->setMarginMarkerMask(kTextMargin, 0);
    editor_->setMarginSensitivity(kGlyphMargin, true);
    editor_->setMarginSensitivity(kTextMargin, true);

    normalStyle_ = new QsciStyle(-1, QStringLiteral("Listing"), Qt::black, editor_->palette().color(QPalette::Window),
                                 editor_->font());
    errorStyle_ = new QsciStyle(-1, QStringLiteral("Listing error"), Qt::black, QColor(255, 255, 0), editor_->font());
    expansionStyle_ = new QsciStyle(-1, QStringLiteral("Expansion"), QColor(0x40, 0x40, 0x40), QColor(0xEE, 0xF2, 0xFA),
                                    editor_->font());
    const QColor heat[] = {QColor(0xD0, 0xD0, 0xD0), QColor(0xFF, 0xF4, 0xD6), QColor(0xFF, 0xD8, 0x8C),
                           QColor(0xFF, 0xA0, 0x50), QColor(0xF0, 0x50, 0x30)};
    for (const QColor& background : heat)
        heatStyles_.push_back(new QsciStyle(-1, QStringLiteral("Run count"), Qt::black, background, editor_->font()));

    // The editor fits the margin to its line numbers when lines come or go;
    // after a failed assembly the listing stays while the text is edited.
    connect(editor_, &QsciScintilla::linesChanged, this, [this] {
        if (listing_)
            editor_->setMarginWidth(kTextMargin, listingWidth_);
    });
    connect(editor_, &QsciScintilla::marginClicked, this,
            [this](int margin, int line, Qt::KeyboardModifiers) { SynEditorGutterClick(margin, line); });
    // Lines scrolled into view get their marks as the editor paints them.
    connect(editor_, &QsciScintilla::SCN_UPDATEUI, this, [this](int updated) {
        if (updated & (QsciScintillaBase::SC_UPDATE_V_SCROLL | QsciScintillaBase::SC_UPDATE_CONTENT))
            paintVisible();
    });
    showLineNumbers();
}

TDebugSupportPlugin::~TDebugSupportPlugin()
{
    delete normalStyle_;
    delete errorStyle_;
    delete expansionStyle_;
    for (QsciStyle* style : heatStyles_)
        delete style;
}

void TDebugSupportPlugin::showLineNumbers()
{
    listing_ = nullptr;
    heatShown_ = false;
    editor_->clearMarginText();
    editor_->clearAnnotations();
    clearMarks();
    editor_->setMarginType(kTextMargin, QsciScintilla::NumberMargin);
    editor_->setMarginLineNumbers(kTextMargin, true);
    int digits = std::max(3, int(QString::number(lineCount()).size()));
    editor_->setMarginWidth(kTextMargin, QString(digits + 1, u'9'));
    RepaintLine(-1);
}

void TDebugSupportPlugin::showListing(const std::vector<std::string>* listing)
{
    listing_ = listing;
    heatShown_ = false;
    if (!listing_) {
        showLineNumbers();
        return;
    }
    editor_->setMarginLineNumbers(kTextMargin, false);
    editor_->setMarginType(kTextMargin, QsciScintilla::TextMargin);
    // Wide enough for the longest listing text, at least ten characters.
    size_t longest = 10;
    for (const std::string& s : *listing_)
        longest = std::max(longest, s.size());
    listingWidth_ = QString(int(std::min<size_t>(longest, 40)) + 1, u'0');
    editor_->setMarginWidth(kTextMargin, listingWidth_);
    editor_->clearMarginText();
    int lines = lineCount();
    for (int i = 0; i < lines && size_t(i) < listing_->size(); ++i) {
        const std::string& entry = (*listing_)[i];
        bool error = !entry.empty() && entry[0] == '?';
        editor_->setMarginText(i, QString::fromStdString(entry), error ? *errorStyle_ : *normalStyle_);
    }
    RepaintLine(-1);
}

void TDebugSupportPlugin::showExpansions(const std::vector<std::pair<int, std::string>>& lines)
{
    editor_->clearAnnotations();
    if (!listing_)
        return;
    editor_->setAnnotationDisplay(QsciScintilla::AnnotationBoxed);
    for (size_t n = 0; n < lines.size();) {
        const int line = lines[n].first;
        QString text;
        for (; n < lines.size() && lines[n].first == line; ++n) {
            if (!text.isEmpty())
                text += u'\n';
            text += QString::fromStdString(lines[n].second);
        }
        editor_->annotate(line, text, *expansionStyle_);
    }
}

QString TDebugSupportPlugin::shownExpansion(int line) const { return editor_->annotation(line - 1); }

void TDebugSupportPlugin::clearMarks()
{
    for (int g : kGlyphMarkers)
        editor_->markerDeleteAll(glyphMarker_[g]);
    for (int m : {currentMarker_, breakpointMarker_, noCodeMarker_})
        editor_->markerDeleteAll(m);
    editor_->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, whiteIndicator_);
    editor_->SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0, editor_->length());
}

int TDebugSupportPlugin::lineCount() const { return editor_->lines(); }

void TDebugSupportPlugin::RepaintLine(int line)
{
    if (line > 0 && line <= lineCount())
        PaintDebugGutter(line, line);
    else
        paintVisible();
}

void TDebugSupportPlugin::paintVisible()
{
    if (painting_)
        return;
    int first = editor_->firstVisibleLine() + 1;
    // A few lines more than fit, so that a window not yet laid out still
    // gets the marks of its first page.
    int count = int(editor_->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN)) + 60;
    PaintDebugGutter(first, std::min(lineCount(), first + count));
}

void TDebugSupportPlugin::paintHeat(int firstLine, int lastLine)
{
    auto* simulator = dynamic_cast<TPicoBlazeDebugger*>(simulator_ ? simulator_() : nullptr);
    const TCoverage* coverage = simulator && simulator->Coverage ? simulator->Coverage.get() : nullptr;
    if (!listing_ || !coverage) {
        if (heatShown_) {
            heatShown_ = false;
            showListing(listing_);  // the listing alone again
        }
        return;
    }
    if (!heatShown_) {
        heatShown_ = true;
        editor_->setMarginWidth(kTextMargin, listingWidth_ + QStringLiteral("0000000000"));
    }
    const uint64_t total = coverage->total();
    const int width = int(listingWidth_.size()) - 1;
    for (int line = firstLine; line <= lastLine; ++line) {
        const size_t i = size_t(line - 1);
        if (i >= listing_->size())
            break;
        const QString entry = QString::fromStdString((*listing_)[i]).leftJustified(width, u' ', true);
        const bool error = !(*listing_)[i].empty() && (*listing_)[i][0] == '?';
        const int address = simulator->LineHasCode(line) ? simulator->AddressOfLine(line) : -1;
        if (address < 0) {
            editor_->setMarginText(int(i), entry, error ? *errorStyle_ : *normalStyle_);
            continue;
        }
        // Counts not yet sized (a reset empties them) are all 0.
        const uint64_t runs = size_t(address) < coverage->Runs.size() ? coverage->Runs[size_t(address)] : 0;
        const double share = total ? double(runs) / double(total) : 0.0;
        const int level = runs == 0 ? 0 : share < 0.01 ? 1 : share < 0.05 ? 2 : share < 0.2 ? 3 : 4;
        // Styled texts are made from style numbers: the constructor that takes a
        // QsciStyle keeps a copy of it that nothing ever frees.
        const QsciStyle& listingStyle = error ? *errorStyle_ : *normalStyle_;
        const QsciStyle& heatStyle = *heatStyles_[size_t(level)];
        listingStyle.apply(editor_);
        heatStyle.apply(editor_);
        QList<QsciStyledText> text{QsciStyledText(entry + u' ', listingStyle.style()),
                                   QsciStyledText(QString::number(runs).rightJustified(9), heatStyle.style())};
        editor_->setMarginText(int(i), text);
    }
}

void TDebugSupportPlugin::PaintDebugGutter(int firstLine, int lastLine)
{
    paintHeat(std::max(firstLine, 1), std::min(lastLine, lineCount()));
    painting_ = true;
    TDebugger* simulator = simulator_ ? simulator_() : nullptr;
    firstLine = std::max(firstLine, 1);
    lastLine = std::min(lastLine, lineCount());
    unsigned ours = 0;
    for (int g : kGlyphMarkers)
        ours |= 1u << glyphMarker_[g];
    ours |= 1u << currentMarker_ | 1u << breakpointMarker_ | 1u << noCodeMarker_;
    for (int line = firstLine; line <= lastLine; ++line) {
        int l = line - 1;
        uint8_t flags = simulator ? simulator->LineFlags(line) : 0;
        unsigned want = 0;
        if (auto g = glyphOfLine(flags))
            want |= 1u << glyphMarker_[*g];
        auto colors = specialLineColors(flags);
        if (colors) {
            int m = (flags & lfCurrent) ? currentMarker_ : (flags & lfHasCode) ? breakpointMarker_ : noCodeMarker_;
            want |= 1u << m;
        }
        unsigned have = editor_->markersAtLine(l) & ours;
        if (have != want) {
            for (int m = 0; m < 32; ++m) {
                unsigned bit = 1u << m;
                if ((have & bit) && !(want & bit))
                    editor_->markerDelete(l, m);
                else if (!(have & bit) && (want & bit))
                    editor_->markerAdd(l, m);
            }
        }
        // White text over the whole line while it has special colours.
        int start = int(editor_->positionFromLineIndex(l, 0));
        int length = editor_->text(l).toUtf8().size();
        editor_->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, whiteIndicator_);
        if (length > 0) {
            if (colors)
                editor_->SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, start, length);
            else
                editor_->SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, start, length);
        }
    }
    painting_ = false;
}

void TDebugSupportPlugin::SynEditorGutterClick(int margin, int line)
{
    (void)margin;
    TDebugger* simulator = simulator_ ? simulator_() : nullptr;
    if (!simulator)
        return;
    simulator->ToggleBreakpoint(line + 1);
}

std::optional<GutterGlyph> TDebugSupportPlugin::shownGlyph(int line) const
{
    unsigned have = editor_->markersAtLine(line - 1);
    for (int g : kGlyphMarkers)
        if (have & (1u << glyphMarker_[g]))
            return GutterGlyph(g);
    return std::nullopt;
}

std::optional<LineColors> TDebugSupportPlugin::shownColors(int line) const
{
    unsigned have = editor_->markersAtLine(line - 1);
    QColor bg;
    if (have & (1u << currentMarker_))
        bg = kBlue;
    else if (have & (1u << breakpointMarker_))
        bg = kRed;
    else if (have & (1u << noCodeMarker_))
        bg = kGrey;
    else
        return std::nullopt;
    int pos = int(editor_->positionFromLineIndex(line - 1, 0));
    bool white = editor_->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, whiteIndicator_, pos) != 0;
    return LineColors{white ? QColor(Qt::white) : QColor(Qt::black), bg};
}

QString TDebugSupportPlugin::shownListing(int line) const
{
    if (editor_->marginType(kTextMargin) != QsciScintilla::TextMargin)
        return {};
    QByteArray buf(int(editor_->SendScintilla(QsciScintillaBase::SCI_MARGINGETTEXT, line - 1, (void*)nullptr)), 0);
    editor_->SendScintilla(QsciScintillaBase::SCI_MARGINGETTEXT, line - 1, buf.data());
    return QString::fromUtf8(buf.constData(), buf.size());
}

bool TDebugSupportPlugin::shownListingIsError(int line) const
{
    return editor_->SendScintilla(QsciScintillaBase::SCI_MARGINGETSTYLE, line - 1) == errorStyle_->style();
}

} // namespace tarvik
