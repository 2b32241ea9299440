// The Settings command of the main window: it opens the dialog with the
// processor variant of the program, and OK on the Format page applies the
// colours and columns at once, the third column as the active editor's
// right edge.
#include <Qsci/qscilexer.h>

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

    EXPECT_EQ(commands().Columns, (ColumnSettings{20, 34, 72}));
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
    EXPECT_EQ(readColumnSettingsForDialog(store), (ColumnSettings{20, 34, 72}));

    // Leave the shared scanner as the other tests expect it.
    SynPicoBlaze().KeyAttri().Foreground = kColorNone;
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
