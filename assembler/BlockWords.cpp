// Recognising the block words of a line by their place.
#include "assembler/BlockWords.h"

#include <cctype>

#include "assembler/StatementLine.h"

namespace tarvik {

namespace {

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

size_t skipBlanks(std::string_view s, size_t i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return i;
}

// Returns `i` itself when no word starts there (end of text or a digit), so callers detect a
// missing word by an empty range.
size_t wordEnd(std::string_view s, size_t i) {
  if (i >= s.size() || std::isdigit(static_cast<unsigned char>(s[i]))) return i;
  while (i < s.size() && isNameChar(s[i])) ++i;
  return i;
}

// The result points into the constant table; an empty word matches no entry and gives null.
const BlockWord* find(std::string_view word) {
  for (const BlockWord& b : BlockWords)
    if (sameWord(word, b.word)) return &b;
  return nullptr;
}

}  // namespace

// `column` and `length` are written only when the result is true.
bool blockWordOfLine(std::string_view text, size_t& column, size_t& length) {
  const size_t first = skipBlanks(text, 0);
  const size_t firstEnd = wordEnd(text, first);
  if (firstEnd == first) return false;
  const size_t rest = skipBlanks(text, firstEnd);
  // A trailing comment counts as the end of the line, so "ENDM ; done" still has ENDM alone.
  const bool ends = rest >= text.size() || text[rest] == ';';
  // The second word of the line, if there is one right after blanks.
  const size_t secondEnd = rest > firstEnd ? wordEnd(text, rest) : rest;
  // Empty when no blank follows the first word: "IF(x)" has no second word, "IF EQU 5" has "EQU".
  const std::string_view second = text.substr(rest, secondEnd - rest);

  if (const BlockWord* b = find(text.substr(first, firstEnd - first)); b && b->form != BlockWordForm::AfterName) {
    if (!ends && text[rest] == ':') return false;                           // a label
    if (!second.empty() && stmt::directiveOf(second) >= 0) return false;    // a name the directive defines
    // Alone needs the line to end here, the other forms need something after the word: "ELSE x"
    // and a bare "IF" both fail.
    if ((b->form == BlockWordForm::Alone) != ends) return false;
    // "REPT(4)" fails here, while "IF(x)" passes as WithOperand.
    if (b->form == BlockWordForm::AfterBlank && rest == firstEnd) return false;
    column = first;
    length = firstEnd - first;
    return true;
  }
  if (const BlockWord* b = find(second); b && b->form == BlockWordForm::AfterName) {
    const size_t after = secondEnd;
    // In "m MACRO p1" a blank follows, giving column 2 and length 5; "m MACRO(p1)" is refused.
    if (after < text.size() && text[after] != ' ' && text[after] != '\t' && text[after] != ';') return false;
    column = rest;
    length = secondEnd - rest;
    return true;
  }
  return false;
}

}  // namespace tarvik
