#include "shell/qt/CommandsDataModule.h"

#include <iterator>

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMenu>
#include <QWidget>
#include <algorithm>

#include "assembler/SynPicoBlaze.h"
#include "assembler/ScannerAttributes.h"
#include "assembler/qt/PicoBlazeLexer.h"
#include "settings/SettingsStore.h"
#include "shell/qt/dialogs/TdlgSettings.h"
#include "simulator/Debugger.h"
#include "shell/qt/Glyphs.h"
#include "shell/qt/Interfaces.h"
#include "shell/qt/Log.h"
#include "shell/qt/Print.h"
#include "base/qt/Prompter.h"

using namespace tarvik;

QString QtFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // The description may already list the patterns in its own way.
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        if (open > 0 && description.endsWith(QLatin1Char(')')))
            description = description.left(open).trimmed();
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (patterns == QLatin1String("*.*"))
            patterns = QStringLiteral("*");
        out << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

TCommandsDataModule::TCommandsDataModule(QObject* parent, SettingsStore& store)
    : QObject(parent), Log(CoreLog()), Store_(store)
{
    if (DocumentFactory)
        DocumentFactory->SetServices(this);
    const QKeySequence none;
    actFileSave = makeAction("actFileSave", "File", "&Save", QKeySequence(Qt::CTRL | Qt::Key_S), "Save to File",
                             "save");
    actFileSaveAs = makeAction("actFileSaveAs", "File", "Save &As...", none, "Save To New File", "saveas");
    actFileClose = makeAction("actFileClose", "File", "&Close", QKeySequence(Qt::CTRL | Qt::Key_F4),
                              "Close Document", "close");
    actFilePreview = makeAction("actFilePreview", "File", "Preview", none, "Preview Document", "preview");
    actFilePreview->setCheckable(true);
    actFilePrint = makeAction("actFilePrint", "File", "&Print...", QKeySequence(Qt::CTRL | Qt::Key_P),
                              "Print Document", "print");
    actEditCut = makeAction("actEditCut", "Edit", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X), "Cut", "cut");
    actEditCopy = makeAction("actEditCopy", "Edit", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), "Copy", "copy");
    actEditPaste = makeAction("actEditPaste", "Edit", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V),
                              "Paste from Clipboard", "paste");
    actEditDelete = makeAction("actEditDelete", "Edit", "De&lete", none, "Delete", "delete");
    actEditUndo = makeAction("actEditUndo", "Edit", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), "Undo", "undo");
    actEditRedo = makeAction("actEditRedo", "Edit", "&Redo", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z), "Redo",
                             "redo");
    actEditSelectAll = makeAction("actEditSelectAll", "Edit", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A),
                                  "Select All");
    actFormat = makeAction("actFormat", "Edit", "Format", none, "Format", "format");
    actSearchFind = makeAction("actSearchFind", "Search", "&Find...", QKeySequence(Qt::CTRL | Qt::Key_F),
                               "Find Text", "find");
    actSearchFindNext = makeAction("actSearchFindNext", "Search", "Find &Fwd", QKeySequence(Qt::Key_F3),
                                   "Find Next", "findnext");
    actSearchFindPrev = makeAction("actSearchFindPrev", "Search", "Find &Back", QKeySequence(Qt::SHIFT | Qt::Key_F3),
                                   "Find Previous", "findprev");
    actSearchReplace = makeAction("actSearchReplace", "Search", "&Replace", QKeySequence(Qt::CTRL | Qt::Key_H),
                                  "Replace Text", "replace");
    actSettings = makeAction("actSettings", "File", "Settings", QKeySequence(Qt::Key_F10), "Settings");

    actSimulate = makeAction("actSimulate", "Simulate", "Simulate", QKeySequence(Qt::Key_F12), "Assemble & Simulate",
                             "simulate");
    actSimulate->setCheckable(true);
    actReset = makeAction("actReset", "Simulate", "Reset", QKeySequence(Qt::CTRL | Qt::Key_F2), "Reset", "reset");
    actRun = makeAction("actRun", "Simulate", "Run", QKeySequence(Qt::Key_F9), "Run", "run");
    actStepOne = makeAction("actStepOne", "Simulate", "Step One", QKeySequence(Qt::Key_F7), "Step One", "stepone");
    actStepOver = makeAction("actStepOver", "Simulate", "Step Over", QKeySequence(Qt::Key_F8), "Step Over",
                             "stepover");
    actStepBack = makeAction("actStepBack", "Simulate", "Step Back", QKeySequence(Qt::SHIFT | Qt::Key_F7),
                             "Step Back: the state before the last step", "stepback");
    actRunBack = makeAction("actRunBack", "Simulate", "Run Back", QKeySequence(Qt::SHIFT | Qt::Key_F9),
                            "Run Back to the last breakpoint, or to the start", "runback");
    actGotoCursor = makeAction("actGotoCursor", "Simulate", "To Cursor", QKeySequence(Qt::Key_F4), "Run till cursor",
                               "tocursor");
    // F6: free, and where other debuggers pause.
    actPause = makeAction("actPause", "Simulate", "Pause", QKeySequence(Qt::Key_F6), "Pause", "pause");
    actSetBreakpoint = makeAction("actSetBreakpoint", "Simulate", "Toggle", QKeySequence(Qt::Key_F5),
                                  "Toggle Breakpoint", "toggle");
    actClearBreakpoints = makeAction("actClearBreakpoints", "Simulate", "Clear", QKeySequence(Qt::SHIFT | Qt::Key_F5),
                                     "Clear All Breakpoints", "clear");
    actCountRuns = makeAction("actCountRuns", "Simulate", "Count Runs", QKeySequence(),
                              "Count how often each line runs, beside the listing (the run is slower)", QString());
    actCountRuns->setCheckable(true);
    actMeasure = makeAction("actMeasure", "Simulate", "Run to Here and Measure", QKeySequence(Qt::SHIFT | Qt::Key_F4),
                            "Run to the cursor (with lines selected: to the first, then on to the last) and "
                            "measure the way on the stopwatch");
    actTimeline = makeAction("actTimeline", "Simulate", "Timeline", QKeySequence(),
                             "Record the port values over simulated time and draw them under the pages "
                             "(the run is slower)");
    actTimeline->setCheckable(true);
    actOpenPorts = makeAction("actOpenPorts", "Simulate", "Open Ports", QKeySequence(),
                              "Undeclared ports read 0 and take every write while simulating");
    actOpenPorts->setCheckable(true);
    actOpenPorts->setChecked(readOpenPorts(Store_));
    connect(actOpenPorts, &QAction::toggled, this, [this](bool on) {
        logStoreFailure(Log, [&] { writeOpenPorts(Store_, on); });
    });

    QAction** variants[] = {&actPicoblazeI, &actPicoblazeII, &actPicoblaze3, &actPicoblazeC, &actPicoblaze6};
    static const char* const variantNames[] = {"actPicoblazeI", "actPicoblazeII", "actPicoblaze3", "actPicoblazeC",
                                               "actPicoblaze6"};
    static_assert(std::size(variantNames) == kVariantCount);
    for (int i = 0; i < kVariantCount; ++i) {
        const VariantInfo& info = kVariants[i];
        QAction* action = makeAction(variantNames[i], "Picoblaze", QString::fromUtf8(info.caption.data(),
                                     qsizetype(info.caption.size())),
                                     QKeySequence(Qt::CTRL | (Qt::Key_1 + i)),
                                     QString::fromUtf8(info.hint.data(), qsizetype(info.hint.size())));
        action->setCheckable(true);
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, [this, i] { SetProcessor(i + 1); });
        *variants[i] = action;
    }
    actPicoblazeI->setChecked(true);

    // Every action but Settings starts disabled; the first idle pass decides.
    for (QAction* action : Actions)
        if (action != actSettings && !action->isCheckable())
            action->setEnabled(false);
    for (QAction* action : {actFilePreview, actSimulate})
        action->setEnabled(false);
    actSettings->setEnabled(true);

    auto onFile = [this](QAction* action, auto member) {
        connect(action, &QAction::triggered, this, [member] {
            if (ActiveFileActions)
                ((*ActiveFileActions).*member)();
        });
    };
    onFile(actFileSave, &IFileActions::Save);
    onFile(actFileSaveAs, &IFileActions::SaveAs);
    onFile(actFileClose, &IFileActions::Close);
    onFile(actFilePrint, &IFileActions::Print);
    connect(actFilePreview, &QAction::triggered, this, [] {
        if (ActiveFileActions)
            ActiveFileActions->SetPreview(!ActiveFileActions->InPreview());
    });
    auto onEdit = [this](QAction* action, auto member) {
        connect(action, &QAction::triggered, this, [member] {
            if (ActiveEditActions)
                ((*ActiveEditActions).*member)();
        });
    };
    onEdit(actEditCut, &IEditActions::Cut);
    onEdit(actEditCopy, &IEditActions::Copy);
    onEdit(actEditPaste, &IEditActions::Paste);
    onEdit(actEditDelete, &IEditActions::Delete);
    onEdit(actEditUndo, &IEditActions::Undo);
    onEdit(actEditRedo, &IEditActions::Redo);
    onEdit(actEditSelectAll, &IEditActions::SelectAll);
    onEdit(actFormat, &IEditActions::Format);
    auto onSearch = [this](QAction* action, auto member) {
        connect(action, &QAction::triggered, this, [member] {
            if (ActiveSearchActions)
                ((*ActiveSearchActions).*member)();
        });
    };
    onSearch(actSearchFind, &ISearchActions::Find);
    onSearch(actSearchFindNext, &ISearchActions::FindNext);
    onSearch(actSearchFindPrev, &ISearchActions::FindPrev);
    onSearch(actSearchReplace, &ISearchActions::Replace);
    connect(actSettings, &QAction::triggered, this, &TCommandsDataModule::settingsExecute);
    RunSettingsDialog = [this](QWidget* parent) {
        TdlgSettings dialog(Store_, [this](const std::string& line) { logLine(Log, line); }, parent);
        dialog.DefaultTargetChip(Processor);
        return Prompter::current().exec(dialog) == QDialog::Accepted;
    };

    buildHighlighters();
    LoadHighlighterAttributes();
    ReadColumnSettings();
}

