// Arbitrary settings lines of a port's display: a line that is taken comes
// back as the same display from its own text, and a multiplexed display fed
// the bytes after the line lights only digits it has and segments of bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "devices/SegmentDisplay.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvik;
  if (size > 4096) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The line, then after a NUL the writes: pairs of segment and select values.
  const size_t nul = input.find('\0');
  const std::string_view line = input.substr(0, nul);
  const std::string_view writes = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

  SegmentDisplay display;
  display.digits = 3;
  const SegmentDisplay before = display;
  if (!parseSegmentDisplay(line, display)) {
    check(display == before);
    return 0;
  }
  const std::string text = segmentDisplayText(display);
  SegmentDisplay again;
  check(parseSegmentDisplay(text, again));
  check(again == display);
  check(segmentDisplayText(again) == text);

  MultiplexedDigits digits(display);
  for (size_t i = 0; i + 1 < writes.size(); i += 2) {
    const int segments = static_cast<unsigned char>(writes[i]), select = static_cast<unsigned char>(writes[i + 1]);
    digits.Update(segments, select);
    // Each segment lights as its bit says.
    const uint8_t lit = litSegments(segments, display);
    for (size_t s = 0; s < 8; ++s)
      check(((lit >> s) & 1) == (((display.segmentsLow ? ~segments : segments) >> display.bits[s]) & 1));
  }
  for (int k = display.digits; k < SegmentDisplay::kMaxDigits; ++k) check(digits.digit(k) == 0);
  return 0;
}
