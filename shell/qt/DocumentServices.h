// What a document page needs from the rest of the window, as two narrow
// interfaces registered on the editor factory: the services of the command
// module (settings, recent files, untitled numbers, dialogs, printing) and
// the simulation side of a document (assembly, debug marks, status texts).
// The editors know nothing of the command module or of the simulation
// commands; they ask their factory for these two, which may be absent.
#pragma once

#include <QMetaObject>
#include <QString>
#include <functional>

#include "processor/Variant.h"
#include "settings/SettingsModel.h"
#include "shell/qt/Interfaces.h"

class QMenu;
class QObject;
class QsciLexer;
class TEditor;

namespace tarvik {
class DocumentPrinter;
class SettingsStore;
}

// A syntax highlighter the editors can use: its language, the file filter in
// "description|patterns" form, and how to make the editor's lexer for it.
struct THighlighter {
    QString LanguageName;
    QString DefaultFilter;
    std::function<QsciLexer*(QObject* parent)> CreateLexer;
};

class IDocumentServices {
public:
    virtual ~IDocumentServices() = default;
    virtual tarvik::SettingsStore& Store() const = 0;
    // The processor variant a new document starts with.
    virtual tarvik::TPicoBlazeVariant GetProcessor() const = 0;
    // The formatter's column stops; the third is the editor's right edge.
    virtual tarvik::ColumnStops GetColumnStops() const = 0;
    virtual const THighlighter* GetHighlighterForFile(const QString& name) const = 0;
    // `f` runs (in `context`) whenever the highlighter colours change.
    virtual QMetaObject::Connection OnAttributesChanged(QObject* context, std::function<void()> f) = 0;

    virtual void AddRecentFile(const QString& name) = 0;
    virtual int GetUntitledNumber() = 0;
    virtual void ReleaseUntitledNumber(int number) = 0;
    // The folder of the file last opened or saved.
    virtual QString LastFileFolder() const = 0;
    virtual void SetLastFileFolder(const QString& folder) = 0;
    // The save dialog; false when it was cancelled.
    virtual bool ExecuteSaveDialog(QString& name, const THighlighter* highlighter) = 0;
    // Opens a file on a page of its own, or shows its page; only while a
    // window that opens files is there.
    virtual bool CanOpenFiles() const = 0;
    virtual void OpenFile(const QString& fileName) = 0;
    virtual tarvik::DocumentPrinter& PrintEngine() = 0;
    // The editor's context menu: the edit commands in their current states.
    virtual void AddEditCommands(QMenu& menu) = 0;
};

class IDocumentSimulation {
public:
    virtual ~IDocumentSimulation() = default;
    // Editing: the program is dropped. Simulating: assembled and started, or
    // the listing with the first error after a failed assembly.
    virtual void SetMode(TEditor& document, TDocumentMode mode) = 0;
    virtual void ShowExecutionState(TEditor& document) = 0;
    virtual void RepaintLine(TEditor& document, int line) = 0;
    // Status panels 3 to 7 while simulating.
    virtual QString StatusText(int panel) const = 0;
    // What scratch-pad address `address` (wrapped at the size of the pad)
    // holds now while `document` is the one simulated; -1 otherwise.
    virtual int ScratchPadValue(const TEditor& document, int address) const = 0;
};