TCommandsDataModule::~TCommandsDataModule()
{
    if (DocumentFactory && DocumentFactory->Services() == this)
        DocumentFactory->SetServices(nullptr);
}

QMetaObject::Connection TCommandsDataModule::OnAttributesChanged(QObject* context, std::function<void()> f)
{
    return connect(this, &TCommandsDataModule::attributesChanged, context, std::move(f));
}

void TCommandsDataModule::OpenFile(const QString& fileName)
{
    if (FileOpener)
        FileOpener(fileName);
}

void TCommandsDataModule::AddEditCommands(QMenu& menu)
{
    UpdateActions();
    menu.addActions({actEditUndo, actEditRedo});
    menu.addSeparator();
    menu.addActions({actEditCut, actEditCopy, actEditPaste, actEditDelete});
    menu.addSeparator();
    menu.addAction(actEditSelectAll);
    if (!ContextCommands.isEmpty()) {
        menu.addSeparator();
        menu.addActions(ContextCommands);
    }
}

QAction* TCommandsDataModule::makeAction(const QString& name, const QString& category, const QString& caption,
                                         const QKeySequence& shortcut, const QString& hint, const QString& glyph)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setProperty("category", category);
    action->setShortcut(shortcut);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    if (!glyph.isEmpty())
        action->setIcon(GlyphIcon(glyph));
    Actions << action;
    return action;
}

