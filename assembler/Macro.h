// Macros: `name MACRO p1, p2` ... `ENDM` definitions and their expansion,
// and repetitions `REPT count, i` ... `ENDR`, done on the lines of a source
// before its passes run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// Where an expanded line comes from.
struct MacroOrigin {
  size_t source = 0;   // 0-based index of the source line (the use, for a line of an expansion)
  size_t last = 0;     // the last source line of the use: the ENDR of a REPT, else `source`
  std::string macro;   // the macro whose body holds the line; empty for a line of the source
  int macroLine = 0;   // 1-based line inside the macro's body (1: the line after MACRO or REPT)
  bool repeat = false; // the line comes from a REPT of the source, not from a macro
  std::string file;    // the include file that defines the macro (as INCL names it); empty: the source
  int fileLine = 0;    // 1-based line of that file
  bool exitm = false;  // the line was EXITM: an active one skips to `end`
  size_t end = 0;      // one past the last expanded line of the innermost expansion
  size_t openConditions = 0;  // IF lines of that expansion still open at an EXITM
};

/// A line of the source that cannot be expanded (a use nested too deeply,
/// a REPT count that is no count).
struct MacroError {
  size_t source = 0;  // 0-based index of the source line
  std::string word;   // the error word ("Nesting")
  std::string macro;  // the innermost macro, empty for the use itself (and in a REPT of the source)
  int macroLine = 0;
  MacroOrigin where;  // the innermost macro or REPT; `macro` empty and `repeat` false for the line itself
};

/// A macro as its definition gives it.
struct MacroBody {
  std::string name;                 // as written
  std::vector<std::string> params;  // upper case
  std::vector<std::string> body;
  std::string file;                 // the include file that defines it; empty: the source
  size_t firstLine = 0;             // 0-based line of its file that holds the first line of the body
};

/// Macros by their upper-case names.
using MacroTable = std::map<std::string, MacroBody>;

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

/// The most times a REPT may repeat its body, and the most lines one
/// source may expand to: beyond, the line fails ("Size") instead of filling
/// the memory.
inline constexpr int32_t kRepeatLimit = 65536;
inline constexpr size_t kMaxExpandedLines = size_t{1} << 16;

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

/// What the expansion asks of the assembler while it runs.
struct ExpansionContext {
  /// Macros defined elsewhere (in include files); a definition of the lines
  /// themselves replaces one of the same name.
  const MacroTable* known = nullptr;
  /// The include file the lines are from (as INCL names it); empty: the source.
  std::string file;
  /// The value of the count of a REPT that is about to be expanded, as the
  /// assembler reads the expression after the lines expanded so far (it sees
  /// the names defined above). Sets `error` to an error word when the count
  /// cannot be read; 0 repeats nothing. Without it a count must be a plain
  /// decimal number.
  std::function<int32_t(std::string_view expression, std::string& error)> count;
};

/// Adds the definitions of `lines` (read from `file`, empty for the source)
/// to `table`; `definition`, when given, marks the lines that belong to one.
/// A header counts only with its ENDM below it.
void collectMacros(const std::vector<std::string>& lines, const std::string& file, MacroTable& table,
                   std::vector<bool>* definition = nullptr);

/// Expands the macros and repetitions of `source` into `out`. Returns false,
/// leaving `out` untouched, when there is nothing to expand: the source
/// defines no macro and holds no REPT, and `context.known` is empty.
bool expandMacros(const std::vector<std::string>& source, MacroExpansion& out, const ExpansionContext& context = {});

/// Whether the line may be the header of a definition (its second word is
/// MACRO): cheap, for the assembler to look at while it reads the line anyway.
bool mayDefineMacro(const std::string& text);

/// Whether the line may be the header of a definition or a REPT (its first
/// word is REPT): as cheap.
bool mayExpand(const std::string& text);

/// The count and the counter of a REPT line (`REPT 4, i`: "4" and "i"; the
/// counter is empty when there is none); false for any other line.
bool repeatHeader(std::string_view text, std::string& count, std::string& counter);

/// " (in macro NAME, line N)" when `origin` lies in a macro of the source,
/// " (in macro NAME, line N, FILE:L)" for one of an include file, " (in REPT,
/// line N)" in a repetition of the source; empty otherwise.
std::string inMacroSuffix(const MacroOrigin& origin);

}  // namespace tarvik
