#include "shell/qt/Editor.h"
#include "shell/qt/TextCodec.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <Qsci/qscilexer.h>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/DefaultFont.h"
#include "base/TextFile.h"
#include "assembler/SynPicoBlaze.h"
#include "assembler/qt/HtmlExport.h"
#include "assembler/qt/PicoBlazeLexer.h"
#include "shell/qt/Print.h"
#include "shell/qt/Search.h"
#include "settings/SettingsModel.h"
#include "shell/Formatter.h"
#include "shell/KcpsmImport.h"
#include "shell/KcpsmInclude.h"
#include "processor/VariantNote.h"
#include "shell/qt/Log.h"
#include "shell/qt/Program.h"
#include "simulator/Debugger.h"
#include "base/qt/Prompter.h"

using namespace tarvik;

// While this is set, closeEvent accepts at once and asks no question about unsaved changes.
bool ApplicationShuttingDown = false;

std::shared_ptr<IDocumentFactory> DocumentFactory = std::make_shared<TEditorFactory>();
// These five pointers name one and the same TEditor, or are all empty. setActiveGlobals switches
// them together, so code that tests one of them may count on the others.
std::shared_ptr<IDocument> ActiveDocument;
std::shared_ptr<IEditActions> ActiveEditActions;
std::shared_ptr<IFileActions> ActiveFileActions;
std::shared_ptr<ISearchActions> ActiveSearchActions;
std::shared_ptr<ISimulationControl> ActiveSimulation;

namespace {

QString decode(const std::string& bytes, bool& latin1) { return tarvik::decodeText(bytes, latin1); }

// Scintilla's text calls stop at a NUL byte; these take the length, so a
// file with NUL bytes loads and saves whole.
void setWholeText(QsciScintilla& editor, const QString& text)
{
    // The length handed to Scintilla counts UTF-8 bytes, not characters: one U+00E9 makes two.
    // Loading calls this; a change the user must be able to undo goes through replaceWholeText.
    const QByteArray bytes = text.toUtf8();
    editor.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    editor.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()),
                         bytes.constData());
}

void replaceWholeText(QsciScintilla& editor, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // The target spans the whole document, 0 to 10 for ten bytes, and is exchanged in one
    // replacement with an explicit byte count. The selection plays no part in it.
    editor.SendScintilla(QsciScintillaBase::SCI_SETTARGETSTART, 0);
    editor.SendScintilla(QsciScintillaBase::SCI_SETTARGETEND, editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    editor.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()),
                         bytes.constData());
}

// Whether the clipboard holds text, kept from its change signal: the idle
// pass asks on every wait of the event loop, and asking the clipboard means a
// round trip to its owner on X11.
bool clipboardHasText()
{
    static bool hasText = false;
    // The initializer runs once, on the first call: it connects the signal and then reads the
    // clipboard, as no signal reports what was there before. The application object must exist by
    // then.
    static const bool connected = [] {
        QClipboard* clipboard = QApplication::clipboard();
        const auto update = [clipboard] {
            const QMimeData* data = clipboard->mimeData();
            hasText = data && data->hasText() && !data->text().isEmpty();
        };
        // The clipboard is also the context object, so the connection ends with it and the
        // captured pointer cannot be used afterwards.
        QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, update);
        update();
        return true;
    }();
    (void)connected;
    return hasText;
}

// A writable file in a folder that is not writable cannot be replaced by a
// renamed temporary file: it is overwritten where it is instead. Its old
// content is read into memory first and written back when the new one
// cannot be written whole. False when the fallback does not apply or fails.
bool writeInPlace(const std::string& path, const std::string& bytes)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK, AT_EACCESS) == 0)
        return false;
    std::string old;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        old.assign(std::istreambuf_iterator<char>(in), {});
        if (in.bad())
            return false;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto put = [fd](const std::string& data) {
        if (::lseek(fd, 0, SEEK_SET) != 0)
            return false;
        for (size_t done = 0; done < data.size();) {
            const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return ::ftruncate(fd, off_t(data.size())) == 0 && ::fsync(fd) == 0;
    };
    bool written = put(bytes);
    if (!written)
        put(old);
    if (::close(fd) != 0)
        written = false;
    return written;
}

ColumnStops columnStops(const IDocumentServices* services)
{
    return services ? services->GetColumnStops() : ColumnStops{};
}

} // namespace

// --- TSynEditor ----------------------------------------------------------------

TSynEditor::TSynEditor(QWidget* parent) : QsciScintilla(parent)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

void TSynEditor::focusInEvent(QFocusEvent* event)
{
    // The base class handles the focus first; the signal then makes the form call Activated, which
    // may switch the active document.
    QsciScintilla::focusInEvent(event);
    emit focusReceived();
}

void TSynEditor::keyPressEvent(QKeyEvent* event)
{
#ifndef Q_OS_MACOS
    // Alt with a character is a menu key; one that opens no menu must not
    // type the character into the source. (On macOS Option composes
    // characters, and AltGr elsewhere comes as Ctrl+Alt or a group switch.)
    if ((event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) == Qt::AltModifier &&
        !event->text().isEmpty() && event->text().at(0).isPrint()) {
        // An ignored key event goes on to the parent widget, and returning before the base call
        // keeps the character out of the text.
        event->ignore();
        return;
    }
#endif
    // Only a bare Tab without a selection is tried as a smart tab. When smartTab finds no place to
    // go it returns false, and the key falls through to the ordinary Tab handling below.
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier && SmartTabs && !isReadOnly() &&
        !hasSelectedText() && smartTab())
        return;
    QsciScintilla::keyPressEvent(event);
}

