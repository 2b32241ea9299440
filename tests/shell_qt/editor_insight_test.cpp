// What the editor knows about the program, used as a user uses it: typing
// and pausing, resting the mouse on a name, Ctrl+click and F2, completion
// while typing, the symbol drop-down, the log of references and the switch
// in the settings.
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QMap>
#include <QSignalSpy>
#include <QStatusBar>
#include <QMenu>
#include <QToolTip>
#include <Qsci/qsciscintilla.h>

#include "EditorInsightFixture.h"
#include "shell/qt/EditorDiagnostics.h"
#include "shell/qt/EditorInsight.h"

namespace tarvik::testing {
namespace {

TEST_F(EditorInsightTest, AnErrorAppearsAfterTypingABadLineAndGoesAfterFixingIt)
{
    openSources({{"ok.psm", "start: LOAD s0, 1\n       JUMP start\n"}});
    waitForIndex();
    EXPECT_EQ(problems(), "No problems");
    EXPECT_TRUE(window->Insight->ProblemsPanel->isVisible());

    caretTo(2, 18);
    QTest::keyClick(&editor(), Qt::Key_Return);
    type("LOAD s1,");
    ASSERT_EQ(lineText(3).trimmed(), "LOAD s1,");
    // Nothing yet: the index waits for the pause.
    EXPECT_FALSE(diagnostics().upToDate());
    EXPECT_TRUE(diagnostics().debounceTimer().isActive());
    waitForIndex();
    const int column = lineText(3).indexOf(QLatin1Char('L')) + 1;
    EXPECT_TRUE(marked(3, column));
    EXPECT_FALSE(marked(2, 8));
    EXPECT_EQ(problems(), "1 problem");
    EXPECT_EQ(hover(3, column + 2), "Syntax: A token stands where the statement cannot take it.");

    type(" 7");
    waitForIndex();
    EXPECT_FALSE(marked(3, column));
    EXPECT_EQ(problems(), "No problems");
    // The name under the mouse now shows what it is.
    EXPECT_EQ(hover(2, 14), "start: label at $000\nDefined in line 1");
}

// A keystroke while an index runs outdates it: the half-done run is dropped
// and the text as typed is indexed after the next pause.
TEST_F(EditorInsightTest, TypingDuringARunDropsItsResult)
{
    std::string text;
    for (int i = 0; i < 9000; ++i)
        text += "c" + std::to_string(i) + " EQU " + std::to_string(i % 200) + "\n";
    openSources({{"long.psm", text}});
    waitForIndex();
    TEditorDiagnostics& d = diagnostics();
    QSignalSpy indexed(&d, &TEditorDiagnostics::indexed);
    caretTo(1, 1);
    type("x");
    d.reindexNow();
    ASSERT_TRUE(d.indexing()) << "one slice should not finish 9000 lines twice over";
    type("y");
    QTest::qWait(100);
    EXPECT_EQ(indexed.count(), 0);
    EXPECT_FALSE(d.upToDate());
    waitForIndex();
    EXPECT_EQ(indexed.count(), 1);
    EXPECT_EQ(d.index().lines.front(), "xyc0 EQU 0");
    EXPECT_EQ(problems(), "No problems");
}

TEST_F(EditorInsightTest, HoversShowValuesAndTheVariantsOperandForms)
{
    openSources({{"hover.psm", "count EQU $2A\nleds DSOUT $10\n  LOAD s0, count\n  OUT s0, leds\n  TEST s0, 1\n"}});
    waitForIndex();
    EXPECT_EQ(hover(3, 13), "count = $2A (42)\nDefined in line 1");
    EXPECT_EQ(hover(4, 12), "leds: output port $10\nDefined in line 2");
    EXPECT_EQ(hover(3, 4), "LOAD sX, kk\nLOAD sX, sY\nsX, sY: s0..sF; kk: constant $00..$FF (Picoblaze 3)");
    EXPECT_EQ(hover(1, 8), "");  // EQU itself
    EXPECT_EQ(problems(), "No problems");

    // Another variant: its own forms, and TEST is no instruction there.
    trigger(commands().actPicoblazeI);
    waitForIndex();
    EXPECT_EQ(hover(3, 4), "LOAD sX, kk\nLOAD sX, sY\nsX, sY: s0..sF; kk: constant $00..$FF (Picoblaze I)");
    EXPECT_TRUE(marked(5, 3));
    EXPECT_EQ(hover(5, 4),
              "Opcode: This processor variant has no such instruction, or the value does not fit into an instruction "
              "word.");
    EXPECT_EQ(problems(), "1 problem");
}

// While simulating, a register and its name show the value it holds now.
TEST_F(EditorInsightTest, HoversShowTheRegistersValueWhileSimulating)
{
    openSources({{"regs.psm", "count EQU s3\n  LOAD count, $2A\n  LOAD s4, 7\nloop: JUMP loop\n"}});
    waitForIndex();
    EXPECT_EQ(hover(2, 9), "count = register s3\nDefined in line 1") << "no value while editing";
    QTest::keyClick(&editor(), Qt::Key_F12);
    idle();
    ASSERT_EQ(active()->GetMode(), dmSimulate);
    QTest::keyClick(&editor(), Qt::Key_F7);
    QTest::keyClick(&editor(), Qt::Key_F7);
    idle();
    EXPECT_EQ(hover(2, 9), "count = register s3\nDefined in line 1\nNow: $2A (42)");
    EXPECT_TRUE(hover(3, 9).endsWith("\nNow: $07 (7)")) << hover(3, 9).toStdString();
    EXPECT_FALSE(hover(4, 3).contains("Now:")) << "a label holds no register";
    QTest::keyClick(&editor(), Qt::Key_F12);
    idle();
}

// While simulating, a scratch-pad cell shows what it holds now: on the name a
// STORE or FETCH uses as its address, wherever the name stands, and on a
// number written there.
TEST_F(EditorInsightTest, HoversShowTheScratchPadCellWhileSimulating)
{
    openSources({{"pad.psm", "counter EQU $10\n"
                             "limit EQU 5\n"
                             "  LOAD s0, $2A\n"
                             "  STORE s0, counter\n"
                             "  LOAD s1, limit\n"
                             "  STORE s1, $11\n"
                             "loop: FETCH s2, counter\n"
                             "  JUMP loop\n"}});
    waitForIndex();
    EXPECT_EQ(hover(4, 13), "counter = $10 (16)\nDefined in line 1") << "no value while editing";
    EXPECT_EQ(hover(6, 14), "");
    QTest::keyClick(&editor(), Qt::Key_F12);
    idle();
    ASSERT_EQ(active()->GetMode(), dmSimulate);
    QTest::keyClick(&editor(), Qt::Key_F7);
    idle();
    EXPECT_EQ(hover(4, 13), "counter = $10 (16)\nDefined in line 1\nNow: $00 (0)") << "before the STORE";
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&editor(), Qt::Key_F7);
    idle();
    EXPECT_EQ(hover(4, 13), "counter = $10 (16)\nDefined in line 1\nNow: $2A (42)");
    EXPECT_EQ(hover(1, 3), "counter = $10 (16)\nDefined in line 1\nNow: $2A (42)") << "at its definition";
    EXPECT_EQ(hover(6, 14), "Scratch-pad cell $11\nNow: $05 (5)");
    EXPECT_EQ(hover(2, 3), "limit = $05 (5)\nDefined in line 2") << "a constant that no STORE or FETCH uses as address";
    EXPECT_EQ(hover(5, 13), "limit = $05 (5)\nDefined in line 2");
    EXPECT_EQ(hover(3, 13), "") << "the constant of a LOAD is no cell";
    QTest::keyClick(&editor(), Qt::Key_F12);
    idle();
    EXPECT_EQ(hover(6, 14), "");
}

TEST_F(EditorInsightTest, GoToDefinitionAcrossAnIncludeFile)
{
    const std::string inc = dir.write("defs.psm", "limit EQU $20\nhelper: RET\n  oops here\n");
    openSources({{"main.psm", "  INCL \"" + inc + "\"\nstart: CALL helper\n  LOAD s0, limit\n  JUMP start\n"}});
    std::shared_ptr<TEditor> main = active();
    waitForIndex();
    // The include file's error sits on its INCL line.
    EXPECT_TRUE(marked(1, 3));
    EXPECT_EQ(hover(1, 4), QString::fromStdString("In " + inc +
                                                  ", line 3: Syntax: A token stands where the statement cannot take it."));
    EXPECT_EQ(problems(), "1 problem");

    // F2 on a label used in the same file.
    caretTo(4, 9);
    QTest::keyClick(&editor(), Qt::Key_F2);
    idle();
    EXPECT_EQ(active()->GetCaretPos().y(), 2);
    EXPECT_EQ(editor().selectedText(), "start");

    // Ctrl+click on a name of the include file opens it there.
    QTest::mouseClick(editor().viewport(), Qt::LeftButton, Qt::ControlModifier, pointOf(position(2, 15)));
    idle();
    ASSERT_NE(active(), main);
    EXPECT_EQ(active()->GetFileName(), QString::fromStdString(inc));
    EXPECT_EQ(active()->GetCaretPos().y(), 2);
    EXPECT_EQ(editor().selectedText(), "helper");

    // Back in the main file, the command goes to the constant.
    main->Activate();
    idle();
    caretTo(3, 13);
    trigger(window->Insight->actGotoDefinition);
    EXPECT_EQ(active()->GetFileName(), QString::fromStdString(inc));
    EXPECT_EQ(active()->GetCaretPos().y(), 1);
    EXPECT_EQ(editor().selectedText(), "limit");
    EXPECT_EQ(tabTitles(), (QStringList{"main.psm", "defs.psm"}));

    // A name nobody defines says so in the log.
    main->Activate();
    idle();
    caretTo(2, 9);  // CALL
    trigger(window->Insight->actGotoDefinition);
    EXPECT_EQ(active(), main);
    EXPECT_EQ(logLines().last(), "No definition of 'CALL' found");
}

// The keys of the two commands are taken by no other command of the window.
TEST_F(EditorInsightTest, TheCommandsKeysAreTakenByNoOtherCommand)
{
    open();
    QMap<QString, QString> taken;
    for (QAction* a : window->findChildren<QAction*>())
        for (const QKeySequence& key : a->shortcuts()) {
            const QString name = key.toString();
            EXPECT_FALSE(taken.contains(name)) << name.toStdString() << ": " << a->objectName().toStdString()
                                               << " and " << taken.value(name).toStdString();
            taken.insert(name, a->objectName());
        }
    EXPECT_EQ(taken.value("F2"), "actGotoDefinition");
    EXPECT_EQ(taken.value("Shift+F2"), "actFindReferences");
}

TEST_F(EditorInsightTest, FindReferencesListsLinesTheLogNavigatesTo)
{
    openSources({{"refs.psm", "count EQU 3\n  LOAD s0, count\n; nothing here\n  ADD s0, count\n"}});
    waitForIndex();
    caretTo(4, 12);
    QTest::keyClick(&editor(), Qt::Key_F2, Qt::ShiftModifier);
    idle();
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.mid(lines.size() - 4),
              (QStringList{"References to 'count': 3", "  line 1: count EQU 3", "  line 2: LOAD s0, count",
                           "  line 4: ADD s0, count"}));
    // Not painted as an error line of an assembly is.
    EXPECT_EQ(TLogView::LineClass(lines.last()), 0);
    EXPECT_EQ(TLogView::LineClass("line 4: ?Syntax"), 1);
    // A double-click on a reference goes there.
    TLogView* log = window->SynEditLog;
    const long at = log->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, (unsigned long)(log->LineCount() - 2));
    const QPoint point(int(log->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, at)) + 4,
                       int(log->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, at)) + 4);
    QTest::mouseDClick(log->viewport(), Qt::LeftButton, {}, point);
    idle();
    EXPECT_EQ(active()->GetCaretPos().y(), 2);
}

