// The main window as the user sees it: log pane, caption and status bar,
// which commands are enabled, recent files, start-up and exit.
#include <QClipboard>
#include <algorithm>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QEventLoop>
#include <QTimer>
#include <QMenu>
#include <QTextEdit>
#include <QMenuBar>
#include <QSplitter>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QScreen>

#include "IdeFixture.h"
#include "settings/qt/QtSettingsStore.h"

namespace tarvik::testing {
namespace {

using Answer = Prompter::Answer;

// --- log ------------------------------------------------------------------------

TEST_F(IdeTest, TheLogKeepsTheLast101Lines)
{
    open();
    // The pane holds 101 lines, so these entries just fill it and "entry 1" is still there. The
    // check of the first line also needs open() to leave the log empty: one start-up message would
    // shift each entry down by one.
    for (int i = 1; i <= 101; ++i)
        window->Log(QString("entry %1").arg(i));
    EXPECT_EQ(window->SynEditLog->LineCount(), 101);
    EXPECT_EQ(logLines().first(), "entry 1");
    // One line over the limit costs exactly the oldest one: the count stays 101 and the window of
    // entries moves from 1..101 to 2..102.
    window->Log("entry 102");
    const QStringList lines = logLines();
    EXPECT_EQ(lines.size(), 101);
    EXPECT_EQ(lines.first(), "entry 2");
    EXPECT_EQ(lines.last(), "entry 102");
    // The newest line is shown.
    int line = 0, index = 0;
    window->SynEditLog->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 100);
}

// The colour painted behind a log line, read from the pane's picture.
QColor paintedBehind(TLogView& log, int line)
{
    // The colour is read from the rendered picture, so what the pane really paints is compared and
    // not a style number. The picture can have more pixels than the widget has units on a scaled
    // display, which is why the height is converted below.
    const QImage image = log.viewport()->grab().toImage();
    const long pos = log.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    // Half a text height below the top of the line lands inside its band, away from the border to
    // the neighbouring lines.
    const int y = int(log.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos)) +
                  int(log.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, line)) / 2;
    // Three pixels from the right edge lies beyond these short texts, so the pixel is background
    // and not part of a letter. The row is scaled from widget units to picture pixels: at a scale
    // of 2, y = 30 reads picture row 60.
    return image.pixelColor(image.width() - 3, y * image.height() / log.viewport()->height());
}

TEST_F(IdeTest, LogLinesAreColouredByTheirPrefixFirstRuleWins)
{
    open();
    const struct {
        const char* text;
        QColor colour;
    } cases[] = {
        {"line 12: ?Syntax", QColor(Qt::yellow)},
        {"Failure: disk? full", QColor(Qt::cyan)},
        {"what? ", QColor(Qt::red)},
        {"Line 3: ?Syntax", QColor(Qt::red)},  // capital L: not an error line
        {"Assembling", QColor(Qt::white)},
        {" line 4", QColor(Qt::white)},
    };
    for (const auto& c : cases)
        window->Log(c.text);
    // The index of a case serves as its line in the log, so this works only while the log is empty
    // after open() and each text takes one line.
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(paintedBehind(*window->SynEditLog, i), cases[i].colour) << cases[i].text;
}

// Double-clicks log line `line` in the middle of its text.
void doubleClickLogLine(TLogView& log, int line)
{
    // Scintilla gives the point of the line's first character in viewport coordinates. A few
    // pixels right and down from there is inside that character, so the click hits the wanted
    // line. The line has to be in view, which holds for the one logged last.
    const long pos = log.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    const QPoint at(int(log.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos)) + 3,
                    int(log.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos)) + 4);
    QTest::mouseDClick(log.viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

TEST_F(IdeTest, DoubleClickOnAnErrorLineMovesTheEditorThere)
{
    std::string text;
    for (int i = 1; i <= 40; ++i)
        text += "; line " + std::to_string(i) + "\n";
    open({QString::fromStdString(dir.write("nav.psm", text))});
    const struct {
        const char* log;
        int line;  // where the caret goes; 0: it stays
    } cases[] = {
        {"line 12: ?Undefined", 12},
        {"line x", 1},
        {"line 007", 7},
        {"Line 30: ?Syntax", 0},
        {"in line 20", 0},
    };
    for (const auto& c : cases) {
        // Each case starts from the same place, far from the targets, so a caret that stays can be
        // told from one that moves. setCursorPosition takes line and column from 0, while
        // GetCaretPos gives x = column and y = line from 1: (34, 4) reads back as (5, 35).
        editor().setCursorPosition(34, 4);
        window->Log(c.log);
        doubleClickLogLine(*window->SynEditLog, window->SynEditLog->LineCount() - 1);
        const QPoint caret = active()->GetCaretPos();
        if (c.line)
            EXPECT_EQ(caret, QPoint(1, c.line)) << c.log;
        else
            EXPECT_EQ(caret, QPoint(5, 35)) << c.log;
    }
}

// --- caption and status bar -------------------------------------------------------

TEST_F(IdeTest, CaptionAndStatusPanelsFollowTheActiveDocument)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("  Tarvik IDE (version " TARVIK_VERSION ")"));
    // Without a document the seven panels after the first are empty; the first one shows the
    // processor mode, which does not depend on a page.
    for (int n = 1; n < 8; ++n)
        EXPECT_EQ(window->Panels[size_t(n)]->text(), "") << n;
    EXPECT_EQ(window->Panels[0]->text(), "Mode: Picoblaze-3");

    std::string text(20, '\n');
    const std::string path = dir.write("cap.psm", text);
    window->OpenDocument(QString::fromStdString(path));
    editor().setCursorPosition(11, 0);
    type("ab");
    idle();
    EXPECT_EQ(window->windowTitle(), "  Tarvik IDE  " + QString::fromStdString(path));
    EXPECT_EQ(window->Panels[1]->text(), "     12:  3 ");
    EXPECT_EQ(window->Panels[2]->text(), "Modified");
    EXPECT_EQ(window->Panels[3]->text(), "Insert");
    // The key switches the editor to overwriting, but the panel shows it only after the idle pass
    // has run, like the other panels here.
    QTest::keyClick(&editor(), Qt::Key_Insert);
    idle();
    EXPECT_EQ(window->Panels[3]->text(), "Overwrite");

    trigger(window->actFileNew);
    EXPECT_EQ(window->windowTitle(), "  Tarvik IDE  ");
    EXPECT_EQ(window->Panels[1]->text(), "      1:  1 ");
}

