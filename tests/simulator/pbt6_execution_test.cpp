// What only Picoblaze 6 does: the chained flags, the two register banks, STAR,
// REGBANK, HWBUILD, LDRET, OUTK, JUMPR and CALLR, interrupts that save the
// bank, and the core's options (memory size, scratch pad, vector).
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Program.h"

namespace tarvik {
namespace {

using test::loadWords;
using test::Words;

constexpr TPicoBlazeVariant P6 = TPicoBlazeVariant::pbt6;

class Pbt6Test : public ::testing::Test {
 protected:
  TPicoBlaze6Debugger d;
  Words w{P6};

  uint32_t word(int slot, uint32_t operands = 0) const { return w.base(slot) | operands; }
  uint32_t pair(int slot, int x, int y) const { return w.base(slot) | w.f().sX.place(x) | w.f().sY.place(y); }
  uint32_t ldret(int x, int kk) const { return w.base(slLdRet) | w.f().sX.place(x) | static_cast<uint32_t>(kk); }
  uint32_t outk(int kk, int port) const {
    return w.base(slOutK) | kConstantPortValue.place(kk) | kConstantPortNumber.place(port);
  }
  uint32_t regbank(int bank) const { return w.base(slRegBank) | static_cast<uint32_t>(bank); }
  void run(int steps) {
    for (int i = 0; i < steps; ++i) ASSERT_TRUE(d.Step()) << "step " << i << " at PC " << d.PC;
  }
};

// --- chained flags ---

struct ChainRow {
  const char* name;
  int slot;
  int x, v;
  bool carryIn, zeroIn;
  int result;  // sX after (the unchanged x for TESTC and COMPC)
  bool carry, zero;
};

const ChainRow kChainRows[] = {
    // Zero stays set only while every byte so far was zero.
    {"ADDC zero byte after a zero byte", slAddC, 0xFF, 0x00, true, true, 0x00, true, true},
    {"ADDC zero byte after a non-zero byte", slAddC, 0xFF, 0x00, true, false, 0x00, true, false},
    {"ADDC non-zero byte after a zero byte", slAddC, 0x10, 0x20, false, true, 0x30, false, false},
    {"SUBC zero byte after a zero byte", slSubC, 0x05, 0x04, true, true, 0x00, false, true},
    {"SUBC zero byte after a non-zero byte", slSubC, 0x05, 0x04, true, false, 0x00, false, false},
    {"SUBC borrow", slSubC, 0x00, 0x00, true, true, 0xFF, true, false},
    {"COMPC equal, lower bytes equal", slCompC, 0x42, 0x41, true, true, 0x42, false, true},
    {"COMPC equal, lower bytes differed", slCompC, 0x42, 0x42, false, false, 0x42, false, false},
    {"COMPC smaller", slCompC, 0x10, 0x10, true, true, 0x10, true, false},
    // TESTC: carry is the parity of the bits and the old carry together.
    {"TESTC three bits, no carry in", slTestC, 0x0F, 0x07, false, true, 0x0F, true, false},
    {"TESTC three bits and a carry", slTestC, 0x0F, 0x07, true, true, 0x0F, false, false},
    {"TESTC no bits keeps zero", slTestC, 0xF0, 0x0F, true, true, 0xF0, true, true},
    {"TESTC no bits after bits", slTestC, 0xF0, 0x0F, false, false, 0xF0, false, false},
};

TEST_F(Pbt6Test, ChainedFlagsInBothOperandForms) {
  for (const ChainRow& row : kChainRows) {
    for (bool registerForm : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (registerForm ? " (register)" : " (constant)"));
      d.ClearProgram();
      d.ResetProcessor();
      loadWords(d, {registerForm ? w.aluR(row.slot, 1, 2) : w.aluK(row.slot, 1, row.v)});
      d.Registers[1] = row.x;
      d.Registers[2] = registerForm ? row.v : 0x5A;
      d.SetCarry(row.carryIn);
      d.SetZero(row.zeroIn);
      ASSERT_TRUE(d.Step());
      EXPECT_EQ(d.Registers[1], row.result);
      EXPECT_EQ(d.Carry(), row.carry);
      EXPECT_EQ(d.Zero(), row.zero);
    }
  }
}

TEST_F(Pbt6Test, MultiByteCompareAndParity) {
  struct Row {
    int low, high, otherLow, otherHigh;
    bool zero, carry;
  } rows[] = {
      {0x34, 0x12, 0x34, 0x12, true, false},   // equal
      {0x00, 0x12, 0x01, 0x12, false, true},   // low bytes differ: not equal, smaller
      {0x35, 0x12, 0x34, 0x12, false, false},  // greater
      {0x34, 0x11, 0x34, 0x12, false, true},   // high byte smaller
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.high * 256 + r.low) + " vs " + std::to_string(r.otherHigh * 256 + r.otherLow));
    d.ClearProgram();
    d.ResetProcessor();
    loadWords(d, {w.aluK(slComp, 0, r.otherLow), w.aluK(slCompC, 1, r.otherHigh)});
    d.Registers[0] = r.low;
    d.Registers[1] = r.high;
    run(2);
    EXPECT_EQ(d.Zero(), r.zero);
    EXPECT_EQ(d.Carry(), r.carry);
  }
  // Parity of a 16-bit value: $0103 has three bits set.
  d.ClearProgram();
  d.ResetProcessor();
  loadWords(d, {w.aluK(slTest, 0, 0xFF), w.aluK(slTestC, 1, 0xFF)});
  d.Registers[0] = 0x03;
  d.Registers[1] = 0x01;
  run(2);
  EXPECT_TRUE(d.Carry());
  EXPECT_FALSE(d.Zero());
}

