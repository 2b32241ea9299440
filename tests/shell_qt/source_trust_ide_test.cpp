// The first F12 of a source that runs EXEC or writes outside its folder:
// the question, each answer, and the answer kept for the file until it
// changes.
#include <filesystem>

#include "SimulationFixture.h"

namespace tarvik::testing {
namespace {

namespace fs = std::filesystem;
using Answer = Prompter::Answer;

class TrustTest : public SimulationTest {
protected:
    // src/prog.psm, writing ../victim.txt and running EXEC in src/.
    void openProgram(const std::string& extra = {})
    {
        fs::create_directories(dir.path() / "src");
        dir.write("victim.txt", "precious\r\n");
        openSources({{"src/prog.psm", "  MEM \"../victim.txt\"\n  EXEC \"touch ran.txt\"\n  LOAD s0, 1\n" + extra}});
    }
    // F12 into the simulation and back to the editor, with the answer (or
    // none) to a question; the questions asked on the way.
    std::vector<ScriptedPrompter::Call> simulate(std::optional<Answer> answer)
    {
        prompter.calls.clear();
        if (answer)
            prompter.answers.push_back(*answer);
        key(Qt::Key_F12);
        EXPECT_EQ(active()->GetMode(), 1) << logLines().join("\n").toStdString();
        key(Qt::Key_F12);
        return questions(prompter);
    }
    bool waitForFile(const fs::path& file)
    {
        for (int i = 0; i < 200 && !fs::exists(file); ++i)
            QTest::qWait(10);
        return fs::exists(file);
    }
};

TEST_F(TrustTest, NoRunsNothingAndWritesNothingOutside)
{
    openProgram();
    const std::vector<ScriptedPrompter::Call> asked = simulate(Answer::No);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, "question");
    EXPECT_TRUE(asked[0].text.contains("touch ran.txt")) << asked[0].text.toStdString();
    EXPECT_TRUE(asked[0].text.contains("victim.txt")) << asked[0].text.toStdString();
    EXPECT_TRUE(logLines().contains("Not executed: 'touch ran.txt'"));
    EXPECT_FALSE(logLines().filter("Executing:").size());
    EXPECT_EQ(slurp(dir.path() / "victim.txt"), "precious\r\n");
    // Kept for this file: the next F12 asks nothing and does nothing either.
    EXPECT_TRUE(simulate(std::nullopt).empty());
    EXPECT_EQ(slurp(dir.path() / "victim.txt"), "precious\r\n");
    EXPECT_FALSE(fs::exists(dir.path() / "src" / "ran.txt"));
}

TEST_F(TrustTest, YesRunsOnceAndYesToAllIsKeptUntilTheSourceChanges)
{
    openProgram();
    ASSERT_EQ(simulate(Answer::Yes).size(), 1u);
    EXPECT_TRUE(waitForFile(dir.path() / "src" / "ran.txt"));
    EXPECT_NE(slurp(dir.path() / "victim.txt"), "precious\r\n");
    // Once is for this session: the same source is not asked about again.
    EXPECT_TRUE(simulate(std::nullopt).empty());

    // A changed source is asked about; Yes to All keeps it for the file.
    key(Qt::Key_End, Qt::ControlModifier);
    type("; changed");
    ASSERT_EQ(simulate(Answer::YesToAll).size(), 1u);
    EXPECT_TRUE(simulate(std::nullopt).empty());
    EXPECT_FALSE(store.subKeyNames("Trust").empty());
    type(" again");
    EXPECT_EQ(simulate(Answer::No).size(), 1u);
}

TEST_F(TrustTest, ASourceThatKeepsToItsFolderIsNotAskedAbout)
{
    openSources({{"plain.psm", "  MEM \"plain.mem\"\nleds DSOUT $01, \"leds.txt\"\n  LOAD s0, 1\n"}});
    EXPECT_TRUE(simulate(std::nullopt).empty());
    EXPECT_TRUE(fs::exists(dir.path() / "plain.mem"));
}

} // namespace
} // namespace tarvik::testing
