// Step Back and Run Back in the IDE: the panels, the status texts and the
// log of the step reached; stepping forward again along the same history;
// an edit that drops the future; the setting of the history's memory and
// the status bar's note when it drops old steps.
#include <QLineEdit>
#include <filesystem>

#include "SimulationFixture.h"
#include "settings/SettingsModel.h"
#include "simulator/History.h"
#include "views/qt/SegmentView.h"
#include "views/qt/TerminalPanel.h"
#include "support/DelayProgram.h"
#include "support/ScratchDir.h"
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
    "       JUMP loop\n";                 // 8

class StepBackTest : public SimulationTest {
protected:
    void start()
    {
        dir.write("in.txt", "1\n2\n3\n4\n5\n6\n7\n8\n9\n");
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        openSources({{"counter.psm", kCounter}});
        key(Qt::Key_F12);
        ASSERT_EQ(active()->GetMode(), 1) << logLines().join("\n").toStdString();
        ASSERT_NE(simulation().History(), nullptr);
    }
    void TearDown() override
    {
        SimulationTest::TearDown();
        if (!previousFolder.empty())
            std::filesystem::current_path(previousFolder);
    }
    // What the user sees of the state: caret, status texts, registers, the
    // port panels and the scratch-pad cell the program stores to.
    QStringList view()
    {
        QStringList seen{QString::number(active()->GetCaretPos().y()), panel(3), panel(5), panel(6)};
        for (int r = 0; r < 3; ++r)
            seen << simulation().FrameStatus->registerField(r)->text();
        seen << simulation().FrameIOPanels->outputPanel(0x80)->OuputValue0->text();
        seen << simulation().FrameRAMPanels->storePanel()->cellLabel(5)->text();
        return seen;
    }
    std::filesystem::path previousFolder;
};

TEST_F(StepBackTest, BackAndForwardAgainShowEachStepAsItWas)
{
    start();
    TCommandsDataModule& c = commands();
    EXPECT_FALSE(c.actStepBack->isEnabled());  // nothing to go back to
    EXPECT_FALSE(c.actRunBack->isEnabled());
    constexpr int k = 14;
    std::vector<QStringList> seen{view()};
    for (int i = 0; i < k; ++i) {
        key(Qt::Key_F7);
        seen.push_back(view());
    }
    ASSERT_NE(seen[k], seen[k - 5]);
    EXPECT_TRUE(c.actStepBack->isEnabled());
    for (int i = k - 1; i >= 0; --i) {
        key(Qt::Key_F7, Qt::ShiftModifier);
        ASSERT_EQ(view(), seen[size_t(i)]) << "back to step " << i;
    }
    EXPECT_FALSE(c.actStepBack->isEnabled());
    for (int i = 1; i <= k; ++i) {
        trigger(c.actStepOne);
        ASSERT_EQ(view(), seen[size_t(i)]) << "forward again to step " << i;
    }
    // The log holds what the program wrote up to the step reached: in 9
    // steps two OUTs ran ("$01", "$03").
    for (int i = 0; i < k - 9; ++i)
        trigger(c.actStepBack);
    EXPECT_EQ(view(), seen[9]);
    trigger(c.actReset);
    EXPECT_EQ(slurp(dir.file("out.txt")), "$01\r\n$03\r\n");
}