// Both commands are entries of the Edit menu, with their keys shown, and a
// click on an entry does what the key does.
TEST_F(EditorInsightTest, TheEditMenuHoldsBothCommands)
{
    openSources({{"menu.psm", "count EQU 3\n  LOAD s0, count\n  ADD s0, count\n"}});
    waitForIndex();
    // Opens the Edit menu with Alt+E and clicks the entry with `text`.
    auto choose = [&](const QString& text) {
        QTest::keyClick(&editor(), Qt::Key_E, Qt::AltModifier);
        QMenu* menu = window->mnuEdit;
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) << "Alt+E opened no menu";
        QAction* entry = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == text)
                entry = a;
        ASSERT_NE(entry, nullptr) << text.toStdString();
        EXPECT_TRUE(entry->isEnabled());
        menu->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/edit_menu.png"));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        EXPECT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 2000));
        idle();
    };
    EXPECT_EQ(window->Insight->actGotoDefinition->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(window->Insight->actFindReferences->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F2));

    caretTo(3, 12);
    choose("Go to &Definition");
    EXPECT_EQ(active()->GetCaretPos().y(), 1);
    EXPECT_EQ(editor().selectedText(), "count");

    caretTo(2, 13);
    choose("Find Refere&nces");
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.mid(lines.size() - 4), (QStringList{"References to 'count': 3", "  line 1: count EQU 3",
                                                        "  line 2: LOAD s0, count", "  line 3: ADD s0, count"}));
}

