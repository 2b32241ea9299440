// Replace through the replace dialog with a confirmation per match: the
// answers, identical replacements, undo, histories and where the
// confirmation appears.
#include <QAccessible>
#include <gtest/gtest.h>

#include "shell_qt/search_test_support.h"

namespace tarvik {
namespace {

using testing::ConfirmSeen;
using testing::DialogSeen;
using testing::fillSearchDialog;
using testing::pressConfirm;
using testing::SearchFixture;

const QString kText = QStringLiteral(
    "LOAD s0, 1\n"
    "load s1, 2\n"
    "LOAD s2, 3\n"
    "LOAD s3, 4\n");

// Each row queues one reply for the replace dialog and then one per expected confirmation. The row
// passes only if the run asks exactly that often and leaves the given text.
TEST(SearchReplace, EachMatchIsConfirmedYesNoOrYesToAll) {
  struct Row {
    const char* what;
    std::vector<const char*> buttons;
    QString result;
  };
  const std::vector<Row> rows = {
      {"yes, no, yes to all", {"btnReplace", "btnSkip", "btnReplaceAll"},
       "FETCH s0, 1\nload s1, 2\nFETCH s2, 3\nFETCH s3, 4\n"},
      {"yes to all at the first", {"btnReplaceAll"}, "FETCH s0, 1\nFETCH s1, 2\nFETCH s2, 3\nFETCH s3, 4\n"},
      {"no to each", {"btnSkip", "btnSkip", "btnSkip", "btnSkip"}, kText},
      {"cancel stops", {"btnReplace", "btnCancel"}, "FETCH s0, 1\nload s1, 2\nLOAD s2, 3\nLOAD s3, 4\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SearchFixture f(kText);
    f.editor->setCursorPosition(3, 4);
    DialogSeen seen;
    f.prompter.dialogReplies.push_back(fillSearchDialog({.search = "load", .replace = "FETCH"}, &seen));
    std::vector<ConfirmSeen> confirms;
    for (const char* button : row.buttons) f.prompter.dialogReplies.push_back(pressConfirm(button, &confirms));
    ASSERT_TRUE(f.search.showSearchDialog(true));
    EXPECT_EQ(seen.caption, "  Replace text");
    // A reply left in the queue means the run ended before asking for it.
    EXPECT_TRUE(f.prompter.dialogReplies.empty()) << "fewer prompts than expected";
    EXPECT_EQ(f.editor->text(), row.result);
    // This has to stop the test on a mismatch, because confirms[0] is read next.
    ASSERT_EQ(confirms.size(), row.buttons.size());
    EXPECT_EQ(confirms[0].caption, "  Confirm replace");
    // The question quotes the text as it stands in the document, not as typed: the search was for
    // "load", the first match is "LOAD".
    EXPECT_EQ(confirms[0].question, "Replace this occurence of \"LOAD\"?");
    // The row with Yes to all at the first match has a single confirmation, so there is no second
    // one to look at.
    if (confirms.size() > 1) {
      EXPECT_EQ(confirms[1].question, "Replace this occurence of \"load\"?");
    }
    EXPECT_EQ(f.count("beep"), 0);

    // After "no to each" there is nothing to undo, and the text equals kText already.
    f.editor->undo();  // the whole run is one step
    EXPECT_EQ(f.editor->text(), kText);
  }
}

TEST(SearchReplace, IdenticalReplacementAsksNothing) {
  SearchFixture f(kText);
  f.prompter.dialogReplies.push_back(
      fillSearchDialog({.search = "LOAD", .replace = "LOAD", .caseSensitive = true}));
  ASSERT_TRUE(f.search.showSearchDialog(true));
  EXPECT_EQ(f.count("dialog"), 1) << "only the replace dialog";
  // A beep would mean that nothing was found, as in NothingToReplaceBeepsAndAsksNothing. Here the
  // three matches exist and are passed over silently.
  EXPECT_EQ(f.count("beep"), 0) << "matches were found";
  EXPECT_EQ(f.editor->text(), kText);
  // Writing the same text back would leave an undo step even though the text looks unchanged.
  EXPECT_FALSE(f.editor->isUndoAvailable());

  // Equal ignoring case is not identical: "load" is asked about.
  SearchFixture g(kText);
  g.prompter.dialogReplies.push_back(fillSearchDialog({.search = "load", .replace = "LOAD"}));
  g.prompter.dialogReplies.push_back(pressConfirm("btnReplace"));
  ASSERT_TRUE(g.search.showSearchDialog(true));
  EXPECT_EQ(g.count("dialog"), 2);
  EXPECT_EQ(g.editor->text(), QString(kText).replace("load", "LOAD"));
}

// Two hazards of a growing replacement are covered. The search has to go on behind the inserted
// text, or it would find the "ab" inside "xabx" again and again, and the end of the selection has
// to move along with the text.
TEST(SearchReplace, ReplacementsThatContainTheSearchTextEndAndStayInTheSelection) {
  SearchFixture f("ab ab ab\nab\n");
  f.editor->setSelection(0, 0, 0, 8);
  f.prompter.dialogReplies.push_back(
      fillSearchDialog({.search = "ab", .replace = "xabx", .selectedOnly = true}));
  f.prompter.dialogReplies.push_back(pressConfirm("btnReplaceAll"));
  ASSERT_TRUE(f.search.showSearchDialog(true));
  EXPECT_EQ(f.editor->text(), "xabx xabx xabx\nab\n");
}

TEST(SearchReplace, BackwardsReplacesFromTheEnd) {
  SearchFixture f(kText);
  f.prompter.dialogReplies.push_back(fillSearchDialog({.search = "load", .replace = "X", .backwards = true}));
  f.prompter.dialogReplies.push_back(pressConfirm("btnReplace"));
  f.prompter.dialogReplies.push_back(pressConfirm("btnCancel"));
  ASSERT_TRUE(f.search.showSearchDialog(true));
  EXPECT_EQ(f.editor->text(), "LOAD s0, 1\nload s1, 2\nLOAD s2, 3\nX s3, 4\n");
}

TEST(SearchReplace, NothingToReplaceBeepsAndAsksNothing) {
  SearchFixture f(kText);
  f.editor->setSelection(1, 0, 1, 4);
  f.prompter.dialogReplies.push_back(fillSearchDialog({.search = "STORE", .replace = "FETCH"}));
  // The result is true even though nothing was found.
  ASSERT_TRUE(f.search.showSearchDialog(true));
  EXPECT_EQ(f.count("dialog"), 1);
  EXPECT_EQ(f.count("beep"), 1);
  EXPECT_FALSE(f.editor->hasSelectedText());
  EXPECT_EQ(f.editor->text(), kText);
}

// Each search text occurs once in kText, hence one confirmation per run. It is always answered
// with No, which shows that a text enters its history without any replacement being made.
TEST(SearchReplace, HistoriesOfBothTextsAndTheNextDialog) {
  SearchFixture f(kText);
  f.prompter.dialogReplies.push_back(fillSearchDialog({.search = "s0", .replace = "s9"}));
  f.prompter.dialogReplies.push_back(pressConfirm("btnSkip"));
  f.search.showSearchDialog(true);
  f.prompter.dialogReplies.push_back(fillSearchDialog({.search = "s1", .replace = "s8"}));
  f.prompter.dialogReplies.push_back(pressConfirm("btnSkip"));
  f.search.showSearchDialog(true);
  f.prompter.dialogReplies.push_back(fillSearchDialog({.search = "S0", .replace = "s9"}));
  f.prompter.dialogReplies.push_back(pressConfirm("btnSkip"));
  f.search.showSearchDialog(true);
  // The newest entry comes first. The third run's "S0" takes the place of "s0", since entries
  // differing only in case count as one, and moves ahead of "s1". In the same way "s9" returns to
  // the front of the replace texts instead of appearing twice.
  EXPECT_EQ(searchState().SearchHistory, (QStringList{"S0", "s1"}));
  EXPECT_EQ(searchState().ReplaceHistory, (QStringList{"s9", "s8"}));

  DialogSeen seen;
  f.editor->setCursorPosition(0, 0);
  // This dialog is cancelled after "x" was typed. The Find dialog below shows that the "x" did not
  // get into the history.
  f.prompter.dialogReplies.push_back(fillSearchDialog({.search = "x", .cancel = true}, &seen));
  f.search.showSearchDialog(true);
  EXPECT_EQ(seen.search, "LOAD") << "the word at the caret";
  EXPECT_EQ(seen.replace, "s9");
  EXPECT_EQ(seen.searchHistory, (QStringList{"S0", "s1"}));
  EXPECT_EQ(seen.replaceHistory, (QStringList{"s9", "s8"}));

  // Find shares the search history.
  f.prompter.dialogReplies.push_back(fillSearchDialog({.search = "x", .cancel = true}, &seen));
  f.search.find();
  EXPECT_EQ(seen.searchHistory, (QStringList{"S0", "s1"}));
}

// Source text is shown as it is, even where it looks like markup (a comment
// such as "; <b> is the bus"): what the label reads out is what it shows.
TEST(SearchReplace, TheConfirmationShowsTheFoundTextLiterally) {
  // The samples are a tag pair, an entity and a lone tag, each of which would look different or
  // vanish if rendered as rich text.
  for (const QString& found : {QStringLiteral("<b>bus</b>"), QStringLiteral("a &lt; b"), QStringLiteral("<br>")}) {
    SCOPED_TRACE(found.toStdString());
    TConfirmReplaceDialog dialog;
    dialog.setFoundText(found);
    auto* label = dialog.findChild<QLabel*>("lblConfirmation");
    ASSERT_NE(label, nullptr);
    // QLabel::text() gives back the string that was set, whether or not it is rendered as markup.
    // The accessible name is used to learn what the reader gets.
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(QAccessible::Name), "Replace this occurence of \"" + found + "\"?");
  }
}

TEST(SearchReplace, ConfirmationPlacement) {
  // The edges are left plus width and top plus height. QRect::right() and bottom() would give 499.
  const QRect client(100, 200, 400, 300);  // L 100, T 200, R 500, B 500; lower third from 400
  struct Row {
    const char* what;
    QPoint match;
    QSize dialog;
    QPoint expected;
  };
  // With a line height of 16, a match at 384 ends at 400 and still counts as above the lower
  // third, while 385 ends at 401 and sends the box up to 301. At the right edge, 420 + 200 passes
  // 500, so left becomes 500 - 200 = 300. A width of 500 gives 100 + (400 - 500) / 2 = 50, outside
  // the form on both sides.
  const std::vector<Row> rows = {
      {"below the line, at the match", {150, 250}, {200, 80}, {150, 250 + 16 + 4}},
      {"line bottom just above the lower third", {150, 384}, {200, 80}, {150, 384 + 16 + 4}},
      {"line bottom in the lower third: above", {150, 385}, {200, 80}, {150, 385 - 80 - 4}},
      {"kept inside the right edge", {420, 250}, {200, 80}, {300, 270}},
      {"as wide as the form: centred", {420, 250}, {400, 80}, {100, 270}},
      {"wider than the form: centred", {420, 250}, {500, 80}, {50, 270}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(confirmPosition(row.match, 16, client, row.dialog), row.expected) << row.what;
}

// Checks the same rule as ConfirmationPlacement, but with a real editor, whose scroll position and
// line height decide the side.
TEST(SearchReplace, ConfirmationAppearsBelowOrAboveTheMatchedLine) {
  QString text;
  for (int i = 0; i < 200; ++i) text += i == 100 ? QStringLiteral("target\n") : QStringLiteral("line %1\n").arg(i);
  SearchFixture f(text);
  f.editor->setFirstVisibleLine(0);

  struct Row {
    int firstVisible;
    bool above;
  };
  for (Row row : {Row{98, false}, Row{80, true}}) {
    SCOPED_TRACE(row.firstVisible);
    f.editor->setFirstVisibleLine(row.firstVisible);
    f.prompter.dialogReplies.push_back(fillSearchDialog({.search = "target", .replace = "hit", .fromCaret = true}));
    std::vector<ConfirmSeen> confirms;
    QRect lineRect;
    // The reply runs inside showSearchDialog, so the locals it captures by reference are still
    // alive.
    f.prompter.dialogReplies.push_back([&](QDialog& dialog) {
      // The match is selected and in view when the question comes.
      const long pos = f.editor->positionFromLineIndex(100, 0);
      // Scintilla takes the position as the second argument and gives coordinates relative to the
      // viewport. They are mapped to the screen because the dialog's geometry is in screen
      // coordinates.
      const QPoint topLeft = f.editor->viewport()->mapToGlobal(
          QPoint(int(f.editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos)),
                 int(f.editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos))));
      lineRect = QRect(topLeft, QSize(10, int(f.editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 100UL))));
      if (!row.above) {
        dialog.show();
        EXPECT_TRUE(f.form.grab().save(QStringLiteral(TARVIK_BINARY_DIR "/replace_form.png")));
        EXPECT_TRUE(dialog.grab().save(QStringLiteral(TARVIK_BINARY_DIR "/confirm_dialog.png")));
      }
      // Builds the usual reply and calls it at once. Cancel keeps "target" in the text for the
      // second row.
      return pressConfirm("btnCancel", &confirms)(dialog);
    });
    f.editor->setCursorPosition(row.firstVisible, 0);
    ASSERT_TRUE(f.search.showSearchDialog(true));
    ASSERT_EQ(confirms.size(), 1u);
    const QRect& box = confirms[0].geometry;
    const QRect client(f.form.mapToGlobal(QPoint(0, 0)), f.form.size());
    ASSERT_TRUE(client.contains(lineRect.topLeft())) << "match in view";
    EXPECT_EQ(box.left(), lineRect.left());
    const int expectedTop = row.above ? lineRect.top() - 4 - box.height() : lineRect.top() + lineRect.height() + 4;
    EXPECT_EQ(box.top(), expectedTop);
    // Guards the set-up itself: with another font height the line could land in the other part of
    // the form. QRect::bottom() is one less than top plus height, hence the + 1.
    EXPECT_EQ(lineRect.bottom() + 1 > client.top() + client.height() * 2 / 3, row.above);
  }
}

}  // namespace
}  // namespace tarvik
