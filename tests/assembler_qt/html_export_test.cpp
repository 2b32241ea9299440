// HTML export of an editor's highlighted text, against a fragment written
// out by hand.
#include <QFont>
#include <QString>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "assembler/Keywords.h"
#include "assembler/qt/HtmlExport.h"
#include "assembler/qt/PicoBlazeLexer.h"
#include "support/Files.h"
#include "support/ScratchDir.h"

namespace tarvik {
namespace {

using testing::ScratchDir;
using testing::slurp;

const std::string kGolden = TARVIK_SOURCE_DIR "/tests/assembler_qt/golden/";

// The looks of the settings dialog's "Default", and a string background.
void giveLooks(TSynHighLighterIDE& scanner) {
  scanner.KeyAttri() = {"Reserved word", 0x0000FF, kColorNone, true, false, false};
  scanner.DirecAttri() = {"Preprocessor", 0x800080, kColorNone, true, true, false};
  scanner.IdentifierAttri().Foreground = 0x000080;
  scanner.NumberAttri().Foreground = 0x008080;
  scanner.CommentAttri() = {"Comment", 0x808080, kColorNone, false, true, false};
  scanner.StringAttri().Background = 0xFFFF00;
}

TEST(HtmlExport, EditorTextMatchesTheGoldenFragment) {
  TPicoBlazeScanner scanner;
  giveLooks(scanner);
  QsciScintilla editor;
  PicoBlazeLexer lexer(scanner);
  lexer.setEditorFont(QFont("DejaVu Sans Mono", 10));
  editor.setLexer(&lexer);
  editor.setText(QString::fromStdString(slurp(kGolden + "export_small.psm")));
  ASSERT_GT(editor.lines(), 5);

  ScratchDir dir("html_export");
  const std::string out = (dir.path() / "small.html").string();
  EXPECT_EQ(exportHtml(editor, QString::fromStdString(out)), "");
  EXPECT_EQ(slurp(out), slurp(kGolden + "export_small.html"));
}

TEST(HtmlExport, FragmentRules) {
  struct Row {
    const char* what;
    std::vector<std::string> lines;
    bool highlighted;
    std::string body;  // between the <pre> lines
  };
  const std::string B = "<span style=\"font-weight: bold;\">";
  const std::string I = "<span style=\"font-style: italic;\">";
  const std::vector<Row> rows = {
      {"no lines", {}, true, ""},
      {"built-in looks: only reserved words and comments have one",
       {"LOAD s0, 1 ; c", "  ", ""},
       true,
       B + "LOAD</span> s0, 1 " + I + "; c</span>\r\n  \r\n\r\n"},
      {"a plain blank between two keywords splits their spans", {"load LOAD"}, true,
       B + "load</span> " + B + "LOAD</span>\r\n"},
      {"a NUL byte is a replacement character and the scan goes on", {std::string("a\0;x", 4)}, true,
       "a&#xFFFD;" + I + ";x</span>\r\n"},
      {"no highlighter: escaped text only", {"LOAD <a> & b ; c"}, false, "LOAD &lt;a&gt; &amp; b ; c\r\n"},
  };
  TPicoBlazeScanner scanner;
  for (const Row& row : rows) {
    EXPECT_EQ(highlightedHtml(row.lines, row.highlighted ? &scanner : nullptr, HtmlFont{}),
              "<pre style=\"font-family: 'Courier New'; font-size: 9pt;\">\r\n" + row.body + "</pre>\r\n")
        << row.what;
  }
  // The uses of the macros given look like mnemonics, as in the editor.
  EXPECT_EQ(highlightedHtml({"  put 1", "if: PUT", "put EQU 2"}, &scanner, HtmlFont{}, {"PUT"}),
            "<pre style=\"font-family: 'Courier New'; font-size: 9pt;\">\r\n  " + B + "put</span> 1\r\nif: " + B +
                "PUT</span>\r\nput EQU 2\r\n</pre>\r\n");
  EXPECT_EQ(highlightedHtml({}, nullptr, HtmlFont{"Evil'; x: \"<b>", 12}),
            "<pre style=\"font-family: 'Evil x: b'; font-size: 12pt;\">\r\n</pre>\r\n")
      << "a font name cannot break out of the style";
  EXPECT_EQ(highlightedHtml({}, nullptr, HtmlFont{"Courier New", 12, true}),
            "<pre style=\"font-family: 'Courier New'; font-size: 12px;\">\r\n</pre>\r\n");

  // A font sized in pixels, as the editor's design font is, stays in pixels.
  QsciScintilla editor;
  QFont pixelFont("Courier New");
  pixelFont.setPixelSize(12);
  editor.setFont(pixelFont);
  editor.setText("x");
  EXPECT_EQ(highlightedHtml(editor), "<pre style=\"font-family: 'Courier New'; font-size: 12px;\">\r\nx\r\n</pre>\r\n");
}

TEST(HtmlExport, AFailedWriteIsReported) {
  TPicoBlazeScanner scanner;
  QsciScintilla editor;
  PicoBlazeLexer lexer(scanner);
  editor.setLexer(&lexer);
  editor.setText("LOAD s0, 1\n");
  ScratchDir dir("html_export_fail");
  EXPECT_NE(exportHtml(editor, QString::fromStdString((dir.path() / "missing" / "x.html").string())), "");

  // A folder in the file's place stays a folder, with what it holds.
  const std::filesystem::path folder = dir.path() / "taken.html";
  std::filesystem::create_directory(folder);
  testing::spit(folder / "inside", "kept");
  EXPECT_NE(exportHtml(editor, QString::fromStdString(folder.string())), "");
  EXPECT_EQ(slurp(folder / "inside"), "kept");
}

}  // namespace
}  // namespace tarvik