// Tab moves to where the next word of the nearest non-empty line above
// begins, when that line reaches past the caret.
bool TSynEditor::smartTab()
{
    // With the caret at index 0 below "loop:  ADD", the scan passes the five characters of
    // "loop:", then two spaces, and stops at 7. Seven spaces are inserted and the caret lands
    // under the "A".
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    for (int above = line - 1; above >= 0; --above) {
        QString text = this->text(above);
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        // Blank lines give nothing to align with, so the search goes on upwards past them.
        if (text.trimmed().isEmpty())
            continue;
        int target = index;
        while (target < text.size() && !text[target].isSpace())
            ++target;
        while (target < text.size() && text[target].isSpace())
            ++target;
        // The line above ends before the caret or has no further word. Lines higher up are not
        // tried, and the caller falls back to the normal Tab.
        if (target >= text.size() || target <= index)
            return false;
        // Text inserted at the caret does not carry the caret along, so the next line moves it.
        insert(QString(target - index, QLatin1Char(' ')));
        setCursorPosition(line, target);
        return true;
    }
    return false;
}

void TSynEditor::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers a drop only where the drag was accepted, so file drags are accepted here and in
    // dragMoveEvent. Other drags, such as text, stay with Scintilla.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QsciScintilla::dragEnterEvent(event);
}

void TSynEditor::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QsciScintilla::dragMoveEvent(event);
}

void TSynEditor::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls()) {
        QsciScintilla::dropEvent(event);
        return;
    }
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    event->acceptProposedAction();
    emit filesDropped(files);
}

// --- TEditor -------------------------------------------------------------------

TEditor::TEditor(TEditorForm* form) : Form(form), Factory_(form ? &form->Factory : nullptr) {}

IDocumentServices* TEditor::Services() const { return Factory_ ? Factory_->Services() : nullptr; }

IDocumentSimulation* TEditor::Simulation() const { return Factory_ ? Factory_->Simulation() : nullptr; }

TEditor::~TEditor() = default;

// shared_from_this needs a shared_ptr that already owns this object, so this cannot run from the
// constructor. The globals are owning pointers: an active document stays alive until they are
// cleared or replaced.
void TEditor::setActiveGlobals(bool set)
{
    if (set) {
        auto self = shared_from_this();
        ActiveDocument = self;
        ActiveEditActions = self;
        ActiveFileActions = self;
        ActiveSearchActions = self;
        ActiveSimulation = self;
    } else {
        ActiveDocument.reset();
        ActiveEditActions.reset();
        ActiveFileActions.reset();
        ActiveSearchActions.reset();
        ActiveSimulation.reset();
    }
}

void TEditor::Activated()
{
    if (Closing || ActiveDocument.get() == static_cast<IDocument*>(this))
        return;
    if (ActiveDocument) {
        if (ActiveSimulation && (ActiveSimulation->GetMode() == dmSimulate || ActiveSimulation->GetMode() == dmListing))
            ActiveSimulation->SetMode(dmEdit);
        setActiveGlobals(false);
    }
    setActiveGlobals(true);
}

void TEditor::Activate()
{
    if (!Form || !Form->Pages)
        return;
    // The page in the tab widget is the form's parent, not the form itself.
    Form->Pages->setCurrentWidget(Form->parentWidget());
}

// True means that closing may go on. "No" gives true without saving, Cancel gives false, and "Yes"
// gives the result of Save, so a failed write or a cancelled save dialog also keeps the document
// open.
bool TEditor::AskSaveChanges()
{
    if (!Form || !Form->SynEditor->isModified())
        return true;
    // The page comes to the front first, so that the user sees which document the question is
    // about.
    Activate();
    Prompter::current().beep(Prompter::Icon::Question);
    const QString title = QFileInfo(GetFileTitle()).fileName();
    switch (Prompter::current().question(Form, kApplicationTitle, QStringLiteral("Save modified: \"%1\"?").arg(title),
                                         Prompter::YesButton | Prompter::NoButton | Prompter::CancelButton,
                                         Prompter::Icon::Question)) {
    case Prompter::Answer::Yes: return Save();
    case Prompter::Answer::No: return true;
    default: return false;
    }
}

void TEditor::Close()
{
    if (Form)
        Form->close();
}

void TEditor::FormClosed()
{
    Closing = true;
    // The recent file and the untitled number go only once the form really
    // closes: a cancelled close keeps its number, so no second page can
    // take the same title.
    IDocumentServices* services = Services();
    if (!FileName.isEmpty() && services)
        services->AddRecentFile(FileName);
    if (UntitledNumber != -1) {
        if (services)
            services->ReleaseUntitledNumber(UntitledNumber);
        UntitledNumber = -1;
    }
    // Only this document's own activity ends: a page closed behind the one
    // in front (Close All) leaves that one active, as no focus change would
    // make it active again.
    if (ActiveDocument.get() == static_cast<IDocument*>(this)) {
        if (ActiveSimulation && (ActiveSimulation->GetMode() == dmSimulate || ActiveSimulation->GetMode() == dmListing))
            ActiveSimulation->SetMode(dmEdit);
        setActiveGlobals(false);
    }
    if (Form && Form->parentWidget())
        Form->parentWidget()->deleteLater();
}

