// The settings dialog driven like a user: what it shows on opening, what OK
// stores from which page, Default and its enabling, Cancel, the Format
// preview and the Misc page.
#include <QLabel>
#include <QSpinBox>
#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>
#include <cstring>

#include "DialogTestSupport.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsTestSupport.h"

namespace tarvik::testing {
namespace {

using tarvik::testing_support::FailingStore;

std::vector<std::string> checkedBoxes(QWidget* dialog)
{
    std::vector<std::string> names;
    for (const char* name : {"CheckBoxAutoIndent", "CheckBoxSmartTab", "CheckBoxSmartTabDelete", "CheckBoxTabIndent",
                             "CheckBoxTabToSpaces"})
        if (child<QCheckBox>(dialog, name)->isChecked())
            names.push_back(name);
    return names;
}

const std::vector<std::string> kAllBoxes = {"CheckBoxAutoIndent", "CheckBoxSmartTab", "CheckBoxSmartTabDelete",
                                            "CheckBoxTabIndent", "CheckBoxTabToSpaces"};

int spin(QWidget* dialog, const char* name) { return child<QSpinBox>(dialog, name)->value(); }

TEST_F(SettingsDialogTest, AFreshStoreOpensWithEveryDefaultAndNoFailureLine)
{
    TdlgSettings& dlg = open();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("  Settings"));
    EXPECT_EQ(dlg.size(), QSize(600, 400));
    QTabWidget* pages = child<QTabWidget>(&dlg, "PageControl");
    ASSERT_EQ(pages->count(), 4);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Format"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Layout"));
    EXPECT_EQ(pages->tabText(2), QStringLiteral("JTAG"));
    EXPECT_EQ(pages->tabText(3), QStringLiteral("Misc"));
    EXPECT_EQ(pages->currentIndex(), TdlgSettings::FormatPage);

    EXPECT_EQ(dlg.columns(), (ColumnStops{20, 30, 50}));
    EXPECT_EQ(child<QComboBox>(&dlg, "ComboFontType")->currentText(), QStringLiteral("Courier New"));
    EXPECT_EQ(spin(&dlg, "UpDownFontSize"), 9);
    EXPECT_EQ(checkedBoxes(&dlg), kAllBoxes);
    EXPECT_EQ(child<QLineEdit>(&dlg, "EditClockFreq")->text(), QString());
    EXPECT_EQ(spin(&dlg, "UpDownIOPanels"), 10);
    EXPECT_EQ(spin(&dlg, "UpDownRAMPanels"), 4);
    EXPECT_EQ(rowsOf(child<QTreeWidget>(&dlg, "ListTarget")),
              std::vector<std::string>{"Spartan-3|6|80234093|0009|0011"});
    EXPECT_TRUE(rowsOf(child<QTreeWidget>(&dlg, "ListBefore")).empty());
    EXPECT_TRUE(rowsOf(child<QTreeWidget>(&dlg, "ListAfter")).empty());

    EXPECT_TRUE(log.empty()) << "a fresh store is no failure: " << log[0];

    close("ButtonCancel");
    EXPECT_TRUE(store.subKeyNames("").empty()) << "opening and cancelling wrote to the store";
}

