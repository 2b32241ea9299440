// Printing a document to a PDF file through the print dialog's page range,
// and the preview, both with the listing column.
#include <QFile>
#include <QTest>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

#include <QPaintEngine>
#include <QPainter>
#include <climits>
#include <regex>

#include "assembler/Keywords.h"
#include "assembler/qt/PicoBlazeLexer.h"
#include "shell/qt/Print.h"
#include "support/Files.h"
#include "support/ScratchDir.h"
#include "support/ScriptedPrompter.h"

namespace tarvik {
namespace {

using testing::ScratchDir;

int pdfPages(const std::string& path) {
  const std::string pdf = testing::slurp(path);
  static const std::regex page("/Type\\s*/Page[^s]");
  return static_cast<int>(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

QString longSource(int lines) {
  QString text;
  for (int i = 0; i < lines; ++i) text += QStringLiteral("loop%1: ADD s0, $%2 ; step\n").arg(i).arg(i % 256, 2, 16, QChar('0'));
  return text;
}

TEST(PrintLines, ListingColumnBeforeEachLine) {
  QsciScintilla editor;
  editor.setText("LOAD s0, 1\r\nADD s0, 2\r\n\r\nJUMP 0\r\n");
  const std::vector<std::string> listing = {"000 00001", "001 18002 and more text", ""};
  struct Row {
    const char* what;
    const std::vector<std::string>* listing;
    QStringList lines;
  };
  const std::vector<Row> rows = {
      {"no listing", nullptr, {"LOAD s0, 1", "ADD s0, 2", "", "JUMP 0", ""}},
      {"listing: 14 characters, padded or cut; blank past its end",
       &listing,
       {"000 00001     LOAD s0, 1", "001 18002 and ADD s0, 2", "              ", "              JUMP 0",
        "              "}},
  };
  for (const Row& row : rows) EXPECT_EQ(printLines(editor, row.listing), row.lines) << row.what;

  QsciScintilla empty;
  EXPECT_TRUE(printLines(empty, &listing).isEmpty());
  EXPECT_EQ(listingColumn("?Syntax"), "?Syntax       ");
}

struct PrintFixture {
  ScriptedPrompter prompter;
  TPicoBlazeScanner scanner;
  QsciScintilla editor;
  PicoBlazeLexer lexer{scanner};
  DocumentPrinter engine;
  ScratchDir dir{"print"};
  std::string pdf = (dir.path() / "out.pdf").string();

  explicit PrintFixture(int lines) {
    editor.setLexer(&lexer);
    editor.setText(longSource(lines));
    engine.printer().setOutputFileName(QString::fromStdString(pdf));
  }
};

// Answers the print dialog: checks what it offers, then picks a range.
std::function<int(QDialog&)> choosePages(QAbstractPrintDialog::PrintRange range, int from, int to,
                                         int* offeredMax, int result = QDialog::Accepted) {
  return [=](QDialog& dialog) {
    auto* print = dynamic_cast<QPrintDialog*>(&dialog);
    EXPECT_NE(print, nullptr);
    if (!print) return int(QDialog::Rejected);
    EXPECT_TRUE(print->testOption(QAbstractPrintDialog::PrintPageRange));
    EXPECT_EQ(print->minPage(), 1);
    EXPECT_EQ(print->fromPage(), 1);
    EXPECT_EQ(print->toPage(), print->maxPage());
    *offeredMax = print->maxPage();
    print->setPrintRange(range);
    if (range == QAbstractPrintDialog::PageRange) print->setFromTo(from, to);
    return result;
  };
}

TEST(Print, AllPagesOrAPageRangeToAPdfFile) {
  struct Row {
    const char* what;
    QAbstractPrintDialog::PrintRange range;
    int from, to;
    int result;
    int pages;  // -1: every page; 0: no file
  };
  const std::vector<Row> rows = {
      {"all pages", QAbstractPrintDialog::AllPages, 0, 0, QDialog::Accepted, -1},
      {"pages 2 to 3", QAbstractPrintDialog::PageRange, 2, 3, QDialog::Accepted, 2},
      {"the last page", QAbstractPrintDialog::PageRange, 4, 4, QDialog::Accepted, 1},
      {"a selection prints nothing", QAbstractPrintDialog::Selection, 0, 0, QDialog::Accepted, 0},
      {"cancelled", QAbstractPrintDialog::AllPages, 0, 0, QDialog::Rejected, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    PrintFixture f(260);
    int offered = 0;
    f.prompter.dialogReplies.push_back(choosePages(row.range, row.from, row.to, &offered, row.result));
    const bool printed = f.engine.print(nullptr, f.editor, nullptr, "counter.psm");
    EXPECT_EQ(printed, row.pages != 0);
    const int pages = f.engine.pageCount();
    EXPECT_GE(pages, 4) << "260 lines take several pages";
    EXPECT_EQ(offered, pages);
    EXPECT_EQ(f.engine.printer().docName(), "counter.psm");
    if (row.pages == 0)
      EXPECT_FALSE(QFile::exists(QString::fromStdString(f.pdf)));
    else
      EXPECT_EQ(pdfPages(f.pdf), row.pages < 0 ? pages : row.pages);
  }
}

// A paint device that keeps the texts drawn on it, with where they went.
class TextRecorder : public QPaintDevice {
 public:
  struct Text {
    QString text;
    QPointF at;
  };
  std::vector<Text> texts;

  QPaintEngine* paintEngine() const override { return &engine_; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return 2480;  // A4 at 300 dpi
      case PdmHeight: return 3508;
      case PdmWidthMM: return 210;
      case PdmHeightMM: return 297;
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 300;
      case PdmDepth: return 32;
      case PdmNumColors: return INT_MAX;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  class Engine : public QPaintEngine {
   public:
    explicit Engine(TextRecorder& owner) : QPaintEngine(AllFeatures), owner_(owner) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
      owner_.texts.push_back({item.text(), painter()->transform().map(p)});
    }
    Type type() const override { return User; }

   private:
    TextRecorder& owner_;
  };
  mutable Engine engine_{*this};
};

// Paper gets the margins of the print setup (25, 25, 15, 25 mm) and a
// header with the document's title and the page number above the text.
TEST(Print, PagesHaveTheirMarginsAndAHeaderWithTitleAndPageNumber) {
  PrintFixture f(130);
  const QMarginsF margins = f.engine.printer().pageLayout().margins(QPageLayout::Millimeter);
  EXPECT_NEAR(margins.left(), 25, 0.1);
  EXPECT_NEAR(margins.top(), 25, 0.1);
  EXPECT_NEAR(margins.right(), 15, 0.1);
  EXPECT_NEAR(margins.bottom(), 25, 0.1);

  f.engine.bind(f.editor, nullptr, "/home/user/projects/counter.psm");
  // The print dialog proposes the job's name as a PDF file: no folders in it.
  EXPECT_EQ(f.engine.printer().docName(), "counter.psm");
  const int pages = f.engine.pageCount();
  ASSERT_GE(pages, 2);

  // One page at a time: the recorder is one sheet.
  const auto printPage = [&](int page) {
    TextRecorder paper;
    QPainter painter(&paper);
    f.engine.printer().setFromTo(page, page);
    f.engine.printer().printRange(&f.engine.printerSource(), painter);
    painter.end();
    return paper.texts;
  };
  std::vector<TextRecorder::Text> titles, numbers, source;
  for (const auto& t : printPage(1)) {
    if (t.text == "/home/user/projects/counter.psm") titles.push_back(t);
    else if (t.text.startsWith("Page ")) numbers.push_back(t);
    else if (t.text.contains("loop")) source.push_back(t);
  }
  ASSERT_EQ(titles.size(), 1u);
  ASSERT_EQ(numbers.size(), 1u);
  EXPECT_EQ(numbers.front().text, "Page 1");
  // Printer coordinates begin inside the margins.
  ASSERT_FALSE(source.empty());
  EXPECT_GT(numbers.front().at.x(), titles.front().at.x() + 1000) << "the number at the right end";
  EXPECT_GT(source.front().at.y(), titles.front().at.y()) << "the text starts below the header";
  EXPECT_NEAR(source.front().at.x(), titles.front().at.x(), 50);

  // The preview shows the same (a picture to look at).
  QWidget holder;
  holder.resize(700, 900);
  QPrintPreviewWidget* preview = f.engine.createPreview(&holder);
  preview->resize(700, 900);
  holder.show();
  f.engine.updatePreview();
  preview->fitInView();
  QTest::qWait(50);
  EXPECT_TRUE(preview->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/print_preview_header.png")));
}

TEST(Print, ListingColumnGoesToPaper) {
  PrintFixture f(3);
  const std::vector<std::string> listing = {"000 00001", "001 18002", "002 34000"};
  int offered = 0;
  f.prompter.dialogReplies.push_back(choosePages(QAbstractPrintDialog::AllPages, 0, 0, &offered));
  ASSERT_TRUE(f.engine.print(nullptr, f.editor, &listing, "x.psm"));
  EXPECT_EQ(offered, 1);
  EXPECT_EQ(f.engine.lines().first(), "000 00001     loop0: ADD s0, $00 ; step");
  EXPECT_EQ(pdfPages(f.pdf), 1);
}

TEST(PrintPreview, SetupThenPreviewShowsTheBoundPages) {
  PrintFixture f(120);
  const std::vector<std::string> listing(120, "000 00001");

  f.prompter.dialogReplies.push_back([](QDialog& dialog) {
    EXPECT_NE(dynamic_cast<QPageSetupDialog*>(&dialog), nullptr);
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(f.engine.setupPreview(nullptr, f.editor, &listing, "x.psm"));
  EXPECT_FALSE(f.engine.isBound()) << "cancelled setup binds nothing";

  f.prompter.dialogReplies.push_back([](QDialog&) { return int(QDialog::Accepted); });
  ASSERT_TRUE(f.engine.setupPreview(nullptr, f.editor, &listing, "x.psm"));
  EXPECT_TRUE(f.engine.isBound());
  QPrintPreviewWidget* preview = f.engine.createPreview(nullptr);
  std::unique_ptr<QPrintPreviewWidget> owner(preview);
  preview->resize(700, 900);
  preview->show();
  f.engine.updatePreview();
  EXPECT_EQ(preview->pageCount(), f.engine.pageCount());
  EXPECT_GE(preview->pageCount(), 2);
  EXPECT_EQ(preview->currentPage(), 1);
  preview->setZoomMode(QPrintPreviewWidget::FitInView);
  EXPECT_TRUE(preview->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/print_preview.png")));

  f.engine.clear();
  EXPECT_FALSE(f.engine.isBound());
  EXPECT_TRUE(f.engine.lines().isEmpty());
  EXPECT_EQ(f.engine.pageCount(), 0);
  owner.reset();  // the engine outlives its preview, and the other way round as well
}

}  // namespace
}  // namespace tarvik
