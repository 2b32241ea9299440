// Styling through the scanner, and the attributes' colours and fonts.
#include "assembler/qt/PicoBlazeLexer.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <vector>

#include "assembler/qt/LineTokens.h"
#include "base/DefaultFont.h"

namespace tarvik {

QColor attributeColor(uint32_t rgb, const QColor& plain) {
  if (rgb == kColorNone) return plain;
  return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>(rgb & 0xFF));
}

uint32_t attributeRgb(const QColor& color) {
  if (!color.isValid()) return kColorNone;
  return (static_cast<uint32_t>(color.red()) << 16) | (static_cast<uint32_t>(color.green()) << 8) |
         static_cast<uint32_t>(color.blue());
}

PicoBlazeLexer::PicoBlazeLexer(const TSynHighLighterIDE& scanner, QObject* parent)
    : QsciLexerCustom(parent),
      Scanner_(scanner),
      Tokens_(scanner),
      Language_(QByteArray::fromStdString(scanner.GetLanguageName())),
      WordChars_(scanner.GetIdentChars().data(), static_cast<qsizetype>(scanner.GetIdentChars().size())),
      EditorFont_(QString::fromLatin1(kDefaultFontName), kDefaultFontSize) {
  EditorFont_.setStyleHint(QFont::TypeWriter);
  // Without this, QsciLexer would keep its own font for style 32 (the
  // editor's plain text and margins).
  QsciLexer::setDefaultFont(EditorFont_);
}

PicoBlazeLexer::~PicoBlazeLexer() = default;

void PicoBlazeLexer::setExtensionKeywords(bool on) {
  if (Tokens_.ExtensionKeywords() == on) return;
  Tokens_.SetExtensionKeywords(on);
  if (QsciScintilla* e = editor()) e->recolor();
}

void PicoBlazeLexer::setMacroNames(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  if (names == MacroNames_) return;
  MacroNames_ = std::move(names);
  if (QsciScintilla* e = editor()) e->recolor();
}

int PicoBlazeLexer::styleOfKind(TTokenKind kind) {
  const int attribute = attributeOfKind(kind);
  return attribute == kNoAttribute ? kPlainStyle : attribute;
}

const char* PicoBlazeLexer::language() const { return Language_.constData(); }

QString PicoBlazeLexer::description(int style) const {
  if (style >= 0 && style < kAttributeCount) {
    const std::string_view name = Scanner_.Attributes()[static_cast<size_t>(style)].Name;
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  }
  if (style == kPlainStyle) return QStringLiteral("Plain");
  return {};
}

const char* PicoBlazeLexer::wordCharacters() const { return WordChars_.constData(); }

QColor PicoBlazeLexer::styleColor(int style) const {
  // Text without an attribute takes the colours of the blanks around it.
  const QColor plain = attributeColor(Scanner_.Attributes()[atSpace].Foreground, QsciLexer::defaultColor());
  if (style < 0 || style >= kAttributeCount) return plain;
  return attributeColor(Scanner_.Attributes()[static_cast<size_t>(style)].Foreground, plain);
}

QColor PicoBlazeLexer::stylePaper(int style) const {
  const QColor plain = basePaper(Scanner_, QsciLexer::defaultPaper());
  if (style < 0 || style >= kAttributeCount) return plain;
  return attributeColor(Scanner_.Attributes()[static_cast<size_t>(style)].Background, plain);
}

QFont PicoBlazeLexer::styleFont(int style) const {
  QFont font = EditorFont_;
  if (style >= 0 && style < kAttributeCount) {
    const TSynHighlighterAttribute& a = Scanner_.Attributes()[static_cast<size_t>(style)];
    font.setBold(a.Bold);
    font.setItalic(a.Italic);
    font.setUnderline(a.Underline);
  }
  return font;
}

QColor PicoBlazeLexer::defaultColor(int style) const { return styleColor(style); }
QColor PicoBlazeLexer::defaultPaper(int style) const { return stylePaper(style); }
QFont PicoBlazeLexer::defaultFont(int style) const { return styleFont(style); }

void PicoBlazeLexer::setEditorFont(const QFont& font) {
  EditorFont_ = font;
  QsciLexer::setDefaultFont(font);
  refreshAttributes();
}

void PicoBlazeLexer::refreshAttributes() {
  // Each setter tells the editor, which repaints with the new style.
  for (int style = 0; style <= kPlainStyle; ++style) {
    setColor(styleColor(style), style);
    setPaper(stylePaper(style), style);
    setFont(styleFont(style), style);
  }
  // The paper beyond the ends of the lines.
  setColor(styleColor(kPlainStyle), QsciScintillaBase::STYLE_DEFAULT);
  setPaper(stylePaper(kPlainStyle), QsciScintillaBase::STYLE_DEFAULT);
}

void PicoBlazeLexer::styleText(int start, int end) {
  QsciScintilla* ed = editor();
  if (!ed || end <= start) return;
  // Whole lines only: from the start of start's line to the end of end's.
  const long firstLine = ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, start);
  const long lastLine = ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, end - 1);
  const long from = ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, firstLine);
  long to = ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, lastLine + 1);
  if (to < 0 || to <= from) to = ed->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  if (to <= from) return;

  Buffer_.resize(to - from + 1);
  ed->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, from, to, Buffer_.data());
  const char* text = Buffer_.constData();
  const long length = to - from;

  startStyling(static_cast<int>(from));
  // Runs of one style go to the editor in one call.
  int runStyle = kPlainStyle;
  long runLength = 0;
  auto add = [&](int style, long count) {
    if (count <= 0) return;
    if (style != runStyle && runLength > 0) {
      setStyling(static_cast<int>(runLength), runStyle);
      runLength = 0;
    }
    runStyle = style;
    runLength += count;
  };

  long lineNumber = firstLine;
  for (long lineStart = 0; lineStart < length; ++lineNumber) {
    long lineEnd = lineStart;
    while (lineEnd < length && text[lineEnd] != '\n') ++lineEnd;
    if (lineEnd < length) ++lineEnd;  // the LF belongs to its line
    const long lineLength = lineEnd - lineStart;
    const std::string_view line(text + lineStart, static_cast<size_t>(lineLength));
    forEachPlacedToken(Tokens_, line, static_cast<int>(lineNumber), MacroNames_,
                       [&](int attribute, size_t, size_t count) {
                         add(attribute == kNoAttribute ? kPlainStyle : attribute, static_cast<long>(count));
                       });
    lineStart = lineEnd;
  }
  if (runLength > 0) setStyling(static_cast<int>(runLength), runStyle);
}

// --- the paper -----------------------------------------------------------

QColor basePaper(const TSynHighLighterIDE& scanner, const QColor& plain) {
  return attributeColor(scanner.Attributes()[atSpace].Background, plain);
}

}  // namespace tarvik
