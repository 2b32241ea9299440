// The search, replace and replace-confirmation dialogs. They only hold what
// the user chose; Search.h runs them and the search.
#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tarvik {

/// Earlier texts a drop-down offers: most recent first, at most this many.
inline constexpr int kSearchHistorySize = 10;

/// Moves `text` to the top of `history` (an entry equal ignoring case goes),
/// keeping at most kSearchHistorySize entries. An empty text changes nothing.
void addToHistory(QStringList& history, const QString& text);

/// "  Search Text": the search text with its history, the options and the
/// direction. Widgets carry their object names (cbSearchText, ...), so tests
/// and a reader find them.
class TTextSearchDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TTextSearchDialog(QWidget* parent = nullptr);

  bool searchBackwards() const;
  void setSearchBackwards(bool on);
  bool searchCaseSensitive() const;
  void setSearchCaseSensitive(bool on);
  bool searchFromCaret() const;
  void setSearchFromCaret(bool on);
  bool searchSelectedOnly() const;
  void setSearchSelectedOnly(bool on);
  bool searchWholeWords() const;
  void setSearchWholeWords(bool on);
  QString searchText() const;
  void setSearchText(const QString& text);
  /// The drop-down's entries; reading gives at most the first 10.
  QStringList searchHistory() const;
  void setSearchHistory(const QStringList& history);

  /// What closing with OK does to the histories: the texts move to the top.
  virtual void commitHistories();

 protected:
  TTextSearchDialog(QWidget* parent, bool withReplace);
  QComboBox* ReplaceText_ = nullptr;  // set by the replace dialog only

 private:
  void build(bool withReplace);

  QComboBox* SearchText_ = nullptr;
  QCheckBox* CaseSensitive_ = nullptr;
  QCheckBox* WholeWords_ = nullptr;
  QCheckBox* FromCaret_ = nullptr;
  QCheckBox* SelectedOnly_ = nullptr;
  QRadioButton* Forward_ = nullptr;
  QRadioButton* Backward_ = nullptr;
};

/// "  Replace text": the search dialog and the replacement with its history.
class TTextReplaceDialog : public TTextSearchDialog {
  Q_OBJECT

 public:
  explicit TTextReplaceDialog(QWidget* parent = nullptr);

  QString replaceText() const;
  void setReplaceText(const QString& text);
  QStringList replaceHistory() const;
  void setReplaceHistory(const QStringList& history);

  void commitHistories() override;
};

/// "  Confirm replace": one question per match. Its result (exec or
/// Prompter::exec) is one of the codes below; closing it any other way is
/// Cancel.
class TConfirmReplaceDialog : public QDialog {
  Q_OBJECT

 public:
  enum Result { Cancel = QDialog::Rejected, Yes = 100, No, YesToAll };

  explicit TConfirmReplaceDialog(QWidget* parent = nullptr);

  /// Sets the question for a found text.
  void setFoundText(const QString& found);
  QString confirmation() const;

 private:
  QLabel* Confirmation_ = nullptr;
};

}  // namespace tarvik