// --- banks ---

TEST_F(Pbt6Test, StarWritesTheOtherBankAndRegbankSwitches) {
  loadWords(d, {w.aluK(slLoad, 3, 0x11), w.aluK(slStar, 3, 0x22), w.aluK(slLoad, 4, 0x44), w.aluR(slStar, 5, 4),
                regbank(1), w.aluK(slAdd, 3, 1), w.aluR(slStar, 6, 3), regbank(0), regbank(0)});
  run(5);
  EXPECT_EQ(d.Bank, 1);
  // By number: bank A 0..15, bank B 16..31.
  EXPECT_EQ(d.GetRegister(3), 0x11);
  EXPECT_EQ(d.GetRegister(16 + 3), 0x22);
  EXPECT_EQ(d.GetRegister(16 + 5), 0x44);
  EXPECT_EQ(d.GetRegister(5), 0);
  run(2);  // ADD in bank B, STAR back into bank A
  EXPECT_EQ(d.GetRegister(16 + 3), 0x23);
  EXPECT_EQ(d.GetRegister(6), 0x23);
  run(2);  // REGBANK A twice: the second changes nothing
  EXPECT_EQ(d.Bank, 0);
  EXPECT_EQ(d.Registers[3], 0x11);
  EXPECT_EQ(d.Registers[6], 0x23);
  EXPECT_EQ(d.GetRegister(16 + 3), 0x23);
  // SetRegister addresses registers by number whichever bank is active.
  d.SelectBank(1);
  d.SetRegister(16 + 7, 0x77);
  EXPECT_EQ(d.Registers[7], 0x77);
  d.ResetProcessor();
  EXPECT_EQ(d.Bank, 0);
}

