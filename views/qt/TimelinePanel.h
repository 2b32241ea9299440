#pragma once
// The timeline: the port values of the run as steps over simulated time, as
// a waveform viewer draws them, with a cursor that names the instruction at
// its moment.
#include <QWidget>
#include <cstdint>
#include <functional>

class QLabel;
class QScrollBar;
class QToolButton;

namespace tarvik {

class TPicoBlazeDebugger;
class TTimelineRecord;
class TTimelineView;

class TTimelinePanel : public QWidget {
    Q_OBJECT
public:
    explicit TTimelinePanel(QWidget* parent = nullptr);

    // What the panel draws: the record (kept by the caller), the simulator
    // whose lines it names and the clock in MHz. Null forgets both.
    void setRecord(const TTimelineRecord* record, const TPicoBlazeDebugger* simulator, int frequencyMHz);
    // The source text of a line (1-based) for the cursor's text.
    void setLineText(std::function<QString(int line)> lineText) { lineText_ = std::move(lineText); }
    // After the record has grown or been cleared: the view follows the end of
    // the run while it shows that end.
    void refresh();

    // The view: steps per pixel, and the step at the left edge of the waves.
    double stepsPerPixel() const;
    double firstShownStep() const;
    void zoomIn();
    void zoomOut();
    // The whole record in the width of the panel.
    void zoomToFit();
    // The cursor (no cursor: -1), its step moved into the record.
    int64_t cursorStep() const;
    void setCursorStep(int64_t step);
    // "175ns  step 7  $004  line 5  OUT s0, leds", or what the cursor lacks.
    QString cursorText() const;
    // The text of the record's state: the span kept and what was dropped.
    QString recordText() const;

    // The time of a step at the clock: "175ns", "1.25µs", "3.2ms".
    static QString timeText(uint64_t step, int frequencyMHz);

    TTimelineView* view() const { return view_; }
    QToolButton* zoomInButton() const { return zoomIn_; }
    QToolButton* zoomOutButton() const { return zoomOut_; }
    QToolButton* fitButton() const { return fit_; }

signals:
    // The cursor was put on a step by the user: the source line of the
    // instruction there (1-based).
    void lineChosen(int line);

private:
    friend class TTimelineView;
    void cursorMovedByUser();
    void showTexts();
    void updateScrollBar();

    TTimelineView* view_;
    QScrollBar* scroll_;
    QToolButton* zoomIn_;
    QToolButton* zoomOut_;
    QToolButton* fit_;
    QLabel* cursorLabel_;
    QLabel* recordLabel_;
    std::function<QString(int)> lineText_;
    bool syncingScroll_ = false;
};

// The waves themselves: names on the left, a time ruler on top, a row per
// signal. Wheel: zoom about the mouse (with Shift: scroll); keys + and -
// zoom, Left and Right move the cursor a step, Home and End to the ends; a
// click puts the cursor there.
class TTimelineView : public QWidget {
    Q_OBJECT
public:
    explicit TTimelineView(TTimelinePanel& panel);

    // The x of a step's start, and the step under an x, in this widget.
    double xOfStep(double step) const;
    int64_t stepAtX(int x) const;
    int nameWidth() const { return nameWidth_; }
    int rowHeight() const;
    int rulerHeight() const;
    // The y of the middle of signal row `index`.
    int rowCentre(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    friend class TTimelinePanel;
    void zoomAbout(double factor, double x);
    void clampOrigin();
    double wavesWidth() const;
    void paintRuler(QPainter& p);
    void paintSignal(QPainter& p, int index);

    TTimelinePanel& panel_;
    const TTimelineRecord* record_ = nullptr;
    const TPicoBlazeDebugger* simulator_ = nullptr;
    int frequency_ = 80;
    double origin_ = 0;  // step at the left edge of the waves
    double scale_ = 1.0 / 24;  // steps per pixel
    int64_t cursor_ = -1;
    bool follow_ = true;
    int nameWidth_ = 150;
};

} // namespace tarvik
