// The JTAG page driven like a user: its chain from the store and back, the
// context menu and the chip dialog, dragging chips between the lists, the
// register fields and Default.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>

#include "DialogTestSupport.h"
#include "settings/ChainModel.h"
#include "settings/qt/dialogs/ChipList.h"
#include "settings/qt/dialogs/TdlgNewChip.h"

namespace tarvik::testing {
namespace {

using Rows = std::vector<std::string>;

ChipEntry chip(const char* name, const char* ir) { return {name, ir, "00000000", "0000", "0000"}; }

class JtagPageTest : public SettingsDialogTest {
protected:
    TdlgSettings& openOnJtag(TPicoBlazeVariant variant = TPicoBlazeVariant::pbt3)
    {
        TdlgSettings& dlg = open(variant);
        showPage(dlg, TdlgSettings::JtagPage);
        return dlg;
    }
    void storeChain(std::vector<ChipEntry> before, std::vector<ChipEntry> after, JtagRegister reg = {})
    {
        JtagChain chain;
        chain.before = std::move(before);
        addDefaultTargetChip(chain, TPicoBlazeVariant::pbt3);
        chain.after = std::move(after);
        chain.reg = reg;
        saveChain(store, chain);
    }
    ChipList* list(const char* name) { return child<ChipList>(dialog.get(), name); }
    JtagChain stored()
    {
        JtagChain chain;
        loadChain(store, chain);
        return chain;
    }
    /// Answers the next chip dialog: `fill` types into it, then a click on
    /// "&OK" or "Cancel".
    void answerChipDialog(std::function<void(TdlgNewChip&)> fill, const char* button = "ButtonOK")
    {
        prompter.dialogReplies.push_back([fill, button](QDialog& d) {
            auto& chipDialog = dynamic_cast<TdlgNewChip&>(d);
            chipDialog.show();
            fill(chipDialog);
            click(&chipDialog, button);
            return chipDialog.result();
        });
    }
};

TEST_F(JtagPageTest, AFreshStoreOffersTheDefaultTargetAndOkStoresEmptyListsAroundIt)
{
    const struct {
        TPicoBlazeVariant variant;
        const char* target;
        int dataWidth;  // the processor's whole word
    } variants[] = {
        {TPicoBlazeVariant::pbtI, "Spartan-II|5|80234093|0009|0011", 16},
        {TPicoBlazeVariant::pbtII, "Vitex-II|6|80234093|0009|0011", 18},
        {TPicoBlazeVariant::pbt3, "Spartan-3|6|80234093|0009|0011", 18},
        {TPicoBlazeVariant::pbtC, "CoolRunner-II|8|80234093|0009|0011", 16},
        {TPicoBlazeVariant::pbt6, "Spartan-6|6|80234093|0009|0011", 18},
    };
    for (const auto& v : variants) {
        SCOPED_TRACE(v.target);
        store.deleteKey("");
        openOnJtag(v.variant);
        EXPECT_EQ(rowsOf(list("ListTarget")), Rows{v.target});
        EXPECT_TRUE(child<QLabel>(dialog.get(), "LabelTargetNote")->isVisible())
            << "the page says that no target was stored";
        EXPECT_EQ(child<QSpinBox>(dialog.get(), "UpDownDataWidth")->value(), v.dataWidth);
        close("ButtonOK");
        EXPECT_EQ(store.readInteger(kChainBeforeKey, "Count"), 0);
        EXPECT_EQ(store.readInteger(kChainAfterKey, "Count"), 0);
        EXPECT_EQ(stored().target, std::vector<ChipEntry>{*defaultTargetChip(v.variant)});
        EXPECT_EQ(stored().reg, (JtagRegister{false, v.dataWidth, 16}));
    }
}

TEST_F(JtagPageTest, ATargetKeyWithoutValuesIsNoTargetAndTheDefaultChipTakesItsPlace)
{
    storeChain({chip("PROM", "8")}, {});
    store.deleteKey(kChainTargetKey);
    store.createKey(kChainTargetKey);
    openOnJtag();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("Failure: ") && log[0].ends_with("; SVF data not yet set")) << log[0];
    EXPECT_EQ(rowsOf(list("ListBefore")), Rows{"PROM|8|00000000|0000|0000"}) << "rows read before the failure stay";
    EXPECT_EQ(rowsOf(list("ListTarget")), Rows{"Spartan-3|6|80234093|0009|0011"});
    EXPECT_TRUE(child<QLabel>(dialog.get(), "LabelTargetNote")->isVisible());
    close("ButtonOK");
    EXPECT_EQ(stored().target.front().Chip, "Spartan-3");
    EXPECT_EQ(stored().before, std::vector<ChipEntry>{chip("PROM", "8")});
}

TEST_F(JtagPageTest, AStoredChainShowsAsStoredWithoutANote)
{
    storeChain({chip("A", "5"), chip("B", "8")}, {chip("C", "6")}, {true, 8, 19});
    openOnJtag();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(rowsOf(list("ListBefore")), (Rows{"A|5|00000000|0000|0000", "B|8|00000000|0000|0000"}));
    EXPECT_EQ(rowsOf(list("ListAfter")), Rows{"C|6|00000000|0000|0000"});
    EXPECT_FALSE(child<QLabel>(dialog.get(), "LabelTargetNote")->isVisible());
    EXPECT_TRUE(child<QRadioButton>(dialog.get(), "RadioAddressFirst")->isChecked());
    EXPECT_EQ(child<QSpinBox>(dialog.get(), "UpDownDataWidth")->value(), 8);
    EXPECT_EQ(child<QSpinBox>(dialog.get(), "UpDownAddressWidth")->value(), 19);
}

TEST_F(JtagPageTest, TheWidthsAreStoredCrosswiseAndComeBackInTheirFields)
{
    const struct {
        int dataWidth, addressWidth;
    } pairs[] = {{16, 18}, {8, 17}, {8, 19}, {16, 16}, {18, 16}, {18, 18}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::to_string(p.dataWidth) + "/" + std::to_string(p.addressWidth));
        openOnJtag();
        typeValue(child<QSpinBox>(dialog.get(), "UpDownDataWidth"), p.dataWidth);
        typeValue(child<QSpinBox>(dialog.get(), "UpDownAddressWidth"), p.addressWidth);
        close("ButtonOK");
        EXPECT_EQ(store.readInteger(kChainTargetKey, "AddressWidth"), p.dataWidth);
        EXPECT_EQ(store.readInteger(kChainTargetKey, "DataWidth"), p.addressWidth);
        openOnJtag();
        EXPECT_EQ(child<QSpinBox>(dialog.get(), "UpDownDataWidth")->value(), p.dataWidth);
        EXPECT_EQ(child<QSpinBox>(dialog.get(), "UpDownAddressWidth")->value(), p.addressWidth);
        close("ButtonCancel");
    }
}

