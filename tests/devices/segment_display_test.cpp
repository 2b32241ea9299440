// Seven-segment displays: segments lit by order and polarity, the settings
// line, digits latched while selected, and every write of a watched port
// seen also in the run loop.
#include <gtest/gtest.h>

#include "devices/DataRouting.h"
#include "devices/SegmentDisplay.h"

namespace tarvik {
namespace {

SegmentDisplay withOrder(const char* order, bool low = false) {
  SegmentDisplay d;
  d.mode = SegmentDisplay::digit;
  EXPECT_TRUE(parseSegmentOrder(order, d.bits)) << order;
  d.segmentsLow = low;
  return d;
}

TEST(SegmentDisplay, LitSegmentsFollowTheOrderAndThePolarity) {
  struct Case {
    const char* order;
    bool low;
    int value;
    uint8_t lit;  // a = bit 0 ... g = bit 6, point = bit 7
  } cases[] = {
      {"abcdefgp", false, 0x06, 0x06},     // "1": b and c
      {"abcdefgp", true, 0xF9, 0x06},      // the same, lit at 0
      {"pgfedcba", false, 0x60, 0x06},     // a on bit 7 down to the point on bit 0
      {"pgfedcba", false, 0x01, 0x80},
      {"gfedcbap", true, 0x00, 0xFF},      // everything lit
      {"abcdefgp", false, 0x1FF, 0xFF},    // bits above the byte are no segments
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.order) + " " + std::to_string(c.value));
    EXPECT_EQ(litSegments(c.value, withOrder(c.order, c.low)), c.lit);
  }
}

TEST(SegmentDisplay, SettingsLineRoundTripsAndRefusesOtherTexts) {
  SegmentDisplay mux;
  mux.mode = SegmentDisplay::multiplexed;
  mux.selectPort = 0x11;
  mux.digits = 8;
  mux.selectLow = true;
  mux.segmentsLow = true;
  ASSERT_TRUE(parseSegmentOrder("gfedcbap", mux.bits));
  struct Case {
    SegmentDisplay display;
    const char* text;
  } cases[] = {
      {SegmentDisplay{}, "leds"},
      {withOrder("abcdefgp"), "digit"},
      {withOrder("pgfedcba", true), "digit low order=pgfedcba"},
      {mux, "multiplexed $11 8 low select-low order=gfedcbap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(segmentDisplayText(c.display), c.text);
    SegmentDisplay back;
    ASSERT_TRUE(parseSegmentDisplay(c.text, back));
    EXPECT_EQ(back, c.display);
  }
  for (const char* bad : {"", "led", "leds low", "digit select-low", "digit order=abcdefg", "digit order=abcdefga",
                          "digit order=abcdefgx", "multiplexed $11", "multiplexed 11 4", "multiplexed $100 4",
                          "multiplexed $11 0", "multiplexed $11 9", "multiplexed $11 4x", "digit bright"}) {
    SCOPED_TRACE(bad);
    SegmentDisplay kept = mux;
    EXPECT_FALSE(parseSegmentDisplay(bad, kept));
    EXPECT_EQ(kept, mux);
  }
}

TEST(SegmentDisplay, MultiplexedDigitsKeepWhatTheyHadWhileSelected) {
  SegmentDisplay d;
  d.mode = SegmentDisplay::multiplexed;
  d.digits = 4;
  d.selectLow = true;
  MultiplexedDigits digits(d);
  digits.Update(0x3F, 0xFE);  // "0" on digit 0
  digits.Update(0x06, 0xFE);  // segments change while it is selected: it follows
  digits.Update(0x06, 0xFF);  // none selected
  digits.Update(0x5B, 0xFF);  // new segments while none is selected: nothing changes
  digits.Update(0x5B, 0xFB);  // "2" on digit 2
  digits.Update(0x4F, 0xE7);  // digits 3 and 4 selected: 4 lies beyond the display
  EXPECT_EQ(digits.digit(0), 0x06);
  EXPECT_EQ(digits.digit(1), 0x00);
  EXPECT_EQ(digits.digit(2), 0x5B);
  EXPECT_EQ(digits.digit(3), 0x4F);
  EXPECT_EQ(digits.digit(4), 0x00);
  digits.Clear();
  EXPECT_EQ(digits.digit(3), 0x00);
}

class BatchedSimulator : public TPicoBlaze3Debugger {
 public:
  using TPicoBlaze3Debugger::RunSteps;
};

TEST(SegmentDisplay, WatchedPortsSeeEveryWriteInTheRunLoop) {
  // ADD s0, 1; OUT s0, $10; OUT s0, $11; OUT s0, $12; JUMP 0
  const int words[] = {0x18001, 0x2C010, 0x2C011, 0x2C012, 0x34000};
  BatchedSimulator sim;
  for (int a = 0; a < 5; ++a) sim.SetROM(a, {1, 0, a + 1, words[a]});
  for (int p : {0x10, 0x11, 0x12}) sim.Map[p].Kind = mkOutput;
  PortBank ports;
  MemoryBank memory;
  ports.BuildPanels(sim.Map);
  std::vector<std::pair<int, int>> seen;
  std::bitset<kPortCount> watched;
  watched[0x10] = watched[0x12] = true;
  ports.setWriteWatcher([&](int address, int value) { seen.push_back({address, value}); }, watched);
  attachBanks(sim, ports, memory);
  sim.Start();
  sim.SetState(dsRunning);
  EXPECT_EQ(sim.RunSteps(15), 15);  // three rounds
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0x10, 1}, {0x12, 1}, {0x10, 2}, {0x12, 2}, {0x10, 3}, {0x12, 3}}));
  EXPECT_EQ(ports.output(0x11)->value(), 3);  // the port beside them as before
  EXPECT_EQ(ports.outputWrites(), 9u);
  ports.setWriteWatcher(nullptr, watched);
  EXPECT_FALSE(ports.watched(0x10));
  detachBanks(sim);
}

}  // namespace
}  // namespace tarvik
