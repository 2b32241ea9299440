// The chip dialog: a form over one chip row.
#include "settings/qt/dialogs/TdlgNewChip.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace tarvik;

namespace {


int32_t hexField(const QLineEdit* field) { return hexOrZero(field->text().trimmed().toStdString()); }

QString hex(int32_t value, int digits) { return QString::fromStdString(hexText(static_cast<uint32_t>(value), digits)); }

} // namespace

TdlgNewChip::TdlgNewChip(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgNewChip"));
    setWindowTitle(tr("  Chip info"));
    // A tool window without system buttons: OK and Cancel are the only ways out.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* group = new QGroupBox(tr(" TAP controller info "), this);
    auto* form = new QFormLayout(group);
    m_type = new QComboBox(group);
    m_type->setObjectName(QStringLiteral("ComboType"));
    m_type->setEditable(true);
    m_type->setInsertPolicy(QComboBox::NoInsert);
    m_irLength = new QSpinBox(group);
    m_irLength->setObjectName(QStringLiteral("EditIRLength"));
    m_irLength->setRange(kIRLengthMin, kIRLengthMax);
    m_id = new QLineEdit(group);
    m_id->setObjectName(QStringLiteral("EditIDCODE"));
    m_idcode = new QLineEdit(group);
    m_idcode->setObjectName(QStringLiteral("EditIDCODEInstr"));
    m_user1 = new QLineEdit(group);
    m_user1->setObjectName(QStringLiteral("EditUSER1Instr"));
    for (QLineEdit* hexEdit : {m_id, m_idcode, m_user1})
        hexEdit->setMaxLength(8);
    form->addRow(tr("Type:"), m_type);
    form->addRow(tr("IRLength:"), m_irLength);
    form->addRow(tr("IDCODE:"), m_id);
    form->addRow(tr("IDCODE instr:"), m_idcode);
    form->addRow(tr("USER1 instr:"), m_user1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(tr("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_types = parseChipTypeTable(ChipTypeTable);
    for (const ChipEntry& type : m_types)
        m_type->addItem(QString::fromStdString(type.Chip));
    if (!m_types.empty()) {
        m_type->setEditText(QString::fromStdString(m_types.front().Chip));
        fillFrom(m_types.front());
    }
    connect(m_type, &QComboBox::editTextChanged, this, &TdlgNewChip::typeChanged);
}

void TdlgNewChip::setChipType(const QString& type) { m_type->setEditText(type); }

QString TdlgNewChip::chipType() const { return m_type->currentText(); }

void TdlgNewChip::setIRLength(int bits) { m_irLength->setValue(bits); }

int TdlgNewChip::irLength() const { return m_irLength->value(); }

void TdlgNewChip::setID(int32_t id) { m_id->setText(hex(id, 8)); }

void TdlgNewChip::setIDCODE(int32_t opcode) { m_idcode->setText(hex(opcode, 4)); }

void TdlgNewChip::setUSER1(int32_t opcode) { m_user1->setText(hex(opcode, 4)); }

int32_t TdlgNewChip::id() const { return hexField(m_id); }

int32_t TdlgNewChip::idcode() const { return hexField(m_idcode); }

int32_t TdlgNewChip::user1() const { return hexField(m_user1); }

ChipEntry TdlgNewChip::row() const
{
    return chipRow(chipType().toStdString(), irLength(), id(), idcode(), user1());
}

void TdlgNewChip::typeChanged(const QString& text)
{
    if (std::optional<ChipEntry> type = findChipType(m_types, text.toStdString()))
        fillFrom(*type);
}

void TdlgNewChip::fillFrom(const ChipEntry& type)
{
    // The table's IR length may lie outside the field's range (the generic
    // type has 1): the field shows the nearest length it can hand back.
    setIRLength(decimalOrZero(type.IRLength));
    setID(hexOrZero(type.ID));
    setIDCODE(hexOrZero(type.IDCODE));
    setUSER1(hexOrZero(type.USER1));
}