TEST_F(IdeTest, TheFirstPanelShowsTheHintOrElseTheProcessorMode)
{
    open();
    commands().actSearchFind->showStatusText(window->ToolBar);
    EXPECT_EQ(window->Panels[0]->text(), " Find Text");
    commands().actSearchFind->showStatusText(window->ToolBar);
    // A status tip event with an empty text is how Qt takes a hint away, for instance when the
    // mouse leaves a button. The panel must then return to the mode instead of staying blank.
    QStatusTipEvent clear{QString()};
    QApplication::sendEvent(window.get(), &clear);
    EXPECT_EQ(window->Panels[0]->text(), "Mode: Picoblaze-3");
    // The variants exclude each other: choosing one checks it, clears the mark of the one before
    // and changes the text of the first panel.
    trigger(commands().actPicoblazeC);
    EXPECT_EQ(window->Panels[0]->text(), "Mode: Picoblaze-CR");
    EXPECT_TRUE(commands().actPicoblazeC->isChecked());
    EXPECT_FALSE(commands().actPicoblaze3->isChecked());
}

// --- menus and tool bar -------------------------------------------------------------

QStringList texts(const QList<QAction*>& actions)
{
    // Separators become "-", so the comparisons cover the grouping as well as the order. The
    // ampersands are kept, which means that a changed menu letter also fails the test.
    QStringList out;
    for (QAction* a : actions)
        out << (a->isSeparator() ? "-" : a->text());
    return out;
}

TEST_F(IdeTest, MenusAndToolBarHoldTheCommandsInOrder)
{
    open();
    EXPECT_EQ(texts(window->menuBar()->actions()),
              (QStringList{"&File", "&Edit", "&View", "Settings", "Simulate", "Help"}));
    EXPECT_EQ(texts(window->mnuFile->actions()),
              (QStringList{"&New", "&Open...", "&Recent Files", "-", "Import", "Export to HTML", "-", "&Save",
                           "Save &As...", "&Close", "Close All Fi&les", "-", "Preview", "&Print...", "-", "E&xit"}));
    EXPECT_EQ(texts(window->mnuEdit->actions()),
              (QStringList{"&Undo", "&Redo", "-", "Cu&t", "&Copy", "&Paste", "De&lete", "Select &All", "-",
                           "&Find...", "Find &Fwd", "Find &Back", "&Replace", "Go to &Line...", "-",
                           "Go to &Definition", "Find Refere&nces"}));
    EXPECT_EQ(texts(window->mnuView->actions()), (QStringList{"Show Status Bar", "Show Log Pane", "Show Captions", "-",
                                                              "Zoom &In", "Zoom &Out", "&Normal Size"}));
    EXPECT_EQ(texts(window->mnuSettings->actions()),
              (QStringList{"Settings", "-", "Picoblaze I", "Picoblaze II", "Picoblaze 3", "Picoblaze CR",
                           "Picoblaze 6"}));
    EXPECT_EQ(texts(window->mnuSimulate->actions()),
              (QStringList{"Simulate", "-", "Reset", "Run", "Step One", "Step Over", "To Cursor", "Pause", "Toggle",
                           "Clear", "Run to Here and Measure", "Step Back", "Run Back", "-", "Count Runs",
                           "Timeline", "Open Ports"}));
    EXPECT_EQ(texts(window->mnuHelp->actions()), (QStringList{"Help", "-", "&About"}));
    EXPECT_TRUE(window->actHelp->isEnabled());

    // The two tool bars are read one after the other as a single list. Their buttons are compared
    // by status tip, the text the first status panel shows as a hint, and not by caption as the
    // menus are.
    QStringList hints;
    const QList<QAction*> buttons = window->ToolBar->actions() + window->ToolBarSimulate->actions();
    for (QAction* a : buttons)
        hints << (a->isSeparator() ? "-" : a->statusTip());
    EXPECT_EQ(hints, (QStringList{"New Document", "Open File", "Save to File", "Save To New File", "Close Document",
                                  "Exit", "-", "Cut", "Copy", "Paste from Clipboard", "Delete", "Format", "-", "Undo",
                                  "Redo", "-", "Find Text", "Find Next", "Find Previous", "Replace Text", "-",
                                  "Print Document", "Preview Document", "-", "Assemble & Simulate", "Reset", "Run",
                                  "Step One", "Step Over", "Run till cursor", "Pause", "Toggle Breakpoint",
                                  "Clear All Breakpoints", "Step Back: the state before the last step",
                                  "Run Back to the last breakpoint, or to the start"}));
    // A button without a picture would still pass the comparison of hints, so the icons are
    // checked separately.
    for (QAction* a : buttons)
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString() << " has no glyph";
        }
}

TEST_F(IdeTest, ViewCommandsShowAndHideTheirPanes)
{
    open();
    EXPECT_TRUE(window->actViewStatusbar->isChecked());
    trigger(window->actViewStatusbar);
    EXPECT_FALSE(window->StatusBar->isVisible());
    EXPECT_FALSE(window->actViewStatusbar->isChecked());
    trigger(window->actViewLogPane);
    EXPECT_FALSE(window->SynEditLog->isVisible());
    EXPECT_FALSE(window->actViewLogPane->isChecked());
    trigger(window->actViewLogPane);
    EXPECT_TRUE(window->SynEditLog->isVisible());

    QWidget* button = window->ToolBar->widgetForAction(window->actFileNew);
    // The size hint is what the button asks for in its present style, so it can be compared
    // without waiting for a new layout. With captions it must grow, and turning them off must
    // bring back exactly the old height.
    const int iconOnlyHeight = button->sizeHint().height();
    trigger(window->actViewCaptions);
    EXPECT_TRUE(window->actViewCaptions->isChecked());
    EXPECT_GT(button->sizeHint().height(), iconOnlyHeight);
    trigger(window->actViewCaptions);
    EXPECT_EQ(button->sizeHint().height(), iconOnlyHeight);
}

// --- enabling ---------------------------------------------------------------------------

struct Enabled {
    // Actions expected to be enabled, and actions expected to be disabled, in one situation. An
    // action in neither list is not checked.
    std::vector<QAction*> on, off;
};

// Reads the actions as they are at the moment of the call and updates nothing itself, so after
// typing or setting a field a test has to run idle() first. The checks do not stop at the first
// failure: one run names each wrong action together with its situation.
void expectEnabled(const Enabled& e, const char* situation)
{
    for (QAction* a : e.on)
        EXPECT_TRUE(a->isEnabled()) << situation << ": " << a->objectName().toStdString();
    for (QAction* a : e.off)
        EXPECT_FALSE(a->isEnabled()) << situation << ": " << a->objectName().toStdString();
}

TEST_F(IdeTest, WithoutADocumentOnlyFileCommandsWork)
{
    open();
    TCommandsDataModule& m = commands();
    // The variant can be chosen without a page because it belongs to the window and not to a
    // document. Whatever reads or changes a page is off, export and closing all files included.
    expectEnabled({{window->actFileNew, window->actFileOpen, window->actFileExit, window->actImport,
                    window->actAbout, m.actPicoblazeI},
                   {m.actFileSave, m.actFileSaveAs, m.actFileClose, window->actFileCloseAll, m.actFilePrint,
                    m.actFilePreview, m.actEditCut, m.actEditCopy, m.actEditPaste, m.actEditUndo, m.actFormat,
                    m.actSearchFind, m.actSearchReplace, window->actExport}},
                  "no document");
}

