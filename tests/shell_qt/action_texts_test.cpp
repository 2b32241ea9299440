// Every command as the menus, the tool bar and the keyboard offer it: its
// caption, category, shortcut and hint, looked up by name in a running window.
#include <QAction>
#include <QKeySequence>

#include "IdeFixture.h"

namespace tarvik::testing {
namespace {

struct ActionTexts {
    const char* name;
    const char* category;  // empty for the window's own commands
    const char* caption;
    const char* shortcut;  // empty for none
    const char* hint;      // empty for none
};

const ActionTexts kActions[] = {
    // the window's own
    {"actFileNew", "", "&New", "Ctrl+N", "New Document"},
    {"actFileOpen", "", "&Open...", "Ctrl+O", "Open File"},
    {"actFileCloseAll", "", "Close All Fi&les", "Shift+Ctrl+F4", "Close all documents"},
    {"actFileExit", "", "E&xit", "Alt+F4", "Exit"},
    {"actViewStatusbar", "", "Show Status Bar", "", "Show Statusbar"},
    {"actViewLogPane", "", "Show Log Pane", "", "Show log"},
    {"actViewCaptions", "", "Show Captions", "", "Show captions on toolbar"},
    {"actImport", "", "Import", "", "Import a KCPSMBLE document"},
    {"actExport", "", "Export to HTML", "", ""},
    {"actAbout", "", "&About", "", "Show About box"},
    {"actHelp", "", "Help", "F1", "Show help"},
    // file, edit and search
    {"actFileSave", "File", "&Save", "Ctrl+S", "Save to File"},
    {"actFileSaveAs", "File", "Save &As...", "", "Save To New File"},
    {"actFileClose", "File", "&Close", "Ctrl+F4", "Close Document"},
    {"actFilePreview", "File", "Preview", "", "Preview Document"},
    {"actFilePrint", "File", "&Print...", "Ctrl+P", "Print Document"},
    {"actEditCut", "Edit", "Cu&t", "Ctrl+X", "Cut"},
    {"actEditCopy", "Edit", "&Copy", "Ctrl+C", "Copy"},
    {"actEditPaste", "Edit", "&Paste", "Ctrl+V", "Paste from Clipboard"},
    {"actEditDelete", "Edit", "De&lete", "", "Delete"},
    {"actEditUndo", "Edit", "&Undo", "Ctrl+Z", "Undo"},
    {"actEditRedo", "Edit", "&Redo", "Shift+Ctrl+Z", "Redo"},
    {"actEditSelectAll", "Edit", "Select &All", "Ctrl+A", "Select All"},
    {"actFormat", "Edit", "Format", "", "Format"},
    {"actSearchFind", "Search", "&Find...", "Ctrl+F", "Find Text"},
    {"actSearchFindNext", "Search", "Find &Fwd", "F3", "Find Next"},
    {"actSearchFindPrev", "Search", "Find &Back", "Shift+F3", "Find Previous"},
    {"actSearchReplace", "Search", "&Replace", "Ctrl+H", "Replace Text"},
    {"actSettings", "File", "Settings", "F10", "Settings"},
    // simulation and processor variants
    {"actSimulate", "Simulate", "Simulate", "F12", "Assemble & Simulate"},
    {"actReset", "Simulate", "Reset", "Ctrl+F2", "Reset"},
    {"actRun", "Simulate", "Run", "F9", "Run"},
    {"actStepOne", "Simulate", "Step One", "F7", "Step One"},
    {"actStepOver", "Simulate", "Step Over", "F8", "Step Over"},
    {"actStepBack", "Simulate", "Step Back", "Shift+F7", "Step Back: the state before the last step"},
    {"actRunBack", "Simulate", "Run Back", "Shift+F9", "Run Back to the last breakpoint, or to the start"},
    {"actGotoCursor", "Simulate", "To Cursor", "F4", "Run till cursor"},
    {"actPause", "Simulate", "Pause", "F6", "Pause"},
    {"actSetBreakpoint", "Simulate", "Toggle", "F5", "Toggle Breakpoint"},
    {"actClearBreakpoints", "Simulate", "Clear", "Shift+F5", "Clear All Breakpoints"},
    {"actMeasure", "Simulate", "Run to Here and Measure", "Shift+F4",
     "Run to the cursor (with lines selected: to the first, then on to the last) and measure the way on the "
     "stopwatch"},
    {"actTimeline", "Simulate", "Timeline", "",
     "Record the port values over simulated time and draw them under the pages (the run is slower)"},
    {"actOpenPorts", "Simulate", "Open Ports", "", "Undeclared ports read 0 and take every write while simulating"},
    {"actPicoblazeI", "Picoblaze", "Picoblaze I", "Ctrl+1", "Picoblaze for Virtex/Spartan"},
    {"actPicoblazeII", "Picoblaze", "Picoblaze II", "Ctrl+2", "Picoblaze for Virtex-II"},
    {"actPicoblaze3", "Picoblaze", "Picoblaze 3", "Ctrl+3", "Picoblaze for Spartan-3"},
    {"actPicoblazeC", "Picoblaze", "Picoblaze CR", "Ctrl+4", "Picoblaze for Coolrunner"},
};

TEST_F(IdeTest, EveryCommandCarriesItsCaptionCategoryShortcutAndHint)
{
    open();
    for (const ActionTexts& t : kActions) {
        SCOPED_TRACE(t.name);
        const QList<QAction*> found = window->findChildren<QAction*>(QString::fromLatin1(t.name));
        ASSERT_EQ(found.size(), 1);
        const QAction* a = found.first();
        EXPECT_EQ(a->text(), QString::fromLatin1(t.caption));
        EXPECT_EQ(a->property("category").toString(), QString::fromLatin1(t.category));
        EXPECT_EQ(a->shortcut(), QKeySequence::fromString(QString::fromLatin1(t.shortcut), QKeySequence::PortableText))
            << a->shortcut().toString().toStdString();
        EXPECT_EQ(a->statusTip(), QString::fromLatin1(t.hint));
    }
}

// One key, one command: a key bound twice would reach neither.
TEST_F(IdeTest, NoTwoCommandsShareAShortcut)
{
    open();
    QMap<QString, QString> owner;
    for (const QAction* a : window->findChildren<QAction*>()) {
        if (a->shortcut().isEmpty())
            continue;
        const QString key = a->shortcut().toString(QKeySequence::PortableText);
        EXPECT_FALSE(owner.contains(key)) << key.toStdString() << ": " << owner.value(key).toStdString() << " and "
                                          << a->objectName().toStdString();
        owner.insert(key, a->objectName());
    }
}

} // namespace
} // namespace tarvik::testing