void TEditor::FormDestroyed()
{
    // Others may still hold the document after its form is gone. The null pointer is what the
    // checks for Form in the other methods rely on.
    Form = nullptr;
    if (DocumentFactory)
        DocumentFactory->RemoveDocument(this);
}

// Gives the column in x and the line in y, both counted from 1 where Scintilla counts from 0.
// Without a form it gives -1 for both, which GetStatusText shows as an empty panel.
QPoint TEditor::GetCaretPos() const
{
    if (!Form)
        return {-1, -1};
    int line = 0, index = 0;
    Form->SynEditor->getCursorPosition(&line, &index);
    return {index + 1, line + 1};
}

void TEditor::SetCaretPos(QPoint columnLine)
{
    if (!Form)
        return;
    TSynEditor* editor = Form->SynEditor;
    const int line = std::clamp(columnLine.y() - 1, 0, std::max(0, editor->lines() - 1));
    editor->setCursorPosition(line, std::max(0, columnLine.x() - 1));
    editor->setFocus();
    // Scrolls the line to about the middle. With 40 lines on screen, line index 99 puts index 79
    // at the top; near the start of the text the result is held at 0.
    const int onScreen = int(editor->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    editor->setFirstVisibleLine(std::max(0, line - onScreen / 2));
}

QString TEditor::GetStatusText(int panel) const
{
    switch (panel) {
    case 1: {
        const QPoint caret = GetCaretPos();
        if (caret.x() < 1 || caret.y() < 1)
            return {};
        return QStringLiteral(" %1:%2 ").arg(caret.y(), 6).arg(caret.x(), 3);
    }
    case 2: return GetModified() ? QStringLiteral("Modified") : QString();
    case 3: return Mode == dmSimulate ? SimulationStatusText(3) : GetModeText();
    case 4:
    case 5:
    case 6:
    case 7: return Mode == dmSimulate ? SimulationStatusText(panel) : QString();
    default: return {};
    }
}

QString TEditor::SimulationStatusText(int panel) const
{
    if (IDocumentSimulation* simulation = Simulation())
        return simulation->StatusText(panel);
    return {};
}

QString TEditor::GetModeText() const
{
    if (!Form)
        return {};
    // Read-only wins over the other two, as the typing mode means nothing while no text can be
    // typed.
    if (Form->SynEditor->isReadOnly())
        return QStringLiteral("Read Only");
    return Form->SynEditor->overwriteMode() ? QStringLiteral("Overwrite") : QStringLiteral("Insert");
}

QString TEditor::GetFileTitle()
{
    auto takeNumber = [this] {
        if (UntitledNumber == -1)
            if (IDocumentServices* services = Services())
                UntitledNumber = services->GetUntitledNumber();
        return QString::number(UntitledNumber);
    };
    if (FileName.isEmpty())
        return QStringLiteral("Untitled") + takeNumber();
    const QFileInfo info(FileName);
    if (!FileName.contains(QLatin1Char('*')))
        return info.fileName();
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return QStringLiteral("Untitled") + takeNumber() + (dot < 0 ? QString() : name.mid(dot));
}

bool TEditor::GetModified() const { return Form && Form->SynEditor->isModified(); }

void TEditor::SetFileName(const QString& fileName)
{
    if (fileName == FileName)
        return;
    FileName = fileName;
    if (UntitledNumber != -1) {
        if (IDocumentServices* services = Services())
            services->ReleaseUntitledNumber(UntitledNumber);
        UntitledNumber = -1;
    }
}

QString TEditor::SourceFolder() const
{
    if (!FileName.isEmpty() && !FileName.contains(QLatin1Char('*')))
        return QFileInfo(FileName).absolutePath();
    if (const IDocumentServices* services = Services(); services && !services->LastFileFolder().isEmpty())
        return services->LastFileFolder();
    return QDir::homePath();
}

void TEditor::OpenFile(const QString& fileName)
{
    SetFileName(fileName);
    Ends = platformLineEnds();
    if (Form) {
        if (!fileName.isEmpty() && !fileName.contains(QLatin1Char('*')) && QFileInfo::exists(fileName)) {
            std::string text;
            std::string error;
            if (readInputFile(fileName.toStdString(), text, error)) {
                Ends = lineEndsOf(text);
                setWholeText(*Form->SynEditor, decode(joinLines(splitLines(text), {"\n", false}), Latin1));
                if (IDocumentServices* services = Services())
                    services->SetLastFileFolder(QFileInfo(fileName).absolutePath());
                // A source that names its processor opens in it.
                const tarvik::VariantNote note = tarvik::findVariantNote(splitLines(text));
                if (note.line >= 0 && note.variant != DocumentVariant())
                    SetVariant(note.variant);
            } else {
                // Never a page that a save would write over what could not be read.
                Form->SynEditor->clear();
                Log(QStringLiteral("Failure: ") + QString::fromStdString(error));
                SetFileName(QString());
            }
        } else {
            Form->SynEditor->clear();
        }
        Form->SynEditor->setCursorPosition(0, 0);
        Form->SynEditor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        Form->SynEditor->setModified(false);
        RefreshState();
    }
    UpdateCaption();
    UpdateHighlighter();
}

void TEditor::OpenDisassembly(const QString& imageName, const std::vector<std::string>& source)
{
    const QFileInfo image(imageName);
    SetFileName(image.absolutePath() + QLatin1Char('/') + image.completeBaseName() + QStringLiteral(".psm"));
    Imported = true;
    Ends = platformLineEnds();
    UpdateCaption(false);
    UpdateHighlighter();
    if (!Form)
        return;
    const tarvik::VariantNote note = tarvik::findVariantNote(source);
    if (note.line >= 0 && note.variant != DocumentVariant())
        SetVariant(note.variant);
    ReplaceText(source);
    Form->SynEditor->setCursorPosition(0, 0);
}

void TEditor::UpdateCaption(bool log)
{
    const QString title = GetFileTitle();
    if (Form && Form->Pages) {
        const int index = Form->Pages->indexOf(Form->parentWidget());
        if (index >= 0) {
            Form->Pages->setTabText(index, title);
            Form->Pages->setTabToolTip(index, FileName.contains(QLatin1Char('*')) ? QString() : FileName);
        }
    }
    if (log)
        Log((title.toLower().contains(QLatin1String("untitled")) ? QStringLiteral("Created: ") : QStringLiteral("Read: ")) +
            title);
}

void TEditor::UpdateHighlighter()
{
    const IDocumentServices* services = Services();
    const THighlighter* highlighter = services ? services->GetHighlighterForFile(FileName) : nullptr;
    if (!Form || highlighter == Highlighter_)
        return;
    Highlighter_ = highlighter;
    QsciLexer* old = Form->SynEditor->lexer();
    QsciLexer* lexer = highlighter && highlighter->CreateLexer ? highlighter->CreateLexer(Form->SynEditor) : nullptr;
    Form->SynEditor->setLexer(lexer);
    ApplyLexerVariant();
    Form->ApplyLexerFont();
    if (!lexer)
        Form->SynEditor->setFont(Form->EditorFont);
    delete old;
    Form->ApplyMargins();
}

std::vector<std::string> TEditor::Lines() const
{
    if (!Form)
        return {};
    TSynEditor& editor = *Form->SynEditor;
    const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    QByteArray raw(qsizetype(length) + 1, '\0');
    editor.SendScintilla(QsciScintillaBase::SCI_GETTEXT, static_cast<unsigned long>(length + 1), raw.data());
    raw.truncate(qsizetype(length));
    const QByteArray bytes = tarvik::encodeText(QString::fromUtf8(raw), Latin1);
    return splitLines(std::string_view(bytes.constData(), size_t(bytes.size())));
}

void TEditor::ReplaceText(const std::vector<std::string>& lines)
{
    if (!Form)
        return;
    std::string bytes;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            bytes += '\n';
        bytes += lines[i];
    }
    bool latin1 = false;
    const QString text = Latin1 ? QString::fromLatin1(bytes.data(), qsizetype(bytes.size())) : decode(bytes, latin1);
    TSynEditor* editor = Form->SynEditor;
    int line = 0, index = 0;
    editor->getCursorPosition(&line, &index);
    const int first = editor->firstVisibleLine();
    // The replacement is grouped as one undo action, so a single Undo brings back the text from
    // before a format or an import.
    editor->beginUndoAction();
    replaceWholeText(*editor, text);
    editor->endUndoAction();
    // The new text may have fewer lines than the old, so the saved caret line is limited to the
    // last one.
    editor->setCursorPosition(std::min(line, editor->lines() - 1), index);
    editor->setFirstVisibleLine(first);
    RefreshState();
}

