// The status panel over a live simulator: register fields per variant, typed
// registers stored before a step, the flag and interrupt check boxes and
// their letter keys, and the periodic interrupt counted in idle ticks.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSpinBox>
#include <QTest>

#include "views/qt/FrameStatus.h"
#include "views_qt/ViewsTestSupport.h"

namespace tarvik {
namespace {

using testing::assemble;
using testing::idle;

// A check box takes clicks on its box and caption only: click the box.
void clickBox(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(7, box->height() / 2)); }

struct VariantRegisters {
    TPicoBlazeVariant variant;
    int shown;  // fields 0..shown-1 visible, the rest hidden
};

class StatusPanelVariants : public ::testing::TestWithParam<VariantRegisters> {};

TEST_P(StatusPanelVariants, ShowsTheRegistersOfTheVariant)
{
    auto sim = CreateDebugger(GetParam().variant);
    QMainWindow window;
    auto* panel = new TFrameStatus;
    window.setCentralWidget(panel);
    window.show();
    panel->SetDebugger(sim.get());
    for (int tag = 0; tag < 32; ++tag) {
        bool expected = tag < GetParam().shown;
        EXPECT_EQ(panel->registerField(tag)->isVisible(), expected) << "field " << tag;
        EXPECT_EQ(panel->registerLabel(tag)->isVisible(), expected) << "label " << tag;
    }
    EXPECT_EQ(panel->registerLabel(0x1F)->text(), "1F ");
    EXPECT_EQ(panel->registerLabel(0xA)->text(), "A ");
    // The right column's fields stand right of the left column's.
    if (GetParam().shown > 8) {
        EXPECT_GT(panel->registerField(8)->x(), panel->registerField(0)->x());
    }
}

INSTANTIATE_TEST_SUITE_P(All, StatusPanelVariants,
                         ::testing::Values(VariantRegisters{TPicoBlazeVariant::pbtI, 16},
                                           VariantRegisters{TPicoBlazeVariant::pbtII, 32},
                                           VariantRegisters{TPicoBlazeVariant::pbt3, 16},
                                           VariantRegisters{TPicoBlazeVariant::pbtC, 8}));

// The one panel serves simulations of every variant in turn: it keeps its
// width, and the interval edit stays in view, also with only s0-s7 shown.
TEST(StatusPanelWidth, IsTheSameForEveryVariantAndShowsTheTimerWhole)
{
    QMainWindow window;
    auto* panel = new TFrameStatus;
    window.setCentralWidget(panel);
    window.resize(400, 900);
    window.show();
    std::vector<std::unique_ptr<TPicoBlazeDebugger>> sims;
    int firstWidth = -1;
    for (TPicoBlazeVariant v : {TPicoBlazeVariant::pbtII, TPicoBlazeVariant::pbtC, TPicoBlazeVariant::pbtI,
                                TPicoBlazeVariant::pbt3, TPicoBlazeVariant::pbtC}) {
        sims.push_back(CreateDebugger(v));
        panel->SetDebugger(sims.back().get());
        QCoreApplication::processEvents();
        SCOPED_TRACE(int(v));
        if (firstWidth < 0)
            firstWidth = panel->width();
        EXPECT_EQ(panel->width(), firstWidth);
        QWidget* timer = panel->TimerUpDown;
        QRect shown(timer->mapTo(panel->viewport(), QPoint(0, 0)), timer->size());
        EXPECT_TRUE(panel->viewport()->rect().contains(shown))
            << "timer edit at " << shown.x() << "+" << shown.width() << ", view " << panel->viewport()->width();
    }
}

class StatusPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = assemble("start: LOAD s0, 5\n"
                           "       LOAD s1, 7\n"
                           "       JUMP start\n",
                           TPicoBlazeVariant::pbt3);
        ASSERT_TRUE(program->ok);
        sim = program->sim.get();
        panel = new TFrameStatus;
        window.setCentralWidget(panel);
        window.show();
        sim->OnRunStart = [this](TDebugger&) { panel->StoreRegisters(); };
        sim->OnRunStop = [this](TDebugger&) { panel->ShowRegisters(); };
        panel->SetDebugger(sim);
        sim->Start();
        idle();
    }

    std::unique_ptr<testing::Assembled> program;
    TPicoBlazeDebugger* sim = nullptr;
    QMainWindow window;
    TFrameStatus* panel = nullptr;
};

