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
VariantNote findVariantNote(const std::vector<std::string>& lines);

/// The name the note uses for a variant ("I", "II", "3", "CR", "6"); empty
/// for none.
std::string_view variantNoteName(TPicoBlazeVariant variant);

/// The note line for `variant`: "; variant: 3".
std::string variantNoteLine(TPicoBlazeVariant variant);

/// `lines` with the note for `variant` put in front, unless they already
/// carry a note (of any variant), hold only blank lines, or `variant` is none.
std::vector<std::string> withVariantNote(std::vector<std::string> lines, TPicoBlazeVariant variant);

}  // namespace tarvik
