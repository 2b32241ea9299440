// The commands that work on a document's text: Import, Format, Export to
// HTML, and Find / Find Next / Find Previous through their keys.
#include <QComboBox>
#include <QRegularExpression>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <Qsci/qsciprinter.h>
#include <regex>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "IdeFixture.h"
#include "base/TextInput.h"
#include "assembler/SynPicoBlaze.h"
#include "assembler/qt/PicoBlazeLexer.h"
#include "shell/qt/Print.h"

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
    EXPECT_EQ(editor().text(), "; variant: 3\n"
                               "max                 EQU       31\n"
                               "loop:               ADDC      s0, 1");
    EXPECT_TRUE(active()->GetModified());
    EXPECT_EQ(active()->GetFileName(), path);
    EXPECT_EQ(slurp(path.toStdString()), "CONSTANT max, 1F\r\nloop: ADDCY s0, 01\r\n");
    ASSERT_EQ(questions(prompter).size(), 1u);
    EXPECT_EQ(questions(prompter)[0].title, "Import");
}

// Ctrl+S on an imported page asks for a name: the KCPSM original stays as
// it was; once saved under the new name, Ctrl+S saves there without asking.
TEST_F(IdeTest, SavingAnImportedPageAsksForANameAndKeepsTheOriginal)
{
    const std::string original = "CONSTANT max, 1F\r\nloop: ADDCY s0, 01\r\n";
    const QString path = QString::fromStdString(dir.write("kc.psm", original));
    open();
    prompter.openReplies.push_back({path});
    trigger(window->actImport);
    const std::string converted = dir.file("converted.psm");
    prompter.saveReplies.push_back(QString::fromStdString(converted));
    idle();
    QTest::keyClick(&editor(), Qt::Key_S, Qt::ControlModifier);
    idle();
    EXPECT_EQ(slurp(path.toStdString()), original);
    ASSERT_TRUE(fs::exists(converted));
    EXPECT_NE(slurp(converted).find("max                 EQU       31"), std::string::npos) << slurp(converted);
    EXPECT_EQ(active()->GetFileName(), QString::fromStdString(converted));
    EXPECT_FALSE(active()->GetModified());
    // Saved under its own name: no more questions.
    editor().append(QStringLiteral("\n; more"));
    idle();
    const size_t asked = questions(prompter).size();
    QTest::keyClick(&editor(), Qt::Key_S, Qt::ControlModifier);
    idle();
    EXPECT_EQ(questions(prompter).size(), asked);
    EXPECT_NE(slurp(converted).find("; more"), std::string::npos);
    EXPECT_EQ(slurp(path.toStdString()), original);
}

// KCPSM6 INCLUDE: the import brings the included file's code into the page,
// from the folder of the imported file.
TEST_F(IdeTest, ImportForPicoblaze6BringsIncludedCodeIn)
{
    dir.write("lib.psm", "helper: LOAD s1, 05\n        RETURN\n");
    const QString path =
        QString::fromStdString(dir.write("main.psm", "        CALL helper\n        INCLUDE \"lib.psm\"\n"));
    open();
    trigger(commands().actPicoblaze6);
    prompter.openReplies.push_back({path});
    trigger(window->actImport);
    EXPECT_EQ(editor().text().replace(QRegularExpression(" +\n"), "\n"),
              "; variant: 6\n"
              "                    CALL      helper\n"
              "; INCLUDE \"lib.psm\" (brought in below)\n"
              "helper:             LOAD      s1, 5\n"
              "                    RET\n"
              "; end of \"lib.psm\"");
}

// KCPSM6 text imported for another variant: the page keeps the text and the
// log says how to import it, instead of lines that fail.
TEST_F(IdeTest, ImportOfKcpsm6TextForAnotherVariantSaysSo)
{
    const QString path = QString::fromStdString(dir.write("k6.psm", "first: LOAD s0, 01\n  OUTPUTK 05, 1\n"));
    open();
    prompter.openReplies.push_back({path});
    trigger(window->actImport);
    EXPECT_EQ(editor().text(), "first: LOAD s0, 01\n  OUTPUTK 05, 1");
    EXPECT_EQ(logLines().last(),
              "Failure: k6.psm, line 2: looks like KCPSM6 source: choose Picoblaze 6 (Ctrl+5) and import again");
}

