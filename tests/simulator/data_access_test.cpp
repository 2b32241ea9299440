// The port space and the scratch pad: map kinds, events, the exact I/O
// messages, the logged fault line of a step, scratch-pad wrap, block RAM ports.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Program.h"
#include "simulator/BRAM.h"

#include <cerrno>
#undef EIO  // errno's EIO constant would replace the exception class name
#include "processor/Errors.h"

namespace tarvik {
namespace {

using test::loadWords;
using test::Words;

// Builds a map entry. The default null bram matters for mkBRAM: such an entry has no RAM behind
// it, and accessing it raises the "Error in BRAM construction" fault.
TMemMapItem item(TMapKind kind, uint8_t value = 0, TBRAM* bram = nullptr) {
  TMemMapItem i;
  i.Kind = kind;
  i.Value = value;
  i.BRAM = bram;
  return i;
}

// Turns the outcome of a read into a string, so that faults and successes compare alike; the value
// read is dropped. Only EIO is caught, and any other exception escapes and fails the test.
std::string readError(TPicoBlazeDebugger& d, int address) {
  try {
    d.ReadData(address);
  } catch (const EIO& e) {
    return e.what();
  }
  return "(no error)";
}

std::string writeError(TPicoBlazeDebugger& d, int address, int value) {
  try {
    d.WriteData(address, value);
  } catch (const EIO& e) {
    return e.what();
  }
  return "(no error)";
}

// Runs without handlers, so the results depend on the map kind alone. A port entry of kind
// mkScratch counts as unmapped in both directions, because the scratch pad is reached by addresses
// from 0x100 up and not through the port map.
TEST(DataAccessTest, FaultMessages) {
  TPicoBlaze3Debugger d;
  struct Case {
    TMapKind kind;
    std::string read, write;
  };
  const Case cases[] = {
      {mkNone, "Attempt to read from non-mapped input at: $0A5", "Attempt to write to non-mapped output at: $0A5"},
      {mkOutput, "Attempt to read from non-mapped input at: $0A5", "(no error)"},
      {mkInput, "(no error)", "Attempt to write to non-mapped output at: $0A5"},
      {mkROM, "(no error)", "Attempt to write to ROM at: $0A5"},
      {mkBRAM, "Error in BRAM construction", "Error in BRAM construction"},
      {mkScratch, "Attempt to read from non-mapped input at: $0A5", "Attempt to write to non-mapped output at: $0A5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    // Each row replaces the entry of the same port, so no kind carries over to the next.
    d.SetMapItem(0xA5, item(c.kind));
    EXPECT_EQ(readError(d, 0xA5), c.read);
    EXPECT_EQ(writeError(d, 0xA5, 1), c.write);
  }
  // Scratch pad without a handler; cells 64 and up read 0 and ignore writes.
  EXPECT_EQ(readError(d, 0x105), "Attempt to read from Scratch Pad at: $005");
  // 0x13F is cell 0x3F, the last of the 64; the message gives the cell number without the 0x100
  // offset.
  EXPECT_EQ(writeError(d, 0x13F, 1), "Attempt to write to Scratch Pad at: $03F");
  EXPECT_EQ(d.ReadData(0x140), 0);
  EXPECT_EQ(writeError(d, 0x1FF, 1), "(no error)");
  // Negative addresses are no port.
  EXPECT_EQ(readError(d, -1), "Attempt to read from non-mapped input at: $FFFFFFFF");
  // The address is printed as an unsigned 32-bit number, so -1 appears as eight F digits.
  EXPECT_EQ(writeError(d, -1, 0), "Attempt to write to non-mapped output at: $FFFFFFFF");
}

// Inputs are answered by OnRead, whereas RAM and ROM answer from the Value of their entry without
// an event. A write to RAM does both: it updates the entry and raises OnWrite.
TEST(DataAccessTest, KindsReachTheMapOrTheEvents) {
  TPicoBlazeIDebugger d;
  std::vector<std::string> events;
  d.OnRead = [&](int address, TMapKind kind) {
    events.push_back("read " + std::to_string(address) + " " + std::to_string(kind));
    return 0x42;
  };
  d.OnWrite = [&](int address, int value, TMapKind kind) {
    events.push_back("write " + std::to_string(address) + " " + std::to_string(value) + " " +
                     std::to_string(kind));
  };
  d.SetMapItem(1, item(mkInput));
  d.SetMapItem(2, item(mkInOut));
  d.SetMapItem(3, item(mkInAndOut));
  d.SetMapItem(4, item(mkRAM, 0x11));
  d.SetMapItem(5, item(mkROM, 0x22));
  d.SetMapItem(6, item(mkOutput));
  EXPECT_EQ(d.ReadData(1), 0x42);
  EXPECT_EQ(d.ReadData(2), 0x42);
  EXPECT_EQ(d.ReadData(3), 0x42);
  EXPECT_EQ(d.ReadData(4), 0x11);
  EXPECT_EQ(d.ReadData(5), 0x22);
  EXPECT_EQ(d.ReadData(0x107), 0x42);
  // The event receives the value uncut, 0x1AB = 427, while the entry keeps only the low byte,
  // 0xAB.
  d.WriteData(4, 0x1AB);
  d.WriteData(6, 7);
  d.WriteData(0x109, 8);
  TMemMapItem ram;
  d.GetMapItem(4, ram);
  EXPECT_EQ(ram.Value, 0xAB);
  EXPECT_EQ(ram.Written, 1);
  // The last number of each string is the map kind. The reads of ports 4 and 5 are absent, which
  // proves that RAM and ROM reads raise no event.
  EXPECT_EQ(events, (std::vector<std::string>{"read 1 3", "read 2 5", "read 3 6", "read 7 7", "write 4 427 1",
                                              "write 6 7 4", "write 9 8 7"}));

  // Without handlers: inputs read 0, outputs write nowhere.
  d.OnRead = nullptr;
  d.OnWrite = nullptr;
  EXPECT_EQ(d.ReadData(1), 0);
  d.WriteData(6, 1);
}

TEST(DataAccessTest, BlockRamPortSetsPointerAndReadsData) {
  // Declared before the debugger and so destroyed after it, because the map entry refers to this
  // object by pointer.
  TBRAM bram;
  bram.SetSize(16);
  bram.Data[5] = 0x77;
  TPicoBlazeCDebugger d;
  Words w{TPicoBlazeVariant::pbtC};
  d.SetMapItem(0x10, item(mkBRAM, 0, &bram));
  // OUT sends s0 = 5 to the port, which sets the pointer; IN on the same port then reads Data[5] =
  // 0x77 into s1. Neither changes the data, and the read does not advance the pointer.
  loadWords(d, {w.aluK(slLoad, 0, 5), w.portK(slOut, 0, 0x10), w.portK(slIn, 1, 0x10)});
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(d.Step());
  EXPECT_EQ(d.Registers[1], 0x77);
  EXPECT_EQ(bram.Data[5], 0x77);
  EXPECT_EQ(bram.GetPointer(), 5);
}

class IoFaultTest : public ::testing::TestWithParam<TPicoBlazeVariant> {};

// The three loads place the faulting IN at address 3, which the log must report although the reset
// has already put PC back to 0 by the time the step returns. They also leave 9 in s2, so that the
// cleared register is visible.
TEST_P(IoFaultTest, FaultIsLoggedResetsAndHalts) {
  auto d = CreateDebugger(GetParam());
  Words w{GetParam()};
  std::vector<std::string> log;
  d->Log = [&](const std::string& line) { log.push_back(line); };
  loadWords(*d, {w.aluK(slLoad, 2, 9), w.aluK(slLoad, 2, 9), w.aluK(slLoad, 2, 9), w.portK(slIn, 1, 0xA5),
                 w.portR(slOut, 1, 3)});
  d->Start();
  for (int i = 0; i < 3; ++i) d->StepOne();
  std::vector<TDebuggerState> entered;
  // Attached after the three good steps, so it records only the transitions of the faulting one:
  // first the reset, then the halt.
  d->OnStateChange = [&](TDebugger&) { entered.push_back(d->RequestedState); };
  d->StepOne();
  EXPECT_EQ(log, std::vector<std::string>{"Attempt to read from non-mapped input at: $0A5; Program Counter: $03"});
  EXPECT_EQ(d->Status, ssIONotMapped);
  EXPECT_EQ(d->State, dsHalted);
  EXPECT_EQ(entered, (std::vector<TDebuggerState>{dsReset, dsHalted}));
  // The reset cleared the processor.
  EXPECT_EQ(d->PC, 0);
  EXPECT_EQ(d->Registers[2], 0);
  EXPECT_EQ(d->InstructionCount, 0);

  // OUT through a register port: the port is the register's value.
  d->ResetProgram();
  // Set after ResetProgram, which would clear both. Address 4 holds the OUT, and s3 = 0x7E names a
  // port with no map entry.
  d->PC = 4;
  d->Registers[3] = 0x7E;
  log.clear();
  EXPECT_FALSE(d->Step());
  EXPECT_EQ(log, std::vector<std::string>{"Attempt to write to non-mapped output at: $07E; Program Counter: $04"});
}

// GoogleTest accepts only letters, digits and underscores in these names, so variantName must keep
// to them.
INSTANTIATE_TEST_SUITE_P(AllVariants, IoFaultTest, ::testing::ValuesIn(test::kAllVariants),
                         [](const auto& info) { return std::string(test::variantName(info.param)); });

// The program counter is printed with at least two hex digits and grows when needed: $03 in the
// test above, $103 here. The STORE faults because no OnWrite handler is set for the scratch pad.
TEST(IoFaultTest, ProgramCounterAboveTwoDigits) {
  TPicoBlaze3Debugger d;
  Words w{TPicoBlazeVariant::pbt3};
  std::vector<std::string> log;
  d.Log = [&](const std::string& line) { log.push_back(line); };
  loadWords(d, {w.portK(slStore, 0, 0x05)}, 0x103);
  d.PC = 0x103;
  EXPECT_FALSE(d.Step());
  EXPECT_EQ(log, std::vector<std::string>{"Attempt to write to Scratch Pad at: $005; Program Counter: $103"});
}

// Only I/O faults become a log line and a halt. Another exception from a handler leaves Step
// unchanged, and PC still points at the IN.
TEST(IoFaultTest, OtherExceptionsPassThrough) {
  TPicoBlazeIDebugger d;
  Words w{TPicoBlazeVariant::pbtI};
  d.SetMapItem(1, item(mkInput));
  d.OnRead = [](int, TMapKind) -> int { throw std::runtime_error("panel"); };
  loadWords(d, {w.portK(slIn, 0, 1)});
  EXPECT_THROW(d.Step(), std::runtime_error);
  EXPECT_EQ(d.PC, 0);
}

// Instructions wrap the cell number to six bits before the access: 0x45 becomes 5, 0x7F becomes
// 63, and s2 = 0xC3 becomes 3. This differs from a direct ReadData(0x140), which does not wrap to
// cell 0 but gives 0.
TEST(ScratchPadTest, FetchAndStoreWrapCellNumbers) {
  TPicoBlaze3Debugger d;
  Words w{TPicoBlazeVariant::pbt3};
  std::vector<std::pair<int, int>> writes;
  std::vector<int> reads;
  d.OnWrite = [&](int cell, int value, TMapKind kind) {
    EXPECT_EQ(kind, mkScratch);
    writes.emplace_back(cell, value);
  };
  d.OnRead = [&](int cell, TMapKind kind) {
    EXPECT_EQ(kind, mkScratch);
    reads.push_back(cell);
    return 0x100 + cell;  // a handler's value is reduced to 8 bits
  };
  loadWords(d, {w.portK(slStore, 0, 0x45), w.portK(slStore, 0, 0x3F), w.portR(slStore, 0, 2),
                w.portK(slFetch, 1, 0x7F), w.portR(slFetch, 3, 2)});
  d.Registers[0] = 0x99;
  d.Registers[2] = 0xC3;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(d.Step()) << i;
  EXPECT_EQ(writes, (std::vector<std::pair<int, int>>{{5, 0x99}, {63, 0x99}, {3, 0x99}}));
  EXPECT_EQ(reads, (std::vector<int>{63, 3}));
  // The handler returned 0x100 + 63 = 0x13F, of which the register keeps 0x3F.
  EXPECT_EQ(d.Registers[1], 63);
  EXPECT_EQ(d.Registers[3], 3);
}

TEST(PortTest, RegisterPortUsesTheLowEightBits) {
  TPicoBlazeIIDebugger d;
  Words w{TPicoBlazeVariant::pbtII};
  std::vector<int> ports;
  d.SetMapItem(0xA5, item(mkInput));
  d.OnRead = [&](int port, TMapKind) {
    ports.push_back(port);
    return 1;
  };
  loadWords(d, {w.portR(slIn, 0, 1)});
  // Wider than a register's 8 bits on purpose: 0x1A5 is reduced to 0xA5, the only mapped port, so
  // an uncut address would not reach the handler with 0xA5.
  d.Registers[1] = 0x1A5;
  ASSERT_TRUE(d.Step());
  EXPECT_EQ(ports, std::vector<int>{0xA5});
}

TEST(PortTest, HandlerThatResetsDuringInEndsTheStepAtTheReset) {
  // A panel that fails to read resets the program from inside the event; the
  // step ends there, with the processor as the reset left it.
  TPicoBlazeIDebugger d;
  Words w{TPicoBlazeVariant::pbtI};
  d.SetMapItem(1, item(mkInput));
  loadWords(d, {w.aluK(slLoad, 0, 0), w.portK(slIn, 2, 1)});
  d.Start();
  d.OnRead = [&](int, TMapKind) {
    d.ResetProgram();
    return 0x42;
  };
  // PC, s5 and the count get values other than 0, so that the reset inside the handler shows in
  // each of them.
  d.PC = 1;
  d.Registers[5] = 3;
  d.InstructionCount = 4;
  // The step still reports success, since a reset by the handler is not a fault.
  ASSERT_TRUE(d.Step());
  EXPECT_EQ(d.Registers[5], 0);
  // Would be 0x42 if the handler's value were stored after the reset; likewise PC and the count
  // would be 1 if the step still advanced.
  EXPECT_EQ(d.Registers[2], 0);
  EXPECT_EQ(d.PC, 0);
  EXPECT_EQ(d.InstructionCount, 0);
}

}  // namespace
}  // namespace tarvik