TPicoBlazeVariant TEditor::DocumentVariant() const
{
    if (Debugger)
        return Debugger->Variant();
    const IDocumentServices* services = Services();
    return services ? services->GetProcessor() : TPicoBlazeVariant::pbtI;
}

void TEditor::ImportKcpsm()
{
    if (!Form)
        return;
    std::vector<std::string> lines = Lines();
    // KCPSM6 text read as KCPSM3 would come out as lines that fail: the page
    // keeps the text as it is, and the log says what to do.
    if (DocumentVariant() != TPicoBlazeVariant::pbt6) {
        if (const long line = tarvik::FirstKcpsm6Line(lines); line >= 0) {
            Imported = true;
            Log(QStringLiteral("Failure: %1, line %2: looks like KCPSM6 source: choose Picoblaze 6 (Ctrl+5) and import again")
                    .arg(GetFileTitle())
                    .arg(line + 1));
            return;
        }
    }
    // KCPSM6 includes whole files: their code comes into the page.
    std::vector<tarvik::KcpsmLineOrigin> origins;
    if (DocumentVariant() == TPicoBlazeVariant::pbt6) {
        std::vector<std::string> merged;
        std::string error;
        if (tarvik::ExpandKcpsm6Includes(lines, SourceFolder().toStdString(), merged, origins, error))
            lines = std::move(merged);
        else
            Log(QStringLiteral("Failure: ") + QString::fromStdString(error));
    }
    // The names that had to change, in the words tarvik-asm --import-kcpsm uses.
    for (const tarvik::KcpsmRename& r : tarvik::KcpsmRenames(lines, DocumentVariant())) {
        const bool included = r.line < origins.size() && !origins[r.line].file.empty();
        const size_t line = r.line < origins.size() ? origins[r.line].line : r.line;
        Log(QString::fromStdString("renamed: " + (included ? origins[r.line].file + ": " : std::string()) + "line " +
                                   std::to_string(line + 1) + ": " + r.from + " -> " + r.to));
    }
    Imported = true;
    ReplaceText(tarvik::withVariantNote(tarvik::ImportKcpsm(lines, DocumentVariant(), columnStops(Services())),
                                        DocumentVariant()));
}

