// The timeline's record: the program counter of every step and the port
// changes, fed by the run loop's step hook and the write event as the IDE
// feeds them, against hand counts; the bound that drops the oldest; the
// signals a map declares.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Program.h"
#include "simulator/Timeline.h"

namespace tarvik {
namespace {

using test::loadWords;
using test::Words;

TMemMapItem port(TMapKind kind, const char* name = "")
{
  TMemMapItem item;
  item.Kind = kind;
  item.OutName = name;
  item.InName = name;
  return item;
}

// The hook and the write event, as the IDE attaches them.
void attach(TPicoBlazeDebugger& d, TTimelineRecord& record) {
  d.OnStep = [&record](TDebugger& s) { record.BeforeStep(static_cast<TPicoBlazeDebugger&>(s)); };
  d.OnWrite = [&record](int address, int value, TMapKind kind) { record.Access(address, value, kind, true); };
  d.OnRead = [&record](int address, TMapKind kind) {
    record.Access(address, 0x42, kind, false);
    return 0x42;
  };
}

std::vector<int> pcs(const TTimelineRecord& record, uint64_t from, uint64_t to) {
  std::vector<int> out;
  for (uint64_t s = from; s < to; ++s) {
    int pc = -1;
    bool interrupt = false;
    out.push_back(record.InstructionAt(s, pc, interrupt) ? (interrupt ? 1000 + pc : pc) : -1);
  }
  return out;
}

class TimelineRecordTest : public ::testing::TestWithParam<TPicoBlazeVariant> {};

TEST_P(TimelineRecordTest, TheRunLoopTellsEveryStepAndTheWritesLandOnTheirSteps) {
  auto d = CreateDebugger(GetParam());
  const Words w{GetParam()};
  // 0: LOAD s0, 5   1: OUT s0, $01   2: ADD s0, 1   3: OUT s0, $01
  // 4: OUT s0, $01 (the same value: no change)   5: IN s1, $02   6: JUMP 6
  loadWords(*d, {w.aluK(slLoad, 0, 5), w.portK(slOut, 0, 1), w.aluK(slAdd, 0, 1), w.portK(slOut, 0, 1),
                 w.portK(slOut, 0, 1), w.portK(slIn, 1, 2), w.jump(0, 6)});
  d->SetMapItem(1, port(mkOutput, "leds"));
  d->SetMapItem(2, port(mkInput, "keys"));
  d->Start();
  TTimelineRecord record;
  record.Reset(*d);
  attach(*d, record);
  d->ToggleBreakpoint(7);  // line of address 6
  d->Run();
  ASSERT_EQ(d->State, dsPaused);
  ASSERT_EQ(d->PC, 6);
  EXPECT_EQ(record.FirstStep(), 0u);
  EXPECT_EQ(record.EndStep(), 6u);
  EXPECT_EQ(pcs(record, 0, 7), (std::vector<int>{0, 1, 2, 3, 4, 5, -1}));

  ASSERT_EQ(record.Signals().size(), 2u);
  const TTimelineSignal& out = record.Signals()[0];
  EXPECT_EQ(out.Name, "out_01");
  EXPECT_EQ(out.Label, "leds");
  ASSERT_EQ(out.Changes.size(), 2u);
  EXPECT_EQ(out.Changes[0].Step, 1u);
  EXPECT_EQ(out.Changes[0].Value, 5);
  EXPECT_EQ(out.Changes[1].Step, 3u);
  EXPECT_EQ(out.Changes[1].Value, 6);
  EXPECT_EQ(out.ValueAt(0), -1);
  EXPECT_EQ(out.ValueAt(2), 5);
  EXPECT_EQ(out.ValueAt(5), 6);
  const TTimelineSignal& in = record.Signals()[1];
  EXPECT_EQ(in.Name, "in_02");
  ASSERT_EQ(in.Changes.size(), 1u);
  EXPECT_EQ(in.Changes[0].Step, 5u);
  EXPECT_EQ(in.Changes[0].Value, 0x42);

  // Single steps are told too; the record goes on where it stood.
  d->StepOne();
  EXPECT_EQ(record.EndStep(), 7u);
  EXPECT_EQ(pcs(record, 6, 7), (std::vector<int>{6}));
}

TEST_P(TimelineRecordTest, StepsThatRunNoInstructionAreMarked) {
  auto d = CreateDebugger(GetParam());
  const Words w{GetParam()};
  const int vector = static_cast<int>(variantInfo(GetParam()).interruptVector);
  loadWords(*d, {w.aluK(slLoad, 0, 1), w.aluK(slLoad, 1, 2), w.aluK(slLoad, 2, 3)});
  loadWords(*d, {w.reti(true)}, vector);
  d->Start();
  TTimelineRecord record;
  record.Reset(*d);
  attach(*d, record);
  d->StepOne();  // LOAD s0
  d->SetInterruptEnable(true);
  d->SetInterruptEdge(true);
  for (int i = 0; i < 4; ++i) d->StepOne();  // the latch step, the slot, RETI, LOAD s1
  ASSERT_EQ(d->InterruptSteps, 2);
  ASSERT_EQ(d->InstructionCount, 3);
  // Both steps that run no instruction find the program counter at the
  // instruction the interrupt holds back. The last step is marked only
  // once the next one begins.
  d->StepOne();
  EXPECT_EQ(pcs(record, 0, 5), (std::vector<int>{0, 1001, 1001, vector, 1}));
}

INSTANTIATE_TEST_SUITE_P(Variants, TimelineRecordTest, ::testing::ValuesIn(test::kAllVariants),
                         [](const auto& info) { return std::string(test::variantName(info.param)); });

TEST(TimelineRecord, KeepsTheNewestWithinItsBoundsAndSaysWhatItDropped) {
  auto d = CreateDebugger(TPicoBlazeVariant::pbt3);
  const Words w{TPicoBlazeVariant::pbt3};
  // 0: ADD s0, 1   1: OUT s0, $01   2: JUMP 0: a new value every third step.
  loadWords(*d, {w.aluK(slAdd, 0, 1), w.portK(slOut, 0, 1), w.jump(0, 0)});
  d->SetMapItem(1, port(mkOutput));
  d->Start();
  TTimelineRecord record(16, 8);
  record.Reset(*d);
  attach(*d, record);
  for (int i = 0; i < 60; ++i) d->StepOne();  // 20 writes: 1..20 at steps 1, 4, ... 58
  EXPECT_EQ(record.EndStep(), 60u);
  EXPECT_EQ(record.FirstKeptStep(), 44u);
  int pc = 0;
  bool interrupt = false;
  EXPECT_FALSE(record.InstructionAt(43, pc, interrupt));
  ASSERT_TRUE(record.InstructionAt(44, pc, interrupt));
  EXPECT_EQ(pc, 44 % 3);
  ASSERT_TRUE(record.InstructionAt(59, pc, interrupt));
  EXPECT_EQ(pc, 59 % 3);

  // Above 8 changes the oldest go, down to 6: at most 8 stand, the newest.
  const TTimelineSignal& out = record.Signals()[0];
  EXPECT_LE(record.ChangeCount(), 8u);
  EXPECT_EQ(record.ChangeCount(), out.Changes.size());
  ASSERT_FALSE(out.Changes.empty());
  EXPECT_EQ(out.Changes.back().Step, 58u);
  EXPECT_EQ(out.Changes.back().Value, 20);
  const TTimelineSignal::TChange oldest = out.Changes.front();
  EXPECT_EQ(record.DroppedBefore(), oldest.Step - 3 + 1);
  // From the drop on, every value is still the run's.
  for (uint64_t s = record.DroppedBefore(); s < 60; ++s) EXPECT_EQ(out.ValueAt(s), int(s + 2) / 3) << s;

  // Counts that go back take what was recorded after them away.
  d->InstructionCount = 30;
  d->InterruptSteps = 0;
  d->PC = 0;
  d->StepOne();
  EXPECT_EQ(record.EndStep(), 31u);
  for (const TTimelineSignal::TChange& c : out.Changes) EXPECT_LT(c.Step, 30u);
}

TEST(TimelineRecord, SignalsFollowTheMapOutputsFirstAndOpenPortsJoinWhenUsed) {
  auto d = CreateDebugger(TPicoBlazeVariant::pbt6);
  d->SetMapItem(0x10, port(mkInput, "keys"));
  d->SetMapItem(0x05, port(mkInAndOut, "pair"));
  d->SetMapItem(0x20, port(mkInOut, "bus"));
  d->SetMapItem(0x01, port(mkOutput, "leds"));
  d->SetMapItem(0x30, port(mkRAM));  // a memory cell: no port
  d->SetMapItem(constantPortIndex(3), port(mkOutput, "lamp"));
  TTimelineRecord record;
  record.Reset(*d);
  std::vector<std::string> names;
  for (const TTimelineSignal& s : record.Signals()) names.push_back(s.Name + " " + s.Label);
  EXPECT_EQ(names, (std::vector<std::string>{"out_01 leds", "out_05 pair", "io_20 bus", "out_k3 lamp", "in_05 pair",
                                             "in_10 keys"}));
  // A port the map leaves undeclared, and memory and scratch-pad accesses.
  d->Start();
  record.BeforeStep(*d);
  record.Access(0x33, 7, mkNone, true);
  record.Access(0x30, 7, mkRAM, true);
  record.Access(0x02, 7, mkScratch, true);
  record.Access(constantPortIndex(3), 9, mkOutput, true);
  ASSERT_EQ(record.Signals().size(), 7u);
  EXPECT_EQ(record.Signals()[6].Name, "out_33");
  EXPECT_EQ(record.Signals()[6].Changes.size(), 1u);
  EXPECT_EQ(record.Signals()[3].ValueAt(0), 9);
}

}  // namespace
}  // namespace tarvik
