// The main window: tool bar and menus, the document pages, the place of the
// debug panels, the log pane and the status bar; start-up and shut-down,
// the window state in the settings store, recent files, caption and hints.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>

#include "shell/qt/Interfaces.h"
#include "shell/qt/Workbench.h"

class QMenu;
class QTimer;
class QSplitter;
class QTabWidget;
class QToolBar;
class QVBoxLayout;
class TCommandsDataModule;
class TEditorInsight;
class TLogView;
class TRecovery;
class TWindowHabits;
class TSimulation;

namespace tarvik {
class SettingsStore;
}

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // `store` is the settings store of the program (not owned; must outlive
    // the window).
    explicit TMainForm(tarvik::SettingsStore& store, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Controls
    QSplitter* Splitter;
    QStatusBar* StatusBar;
    QWidget* PanelSource;
    QVBoxLayout* PanelSourceLayout;
    // The tool bar in two parts, in one row or two as the width allows
    // (ToolBarRow): the file, edit, search and print commands, and the
    // simulation commands.
    QWidget* ToolBarRow;
    QToolBar* ToolBar;
    QToolBar* ToolBarSimulate;
    TLogView* SynEditLog;
    std::array<QLabel*, 8> Panels{};
    // Holds the panels, the window's and the parts' (AddStatusPanel).
    QWidget* StatusStrip;
    QMenu* mnuFile;
    QMenu* mnuRecentFiles;
    QMenu* mnuEdit;
    QMenu* mnuView;
    QMenu* mnuSettings;
    QMenu* mnuSimulate;
    QMenu* mnuHelp;
    std::array<QAction*, 5> RecentFileItems{};

    // Actions of the window
    QAction* actFileNew;
    QAction* actFileOpen;
    QAction* actFileCloseAll;
    QAction* actFileExit;
    QAction* actViewStatusbar;
    QAction* actViewLogPane;
    QAction* actHelp;
    QAction* actAbout;
    QAction* actUpdateStatusBarPanels;

    TCommandsDataModule* Commands() const { return Commands_; }

    void Log(const QString& text);
    void OpenDocument(const QString& fileName);
    // File > Open of a memory image (MEM, HEX, COE, WORDS, a VHDL or Verilog
    // ROM): a new page with its disassembly for the chosen processor, not
    // saved, named after the image with ".psm". False for a file that is no
    // image of ours (it opens as text; a MEM, HEX or COE that cannot be read
    // as one is logged first).
    bool OpenImage(const QString& path);
    // A file that looks binary (NUL runs, mostly control bytes) opens only
    // when the user says so.
    bool ConfirmText(const QString& path);
    // True when `path` can be opened as a page (also a new file); otherwise
    // the failure is logged and shown.
    bool CanOpen(const QString& path);
    virtual std::shared_ptr<IDocument> NewEditorInstance() { return {}; }
    virtual void RestoreWindowState();
    virtual void StoreWindowState();
    // The size of the window when no size is stored: the whole tool bar and
    // a page of source, as far as `room` (by default the free area of the
    // screen, less the default position's offset) allows.
    QSize FirstStartSize() const;
    QSize FirstStartSize(const QSize& room) const;
    // The idle pass: the command states, the window's own, status and caption.
    virtual void UpdateActions();
    virtual void UpdateStatusBarPanels();
    void UpdateHintPanel();
    void ShowAboutBox();
    // The window is closing for good: every document closed, state stored.
    void ShutDown();
    // Recovery copies of modified pages go to `folder`, `delayMs` after a
    // page's last change; copies that an earlier session left are offered
    // first (recovered as modified pages, or removed).
    void StartRecovery(const QString& folder, int delayMs = 3000);
    TRecovery* Recovery() const { return Recovery_; }
    // Stores the window state, recent files and variant a moment from now
    // (changes in between are stored together).
    void StoreSettingsSoon();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A move, a resize or a change of state is stored soon after.
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Files dropped on the window open as pages, like those dropped on an
    // editor.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void toggleStatusBar();
    void toggleLogPane();

    tarvik::SettingsStore& Store_;
    TCommandsDataModule* Commands_;
    QString Hint_;
    bool ShutDown_ = false;
    bool Restoring_ = false;
    QTimer* StoreTimer_ = nullptr;
    TRecovery* Recovery_ = nullptr;
    int LogHeight_ = 120;
};

class TWorkbookMainForm : public TMainForm, public IWorkbench {
    Q_OBJECT
public:
    explicit TWorkbookMainForm(tarvik::SettingsStore& store, const QStringList& files = {}, QWidget* parent = nullptr);
    // Closes the documents while the pages still exist.
    ~TWorkbookMainForm() override;

    QTabWidget* PageControlEdit;
    // Where the print preview of the active document is shown, in place of
    // the pages; hidden while no document is previewed.
    QWidget* SynEditPrintPreview;
    // Bottom of the source area: the memory panels go here while simulating.
    QWidget* RAMDockPanel;
    // The simulation commands, the debug views and their handlers.
    TSimulation* Simulation;
    // Diagnostics, hovers, go to definition, completion and outline.
    TEditorInsight* Insight;
    // Go to Line, zoom, help, tab marks, the last session's pages.
    TWindowHabits* Habits = nullptr;
    QAction* actViewCaptions;
    QAction* actImport;
    QAction* actExport;

    std::shared_ptr<IDocument> NewEditorInstance() override;
    // The window's state and the pages now open.
    void StoreWindowState() override;
    void UpdateActions() override;
    void UpdateStatusBarPanels() override;

    // IWorkbench, for the simulation commands and the editor insight.
    QWidget& Window() override { return *this; }
    TCommandsDataModule& CommandModule() override { return *Commands(); }
    TSourceArea SourceArea() override;
    void AddEditCommands(const QList<QAction*>& actions) override;
    void AddStatusPanel(QWidget* panel, int leaveOutRank) override;
    void OpenDocument(const QString& fileName) override { TMainForm::OpenDocument(fileName); }

    void ImportKcpsmFile(const QString& fileName);
    void ExportHtmlFile(const QString& fileName);
    // Double-click on a log line: "line N..." moves the active editor to N.
    void NavigateToLogLine(const QString& line);

private:
    void toggleCaptions();
};