TEST_F(StatusPanel, ARegisterTypedWhilePausedSurvivesAStepThatLeavesIt)
{
    QLineEdit* r3 = panel->registerField(3);
    r3->clear();
    QTest::keyClicks(r3, "1F");
    QLineEdit* r4 = panel->registerField(4);
    r4->clear();
    QTest::keyClicks(r4, "xyz");  // not hexadecimal: stored as 0
    // Hexadecimal digits that are also the flag keys go into the field.
    QLineEdit* r5 = panel->registerField(5);
    r5->setFocus();
    r5->clear();
    QTest::keyClicks(r5, "CDE");
    sim->SetRegister(4, 0x44);
    sim->StepOne();  // LOAD s0, 5
    EXPECT_EQ(sim->GetRegister(3), 0x1F);
    EXPECT_EQ(sim->GetRegister(4), 0);
    EXPECT_EQ(sim->GetRegister(5), 0xCDE);  // stored as typed, above $FF too
    EXPECT_FALSE(sim->Carry());
    EXPECT_FALSE(sim->InterruptEnable());
    EXPECT_FALSE(sim->InterruptEdge());
    EXPECT_EQ(panel->registerField(0)->text(), "05");
    EXPECT_EQ(r3->text(), "1F");
    EXPECT_EQ(r4->text(), "00");
}

TEST_F(StatusPanel, FlagBoxesActOnTheSimulatorAndFollowIt)
{
    clickBox(panel->CheckBoxCarry);
    EXPECT_TRUE(sim->Carry());
    EXPECT_TRUE(panel->CheckBoxCarry->isChecked());
    sim->SetZero(true);
    idle();
    EXPECT_TRUE(panel->CheckBoxZero->isChecked());

    // The letter keys are the actions' shortcuts.
    QTest::keyClick(&window, Qt::Key_E);
    EXPECT_TRUE(sim->InterruptEnable());
    QTest::keyClick(&window, Qt::Key_I);
    EXPECT_TRUE(sim->InterruptLevel());
    idle();
    EXPECT_TRUE(panel->CheckBoxInterrupt->isChecked());
    EXPECT_FALSE(panel->CheckBoxEdge->isEnabled());  // steady interrupt ticked: no single event
    QTest::keyClick(&window, Qt::Key_I);
    QTest::keyClick(&window, Qt::Key_D);
    EXPECT_TRUE(sim->InterruptEdge());
    EXPECT_FALSE(panel->CheckBoxZero->hasFocus() || panel->CheckBoxCarry->hasFocus());
    EXPECT_EQ(panel->CheckBoxZero->focusPolicy(), Qt::NoFocus);

    // Alt and the underlined letter belong to the menus (Alt+E: Edit), not to
    // the boxes: nothing toggles.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const bool level = sim->InterruptLevel(), enable = sim->InterruptEnable(), zero = sim->Zero();
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    QTest::keyClick(&window, Qt::Key_E, Qt::AltModifier);
    QTest::keyClick(&window, Qt::Key_Z, Qt::AltModifier);
    QTest::qWait(300);  // a mnemonic clicks its button a moment later
    EXPECT_EQ(sim->InterruptLevel(), level);
    EXPECT_EQ(sim->InterruptEnable(), enable);
    EXPECT_EQ(sim->Zero(), zero);
}

