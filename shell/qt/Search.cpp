// The search engine over a QScintilla document, the replace confirmation's
// placement, and the four search commands.
#include "shell/qt/Search.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <memory>

#include "shell/qt/SearchDialogs.h"
#include "base/qt/Prompter.h"

namespace tarvik {

SearchState& searchState() {
  static SearchState state;
  return state;
}

// --- engine ---------------------------------------------------------------------

namespace {

using Sci = QsciScintillaBase;

QByteArray encoded(const QsciScintilla& editor, const QString& text) {
  return editor.isUtf8() ? text.toUtf8() : text.toLatin1();
}

long send(QsciScintilla& editor, unsigned msg, unsigned long w = 0, long l = 0) {
  return editor.SendScintilla(msg, w, l);
}

// Selects [from, to) with the caret at the end the search goes on from.
void selectMatch(QsciScintilla& editor, long from, long to, bool backwards) {
  if (backwards)
    send(editor, Sci::SCI_SETSEL, static_cast<unsigned long>(to), from);
  else
    send(editor, Sci::SCI_SETSEL, static_cast<unsigned long>(from), to);
  send(editor, Sci::SCI_SCROLLRANGE, static_cast<unsigned long>(backwards ? to : from), backwards ? from : to);
}

}  // namespace

int searchReplace(QsciScintilla& editor, const QString& text, const QString& replacement, unsigned options,
                  const ReplacePrompt& prompt) {
  if (text.isEmpty()) return 0;
  const QByteArray needle = encoded(editor, text);
  const QByteArray with = encoded(editor, replacement);
  const bool backwards = options & soBackwards;
  const bool replacing = options & soReplace;

  const long selStart = send(editor, Sci::SCI_GETSELECTIONSTART);
  const long selEnd = send(editor, Sci::SCI_GETSELECTIONEND);
  long scopeFrom = 0;
  long scopeTo = send(editor, Sci::SCI_GETLENGTH);
  if ((options & soSelectedOnly) && selStart != selEnd) {
    scopeFrom = selStart;
    scopeTo = selEnd;
  }
  long pos = options & soEntireScope ? (backwards ? scopeTo : scopeFrom) : (backwards ? selStart : selEnd);
  pos = std::clamp(pos, scopeFrom, scopeTo);

  send(editor, Sci::SCI_SETSEARCHFLAGS,
       ((options & soMatchCase) ? Sci::SCFIND_MATCHCASE : 0) | ((options & soWholeWord) ? Sci::SCFIND_WHOLEWORD : 0));
  if (replacing) editor.beginUndoAction();
  int found = 0;
  bool all = false;
  for (;;) {
    // A target running backwards makes Scintilla search backwards.
    send(editor, Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(pos), backwards ? scopeFrom : scopeTo);
    const long match = editor.SendScintilla(Sci::SCI_SEARCHINTARGET, static_cast<unsigned long>(needle.size()),
                                            needle.constData());
    if (match < 0) break;
    const long matchEnd = send(editor, Sci::SCI_GETTARGETEND);
    if (matchEnd <= match) break;
    ++found;
    selectMatch(editor, match, matchEnd, backwards);
    if (!replacing) break;

    ReplaceAction action = ReplaceAction::Replace;
    if ((options & soPrompt) && !all && prompt) {
      int line = 0, column = 0;
      editor.lineIndexFromPosition(static_cast<int>(match), &line, &column);
      action = prompt(editor.text(static_cast<int>(match), static_cast<int>(matchEnd)), replacement, line, column);
    }
    if (action == ReplaceAction::Cancel) break;
    if (action == ReplaceAction::Skip) {
      pos = backwards ? match : matchEnd;
      continue;
    }
    if (action == ReplaceAction::ReplaceAll) all = true;
    send(editor, Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(match), matchEnd);
    editor.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(with.size()), with.constData());
    const long replacedEnd = match + with.size();
    scopeTo += replacedEnd - matchEnd;
    pos = backwards ? match : replacedEnd;
    selectMatch(editor, match, replacedEnd, backwards);
    if (!(options & soReplaceAll)) break;
  }
  if (replacing) editor.endUndoAction();
  return found;
}

QPoint confirmPosition(QPoint match, int lineHeight, const QRect& client, QSize dialog) {
  const int L = client.left(), T = client.top();
  const int R = L + client.width(), B = T + client.height();
  int left = match.x();
  if (dialog.width() >= R - L)
    left = L - (dialog.width() - (R - L)) / 2;
  else if (left + dialog.width() > R)
    left = R - dialog.width();
  const int top = match.y() + lineHeight > T + (B - T) * 2 / 3 ? match.y() - dialog.height() - 4
                                                                 : match.y() + lineHeight + 4;
  return {left, top};
}

// --- commands -------------------------------------------------------------------

EditorSearch::EditorSearch(QsciScintilla* editor, QWidget* form, bool* continueFromCaret)
    : Editor_(editor), Form_(form ? form : editor), ContinueFromCaret_(continueFromCaret ? continueFromCaret : &OwnFlag_) {}

EditorSearch::~EditorSearch() { delete Confirm_.data(); }

bool EditorSearch::hasSearchText() { return !searchState().SearchText.isEmpty(); }

