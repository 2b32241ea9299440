// Conditional assembly as the source tools see it.
#pragma once

#include <string_view>

namespace tarvik {

/// True when the assembler reads `text` as a line of conditional assembly
/// (IF, ELSEIF, ELSE, ENDIF, IFDEF, IFNDEF as its first word, neither a
/// label nor the name of a directive).
bool isConditionLine(std::string_view text);

/// +1 for a line that opens a condition (IF, IFDEF, IFNDEF), -1 for ENDIF,
/// else 0.
int conditionDepthChange(std::string_view text);

}  // namespace tarvik