void TCommandsDataModule::UpdateActions()
{
    const bool noPreview = ActiveFileActions && !ActiveFileActions->InPreview();
    const bool mode0 = ActiveSimulation && ActiveSimulation->GetMode() == dmEdit;
    const IFileActions* file = ActiveFileActions.get();
    const IEditActions* edit = ActiveEditActions.get();
    const ISearchActions* search = ActiveSearchActions.get();

    actFileSave->setEnabled(file && file->CanSave() && noPreview);
    actFileSaveAs->setEnabled(file && file->CanSaveAs() && noPreview);
    actFileClose->setEnabled(file && file->CanClose() && mode0 && noPreview);
    actFilePreview->setEnabled(file && file->CanPrint());
    actFilePreview->setChecked(file && file->InPreview());
    actFilePrint->setEnabled(file && file->CanPrint());

    actEditCut->setEnabled(edit && edit->CanCut() && noPreview);
    actEditCopy->setEnabled(edit && edit->CanCopy() && noPreview);
    actEditPaste->setEnabled(edit && edit->CanPaste() && noPreview);
    actEditDelete->setEnabled(edit && edit->CanDelete() && noPreview);
    actEditUndo->setEnabled(edit && edit->CanUndo() && noPreview);
    actEditRedo->setEnabled(edit && edit->CanRedo() && noPreview);
    actEditSelectAll->setEnabled(edit && edit->CanSelectAll() && noPreview);
    actFormat->setEnabled(mode0 && noPreview);

    actSearchFind->setEnabled(search && search->CanFind() && noPreview);
    actSearchFindNext->setEnabled(search && search->CanFindNext() && noPreview);
    actSearchFindPrev->setEnabled(search && search->CanFindPrev() && noPreview);
    actSearchReplace->setEnabled(search && search->CanReplace() && mode0 && noPreview);

    if (!RunSettingsDialog)
        actSettings->setEnabled(false);
    else if (ActiveDocument)
        actSettings->setEnabled(mode0);

    const bool variantsEnabled = !ActiveSimulation || ActiveSimulation->GetMode() == dmEdit;
    QAction* variants[] = {actPicoblazeI, actPicoblazeII, actPicoblaze3, actPicoblazeC, actPicoblaze6};
    for (int i = 0; i < kVariantCount; ++i) {
        variants[i]->setEnabled(variantsEnabled);
        variants[i]->setChecked(static_cast<int>(ShownVariant()) == i + 1);
    }

    for (const auto& hook : UpdateHooks)
        hook();
}

