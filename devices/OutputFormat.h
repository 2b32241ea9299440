// The format text of an output port's log: a printf-like text with exactly one
// integer directive, checked before use so that user text never reaches the C
// library's formatter unchecked.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

/// The format a port uses when its map entry gives none: "$" and two digits.
inline constexpr std::string_view kDefaultOutputFormat = "$%.2x";

/// Applies `format` to `value`. The text may hold any characters, "%%" for a
/// literal percent sign, and exactly one directive
///   % [flags -+ 0#]* [width, up to 3 digits] [. precision, up to 3 digits] conversion
/// with the conversion one of d i u x X o c. Hexadecimal digits are always
/// upper case ("%.2x" of 10 gives "0A"), as the port views show them. Returns
/// nothing for any other text: no directive, two directives, a length modifier,
/// '*', an argument index, a conversion such as s or f, or a lone '%' at the
/// end. Never calls the C formatter with text it has not rebuilt itself.
std::optional<std::string> applyOutputFormat(std::string_view format, int value);

/// True when applyOutputFormat accepts `format` (for checking a map up front).
bool isValidOutputFormat(std::string_view format);

/// The message shown for a format that cannot be applied:
/// Bad format specifier "FORMAT" at port $PP
std::string badFormatMessage(std::string_view format, int port);

/// "$" and at least two upper-case hexadecimal digits, as every value and
/// address is shown to the user.
std::string hexByte(int value);

}  // namespace tarvik