TEST_F(JtagPageTest, ChangingTheDataWidthCouplesTheAddressWidth)
{
    // Each row: the widths typed, the data width up-down pressed, the data
    // width it steps to (8, 16, 18) and the address width that follows.
    const struct {
        int dataWidth, addressWidth, steps, stepped, coupled;
    } rows[] = {
        {16, 18, -1, 8, 19},  {8, 19, +1, 16, 18}, {16, 16, -1, 8, 17},  {8, 17, +1, 16, 16},
        {16, 17, -1, 8, 17},  {8, 18, +1, 16, 18}, {16, 17, +1, 18, 16}, {16, 19, +1, 18, 18},
        {18, 19, -1, 16, 18}, {18, 17, -2, 8, 17}, {8, 16, +2, 18, 16},
    };
    openOnJtag();
    QSpinBox* data = child<QSpinBox>(dialog.get(), "UpDownDataWidth");
    QSpinBox* address = child<QSpinBox>(dialog.get(), "UpDownAddressWidth");
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.dataWidth) + "/" + std::to_string(r.addressWidth) + " " +
                     std::to_string(r.steps));
        typeValue(data, r.dataWidth);
        typeValue(address, r.addressWidth);
        stepUpDown(data, r.steps);
        EXPECT_EQ(data->value(), r.stepped);
        EXPECT_EQ(address->value(), r.coupled);
    }
    // Pressing past either end changes nothing, so nothing is coupled.
    for (const auto& [width, steps] : {std::pair{18, +1}, std::pair{8, -1}}) {
        typeValue(data, width);
        typeValue(address, 17);
        stepUpDown(data, steps);
        EXPECT_EQ(data->value(), width);
        EXPECT_EQ(address->value(), 17);
    }
    // A width between the allowed ones cannot be typed.
    for (const char* typed : {"12", "17"}) {
        SCOPED_TRACE(typed);
        typeValue(data, 16);
        typeInto(data, QString::fromLatin1(typed));
        QTest::keyClick(data, Qt::Key_Tab);
        EXPECT_EQ(data->value(), 16);
    }
}