TEST_F(IdeTest, ImportLogsEveryNameItHadToChange)
{
    const QString path = QString::fromStdString(
        dir.write("kc.psm", "NAMEREG s1, load\n2go: LOAD load, 01\n     JUMP 2go\nfine: JUMP fine\n"));
    open();
    prompter.openReplies.push_back({path});
    trigger(window->actImport);
    EXPECT_EQ(editor().text(), "; variant: 3\n"
                               "load_               EQU       s1\n"
                               "_2go:               LOAD      load_, 1\n"
                               "                    JUMP      _2go\n"
                               "fine:               JUMP      fine");
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{"renamed: line 1: load -> load_", "renamed: line 2: 2go -> _2go"}));
}

// With Picoblaze 6 chosen, Import reads KCPSM6: STRING expansion, local labels.
TEST_F(IdeTest, ImportForPicoblaze6ReadsAKcpsm6Source)
{
    const QString path = QString::fromStdString(
        dir.write("k6.psm", "first: LOAD&RETURN s0, hi$\n.x: OUTPUTK 5, 1\n  JUMP .x\nSTRING hi$, \"ok\"\n"));
    open();
    QAction* picoblaze6 = nullptr;
    for (QAction* a : window->mnuSettings->actions())
        if (a->text() == "Picoblaze 6")
            picoblaze6 = a;
    ASSERT_NE(picoblaze6, nullptr);
    trigger(picoblaze6);
    prompter.openReplies.push_back({path});
    trigger(window->actImport);
    EXPECT_EQ(editor().text(), "; variant: 6\n"
                               "first:              LDRET     s0, 'o'\n"
                               "                    LDRET     s0, 'k'\n"
                               "first_x:            OUTK      5, 1\n"
                               "                    JUMP      first_x\n"
                               "; STRING hi$, \"ok\"");
    EXPECT_EQ(logLines().last(), "renamed: line 2: .x -> first_x");
    // The page colours the Picoblaze 6 mnemonics as keywords.
    editor().SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    EXPECT_EQ(editor().SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, editor().positionFromLineIndex(1, 20)), PicoBlazeLexer::styleOfKind(tkKey));
}

TEST_F(IdeTest, FormatLaysOutEveryLineAndCanBeUndoneInOneStep)
{
    store.writeValue(kColumnsKey, "Column1", int32_t{10});
    store.writeValue(kColumnsKey, "Column2", int32_t{16});
    store.writeValue(kColumnsKey, "Column3", int32_t{30});
    const std::string path = dir.write("f.psm", "loop: add S0, 007 ;c\n\n   ; note\n");
    open({QString::fromStdString(path)});
    trigger(commands().actFormat);
    EXPECT_EQ(editor().text(), "; variant: 3\n"
                               "loop:     ADD   s0, 7         ; c\n"
                               "\n"
                               "; note");
    EXPECT_TRUE(active()->GetModified());
    EXPECT_EQ(editor().edgeColumn(), 30);
    trigger(commands().actEditUndo);
    EXPECT_EQ(editor().text(), "loop: add S0, 007 ;c\n\n   ; note");
}

// Format on a page with macros and conditions gives the golden layout.
TEST_F(IdeTest, FormatLaysOutMacroBodiesAndKeepsTheirParameters)
{
    const std::string golden = TARVIK_SOURCE_DIR "/tests/shell/golden/";
    std::vector<std::string> source, expected;
    std::string error;
    ASSERT_TRUE(tarvik::readTextLines(golden + "macros.psm", source, error)) << error;
    ASSERT_TRUE(tarvik::readTextLines(golden + "macros.formatted.psm", expected, error)) << error;
    std::string text;
    for (const std::string& line : source)
        text += line + "\n";
    open({QString::fromStdString(dir.write("macros.psm", text))});
    trigger(commands().actFormat);
    EXPECT_EQ(active()->Lines(), expected);
    trigger(commands().actEditUndo);  // unmodified again: the window closes without the save question
    EXPECT_FALSE(active()->GetModified());
}