TEST_F(SettingsDialogTest, OpeningShowsWhatIsStoredAndFallsBackPerGroup)
{
    // Columns: one value missing gives all three defaults; Editor: a value of
    // the wrong type gives all defaults; Time: a number where text belongs
    // reads as "80".
    struct Case {
        const char* name;
        std::function<void(SettingsStore&)> prepare;
        ColumnStops columns;
        const char* font;
        int fontSize;
        std::vector<std::string> boxes;
        const char* frequency;
    };
    const std::vector<Case> cases = {
        {"all stored",
         [](SettingsStore& s) {
             writeColumnSettings(s, {12, 40, 90});
             writeEditorSettings(s, {"DejaVu Sans Mono", 14, false, true, false, true, false});
             writeFrequencyText(s, "12.5");
         },
         {12, 40, 90}, "DejaVu Sans Mono", 14, {"CheckBoxSmartTabDelete", "CheckBoxTabIndent"}, "12.5"},
        {"a column missing, an editor value mistyped, a numeric frequency",
         [](SettingsStore& s) {
             s.writeInteger(kColumnsKey, "Column1", 12);
             s.writeInteger(kColumnsKey, "Column3", 90);
             writeEditorSettings(s, {"DejaVu Sans Mono", 14, false, false, false, false, false});
             s.writeString(kEditorKey, "TabDelete", "yes");
             s.writeInteger(kTimeKey, "Frequency", 25);
         },
         {20, 30, 50}, "Courier New", 9, kAllBoxes, "80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySettingsStore over;
        c.prepare(over);
        TdlgSettings& dlg = open(over);
        EXPECT_EQ(dlg.columns(), c.columns);
        EXPECT_EQ(child<QComboBox>(&dlg, "ComboFontType")->currentText(), QString::fromLatin1(c.font));
        EXPECT_EQ(spin(&dlg, "UpDownFontSize"), c.fontSize);
        EXPECT_EQ(checkedBoxes(&dlg), c.boxes);
        EXPECT_EQ(child<QLineEdit>(&dlg, "EditClockFreq")->text(), QString::fromLatin1(c.frequency));
        close("ButtonCancel");
    }
}

TEST_F(SettingsDialogTest, OkStoresOnlyThePageThatShows)
{
    // Every page is edited, then OK is pressed on one of them.
    struct Case {
        int page;
        std::vector<std::string> keys;  // top-level keys in the store afterwards
        int ioPanels;
    };
    const std::vector<Case> cases = {
        {TdlgSettings::FormatPage, {"Attributes", "Columns"}, 10},
        {TdlgSettings::LayoutPage, {}, 17},
        {TdlgSettings::JtagPage, {"SVF"}, 10},
        {TdlgSettings::MiscPage, {"Editor", "Options", "Time"}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        MemorySettingsStore over;
        TdlgSettings& dlg = open(over);
        showPage(dlg, TdlgSettings::MiscPage);
        typeValue(child<QSpinBox>(&dlg, "UpDownFontSize"), 13);
        typeInto(child<QLineEdit>(&dlg, "EditClockFreq"), QStringLiteral("50"));
        showPage(dlg, TdlgSettings::LayoutPage);
        typeValue(child<QSpinBox>(&dlg, "UpDownIOPanels"), 17);
        showPage(dlg, TdlgSettings::JtagPage);
        click(&dlg, "RadioAddressFirst");
        showPage(dlg, TdlgSettings::FormatPage);
        stepUpDown(child<QSpinBox>(&dlg, "UpDownColumn2"), 3);

        showPage(dlg, c.page);
        close("ButtonOK");
        EXPECT_EQ(over.subKeyNames(""), c.keys);
        EXPECT_EQ(MaxIOPanels, c.ioPanels);
        MaxIOPanels = kDefaultMaxIOPanels;
        switch (c.page) {
        case TdlgSettings::FormatPage:
            EXPECT_EQ(readColumnSettingsForDialog(over), (ColumnStops{20, 33, 50}));
            break;
        case TdlgSettings::MiscPage:
            EXPECT_EQ(readEditorSettings(over).FontSize, 13);
            EXPECT_EQ(readFrequencyText(over), "50");
            break;
        case TdlgSettings::JtagPage: {
            JtagChain chain;
            loadChain(over, chain);
            EXPECT_TRUE(chain.reg.addressFirst);
            break;
        }
        }
    }
}

TEST_F(SettingsDialogTest, CancelStoresNothingAndKeepsThePanelLimits)
{
    TdlgSettings& dlg = open();
    showPage(dlg, TdlgSettings::LayoutPage);
    typeValue(child<QSpinBox>(&dlg, "UpDownIOPanels"), 20);
    typeValue(child<QSpinBox>(&dlg, "UpDownRAMPanels"), 8);
    close("ButtonCancel");
    EXPECT_EQ(MaxIOPanels, 10);
    EXPECT_EQ(MaxRAMPanels, 4);
    EXPECT_TRUE(store.subKeyNames("").empty());
}

TEST_F(SettingsDialogTest, LayoutLimitsLastForTheRunAndShowOnTheNextOpening)
{
    TdlgSettings& dlg = open();
    showPage(dlg, TdlgSettings::LayoutPage);
    typeValue(child<QSpinBox>(&dlg, "UpDownIOPanels"), 32);
    stepUpDown(child<QSpinBox>(&dlg, "UpDownRAMPanels"), -1);
    close("ButtonOK");
    EXPECT_EQ(MaxIOPanels, 32);
    EXPECT_EQ(MaxRAMPanels, 3);
    TdlgSettings& again = open();
    EXPECT_EQ(spin(&again, "UpDownIOPanels"), 32);
    EXPECT_EQ(spin(&again, "UpDownRAMPanels"), 3);
}

TEST_F(SettingsDialogTest, UpDownsKeepToTheirRanges)
{
    // Pressed past both ends, each field stops at its limit.
    const struct {
        int page;
        const char* name;
        int min, max;
    } fields[] = {
        {TdlgSettings::FormatPage, "UpDownColumn1", 1, 30},  {TdlgSettings::FormatPage, "UpDownColumn2", 10, 50},
        {TdlgSettings::FormatPage, "UpDownColumn3", 20, 100}, {TdlgSettings::LayoutPage, "UpDownIOPanels", 2, 32},
        {TdlgSettings::LayoutPage, "UpDownRAMPanels", 2, 16}, {TdlgSettings::MiscPage, "UpDownFontSize", 6, 24},
        {TdlgSettings::JtagPage, "UpDownDataWidth", 8, 18},   {TdlgSettings::JtagPage, "UpDownAddressWidth", 16, 19},
    };
    TdlgSettings& dlg = open();
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        showPage(dlg, f.page);
        QSpinBox* box = child<QSpinBox>(&dlg, f.name);
        stepUpDown(box, -120);
        EXPECT_EQ(box->value(), f.min);
        stepUpDown(box, 120);
        EXPECT_EQ(box->value(), f.max);
    }
}

TEST_F(SettingsDialogTest, DefaultIsEnabledOnLayoutOnlyAwayFromTenAndFour)
{
    TdlgSettings& dlg = open();
    QPushButton* def = child<QPushButton>(&dlg, "ButtonDefault");
    EXPECT_TRUE(def->isEnabled()) << "Format";
    showPage(dlg, TdlgSettings::MiscPage);
    EXPECT_TRUE(def->isEnabled()) << "Misc";

    showPage(dlg, TdlgSettings::LayoutPage);
    EXPECT_FALSE(def->isEnabled());
    QSpinBox* io = child<QSpinBox>(&dlg, "UpDownIOPanels");
    QSpinBox* ram = child<QSpinBox>(&dlg, "UpDownRAMPanels");
    stepUpDown(ram, 1);
    EXPECT_TRUE(def->isEnabled()) << "RAM panels 5";
    stepUpDown(ram, -1);
    EXPECT_FALSE(def->isEnabled()) << "back at 10 and 4";
    stepUpDown(io, -3);
    EXPECT_TRUE(def->isEnabled()) << "IO panels 7";
    stepUpDown(ram, 2);
    click(&dlg, "ButtonDefault");
    EXPECT_EQ(io->value(), 10);
    EXPECT_EQ(ram->value(), 4);
    EXPECT_FALSE(def->isEnabled());
}

TEST_F(SettingsDialogTest, DefaultOnMiscResetsTheEditorAndKeepsTheFrequency)
{
    writeEditorSettings(store, {"DejaVu Sans Mono", 16, false, false, false, false, false});
    writeFrequencyText(store, "33");
    TdlgSettings& dlg = open();
    showPage(dlg, TdlgSettings::MiscPage);
    EXPECT_TRUE(checkedBoxes(&dlg).empty());
    click(&dlg, "ButtonDefault");
    EXPECT_EQ(child<QComboBox>(&dlg, "ComboFontType")->currentText(), QStringLiteral("Courier New"));
    EXPECT_EQ(spin(&dlg, "UpDownFontSize"), 9);
    EXPECT_EQ(checkedBoxes(&dlg), kAllBoxes);
    EXPECT_EQ(child<QLineEdit>(&dlg, "EditClockFreq")->text(), QStringLiteral("33"));
    // Default alone stores nothing; OK does.
    EXPECT_EQ(readEditorSettings(store).FontSize, 16);
    close("ButtonOK");
    EXPECT_EQ(readEditorSettings(store), EditorSettings{});
    EXPECT_EQ(readFrequencyText(store), "33");
}

// The editor's program knowledge: on in a fresh store, shown as stored,
// stored by OK on Misc, and back on with Default.
TEST_F(SettingsDialogTest, MiscPageSwitchesTheEditorsProgramKnowledge)
{
    {
        TdlgSettings& dlg = open();
        showPage(dlg, TdlgSettings::MiscPage);
        EXPECT_TRUE(child<QCheckBox>(&dlg, "CheckBoxCodeInsight")->isChecked());
        click(&dlg, "CheckBoxCodeInsight");
        close("ButtonOK");
    }
    EXPECT_FALSE(readCodeInsight(store));
    EXPECT_EQ(readEditorSettings(store), EditorSettings{});
    {
        TdlgSettings& dlg = open();
        showPage(dlg, TdlgSettings::MiscPage);
        EXPECT_FALSE(child<QCheckBox>(&dlg, "CheckBoxCodeInsight")->isChecked());
        click(&dlg, "ButtonDefault");
        EXPECT_TRUE(child<QCheckBox>(&dlg, "CheckBoxCodeInsight")->isChecked());
        close("ButtonOK");
    }
    EXPECT_TRUE(readCodeInsight(store));
}

// The chip's rules for simulations: off in a fresh store, stored by OK on
// Misc, shown as stored, off again with Default; Cancel keeps the store.
TEST_F(SettingsDialogTest, MiscPageChoosesTheChipRules)
{
    {
        TdlgSettings& dlg = open();
        showPage(dlg, TdlgSettings::MiscPage);
        EXPECT_FALSE(child<QCheckBox>(&dlg, "CheckBoxChipRules")->isChecked());
        click(&dlg, "CheckBoxChipRules");
        close("ButtonOK");
    }
    EXPECT_TRUE(readChipRules(store));
    EXPECT_EQ(readEditorSettings(store), EditorSettings{});
    {
        TdlgSettings& dlg = open();
        showPage(dlg, TdlgSettings::MiscPage);
        EXPECT_TRUE(child<QCheckBox>(&dlg, "CheckBoxChipRules")->isChecked());
        click(&dlg, "ButtonDefault");
        EXPECT_FALSE(child<QCheckBox>(&dlg, "CheckBoxChipRules")->isChecked());
        close("ButtonCancel");
    }
    EXPECT_TRUE(readChipRules(store));
    {
        TdlgSettings& dlg = open();
        showPage(dlg, TdlgSettings::MiscPage);
        click(&dlg, "ButtonDefault");
        close("ButtonOK");
    }
    EXPECT_FALSE(readChipRules(store));
}

// The assembler's defines: typed on Misc, stored by OK, shown as stored,
// emptied by Default.
TEST_F(SettingsDialogTest, MiscPageStoresTheDefines)
{
    {
        TdlgSettings& dlg = open();
        showPage(dlg, TdlgSettings::MiscPage);
        EXPECT_EQ(child<QLineEdit>(&dlg, "EditDefines")->text(), QString());
        typeInto(child<QLineEdit>(&dlg, "EditDefines"), QStringLiteral("FAST=3 DEBUG"));
        close("ButtonOK");
    }
    EXPECT_EQ(readDefines(store), "FAST=3 DEBUG");
    {
        TdlgSettings& dlg = open();
        showPage(dlg, TdlgSettings::MiscPage);
        EXPECT_EQ(child<QLineEdit>(&dlg, "EditDefines")->text(), QStringLiteral("FAST=3 DEBUG"));
        click(&dlg, "ButtonDefault");
        EXPECT_EQ(child<QLineEdit>(&dlg, "EditDefines")->text(), QString());
        close("ButtonOK");
    }
    EXPECT_EQ(readDefines(store), "");
}

TEST_F(SettingsDialogTest, MiscPageOffersEachInstalledFixedPitchFamilyOnceAndStoresWhatIsTyped)
{
    TdlgSettings& dlg = open();
    showPage(dlg, TdlgSettings::MiscPage);
    QComboBox* fonts = child<QComboBox>(&dlg, "ComboFontType");
    QStringList offered;
    for (int i = 0; i < fonts->count(); ++i)
        offered << fonts->itemText(i);
    EXPECT_EQ(offered.count(QStringLiteral("DejaVu Sans Mono")), 1) << offered.join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(offered.contains(QStringLiteral("DejaVu Sans"))) << "not of fixed pitch";
    EXPECT_FALSE(offered.contains(QStringLiteral("DejaVu Serif"))) << "not of fixed pitch";

    typeInto(fonts->lineEdit(), QStringLiteral("My Mono"));
    typeValue(child<QSpinBox>(&dlg, "UpDownFontSize"), 11);
    click(&dlg, "CheckBoxSmartTab");
    click(&dlg, "CheckBoxTabToSpaces");
    // The frequency is stored as typed, unchecked.
    typeInto(child<QLineEdit>(&dlg, "EditClockFreq"), QStringLiteral("12,5 fast"));
    close("ButtonOK");
    EXPECT_EQ(readEditorSettings(store), (EditorSettings{"My Mono", 11, false, true, false, true, true}));
    EXPECT_EQ(readFrequencyText(store), "12,5 fast");
    EXPECT_EQ(readFrequencyMHz(store), 80);
}

TEST_F(SettingsDialogTest, AStoreThatFailsOnSavingIsLoggedAndTheDialogStillCloses)
{
    FailingStore failing(store);
    failing.failWritesAfter(1);
    TdlgSettings& dlg = open(failing);
    log.clear();
    showPage(dlg, TdlgSettings::MiscPage);
    typeValue(child<QSpinBox>(&dlg, "UpDownFontSize"), 20);
    click(dialog.get(), "ButtonOK");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("Failure: ")) << log[0];
    // The value written before the error stays written.
    EXPECT_EQ(store.readString(kEditorKey, "FontName"), "Courier New");
    EXPECT_FALSE(store.valueExists(kEditorKey, "FontSize"));
}

