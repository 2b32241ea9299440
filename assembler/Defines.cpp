// Reading -D NAME=VALUE.
#include "assembler/Defines.h"

#include "base/NumberText.h"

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
    const Number n = parseNumber(digits);
    if (n.state != Number::ok || n.value > 0xFFFFFFFFu) return false;
    const uint64_t v = n.value;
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
