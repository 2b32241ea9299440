// Entering and leaving simulation: assembling with F12, the modes and what
// the editor shows in each, the caret on the first error, leaving on
// activation of another document, and the variant commands.
#include <QDir>
#include <Qsci/qsciscintilla.h>
#include <filesystem>

#include "SimulationFixture.h"
#include "views/qt/DebugSupport.h"

namespace tarvik::testing {
namespace {

const char* const kGood =
    "leds  DSOUT $80\n"       // 1
    "start: LOAD s0, 0\n"     // 2
    "loop:  ADD s0, 1\n"      // 3
    "       OUT s0, leds\n"   // 4
    "       JUMP loop\n";     // 5

TEST_F(SimulationTest, F12AssemblesAndSimulatesAndF12AgainEdits)
{
    openSources({{"good.psm", kGood}});
    key(Qt::Key_F12);
    EXPECT_EQ(active()->GetMode(), 1);
    EXPECT_TRUE(editor().isReadOnly());
    EXPECT_EQ(editor().marginType(TDebugSupportPlugin::kTextMargin), QsciScintilla::TextMargin);
    EXPECT_TRUE(simulation().FrameStatus->isVisible());
    EXPECT_TRUE(simulation().FrameIOPanels->isVisible());
    EXPECT_FALSE(simulation().FrameRAMPanels->isVisible());  // no memory declared
    EXPECT_NE(simulation().FrameIOPanels->outputPanel(0x80), nullptr);
    EXPECT_TRUE(logLines().contains("Program is Reset"));
    EXPECT_TRUE(commands().actSimulate->isChecked());
    EXPECT_EQ(commands().actSimulate->toolTip(), "Back to Edit mode");
    EXPECT_EQ(panel(3), " Instructions: 0");
    EXPECT_EQ(panel(5), " PC: $000");
    EXPECT_EQ(active()->GetCaretPos(), QPoint(1, 2));  // the line of address 0

    key(Qt::Key_F12);
    EXPECT_EQ(active()->GetMode(), 0);
    EXPECT_FALSE(editor().isReadOnly());
    EXPECT_EQ(editor().marginType(TDebugSupportPlugin::kTextMargin), QsciScintilla::NumberMargin);
    EXPECT_FALSE(simulation().FrameStatus->isVisible());
    EXPECT_FALSE(simulation().FrameIOPanels->isVisible());
    EXPECT_EQ(simulation().FrameIOPanels->outputPanel(0x80), nullptr);
    EXPECT_FALSE(simulator().IsActive());
    EXPECT_FALSE(commands().actSimulate->isChecked());
    EXPECT_EQ(commands().actSimulate->toolTip(), "Assemble & Simulate");
}

TEST_F(SimulationTest, AFailedAssemblyShowsTheListingAndTheCaretOnTheFirstError)
{
    openSources({{"bad.psm", "start: LOAD s0, 0\n; 2\n; 3\n; 4\n; 5\n; 6\n       BOGUS s0\n       JUMP nowhere\n"}});
    caretTo(1);
    key(Qt::Key_F12);
    EXPECT_EQ(active()->GetMode(), 2);
    EXPECT_EQ(active()->GetCaretPos(), QPoint(1, 7));
    EXPECT_FALSE(editor().isReadOnly());
    auto* marks = TSimulation::DebugMarks(*active());
    EXPECT_TRUE(marks->shownListingIsError(7));
    EXPECT_TRUE(marks->shownListingIsError(8));
    EXPECT_FALSE(marks->shownListingIsError(1));
    EXPECT_EQ(marks->shownGlyph(1), std::nullopt);
    EXPECT_FALSE(simulation().FrameStatus->isVisible());
    EXPECT_TRUE(commands().actSimulate->isChecked());
    EXPECT_FALSE(commands().actRun->isEnabled());
    EXPECT_FALSE(commands().actReset->isEnabled());

    key(Qt::Key_F12);  // back to editing, line numbers again
    EXPECT_EQ(active()->GetMode(), 0);
    EXPECT_EQ(editor().marginType(TDebugSupportPlugin::kTextMargin), QsciScintilla::NumberMargin);
    key(Qt::Key_F12);  // and assembled again
    EXPECT_EQ(active()->GetMode(), 2);
}

TEST_F(SimulationTest, EditingAfterAFailedAssemblyKeepsTheListingWide)
{
    openSources({{"bad.psm", "start: LOAD s0, 0\n       LOAD s1, 1\n       BOGUS s0\n"}});
    key(Qt::Key_F12);
    ASSERT_EQ(active()->GetMode(), 2);
    const int width = editor().marginWidth(TDebugSupportPlugin::kTextMargin);
    const int text = editor().fontMetrics().horizontalAdvance(QString::fromStdString(active()->Form->Listing[0]));
    ASSERT_GE(width, text);
    caretTo(2);
    key(Qt::Key_End);
    key(Qt::Key_Return);  // a line more, and the editor fits its margins to the line count
    type("LOAD s2, 2");
    idle();
    EXPECT_EQ(active()->GetMode(), 2);
    EXPECT_EQ(editor().marginType(TDebugSupportPlugin::kTextMargin), QsciScintilla::TextMargin);
    EXPECT_EQ(editor().marginWidth(TDebugSupportPlugin::kTextMargin), width);
}

TEST_F(SimulationTest, ActivatingAnotherDocumentLeavesSimulation)
{
    openSources({{"a.psm", kGood}, {"b.psm", kGood}});
    key(Qt::Key_F12);
    std::shared_ptr<TEditor> b = active();
    ASSERT_EQ(b->GetMode(), 1);
    window->PageControlEdit->setCurrentIndex(0);
    idle();
    EXPECT_EQ(b->GetMode(), 0);
    EXPECT_FALSE(b->Debugger->IsActive());
    EXPECT_FALSE(simulation().FrameStatus->isVisible());
    EXPECT_EQ(active()->GetMode(), 0);
}

// The menu tick and the status bar's Mode follow the page shown; F12 uses
// that page's variant.
TEST_F(SimulationTest, MenuAndModeShowTheActivePagesVariant)
{
    openSources({{"a.psm", kGood}, {"b.psm", kGood}});
    const std::shared_ptr<TEditor> a = document(0), b = document(1);
    key(Qt::Key_4, Qt::ControlModifier);  // b: Picoblaze CR
    window->PageControlEdit->setCurrentIndex(0);
    idle();
    ASSERT_EQ(active(), a);
    EXPECT_TRUE(commands().actPicoblaze3->isChecked());
    EXPECT_FALSE(commands().actPicoblazeC->isChecked());
    EXPECT_EQ(panel(0), "Mode: Picoblaze-3");
    key(Qt::Key_2, Qt::ControlModifier);  // a: Picoblaze II
    window->PageControlEdit->setCurrentIndex(1);
    idle();
    ASSERT_EQ(active(), b);
    EXPECT_TRUE(commands().actPicoblazeC->isChecked());
    EXPECT_FALSE(commands().actPicoblazeII->isChecked());
    EXPECT_EQ(panel(0), "Mode: Picoblaze-CR");
    key(Qt::Key_F12);
    ASSERT_EQ(b->GetMode(), 1);
    EXPECT_EQ(b->Debugger->Variant(), TPicoBlazeVariant::pbtC);
    EXPECT_EQ(a->Debugger->Variant(), TPicoBlazeVariant::pbtII);
}

TEST_F(SimulationTest, ASourceThatNamesItsVariantOpensInIt)
{
    openSources({{"plain.psm", kGood}, {"six.psm", std::string("; variant: 6\n") + kGood}});
    EXPECT_EQ(document(0)->Debugger->Variant(), TPicoBlazeVariant::pbt3);  // the variant of the store
    EXPECT_EQ(document(1)->Debugger->Variant(), TPicoBlazeVariant::pbt6);
    EXPECT_TRUE(commands().actPicoblaze6->isChecked());
    EXPECT_EQ(panel(0), "Mode: Picoblaze-6");
    // A new page starts in the variant chosen last, not the one a file named.
    trigger(window->actFileNew);
    EXPECT_EQ(active()->Debugger->Variant(), TPicoBlazeVariant::pbt3);
}

TEST_F(SimulationTest, AVariantReplacesOnlyTheActiveDocumentsSimulator)
{
    openSources({{"a.psm", kGood}, {"b.psm", kGood}});
    // A mark in each simulator tells a kept one from a new one (a new one may
    // well take the freed memory of the old).
    document(0)->Debugger->SetRegister(5, 0x55);
    active()->Debugger->SetRegister(5, 0x66);
    const TPicoBlazeVariant before = active()->Debugger->Variant();
    ASSERT_EQ(before, TPicoBlazeVariant::pbt3);  // the variant of the store
    key(Qt::Key_3, Qt::ControlModifier);  // the variant in use: the simulator stays
    EXPECT_EQ(active()->Debugger->GetRegister(5), 0x66);
    key(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(active()->Debugger->Variant(), TPicoBlazeVariant::pbtII);
    EXPECT_EQ(active()->Debugger->GetRegister(5), 0);
    EXPECT_EQ(document(0)->Debugger->Variant(), before);
    EXPECT_EQ(document(0)->Debugger->GetRegister(5), 0x55);
    EXPECT_TRUE(commands().actPicoblazeII->isChecked());
    EXPECT_FALSE(commands().actPicoblaze3->isChecked());

    // While simulating the variant cannot change.
    key(Qt::Key_3, Qt::ControlModifier);  // the registers of the source are s0-sF
    key(Qt::Key_F12);
    ASSERT_EQ(active()->GetMode(), 1) << logLines().join("\n").toStdString();
    EXPECT_FALSE(commands().actPicoblazeI->isEnabled());
}

TEST_F(SimulationTest, TheClockComesFromTheTimeSettings)
{
    const char* source = "start: LOAD s0, 0\n       JUMP start\n";
    for (auto [frequency, expected] : {std::pair<const char*, const char*>{nullptr, " Time : 25ns"},
                                       {"100", " Time : 20ns"},
                                       {"fast", " Time : 25ns"}}) {
        if (frequency)
            store.writeValue("Time", "Frequency", std::string(frequency));
        openSources({{"f.psm", source}});
        key(Qt::Key_F12);
        key(Qt::Key_F7);
        EXPECT_EQ(panel(4), expected) << (frequency ? frequency : "(none)");
        window.reset();
    }
}

// Started from another folder (a launcher's, or "/"): a page's relative file
// names are taken from its file's folder; an untitled page's from the folder
// of the file last opened or saved, and before any from the home folder.
class SourceFolderTest : public SimulationTest {
protected:
    void SetUp() override
    {
        SimulationTest::SetUp();
        previousFolder_ = QDir::currentPath();
        previousHome_ = qgetenv("HOME");
        QDir::setCurrent(QStringLiteral("/"));
    }
    void TearDown() override
    {
        QDir::setCurrent(previousFolder_);
        qputenv("HOME", previousHome_);
        SimulationTest::TearDown();
    }
    QString previousFolder_;
    QByteArray previousHome_;
};

TEST_F(SourceFolderTest, F12TakesIncludeAndOutputsFromTheSourcesFolder)
{
    fs::create_directories(dir.path() / "proj");
    dir.write("proj/lib.psm", "count EQU $2A\n");
    const std::string source = dir.write("proj/count.psm", "  INCL \"lib.psm\"\n  MEM \"count.mem\"\n  LOAD s0, count\n");
    prompter.openReplies.push_back({QString::fromStdString(source)});
    open();
    trigger(window->actFileOpen);
    key(Qt::Key_F12);
    EXPECT_EQ(active()->GetMode(), 1) << logLines().join('\n').toStdString();
    EXPECT_TRUE(fs::exists(dir.path() / "proj" / "count.mem"));
    key(Qt::Key_F12);

    // An untitled page goes on in the folder of the file just opened.
    trigger(window->actFileNew);
    editor().setText(QStringLiteral("  INCL \"lib.psm\"\n  HEX \"new.hex\"\n  LOAD s0, count\n"));
    key(Qt::Key_F12);
    EXPECT_EQ(active()->GetMode(), 1) << logLines().join('\n').toStdString();
    EXPECT_TRUE(fs::exists(dir.path() / "proj" / "new.hex"));
    key(Qt::Key_F12);
    active()->Form->SynEditor->setModified(false);
}

TEST_F(SourceFolderTest, UntitledPageBeforeAnyFileUsesTheHomeFolder)
{
    fs::create_directories(dir.path() / "home");
    dir.write("home/lib.psm", "count EQU 7\n");
    qputenv("HOME", QByteArray::fromStdString((dir.path() / "home").string()));
    open();
    trigger(window->actFileNew);
    editor().setText(QStringLiteral("  INCL \"lib.psm\"\n  LOAD s0, count\n"));
    key(Qt::Key_F12);
    EXPECT_EQ(active()->GetMode(), 1) << logLines().join('\n').toStdString();
    key(Qt::Key_F12);
    active()->Form->SynEditor->setModified(false);
}

} // namespace
} // namespace tarvik::testing
