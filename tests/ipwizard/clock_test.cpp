// The system clock: the UART's constants and the LCD's delays follow from
// it, and a clock at which a baud rate or a delay cannot be had is refused.
#include <gtest/gtest.h>

#include "ipwizard/engine/Generator.h"
#include "ipwizard_support.h"

namespace ipwizard::testing {
namespace {

Request atClock(int mask, const std::string& clock, const std::string& baud = "9600") {
  Request r;
  r.uart = mask & 1;
  r.lcd = mask & 2;
  r.rom = mask & 8;
  if (r.uart) r.baud = baud;
  r.uartData = "10";
  r.uartStatus = "11";
  r.lcdData = "20";
  r.lcdControl = "21";
  r.romPort = "40";
  r.clock = clock;
  return r;
}

TEST(Clock, RatesThatCannotBeHadAreRefused) {
  struct Row {
    Request request;
    std::string message;
  } rows[] = {
      {atClock(8, "fast"), "\"Clock [Hz]\": \"fast\" is not a clock rate from 1000000 to 200000000 Hz."},
      {atClock(8, "999999"), "\"Clock [Hz]\": \"999999\" is not a clock rate from 1000000 to 200000000 Hz."},
      {atClock(8, "200000001"), "\"Clock [Hz]\": \"200000001\" is not a clock rate from 1000000 to 200000000 Hz."},
      {atClock(8, "-25000000"), "\"Clock [Hz]\": \"-25000000\" is not a clock rate from 1000000 to 200000000 Hz."},
      // 17 clocks a bit: 58824 Bd, 2.1 % too fast.
      {atClock(1, "1000000", "57600"),
       "UART \"Baud rate [Bd]\": 57600 Bd cannot be reached within 2 % at 1000000 Hz (17 clocks a bit give 58824 Bd)."},
      {atClock(1, "200000000", "1200"),
       "UART \"Baud rate [Bd]\": 1200 Bd needs 166666 clocks a bit at 200000000 Hz, more than the design counts (49999)."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    EXPECT_EQ(checkRequest(row.request), row.message);
    ProjectDir dir("ipw_clock_bad");
    const Outcome outcome = generate(dir.system(), dir.project(), row.request);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, row.message);
    EXPECT_FALSE(fs::exists(dir.project()));
  }
  // At the edges: 56 clocks a bit (1.8 % off), and the LCD at the fastest
  // clock, alone and with the UART.
  EXPECT_EQ(checkRequest(atClock(1, "3150000", "57600")), std::nullopt);
  EXPECT_EQ(checkRequest(atClock(2, "200000000")), std::nullopt);
  EXPECT_EQ(checkRequest(atClock(3, "200000000", "57600")), std::nullopt);
}

// The text that follows `marker` in `text` (the first `n` bytes of it).
std::string after(const std::string& text, const std::string& marker, size_t n, const std::string& scope = {}) {
  const size_t from = scope.empty() ? 0 : text.find(scope);
  const size_t at = text.find(marker, from);
  return at == std::string::npos ? "(no " + marker + ")" : text.substr(at + marker.size(), n);
}

TEST(Clock, TheUartConstantsAndLcdDelaysFollowTheClock) {
  struct Row {
    std::string clock;
    std::string bit, sample, idle;   // UART_block.vhd at 9600 Bd, five bytes each
    // Pico.psm, as wide as the template's fields: the rounds of the 1.6 us
    // delay, the 40 us delay's count (rounds - 1) in two registers, and its
    // rounds a millisecond
    std::string shortCount, longLow, longHigh, msCount;
  } rows[] = {
      {"", "2604 ", "162  ", "5208 ", "10", "166", "0  ", "25"},
      {"12500000", "1302 ", "81   ", "2604 ", "5 ", "83 ", "0  ", "25"},
      {"1000000", "104  ", "6    ", "208  ", "1 ", "6  ", "0  ", "24"},
      {"20000000", "2083 ", "130  ", "4166 ", "8 ", "133", "0  ", "25"},
      // 667 and 1334 rounds of six clocks: 40.0 us.
      {"100000000", "10416", "651  ", "20832", "40", "154", "2  ", "25"},
      {"200000000", "20833", "1302 ", "41666", "80", "53 ", "5  ", "25"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("clock " + row.clock);
    ProjectDir dir("ipw_clock");
    const Outcome outcome = generate(dir.system(), dir.project(), atClock(3, row.clock));
    ASSERT_TRUE(outcome.ok) << outcome.message;
    const std::string uart = dir.projectFile("UART_block.vhd"), pico = dir.projectFile("Pico.psm");
    EXPECT_EQ(after(uart, "CLKS_PER_BIT    : integer := ", 5), row.bit);
    EXPECT_EQ(after(uart, "CLKS_PER_SAMPLE : integer := ", 5), row.sample);
    EXPECT_EQ(after(uart, "CLKS_IDLE : integer := ", 5), row.idle);
    EXPECT_EQ(after(pico, "LOAD  s3, ", 2, "lcd_short:"), row.shortCount);
    EXPECT_EQ(after(pico, "LOAD  s3, ", 3, "lcd_long:"), row.longLow);
    EXPECT_EQ(after(pico, "LOAD  s9, ", 3, "lcd_long:"), row.longHigh);
    EXPECT_EQ(after(pico, "lcd_ms: LOAD  s6, ", 2), row.msCount);
    EXPECT_NE(dir.projectFile("README.txt").find("Clock: " + (row.clock.empty() ? "25000000" : row.clock) + " Hz."),
              std::string::npos);
  }
  // The default clock named or not: the same project.
  ProjectDir plain("ipw_clock_plain"), named("ipw_clock_named");
  ASSERT_TRUE(generate(plain.system(), plain.project(), atClock(11, "")).ok);
  ASSERT_TRUE(generate(named.system(), named.project(), atClock(11, "25000000")).ok);
  for (const std::string& name : plain.projectNames()) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(plain.projectFile(name) == named.projectFile(name));
  }
}

// The texts that name the clock: the summary, the top level's comment on
// its clock input and the period the constraints ask the vendor's tools
// for (whole picoseconds, rounded down, so never looser than the clock).
TEST(Clock, TheSummaryTheTopLevelAndTheConstraintsNameTheClock) {
  struct Row {
    std::string clock, mhz, ns;
  } rows[] = {
      {"", "25", "40"},
      {"50000000", "50", "20"},
      {"12500000", "12.5", "80"},
      {"33333333", "33.333333", "30"},
      {"14745600", "14.7456", "67.816"},
      {"3000000", "3", "333.333"},
      {"1000000", "1", "1000"},
      {"100000000", "100", "10"},
      {"200000000", "200", "5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("clock " + row.clock);
    ProjectDir dir("ipw_clock_texts");
    const Outcome outcome = generate(dir.system(), dir.project(), atClock(row.clock == "1000000" ? 0 : 11, row.clock));
    ASSERT_TRUE(outcome.ok) << outcome.message;
    const std::string ipf = dir.projectFile("Spartan.ipf"), vhd = dir.projectFile("Spartan.vhd"),
                      ucf = dir.projectFile("Spartan.ucf");
    EXPECT_TRUE(ipf.ends_with("\r\nclock:          " + row.mhz + " MHz\r\n")) << ipf;
    EXPECT_NE(vhd.find("\r\n    clk : in  std_logic;  -- " + row.mhz + " MHz\r\n"), std::string::npos);
    EXPECT_TRUE(ucf.ends_with("\r\nNET \"clk\" PERIOD = " + row.ns + " ns;\r\n")) << ucf;
    for (const std::string* text : {&ipf, &vhd, &ucf}) EXPECT_EQ(text->find("{{"), std::string::npos);
  }
}

}  // namespace
}  // namespace ipwizard::testing
