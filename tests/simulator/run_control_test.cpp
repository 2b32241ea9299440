// Run control: the events of SetState in order, stepping, the paced run loop
// with pause from the idle handler, step over, run to line, breakpoints and
// line flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Program.h"

#include <cerrno>
#undef EIO  // errno's EIO constant would replace the exception class name
#include "processor/Errors.h"

namespace tarvik {
namespace {

using test::loadWords;
using test::Words;

const char* stateName(TDebuggerState s) {
  // Indexed by the enum's value, so the names must stay in the order of TDebuggerState; a value
  // past dsHalted gives "?" instead of a read beyond the array.
  static const char* names[] = {"inactive", "starting", "reset", "running", "paused", "halted"};
  return s <= dsHalted ? names[s] : "?";
}

// Records every event as text: "state:<requested>" for OnStateChange.
class RunControlTest : public ::testing::Test {
 protected:
  void SetUp() override { attach(); }
  void attach() {
    // Logs RequestedState because State still holds the old value while this handler runs.
    d.OnStateChange = [this](TDebugger&) { events.push_back(std::string("state:") + stateName(d.RequestedState)); };
    d.OnChange = [this](TDebugger&) { events.push_back("change"); };
    d.OnRunStart = [this](TDebugger&) { events.push_back("start"); };
    d.OnRunStop = [this](TDebugger&) { events.push_back("stop"); };
    d.OnBreakpointChange = [this](TDebugger&, int line) { events.push_back("bp:" + std::to_string(line)); };
  }
  using Events = std::vector<std::string>;
  TPicoBlaze3Debugger d;
  Words w{TPicoBlazeVariant::pbt3};
  // Grows through the whole test, so tests clear it after their setup when just the later events
  // matter.
  Events events;
};

TEST_F(RunControlTest, StartAndResetFireInOrder) {
  d.Registers[1] = 5;
  d.Start();
  // The final move to dsPaused leaves no state entry of its own; after state:reset there is just a
  // change.
  EXPECT_EQ(events, (Events{"state:starting", "change", "change", "stop", "state:reset", "change"}));
  EXPECT_EQ(d.State, dsPaused);
  EXPECT_EQ(d.RequestedState, dsPaused);
  EXPECT_EQ(d.Registers[1], 0);

  // Reset from paused still runs; the same state again fires nothing.
  events.clear();
  d.Registers[1] = 5;
  d.ResetProgram();
  EXPECT_EQ(events, (Events{"change", "stop", "state:reset", "change"}));
  EXPECT_EQ(d.Registers[1], 0);
  events.clear();
  d.SetState(dsPaused);
  EXPECT_TRUE(events.empty());
  d.Pause();  // not running: nothing
  EXPECT_TRUE(events.empty());
}

TEST_F(RunControlTest, HandlerSeesTheOldStateAndTheRequestedOne) {
  std::vector<std::pair<TDebuggerState, TDebuggerState>> seen;
  d.OnStateChange = [&](TDebugger&) { seen.emplace_back(d.State, d.RequestedState); };
  d.Start();
  // The second pair begins with the state the first one requested, so State is updated between the
  // two calls.
  EXPECT_EQ(seen, (std::vector<std::pair<TDebuggerState, TDebuggerState>>{{dsInactive, dsStarting},
                                                                           {dsStarting, dsReset}}));
}

TEST_F(RunControlTest, ResetKeepsMapMarksBreakpointsAndSavedFlags) {
  loadWords(d, {w.aluK(slLoad, 0, 1), w.aluK(slLoad, 0, 1)});
  TMemMapItem ram;
  ram.Kind = mkRAM;
  ram.Value = 0x33;
  d.SetMapItem(0x20, ram);
  d.Start();
  d.ToggleBreakpoint(2);
  d.StepOne();
  // Sets all eight low bits, so the check after the reset shows which of them it drops.
  d.Flags = 0xFF;
  d.Registers[31] = 9;
  d.ResetProgram();
  TMemMapItem after;
  d.GetMapItem(0x20, after);
  EXPECT_EQ(after.Value, 0x33);
  // The executed mark from the StepOne above belongs to the program memory, which a reset leaves
  // alone, unlike the registers, the count and PC.
  EXPECT_EQ(d.ROM[0].Executed, 1);
  EXPECT_TRUE(d.BreakpointAt(1));
  EXPECT_EQ(d.Flags, kFlagSavedZero | kFlagSavedCarry | kFlagInterruptLatched | kFlagInterruptEdge);
  EXPECT_EQ(d.Registers[31], 0);
  EXPECT_EQ(d.InstructionCount, 0);
  EXPECT_EQ(d.PC, 0);
}

TEST_F(RunControlTest, StepOneEvents) {
  loadWords(d, {w.aluK(slLoad, 0, 1), 0x3FFFF});
  d.Start();
  events.clear();
  d.StepOne();
  // A step that succeeds logs no state entry, since the debugger is paused before and after it.
  EXPECT_EQ(events, (Events{"start", "change", "stop"}));
  EXPECT_EQ(d.State, dsPaused);
  EXPECT_EQ(d.PC, 1);

  events.clear();
  d.StepOne();  // unsupported word: halts
  EXPECT_EQ(events, (Events{"start", "state:halted", "change", "change", "stop"}));
  EXPECT_EQ(d.State, dsHalted);
  EXPECT_EQ(d.Status, ssUnsupported);
}

TEST_F(RunControlTest, RunStopsAtBreakpointAndContinuesFromIt) {
  // 0: ADD s0, 1   1: JUMP 0
  loadWords(d, {w.aluK(slAdd, 0, 1), w.jump(0, 0)});
  d.Start();
  d.ToggleBreakpoint(1);
  events.clear();
  d.Run();
  EXPECT_EQ(d.State, dsPaused);
  EXPECT_EQ(d.PC, 0);
  // Address 0 runs despite its breakpoint: ADD makes s0 1, JUMP brings PC back to 0, and there the
  // breakpoint stops the run.
  EXPECT_EQ(d.Registers[0], 1);
  EXPECT_EQ(d.RunToAddress, -1);
  // The first start, change and stop are a single step made before the state turns to running;
  // that step carries the run off a breakpoint under PC. The loop then has a start and stop of its
  // own.
  EXPECT_EQ(events, (Events{"start", "change", "stop", "state:running", "change", "start", "state:paused",
                            "change", "change", "stop"}));
  // Running again from the breakpoint executes it first.
  d.Run();
  EXPECT_EQ(d.PC, 0);
  EXPECT_EQ(d.Registers[0], 2);
  EXPECT_EQ(d.InstructionCount, 4);
}

TEST_F(RunControlTest, RunThatFailsAtOnceStaysHalted) {
  // A failing first step must not start the loop from the halted state.
  loadWords(d, {w.ret()});
  d.Start();
  events.clear();
  d.Run();
  EXPECT_EQ(d.State, dsHalted);
  EXPECT_EQ(d.Status, ssStackUnderflow);
  // The same log as a single step that halts: without state:running, the loop was not entered.
  EXPECT_EQ(events, (Events{"start", "state:halted", "change", "change", "stop"}));
}

TEST_F(RunControlTest, RunHaltsOnFailure) {
  // 0: LOAD s0, 5   1: SUB s0, 1   2: JUMP NZ, 1   3: RET (underflow)
  loadWords(d, {w.aluK(slLoad, 0, 5), w.aluK(slSub, 0, 1), w.jump(test::kNZ, 1), w.ret()});
  d.Start();
  d.Run();
  EXPECT_EQ(d.State, dsHalted);
  EXPECT_EQ(d.Status, ssStackUnderflow);
  EXPECT_EQ(d.PC, 3);
  // One LOAD, then five rounds of SUB and JUMP while s0 goes from 5 to 0: 1 + 5 * 2 = 11. The
  // failing RET is not counted, and PC stays on it.
  EXPECT_EQ(d.InstructionCount, 11);
}

TEST_F(RunControlTest, StepOverRunsTheWholeSubroutine) {
  // 0: CALL 3   1: LOAD s1, 1   2: JUMP 2   3: ADD s0, 1   4: RET
  loadWords(d, {w.call(0, 3), w.aluK(slLoad, 1, 1), w.jump(0, 2), w.aluK(slAdd, 0, 1), w.ret()});
  d.Start();
  d.StepOver();
  EXPECT_EQ(d.State, dsPaused);
  EXPECT_EQ(d.PC, 1);
  EXPECT_EQ(d.Registers[0], 1);
  EXPECT_EQ(d.InstructionCount, 3);
  // The temporary stop behind the CALL is removed once reached, so it cannot end a later run.
  EXPECT_EQ(d.RunToAddress, -1);
  d.StepOver();  // plain instruction: one step
  EXPECT_EQ(d.PC, 2);
  EXPECT_EQ(d.InstructionCount, 4);
}

TEST_F(RunControlTest, StepOverBackwardJumpRunsUntilTheNextAddress) {
  // 0: ADD s0, 1   1: JUMP NZ, 0   2: LOAD s1, 7
  loadWords(d, {w.aluK(slAdd, 0, 1), w.jump(test::kNZ, 0), w.aluK(slLoad, 1, 7), w.jump(0, 3)});
  d.Start();
  d.StepOne();
  // PC is at the JUMP and s0 is 1, so the jump is taken. Address 2 is reached when ADD wraps s0
  // from 255 to 0 and the JUMP falls through.
  d.StepOver();
  EXPECT_EQ(d.State, dsPaused);
  EXPECT_EQ(d.PC, 2);
  EXPECT_EQ(d.Registers[0], 0);
  EXPECT_EQ(d.InstructionCount, 2 + 2 * 255);  // the first ADD, the first JUMP, 255 rounds
}

TEST_F(RunControlTest, StepOverAtLastAddressHasNoTemporaryStop) {
  const int last = d.ROMSize() - 1;
  loadWords(d, {w.aluK(slAdd, 0, 1)}, last);
  d.Start();
  d.PC = last;
  d.StepOver();
  // There is no next address to stop at, so execution goes on past the ADD and halts outside the
  // memory. The ADD itself has completed, hence s0 is 1.
  EXPECT_EQ(d.State, dsHalted);
  EXPECT_EQ(d.Status, ssOutOfROM);
  EXPECT_EQ(d.Registers[0], 1);
}

TEST_F(RunControlTest, RunToLine) {
  // 0: ADD s0, 1   1: ADD s1, 1   2: JUMP 0
  loadWords(d, {w.aluK(slAdd, 0, 1), w.aluK(slAdd, 1, 1), w.jump(0, 0)});
  d.Start();
  ASSERT_TRUE(d.CanRunToLine(3));
  EXPECT_FALSE(d.CanRunToLine(4));
  d.RunToLine(3);
  EXPECT_EQ(d.PC, 2);
  EXPECT_EQ(d.State, dsPaused);
  EXPECT_EQ(d.RunToAddress, -1);
  // To the current line: runs until it is reached again.
  d.RunToLine(3);
  EXPECT_EQ(d.PC, 2);
  // The second call takes the JUMP and runs both ADDs before it is back at address 2. Stopping at
  // once would have left s0 at 1.
  EXPECT_EQ(d.Registers[0], 2);
}

TEST_F(RunControlTest, IdleHandlerCanPauseResetOrClear) {
  // An endless loop; the idle handler acts on the second call.
  loadWords(d, {w.aluK(slAdd, 0, 1), w.jump(0, 0)});
  struct Case {
    const char* name;
    void (*act)(TPicoBlaze3Debugger&);
    TDebuggerState end;
  };
  const Case cases[] = {
      {"pause", [](TPicoBlaze3Debugger& d) { d.Pause(); }, dsPaused},
      {"reset", [](TPicoBlaze3Debugger& d) { d.ResetProgram(); }, dsPaused},
      {"clear", [](TPicoBlaze3Debugger& d) { d.SetState(dsInactive); }, dsInactive},
  };
  // The cases share one debugger, so each round begins with Start, from the state the round before
  // it left.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d.Start();
    int idles = 0;
    // Set anew in each round, because the handler refers to that round's idles and c.
    d.OnIdle = [&](TDebugger&) {
      EXPECT_EQ(d.State, dsRunning);
      if (++idles == 2) c.act(d);
    };
    events.clear();
    d.Run();
    EXPECT_EQ(idles, 2);
    EXPECT_EQ(d.State, c.end);
    // Guards the index below: with fewer than two entries, size() - 2 would wrap around or miss
    // the vector.
    ASSERT_GE(events.size(), 2u);
    // Just the tail is compared: whichever way the run ends, it closes with change and stop.
    EXPECT_EQ(events[events.size() - 2], "change");
    EXPECT_EQ(events.back(), "stop");
  }
}

TEST_F(RunControlTest, EventHandlerThatPausesEndsTheRun) {
  Words w3{TPicoBlazeVariant::pbt3};
  TMemMapItem out;
  out.Kind = mkOutput;
  d.SetMapItem(1, out);
  // 0: OUT s0, 1   1: ADD s0, 1   2: JUMP 0
  loadWords(d, {w3.portK(slOut, 0, 1), w3.aluK(slAdd, 0, 1), w3.jump(0, 0)});
  d.Start();
  int writes = 0;
  d.OnWrite = [&](int, int, TMapKind) {
    // The pause comes in the middle of an OUT. That instruction still completes, so PC ends at 1
    // and not at 0.
    if (++writes == 3) d.Pause();
  };
  d.Run();
  EXPECT_EQ(d.State, dsPaused);
  EXPECT_EQ(writes, 3);
  EXPECT_EQ(d.PC, 1);
}

TEST_F(RunControlTest, BreakpointsByAddress) {
  loadWords(d, {w.aluK(slLoad, 0, 1), w.aluK(slLoad, 0, 2)});
  d.ClearBreakpoints();  // none set: no event
  EXPECT_TRUE(events.empty());
  d.ToggleBreakpoint(2);
  EXPECT_TRUE(d.HasBreakpoints());
  EXPECT_TRUE(d.BreakpointAt(1));
  d.ToggleBreakpoint(2);
  EXPECT_FALSE(d.HasBreakpoints());
  d.ToggleBreakpoint(9);  // no code on that line
  d.ToggleBreakpoint(0);
  d.ToggleBreakpoint(-1);
  EXPECT_EQ(events, (Events{"bp:2", "bp:2"}));
  d.ToggleBreakpoint(1);
  d.ToggleBreakpoint(2);
  events.clear();
  d.ClearBreakpoints();
  // Two breakpoints go with one event; line -1 stands for the whole set.
  EXPECT_EQ(events, Events{"bp:-1"});
  EXPECT_FALSE(d.HasBreakpoints());
  for (int a : {-1, 0, 1, d.ROMSize(), kMaxRomSize, 1 << 30}) EXPECT_FALSE(d.BreakpointAt(a)) << a;
}

TEST_F(RunControlTest, BreakpointsSurviveANewProgram) {
  loadWords(d, {w.aluK(slLoad, 0, 1), w.aluK(slLoad, 0, 2)});
  d.ToggleBreakpoint(2);
  d.ClearProgram();
  EXPECT_TRUE(d.HasBreakpoints());
  // The new program has address 1 on source line 7.
  d.SetROM(0, TROMEntry{1, 0, 5, static_cast<int32_t>(w.aluK(slLoad, 0, 1))});
  d.SetROM(1, TROMEntry{1, 0, 7, static_cast<int32_t>(w.aluK(slLoad, 0, 1))});
  EXPECT_EQ(d.LineFlags(7) & lfBreakpoint, lfBreakpoint);
  EXPECT_EQ(d.LineFlags(5) & lfBreakpoint, 0);
}

TEST_F(RunControlTest, LineFlags) {
  loadWords(d, {w.aluK(slLoad, 0, 1), w.aluK(slLoad, 0, 2), w.jump(0, 2)});
  EXPECT_EQ(d.LineFlags(1), lfHasCode);  // inactive: no current line
  d.Start();
  d.ToggleBreakpoint(2);
  EXPECT_EQ(d.LineFlags(0), 0);
  EXPECT_EQ(d.LineFlags(-1), 0);
  EXPECT_EQ(d.LineFlags(1), lfCurrent | lfHasCode);
  EXPECT_EQ(d.LineFlags(2), lfHasCode | lfBreakpoint);
  EXPECT_EQ(d.LineFlags(4), 0);
  d.StepOne();
  EXPECT_EQ(d.LineFlags(1), lfHasCode | lfExecuted);
  EXPECT_EQ(d.LineFlags(2), lfCurrent | lfHasCode | lfBreakpoint);
  EXPECT_EQ(d.CurrentLine(), 2);
  d.ClearProgram();
  EXPECT_EQ(d.CurrentLine(), -1);
  EXPECT_EQ(d.LineFlags(1), 0);
}

TEST(ProgramStoreTest, RomAccessAndLookups) {
  for (TPicoBlazeVariant v : test::kAllVariants) {
    SCOPED_TRACE(test::variantName(v));
    auto d = CreateDebugger(v);
    EXPECT_EQ(d->Variant(), v);
    EXPECT_EQ(d->ROMSize(), variantInfo(v).romSize);
    EXPECT_EQ(d->State, dsInactive);
    TROMEntry e{1, 0, 12, 0x1234};
    d->SetROM(d->ROMSize() - 1, e);
    // One address below the memory, one just past this variant's end and one at the overall
    // maximum. SetROM throws for them, while GetROM leaves its argument as it was.
    for (int a : {-1, d->ROMSize(), kMaxRomSize}) {
      try {
        d->SetROM(a, e);
        ADD_FAILURE() << "no error at " << a;
      } catch (const EConvertError& error) {
        EXPECT_STREQ(error.what(), "Map");
      }
      TROMEntry untouched{0, 1, 99, 7};
      d->GetROM(a, untouched);
      EXPECT_EQ(untouched, (TROMEntry{0, 1, 99, 7}));
    }
    TROMEntry back;
    d->GetROM(d->ROMSize() - 1, back);
    EXPECT_EQ(back, e);
    EXPECT_EQ(d->AddressOfLine(12), d->ROMSize() - 1);
    EXPECT_EQ(d->AddressOfLine(13), -1);
    EXPECT_EQ(d->AddressOfLine(-1), -1);  // -1 marks "no line", not a line
    EXPECT_EQ(d->LineOfAddress(d->ROMSize() - 1), 12);
    for (int a : {-1, kMaxRomSize, 1 << 30}) EXPECT_EQ(d->LineOfAddress(a), -1);
    EXPECT_TRUE(d->LineHasCode(12));
    EXPECT_FALSE(d->LineExecuted(12));
    d->ClearProgram();
    EXPECT_FALSE(d->LineHasCode(12));
    EXPECT_EQ(d->GetRegister(-1), 0);
    d->SetRegister(32, 5);
    d->SetRegister(31, 300);
    // The value comes back whole, so SetRegister does not cut it to 8 bits.
    EXPECT_EQ(d->GetRegister(31), 300);
  }
  EXPECT_EQ(CreateDebugger(TPicoBlazeVariant::none), nullptr);
  EXPECT_EQ(CreateDebugger(static_cast<TPicoBlazeVariant>(9)), nullptr);
}

TEST(ProgramStoreTest, ScratchPadFlagOnlyOnPicoblaze3And6) {
  for (TPicoBlazeVariant v : test::kAllVariants) {
    auto d = CreateDebugger(v);
    const bool hasScratchPad = v == TPicoBlazeVariant::pbt3 || v == TPicoBlazeVariant::pbt6;
    EXPECT_FALSE(d->ScratchPadUsed());
    // On a variant without scratch pad this call has no effect and raises no error.
    d->SetScratchPadUsed(true);
    EXPECT_EQ(d->ScratchPadUsed(), hasScratchPad) << test::variantName(v);
    d->ClearProgram();
    EXPECT_EQ(d->ScratchPadUsed(), hasScratchPad);
  }
}

}  // namespace
}  // namespace tarvik
