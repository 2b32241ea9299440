// The stopwatch of the status bar: instructions, clocks (two a step, the
// interrupt's slots too) and time since it was zeroed, by a click on it or
// Ctrl+F7, and by a reset of the program. Count Runs: the run counts beside
// the listing.
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

#include <Qsci/qsciscintilla.h>

#include "SimulationFixture.h"
#include "shell/qt/CommandsDataModule.h"

namespace tarvik::testing {
namespace {

// A delay loop, then an interrupt routine of one RETI.
const char* const kDelay =
    "        EINT\n"             // 1  $000
    "        LOAD s2, 3\n"       // 2  $001
    "spin:   SUB s2, 1\n"        // 3  $002
    "        JUMP NZ, spin\n"    // 4  $003
    "done:   JUMP done\n"        // 5  $004
    "        ORG $3FF\n"         // 6
    "        RETI ENABLE\n";     // 7  $3FF

class StopwatchTest : public SimulationTest {
protected:
    QLabel* stopwatch() { return window->findChild<QLabel*>(QStringLiteral("PanelStopwatch")); }
    QString shown()
    {
        idle();
        return stopwatch() ? stopwatch()->text() : QStringLiteral("<no stopwatch>");
    }
    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
            key(Qt::Key_F7);
    }
};

TEST_F(StopwatchTest, CountsTheDelayLoopAndItsInterruptSinceZeroed)
{
    openSources({{"delay.psm", kDelay}});
    ASSERT_NE(stopwatch(), nullptr);
    EXPECT_FALSE(stopwatch()->isVisible());  // only while simulating
    key(Qt::Key_F12);
    ASSERT_EQ(active()->GetMode(), 1) << logLines().join("\n").toStdString();
    EXPECT_TRUE(stopwatch()->isVisible());
    EXPECT_EQ(shown(), " Stopwatch: 0 instructions, 0 clocks, 0ns");

    steps(1);  // EINT
    EXPECT_EQ(shown(), " Stopwatch: 1 instruction, 2 clocks, 25ns");
    QTest::mouseClick(stopwatch(), Qt::LeftButton);
    EXPECT_EQ(shown(), " Stopwatch: 0 instructions, 0 clocks, 0ns");

    // LOAD and three rounds of SUB and JUMP: 7 instructions, 14 clocks at
    // 80 MHz, 175 ns.
    steps(7);
    EXPECT_EQ(simulator().PC, 4);
    EXPECT_EQ(shown(), " Stopwatch: 7 instructions, 14 clocks, 175ns");

    // Zeroed by the key; a request then takes its latch step and its slot
    // before the routine's RETI: three steps, one instruction.
    key(Qt::Key_F7, Qt::ControlModifier);
    EXPECT_EQ(shown(), " Stopwatch: 0 instructions, 0 clocks, 0ns");
    simulator().SetInterruptEdge(true);
    steps(2);
    EXPECT_EQ(simulator().PC, 0x3FF);
    EXPECT_EQ(shown(), " Stopwatch: 0 instructions, 4 clocks, 50ns");
    steps(1);
    EXPECT_EQ(simulator().PC, 4);
    EXPECT_EQ(shown(), " Stopwatch: 1 instruction, 6 clocks, 75ns");

    // A reset of the program zeroes it too.
    steps(2);
    key(Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(shown(), " Stopwatch: 0 instructions, 0 clocks, 0ns");
    steps(2);
    EXPECT_EQ(shown(), " Stopwatch: 2 instructions, 4 clocks, 50ns");
    // Wide enough for every panel of the status bar.
    window->resize(1400, 640);
    idle();
    EXPECT_TRUE(stopwatch()->isVisible());
    EXPECT_TRUE(window->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/stopwatch.png")));

    key(Qt::Key_F12);  // back to editing
    EXPECT_FALSE(stopwatch()->isVisible());
}

// The listing margin's text of a line (1-based).
QString marginText(QsciScintilla& editor, int line)
{
    const long length = editor.SendScintilla(QsciScintillaBase::SCI_MARGINGETTEXT, line - 1, static_cast<void*>(nullptr));
    QByteArray text(int(length), '\0');
    editor.SendScintilla(QsciScintillaBase::SCI_MARGINGETTEXT, line - 1, static_cast<void*>(text.data()));
    return QString::fromUtf8(text);
}

TEST_F(StopwatchTest, CountRunsShowsHowOftenEachLineRanBesideTheListing)
{
    openSources({{"delay.psm", kDelay}});
    commands().actCountRuns->setChecked(true);
    key(Qt::Key_F12);
    ASSERT_EQ(active()->GetMode(), 1) << logLines().join("\n").toStdString();
    ASSERT_NE(simulator().Coverage, nullptr);
    caretTo(5);
    key(Qt::Key_F4);  // to `done`: EINT, LOAD, three rounds of SUB and JUMP
    ASSERT_EQ(simulator().PC, 4);
    const struct {
        int line;
        const char* count;
    } rows[] = {{1, "        1"}, {2, "        1"}, {3, "        3"}, {4, "        3"}, {5, "        0"}, {7, "        0"}};
    for (const auto& row : rows) {
        const QString text = marginText(editor(), row.line);
        EXPECT_TRUE(text.endsWith(QString::fromLatin1(row.count))) << row.line << ": " << text.toStdString();
        EXPECT_TRUE(text.startsWith(QStringLiteral("$00")) || text.startsWith(QStringLiteral("$3FF"))) << text.toStdString();
    }
    EXPECT_EQ(marginText(editor(), 6).trimmed(), QStringLiteral("$3FF"));  // ORG: no code, no count

    // The routines that ran, label to label, the most first.
    auto* profile = window->findChild<QTreeWidget*>(QStringLiteral("ProfileList"));
    ASSERT_NE(profile, nullptr);
    EXPECT_TRUE(profile->isVisible());
    QStringList rowsShown;
    for (int i = 0; i < profile->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = profile->topLevelItem(i);
        rowsShown << item->text(0) + u' ' + item->text(1) + u' ' + item->text(2) + u' ' + item->text(3);
    }
    EXPECT_EQ(rowsShown, (QStringList{"SPIN $002-$003 6 75.0%", "(start) $000-$001 2 25.0%"}));
    window->resize(1400, 640);
    idle();
    EXPECT_TRUE(window->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/count_runs.png")));

    // A reset starts the counts again; unchecked, the listing stands alone.
    key(Qt::Key_F2, Qt::ControlModifier);
    EXPECT_TRUE(marginText(editor(), 3).endsWith(QStringLiteral("        0"))) << marginText(editor(), 3).toStdString();
    commands().actCountRuns->setChecked(false);
    idle();
    EXPECT_EQ(simulator().Coverage, nullptr);
    EXPECT_FALSE(profile->isVisible());
    EXPECT_EQ(marginText(editor(), 3).trimmed(), QStringLiteral("$002 $1C201"));
}

}  // namespace
}  // namespace tarvik::testing