TEST_F(StepBackTest, RunBackStopsAtTheBreakpointBeforeAndThenAtTheStart)
{
    start();
    caretTo(6);
    key(Qt::Key_F5);  // a breakpoint on OUT
    key(Qt::Key_F9);
    const QStringList first = view();
    ASSERT_EQ(active()->GetCaretPos().y(), 6);
    key(Qt::Key_F9);
    key(Qt::Key_F9);
    ASSERT_EQ(simulator().GetRegister(0), 1 + 2 + 3);
    key(Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_EQ(active()->GetCaretPos().y(), 6);
    EXPECT_EQ(simulator().GetRegister(0), 1 + 2);
    trigger(commands().actRunBack);
    EXPECT_EQ(view(), first);
    trigger(commands().actRunBack);
    EXPECT_EQ(active()->GetCaretPos().y(), 3);
    EXPECT_EQ(panel(3), " Instructions: 0");
    // Forward again: the breakpoints stop the run as before.
    key(Qt::Key_F9);
    EXPECT_EQ(view(), first);
}

TEST_F(StepBackTest, ARegisterTypedInThePastDropsTheFuture)
{
    start();
    for (int i = 0; i < 11; ++i)
        key(Qt::Key_F7);
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_F7, Qt::ShiftModifier);
    // At step 8 (before the second OUT) s0 is 3; the user makes it $40.
    ASSERT_EQ(simulator().GetRegister(0), 3);
    QLineEdit* r0 = simulation().FrameStatus->registerField(0);
    r0->setFocus();
    r0->selectAll();
    QTest::keyClicks(r0, "40");
    key(Qt::Key_F7);  // OUT s0
    EXPECT_EQ(simulation().FrameIOPanels->outputPanel(0x80)->OuputValue0->text(), "$40");
    EXPECT_EQ(simulation().History()->Newest(), 9);
    const QStringList afterEdit = view();
    key(Qt::Key_F7);
    key(Qt::Key_F7, Qt::ShiftModifier);
    EXPECT_EQ(view(), afterEdit);
    key(Qt::Key_F7, Qt::ShiftModifier);
    EXPECT_EQ(r0->text(), "40");  // the state the edit made, at the step it was made
}

