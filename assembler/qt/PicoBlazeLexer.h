// The editor side of the scanner: a QScintilla lexer that colours assembly
// source with the scanner's tokens and its nine display attributes.
#pragma once

#include <QByteArray>
#include <QFont>
#include <Qsci/qscilexercustom.h>

#include <string>
#include <vector>

#include "assembler/Scanner.h"

namespace tarvik {

/// Colours a QsciScintilla document token by token through the core scanner.
///
/// Two kinds of words are coloured by their place in the line, as the
/// assembler reads them, not by the keyword table: the words of macros and
/// conditional assembly (ENDM, IF, ELSE, ... from BlockWords) take the
/// "Preprocessor" style where they open or close a block, and stay names
/// elsewhere ("if:" is a label); the name of a macro the document defines
/// (setMacroNames) takes the "Reserved word" style where a line uses it, as
/// a mnemonic would.
///
/// Styles: style N is attribute N (TAttributeIndex: 0 "Comment" ... 8
/// "Preprocessor"); kPlainStyle paints the tokens without an attribute (chars,
/// colons, operators) in the editor's plain colours. An attribute colour of
/// kColorNone also means the plain colour.
///
/// The scanner keeps no state between lines, so styleText restyles exactly
/// the whole lines QScintilla asks for (from the first line whose styling an
/// edit invalidated up to the end of what is visible) and nothing else; no
/// per-line state needs to be carried.
///
/// One lexer per editor (QScintilla binds a lexer to one editor). Several
/// lexers may share one attribute source, normally the program's shared
/// scanner: after its attributes change (settings loaded, dialog OK) call
/// refreshAttributes() on every lexer over it.
class PicoBlazeLexer : public QsciLexerCustom {
  Q_OBJECT

 public:
  static constexpr int kPlainStyle = kAttributeCount;

  /// `scanner` supplies the keyword table (copied now, so the lexer never
  /// disturbs the scanner's current line) and the attributes (read on every
  /// refresh); it must outlive the lexer.
  explicit PicoBlazeLexer(const TSynHighLighterIDE& scanner, QObject* parent = nullptr);
  ~PicoBlazeLexer() override;

  /// The attribute source given at construction.
  const TSynHighLighterIDE& scanner() const { return Scanner_; }

  /// Whether the words only Picoblaze 6 has (LDRET, OUTK, DEFJUMP, ...) are
  /// keywords: the document's variant decides, not the state of the scanner
  /// the table was copied from. A change restyles the editor's text.
  void setExtensionKeywords(bool on);
  bool extensionKeywords() const { return Tokens_.ExtensionKeywords(); }

  /// The upper-case names of the document's macros (the program index
  /// finds them). A change restyles the editor's text.
  void setMacroNames(std::vector<std::string> names);
  const std::vector<std::string>& macroNames() const { return MacroNames_; }

  /// The editor font (settings "Editor" FontName/FontSize); every style uses
  /// it with its attribute's bold, italic and underline.
  void setEditorFont(const QFont& font);
  const QFont& editorFont() const { return EditorFont_; }

  /// Re-applies the scanner's attributes (colours, styles) to every style;
  /// the editor repaints with them at once.
  void refreshAttributes();

  /// The style a token kind is painted with.
  static int styleOfKind(TTokenKind kind);

  /// The colours and font of one style, from the attribute source.
  QColor styleColor(int style) const;
  QColor stylePaper(int style) const;
  QFont styleFont(int style) const;

  // QsciLexer
  const char* language() const override;
  QString description(int style) const override;
  void styleText(int start, int end) override;
  const char* wordCharacters() const override;
  QColor defaultColor(int style) const override;
  QColor defaultPaper(int style) const override;
  QFont defaultFont(int style) const override;

 private:
  const TSynHighLighterIDE& Scanner_;
  TSynHighLighterIDE Tokens_;  // private copy: the lexer's own current line
  QByteArray Language_;
  QByteArray WordChars_;
  QByteArray Buffer_;  // text of the range being styled, reused
  QFont EditorFont_;
  std::vector<std::string> MacroNames_;  // sorted, upper case
};

/// The paper behind the text: the "Space" attribute's background, or `plain`
/// when it has none.
QColor basePaper(const TSynHighLighterIDE& scanner, const QColor& plain);

/// 0xRRGGBB as a QColor; kColorNone gives `plain`.
QColor attributeColor(uint32_t rgb, const QColor& plain);
/// A QColor as 0xRRGGBB (an invalid colour gives kColorNone).
uint32_t attributeRgb(const QColor& color);

}  // namespace tarvik
