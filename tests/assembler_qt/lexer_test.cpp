// The editor lexer colours what the scanner scans, keeps to the lines the
// editor asks for, and carries the attributes to the editor and the store.
#include <QApplication>
#include <QImage>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembler/Keywords.h"
#include "assembler/ScannerAttributes.h"
#include "assembler/qt/PicoBlazeLexer.h"
#include "settings/MemorySettingsStore.h"
#include "settings/SettingsModel.h"

namespace tarvik {
namespace {

// One letter per style, so an expected colouring reads like the line:
// C comment, I identifier, X illegal, K reserved word, N number, S space,
// T string, Y symbol, D preprocessor, . plain.
constexpr char kStyleLetters[] = "CIXKNSTYD.";

std::string stylesOf(QsciScintilla& editor, long from, long to) {
  std::string letters;
  for (long pos = from; pos < to; ++pos) {
    const long style = editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, pos);
    letters += style >= 0 && style <= PicoBlazeLexer::kPlainStyle ? kStyleLetters[style] : '?';
  }
  return letters;
}

void setBytes(QsciScintilla& editor, const std::string& bytes) {
  editor.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
  editor.SendScintilla(QsciScintillaBase::SCI_ADDTEXT, bytes.size(), bytes.data());
}

long documentLength(QsciScintilla& editor) { return editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH); }

void colouriseAll(QsciScintilla& editor) { editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1); }

TEST(PicoBlazeLexer, ColoursEachByteByItsTokenAttribute) {
  struct Row {
    std::string line, styles;
  };
  const std::vector<Row> rows = {
      {"LOAD s0,$1F;x", "KKKKSII.NNNCC"},
      {"load Load", "KKKKSIIII"},              // keywords only all upper or all lower
      {"equ EQU Equ", "DDDSDDDSIII"},
      {"\"a;b\" 'c' :", "TTTTTS...S."},        // chars and colons have no attribute
      {"12ab %102 #", "NNIISNNNNSI"},          // unknown characters paint as identifiers
      {"\"open ; no comment", "TTTTTTTTTTTTTTTTTT"},  // an open string ends with its line
      {"\tJUMP(x)", "SKKKK.I."},
      {"x=\xc3\xa4", "IIII"},                  // each byte from 128 up is an unknown character
      {std::string("a\0;b", 4), "I.CC"},       // a NUL is plain, the scan goes on after it
      {"", ""},
  };
  TPicoBlazeScanner scanner;
  QsciScintilla editor;
  PicoBlazeLexer lexer(scanner);
  editor.setLexer(&lexer);
  std::string text, expected;
  for (size_t i = 0; i < rows.size(); ++i) {
    const char* eol = i % 2 ? "\n" : "\r\n";  // both line ends, each painted as space
    text += rows[i].line + eol;
    expected += rows[i].styles + std::string(std::char_traits<char>::length(eol), 'S');
  }
  setBytes(editor, text);
  colouriseAll(editor);
  ASSERT_EQ(documentLength(editor), static_cast<long>(text.size()));
  EXPECT_EQ(stylesOf(editor, 0, documentLength(editor)), expected);
}

// The Picoblaze 6 words follow the lexer's own switch, whatever the scanner
// it was copied from says, and switching restyles the text at once.
TEST(PicoBlazeLexer, Picoblaze6WordsAreKeywordsOnlyWhenSwitchedOn) {
  TPicoBlazeScanner scanner;
  scanner.SetExtensionKeywords(true);
  QsciScintilla editor;
  PicoBlazeLexer lexer(scanner);
  editor.setLexer(&lexer);
  lexer.setExtensionKeywords(false);
  setBytes(editor, "LDRET s0, 1\nDEFJUMP x\n");
  colouriseAll(editor);
  EXPECT_EQ(stylesOf(editor, 0, documentLength(editor)), "IIIIISII.SNS" "IIIIIIISIS");
  lexer.setExtensionKeywords(true);
  EXPECT_TRUE(lexer.extensionKeywords());
  EXPECT_EQ(stylesOf(editor, 0, documentLength(editor)), "KKKKKSII.SNS" "DDDDDDDSIS");
  EXPECT_TRUE(scanner.ExtensionKeywords());  // the source scanner is left alone
}

TEST(PicoBlazeLexer, EditsRestyleTheirLine) {
  TPicoBlazeScanner scanner;
  QsciScintilla editor;
  PicoBlazeLexer lexer(scanner);
  editor.setLexer(&lexer);
  setBytes(editor, "load s0, 1\nADD s0, 2 ; two\n");
  colouriseAll(editor);
  editor.setCursorPosition(1, 3);
  editor.insert("X");  // ADXD: no longer a mnemonic
  editor.setCursorPosition(0, 0);
  editor.insert(";");  // the first line becomes a comment
  colouriseAll(editor);
  EXPECT_EQ(stylesOf(editor, 0, documentLength(editor)), "CCCCCCCCCCCS" "IIIISII.SNSCCCCCS");
}

