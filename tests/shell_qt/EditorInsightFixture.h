// The editor's code insight as a user meets it: waiting out the pause after
// typing, resting the mouse on a place, the marks of the line errors.
#pragma once

#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <Qsci/qsciscintilla.h>

#include "IdeFixture.h"
#include "shell/qt/EditorDiagnostics.h"
#include "shell/qt/EditorInsight.h"

namespace tarvik::testing {

class EditorInsightTest : public IdeTest {
protected:
    TEditorDiagnostics& diagnostics()
    {
        TEditorDiagnostics* d = TEditorDiagnostics::of(&editor());
        EXPECT_NE(d, nullptr);
        return *d;
    }
    // Waits out the pause after typing until the index of the text as it is
    // now is drawn, then runs the idle pass.
    void waitForIndex()
    {
        TEditorDiagnostics& d = diagnostics();
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.upToDate(); }, 5000)) << "no index after the pause";
        idle();
    }
    long position(int line, int column) { return diagnostics().positionOf(line - 1, column - 1); }
    QPoint pointOf(long position)
    {
        const int x = int(editor().SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, position));
        const int y = int(editor().SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, position));
        const int height = int(editor().SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL));
        return {x + 3, y + height / 2};
    }
    // The tooltip the editor shows when the mouse rests at (line, column).
    QString hover(int line, int column)
    {
        // A tip still showing from before fades out first.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        QWidget* viewport = editor().viewport();
        const QPoint at = pointOf(position(line, column));
        QHelpEvent event(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    bool marked(int line, int column)
    {
        return editor().SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, TEditorDiagnostics::kIndicator,
                                      position(line, column)) != 0;
    }
    QString problems() { return window->Insight->ProblemsPanel->text(); }
    void caretTo(int line, int column)
    {
        editor().setFocus();
        editor().SendScintilla(QsciScintillaBase::SCI_GOTOPOS, position(line, column));
        idle();
    }
    void newLine() { QTest::keyClick(&editor(), Qt::Key_Return); }
    QString lineText(int line) { return editor().text(line - 1).remove(QLatin1Char('\n')); }
};

} // namespace tarvik::testing
