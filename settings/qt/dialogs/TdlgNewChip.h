// The chip dialog of the JTAG page: type, IR length, expected ID and the two
// instruction opcodes of one TAP controller. Offers the chip types of
// ChipTypeTable; picking one fills in its values.
#pragma once

#include <QDialog>
#include <cstdint>
#include <vector>

#include "settings/ChainModel.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TdlgNewChip : public QDialog {
    Q_OBJECT
public:
    explicit TdlgNewChip(QWidget* parent = nullptr);

    void setChipType(const QString& type);
    QString chipType() const;
    /// Shown clamped to the field's range 2..32.
    void setIRLength(int bits);
    /// Always within 2..32.
    int irLength() const;
    /// Shown as 8 hex digits.
    void setID(int32_t id);
    /// Shown as 4 hex digits each.
    void setIDCODE(int32_t opcode);
    void setUSER1(int32_t opcode);
    /// The field texts read as hexadecimal; 0 for a text that is not a hex number.
    int32_t id() const;
    int32_t idcode() const;
    int32_t user1() const;

    /// The row the JTAG lists show for the dialog's values.
    tarvik::ChipEntry row() const;

private:
    void typeChanged(const QString& text);
    void fillFrom(const tarvik::ChipEntry& type);

    std::vector<tarvik::ChipEntry> m_types;
    QComboBox* m_type;
    QSpinBox* m_irLength;
    QLineEdit* m_id;
    QLineEdit* m_idcode;
    QLineEdit* m_user1;
};
