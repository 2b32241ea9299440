// The I/O panels built from an assembled map: layout by the setting, the
// switches, LEDs and value dialogs as a user clicks them, input files read
// by IN and output logs written at a reset.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include "support/ScratchDir.h"
#include "support/ScriptedPrompter.h"
#include "views/qt/IOPanels.h"
#include "views/qt/Led.h"
#include "base/qt/LayoutLimits.h"
#include "views/qt/PanelSupport.h"
#include "views_qt/ViewsTestSupport.h"

namespace tarvik {
namespace {

using testing::assemble;
using testing::idle;
using testing::ScratchDir;
using testing::slurp;

std::string inputs(int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += "in" + std::to_string(i) + " DSIN $" + (i < 16 ? "0" : "") + QString::number(i, 16).toStdString() + "\n";
    return s;
}

class IOPanels : public ::testing::Test {
protected:
    void build(const std::string& source, TPicoBlazeVariant variant = TPicoBlazeVariant::pbt3)
    {
        program = assemble(source + "        LOAD s0, 0\n", variant);
        ASSERT_TRUE(program->ok) << (program->log.empty() ? "" : program->log.back());
        panels->setLog([this](const std::string& l) { log.push_back(l); });
        window.setCentralWidget(panels);
        window.show();
        built = panels->BuildPanels(*program->sim);
        panels->ResetPorts();
        idle();
    }
    void TearDown() override { MaxIOPanels = kDefaultMaxIOPanels; }

    ScratchDir dir{"io_panels"};
    std::unique_ptr<testing::Assembled> program;
    std::vector<std::string> log;
    QMainWindow window;
    TFrameIOPanels* panels = new TFrameIOPanels;
    bool built = false;
};

struct ColumnCase {
    int ports, setting, maxCol;
    QPoint lastPanel;
};

class IOPanelColumns : public IOPanels, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(IOPanelColumns, MoreThanTheSettingGivesTwoColumns)
{
    MaxIOPanels = GetParam().setting;
    build(inputs(GetParam().ports));
    ASSERT_TRUE(built);
    EXPECT_EQ(panels->MaxCol(), GetParam().maxCol);
    TFrameInput* last = panels->inputPanel(GetParam().ports - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->pos(), GetParam().lastPanel);
    EXPECT_EQ(last->size(), QSize(190, 50));
    EXPECT_EQ(panels->width() >= (GetParam().maxCol + 1) * 190, true);
}

INSTANTIATE_TEST_SUITE_P(All, IOPanelColumns,
                         ::testing::Values(ColumnCase{10, 10, 0, {0, 450}}, ColumnCase{11, 10, 1, {0, 250}},
                                           ColumnCase{3, 2, 1, {0, 50}}));

TEST_F(IOPanels, EachKindOfPortGetsItsPanels)
{
    build("sw    DSIN $01\n"
          "both  DSIN $02\n"
          "both2 DSOUT $02\n"
          "leds  DSOUT $03\n"
          "bus   DSIO $04\n"
          "hid   DS $05\n");
    ASSERT_TRUE(built);
    EXPECT_EQ(panels->inputPanel(1)->title(), " sw ");
    EXPECT_EQ(panels->inputPanel(1)->objectName(), "FrameInput1");
    // Declared as input and as output: two panels in consecutive places.
    ASSERT_NE(panels->inputPanel(2), nullptr);
    ASSERT_NE(panels->outputPanel(2), nullptr);
    EXPECT_EQ(panels->inputPanel(2)->pos(), QPoint(0, 50));
    EXPECT_EQ(panels->outputPanel(2)->pos(), QPoint(0, 100));
    EXPECT_EQ(panels->outputPanel(3)->objectName(), "FrameOutput3");
    EXPECT_EQ(panels->inOutPanel(4)->objectName(), "FrameInOut4");
    EXPECT_EQ(panels->inOutPanel(4)->LabelAddress->text(), "$04");
    // DS: a working port whose panel is hidden but keeps its place.
    ASSERT_NE(panels->inOutPanel(5), nullptr);
    EXPECT_FALSE(panels->inOutPanel(5)->isVisible());
    EXPECT_EQ(panels->inOutPanel(5)->pos(), QPoint(0, 250));
    EXPECT_EQ(panels->outputPanel(3)->LEDs[0]->scheme(), Led::Colour1);
    EXPECT_EQ(panels->inOutPanel(4)->LEDs[0]->scheme(), Led::Colour0);
}

TEST_F(IOPanels, InputFileValuesAreReadInTurnAndTheLastOneStays)
{
    std::string file = dir.write("in.txt", "1\n2\n3\n");
    build("sw DSIN $01, \"" + file + "\"\n");
    EXPECT_EQ(panels->inputPanel(1)->InputValue->text(), "$01");
    std::vector<int> read;
    for (int i = 0; i < 5; ++i)
        read.push_back(panels->ReadPort(1, mkInput));
    EXPECT_EQ(read, (std::vector<int>{1, 2, 3, 3, 3}));
    panels->ResetPorts();  // the file is read again
    EXPECT_EQ(panels->ReadPort(1, mkInput), 1);
}

TEST_F(IOPanels, ABadInputLineIsReportedAndSkipped)
{
    std::string file = dir.write("in.txt", "$10\nten\n$12\n");
    build("sw DSIN $01, \"" + file + "\"\n");
    ScriptedPrompter prompter;
    EXPECT_EQ(panels->ReadPort(1, mkInput), 0x10);  // takes "ten": reported, value kept
    ASSERT_EQ(prompter.calls.size(), 1u);
    EXPECT_EQ(prompter.calls[0].text, "ten is not an integer");
    EXPECT_EQ(panels->ReadPort(1, mkInput), 0x10);
    EXPECT_EQ(panels->ReadPort(1, mkInput), 0x12);
}

TEST_F(IOPanels, AMissingInputFileIsLoggedAtTheReset)
{
    build("sw DSIN $01, \"" + dir.file("absent.txt") + "\"\n");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].rfind("Failure: ", 0), 0u) << log[0];
    EXPECT_EQ(panels->ReadPort(1, mkInput), 0);
}

