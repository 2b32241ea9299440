// Documents: TEditor holds a file's name and state and implements the five
// interfaces of the active document; TEditorForm carries the editor control
// on its own tab page; TEditorFactory creates the pages and lists the
// documents.
#pragma once

#include <QFont>
#include <QPointer>
#include <QTabWidget>
#include <QWidget>
#include <Qsci/qsciscintilla.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TextInput.h"
#include "shell/qt/DocumentServices.h"
#include "shell/qt/Interfaces.h"

class QTabWidget;
class TEditorForm;

namespace tarvik {
class EditorSearch;
class TPicoBlazeDebugger;
}

// True while the main window closes: the save question was already asked by
// CanCloseAll, so closing forms do not ask again.
extern bool ApplicationShuttingDown;

// The editor control of a document page: reports its focus (which makes the
// document active), takes dropped files, and moves the Tab key to the
// previous line's next word when smart tabs are on.
class TSynEditor : public QsciScintilla {
    Q_OBJECT
public:
    explicit TSynEditor(QWidget* parent = nullptr);

    bool SmartTabs = false;

signals:
    void focusReceived();
    void filesDropped(const QStringList& files);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool smartTab();
};

class TEditor : public IDocument,
                public IEditActions,
                public IFileActions,
                public ISearchActions,
                public ISimulationControl,
                public std::enable_shared_from_this<TEditor> {
public:
    // A document of `form`'s page, made by `form`'s factory.
    explicit TEditor(TEditorForm* form);
    ~TEditor() override;

    QString FileName;
    QPointer<TEditorForm> Form;
    bool HasSelection = false;
    bool IsEmpty = true;
    bool IsReadOnly = false;
    bool Modified = false;
    int UntitledNumber = -1;
    int ExecutionLine = 0;
    TDocumentMode Mode = dmEdit;
    bool FInPreview = false;
    // The form has closed and waits for its deferred free.
    bool Closing = false;
    std::unique_ptr<tarvik::TPicoBlazeDebugger> Debugger;
    // The text was converted from the KCPSM file named FileName: a save asks
    // for a name first, so that the original is never written over unasked.
    bool Imported = false;
    // How the file was read, so that a save writes the same bytes back.
    bool Latin1 = false;
    // The line ends the file had (a new file: the platform's).
    tarvik::LineEnds Ends = tarvik::platformLineEnds();

    // IDocument
    void Activate() override;
    bool AskSaveChanges() override;
    void Close() override;
    QPoint GetCaretPos() const override;
    void SetCaretPos(QPoint columnLine) override;
    QString GetStatusText(int panel) const override;
    QString GetModeText() const override;
    QString GetFileName() const override { return FileName; }
    QString GetFileTitle() override;
    bool GetModified() const override;
    void OpenFile(const QString& fileName) override;
    // The page of a disassembly: `source` as its text, named after the image
    // file with ".psm" but not saved (a save asks for the name), modified.
    void OpenDisassembly(const QString& imageName, const std::vector<std::string>& source);
    void ImportKcpsm() override;
    void ExportHtml(const QString& fileName) override;

    // IEditActions
    bool CanCopy() const override;
    bool CanCut() const override;
    bool CanDelete() const override;
    bool CanPaste() const override;
    bool CanRedo() const override;
    bool CanSelectAll() const override;
    bool CanUndo() const override;
    void Copy() override;
    void Cut() override;
    void Delete() override;
    void Paste() override;
    void Redo() override;
    void SelectAll() override;
    void Undo() override;
    void SetRightEdge(int column) override;
    void Format() override;

    // IFileActions
    bool CanClose() const override;
    bool CanPrint() const override;
    bool CanSave() const override;
    bool CanSaveAs() const override;
    bool InPreview() const override { return FInPreview; }
    void SetPreview(bool on) override;
    void Print() override;
    bool Save() override;
    bool SaveAs() override;

    // ISearchActions
    bool CanFind() const override;
    bool CanFindNext() const override;
    bool CanFindPrev() const override;
    bool CanReplace() const override;
    void Find() override;
    void FindNext() override;
    void FindPrev() override;
    void Replace() override;

    // ISimulationControl
    void RepaintLine(int line) override;
    void ShowExecutionState() override;
    TDocumentMode GetMode() const override { return Mode; }
    void SetMode(TDocumentMode mode) override;
    tarvik::TPicoBlazeDebugger* GetDebugger() const override { return Debugger.get(); }
    void SetVariant(tarvik::TPicoBlazeVariant variant) override;

    // The variant the document's text is meant for: its simulator's.
    tarvik::TPicoBlazeVariant DocumentVariant() const;

    void SetFileName(const QString& fileName);
    // Where the relative file names of the text are taken from: the folder
    // of its file; for an untitled page the folder of the file last opened
    // or saved, else the home folder.
    QString SourceFolder() const;
    // The page's tab shows the file title; `log`: "Read: " or "Created: " it.
    void UpdateCaption(bool log = true);
    void UpdateHighlighter();
    // The lexer reads the keywords of the document's variant.
    void ApplyLexerVariant();
    bool DoSave();
    // Writes the text to `fileName`; a failure is shown and gives false.
    bool WriteTo(const QString& fileName);
    // The bytes a save writes: the lines with the file's own line ends.
    std::string SavedBytes() const;
    // The editor's text as lines (bytes as read: UTF-8, or Latin-1 for a
    // file that was not UTF-8).
    std::vector<std::string> Lines() const;
    // Replaces the whole text in one undo step; the document is modified.
    void ReplaceText(const std::vector<std::string>& lines);
    const THighlighter* Highlighter() const { return Highlighter_; }
    // Refreshes HasSelection, IsEmpty, IsReadOnly, Modified from the control.
    void RefreshState();
    QString SimulationStatusText(int panel) const;
    // What the document uses of the command module and of the simulation
    // commands, as registered on its factory; null when there is none.
    IDocumentServices* Services() const;
    IDocumentSimulation* Simulation() const;
    // The name printed pages carry.
    QString PrintTitle();

    // Called by the form.
    void Activated();
    void FormClosed();
    void FormDestroyed();
    void TextChanged();
    void SelectionChanged();
    void ModificationChanged();

private:
    void setActiveGlobals(bool set);
    IDocumentFactory* Factory_;
    const THighlighter* Highlighter_ = nullptr;
};

