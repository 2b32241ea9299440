// Reading -D NAME=VALUE.
#include "assembler/Defines.h"

#include <cctype>

namespace tarvik {

bool parseDefine(std::string_view text, TDefine& define) {
  const size_t eq = text.find('=');
  const std::string_view name = text.substr(0, eq);
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front()))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  int64_t value = 1;
  if (eq != std::string_view::npos) {
    std::string_view digits = text.substr(eq + 1);
    const bool negative = digits.starts_with("-");
    if (negative) digits.remove_prefix(1);
    unsigned base = 10;
    if (digits.starts_with("$")) {
      base = 16;
      digits.remove_prefix(1);
    } else if (digits.starts_with("0x") || digits.starts_with("0X")) {
      base = 16;
      digits.remove_prefix(2);
    } else if (digits.starts_with("%")) {
      base = 2;
      digits.remove_prefix(1);
    }
    if (digits.empty()) return false;
    uint64_t v = 0;
    for (char c : digits) {
      unsigned d = 99;
      if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
      else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
      else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
      if (d >= base) return false;
      v = v * base + d;
      if (v > 0xFFFFFFFFu) return false;
    }
    if (negative && v > 0x80000000u) return false;
    value = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  }
  define = {std::string(name), static_cast<int32_t>(static_cast<uint32_t>(value))};
  return true;
}

bool parseDefineList(std::string_view text, std::vector<TDefine>& defines, std::string& bad) {
  defines.clear();
  bad.clear();
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == ',')) ++i;
    const size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != ',') ++i;
    if (i == start) break;
    TDefine define;
    if (parseDefine(text.substr(start, i - start), define)) {
      defines.push_back(std::move(define));
    } else if (bad.empty()) {
      bad = std::string(text.substr(start, i - start));
    }
  }
  return bad.empty();
}

}  // namespace tarvik