// Records the lines each styling call covers.
class RecordingLexer : public PicoBlazeLexer {
 public:
  using PicoBlazeLexer::PicoBlazeLexer;
  void styleText(int start, int end) override {
    QsciScintilla* ed = editor();
    calls.push_back({ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, start),
                     ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, end)});
    PicoBlazeLexer::styleText(start, end);
  }
  std::vector<std::pair<long, long>> calls;
};

TEST(PicoBlazeLexer, AKeystrokeRestylesOnlyVisibleLinesFromTheEdit) {
  TPicoBlazeScanner scanner;
  QsciScintilla editor;
  RecordingLexer lexer(scanner);
  editor.setLexer(&lexer);
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "label" + std::to_string(i) + ": LOAD s0, $12 ; comment\n";
  setBytes(editor, text);
  editor.resize(600, 400);
  editor.show();
  editor.setCursorPosition(10000, 0);
  editor.ensureLineVisible(10000);
  editor.SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 9990);
  editor.grab();  // paints: styles what is visible
  lexer.calls.clear();

  editor.insert("x");
  editor.grab();
  ASSERT_FALSE(lexer.calls.empty());
  for (const auto& [first, last] : lexer.calls) {
    EXPECT_GE(first, 9990);
    EXPECT_LE(last, 10060) << "asked beyond the visible lines";
  }
  const long endStyled = editor.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED);
  EXPECT_LE(editor.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, endStyled), 10060)
      << "styled beyond the visible lines";
  EXPECT_EQ(stylesOf(editor, editor.positionFromLineIndex(10000, 0), editor.positionFromLineIndex(10000, 12)),
            "IIIIIIIIIII.");
}

int sciColor(long bgr) {
  // Scintilla keeps colours as 0xBBGGRR.
  return static_cast<int>(((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF));
}

TEST(PicoBlazeLexer, AttributesReachTheEditorStyles) {
  TPicoBlazeScanner scanner;
  QsciScintilla editor;
  PicoBlazeLexer lexer(scanner);
  editor.setLexer(&lexer);
  auto style = [&](unsigned msg, int s) { return editor.SendScintilla(msg, static_cast<unsigned long>(s)); };
  // QScintilla hands Scintilla the font weight negated.
  auto bold = [&](int s) { return -style(QsciScintillaBase::SCI_STYLEGETWEIGHT, s) >= QFont::DemiBold; };

  // Built-in values: Comment italic, Reserved word bold, the rest plain; no colours.
  for (int s = 0; s <= PicoBlazeLexer::kPlainStyle; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(style(QsciScintillaBase::SCI_STYLEGETITALIC, s), s == atComment ? 1 : 0);
    EXPECT_EQ(bold(s), s == atKey);
    EXPECT_EQ(sciColor(style(QsciScintillaBase::SCI_STYLEGETFORE, s)), 0x000000);
    EXPECT_EQ(sciColor(style(QsciScintillaBase::SCI_STYLEGETBACK, s)), 0xFFFFFF);
  }
  EXPECT_EQ(lexer.description(atDirec), "Preprocessor");
  EXPECT_EQ(lexer.description(atInvalid), "Illegal char");
  EXPECT_EQ(QString(lexer.language()), "Tarvik assembly language");

  scanner.KeyAttri() = {"Reserved word", 0x0000FF, 0xFFFF00, false, true, true};
  scanner.CommentAttri().Italic = false;
  lexer.refreshAttributes();
  EXPECT_EQ(sciColor(style(QsciScintillaBase::SCI_STYLEGETFORE, atKey)), 0x0000FF);
  EXPECT_EQ(sciColor(style(QsciScintillaBase::SCI_STYLEGETBACK, atKey)), 0xFFFF00);
  EXPECT_FALSE(bold(atKey));
  EXPECT_EQ(style(QsciScintillaBase::SCI_STYLEGETITALIC, atKey), 1);
  EXPECT_EQ(style(QsciScintillaBase::SCI_STYLEGETUNDERLINE, atKey), 1);
  EXPECT_EQ(style(QsciScintillaBase::SCI_STYLEGETITALIC, atComment), 0);

  lexer.setEditorFont(QFont("DejaVu Sans Mono", 14));
  for (int s : {int(atComment), int(atKey), PicoBlazeLexer::kPlainStyle, int(QsciScintillaBase::STYLE_DEFAULT)}) {
    SCOPED_TRACE(s);
    char name[64] = {};
    editor.SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT, static_cast<unsigned long>(s), name);
    EXPECT_STREQ(name, "DejaVu Sans Mono");
    EXPECT_EQ(style(QsciScintillaBase::SCI_STYLEGETSIZE, s), 14);
  }
  EXPECT_EQ(style(QsciScintillaBase::SCI_STYLEGETITALIC, atKey), 1) << "the attribute's style survives a font change";
}

