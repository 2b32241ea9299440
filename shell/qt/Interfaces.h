// The document interfaces and the globals through which every command
// reaches the active document. Commands never hold a document: they look at
// these globals each time they run or update.
#pragma once

#include <QPoint>
#include <QString>
#include <memory>

#include "processor/Variant.h"

class QTabWidget;

namespace tarvik {
class TPicoBlazeDebugger;
}

class IDocument;
class IDocumentServices;
class IDocumentSimulation;

// What a document shows: its text to edit, its program simulated (read-only,
// the listing in the gutter), or the listing after a failed assembly with
// the text editable again.
enum TDocumentMode { dmEdit = 0, dmSimulate = 1, dmListing = 2 };

class IDocumentFactory {
public:
    virtual ~IDocumentFactory() = default;
    // Asks every document, last to first, whether it may close (save prompt).
    virtual bool CanCloseAll() = 0;
    // Closes every document, last to first.
    virtual void CloseAll() = 0;
    virtual std::shared_ptr<IDocument> CreateDocumentPage(QTabWidget* pages, tarvik::TPicoBlazeVariant variant) = 0;
    virtual int GetDocumentCount() const = 0;
    virtual std::shared_ptr<IDocument> GetDocument(int index) const = 0;
    virtual void RemoveDocument(const IDocument* document) = 0;
    // What the documents use of the command module and of the simulation
    // commands: each registers itself here and withdraws as it goes, so a
    // document finds null when there is none (DocumentServices.h).
    virtual void SetServices(IDocumentServices* services) = 0;
    virtual IDocumentServices* Services() const = 0;
    virtual void SetSimulation(IDocumentSimulation* simulation) = 0;
    virtual IDocumentSimulation* Simulation() const = 0;
};

class IDocument {
public:
    virtual ~IDocument() = default;
    virtual void Activate() = 0;
    virtual bool AskSaveChanges() = 0;
    virtual void Close() = 0;
    // 1-based (column, line); (-1, -1) without a form.
    virtual QPoint GetCaretPos() const = 0;
    virtual void SetCaretPos(QPoint columnLine) = 0;
    virtual QString GetStatusText(int panel) const = 0;
    virtual QString GetModeText() const = 0;
    virtual QString GetFileName() const = 0;
    virtual QString GetFileTitle() = 0;
    virtual bool GetModified() const = 0;
    virtual void OpenFile(const QString& fileName) = 0;
    virtual void ImportKcpsm() = 0;
    virtual void ExportHtml(const QString& fileName) = 0;
};

class IEditActions {
public:
    virtual ~IEditActions() = default;
    virtual bool CanCopy() const = 0;
    virtual bool CanCut() const = 0;
    virtual bool CanDelete() const = 0;
    virtual bool CanPaste() const = 0;
    virtual bool CanRedo() const = 0;
    virtual bool CanSelectAll() const = 0;
    virtual bool CanUndo() const = 0;
    virtual void Copy() = 0;
    virtual void Cut() = 0;
    virtual void Delete() = 0;
    virtual void Paste() = 0;
    virtual void Redo() = 0;
    virtual void SelectAll() = 0;
    virtual void Undo() = 0;
    virtual void SetRightEdge(int column) = 0;
    virtual void Format() = 0;
};

class IFileActions {
public:
    virtual ~IFileActions() = default;
    virtual bool CanClose() const = 0;
    virtual bool CanPrint() const = 0;
    virtual bool CanSave() const = 0;
    virtual bool CanSaveAs() const = 0;
    virtual bool InPreview() const = 0;
    virtual void SetPreview(bool on) = 0;
    virtual void Close() = 0;
    virtual void Print() = 0;
    virtual bool Save() = 0;
    virtual bool SaveAs() = 0;
};

class ISearchActions {
public:
    virtual ~ISearchActions() = default;
    virtual bool CanFind() const = 0;
    virtual bool CanFindNext() const = 0;
    virtual bool CanFindPrev() const = 0;
    virtual bool CanReplace() const = 0;
    virtual void Find() = 0;
    virtual void FindNext() = 0;
    virtual void FindPrev() = 0;
    virtual void Replace() = 0;
};

// The simulation side of a document.
class ISimulationControl {
public:
    virtual ~ISimulationControl() = default;
    virtual void RepaintLine(int line) = 0;
    virtual void ShowExecutionState() = 0;
    virtual TDocumentMode GetMode() const = 0;
    virtual void SetMode(TDocumentMode mode) = 0;
    virtual tarvik::TPicoBlazeDebugger* GetDebugger() const = 0;
    virtual void SetVariant(tarvik::TPicoBlazeVariant variant) = 0;
};

// The six globals. The five of the active document are set and cleared
// together, from one document.
extern std::shared_ptr<IDocumentFactory> DocumentFactory;
extern std::shared_ptr<IDocument> ActiveDocument;
extern std::shared_ptr<IEditActions> ActiveEditActions;
extern std::shared_ptr<IFileActions> ActiveFileActions;
extern std::shared_ptr<ISearchActions> ActiveSearchActions;
extern std::shared_ptr<ISimulationControl> ActiveSimulation;
