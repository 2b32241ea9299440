// What users of other editors look for in the window: Go to Line, zoom that
// is kept, the user's guide on F1, tabs that close and show a modified page,
// and the pages of the last session reopened.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "shell/qt/HelpWindow.h"

class QAction;
class QMenu;
class QTabWidget;
class TCommandsDataModule;

// The parts of the window the habits work with.
struct THabitsPlace {
    QWidget& Window;
    TCommandsDataModule& Commands;
    QTabWidget* Pages;
    QMenu* EditMenu;
    QMenu* ViewMenu;
    QAction* Help;
    std::function<void(const QString& fileName)> Open;
};

class TWindowHabits : public QObject {
    Q_OBJECT
public:
    explicit TWindowHabits(THabitsPlace place);

    QAction* actGotoLine;
    QAction* actZoomIn;
    QAction* actZoomOut;
    QAction* actZoomReset;

    // Asks for a line number and moves the caret there.
    void GotoLine();
    // The editors' zoom (Scintilla's steps: 0 is the font's own size);
    // stored as "Editor"\"Zoom".
    int Zoom() const { return Zoom_; }
    void SetZoom(int zoom);
    // Opens the guide's window (or brings it to the front) at `page`.
    void ShowHelp(const QString& page = QStringLiteral("ide.md"));
    THelpWindow* Help() const { return Help_; }
    // Where the guide is looked for ("" searches the usual places).
    QString GuideFolder;

    // The named pages now open, in tab order; stored as "Session".
    QStringList OpenFiles() const;
    // Reopens the pages stored by the last session (the files that still
    // exist).
    void ReopenSession();
    // Stores OpenFiles() (the window does it with its other settings).
    void StoreSession(const QStringList& files);

    // The idle pass: tab marks, the zoom of new pages.
    void Update();

private:
    THabitsPlace Place_;
    int Zoom_ = 0;
    QPointer<THelpWindow> Help_;
};