TEST_F(EditorInsightTest, CompletionOffersALabelDefinedLaterInTheFile)
{
    openSources({{"complete.psm", "start: LOAD s0, 1\n\n       JUMP start\nfinish: RET\n"}});
    waitForIndex();
    EXPECT_TRUE(diagnostics().completions("fi").contains("finish"));
    caretTo(2, 1);
    type("  JUMP f");
    EXPECT_FALSE(editor().SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE)) << "one character is not enough";
    type("i");
    ASSERT_TRUE(editor().SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
    QTest::keyClick(&editor(), Qt::Key_Return);
    EXPECT_EQ(lineText(2), "  JUMP finish");

    // The variant's mnemonics too, and nothing inside a comment.
    newLine();
    type("  lo");
    ASSERT_TRUE(editor().SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
    QTest::keyClick(&editor(), Qt::Key_Escape);
    type(" ; st");
    EXPECT_FALSE(editor().SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
}

// In an operand no mnemonic or directive is offered; where a statement
// begins, and after a name that a directive follows, they are.
TEST_F(EditorInsightTest, CompletionOffersNoKeywordInAnOperand)
{
    openSources({{"operand.psm", "counter EQU 3\n\n"}});
    waitForIndex();
    const auto offered = [this] {
        QByteArray current(256, '\0');
        editor().SendScintilla(QsciScintillaBase::SCI_AUTOCGETCURRENTTEXT, 0UL, current.data());
        return QString::fromLatin1(current.constData());
    };
    caretTo(2, 1);
    type("  LOAD s0, co");
    ASSERT_TRUE(editor().SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
    EXPECT_EQ(offered(), "counter") << "COE and COMP come first in the full list";
    QTest::keyClick(&editor(), Qt::Key_Escape);
    newLine();
    type("  co");
    ASSERT_TRUE(editor().SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
    EXPECT_EQ(offered().toUpper(), "COE");
    QTest::keyClick(&editor(), Qt::Key_Escape);
    newLine();
    type("total EQ");
    ASSERT_TRUE(editor().SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE));
    EXPECT_EQ(offered().toUpper(), "EQU");
    QTest::keyClick(&editor(), Qt::Key_Escape);
}

TEST_F(EditorInsightTest, TheOutlineFollowsAnEditAndMovesTheCaret)
{
    openSources({{"outline.psm", "k EQU 1\nstart: LOAD s0, k\n       JUMP start\n"}});
    waitForIndex();
    QComboBox* outline = diagnostics().outline();
    ASSERT_TRUE(outline->isVisible());
    auto items = [outline] {
        QStringList texts;
        for (int i = 0; i < outline->count(); ++i)
            texts << outline->itemText(i);
        return texts;
    };
    EXPECT_EQ(items(), (QStringList{"k  EQU", "start:"}));

    caretTo(3, 18);
    newLine();
    type("again: JUMP start");
    newLine();
    type("leds DSOUT 4");
    waitForIndex();
    EXPECT_EQ(items(), (QStringList{"k  EQU", "start:", "again:", "leds  DSOUT"}));

    // Choosing an entry from the keyboard moves the caret to its name.
    outline->setFocus();
    QTest::keyClick(outline, Qt::Key_Down);
    QTest::keyClick(outline, Qt::Key_Down);
    QTest::keyClick(outline, Qt::Key_Down);
    idle();
    EXPECT_EQ(active()->GetCaretPos().y(), 4);
    EXPECT_EQ(editor().selectedText(), "again");
}

TEST_F(EditorInsightTest, TheSettingSwitchesItAllOffAndOn)
{
    openSources({{"switch.psm", "  LAOD s0, 1\n"}});
    waitForIndex();
    EXPECT_TRUE(marked(1, 3));
    EXPECT_TRUE(window->Insight->actGotoDefinition->isEnabled());

    commands().RunSettingsDialog = [this](QWidget*) {
        writeCodeInsight(store, false);
        return true;
    };
    trigger(commands().actSettings);
    EXPECT_FALSE(marked(1, 3));
    EXPECT_FALSE(diagnostics().outline()->isVisible());
    EXPECT_FALSE(window->Insight->ProblemsPanel->isVisible());
    EXPECT_FALSE(window->Insight->actGotoDefinition->isEnabled());
    EXPECT_EQ(hover(1, 4), "");
    type("x");
    QTest::qWait(TEditorDiagnostics::kDebounceMs + 100);
    EXPECT_FALSE(marked(1, 4));

    commands().RunSettingsDialog = [this](QWidget*) {
        writeCodeInsight(store, true);
        return true;
    };
    trigger(commands().actSettings);
    waitForIndex();
    EXPECT_TRUE(marked(1, 4));
    EXPECT_EQ(problems(), "2 problems");
}

// Only programs are indexed: a file of another kind shows nothing, a new
// page does, and keeps it once saved as a source.
TEST_F(EditorInsightTest, OnlySourcesAndNewPagesAreIndexed)
{
    openSources({{"notes.txt", "buy milk\n"}});
    QTest::qWait(TEditorDiagnostics::kDebounceMs + 100);
    idle();
    EXPECT_FALSE(diagnostics().active());
    EXPECT_EQ(diagnostics().index().problemCount(), 0);
    EXPECT_FALSE(diagnostics().outline()->isVisible());
    EXPECT_FALSE(window->Insight->ProblemsPanel->isVisible());
    EXPECT_FALSE(window->Insight->actGotoDefinition->isEnabled());

    trigger(window->actFileNew);
    type("  LAOD s0, 1");
    waitForIndex();
    EXPECT_TRUE(diagnostics().active());
    EXPECT_EQ(problems(), "2 problems");
    prompter.saveReplies.push_back(QString::fromStdString(dir.file("first.psm")));
    trigger(commands().actFileSaveAs);
    idle();
    EXPECT_TRUE(diagnostics().active());
    EXPECT_EQ(problems(), "2 problems");
}

// A file that is not UTF-8 is indexed in its own bytes; the mark still ends
// at the line's last character in the control, past the accented letter.
TEST_F(EditorInsightTest, MarksOfALatin1FileCoverTheWholeLine)
{
    openSources({{"latin.psm", "  JUMP nowhere ; caf\xe9 x\n  RET\n"}});
    ASSERT_TRUE(active()->Latin1);
    waitForIndex();
    const long last = editor().SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, 0UL) - 1;
    EXPECT_NE(editor().SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, TEditorDiagnostics::kIndicator, last), 0);
    EXPECT_EQ(editor().SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, TEditorDiagnostics::kIndicator, last + 1),
              0);
    EXPECT_EQ(problems(), "1 problem");
}

