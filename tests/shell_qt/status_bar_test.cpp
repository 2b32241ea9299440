// The status bar while a program is simulated: in windows of common widths
// every panel that tells the run's state keeps its whole text inside the
// window, the panels that matter less giving way.
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QToolTip>

#include "SimulationFixture.h"
#include "shell/qt/CommandsDataModule.h"
#include "shell/qt/EditorInsight.h"
#include "shell/qt/StatusLabel.h"
#include "simulator/History.h"

namespace tarvik::testing {
namespace {

// Calls five deep, then a loop: five return addresses on the stack.
const char* const kNested =
    "        CALL one\n"
    "one:    CALL two\n"
    "two:    CALL three\n"
    "three:  CALL four\n"
    "four:   CALL five\n"
    "five:   ADD s0, 1\n"
    "        JUMP five\n";

class StatusBarTest : public SimulationTest {
protected:
    // The panels of the status bar that are shown, by name.
    std::vector<QWidget*> shownPanels()
    {
        std::vector<QWidget*> out;
        for (QLabel* label : window->statusBar()->findChildren<QLabel*>())
            if (label->isVisible())
                out.push_back(label);
        return out;
    }
    // What `panel` shows: all of its text, or its shorter form.
    static QString shown(QWidget* panel)
    {
        if (auto* label = qobject_cast<TStatusLabel*>(panel))
            return label->shownText();
        return static_cast<QLabel*>(panel)->text();
    }
    // Where `panel` falls short: outside the window, or narrower than the
    // text it shows. Empty when it shows that text whole.
    QString fault(QWidget* panel)
    {
        const QRect inWindow(panel->mapTo(window.get(), QPoint()), panel->size());
        const QString text = shown(panel);
        // The width a label of the same kind needs for that text.
        QLabel same(text);
        same.setFont(panel->font());
        same.setFrameShape(static_cast<QLabel*>(panel)->frameShape());
        same.setAlignment(static_cast<QLabel*>(panel)->alignment());
        if (!window->rect().contains(inWindow))
            return QStringLiteral("%1 \"%2\" at %3..%4 lies outside the window of %5")
                .arg(panel->objectName(), text)
                .arg(inWindow.left())
                .arg(inWindow.right())
                .arg(window->width());
        if (panel->width() < same.sizeHint().width())
            return QStringLiteral("%1 \"%2\" is %3 wide for a text of %4")
                .arg(panel->objectName(), text)
                .arg(panel->width())
                .arg(same.sizeHint().width());
        return {};
    }
};

TEST_F(StatusBarTest, EveryPanelOfTheRunShowsItsWholeTextAt1260And1024Pixels)
{
    openSources({{"nested.psm", kNested}});
    // Editing, the window's panels keep their widths and nothing gives way.
    window->resize(1024, 700);
    idle();
    QTest::qWait(20);
    EXPECT_EQ(window->Panels[0]->width(), 150);
    EXPECT_EQ(window->Panels[1]->width(), 75);
    EXPECT_EQ(window->Panels[2]->width(), 75);
    EXPECT_GE(window->Panels[3]->width(), 120);
    EXPECT_TRUE(window->Insight->ProblemsPanel->isVisible());
    EXPECT_EQ(fault(window->Insight->ProblemsPanel), QString());

    key(Qt::Key_F12);
    ASSERT_EQ(active()->GetMode(), 1) << logLines().join("\n").toStdString();
    for (int i = 0; i < 6; ++i)
        key(Qt::Key_F7);
    // As after a long run; the stopwatch counts from the reset.
    simulator().InstructionCount = 1980755971;
    key(Qt::Key_F7);
    // The history's note: a limit that a few checkpoints fill, each
    // register typed between two steps one.
    ASSERT_NE(simulation().History(), nullptr);
    simulation().History()->SetMemoryLimit(10240);
    QLineEdit* r3 = simulation().FrameStatus->registerField(3);
    for (const char* typed : {"11", "22", "33", "44", "55"}) {
        r3->setFocus();
        r3->selectAll();
        QTest::keyClicks(r3, typed);
        key(Qt::Key_F7);
    }
    ASSERT_TRUE(simulation().HistoryPanel->isVisible());
    ASSERT_EQ(panel(7), " Stack: $01 $02 $03 $04 $05");

    auto* stopwatch = window->findChild<QLabel*>(QStringLiteral("PanelStopwatch"));
    ASSERT_NE(stopwatch, nullptr);
    const std::vector<QWidget*> needed = {window->Panels[3], window->Panels[4], window->Panels[5],
                                          window->Panels[6], window->Panels[7], stopwatch,
                                          simulation().HistoryPanel};
    for (const int width : {1260, 1024}) {
        window->resize(width, 700);
        idle();
        QTest::qWait(20);  // the pending layout passes
        ASSERT_EQ(window->width(), width);
        for (QWidget* panel : needed) {
            EXPECT_TRUE(panel->isVisible()) << panel->objectName().toStdString() << " at " << width;
            EXPECT_EQ(fault(panel), QString()) << "at " << width;
        }
        // Any other panel shows its text whole too, or gave way entirely.
        for (QWidget* panel : shownPanels()) {
            if (panel->width() > 0) {
                EXPECT_EQ(fault(panel), QString()) << "at " << width;
            }
        }
        EXPECT_TRUE(window->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/status_bar_%1.png").arg(width)));
    }
    // At 1260 pixels the stopwatch and the stack show all; at 1024 the
    // stopwatch its clocks and time, the stack its top entries, and their
    // tool tips the whole texts.
    window->resize(1260, 700);
    idle();
    QTest::qWait(20);
    EXPECT_EQ(shown(stopwatch), " Stopwatch: 1980755977 instructions, 3961511954 clocks, 49.5s");
    EXPECT_EQ(shown(window->Panels[7]), " Stack: $01 $02 $03 $04 $05");
    window->resize(1024, 700);
    idle();
    QTest::qWait(20);
    EXPECT_EQ(stopwatch->text(), " Stopwatch: 1980755977 instructions, 3961511954 clocks, 49.5s");
    EXPECT_EQ(shown(stopwatch), " Stopwatch: 3961511954 clocks, 49.5s");
    const QString stack = shown(window->Panels[7]);
    EXPECT_TRUE(stack.startsWith(QStringLiteral(" Stack: \u2026 $0")) && stack.endsWith(QStringLiteral(" $04 $05")))
        << stack.toStdString();
    const struct {
        QWidget* panel;
        QString tip;
    } tips[] = {{stopwatch, QStringLiteral("Stopwatch: 1980755977 instructions, 3961511954 clocks, 49.5s\n") +
                                stopwatch->toolTip()},
                {window->Panels[7], QStringLiteral("Stack: $01 $02 $03 $04 $05")}};
    for (const auto& t : tips) {
        QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), t.panel->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(t.panel, &help);
        EXPECT_EQ(QToolTip::text(), t.tip);
        QToolTip::hideText();
    }
}

}  // namespace
}  // namespace tarvik::testing