TEST_F(Pbt6Test, InterruptsSaveAndRestoreTheBankWithTheFlags) {
  // Main program in bank B; the handler finds bank B, switches to A and
  // changes the flags; RETI brings back bank B and the flags of the main program.
  std::vector<uint32_t> main = {regbank(1), w.aluK(slLoad, 0, 0xB0), w.base(slEInt), w.aluK(slSub, 0, 0xB0),
                                w.jump(0, 4)};
  loadWords(d, main);
  loadWords(d, {regbank(0), w.aluK(slLoad, 0, 0xA0), w.aluK(slAdd, 0, 0x70), w.reti(true)}, 0x200);
  loadWords(d, {w.jump(0, 0x200)}, 0x3FF);
  run(4);  // up to the SUB: zero set, carry clear, bank B
  EXPECT_TRUE(d.Zero());
  d.SetInterruptEdge(true);
  run(2);  // latched, then taken
  EXPECT_EQ(d.PC, 0x3FF);
  EXPECT_EQ(d.Bank, 1) << "the handler starts in the bank it interrupted";
  EXPECT_EQ(d.SavedBank, 1);
  run(4);  // JUMP, REGBANK A, LOAD, ADD ($A0 + $70: carry, not zero)
  EXPECT_EQ(d.Bank, 0);
  EXPECT_TRUE(d.Carry());
  EXPECT_FALSE(d.Zero());
  run(1);  // RETI ENABLE
  EXPECT_EQ(d.PC, 4);
  EXPECT_EQ(d.Bank, 1);
  EXPECT_TRUE(d.Zero());
  EXPECT_FALSE(d.Carry());
  EXPECT_TRUE(d.InterruptEnable());
  EXPECT_EQ(d.GetRegister(16 + 0), 0xB0 - 0xB0);
  EXPECT_EQ(d.GetRegister(0), 0x10);
}

// --- the other instructions ---

TEST_F(Pbt6Test, HwBuildReadsTheCoreValue) {
  loadWords(d, {w.shift(slHwBuild, 2), w.shift(slHwBuild, 3)});
  run(1);
  EXPECT_EQ(d.Registers[2], 0);
  EXPECT_TRUE(d.Zero());
  EXPECT_TRUE(d.Carry());
  TCoreOptions options;
  options.HwBuild = 0x42;
  ASSERT_TRUE(d.SetCoreOptions(options));
  d.SetCarry(false);
  run(1);
  EXPECT_EQ(d.Registers[3], 0x42);
  EXPECT_FALSE(d.Zero());
  EXPECT_TRUE(d.Carry());
}

TEST_F(Pbt6Test, LdretLoadsAndReturnsOrFailsWithAnEmptyStackKeepingTheLoad) {
  loadWords(d, {w.call(0, 0x10), w.jump(0, 1)});
  loadWords(d, {ldret(5, 0x99)}, 0x10);
  d.Registers[5] = 0x01;
  d.SetZero(true);
  run(2);
  EXPECT_EQ(d.PC, 1);
  EXPECT_EQ(d.Registers[5], 0x99);
  EXPECT_EQ(d.SP, 0);
  EXPECT_TRUE(d.Zero()) << "flags unchanged";
  d.PC = 0x10;
  d.Registers[5] = 0x01;
  EXPECT_FALSE(d.Step());
  EXPECT_EQ(d.Status, ssStackUnderflow);
  EXPECT_EQ(d.SP, -1);
  EXPECT_EQ(d.Registers[5], 0x99) << "the load is kept when the return fails";
}

// An interrupt at a full stack stops as a CALL there does (the chip resets
// itself), with the request still latched; one entry below full it is taken.
TEST_F(Pbt6Test, InterruptAtAFullStackStops) {
  const int depth = variantInfo(TPicoBlazeVariant::pbt6).stackDepth;
  loadWords(d, {w.aluK(slLoad, 0, 1)});
  d.SP = depth;
  d.SetInterruptEnable(true);
  d.SetInterruptEdge(true);
  ASSERT_TRUE(d.Step());  // latch
  EXPECT_FALSE(d.Step());
  EXPECT_EQ(d.Status, ssStackOverflow);
  EXPECT_EQ(d.SP, depth);
  EXPECT_EQ(d.PC, 0);
  EXPECT_TRUE(d.InterruptEnable());
  EXPECT_TRUE(d.InterruptLatched());
  d.SP = depth - 1;
  EXPECT_TRUE(d.Step());
  EXPECT_EQ(d.SP, depth);
  EXPECT_EQ(d.PC, 0x3FF);
}