void TEditor::Format()
{
    if (!Form)
        return;
    ReplaceText(tarvik::withVariantNote(tarvik::Format(Lines(), DocumentVariant(), columnStops(Services())),
                                        DocumentVariant()));
}

void TEditor::ExportHtml(const QString& fileName)
{
    if (!Form)
        return;
    // An empty string means success; other text is the message for the user.
    const std::string error = exportHtml(*Form->SynEditor, fileName);
    if (!error.empty())
        Prompter::current().message(Form, kApplicationTitle, QString::fromStdString(error), Prompter::Icon::Error);
}

// --- edit actions ----------------------------------------------------------------

bool TEditor::CanCopy() const { return Form && HasSelection; }
// Reads the flags that RefreshState caches, as these queries run often. A change to the editor
// that sends no signal, such as setReadOnly, must be followed by RefreshState or the answer is out
// of date.
bool TEditor::CanCut() const { return Form && HasSelection && !IsReadOnly; }
bool TEditor::CanDelete() const { return CanCut(); }
bool TEditor::CanPaste() const
{
    return Form && !Form->SynEditor->isReadOnly() && clipboardHasText();
}
// Undo history can exist in a read-only editor, but using it would change the text, so both Redo
// and Undo are off there.
bool TEditor::CanRedo() const { return Form && !Form->SynEditor->isReadOnly() && Form->SynEditor->isRedoAvailable(); }
bool TEditor::CanSelectAll() const { return bool(Form); }
bool TEditor::CanUndo() const { return Form && !Form->SynEditor->isReadOnly() && Form->SynEditor->isUndoAvailable(); }

void TEditor::Copy()
{
    if (Form)
        Form->SynEditor->copy();
}
void TEditor::Cut()
{
    if (Form)
        Form->SynEditor->cut();
}
void TEditor::Delete()
{
    if (Form)
        Form->SynEditor->removeSelectedText();
}
void TEditor::Paste()
{
    if (Form)
        Form->SynEditor->paste();
}
void TEditor::Redo()
{
    if (Form)
        Form->SynEditor->redo();
}
void TEditor::SelectAll()
{
    if (Form)
        Form->SynEditor->selectAll();
}
void TEditor::Undo()
{
    if (Form)
        Form->SynEditor->undo();
}

void TEditor::SetRightEdge(int column)
{
    if (!Form)
        return;
    Form->SynEditor->setEdgeMode(QsciScintilla::EdgeLine);
    Form->SynEditor->setEdgeColumn(column);
}

// --- file actions ----------------------------------------------------------------

bool TEditor::CanClose() const { return bool(Form); }
bool TEditor::CanPrint() const { return Form && !IsEmpty; }
// A document without a name can be saved even when unmodified. One with a pattern for a name
// counts as named and must be modified first.
bool TEditor::CanSave() const { return Form && (GetModified() || FileName.isEmpty()); }
bool TEditor::CanSaveAs() const { return bool(Form); }

QString TEditor::PrintTitle()
{
    // The document's own name: the name last chosen in the open dialog would
    // title one document's pages with another's name.
    return FileName.isEmpty() || FileName.contains(QLatin1Char('*')) ? GetFileTitle() : FileName;
}

void TEditor::SetPreview(bool on)
{
    FInPreview = on;
    IDocumentServices* services = Services();
    if (!services)
        return;
    DocumentPrinter& engine = services->PrintEngine();
    if (on && Form) {
        if (engine.setupPreview(Form, *Form->SynEditor, Form->HasListing ? &Form->Listing : nullptr, PrintTitle()))
            engine.updatePreview();
        else
            FInPreview = false;
    }
    if (!FInPreview)
        engine.clear();
}

void TEditor::Print()
{
    if (IDocumentServices* services = Services(); Form && services)
        services->PrintEngine().print(Form, *Form->SynEditor, Form->HasListing ? &Form->Listing : nullptr,
                                      PrintTitle());
}

bool TEditor::Save()
{
    if (Imported)
        return SaveAs();
    if (!FileName.isEmpty())
        return DoSave();
    return SaveAs();
}