void TCommandsDataModule::settingsExecute()
{
    if (!RunSettingsDialog)
        return;
    if (RunSettingsDialog(qobject_cast<QWidget*>(parent()))) {
        LoadHighlighterAttributes();
        ReadColumnSettings();
    }
}

void TCommandsDataModule::AddRecentFile(const QString& name)
{
    if (name.isEmpty())
        return;
    RemoveRecentFile(name);
    RecentFiles.prepend(name);
    while (RecentFiles.size() > kRecentFileCount)
        RecentFiles.removeLast();
    if (SettingsChanged)
        SettingsChanged();
}

void TCommandsDataModule::RemoveRecentFile(const QString& name)
{
    if (RecentFiles.removeIf([&](const QString& entry) { return entry.compare(name, Qt::CaseInsensitive) == 0; }) &&
        SettingsChanged)
        SettingsChanged();
}

QString TCommandsDataModule::GetRecentFile(int index) const
{
    return index >= 0 && index < RecentFiles.size() ? RecentFiles[index] : QString();
}

void TCommandsDataModule::buildHighlighters()
{
    Highlighters.clear();
    TSynPicoBlaze& scanner = SynPicoBlaze();
    THighlighter own;
    own.LanguageName = QString::fromStdString(scanner.GetLanguageName());
    own.DefaultFilter = QString::fromStdString(scanner.DefaultFilter());
    own.CreateLexer = [](QObject* parent) -> QsciLexer* { return new PicoBlazeLexer(SynPicoBlaze(), parent); };
    Highlighters.push_back(std::move(own));
    std::sort(Highlighters.begin(), Highlighters.end(),
              [](const THighlighter& a, const THighlighter& b) { return a.LanguageName < b.LanguageName; });
    OpenFilter.clear();
    for (const THighlighter& h : Highlighters) {
        if (h.DefaultFilter.isEmpty())
            continue;
        OpenFilter += h.DefaultFilter;
        if (!OpenFilter.endsWith(QLatin1Char('|')))
            OpenFilter += QLatin1Char('|');
    }
    OpenFilter += QStringLiteral("All files|*.*|");
}

