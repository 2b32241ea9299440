// The shared commands of the IDE with their enabled and ticked states, the
// recent-files list, the highlighters and their file filters, the untitled
// numbers, the column stops and the processor variant.
#pragma once

#include <QAction>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "processor/Log.h"
#include "processor/Variant.h"
#include "settings/SettingsModel.h"
#include "shell/qt/DocumentServices.h"
#include "shell/qt/Program.h"

class QsciLexer;

namespace tarvik {
class DocumentPrinter;
class SettingsStore;
}

// "desc|patterns|desc|patterns|" as the Qt file dialogs want it:
// "desc (patterns);;desc (patterns)".
QString QtFileFilter(const QString& filter);

// The documents' services (IDocumentServices) come from here: the module
// registers itself on the document factory while it exists.
class TCommandsDataModule : public QObject, public IDocumentServices {
    Q_OBJECT
public:
    // `store` is the settings store of the program (not owned).
    TCommandsDataModule(QObject* parent, tarvik::SettingsStore& store);
    ~TCommandsDataModule() override;

    tarvik::SettingsStore& Store() const override { return Store_; }

    // File
    QAction* actFileSave;
    QAction* actFileSaveAs;
    QAction* actFileClose;
    QAction* actFilePreview;
    QAction* actFilePrint;
    // Edit
    QAction* actEditCut;
    QAction* actEditCopy;
    QAction* actEditPaste;
    QAction* actEditDelete;
    QAction* actEditUndo;
    QAction* actEditRedo;
    QAction* actEditSelectAll;
    QAction* actFormat;
    // Search
    QAction* actSearchFind;
    QAction* actSearchFindNext;
    QAction* actSearchFindPrev;
    QAction* actSearchReplace;
    QAction* actSettings;
    // Simulate: created here with their texts and keys; what they do and when
    // they are enabled belongs to the simulation commands.
    QAction* actSimulate;
    QAction* actReset;
    QAction* actRun;
    QAction* actStepOne;
    QAction* actStepOver;
    // Our own: back one step through the run's history, and back to the
    // last breakpoint the run stood at (or its start).
    QAction* actStepBack;
    QAction* actRunBack;
    QAction* actGotoCursor;
    QAction* actPause;
    QAction* actSetBreakpoint;
    QAction* actClearBreakpoints;
    // Counts how often each line runs, shown beside the listing (checked).
    QAction* actCountRuns;
    // Our own: run to the caret's line (or a selection's first line, then
    // on to its last) and measure the way on the stopwatch; the timeline
    // panel of the port values.
    QAction* actMeasure;
    QAction* actTimeline;
    // Checked: the ports a source leaves undeclared are open ports while it
    // is simulated. Kept in the settings ("OpenPorts") when it changes.
    QAction* actOpenPorts;
    // Picoblaze
    QAction* actPicoblazeI;
    QAction* actPicoblazeII;
    QAction* actPicoblaze3;
    QAction* actPicoblazeC;
    QAction* actPicoblaze6;

    // Every action of the module, in creation order.
    QList<QAction*> Actions;

    // The idle pass: every enabled and ticked state from the active document.
    void UpdateActions();
    // Hooks run at the end of UpdateActions (the simulation commands add theirs).
    std::vector<std::function<void()>> UpdateHooks;
    // Opens the settings dialog and tells whether it ended with OK (tests
    // may replace it); while it is empty actSettings stays disabled.
    std::function<bool(QWidget* parent)> RunSettingsDialog;
    // Opens a file on a page of its own, or shows its page (the main window
    // installs it; dropped files go there).
    std::function<void(const QString& fileName)> FileOpener;
    // Called when the recent files or the processor variant change, so the
    // main window stores them at once instead of only at exit.
    std::function<void()> SettingsChanged;
    // Commands at the end of the editor's context menu, after the edit
    // commands (the insight's Go to Definition and Find References).
    QList<QAction*> ContextCommands;

    // Recent files: at most five full paths, most recent first.
    void AddRecentFile(const QString& name) override;
    void RemoveRecentFile(const QString& name);
    int GetRecentFileCount() const { return int(RecentFiles.size()); }
    QString GetRecentFile(int index) const;
    QStringList RecentFiles;

    // Highlighters, sorted by language name, and the open dialog's filter.
    std::vector<THighlighter> Highlighters;
    QString OpenFilter;
    const THighlighter* GetHighlighterForFile(const QString& name) const override;

    // File dialogs (through the prompter). The open dialog remembers the
    // last name chosen; print titles use it.
    QStringList ExecuteOpenDialog(QWidget* parent, const QString& caption);
    bool ExecuteSaveDialog(QString& name, const THighlighter* highlighter) override;
    QString LastOpenFileName;
    // The folder of the file last opened or saved: where the relative file
    // names of an untitled page are taken from.
    QString LastFileFolder() const override { return LastFileFolder_; }
    void SetLastFileFolder(const QString& folder) override { LastFileFolder_ = folder; }

    int GetUntitledNumber() override;
    void ReleaseUntitledNumber(int number) override;

    void GotoLine(int line);
    void ReadColumnSettings();
    // Loads the highlighter colours from "Attributes"; a failure is logged.
    void LoadHighlighterAttributes();
    tarvik::ColumnStops Columns;
    tarvik::ColumnStops GetColumnStops() const override { return Columns; }

    // The variant new pages start in (the one chosen last).
    tarvik::TPicoBlazeVariant GetProcessor() const override { return Processor; }
    // Sets the variant new pages start in and the active page's variant;
    // other pages keep theirs.
    void SetProcessor(int variant);
    // The variant of the active page, or without one that of new pages: what
    // the menu ticks and the status bar shows.
    tarvik::TPicoBlazeVariant ShownVariant() const;
    tarvik::TPicoBlazeVariant Processor = tarvik::TPicoBlazeVariant::pbtI;
    int Frequency = tarvik::kDefaultFrequencyMHz;

    // The print engine that Print and Preview use (its printer setup stays
    // between jobs).
    tarvik::DocumentPrinter& PrintEngine() override;

    // Where the module's log lines go (the main window's log).
    tarvik::LogFn Log;

    // IDocumentServices, besides the above.
    QMetaObject::Connection OnAttributesChanged(QObject* context, std::function<void()> f) override;
    bool CanOpenFiles() const override { return bool(FileOpener); }
    void OpenFile(const QString& fileName) override;
    void AddEditCommands(QMenu& menu) override;

signals:
    // The highlighter colours changed (after the settings dialog).
    void attributesChanged();

private:
    QAction* makeAction(const QString& name, const QString& category, const QString& caption,
                        const QKeySequence& shortcut, const QString& hint, const QString& glyph = {});
    void buildHighlighters();
    void settingsExecute();

    tarvik::SettingsStore& Store_;
    std::vector<bool> UntitledNumbers;
    QString LastFileFolder_;
    std::unique_ptr<tarvik::DocumentPrinter> PrintEngine_;
};

