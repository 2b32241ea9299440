// The timeline panel and Run to Here and Measure, as a user works them: the
// port values of a small program at their hand-computed times, a click on the
// waves that moves the caret to the instruction of that moment, zoom by the
// buttons, the wheel and the keys; the stopwatch over a delay routine with
// and without an interrupt.
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

#include "SimulationFixture.h"
#include "support/DelayProgram.h"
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

    // Two steps back take the read and the last write away; forward again
    // they come back at their steps.
    trigger(commands().actStepBack);
    trigger(commands().actStepBack);
    ASSERT_EQ(simulator().PC, 4);
    EXPECT_EQ(record.EndStep(), 4u);
    EXPECT_EQ(changes(leds), (QStringList{"1:11", "3:22"}));
    EXPECT_TRUE(keys.Changes.empty());
    key(Qt::Key_F7);
    key(Qt::Key_F7);
    EXPECT_EQ(record.EndStep(), 6u);
    EXPECT_EQ(changes(leds), (QStringList{"1:11", "3:22", "5:07"}));
    EXPECT_EQ(changes(keys), (QStringList{"4:07"}));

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

    // Ticked again, back to editing: the panel goes with the simulation.
    trigger(commands().actTimeline);
    EXPECT_TRUE(panel().isVisible());
    EXPECT_TRUE(bool(simulator().OnStep));
    key(Qt::Key_F12);
    EXPECT_FALSE(panel().isVisible());
    EXPECT_FALSE(bool(simulator().OnStep));
}

using testing::kDelayProgram;

TEST_F(TimelineTest, CountsAndTheTimelineRecordTheSameRunSideBySide)
{
    dir.write("keys.txt", "7\n9\n");
    openSources({{"delay.psm", kDelayProgram}});
    window->resize(1200, 860);
    trigger(commands().actCountRuns);
    trigger(commands().actTimeline);
    key(Qt::Key_F12);
    ASSERT_EQ(active()->GetMode(), 1) << logLines().join("\n").toStdString();
    caretTo(6);
    key(Qt::Key_F5);  // a breakpoint on the OUT
    // A round: CALL, the delay's 8 instructions, IN, OUT, JUMP: 12 steps.
    // The first IN is step 10 and its OUT step 11; the next ones 12 later.
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_F9);
    ASSERT_EQ(simulator().PC, 3);
    const TTimelineRecord& record = *simulation().Timeline();
    EXPECT_EQ(record.EndStep(), 35u);
    EXPECT_EQ(changes(record.Signals()[0]), (QStringList{"11:07", "23:09"}));
    EXPECT_EQ(changes(record.Signals()[1]), (QStringList{"10:07", "22:09"}));
    // Counted alongside: the loop of the delay ran three rounds a call.
    ASSERT_NE(simulator().Coverage, nullptr);
    EXPECT_EQ(simulator().Coverage->Runs[6], 9u);
    EXPECT_EQ(simulator().Coverage->Runs[2], 3u);
    auto* profile = window->findChild<QTreeWidget*>(QStringLiteral("ProfileList"));
    ASSERT_NE(profile, nullptr);
    EXPECT_TRUE(profile->isVisible());
    EXPECT_TRUE(panel().isVisible());
    ASSERT_GT(profile->topLevelItemCount(), 0);
    EXPECT_EQ(profile->topLevelItem(0)->text(0), QStringLiteral("SPIN"));

    // The cursor on the second write: 575 ns, the OUT's line.
    clickStep(23);
    EXPECT_EQ(caretLine(), 6);
    EXPECT_TRUE(panel().cursorText().startsWith(QStringLiteral("575ns  step 23  $003  line 6"))) << panel().cursorText().toStdString();
    EXPECT_TRUE(window->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/run_records.png")));
}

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
    dir.write("keys.txt", "7\n9\n");
    openSources({{"delay.psm", kDelayProgram}});
    key(Qt::Key_F12);
    ASSERT_EQ(active()->GetMode(), 1) << logLines().join("\n").toStdString();
    // Lines 8 to 11: from `delay` to its RET. The way there (EINT, CALL) is
    // run first and not measured; then LOAD and three rounds of SUB and
    // JUMP: 7 instructions, 14 clocks, 175 ns at 80 MHz.
    selectLines(8, 11);
    measure();
    EXPECT_EQ(simulator().PC, 8);
    EXPECT_EQ(simulator().InstructionCount, 2 + 7);
    EXPECT_EQ(stopwatch(), QStringLiteral(" Stopwatch: 7 instructions, 14 clocks, 175ns"));
    EXPECT_EQ(lastLog(), QStringLiteral("Measured line 8 to line 11: 7 instructions, 14 clocks, 175ns"));
    // Wide enough for the stopwatch in the status bar.
    window->resize(1400, 700);
    idle();
    EXPECT_TRUE(simulation().StopwatchPanel->isVisible());
    EXPECT_TRUE(window->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/measure.png")));

    // Again from the RET: to the routine's start through the main loop (RET,
    // IN, OUT, JUMP, CALL: not measured), then the same way.
    selectLines(8, 11);
    measure();
    EXPECT_EQ(lastLog(), QStringLiteral("Measured line 8 to line 11: 7 instructions, 14 clocks, 175ns"));
    EXPECT_EQ(simulator().InstructionCount, 2 + 7 + 5 + 7);

    // A selection that ends at the start of line 11 leaves the RET out: the
    // way ends at the JUMP of line 10, after LOAD and SUB.
    editor().setSelection(7, 0, 10, 0);
    idle();
    measure();
    EXPECT_EQ(simulator().PC, 7);
    EXPECT_EQ(lastLog(), QStringLiteral("Measured line 8 to line 10: 2 instructions, 4 clocks, 50ns"));
}

