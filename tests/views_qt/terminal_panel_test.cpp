// The terminal panel over a running program: keys typed on the screen and
// lines of the input line are queued for the program, what it sends is
// shown with its line ends, local echo, clear and the saved transcript.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include "devices/DataRouting.h"
#include "devices/Terminal.h"
#include "support/ScratchDir.h"
#include "support/ScriptedPrompter.h"
#include "views/qt/IOPanels.h"
#include "views/qt/TerminalPanel.h"
#include "views_qt/ViewsTestSupport.h"

namespace tarvik {
namespace {

using testing::assemble;
using testing::idle;
using testing::ScratchDir;
using testing::slurp;

// Answers every byte received in upper case, waiting on the status bits.
constexpr const char* kShout =
    "uart   DSTERM $01, $01, $02\n"
    "leds   DSOUT $05\n"
    "wait:  IN s1, $02\n"
    "       TEST s1, $08\n"
    "       JUMP Z, wait\n"
    "       IN s0, uart\n"
    "       COMP s0, 'a'\n"
    "       JUMP C, send\n"
    "       SUB s0, $20\n"
    "send:  OUT s0, uart\n"
    "       JUMP wait\n";

class TerminalPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = assemble(kShout, TPicoBlazeVariant::pbt3);
        ASSERT_TRUE(program->ok) << (program->log.empty() ? "" : program->log.back());
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        layout->addWidget(terminal);
        layout->addWidget(panels);
        window.setCentralWidget(central);
        panels->setTerminalPanel(terminal);
        terminal->setLog([this](const std::string& l) { log.push_back(l); });
        window.show();
        ASSERT_TRUE(panels->BuildPanels(*program->sim));  // the LEDs of $05
        panels->ResetPorts();
        attachBanks(*program->sim, panels->ports(), memory);
        program->sim->Start();
        idle();
    }
    void TearDown() override { detachBanks(*program->sim); }
    void run(int steps)
    {
        for (int i = 0; i < steps; ++i)
            ASSERT_TRUE(program->sim->Step());
        idle();
    }
    // What the program sends as it is.
    void sent(const std::string& bytes)
    {
        for (char c : bytes)
            panels->ports().terminal()->Write(0x01, static_cast<uint8_t>(c));
    }

    std::unique_ptr<testing::Assembled> program;
    MemoryBank memory;
    std::vector<std::string> log;
    QMainWindow window;
    TTerminalPanel* terminal = new TTerminalPanel;
    TFrameIOPanels* panels = new TFrameIOPanels;
};

TEST_F(TerminalPanelTest, KeysTypedOnTheScreenReachTheProgramAndItsAnswerShows)
{
    ASSERT_EQ(terminal->terminal(), panels->ports().terminal());
    EXPECT_EQ(panels->outputPanel(0x05) != nullptr, true);
    EXPECT_EQ(panels->inOutPanel(0x01), nullptr);  // the terminal's ports have no LED panel
    run(20);
    EXPECT_EQ(terminal->transcript(), "");
    QTest::keyClicks(terminal->Screen, "hi!");
    QTest::keyClick(terminal->Screen, Qt::Key_Return);
    idle();
    EXPECT_EQ(terminal->QueuedLabel->text(), "4 queued");
    EXPECT_EQ(terminal->transcript(), "") << "no local echo by default";
    run(60);
    EXPECT_EQ(terminal->transcript(), "HI!\n");
    EXPECT_EQ(terminal->QueuedLabel->text(), "0 queued");

    // The input line, with local echo and CR LF: the echo shows what was
    // typed, and the LF of CR LF starts no second line.
    terminal->LocalEcho->setChecked(true);
    terminal->EnterSends->setCurrentIndex(TTerminalPanel::sendCRLF);
    QTest::keyClicks(terminal->InputLine, "ok");
    QTest::keyClick(terminal->InputLine, Qt::Key_Return);
    EXPECT_EQ(terminal->InputLine->text(), "");
    EXPECT_EQ(terminal->transcript(), "HI!\nok\n");
    run(80);
    EXPECT_EQ(terminal->transcript(), "HI!\nok\nOK\n");
}

