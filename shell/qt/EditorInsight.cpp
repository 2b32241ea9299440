// Go to Definition, Find References, the problem count and the switch.
#include "shell/qt/EditorInsight.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <memory>

#include "base/TextFile.h"
#include "settings/SettingsModel.h"
#include "shell/qt/CommandsDataModule.h"
#include "shell/qt/Editor.h"
#include "shell/qt/EditorDiagnostics.h"
#include "shell/qt/Log.h"
#include "shell/qt/Workbench.h"

using namespace tarvik;

namespace {

// Null when no document is active or the active one is not a TEditor, so each caller tests the
// result.
std::shared_ptr<TEditor> activeEditor() { return std::dynamic_pointer_cast<TEditor>(ActiveDocument); }

QString fromBytes(const std::string& bytes) { return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())); }

// Gives "" for a line outside the list, so a log line can be written without a range check at the
// call.
QString trimmedLine(const std::vector<std::string>& lines, int line)
{
    return line >= 0 && size_t(line) < lines.size() ? fromBytes(lines[size_t(line)]).trimmed() : QString();
}

} // namespace

// The main window is the parent of this object and of the problems label, and this object is the
// parent of both actions. Both actions start disabled and stay so until UpdateActions() finds an
// active program.
TEditorInsight::TEditorInsight(IWorkbench& workbench) : QObject(&workbench.Window()), workbench_(workbench)
{
    // F2 and Shift+F2: free among the commands' keys (Ctrl+F2 is Reset).
    actGotoDefinition = new QAction(QStringLiteral("Go to &Definition"), this);
    actGotoDefinition->setObjectName(QStringLiteral("actGotoDefinition"));
    actGotoDefinition->setShortcut(QKeySequence(Qt::Key_F2));
    actGotoDefinition->setStatusTip(QStringLiteral("Go to the definition of the name at the caret"));
    actGotoDefinition->setToolTip(actGotoDefinition->statusTip());
    actFindReferences = new QAction(QStringLiteral("Find Refere&nces"), this);
    actFindReferences->setObjectName(QStringLiteral("actFindReferences"));
    actFindReferences->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F2));
    actFindReferences->setStatusTip(QStringLiteral("List every use of the name at the caret in the log"));
    actFindReferences->setToolTip(actFindReferences->statusTip());
    for (QAction* a : {actGotoDefinition, actFindReferences})
        a->setEnabled(false);
    // The word may be empty when the caret is on no name; GoToDefinition() and FindReferences()
    // return early on that.
    connect(actGotoDefinition, &QAction::triggered, this, [this] {
        if (const auto document = activeEditor())
            if (TEditorDiagnostics* d = DiagnosticsOf(*document))
                GoToDefinition(d->wordAtCaret());
    });
    connect(actFindReferences, &QAction::triggered, this, [this] {
        if (const auto document = activeEditor())
            if (TEditorDiagnostics* d = DiagnosticsOf(*document))
                FindReferences(d->wordAtCaret());
    });
    // In the Edit menu after the search commands, where a user looks for
    // ways through the text; the keys work in the whole window.
    workbench.AddEditCommands({actGotoDefinition, actFindReferences});

    ProblemsPanel = new QLabel(&workbench.Window());
    ProblemsPanel->setObjectName(QStringLiteral("PanelProblems"));
    ProblemsPanel->setMinimumWidth(90);
    // The program's problems matter less while it runs: the first panel to
    // give way.
    workbench.AddStatusPanel(ProblemsPanel, 50);

    // The switch is read before the update hook is added, so the first update already works with
    // the stored setting.
    ReadSetting();
    TCommandsDataModule& commands = workbench.CommandModule();
    // Runs after the dialog's own handler, which was connected first.
    connect(commands.actSettings, &QAction::triggered, this, &TEditorInsight::ReadSetting);
    // The hook is a plain function in the command module's list and isn't removed when this object
    // goes. The guarded pointer is null by then and the call does nothing.
    commands.UpdateHooks.push_back([self = QPointer<TEditorInsight>(this)] {
        if (self)
            self->UpdateActions();
    });
}

TEditorInsight::~TEditorInsight() = default;

// Only stores the value. Open editors follow when DiagnosticsOf() is next called for them, which
// UpdateActions() does for all documents of the factory.
void TEditorInsight::ReadSetting() { Enabled_ = readCodeInsight(workbench_.CommandModule().Store()); }

QString TEditorInsight::ProblemText(int count)
{
    if (count == 0)
        return QStringLiteral("No problems");
    return count == 1 ? QStringLiteral("1 problem") : QStringLiteral("%1 problems").arg(count);
}

// Finds the document's diagnostics or makes them on first use, then sets them on or off by the
// switch and the kind of file. The editor control owns them. Null means the document has no form
// or is closing, so callers test for it.
TEditorDiagnostics* TEditorInsight::DiagnosticsOf(TEditor& document)
{
    if (!document.Form || document.Closing)
        return nullptr;
    TEditorDiagnostics* diagnostics = TEditorDiagnostics::of(document.Form->SynEditor);
    if (!diagnostics) {
        diagnostics = new TEditorDiagnostics(*document.Form);
        // Connected only when the object is made: a connection on each call would answer one
        // Ctrl+click several times.
        connect(diagnostics, &TEditorDiagnostics::definitionRequested, this,
                [this](const QString& name) { GoToDefinition(name); });
    }
    // Repeated on every call, so a changed setting or file name takes effect here. An unchanged
    // state costs nothing, as setActive() returns at once.
    diagnostics->setActive(Enabled_ && IsProgram(document));
    return diagnostics;
}

