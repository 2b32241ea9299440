// Facts about the product that several parts print: the program's title and
// the maker's addresses (the About box, the header of generated SVF files).
#pragma once

namespace tarvik {

inline constexpr char kProductTitle[] = "Tarvik IDE";
inline constexpr char kMakerWebAddress[] = "http://www.orvane.example/";
inline constexpr char kMakerMailAddress[] = "support@orvane.example";

}  // namespace tarvik