TEST_F(TerminalPanelTest, WhatEnterSends)
{
    struct Case {
        TTerminalPanel::LineEnd setting;
        std::string bytes;
    } cases[] = {{TTerminalPanel::sendCR, "x\r"}, {TTerminalPanel::sendLF, "x\n"}, {TTerminalPanel::sendCRLF, "x\r\n"}};
    TerminalDevice& device = *panels->ports().terminal();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        terminal->EnterSends->setCurrentIndex(c.setting);
        QTest::keyClicks(terminal->InputLine, "x");
        QTest::keyClick(terminal->InputLine, Qt::Key_Return);
        std::string queued;
        while (device.queued() > 0)
            queued += static_cast<char>(device.Read(0x01));
        EXPECT_EQ(queued, c.bytes);
    }
    // Backspace and control keys on the screen are bytes too.
    QTest::keyClick(terminal->Screen, Qt::Key_Backspace);
    QTest::keyClick(terminal->Screen, Qt::Key_C, Qt::ControlModifier);  // copies, as on any screen
    QTest::keyClick(terminal->Screen, Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(device.queued(), 2u);
    EXPECT_EQ(device.Read(0x01), 8);
    EXPECT_EQ(device.Read(0x01), 4);
}

TEST_F(TerminalPanelTest, LineEndsBackspaceAndControlBytesOnTheScreen)
{
    struct Case {
        std::vector<std::string> refreshes;  // what the program sends between two idle passes
        const char* shown;
    } cases[] = {
        {{"one\r\ntwo"}, "one\ntwo"},
        {{"one\rtwo\nthree"}, "one\ntwo\nthree"},
        {{"one\n\rtwo"}, "one\n\ntwo"},
        {{"one\r", "\ntwo"}, "one\ntwo"},  // CR LF split over two passes
        {{"abd\bc"}, "abc"},
        {{"ab", "\b\bx"}, "x"},
        {{"\bx\x01\x1B\x7Fy\tz"}, "xy\tz"},
        {{"caf\xE9"}, "caf\u00E9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        terminal->ClearButton->click();
        for (const std::string& bytes : c.refreshes) {
            sent(bytes);
            idle();
        }
        EXPECT_EQ(terminal->transcript(), QString::fromUtf8(c.shown));
    }
}

TEST_F(TerminalPanelTest, PaceOfThePanelLosesWhatTheProgramSendsTooSoon)
{
    // The program answers each byte at once; with a pace longer than its
    // loop, a burst of three loses the middle one.
    terminal->Pace->setValue(12);
    QTest::keyClicks(terminal->Screen, "abc");
    run(60);
    EXPECT_EQ(terminal->transcript(), "AC");
    EXPECT_EQ(panels->ports().terminal()->dropped(), 1u);
    terminal->Pace->setValue(0);
    QTest::keyClicks(terminal->Screen, "abc");
    run(60);
    EXPECT_EQ(terminal->transcript(), "ACABC");
}

TEST_F(TerminalPanelTest, TranscriptIsSavedWithCrLfAndAFailureIsLogged)
{
    ScratchDir dir{"terminal_panel"};
    ScriptedPrompter prompter;
    sent("Ready\r\n> ");
    idle();
    prompter.saveReplies.push_back(QString::fromStdString(dir.file("session.txt")));
    terminal->SaveButton->click();
    EXPECT_EQ(slurp(dir.file("session.txt")), "Ready\r\n> \r\n");
    EXPECT_TRUE(log.empty());

    prompter.saveReplies.push_back(QString::fromStdString(dir.file("no/such/folder/x.txt")));
    terminal->SaveButton->click();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("Failure: ")) << log[0];

    prompter.saveReplies.push_back(QString());  // cancelled: nothing written
    terminal->SaveButton->click();
    EXPECT_EQ(log.size(), 1u);

    terminal->ClearButton->click();
    EXPECT_EQ(terminal->transcript(), "");
}

TEST_F(TerminalPanelTest, FreedPortsDetachThePanel)
{
    sent("bye");
    panels->FreePanels();
    EXPECT_EQ(terminal->terminal(), nullptr);
    idle();
    EXPECT_EQ(terminal->transcript(), "bye");  // what was sent before stays
    EXPECT_FALSE(terminal->InputLine->isEnabled());
    QTest::keyClicks(terminal->Screen, "x");  // typing goes nowhere, and nothing breaks
    EXPECT_EQ(terminal->QueuedLabel->text(), "0 queued");
    // A program without a terminal leaves it detached.
    auto plain = assemble("leds DSOUT 1\nLOAD s0, 0\n", TPicoBlazeVariant::pbt3);
    ASSERT_TRUE(panels->BuildPanels(*plain->sim));
    EXPECT_FALSE(panels->hasTerminal());
    EXPECT_EQ(terminal->terminal(), nullptr);
}

} // namespace
} // namespace tarvik