// Any one of three signs is enough: a highlighter, no file name, or a '*' in the name.
bool TEditorInsight::IsProgram(const TEditor& document)
{
    // A page without a file of its own yet may become a source; a file of
    // another kind (notes, a VHDL template) is not assembly.
    const QString& name = document.FileName;
    return document.Highlighter() != nullptr || name.isEmpty() || name.contains(QLatin1Char('*'));
}

// Brings the index up to date, looks the name up, and selects the definition in this document or
// in the page of the file that holds it. Inactive diagnostics or an empty name give false without
// a log line; an unknown name is logged.
bool TEditorInsight::GoToDefinition(const QString& name)
{
    const auto document = activeEditor();
    TEditorDiagnostics* diagnostics = document ? DiagnosticsOf(*document) : nullptr;
    if (!diagnostics || !diagnostics->active() || name.isEmpty())
        return false;
    // Must come before the lookup: an index of older text would give lines and columns that have
    // since moved, and rebuilding after it would leave the definition pointer dangling.
    diagnostics->ensureUpToDate();
    const ProgramIndex& index = diagnostics->index();
    const SymbolDefinition* definition = index.definition(name.toStdString());
    if (!definition) {
        Log(QStringLiteral("No definition of '%1' found").arg(name));
        return false;
    }
    // A copy, because definition points into an index that the next run replaces, and the place is
    // still needed after another document has been opened.
    const SourcePlace place = definition->place;
    if (place.file < 0) {
        diagnostics->showPlace(place.line, place.column, place.length);
        return true;
    }
    // Another file: its own page, opened or brought forward.
    const QString path = QString::fromStdString(index.filePaths[size_t(place.file)]);
    workbench_.OpenDocument(path);
    const auto opened = activeEditor();
    // If the active document is none or still the old one, the file wasn't brought up, and
    // selecting there would mark an unrelated place.
    if (!opened || opened == document)
        return false;
    if (TEditorDiagnostics* other = DiagnosticsOf(*opened))
        other->showPlace(place.line, place.column, place.length);
    return true;
}

// Logs a heading with the name and the count, then one line for each place. The heading comes even
// when the count is 0, so the user sees that the search ran.
void TEditorInsight::FindReferences(const QString& name)
{
    const auto document = activeEditor();
    TEditorDiagnostics* diagnostics = document ? DiagnosticsOf(*document) : nullptr;
    if (!diagnostics || !diagnostics->active() || name.isEmpty())
        return;
    diagnostics->ensureUpToDate();
    const ProgramIndex& index = diagnostics->index();
    const std::vector<SourcePlace> places = index.references(name.toStdString());
    Log(QStringLiteral("References to '%1': %2").arg(name).arg(places.size()));
    for (const SourcePlace& p : places) {
        if (p.file < 0) {
            // Indented, so the log does not paint them as the error lines
            // an assembly reports; a double-click still goes there.
            Log(QStringLiteral("  line %1: %2").arg(p.line + 1).arg(trimmedLine(index.lines, p.line)));
        } else {
            // The file number indexes both files and fileLines. When no lines are held for that
            // file, the entry still names file and line, with an empty text after them.
            const size_t f = size_t(p.file);
            Log(QStringLiteral("Include file:'%1', line %2: %3")
                    .arg(fromBytes(index.files[f]))
                    .arg(p.line + 1)
                    .arg(f < index.fileLines.size() ? trimmedLine(index.fileLines[f], p.line) : QString()));
        }
    }
}

// Runs as an update hook. The first pass makes or switches the diagnostics of all documents and
// has each look for a changed variant; the second part sets the actions and the panel for the
// active document.
void TEditorInsight::UpdateActions()
{
    if (auto* factory = dynamic_cast<TEditorFactory*>(DocumentFactory.get()))
        for (const std::shared_ptr<TEditor>& document : factory->Documents)
            if (TEditorDiagnostics* d = DiagnosticsOf(*document))
                d->variantCheck();
    const auto document = activeEditor();
    // Uses of(), which only looks up, so a document that DiagnosticsOf() turned down above gets no
    // diagnostics here either.
    TEditorDiagnostics* diagnostics = document && document->Form ? TEditorDiagnostics::of(document->Form->SynEditor)
                                                                  : nullptr;
    // Without file actions this is false too, so both commands stay disabled then as well as
    // during a preview.
    const bool noPreview = ActiveFileActions && !ActiveFileActions->InPreview();
    const bool shown = diagnostics && diagnostics->active();
    actGotoDefinition->setEnabled(shown && noPreview);
    actFindReferences->setEnabled(shown && noPreview);
    ProblemsPanel->setVisible(shown);
    // problemCount() is read only when diagnostics are active; otherwise the pointer may be null.
    const QString text = shown ? ProblemText(diagnostics->problemCount()) : QString();
    if (ProblemsPanel->text() != text)
        ProblemsPanel->setText(text);
}
