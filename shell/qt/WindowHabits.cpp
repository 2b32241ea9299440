#include "shell/qt/WindowHabits.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <algorithm>

#include "base/qt/Prompter.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsStore.h"
#include "shell/qt/CommandsDataModule.h"
#include "shell/qt/Editor.h"
#include "shell/qt/HelpWindow.h"
#include "shell/qt/Log.h"

using namespace tarvik;

namespace {

constexpr std::string_view kSessionKey = "Session";
constexpr int kZoomMin = -10;
constexpr int kZoomMax = 20;

QAction* habit(QObject* owner, const char* name, const QString& caption, const QKeySequence& key, const QString& hint)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(key);
    action->setStatusTip(hint);
    action->setToolTip(hint);
    return action;
}

// The mark of a modified page on its tab: a filled dot in the colour of the
// line numbers.
QIcon modifiedMark()
{
    static const QIcon mark = [] {
        QPixmap pixmap(12, 12);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 128, 128));
        painter.drawEllipse(QRectF(2, 2, 8, 8));
        return QIcon(pixmap);
    }();
    return mark;
}

} // namespace

TWindowHabits::TWindowHabits(THabitsPlace place) : QObject(&place.Window), Place_(std::move(place))
{
    QWidget& window = Place_.Window;
    actGotoLine = habit(this, "actGotoLine", QStringLiteral("Go to &Line..."), QKeySequence(Qt::CTRL | Qt::Key_G),
                        QStringLiteral("Move the caret to a line"));
    actZoomIn = habit(this, "actZoomIn", QStringLiteral("Zoom &In"), QKeySequence(Qt::CTRL | Qt::Key_Plus),
                      QStringLiteral("Larger text in the editors"));
    actZoomOut = habit(this, "actZoomOut", QStringLiteral("Zoom &Out"), QKeySequence(Qt::CTRL | Qt::Key_Minus),
                       QStringLiteral("Smaller text in the editors"));
    actZoomReset = habit(this, "actZoomReset", QStringLiteral("&Normal Size"), QKeySequence(Qt::CTRL | Qt::Key_0),
                         QStringLiteral("The editors' text at its own size"));
    connect(actGotoLine, &QAction::triggered, this, &TWindowHabits::GotoLine);
    connect(actZoomIn, &QAction::triggered, this, [this] { SetZoom(Zoom_ + 1); });
    connect(actZoomOut, &QAction::triggered, this, [this] { SetZoom(Zoom_ - 1); });
    connect(actZoomReset, &QAction::triggered, this, [this] { SetZoom(0); });
    window.addActions({actGotoLine, actZoomIn, actZoomOut, actZoomReset});

    // Go to Line after the search commands, before the insight's.
    QAction* before = nullptr;
    const QList<QAction*> edit = Place_.EditMenu->actions();
    const int replace = int(edit.indexOf(Place_.Commands.actSearchReplace));
    if (replace >= 0 && replace + 1 < edit.size())
        before = edit[replace + 1];
    Place_.EditMenu->insertAction(before, actGotoLine);
    Place_.ViewMenu->addSeparator();
    Place_.ViewMenu->addActions({actZoomIn, actZoomOut, actZoomReset});

    Place_.Help->setEnabled(true);
    Place_.Help->setShortcut(QKeySequence(Qt::Key_F1));
    window.addAction(Place_.Help);
    connect(Place_.Help, &QAction::triggered, this, [this] { ShowHelp(); });

    QTabWidget* pages = Place_.Pages;
    pages->setTabsClosable(true);
    connect(pages, &QTabWidget::tabCloseRequested, this, [pages](int index) {
        auto* factory = dynamic_cast<TEditorFactory*>(DocumentFactory.get());
        if (!factory)
            return;
        if (const std::shared_ptr<TEditor> document = factory->DocumentOfPage(pages->widget(index)))
            document->Close();
    });

    if (const auto zoom = Place_.Commands.Store().readValue(kEditorKey, "Zoom"))
        if (const auto* value = std::get_if<int32_t>(&*zoom))
            Zoom_ = std::clamp(int(*value), kZoomMin, kZoomMax);

    Place_.Commands.UpdateHooks.push_back([self = QPointer<TWindowHabits>(this)] {
        if (self)
            self->Update();
    });
}

void TWindowHabits::GotoLine()
{
    const auto document = std::dynamic_pointer_cast<TEditor>(ActiveDocument);
    if (!document || !document->Form)
        return;
    const int lines = document->Form->SynEditor->lines();
    const std::optional<QString> answer =
        Prompter::current().text(&Place_.Window, QStringLiteral("  Go to Line"),
                                 QStringLiteral("Line (1-%1):").arg(lines),
                                 QString::number(document->GetCaretPos().y()));
    if (!answer)
        return;
    bool number = false;
    const int line = answer->trimmed().toInt(&number);
    if (!number) {
        Log(QStringLiteral("Go to Line: \"%1\" is not a line number").arg(*answer));
        return;
    }
    document->SetCaretPos(QPoint(1, std::clamp(line, 1, lines)));
}