QString EditorSearch::suggestion() const {
  int lineFrom = -1, indexFrom = -1, lineTo = -1, indexTo = -1;
  Editor_->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
  if (Editor_->hasSelectedText() && lineFrom == lineTo) return Editor_->selectedText();
  const long caret = send(*Editor_, Sci::SCI_GETCURRENTPOS);
  const long start = send(*Editor_, Sci::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(caret), 1);
  const long end = send(*Editor_, Sci::SCI_WORDENDPOSITION, static_cast<unsigned long>(caret), 1);
  return start < end ? Editor_->text(static_cast<int>(start), static_cast<int>(end)) : QString();
}

bool EditorSearch::showSearchDialog(bool replace) {
  SearchState& state = searchState();
  std::unique_ptr<TTextSearchDialog> dialog;
  TTextReplaceDialog* replaceDialog = nullptr;
  if (replace)
    dialog.reset(replaceDialog = new TTextReplaceDialog(Form_));
  else
    dialog = std::make_unique<TTextSearchDialog>(Form_);
  dialog->setSearchBackwards(state.SearchBackwards);
  dialog->setSearchCaseSensitive(state.SearchCaseSensitive);
  dialog->setSearchFromCaret(state.SearchFromCaret);
  dialog->setSearchSelectedOnly(state.SearchSelectedOnly);
  dialog->setSearchText(state.SearchText);
  dialog->setSearchText(suggestion());
  dialog->setSearchHistory(state.SearchHistory);
  if (replaceDialog) {
    replaceDialog->setReplaceText(state.ReplaceText);
    replaceDialog->setReplaceHistory(state.ReplaceHistory);
  }
  dialog->setSearchWholeWords(state.SearchWholeWords);

  if (Prompter::current().exec(*dialog) != QDialog::Accepted) return false;
  dialog->commitHistories();
  state.SearchBackwards = dialog->searchBackwards();
  state.SearchCaseSensitive = dialog->searchCaseSensitive();
  state.SearchFromCaret = dialog->searchFromCaret();
  state.SearchSelectedOnly = dialog->searchSelectedOnly();
  state.SearchWholeWords = dialog->searchWholeWords();
  state.SearchText = dialog->searchText();
  state.SearchHistory = dialog->searchHistory();
  if (replaceDialog) {
    state.ReplaceText = replaceDialog->replaceText();
    state.ReplaceHistory = replaceDialog->replaceHistory();
  }
  *ContinueFromCaret_ = state.SearchFromCaret;
  if (!state.SearchText.isEmpty()) {
    doSearch(replace, state.SearchBackwards);
    *ContinueFromCaret_ = true;
  }
  return true;
}

int EditorSearch::doSearch(bool replace, bool backwards) {
  const SearchState& state = searchState();
  unsigned options = 0;
  if (replace) options |= soReplace | soReplaceAll | soPrompt;
  if (backwards) options |= soBackwards;
  if (state.SearchCaseSensitive) options |= soMatchCase;
  if (!*ContinueFromCaret_) options |= soEntireScope;
  if (state.SearchSelectedOnly) options |= soSelectedOnly;
  if (state.SearchWholeWords) options |= soWholeWord;

  const int found = searchReplace(*Editor_, state.SearchText, state.ReplaceText, options,
                                  [this](const QString& text, const QString& with, int line, int column) {
                                    return confirm(text, with, line, column);
                                  });
  if (found == 0) {
    Prompter::current().beep(Prompter::Icon::Information);
    const long at = send(*Editor_, backwards ? Sci::SCI_GETSELECTIONSTART : Sci::SCI_GETSELECTIONEND);
    send(*Editor_, Sci::SCI_SETSEL, static_cast<unsigned long>(at), at);
  }
  delete Confirm_.data();
  return found;
}

ReplaceAction EditorSearch::confirm(const QString& found, const QString& replacement, int line, int column) {
  if (found == replacement) return ReplaceAction::Skip;
  const long pos = Editor_->positionFromLineIndex(line, column);
  QWidget* viewport = Editor_->viewport();
  const QPoint match = viewport->mapToGlobal(
      QPoint(static_cast<int>(send(*Editor_, Sci::SCI_POINTXFROMPOSITION, 0, pos)),
             static_cast<int>(send(*Editor_, Sci::SCI_POINTYFROMPOSITION, 0, pos))));
  const int lineHeight = static_cast<int>(send(*Editor_, Sci::SCI_TEXTHEIGHT, static_cast<unsigned long>(line)));
  const QRect client(Form_->mapToGlobal(QPoint(0, 0)), Form_->size());
  if (!Confirm_) Confirm_ = new TConfirmReplaceDialog(Form_);
  Confirm_->setFoundText(found);
  Confirm_->move(confirmPosition(match, lineHeight, client, Confirm_->frameGeometry().size()));
  switch (Prompter::current().exec(*Confirm_)) {
    case TConfirmReplaceDialog::Yes: return ReplaceAction::Replace;
    case TConfirmReplaceDialog::No: return ReplaceAction::Skip;
    case TConfirmReplaceDialog::YesToAll: return ReplaceAction::ReplaceAll;
    default: return ReplaceAction::Cancel;
  }
}

}  // namespace tarvik