TEST_F(JtagPageTest, NewChipAppendsTheDialogsValuesInTheirFormats)
{
    openOnJtag();
    answerChipDialog([](TdlgNewChip& d) {
        typeInto(d.findChild<QComboBox*>(QStringLiteral("ComboType"))->lineEdit(), QStringLiteral("XCF02S"));
        typeValue(d.findChild<QSpinBox*>(QStringLiteral("EditIRLength")), 7);
        typeInto(d.findChild<QLineEdit*>(QStringLiteral("EditIDCODE")), QStringLiteral("1a2b"));
        typeInto(d.findChild<QLineEdit*>(QStringLiteral("EditIDCODEInstr")), QStringLiteral("fe"));
        typeInto(d.findChild<QLineEdit*>(QStringLiteral("EditUSER1Instr")), QStringLiteral("no hex"));
    });
    clickMenu(rightClick(list("ListBefore"), -1), "actNewChip");
    EXPECT_TRUE(prompter.dialogReplies.empty()) << "the chip dialog did not open";
    EXPECT_EQ(rowsOf(list("ListBefore")), Rows{"XCF02S|7|00001A2B|00FE|0000"});
    // A cancelled chip dialog adds nothing.
    answerChipDialog([](TdlgNewChip&) {}, "ButtonCancel");
    clickMenu(rightClick(list("ListAfter"), -1), "actNewChip");
    EXPECT_TRUE(rowsOf(list("ListAfter")).empty());
    close("ButtonOK");
    EXPECT_EQ(stored().before, (std::vector<ChipEntry>{{"XCF02S", "7", "00001A2B", "00FE", "0000"}}));
    EXPECT_EQ(store.readString(chipKey(kChainBeforeKey, 0), "ID"), "00001A2B");
}

TEST_F(JtagPageTest, TheMenuFollowsTheFocusedListAndItsSelection)
{
    storeChain({chip("A", "5")}, {chip("C", "6")});
    openOnJtag();
    const struct {
        const char* list;
        int row;  // -1: below the rows, nothing selected
        bool newChip, editChip, deleteChip;
    } cases[] = {
        {"ListBefore", 0, true, true, true},   {"ListAfter", 0, true, true, true},
        {"ListTarget", 0, false, true, false}, {"ListBefore", -1, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " row " + std::to_string(c.row));
        ChipList* l = list(c.list);
        if (c.row < 0)
            l->clearSelection();
        QMenu* menu = rightClick(l, c.row);
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->findChild<QAction*>(QStringLiteral("actNewChip"))->isEnabled(), c.newChip);
        EXPECT_EQ(menu->findChild<QAction*>(QStringLiteral("actEditChip"))->isEnabled(), c.editChip);
        EXPECT_EQ(menu->findChild<QAction*>(QStringLiteral("actDeleteChip"))->isEnabled(), c.deleteChip);
        clickMenu(menu, "actCancelMenu");
    }
    // Nothing happened, and the target row cannot be deleted.
    clickMenu(rightClick(list("ListTarget"), 0), "actDeleteChip");
    EXPECT_EQ(rowsOf(list("ListTarget")).size(), 1u);
    EXPECT_EQ(rowsOf(list("ListBefore")).size(), 1u);
    EXPECT_EQ(rowsOf(list("ListAfter")).size(), 1u);
}

