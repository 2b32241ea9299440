// Fragment writer over the token walk.
#include "assembler/qt/HtmlExport.h"

#include <QFile>
#include <QFont>
#include <QString>
#include <Qsci/qsciscintilla.h>

#include <array>
#include <cstdio>
#include <optional>

#include "base/TextFile.h"
#include "assembler/qt/LineTokens.h"
#include "assembler/qt/PicoBlazeLexer.h"

namespace tarvik {
namespace {

std::string rgbText(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
  return text;
}

// The style attribute value of an attribute's look; empty for a plain one.
std::string lookOf(const TSynHighlighterAttribute& a) {
  std::string look;
  auto add = [&](const std::string& property) {
    if (!look.empty()) look += ' ';
    look += property + ';';
  };
  if (a.Foreground != kColorNone) add("color: " + rgbText(a.Foreground));
  if (a.Background != kColorNone) add("background-color: " + rgbText(a.Background));
  if (a.Bold) add("font-weight: bold");
  if (a.Italic) add("font-style: italic");
  if (a.Underline) add("text-decoration: underline");
  return look;
}

void appendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\0': out += "&#xFFFD;"; break;
      default: out += c;
    }
  }
}

// A family name goes between single quotes in an attribute value: drop what
// could end either.
std::string safeFamily(const std::string& family) {
  std::string safe;
  for (char c : family)
    if (c != '\'' && c != '"' && c != '<' && c != '>' && c != '&' && c != ';' && c != '\\') safe += c;
  return safe;
}

}  // namespace

std::string highlightedHtml(const std::vector<std::string>& lines, const TSynHighLighterIDE* scanner,
                            const HtmlFont& font, const std::vector<std::string>& macroNames) {
  std::string out = "<pre style=\"font-family: '" + safeFamily(font.Family) +
                    "'; font-size: " + std::to_string(font.Size) + (font.Pixels ? "px" : "pt") + ";\">\r\n";
  std::array<std::string, kAttributeCount> looks;
  std::optional<TSynHighLighterIDE> tokens;
  if (scanner) {
    for (int i = 0; i < kAttributeCount; ++i) looks[i] = lookOf(scanner->Attributes()[i]);
    tokens.emplace(*scanner);
  }
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    if (!tokens) {
      appendEscaped(out, line);
      out += "\r\n";
      continue;
    }
    // Runs of one look are collected, then written in one span.
    std::string look;
    size_t runStart = 0, runEnd = 0;
    auto flush = [&] {
      if (runEnd == runStart) return;
      const std::string_view text(line.data() + runStart, runEnd - runStart);
      if (look.empty()) {
        appendEscaped(out, text);
      } else {
        out += "<span style=\"" + look + "\">";
        appendEscaped(out, text);
        out += "</span>";
      }
    };
    forEachPlacedToken(*tokens, line, static_cast<int>(n), macroNames, [&](int attribute, size_t offset, size_t length) {
      const std::string& tokenLook = attribute == kNoAttribute ? std::string() : looks[attribute];
      if (tokenLook != look) {
        flush();
        look = tokenLook;
        runStart = offset;
      }
      runEnd = offset + length;
    });
    flush();
    out += "\r\n";
  }
  out += "</pre>\r\n";
  return out;
}

std::string highlightedHtml(QsciScintilla& editor) {
  const QByteArray bytes = editor.isUtf8() ? editor.text().toUtf8() : editor.text().toLatin1();
  const std::vector<std::string> lines = splitLines(std::string_view(bytes.constData(), bytes.size()));
  const auto* lexer = qobject_cast<const PicoBlazeLexer*>(editor.lexer());
  const QFont qfont = lexer ? lexer->editorFont() : editor.font();
  HtmlFont font;
  font.Family = qfont.family().toStdString();
  if (qfont.pointSize() > 0) {
    font.Size = qfont.pointSize();
  } else if (qfont.pixelSize() > 0) {
    font.Size = qfont.pixelSize();
    font.Pixels = true;
  }
  return highlightedHtml(lines, lexer ? &lexer->scanner() : nullptr, font,
                         lexer ? lexer->macroNames() : std::vector<std::string>{});
}

std::string exportHtml(QsciScintilla& editor, const QString& fileName) {
  return writeFileAtomic(QFile::encodeName(fileName).toStdString(), highlightedHtml(editor));
}

}  // namespace tarvik
