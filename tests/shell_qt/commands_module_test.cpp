// The command module's bookkeeping: untitled numbers, highlighter lookup by
// extension, the dialogs' file filters.
#include <QMenu>
#include <QTimer>

#include "IdeFixture.h"

namespace tarvik::testing {
namespace {

TEST_F(IdeTest, UntitledNumbersAreTheLowestFreeAndTheSetGrows)
{
    open();
    TCommandsDataModule& m = commands();
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(m.GetUntitledNumber(), n);
    m.ReleaseUntitledNumber(2);
    EXPECT_EQ(m.GetUntitledNumber(), 2);
    for (int n = 4; n <= 32; ++n)
        EXPECT_EQ(m.GetUntitledNumber(), n);
    EXPECT_EQ(m.GetUntitledNumber(), 33);
    // Numbers outside the set are ignored.
    m.ReleaseUntitledNumber(0);
    m.ReleaseUntitledNumber(100);
    m.ReleaseUntitledNumber(33);
    EXPECT_EQ(m.GetUntitledNumber(), 33);
}

TEST_F(IdeTest, TheHighlighterIsChosenByExtensionIgnoringCase)
{
    open();
    const struct {
        const char* name;
        bool highlighted;
    } cases[] = {
        {"/a/prog.psm", true}, {"/a/PROG.PSM", true}, {"/a/x.Asm", true}, {"/a/x.psmx", false},
        {"/a/x.ps", false},    {"/a/x.sm", false},    {"/a/psm", false},  {"", false},
        {"/a.psm/x.txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(commands().GetHighlighterForFile(c.name) != nullptr, c.highlighted) << c.name;
}

TEST_F(IdeTest, OpenFilterListsTheHighlighterThenAllFiles)
{
    open();
    EXPECT_EQ(commands().OpenFilter, "Tarvik files (*.psm,*.asm)|*.psm;*.asm|All files|*.*|");
    EXPECT_EQ(QtFileFilter(commands().OpenFilter), "Tarvik files (*.psm *.asm);;All files (*)");
}

TEST_F(IdeTest, OnlyPsmAndAsmPagesAreHighlighted)
{
    open({QString::fromStdString(dir.write("a.psm", "LOAD s0, 1\n")),
          QString::fromStdString(dir.write("b.txt", "LOAD s0, 1\n"))});
    EXPECT_NE(document(0)->Form->SynEditor->lexer(), nullptr);
    EXPECT_EQ(document(1)->Form->SynEditor->lexer(), nullptr);
    // Saving under another extension changes the highlighting.
    prompter.saveReplies.push_back(QString::fromStdString(dir.file("b.asm")));
    trigger(commands().actFileSaveAs);
    EXPECT_NE(document(1)->Form->SynEditor->lexer(), nullptr);
}

TEST_F(IdeTest, TheContextMenuOffersTheEditCommands)
{
    open();
    trigger(window->actFileNew);
    // The menu is read while it is open: it is gone once closed.
    QStringList items;
    QTimer::singleShot(0, [&] {
        if (auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : shown->actions())
                items << (a->isSeparator() ? "-" : a->text());
            shown->close();
        }
    });
    emit editor().customContextMenuRequested(QPoint(5, 5));
    // The insight's commands on the word at the caret end it.
    EXPECT_EQ(items, (QStringList{"&Undo", "&Redo", "-", "Cu&t", "&Copy", "&Paste", "De&lete", "-", "Select &All", "-",
                                  "Go to &Definition", "Find Refere&nces"}));
}

} // namespace
} // namespace tarvik::testing
