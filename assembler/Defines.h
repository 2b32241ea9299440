// Names defined before the first line of an assembly, as the command line
// (-D NAME=VALUE) and the IDE's settings write them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik {

using TDefine = std::pair<std::string, int32_t>;

/// "NAME" (the value 1) or "NAME=VALUE": NAME an identifier, VALUE decimal,
/// $hex, 0x hex or % binary, with an optional leading "-", within 32 bits.
bool parseDefine(std::string_view text, TDefine& define);

/// Blank- or comma-separated definitions; the first that does not read is
/// returned in `bad` (and false), the others are kept.
bool parseDefineList(std::string_view text, std::vector<TDefine>& defines, std::string& bad);

}  // namespace tarvik
