// What one editor knows about its program: a pause in typing starts the
// program index of its text (in slices between the events, so typing never
// waits), the line errors are underlined with their explanation as tooltip,
// a name under the mouse shows its value, Ctrl+click asks for its
// definition, typing a few characters offers completion, and a drop-down
// above the text lists the labels and constants.
#pragma once

#include <QComboBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <string>
#include <vector>

#include "processor/Variant.h"
#include "shell/ProgramIndex.h"

class TEditorForm;
class TSynEditor;

class TEditorDiagnostics : public QObject {
    Q_OBJECT
public:
    // The pause after the last keystroke before the index runs.
    static constexpr int kDebounceMs = 300;
    // Lines the indexer works through before the events get their turn.
    static constexpr int kSliceLines = 2500;
    // Characters of a word typed before completion is offered.
    static constexpr int kCompletionThreshold = 2;
    // The underline; 20 is the debug marks' white text.
    static constexpr int kIndicator = 22;

    // Attaches to the form's editor control, which owns the object.
    explicit TEditorDiagnostics(TEditorForm& form);
    ~TEditorDiagnostics() override;

    // The diagnostics of an editor control, or null.
    static TEditorDiagnostics* of(const TSynEditor* editor);

    // Off: no marks, no outline, no tooltips, nothing runs. On: indexes soon.
    void setActive(bool on);
    bool active() const { return Active_; }

    // What the debounce timer does when it fires: starts the index of the
    // text as it is now and runs its first slice.
    void reindexNow();
    // The index is running (more slices to come).
    bool indexing() const { return Indexer_.running(); }
    // The last index applied is of the text as it is now.
    bool upToDate() const { return Applied_ == Generation_; }
    // Builds the index at once when it is not up to date (for a command the
    // user asked for, not for typing).
    void ensureUpToDate();
    const tarvik::ProgramIndex& index() const { return Index_; }
    int problemCount() const { return Active_ ? Index_.problemCount() : 0; }

    // Re-indexes when the document's variant has changed since the last run.
    void variantCheck();

    // The tooltip of a point of the viewport: the errors marked there, else
    // the hover text of the word there.
    QString toolTipAt(const QPoint& viewportPos) const;
    // The identifier at a document position, or "".
    QString wordAt(long position) const;
    QString wordAtCaret() const;
    // Completion words for a typed prefix (any case), in list order.
    QStringList completions(const QString& prefix) const;
    // Document position of a byte column of an index line.
    long positionOf(int line, int byteColumn) const;

    // Moves the caret to a place of the document and selects it.
    void showPlace(int line, int byteColumn, int length);

    QTimer& debounceTimer() { return Debounce_; }
    QComboBox* outline() const { return Outline_; }

signals:
    // A fresh index has been applied and drawn.
    void indexed();
    // Ctrl+click on a name.
    void definitionRequested(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textChanged();
    void runSlice();
    void apply(tarvik::ProgramIndex index);
    void paintMarks();
    void clearMarks();
    void refillOutline();
    void showMacroNames();
    void charAdded(int ch);
    tarvik::TPicoBlazeVariant variant() const;

    QPointer<TEditorForm> Form_;
    TSynEditor* Editor_;
    QWidget* Viewport_ = nullptr;  // the editor's viewport
    QPointer<QComboBox> Outline_;
    QTimer Debounce_;
    QTimer Slice_;
    tarvik::ProgramIndexer Indexer_;
    tarvik::ProgramIndex Index_;
    mutable QStringList Words_;  // completion words of Index_, made on first use
    mutable bool HaveWords_ = false;
    QStringList MarkTexts_;   // tooltip of each marked line, by indicator value - 1
    struct OutlineEntry {
        std::string name;
        int directive;  // -1 for a label
        int line, column, length;
        bool operator==(const OutlineEntry&) const = default;
    };
    std::vector<OutlineEntry> OutlineEntries_;
    quint64 Generation_ = 1;  // counts text changes
    quint64 Running_ = 0;     // generation of the run in progress
    quint64 Applied_ = 0;     // generation of Index_
    tarvik::TPicoBlazeVariant IndexedVariant_ = tarvik::TPicoBlazeVariant::none;
    bool Active_ = false;
};
