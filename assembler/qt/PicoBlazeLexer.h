// The editor side of the scanner: a QScintilla lexer that colours assembly
// source with the scanner's tokens and its nine display attributes.
#pragma once

#include <QByteArray>
#include <QFont>
#include <Qsci/qscilexercustom.h>

#include "assembler/Scanner.h"

namespace tarvik {

class SettingsStore;

/// Colours a QsciScintilla document token by token through the core scanner.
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
};

/// Loads the scanner's attributes from "Attributes" (one key per attribute
/// name); a store without that key gives the Default colour scheme. An
/// attribute without its key keeps its values. Throws ESettings at
/// the first unreadable attribute, which keeps its values, as do the ones
/// after it; the ones before it are loaded. Wrap in logStoreFailure to log
/// "Failure: ...".
void loadScannerAttributes(const SettingsStore& store, TSynHighLighterIDE& scanner);
/// Saves every attribute of the scanner under "Attributes". Throws ESettings.
void saveScannerAttributes(SettingsStore& store, const TSynHighLighterIDE& scanner);

/// The colour schemes the settings offer: Default (dark text on the
/// platform's paper) and Dark (light text on a dark paper).
enum class ColorScheme { Default, Dark };

/// Sets every attribute's colours and the bold and italic of the five the
/// settings name to the scheme. Default gives "Opcodes" blue and bold,
/// "Directives" purple, bold and italic, "Idents" navy, "Numbers" teal,
/// "Comment" grey and italic (the styles of Idents and Numbers stay) and
/// no colour of its own to the rest; Dark gives every attribute a dark
/// background.
void applyColorScheme(TSynHighLighterIDE& scanner, ColorScheme scheme);

/// The paper behind the text: the "Space" attribute's background, or `plain`
/// when it has none.
QColor basePaper(const TSynHighLighterIDE& scanner, const QColor& plain);

/// 0xRRGGBB as a QColor; kColorNone gives `plain`.
QColor attributeColor(uint32_t rgb, const QColor& plain);
/// A QColor as 0xRRGGBB (an invalid colour gives kColorNone).
uint32_t attributeRgb(const QColor& color);

}  // namespace tarvik
