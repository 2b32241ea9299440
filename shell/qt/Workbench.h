// What the parts of the IDE window (the simulation commands, the editor
// insight) use of the window itself: its command module, the source area
// they place their views in, the Edit menu and the status bar they add to,
// and the idle pass they ask for. TWorkbookMainForm implements it; the parts
// never see the window's members.
#pragma once

#include <QList>
#include <QString>

class QAction;
class QTabWidget;
class QVBoxLayout;
class QWidget;
class TCommandsDataModule;

// The area of the document pages: the panel and its column layout, the
// pages in it, and the dock below the pages (empty until a part fills it).
struct TSourceArea {
    QWidget* Panel;
    QVBoxLayout* Layout;
    QTabWidget* Pages;
    QWidget* Dock;
};

class IWorkbench {
public:
    virtual ~IWorkbench() = default;
    // The window: the parts' parent, and where window-wide keys work.
    virtual QWidget& Window() = 0;
    virtual TCommandsDataModule& CommandModule() = 0;
    virtual TSourceArea SourceArea() = 0;
    // Adds `actions` to the window (their keys) and, after a separator, to
    // the end of the Edit menu.
    virtual void AddEditCommands(const QList<QAction*>& actions) = 0;
    // Adds a panel at the right end of the status bar, as wide as its text.
    // Where the window is narrow, a panel with a `leaveOutRank` above 0 may
    // be left out to keep the others whole: the highest rank first (the
    // window's caret and modified panels have 30 and 40, its mode panel 10).
    virtual void AddStatusPanel(QWidget* panel, int leaveOutRank = 0) = 0;
    // Opens a file on a page of its own, or shows its page.
    virtual void OpenDocument(const QString& fileName) = 0;
    // The idle pass of the window, and of its status bar alone.
    virtual void UpdateActions() = 0;
    virtual void UpdateStatusBarPanels() = 0;
};