std::string TEditor::SavedBytes() const
{
    LineEnds ends = Ends;
    // A line end typed after the last line is kept even where the file had
    // none.
    if (Form) {
        TSynEditor& editor = *Form->SynEditor;
        const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
        if (length > 0 && editor.SendScintilla(QsciScintillaBase::SCI_GETCHARAT, length - 1) == '\n')
            ends.final = true;
    }
    return joinLines(Lines(), ends);
}

bool TEditor::DoSave()
{
    if (!Form)
        return false;
    if (FileName.contains(QLatin1Char('*')))
        return SaveAs();
    if (!WriteTo(FileName))
        return false;
    Form->SynEditor->setModified(false);
    RefreshState();
    if (IDocumentServices* services = Services())
        services->SetLastFileFolder(QFileInfo(FileName).absolutePath());
    return true;
}

bool TEditor::WriteTo(const QString& fileName)
{
    const std::string path = fileName.toStdString();
    const std::string bytes = SavedBytes();
    std::string error = writeFileAtomic(path, bytes);
    if (!error.empty() && writeInPlace(path, bytes)) {
        Log(QStringLiteral("Saved in place: \"%1\" (its folder is not writable; the old content was kept in "
                           "memory while writing)")
                .arg(fileName));
        error.clear();
    }
    if (!error.empty()) {
        Prompter::current().message(Form, kApplicationTitle, QString::fromStdString(error), Prompter::Icon::Error);
        return false;
    }
    return true;
}

bool TEditor::SaveAs()
{
    IDocumentServices* services = Services();
    if (!Form || !services)
        return false;
    QString name = FileName;
    if (!services->ExecuteSaveDialog(name, Highlighter_))
        return false;
    // The page takes the new name only once the file is written: a name that
    // could not be written is not the document's.
    if (!WriteTo(name))
        return false;
    Imported = false;
    SetFileName(name);
    UpdateCaption();
    UpdateHighlighter();
    Form->SynEditor->setModified(false);
    RefreshState();
    services->SetLastFileFolder(QFileInfo(name).absolutePath());
    return true;
}

// --- search actions ----------------------------------------------------------

bool TEditor::CanFind() const { return Form && !IsEmpty; }
bool TEditor::CanFindNext() const { return Form && !IsEmpty && EditorSearch::hasSearchText(); }
bool TEditor::CanFindPrev() const { return CanFindNext(); }
bool TEditor::CanReplace() const { return Form && !IsReadOnly && !IsEmpty; }

void TEditor::Find()
{
    if (Form)
        Form->Search->find();
}
void TEditor::FindNext()
{
    if (Form)
        Form->Search->findNext();
}
void TEditor::FindPrev()
{
    if (Form)
        Form->Search->findPrev();
}
void TEditor::Replace()
{
    if (Form)
        Form->Search->replace();
}

// --- simulation control --------------------------------------------------------

void TEditor::RepaintLine(int line)
{
    if (IDocumentSimulation* simulation = Simulation())
        simulation->RepaintLine(*this, line);
    else if (Form)
        Form->SynEditor->viewport()->update();
}

void TEditor::ShowExecutionState()
{
    if (IDocumentSimulation* simulation = Simulation())
        simulation->ShowExecutionState(*this);
}

void TEditor::SetMode(TDocumentMode mode)
{
    if (IDocumentSimulation* simulation = Simulation()) {
        simulation->SetMode(*this, mode);
        RefreshState();
        return;
    }
    // Without the simulation commands a document only edits.
    if (mode == dmEdit && Form) {
        Form->Listing.clear();
        Form->HasListing = false;
        Form->SynEditor->setReadOnly(false);
    }
    Mode = dmEdit;
    RefreshState();
}

void TEditor::SetVariant(TPicoBlazeVariant variant)
{
    // The old debugger is reset and emptied before it is let go. If the new variant is not valid
    // none replaces it, and DocumentVariant falls back to the settings.
    if (Debugger) {
        Debugger->ResetProgram();
        Debugger->ClearProgram();
        Debugger.reset();
    }
    if (isValidVariant(variant))
        Debugger = CreateDebugger(variant);
    ApplyLexerVariant();
}

void TEditor::ApplyLexerVariant()
{
    if (!Form)
        return;
    // Other lexers, or none, are left alone. The extension keywords are on for pbt6 only.
    if (auto* lexer = dynamic_cast<PicoBlazeLexer*>(Form->SynEditor->lexer()))
        lexer->setExtensionKeywords(DocumentVariant() == TPicoBlazeVariant::pbt6);
}

// --- state tracking ------------------------------------------------------------

void TEditor::RefreshState()
{
    if (!Form)
        return;
    TSynEditor* editor = Form->SynEditor;
    // Every line end is one "\n" (files are split into lines on reading and
    // pasted text is converted), so the text is all empty lines exactly when
    // it holds nothing but those line ends.
    const long length = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    // Three empty lines are 2 bytes, and 3 - 1 = 2, so they count as empty. "a\n" is also 2 bytes
    // but has two lines, and 2 is not 1, so it does not.
    IsEmpty = length == 0 || length == editor->lines() - 1;
    HasSelection = editor->hasSelectedText();
    IsReadOnly = editor->isReadOnly();
    Modified = editor->isModified();
}

void TEditor::TextChanged()
{
    RefreshState();
}

void TEditor::SelectionChanged() { RefreshState(); }

