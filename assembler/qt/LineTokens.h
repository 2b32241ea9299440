// Token walk over one line of editor text, shared by the lexer and the HTML
// exporter so both paint a line alike.
#pragma once

#include <string_view>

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

}  // namespace tarvik
