// Find, Find Next and Find Previous through the search dialog, with the
// shared options, the histories and what a failed search leaves.
#include <gtest/gtest.h>

#include "shell_qt/search_test_support.h"

namespace tarvik {
namespace {

using testing::DialogInput;
using testing::DialogSeen;
using testing::fillSearchDialog;
using testing::SearchFixture;

// The tests address this text by line:index, so any edit shifts their expectations. Ignoring case,
// "count" is at 0:9, 1:9, 1:17 and 2:14; "loop" is at 2:0 and 3:5.
const QString kText = QStringLiteral(
    "load s0, count\n"      // line 0
    "LOAD s1, Count ; count the loads\n"
    "loop: ADD s0, count\n"
    "JUMP loop\n");

TEST(SearchFind, DialogProposesTheSelectionOnOneLineOrTheWordAtTheCaret) {
  struct Row {
    const char* what;
    int lineFrom, indexFrom, lineTo, indexTo;  // selection; lineFrom < 0: caret at (lineTo, indexTo)
    QString proposed;
  };
  // A selection over two lines isn't proposed; its end at 1:2 acts as the caret and gives LOAD. A
  // caret touching the end of a word still counts, as at 3:4, but 0:8 touches no word and proposes
  // nothing.
  const std::vector<Row> rows = {
      {"selection within a line", 1, 9, 1, 14, "Count"},
      {"selection of part of a word", 1, 10, 1, 12, "ou"},
      {"selection over two lines: word at the caret", 0, 9, 1, 2, "LOAD"},
      {"caret inside a word", -1, 0, 2, 2, "loop"},
      {"caret right after a word", -1, 0, 3, 4, "JUMP"},
      {"caret between a comma and a blank", -1, 0, 0, 8, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SearchFixture f(kText);
    // A search text from before makes two things visible: the proposal must not fall back to it
    // when there is no word, and the cancelled "x" must not replace it.
    searchState().SearchText = "earlier";
    if (row.lineFrom >= 0)
      f.editor->setSelection(row.lineFrom, row.indexFrom, row.lineTo, row.indexTo);
    else
      f.editor->setCursorPosition(row.lineTo, row.indexTo);
    DialogSeen seen;
    f.prompter.dialogReplies.push_back(fillSearchDialog({.search = "x", .cancel = true}, &seen));
    EXPECT_FALSE(f.search.showSearchDialog(false));
    EXPECT_EQ(seen.caption, "  Search Text");
    EXPECT_EQ(seen.search, row.proposed);
    EXPECT_EQ(searchState().SearchText, "earlier") << "Cancel keeps the state";
  }
}

TEST(SearchFind, DialogSearchCoversTheTextThenNextAndPreviousContinueFromTheCaret) {
  SearchFixture f(kText);
  f.editor->setCursorPosition(3, 9);  // the end: the dialog's search still starts at the top
  f.prompter.dialogReplies.push_back(fillSearchDialog({.search = "count"}));
  ASSERT_TRUE(f.search.showSearchDialog(false));
  EXPECT_EQ(f.selection(), "0:9-0:14");
  // A dialog search that finds something sets this flag, and the Find Next and Find Previous calls
  // below depend on it to move on from the current match.
  EXPECT_TRUE(f.search.continueFromCaret());

  f.search.findNext();
  EXPECT_EQ(f.selection(), "1:9-1:14") << "case ignored: Count";
  f.search.findNext();
  EXPECT_EQ(f.selection(), "1:17-1:22");
  // The match already selected at 1:17 must be skipped, so the step back lands on 1:9.
  f.search.findPrev();
  EXPECT_EQ(f.selection(), "1:9-1:14");
  EXPECT_EQ(f.caret(), "1:9") << "backwards the caret is at the match's start";
  f.search.findPrev();
  EXPECT_EQ(f.selection(), "0:9-0:14");
  EXPECT_EQ(f.count("beep"), 0);

  // Past the first match backwards: a beep, the selection collapses to its start.
  f.search.findPrev();
  EXPECT_EQ(f.count("beep"), 1);
  EXPECT_EQ(f.selection(), "");
  EXPECT_EQ(f.caret(), "0:9");

  // Forward past the last match: collapses to the former selection's end.
  f.editor->setSelection(2, 14, 2, 19);
  f.search.findNext();
  // Beeps add up over the test: one from the failed step backwards and one from this failed step
  // forwards.
  EXPECT_EQ(f.count("beep"), 2);
  EXPECT_EQ(f.selection(), "");
  EXPECT_EQ(f.caret(), "2:19");
  EXPECT_EQ(f.prompter.calls.back().text, "information");
}

TEST(SearchFind, FindNextInADocumentNotYetSearchedCoversTheWholeText) {
  SearchFixture f(kText);
  searchState().SearchText = "loop";  // entered in another document
  f.editor->setCursorPosition(3, 9);
  // No dialog has run for this document, so the search ignores the caret and starts at the top.
  // From the caret at 3:9 there would be no match ahead.
  f.search.findNext();
  EXPECT_EQ(f.selection(), "2:0-2:4");
  f.search.findNext();
  EXPECT_EQ(f.selection(), "2:0-2:4") << "still whole-text scope: the same first match";
}

TEST(SearchFind, TheDocumentCanKeepTheContinueFlagForShortLivedSearches) {
  SearchFixture f(kText);
  bool continueFromCaret = false;  // as a document form keeps it
  f.prompter.dialogReplies.push_back(fillSearchDialog({.search = "count"}));
  // The search object lives only for this statement. What the next one needs to know survives in
  // the caller's bool, which must therefore outlive each of them.
  EXPECT_TRUE(EditorSearch(f.editor, &f.form, &continueFromCaret).showSearchDialog(false));
  EXPECT_TRUE(continueFromCaret);
  EditorSearch(f.editor, &f.form, &continueFromCaret).findNext();
  EXPECT_EQ(f.selection(), "1:9-1:14") << "continued from the caret";
  // Clearing the flag by hand sends the next search back to the top, to 0:9, although 1:9 is
  // selected.
  continueFromCaret = false;
  EditorSearch(f.editor, &f.form, &continueFromCaret).findNext();
  EXPECT_EQ(f.selection(), "0:9-0:14") << "whole text again";
}

TEST(SearchFind, OptionsOfTheDialogNarrowTheSearch) {
  struct Row {
    const char* what;
    DialogInput input;
    int caretLine, caretIndex;  // or a selection when selLine >= 0
    int selFromLine, selFromIndex, selToLine, selToIndex;
    QString selected;  // "" = nothing found
  };
  // From 1:20 the only "load" ahead is the start of "loads" at 1:27, so whole words finds nothing
  // and the plain search selects 1:27-1:31. Backwards without fromCaret the caret at 0:0 is
  // ignored and the last match, 2:14, is taken. The selection from 1:0 leaves out the match at
  // 0:9.
  const std::vector<Row> rows = {
      {"case sensitive", {.search = "Count", .caseSensitive = true}, 0, 0, -1, 0, 0, 0, "1:9-1:14"},
      {"whole words skips loads", {.search = "load", .caseSensitive = true, .wholeWords = true, .fromCaret = true}, 1, 20, -1, 0, 0, 0,
       ""},
      {"plain finds loads", {.search = "load", .caseSensitive = true, .fromCaret = true}, 1, 20, -1, 0, 0, 0,
       "1:27-1:31"},
      {"from caret", {.search = "count", .fromCaret = true}, 1, 15, -1, 0, 0, 0, "1:17-1:22"},
      {"backward from caret", {.search = "s0", .fromCaret = true, .backwards = true}, 2, 19, -1, 0, 0, 0,
       "2:10-2:12"},
      {"backward over the whole text starts at its end",
       {.search = "count", .backwards = true}, 0, 0, -1, 0, 0, 0, "2:14-2:19"},
      {"selected only", {.search = "count", .selectedOnly = true}, 0, 0, 1, 0, 2, 30, "1:9-1:14"},
      {"selected only, nothing inside", {.search = "JUMP", .selectedOnly = true}, 0, 0, 0, 0, 1, 5, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SearchFixture f(kText);
    if (row.selFromLine >= 0)
      f.editor->setSelection(row.selFromLine, row.selFromIndex, row.selToLine, row.selToIndex);
    else
      f.editor->setCursorPosition(row.caretLine, row.caretIndex);
    f.prompter.dialogReplies.push_back(fillSearchDialog(row.input));
    // The result tells that the dialog was accepted, not that something was found: rows with an
    // empty selection expect true as well.
    ASSERT_TRUE(f.search.showSearchDialog(false));
    EXPECT_EQ(f.selection(), row.selected);
    EXPECT_EQ(f.count("beep"), row.selected.isEmpty() ? 1 : 0);
    // The chosen options must reach the shared state even when the search fails.
    const SearchState& s = searchState();
    EXPECT_EQ(s.SearchCaseSensitive, row.input.caseSensitive);
    EXPECT_EQ(s.SearchWholeWords, row.input.wholeWords);
    EXPECT_EQ(s.SearchFromCaret, row.input.fromCaret);
    EXPECT_EQ(s.SearchSelectedOnly, row.input.selectedOnly);
    EXPECT_EQ(s.SearchBackwards, row.input.backwards);
  }
}

TEST(SearchFind, TheNextDialogShowsTheOptionsAndHistoryOfTheLastOne) {
  SearchFixture f(kText);
  f.prompter.dialogReplies.push_back(fillSearchDialog({.search = "loop", .wholeWords = true, .backwards = true}));
  ASSERT_TRUE(f.search.showSearchDialog(false));
  // The second dialog is only inspected and then rejected; whatever it shows must come from the
  // state the first one left.
  f.prompter.dialogReplies.push_back([](QDialog& dialog) {
    auto* d = dynamic_cast<TTextSearchDialog*>(&dialog);
    EXPECT_NE(d, nullptr);
    if (!d) return int(QDialog::Rejected);
    EXPECT_TRUE(d->searchWholeWords());
    EXPECT_TRUE(d->searchBackwards());
    EXPECT_FALSE(d->searchCaseSensitive());
    EXPECT_EQ(d->searchHistory(), QStringList{"loop"});
    return int(QDialog::Rejected);
  });
  f.search.showSearchDialog(false);
}

TEST(SearchFind, HistoryMovesARepeatedTextToTheTopAndKeepsTen) {
  SearchFixture f(kText);
  // Queues one reply and opens one dialog, so replies and dialogs stay in step.
  auto search = [&](const QString& text) {
    f.prompter.dialogReplies.push_back(fillSearchDialog({.search = text}));
    f.search.showSearchDialog(false);
  };
  // Eleven texts are one more than the history holds, so t1 is dropped and t11 to t2 remain,
  // newest first. They are kept although none is found in the document.
  for (int i = 1; i <= 11; ++i) search(QStringLiteral("t%1").arg(i));
  QStringList expected;
  for (int i = 11; i >= 2; --i) expected << QStringLiteral("t%1").arg(i);
  EXPECT_EQ(searchState().SearchHistory, expected) << "the oldest falls out";

  search("T5");  // equal to t5 ignoring case: moves up, in the new spelling
  expected.removeAll("t5");
  expected.prepend("T5");
  EXPECT_EQ(searchState().SearchHistory, expected);

  // The failed searches above have already beeped, so the count is compared with this value and
  // not with zero.
  const int beeps = f.count("beep");  // none of the texts is in the document
  f.prompter.dialogReplies.push_back(fillSearchDialog({.search = ""}));
  f.search.showSearchDialog(false);
  EXPECT_EQ(searchState().SearchHistory, expected) << "an empty text is not kept";
  EXPECT_EQ(f.count("beep"), beeps) << "an empty text searches nothing";
}

TEST(SearchFind, AddToHistory) {
  struct Row {
    QStringList before;
    QString text;
    QStringList after;
  };
  // "C" replaces "c" and moves to the front, so the list stays at three entries. Adding "x" to ten
  // entries drops the last one, "9". An empty text changes nothing.
  const std::vector<Row> rows = {
      {{}, "a", {"a"}},
      {{"a", "b"}, "", {"a", "b"}},
      {{"a", "b", "c"}, "C", {"C", "a", "b"}},
      {{"a", "b"}, "a", {"a", "b"}},
      {{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, "x", {"x", "0", "1", "2", "3", "4", "5", "6", "7", "8"}},
  };
  for (const Row& row : rows) {
    // addToHistory changes the list in place, so it works on a copy of the constant row.
    QStringList history = row.before;
    addToHistory(history, row.text);
    EXPECT_EQ(history, row.after) << row.text.toStdString();
  }
}

TEST(SearchFind, Screenshot) {
  SearchFixture f(kText);
  searchState().SearchHistory = {"count", "loop"};
  // The dialog is shown before it is grabbed, and then rejected so that no search follows. The
  // replace dialog below is handled the same way with a reply of its own.
  f.prompter.dialogReplies.push_back([](QDialog& dialog) {
    dialog.show();
    EXPECT_TRUE(dialog.grab().save(QStringLiteral(TARVIK_BINARY_DIR "/search_dialog.png")));
    return int(QDialog::Rejected);
  });
  f.search.find();
  f.prompter.dialogReplies.push_back([](QDialog& dialog) {
    dialog.show();
    EXPECT_TRUE(dialog.grab().save(QStringLiteral(TARVIK_BINARY_DIR "/replace_dialog.png")));
    return int(QDialog::Rejected);
  });
  f.search.replace();
}

}  // namespace
}  // namespace tarvik