TEST_F(IdeTest, EditCommandsFollowSelectionUndoAndText)
{
    open();
    trigger(window->actFileNew);
    TCommandsDataModule& m = commands();
    // The clipboard is shared with the whole desktop session, so text left there by an earlier
    // test or another program would enable Paste and break the first situation.
    QApplication::clipboard()->clear();
    // An empty page can be saved, closed and formatted, but there is nothing to print or search.
    // Select All is enabled even so.
    expectEnabled({{m.actFileSave, m.actFileSaveAs, m.actFileClose, m.actEditSelectAll, m.actFormat,
                    window->actExport, window->actFileCloseAll},
                   {m.actEditCut, m.actEditCopy, m.actEditDelete, m.actEditPaste, m.actEditUndo, m.actEditRedo,
                    m.actFilePrint, m.actSearchFind, m.actSearchReplace, m.actSearchFindNext}},
                  "empty untitled");
    type("LOAD s0, 1");
    idle();
    expectEnabled({{m.actEditUndo, m.actFilePrint, m.actFilePreview, m.actSearchFind, m.actSearchReplace},
                   {m.actEditCut, m.actEditCopy, m.actEditRedo}},
                  "typed");
    trigger(m.actEditSelectAll);
    trigger(m.actEditCopy);
    // Copying filled the clipboard, so Paste is now on, although it was off at the start with the
    // same page.
    expectEnabled({{m.actEditCut, m.actEditCopy, m.actEditDelete, m.actEditPaste}, {}}, "selected, copied");
    trigger(m.actEditDelete);
    EXPECT_EQ(editor().text(), "");
    // Deleting everything returns the page to no text and no selection, so Print, Find and Copy go
    // off again. Undo and Paste stay on because the change history and the clipboard outlive the
    // text.
    expectEnabled({{m.actEditUndo, m.actEditPaste}, {m.actFilePrint, m.actSearchFind, m.actEditCopy}}, "deleted");
    trigger(m.actEditUndo);
    EXPECT_EQ(editor().text(), "LOAD s0, 1");
    expectEnabled({{m.actEditRedo}, {}}, "undone");
    // Placing the caret also drops any selection that undo may have brought back. With the text
    // still selected, Paste would replace it and leave one copy instead of two.
    editor().setCursorPosition(0, 0);
    trigger(m.actEditPaste);
    EXPECT_EQ(editor().text(), "LOAD s0, 1LOAD s0, 1");
}

TEST_F(IdeTest, WhileSimulatingCloseReplaceFormatSettingsAndVariantsAreDisabled)
{
    open();
    // The settings dialog is replaced by a function that just returns false, so no real dialog can
    // open and hold up the test.
    commands().RunSettingsDialog = [](QWidget*) { return false; };
    trigger(window->actFileNew);
    type("x");
    idle();
    TCommandsDataModule& m = commands();
    // The same five actions are checked while editing first, so that finding them disabled below
    // is the effect of the mode and not of the page.
    expectEnabled({{m.actFileClose, m.actSearchReplace, m.actFormat, m.actSettings, m.actPicoblazeII}, {}},
                  "editing");
    // The mode is set directly on the page, with no program assembled or run; the actions follow
    // it in the next idle pass.
    active()->Mode = dmSimulate;
    idle();
    expectEnabled({{m.actFileSave, m.actSearchFind, m.actFilePrint},
                   {m.actFileClose, m.actSearchReplace, m.actFormat, m.actSettings, m.actPicoblazeII}},
                  "simulating");
    // The page goes back to editing before the test ends, so it is not left in the mode in which
    // closing is disabled.
    active()->Mode = dmEdit;
}

TEST_F(IdeTest, InPrintPreviewEditingIsOffButPrintStaysOn)
{
    open();
    trigger(window->actFileNew);
    type("some text");
    TCommandsDataModule& m = commands();
    // Only the flag of the page is set here. The idle pass reads it and then both switches the
    // actions and exchanges the pages for the preview, so the checks would see the old state
    // without idle().
    active()->FInPreview = true;
    idle();
    expectEnabled({{m.actFilePrint, m.actFilePreview, window->actFileExit},
                   {m.actFileSave, m.actFileSaveAs, m.actFileClose, m.actEditCut, m.actEditCopy, m.actEditPaste,
                    m.actEditUndo, m.actEditSelectAll, m.actFormat, m.actSearchFind, m.actSearchReplace,
                    window->actFileNew, window->actFileOpen}},
                  "preview");
    EXPECT_TRUE(m.actFilePreview->isChecked());
    // isVisibleTo asks whether the widget would show when the window does, so the answer does not
    // depend on the window being on the screen.
    EXPECT_TRUE(window->SynEditPrintPreview->isVisibleTo(window.get()));
    EXPECT_FALSE(window->PageControlEdit->isVisibleTo(window.get()));
    active()->FInPreview = false;
    idle();
    EXPECT_FALSE(window->SynEditPrintPreview->isVisibleTo(window.get()));
    EXPECT_TRUE(window->PageControlEdit->isVisibleTo(window.get()));
}

TEST_F(IdeTest, TheIdlePassRunsWhenTheEventLoopWaits)
{
    open();
    trigger(window->actFileNew);
    EXPECT_FALSE(commands().actEditUndo->isEnabled());
    editor().insert("x");  // no idle() here: the event loop has to do it
    // The loop has to run dry once for the idle pass to come, and 20 ms leave time for that before
    // the timer ends it.
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(commands().actEditUndo->isEnabled());
}

// --- recent files -------------------------------------------------------------------------

TEST_F(IdeTest, RecentFilesKeepFiveMostRecentFirstWithoutCaseDuplicates)
{
    open();
    TCommandsDataModule& m = commands();
    // Each name goes to the front, so after six of them the first one added, "/p/1.psm", has
    // fallen off the end.
    for (const char* f : {"/p/1.psm", "/p/2.psm", "/p/3.psm", "/p/4.psm", "/p/5.psm", "/p/6.psm"})
        m.AddRecentFile(f);
    EXPECT_EQ(m.RecentFiles, (QStringList{"/p/6.psm", "/p/5.psm", "/p/4.psm", "/p/3.psm", "/p/2.psm"}));
    // A name that differs only in case counts as the same file: its old entry goes, the new
    // spelling takes the front, and the list stays at five.
    m.AddRecentFile("/P/3.PSM");
    EXPECT_EQ(m.RecentFiles, (QStringList{"/P/3.PSM", "/p/6.psm", "/p/5.psm", "/p/4.psm", "/p/2.psm"}));
    // An empty name is ignored and does not push an entry out. Reading outside 0..4 gives an empty
    // string, so a menu item without a file needs no check of its own.
    m.AddRecentFile("");
    EXPECT_EQ(m.GetRecentFileCount(), 5);
    EXPECT_EQ(m.GetRecentFile(5), "");
    EXPECT_EQ(m.GetRecentFile(-1), "");
    m.RemoveRecentFile("/p/6.PSM");
    EXPECT_EQ(m.RecentFiles, (QStringList{"/P/3.PSM", "/p/5.psm", "/p/4.psm", "/p/2.psm"}));
}