// --- Format page --------------------------------------------------------------------

std::string previewLine(TdlgSettings& dlg, int line)
{
    QString text = child<QsciScintilla>(&dlg, "Preview")->text(line);
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.toStdString();
}

int previewLineOf(TdlgSettings& dlg, const std::string& start)
{
    auto* preview = child<QsciScintilla>(&dlg, "Preview");
    for (int i = 0; i < preview->lines(); ++i)
        if (previewLine(dlg, i).starts_with(start))
            return i;
    ADD_FAILURE() << "no preview line begins with " << start;
    return 0;
}

std::string blanks(size_t n) { return std::string(n, ' '); }

TEST_F(SettingsDialogTest, ThePreviewFollowsEveryColumnChange)
{
    TdlgSettings& dlg = open();
    auto* preview = child<QsciScintilla>(&dlg, "Preview");
    EXPECT_TRUE(preview->isReadOnly());
    const int loop = previewLineOf(dlg, "loop:");
    const int value = previewLineOf(dlg, "value");
    const int lines = preview->lines();
    EXPECT_GE(lines, 25);
    // "loop: " is 6 wide, the mnemonic starts at 20 and takes "LOAD ".
    EXPECT_EQ(previewLine(dlg, loop), "loop: " + blanks(14) + "LOAD " + blanks(5) + "value, steps");

    stepUpDown(child<QSpinBox>(&dlg, "UpDownColumn2"), 2);
    EXPECT_EQ(previewLine(dlg, loop), "loop: " + blanks(14) + "LOAD " + blanks(7) + "value, steps");
    typeValue(child<QSpinBox>(&dlg, "UpDownColumn1"), 8);
    EXPECT_EQ(previewLine(dlg, loop), "loop: " + blanks(2) + "LOAD " + blanks(19) + "value, steps");
    // The comment moves with the third stop; "value EQU s0" ends at 34.
    EXPECT_EQ(previewLine(dlg, value), "value" + blanks(3) + "EQU " + blanks(20) + "s0" + blanks(16) +
                                           "; the number to sum up to");
    stepUpDown(child<QSpinBox>(&dlg, "UpDownColumn3"), -20);
    EXPECT_EQ(previewLine(dlg, value), "value" + blanks(3) + "EQU " + blanks(20) + "s0" + "; the number to sum up to")
        << "a comment after text beyond the stop gets no blank";
    EXPECT_EQ(preview->lines(), lines);
    EXPECT_TRUE(preview->isReadOnly());
}

