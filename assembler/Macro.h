// Macros: `name MACRO p1, p2` ... `ENDM` definitions and their expansion,
// done on the lines of a source before its passes run.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// Where an expanded line comes from.
struct MacroOrigin {
  size_t source = 0;   // 0-based index of the source line (the use, for a line of an expansion)
  std::string macro;   // the macro whose body holds the line; empty for a line of the source
  int macroLine = 0;   // 1-based line inside the macro's body (1: the line after MACRO)
  bool exitm = false;  // the line was EXITM: an active one skips to `end`
  size_t end = 0;      // one past the last expanded line of the innermost expansion
  size_t openConditions = 0;  // IF lines of that expansion still open at an EXITM
};

/// A line of the source that cannot be expanded (a use nested too deeply).
struct MacroError {
  size_t source = 0;  // 0-based index of the source line
  std::string word;   // the error word ("Nesting")
  std::string macro;  // the innermost macro, empty for the use itself
  int macroLine = 0;
};

struct MacroExpansion {
  std::vector<std::string> lines;    // what the passes read
  std::vector<MacroOrigin> origin;   // one per entry of `lines`
  std::vector<MacroError> errors;
};

/// How deep macros may call macros.
inline constexpr int kMacroDepthLimit = 16;

/// Names inside a body that begin with this marker are unique per
/// expansion: `.loop` becomes `__M7_loop` in the seventh expansion.
inline constexpr char kLocalMarker = '.';

/// A definition in a source: `name MACRO p1, p2` on line `header`, its
/// ENDM on line `end` (0-based), the lines between them its body.
struct MacroDefinition {
  std::string name;                 // as written
  std::vector<std::string> params;  // as written
  size_t header = 0;
  size_t end = 0;
  size_t nameColumn = 0;  // byte offset of the name in the header line
};

/// The definitions of `source` in source order, as expandMacros reads them:
/// a header counts only with an ENDM line below it.
std::vector<MacroDefinition> findMacroDefinitions(const std::vector<std::string>& source);

/// The word of a line that stands where a use names its macro: the first
/// word, or the one after `label:`, unless a directive follows it (`name EQU
/// 5`). Empty when the line has none; `column` is its byte offset.
std::string_view macroUseWord(std::string_view text, size_t& column);

/// Expands the macros of `source` into `out`. Returns false, leaving `out`
/// untouched, when the source defines no macro: it is then assembled as it is.
bool expandMacros(const std::vector<std::string>& source, MacroExpansion& out);

/// Whether the line may be the header of a definition (its second word is
/// MACRO): cheap, for the assembler to look at while it reads the line anyway.
bool mayDefineMacro(const std::string& text);

/// Appends " (in macro NAME, line N)" when `origin` lies in a macro.
std::string inMacroSuffix(const MacroOrigin& origin);

}  // namespace tarvik
