// Arbitrary source lines (split at LF; the first line is the font name)
// through the HTML export: whatever the text, the fragment is our <pre> with
// spans of our styles around the text, and the text, unescaped, is the
// source (a NUL byte as U+FFFD): nothing of a source becomes markup.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/Keywords.h"
#include "assembler/qt/HtmlExport.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The text between the markup, with the entities turned back.
std::string textOf(std::string_view html) {
  std::string text;
  for (size_t i = 0; i < html.size();) {
    if (html.substr(i).starts_with("<span style=\"")) {
      const size_t end = html.find("\">", i);
      check(end != std::string_view::npos);
      const std::string_view style = html.substr(i + 13, end - i - 13);
      check(style.find_first_of("<>\"") == std::string_view::npos);
      i = end + 2;
    } else if (html.substr(i).starts_with("</span>")) {
      i += 7;
    } else if (html[i] == '&') {
      const size_t end = html.find(';', i);
      check(end != std::string_view::npos);
      const std::string_view entity = html.substr(i, end - i + 1);
      if (entity == "&amp;") text += '&';
      else if (entity == "&lt;") text += '<';
      else if (entity == "&gt;") text += '>';
      else if (entity == "&#xFFFD;") text += '\0';
      else check(false);
      i = end + 1;
    } else {
      check(html[i] != '<' && html[i] != '>');
      text += html[i++];
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvik;
  if (size > 8192) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t first = input.find('\n');
  const std::string fontName(input.substr(0, first));
  std::vector<std::string> lines;
  if (first != std::string_view::npos) {
    std::string_view rest = input.substr(first + 1);
    while (!rest.empty()) {
      const size_t lf = rest.find('\n');
      lines.emplace_back(rest.substr(0, lf));
      rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
    }
  }
  static TPicoBlazeScanner scanner;
  const std::string html = highlightedHtml(lines, size % 2 ? &scanner : nullptr, HtmlFont{fontName, 9, false});
  const size_t open = html.find(">\r\n");
  check(html.starts_with("<pre style=\"") && open != std::string::npos);
  check(html.substr(12, open - 13).find_first_of("<>\"") == std::string::npos);  // the font stays in its style
  check(html.ends_with("</pre>\r\n"));
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  // The source's own CR bytes and CR LF line ends are one text to compare.
  check(textOf(std::string_view(html).substr(open + 3, html.size() - open - 3 - 8)) == expected);
  return 0;
}
