// Segment displays: their settings line, lit segments and latched digits.
#include "devices/SegmentDisplay.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace tarvik {
namespace {

constexpr std::string_view kSegmentLetters = "abcdefgp";

}  // namespace

std::string segmentOrderText(const std::array<uint8_t, 8>& bits) {
  std::string text(8, '?');
  for (size_t s = 0; s < 8; ++s) text[bits[s] & 7] = kSegmentLetters[s];
  return text;
}

bool parseSegmentOrder(std::string_view text, std::array<uint8_t, 8>& bits) {
  if (text.size() != 8) return false;
  std::array<uint8_t, 8> parsed{};
  unsigned seen = 0;
  for (size_t bit = 0; bit < 8; ++bit) {
    const size_t s = kSegmentLetters.find(static_cast<char>(text[bit] | 0x20));
    if (s == std::string_view::npos || (seen >> s & 1)) return false;
    seen |= 1u << s;
    parsed[s] = static_cast<uint8_t>(bit);
  }
  bits = parsed;
  return true;
}

std::string segmentDisplayText(const SegmentDisplay& d) {
  std::string text;
  switch (d.mode) {
    case SegmentDisplay::leds: return "leds";
    case SegmentDisplay::digit: text = "digit"; break;
    case SegmentDisplay::multiplexed: {
      char head[32];
      std::snprintf(head, sizeof head, "multiplexed $%02X %d", static_cast<unsigned>(d.selectPort & 0xFF), d.digits);
      text = head;
      break;
    }
  }
  if (d.segmentsLow) text += " low";
  if (d.mode == SegmentDisplay::multiplexed && d.selectLow) text += " select-low";
  if (const std::string order = segmentOrderText(d.bits); order != kSegmentLetters) text += " order=" + order;
  return text;
}

bool parseSegmentDisplay(std::string_view text, SegmentDisplay& display) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) return false;
  SegmentDisplay d;
  size_t at = 1;
  if (words[0] == "leds") {
    if (words.size() != 1) return false;
    display = d;
    return true;
  }
  if (words[0] == "digit") {
    d.mode = SegmentDisplay::digit;
  } else if (words[0] == "multiplexed" && words.size() >= 3) {
    d.mode = SegmentDisplay::multiplexed;
    unsigned port = 0;
    int digits = 0;
    char end = 0;
    if (std::sscanf(words[1].c_str(), "$%x%c", &port, &end) != 1 || words[1].size() > 3 || port > 0xFF) return false;
    if (std::sscanf(words[2].c_str(), "%d%c", &digits, &end) != 1 || digits < 1 || digits > SegmentDisplay::kMaxDigits)
      return false;
    d.selectPort = static_cast<int>(port);
    d.digits = digits;
    at = 3;
  } else {
    return false;
  }
  for (; at < words.size(); ++at) {
    const std::string& w = words[at];
    if (w == "low") d.segmentsLow = true;
    else if (w == "select-low" && d.mode == SegmentDisplay::multiplexed) d.selectLow = true;
    else if (!(w.starts_with("order=") && parseSegmentOrder(std::string_view(w).substr(6), d.bits))) return false;
  }
  display = d;
  return true;
}

uint8_t litSegments(int value, const SegmentDisplay& d) {
  const unsigned v = static_cast<unsigned>(d.segmentsLow ? ~value : value);
  uint8_t lit = 0;
  for (size_t s = 0; s < 8; ++s)
    if (v >> (d.bits[s] & 7) & 1) lit |= static_cast<uint8_t>(1u << s);
  return lit;
}

void MultiplexedDigits::Update(int segmentValue, int selectValue) {
  const unsigned select = static_cast<unsigned>(display_.selectLow ? ~selectValue : selectValue);
  const uint8_t lit = litSegments(segmentValue, display_);
  for (int k = 0; k < display_.digits; ++k)
    if (select >> k & 1) digits_[static_cast<size_t>(k)] = lit;
}

}  // namespace tarvik
