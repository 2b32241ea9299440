#pragma once
// The debug marks of an editor while its document is simulated: glyphs in a
// marker margin, the listing in place of the line numbers, the colours of
// the current and breakpoint lines, and breakpoints toggled by a gutter click.
#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QsciScintilla;
class QsciStyle;

namespace tarvik {

class TDebugger;

// Glyph roles, as the gutter glyph list numbers them.
enum GutterGlyph {
    ggCode = 0,
    ggCurrent = 1,
    ggCurrentBreakpoint = 2,
    ggBreakpoint = 3,
    ggBreakpointNoCode = 4,
    ggExecuted = 7,
};

// The glyph of a line from its LineFlags, or none.
std::optional<GutterGlyph> glyphOfLine(uint8_t flags);

// Special colours of a line from its LineFlags: text and background.
struct LineColors {
    QColor text, background;
};
std::optional<LineColors> specialLineColors(uint8_t flags);

// Our own pictures of the glyphs, `size` pixels square.
QPixmap gutterGlyph(GutterGlyph glyph, int size);

class TDebugSupportPlugin : public QObject {
    Q_OBJECT
public:
    // Margins of the editor used here: 0 line numbers or the listing, 1 glyphs.
    static constexpr int kTextMargin = 0;
    static constexpr int kGlyphMargin = 1;

    explicit TDebugSupportPlugin(QsciScintilla* editor);
    ~TDebugSupportPlugin() override;

    // Who the simulator is: asked at every repaint, may give none.
    void setSimulator(std::function<TDebugger*()> simulator) { simulator_ = std::move(simulator); }
    // Line numbers (editing) or the listing (simulating, or after a failed
    // assembly). The listing is not owned and must outlive its use.
    void showLineNumbers();
    void showListing(const std::vector<std::string>* listing);
    bool showsLineNumbers() const { return listing_ == nullptr; }
    // With the listing: the lines of macro and REPT expansions, each as
    // (0-based line it stands under, its text), in order; shown as boxed
    // notes under those lines until the line numbers come back.
    void showExpansions(const std::vector<std::pair<int, std::string>>& lines);

    // Repaints the marks of 1-based `line`, or of every line when it is out
    // of range (after clearing all breakpoints, at a state change).
    void RepaintLine(int line);
    // The marks of lines first..last (1-based), from the simulator's state.
    void PaintDebugGutter(int firstLine, int lastLine);

    // What is shown now, for one 1-based line.
    std::optional<GutterGlyph> shownGlyph(int line) const;
    std::optional<LineColors> shownColors(int line) const;
    QString shownListing(int line) const;
    // The expanded lines shown under 1-based `line`, one per text line.
    QString shownExpansion(int line) const;
    bool shownListingIsError(int line) const;

    QsciScintilla* editor() const { return editor_; }

private:
    void SynEditorGutterClick(int margin, int line);
    void paintVisible();
    void clearMarks();
    int lineCount() const;

    QsciScintilla* editor_;
    std::function<TDebugger*()> simulator_;
    const std::vector<std::string>* listing_ = nullptr;
    QString listingWidth_;  // sample text as wide as the listing margin
    QsciStyle* normalStyle_;
    QsciStyle* errorStyle_;
    QsciStyle* expansionStyle_;
    // The run counts beside the listing, by their share of all instructions
    // run: never, under 1%, under 5%, under 20%, more.
    std::vector<QsciStyle*> heatStyles_;
    bool heatShown_ = false;
    void paintHeat(int firstLine, int lastLine);
    int glyphMarker_[8] = {};
    int currentMarker_, breakpointMarker_, noCodeMarker_;
    int whiteIndicator_;
    bool painting_ = false;
};

} // namespace tarvik
