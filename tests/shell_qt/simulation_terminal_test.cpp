// The example monitor simulated in the IDE as a user does it: the terminal
// panel talks to it during a run, its segment port is shown as a
// multiplexed display that counts, and the display is kept in the settings
// for the next simulation.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <filesystem>

#include "SimulationFixture.h"
#include "devices/Terminal.h"
#include "settings/SettingsModel.h"
#include "support/Files.h"
#include "views/qt/SegmentView.h"
#include "views/qt/TerminalPanel.h"

namespace tarvik::testing {
namespace {

namespace fs = std::filesystem;

class TerminalInTheIde : public SimulationTest {
protected:
    void start()
    {
        const std::string monitor = slurp(fs::path(TARVIK_SOURCE_DIR) / "examples" / "pbt3_monitor.psm");
        openSources({{"monitor.psm", monitor}});
        key(Qt::Key_F12);
        ASSERT_EQ(active()->GetMode(), 1) << logLines().join("\n").toStdString();
    }
    TTerminalPanel& terminal() { return *simulation().TerminalPanel; }
    // Picks an entry of the display menu of the panel of port `address`.
    void chooseDisplay(int address, const char* action)
    {
        TFrameOutput* panel = simulation().FrameIOPanels->outputPanel(address);
        ASSERT_NE(panel, nullptr);
        std::unique_ptr<QMenu> menu(simulation().FrameIOPanels->displayMenu(address, panel));
        QAction* a = menu->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }
};

TEST_F(TerminalInTheIde, MonitorAnswersTheTerminalWhileTheDisplayCounts)
{
    start();
    ASSERT_TRUE(terminal().isVisible());
    EXPECT_TRUE(simulation().FrameIOPanels->isVisible());
    prompter.textReplies.push_back(QStringLiteral("$11 4"));
    chooseDisplay(0x10, "actShowMultiplexed");
    EXPECT_EQ(readPortDisplay(store, 0x10), "multiplexed $11 4");
    TFrameOutput* segments = simulation().FrameIOPanels->outputPanel(0x10);
    EXPECT_TRUE(segments->Segments->isVisible());

    QString shown, typed;
    std::vector<uint8_t> digits;
    runWhile(150, [&] {
        QTest::keyClicks(terminal().InputLine, "help");
        QTest::keyClick(terminal().InputLine, Qt::Key_Return);
        // Typed on the screen: every letter reaches the program, none is
        // taken by a shortcut of the window.
        QTest::keyClicks(terminal().Screen, "echo abcdefghijklmnopqrstuvwxyz\r");
        QTimer::singleShot(400, window.get(), [&] {
            shown = terminal().transcript();
            digits = segments->Segments->digits();
            window->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/ide_terminal_monitor.png"));
            commands().actPause->trigger();
        });
    });
    EXPECT_EQ(simulator().State, dsPaused);
    EXPECT_TRUE(shown.startsWith("Tarvik monitor\n> help\nhelp ver echo\n> echo abcdefghijklmnopqrstuvwxyz\n"
                                 "abcdefghijklmnopqrstuvwxyz\n> ")) << shown.toStdString();
    // Four digits of the count, each one of the patterns of 0-9, the
    // lowest one at least past 0.
    ASSERT_EQ(digits.size(), 4u);
    const std::vector<uint8_t> patterns = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    for (uint8_t d : digits)
        EXPECT_NE(std::find(patterns.begin(), patterns.end(), d), patterns.end()) << int(d);
    EXPECT_TRUE(digits != std::vector<uint8_t>(4, 0x3F)) << "the display did not count";

    // Leaving and entering the simulation again keeps the display.
    key(Qt::Key_F12);
    EXPECT_FALSE(terminal().isVisible());
    EXPECT_EQ(terminal().terminal(), nullptr);
    key(Qt::Key_F12);
    EXPECT_EQ(simulation().FrameIOPanels->display(0x10).mode, SegmentDisplay::multiplexed);
    EXPECT_TRUE(simulation().FrameIOPanels->outputPanel(0x10)->Segments->isVisible());
    ASSERT_NE(terminal().terminal(), nullptr);
    // Back to LEDs: the setting goes.
    chooseDisplay(0x10, "actShowLeds");
    EXPECT_EQ(readPortDisplay(store, 0x10), "");
    EXPECT_FALSE(simulation().FrameIOPanels->outputPanel(0x10)->Segments->isVisible());
    key(Qt::Key_F12);
}

// The options of the terminal panel are the user's: kept in the settings as
// they change and there again at the next start.
TEST_F(TerminalInTheIde, ItsOptionsAreKeptForTheNextStart)
{
    start();
    EXPECT_FALSE(terminal().LocalEcho->isChecked());
    EXPECT_EQ(terminal().EnterSends->currentIndex(), 0);
    EXPECT_EQ(terminal().Pace->value(), 0);
    QTest::mouseClick(terminal().LocalEcho, Qt::LeftButton);
    terminal().EnterSends->setFocus();
    QTest::keyClick(terminal().EnterSends, Qt::Key_End);  // CR LF
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(terminal().Pace, Qt::Key_Up);
    EXPECT_EQ(readTerminalOptions(store), (TerminalOptions{true, 2, 3}));
    key(Qt::Key_F12);
    window.reset();

    start();
    EXPECT_TRUE(terminal().LocalEcho->isChecked());
    EXPECT_EQ(terminal().EnterSends->currentText(), "CR LF");
    EXPECT_EQ(terminal().Pace->value(), 3);
    ASSERT_NE(terminal().terminal(), nullptr);
    EXPECT_EQ(terminal().terminal()->pace(), 3u) << "the terminal runs at the pace shown";
    // Typed with the echo on: the line shows before the monitor answers it.
    QTest::keyClicks(terminal().InputLine, "ver");
    QTest::keyClick(terminal().InputLine, Qt::Key_Return);
    idle();
    terminal().refresh();
    EXPECT_TRUE(terminal().transcript().contains("ver")) << terminal().transcript().toStdString();
    key(Qt::Key_F12);
}

TEST_F(TerminalInTheIde, OneDigitWithItsOrderAndPolarity)
{
    start();
    chooseDisplay(0x10, "actShowDigit");
    prompter.textReplies.push_back(QStringLiteral("pgfedcba"));
    chooseDisplay(0x10, "actSegmentOrder");
    chooseDisplay(0x10, "actSegmentsLow");
    EXPECT_EQ(readPortDisplay(store, 0x10), "digit low order=pgfedcba");
    prompter.textReplies.push_back(QStringLiteral("abc"));  // refused: the order stays
    chooseDisplay(0x10, "actSegmentOrder");
    ASSERT_FALSE(prompter.calls.empty());
    EXPECT_EQ(prompter.calls.back().kind, "message");
    EXPECT_EQ(readPortDisplay(store, 0x10), "digit low order=pgfedcba");
    simulation().FrameIOPanels->ports().output(0x10)->SetValue(0xF9);  // bits 1 and 2 at 0: g and f
    idle();
    simulation().FrameIOPanels->refresh();
    EXPECT_EQ(simulation().FrameIOPanels->outputPanel(0x10)->Segments->digits(), std::vector<uint8_t>{0x60});
    key(Qt::Key_F12);
}

} // namespace
} // namespace tarvik::testing
