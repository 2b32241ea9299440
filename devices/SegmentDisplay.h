// Seven-segment displays on output ports: one digit whose segments are bits
// of a port, or up to eight multiplexed digits behind a segment port and a
// digit-select port, each digit keeping the segments it had while it was
// selected. Which bit drives which segment, and whether a segment (or a
// digit's select line) is lit at 0 or at 1, belongs to the display.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik {

struct SegmentDisplay {
  enum Mode : uint8_t { leds, digit, multiplexed };
  static constexpr int kMaxDigits = 8;

  Mode mode = leds;
  /// The port bit of segment a, b, c, d, e, f, g and the decimal point.
  std::array<uint8_t, 8> bits = {0, 1, 2, 3, 4, 5, 6, 7};
  bool segmentsLow = false;  // a segment is lit while its bit is 0
  int selectPort = 0;        // multiplexed: bit k of this port selects digit k
  int digits = 4;            // multiplexed: 1 to 8
  bool selectLow = false;    // a digit is selected while its bit is 0

  bool operator==(const SegmentDisplay&) const = default;
};

/// The display as one line of the settings: "leds", "digit", or
/// "multiplexed $SS N", then " low" when segments are lit at 0, " select-low",
/// and " order=abcdefgp" (the segment of bit 0 first, p for the point) when
/// the order is not the plain one.
std::string segmentDisplayText(const SegmentDisplay& display);
/// The line back; false, with `display` unchanged, for any other text.
bool parseSegmentDisplay(std::string_view text, SegmentDisplay& display);
/// The letters of an order ("abcdefgp" for the plain one), and back: eight
/// letters, each of a-g and p once; false for any other text.
std::string segmentOrderText(const std::array<uint8_t, 8>& bits);
bool parseSegmentOrder(std::string_view text, std::array<uint8_t, 8>& bits);

/// The segments a port value lights: bit 0 for a, ..., bit 6 for g, bit 7
/// for the point.
uint8_t litSegments(int value, const SegmentDisplay& display);

/// The digits of a multiplexed display as the writes to its two ports left
/// them.
class MultiplexedDigits {
 public:
  explicit MultiplexedDigits(const SegmentDisplay& display = {}) : display_(display) {}
  const SegmentDisplay& display() const { return display_; }
  /// After a write to either port, with both ports' values: every digit
  /// selected now takes the segments.
  void Update(int segmentValue, int selectValue);
  /// The lit segments of digit k (0: the one bit 0 selects).
  uint8_t digit(int k) const { return digits_[static_cast<size_t>(k & 7)]; }
  void Clear() { digits_.fill(0); }
  /// All the latched digits, for the run's history.
  const std::array<uint8_t, SegmentDisplay::kMaxDigits>& digits() const { return digits_; }
  void setDigits(const std::array<uint8_t, SegmentDisplay::kMaxDigits>& digits) { digits_ = digits; }

 private:
  SegmentDisplay display_;
  std::array<uint8_t, SegmentDisplay::kMaxDigits> digits_{};
};

}  // namespace tarvik