TEST_F(StatusPanel, AResetClearsFlagsButKeepsAPendingEvent)
{
    sim->SetZero(true);
    sim->SetCarry(true);
    sim->SetInterruptEnable(true);
    sim->SetInterruptLevel(true);
    sim->SetInterruptEdge(true);
    idle();
    ASSERT_TRUE(panel->CheckBoxCarry->isChecked());
    sim->ResetProgram();
    idle();
    EXPECT_FALSE(panel->CheckBoxZero->isChecked());
    EXPECT_FALSE(panel->CheckBoxCarry->isChecked());
    EXPECT_FALSE(panel->CheckBoxEnable->isChecked());
    EXPECT_FALSE(panel->CheckBoxInterrupt->isChecked());
    EXPECT_TRUE(panel->CheckBoxEdge->isChecked());
}

TEST_F(StatusPanel, TheTimerInvertsTheEventOnItsFirstTickAndThenEveryIntervalPlusOne)
{
    EXPECT_EQ(panel->TimerUpDown->value(), 50);
    EXPECT_EQ(panel->TimerUpDown->minimum(), 1);
    EXPECT_EQ(panel->TimerUpDown->maximum(), 1000);
    EXPECT_EQ(panel->TimerUpDown->singleStep(), 10);
    panel->TimerTick();  // timer off: counts down all the same
    EXPECT_FALSE(sim->InterruptEdge());
    clickBox(panel->CheckBox1);
    ASSERT_TRUE(panel->actTimer->isChecked());
    std::vector<int> inversions;
    bool last = sim->InterruptEdge();
    for (int tick = 1; tick <= 110; ++tick) {
        panel->TimerTick();
        if (sim->InterruptEdge() != last)
            inversions.push_back(tick);
        last = sim->InterruptEdge();
    }
    EXPECT_EQ(inversions, (std::vector<int>{1, 52, 103}));
}

TEST_F(StatusPanel, AliasesBecomeTheLabelsHints)
{
    panel->SetRegisterName(1, "count");
    EXPECT_EQ(panel->registerLabel(1)->toolTip(), "count");
    EXPECT_EQ(panel->registerLabel(2)->toolTip(), "");
}

} // namespace
} // namespace tarvik

namespace tarvik {
namespace {

// Picoblaze 6: both banks, bank B below bank A, and the active one in the title.
TEST(StatusPanelPbt6, ShowsBothBanksAndMarksTheActiveOne)
{
    TPicoBlaze6Debugger sim;
    QMainWindow window;
    auto* panel = new TFrameStatus;
    window.setCentralWidget(panel);
    window.show();
    panel->SetDebugger(&sim);
    for (int tag = 0; tag < 32; ++tag)
        EXPECT_TRUE(panel->registerField(tag)->isVisible()) << tag;
    EXPECT_EQ(panel->registerLabel(0xA)->text(), "A ");
    EXPECT_EQ(panel->registerLabel(0x1A)->text(), "BA ");
    auto* group = panel->findChild<QGroupBox*>(QStringLiteral("GroupBoxRegisters"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), " Registers (bank A) ");

    sim.Registers[3] = 0x33;       // bank A s3 while A is active
    sim.Registers[16 + 3] = 0xB3;  // bank B s3
    sim.SelectBank(1);
    panel->ShowRegisters();
    EXPECT_EQ(group->title(), " Registers (bank B) ");
    EXPECT_EQ(panel->registerField(3)->text(), "33");
    EXPECT_EQ(panel->registerField(16 + 3)->text(), "B3");
    // A value typed into a bank B field reaches bank B, whichever is active.
    panel->registerField(16 + 4)->setText("4B");
    panel->StoreRegisters();
    EXPECT_EQ(sim.Registers[4], 0x4B);
    EXPECT_EQ(sim.GetRegister(16 + 4), 0x4B);

    // Another variant's panel shows no bank.
    auto p3 = CreateDebugger(TPicoBlazeVariant::pbt3);
    panel->SetDebugger(p3.get());
    EXPECT_EQ(group->title(), " Registers ");
    EXPECT_EQ(panel->registerLabel(0x1A)->text(), "1A ");
}

}  // namespace
}  // namespace tarvik