void TEditor::ModificationChanged()
{
    RefreshState();
    if (Modified && Mode == dmSimulate)
        SetMode(dmEdit);
}


// --- TEditorForm ---------------------------------------------------------------

TEditorForm::TEditorForm(QWidget* parent, IDocumentFactory& factory)
    : QWidget(parent), Factory(factory), SynEditor(new TSynEditor(this)), Search(std::make_unique<EditorSearch>(SynEditor, this))
{
    setWindowTitle(QStringLiteral("Editor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SynEditor);
    setMinimumSize(300, 200);

    SynEditor->setUtf8(true);
    SynEditor->setEolMode(QsciScintilla::EolUnix);
    SynEditor->SendScintilla(QsciScintillaBase::SCI_SETPASTECONVERTENDINGS, 1);
    SynEditor->setTabWidth(4);
    // The horizontal scroll range follows the longest line shown.
    SynEditor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
    SynEditor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);
    // Line layouts of the visible page are kept between repaints, so a
    // keystroke lays out only the line it changed.
    SynEditor->SendScintilla(QsciScintillaBase::SCI_SETLAYOUTCACHE, QsciScintillaBase::SC_CACHE_PAGE);
    SynEditor->setCaretLineVisible(false);
    SynEditor->setMarginType(0, QsciScintilla::NumberMargin);
    SynEditor->setMarginsForegroundColor(QColor(0, 128, 128));
    SynEditor->setMarginLineNumbers(0, true);
    SynEditor->setMarginWidth(1, 0);
    SynEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    EditorFont = QFont(QString::fromLatin1(kDefaultFontName));
    EditorFont.setStyleHint(QFont::TypeWriter);
    EditorFont.setPixelSize(12);

    connect(SynEditor, &TSynEditor::focusReceived, this, [this] {
        if (Editor)
            Editor->Activated();
    });
    connect(SynEditor, &QsciScintilla::textChanged, this, [this] {
        if (Editor)
            Editor->TextChanged();
    });
    connect(SynEditor, &QsciScintilla::selectionChanged, this, [this] {
        if (Editor)
            Editor->SelectionChanged();
    });
    connect(SynEditor, &QsciScintilla::modificationChanged, this, [this] {
        if (Editor)
            Editor->ModificationChanged();
    });
    connect(SynEditor, &QsciScintilla::linesChanged, this, &TEditorForm::ApplyMargins);
    if (IDocumentServices* services = Factory.Services())
        services->OnAttributesChanged(this, [this] {
            if (auto* lexer = dynamic_cast<PicoBlazeLexer*>(SynEditor->lexer()))
                lexer->refreshAttributes();
            ApplyPaperColours();
        });
    connect(SynEditor, &TSynEditor::filesDropped, this, &TEditorForm::dropFiles);
    connect(SynEditor, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        IDocumentServices* services = Factory.Services();
        if (!services)
            return;
        // A right click puts the caret on the word it names, for the
        // commands at the menu's end that act on the word at the caret.
        if (!SynEditor->hasSelectedText()) {
            const long position = SynEditor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT,
                                                           static_cast<unsigned long>(at.x()), static_cast<long>(at.y()));
            if (position >= 0)
                SynEditor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(position));
        }
        QMenu menu(this);
        services->AddEditCommands(menu);
        menu.exec(SynEditor->mapToGlobal(at));
    });
}

TEditorForm::~TEditorForm()
{
    if (Editor) {
        // FormDestroyed makes the factory drop its reference. The local pointer keeps the document
        // alive until that call has returned, even if the form held the last one.
        std::shared_ptr<TEditor> editor = std::move(Editor);
        editor->FormDestroyed();
    }
}

void TEditorForm::ApplyMargins()
{
    // The margin grows with the number of lines: 250 lines have three digits, so it is as wide as
    // five zeros. The font is set first, as the width is measured from the text.
    const int digits = int(QString::number(std::max(1, SynEditor->lines())).size());
    QFont margin = EditorFont;
    SynEditor->setMarginsFont(margin);
    SynEditor->setMarginWidth(0, QString(digits + 2, QLatin1Char('0')));
}

void TEditorForm::ApplyEditorSettings()
{
    EditorFont = QFont(QString::fromLatin1(kDefaultFontName));
    EditorFont.setStyleHint(QFont::TypeWriter);
    EditorFont.setFixedPitch(true);
    if (const IDocumentServices* services = Factory.Services()) {
        const EditorPageSettings settings = readEditorPageSettings(services->Store());
        EditorFont.setFamily(QString::fromStdString(settings.FontName));
        EditorFont.setPointSize(std::max(1, int(settings.FontSize)));
        if (settings.SmartTab)
            SynEditor->SmartTabs = *settings.SmartTab;
        if (settings.TabIndent)
            SynEditor->setTabIndents(*settings.TabIndent);
        if (settings.TabsToSpaces)
            SynEditor->setIndentationsUseTabs(!*settings.TabsToSpaces);
        if (settings.TabDelete)
            SynEditor->setBackspaceUnindents(*settings.TabDelete);
        if (settings.AutoIndent)
            SynEditor->setAutoIndent(*settings.AutoIndent);
    }
    ApplyLexerFont();
}

