// HTML export of highlighted source: our own fragment format, built from the
// scanner's tokens and the attributes' looks.
#pragma once

#include <string>
#include <vector>

#include "base/DefaultFont.h"
#include "assembler/Scanner.h"

class QsciScintilla;
class QString;

namespace tarvik {

/// The font named by an exported fragment.
struct HtmlFont {
  std::string Family = kDefaultFontName;
  int Size = kDefaultFontSize;
  bool Pixels = false;  // Size in pixels ("px") instead of points ("pt")
};

/// The source lines as an HTML fragment (no document head):
///
///   <pre style="font-family: 'Courier New'; font-size: 9pt;">CR LF
///   one line per source line, each ended by CR LF
///   </pre>CR LF
///
/// Within a line, a run of tokens of the same look is one
/// <span style="...">; the properties, in this order and each ended by ";":
/// "color: #RRGGBB", "background-color: #RRGGBB", "font-weight: bold",
/// "font-style: italic", "text-decoration: underline" (colours only when the
/// attribute has one). Tokens of no look (no attribute, or a plain one) are
/// bare text. "&", "<" and ">" are escaped, a NUL byte becomes U+FFFD; other
/// bytes pass unchanged (the text stays UTF-8). `scanner` gives the keywords
/// and the attributes; without one the text is exported unhighlighted.
/// `macroNames` (upper case, sorted): the macros whose uses are coloured as
/// mnemonics, as the editor colours them.
std::string highlightedHtml(const std::vector<std::string>& lines, const TSynHighLighterIDE* scanner,
                            const HtmlFont& font, const std::vector<std::string>& macroNames = {});

/// The editor's whole text as a fragment, with its highlighter (its
/// PicoBlazeLexer's scanner, or none) and font (the lexer's editor font,
/// else the editor's).
std::string highlightedHtml(QsciScintilla& editor);

/// ExportHtml of a document: highlightedHtml(editor) written to `fileName`
/// through the temp-file-and-rename writer. Returns "" on success, else the reason.
std::string exportHtml(QsciScintilla& editor, const QString& fileName);

}  // namespace tarvik
