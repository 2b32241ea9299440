// The about box: our picture, the version text and the maker's links.
#pragma once

#include <QDialog>

class QTextEdit;

class TdlgAbout : public QDialog {
    Q_OBJECT
public:
    explicit TdlgAbout(QWidget* parent = nullptr);
    QTextEdit* Text;
};
