// The terminal device: its status bits, the receive queue, the transmit
// pace, and a program that talks to it through the port bank, in single
// steps and in the run loop.
#include <gtest/gtest.h>

#include <string>

#include "devices/DataRouting.h"
#include "devices/Terminal.h"

namespace tarvik {
namespace {

TEST(TerminalDevice, StatusBitsFollowTheQueueAndTheConfiguredPositions) {
  struct Case {
    const char* what;
    TerminalConfig config;
    int ready, full;  // status with a byte queued; while the transmitter is full
  } cases[] = {
      {"default bits", {1, 1, 2}, 0x08, 0x04},
      {"bits of its own", {1, 1, 2, 0, 7}, 0x01, 0x80},
      {"three ports", {5, 6, 7, 6, 5}, 0x40, 0x20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int64_t clock = 100;
    TerminalDevice t(c.config);
    t.SetPace(10, &clock);
    EXPECT_EQ(t.Read(c.config.status), 0);
    t.Queue("A");
    EXPECT_EQ(t.Read(c.config.status), c.ready);
    EXPECT_EQ(t.Read(c.config.rx), 'A');
    EXPECT_EQ(t.Read(c.config.status), 0);
    t.Write(c.config.tx, 'x');
    EXPECT_EQ(t.Read(c.config.status), c.full);
    t.Queue("B");
    EXPECT_EQ(t.Read(c.config.status), c.ready | c.full);
  }
}

TEST(TerminalDevice, QueueKeepsOrderAndAnEmptyQueueRepeatsTheLastByte) {
  TerminalDevice t({1, 1, 2});
  int asked = 0;
  t.onQueueEmpty = [&] {
    if (++asked == 2) t.Queue("\xFF" "c");  // bytes above $7F stay bytes
  };
  EXPECT_EQ(t.Read(1), 0);  // nothing received yet
  EXPECT_EQ(asked, 1);
  t.Queue("ab");
  EXPECT_EQ(t.queued(), 2u);
  EXPECT_EQ(t.Read(1), 'a');
  EXPECT_EQ(t.Read(1), 'b');
  EXPECT_EQ(asked, 1);  // asked only when the queue is empty
  EXPECT_EQ(t.Read(1), 0xFF);  // the user queued while asked
  EXPECT_EQ(t.Read(1), 'c');
  EXPECT_EQ(t.Read(1), 'c');
  EXPECT_EQ(t.Read(1), 'c');
  t.Queue("zz");
  t.ClearQueue();
  EXPECT_EQ(t.queued(), 0u);
  EXPECT_EQ(t.Read(2), 0);
}

TEST(TerminalDevice, PaceKeepsTheTransmitterFullAndDropsWhatComesMeanwhile) {
  int64_t clock = 0;
  TerminalDevice t({1, 1, 2});
  std::string sent;
  t.onTransmit = [&](uint8_t b) { sent += static_cast<char>(b); };
  t.SetPace(5, &clock);
  t.Write(1, 'a');
  for (clock = 1; clock < 5; ++clock) {
    EXPECT_TRUE(t.transmitFull()) << clock;
    t.Write(1, 'x');  // a program that ignores the full bit loses these
  }
  EXPECT_FALSE(t.transmitFull());
  t.Write(1, 'b');
  t.Write(2, 'y');  // the status port takes no data
  EXPECT_EQ(sent, "ab");
  EXPECT_EQ(t.dropped(), 4u);
  t.Reset();  // a program reset frees the transmitter
  EXPECT_FALSE(t.transmitFull());
  EXPECT_EQ(t.dropped(), 0u);
  t.SetPace(0, &clock);
  t.Write(1, 'c');
  t.Write(1, 'd');
  EXPECT_EQ(sent, "abcd");
}

// Picoblaze 3 words.
constexpr int in(int x, int p) { return 0x04000 | x << 8 | p; }
constexpr int out(int x, int p) { return 0x2C000 | x << 8 | p; }
constexpr int test(int x, int k) { return 0x12000 | x << 8 | k; }
constexpr int jumpZ(int a) { return 0x35000 | a; }
constexpr int jump(int a) { return 0x34000 | a; }
constexpr int add(int x, int k) { return 0x18000 | x << 8 | k; }

class BatchedSimulator : public TPicoBlaze3Debugger {
 public:
  using TPicoBlaze3Debugger::RunSteps;
};

// Echoes every byte received, one up: waits for "receive data present",
// reads, waits while "transmit full", sends.
void loadEcho(TPicoBlazeDebugger& sim) {
  const int words[] = {in(1, 0x02), test(1, 0x08), jumpZ(0), in(0, 0x01), add(0, 1),
                       in(1, 0x02), test(1, 0x04), 0x35400 | 5 /* JUMP NZ, 5 */, out(0, 0x01), jump(0)};
  for (int a = 0; a < 10; ++a) sim.SetROM(a, {1, 0, a + 1, words[a]});
  TerminalConfig config{1, 1, 2};
  addTerminalToMap(sim.Map, config);
  sim.Map[0x03].Kind = mkInOut;  // a port beside it keeps its panel
  sim.Map[0x03].Visible = 1;
}

TEST(TerminalThroughTheBanks, ProgramEchoesInStepsAndInTheRunLoop) {
  for (const bool runLoop : {false, true}) {
    SCOPED_TRACE(runLoop ? "run loop with the data bus" : "single steps with the events");
    BatchedSimulator sim;
    loadEcho(sim);
    PortBank ports;
    MemoryBank memory;
    ASSERT_TRUE(ports.BuildPanels(sim.Map));
    ASSERT_NE(ports.terminal(), nullptr);
    EXPECT_EQ(ports.inOut(0x01), nullptr);  // the terminal's ports have no panel
    ASSERT_EQ(ports.placements().size(), 1u);
    EXPECT_EQ(ports.placements()[0].address, 0x03);
    TerminalDevice& t = *ports.terminal();
    std::string sent;
    t.onTransmit = [&](uint8_t b) { sent += static_cast<char>(b); };
    t.SetPace(30, &sim.InstructionCount);
    ports.ResetPorts();
    attachBanks(sim, ports, memory);
    sim.Start();
    auto run = [&](int n) {
      if (runLoop) {
        sim.SetState(dsRunning);
        EXPECT_EQ(sim.RunSteps(n), n);
      } else {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(sim.Step());
      }
    };
    run(50);  // polls an empty queue: nothing read, nothing sent
    EXPECT_EQ(sent, "");
    t.Queue("HAL");
    run(400);
    // Each byte waits for the pace of the one before, none is lost.
    EXPECT_EQ(sent, "IBM");
    EXPECT_EQ(t.dropped(), 0u);
    EXPECT_EQ(t.queued(), 0u);
    EXPECT_EQ(ports.outputWrites(0x01), 3u);
    detachBanks(sim);
  }
}

}  // namespace
}  // namespace tarvik
