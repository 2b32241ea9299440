// The memory panels built from an assembled map: which panels, where they
// stand, what the simulator's STORE shows, and the value dialog.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include "support/ScriptedPrompter.h"
#include "devices/DataRouting.h"
#include "base/qt/LayoutLimits.h"
#include "views/qt/PanelSupport.h"
#include "views/qt/RAMPanels.h"
#include "views/qt/RAMROMEntryForm.h"
#include "views_qt/ViewsTestSupport.h"

namespace tarvik {
namespace {

using testing::assemble;
using testing::idle;

std::string ramBlocks(int count)
{
    std::string s;
    for (int n = 0; n < count; ++n)
        s += "ram" + std::to_string(n) + " DSRAM $" + "0123456789ABCDEF"[n] + std::string("0\n");
    return s;
}

struct Geometry {
    const char* name;
    int x, y;
};

class MemoryPanels : public ::testing::Test {
protected:
    void build(const std::string& source, TPicoBlazeVariant variant = TPicoBlazeVariant::pbt3)
    {
        program = assemble(source + "        LOAD s0, 0\n", variant);
        ASSERT_TRUE(program->ok) << (program->log.empty() ? "" : program->log.back());
        built = panels->BuildPanels(*program->sim);
    }
    void SetUp() override { window.setCentralWidget(panels); }
    void TearDown() override { MaxRAMPanels = kDefaultMaxRAMPanels; }

