// Find, find next, find previous and replace in one editor, with the search
// state shared by all documents. The main window keeps one EditorSearch per
// document form and calls it for the active one.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QsciScintilla;
class QWidget;

namespace tarvik {

class TConfirmReplaceDialog;

/// Options and texts of the last search, for the whole program run (not
/// saved). Histories: most recent first, at most 10 entries.
struct SearchState {
  bool SearchBackwards = false;
  bool SearchCaseSensitive = false;
  bool SearchFromCaret = false;
  bool SearchSelectedOnly = false;
  bool SearchWholeWords = false;
  QString SearchText;
  QString ReplaceText;
  QStringList SearchHistory;
  QStringList ReplaceHistory;
};

/// The program's one search state.
SearchState& searchState();

// --- the search engine -----------------------------------------------------------

/// Option bits of searchReplace.
enum SearchOption : unsigned {
  soMatchCase = 1u << 0,
  soWholeWord = 1u << 1,
  soBackwards = 1u << 2,
  soEntireScope = 1u << 3,   // from the scope's start (end, backwards) instead of the caret
  soSelectedOnly = 1u << 4,  // the scope is the selection, not the whole text
  soReplace = 1u << 5,
  soReplaceAll = 1u << 6,    // with soReplace: every match, not just the first
  soPrompt = 1u << 7,        // with soReplace: ask for each match
};

/// The answer to one replace prompt.
enum class ReplaceAction { Cancel, Skip, Replace, ReplaceAll };

/// Asked for each match while replacing with soPrompt; the match is selected.
/// `line` and `column` are 0-based (column in characters).
using ReplacePrompt =
    std::function<ReplaceAction(const QString& found, const QString& replacement, int line, int column)>;

/// Searches `text` in the editor and, with soReplace, replaces. Without
/// soReplace the first match from the start point is selected (backwards:
/// caret at its start). Start point: the caret side of the selection (its end
/// forwards, its start backwards), or with soEntireScope the scope's start
/// (end backwards). Replacing runs as one undo step. Returns the number of
/// matches found (each prompted, skipped or replaced match counts); 0 for an
/// empty search text.
int searchReplace(QsciScintilla& editor, const QString& text, const QString& replacement, unsigned options,
                  const ReplacePrompt& prompt = {});

/// Where the replace confirmation goes: `match` is the match's top-left on
/// the screen, `lineHeight` its line's height, `client` the editor form's
/// client area on the screen, `dialog` the dialog's size. Horizontally at
/// the match, centred over the form when the dialog is at least as wide,
/// kept inside its right edge; above the line when the line's bottom is in
/// the lower third of the form, else below it.
QPoint confirmPosition(QPoint match, int lineHeight, const QRect& client, QSize dialog);

// --- the commands of one document ----------------------------------------------------

/// Find, Find Next, Find Previous and Replace of one document's editor.
/// `form` is the document's editor form, whose client area places the
/// replace confirmation (the editor itself when null). `continueFromCaret`,
/// when given, is where the document keeps its flag (e.g. the form's
/// ContinueFromCaret), so a short-lived EditorSearch per command works;
/// otherwise the object keeps its own. Dialogs run through
/// Prompter::current().exec(), beeps through Prompter::current().beep().
class EditorSearch {
 public:
  explicit EditorSearch(QsciScintilla* editor, QWidget* form = nullptr, bool* continueFromCaret = nullptr);
  EditorSearch(const EditorSearch&) = delete;
  EditorSearch& operator=(const EditorSearch&) = delete;
  ~EditorSearch();

  /// True once a search text has been entered in this program run (the
  /// enabling rule of Find Next / Find Previous, with the editor not empty).
  static bool hasSearchText();

  void find() { showSearchDialog(false); }
  void findNext() { doSearch(false, false); }
  void findPrev() { doSearch(false, true); }
  void replace() { showSearchDialog(true); }

  /// Runs the search (replace = false) or replace dialog, filled from the
  /// shared state and a suggestion from the editor; on OK stores its values
  /// in the shared state and searches. Returns false when cancelled.
  bool showSearchDialog(bool replace);
  /// One search with the shared state's texts and options; beeps and
  /// collapses the selection when nothing is found. Returns the matches found.
  int doSearch(bool replace, bool backwards);

  /// Whether the next search starts at the caret (after a dialog search)
  /// instead of covering the whole text.
  bool continueFromCaret() const { return *ContinueFromCaret_; }
  void setContinueFromCaret(bool on) { *ContinueFromCaret_ = on; }

  /// The text the dialog proposes: a selection within one line, else the
  /// word at the caret (empty when the caret is on no word).
  QString suggestion() const;

 private:
  ReplaceAction confirm(const QString& found, const QString& replacement, int line, int column);

  QsciScintilla* Editor_;
  QWidget* Form_;
  bool OwnFlag_ = false;
  bool* ContinueFromCaret_;
  QPointer<TConfirmReplaceDialog> Confirm_;  // lives for one search run; the form may take it with it
};

}  // namespace tarvik