TEST_F(IOPanels, ASwitchClickChangesTheValueTheNextInReads)
{
    build("sw DSIN $01\n");
    ScriptedPrompter prompter;
    prompter.dialogReplies.push_back([](QDialog& d) {
        auto* edit = d.findChild<QLineEdit*>("ValueEdit");
        edit->clear();
        QTest::keyClicks(edit, "40");
        QTest::mouseClick(d.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
        return d.result();
    });
    TFrameInput* p = panels->inputPanel(1);
    QTest::mouseDClick(p->InputValue, Qt::LeftButton);
    EXPECT_EQ(p->InputValue->text(), "$40");
    EXPECT_TRUE(p->CheckBoxes[6]->isChecked());
    QTest::mouseClick(p->CheckBoxes[0], Qt::LeftButton);
    EXPECT_EQ(p->InputValue->text(), "$41");
    EXPECT_EQ(panels->ReadPort(1, mkInput), 0x41);
}

TEST_F(IOPanels, OnlyInOutPanelsCanBeChangedByHand)
{
    build("leds DSOUT $03\nbus DSIO $04\n");
    ScriptedPrompter prompter;  // an unexpected dialog would throw
    TFrameOutput* out = panels->outputPanel(3);
    QTest::mouseClick(out->LEDs[2], Qt::LeftButton);
    QTest::mouseDClick(out->OuputValue0, Qt::LeftButton);
    EXPECT_EQ(out->port().value(), 0);
    EXPECT_TRUE(prompter.calls.empty());

    TFrameOutput* bus = panels->inOutPanel(4);
    QTest::mouseClick(bus->LEDs[2], Qt::LeftButton);
    EXPECT_TRUE(bus->LEDs[2]->isLit());
    EXPECT_EQ(bus->OuputValue0->text(), "$04");
    EXPECT_EQ(panels->ReadPort(4, mkInOut), 4);
    prompter.dialogReplies.push_back([](QDialog& d) {
        auto* edit = d.findChild<QLineEdit*>("ValueEdit");
        edit->setText("1AB");
        return int(QDialog::Accepted);
    });
    QTest::mouseDClick(bus->OuputValue0, Qt::LeftButton);
    EXPECT_EQ(panels->ReadPort(4, mkInOut), 0xAB);  // reduced to 8 bits
}

TEST_F(IOPanels, WritesShowAtIdleAndTheLogIsWrittenAtAReset)
{
    std::string file = dir.file("out.txt");
    build("leds DSOUT $03, \"" + file + "\"\n");
    panels->WritePort(3, 10, mkOutput);
    panels->WritePort(3, 0x81, mkOutput);
    idle();
    TFrameOutput* out = panels->outputPanel(3);
    EXPECT_EQ(out->OuputValue0->text(), "$81");
    EXPECT_TRUE(out->LEDs[7]->isLit());
    EXPECT_FALSE(out->LEDs[1]->isLit());
    EXPECT_TRUE(out->LEDs[0]->isLit());
    panels->ResetPorts();
    EXPECT_EQ(slurp(file), "$0A\r\n$81\r\n");
    panels->WritePort(3, 1, mkOutput);
    panels->FreePanels();  // the end of a simulation writes the rest
    EXPECT_EQ(slurp(file), "$01\r\n");
    EXPECT_EQ(panels->outputPanel(3), nullptr);
}

// Picoblaze 6: a constant port of OUTK has a panel of its own, named by its k
// number, beside the input port of the same number.
TEST_F(IOPanels, AConstantPortGetsItsOwnPanelBesideThePortOfTheSameNumber)
{
    std::string file = dir.file("k10.txt");
    build("inp   DSIN $0A\n"
          "lamp  DSOUT k10, \"" + file + "\"\n"
          "      OUTK $81, $0A\n"
          "      IN   s1, inp\n",
          TPicoBlazeVariant::pbt6);
    ASSERT_TRUE(built);
    TPicoBlazeDebugger& d = *program->sim;
    d.OnWrite = [this](int address, int value, TMapKind kind) { panels->WritePort(address, value, kind); };
    d.OnRead = [this](int address, TMapKind kind) { return panels->ports().ReadPort(address, kind); };
    panels->inputPanel(0x0A)->CheckBoxes[2]->click();
    d.PC = 0;
    ASSERT_TRUE(d.Step());
    ASSERT_TRUE(d.Step());
    idle();
    TFrameOutput* lamp = panels->outputPanel(constantPortIndex(10));
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->objectName(), "FrameOutputK10");
    EXPECT_EQ(lamp->title(), " lamp ");
    EXPECT_EQ(lamp->LabelAddress->text(), "k10");
    EXPECT_EQ(lamp->OuputValue0->text(), "$81");
    EXPECT_TRUE(lamp->LEDs[7]->isLit());
    EXPECT_TRUE(lamp->LEDs[0]->isLit());
    EXPECT_FALSE(lamp->LEDs[2]->isLit());
    EXPECT_EQ(lamp->pos(), QPoint(0, 50));
    // The input port $0A is untouched by the write and still read by IN.
    EXPECT_EQ(panels->outputPanel(0x0A), nullptr);
    EXPECT_EQ(panels->inputPanel(0x0A)->LabelAddress->text(), "$0A");
    EXPECT_EQ(d.Registers[1], 0x04);
    if (const char* shots = std::getenv("TARVIK_SCREENSHOTS"))
        window.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/io_panels_constant_port.png"));
    panels->ResetPorts();
    EXPECT_EQ(slurp(file), "$81\r\n");
}

} // namespace
} // namespace tarvik
