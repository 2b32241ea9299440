#include "shell/qt/HelpWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include "shell/qt/Glyphs.h"

namespace {

// The page's title: its first "# " heading, else its file name.
QString pageTitle(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        for (int i = 0; i < 20 && !file.atEnd(); ++i) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.startsWith(QLatin1String("# ")))
                return line.mid(2).trimmed();
        }
    return QFileInfo(path).completeBaseName();
}

QString pageText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

THelpWindow::THelpWindow(const QString& folder, QWidget* parent) : QWidget(parent, Qt::Window), Folder_(folder)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("  Tarvik IDE Help"));
    setWindowIcon(ApplicationIcon());
    resize(980, 700);

    SearchEdit = new QLineEdit(this);
    SearchEdit->setObjectName(QStringLiteral("HelpSearch"));
    SearchEdit->setPlaceholderText(QStringLiteral("Search the guide"));
    SearchEdit->setClearButtonEnabled(true);
    Pages = new QListWidget(this);
    Pages->setObjectName(QStringLiteral("HelpPages"));
    Text = new QTextBrowser(this);
    Text->setObjectName(QStringLiteral("HelpText"));
    Text->setOpenExternalLinks(true);
    Text->setSearchPaths({Folder_});

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(SearchEdit);
    leftLayout->addWidget(Pages, 1);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(Text);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({230, 750});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);

    // The guide's pages, the commands page first, then by file name; the
    // generated tables last.
    QStringList names = QDir(Folder_).entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
    if (names.removeOne(QStringLiteral("getting-started.md")))
        names.prepend(QStringLiteral("getting-started.md"));
    if (names.removeOne(QStringLiteral("ide.md")))
        names.prepend(QStringLiteral("ide.md"));
    for (const QString& name : QDir(Folder_ + QStringLiteral("/generated")).entryList({QStringLiteral("*.md")},
                                                                                     QDir::Files, QDir::Name))
        names << QStringLiteral("generated/") + name;
    All_ = names;
    listPages(All_);

    // Closed like a browser's tab or a dialog.
    for (const QKeySequence& key : {QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, &QWidget::close);

    connect(Pages, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            ShowPage(item->data(Qt::UserRole).toString());
    });
    connect(SearchEdit, &QLineEdit::textChanged, this, &THelpWindow::Search);
    connect(Text, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        const QString path = url.toLocalFile();
        if (path.startsWith(Folder_ + QLatin1Char('/')))
            Current_ = path.mid(Folder_.size() + 1);
    });
}

void THelpWindow::listPages(const QStringList& names)
{
    const QSignalBlocker quiet(Pages);
    Pages->clear();
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(pageTitle(Folder_ + QLatin1Char('/') + name), Pages);
        item->setData(Qt::UserRole, name);
        item->setToolTip(name);
        if (name == Current_)
            Pages->setCurrentItem(item);
    }
}

QStringList THelpWindow::ListedPages() const
{
    QStringList names;
    for (int i = 0; i < Pages->count(); ++i)
        names << Pages->item(i)->data(Qt::UserRole).toString();
    return names;
}

bool THelpWindow::ShowPage(const QString& name)
{
    const QString path = Folder_ + QLatin1Char('/') + name;
    if (!QFileInfo(path).isFile())
        return false;
    Current_ = name;
    Text->setSource(QUrl::fromLocalFile(path), QTextDocument::MarkdownResource);
    for (int i = 0; i < Pages->count(); ++i)
        if (Pages->item(i)->data(Qt::UserRole).toString() == name) {
            const QSignalBlocker quiet(Pages);
            Pages->setCurrentRow(i);
        }
    return true;
}

void THelpWindow::Search(const QString& text)
{
    const QString wanted = text.trimmed();
    if (wanted.isEmpty()) {
        listPages(All_);
        return;
    }
    QStringList found;
    for (const QString& name : All_)
        if (pageText(Folder_ + QLatin1Char('/') + name).contains(wanted, Qt::CaseInsensitive))
            found << name;
    listPages(found);
    if (!found.isEmpty() && !found.contains(Current_))
        ShowPage(found.first());
    // The first match on the page, marked.
    Text->moveCursor(QTextCursor::Start);
    Text->find(wanted);
}

QString THelpWindow::FindGuide(const QString& programFolder)
{
    QStringList places;
    const QString fromEnvironment = qEnvironmentVariable("TARVIK_DOCS");
    if (!fromEnvironment.isEmpty())
        places << fromEnvironment;
    places << programFolder + QStringLiteral("/../share/doc/tarvik-ide/guide")
           << programFolder + QStringLiteral("/../docs") << programFolder + QStringLiteral("/../../docs");
    for (const QString& place : places)
        if (QFileInfo(place + QStringLiteral("/ide.md")).isFile())
            return QDir(place).canonicalPath();
    return {};
}