TEST_F(Pbt6Test, JumpAndCallThroughARegisterPair) {
  loadWords(d, {pair(slJumpR, 1, 2)});
  loadWords(d, {pair(slCallR, 3, 4)}, 0x345);
  d.Registers[1] = 0xF3;  // the upper four bits are not part of the address
  d.Registers[2] = 0x45;
  d.Registers[3] = 0x0A;
  d.Registers[4] = 0xBC;
  loadWords(d, {w.ret()}, 0xABC);
  run(1);
  EXPECT_EQ(d.PC, 0x345);
  run(1);
  EXPECT_EQ(d.PC, 0xABC);
  EXPECT_EQ(d.SP, 1);
  EXPECT_EQ(d.Stack[0], 0x346);
  run(1);
  EXPECT_EQ(d.PC, 0x346);
  // In a 1K memory the same pair points past the end.
  TCoreOptions small;
  small.RomSize = 1024;
  ASSERT_TRUE(d.SetCoreOptions(small));
  loadWords(d, {pair(slJumpR, 3, 4)});
  d.PC = 0;
  EXPECT_FALSE(d.Step());
  EXPECT_EQ(d.Status, ssOutOfROM);
}

// OUTK writes the constant ports k0..k15, a space of its own: a port of
// OUT and IN with the same number is not touched, whatever its kind.
TEST_F(Pbt6Test, OutkWritesAConstantPortApartFromThePortsOfOut) {
  std::vector<std::tuple<int, int, TMapKind>> writes;
  d.OnWrite = [&](int address, int value, TMapKind kind) { writes.emplace_back(address, value, kind); };
  d.OnRead = [](int, TMapKind) { return 0x3C; };
  TMemMapItem item;
  item.Kind = mkInput;  // as a program whose input port $0A shares the number of k10
  d.SetMapItem(0x0A, item);
  item.Kind = mkOutput;
  d.SetMapItem(0x0F, item);
  d.SetMapItem(constantPortIndex(10), item);
  d.SetMapItem(constantPortIndex(15), item);
  loadWords(d, {outk(0xA5, 0x0A), w.portK(slIn, 1, 0x0A), outk(0x5A, 0x0F), outk(0x01, 0x03)});
  run(3);
  EXPECT_EQ(writes, (std::vector<std::tuple<int, int, TMapKind>>{{constantPortIndex(10), 0xA5, mkOutput},
                                                                 {constantPortIndex(15), 0x5A, mkOutput}}));
  EXPECT_EQ(d.Registers[1], 0x3C);  // the input port still reads
  // k3 is not declared, though nothing else is at 3 either.
  std::vector<std::string> log;
  d.Log = [&](const std::string& line) { log.push_back(line); };
  EXPECT_FALSE(d.Step());
  EXPECT_EQ(d.Status, ssIONotMapped);
  EXPECT_EQ(log, (std::vector<std::string>{"Attempt to write to non-mapped output at: k3; Program Counter: $03"}));
}

// A port of OUT declared at the number of a constant port takes no OUTK
// write: the constant port must be declared itself.
TEST_F(Pbt6Test, OutkDoesNotReachAnOutputPortOfTheSameNumber) {
  std::vector<int> writes;
  d.OnWrite = [&](int address, int, TMapKind) { writes.push_back(address); };
  TMemMapItem out;
  out.Kind = mkOutput;
  d.SetMapItem(0x03, out);
  loadWords(d, {w.portK(slOut, 0, 0x03), outk(0x01, 0x03)});
  run(1);
  EXPECT_FALSE(d.Step());
  EXPECT_EQ(d.Status, ssIONotMapped);
  EXPECT_EQ(writes, (std::vector<int>{0x03}));
}

// --- the core's options ---

TEST_F(Pbt6Test, ScratchPadWrapsAtItsSize) {
  std::vector<std::pair<int, int>> cells;
  d.OnWrite = [&](int address, int value, TMapKind kind) {
    if (kind == mkScratch) cells.emplace_back(address, value);
  };
  loadWords(d, {w.portK(slStore, 0, 0xFF), w.portK(slStore, 0, 0x41), w.portR(slStore, 0, 1)});
  d.Registers[0] = 0x5A;
  d.Registers[1] = 0xC2;
  run(3);
  EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{0xFF, 0x5A}, {0x41, 0x5A}, {0xC2, 0x5A}}));
  TCoreOptions options;
  options.ScratchPadSize = 64;
  ASSERT_TRUE(d.SetCoreOptions(options));
  cells.clear();
  d.PC = 0;
  run(3);
  EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{0x3F, 0x5A}, {0x01, 0x5A}, {0x02, 0x5A}}));
  EXPECT_EQ(d.ScratchPadCells(), 64);
}

