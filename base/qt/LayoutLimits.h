// The panel limits of the Layout settings page: how many I/O panels stand
// one above the other, and how many RAM/ROM panels side by side. They live
// only while the program runs (they are never stored), start at 10 and 4,
// and are read by the panels each time they are built.
#pragma once

namespace tarvik {

inline constexpr int kDefaultMaxIOPanels = 10;
inline constexpr int kDefaultMaxRAMPanels = 4;
// The ranges the Layout page offers.
inline constexpr int kMinIOPanels = 2, kMaxIOPanelsLimit = 32;
inline constexpr int kMinRAMPanels = 2, kMaxRAMPanelsLimit = 16;

/// Maximum number of I/O panels, vertically.
inline int MaxIOPanels = kDefaultMaxIOPanels;
/// Maximum number of RAM/ROM panels, horizontally.
inline int MaxRAMPanels = kDefaultMaxRAMPanels;

}  // namespace tarvik
