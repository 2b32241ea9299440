// Simulate > Open Ports: the ports a source leaves undeclared read 0 and
// take every write, a port declared for one direction takes the other one
// too, the panels of the open ports appear as the program uses them, and
// the option is kept in the settings file when it changes.
#include <QCheckBox>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <filesystem>

#include "SimulationFixture.h"
#include "settings/qt/QtSettingsStore.h"
#include "views/qt/PanelSupport.h"

namespace tarvik::testing {
namespace {

class OpenPortsTest : public SimulationTest {
protected:
    // Opens `source`, sets Open Ports through its menu entry and simulates.
    void start(const std::string& source, bool openPorts)
    {
        openSources({{"imported.psm", source}});
        if (commands().actOpenPorts->isChecked() != openPorts)
            trigger(commands().actOpenPorts);
        key(Qt::Key_F12);
        ASSERT_EQ(active()->GetMode(), 1) << logLines().join("\n").toStdString();
    }
    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
            key(Qt::Key_F7);
    }
    TFrameIOPanels& panels() { return *simulation().FrameIOPanels; }
    // The value a panel shows; "" without that panel.
    QString shown(const QString& panelName)
    {
        auto* panel = panels().container()->findChild<QWidget*>(panelName);
        if (!panel || !panel->isVisible())
            return {};
        const char* const valueName = panelName.startsWith("FrameInput") ? "InputValue" : "OuputValue0";
        auto* value = panel->findChild<QLabel*>(valueName);
        return value ? value->text() : QString();
    }
    // The caption of a panel; "" without that panel.
    QString title(const QString& panelName)
    {
        auto* panel = panels().container()->findChild<QGroupBox*>(panelName);
        return panel ? panel->title() : QString();
    }
    QStringList panelNames()
    {
        QStringList names;
        for (QWidget* w : panels().container()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                names << w->objectName();
        names.sort();
        return names;
    }
    bool logHas(const QString& text) { return logLines().join("\n").contains(text); }
};

// IN and OUT on ports nobody declared, then a second OUT of what IN read.
const char* const kImported =
    "       LOAD s0, $5A\n"  // 1
    "       OUT s0, $04\n"   // 2
    "       IN s1, $A5\n"    // 3
    "       ADD s1, $01\n"   // 4
    "       OUT s1, $05\n"   // 5
    "done:  JUMP done\n";    // 6

TEST_F(OpenPortsTest, IsOffByDefaultAndThenAnUndeclaredOutStillStops)
{
    start(kImported, false);
    EXPECT_FALSE(commands().actOpenPorts->isChecked());
    EXPECT_TRUE(commands().actOpenPorts->isCheckable());
    steps(2);
    EXPECT_EQ(simulator().State, dsHalted);
    EXPECT_EQ(logLines().mid(logLines().size() - 2), (QStringList{"Program is Reset", "?IO not mapped"}));
    EXPECT_FALSE(panels().isVisible());
}

TEST_F(OpenPortsTest, TurnedOffAgainTheNextSimulationStopsAtTheUndeclaredPort)
{
    start(kImported, true);
    steps(2);
    EXPECT_EQ(simulator().State, dsPaused);
    key(Qt::Key_F12);  // back to editing
    trigger(commands().actOpenPorts);
    EXPECT_FALSE(commands().actOpenPorts->isChecked());
    key(Qt::Key_F12);
    steps(2);
    EXPECT_EQ(simulator().State, dsHalted);
    EXPECT_TRUE(logHas("Attempt to write to non-mapped output at: $004; Program Counter: $01"));
}

TEST_F(OpenPortsTest, UndeclaredPortsReadZeroTakeWritesAndGetPanelsAsTheyAreUsed)
{
    start(kImported, true);
    EXPECT_FALSE(panels().isVisible());  // nothing used yet
    steps(2);                            // LOAD, OUT $04
    EXPECT_EQ(simulator().State, dsPaused);
    EXPECT_EQ(panelNames(), QStringList{"FrameOutput4"});
    EXPECT_TRUE(panels().isVisible());
    EXPECT_EQ(shown("FrameOutput4"), "$5A");
    steps(3);  // IN $A5, ADD, OUT $05
    EXPECT_EQ(simulator().State, dsPaused);
    EXPECT_EQ(simulator().GetRegister(1), 1);  // the open input read 0
    // Only the sides used: $A5 was read, never written; $04 and $05 written.
    EXPECT_EQ(panelNames(), (QStringList{"FrameInput165", "FrameOutput4", "FrameOutput5"}));
    EXPECT_EQ(shown("FrameOutput5"), "$01");
    EXPECT_EQ(shown("FrameInput165"), "$00");
    for (const char* name : {"FrameInput165", "FrameOutput4", "FrameOutput5"})
        EXPECT_EQ(title(name), " open ") << name;
    EXPECT_FALSE(logHas("non-mapped"));
    EXPECT_TRUE(panels().grab().save(QStringLiteral(TARVIK_BINARY_DIR "/ide_open_ports_panels.png")));

    // The switches of an open input feed the program as a declared one's do.
    ASSERT_TRUE(panels().inputPanel(0xA5));
    auto* bit1 = panels().inputPanel(0xA5)->CheckBoxes[1];
    QTest::mouseClick(bit1, Qt::LeftButton);
    EXPECT_EQ(shown("FrameInput165"), "$02");
    trigger(commands().actReset);
    steps(5);
    EXPECT_EQ(simulator().GetRegister(1), 3);
    EXPECT_EQ(shown("FrameOutput5"), "$03");
}

// A run (not single steps) takes the open ports on the run loop's own path;
// the panels are there when it pauses.
TEST_F(OpenPortsTest, ARunPastOpenPortsShowsTheirPanelsWhenItPauses)
{
    start("loop:  IN s1, $10\n"
          "       ADD s0, $01\n"
          "       OUT s0, $20\n"
          "       JUMP loop\n",
          true);
    runWhile(100, [this] { simulator().Pause(); });
    idle();
    EXPECT_EQ(simulator().State, dsPaused);
    EXPECT_GT(simulator().InstructionCount, 8u);
    EXPECT_EQ(panelNames(), (QStringList{"FrameInput16", "FrameOutput32"}));
    EXPECT_EQ(shown("FrameOutput32"), QString("$%1").arg(simulator().GetRegister(0), 2, 16, QChar('0')).toUpper());
    EXPECT_FALSE(logHas("non-mapped"));
    // The picture of the window for a look.
    EXPECT_TRUE(window->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/ide_open_ports.png")));
}

// Input and output are separate spaces: a port the source declares for one
// direction takes the other one as an open port, and keeps its own panel.
TEST_F(OpenPortsTest, APortDeclaredForOneDirectionTakesTheOtherOne)
{
    const struct {
        bool openPorts;
        QStringList panels;  // after the run
        bool halted;
    } rows[] = {
        {false, {"FrameInput3", "FrameOutput128"}, true},
        {true, {"FrameInput128", "FrameInput3", "FrameOutput128", "FrameOutput3"}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.openPorts);
        window.reset();
        start("sw    DSIN $03\n"
              "leds  DSOUT $80\n"
              "      LOAD s0, $33\n"
              "      OUT s0, sw\n"    // to a port declared as input
              "      IN s2, leds\n"   // from a port declared as output
              "      OUT s2, leds\n"
              "done: JUMP done\n",
              row.openPorts);
        steps(4);
        EXPECT_EQ(simulator().State == dsHalted, row.halted) << logLines().join("\n").toStdString();
        EXPECT_EQ(panelNames(), row.panels);
        if (row.openPorts) {
            EXPECT_EQ(shown("FrameOutput3"), "$33");
            EXPECT_EQ(shown("FrameOutput128"), "$00");
            // The open side bears the name of the port.
            EXPECT_EQ(title("FrameOutput3"), " sw ");
            EXPECT_EQ(title("FrameInput128"), " leds ");
        }
        EXPECT_EQ(title("FrameInput3"), " sw ");
        EXPECT_EQ(title("FrameOutput128"), " leds ");
    }
}

TEST_F(OpenPortsTest, ConstantPortsOfOutkAreOpenedOnPicoblaze6)
{
    store.writeValue(kOptionsKey, "Tarvik", int32_t{5});
    start("       OUTK $3C, 7\n"
          "done:  JUMP done\n",
          true);
    steps(1);
    EXPECT_EQ(simulator().State, dsPaused) << logLines().join("\n").toStdString();
    EXPECT_EQ(panelNames(), QStringList{"FrameOutputK7"});
    EXPECT_EQ(shown("FrameOutputK7"), "$3C");
}

TEST_F(IdeTest, OpenPortsIsKeptInTheSettingsFileWhenItChanges)
{
    const std::string ini = dir.file("settings.ini");
    {
        QtSettingsStore file(ini);
        file.writeValue(kWindowKey, "LastVersion", kProductVersion.toStdString());
        TWorkbookMainForm first(file);
        first.show();
        QAction* option = first.Commands()->actOpenPorts;
        // In the Simulate menu.
        QMenu* simulate = nullptr;
        for (QAction* m : first.menuBar()->actions())
            if (m->text() == "Simulate")
                simulate = m->menu();
        ASSERT_TRUE(simulate);
        EXPECT_TRUE(simulate->actions().contains(option));
        EXPECT_FALSE(option->isChecked());
        option->trigger();
        // Stored at once, not at exit.
        EXPECT_TRUE(file.readBool(kOptionsKey, "OpenPorts"));
        QApplication::processEvents();
    }
    {
        QtSettingsStore file(ini);
        EXPECT_TRUE(file.readBool(kOptionsKey, "OpenPorts"));
        TWorkbookMainForm second(file);
        EXPECT_TRUE(second.Commands()->actOpenPorts->isChecked());
        second.Commands()->actOpenPorts->trigger();
        EXPECT_FALSE(file.readBool(kOptionsKey, "OpenPorts"));
    }
    QtSettingsStore file(ini);
    TWorkbookMainForm third(file);
    EXPECT_FALSE(third.Commands()->actOpenPorts->isChecked());
}

} // namespace
} // namespace tarvik::testing