TEST_F(Pbt6Test, OptionsSetMemoryAndVector) {
  EXPECT_EQ(d.ROMSize(), 4096);
  TCoreOptions options;
  options.RomSize = 2048;
  options.InterruptVector = 0x7FF;
  loadWords(d, {w.base(slEInt), w.jump(0, 1)});
  loadWords(d, {w.jump(0, 0)}, 0xFFF);
  ASSERT_TRUE(d.SetCoreOptions(options));
  EXPECT_EQ(d.ROMSize(), 2048);
  TROMEntry beyond;
  beyond.Line = 7;
  d.GetROM(0xFFF, beyond);
  EXPECT_EQ(beyond.Line, 7) << "an address beyond the memory reads as nothing";
  EXPECT_EQ(d.ROM[0xFFF].HasCode, 0) << "words beyond a smaller memory are cleared";
  loadWords(d, {w.ret()}, 0x7FF);
  run(2);
  d.SetInterruptEdge(true);
  run(2);
  EXPECT_EQ(d.PC, 0x7FF);
  // Invalid sets are refused and change nothing.
  for (TCoreOptions bad : {TCoreOptions{1000, 256, 0, 0x3FF}, TCoreOptions{1024, 32, 0, 0x3FF},
                           TCoreOptions{1024, 64, 256, 0x3FF}, TCoreOptions{1024, 64, 0, 0x400}}) {
    EXPECT_FALSE(d.SetCoreOptions(bad));
    EXPECT_EQ(d.CoreOptions(), options);
  }
}

TEST_F(Pbt6Test, TheStackHoldsThirtyReturnAddresses) {
  loadWords(d, {w.call(0, 0)});
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(d.Step()) << i;
  EXPECT_FALSE(d.Step());
  EXPECT_EQ(d.Status, ssStackOverflow);
  EXPECT_EQ(d.SP, 30);
}

TEST_F(Pbt6Test, UndefinedWordsAreUnsupported) {
  for (uint32_t bad : {0x15000u, 0x23000u, 0x27000u, 0x2A000u, 0x33000u, 0x3B000u, 0x3F000u, 0x14001u, 0x14010u,
                       0x14081u, 0x28002u, 0x29010u, 0x37002u}) {
    SCOPED_TRACE(bad);
    d.ClearProgram();
    d.ResetProcessor();
    loadWords(d, {bad});
    EXPECT_FALSE(d.Step());
    EXPECT_EQ(d.Status, ssUnsupported);
    EXPECT_EQ(d.PC, 0);
  }
}

// The run loop's decoded handlers give what single steps give.
TEST_F(Pbt6Test, RunLoopAgreesWithSingleSteps) {
  const std::vector<uint32_t> program = {
      w.aluK(slLoad, 0, 0x00), w.aluK(slLoad, 1, 0x00),  // 16-bit counter in s1:s0
      w.aluK(slAdd, 0, 0x01), w.aluK(slAddC, 1, 0x00), w.aluK(slStar, 2, 0x5A), regbank(1),
      w.aluK(slTestC, 2, 0x01), regbank(0), w.aluK(slComp, 0, 0xFF), w.aluK(slCompC, 1, 0x01),
      w.jump(test::kNZ, 2), w.shift(slHwBuild, 3), pair(slCallR, 4, 5), w.jump(0, 13), ldret(6, 0x66)};
  auto runBoth = [&](bool loop) {
    TPicoBlaze6Debugger sim;
    loadWords(sim, program);
    if (loop) {
      sim.Start();
      sim.Registers[5] = 14;
      sim.RunToAddress = 13;
      sim.RunLoop();
    } else {
      sim.Registers[5] = 14;
      while (sim.PC != 13 || sim.InstructionCount == 0)
        if (!sim.Step()) break;
    }
    return std::make_pair(sim.Registers, std::make_pair(sim.InstructionCount, sim.Flags));
  };
  const auto stepped = runBoth(false);
  const auto looped = runBoth(true);
  EXPECT_EQ(looped, stepped);
  EXPECT_EQ(stepped.first[6], 0x66);
}

}  // namespace
}  // namespace tarvik
