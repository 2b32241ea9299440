// Running a simulated program in the IDE: the step commands and their
// enabling, breakpoints, the status-bar texts, the panels' part in IN, OUT
// and STORE, registers typed while paused, the timer interrupt during a run,
// and closing the window while the program runs.
#include <QCheckBox>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>
#include <filesystem>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>

#include "SimulationFixture.h"
#include "devices/OutputFormat.h"
#include "support/FileSizeLimit.h"
#include "views/qt/DebugSupport.h"
#include "views/qt/Led.h"
#include "views/qt/PanelSupport.h"

namespace tarvik::testing {
namespace {

const char* const kCounter =
    "sw    DSIN $00, \"in.txt\"\n"        // 1
    "leds  DSOUT $80, \"out.txt\"\n"      // 2
    "start: LOAD s0, 0\n"                 // 3
    "loop:  IN s1, sw\n"                  // 4
    "       ADD s0, s1\n"                 // 5
    "       OUT s0, leds\n"               // 6
    "       STORE s0, $05\n"              // 7
    "       CALL delay\n"                 // 8
    "       JUMP loop\n"                  // 9
    "delay: LOAD s2, s2\n"                // 10
    "       RET\n"                        // 11
    "; end\n";                            // 12

class RunTest : public SimulationTest {
protected:
    void start(const char* source = kCounter)
    {
        dir.write("in.txt", "1\n2\n3\n");
        // File names in a source are relative to the current folder.
        if (previousFolder.empty())  // the folder before the first start, for TearDown
            previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        openSources({{"counter.psm", source}});
        key(Qt::Key_F12);
        ASSERT_EQ(active()->GetMode(), 1) << logLines().join("\n").toStdString();
    }
    void TearDown() override
    {
        SimulationTest::TearDown();
        if (!previousFolder.empty())
            std::filesystem::current_path(previousFolder);
    }
    std::filesystem::path previousFolder;

public:
    struct Enabled {
        bool run, stepOne, stepOver, toCursor, pause, toggle, reset, clear, simulate;
        bool operator==(const Enabled&) const = default;
    };
protected:
    Enabled enabled()
    {
        TCommandsDataModule& c = commands();
        return {c.actRun->isEnabled(),         c.actStepOne->isEnabled(),   c.actStepOver->isEnabled(),
                c.actGotoCursor->isEnabled(),  c.actPause->isEnabled(),     c.actSetBreakpoint->isEnabled(),
                c.actReset->isEnabled(),       c.actClearBreakpoints->isEnabled(), c.actSimulate->isEnabled()};
    }
};

void PrintTo(const RunTest::Enabled& e, std::ostream* os)
{
    *os << "run " << e.run << " step " << e.stepOne << " over " << e.stepOver << " cursor " << e.toCursor
        << " pause " << e.pause << " toggle " << e.toggle << " reset " << e.reset << " clear " << e.clear
        << " simulate " << e.simulate;
}

TEST_F(RunTest, WithoutADocumentOnlyTheVariantsAreEnabled)
{
    open();
    idle();
    EXPECT_EQ(enabled(), (Enabled{false, false, false, false, false, false, false, false, false}));
    for (QAction* a : {commands().actPicoblazeI, commands().actPicoblazeII, commands().actPicoblaze3,
                       commands().actPicoblazeC})
        EXPECT_TRUE(a->isEnabled());
}

TEST_F(RunTest, StepsMoveTheCaretAndTheStatusTexts)
{
    start();
    caretTo(1);  // a line without code
    EXPECT_EQ(enabled(), (Enabled{true, true, true, false, false, false, true, false, true}));
    key(Qt::Key_F7);  // LOAD
    key(Qt::Key_F7);  // IN: 1 from the file
    key(Qt::Key_F7);  // ADD
    EXPECT_EQ(active()->GetCaretPos(), QPoint(1, 6));
    EXPECT_EQ(simulator().GetRegister(0), 1);
    EXPECT_EQ(simulation().FrameStatus->registerField(0)->text(), "01");
    EXPECT_EQ(panel(3), " Instructions: 3");
    EXPECT_EQ(panel(4), " Time : 75ns");
    EXPECT_EQ(panel(5), " PC: $003");
    key(Qt::Key_F7);  // OUT
    key(Qt::Key_F7);  // STORE
    key(Qt::Key_F7);  // CALL
    EXPECT_EQ(panel(6), " SP: 1 ( $01 )");
    EXPECT_EQ(panel(7), " Stack: $06");
    EXPECT_EQ(simulation().FrameRAMPanels->storePanel()->cellLabel(5)->text(), "01");
    TFrameOutput* leds = simulation().FrameIOPanels->outputPanel(0x80);
    EXPECT_EQ(leds->OuputValue0->text(), "$01");
    EXPECT_TRUE(leds->LEDs[0]->isLit());

    // Step Over on the CALL line runs the subroutine and stops after it.
    for (int i = 0; i < 7; ++i)  // LOAD s2, RET, JUMP, IN (2), ADD, OUT, STORE
        key(Qt::Key_F7);
    ASSERT_EQ(active()->GetCaretPos().y(), 8);
    key(Qt::Key_F8);
    EXPECT_EQ(active()->GetCaretPos().y(), 9);
    EXPECT_EQ(panel(6), " SP: 0 ( $00 )");
    EXPECT_TRUE(logLines().contains("Program is Started"));
    EXPECT_EQ(logLines().last(), "Program is Paused");
}

// A Picoblaze 6 program with the whole 256-cell scratch pad: what the program
// stores high up is shown, and what the user types there the program fetches.
TEST_F(RunTest, APicoblaze6ScratchPadShowsAndTakesItsHighCells)
{
    store.writeValue(kOptionsKey, "Tarvik", int32_t{5});
    start("        LOAD s1, $5A\n"
          "        STORE s1, $C5\n"
          "        FETCH s2, $F0\n"
          "done:   JUMP done\n");
    ASSERT_EQ(simulator().ScratchPadCells(), 256);
    key(Qt::Key_F7);
    key(Qt::Key_F7);
    TFrameStore* pad = simulation().FrameRAMPanels->storePanel();
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->cellLabel(0xC5)->text(), "5A");
    EXPECT_TRUE(pad->cellLabel(0xC5)->isVisibleTo(window.get()));

