#include "views/qt/RAMROMEntryForm.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "base/DefaultFont.h"
#include "views/qt/PanelSupport.h"
#include "base/qt/Prompter.h"

namespace tarvik {

namespace {
QFont fixedFont()
{
    QFont f(QString::fromLatin1(kDefaultFontName));
    f.setStyleHint(QFont::TypeWriter);
    if (!QFontInfo(f).fixedPitch())
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    return f;
}
} // namespace

TRAMROMEntryForm::TRAMROMEntryForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("RAMROMEntryForm"));
    setWindowTitle(QStringLiteral("  Modify"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* box = new QGroupBox(this);
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("Address: $"), box), 0, 0);
    addressLabel_ = new QLabel(box);
    addressLabel_->setObjectName(QStringLiteral("AddressLabel"));
    addressLabel_->setFont(fixedFont());
    grid->addWidget(addressLabel_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Value: $"), box), 1, 0);
    valueEdit_ = new QLineEdit(QStringLiteral("00"), box);
    valueEdit_->setObjectName(QStringLiteral("ValueEdit"));
    valueEdit_->setFont(fixedFont());
    valueEdit_->setMaxLength(8);
    grid->addWidget(valueEdit_, 1, 1);
    outer->addWidget(box);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TRAMROMEntryForm::SetAddress(int address) { addressLabel_->setText(hexText(address, false)); }

void TRAMROMEntryForm::SetValue(int value)
{
    valueEdit_->setText(hexText(value, false));
    valueEdit_->selectAll();
}

int TRAMROMEntryForm::GetValue() const { return hexTextValue(valueEdit_->text()); }

std::optional<int> askValue(QWidget* parent, int address, int value)
{
    TRAMROMEntryForm form(parent);
    form.SetAddress(address);
    form.SetValue(value);
    if (Prompter::current().exec(form) != QDialog::Accepted)
        return std::nullopt;
    return form.GetValue();
}

} // namespace tarvik
