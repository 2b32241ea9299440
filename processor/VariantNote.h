// A source's own note of the processor it is written for: a comment line
// "; variant: 3" (or I, II, CR, 6) at its top. Other assemblers take it for a
// comment; the IDE opens the page in that variant and the command-line tools
// use it when no --variant is given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "processor/Variant.h"

namespace tarvik {

/// Where a note was found and what it names.
struct VariantNote {
  TPicoBlazeVariant variant = TPicoBlazeVariant::none;
  int line = -1;  // 0-based; -1 when the source has none
};

/// The note among the lines before the first statement (blank lines and
/// whole-line comments): a comment whose text is "variant:" and one of I,
/// II, 3, CR or 6 (any case, blanks around them free), nothing else. The
/// first such line counts; a note that names no variant is ignored.
inline VariantNote findVariantNote(const std::vector<std::string>& lines);

/// The name the note uses for a variant ("I", "II", "3", "CR", "6"); empty
/// for none.
inline std::string_view variantNoteName(TPicoBlazeVariant variant);

/// The note line for `variant`: "; variant: 3".
inline std::string variantNoteLine(TPicoBlazeVariant variant);

/// `lines` with the note for `variant` put in front, unless they already
/// carry a note (of any variant), hold only blank lines, or `variant` is none.
inline std::vector<std::string> withVariantNote(std::vector<std::string> lines, TPicoBlazeVariant variant);

// --- definitions ---

namespace variant_note_detail {

inline bool blank(char c) { return c == ' ' || c == '\t'; }

inline std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (blank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (blank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

inline constexpr TPicoBlazeVariant kNoteVariants[] = {TPicoBlazeVariant::pbtI, TPicoBlazeVariant::pbtII,
                                           TPicoBlazeVariant::pbt3, TPicoBlazeVariant::pbtC,
                                           TPicoBlazeVariant::pbt6};

inline TPicoBlazeVariant noteOf(std::string_view comment) {
  comment = trimmed(comment);
  constexpr std::string_view kKey = "variant";
  if (comment.size() < kKey.size() || !equalsIgnoringCase(comment.substr(0, kKey.size()), kKey))
    return TPicoBlazeVariant::none;
  comment = trimmed(comment.substr(kKey.size()));
  if (comment.empty() || comment.front() != ':') return TPicoBlazeVariant::none;
  comment = trimmed(comment.substr(1));
  for (TPicoBlazeVariant v : kNoteVariants)
    if (equalsIgnoringCase(comment, variantNoteName(v))) return v;
  return TPicoBlazeVariant::none;
}

}  // namespace variant_note_detail

inline VariantNote findVariantNote(const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = variant_note_detail::trimmed(lines[i]);
    if (line.empty()) continue;
    if (line.front() != ';') break;  // the first statement ends the header
    const TPicoBlazeVariant v = variant_note_detail::noteOf(line.substr(1));
    if (v != TPicoBlazeVariant::none) return {v, static_cast<int>(i)};
  }
  return {};
}

inline std::string_view variantNoteName(TPicoBlazeVariant variant) {
  switch (variant) {
    case TPicoBlazeVariant::pbtI: return "I";
    case TPicoBlazeVariant::pbtII: return "II";
    case TPicoBlazeVariant::pbt3: return "3";
    case TPicoBlazeVariant::pbtC: return "CR";
    case TPicoBlazeVariant::pbt6: return "6";
    default: return {};
  }
}

inline std::string variantNoteLine(TPicoBlazeVariant variant) {
  return "; variant: " + std::string(variantNoteName(variant));
}

inline std::vector<std::string> withVariantNote(std::vector<std::string> lines, TPicoBlazeVariant variant) {
  if (variantNoteName(variant).empty() || findVariantNote(lines).line >= 0) return lines;
  // An empty text stays empty.
  bool empty = true;
  for (const std::string& line : lines)
    if (!variant_note_detail::trimmed(line).empty()) empty = false;
  if (empty) return lines;
  lines.insert(lines.begin(), variantNoteLine(variant));
  return lines;
}

}  // namespace tarvik
