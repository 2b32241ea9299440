// Printing and print preview of a document: the editor's text, coloured by
// its lexer, with the assembler listing in a column before each line when
// the document has one.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

class QPrinter;
class QPrintPreviewWidget;
class QsciPrinter;
class QsciScintilla;
class QWidget;

namespace tarvik {

/// Width of the listing column on paper.
inline constexpr int kListingColumnWidth = 14;

/// The first 14 characters of the listing line followed by 15 spaces.
QString listingColumn(const std::string& listingLine);

/// The lines as printed: the editor's lines; with a listing (one entry per
/// source line, as the assembler writes it), each preceded by its listing
/// column. Lines past the listing's end get a blank column, so the source
/// stays in place.
QStringList printLines(const QsciScintilla& editor, const std::vector<std::string>* listing);

/// The print engine of the program: one printer (its setup is kept between
/// jobs) and the document bound to it. Binding copies the print lines into a
/// hidden editor with the document's lexer (a PicoBlazeLexer over the same
/// scanner and font) or font, so paper shows the editor's colours. Dialogs
/// go through Prompter::current().exec().
class DocumentPrinter {
 public:
  DocumentPrinter();
  ~DocumentPrinter();
  DocumentPrinter(const DocumentPrinter&) = delete;
  DocumentPrinter& operator=(const DocumentPrinter&) = delete;

  QsciPrinter& printer();
  /// The hidden editor the bound lines are printed from.
  QsciScintilla& printerSource();

  /// Binds a document: its print lines, lexer and font; `title` becomes the
  /// print job's document name.
  void bind(const QsciScintilla& editor, const std::vector<std::string>* listing, const QString& title);
  /// Drops the bound lines (preview off).
  void clear();
  bool isBound() const;
  /// The bound print lines.
  QStringList lines() const;

  /// Pages the bound lines take on the printer's current page setup.
  int pageCount();
  /// Prints pages from..to (1-based, inclusive; 0, 0 for all) of the bound
  /// lines on the printer. False when nothing is bound or printing failed.
  bool printPages(int from, int to);

  /// The Print command: binds, runs the print dialog with page numbers
  /// (1 to the page count, all chosen), then prints all pages, or the chosen
  /// range; a selection range prints nothing. True when pages were printed.
  bool print(QWidget* parent, const QsciScintilla& editor, const std::vector<std::string>* listing,
             const QString& title);

  /// Preview on: runs the printer-setup dialog; when confirmed binds the
  /// document and returns true (then refresh the preview widget). Cancelled:
  /// false, nothing bound.
  bool setupPreview(QWidget* parent, const QsciScintilla& editor, const std::vector<std::string>* listing,
                    const QString& title);

  /// A preview of the bound lines for the main window to place; it paints
  /// through this object, which must outlive it. Call updatePreview() (or
  /// the widget's updatePreview()) after binding; it then shows page 1.
  QPrintPreviewWidget* createPreview(QWidget* parent);
  void updatePreview();

 private:
  struct Private;
  std::unique_ptr<Private> d;
};

}  // namespace tarvik
