// The user's guide in a window of its own: the installed Markdown pages in
// a list, the chosen one rendered beside it, links between pages followed,
// and a search over every page.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QTextBrowser;

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    // `folder` holds the guide's Markdown pages (*.md).
    explicit THelpWindow(const QString& folder, QWidget* parent = nullptr);

    // Shows page `name` (a file name in the folder, e.g. "ide.md"); false
    // when there is no such page.
    bool ShowPage(const QString& name);
    // Lists the pages whose text holds `text` (any letter case) and marks
    // the first match on the page shown.
    void Search(const QString& text);
    QString CurrentPage() const { return Current_; }
    QStringList ListedPages() const;

    // Where the guide is: $TARVIK_DOCS, the installed documentation folder
    // beside the program (../share/doc/tarvik-ide), the source tree's docs/
    // beside a build folder; "" when none holds ide.md.
    static QString FindGuide(const QString& programFolder);

    QLineEdit* SearchEdit;
    QListWidget* Pages;
    QTextBrowser* Text;

private:
    void listPages(const QStringList& names);

    QString Folder_;
    QString Current_;
    QStringList All_;
};
