// Reading and writing the "; variant: X" note of a source.
#include "assembler/VariantNote.h"

namespace tarvik {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (blank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (blank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

constexpr TPicoBlazeVariant kVariants[] = {TPicoBlazeVariant::pbtI, TPicoBlazeVariant::pbtII,
                                           TPicoBlazeVariant::pbt3, TPicoBlazeVariant::pbtC,
                                           TPicoBlazeVariant::pbt6};

TPicoBlazeVariant noteOf(std::string_view comment) {
  comment = trimmed(comment);
  constexpr std::string_view kKey = "variant";
  if (comment.size() < kKey.size() || !equalsIgnoringCase(comment.substr(0, kKey.size()), kKey))
    return TPicoBlazeVariant::none;
  comment = trimmed(comment.substr(kKey.size()));
  if (comment.empty() || comment.front() != ':') return TPicoBlazeVariant::none;
  comment = trimmed(comment.substr(1));
  for (TPicoBlazeVariant v : kVariants)
    if (equalsIgnoringCase(comment, variantNoteName(v))) return v;
  return TPicoBlazeVariant::none;
}

}  // namespace

VariantNote findVariantNote(const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = trimmed(lines[i]);
    if (line.empty()) continue;
    if (line.front() != ';') break;  // the first statement ends the header
    const TPicoBlazeVariant v = noteOf(line.substr(1));
    if (v != TPicoBlazeVariant::none) return {v, static_cast<int>(i)};
  }
  return {};
}

std::string_view variantNoteName(TPicoBlazeVariant variant) {
  switch (variant) {
    case TPicoBlazeVariant::pbtI: return "I";
    case TPicoBlazeVariant::pbtII: return "II";
    case TPicoBlazeVariant::pbt3: return "3";
    case TPicoBlazeVariant::pbtC: return "CR";
    case TPicoBlazeVariant::pbt6: return "6";
    default: return {};
  }
}

std::string variantNoteLine(TPicoBlazeVariant variant) {
  return "; variant: " + std::string(variantNoteName(variant));
}

std::vector<std::string> withVariantNote(std::vector<std::string> lines, TPicoBlazeVariant variant) {
  if (variantNoteName(variant).empty() || findVariantNote(lines).line >= 0) return lines;
  // An empty text stays empty.
  bool empty = true;
  for (const std::string& line : lines)
    if (!trimmed(line).empty()) empty = false;
  if (empty) return lines;
  lines.insert(lines.begin(), variantNoteLine(variant));
  return lines;
}

}  // namespace tarvik