// The marks as drawn: red pixels under the faulty line only. The picture
// goes to the build folder for a look.
TEST_F(EditorInsightTest, TheUnderlineIsDrawnUnderTheFaultyLine)
{
    openSources({{"shot.psm", "; counter\nstart: LOAD s0, 0\n       ADD s0, 1\n       JUMP strat\n       OUT s0, $10\n"}});
    waitForIndex();
    const QImage image = editor().viewport()->grab().toImage();
    window->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/editor_insight.png"));
    const int height = int(editor().SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL));
    auto redPixelsOnLine = [&](int line) {
        int red = 0;
        const int top = int(editor().SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL,
                                                   position(line, 1)));
        for (int y = top; y < top + height && y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                    ++red;
            }
        return red;
    };
    EXPECT_GT(redPixelsOnLine(4), 10);
    EXPECT_EQ(redPixelsOnLine(3), 0);
    EXPECT_EQ(redPixelsOnLine(5), 0);

    // The tip over the mark, as a picture of its own.
    EXPECT_EQ(hover(4, 14), "Undefined: The expression uses a name that is not defined (an EQU may only use names "
                            "defined above it).");
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QLabel"))
            tip = w;
    ASSERT_NE(tip, nullptr);
    tip->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/editor_insight_tip.png"));
}

} // namespace
} // namespace tarvik::testing
