// Document text under edits at protocol positions.
#include "cli/lsp/TextDocument.h"

#include <algorithm>

namespace tarvik::lsp {

namespace {

bool startsCharacter(unsigned char b) { return (b & 0xC0) != 0x80; }

// The bytes of the character whose first byte is `b` (1 for a stray byte).
int characterBytes(unsigned char b) {
  if (b >= 0xF0 && b <= 0xF7) return 4;
  if (b >= 0xE0) return b <= 0xEF ? 3 : 1;
  if (b >= 0xC0) return 2;
  return 1;
}

}  // namespace

int unitsOf(std::string_view bytes, PositionEncoding encoding) {
  if (encoding == PositionEncoding::Utf8) return static_cast<int>(bytes.size());
  int units = 0;
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    int n = characterBytes(b);
    // A character cut short, or a stray continuation byte: one unit a byte.
    bool whole = static_cast<size_t>(n) <= bytes.size() - i;
    for (int k = 1; whole && k < n; ++k) whole = !startsCharacter(static_cast<unsigned char>(bytes[i + k]));
    if (!whole) n = 1;
    units += n == 4 ? 2 : 1;
    i += static_cast<size_t>(n);
  }
  return units;
}

int byteOffsetOf(std::string_view line, int character, PositionEncoding encoding) {
  const int size = static_cast<int>(line.size());
  if (character <= 0) return 0;
  if (encoding == PositionEncoding::Utf8) return std::min(character, size);
  int units = 0;
  size_t i = 0;
  while (i < line.size() && units < character) {
    const unsigned char b = static_cast<unsigned char>(line[i]);
    int n = characterBytes(b);
    bool whole = static_cast<size_t>(n) <= line.size() - i;
    for (int k = 1; whole && k < n; ++k) whole = !startsCharacter(static_cast<unsigned char>(line[i + k]));
    if (!whole) n = 1;
    units += n == 4 ? 2 : 1;
    i += static_cast<size_t>(n);
  }
  return static_cast<int>(i);
}

TextDocument::TextDocument(std::string text) : text_(std::move(text)) { split(); }

void TextDocument::split() {
  starts_.assign(1, 0);
  ends_.clear();
  for (size_t i = 0; i < text_.size(); ++i) {
    if (text_[i] != '\r' && text_[i] != '\n') continue;
    ends_.push_back(i);
    if (text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') ++i;
    starts_.push_back(i + 1);
  }
  ends_.push_back(text_.size());
}

std::string_view TextDocument::line(int n) const {
  if (n < 0 || n >= lineCount()) return {};
  return std::string_view(text_).substr(starts_[size_t(n)], ends_[size_t(n)] - starts_[size_t(n)]);
}

std::vector<std::string> TextDocument::lines() const {
  std::vector<std::string> out;
  out.reserve(starts_.size());
  for (int n = 0; n < lineCount(); ++n) out.emplace_back(line(n));
  return out;
}

size_t TextDocument::offsetOf(Position p, PositionEncoding encoding) const {
  if (p.line < 0) return 0;
  if (p.line >= lineCount()) return text_.size();
  return starts_[size_t(p.line)] + size_t(byteOffsetOf(line(p.line), p.character, encoding));
}

Position TextDocument::positionOf(int line, int column, PositionEncoding encoding) const {
  const std::string_view text = this->line(line);
  const size_t bytes = std::min(text.size(), size_t(std::max(0, column)));
  return {line, unitsOf(text.substr(0, bytes), encoding)};
}

void TextDocument::replace(Position start, Position end, std::string_view newText, PositionEncoding encoding) {
  const size_t from = offsetOf(start, encoding);
  const size_t to = std::max(from, offsetOf(end, encoding));
  text_.replace(from, to - from, newText);
  split();
}

void TextDocument::setText(std::string text) {
  text_ = std::move(text);
  split();
}

}  // namespace tarvik::lsp
