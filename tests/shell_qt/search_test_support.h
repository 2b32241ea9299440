// Drives the search dialogs the way a user does: types into the drop-downs,
// ticks boxes and presses buttons, from inside the scripted prompter.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <ostream>
#include <optional>

#include "shell/qt/Search.h"
#include "shell/qt/SearchDialogs.h"
#include "support/ScriptedPrompter.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tarvik::testing {

// What to enter in a search or replace dialog. The flags are the wanted final states, not clicks:
// a false one unticks a box that came up ticked.
struct DialogInput {
  QString search = {};
  // Left empty, the proposed replacement stays as it is. Setting it for a dialog without that
  // drop-down would make typeInto use a null pointer.
  std::optional<QString> replace = std::nullopt;  // only for the replace dialog
  bool caseSensitive = false;
  bool wholeWords = false;
  bool fromCaret = false;
  bool selectedOnly = false;
  bool backwards = false;
  // The fields are still filled in before Cancel is pressed.
  bool cancel = false;
};

/// What the dialog showed when it came up.
struct DialogSeen {
  QString caption, search, replace;
  QStringList searchHistory, replaceHistory;
};

// Sends real key events, so the box reacts as it does to a user. Delete clears the old text first,
// which means an empty text leaves the box empty.
inline void typeInto(QComboBox* box, const QString& text) {
  box->lineEdit()->selectAll();
  QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
  QTest::keyClicks(box->lineEdit(), text);
}

// Returns a reply to be run later. The input is copied into it, but seen is kept as a pointer and
// has to outlive the call.
inline std::function<int(QDialog&)> fillSearchDialog(DialogInput in, DialogSeen* seen = nullptr) {
  return [in, seen](QDialog& dialog) {
    // Showing the dialog lays out its widgets, so the heights used for the click points below are
    // real.
    dialog.show();
    auto* search = dialog.findChild<QComboBox*>("cbSearchText");
    auto* replace = dialog.findChild<QComboBox*>("cbReplaceText");
    if (seen) {
      seen->caption = dialog.windowTitle();
      seen->search = search->currentText();
      seen->replace = replace ? replace->currentText() : QString();
      // A test may pass the same DialogSeen to several dialogs, so the lists are emptied first.
      seen->searchHistory.clear();
      for (int i = 0; i < search->count(); ++i) seen->searchHistory << search->itemText(i);
      seen->replaceHistory.clear();
      for (int i = 0; replace && i < replace->count(); ++i) seen->replaceHistory << replace->itemText(i);
    }
    typeInto(search, in.search);
    if (in.replace) typeInto(replace, *in.replace);
    auto tick = [&](const char* name, bool on) {
      auto* box = dialog.findChild<QCheckBox*>(name);
      // A click toggles, so it is sent only when the state differs. It aims near the left edge, at
      // the indicator, as the middle of a wide box may lie beyond its label.
      if (box->isChecked() != on) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    };
    tick("cbSearchCaseSensitive", in.caseSensitive);
    tick("cbSearchWholeWords", in.wholeWords);
    tick("cbSearchFromCursor", in.fromCaret);
    tick("cbSearchSelectedOnly", in.selectedOnly);
    auto* direction = dialog.findChild<QRadioButton*>(in.backwards ? "rbBackward" : "rbForward");
    QTest::mouseClick(direction, Qt::LeftButton, {}, QPoint(4, direction->height() / 2));
    QTest::mouseClick(dialog.findChild<QPushButton*>(in.cancel ? "btnCancel" : "btnOK"), Qt::LeftButton);
    return dialog.result();
  };
}

/// What one replace confirmation showed.
struct ConfirmSeen {
  QString caption, question;
  QRect geometry;
};

/// Presses one of "btnReplace" (Yes), "btnSkip" (No), "btnCancel", "btnReplaceAll".
inline std::function<int(QDialog&)> pressConfirm(const char* button, std::vector<ConfirmSeen>* seen = nullptr) {
  // Everything is recorded before the click, because the click ends the dialog.
  return [button, seen](QDialog& dialog) {
    if (seen)
      seen->push_back({dialog.windowTitle(), dialog.findChild<QLabel*>("lblConfirmation")->text(),
                       dialog.frameGeometry()});
    QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
    return dialog.result();
  };
}

/// A document form holding one editor, shown, with the search state reset.
struct SearchFixture {
  // The order of the members matters: form and editor must exist before search is built from them.
  // On destruction search goes first, then form deletes the editor, which it owns through its
  // layout.
  ScriptedPrompter prompter;
  QWidget form;
  QsciScintilla* editor;
  EditorSearch search;

  explicit SearchFixture(const QString& text) : editor(new QsciScintilla), search(editor, &form) {
    // The search state is shared by the whole process. It is reset here and in the destructor, so
    // histories and options do not leak from one test into the next.
    searchState() = {};
    auto* layout = new QVBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor);
    // ConfirmationAppearsBelowOrAboveTheMatchedLine depends on this height for its two scroll
    // positions.
    form.resize(640, 420);
    form.move(100, 80);
    form.show();
    editor->setText(text);
    editor->setCursorPosition(0, 0);
  }
  ~SearchFixture() { searchState() = {}; }

  /// The selection as "line:index-line:index", start first; "" without one.
  QString selection() const {
    int lf, i0, lt, i1;
    editor->getSelection(&lf, &i0, &lt, &i1);
    // QScintilla sets all four values to -1 when nothing is selected.
    if (lf < 0) return {};
    return QStringLiteral("%1:%2-%3:%4").arg(lf).arg(i0).arg(lt).arg(i1);
  }
  QString caret() const {
    int line, index;
    editor->getCursorPosition(&line, &index);
    return QStringLiteral("%1:%2").arg(line).arg(index);
  }
  // Counts the prompter's calls of one kind, such as "dialog" or "beep", since the fixture was
  // created. Several runs in one fixture add up.
  int count(const QString& kind) const {
    int n = 0;
    for (const auto& call : prompter.calls) n += call.kind == kind;
    return n;
  }
};

}  // namespace tarvik::testing
