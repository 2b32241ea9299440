// The chip dialog on its own: what it offers on creation, the refill when a
// known chip type is chosen, and how typed texts become numbers.
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>

#include "DialogTestSupport.h"
#include "settings/qt/dialogs/TdlgNewChip.h"

namespace tarvik::testing {
namespace {

struct Fields {
    QComboBox* type;
    QSpinBox* irLength;
    QLineEdit *id, *idcode, *user1;
};

Fields fieldsOf(TdlgNewChip& d)
{
    return {child<QComboBox>(&d, "ComboType"), child<QSpinBox>(&d, "EditIRLength"), child<QLineEdit>(&d, "EditIDCODE"),
            child<QLineEdit>(&d, "EditIDCODEInstr"), child<QLineEdit>(&d, "EditUSER1Instr")};
}

TEST(ChipDialog, OpensWithTheFirstChipTypeOfTheTable)
{
    TdlgNewChip d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("  Chip info"));
    EXPECT_EQ(d.findChild<QGroupBox*>()->title(), QStringLiteral(" TAP controller info "));
    const Fields f = fieldsOf(d);
    ASSERT_EQ(f.type->count(), 1);
    EXPECT_EQ(f.type->itemText(0), QStringLiteral("<generic>"));
    EXPECT_EQ(f.type->currentText(), QStringLiteral("<generic>"));
    // The table's IR length 1 lies below the field's range.
    EXPECT_EQ(f.irLength->value(), 2);
    EXPECT_EQ(f.irLength->minimum(), 2);
    EXPECT_EQ(f.irLength->maximum(), 32);
    EXPECT_EQ(f.id->text(), QStringLiteral("00000001"));
    EXPECT_EQ(f.idcode->text(), QStringLiteral("0001"));
    EXPECT_EQ(f.user1->text(), QStringLiteral("0000"));
    EXPECT_EQ(d.row(), (ChipEntry{"<generic>", "2", "00000001", "0001", "0000"}));
}

TEST(ChipDialog, TypingAKnownTypeNameRefillsTheValuesAndOtherTextsLeaveThem)
{
    TdlgNewChip d;
    d.show();
    const Fields f = fieldsOf(d);
    typeInto(f.type->lineEdit(), QStringLiteral("XC9572"));
    typeValue(f.irLength, 8);
    typeInto(f.id, QStringLiteral("9504093"));
    EXPECT_EQ(d.row(), (ChipEntry{"XC9572", "8", "09504093", "0001", "0000"})) << "an unknown type keeps the values";
    // Only an exact name matches; "<generic>" typed in full refills.
    typeInto(f.type->lineEdit(), QStringLiteral("<GENERIC>"));
    EXPECT_EQ(f.irLength->value(), 8);
    typeInto(f.type->lineEdit(), QStringLiteral("<generic>"));
    EXPECT_EQ(d.row(), (ChipEntry{"<generic>", "2", "00000001", "0001", "0000"}));
}

TEST(ChipDialog, HexFieldsReadAsHexadecimalAndAnythingElseAsZero)
{
    const struct {
        const char* typed;
        int32_t value;
        const char* asId;
        const char* asOpcode;
    } cases[] = {
        {"1a2b", 0x1A2B, "00001A2B", "1A2B"},   {"FFFFFFFF", -1, "FFFFFFFF", "FFFFFFFF"},
        {" 3f ", 0x3F, "0000003F", "003F"},     {"0x10", 0, "00000000", "0000"},
        {"", 0, "00000000", "0000"},            {"12g", 0, "00000000", "0000"},
        {"123456789", 0x12345678, "12345678", "12345678"},  // the field takes 8 digits
    };
    TdlgNewChip d;
    d.show();
    const Fields f = fieldsOf(d);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        typeInto(f.id, QString::fromLatin1(c.typed));
        typeInto(f.idcode, QString::fromLatin1(c.typed));
        typeInto(f.user1, QString::fromLatin1(c.typed));
        EXPECT_EQ(d.id(), c.value);
        EXPECT_EQ(d.idcode(), c.value);
        EXPECT_EQ(d.user1(), c.value);
        const ChipEntry row = d.row();
        EXPECT_EQ(row.ID, c.asId);
        EXPECT_EQ(row.IDCODE, c.asOpcode);
        EXPECT_EQ(row.USER1, c.asOpcode);
    }
}

TEST(ChipDialog, OkAcceptsAndCancelRejects)
{
    for (const char* button : {"ButtonOK", "ButtonCancel"}) {
        SCOPED_TRACE(button);
        TdlgNewChip d;
        d.show();
        EXPECT_TRUE(child<QPushButton>(&d, "ButtonOK")->isDefault());
        click(&d, button);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), std::string(button) == "ButtonOK" ? QDialog::Accepted : QDialog::Rejected);
    }
}

} // namespace
} // namespace tarvik::testing
