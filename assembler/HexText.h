// Upper-case, zero-padded hexadecimal text for the generated image files.
#pragma once

#include <cstdint>
#include <string>

namespace tarvik {

/// Appends `value` in upper-case hex with at least `digits` digits; a value
/// that needs more digits keeps all of them (nothing is cut).
inline void appendHex(std::string& out, uint32_t value, int digits) {
  char buffer[8];
  int n = 0;
  do {
    buffer[n++] = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  for (int i = n; i < digits; ++i) out += '0';
  while (n > 0) out += buffer[--n];
}

inline std::string hexText(uint32_t value, int digits) {
  std::string s;
  appendHex(s, value, digits);
  return s;
}

}  // namespace tarvik
