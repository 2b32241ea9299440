// Text pieces both KCPSM imports (KCPSM3 and KCPSM6 syntax) read and write
// alike: trimming, digit strings of a radix, and numbers as we write them.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "assembler/Scanner.h"

namespace tarvik::kcpsm {

/// Without blanks and control characters at both ends.
inline std::string_view trim(std::string_view text) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

/// `digits` read in `base` (2, 10 or 16; hex digits in any case); -1 when
/// empty, for a digit outside the base, or from $80000000 up.
inline long long readDigits(std::string_view digits, int base) {
  if (digits.empty()) return -1;
  long long value = 0;
  for (char c : digits) {
    const auto u = static_cast<unsigned char>(c);
    const int digit = isDecDigit(u) ? u - '0' : isHexDigit(u) ? (u | 0x20) - 'a' + 10 : 99;
    if (digit >= base) return -1;
    value = value * base + digit;
    if (value > 0x7FFFFFFF) return -1;
  }
  return value;
}

/// A value as the import writes numbers: decimal below 100, else "$" and at
/// least two hex digits.
inline std::string numberText(long long value) {
  if (value >= 0 && value < 100) return std::to_string(value);
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "$%02llX", value);
  return buffer;
}

}  // namespace tarvik::kcpsm