TEST_F(MeasureTest, TheCaretAloneMeasuresFromWhereTheProgramStandsAndCountsTheInterrupt)
{
    dir.write("keys.txt", "7\n9\n");
    openSources({{"delay.psm", kDelayProgram}});
    key(Qt::Key_F12);
    ASSERT_EQ(active()->GetMode(), 1) << logLines().join("\n").toStdString();
    caretTo(8);
    key(Qt::Key_F4);
    ASSERT_EQ(simulator().PC, 5);
    // A single interrupt, asked for in the status panel: its latch step and
    // its slot (2 steps, no instruction) and the RETI before the routine's 7
    // instructions: 8 instructions, 10 steps, 20 clocks, 250 ns.
    QCheckBox* edge = simulation().FrameStatus->CheckBoxEdge;
    ASSERT_TRUE(edge->isEnabled());
    QTest::mouseClick(edge, Qt::LeftButton, Qt::NoModifier, QPoint(4, edge->height() / 2));
    idle();
    ASSERT_TRUE(simulator().InterruptEdge());
    caretTo(11);
    measure();
    EXPECT_EQ(simulator().PC, 8);
    EXPECT_EQ(stopwatch(), QStringLiteral(" Stopwatch: 8 instructions, 20 clocks, 250ns"));
    EXPECT_EQ(lastLog(), QStringLiteral("Measured line 8 to line 11: 8 instructions, 20 clocks, 250ns"));
}

TEST_F(MeasureTest, ARunThatStopsShortSaysWhereAndALineWithoutCodeCannotBeMeasured)
{
    dir.write("keys.txt", "7\n9\n");
    openSources({{"delay.psm", kDelayProgram}});
    key(Qt::Key_F12);
    ASSERT_EQ(active()->GetMode(), 1) << logLines().join("\n").toStdString();
    caretTo(12);  // ORG: no instruction
    EXPECT_FALSE(commands().actMeasure->isEnabled());
    caretTo(9);
    key(Qt::Key_F5);  // a breakpoint in the loop
    selectLines(8, 11);
    measure();
    EXPECT_EQ(simulator().PC, 6);
    EXPECT_EQ(lastLog(), QStringLiteral("Measure: the run stopped at line 9 before line 11"));
    // The stopwatch holds what ran: LOAD.
    EXPECT_EQ(stopwatch(), QStringLiteral(" Stopwatch: 1 instruction, 2 clocks, 25ns"));
}

} // namespace
} // namespace tarvik::testing
