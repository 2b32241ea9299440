// The habits of other editors: Go to Line, the guide on F1, tabs that close
// and mark modified pages, a zoom that is kept, the last session's pages,
// and a question before a binary file opens.
#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTextBrowser>

#include "IdeFixture.h"
#include "shell/qt/HelpWindow.h"
#include "shell/qt/WindowHabits.h"

namespace tarvik::testing {
namespace {

using Answer = Prompter::Answer;

TEST_F(IdeTest, CtrlGMovesTheCaretToTheLineAsked)
{
    std::string text;
    for (int i = 1; i <= 40; ++i)
        text += "; line " + std::to_string(i) + "\n";
    openSources({{"lines.psm", text}});
    const struct {
        std::optional<QString> reply;
        int line;  // where the caret is after it
        bool logged;
    } cases[] = {
        {"12", 12, false}, {" 3 ", 3, false}, {"999", 40, false}, {"0", 1, false},
        {std::nullopt, 1, false},  // cancelled: stays
        {"twelve", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.value_or("(cancel)").toStdString());
        const int logBefore = int(logLines().size());
        prompter.textReplies.push_back(c.reply);
        QTest::keyClick(&editor(), Qt::Key_G, Qt::ControlModifier);
        EXPECT_TRUE(prompter.textReplies.empty()) << "Ctrl+G asked nothing";
        EXPECT_EQ(active()->GetCaretPos(), QPoint(1, c.line));
        EXPECT_EQ(int(logLines().size()) > logBefore, c.logged);
    }
    EXPECT_EQ(prompter.calls.back().title, "  Go to Line");
    EXPECT_EQ(prompter.calls.back().text, "Line (1-40):");
}

TEST_F(IdeTest, F1OpensTheGuideInAWindowWithItsPagesAndASearch)
{
    EXPECT_EQ(THelpWindow::FindGuide(QStringLiteral(TARVIK_BINARY_DIR)),
              QDir(QStringLiteral(TARVIK_SOURCE_DIR "/docs")).canonicalPath())
        << "a build folder inside the tree finds the tree's guide";
    open();
    QTest::keyClick(window.get(), Qt::Key_F1);
    THelpWindow* help = window->Habits->Help();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->CurrentPage(), "ide.md");
    EXPECT_TRUE(help->Text->toPlainText().contains("Go to Line")) << "the commands page, rendered";
    EXPECT_FALSE(help->Text->toPlainText().contains("| Edit |")) << "tables are rendered, not shown as Markdown";
    const QStringList all = help->ListedPages();
    EXPECT_GE(all.size(), 8);
    EXPECT_EQ(all.first(), "ide.md");
    EXPECT_TRUE(all.contains("generated/error-words.md"));

    // A search lists the pages with the words and marks them on the page.
    QTest::keyClicks(help->SearchEdit, "openocd");
    const QStringList found = help->ListedPages();
    EXPECT_FALSE(found.isEmpty());
    EXPECT_LT(found.size(), all.size());
    for (const QString& page : found)
        EXPECT_NE(page, "ide.md");
    EXPECT_TRUE(found.contains(help->CurrentPage()));
    EXPECT_EQ(help->Text->textCursor().selectedText().toLower(), "openocd");
    EXPECT_TRUE(found.contains("jtag-svf.md"));
    help->SearchEdit->clear();
    EXPECT_EQ(help->ListedPages(), all);

