// Numbers in every spelling the tools accept: decimal (16), "$" hexadecimal
// ($10), "0x" hexadecimal (0x10) and "%" binary (%10000). The command-line
// options and the assembler's -D defines read them alike.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvik {

struct Number {
  enum { ok, notANumber, tooLarge } state = notANumber;
  uint64_t value = 0;
};

/// Reads `text` as a whole: no sign, no blanks, at least one digit.
inline Number parseNumber(std::string_view text) {
  Number n;
  unsigned base = 10;
  if (text.starts_with("$")) {
    base = 16;
    text.remove_prefix(1);
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.starts_with("%")) {
    base = 2;
    text.remove_prefix(1);
  }
  if (text.empty()) return n;
  uint64_t v = 0;
  bool overflow = false;
  for (const char c : text) {
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else return n;
    if (d >= base) return n;
    if (v > (UINT64_MAX - d) / base) overflow = true;
    else v = v * base + d;
  }
  n.state = overflow ? Number::tooLarge : Number::ok;
  n.value = v;
  return n;
}

}  // namespace tarvik
