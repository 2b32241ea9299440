// Run warnings: where a program depends on what the default rules and the
// chip's rules do differently, the simulator reports the place once, by both
// rules, through Step and through the run loop's batches; StopOnWarning
// makes the warning fail its step.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Program.h"

namespace tarvik {
namespace {

using test::loadWords;
using test::Words;

template <class Base>
class BatchOf final : public Base {
 public:
  int batch(int budget) { return this->RunSteps(budget); }
};

using Warnings = std::vector<std::pair<int, TRunWarning>>;

struct Sim {
  BatchOf<TPicoBlaze3Debugger> d;
  Warnings warnings;
  Words w{TPicoBlazeVariant::pbt3};
  bool level = false;  // the level request, from the start on

  explicit Sim(bool chip) {
    d.SetChipBehaviour(chip);
    d.OnWarning = [this](int address, TRunWarning warning) { warnings.emplace_back(address, warning); };
  }
  // `steps` steps, singly or in batches of the run loop.
  void run(int steps, bool batched) {
    d.Start();
    d.SetInterruptLevel(level);
    if (!batched) {
      for (int i = 0; i < steps && d.Step(); ++i) {
      }
      return;
    }
    d.SetState(dsRunning);
    d.batch(steps);
  }
};

struct Case {
  const char* name;
  bool chip;
  Warnings expected;
};

TEST(RunWarnings, RetEndsInterruptAndRetiEndsCallOncePerPlaceByBothRules) {
  const Case cases[] = {
      {"default", false, {{0x3FF, rwRetEndsInterrupt}, {6, rwRetiEndsCall}}},
      {"chip", true, {{0x3FF, rwRetEndsInterrupt}, {6, rwRetiEndsCall}}},
  };
  for (const Case& c : cases) {
    for (bool batched : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (batched ? " batch" : " step"));
      Sim r(c.chip);
      // 0: EINT  1: LOAD s1, 1 (pre-empted)  2: CALL 6  3: JUMP 0
      // 6: RETI DISABLE, ending the CALL   $3FF: RET, ending the interrupt.
      // By the default rules the interrupt comes after each EINT: each
      // place still warns once.
      loadWords(r.d, {r.w.base(slEInt), r.w.aluK(slLoad, 1, 1), r.w.call(0, 6), r.w.jump(0, 0), 0, 0,
                      r.w.reti(false)});
      loadWords(r.d, {r.w.ret()}, 0x3FF);
      r.level = true;
      r.run(200, batched);
      EXPECT_EQ(r.warnings, c.expected);
      EXPECT_NE(r.d.State, dsHalted);
    }
  }
}

TEST(RunWarnings, TheCallThatFillsTheStackWarnsAndTheOneAfterItStops) {
  for (bool chip : {false, true}) {
    SCOPED_TRACE(chip ? "chip" : "default");
    Sim r(chip);
    // 0: CALL 0, without end.
    loadWords(r.d, {r.w.call(0, 0)});
    r.run(40, false);
    EXPECT_EQ(r.warnings, (Warnings{{0, rwStackFull}}));
    // By the default rules the 32nd CALL stops; the chip goes on.
    EXPECT_EQ(r.d.Status, chip ? ssOk : ssStackOverflow);
    EXPECT_EQ(r.d.InstructionCount, chip ? 40 : 31);
  }
}

TEST(RunWarnings, AnInterruptAtAFullStackWarnsWhereItCame) {
  for (bool chip : {false, true}) {
    SCOPED_TRACE(chip ? "chip" : "default");
    Sim r(chip);
    // 0: EINT  1..31: CALL next (the 31st fills the stack)  32: JUMP 32
    std::vector<uint32_t> words = {r.w.base(slEInt)};
    for (int a = 1; a <= 31; ++a) words.push_back(r.w.call(0, a + 1));
    words.push_back(r.w.jump(0, 32));
    loadWords(r.d, words);
    loadWords(r.d, {r.w.reti(true)}, 0x3FF);
    r.d.Start();
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(r.d.Step());
    EXPECT_EQ(r.warnings, (Warnings{{31, rwStackFull}}));
    r.d.SetInterruptEdge(true);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(r.d.Step());
    EXPECT_EQ(r.warnings, (Warnings{{31, rwStackFull}, {32, rwStackFull}}));
  }
}

TEST(RunWarnings, ThePastTheEndWarningIsTheChipsOnly) {
  Sim chip(true);
  // 0: JUMP $3FF   $3FF: LOAD s0, 1, then on at 0.
  loadWords(chip.d, {chip.w.jump(0, 0x3FF)});
  loadWords(chip.d, {chip.w.aluK(slLoad, 0, 1)}, 0x3FF);
  chip.run(10, true);
  EXPECT_EQ(chip.warnings, (Warnings{{0x3FF, rwPastTheEnd}}));
  EXPECT_NE(chip.d.State, dsHalted);

  Sim byDefault(false);
  loadWords(byDefault.d, {byDefault.w.jump(0, 0x3FF)});
  loadWords(byDefault.d, {byDefault.w.aluK(slLoad, 0, 1)}, 0x3FF);
  byDefault.run(10, true);
  EXPECT_TRUE(byDefault.warnings.empty());
  EXPECT_EQ(byDefault.d.Status, ssOutOfROM);
}

TEST(RunWarnings, StopOnWarningFailsTheStepAndReloadingWarnsAgain) {
  for (bool batched : {false, true}) {
    SCOPED_TRACE(batched ? "batch" : "step");
    Sim r(false);
    r.d.StopOnWarning = true;
    // 0: CALL 3   1: JUMP 1   3: RETI DISABLE
    loadWords(r.d, {r.w.call(0, 3), r.w.jump(0, 1), 0, r.w.reti(false)});
    r.run(10, batched);
    EXPECT_EQ(r.d.State == dsHalted || !batched, true);
    EXPECT_EQ(r.d.Status, ssWarning);
    EXPECT_EQ(r.d.PC, 3) << "the RETI did not run";
    EXPECT_EQ(r.d.SP, 1);
    EXPECT_EQ(r.warnings, (Warnings{{3, rwRetiEndsCall}}));
    // Once per place while the program stays loaded; a new load warns again.
    r.d.StopOnWarning = false;
    r.run(10, batched);
    EXPECT_EQ(r.warnings.size(), 1u);
    r.d.ClearProgram();
    loadWords(r.d, {r.w.call(0, 3), r.w.jump(0, 1), 0, r.w.reti(false)});
    r.run(10, batched);
    EXPECT_EQ(r.warnings.size(), 2u);
  }
}

TEST(RunWarnings, ACorrectProgramWarnsNothing) {
  for (bool chip : {false, true}) {
    Sim r(chip);
    // 0: EINT  1: CALL 4  2: JUMP 1   4: RET   $3FF: RETI ENABLE
    loadWords(r.d, {r.w.base(slEInt), r.w.call(0, 4), r.w.jump(0, 1), 0, r.w.ret()});
    loadWords(r.d, {r.w.reti(true)}, 0x3FF);
    r.level = true;
    r.run(500, true);
    EXPECT_TRUE(r.warnings.empty()) << (chip ? "chip" : "default");
  }
}

}  // namespace
}  // namespace tarvik