    // Choosing a page in the list shows it; F1 again brings the same window.
    help->Pages->setCurrentRow(int(all.indexOf("settings-dialog.md")));
    EXPECT_EQ(help->CurrentPage(), "settings-dialog.md");
    help->show();
    QTest::qWait(50);
    EXPECT_TRUE(help->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/help_window.png")));
    window->actHelp->trigger();
    EXPECT_EQ(window->Habits->Help(), help);
    // Escape closes it, as a dialog.
    QTest::keyClick(help->SearchEdit, Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible());
}

TEST_F(IdeTest, TabsCloseFromTheirButtonAndMarkModifiedPages)
{
    openSources({{"a.psm", "A\n"}, {"b.psm", "B\n"}});
    QTabBar* bar = window->PageControlEdit->tabBar();
    EXPECT_TRUE(window->PageControlEdit->tabsClosable());
    type("x");
    idle();
    EXPECT_FALSE(window->PageControlEdit->tabIcon(1).isNull()) << "the modified page has its mark";
    EXPECT_TRUE(window->PageControlEdit->tabIcon(0).isNull());
    editor().undo();
    idle();
    EXPECT_TRUE(window->PageControlEdit->tabIcon(1).isNull()) << "back to the saved text: no mark";

    auto* close = qobject_cast<QAbstractButton*>(bar->tabButton(0, QTabBar::RightSide));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    idle();
    EXPECT_EQ(tabTitles(), QStringList{"b.psm"});

    // A modified page asks first, as Close does.
    type("y");
    prompter.answers.push_back(Answer::Cancel);
    close = qobject_cast<QAbstractButton*>(bar->tabButton(0, QTabBar::RightSide));
    QTest::mouseClick(close, Qt::LeftButton);
    idle();
    EXPECT_EQ(tabTitles(), QStringList{"b.psm"});
    editor().setModified(false);
}

TEST_F(IdeTest, ZoomAppliesToEveryPageAndIsKept)
{
    openSources({{"a.psm", "A\n"}});
    QTest::keyClick(&editor(), Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(&editor(), Qt::Key_Plus, Qt::ControlModifier);
    idle();
    EXPECT_EQ(editor().SendScintilla(QsciScintillaBase::SCI_GETZOOM), 2);
    EXPECT_EQ(store.readValue(kEditorKey, "Zoom"), SettingsValue(int32_t{2}));
    trigger(window->actFileNew);
    EXPECT_EQ(editor().SendScintilla(QsciScintillaBase::SCI_GETZOOM), 2) << "a new page has the zoom too";
    // Ctrl and the wheel zoom one page; the others follow.
    editor().zoomTo(-1);
    idle();
    EXPECT_EQ(document(0)->Form->SynEditor->SendScintilla(QsciScintillaBase::SCI_GETZOOM), -1);
    EXPECT_EQ(window->Habits->Zoom(), -1);

    window.reset();
    open({QString::fromStdString(dir.file("a.psm"))});
    EXPECT_EQ(editor().SendScintilla(QsciScintillaBase::SCI_GETZOOM), -1) << "kept for the next start";
    QTest::keyClick(&editor(), Qt::Key_0, Qt::ControlModifier);
    idle();
    EXPECT_EQ(editor().SendScintilla(QsciScintillaBase::SCI_GETZOOM), 0);
    // A stored value far out of range is clamped.
    store.writeValue(kEditorKey, "Zoom", int32_t{-500});
    window.reset();
    open();
    EXPECT_EQ(window->Habits->Zoom(), -10);
}

TEST_F(IdeTest, TheLastSessionsPagesComeBack)
{
    const std::string a = dir.write("a.psm", "A\n");
    const std::string b = dir.write("b.psm", "B\n");
    const std::string gone = dir.write("gone.psm", "G\n");
    open({QString::fromStdString(a), QString::fromStdString(gone), QString::fromStdString(b)});
    trigger(window->actFileNew);  // untitled pages are not part of it
    window.reset();
    fs::remove(gone);

    open();
    EXPECT_TRUE(tabTitles().isEmpty()) << "only when asked (the program asks when started without files)";
    window->Habits->ReopenSession();
    EXPECT_EQ(tabTitles(), (QStringList{"a.psm", "b.psm"}));
    EXPECT_EQ(document(1)->Form->SynEditor->text(), "B");
}

TEST_F(IdeTest, ABinaryFileOpensOnlyAfterAQuestion)
{
    std::string elf("\x7F" "ELF\x02\x01\x01", 7);
    elf += std::string(9, '\0') + "\x02\x00\x3E\x00";
    const std::string binary = dir.write("tool.psm", elf);
    const std::string controls = dir.write("controls.psm", std::string("\x01\x02\x03\x04 ab\x05\x06", 10));
    const std::string text = dir.write("nul.psm", std::string("; a\0b\rLOAD\n", 11));  // one NUL is no binary
    open();
    for (const std::string& file : {binary, controls}) {
        SCOPED_TRACE(file);
        prompter.answers.push_back(Answer::No);
        window->OpenDocument(QString::fromStdString(file));
        EXPECT_EQ(factory().GetDocumentCount(), 0);
        EXPECT_EQ(questions(prompter).back().text,
                  "\"" + QFileInfo(QString::fromStdString(file)).fileName() +
                      "\" looks like a binary file, not a source. Open it anyway?");
    }
    prompter.answers.push_back(Answer::Yes);
    window->OpenDocument(QString::fromStdString(binary));
    EXPECT_EQ(tabTitles(), QStringList{"tool.psm"});
    const size_t asked = questions(prompter).size();
    window->OpenDocument(QString::fromStdString(text));
    EXPECT_EQ(questions(prompter).size(), asked);
    EXPECT_EQ(tabTitles(), (QStringList{"tool.psm", "nul.psm"}));
}

} // namespace
} // namespace tarvik::testing
