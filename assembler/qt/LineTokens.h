// Token walk over one line of editor text, shared by the lexer and the HTML
// exporter so both paint a line alike.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/BlockWords.h"
#include "assembler/Macro.h"
#include "assembler/Scanner.h"

namespace tarvik {

/// Calls paint(attribute, offset, length) for every token of `line` in
/// order, covering every byte: attribute is a TAttributeIndex or
/// kNoAttribute. A NUL byte ends the scanner's line; it is reported as one
/// byte without attribute and the scan goes on after it.
template <class Paint>
void forEachLineToken(TSynHighLighterIDE& scanner, std::string_view line, int lineNumber, Paint&& paint) {
  for (size_t offset = 0; offset < line.size();) {
    scanner.SetLine(line.substr(offset), lineNumber);
    while (!scanner.GetEol()) {
      paint(scanner.GetTokenAttribute(), offset + static_cast<size_t>(scanner.GetTokenPos()),
            static_cast<size_t>(scanner.GetTokenLength()));
      scanner.Next();
    }
    offset += static_cast<size_t>(scanner.GetRunPos());
    if (offset < line.size()) {
      paint(kNoAttribute, offset, size_t{1});
      ++offset;
    }
  }
}

/// The one word of a line coloured by its place rather than by the keyword
/// table: a block word where the assembler reads it (ENDM, IF, ...) takes
/// atDirec, the use of a macro named in `macroNames` (upper case, sorted)
/// atKey. False for a line without one; `line` may end with its line end.
inline bool placedWord(std::string_view line, const std::vector<std::string>& macroNames, size_t& column,
                       size_t& length, int& attribute) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (blockWordOfLine(line, column, length)) {
    attribute = atDirec;
    return true;
  }
  if (macroNames.empty()) return false;
  const std::string_view word = macroUseWord(line, column);
  std::string upper(word);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (word.empty() || !std::binary_search(macroNames.begin(), macroNames.end(), upper)) return false;
  length = word.size();
  attribute = atKey;
  return true;
}

/// forEachLineToken with the word of placedWord painted in its attribute.
template <class Paint>
void forEachPlacedToken(TSynHighLighterIDE& scanner, std::string_view line, int lineNumber,
                        const std::vector<std::string>& macroNames, Paint&& paint) {
  size_t column = 0, length = 0;
  int placed = kNoAttribute;
  if (!placedWord(line, macroNames, column, length, placed)) length = 0;
  forEachLineToken(scanner, line, lineNumber, [&](int attribute, size_t offset, size_t count) {
    paint(length > 0 && offset == column && count == length ? placed : attribute, offset, count);
  });
}

}  // namespace tarvik
