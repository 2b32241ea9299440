// The main window's side of what the editors know about their programs:
// the commands Go to Definition and Find References (F2 and Shift+F2), the
// problem count in
// the status bar, the switch from the settings, and the diagnostics of each
// document page, attached as the pages appear.
#pragma once

#include <QObject>
#include <QString>

class QAction;
class QLabel;
class TEditor;
class IWorkbench;
class TEditorDiagnostics;

class TEditorInsight : public QObject {
    Q_OBJECT
public:
    // Adds the commands (with their keys, at the end of the Edit menu) and
    // the panel in the status bar to `workbench`, and follows its documents.
    // One per main window.
    explicit TEditorInsight(IWorkbench& workbench);
    ~TEditorInsight() override;

    QAction* actGotoDefinition;
    QAction* actFindReferences;
    QLabel* ProblemsPanel;

    // The "CodeInsight" setting, read at start and after the settings dialog.
    bool Enabled() const { return Enabled_; }
    void ReadSetting();

    // The diagnostics of a document, attached on first use.
    TEditorDiagnostics* DiagnosticsOf(TEditor& document);

    // The definition of `name` as the active document knows it: the caret
    // moves there, into the include file's own page when it lies in one.
    // False (and a log line) when there is none.
    bool GoToDefinition(const QString& name);
    // Every use of `name` in the active document's program, as log lines:
    // "line N: text" for the document, navigable by double-click.
    void FindReferences(const QString& name);

    // The idle pass: pages attached, switch applied, enabling, problem count.
    void UpdateActions();

    static QString ProblemText(int count);
    // Whether a document holds a program: a source file, or a page not yet
    // saved under a name.
    static bool IsProgram(const TEditor& document);

private:
    IWorkbench& workbench_;
    bool Enabled_ = true;
};
