// An open document as the client sees it: its text, split into lines as the
// protocol splits them (CR LF, LF and a lone CR each end one), with edits
// applied at protocol positions. Positions count in UTF-16 code units unless
// the client and the server agreed on UTF-8 bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvik::lsp {

enum class PositionEncoding { Utf16, Utf8 };

struct Position {
  int line = 0;
  int character = 0;
  bool operator==(const Position&) const = default;
};

/// Code units of `encoding` in `bytes` (UTF-8 text; a stray byte that starts
/// no character counts as one unit, as a client would show it).
int unitsOf(std::string_view bytes, PositionEncoding encoding);

/// The byte offset in `line` of `character` units from its start; past the
/// end of the line gives the line's length, a unit in the middle of a
/// character gives the end of that character.
int byteOffsetOf(std::string_view line, int character, PositionEncoding encoding);

class TextDocument {
 public:
  TextDocument() : TextDocument(std::string()) {}
  explicit TextDocument(std::string text);

  const std::string& text() const { return text_; }
  int lineCount() const { return static_cast<int>(starts_.size()); }
  /// Line `n` without its line end; empty past the end.
  std::string_view line(int n) const;
  /// Every line without its line end. A text that ends with a line end has
  /// an empty last line, as the client shows it.
  std::vector<std::string> lines() const;

  /// Replaces the text between two positions with `newText`. A position past
  /// the end of its line means the line's end, one past the last line the
  /// end of the text; `end` before `start` is taken as `start`.
  void replace(Position start, Position end, std::string_view newText, PositionEncoding encoding);
  /// Replaces the whole text.
  void setText(std::string text);

  /// Byte offset in the text of a position (clamped as for replace).
  size_t offsetOf(Position p, PositionEncoding encoding) const;
  /// The position of byte `column` in line `line`.
  Position positionOf(int line, int column, PositionEncoding encoding) const;

 private:
  void split();

  std::string text_;
  std::vector<size_t> starts_;  // first byte of each line
  std::vector<size_t> ends_;    // first byte of each line's line end
};

}  // namespace tarvik::lsp