TEST_F(SettingsDialogTest, ThePreviewSpellsRegistersForTheVariantOfTheDialog)
{
    const struct {
        TPicoBlazeVariant variant;
        const char* reg;
    } cases[] = {{TPicoBlazeVariant::pbtII, "s00"}, {TPicoBlazeVariant::pbt3, "s0"}, {TPicoBlazeVariant::pbtI, "s0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reg);
        TdlgSettings& dlg = open(c.variant);
        EXPECT_EQ(previewLine(dlg, previewLineOf(dlg, "value")),
                  "value" + blanks(15) + "EQU " + blanks(6) + c.reg + blanks(20 - std::strlen(c.reg)) +
                      "; the number to sum up to");
    }
}

TEST_F(SettingsDialogTest, ColourButtonsSetTheirAttributesAndOkOnFormatStoresThem)
{
    TdlgSettings& dlg = open();
    prompter.colorReplies = {QColor(0x12, 0x34, 0x56), std::nullopt};
    auto* opcodes = child<ColorPickerButton>(&dlg, "ColorOpcodes");
    QTest::mouseClick(opcodes, Qt::LeftButton);
    EXPECT_EQ(opcodes->color(), QColor(0x12, 0x34, 0x56));
    // A cancelled choice keeps the colour.
    auto* comment = child<ColorPickerButton>(&dlg, "ColorComment");
    const QColor before = comment->color();
    QTest::mouseClick(comment, Qt::LeftButton);
    EXPECT_EQ(comment->color(), before);
    ASSERT_EQ(prompter.calls.size(), 2u);
    EXPECT_EQ(prompter.calls[0].title, QStringLiteral("Opcodes"));
    // The preview paints mnemonics in the new colour at once.
    auto* lexer = child<QsciScintilla>(&dlg, "Preview")->lexer();
    ASSERT_NE(lexer, nullptr);
    EXPECT_EQ(lexer->color(atKey), QColor(0x12, 0x34, 0x56));
    close("ButtonOK");

    EXPECT_EQ(store.readInteger("Attributes\\Reserved word", "Foreground"), 0x123456);
    EXPECT_EQ(store.readInteger("Attributes\\Reserved word", "Style"), 1) << "bold, as built in";
    EXPECT_EQ(store.readInteger("Attributes\\Comment", "Foreground"), 0x808080) << "a fresh store's Default";
    // The next opening shows the stored colour on its button.
    TdlgSettings& again = open();
    EXPECT_EQ(child<ColorPickerButton>(&again, "ColorOpcodes")->color(), QColor(0x12, 0x34, 0x56));
}

TEST_F(SettingsDialogTest, DefaultOnFormatSetsTheFiveColoursAndColumnsButNotTwoStyles)
{
    // Idents and Numbers keep their stored styles; the other three get theirs.
    std::vector<NamedAttributeStyle> stored = {
        {"Identifier", {0x111111, kColorNone, true, false, true}},
        {"Number", {0x222222, kColorNone, false, true, false}},
        {"Comment", {0x333333, kColorNone, true, false, true}},
    };
    saveAttributes(store, stored);
    writeColumnSettings(store, {5, 15, 25});
    TdlgSettings& dlg = open();
    click(&dlg, "ButtonDefault");
    EXPECT_EQ(dlg.columns(), (ColumnStops{20, 30, 50}));
    const struct {
        const char* button;
        QColor color;
    } shown[] = {{"ColorOpcodes", QColor(0x0000FF)}, {"ColorDirectives", QColor(0x800080)},
                 {"ColorIdents", QColor(0x000080)},  {"ColorNumbers", QColor(0x008080)},
                 {"ColorComment", QColor(0x808080)}};
    for (const auto& s : shown)
        EXPECT_EQ(child<ColorPickerButton>(&dlg, s.button)->color(), s.color) << s.button;
    EXPECT_EQ(previewLine(dlg, previewLineOf(dlg, "loop:")), "loop: " + blanks(14) + "LOAD " + blanks(5) + "value, steps");
    close("ButtonOK");

    const struct {
        const char* key;
        int32_t foreground, style;
    } expected[] = {{"Attributes\\Reserved word", 0x0000FF, 1}, {"Attributes\\Preprocessor", 0x800080, 3},
                    {"Attributes\\Identifier", 0x000080, 5},   {"Attributes\\Number", 0x008080, 2},
                    {"Attributes\\Comment", 0x808080, 2}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.key);
        EXPECT_EQ(store.readInteger(e.key, "Foreground"), e.foreground);
        EXPECT_EQ(store.readInteger(e.key, "Style"), e.style);
    }
    EXPECT_EQ(readColumnSettingsForDialog(store), ColumnStops{});
}

} // namespace
} // namespace tarvik::testing
