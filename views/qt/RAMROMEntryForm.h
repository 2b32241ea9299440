#pragma once
// The small modal dialog that changes one value of a memory cell or a port.
#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvik {

class TRAMROMEntryForm : public QDialog {
    Q_OBJECT
public:
    explicit TRAMROMEntryForm(QWidget* parent = nullptr);

    // Shown as two or more upper-case hexadecimal digits.
    void SetAddress(int address);
    void SetValue(int value);
    // ValueEdit read as a hexadecimal number; text that is not one gives 0.
    int GetValue() const;

    QLineEdit* valueEdit() const { return valueEdit_; }

private:
    QLabel* addressLabel_;
    QLineEdit* valueEdit_;
};

// Opens the dialog through the prompter with `address` and `value`; the value
// typed when it is closed with OK, nothing when it is cancelled.
std::optional<int> askValue(QWidget* parent, int address, int value);

} // namespace tarvik