    std::unique_ptr<testing::Assembled> program;
    QMainWindow window;
    TFrameRAMPanels* panels = new TFrameRAMPanels;
    bool built = false;
};

TEST_F(MemoryPanels, AProgramWithoutMemoryGetsNoPanel)
{
    build("        OUT s0, $10\n");
    EXPECT_FALSE(built);
    EXPECT_TRUE(panels->container()->findChildren<QGroupBox*>().isEmpty());
}

TEST_F(MemoryPanels, FiveBlocksFillTwoRowsPerColumn)
{
    build(ramBlocks(5));
    ASSERT_TRUE(built);
    EXPECT_EQ(panels->MaxRow(), 1);
    const Geometry expected[] = {
        {"FrameRAM0", 0, 0}, {"FrameRAM1", 0, 54}, {"FrameRAM2", 300, 0}, {"FrameRAM3", 300, 54}, {"FrameRAM4", 600, 0},
    };
    for (const Geometry& g : expected) {
        auto* p = panels->container()->findChild<TFrameRAM*>(g.name);
        ASSERT_NE(p, nullptr) << g.name;
        EXPECT_EQ(p->pos(), QPoint(g.x, g.y)) << g.name;
        EXPECT_EQ(p->size(), QSize(300, 54));
    }
    EXPECT_EQ(panels->container()->size(), QSize(900, 108));
    EXPECT_EQ(panels->ramPanel(2)->title(), " ram2 ");
    EXPECT_EQ(panels->ramPanel(2)->LabelRange->text(), "$20");
}

TEST_F(MemoryPanels, TheLayoutSettingSetsTheBlocksPerRow)
{
    MaxRAMPanels = 2;
    build(ramBlocks(5));
    EXPECT_EQ(panels->MaxRow(), 2);
    EXPECT_EQ(panels->ramPanel(3)->pos(), QPoint(300, 0));
}

TEST_F(MemoryPanels, AScratchPadTakesTwoRowsOfTheFirstColumn)
{
    build("        FETCH s0, $05\n");
    ASSERT_TRUE(built);
    EXPECT_EQ(panels->MaxRow(), 1);
    ASSERT_NE(panels->storePanel(), nullptr);
    EXPECT_EQ(panels->storePanel()->title(), " Scratch Pad ");
    EXPECT_EQ(panels->storePanel()->pos(), QPoint(0, 0));

    // With one block more it goes right of the scratch pad.
    panels->FreePanels();
    build("        FETCH s0, $05\nrom DSROM $40, 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n");
    ASSERT_NE(panels->romPanel(4), nullptr);
    EXPECT_EQ(panels->romPanel(4)->pos(), QPoint(300, 0));
    EXPECT_EQ(panels->romPanel(4)->cellLabel(15)->text(), "10");
}

TEST_F(MemoryPanels, AStoreByTheProgramIsShownAndSurvivesAReset)
{
    program = assemble("        LOAD s1, $5A\n        STORE s1, $05\n        JUMP 0\n", TPicoBlazeVariant::pbt3);
    ASSERT_TRUE(program->ok);
    window.show();
    ASSERT_TRUE(panels->BuildPanels(*program->sim));
    PortBank ports;
    attachBanks(*program->sim, ports, panels->memory());
    program->sim->Start();
    program->sim->StepOne();
    program->sim->StepOne();
    idle();
    EXPECT_EQ(panels->storePanel()->cellLabel(5)->text(), "5A");
    program->sim->ResetProgram();
    idle();
    EXPECT_EQ(panels->storePanel()->cellLabel(5)->text(), "5A");
    detachBanks(*program->sim);
}

// Picoblaze 6: the memory behind the panel holds the whole scratch pad, so a
// cell beyond the first 64 keeps what the program stores there.
TEST_F(MemoryPanels, APicoblaze6ScratchPadKeepsEveryCell)
{
    program = assemble("        LOAD s1, $5A\n        STORE s1, $C5\n        FETCH s2, $C5\n        JUMP 0\n",
                       TPicoBlazeVariant::pbt6);
    ASSERT_TRUE(program->ok);
    window.show();
    ASSERT_TRUE(panels->BuildPanels(*program->sim));
    PortBank ports;
    attachBanks(*program->sim, ports, panels->memory());
    program->sim->Start();
    for (int i = 0; i < 3; ++i) program->sim->StepOne();
    EXPECT_EQ(program->sim->GetRegister(2), 0x5A);
    EXPECT_EQ(panels->ReadValue(0xC5, mkScratch), 0x5A);
    idle();
    EXPECT_EQ(panels->storePanel()->cellLabel(0xC5)->text(), "5A");
    detachBanks(*program->sim);
}

// Where cell i of the scratch pad stands: quarters of 64 cells side by side,
// four rows of 16 in each.
QRect padCellRect(int i) { return {(i / 64) * 300 + 40 + (i % 16) * 16, 15 + (i / 16 % 4) * 20, 16, 16}; }

TEST_F(MemoryPanels, TheScratchPadPanelShowsEveryCellOfItsSize)
{
    struct Row {
        const char* name;
        TPicoBlazeVariant variant;
        const char* directive;
        int cells;
    } rows[] = {
        {"Picoblaze 3", TPicoBlazeVariant::pbt3, "", 64},
        {"Picoblaze 6, 64 cells", TPicoBlazeVariant::pbt6, "        PADSIZE 64\n", 64},
        {"Picoblaze 6, 128 cells", TPicoBlazeVariant::pbt6, "        PADSIZE 128\n", 128},
        {"Picoblaze 6, default", TPicoBlazeVariant::pbt6, "", 256},
    };
    window.show();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        panels->FreePanels();
        build(std::string(row.directive) + "        FETCH s0, $05\nrom DSROM $40, 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n",
              row.variant);
        TFrameStore* pad = panels->storePanel();
        ASSERT_NE(pad, nullptr);
        const int quarters = row.cells / 64;
        EXPECT_EQ(pad->size(), QSize(300 * quarters, 108));
        EXPECT_EQ(pad->findChildren<ValueLabel*>().size(), row.cells);
        for (int i : {0, 15, 16, 63, row.cells - 1}) {
            ASSERT_NE(pad->cellLabel(i), nullptr) << i;
            EXPECT_EQ(pad->cellLabel(i)->geometry(), padCellRect(i)) << i;
            EXPECT_TRUE(pad->rect().contains(pad->cellLabel(i)->geometry())) << i;
        }
        if (row.cells < 256) {
            EXPECT_EQ(pad->cellLabel(row.cells), nullptr);
        }
        // The row headings, left of their rows, in the range label's form.
        QStringList headings;
        for (QLabel* l : pad->findChildren<QLabel*>()) {
            if (l->text().startsWith(u'$'))
                headings << l->text() + QStringLiteral("@%1,%2").arg(l->x()).arg(l->y());
        }
        headings.sort();
        QStringList expected;
        for (int first = 0; first < row.cells; first += 16)
            expected << QStringLiteral("$%1@%2,%3")
                            .arg(first, 2, 16, QChar(u'0'))
                            .toUpper()
                            .arg(padCellRect(first).x() - 34)
                            .arg(padCellRect(first).y());
        expected.sort();
        EXPECT_EQ(headings, expected);
        // The block goes right of the whole scratch pad, and the panels keep
        // the height of two rows.
        ASSERT_NE(panels->romPanel(4), nullptr);
        EXPECT_EQ(panels->romPanel(4)->pos(), QPoint(300 * quarters, 0));
        EXPECT_EQ(panels->container()->size(), QSize(300 * (quarters + 1), 108));
        panels->container()->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/scratch_pad_%1.png").arg(row.cells));
    }
}

// A value typed into a high cell is what the next FETCH of the program reads.
TEST_F(MemoryPanels, AHighCellTypedIntoThePanelIsFetched)
{
    program = assemble("        FETCH s2, $F7\n        JUMP 0\n", TPicoBlazeVariant::pbt6);
    ASSERT_TRUE(program->ok);
    window.show();
    ASSERT_TRUE(panels->BuildPanels(*program->sim));
    PortBank ports;
    attachBanks(*program->sim, ports, panels->memory());
    ScriptedPrompter prompter;
    prompter.dialogReplies.push_back([](QDialog& d) {
        EXPECT_EQ(d.findChild<QLabel*>("AddressLabel")->text(), "F7");
        auto* edit = d.findChild<QLineEdit*>("ValueEdit");
        edit->clear();
        QTest::keyClicks(edit, "c3");
        QTest::mouseClick(d.findChild<QPushButton*>("OKButton"), Qt::LeftButton);
        return d.result();
    });
    QTest::mouseDClick(panels->storePanel()->cellLabel(0xF7), Qt::LeftButton);
    EXPECT_EQ(panels->storePanel()->cellLabel(0xF7)->text(), "C3");
    program->sim->Start();
    program->sim->StepOne();
    EXPECT_EQ(program->sim->GetRegister(2), 0xC3);
    detachBanks(*program->sim);
}

TEST_F(MemoryPanels, TheValueDialogChangesACellOnlyWithOk)
{
    build(ramBlocks(1));
    window.show();
    ScriptedPrompter prompter;
    auto type = [](const QString& text, bool ok) {
        return [text, ok](QDialog& d) {
            auto* form = dynamic_cast<TRAMROMEntryForm*>(&d);
            EXPECT_NE(form, nullptr);
            EXPECT_EQ(d.windowTitle(), "  Modify");
            auto* edit = d.findChild<QLineEdit*>("ValueEdit");
            EXPECT_EQ(edit->text(), "00");
            edit->clear();
            QTest::keyClicks(edit, text);
            QTest::mouseClick(d.findChild<QPushButton*>(ok ? "OKButton" : "CancelButton"), Qt::LeftButton);
            return d.result();
        };
    };
    prompter.dialogReplies.push_back(type("42", false));
    prompter.dialogReplies.push_back(type("1ff", true));
    ValueLabel* cell = panels->ramPanel(0)->cellLabel(3);
    QTest::mouseDClick(cell, Qt::LeftButton);
    EXPECT_EQ(panels->ReadValue(3, mkRAM), 0);
    QTest::mouseDClick(cell, Qt::LeftButton);
    EXPECT_EQ(panels->ReadValue(3, mkRAM), 0x1FF);  // not reduced to 8 bits
    EXPECT_EQ(cell->text(), "1FF");
    EXPECT_EQ(prompter.calls.size(), 2u);
}

TEST(RAMROMEntryForm, ReadsTheValueAsHexadecimal)
{
    TRAMROMEntryForm form;
    form.SetAddress(0x7);
    form.SetValue(0xA);
    EXPECT_EQ(form.findChild<QLabel*>("AddressLabel")->text(), "07");
    EXPECT_EQ(form.valueEdit()->text(), "0A");
    const std::pair<const char*, int> cases[] = {{"1f", 0x1F}, {" 2A ", 0x2A}, {"G1", 0}, {"", 0}, {"$10", 0}};
    for (auto [text, value] : cases) {
        form.valueEdit()->setText(text);
        EXPECT_EQ(form.GetValue(), value) << text;
    }
}

} // namespace
} // namespace tarvik