TEST(PicoBlazeLexer, AttributesRoundTripThroughTheStore) {
  TPicoBlazeScanner saved;
  saved.NumberAttri() = {"Number", 0x008080, kColorNone, false, false, true};
  saved.DirecAttri() = {"Preprocessor", 0x800080, 0x102030, true, true, false};
  MemorySettingsStore store;
  saveScannerAttributes(store, saved);
  EXPECT_EQ(store.readInteger("Attributes\\Number", "Foreground"), 0x008080);
  EXPECT_EQ(store.readInteger("Attributes\\Preprocessor", "Style"), 3);

  TPicoBlazeScanner loaded;
  loadScannerAttributes(store, loaded);
  EXPECT_EQ(loaded.Attributes(), saved.Attributes());

  // An unreadable attribute stops the load: the ones before it are loaded,
  // it and the ones after it keep their values.
  store.writeString("Attributes\\Number", "Style", "bold");
  TPicoBlazeScanner partial;
  partial.CommentAttri().Foreground = 0x111111;
  EXPECT_THROW(loadScannerAttributes(store, partial), ESettings);
  EXPECT_EQ(partial.CommentAttri(), saved.CommentAttri());
  EXPECT_EQ(partial.NumberAttri(), kDefaultAttributes[atNumber]);
  EXPECT_EQ(partial.DirecAttri(), kDefaultAttributes[atDirec]);
}

TEST(PicoBlazeLexer, Screenshot) {
  TPicoBlazeScanner scanner;
  scanner.KeyAttri() = {"Reserved word", 0x0000FF, kColorNone, true, false, false};
  scanner.DirecAttri() = {"Preprocessor", 0x800080, kColorNone, true, true, false};
  scanner.IdentifierAttri().Foreground = 0x000080;
  scanner.NumberAttri().Foreground = 0x008080;
  scanner.CommentAttri().Foreground = 0x808080;
  QsciScintilla editor;
  PicoBlazeLexer lexer(scanner);
  lexer.setEditorFont(QFont("DejaVu Sans Mono", 11));
  editor.setLexer(&lexer);
  editor.setText(
      "; counter on the LEDs\n"
      "leds    DSOUT  $01\n"
      "        LOAD   s0, 0\n"
      "loop:   ADD    s0, 1        ; next value\n"
      "        OUT    s0, leds\n"
      "        JUMP   loop\n"
      "        msg    EQU \"text\"\n");
  editor.resize(520, 180);
  const QImage image = editor.grab().toImage();
  const QString path = QStringLiteral(TARVIK_BINARY_DIR "/lexer_screenshot.png");
  ASSERT_TRUE(image.save(path));
  // Reserved words are blue somewhere on the picture.
  bool blue = false;
  for (int y = 0; y < image.height() && !blue; ++y)
    for (int x = 0; x < image.width() && !blue; ++x) blue = image.pixelColor(x, y) == QColor(0, 0, 255);
  EXPECT_TRUE(blue);
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

// The words of macros and conditions are coloured where they open or close
// a block, names where a source uses them as names; the uses of the
// document's macros are coloured as mnemonics, their definition and other
// words of the same spelling are not.
TEST(PicoBlazeLexer, BlockWordsAndMacroUsesByTheirPlace) {
  struct Row {
    std::string line, styles;
  };
  const std::vector<Row> rows = {
      {"put MACRO r, v", "IIISDDDDDSI.SI"},
      {"  LOAD r, v", "SSKKKKSI.SI"},
      {"  EXITM", "SSDDDDD"},
      {"  endm ; done", "SSDDDDSCCCCCC"},
      {"IF x + 2", "DDSIS.SN"},
      {"  put s0, 1", "SSKKKSII.SN"},
      {"go: PUT s1, 2", "II.SKKKSII.SN"},
      {"ELSE", "DDDD"},
      {"  IFDEF dbg", "SSDDDDDSIII"},
      {"  ENDIF", "SSDDDDD"},
      {"ENDIF", "DDDDD"},
      // Names: a label, the name of an EQU, a word with an operand it
      // cannot take, a macro name that an EQU defines.
      {"if: JUMP if", "II.SKKKKSII"},
      {"else EQU 3", "IIIISDDDSN"},
      {"ENDM 5", "IIIISN"},
      {"put EQU 4", "IIISDDDSN"},
      {"  output s0", "SSIIIIIISII"},
  };
  TPicoBlazeScanner scanner;
  QsciScintilla editor;
  PicoBlazeLexer lexer(scanner);
  editor.setLexer(&lexer);
  std::string text, expected;
  for (const Row& row : rows) {
    ASSERT_EQ(row.line.size(), row.styles.size()) << row.line;
    text += row.line + "\n";
    expected += row.styles + "S";
  }
  setBytes(editor, text);
  lexer.setMacroNames({"PUT"});
  colouriseAll(editor);
  EXPECT_EQ(stylesOf(editor, 0, documentLength(editor)), expected);
  // Without the name the uses are names again, restyled at once.
  lexer.setMacroNames({});
  EXPECT_EQ(stylesOf(editor, 58, 69), "SSIIISII.SN");
}

}  // namespace
}  // namespace tarvik