TEST_F(IdeTest, ClosedFilesEnterTheRecentMenuAndReopenFromIt)
{
    const QString a = QString::fromStdString(dir.write("ra.psm", "a\n"));
    const QString b = QString::fromStdString(dir.write("rb.psm", "b\n"));
    open({a, b});
    // Sending the signal by hand runs the update that opening the menu would run, without a popup
    // on the screen. The files are open but not yet closed, so they are not in the list and the
    // submenu is disabled.
    emit window->mnuFile->aboutToShow();
    EXPECT_FALSE(window->mnuRecentFiles->menuAction()->isEnabled());
    trigger(window->actFileCloseAll);
    EXPECT_EQ(factory().GetDocumentCount(), 0);
    // The list is newest first, so "ra.psm" in front shows that the pages were closed from last to
    // first. Closing in the order of the tabs would give b before a.
    EXPECT_EQ(commands().RecentFiles, (QStringList{a, b}));

    emit window->mnuFile->aboutToShow();
    EXPECT_TRUE(window->mnuRecentFiles->menuAction()->isEnabled());
    emit window->mnuRecentFiles->aboutToShow();
    EXPECT_EQ(window->RecentFileItems[0]->text(), a);
    EXPECT_EQ(window->RecentFileItems[1]->text(), b);
    EXPECT_TRUE(window->RecentFileItems[1]->isVisible());
    EXPECT_FALSE(window->RecentFileItems[2]->isVisible());
    // Opening a file from the menu takes it out of the list again: an open file is not a recent
    // one, and it returns when it is closed.
    window->RecentFileItems[1]->trigger();
    idle();
    EXPECT_EQ(tabTitles(), (QStringList{"rb.psm"}));
    EXPECT_EQ(commands().RecentFiles, (QStringList{a}));
}

TEST_F(IdeTest, RecentFilesComeBackFromTheStoreAndShorterListsRemoveValues)
{
    // The values are written before open() because the list is read when the window starts. Their
    // names count from 1, with 1 the most recent.
    for (int n = 1; n <= 5; ++n)
        store.writeValue(kMRUFilesKey, recentFileValueName(n), "/old/" + std::to_string(n) + ".psm");
    open();
    EXPECT_EQ(commands().RecentFiles,
              (QStringList{"/old/1.psm", "/old/2.psm", "/old/3.psm", "/old/4.psm", "/old/5.psm"}));
    commands().RemoveRecentFile("/old/4.psm");
    commands().RemoveRecentFile("/old/5.psm");
    // Destroying the window writes the list. With three files left, the values 4 and 5 must be
    // deleted and not merely left unwritten, or the removed files would be back at the next start.
    window.reset();
    EXPECT_EQ(store.readValue(kMRUFilesKey, "MRUFile3"), SettingsValue(std::string("/old/3.psm")));
    EXPECT_FALSE(store.readValue(kMRUFilesKey, "MRUFile4"));
    EXPECT_FALSE(store.readValue(kMRUFilesKey, "MRUFile5"));
}

// --- start-up and exit -------------------------------------------------------------------------

TEST_F(IdeTest, CommandLineFilesOpenInOrder)
{
    const QString a = QString::fromStdString(dir.write("c1.psm", "1\n"));
    const QString b = QString::fromStdString(dir.write("c2.asm", "2\n"));
    open({a, b});
    EXPECT_EQ(tabTitles(), (QStringList{"c1.psm", "c2.asm"}));
    EXPECT_EQ(active()->GetFileName(), b);
    // Only the last two lines are compared, so other messages may come before them. The log names
    // the files without their folder.
    EXPECT_EQ(logLines().mid(logLines().size() - 2), (QStringList{"Read: c1.psm", "Read: c2.asm"}));
}

TEST_F(IdeTest, ExitAsksEveryModifiedDocumentAndCancelKeepsAllOpen)
{
    open();
    trigger(window->actFileNew);
    type("1");
    trigger(window->actFileNew);
    type("2");
    trigger(window->actFileNew);
    // Asked last to first: Untitled3 is unmodified, Untitled2 says No,
    // Untitled1 cancels.
    prompter.answers = {Answer::No, Answer::Cancel};
    trigger(window->actFileExit);
    // One Cancel stops the whole exit. Untitled2 had already been given up with No, but it stays
    // open too, so no page may be closed before all questions are answered.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(factory().GetDocumentCount(), 3);
    const auto asked = questions(prompter);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, "Save modified: \"Untitled2\"?");
    EXPECT_EQ(asked[1].text, "Save modified: \"Untitled1\"?");

    // The earlier No is not remembered: the second exit asks about both modified pages again and
    // needs two answers.
    prompter.answers = {Answer::No, Answer::No};
    trigger(window->actFileExit);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(factory().GetDocumentCount(), 0);
}

