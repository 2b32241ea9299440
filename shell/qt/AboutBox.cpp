#include "shell/qt/AboutBox.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

#include "base/Product.h"
#include "shell/qt/Program.h"
#include "shell/qt/Glyphs.h"

TdlgAbout::TdlgAbout(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setWindowTitle(QStringLiteral("  About"));
    auto* picture = new QLabel(this);
    picture->setPixmap(ApplicationIcon().pixmap(96, 96));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    Text = new QTextEdit(this);
    Text->setReadOnly(true);
    Text->setFrameShape(QFrame::NoFrame);
    const QString title = kHasVersionInfo ? kApplicationTitle + QStringLiteral(" version: ") + kProductVersion
                                          : kApplicationTitle;
    Text->setHtml(QStringLiteral("<div align=\"center\"><br><br><b style=\"color:black\">%1</b><br><br>"
                                 "Based on QScintilla<br><br>"
                                 "This software is provided as is, without warranty of any kind. "
                                 "The makers accept no liability for any damage that comes from its use."
                                 "</div>")
                      .arg(title.toHtmlEscaped()));

    const QString web = QString::fromLatin1(tarvik::kMakerWebAddress);
    auto* webLink = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(web), this);
    webLink->setOpenExternalLinks(true);
    const QString mail = QString::fromLatin1(tarvik::kMakerMailAddress);
    auto* mailLink = new QLabel(QStringLiteral("<a href=\"mailto:%1?subject=TarvikIDE\">%1</a>").arg(mail), this);
    mailLink->setOpenExternalLinks(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* right = new QVBoxLayout;
    right->addWidget(Text, 1);
    right->addWidget(webLink, 0, Qt::AlignHCenter);
    right->addWidget(mailLink, 0, Qt::AlignHCenter);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(buttons);
    resize(460, 300);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
