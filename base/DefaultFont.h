// The font the editor, the log and the debug views start with: asked for
// by name; where it is missing, each view takes Qt's fixed-pitch fallback.
#pragma once

#include <cstdint>

namespace tarvik {

inline constexpr char kDefaultFontName[] = "Courier New";
inline constexpr int32_t kDefaultFontSize = 9;
// The sizes the settings offer.
inline constexpr int32_t kMinFontSize = 6;
inline constexpr int32_t kMaxFontSize = 24;

}  // namespace tarvik
