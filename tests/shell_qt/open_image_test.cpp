// File > Open of a memory image: the disassembly on a new page, unsaved and
// named after the image, whose text assembles back to the image's words; a
// VHDL file that is no ROM, and an image that cannot be read, open as text.
#include <QFileInfo>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "IdeFixture.h"
#include "assembler/CoeWriter.h"
#include "assembler/MemWriter.h"
#include "assembler/VhdlWriter.h"
#include "assembler/WordsWriter.h"
#include "base/TextInput.h"
#include "shell/assemble_support.h"
#include <algorithm>
#include <functional>

namespace tarvik::testing {
namespace {

// The program words of an assembly, address = index, up to the last one.
std::vector<uint32_t> wordsOf(const std::vector<std::string>& source, TPicoBlazeVariant variant)
{
    const AssemblyOutcome outcome = assembleLines(source, variant);
    EXPECT_TRUE(outcome.ok) << (outcome.lineErrors().empty() ? "" : outcome.lineErrors().front());
    std::vector<uint32_t> words(outcome.words.empty() ? 0 : size_t(outcome.words.rbegin()->first) + 1, 0);
    for (const auto& [address, word] : outcome.words)
        words[size_t(address)] = word;
    return words;
}

TEST_F(IdeTest, OpeningAnImageGivesItsDisassemblyOnANewUnsavedPage)
{
    const TPicoBlazeVariant variant = TPicoBlazeVariant::pbt3;
    // A jump back, a call over a gap, a port and a constant.
    const std::vector<uint32_t> words = wordsOf({"start: LOAD s0, $2A", "loop: OUT s0, $10", "  SUB s0, 1",
                                                 "  JUMP NZ, loop", "  CALL far", "  ORG $040", "far: RET"},
                                                variant);
    ASSERT_EQ(words.size(), 0x41u);
    const std::vector<uint32_t> full = [&] {
        std::vector<uint32_t> w(1024, 0);
        std::copy(words.begin(), words.end(), w.begin());
        return w;
    }();
    const std::string folder = dir.path().string();
    struct Kind {
        const char* file;
        std::function<void(const std::string&)> write;
    };
    const auto quiet = [](const std::string&) {};
    const Kind kinds[] = {
        {"blink.mem", [&](const std::string& p) { writeMemFile(p, variant, full, quiet); }},
        {"blink.coe", [&](const std::string& p) { writeCoeFile(p, 18, full, quiet); }},
        {"blink.words", [&](const std::string& p) { writeWordsFile(p, variant, full, quiet); }},
        {"rom.vhd", [&](const std::string& p) {
             writeVhdlFile(TARVIK_SOURCE_DIR "/examples/templates/rom_1024.vhd", p, "rom", variant, full, quiet);
         }},
    };
    open();
    commands().SetProcessor(int(variant));
    int page = 0;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.file);
        const std::string image = folder + "/" + kind.file;
        kind.write(image);
        prompter.openReplies.push_back({QString::fromStdString(image)});
        trigger(window->actFileOpen);
        ASSERT_EQ(factory().GetDocumentCount(), page + 1);
        const std::shared_ptr<TEditor> doc = document(page++);
        EXPECT_EQ(active(), doc);
        const QString psm = QFileInfo(QString::fromStdString(image)).completeBaseName() + ".psm";
        EXPECT_EQ(window->PageControlEdit->tabText(window->PageControlEdit->currentIndex()), psm);
        EXPECT_TRUE(doc->GetModified());
        EXPECT_FALSE(std::filesystem::exists(folder + "/" + psm.toStdString()));  // nothing written
        const std::vector<std::string> text = doc->Lines();
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.front(), "; variant: 3");
        EXPECT_EQ(wordsOf(text, variant), words);
        EXPECT_EQ(logLines().last(), QStringLiteral("Disassembled: %1, 1024 words").arg(kind.file));
    }

    // A save asks for the name, offering the last image's own with .psm.
    const std::string saved = folder + "/saved.psm";
    prompter.saveReplies.push_back(QString::fromStdString(saved));
    trigger(commands().actFileSave);
    ASSERT_FALSE(prompter.calls.empty());
    EXPECT_EQ(prompter.calls.back().kind, "save");
    EXPECT_EQ(prompter.calls.back().text, QString::fromStdString(folder + "/rom.psm"));
    EXPECT_TRUE(std::filesystem::exists(saved));
    EXPECT_FALSE(active()->GetModified());
}

TEST_F(IdeTest, AFileThatIsNoImageOfOursOpensAsText)
{
    const std::string vhdl = dir.write("top.vhd", "entity top is\nend top;\n");
    const std::string hex = dir.write("other.hex", ":10000000ZZ\n");
    open();
    prompter.openReplies.push_back({QString::fromStdString(vhdl), QString::fromStdString(hex)});
    trigger(window->actFileOpen);
    EXPECT_EQ(tabTitles(), (QStringList{"top.vhd", "other.hex"}));
    EXPECT_EQ(document(0)->Form->SynEditor->text(), "entity top is\nend top;");
    EXPECT_FALSE(document(1)->GetModified());
    const QStringList log = logLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) {
        return l.startsWith("Failure: other.hex is no image for ");
    })) << log.join("\n").toStdString();
}

}  // namespace
}  // namespace tarvik::testing
