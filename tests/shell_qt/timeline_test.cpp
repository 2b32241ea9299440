// The timeline panel and Run to Here and Measure, as a user works them: the
// port values of a small program at their hand-computed times, a click on the
// waves that moves the caret to the instruction of that moment, zoom by the
// buttons, the wheel and the keys; the stopwatch over a delay routine with
// and without an interrupt.
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "SimulationFixture.h"
#include "shell/qt/CommandsDataModule.h"
#include "simulator/Timeline.h"
#include "views/qt/TimelinePanel.h"

namespace tarvik::testing {
namespace {

// Three writes and a read; every instruction is a step of 25 ns at 80 MHz.
const char* const kOuts =
    "leds    DSOUT $01\n"            // 1
    "keys    DSIN $02, \"keys.txt\"\n"  // 2
    "        LOAD s0, $11\n"         // 3  $000  step 0
    "        OUT s0, leds\n"         // 4  $001  step 1:  $11 at 25ns
    "        LOAD s0, $22\n"         // 5  $002  step 2
    "        OUT s0, leds\n"         // 6  $003  step 3:  $22 at 75ns
    "        IN s1, keys\n"          // 7  $004  step 4:  in $07 at 100ns
    "        OUT s1, leds\n"         // 8  $005  step 5:  $07 at 125ns
    "done:   JUMP done\n";           // 9  $006

class TimelineTest : public SimulationTest {
protected:
    TTimelinePanel& panel() { return *simulation().TimelinePanel; }
    // The changes of a signal as "step:value" texts.
    static QStringList changes(const TTimelineSignal& s)
    {
        QStringList out;
        for (const TTimelineSignal::TChange& c : s.Changes)
            out << QStringLiteral("%1:%2").arg(c.Step).arg(c.Value, 2, 16, QLatin1Char('0'));
        return out;
    }
    // A click on the waves in the middle of a step, on the first row.
    void clickStep(int step)
    {
        TTimelineView& view = *panel().view();
        const QPoint at(int(view.xOfStep(step + 0.5)), view.rowCentre(0));
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, at);
        idle();
    }
    int caretLine()
    {
        int line = 0, index = 0;
        editor().getCursorPosition(&line, &index);
        return line + 1;
    }
};

TEST_F(TimelineTest, RecordsThePortsAtTheirTimesAndAClickShowsTheInstructionThere)
{
    dir.write("keys.txt", "7\n");
    openSources({{"outs.psm", kOuts}});
    window->resize(1200, 820);
    EXPECT_FALSE(commands().actTimeline->isChecked());
    trigger(commands().actTimeline);
    key(Qt::Key_F12);
    ASSERT_EQ(active()->GetMode(), 1) << logLines().join("\n").toStdString();
    EXPECT_TRUE(panel().isVisible());
    ASSERT_NE(simulation().Timeline(), nullptr);
    EXPECT_TRUE(bool(simulator().OnStep));

    caretTo(9);
    key(Qt::Key_F4);  // to `done`
    ASSERT_EQ(simulator().PC, 6);
    const TTimelineRecord& record = *simulation().Timeline();
    EXPECT_EQ(record.EndStep(), 6u);
    ASSERT_EQ(record.Signals().size(), 2u);
    const TTimelineSignal& leds = record.Signals()[0];
    const TTimelineSignal& keys = record.Signals()[1];
    EXPECT_EQ(leds.Name, "out_01");
    EXPECT_EQ(leds.Label, "leds");
    EXPECT_EQ(changes(leds), (QStringList{"1:11", "3:22", "5:07"}));
    EXPECT_EQ(keys.Name, "in_02");
    EXPECT_EQ(changes(keys), (QStringList{"4:07"}));
    // Two clocks a step: 25 ns at 80 MHz.
    const std::pair<uint64_t, const char*> times[] = {
        {1, "25ns"}, {5, "125ns"}, {399, "9975ns"}, {401, "10.03\u00B5s"}, {400000, "10ms"}, {4e8, "10s"}};
    for (const auto& [step, text] : times)
        EXPECT_EQ(TTimelinePanel::timeText(step, 80), QString::fromUtf8(text)) << step;
    EXPECT_EQ(TTimelinePanel::timeText(3, 50), QStringLiteral("120ns"));

    // A click in step 3 (75 ns): the second OUT, its line gets the caret.
    clickStep(3);
    EXPECT_EQ(panel().cursorStep(), 3);
    EXPECT_EQ(caretLine(), 6);
    const QString text = panel().findChild<QLabel*>(QStringLiteral("TimelineCursor"))->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("75ns  step 3  $003  line 6  OUT s0, leds"))) << text.toStdString();
    clickStep(0);
    EXPECT_EQ(caretLine(), 3);
    // The keys move the cursor a step, the caret with it.
    panel().view()->setFocus();
    QTest::keyClick(panel().view(), Qt::Key_Right);
    idle();
    EXPECT_EQ(panel().cursorStep(), 1);
    EXPECT_EQ(caretLine(), 4);
    EXPECT_TRUE(panel().cursorText().startsWith(QStringLiteral("25ns  step 1  $001  line 4"))) << panel().cursorText().toStdString();

    // The picture with the cursor on the second write.
    clickStep(3);
    EXPECT_TRUE(window->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/timeline.png")));

    // On from `done` for a while: the loop's steps join the record.
    runWhile(60, [this] { commands().actPause->trigger(); });
    ASSERT_TRUE(simulator().IsPaused());
    const uint64_t end = record.EndStep();
    ASSERT_GT(end, 1000u);
    EXPECT_EQ(changes(leds), (QStringList{"1:11", "3:22", "5:07"}));
    const QString kept = panel().recordText();
    if (end > record.StepCapacity())
        EXPECT_TRUE(kept.startsWith(QStringLiteral("instructions kept from "))) << kept.toStdString();
    else
        EXPECT_EQ(kept, QStringLiteral("the last 2097152 steps and 1048576 port changes are kept"));

    // Fit shows the whole record; the button halves the steps per pixel,
    // the wheel doubles them again about the mouse, and so does "-".
    TTimelineView& view = *panel().view();
    QTest::mouseClick(panel().fitButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(panel().firstShownStep(), 0);
    EXPECT_NEAR(view.xOfStep(double(end)), view.width() - 8, 2.0);
    const double scale = panel().stepsPerPixel();
    QTest::mouseClick(panel().zoomInButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(panel().stepsPerPixel(), scale / 2);
    const double mouseStep = panel().firstShownStep() + 100 * panel().stepsPerPixel();
    const QPointF at(view.xOfStep(mouseStep), view.rowCentre(0));
    QWheelEvent out(at, view.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                    false);
    QApplication::sendEvent(&view, &out);
    EXPECT_DOUBLE_EQ(panel().stepsPerPixel(), scale);
    EXPECT_NEAR(view.xOfStep(mouseStep), at.x(), 1.0);
    QTest::keyClick(&view, Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(panel().stepsPerPixel(), scale * 2);

    // A reset clears the record: time starts again at 0.
    key(Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(record.EndStep(), 0u);
    EXPECT_TRUE(record.Signals()[0].Changes.empty());
    EXPECT_EQ(panel().cursorStep(), -1);
    key(Qt::Key_F7);
    key(Qt::Key_F7);
    EXPECT_EQ(changes(record.Signals()[0]), (QStringList{"1:11"}));

    // Unticked: the panel goes and the run records nothing, with the plain bus.
    trigger(commands().actTimeline);
    EXPECT_FALSE(panel().isVisible());
    EXPECT_FALSE(bool(simulator().OnStep));
    key(Qt::Key_F7);
    EXPECT_EQ(changes(record.Signals()[0]), (QStringList{"1:11"}));
    EXPECT_EQ(simulator().PC, 3);
    EXPECT_EQ(simulator().InstructionCount, 3);
}

// A delay routine called from a loop, and an interrupt routine of one RETI.
const char* const kDelay =
    "        EINT\n"             // 1  $000
    "main:   CALL delay\n"       // 2  $001
    "        JUMP main\n"        // 3  $002
    "delay:  LOAD s2, 3\n"       // 4  $003
    "spin:   SUB s2, 1\n"        // 5  $004
    "        JUMP NZ, spin\n"    // 6  $005
    "        RET\n"              // 7  $006
    "        ORG $3FF\n"         // 8
    "        RETI ENABLE\n";     // 9  $3FF

class MeasureTest : public SimulationTest {
protected:
    QString stopwatch()
    {
        idle();
        return simulation().StopwatchPanel->text();
    }
    void selectLines(int from, int to)
    {
        editor().setSelection(from - 1, 0, to - 1, int(editor().text(to - 1).size()) - 1);
        idle();
    }
    void measure() { trigger(commands().actMeasure); }
    QString lastLog() { return logLines().isEmpty() ? QString() : logLines().last(); }
};

TEST_F(MeasureTest, ASelectionRunsToItsFirstLineThenMeasuresToItsLast)
{
    openSources({{"delay.psm", kDelay}});
    key(Qt::Key_F12);
    ASSERT_EQ(active()->GetMode(), 1) << logLines().join("\n").toStdString();
    // Lines 4 to 7: from `delay` to its RET. The way there (EINT, CALL) is
    // run first and not measured; then LOAD and three rounds of SUB and
    // JUMP: 7 instructions, 14 clocks, 175 ns at 80 MHz.
    selectLines(4, 7);
    measure();
    EXPECT_EQ(simulator().PC, 6);
    EXPECT_EQ(simulator().InstructionCount, 2 + 7);
    EXPECT_EQ(stopwatch(), QStringLiteral(" Stopwatch: 7 instructions, 14 clocks, 175ns"));
    EXPECT_EQ(lastLog(), QStringLiteral("Measured line 4 to line 7: 7 instructions, 14 clocks, 175ns"));

    // Again from the RET: to the routine's start through the loop (not
    // measured), then the same way.
    selectLines(4, 7);
    measure();
    EXPECT_EQ(lastLog(), QStringLiteral("Measured line 4 to line 7: 7 instructions, 14 clocks, 175ns"));
    EXPECT_EQ(simulator().InstructionCount, 2 + 7 + 3 + 7);
}

TEST_F(MeasureTest, TheCaretAloneMeasuresFromWhereTheProgramStandsAndCountsTheInterrupt)
{
    openSources({{"delay.psm", kDelay}});
    key(Qt::Key_F12);
    ASSERT_EQ(active()->GetMode(), 1) << logLines().join("\n").toStdString();
    caretTo(4);
    key(Qt::Key_F4);
    ASSERT_EQ(simulator().PC, 3);
    // A single interrupt, asked for in the status panel: its latch step and
    // its slot (2 steps, no instruction) and the RETI before the routine's 7
    // instructions: 8 instructions, 10 steps, 20 clocks, 250 ns.
    QCheckBox* edge = simulation().FrameStatus->CheckBoxEdge;
    ASSERT_TRUE(edge->isEnabled());
    QTest::mouseClick(edge, Qt::LeftButton, Qt::NoModifier, QPoint(4, edge->height() / 2));
    idle();
    ASSERT_TRUE(simulator().InterruptEdge());
    caretTo(7);
    measure();
    EXPECT_EQ(simulator().PC, 6);
    EXPECT_EQ(stopwatch(), QStringLiteral(" Stopwatch: 8 instructions, 20 clocks, 250ns"));
    EXPECT_EQ(lastLog(), QStringLiteral("Measured line 4 to line 7: 8 instructions, 20 clocks, 250ns"));
}

TEST_F(MeasureTest, ARunThatStopsShortSaysWhereAndALineWithoutCodeCannotBeMeasured)
{
    openSources({{"delay.psm", kDelay}});
    key(Qt::Key_F12);
    ASSERT_EQ(active()->GetMode(), 1) << logLines().join("\n").toStdString();
    caretTo(8);  // ORG: no instruction
    EXPECT_FALSE(commands().actMeasure->isEnabled());
    caretTo(5);
    key(Qt::Key_F5);  // a breakpoint in the loop
    selectLines(4, 7);
    measure();
    EXPECT_EQ(simulator().PC, 4);
    EXPECT_EQ(lastLog(), QStringLiteral("Measure: the run stopped at line 5 before line 7"));
    // The stopwatch holds what ran: LOAD.
    EXPECT_EQ(stopwatch(), QStringLiteral(" Stopwatch: 1 instruction, 2 clocks, 25ns"));
}

} // namespace
} // namespace tarvik::testing
