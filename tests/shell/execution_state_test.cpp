// The status-bar texts of a simulation, exact to the byte.
#include <gtest/gtest.h>

#include "shell/ExecutionState.h"
#include "simulator/Debugger.h"

namespace tarvik {
namespace {

struct TimeCase {
  int64_t instructions;
  int32_t frequency;
  const char* text;
};

TEST(TimeText, PicksTheUnitByTheMagnitude) {
  const TimeCase cases[] = {
      {0, 80, " Time : 0ns"},
      {-5, 80, " Time : 0ns"},  // a count that wrapped
      {12, 80, " Time : 300ns"},
      {40, 80, " Time : 1000ns"},  // 1000 ns: magnitude 3 stays in ns
      {5000, 80, " Time : 125\u00B5s"},
      {5000, 100, " Time : 100\u00B5s"},
      {1234, 80, " Time : 30.8\u00B5s"},  // 30850 ns: 308.5 rounds to even 308
      {1250, 1, " Time : 2500\u00B5s"},  // 2 500 000 ns: magnitude 6 is still µs
      {5000000, 80, " Time : 125ms"},
      {400000000, 80, " Time : 10s"},         // 1e10 ns
      {1, 3000, " Time : 1ns"},               // 0.67 ns, magnitude 0
      {1, 100000, " Time : 0s"},              // 0.02 ns: magnitude -2 counts in seconds
      {1, 0, " Time : 25ns"},                 // no frequency: 80 MHz
  };
  for (const TimeCase& c : cases)
    EXPECT_EQ(timeText(c.instructions, c.frequency), c.text) << c.instructions << " at " << c.frequency;
}

TEST(ExecutionTexts, ProgramCounterDigitsFollowTheVariant) {
  struct Case {
    TPicoBlazeVariant variant;
    const char* pc;
  };
  for (Case c : {Case{TPicoBlazeVariant::pbtI, " PC: $05"}, Case{TPicoBlazeVariant::pbtII, " PC: $005"},
                 Case{TPicoBlazeVariant::pbt3, " PC: $005"}, Case{TPicoBlazeVariant::pbtC, " PC: $05"},
                 Case{TPicoBlazeVariant::pbt6, " PC: $005"}}) {
    auto sim = CreateDebugger(c.variant);
    sim->PC = 5;
    EXPECT_EQ(executionTexts(*sim, 80).pc, c.pc);
  }
  auto sim = CreateDebugger(TPicoBlazeVariant::pbt3);
  sim->PC = 0x3FF;
  EXPECT_EQ(executionTexts(*sim, 80).pc, " PC: $3FF");
  sim->PC = -1;
  EXPECT_EQ(executionTexts(*sim, 80).pc, " PC: ??");
  // Picoblaze 6: the whole 4K store in three digits, as in its listing.
  auto six = CreateDebugger(TPicoBlazeVariant::pbt6);
  six->PC = 0xABC;
  EXPECT_EQ(executionTexts(*six, 80).pc, " PC: $ABC");
}

TEST(ExecutionTexts, StackTexts) {
  auto sim = CreateDebugger(TPicoBlazeVariant::pbt3);
  sim->InstructionCount = 12;
  ExecutionTexts empty = executionTexts(*sim, 80);
  EXPECT_EQ(empty.instructions, " Instructions: 12");
  EXPECT_EQ(empty.time, " Time : 300ns");
  EXPECT_EQ(empty.sp, " SP: 0 ( $00 )");
  EXPECT_EQ(empty.stack, " Stack:");

  // Counts beyond 32 bits, as after minutes of running.
  sim->InstructionCount = 10'000'000'000;
  EXPECT_EQ(executionTexts(*sim, 80).instructions, " Instructions: 10000000000");
  EXPECT_EQ(executionTexts(*sim, 80).time, " Time : 250s");

  sim->SP = 3;
  sim->Stack[0] = 0x05;
  sim->Stack[1] = 0x1A3;
  sim->Stack[2] = 0x0B;
  sim->Stack[3] = 0x77;  // above the stack pointer: not shown
  ExecutionTexts three = executionTexts(*sim, 80);
  EXPECT_EQ(three.sp, " SP: 3 ( $03 )");
  EXPECT_EQ(three.stack, " Stack: $05 $1A3 $0B");

  sim->SP = 12;
  EXPECT_EQ(executionTexts(*sim, 80).sp, " SP: 12 ( $0C )");
  sim->SP = -1;  // a return from an empty stack
  EXPECT_EQ(executionTexts(*sim, 80).sp, " SP: ??");
  EXPECT_EQ(executionTexts(*sim, 80).stack, " Stack:");
}

}  // namespace
}  // namespace tarvik