class TEditorForm : public QWidget {
    Q_OBJECT
public:
    // A page of `factory`'s documents.
    TEditorForm(QWidget* parent, IDocumentFactory& factory);
    ~TEditorForm() override;

    IDocumentFactory& Factory;
    TSynEditor* SynEditor;
    std::shared_ptr<TEditor> Editor;
    std::unique_ptr<tarvik::EditorSearch> Search;
    QPointer<QTabWidget> Pages;
    QFont EditorFont;
    // The assembler listing of the last assembly, one line per source line;
    // empty when none.
    std::vector<std::string> Listing;
    bool HasListing = false;

    // Applies the "Editor" settings of the store to the control.
    void ApplyEditorSettings();
    // Line-number gutter wide enough for the line count.
    void ApplyMargins();
    // The editor font on the highlighter's styles (or the plain text).
    void ApplyLexerFont();
    // The caret and the gutter in colours that show on the scheme's paper.
    void ApplyPaperColours();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void dropFiles(const QStringList& files);
    QColor MarginPaper_;  // the gutter's own colour, for light papers
};

// A tab page with exactly one form; frees itself (and the form) on the
// deferred close the form posts.
class TEditorTabSheet : public QWidget {
    Q_OBJECT
public:
    explicit TEditorTabSheet(QWidget* parent);
    TEditorForm* Form = nullptr;
};

class TEditorFactory : public IDocumentFactory {
public:
    void SetServices(IDocumentServices* services) override { Services_ = services; }
    IDocumentServices* Services() const override { return Services_; }
    void SetSimulation(IDocumentSimulation* simulation) override { Simulation_ = simulation; }
    IDocumentSimulation* Simulation() const override { return Simulation_; }
    bool CanCloseAll() override;
    void CloseAll() override;
    std::shared_ptr<IDocument> CreateDocumentPage(QTabWidget* pages, tarvik::TPicoBlazeVariant variant) override;
    int GetDocumentCount() const override { return int(Documents.size()); }
    std::shared_ptr<IDocument> GetDocument(int index) const override;
    void RemoveDocument(const IDocument* document) override;

    // The document of a tab page, or null.
    std::shared_ptr<TEditor> DocumentOfPage(QWidget* page) const;

    std::vector<std::shared_ptr<TEditor>> Documents;

private:
    IDocumentServices* Services_ = nullptr;
    IDocumentSimulation* Simulation_ = nullptr;
};
