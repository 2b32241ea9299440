// Documents as the user meets them: new, open, save, save as, close, with
// the save prompt answered Yes, No or Cancel.
#include <QFileInfo>
#include <unistd.h>

#include <sys/stat.h>

#include "IdeFixture.h"

namespace tarvik::testing {
namespace {

using Answer = Prompter::Answer;

TEST_F(IdeTest, NewDocumentsAreNumberedAndAFreedNumberIsReused)
{
    open();
    trigger(window->actFileNew);
    trigger(window->actFileNew);
    EXPECT_EQ(tabTitles(), (QStringList{"Untitled1", "Untitled2"}));
    EXPECT_EQ(logLines().mid(0, 2), (QStringList{"Created: Untitled1", "Created: Untitled2"}));

    window->PageControlEdit->setCurrentIndex(0);
    idle();
    trigger(commands().actFileClose);
    EXPECT_EQ(tabTitles(), (QStringList{"Untitled2"}));
    trigger(window->actFileNew);
    EXPECT_EQ(tabTitles(), (QStringList{"Untitled2", "Untitled1"}));
}

TEST_F(IdeTest, OpenReadsTheFileUnmodifiedAndAnOpenFileIsOnlyActivated)
{
    const std::string a = dir.write("a.psm", "LOAD s0, 1\r\nJUMP 0\r\n");
    const std::string b = dir.write("b.psm", "; b\n");
    prompter.openReplies.push_back({QString::fromStdString(a)});
    open();
    trigger(window->actFileOpen);
    trigger(window->actFileNew);
    EXPECT_EQ(tabTitles(), (QStringList{"a.psm", "Untitled1"}));
    EXPECT_EQ(document(0)->Form->SynEditor->text(), "LOAD s0, 1\nJUMP 0");
    EXPECT_FALSE(document(0)->GetModified());
    EXPECT_EQ(logLines().first(), "Read: a.psm");

    // The same path in other letter case: the page comes to the front.
    window->OpenDocument(QString::fromStdString(dir.path().string()) + "/A.PSM");
    idle();
    EXPECT_EQ(factory().GetDocumentCount(), 2);
    EXPECT_EQ(window->PageControlEdit->currentIndex(), 0);
    EXPECT_EQ(active(), document(0));

    window->OpenDocument(QString::fromStdString(b));
    EXPECT_EQ(tabTitles(), (QStringList{"a.psm", "Untitled1", "b.psm"}));
    EXPECT_EQ(active(), document(2));
}

TEST_F(IdeTest, AMissingFileStartsEmptyUnderItsNameAndIsWrittenOnSave)
{
    const std::string path = dir.file("new.psm");
    open({QString::fromStdString(path)});
    EXPECT_EQ(tabTitles(), (QStringList{"new.psm"}));
    type("ORG 0");
    trigger(commands().actFileSave);
    EXPECT_EQ(slurp(path), "ORG 0" + platformLineEnds().eol);
    EXPECT_FALSE(active()->GetModified());
}

// A save writes the line ends the file had: editing one line changes that
// line only, in version control too.
TEST_F(IdeTest, CtrlSWritesTheTextWithItsOwnLineEndsAndClearsTheModifiedFlag)
{
    const struct {
        const char* name;
        std::string bytes, saved;
    } cases[] = {
        {"lf.psm", "one\ntwo\n", "one\ntwo!\n"},
        {"crlf.psm", "one\r\ntwo\r\n", "one\r\ntwo!\r\n"},
        {"cr.psm", "one\rtwo\r", "one\rtwo!\r"},
        {"unended.psm", "one\ntwo", "one\ntwo!"},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(c.name, c.bytes);
        window->OpenDocument(QString::fromStdString(path));
        editor().setCursorPosition(1, 3);
        type("!");
        idle();
        EXPECT_TRUE(active()->GetModified());
        EXPECT_EQ(window->Panels[2]->text(), "Modified");
        QTest::keyClick(&editor(), Qt::Key_S, Qt::ControlModifier);
        idle();
        EXPECT_EQ(slurp(path), c.saved);
        EXPECT_FALSE(active()->GetModified());
        EXPECT_EQ(window->Panels[2]->text(), "");
    }
    // A line end typed after an unended last line is written.
    editor().append("\n");
    trigger(commands().actFileSave);
    EXPECT_EQ(slurp(dir.file("unended.psm")), "one\ntwo!\n");
}

TEST_F(IdeTest, SavingAnUntitledDocumentAsksForAName)
{
    open();
    trigger(window->actFileNew);
    type("ADD s0, 1");
    // Cancelled: still untitled and modified.
    prompter.saveReplies.push_back(QString());
    trigger(commands().actFileSave);
    EXPECT_EQ(tabTitles(), (QStringList{"Untitled1"}));
    EXPECT_TRUE(active()->GetModified());
    EXPECT_TRUE(active()->GetFileName().isEmpty());

    // A name without extension gets ".psm"; the number is given back.
    prompter.saveReplies.push_back(QString::fromStdString(dir.file("prog")));
    trigger(commands().actFileSave);
    EXPECT_EQ(tabTitles(), (QStringList{"prog.psm"}));
    EXPECT_EQ(slurp(dir.file("prog.psm")), "ADD s0, 1" + platformLineEnds().eol);
    EXPECT_FALSE(active()->GetModified());
    trigger(window->actFileNew);
    EXPECT_EQ(tabTitles(), (QStringList{"prog.psm", "Untitled1"}));
}

TEST_F(IdeTest, SaveAsWritesTheNewFileAndLeavesTheOldOne)
{
    const std::string old = dir.write("old.psm", "; old\n");
    open({QString::fromStdString(old)});
    type("x");
    prompter.saveReplies.push_back(QString::fromStdString(dir.file("copy.psm")));
    trigger(commands().actFileSaveAs);
    EXPECT_EQ(slurp(dir.file("copy.psm")), "x; old\n");
    EXPECT_EQ(slurp(old), "; old\n");
    EXPECT_EQ(active()->GetFileName(), QString::fromStdString(dir.file("copy.psm")));
    EXPECT_EQ(logLines().last(), "Read: copy.psm");
}

TEST_F(IdeTest, APatternNameIsTitledUntitledWithItsExtensionAndSavedThroughSaveAs)
{
    open({QString::fromStdString(dir.file("*.psm"))});
    EXPECT_EQ(tabTitles(), (QStringList{"Untitled1.psm"}));
    type("RET");
    prompter.saveReplies.push_back(QString::fromStdString(dir.file("named.psm")));
    trigger(commands().actFileSave);
    EXPECT_EQ(slurp(dir.file("named.psm")), "RET" + platformLineEnds().eol);
    EXPECT_EQ(tabTitles(), (QStringList{"named.psm"}));
}

struct CloseCase {
    const char* name;
    Answer answer;
    bool closed;
    const char* fileAfter;
};

class CloseModifiedTest : public IdeTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseModifiedTest, TheSavePromptDecides)
{
    const CloseCase& c = GetParam();
    const std::string path = dir.write("m.psm", "old\n");
    open({QString::fromStdString(path)});
    type("new ");
    prompter.answers.push_back(c.answer);
    trigger(commands().actFileClose);
    const auto asked = questions(prompter);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Tarvik IDE");
    EXPECT_EQ(asked[0].text, "Save modified: \"m.psm\"?");
    EXPECT_EQ(factory().GetDocumentCount(), c.closed ? 0 : 1);
    EXPECT_EQ(slurp(path), c.fileAfter);
    if (c.closed) {
        EXPECT_EQ(commands().RecentFiles, QStringList{QString::fromStdString(path)});
        EXPECT_FALSE(ActiveDocument);
    } else {
        EXPECT_TRUE(commands().RecentFiles.isEmpty());
        EXPECT_TRUE(active()->GetModified());
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseModifiedTest,
                         ::testing::Values(CloseCase{"Yes", Answer::Yes, true, "new old\n"},
                                           CloseCase{"No", Answer::No, true, "old\n"},
                                           CloseCase{"Cancel", Answer::Cancel, false, "old\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IdeTest, AnUnmodifiedDocumentClosesWithoutAQuestion)
{
    const std::string path = dir.write("u.psm", "x\n");
    open({QString::fromStdString(path)});
    QTest::keyClick(&editor(), Qt::Key_F4, Qt::ControlModifier);
    idle();
    EXPECT_EQ(factory().GetDocumentCount(), 0);
    EXPECT_TRUE(prompter.calls.empty());
}

TEST_F(IdeTest, CancellingACloseKeepsTheUntitledNumber)
{
    open();
    trigger(window->actFileNew);
    type("x");
    prompter.answers.push_back(Answer::Cancel);
    trigger(commands().actFileClose);
    trigger(window->actFileNew);
    EXPECT_EQ(tabTitles(), (QStringList{"Untitled1", "Untitled2"}));
}

// Close All closes the later pages first; when the page in front refuses,
// it must still be the document the commands and the caption work on.
TEST_F(IdeTest, ClosingAPageBehindTheActiveOneLeavesItActive)
{
    const std::string a = dir.write("a.psm", "LOAD s0, 1\n");
    open({QString::fromStdString(a)});
    trigger(window->actFileNew);
    window->PageControlEdit->setCurrentIndex(0);
    type("x");
    idle();
    ASSERT_EQ(active(), document(0));
    prompter.answers.push_back(Answer::Cancel);
    trigger(window->actFileCloseAll);
    ASSERT_EQ(tabTitles(), (QStringList{"a.psm"}));
    EXPECT_EQ(active(), document(0));
    EXPECT_TRUE(commands().actFileSave->isEnabled());
    EXPECT_EQ(window->windowTitle(), "  Tarvik IDE  " + QString::fromStdString(a));
    editor().setModified(false);
}

// Runs `body` as an unprivileged user when the tests run as root, for whom
// no folder is read-only.
template <class Body> void asUnprivileged(Body body)
{
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    body();
    if (root) {
        ASSERT_EQ(::seteuid(0), 0);
    }
}

TEST_F(IdeTest, ASaveIntoAReadOnlyFolderFailsAndKeepsDocumentAndFile)
{
    const std::string path = dir.write("ro.psm", "kept\n");
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    open({QString::fromStdString(path)});
    type("lost? ");
    asUnprivileged([&] { trigger(commands().actFileSave); });
    fs::permissions(dir.path(), fs::perms::owner_all);
    ASSERT_EQ(prompter.calls.size(), 1u);
    EXPECT_EQ(prompter.calls[0].kind, "message");
    EXPECT_TRUE(prompter.calls[0].text.contains("ro.psm")) << prompter.calls[0].text.toStdString();
    EXPECT_TRUE(active()->GetModified());
    EXPECT_EQ(slurp(path), "kept\n");
    EXPECT_EQ(dir.entryCount(), 1u) << "a temporary file was left behind";

    // Closing it asks; Yes tries the save again, fails, and the page stays.
    prompter.answers.push_back(Answer::Yes);
    asUnprivileged([&] { trigger(commands().actFileClose); });
    EXPECT_EQ(factory().GetDocumentCount(), 1);
}

// A file that may be written, in a folder that may not: no temporary file
// can be made beside it, so it is written in place, and the log says so.
TEST_F(IdeTest, AWritableFileInAReadOnlyFolderIsSavedInPlace)
{
    const std::string path = dir.write("w.psm", "old\r\nlong old line\r\n");
    fs::permissions(path, fs::perms::all);
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    open({QString::fromStdString(path)});
    editor().selectAll();
    type("new");
    asUnprivileged([&] { trigger(commands().actFileSave); });
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_TRUE(questions(prompter).empty());
    EXPECT_EQ(slurp(path), "new\r\n");
    EXPECT_FALSE(active()->GetModified());
    EXPECT_EQ(dir.entryCount(), 1u);
    EXPECT_EQ(logLines().last(), "Saved in place: \"" + QString::fromStdString(path) +
                                     "\" (its folder is not writable; the old content was kept in memory while "
                                     "writing)");
}

// Save As under a name that cannot be written leaves the page as it was:
// name, tab, caption and the modified mark.
TEST_F(IdeTest, AFailedSaveAsKeepsTheOldName)
{
    const std::string path = dir.write("keep.psm", "x\n");
    ScratchDir locked{"ide-locked"};
    fs::permissions(locked.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    open({QString::fromStdString(path)});
    type("y");
    const QStringList logBefore = logLines();
    const QString target = QString::fromStdString(locked.file("new.psm"));
    prompter.saveReplies.push_back(target);
    asUnprivileged([&] { trigger(commands().actFileSaveAs); });
    fs::permissions(locked.path(), fs::perms::owner_all);
    const auto asked = questions(prompter);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].kind, "message");
    EXPECT_TRUE(asked[1].text.contains("new.psm")) << asked[1].text.toStdString();
    EXPECT_EQ(active()->GetFileName(), QString::fromStdString(path));
    EXPECT_EQ(tabTitles(), QStringList{"keep.psm"});
    idle();
    EXPECT_EQ(window->windowTitle(), "  Tarvik IDE  " + QString::fromStdString(path));
    EXPECT_EQ(logLines(), logBefore);
    EXPECT_TRUE(active()->GetModified());
    EXPECT_FALSE(fs::exists(locked.file("new.psm")));
    EXPECT_EQ(slurp(path), "x\n");
}

} // namespace
} // namespace tarvik::testing

namespace tarvik::testing {
namespace {

TEST_F(IdeTest, EveryByteOfAFileComesBackOnSave)
{
    const struct {
        const char* name;
        std::string bytes, saved;
    } cases[] = {
        {"utf8.psm", "; gr\xC3\xBC\xC3\x9F" "e\r\nLOAD s0, 1\r\n", "; gr\xC3\xBC\xC3\x9F" "e!\r\nLOAD s0, 1\r\n"},
        {"latin1.psm", "; gr\xFC\xDF" "e\nLOAD s0, 1\n", "; gr\xFC\xDF" "e!\nLOAD s0, 1\n"},
        // Mixed line ends: the first one found is the file's.
        {"nul.psm", std::string("; a\0b\rLOAD\n", 11), std::string("; a\0b!\rLOAD\r", 12)},
    };
    open();
    for (const auto& c : cases) {
        const std::string path = dir.write(c.name, c.bytes);
        window->OpenDocument(QString::fromStdString(path));
        editor().SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                               editor().SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, 0));
        type("!");
        trigger(commands().actFileSave);
        EXPECT_EQ(slurp(path), c.saved) << c.name;
    }
}

TEST_F(IdeTest, AFileThatCannotBeReadOpensNoPage)
{
    // Each kind of file that cannot be read: no page at all (an empty one
    // under its name would replace it at the first save), the failure in the
    // log and in a message, and the file as it was. Also from the command line.
    const std::string fifo = dir.file("pipe.psm");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    struct Row {
        const char* name;
        std::string path;
        const char* reason;
    } rows[] = {
        {"folder", dir.path().string(), "Is a directory"},
        {"UTF-16 LE with a mark", dir.write("le.psm", std::string("\xFF\xFEL\0O\0A\0D\0", 10)), "UTF-16 (little endian)"},
        {"UTF-16 BE", dir.write("be.psm", std::string("\0L\0O\0A\0D\0 \0s", 12)), "UTF-16 (big endian)"},
        {"FIFO", fifo, "Not a regular file"},
    };
    open();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = QString::fromStdString(row.path);
        const std::string before = fs::is_regular_file(row.path) ? slurp(row.path) : std::string();
        const int logBefore = logLines().size();
        prompter.calls.clear();
        window->OpenDocument(path);
        EXPECT_EQ(factory().GetDocumentCount(), 0);
        const QStringList log = logLines().mid(logBefore);
        ASSERT_EQ(log.size(), 1) << log.join("\n").toStdString();
        EXPECT_TRUE(log[0].startsWith("Failure: Cannot ") && log[0].contains(row.reason)) << log[0].toStdString();
        ASSERT_EQ(questions(prompter).size(), 1u);
        EXPECT_EQ(questions(prompter)[0].kind, "message");
        EXPECT_EQ("Failure: " + questions(prompter)[0].text, log[0]);
        if (fs::is_regular_file(row.path)) {
            EXPECT_EQ(slurp(row.path), before);
        }
    }
    window.reset();
    prompter.calls.clear();
    const QString good = QString::fromStdString(dir.write("good.psm", "LOAD s0, 1\n"));
    open({QString::fromStdString(rows[0].path), QString::fromStdString(rows[1].path), good});
    EXPECT_EQ(factory().GetDocumentCount(), 1);
    EXPECT_EQ(editor().text(), "LOAD s0, 1");
    EXPECT_EQ(questions(prompter).size(), 2u);
    // What could not be opened does not enter the recent files.
    trigger(commands().actFileClose);
    EXPECT_EQ(commands().RecentFiles, QStringList{good});
    EXPECT_TRUE(fs::is_fifo(fifo));
}

} // namespace
} // namespace tarvik::testing
