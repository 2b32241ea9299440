// The editor's debug marks over an assembled program: glyphs and line colours
// from the simulator's state, the listing in the gutter with its error lines,
// and breakpoints toggled by clicking the gutter.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>
#include <QTest>

#include "views/qt/DebugSupport.h"
#include "views_qt/ViewsTestSupport.h"

namespace tarvik {
namespace {

using testing::assemble;
using testing::idle;

const char* const kSource =
    "; counts\n"             // 1: no code
    "start: LOAD s0, 0\n"    // 2
    "loop:  ADD s0, 1\n"     // 3
    "       JUMP loop\n"     // 4
    "\n";                    // 5

class DebugMarks : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = assemble(kSource, TPicoBlazeVariant::pbt3);
        ASSERT_TRUE(program->ok);
        sim = program->sim.get();
        editor.setText(kSource);
        editor.resize(500, 300);
        editor.show();
        marks = new TDebugSupportPlugin(&editor);
        marks->setSimulator([this]() -> TDebugger* { return sim; });
        sim->OnBreakpointChange = [this](TDebugger&, int line) { marks->RepaintLine(line); };
        sim->OnChange = [this](TDebugger&) { marks->RepaintLine(-1); };
        marks->showListing(&program->listing);
        sim->Start();
    }

    // Clicks the glyph column of the gutter beside 1-based `line`.
    void clickGutter(int line)
    {
        int x = editor.marginWidth(TDebugSupportPlugin::kTextMargin) + 4;
        int h = editor.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0);
        QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, QPoint(x, (line - 1) * h + h / 2));
    }

    QsciScintilla editor;
    std::unique_ptr<testing::Assembled> program;
    TPicoBlazeDebugger* sim = nullptr;
    TDebugSupportPlugin* marks = nullptr;
};

TEST_F(DebugMarks, GlyphsAndColoursFollowTheSimulator)
{
    // Paused at address 0: line 2 is current, 3 and 4 hold code.
    EXPECT_EQ(marks->shownGlyph(1), std::nullopt);
    EXPECT_EQ(marks->shownGlyph(2), ggCurrent);
    EXPECT_EQ(marks->shownGlyph(3), ggCode);
    auto current = marks->shownColors(2);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->background, QColor(0, 0, 255));
    EXPECT_EQ(current->text, QColor(Qt::white));
    EXPECT_FALSE(marks->shownColors(3));

    // A breakpoint on the current line: current wins.
    sim->ToggleBreakpoint(2);
    EXPECT_EQ(marks->shownGlyph(2), ggCurrentBreakpoint);
    EXPECT_EQ(marks->shownColors(2)->background, QColor(0, 0, 255));

    // Stepping on: line 2 is executed with its breakpoint, white on red.
    sim->StepOne();
    EXPECT_EQ(marks->shownGlyph(2), ggBreakpoint);
    EXPECT_EQ(marks->shownColors(2)->background, QColor(255, 0, 0));
    EXPECT_EQ(marks->shownColors(2)->text, QColor(Qt::white));
    EXPECT_EQ(marks->shownGlyph(3), ggCurrent);
    sim->StepOne();
    sim->StepOne();  // back at loop: line 4 executed
    EXPECT_EQ(marks->shownGlyph(4), ggExecuted);
    EXPECT_FALSE(marks->shownColors(4));

    // Back to editing: the program is cleared and no marks remain.
    sim->ClearProgram();
    marks->showLineNumbers();
    for (int line = 1; line <= 4; ++line) {
        EXPECT_EQ(marks->shownGlyph(line), std::nullopt) << line;
        EXPECT_FALSE(marks->shownColors(line)) << line;
    }
    EXPECT_EQ(editor.marginType(TDebugSupportPlugin::kTextMargin), QsciScintilla::NumberMargin);
}

TEST_F(DebugMarks, AGutterClickTogglesABreakpointOnALineWithCode)
{
    clickGutter(3);
    EXPECT_TRUE(sim->BreakpointAt(1));
    EXPECT_EQ(marks->shownGlyph(3), ggBreakpoint);
    EXPECT_EQ(marks->shownColors(3)->background, QColor(255, 0, 0));
    clickGutter(1);  // a comment line has no address
    EXPECT_FALSE(sim->HasBreakpoints() && sim->BreakpointAt(0));
    EXPECT_EQ(marks->shownGlyph(1), std::nullopt);
    clickGutter(3);
    EXPECT_FALSE(sim->HasBreakpoints());
    EXPECT_EQ(marks->shownGlyph(3), ggCode);
}

TEST_F(DebugMarks, TheListingReplacesTheLineNumbersWithErrorsOnYellow)
{
    auto failed = assemble("start: LOAD s0, 0\n       BOGUS s0\n       JUMP start\n", TPicoBlazeVariant::pbt3);
    ASSERT_FALSE(failed->ok);
    ASSERT_EQ(failed->listing.size(), 3u);
    ASSERT_EQ(failed->listing[1][0], '?');
    sim = nullptr;  // a failed assembly leaves no simulator state to show
    editor.setText("start: LOAD s0, 0\n       BOGUS s0\n       JUMP start\n");
    marks->showListing(&failed->listing);
    EXPECT_EQ(editor.marginType(TDebugSupportPlugin::kTextMargin), QsciScintilla::TextMargin);
    for (int line = 1; line <= 3; ++line) {
        EXPECT_EQ(marks->shownListing(line), QString::fromStdString(failed->listing[line - 1])) << line;
        EXPECT_EQ(marks->shownListingIsError(line), line == 2) << line;
        EXPECT_EQ(marks->shownGlyph(line), std::nullopt) << line;
    }
}

TEST(LineMarks, BreakpointsWithoutCodeAreGrey)
{
    EXPECT_EQ(glyphOfLine(lfBreakpoint), ggBreakpointNoCode);
    EXPECT_EQ(specialLineColors(lfBreakpoint)->background, QColor(128, 128, 128));
    EXPECT_EQ(glyphOfLine(0), std::nullopt);
    EXPECT_EQ(specialLineColors(lfHasCode | lfExecuted), std::nullopt);
}

} // namespace
} // namespace tarvik
