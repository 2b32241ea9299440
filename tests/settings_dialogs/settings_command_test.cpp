// The Settings command of the main window: it opens the dialog with the
// processor variant of the program, and OK on the Format page applies the
// colours and columns at once, the third column as the active editor's
// right edge.
#include <QComboBox>
#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include "DialogTestSupport.h"
#include "assembler/SynPicoBlaze.h"
#include "shell_qt/IdeFixture.h"

namespace tarvik::testing {
namespace {

TEST_F(IdeTest, SettingsOkOnFormatAppliesColoursAndColumnsAtOnce)
{
    open({QString::fromStdString(dir.write("prog.psm", "start: LOAD s0, 1\r\n"))});
    ASSERT_NE(editor().lexer(), nullptr);
    const QColor before = editor().lexer()->color(atKey);
    std::vector<std::string> target;
    prompter.colorReplies = {QColor(0xAB, 0xCD, 0xEF)};
    prompter.dialogReplies.push_back([&target](QDialog& d) {
        auto& dlg = dynamic_cast<TdlgSettings&>(d);
        dlg.show();
        target = rowsOf(child<QTreeWidget>(&dlg, "ListTarget"));
        stepUpDown(child<QSpinBox>(&dlg, "UpDownColumn2"), 4);
        typeValue(child<QSpinBox>(&dlg, "UpDownColumn3"), 72);
        QTest::mouseClick(child<ColorPickerButton>(&dlg, "ColorOpcodes"), Qt::LeftButton);
        click(&dlg, "ButtonOK");
        return dlg.result();
    });
    trigger(commands().actSettings);
    ASSERT_TRUE(prompter.dialogReplies.empty()) << "the settings dialog did not open";
    EXPECT_EQ(target, std::vector<std::string>{"Spartan-3|6|80234093|0009|0011"}) << "the program's variant is 3";

    EXPECT_EQ(commands().Columns, (ColumnStops{20, 34, 72}));
    EXPECT_EQ(editor().edgeColumn(), 72);
    EXPECT_EQ(SynPicoBlaze().KeyAttri().Foreground, 0xABCDEFu);
    EXPECT_NE(before, QColor(0xAB, 0xCD, 0xEF));
    EXPECT_EQ(editor().lexer()->color(atKey), QColor(0xAB, 0xCD, 0xEF));

    // Cancel changes nothing, even after edits in the dialog.
    prompter.dialogReplies.push_back([](QDialog& d) {
        auto& dlg = dynamic_cast<TdlgSettings&>(d);
        dlg.show();
        typeValue(child<QSpinBox>(&dlg, "UpDownColumn3"), 40);
        click(&dlg, "ButtonCancel");
        return dlg.result();
    });
    trigger(commands().actSettings);
    EXPECT_EQ(editor().edgeColumn(), 72);
    EXPECT_EQ(readColumnSettingsForDialog(store), (ColumnStops{20, 34, 72}));

    // Leave the shared scanner as the other tests expect it.
    SynPicoBlaze().KeyAttri().Foreground = kColorNone;
}

QColor scintillaColour(long bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

// Out of the box the source is coloured; the Format page offers a dark
// scheme whose paper the editors, their caret and gutter take on OK.
TEST_F(IdeTest, AFreshStoreStartsWithTheDefaultSchemeAndADarkOneIsOffered)
{
    open({QString::fromStdString(dir.write("prog.psm", "; note\r\nvalue EQU s0\r\n      ORG $000\r\nstart: LOAD value, $1F ; first\r\n       JUMP start\r\n"))});
    QsciLexer* lexer = editor().lexer();
    ASSERT_NE(lexer, nullptr);
    EXPECT_EQ(lexer->color(atKey), QColor(0x00, 0x00, 0xFF));
    EXPECT_TRUE(lexer->font(atKey).bold());
    EXPECT_EQ(lexer->color(atComment), QColor(0x80, 0x80, 0x80));
    EXPECT_TRUE(lexer->font(atComment).italic());
    EXPECT_EQ(lexer->color(atDirec), QColor(0x80, 0x00, 0x80));
    const QColor lightPaper = lexer->paper(atKey);
    EXPECT_GT(lightPaper.lightness(), 200);
    EXPECT_FALSE(store.keyExists("Attributes")) << "nothing is stored before OK";

    const auto chooseScheme = [this](int presses, Qt::Key key) {
        prompter.dialogReplies.push_back([presses, key](QDialog& d) {
            auto& dlg = dynamic_cast<TdlgSettings&>(d);
            dlg.show();
            auto* scheme = child<QComboBox>(&dlg, "ComboScheme");
            for (int i = 0; i < presses; ++i)
                QTest::keyClick(scheme, key);
            if (presses == 0)
                click(&dlg, "ButtonDefault");
            // The preview shows the scheme before OK.
            auto* preview = child<QsciScintilla>(&dlg, "Preview");
            EXPECT_EQ(preview->lexer()->paper(atKey).lightness() < 128, key == Qt::Key_Down && presses > 0);
            click(&dlg, "ButtonOK");
            return dlg.result();
        });
        trigger(commands().actSettings);
        ASSERT_TRUE(prompter.dialogReplies.empty());
    };
    chooseScheme(1, Qt::Key_Down);
    EXPECT_EQ(store.readInteger("Attributes\\Space", "Background"), 0x232629);
    QTest::qWait(20);
    EXPECT_TRUE(window->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/ide_dark_scheme.png")));
    const QColor dark(0x23, 0x26, 0x29);
    for (int style : {int(atKey), int(atComment), int(atSpace)})
        EXPECT_EQ(editor().lexer()->paper(style), dark) << style;
    EXPECT_GT(editor().lexer()->color(atKey).lightness(), 128);
    EXPECT_EQ(scintillaColour(editor().SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK,
                                                     QsciScintillaBase::STYLE_DEFAULT)),
              dark)
        << "the paper beyond the line ends";
    EXPECT_GT(scintillaColour(editor().SendScintilla(QsciScintillaBase::SCI_GETCARETFORE)).lightness(), 200);
    // A page opened later is dark too, also one without a highlighter.
    window->OpenDocument(QString::fromStdString(dir.write("more.psm", "RET\n")));
    EXPECT_EQ(editor().lexer()->paper(atKey), dark);
    trigger(window->actFileNew);
    EXPECT_EQ(editor().lexer(), nullptr);
    EXPECT_EQ(editor().paper(), dark);
    document(0)->Activate();
    idle();

    // The dialog opens showing the stored scheme; Default brings the light
    // one back everywhere.
    prompter.dialogReplies.push_back([](QDialog& d) {
        auto& dlg = dynamic_cast<TdlgSettings&>(d);
        EXPECT_EQ(child<QComboBox>(&dlg, "ComboScheme")->currentText(), "Dark");
        click(&dlg, "ButtonCancel");
        return dlg.result();
    });
    trigger(commands().actSettings);
    chooseScheme(0, Qt::Key_Up);
    EXPECT_EQ(editor().lexer()->paper(atKey), lightPaper);
    EXPECT_EQ(editor().lexer()->color(atKey), QColor(0x00, 0x00, 0xFF));
    EXPECT_EQ(scintillaColour(editor().SendScintilla(QsciScintillaBase::SCI_GETCARETFORE)), QColor(Qt::black));
    EXPECT_EQ(store.readInteger("Attributes\\Space", "Background"), int32_t(kColorNone));
}

TEST_F(IdeTest, TheSettingsDialogOffersTheDefaultTargetOfTheChosenVariant)
{
    open();
    trigger(commands().actPicoblazeC);
    std::vector<std::string> target;
    prompter.dialogReplies.push_back([&target](QDialog& d) {
        target = rowsOf(child<QTreeWidget>(&d, "ListTarget"));
        return int(QDialog::Rejected);
    });
    trigger(commands().actSettings);
    EXPECT_EQ(target, std::vector<std::string>{"CoolRunner-II|8|80234093|0009|0011"});
}

} // namespace
} // namespace tarvik::testing
