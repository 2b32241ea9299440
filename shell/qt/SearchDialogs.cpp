// Layout and values of the search dialogs.
#include "shell/qt/SearchDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace tarvik {
namespace {

// CustomizeWindowHint drops the default title bar hints, so the window asks for a title but no
// close button. The user leaves through the dialog's own buttons or Escape.
constexpr Qt::WindowFlags kToolWindow = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// With NoInsert, pressing Enter does not add the typed text to the list; entries change only
// through setItems. The fixed minimum contents length keeps a long earlier entry from widening the
// dialog.
QComboBox* historyBox(const char* name) {
  auto* box = new QComboBox;
  box->setObjectName(QLatin1String(name));
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setMinimumContentsLength(24);
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  return box;
}

// Stops after kSearchHistorySize entries, so a longer list given to setItems shows in full in the
// drop-down but is cut when read back.
QStringList itemsOf(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count() && i < kSearchHistorySize; ++i) items << box->itemText(i);
  return items;
}

// Replacing the list keeps the typed text, which the list does not hold.
void setItems(QComboBox* box, const QStringList& items) {
  // The text must be read first and put back last: clear() empties the edit field, and adding
  // items to an empty box makes the first one current, which would overwrite what the user typed.
  const QString text = box->currentText();
  box->clear();
  box->addItems(items);
  box->setEditText(text);
}

// Rebuilds the whole list with the typed text on top. With the entries "a", "B" and the text "b"
// the list becomes "b", "a". An empty text leaves the entries as they were.
void commitHistory(QComboBox* box) {
  QStringList history;
  for (int i = 0; i < box->count(); ++i) history << box->itemText(i);
  addToHistory(history, box->currentText());
  setItems(box, history);
}

// The size has to be settled before the frame is read, because the centre is computed from it.
// Without a screen the position is left alone.
void centreOnScreen(QWidget* w) {
  w->adjustSize();
  const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = w->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  w->move(frame.topLeft());
}

}  // namespace

// The old entry goes before the new one is prepended, so the latest spelling wins: "Foo", "bar"
// with "foo" gives "foo", "bar". Stopping at the first hit is enough for lists built here, which
// hold no two entries equal ignoring case. A new text on a full list makes 11 entries for a
// moment, then the oldest is dropped.
void addToHistory(QStringList& history, const QString& text) {
  if (text.isEmpty()) return;
  for (qsizetype i = 0; i < history.size(); ++i)
    if (history[i].compare(text, Qt::CaseInsensitive) == 0) {
      history.removeAt(i);
      break;
    }
  history.prepend(text);
  while (history.size() > kSearchHistorySize) history.removeLast();
}

// --- TTextSearchDialog -----------------------------------------------------------

TTextSearchDialog::TTextSearchDialog(QWidget* parent) : TTextSearchDialog(parent, false) {}

// The flag selects the replace row because a virtual call from this constructor would not reach
// TTextReplaceDialog, whose own part does not exist yet. Centring comes last, since it needs the
// finished layout and its size.
TTextSearchDialog::TTextSearchDialog(QWidget* parent, bool withReplace) : QDialog(parent, kToolWindow) {
  build(withReplace);
  setWindowTitle(withReplace ? QStringLiteral("  Replace text") : QStringLiteral("  Search Text"));
  centreOnScreen(this);
}