void TEditorForm::ApplyLexerFont()
{
    if (auto* picoBlaze = dynamic_cast<PicoBlazeLexer*>(SynEditor->lexer()))
        picoBlaze->setEditorFont(EditorFont);
    else if (QsciLexer* lexer = SynEditor->lexer())
        lexer->setFont(EditorFont);
    else
        SynEditor->setFont(EditorFont);
    ApplyMargins();
    ApplyPaperColours();
}

void TEditorForm::ApplyPaperColours()
{
    if (!MarginPaper_.isValid()) {
        // Scintilla's colours are 0xBBGGRR.
        const long bgr = SynEditor->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK,
                                                  QsciScintillaBase::STYLE_LINENUMBER);
        MarginPaper_ = QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
    }
    // A page without a highlighter shows the scheme's paper and plain text
    // colour too.
    const auto* picoBlaze = dynamic_cast<PicoBlazeLexer*>(SynEditor->lexer());
    const TSynHighLighterIDE& scanner = picoBlaze ? picoBlaze->scanner() : SynPicoBlaze();
    const QColor paper = basePaper(scanner, QColor(Qt::white));
    const bool dark = paper.lightness() < 128;
    if (!SynEditor->lexer()) {
        SynEditor->setPaper(paper);
        SynEditor->setColor(attributeColor(scanner.Attributes()[atSpace].Foreground, QColor(Qt::black)));
    }
    // On a dark paper the caret and the gutter follow it.
    SynEditor->setCaretForegroundColor(dark ? QColor(0xF0, 0xF0, 0xF0) : QColor(Qt::black));
    SynEditor->setMarginsBackgroundColor(dark ? paper.lighter(125) : MarginPaper_);
}

void TEditorForm::closeEvent(QCloseEvent* event)
{
    // An ignored event leaves the page open and the document untouched, since FormClosed runs only
    // for an accepted close.
    if (!ApplicationShuttingDown && Editor && !Editor->AskSaveChanges()) {
        event->ignore();
        return;
    }
    event->accept();
    if (Editor)
        Editor->FormClosed();
}

void TEditorForm::dropFiles(const QStringList& files)
{
    // Every dropped file opens on a page of its own (or shows its page when
    // it is open already): the text of this page and its name stay as they
    // are, so no save can write one file's text under another's name.
    if (IDocumentServices* services = Factory.Services(); services && services->CanOpenFiles())
        for (const QString& file : files)
            services->OpenFile(file);
    else
        SynEditor->setFocus();
}

// --- TEditorTabSheet and TEditorFactory ----------------------------------------

TEditorTabSheet::TEditorTabSheet(QWidget* parent) : QWidget(parent) {}

bool TEditorFactory::CanCloseAll()
{
    // The question runs an event loop, in which documents may leave the list, so the index is
    // checked again on each turn. If i is 1 and only one document is left, that turn is skipped.
    // The local shared_ptr keeps the document alive while it asks.
    for (auto i = Documents.size(); i-- > 0;) {
        if (i >= Documents.size())
            continue;
        std::shared_ptr<TEditor> document = Documents[i];
        if (!document->AskSaveChanges())
            return false;
    }
    return true;
}

// Each document asks for itself as it closes; one whose close is cancelled stays open and the loop
// goes on with the rest. CanCloseAll, in contrast, stops at the first cancel.
void TEditorFactory::CloseAll()
{
    for (auto i = Documents.size(); i-- > 0;) {
        if (i >= Documents.size())
            continue;
        std::shared_ptr<TEditor> document = Documents[i];
        document->Close();
    }
}

std::shared_ptr<IDocument> TEditorFactory::CreateDocumentPage(QTabWidget* pages, TPicoBlazeVariant variant)
{
    auto* sheet = new TEditorTabSheet(pages);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new TEditorForm(sheet, *this);
    sheet->Form = form;
    form->Pages = pages;
    layout->addWidget(form);
    auto editor = std::make_shared<TEditor>(form);
    form->Editor = editor;
    editor->SetVariant(variant);
    pages->addTab(sheet, QString());
    form->ApplyEditorSettings();
    if (const IDocumentServices* services = Services())
        editor->SetRightEdge(services->GetColumnStops().Column3);
    Documents.push_back(editor);
    pages->setCurrentWidget(sheet);
    editor->Activated();
    form->SynEditor->setFocus();
    return editor;
}

std::shared_ptr<IDocument> TEditorFactory::GetDocument(int index) const
{
    if (index < 0 || size_t(index) >= Documents.size())
        return {};
    return Documents[size_t(index)];
}

void TEditorFactory::RemoveDocument(const IDocument* document)
{
    Documents.erase(std::remove_if(Documents.begin(), Documents.end(),
                                   [&](const std::shared_ptr<TEditor>& d) {
                                       // Both sides are compared as IDocument pointers, because a
                                       // class with several bases can have a different address for
                                       // each. A document not on the list changes nothing.
                                       return static_cast<const IDocument*>(d.get()) == document;
                                   }),
                    Documents.end());
}

std::shared_ptr<TEditor> TEditorFactory::DocumentOfPage(QWidget* page) const
{
    for (const auto& d : Documents)
        if (d->Form && !d->Closing && d->Form->parentWidget() == page)
            return d;
    return {};
}
