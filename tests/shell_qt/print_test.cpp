// Printing a document to a PDF file through the print dialog's page range,
// and the preview, both with the listing column.
#include <QFile>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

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