void TTextSearchDialog::build(bool withReplace) {
  auto* texts = new QGridLayout;
  SearchText_ = historyBox("cbSearchText");
  auto* searchLabel = new QLabel(QStringLiteral("&Search for:"));
  searchLabel->setBuddy(SearchText_);
  texts->addWidget(searchLabel, 0, 0);
  texts->addWidget(SearchText_, 0, 1);
  // ReplaceText_ stays null in the plain search dialog. The accessors that dereference it belong
  // to TTextReplaceDialog, whose constructor passes true.
  if (withReplace) {
    ReplaceText_ = historyBox("cbReplaceText");
    auto* replaceLabel = new QLabel(QStringLiteral("&Replace with:"));
    replaceLabel->setBuddy(ReplaceText_);
    texts->addWidget(replaceLabel, 1, 0);
    texts->addWidget(ReplaceText_, 1, 1);
  }
  texts->setColumnStretch(1, 1);

  auto* options = new QGroupBox(QStringLiteral(" Options "));
  options->setObjectName(QStringLiteral("gbSearchOptions"));
  auto check = [](const char* caption, const char* name) {
    auto* box = new QCheckBox(QString::fromLatin1(caption));
    box->setObjectName(QLatin1String(name));
    return box;
  };
  CaseSensitive_ = check("C&ase sensitivity", "cbSearchCaseSensitive");
  WholeWords_ = check("&Whole words only", "cbSearchWholeWords");
  FromCaret_ = check("Search from &caret", "cbSearchFromCursor");
  SelectedOnly_ = check("&Selected text only", "cbSearchSelectedOnly");
  auto* optionsLayout = new QVBoxLayout(options);
  for (QCheckBox* box : {CaseSensitive_, WholeWords_, FromCaret_, SelectedOnly_}) optionsLayout->addWidget(box);

  auto* direction = new QGroupBox(QStringLiteral(" Direction "));
  direction->setObjectName(QStringLiteral("rgSearchDirection"));
  Forward_ = new QRadioButton(QStringLiteral("&Forward"));
  Forward_->setObjectName(QStringLiteral("rbForward"));
  Backward_ = new QRadioButton(QStringLiteral("&Backward"));
  Backward_->setObjectName(QStringLiteral("rbBackward"));
  Forward_->setChecked(true);
  auto* directionLayout = new QVBoxLayout(direction);
  // Adding the buttons to this layout gives both the same parent, the group box, and that makes
  // them exclude each other.
  directionLayout->addWidget(Forward_);
  directionLayout->addWidget(Backward_);
  directionLayout->addStretch();

  auto* groups = new QHBoxLayout;
  groups->addWidget(options, 3);
  groups->addWidget(direction, 2);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
  // OK and Cancel only close the dialog with a result; the histories stay unchanged until someone
  // calls commitHistories.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(texts);
  layout->addLayout(groups);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TTextSearchDialog::searchBackwards() const { return Backward_->isChecked(); }
// Checks the wanted button instead of unchecking the other, because Qt ignores setChecked(false)
// on the checked button of an exclusive group.
void TTextSearchDialog::setSearchBackwards(bool on) { (on ? Backward_ : Forward_)->setChecked(true); }
bool TTextSearchDialog::searchCaseSensitive() const { return CaseSensitive_->isChecked(); }
void TTextSearchDialog::setSearchCaseSensitive(bool on) { CaseSensitive_->setChecked(on); }
bool TTextSearchDialog::searchFromCaret() const { return FromCaret_->isChecked(); }
void TTextSearchDialog::setSearchFromCaret(bool on) { FromCaret_->setChecked(on); }
bool TTextSearchDialog::searchSelectedOnly() const { return SelectedOnly_->isChecked(); }
void TTextSearchDialog::setSearchSelectedOnly(bool on) { SelectedOnly_->setChecked(on); }
bool TTextSearchDialog::searchWholeWords() const { return WholeWords_->isChecked(); }
void TTextSearchDialog::setSearchWholeWords(bool on) { WholeWords_->setChecked(on); }
QString TTextSearchDialog::searchText() const { return SearchText_->currentText(); }
void TTextSearchDialog::setSearchText(const QString& text) { SearchText_->setEditText(text); }
QStringList TTextSearchDialog::searchHistory() const { return itemsOf(SearchText_); }
// Keeps the text in the edit field, so the history and the search text can be set in either order.
void TTextSearchDialog::setSearchHistory(const QStringList& history) { setItems(SearchText_, history); }

void TTextSearchDialog::commitHistories() { commitHistory(SearchText_); }

// --- TTextReplaceDialog ----------------------------------------------------------

TTextReplaceDialog::TTextReplaceDialog(QWidget* parent) : TTextSearchDialog(parent, true) {}

QString TTextReplaceDialog::replaceText() const { return ReplaceText_->currentText(); }
void TTextReplaceDialog::setReplaceText(const QString& text) { ReplaceText_->setEditText(text); }
QStringList TTextReplaceDialog::replaceHistory() const { return itemsOf(ReplaceText_); }
void TTextReplaceDialog::setReplaceHistory(const QStringList& history) { setItems(ReplaceText_, history); }

// Being virtual, this updates both histories even when called through a TTextSearchDialog pointer.
// An empty replacement, which is a valid choice, adds no entry.
void TTextReplaceDialog::commitHistories() {
  TTextSearchDialog::commitHistories();
  commitHistory(ReplaceText_);
}

// --- TConfirmReplaceDialog -------------------------------------------------------

TConfirmReplaceDialog::TConfirmReplaceDialog(QWidget* parent) : QDialog(parent, kToolWindow) {
  setWindowTitle(QStringLiteral("  Confirm replace"));
  auto* icon = new QLabel;
  icon->setObjectName(QStringLiteral("imgQuestion"));
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(size, size));
  icon->setAlignment(Qt::AlignTop);
  Confirmation_ = new QLabel;
  Confirmation_->setObjectName(QStringLiteral("lblConfirmation"));
  Confirmation_->setWordWrap(true);
  // The found text is source text, never markup.
  Confirmation_->setTextFormat(Qt::PlainText);
  Confirmation_->setMinimumWidth(260);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  // Each button ends the dialog with its own code: Yes is 100, No 101, YesToAll 102, and Cancel
  // equals Rejected, the result Escape gives. The click handler copies `result` because it runs
  // long after this helper has returned.
  auto button = [&](const char* caption, const char* name, int result) {
    auto* b = new QPushButton(QString::fromLatin1(caption));
    b->setObjectName(QLatin1String(name));
    connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
    buttons->addWidget(b);
    return b;
  };
  button("&Yes", "btnReplace", Yes)->setDefault(true);
  button("&No", "btnSkip", No);
  button("Cancel", "btnCancel", Cancel);  // Escape rejects: Cancel as well
  button("Yes to &all", "btnReplaceAll", YesToAll);

  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  top->addWidget(Confirmation_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
}

// The wrapped text can need more or fewer lines than the last one, so the dialog is resized at
// once and a caller that places it by its size gets the new value.
void TConfirmReplaceDialog::setFoundText(const QString& found) {
  Confirmation_->setText(QStringLiteral("Replace this occurence of \"%1\"?").arg(found));
  adjustSize();
}

QString TConfirmReplaceDialog::confirmation() const { return Confirmation_->text(); }

}  // namespace tarvik