void TWindowHabits::SetZoom(int zoom)
{
    zoom = std::clamp(zoom, kZoomMin, kZoomMax);
    if (zoom != Zoom_) {
        Zoom_ = zoom;
        logStoreFailure(CoreLog(), [&] { Place_.Commands.Store().writeInteger(kEditorKey, "Zoom", Zoom_); });
    }
    Update();
}

void TWindowHabits::ShowHelp(const QString& page)
{
    if (!Help_) {
        const QString folder =
            GuideFolder.isEmpty() ? THelpWindow::FindGuide(QCoreApplication::applicationDirPath()) : GuideFolder;
        if (folder.isEmpty()) {
            Log(QStringLiteral("Failure: The user's guide is not installed (set TARVIK_DOCS to its folder)"));
            return;
        }
        Help_ = new THelpWindow(folder, &Place_.Window);
        Help_->setAttribute(Qt::WA_DeleteOnClose);
    }
    // On the page of the commands unless one was asked for.
    if (!Help_->ShowPage(page))
        Help_->ShowPage(QStringLiteral("ide.md"));
    Help_->show();
    Help_->raise();
    Help_->activateWindow();
}

QStringList TWindowHabits::OpenFiles() const
{
    QStringList files;
    auto* factory = dynamic_cast<TEditorFactory*>(DocumentFactory.get());
    if (!factory)
        return files;
    for (int i = 0; i < Place_.Pages->count(); ++i)
        if (const std::shared_ptr<TEditor> document = factory->DocumentOfPage(Place_.Pages->widget(i)))
            if (!document->FileName.isEmpty() && !document->FileName.contains(QLatin1Char('*')))
                files << document->FileName;
    return files;
}

void TWindowHabits::StoreSession(const QStringList& files)
{
    logStoreFailure(CoreLog(), [&] {
        SettingsStore& store = Place_.Commands.Store();
        store.deleteKey(kSessionKey);
        store.createKey(kSessionKey);
        store.writeInteger(kSessionKey, "Count", int32_t(files.size()));
        for (int i = 0; i < files.size(); ++i)
            store.writeString(kSessionKey, "File" + std::to_string(i + 1), files[i].toStdString());
    });
}

void TWindowHabits::ReopenSession()
{
    SettingsStore& store = Place_.Commands.Store();
    const auto count = store.readValue(kSessionKey, "Count");
    const auto* n = count ? std::get_if<int32_t>(&*count) : nullptr;
    if (!n)
        return;
    for (int i = 1; i <= std::min(*n, 100); ++i) {
        const auto file = store.readValue(kSessionKey, "File" + std::to_string(i));
        const auto* name = file ? std::get_if<std::string>(&*file) : nullptr;
        if (name && QFileInfo(QString::fromStdString(*name)).isFile())
            Place_.Open(QString::fromStdString(*name));
    }
}

void TWindowHabits::Update()
{
    auto* factory = dynamic_cast<TEditorFactory*>(DocumentFactory.get());
    if (!factory)
        return;
    QTabWidget* pages = Place_.Pages;
    const auto active = std::dynamic_pointer_cast<TEditor>(ActiveDocument);
    // A zoom changed on the active page itself (Ctrl and the wheel) is
    // everyone's.
    if (active && active->Form && active->Form->SynEditor->property("tarvikZoom").isValid()) {
        const int own = int(active->Form->SynEditor->SendScintilla(QsciScintillaBase::SCI_GETZOOM));
        if (own != active->Form->SynEditor->property("tarvikZoom").toInt()) {
            active->Form->SynEditor->setProperty("tarvikZoom", own);
            SetZoom(own);
            return;
        }
    }
    for (int i = 0; i < pages->count(); ++i) {
        const std::shared_ptr<TEditor> document = factory->DocumentOfPage(pages->widget(i));
        if (!document || !document->Form)
            continue;
        TSynEditor* editor = document->Form->SynEditor;
        if (editor->property("tarvikZoom").toInt() != Zoom_ || !editor->property("tarvikZoom").isValid()) {
            editor->zoomTo(Zoom_);
            editor->setProperty("tarvikZoom", Zoom_);
        }
        const bool modified = document->GetModified();
        if (pages->tabIcon(i).isNull() == modified)
            pages->setTabIcon(i, modified ? modifiedMark() : QIcon());
    }
}
