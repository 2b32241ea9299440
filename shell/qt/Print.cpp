// The print engine over QsciPrinter and a hidden copy of the document.
#include "shell/qt/Print.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <climits>

#include "assembler/qt/PicoBlazeLexer.h"
#include "base/qt/Prompter.h"

namespace tarvik {

QString listingColumn(const std::string& listingLine) {
  return (QString::fromUtf8(listingLine.data(), static_cast<qsizetype>(listingLine.size())) + QString(15, ' '))
      .left(kListingColumnWidth);
}

QStringList printLines(const QsciScintilla& editor, const std::vector<std::string>* listing) {
  QStringList lines;
  const int count = editor.lines();
  for (int i = 0; i < count; ++i) {
    QString line = editor.text(i);
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    if (listing)
      line.prepend(static_cast<size_t>(i) < listing->size() ? listingColumn((*listing)[static_cast<size_t>(i)])
                                                             : QString(kListingColumnWidth, ' '));
    lines << line;
  }
  // An editor always has one line; an empty document prints nothing.
  if (count == 1 && editor.length() == 0) lines.clear();
  return lines;
}

namespace {

// Every page has a header: the document's title at the left, its page
// number at the right, a rule below them; the text starts under it.
class TitledPrinter : public QsciPrinter {
 public:
  using QsciPrinter::QsciPrinter;
  QString Title;
  void formatPage(QPainter& painter, bool drawing, QRect& area, int pagenr) override {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    // 13 pixels on a 96 dpi screen, whatever the device's resolution.
    font.setPixelSize(std::max(1, 13 * painter.device()->logicalDpiY() / 96));
    const QFontMetrics metrics(font, painter.device());
    const int gap = painter.device()->logicalDpiY() / 12;  // about 2 mm
    const int height = metrics.height();
    if (drawing) {
      painter.save();
      painter.setFont(font);
      painter.setPen(Qt::black);
      const QRect line(area.left(), area.top(), area.width(), height);
      const QString number = QStringLiteral("Page %1").arg(pagenr);
      const int numberWidth = metrics.horizontalAdvance(number);
      painter.drawText(line.adjusted(0, 0, -numberWidth - gap, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       metrics.elidedText(Title, Qt::ElideMiddle, line.width() - numberWidth - gap));
      painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, number);
      painter.drawLine(area.left(), area.top() + height + gap / 2, area.right(), area.top() + height + gap / 2);
      painter.restore();
    }
    area.setTop(area.top() + height + gap);
  }
};

// Counts pages without drawing: every page is outside its range.
class PageCounter : public TitledPrinter {
 public:
  int pages = 0;
  void formatPage(QPainter& painter, bool drawing, QRect& area, int pagenr) override {
    pages = std::max(pages, pagenr);
    TitledPrinter::formatPage(painter, drawing, area, pagenr);
  }
};

}  // namespace

struct DocumentPrinter::Private {
  TitledPrinter Printer{QPrinter::HighResolution};
  QsciScintilla Copy;  // never shown
  std::unique_ptr<PicoBlazeLexer> Lexer;
  QStringList Lines;
  bool Bound = false;
  QPointer<QPrintPreviewWidget> Preview;