TEST_F(JtagPageTest, EditChipFillsTheDialogFromTheRowAndWritesItBack)
{
    storeChain({{"Odd", "many", "xyz", "12", "FFFF"}}, {});
    openOnJtag();
    std::vector<std::string> shown;
    answerChipDialog([&shown](TdlgNewChip& d) {
        shown = {d.chipType().toStdString(), std::to_string(d.irLength()),
                 d.findChild<QLineEdit*>(QStringLiteral("EditIDCODE"))->text().toStdString(),
                 d.findChild<QLineEdit*>(QStringLiteral("EditIDCODEInstr"))->text().toStdString(),
                 d.findChild<QLineEdit*>(QStringLiteral("EditUSER1Instr"))->text().toStdString()};
        typeValue(d.findChild<QSpinBox*>(QStringLiteral("EditIRLength")), 12);
    });
    clickMenu(rightClick(list("ListBefore"), 0), "actEditChip");
    // "many" is no number (IR length 0, shown as the field's least), "xyz" no hex.
    EXPECT_EQ(shown, (std::vector<std::string>{"Odd", "2", "00000000", "0012", "FFFF"}));
    EXPECT_EQ(rowsOf(list("ListBefore")), Rows{"Odd|12|00000000|0012|FFFF"});

    // A double-click edits the target row too.
    answerChipDialog([](TdlgNewChip& d) { typeValue(d.findChild<QSpinBox*>(QStringLiteral("EditIRLength")), 10); });
    ChipList* target = list("ListTarget");
    const QPoint at = target->visualItemRect(target->topLevelItem(0)).center();
    QTest::mouseClick(target->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(target->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(rowsOf(target), Rows{"Spartan-3|10|80234093|0009|0011"});
    // Cancel leaves the row.
    answerChipDialog([](TdlgNewChip& d) { typeValue(d.findChild<QSpinBox*>(QStringLiteral("EditIRLength")), 3); },
                     "ButtonCancel");
    clickMenu(rightClick(target, 0), "actEditChip");
    EXPECT_EQ(rowsOf(target), Rows{"Spartan-3|10|80234093|0009|0011"});
}

TEST_F(JtagPageTest, DeletingAllChipsBeforeTheTargetRewritesTheKeyWithoutSubkeys)
{
    storeChain({chip("A", "5"), chip("B", "8"), chip("C", "6")}, {chip("D", "6")});
    openOnJtag();
    for (int i = 0; i < 3; ++i)
        clickMenu(rightClick(list("ListBefore"), 0), "actDeleteChip");
    EXPECT_TRUE(rowsOf(list("ListBefore")).empty());
    close("ButtonOK");
    EXPECT_EQ(store.readInteger(kChainBeforeKey, "Count"), 0);
    EXPECT_TRUE(store.subKeyNames(kChainBeforeKey).empty());
    EXPECT_EQ(stored().after, std::vector<ChipEntry>{chip("D", "6")});
}

TEST_F(JtagPageTest, DefaultNeedsChipsOnBothSidesAndEmptiesThemKeepingTargetAndRegister)
{
    storeChain({chip("A", "5")}, {}, {true, 8, 17});
    openOnJtag();
    QPushButton* def = child<QPushButton>(dialog.get(), "ButtonDefault");
    EXPECT_FALSE(def->isEnabled()) << "chips only before the target";
    answerChipDialog([](TdlgNewChip&) {});
    clickMenu(rightClick(list("ListAfter"), -1), "actNewChip");
    EXPECT_TRUE(def->isEnabled());
    click(dialog.get(), "ButtonDefault");
    EXPECT_TRUE(rowsOf(list("ListBefore")).empty());
    EXPECT_TRUE(rowsOf(list("ListAfter")).empty());
    EXPECT_FALSE(def->isEnabled());
    EXPECT_EQ(rowsOf(list("ListTarget")), Rows{"Spartan-3|6|80234093|0009|0011"});
    EXPECT_EQ(dialog->chain().reg, (JtagRegister{true, 8, 17}));
    close("ButtonOK");
    EXPECT_EQ(stored().reg, (JtagRegister{true, 8, 17}));
    EXPECT_TRUE(stored().before.empty());
}

// --- drag and drop --------------------------------------------------------------------

/// What the platform delivers while a row dragged from `from` moves over
/// `to` and is let go there: enter, move, drop. Returns whether `to` took it.
bool dropOnto(ChipList* from, ChipList* to)
{
    std::unique_ptr<QMimeData> data(ChipList::dragData(*from));
    const QPoint at(10, 10);
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(to->viewport(), &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(to->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(to->viewport(), &drop);
    return drop.isAccepted();
}

void selectRow(ChipList* l, int row)
{
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->topLevelItem(row)).center());
}

TEST_F(JtagPageTest, DraggingTheOnlyChipBeforeOntoTheListAfterMovesItToTheEnd)
{
    storeChain({chip("A", "5")}, {chip("C", "6"), chip("D", "7")});
    openOnJtag();
    ChipList* before = list("ListBefore");
    ChipList* after = list("ListAfter");
    selectRow(before, 0);
    after->clearSelection();
    EXPECT_TRUE(dropOnto(before, after));
    EXPECT_TRUE(rowsOf(before).empty());
    EXPECT_EQ(rowsOf(after),
              (Rows{"C|6|00000000|0000|0000", "D|7|00000000|0000|0000", "A|5|00000000|0000|0000"}));
    close("ButtonOK");
    EXPECT_EQ(stored().after, (std::vector<ChipEntry>{chip("C", "6"), chip("D", "7"), chip("A", "5")}));
    EXPECT_EQ(store.readInteger(kChainBeforeKey, "Count"), 0);
}

TEST_F(JtagPageTest, ADroppedChipGoesInFrontOfTheSelectedRow)
{
    storeChain({chip("A", "5"), chip("B", "8")}, {chip("C", "6"), chip("D", "7")});
    openOnJtag();
    ChipList* before = list("ListBefore");
    ChipList* after = list("ListAfter");
    selectRow(after, 1);
    selectRow(before, 1);
    EXPECT_TRUE(dropOnto(before, after));
    EXPECT_EQ(rowsOf(after),
              (Rows{"C|6|00000000|0000|0000", "B|8|00000000|0000|0000", "D|7|00000000|0000|0000"}));
    EXPECT_EQ(rowsOf(before), Rows{"A|5|00000000|0000|0000"});
    // And back: from after to before, in front of A.
    selectRow(before, 0);
    selectRow(after, 0);
    EXPECT_TRUE(dropOnto(after, before));
    EXPECT_EQ(rowsOf(before), (Rows{"C|6|00000000|0000|0000", "A|5|00000000|0000|0000"}));
}

TEST_F(JtagPageTest, NoListTakesADropFromItselfOrFromTheTarget)
{
    storeChain({chip("A", "5")}, {chip("C", "6")});
    openOnJtag();
    ChipList* before = list("ListBefore");
    ChipList* target = list("ListTarget");
    ChipList* after = list("ListAfter");
    for (ChipList* l : {before, target, after})
        selectRow(l, 0);
    EXPECT_FALSE(dropOnto(before, before));
    EXPECT_FALSE(dropOnto(after, after));
    EXPECT_FALSE(dropOnto(target, before));
    EXPECT_FALSE(dropOnto(target, after));
    EXPECT_FALSE(dropOnto(before, target));
    EXPECT_FALSE(target->dragEnabled());
    EXPECT_EQ(rowsOf(before).size() + rowsOf(target).size() + rowsOf(after).size(), 3u);
}

} // namespace
} // namespace tarvik::testing
