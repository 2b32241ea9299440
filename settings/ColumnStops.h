// The formatter's column stops: one type for the formatter, the settings
// store that keeps them under "Columns", the settings dialog and the editor.
#pragma once

#include <cstdint>

namespace tarvik {

/// The three column stops, counted in characters from the start of a line:
/// mnemonics and directives start at Column1, their operands at Column2,
/// trailing comments at Column3 (also the editor's right edge). Blanks are
/// only ever appended up to a stop, so a stop already passed costs nothing.
/// Each stop costs up to that many bytes per line: callers keep them small
/// (the settings allow 1-100).
struct ColumnStops {
  int32_t Column1 = 20;
  int32_t Column2 = 30;
  int32_t Column3 = 50;
  friend bool operator==(const ColumnStops&, const ColumnStops&) = default;
};

}  // namespace tarvik