  Private() {
    for (int margin = 0; margin < 5; ++margin) Copy.setMarginWidth(margin, 0);
    Copy.setWrapMode(QsciScintilla::WrapNone);
    // Left 25, top 25, right 15, bottom 25 millimetres.
    Printer.setPageMargins(QMarginsF(25, 25, 15, 25), QPageLayout::Millimeter);
  }
};

DocumentPrinter::DocumentPrinter() : d(std::make_unique<Private>()) {}

DocumentPrinter::~DocumentPrinter() {
  if (d->Preview) delete d->Preview.data();
}

QsciPrinter& DocumentPrinter::printer() { return d->Printer; }

QsciScintilla& DocumentPrinter::printerSource() { return d->Copy; }

void DocumentPrinter::bind(const QsciScintilla& editor, const std::vector<std::string>* listing,
                           const QString& title) {
  d->Copy.setLexer(nullptr);
  d->Lexer.reset();
  if (const auto* lexer = qobject_cast<const PicoBlazeLexer*>(editor.lexer())) {
    d->Lexer = std::make_unique<PicoBlazeLexer>(lexer->scanner());
    d->Lexer->setEditorFont(lexer->editorFont());
    d->Copy.setLexer(d->Lexer.get());
  } else {
    d->Copy.setFont(editor.font());
  }
  d->Copy.setTabWidth(editor.tabWidth());
  d->Lines = printLines(editor, listing);
  d->Copy.setText(d->Lines.join('\n'));
  d->Copy.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
  // The job's name is the file's, without its folders: the print dialog
  // proposes it, as a PDF file in the home folder, and a full path there
  // would name a file that cannot be made.
  d->Printer.setDocName(QFileInfo(title).fileName().isEmpty() ? title : QFileInfo(title).fileName());
  d->Printer.Title = title;
  d->Bound = true;
}

void DocumentPrinter::clear() {
  d->Lines.clear();
  d->Copy.clear();
  d->Bound = false;
  if (d->Preview) d->Preview->updatePreview();
}

bool DocumentPrinter::isBound() const { return d->Bound; }

QStringList DocumentPrinter::lines() const { return d->Lines; }

int DocumentPrinter::pageCount() {
  if (!d->Bound || d->Lines.isEmpty()) return 0;
  // Laid out on a PDF page of the printer's size and resolution, nothing drawn.
  QBuffer sink;
  sink.open(QIODevice::WriteOnly);
  QPdfWriter pdf(&sink);
  pdf.setResolution(d->Printer.resolution());
  pdf.setPageLayout(d->Printer.pageLayout());
  // QsciPrinter lays pages out by its own page setup: the counter's is the printer's.
  PageCounter counter;
  counter.setOutputFormat(QPrinter::PdfFormat);
  counter.setResolution(d->Printer.resolution());
  counter.setPageLayout(d->Printer.pageLayout());
  counter.setFullPage(d->Printer.fullPage());
  counter.setMagnification(d->Printer.magnification());
  counter.setWrapMode(d->Printer.wrapMode());
  counter.Title = d->Printer.Title;
  counter.setFromTo(INT_MAX / 2, INT_MAX / 2);
  QPainter painter(&pdf);
  counter.printRange(&d->Copy, painter);
  painter.end();
  return counter.pages;
}

bool DocumentPrinter::printPages(int from, int to) {
  if (!d->Bound) return false;
  d->Printer.setFromTo(from, to);
  return d->Printer.printRange(&d->Copy) != 0;
}

bool DocumentPrinter::print(QWidget* parent, const QsciScintilla& editor, const std::vector<std::string>* listing,
                            const QString& title) {
  bind(editor, listing, title);
  const int pages = std::max(1, pageCount());
  QPrintDialog dialog(&d->Printer, parent);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dialog.setMinMax(1, pages);
  dialog.setFromTo(1, pages);
  dialog.setPrintRange(QAbstractPrintDialog::AllPages);
  if (Prompter::current().exec(dialog) != QDialog::Accepted) return false;
  switch (dialog.printRange()) {
    case QAbstractPrintDialog::AllPages: return printPages(0, 0);
    case QAbstractPrintDialog::PageRange: return printPages(dialog.fromPage(), dialog.toPage());
    default: return false;  // a selection prints nothing
  }
}

bool DocumentPrinter::setupPreview(QWidget* parent, const QsciScintilla& editor,
                                   const std::vector<std::string>* listing, const QString& title) {
  QPageSetupDialog dialog(&d->Printer, parent);
  if (Prompter::current().exec(dialog) != QDialog::Accepted) return false;
  bind(editor, listing, title);
  return true;
}

QPrintPreviewWidget* DocumentPrinter::createPreview(QWidget* parent) {
  auto* preview = new QPrintPreviewWidget(&d->Printer, parent);
  preview->setObjectName(QStringLiteral("SynEditPrintPreview"));
  QObject::connect(preview, &QPrintPreviewWidget::paintRequested, preview, [this](QPrinter* printer) {
    // The preview lends our printer a preview engine for the paint.
    if (printer != &d->Printer || !d->Bound || d->Lines.isEmpty()) return;
    d->Printer.setFromTo(0, 0);
    d->Printer.printRange(&d->Copy);
  });
  d->Preview = preview;
  return preview;
}

void DocumentPrinter::updatePreview() {
  if (!d->Preview) return;
  d->Preview->updatePreview();
  d->Preview->setCurrentPage(1);
}

}  // namespace tarvik
