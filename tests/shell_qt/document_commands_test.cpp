// The commands that work on a document's text: Import, Format, Export to
// HTML, and Find / Find Next / Find Previous through their keys.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "IdeFixture.h"
#include "assembler/SynPicoBlaze.h"

namespace tarvik::testing {
namespace {

TEST_F(IdeTest, ImportConvertsAKcpsmFileIntoANewModifiedPage)
{
    const QString path = QString::fromStdString(dir.write("kc.psm", "CONSTANT max, 1F\r\nloop: ADDCY s0, 01\r\n"));
    open({path});
    prompter.openReplies.push_back({path});
    trigger(window->actImport);
    // Always a new page, even for a file that is open.
    EXPECT_EQ(tabTitles(), (QStringList{"kc.psm", "kc.psm"}));
    EXPECT_EQ(editor().text(), "max                 EQU       31\n"
                               "loop:               ADDC      s0, 1");
    EXPECT_TRUE(active()->GetModified());
    EXPECT_EQ(active()->GetFileName(), path);
    EXPECT_EQ(slurp(path.toStdString()), "CONSTANT max, 1F\r\nloop: ADDCY s0, 01\r\n");
    ASSERT_EQ(questions(prompter).size(), 1u);
    EXPECT_EQ(questions(prompter)[0].title, "Import");
}

TEST_F(IdeTest, FormatLaysOutEveryLineAndCanBeUndoneInOneStep)
{
    store.writeValue(kColumnsKey, "Column1", int32_t{10});
    store.writeValue(kColumnsKey, "Column2", int32_t{16});
    store.writeValue(kColumnsKey, "Column3", int32_t{30});
    const std::string path = dir.write("f.psm", "loop: add S0, 007 ;c\n\n   ; note\n");
    open({QString::fromStdString(path)});
    trigger(commands().actFormat);
    EXPECT_EQ(editor().text(), "loop:     ADD   s0, 7         ; c\n"
                               "\n"
                               "; note");
    EXPECT_TRUE(active()->GetModified());
    EXPECT_EQ(editor().edgeColumn(), 30);
    trigger(commands().actEditUndo);
    EXPECT_EQ(editor().text(), "loop: add S0, 007 ;c\n\n   ; note");
}

TEST_F(IdeTest, ColumnSettingsThatCannotBeReadFallBackTogether)
{
    store.writeValue(kColumnsKey, "Column1", int32_t{10});
    store.writeValue(kColumnsKey, "Column2", std::string("wide"));
    open();
    EXPECT_EQ(commands().Columns, (ColumnSettings{20, 30, 50}));
}

class ExportTest : public IdeTest {
protected:
    void TearDown() override
    {
        SynPicoBlaze().Attributes() = kDefaultAttributes;
        IdeTest::TearDown();
    }
};

TEST_F(ExportTest, ExportToHtmlWritesTheHighlightedFragment)
{
    // The looks and the font the fragment was made with, as the settings
    // dialog stores them.
    saveAttributes(store, {{"Reserved word", {0x0000FF, 0xFFFFFFFF, true, false, false}},
                           {"Preprocessor", {0x800080, 0xFFFFFFFF, true, true, false}},
                           {"Identifier", {0x000080, 0xFFFFFFFF, false, false, false}},
                           {"Number", {0x008080, 0xFFFFFFFF, false, false, false}},
                           {"Comment", {0x808080, 0xFFFFFFFF, false, true, false}},
                           {"String", {0xFFFFFFFF, 0xFFFF00, false, false, false}}});
    writeEditorSettings(store, {"DejaVu Sans Mono", 10, true, true, true, true, true});
    const std::string golden = TARVIK_SOURCE_DIR "/tests/assembler_qt/golden/";
    open({QString::fromStdString(golden + "export_small.psm")});
    const std::string out = dir.file("small.html");
    prompter.saveReplies.push_back(QString::fromStdString(dir.file("small")));
    trigger(window->actExport);
    EXPECT_EQ(slurp(out), slurp(golden + "export_small.html"));
}

TEST_F(ExportTest, AnExportThatCannotBeWrittenIsReported)
{
    open({QString::fromStdString(dir.write("e.psm", "ORG 0\n"))});
    prompter.saveReplies.push_back(QString::fromStdString(dir.file("missing/e.html")));
    trigger(window->actExport);
    const auto asked = questions(prompter);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].kind, "message");
    EXPECT_TRUE(asked[1].text.contains("e.html")) << asked[1].text.toStdString();
}

TEST_F(IdeTest, FindAndItsKeysSelectTheMatches)
{
    open({QString::fromStdString(dir.write("find.psm", "LOAD s0, 1\nADD s0, 1\nLOAD s1, 2\n"))});
    prompter.dialogReplies.push_back([](QDialog& dialog) {
        dialog.show();
        auto* text = dialog.findChild<QComboBox*>("cbSearchText");
        text->lineEdit()->selectAll();
        QTest::keyClicks(text->lineEdit(), "load");
        QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        return dialog.result();
    });
    QTest::keyClick(&editor(), Qt::Key_F, Qt::ControlModifier);
    idle();
    int fromLine, fromIndex, toLine, toIndex;
    editor().getSelection(&fromLine, &fromIndex, &toLine, &toIndex);
    EXPECT_EQ(QRect(fromIndex, fromLine, toIndex - fromIndex, toLine - fromLine + 1), QRect(0, 0, 4, 1));
    EXPECT_TRUE(commands().actSearchFindNext->isEnabled());
    QTest::keyClick(&editor(), Qt::Key_F3);
    editor().getSelection(&fromLine, &fromIndex, &toLine, &toIndex);
    EXPECT_EQ(fromLine, 2);
    QTest::keyClick(&editor(), Qt::Key_F3, Qt::ShiftModifier);
    editor().getSelection(&fromLine, &fromIndex, &toLine, &toIndex);
    EXPECT_EQ(fromLine, 0);
}

} // namespace
} // namespace tarvik::testing
