// The source formatter: rewrites lines of assembly text into columns, with
// keywords upper-cased and registers, numbers and operators in one canonical
// spelling. Pure functions over text; the document operation calls Format.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/ColumnStops.h"
#include "assembler/Scanner.h"
#include "processor/Variant.h"

namespace tarvik {

/// One line in the canonical layout, scanned with `scanner` (which must hold
/// the PicoBlaze keywords; it is restarted on `text`).
///  - A line of blanks becomes empty; a whole-line comment becomes "; " and
///    its text without leading blanks.
///  - Mnemonics and directives (all-upper or all-lower case) are upper-cased
///    between the first two stops; a trailing comment goes to the third stop,
///    ";;" comments keep both semicolons.
///  - Register names are written as the variant spells them ("s05" on
///    pbtII, "s5" elsewhere); C, Z, NZ, NC and ENABLE are upper-cased.
///  - "$" numbers become upper-case hex with at least two digits, decimal
///    numbers lose their leading zeros; "%" numbers, strings and
///    identifiers stay as written. A number the assembler cannot read
///    ("$" alone, beyond 32 bits) stays as written too, so formatting never
///    turns a faulty operand into a valid one.
///  - Two words in a row that are no keywords (names, numbers, strings,
///    characters) keep one blank between them where the line had blanks,
///    so a word the variant does not know never merges with the next.
///  - Operators and punctuation get their blanks (", ", " + ", "( ", ...);
///    any character the language does not know is written with a "?" in
///    front, every time the line is formatted.
///  - The scanner ends a line at a NUL byte; the NUL and what follows it are
///    appended as written, so no byte of the line is lost.
///  - The words of macros and conditional assembly (ENDM, EXITM, IF, ELSE,
///    ...) stand in the mnemonic column, upper-cased, where the assembler
///    reads them; elsewhere they are names.
/// `lineNumber` is handed to the scanner only.
struct FormatContext;
std::string FormatLine(TSynHighLighterIDE& scanner, std::string_view text, int lineNumber,
                       TPicoBlazeVariant variant, const ColumnStops& columns, const FormatContext* context = nullptr);

/// What the other lines of a text tell about one line: the macros the text
/// defines, whose uses stand in the mnemonic column (the name as written,
/// its arguments in the operand column), and for a line of a definition the
/// macro's parameters, which are written as they are (a parameter "c" is
/// no condition C).
struct FormatContext {
  std::vector<std::string> macros;  // upper case, sorted
  std::vector<std::string> params;  // upper case
};

/// The same with a private PicoBlaze scanner.
std::string FormatLine(std::string_view text, int lineNumber, TPicoBlazeVariant variant,
                       const ColumnStops& columns);

/// Every line through FormatLine, with line numbers 1, 2, ... and the
/// context of the text's macro definitions; the number of lines never
/// changes.
std::vector<std::string> Format(const std::vector<std::string>& lines, TPicoBlazeVariant variant,
                                const ColumnStops& columns);

}  // namespace tarvik