const THighlighter* TCommandsDataModule::GetHighlighterForFile(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    const QString fileName = QFileInfo(name).fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : fileName.mid(dot).toLower();
    if (extension.isEmpty())
        return nullptr;
    for (const THighlighter& h : Highlighters) {
        QString patterns = h.DefaultFilter.toLower();
        const qsizetype bar = patterns.indexOf(QLatin1Char('|'));
        if (bar >= 0)
            patterns = patterns.mid(bar + 1);
        for (qsizetype at = patterns.indexOf(extension); at >= 0; at = patterns.indexOf(extension, at + 1)) {
            const qsizetype end = at + extension.size();
            if (end == patterns.size() || patterns[end] == QLatin1Char(';') || patterns[end] == QLatin1Char('|'))
                return &h;
        }
    }
    return nullptr;
}

QStringList TCommandsDataModule::ExecuteOpenDialog(QWidget* parent, const QString& caption)
{
    const QString dir = LastOpenFileName.isEmpty() ? QString() : QFileInfo(LastOpenFileName).absolutePath();
    int index = 0;
    QStringList files = Prompter::current().openFileNames(parent, caption, dir, QtFileFilter(OpenFilter), &index);
    if (!files.isEmpty())
        LastOpenFileName = files.last();
    return files;
}

bool TCommandsDataModule::ExecuteSaveDialog(QString& name, const THighlighter* highlighter)
{
    QString start;
    if (!name.isEmpty()) {
        const QFileInfo info(name);
        // A pattern name ("*.psm") offers no file name of its own.
        start = name.contains(QLatin1Char('*')) ? info.absolutePath() : info.absoluteFilePath();
    }
    const QString filter = highlighter && !highlighter->DefaultFilter.isEmpty()
                               ? highlighter->DefaultFilter
                               : QStringLiteral("All files|*.*|");
    int index = 0;
    QString chosen = Prompter::current().saveFileName(qobject_cast<QWidget*>(parent()), QStringLiteral("Save As"),
                                                      start, QtFileFilter(filter), &index);
    if (chosen.isEmpty())
        return false;
    if (QFileInfo(chosen).suffix().isEmpty() && !QFileInfo::exists(chosen))
        chosen += QStringLiteral(".psm");
    name = QFileInfo(chosen).absoluteFilePath();
    return true;
}

int TCommandsDataModule::GetUntitledNumber()
{
    size_t bit = 0;
    while (bit < UntitledNumbers.size() && UntitledNumbers[bit])
        ++bit;
    if (bit >= UntitledNumbers.size())
        UntitledNumbers.resize(UntitledNumbers.size() + 32, false);
    UntitledNumbers[bit] = true;
    return int(bit) + 1;
}

void TCommandsDataModule::ReleaseUntitledNumber(int number)
{
    if (number >= 1 && size_t(number - 1) < UntitledNumbers.size())
        UntitledNumbers[size_t(number - 1)] = false;
}

void TCommandsDataModule::GotoLine(int line)
{
    if (ActiveDocument)
        ActiveDocument->SetCaretPos(QPoint(1, line));
}

void TCommandsDataModule::ReadColumnSettings()
{
    if (const auto columns = readColumnSettings(Store_))
        Columns = *columns;
    if (ActiveEditActions)
        ActiveEditActions->SetRightEdge(Columns.Column3);
}

void TCommandsDataModule::LoadHighlighterAttributes()
{
    // Attributes read before a failure are kept, as are the defaults after it.
    logStoreFailure(Log, [&] { loadScannerAttributes(Store_, SynPicoBlaze()); });
    emit attributesChanged();
}

TPicoBlazeVariant TCommandsDataModule::ShownVariant() const
{
    if (ActiveSimulation)
        if (const auto* debugger = ActiveSimulation->GetDebugger())
            return debugger->Variant();
    return Processor;
}

void TCommandsDataModule::SetProcessor(int variant)
{
    Processor = static_cast<TPicoBlazeVariant>(variant & 0xFF);
    if (ActiveSimulation) {
        const auto* debugger = ActiveSimulation->GetDebugger();
        if (!debugger || debugger->Variant() != Processor)
            ActiveSimulation->SetVariant(Processor);
    }
    if (SettingsChanged)
        SettingsChanged();
}

DocumentPrinter& TCommandsDataModule::PrintEngine()
{
    if (!PrintEngine_)
        PrintEngine_ = std::make_unique<DocumentPrinter>();
    return *PrintEngine_;
}