TEST_F(IdeTest, ColumnSettingsThatCannotBeReadFallBackTogether)
{
    store.writeValue(kColumnsKey, "Column1", int32_t{10});
    store.writeValue(kColumnsKey, "Column2", std::string("wide"));
    open();
    EXPECT_EQ(commands().Columns, (ColumnStops{20, 30, 50}));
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

TEST_F(ExportTest, UnreadableColoursAreLoggedAndTheRestLoad)
{
    saveAttributes(store, {{"Comment", {0x808080, 0xFFFFFFFF, false, true, false}}});
    store.writeValue("Attributes\\Number", "Foreground", std::string("teal"));
    open();
    ASSERT_FALSE(logLines().isEmpty());
    EXPECT_TRUE(logLines().first().startsWith("Failure: ")) << logLines().first().toStdString();
    EXPECT_EQ(SynPicoBlaze().CommentAttri().Foreground, 0x808080u);
    EXPECT_TRUE(SynPicoBlaze().CommentAttri().Italic);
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

std::string source(int lines)
{
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "next" + std::to_string(i) + ": ADD s0, 1 ; count\n";
    return text;
}

int pdfPages(const std::string& path)
{
    const std::string pdf = slurp(path);
    static const std::regex page("/Type\\s*/Page[^s]");
    return int(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

TEST_F(IdeTest, PrintWritesTheChosenPagesOfTheActiveDocument)
{
    const std::string path = dir.write("long.psm", source(200));
    open({QString::fromStdString(path)});
    const std::string pdf = dir.file("long.pdf");
    commands().PrintEngine().printer().setOutputFileName(QString::fromStdString(pdf));
    int offered = 0;
    prompter.dialogReplies.push_back([&](QDialog& dialog) {
        auto* print = dynamic_cast<QPrintDialog*>(&dialog);
        if (!print)
            return int(QDialog::Rejected);
        offered = print->maxPage();
        print->setPrintRange(QAbstractPrintDialog::PageRange);
        print->setFromTo(2, 3);
        return int(QDialog::Accepted);
    });
    QTest::keyClick(&editor(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_GE(offered, 3);
    EXPECT_EQ(pdfPages(pdf), 2);
    // The job is named after the document's own file (its pages carry the
    // full name in their header).
    EXPECT_EQ(commands().PrintEngine().printer().docName(), QFileInfo(QString::fromStdString(path)).fileName());
}

TEST_F(IdeTest, PreviewReplacesThePagesUntilSwitchedOff)
{
    open({QString::fromStdString(dir.write("pv.psm", source(120)))});
    // Page setup cancelled: no preview.
    prompter.dialogReplies.push_back([](QDialog& d) {
        EXPECT_NE(dynamic_cast<QPageSetupDialog*>(&d), nullptr);
        return int(QDialog::Rejected);
    });
    trigger(commands().actFilePreview);
    EXPECT_FALSE(active()->InPreview());
    EXPECT_FALSE(commands().actFilePreview->isChecked());
    EXPECT_TRUE(window->PageControlEdit->isVisible());

    prompter.dialogReplies.push_back([](QDialog&) { return int(QDialog::Accepted); });
    trigger(commands().actFilePreview);
    EXPECT_TRUE(active()->InPreview());
    EXPECT_TRUE(commands().actFilePreview->isChecked());
    EXPECT_FALSE(window->PageControlEdit->isVisible());
    auto* preview = window->findChild<QPrintPreviewWidget*>("PrintPreview");
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_GE(preview->pageCount(), 2);
    EXPECT_EQ(preview->currentPage(), 1);
    QApplication::processEvents();
    EXPECT_GT(preview->height(), window->PanelSource->height() / 2) << "the preview takes the pages' place";
    EXPECT_TRUE(window->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/ide_preview.png")));
    EXPECT_FALSE(commands().actEditCut->isEnabled());

    trigger(commands().actFilePreview);
    EXPECT_FALSE(active()->InPreview());
    EXPECT_TRUE(window->PageControlEdit->isVisible());
    EXPECT_FALSE(preview->isVisible());
    EXPECT_TRUE(commands().PrintEngine().lines().isEmpty());
}

} // namespace
} // namespace tarvik::testing
