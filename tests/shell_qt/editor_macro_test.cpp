// Macros in the editor, used as a user uses them: the colouring of the
// words of blocks and of a macro's uses, the hover on a use, F2 into the
// definition, Shift+F2 for the uses, completion in the mnemonic column, and
// an error inside an expansion marked at its use.
#include <QPainter>
#include <QToolTip>
#include <Qsci/qsciscintilla.h>

#include "EditorInsightFixture.h"
#include "assembler/Scanner.h"

namespace tarvik::testing {
namespace {

constexpr const char* kMacroSource =
    "; a delay\n"
    "wait MACRO count, reg\n"
    "  LOAD reg, count\n"
    ".loop: SUB reg, 1\n"
    "  JUMP NZ, .loop\n"
    "  ENDM\n"
    "start: wait 10, s1\n"
    "  IF 1\n"
    "  wait $20, s2\n"
    "  ENDIF\n"
    "  wait nowhere, s3\n"
    "if: JUMP start\n";

class EditorMacroTest : public EditorInsightTest {
protected:
    int styleAt(int line, int column)
    {
        return int(editor().SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, position(line, column)));
    }
};

TEST_F(EditorMacroTest, UsesAreColouredHoveredAndLeadToTheDefinition)
{
    openSources({{"macros.psm", kMacroSource}});
    waitForIndex();
    editor().SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
    EXPECT_EQ(styleAt(2, 6), atDirec);        // MACRO
    EXPECT_EQ(styleAt(6, 3), atDirec);        // ENDM
    EXPECT_EQ(styleAt(8, 3), atDirec);        // IF
    EXPECT_EQ(styleAt(7, 8), atKey);          // the use after a label
    EXPECT_EQ(styleAt(9, 3), atKey);          // and one inside IF
    EXPECT_EQ(styleAt(2, 1), atIdentifier);   // the name where it is defined
    EXPECT_EQ(styleAt(12, 1), atIdentifier);  // "if:" is a label

    const QString body = "wait MACRO count, reg\n    LOAD reg, count\n    .loop: SUB reg, 1\n    JUMP NZ, .loop\nENDM\n"
                         "Defined in line 2";
    EXPECT_EQ(hover(7, 9), body);

    // The faulty argument: marked at the use, with the macro's line.
    EXPECT_TRUE(marked(11, 3));
    EXPECT_FALSE(marked(7, 8));
    EXPECT_EQ(problems(), "1 problem");
    const QString error = hover(11, 10);
    EXPECT_TRUE(error.startsWith("Undefined: ")) << error.toStdString();
    EXPECT_TRUE(error.endsWith(" (in macro wait, line 1)")) << error.toStdString();

    // F2 on the use inside IF goes to the name in the header.
    caretTo(9, 4);
    QTest::keyClick(&editor(), Qt::Key_F2);
    idle();
    EXPECT_EQ(active()->GetCaretPos().y(), 2);
    EXPECT_EQ(editor().selectedText(), "wait");

    // Shift+F2 lists the definition and the three uses.
    caretTo(7, 9);
    QTest::keyClick(&editor(), Qt::Key_F2, Qt::ShiftModifier);
    idle();
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.mid(lines.size() - 5),
              (QStringList{"References to 'wait': 4", "  line 2: wait MACRO count, reg", "  line 7: start: wait 10, s1",
                           "  line 9: wait $20, s2", "  line 11: wait nowhere, s3"}));
}

TEST_F(EditorMacroTest, CompletionOffersTheMacroInTheMnemonicColumnOnly)
{
    openSources({{"complete.psm", "wait MACRO n\n  LOAD s0, n\n  ENDM\nwaiting EQU 1\n"}});
    waitForIndex();
    auto shown = [&] {
        QByteArray current(256, '\0');
        editor().SendScintilla(QsciScintillaBase::SCI_AUTOCGETCURRENTTEXT, 0UL, current.data());
        return editor().SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE) ? QString::fromLatin1(current.constData())
                                                                            : QString();
    };
    caretTo(4, 15);
    QTest::keyClick(&editor(), Qt::Key_End);
    newLine();
    type("  wa");
    EXPECT_EQ(shown(), "wait");  // the first of wait and waiting
    QTest::keyClick(&editor(), Qt::Key_Escape);
    newLine();
    type("  LOAD s0, wa");
    EXPECT_EQ(shown(), "waiting");  // no macro as an operand
    QTest::keyClick(&editor(), Qt::Key_Escape);
    newLine();
    type("  EN");
    EXPECT_EQ(shown(), "ENABLE");
    EXPECT_TRUE(diagnostics().completions("EN").contains("ENDM"));
    EXPECT_TRUE(diagnostics().completions("EX").contains("EXITM"));
}

// The picture for the guide: a macro with its colours and the hover on a use.
TEST_F(EditorMacroTest, Screenshot)
{
    openSources({{"macros.psm", kMacroSource}});
    waitForIndex();
    ASSERT_FALSE(hover(7, 9).isEmpty());
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QLabel"))
            tip = w;
    ASSERT_NE(tip, nullptr);
    QPixmap picture = window->grab();
    {
        QPainter painter(&picture);
        painter.drawPixmap(window->mapFromGlobal(tip->mapToGlobal(QPoint(0, 0))), tip->grab());
    }
    EXPECT_TRUE(picture.save(QStringLiteral(TARVIK_BINARY_DIR "/editor_macro.png")));
}

} // namespace
} // namespace tarvik::testing