    prompter.dialogReplies.push_back([](QDialog& d) {
        auto* edit = d.findChild<QLineEdit*>("ValueEdit");
        edit->clear();
        QTest::keyClicks(edit, "3C");
        QTest::mouseClick(d.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
        return d.result();
    });
    QTest::mouseDClick(pad->cellLabel(0xF0), Qt::LeftButton);
    EXPECT_EQ(pad->cellLabel(0xF0)->text(), "3C");
    key(Qt::Key_F7);  // FETCH s2, $F0
    EXPECT_EQ(simulator().GetRegister(2), 0x3C);
    EXPECT_EQ(simulation().FrameStatus->registerField(2)->text(), "3C");
    // The panels are as high as two block rows and the scroll bar under
    // them; in a window narrower than the pad that scroll bar reaches the
    // last quarter.
    TFrameRAMPanels* panels = simulation().FrameRAMPanels;
    QTest::qWait(50);  // the pending layout passes
    ASSERT_LT(window->width(), pad->width());
    ASSERT_TRUE(panels->horizontalScrollBar()->isVisible());
    EXPECT_EQ(panels->height(), 108 + panels->horizontalScrollBar()->sizeHint().height());
    EXPECT_EQ(window->RAMDockPanel->height(), panels->height());
    panels->horizontalScrollBar()->setValue(panels->horizontalScrollBar()->maximum());
    const QRect shown = QRect(pad->cellLabel(0xFF)->mapTo(panels->viewport(), QPoint()), QSize(16, 16));
    EXPECT_TRUE(panels->viewport()->rect().contains(shown));
    EXPECT_TRUE(window->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/ide_scratch_pad_256.png")));
}

TEST_F(RunTest, TheInstructionPanelHoldsTheLargestCount)
{
    start();
    simulator().InstructionCount = 9999999999998;  // as after hours of running
    key(Qt::Key_F7);
    ASSERT_EQ(panel(3), " Instructions: 9999999999999");
    QLabel* label = window->Panels[3];
    const int text = label->fontMetrics().horizontalAdvance(label->text());
    EXPECT_GE(label->contentsRect().width(), text);
    EXPECT_GE(label->width(), 120);
    // The panels after it keep their order and do not overlap it.
    EXPECT_GE(window->Panels[4]->x(), label->geometry().right());
    EXPECT_TRUE(window->statusBar()->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/ide_instruction_count.png")));
}

TEST_F(RunTest, ToCursorBreakpointsAndReset)
{
    start();
    caretTo(10);
    EXPECT_TRUE(commands().actGotoCursor->isEnabled());
    EXPECT_TRUE(commands().actSetBreakpoint->isEnabled());
    key(Qt::Key_F4);  // runs to the subroutine
    EXPECT_EQ(simulator().PC, 7);
    EXPECT_EQ(active()->GetCaretPos().y(), 10);
    // The gutter shows what the run executed and where it stands.
    TDebugSupportPlugin* marks = TSimulation::DebugMarks(*active());
    EXPECT_EQ(marks->shownGlyph(4), ggExecuted);
    EXPECT_EQ(marks->shownGlyph(8), ggExecuted);
    EXPECT_EQ(marks->shownGlyph(10), ggCurrent);
    EXPECT_EQ(marks->shownGlyph(11), ggCode);

    caretTo(6);
    key(Qt::Key_F5);  // breakpoint on OUT
    EXPECT_TRUE(commands().actClearBreakpoints->isEnabled());
    key(Qt::Key_F9);  // runs to it
    EXPECT_EQ(simulator().PC, 3);
    EXPECT_EQ(simulator().LineFlags(6) & (lfCurrent | lfBreakpoint), lfCurrent | lfBreakpoint);
    key(Qt::Key_F5, Qt::ShiftModifier);  // clear all
    EXPECT_FALSE(simulator().HasBreakpoints());
    EXPECT_FALSE(commands().actClearBreakpoints->isEnabled());

    key(Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(simulator().PC, 0);
    EXPECT_EQ(panel(3), " Instructions: 0");
    EXPECT_EQ(logLines().last(), "Program is Reset");
    // The log of the outputs so far was written at the reset; the input file
    // starts over.
    EXPECT_EQ(slurp(dir.file("out.txt")), "$01\r\n");
    EXPECT_EQ(simulation().FrameIOPanels->inputPanel(0)->InputValue->text(), "$01");
}

// A breakpoint on the use of a macro, and on a REPT line, stops at the first
// word of its expansion; the expanded lines stand under the use.
TEST_F(RunTest, BreakpointsOnMacroUsesStopAtTheirFirstWord)
{
    start("leds   DSOUT $80, \"out.txt\"\n"     // 1
          "show   MACRO v\n"                    // 2
          "       LOAD s0, v\n"                 // 3
          "       OUT s0, leds\n"               // 4
          "       ENDM\n"                       // 5
          "start: LOAD s1, 0\n"                 // 6: $000
          "       show $0F\n"                   // 7: $001, $002
          "       REPT 2, i\n"                  // 8: $003, $004
          "       ADD s1, i + 1\n"              // 9
          "       ENDR\n"                       // 10
          "       JUMP start\n");               // 11: $005
    TDebugSupportPlugin* marks = TSimulation::DebugMarks(*active());
    EXPECT_EQ(marks->shownListing(7), "$001 $0000F");
    EXPECT_EQ(marks->shownExpansion(7), "$001 $0000F +       LOAD s0, $0F\n"
                                        "$002 $2C080 +       OUT s0, leds");
    EXPECT_EQ(marks->shownExpansion(10), "$003 $18101 +       ADD s1, 0 + 1\n"
                                         "$004 $18102 +       ADD s1, 1 + 1");
    EXPECT_EQ(marks->shownExpansion(3), "");
    // A line of the macro's body gets no breakpoint.
    caretTo(3);
    key(Qt::Key_F5);
    EXPECT_FALSE(simulator().HasBreakpoints());
    for (auto [line, pc] : {std::pair{7, 1}, std::pair{8, 3}}) {
        SCOPED_TRACE(line);
        caretTo(line);
        key(Qt::Key_F5);
        key(Qt::Key_F9);
        EXPECT_EQ(simulator().PC, pc);
        EXPECT_EQ(simulator().LineFlags(line) & (lfCurrent | lfBreakpoint), lfCurrent | lfBreakpoint);
        EXPECT_EQ(marks->shownGlyph(line), ggCurrentBreakpoint);
        key(Qt::Key_F5, Qt::ShiftModifier);
    }
    EXPECT_TRUE(window->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/ide_macro_breakpoint.png")));
}

TEST_F(RunTest, AFailedStepLeavesOnlyResetClearAndSimulate)
{
    start("start: LOAD s0, 0\n       RET\n       JUMP start\n");
    caretTo(3);
    key(Qt::Key_F5);
    key(Qt::Key_F7);
    key(Qt::Key_F7);  // RET from an empty stack
    EXPECT_EQ(simulator().State, dsHalted);
    EXPECT_EQ(logLines().last(), " ?Stack underflow");
    EXPECT_EQ(enabled(), (Enabled{false, false, false, false, false, false, true, true, true}));
    key(Qt::Key_F2, Qt::ControlModifier);
    EXPECT_TRUE(commands().actRun->isEnabled());
}

// With "ChipRules" set the next simulation runs by the chip's rules: the RET
// from an empty stack goes on at address 1, and the status bar says so.
// Cleared, the next one stops again; the panel is gone in the editor.
TEST_F(RunTest, TheChipRulesSettingChoosesTheRulesOfTheNextSimulation)
{
    writeChipRules(store, true);
    start("start: LOAD s0, 0\n       ADD s1, 1\n       RET\n       JUMP start\n");
    QLabel* panel = window->findChild<QLabel*>(QStringLiteral("PanelChipRules"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->text(), QStringLiteral("Chip rules"));
    for (int i = 0; i < 5; ++i)
        key(Qt::Key_F7);
    EXPECT_EQ(simulator().State, dsPaused);
    EXPECT_EQ(simulator().PC, 1);
    EXPECT_EQ(simulator().Registers[1], 2);

    key(Qt::Key_F12);  // back to editing
    EXPECT_FALSE(panel->isVisible());
    writeChipRules(store, false);
    key(Qt::Key_F12);
    EXPECT_FALSE(panel->isVisible());
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_F7);
    EXPECT_EQ(simulator().State, dsHalted);
    EXPECT_EQ(logLines().last(), " ?Stack underflow");
}

// "Defines" of Options are defined before the first line of the next
// simulation's assembly; an entry that does not read is logged and left out.
TEST_F(RunTest, TheDefinesSettingDecidesConditionalAssembly)
{
    writeDefines(store, "FAST=3 9bad");
    start("       IF FAST\nstart: LOAD s0, FAST\n       ELSE\nstart: LOAD s0, 9\n       ENDIF\n       JUMP start\n");
    key(Qt::Key_F7);
    EXPECT_EQ(simulator().Registers[0], 3);
    EXPECT_TRUE(logLines().contains(QStringLiteral("Defines: '9bad' is no NAME=VALUE and is left out")));

    key(Qt::Key_F12);  // back to editing
    writeDefines(store, "FAST=0");
    key(Qt::Key_F12);
    key(Qt::Key_F7);
    EXPECT_EQ(simulator().Registers[0], 9);
}

// A run warning: a log line with the line number and a squiggle under the
// line, once per place; the next simulation starts without marks and warns
// again.
TEST_F(RunTest, ARunWarningIsLoggedOnceWithItsLineAndUnderlined)
{
    start("start: CALL sub2\n       JUMP start\nsub2:  RETI DISABLE\n");
    const QString warning = QStringLiteral("Warning: line 3: RETI ends a CALLed routine (the chip runs the CALL again)");
    auto underlined = [this](int line) {
        const long position = editor().positionFromLineIndex(line - 1, 7);
        return editor().SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, TSimulation::kWarningIndicator,
                                      position) != 0;
    };
    for (int i = 0; i < 6; ++i)
        key(Qt::Key_F7);
    EXPECT_EQ(simulator().State, dsPaused);
    EXPECT_EQ(logLines().count(warning), 1) << logLines().join("\n").toStdString();
    EXPECT_TRUE(underlined(3));
    EXPECT_FALSE(underlined(1));
    EXPECT_FALSE(underlined(2));

    key(Qt::Key_F12);
    key(Qt::Key_F12);
    EXPECT_FALSE(underlined(3));
    key(Qt::Key_F7);
    key(Qt::Key_F7);
    EXPECT_EQ(logLines().count(warning), 2);
    EXPECT_TRUE(underlined(3));
}

TEST_F(RunTest, AnUndeclaredPortStopsTheStepAndTheLogSaysWhichAndWhere)
{
    const struct {
        const char* source;
        std::string message;
    } rows[] = {
        {"       LOAD s0, 1\n       OUT s0, $04\n", "Attempt to write to non-mapped output at: $004; Program Counter: $01"},
        {"       LOAD s0, 1\n       IN s1, $A5\n", "Attempt to read from non-mapped input at: $0A5; Program Counter: $01"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        window.reset();  // each row in a window of its own
        start(row.source);
        key(Qt::Key_F7);
        key(Qt::Key_F7);
        EXPECT_EQ(simulator().State, dsHalted);
        const QStringList lines = logLines();
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines.mid(lines.size() - 3),
                  (QStringList{QString::fromStdString(row.message), "Program is Reset", "?IO not mapped"}));
    }
}

TEST_F(RunTest, ARegisterTypedWhilePausedTakesEffect)
{
    start();
    QLineEdit* r3 = simulation().FrameStatus->registerField(3);
    r3->setFocus();
    r3->selectAll();
    QTest::keyClicks(r3, "1F");
    key(Qt::Key_F7);  // LOAD s0 leaves s3
    EXPECT_EQ(simulator().GetRegister(3), 0x1F);
    EXPECT_EQ(r3->text(), "1F");
}

TEST_F(RunTest, DuringARunOnlyPauseResetAndLeavingWork)
{
    start();
    Enabled during{};
    int instructions = 0;
    runWhile(80, [&] {
        window->UpdateActions();
        during = enabled();
        instructions = simulator().InstructionCount;
        commands().actPause->trigger();
    });
    EXPECT_EQ(during, (Enabled{false, false, false, false, true, false, true, false, true}));
    EXPECT_GT(instructions, 1000);
    EXPECT_EQ(simulator().State, dsPaused);
    EXPECT_EQ(logLines().last(), "Program is Paused");
    EXPECT_FALSE(active()->GetModified());
    // IN read the three file values, then the last one stays.
    EXPECT_EQ(simulation().FrameIOPanels->inputPanel(0)->InputValue->text(), "$03");
    // The caret is on the line of the program counter, which holds code.
    EXPECT_EQ(enabled(), (Enabled{true, true, true, true, false, true, true, false, true}));

    runWhile(60, [&] { commands().actReset->trigger(); });
    EXPECT_EQ(simulator().State, dsPaused);
    EXPECT_EQ(simulator().PC, 0);

    runWhile(60, [&] { commands().actSimulate->trigger(); });
    EXPECT_EQ(active()->GetMode(), 0);
    EXPECT_FALSE(simulator().IsActive());
    EXPECT_FALSE(simulation().FrameIOPanels->isVisible());
}

// A log long enough to be formatted and written in the background while the
// run goes on: at the reset every line is in the file, in order.
TEST_F(RunTest, ALongLogIsWrittenWholeAtTheReset)
{
    start("leds  DSOUT $80, \"out.txt\"\n"  // 1
          "start: LOAD s0, 0\n"               // 2
          "       LOAD s1, 0\n"               // 3
          "       LOAD s2, 0\n"               // 4
          "       LOAD s3, $F6\n"             // 5: carry out after 10 * 65536 rounds
          "loop:  OUT s0, leds\n"             // 6
          "       ADD s0, 1\n"                // 7
          "       ADD s1, 1\n"                // 8
          "       ADDC s2, 0\n"               // 9
          "       ADDC s3, 0\n"               // 10
          "       JUMP NC, loop\n"            // 11
          "done:  JUMP done\n");              // 12
    caretTo(12);
    key(Qt::Key_F5);
    key(Qt::Key_F9);
    ASSERT_EQ(simulator().State, dsPaused);
    ASSERT_EQ(simulator().PC, 10);
    key(Qt::Key_F2, Qt::ControlModifier);

    constexpr int kWrites = 10 * 65536;
    std::string expected;
    expected.reserve(size_t(kWrites) * 5);
    for (int i = 0; i < kWrites; ++i)
        expected += hexByte(i & 0xFF) + "\r\n";
    const std::string log = slurp(dir.file("out.txt"));
    ASSERT_EQ(log.size(), expected.size());
    EXPECT_TRUE(log == expected) << "first difference at byte "
                                 << std::mismatch(log.begin(), log.end(), expected.begin()).first - log.begin();
}

// A log that cannot be written during a run (the file may not grow past a
// limit, as on a full disk): the run stops by itself with the failure in
// the log once, nothing of the log stays in memory, the old file stays, and
// a second run and the reset report nothing more.
TEST_F(RunTest, ALogThatCannotBeWrittenStopsTheRunOnce)
{
    dir.write("out.txt", "old\r\n");
    start("leds  DSOUT $80, \"out.txt\"\n"
          "loop:  OUT s0, leds\n"
          "       ADD s0, 1\n"
          "       JUMP loop\n");
    const int logBefore = logLines().size();
    FileSizeLimit limit(1 << 20);
    ASSERT_TRUE(limit.ok());
    bool pausedByTest = false;
    runWhile(3000, [&] {
        pausedByTest = true;
        commands().actPause->trigger();
    });
    EXPECT_FALSE(pausedByTest) << "the run went on after the failure";
    EXPECT_EQ(simulator().State, dsPaused);
    const QString failure = "Failure: Cannot write file \"" + QString::fromStdString(dir.file("out.txt")) +
                            "\". File too large";
    EXPECT_EQ(logLines().mid(logBefore).filter("Failure:"), QStringList{failure});
    limit.lift();
    key(Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(logLines().mid(logBefore).filter("Failure:"), QStringList{failure});
    EXPECT_EQ(slurp(dir.file("out.txt")), "old\r\n");
    EXPECT_EQ(dir.entryCount(), 3u);  // counter.psm, in.txt, out.txt: no temporary file
}

TEST_F(RunTest, TheTimerRaisesInterruptsDuringARun)
{
    start("count DSOUT $01\n"
          "start: LOAD s0, 0\n"
          "       EINT\n"
          "loop:  JUMP loop\n"
          "isr:   ADD s0, 1\n"
          "       OUT s0, count\n"
          "       RETI ENABLE\n"
          "       ORG $3FF\n"
          "       JUMP isr\n");
    TFrameStatus* status = simulation().FrameStatus;
    status->TimerUpDown->setValue(1);
    QTest::mouseClick(status->CheckBox1, Qt::LeftButton, {}, QPoint(7, status->CheckBox1->height() / 2));
    ASSERT_TRUE(status->actTimer->isChecked());
    runWhile(300, [&] { commands().actPause->trigger(); });
    // An event every other idle tick of about 20 ms: several in 300 ms.
    EXPECT_GE(simulator().GetRegister(0), 2);
    EXPECT_EQ(simulation().FrameIOPanels->outputPanel(1)->port().value(), simulator().GetRegister(0));
}

TEST_F(RunTest, PauseTakesEffectSoonAfterItIsGiven)
{
    // A Pause posted to the window from another thread while the program
    // runs is handled within a tenth of a second of being posted: the run
    // gives the window its events every slice. Measured between the two
    // moments, five times, by the median, so that a busy machine that holds
    // up one of them does not decide.
    start("loop: ADD s0, 1\n"
          "      JUMP loop\n");
    using Clock = std::chrono::steady_clock;
    std::vector<double> latencies;
    for (int round = 0; round < 5; ++round) {
        std::atomic<Clock::rep> posted{0};
        Clock::time_point handled{};
        bool handledWhileRunning = false;
        std::thread poster([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            posted = Clock::now().time_since_epoch().count();
            QMetaObject::invokeMethod(
                window.get(),
                [&] {
                    handled = Clock::now();
                    handledWhileRunning = simulator().IsRunning();
                    commands().actPause->trigger();
                },
                Qt::QueuedConnection);
        });
        const int32_t before = simulator().InstructionCount;
        key(Qt::Key_F9);
        poster.join();
        ASSERT_TRUE(handledWhileRunning);
        EXPECT_EQ(simulator().State, dsPaused);
        EXPECT_GT(simulator().InstructionCount - before, 1000);
        latencies.push_back(std::chrono::duration<double, std::milli>(
                                handled - Clock::time_point(Clock::duration(posted.load())))
                                .count());
    }
    std::sort(latencies.begin(), latencies.end());
    EXPECT_LE(latencies[2], 100.0) << "latencies in ms: " << ::testing::PrintToString(latencies);
}

TEST_F(RunTest, ClosingTheWindowDuringARunEndsIt)
{
    start();
    runWhile(60, [&] { window->close(); });
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(factory().Documents.empty());
    window.reset();
}

} // namespace
} // namespace tarvik::testing
