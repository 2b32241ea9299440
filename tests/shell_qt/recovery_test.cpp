// Recovery copies: written a moment after the last change of a modified
// page, gone once it is saved or discarded, offered at the next start when a
// session ended without closing its pages (a crash, kill -9).
#include <QDir>
#include <filesystem>

#include "IdeFixture.h"
#include "shell/qt/Recovery.h"

namespace tarvik::testing {
namespace {

namespace fs = std::filesystem;
using Answer = Prompter::Answer;

class RecoveryTest : public IdeTest {
protected:
    // Waits up to two seconds for `condition`.
    template <class Condition> bool soon(Condition condition)
    {
        for (int i = 0; i < 100 && !condition(); ++i)
            QTest::qWait(20);
        return condition();
    }
    std::vector<std::string> copies() const
    {
        std::vector<std::string> found;
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path().extension() == ".recovery")
                    found.push_back(slurp(entry.path()));
        std::sort(found.begin(), found.end());
        return found;
    }
    void startRecovery() { window->StartRecovery(QString::fromStdString(folder), 50); }

    std::string folder = dir.file("settings.recovery");
};

TEST_F(RecoveryTest, AModifiedPageHasACopyUntilItIsSavedOrDiscarded)
{
    const std::string path = dir.write("a.psm", "one\r\n");
    open({QString::fromStdString(path)});
    startRecovery();
    EXPECT_TRUE(copies().empty()) << "an unmodified page has no copy";
    type("x");
    ASSERT_TRUE(soon([&] { return copies().size() == 1; }));
    EXPECT_EQ(copies()[0], "TarvikRecovery\n" + path + "\nxone\r\n") << "the text as a save would write it";
    type("y");
    EXPECT_TRUE(soon([&] { return copies() == std::vector<std::string>{"TarvikRecovery\n" + path + "\nxyone\r\n"}; }));

    trigger(commands().actFileSave);
    EXPECT_TRUE(soon([&] { return copies().empty(); })) << "saved: the copy goes";

    // Undoing back to the saved text is no change to keep either.
    type("z");
    ASSERT_TRUE(soon([&] { return copies().size() == 1; }));
    editor().undo();
    EXPECT_TRUE(soon([&] { return copies().empty(); }));

    // Closed without saving: discarded, the copy goes too.
    type("w");
    ASSERT_TRUE(soon([&] { return copies().size() == 1; }));
    prompter.answers.push_back(Answer::No);
    trigger(commands().actFileClose);
    EXPECT_TRUE(soon([&] { return copies().empty(); }));
    EXPECT_EQ(slurp(path), "xyone\r\n");
}

TEST_F(RecoveryTest, CopiesLeftByAKilledSessionAreOfferedAtTheNextStart)
{
    const std::string path = dir.write("a.psm", "one\n");
    open({QString::fromStdString(path)});
    startRecovery();
    type("x");
    trigger(window->actFileNew);
    type("fresh");
    ASSERT_TRUE(soon([&] { return copies().size() == 2; }));
    // A copy of a session that still runs (process 1 always does) is its own.
    const std::string running = (fs::path(folder) / "1-1.recovery").string();
    spit(running, "TarvikRecovery\n/elsewhere.psm\nkeep\n");

    // kill -9: the window never closes its pages, so the copies stay.
    const fs::path kept = dir.file("kept");
    fs::create_directory(kept);
    for (const auto& entry : fs::directory_iterator(folder))
        fs::copy_file(entry.path(), kept / entry.path().filename());
    window.reset();
    EXPECT_EQ(copies().size(), 1u) << "a normal end leaves only the other session's copy";
    for (const auto& entry : fs::directory_iterator(kept))
        fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename(), fs::copy_options::overwrite_existing);

    // The next start asks once, naming the pages; Yes brings them back as
    // modified pages under their names.
    open();
    prompter.answers.push_back(Answer::Yes);
    startRecovery();
    const auto asked = questions(prompter);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Tarvik IDE");
    EXPECT_EQ(asked[0].text, "The last session ended without saving the changes of:\n" + QString::fromStdString(path) +
                                 "\n(untitled)\n\nRecover them?");
    ASSERT_EQ(factory().GetDocumentCount(), 2);
    EXPECT_EQ(document(0)->GetFileName(), QString::fromStdString(path));
    EXPECT_EQ(document(0)->Form->SynEditor->text(), "xone");
    EXPECT_TRUE(document(0)->GetModified());
    EXPECT_TRUE(document(1)->GetFileName().isEmpty());
    EXPECT_EQ(document(1)->Form->SynEditor->text(), "fresh");
    EXPECT_TRUE(logLines().contains("Recovered: a.psm"));
    // The old copies went; the recovered pages have copies of their own.
    EXPECT_TRUE(soon([&] { return copies().size() == 3; }));
    EXPECT_TRUE(fs::exists(running));

    // Saved now: its file gets the recovered text with its own line ends.
    document(0)->Activate();
    idle();
    trigger(commands().actFileSave);
    EXPECT_EQ(slurp(path), "xone\n");
    window.reset();

    // No discards the copies and opens nothing.
    for (const auto& entry : fs::directory_iterator(kept))
        fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename(), fs::copy_options::overwrite_existing);
    open();
    prompter.answers.push_back(Answer::No);
    startRecovery();
    EXPECT_EQ(factory().GetDocumentCount(), 0);
    EXPECT_EQ(copies(), std::vector<std::string>{"TarvikRecovery\n/elsewhere.psm\nkeep\n"});
}

TEST(RecoveryFolder, LiesBesideTheSettingsFile)
{
    EXPECT_EQ(TRecovery::FolderFor("/home/u/.config/Orvane/TarvikIDE.ini"),
              "/home/u/.config/Orvane/TarvikIDE.recovery");
    EXPECT_TRUE(TRecovery::FolderFor("HKEY_CURRENT_USER\\Software\\Orvane").endsWith("/recovery"));
}

} // namespace
} // namespace tarvik::testing