TEST_F(StepBackTest, TheSettingSizesTheHistoryAndTheStatusBarTellsWhenItDropsSteps)
{
    store.writeValue(kOptionsKey, "HistoryMB", int32_t{0});
    dir.write("in.txt", "1\n");
    previousFolder = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    openSources({{"counter.psm", kCounter}});
    key(Qt::Key_F12);
    EXPECT_EQ(simulation().History(), nullptr);
    key(Qt::Key_F7);
    EXPECT_FALSE(commands().actStepBack->isEnabled());
    key(Qt::Key_F12);

    store.writeValue(kOptionsKey, "HistoryMB", int32_t{3});
    key(Qt::Key_F12);
    ASSERT_NE(simulation().History(), nullptr);
    EXPECT_EQ(simulation().History()->MemoryLimit(), size_t{3} << 20);
    EXPECT_FALSE(simulation().HistoryPanel->isVisible());
    // A limit that a few checkpoints fill: each register typed between
    // two steps is one.
    simulation().History()->SetMemoryLimit(10240);
    QLineEdit* r3 = simulation().FrameStatus->registerField(3);
    for (const char* typed : {"11", "22", "33", "44", "55"}) {
        r3->setFocus();
        r3->selectAll();
        QTest::keyClicks(r3, typed);
        key(Qt::Key_F7);
    }
    EXPECT_TRUE(simulation().History()->Dropped());
    EXPECT_TRUE(simulation().HistoryPanel->isVisible());
    EXPECT_EQ(simulation().HistoryPanel->text(), "History: 10 KB, older steps dropped");
    // Back as far as what is kept, and no further.
    while (commands().actStepBack->isEnabled())
        trigger(commands().actStepBack);
    EXPECT_EQ(simulator().InstructionCount, simulation().History()->Oldest());
    EXPECT_GT(simulator().InstructionCount, 0);
    EXPECT_TRUE(window->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/step_back_limit.png")));
    // A reset starts a new history.
    trigger(commands().actReset);
    idle();
    EXPECT_FALSE(simulation().HistoryPanel->isVisible());
}

// A program that sends a letter to its terminal at every turn and shows the
// letter's bits on one digit after another of a multiplexed display.
const char* const kSender =
    "uart   DSTERM $01, $01, $02\n"  // 1
    "seg    DSOUT $10\n"             // 2
    "dig    DSOUT $11\n"             // 3
    "start: LOAD s0, $40\n"          // 4
    "       LOAD s2, 1\n"            // 5
    "loop:  ADD s0, 1\n"             // 6
    "       OUT s0, $01\n"           // 7
    "       OUT s0, $10\n"           // 8
    "       OUT s2, $11\n"           // 9
    "       RL s2\n"                 // 10
    "       JUMP loop\n";            // 11

TEST_F(StepBackTest, TheTerminalAndTheDisplayShowTheStepReached)
{
    writePortDisplay(store, 0x10, "multiplexed $11 4");
    openSources({{"sender.psm", kSender}});
    key(Qt::Key_F12);
    ASSERT_EQ(active()->GetMode(), 1) << logLines().join("\n").toStdString();
    ASSERT_NE(simulation().History(), nullptr);
    TTerminalPanel& terminal = *simulation().TerminalPanel;
    TSegmentView& display = *simulation().FrameIOPanels->outputPanel(0x10)->Segments;
    ASSERT_TRUE(display.isVisible());
    auto view = [&] {
        std::vector<uint8_t> digits = display.digits();
        return std::pair{terminal.transcript(), digits};
    };
    // The plain run, step by step: two steps, nine turns of six and the
    // first four of the tenth. A digit takes the letter of its turn and the
    // next one's (still selected when the segments change); the ninth and
    // tenth turns latch digits 0 and 1 again.
    constexpr int k = 60;
    std::vector<std::pair<QString, std::vector<uint8_t>>> seen{view()};
    for (int i = 0; i < k; ++i) {
        trigger(commands().actStepOne);
        seen.push_back(view());
    }
    ASSERT_EQ(seen[k].first, "ABCDEFGHIJ");
    ASSERT_EQ(seen[k].second, (std::vector<uint8_t>{0x4A, 0x4A, 0x44, 0x45}));  // digit 0 first
    ASSERT_EQ(seen[20].second, (std::vector<uint8_t>{0x42, 0x43, 0x43, 0x00}));
    // Back to each step, then forward again from the middle.
    for (int i = k - 1; i >= k / 2; --i) {
        trigger(commands().actStepBack);
        ASSERT_EQ(view(), seen[size_t(i)]) << "back to step " << i;
    }
    for (int i = k / 2 + 1; i <= k; ++i) {
        trigger(commands().actStepOne);
        ASSERT_EQ(view(), seen[size_t(i)]) << "forward again to step " << i;
    }
    // Run Back to the start, then a run to a breakpoint re-sends the letters
    // once each.
    trigger(commands().actRunBack);
    EXPECT_EQ(view(), seen[0]);
    caretTo(10);
    key(Qt::Key_F5);
    for (int turn = 1; turn <= 3; ++turn)
        key(Qt::Key_F9);
    EXPECT_EQ(view(), seen[3 * 6]);
    trigger(commands().actStepBack);
    trigger(commands().actStepBack);
    trigger(commands().actStepBack);
    EXPECT_EQ(view(), seen[3 * 6 - 3]);
    key(Qt::Key_F9);
    EXPECT_EQ(view(), seen[3 * 6]);
    EXPECT_TRUE(window->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/step_back_terminal.png")));
}

// The program of the run-records page, for its picture: run twice to the
// breakpoint on OUT, Run Back to the first stop, one Step Back.
TEST_F(StepBackTest, ThePictureOfTheGuide)
{
    dir.write("keys.txt", "7\n9\n");
    previousFolder = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    openSources({{"delay.psm", testing::kDelayProgram}});
    key(Qt::Key_F12);
    ASSERT_EQ(active()->GetMode(), 1) << logLines().join("\n").toStdString();
    window->resize(1200, 860);
    caretTo(6);
    key(Qt::Key_F5);
    key(Qt::Key_F9);
    key(Qt::Key_F9);
    EXPECT_EQ(simulation().FrameIOPanels->outputPanel(0x01)->OuputValue0->text(), "$07");
    key(Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_EQ(active()->GetCaretPos().y(), 6);
    EXPECT_EQ(simulator().GetRegister(1), 7);
    EXPECT_EQ(simulation().FrameIOPanels->outputPanel(0x01)->OuputValue0->text(), "$00");
    key(Qt::Key_F7, Qt::ShiftModifier);
    EXPECT_EQ(active()->GetCaretPos().y(), 5);
    EXPECT_EQ(panel(3), " Instructions: 10");
    idle();
    EXPECT_TRUE(window->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/step_back.png")));
}

} // namespace
} // namespace tarvik::testing