TEST_F(IdeTest, TheFirstStartShowsTheAboutBoxAndRemembersTheVersion)
{
    // A store with nothing in it makes this a first start. The test builds its windows directly so
    // that they use this store.
    MemorySettingsStore fresh;
    // The box comes up while the window is being constructed, so the reply has to be queued before
    // that. It receives the dialog itself and can look at it and press its button; its return
    // value becomes the dialog's result.
    prompter.dialogReplies.push_back([](QDialog& d) {
        EXPECT_TRUE(d.findChild<QTextEdit*>()->toPlainText().contains(QStringLiteral("Tarvik IDE version: " TARVIK_VERSION)));
        QStringList links;
        for (const QLabel* label : d.findChildren<QLabel*>())
            if (label->openExternalLinks())
                links << label->text();
        EXPECT_EQ(links, (QStringList{"<a href=\"http://www.orvane.example/\">http://www.orvane.example/</a>",
                                      "<a href=\"mailto:support@orvane.example?subject=TarvikIDE\">"
                                      "support@orvane.example</a>"}));
        d.show();
        EXPECT_TRUE(d.grab().save(QStringLiteral(TARVIK_BINARY_DIR "/about_box.png")));
        // Closed by its OK button.
        QTest::mouseClick(d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        return d.result();
    });
    window = std::make_unique<TWorkbookMainForm>(fresh);
    ASSERT_EQ(prompter.calls.size(), 1u);
    EXPECT_EQ(prompter.calls[0].title, "  About");
    // Nothing stored yet is no failure.
    EXPECT_EQ(logLines(), QStringList{});
    window.reset();
    // The version is what marks the box as seen. The variant is stored as well although nobody
    // chose one: 1 is the first variant.
    EXPECT_EQ(fresh.readValue(kWindowKey, "LastVersion"), SettingsValue(kProductVersion.toStdString()));
    EXPECT_EQ(fresh.readValue(kOptionsKey, "Tarvik"), SettingsValue(int32_t{1}));

    // The second window reads the same store and finds its own version there, so the number of
    // prompter calls stays at 1.
    window = std::make_unique<TWorkbookMainForm>(fresh);
    EXPECT_EQ(prompter.calls.size(), 1u) << "the about box came again";
    window.reset();
}

// With captions on, a window 1300 pixels wide still shows every tool button
// (none behind the tool bar's extension), the simulation commands included,
// in the order of the commands.
TEST_F(IdeTest, WithCaptionsEveryToolButtonShowsAt1300Pixels)
{
    open();
    window->resize(1300, 800);
    window->show();
    trigger(window->actViewCaptions);
    ASSERT_TRUE(window->actViewCaptions->isChecked());
    QTest::qWait(20);
    // A tool bar hides the buttons that do not fit and offers them behind its extension, so a
    // hidden button means too little room. The geometry is compared too, since a visible button
    // could still reach past the edge of the bar or be squeezed until its caption is cut.
    auto buttonsShow = [&](const char* situation) {
        for (QToolBar* bar : window->findChildren<QToolBar*>()) {
            if (!bar->isVisible())
                continue;
            for (QAction* a : bar->actions()) {
                if (a->isSeparator())
                    continue;
                QWidget* button = bar->widgetForAction(a);
                ASSERT_NE(button, nullptr) << a->text().toStdString();
                EXPECT_TRUE(button->isVisible()) << situation << ": " << a->text().toStdString() << " is behind the extension";
                EXPECT_TRUE(bar->rect().contains(button->geometry())) << situation << ": " << a->text().toStdString();
                EXPECT_GE(button->width(), button->sizeHint().width()) << situation << ": " << a->text().toStdString();
            }
        }
    };
    buttonsShow("captions");
    const TCommandsDataModule& m = commands();
    // The check above sees just the buttons that are on a bar, so a command missing from both bars
    // would go unnoticed. Here the commands are named, and each must have a tool bar among the
    // objects it was added to; being in a menu is not enough.
    for (QAction* a : {m.actSimulate, m.actReset, m.actRun, m.actStepOne, m.actStepOver, m.actStepBack, m.actRunBack,
                       m.actGotoCursor, m.actPause, m.actSetBreakpoint, m.actClearBreakpoints, m.actFileSave,
                       m.actSearchFind, m.actFilePrint}) {
        const QList<QObject*> places = a->associatedObjects();
        EXPECT_TRUE(std::any_of(places.begin(), places.end(), [](QObject* o) { return qobject_cast<QToolBar*>(o); }))
            << a->text().toStdString() << " is on no tool bar";
    }
    EXPECT_TRUE(window->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/ide_captions_1300.png")));
    trigger(window->actViewCaptions);
    QTest::qWait(20);
    buttonsShow("icons only");
}

// The two tool bars stand in one row where the window is wide enough for
// every button of both and one under the other where it is not; the pages
// start right below their last row, at once after a resize (a picture taken
// then shows no strip left from the other arrangement) and after the events,
// whichever way the window was resized to get there, captions on or off.
TEST_F(IdeTest, TheToolBarsTakeOneRowWhereBothFitAndTwoWhereNot)
{
    open();
    QToolBar* first = window->ToolBar;
    QToolBar* second = window->ToolBarSimulate;
    QWidget* bars = window->ToolBarRow;
    // The bars lie inside a row widget and the pages elsewhere, so their own y values have
    // different origins. Mapping them all to the window makes them comparable.
    auto top = [&](const QWidget* w) { return w->mapTo(window.get(), QPoint()).y(); };
    auto everyButtonShows = [](const QToolBar* bar) {
        for (QAction* a : bar->actions()) {
            const QWidget* button = bar->widgetForAction(a);
            if (!a->isSeparator() && (!button || !button->isVisible() || !bar->rect().contains(button->geometry())))
                return false;
        }
        return true;
    };
    // The action toggles, so it is triggered only when the state differs; a second trigger would
    // switch the captions the wrong way.
    auto captions = [&](bool on) {
        if (window->actViewCaptions->isChecked() != on)
            trigger(window->actViewCaptions);
        ASSERT_EQ(window->actViewCaptions->isChecked(), on);
    };
    auto check = [&](const std::string& situation, bool oneRow, bool allShow) {
        // All expected places follow from the height of one bar. With icons only it is 38: in one
        // row the pages start 38 below the top of the bars, in two rows the second bar starts at
        // 38 and the pages at 76. With captions the step is 56.
        const int row = first->height();
        EXPECT_EQ(row, window->actViewCaptions->isChecked() ? 56 : 38) << situation;
        EXPECT_EQ(second->height(), row) << situation;
        EXPECT_EQ(bars->height(), oneRow ? row : 2 * row) << situation;
        EXPECT_EQ(top(first), top(bars)) << situation;
        EXPECT_EQ(top(second), oneRow ? top(first) : top(first) + row) << situation;
        EXPECT_EQ(top(window->PageControlEdit), top(bars) + bars->height()) << situation;
        if (allShow) {
            EXPECT_TRUE(everyButtonShows(first)) << situation;
            EXPECT_TRUE(everyButtonShows(second)) << situation;
        }
    };
    // Checks the same arrangement twice: directly after resize(), when no event has been processed
    // yet, and again after the event loop has run. The first catches a layout that is one step
    // late, the second one that jumps back afterwards.
    auto resizeAndCheck = [&](int width, bool oneRow, bool allShow) {
        window->resize(width, 700);
        const std::string situation =
            std::to_string(width) + (window->actViewCaptions->isChecked() ? " px, captions" : " px, icons only");
        check(situation + ", at once", oneRow, allShow);
        QTest::qWait(20);
        check(situation + ", after the events", oneRow, allShow);
    };

    // Back and forth across the widths where the arrangement changes.
    const struct {
        int width;
        bool captions;
        bool oneRow;
        bool allShow; // captions at 1000 px: the first part alone is wider
    } cases[] = {
        {1800, false, true, true}, {1000, false, false, true}, {1400, false, true, true},
        {1300, false, true, true}, {1000, false, false, true}, {1800, false, true, true},
        {1800, true, true, true},  {1300, true, false, true},  {1400, true, false, true},
        {1800, true, true, true},  {1000, true, false, false}, {1400, true, false, true},
        {1400, false, true, true}, {1000, false, false, true}, {1300, true, false, true},
    };
    // The order of the cases matters. Each starts from the arrangement the previous one left, so
    // the same width is reached from a wider and from a narrower window.
    for (const auto& c : cases) {
        captions(c.captions);
        resizeAndCheck(c.width, c.oneRow, c.allShow);
    }
    // Captions switched on and off at one width.
    window->resize(1400, 700);
    // At 1400 pixels the icons fit in one row and the captions do not, so the expected arrangement
    // is simply the opposite of the switch.
    for (bool on : {false, true, false}) {
        captions(on);
        QTest::qWait(20);
        check(std::string("1400 px, captions turned ") + (on ? "on" : "off"), !on, true);
    }

    // One row from exactly the width both parts need, two a pixel below.
    for (bool on : {false, true}) {
        // The captions come first because they change the size hints that the limit is computed
        // from.
        captions(on);
        resizeAndCheck(2000, true, true);
        // The width both bars ask for, plus what the window has beside the row of bars. If the
        // bars want 700 and 500 and the window is 4 wider than their row, the limit is 1204: one
        // row at 1204, two at 1203.
        const int needed = first->sizeHint().width() + second->sizeHint().width() + (window->width() - bars->width());
        resizeAndCheck(needed, true, true);
        resizeAndCheck(needed - 1, false, true);
        // Growing by one pixel again must bring the single row back, so the limit is the same in
        // both directions.
        resizeAndCheck(needed, true, true);
    }
    captions(false);
    window->resize(1400, 700);
    QTest::qWait(20);
    EXPECT_TRUE(window->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/ide_tool_bars_1400.png")));
}

// Nothing stored: the window opens wide enough for every tool button and
// tall enough for a page of source, within the screen; a stored size wins.
TEST_F(IdeTest, AFirstStartShowsTheWholeToolBarAndAStoredSizeWinsAfter)
{
    // Sixty lines are more than the page has to show, so the editor has real text for the count of
    // lines and for the picture.
    const std::string file = dir.write("first.psm", std::string(60, '\n'));
    window = std::make_unique<TWorkbookMainForm>(store, QStringList{QString::fromStdString(file)});
    // The screen less the default offset and a title bar.
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size() - QSize(20, 50);
    // The expected size comes from the window's own calculation for the same room, so the test
    // holds on a screen of any size. On a screen with 1920 x 1080 free, the room is 1900 x 1030.
    EXPECT_EQ(window->size(), window->FirstStartSize(room));
    EXPECT_TRUE(QRect(QPoint(), room).contains(QRect(QPoint(), window->size())));
    // The frame (title bar and all) starts 10 pixels in from the free area's
    // corner.
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window->pos(), free.topLeft() + QPoint(10, 10));

    // Where the screen has room for it, the whole tool bar shows.
    window->resize(window->FirstStartSize(QSize(4000, 3000)));
    window->show();
    QTest::qWait(20);
    for (QToolBar* bar : {window->ToolBar, window->ToolBarSimulate})
        for (QAction* a : bar->actions()) {
            if (a->isSeparator())
                continue;
            QWidget* button = bar->widgetForAction(a);
            ASSERT_NE(button, nullptr) << a->text().toStdString();
            EXPECT_TRUE(button->isVisible()) << a->text().toStdString() << " is behind the extension";
            EXPECT_TRUE(bar->rect().contains(button->geometry())) << a->text().toStdString();
        }
    EXPECT_EQ(window->ToolBarSimulate->y(), window->ToolBar->y()) << "one row where the window is wide enough";
    // Whole lines of text that fit into the page: a viewport 450 high with lines of 18 gives 25.
    const int lines = editor().viewport()->height() / editor().textHeight(0);
    EXPECT_GE(lines, 25);
    EXPECT_TRUE(window->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/ide_first_start.png")));
    window.reset();

    // The old window must be gone before these values are written, because a window stores its own
    // size when it ends and would overwrite them.
    store.writeInteger(kWindowKey, "Width", 640);
    store.writeInteger(kWindowKey, "Height", 480);
    window = std::make_unique<TWorkbookMainForm>(store);
    EXPECT_EQ(window->size(), QSize(640, 480));
    // A stored place on no screen (a second screen taken away) is not kept.
    window.reset();
    // Left lies far outside the screen, so the window takes the default place; the size is still
    // good and is kept. Place and size are judged separately.
    store.writeInteger(kWindowKey, "Left", -5000);
    store.writeInteger(kWindowKey, "Top", 30);
    window = std::make_unique<TWorkbookMainForm>(store);
    EXPECT_EQ(window->pos(), free.topLeft() + QPoint(10, 10));
    EXPECT_EQ(window->size(), QSize(640, 480));
}

TEST_F(IdeTest, WindowStateRoundTripsThroughTheSettingsFile)
{
    const std::string ini = dir.file("settings.ini");
    {
        // The inner block ends both the first window and its store, so that everything is in the
        // file before the second store reads it.
        QtSettingsStore file(ini);
        // With the current version already stored the about box does not come up, and the test
        // needs no reply for it.
        file.writeValue(kWindowKey, "LastVersion", kProductVersion.toStdString());
        TWorkbookMainForm first(file);
        // The place is the frame's, the size the client area's.
        first.move(40, 50);
        first.resize(700, 500);
        first.show();
        // The window is maximized after it got a place and a size. What has to be stored is the
        // normal geometry, 40 and 700, with the maximized state beside it; storing the size of the
        // full screen would lose the one to return to.
        first.showMaximized();
        QApplication::processEvents();
        first.actViewStatusbar->trigger();
        first.Commands()->SetProcessor(2);
        first.close();
    }
    QtSettingsStore file(ini);
    EXPECT_EQ(file.readInteger(kWindowKey, "Left"), 40);
    EXPECT_EQ(file.readInteger(kWindowKey, "Width"), 700);
    EXPECT_EQ(file.readInteger(kWindowKey, "Maximized"), 1);
    EXPECT_EQ(file.readInteger(kWindowKey, "ShowStatusbar"), 0);
    TWorkbookMainForm second(file);
    // The first status panel is filled by this pass, which is called directly because no event
    // loop has run for the second window yet.
    second.UpdateActions();
    EXPECT_TRUE(second.windowState() & Qt::WindowMaximized);
    // Leaving the maximized state shows whether the stored normal geometry was really handed to
    // the new window and not just the state.
    second.showNormal();
    QApplication::processEvents();
    EXPECT_EQ(second.pos(), QPoint(40, 50));
    EXPECT_EQ(second.size(), QSize(700, 500));
    // isHidden tells whether a pane was switched off itself, whatever the state of the window
    // around it. The log pane, not touched by the first window, must not be hidden.
    EXPECT_TRUE(second.StatusBar->isHidden());
    EXPECT_FALSE(second.SynEditLog->isHidden());
    EXPECT_EQ(second.Commands()->GetProcessor(), TPicoBlazeVariant::pbtII);
    EXPECT_EQ(second.Panels[0]->text(), "Mode: Picoblaze-II");
}

// What a crash or kill -9 would lose is in the store already while the
// window is still open: the variant, the recent files, the window's place,
// and that the about box was seen.
TEST_F(IdeTest, SettingsAreStoredWhenTheyChangeNotOnlyAtExit)
{
    MemorySettingsStore fresh;
    prompter.dialogReplies.push_back([](QDialog& d) { return d.result(); });
    window = std::make_unique<TWorkbookMainForm>(fresh);
    // The version is there directly after construction, without waiting, so the about box does not
    // return even if the program is killed right away.
    EXPECT_EQ(fresh.readValue(kWindowKey, "LastVersion"), SettingsValue(kProductVersion.toStdString()));
    window->show();
    // Values may be stored a moment after the change, so the condition is asked again every 20 ms
    // for up to 100 rounds, about two seconds. It returns as soon as the condition holds, and the
    // last call gives the result after a timeout.
    const auto storedSoon = [&](auto condition) {
        for (int i = 0; i < 100 && !condition(); ++i)
            QTest::qWait(20);
        return condition();
    };
    trigger(commands().actPicoblaze3);
    EXPECT_TRUE(storedSoon([&] { return fresh.readValue(kOptionsKey, "Tarvik") == SettingsValue(int32_t{3}); }));

    const std::string file = dir.write("recent.psm", "RET\n");
    window->OpenDocument(QString::fromStdString(file));
    // A file enters the recent list when it is closed, not when it is opened, so the page is
    // closed before the store is checked.
    trigger(commands().actFileClose);
    EXPECT_TRUE(storedSoon([&] {
        return fresh.readValue(kMRUFilesKey, "MRUFile1") == SettingsValue(file);
    })) << "the recent file was not stored";

    window->move(77, 88);
    window->resize(720, 530);
    // Both values are asked for in one condition, since the move and the resize are two changes
    // and the first may be stored before the second.
    EXPECT_TRUE(storedSoon([&] {
        return fresh.readValue(kWindowKey, "Left") == SettingsValue(int32_t{77}) &&
               fresh.readValue(kWindowKey, "Width") == SettingsValue(int32_t{720});
    }));
    window->actViewLogPane->trigger();
    EXPECT_TRUE(storedSoon([&] { return fresh.readValue(kWindowKey, "ShowLogPane") == SettingsValue(int32_t{0}); }));
    // The next start after a kill finds them: the store as it is now, before
    // this window stores anything at its end.
    MemorySettingsStore killed;
    // The copy must be made while the window is still alive. Its end writes to `fresh` alone, so
    // `killed` keeps just what had been stored up to now, and the window built on it shows what a
    // killed program would find.
    for (std::string_view key : {kWindowKey, kOptionsKey, kMRUFilesKey})
        for (const std::string& name : fresh.valueNames(key))
            killed.writeValue(key, name, *fresh.readValue(key, name));
    window.reset();
    window = std::make_unique<TWorkbookMainForm>(killed);
    EXPECT_EQ(window->Commands()->GetProcessor(), TPicoBlazeVariant::pbt3);
    EXPECT_EQ(window->Commands()->RecentFiles, QStringList{QString::fromStdString(file)});
    EXPECT_EQ(window->size(), QSize(720, 530));
    // The count is still 1 because the copied values include the version; the second window asked
    // nothing.
    EXPECT_EQ(prompter.calls.size(), 1u) << "the about box came again";
    window.reset();
}

TEST_F(IdeTest, AnUnreadableVariantIsLoggedAndTheFirstVariantStays)
{
    // The variant is stored as a number; a text in its place cannot be used. The window starts all
    // the same, with the first variant, and the log says why.
    store.writeValue(kOptionsKey, "Tarvik", std::string("three"));
    open();
    EXPECT_EQ(commands().GetProcessor(), TPicoBlazeVariant::pbtI);
    // first() must not be called on an empty list, so the test stops here if nothing was logged.
    ASSERT_FALSE(logLines().isEmpty());
    EXPECT_TRUE(logLines().first().startsWith("Failure: ")) << logLines().first().toStdString();
}

// --- dropped files -----------------------------------------------------------------------------

void dropFiles(TSynEditor& editor, const QStringList& files)
{
    // The data lives on the stack of this function. That is enough because sendEvent delivers both
    // events before it returns.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << QUrl::fromLocalFile(f);
    data.setUrls(urls);
    // A drag enters the widget before it drops, and the events go to the viewport because that is
    // the part of the editor that receives the mouse.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &drop);
}

// A drop never changes the page it lands on: each file opens on a page of
// its own, so a later save cannot write one file's text under another's name.
TEST_F(IdeTest, DroppedFilesOpenAsPagesAndTheTargetPageKeepsItsTextAndName)
{
    const QString target = QString::fromStdString(dir.write("target.psm", "old\nlines\n"));
    const QString one = QString::fromStdString(dir.write("one.psm", "dropped\r\ntext\r\n"));
    const QString two = QString::fromStdString(dir.write("two.psm", "2\n"));
    open({target});
    // The page is kept by its own pointer, since active() and editor() mean another page once the
    // dropped files have opened.
    const std::shared_ptr<TEditor> first = active();
    TSynEditor& targetEditor = editor();

    dropFiles(targetEditor, {one, two});
    ASSERT_EQ(factory().Documents.size(), 3u);
    EXPECT_EQ(tabTitles(), QStringList({"target.psm", "one.psm", "two.psm"}));
    // The line ends of the file, \r\n, become \n in the editor, and the last line end is not part
    // of the text: two lines, no empty third one.
    EXPECT_EQ(document(1)->Form->SynEditor->text(), "dropped\ntext");
    EXPECT_EQ(active()->GetFileName(), two);
    EXPECT_EQ(first->Form->SynEditor->text(), "old\nlines");
    EXPECT_EQ(first->GetFileName(), target);
    EXPECT_FALSE(first->GetModified());

    // A modified page stays modified and unchanged; a file already open only
    // shows its page.
    first->Activate();
    idle();
    QTest::keyClicks(&targetEditor, "x");
    // "one.psm" already has a page, so the count stays at three and that page comes to the front
    // instead of a second copy being opened.
    dropFiles(targetEditor, {one});
    EXPECT_EQ(factory().Documents.size(), 3u);
    EXPECT_EQ(active(), document(1));
    EXPECT_EQ(first->Form->SynEditor->text(), "xold\nlines");
    EXPECT_TRUE(first->GetModified());
    first->Activate();
    idle();
    trigger(commands().actFileSave);
    // The typed letter is in the file of the target page, and the line end that the editor text
    // does not show is back at the end of the file.
    EXPECT_EQ(slurp(target.toStdString()), "xold\nlines\n");
}

TEST_F(IdeTest, FilesDroppedOnTheWindowOpenAsPages)
{
    const QString one = QString::fromStdString(dir.write("one.psm", "1\n"));
    open();
    QMimeData data;
    // The second address is not a local file. It must neither keep the drag from being accepted
    // nor open a page, so one tab is expected from two addresses.
    data.setUrls({QUrl::fromLocalFile(one), QUrl(QStringLiteral("https://example.org/x.psm"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    EXPECT_EQ(tabTitles(), QStringList({"one.psm"}));
}

// --- editor settings ------------------------------------------------------------------------------

TEST_F(IdeTest, EditorSettingsApplyToNewPages)
{
    store.writeValue(kEditorKey, "FontName", std::string("DejaVu Sans Mono"));
    store.writeValue(kEditorKey, "FontSize", int32_t{14});
    store.writeValue(kEditorKey, "SmartTab", int32_t{0});
    store.writeValue(kEditorKey, "TabIndent", int32_t{1});
    store.writeValue(kEditorKey, "TabsToSpaces", int32_t{1});
    store.writeValue(kEditorKey, "TabDelete", int32_t{0});
    store.writeValue(kEditorKey, "AutoIndent", int32_t{1});
    open();
    trigger(window->actFileNew);
    EXPECT_EQ(active()->Form->EditorFont.family(), "DejaVu Sans Mono");
    EXPECT_EQ(active()->Form->EditorFont.pointSize(), 14);
    // TabDelete 0 turns off the backspace key's step back over an indent; this is set apart from
    // what the Tab key inserts.
    EXPECT_FALSE(editor().backspaceUnindents());
    QTest::keyClick(&editor(), Qt::Key_Tab);
    // With smart tabs off and tabs turned into spaces, one Tab at the start of the line gives four
    // spaces.
    EXPECT_EQ(editor().text(), "    ");

    // The window stays open while the store changes. The next new page already follows the new
    // values, so the settings are read for each page and not just once at the start.
    store.writeValue(kEditorKey, "TabsToSpaces", int32_t{0});
    store.writeValue(kEditorKey, "TabDelete", int32_t{1});
    trigger(window->actFileNew);
    EXPECT_TRUE(editor().backspaceUnindents());
    QTest::keyClick(&editor(), Qt::Key_Tab);
    EXPECT_EQ(editor().text(), "\t");
}

TEST_F(IdeTest, AnUnreadableEditorValueFallsBackToTheDefaultFont)
{
    store.writeValue(kEditorKey, "FontName", std::string("DejaVu Sans Mono"));
    // The size is a text where a number belongs. The font is then taken as a whole from the
    // defaults: the name, though readable, is given up too, and the page gets Courier New in 9
    // points.
    store.writeValue(kEditorKey, "FontSize", std::string("big"));
    open();
    trigger(window->actFileNew);
    EXPECT_EQ(active()->Form->EditorFont.family(), "Courier New");
    EXPECT_EQ(active()->Form->EditorFont.pointSize(), 9);
}

TEST_F(IdeTest, SmartTabsMoveToTheNextWordOfTheLineAbove)
{
    store.writeValue(kEditorKey, "FontName", std::string("Courier New"));
    store.writeValue(kEditorKey, "FontSize", int32_t{9});
    store.writeValue(kEditorKey, "SmartTab", int32_t{1});
    open();
    trigger(window->actFileNew);
    // In "start:  LOAD s0, 1" the words after the label begin at columns 9 and 14. From the empty
    // second line, the first Tab goes below LOAD and the next one below s0, in place of fixed
    // steps.
    editor().setText("start:  LOAD s0, 1\n");
    editor().setCursorPosition(1, 0);
    QTest::keyClick(&editor(), Qt::Key_Tab);
    EXPECT_EQ(active()->GetCaretPos(), QPoint(9, 2));
    QTest::keyClick(&editor(), Qt::Key_Tab);
    EXPECT_EQ(active()->GetCaretPos(), QPoint(14, 2));
}

} // namespace
} // namespace tarvik::testing

namespace tarvik::testing {
namespace {

// Drags the splitter handle by `dy` pixels with the mouse.
void dragSplitter(QSplitter& splitter, int dy)
{
    // Handle 0 belongs to the first widget and is never shown, so the handle between the source
    // area and the log is number 1.
    QSplitterHandle* handle = splitter.handle(1);
    const QPoint middle = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, middle);
    // One move: the handle itself moves with the drag.
    QTest::mouseMove(handle, middle + QPoint(0, dy));
    // Mouse positions are relative to the handle, which has moved by now, so the release uses its
    // centre afresh instead of the old point plus `dy`.
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, handle->rect().center());
}

TEST_F(IdeTest, TheSplitterLeavesTheSourceAreaMoreThan300Pixels)
{
    open();
    window->resize(900, 700);
    QApplication::processEvents();
    // The starting height is measured and not assumed, so that the expected values hold for any
    // default split.
    const int log = window->SynEditLog->height();
    dragSplitter(*window->Splitter, -100);
    EXPECT_EQ(window->SynEditLog->height(), log + 100);
    const int client = window->centralWidget()->height();
    // This drag would leave the source area less than 300 pixels. With a client height of 600 and
    // a log of 100, now 200, the drag is 120 upwards: the log would get 320 and the source at most
    // 280. The log keeps its 200, so such a drag is refused as a whole and not cut off at the
    // limit.
    dragSplitter(*window->Splitter, -(client - 300 - (log + 100)) - 20);
    EXPECT_EQ(window->SynEditLog->height(), log + 100) << "a drag that leaves 300 pixels or less is refused";
}

// Alt with a letter is the menu key: it opens the menu with that mnemonic
// and never types into the source, also where no menu has that letter.
TEST_F(IdeTest, AltWithALetterOpensAMenuAndTypesNothing)
{
    open();
    trigger(window->actFileNew);
    type("ab");
    // Typing "ab" set the modified mark. It is cleared so that any change made by an Alt key
    // shows, even one that left the text the same.
    editor().setModified(false);
    for (Qt::Key key : {Qt::Key_H, Qt::Key_S, Qt::Key_Q, Qt::Key_F}) {
        QTest::keyClick(&editor(), key, Qt::AltModifier);
        QApplication::processEvents();
        // A letter may have opened a menu. It is closed again so that the next key starts from the
        // editor without a popup in the way.
        if (QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            menu->hide();
        EXPECT_EQ(editor().text(), "ab") << QKeySequence(key).toString().toStdString();
        EXPECT_FALSE(editor().isModified());
    }
    // F is tried once more outside the loop, because the loop hides whatever opened and checks
    // only the text. This makes sure that the key still reaches the menu and is not simply
    // swallowed.
    QTest::keyClick(&editor(), Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(window->mnuFile->isVisible()) << "Alt+F opens the File menu";
    window->mnuFile->hide();
}

} // namespace
} // namespace tarvik::testing
