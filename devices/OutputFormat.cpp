// Checked application of an output port's format text.
#include "devices/OutputFormat.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "processor/MemMap.h"

namespace tarvik {
namespace {

constexpr int kMaxFieldDigits = 3;  // width and precision stay below 1000

struct Directive {
  std::string conversion;      // the rebuilt directive, e.g. "%-04.2X"
  bool isUnsigned = false;  // u o x X take an unsigned argument
  size_t begin = 0;  // position of '%' in the format text
  size_t end = 0;    // one past the conversion character
};

bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '0' || c == '#'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads up to kMaxFieldDigits digits at pos; false when there are more.
bool readNumber(std::string_view text, size_t& pos, std::string& into) {
  size_t start = pos;
  while (pos < text.size() && isDigit(text[pos])) ++pos;
  if (pos - start > static_cast<size_t>(kMaxFieldDigits)) return false;
  into.append(text.substr(start, pos - start));
  return true;
}

// Finds the one integer directive. Fails on anything the checked grammar does
// not allow, so the caller may hand the rebuilt directive to snprintf.
std::optional<Directive> parse(std::string_view format) {
  std::optional<Directive> found;
  size_t pos = 0;
  while (pos < format.size()) {
    if (format[pos] != '%') {
      ++pos;
      continue;
    }
    if (pos + 1 < format.size() && format[pos + 1] == '%') {
      pos += 2;
      continue;
    }
    if (found) return std::nullopt;  // a second directive
    Directive d;
    d.begin = pos++;
    std::string flags, width, precision;
    while (pos < format.size() && isFlag(format[pos])) flags += format[pos++];
    if (!readNumber(format, pos, width)) return std::nullopt;
    const bool hasPrecision = pos < format.size() && format[pos] == '.';
    if (hasPrecision) {
      ++pos;
      if (!readNumber(format, pos, precision)) return std::nullopt;
    }
    if (pos >= format.size()) return std::nullopt;
    char c = format[pos++];
    switch (c) {
      case 'd': case 'i': case 'c':
        break;
      case 'u': case 'o': case 'X':
        d.isUnsigned = true;
        break;
      case 'x':
        c = 'X';
        d.isUnsigned = true;
        break;
      default:
        return std::nullopt;
    }
    // The C formatter leaves '#' undefined except for o, x and X, and '0' and
    // a precision undefined for c; such parts are accepted but change nothing,
    // so they are left out of the rebuilt directive.
    d.conversion += '%';
    for (char f : flags) {
      if (f == '#' && c != 'o' && c != 'X') continue;
      if (f == '0' && c == 'c') continue;
      d.conversion += f;
    }
    d.conversion += width;
    if (hasPrecision && c != 'c') {
      d.conversion += '.';
      d.conversion += precision;
    }
    d.conversion += c;
    d.end = pos;
    found = std::move(d);
  }
  return found;
}

// Literal text with each "%%" reduced to one '%'.
void appendLiteral(std::string& out, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
  }
}

}  // namespace

std::optional<std::string> applyOutputFormat(std::string_view format, int value) {
  std::optional<Directive> d = parse(format);
  if (!d) return std::nullopt;
  // Widths and precisions have at most three digits, so 1100 bytes hold any result.
  char buffer[1100];
  int n = d->isUnsigned
              ? std::snprintf(buffer, sizeof buffer, d->conversion.c_str(), static_cast<unsigned>(value))
              : std::snprintf(buffer, sizeof buffer, d->conversion.c_str(), value);
  if (n < 0 || static_cast<size_t>(n) >= sizeof buffer) return std::nullopt;
  std::string out;
  out.reserve(format.size() + static_cast<size_t>(n));
  appendLiteral(out, format.substr(0, d->begin));
  out.append(buffer, static_cast<size_t>(n));
  appendLiteral(out, format.substr(d->end));
  return out;
}

bool isValidOutputFormat(std::string_view format) { return parse(format).has_value(); }

std::string badFormatMessage(std::string_view format, int port) {
  std::string message = "Bad format specifier \"";
  message.append(format);
  message += "\" at port ";
  message += isConstantPort(port) ? "k" + std::to_string(port - kPortCount) : hexByte(port);
  return message;
}

std::string hexByte(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "$%02X", static_cast<unsigned>(static_cast<uint32_t>(value)));
  return buffer;
}

}  // namespace tarvik
