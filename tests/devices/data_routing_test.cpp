// A running simulator attached to the port and memory banks: IN, OUT, FETCH,
// STORE and RAM writes reach the right model, and a port read that throws
// resets the program.
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

#include "support/ScratchDir.h"
#include "processor/InstructionSet.h"
#include "simulator/Debugger.h"
#include "devices/DataRouting.h"

namespace tarvik {
namespace {

using testing::ScratchDir;
using testing::slurp;

// Picoblaze 3 instruction words, constant operand forms.
constexpr int in(int x, int p) { return 0x04000 | x << 8 | p; }
constexpr int out(int x, int p) { return 0x2C000 | x << 8 | p; }
constexpr int fetch(int x, int c) { return 0x06000 | x << 8 | c; }
constexpr int store(int x, int c) { return 0x2E000 | x << 8 | c; }

class RoutedSimulator : public ::testing::Test {
 protected:
  void load(std::initializer_list<int> words) {
    int address = 0;
    for (int w : words) {
      sim->SetROM(address, {1, 0, address + 1, w});
      ++address;
    }
  }
  void build() {
    sim->SetScratchPadUsed(true);
    ports.BuildPanels(sim->Map);
    memory.BuildPanels(sim->Map, sim->ScratchPadUsed(), sim->Store);
    ports.ResetPorts();
    attachBanks(*sim, ports, memory);
    sim->Start();
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(sim->Step()) << "step " << i;
  }

  ScratchDir dir{"data_routing"};
  std::unique_ptr<TPicoBlazeDebugger> sim = CreateDebugger(TPicoBlazeVariant::pbt3);
  std::vector<std::string> errors;
  PortBank ports{{[this](const std::string& m) { errors.push_back(m); }, {}}};
  MemoryBank memory;
};

TEST_F(RoutedSimulator, InstructionsReachTheirModels) {
  sim->Map[0x01].Kind = mkInput;
  sim->Map[0x01].InFile = dir.write("in.txt", "$21\n$22\n");
  sim->Map[0x02].Kind = mkOutput;
  sim->Map[0x02].OutFile = dir.file("out.txt");
  sim->Map[0x03].Kind = mkInOut;
  for (int i = 0; i < 16; ++i) sim->Map[0x40 + i].Kind = mkRAM;
  load({in(0, 0x01), in(1, 0x01), out(1, 0x02), out(0, 0x03), in(2, 0x03), store(1, 0x05),
        fetch(3, 0x05), out(3, 0x41)});
  build();
  steps(8);
  EXPECT_EQ(sim->GetRegister(0), 0x21);  // IN takes the input lines in order
  EXPECT_EQ(sim->GetRegister(1), 0x22);
  EXPECT_EQ(ports.output(0x02)->value(), 0x22);
  EXPECT_EQ(sim->GetRegister(2), 0x21);  // the in/out port reads back its value
  EXPECT_EQ(memory.scratchPad()->values[5], 0x22);
  EXPECT_EQ(sim->GetRegister(3), 0x22);  // FETCH reads the scratch pad of the bank
  EXPECT_EQ(memory.ramBlock(4)->values[1], 0x22);
  EXPECT_EQ(sim->Map[0x41].Value, 0x22);  // the simulator keeps its own RAM copy too
  ports.FlushLogs();
  EXPECT_EQ(slurp(dir.file("out.txt")), "$22\r\n");
  EXPECT_TRUE(errors.empty());

  // Detached, the scratch pad is no longer reachable: the access fails the step.
  detachBanks(*sim);
  sim->PC = 6;
  EXPECT_FALSE(sim->Step());
  EXPECT_EQ(sim->Status, ssIONotMapped);
}

TEST_F(RoutedSimulator, PortReadThatThrowsResetsTheProgramAndReadsZero) {
  PortBank throwing{{[](const std::string& m) { throw std::runtime_error(m); }, {}}};
  sim->Map[0x01].Kind = mkInput;
  sim->Map[0x01].InFile = dir.write("in.txt", "7\nnot-a-number\n");
  throwing.BuildPanels(sim->Map);
  throwing.ResetPorts();
  sim->Start();
  sim->PC = 5;
  sim->SetRegister(4, 9);
  sim->InstructionCount = 3;
  // The value 7 is handed out, then taking "not-a-number" throws: like any
  // port fault, the read yields 0 and the processor is reset.
  EXPECT_EQ(routeRead(throwing, memory, *sim, 0x01, mkInput), 0);
  EXPECT_EQ(sim->PC, 0);
  EXPECT_EQ(sim->GetRegister(4), 0);
  EXPECT_EQ(sim->InstructionCount, 0);
  // The bad line is gone and the value stays: the next read works normally.
  sim->PC = 5;
  EXPECT_EQ(routeRead(throwing, memory, *sim, 0x01, mkInput), 7);
  EXPECT_EQ(sim->PC, 5);

  // Kinds that belong to neither bank read 0 and write nothing.
  EXPECT_EQ(routeRead(throwing, memory, *sim, 0x01, mkOutput), 0);
  EXPECT_EQ(routeRead(throwing, memory, *sim, 0x01, mkBRAM), 0);
  routeWrite(throwing, memory, 0x01, 5, mkInput);
  EXPECT_EQ(throwing.input(0x01)->value(), 7);

  // Whatever the report raises, also a value that is no std::exception.
  PortBank throwsInt{{[](const std::string&) { throw 42; }, {}}};
  throwsInt.BuildPanels(sim->Map);
  throwsInt.ResetPorts();
  sim->PC = 5;
  EXPECT_EQ(routeRead(throwsInt, memory, *sim, 0x01, mkInput), 0);
  EXPECT_EQ(sim->PC, 0);
  EXPECT_EQ(routeRead(throwsInt, memory, *sim, 0x01, mkInput), 7);

  // Through a step: the IN at $005 whose read throws ends with the processor
  // as the reset left it, not at the address after the IN.
  PortBank stepping{{[](const std::string& m) { throw std::runtime_error(m); }, {}}};
  stepping.BuildPanels(sim->Map);
  stepping.ResetPorts();
  attachBanks(*sim, stepping, memory);
  sim->SetROM(5, {1, 0, 6, in(4, 0x01)});
  sim->PC = 5;
  sim->SetRegister(4, 9);
  sim->SetRegister(6, 2);
  sim->InstructionCount = 3;
  EXPECT_TRUE(sim->Step());
  EXPECT_EQ(sim->PC, 0);
  EXPECT_EQ(sim->InstructionCount, 0);
  EXPECT_EQ(sim->GetRegister(4), 0);
  EXPECT_EQ(sim->GetRegister(6), 0);
}

// The run loop's batch, reachable.
class BatchedSimulator : public TPicoBlaze3Debugger {
 public:
  using TPicoBlaze3Debugger::RunSteps;
};

// A report of a port and where the processor was when it came.
struct Report {
  std::string text;
  int pc;
  int64_t count;
  bool operator==(const Report&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Report& r) {
    return out << r.text << " at PC " << r.pc << " after " << r.count << " instructions";
  }
};

TEST(BanksInTheRunLoop, ReportsSeeTheProcessorAtTheAccess) {
  // A loop of IN, OUT and STORE that runs in the run loop's batch, decoded
  // after its first round. The banks take every access themselves, except
  // those that report: an input line that is not an integer and a write to a
  // port whose format cannot be applied. Those reach the report with the
  // processor at the instruction that made them.
  ScratchDir dir{"data_routing"};
  BatchedSimulator sim;
  sim.Map[0x01].Kind = mkInput;
  sim.Map[0x01].InFile = dir.write("in.txt", "1\n2\nbad\n3\n");
  sim.Map[0x02].Kind = mkOutput;
  sim.Map[0x02].OutFile = dir.file("out.txt");
  sim.Map[0x02].OutFormat = "%d";
  sim.Map[0x03].Kind = mkOutput;
  sim.Map[0x03].OutFile = dir.file("bad.txt");
  sim.Map[0x03].OutFormat = "%s";
  const int words[] = {0x00000, 0x18001, in(1, 0x01), out(1, 0x02), store(1, 0x05), 0x34001, out(1, 0x03), 0x34006};
  for (int a = 0; a < 8; ++a) sim.SetROM(a, {1, 0, a + 1, words[a]});
  sim.SetScratchPadUsed(true);
  std::vector<Report> reports;
  PortBank ports{{[&](const std::string& m) { reports.push_back({m, sim.PC, sim.InstructionCount}); }, {}}};
  MemoryBank memory;
  ports.BuildPanels(sim.Map);
  memory.BuildPanels(sim.Map, true, sim.Store);
  ASSERT_TRUE(ports.ResetPorts());
  attachBanks(sim, ports, memory);
  sim.Start();
  sim.SetState(dsRunning);
  // LOAD, then five rounds of ADD, IN, OUT, STORE, JUMP.
  EXPECT_EQ(sim.RunSteps(26), 26);
  // The IN of the second round takes "bad" as the next line.
  EXPECT_EQ(reports, (std::vector<Report>{{"bad is not an integer", 2, 7}}));
  EXPECT_EQ(sim.GetRegister(1), 3);
  EXPECT_EQ(memory.scratchPad()->values[5], 3);
  ASSERT_TRUE(ports.FlushLogs());
  EXPECT_EQ(slurp(dir.file("out.txt")), "1\r\n2\r\n2\r\n3\r\n3\r\n");

  // The writes to the port with the bad format, first and decoded: reported
  // from $006.
  reports.clear();
  sim.PC = 6;
  sim.InstructionCount = 40;
  EXPECT_EQ(sim.RunSteps(4), 4);
  const std::string badFormat = "Bad format specifier \"%s\" at port $03";
  EXPECT_EQ(reports, (std::vector<Report>{{badFormat, 6, 40}, {badFormat, 6, 42}}));
  EXPECT_EQ(ports.output(0x03)->value(), 3);
  EXPECT_EQ(ports.output(0x02)->pendingLines(), 0u);
  detachBanks(sim);
  EXPECT_EQ(sim.DataBus, nullptr);
}

TEST(BanksInTheRunLoop, LongLogAndCountsThroughTheBanks) {
  // More writes than a port keeps before it formats them: every one is in
  // the log, in order, and counted.
  ScratchDir dir{"data_routing"};
  BatchedSimulator sim;
  sim.Map[0x02].Kind = mkOutput;
  sim.Map[0x02].OutFile = dir.file("out.txt");
  sim.Map[0x02].OutFormat = "%d";
  const int words[] = {0x18001, out(0, 0x02), 0x34000};  // ADD s0, 1; OUT s0, $02; JUMP 0
  for (int a = 0; a < 3; ++a) sim.SetROM(a, {1, 0, a + 1, words[a]});
  PortBank ports;
  MemoryBank memory;
  ports.BuildPanels(sim.Map);
  memory.BuildPanels(sim.Map, false, sim.Store);
  ASSERT_TRUE(ports.ResetPorts());
  attachBanks(sim, ports, memory);
  sim.Start();
  sim.SetState(dsRunning);
  constexpr int kRounds = 10000;
  int done = 0;
  for (int batch : {1, 2, 300, 3 * kRounds - 303}) done += sim.RunSteps(batch);
  EXPECT_EQ(done, 3 * kRounds);
  EXPECT_EQ(ports.outputWrites(), static_cast<uint64_t>(kRounds));
  EXPECT_EQ(ports.output(0x02)->value(), kRounds & 0xFF);
  ASSERT_TRUE(ports.FlushLogs());
  std::string expected;
  for (int i = 1; i <= kRounds; ++i) expected += std::to_string(i & 0xFF) + "\r\n";
  EXPECT_EQ(slurp(dir.file("out.txt")), expected);
  detachBanks(sim);
}

TEST(BanksInTheRunLoop, ChangesBetweenBatchesTakeEffect) {
  // The banks rebuilt, a value set and a format changed between two batches
  // of a decoded loop: the next batch reads, writes and logs through the new
  // state, not through what the last batch found.
  ScratchDir dir{"data_routing"};
  BatchedSimulator sim;
  sim.Map[0x01].Kind = mkInput;
  sim.Map[0x02].Kind = mkOutput;
  sim.Map[0x02].OutFile = dir.file("out.txt");
  sim.Map[0x02].OutFormat = "%d";
  // ADD s0, 1; IN s1, $01; OUT s0, $02; STORE s1, $05; FETCH s2, $05; JUMP 0
  const int words[] = {0x18001, in(1, 0x01), out(0, 0x02), store(1, 0x05), fetch(2, 0x05), 0x34000};
  for (int a = 0; a < 6; ++a) sim.SetROM(a, {1, 0, a + 1, words[a]});
  sim.SetScratchPadUsed(true);
  std::vector<std::string> reports;
  PortBank ports{{[&](const std::string& m) { reports.push_back(m); }, {}}};
  MemoryBank memory;
  auto build = [&] {
    ports.BuildPanels(sim.Map);
    memory.BuildPanels(sim.Map, true, sim.Store);
    ASSERT_TRUE(ports.ResetPorts());
  };
  build();
  attachBanks(sim, ports, memory);
  sim.Start();
  sim.SetState(dsRunning);
  ports.input(0x01)->setValue(0x11);
  EXPECT_EQ(sim.RunSteps(18), 18);
  EXPECT_EQ(sim.GetRegister(2), 0x11);

  ports.input(0x01)->setValue(0x12);
  EXPECT_EQ(sim.RunSteps(6), 6);
  EXPECT_EQ(sim.GetRegister(2), 0x12);
  EXPECT_EQ(memory.scratchPad()->values[5], 0x12);

  ASSERT_TRUE(ports.FlushLogs());
  build();  // new ports and a new scratch pad
  ports.input(0x01)->setValue(0x13);
  EXPECT_EQ(sim.RunSteps(6), 6);
  EXPECT_EQ(sim.GetRegister(1), 0x13);
  EXPECT_EQ(memory.scratchPad()->values[5], 0x13);
  EXPECT_EQ(ports.output(0x02)->value(), 5);
  EXPECT_EQ(ports.outputWrites(), 5u);

  ports.output(0x02)->SetFormat("%s");
  EXPECT_EQ(sim.RunSteps(12), 12);
  const std::string badFormat = "Bad format specifier \"%s\" at port $02";
  EXPECT_EQ(reports, (std::vector<std::string>{badFormat, badFormat}));
  ports.output(0x02)->SetFormat("$%02X");
  EXPECT_EQ(sim.RunSteps(6), 6);
  ASSERT_TRUE(ports.FlushLogs());
  EXPECT_EQ(slurp(dir.file("out.txt")), "5\r\n$08\r\n");
  detachBanks(sim);
}

TEST(BanksInTheRunLoop, HighScratchPadCellsOfALargeScratchPad) {
  // A 256-cell scratch pad: STORE and FETCH at cells above $3F, decoded and
  // run in a batch, reach those cells of the memory bank and none other.
  const TPicoBlazeVariant v = TPicoBlazeVariant::pbt6;
  const FieldLayout& f = fieldLayout(v);
  // The constant form: $1000 above the register form of the table.
  auto access = [&](int slot, int x, int kk) { return (baseOpcode(v, slot) + 0x1000) | f.sX.place(x) | f.constant.place(kk); };
  struct Batched : TPicoBlaze6Debugger {
    using TPicoBlaze6Debugger::RunSteps;
  };
  auto sim = std::make_unique<Batched>();
  ASSERT_EQ(sim->ScratchPadCells(), 256);
  // ADD s0, 1; STORE s0, $C5; FETCH s1, $C5; STORE s1, $45; JUMP 0
  const uint32_t words[] = {access(slAdd, 0, 1), access(slStore, 0, 0xC5), access(slFetch, 1, 0xC5),
                            access(slStore, 1, 0x45), baseOpcode(v, slJump) | f.address.place(0)};
  for (int a = 0; a < 5; ++a) sim->SetROM(a, {1, 0, a + 1, static_cast<int32_t>(words[a])});
  sim->SetScratchPadUsed(true);
  PortBank ports;
  MemoryBank memory;
  ports.BuildPanels(sim->Map);
  memory.BuildPanels(sim->Map, true, sim->Store, MemoryBank::kDefaultPanelsPerRow, 256);
  attachBanks(*sim, ports, memory);
  sim->Start();
  sim->SetState(dsRunning);
  EXPECT_EQ(sim->RunSteps(5 * 300), 5 * 300);
  EXPECT_EQ(sim->GetRegister(1), 300 & 0xFF);
  const ScratchPad& pad = *memory.scratchPad();
  for (int cell = 0; cell < 256; ++cell)
    EXPECT_EQ(pad.values[cell], cell == 0xC5 || cell == 0x45 ? 300 & 0xFF : 0) << "cell " << cell;
  detachBanks(*sim);
}

TEST(BanksInTheRunLoop, InputFileValuesInTheBatchAsInTheirPort) {
  // IN from a port with an input file, decoded and run in batches of odd
  // sizes: each IN reads what NextValue of a port of its own, reading the
  // same file, hands out, with the same reports at the same reads, through
  // bad lines, values no byte holds and past the last line.
  struct Row {
    const char* what;
    std::string text;
    int reads;
  } rows[] = {
      {"bytes", "1\n$02\r\n3\r4\n255\n0\n", 9},
      {"a bad line between", "1\n2\nbad\n3\n", 7},
      {"bad lines in a row, bad last", "$10\nx\ny\n$11\nz\n", 8},
      {"a bad first line", "oops\n5\n6\n", 5},
      {"values no byte holds", "1\n$1FF\n-2\n3\nbad\n300\n", 9},
      {"one line", "$42\n", 4},
      {"empty", "", 3},
  };
  ScratchDir dir{"data_routing"};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string file = dir.write("in.txt", row.text);
    std::vector<std::string> expectedReports;
    InputPort reference{{[&](const std::string& m) { expectedReports.push_back(m); }, {}}};
    reference.SetInputFile(file);
    ASSERT_TRUE(reference.ReloadInputFile());
    std::string expectedLog;
    for (int i = 0; i < row.reads; ++i) expectedLog += std::to_string(reference.NextValue() & 0xFF) + "\r\n";

    BatchedSimulator sim;
    sim.Map[0x01].Kind = mkInput;
    sim.Map[0x01].InFile = file;
    sim.Map[0x02].Kind = mkOutput;
    sim.Map[0x02].OutFile = dir.file("out.txt");
    sim.Map[0x02].OutFormat = "%d";
    const int words[] = {in(1, 0x01), out(1, 0x02), 0x34000};  // IN s1, $01; OUT s1, $02; JUMP 0
    for (int a = 0; a < 3; ++a) sim.SetROM(a, {1, 0, a + 1, words[a]});
    std::vector<std::string> reports;
    PortBank ports{{[&](const std::string& m) { reports.push_back(m); }, {}}};
    MemoryBank memory;
    ports.BuildPanels(sim.Map);
    memory.BuildPanels(sim.Map, false, sim.Store);
    ASSERT_TRUE(ports.ResetPorts());
    attachBanks(sim, ports, memory);
    sim.Start();
    sim.SetState(dsRunning);
    int done = 0;
    for (int batch : {1, 7, 3 * row.reads - 8}) done += sim.RunSteps(batch);
    EXPECT_EQ(done, 3 * row.reads);
    EXPECT_EQ(reports, expectedReports);
    EXPECT_EQ(ports.input(0x01)->value(), reference.value());
    EXPECT_EQ(ports.input(0x01)->remainingLines(), reference.remainingLines());
    ASSERT_TRUE(ports.FlushLogs());
    EXPECT_EQ(slurp(dir.file("out.txt")), expectedLog);

    // A reset reads the file again from its first line (a bad first line
    // keeps the value from before).
    reports.clear();
    expectedReports.clear();
    ASSERT_TRUE(reference.ReloadInputFile());
    expectedLog.clear();
    for (int i = 0; i < row.reads; ++i) expectedLog += std::to_string(reference.NextValue() & 0xFF) + "\r\n";
    ASSERT_TRUE(ports.ResetPorts());
    sim.ResetProgram();
    sim.SetState(dsRunning);
    EXPECT_EQ(sim.RunSteps(3 * row.reads), 3 * row.reads);
    EXPECT_EQ(reports, expectedReports);
    ASSERT_TRUE(ports.FlushLogs());
    EXPECT_EQ(slurp(dir.file("out.txt")), expectedLog);
    detachBanks(sim);
  }
}

TEST(BanksInTheRunLoop, ValueSetBetweenBatchesComesBeforeTheNextLine) {
  // The value dialog between two batches: the next IN reads the typed value,
  // the one after it the next line of the file.
  ScratchDir dir{"data_routing"};
  BatchedSimulator sim;
  sim.Map[0x01].Kind = mkInput;
  sim.Map[0x01].InFile = dir.write("in.txt", "1\n2\n3\n4\n");
  const int words[] = {in(1, 0x01), 0x34000};
  for (int a = 0; a < 2; ++a) sim.SetROM(a, {1, 0, a + 1, words[a]});
  PortBank ports;
  MemoryBank memory;
  ports.BuildPanels(sim.Map);
  memory.BuildPanels(sim.Map, false, sim.Store);
  ASSERT_TRUE(ports.ResetPorts());
  attachBanks(sim, ports, memory);
  sim.Start();
  sim.SetState(dsRunning);
  EXPECT_EQ(sim.RunSteps(4), 4);  // two INs: 1 and 2
  EXPECT_EQ(sim.GetRegister(1), 2);
  ports.input(0x01)->setValue(0x77);
  EXPECT_EQ(sim.RunSteps(2), 2);
  EXPECT_EQ(sim.GetRegister(1), 0x77);
  EXPECT_EQ(sim.RunSteps(2), 2);
  EXPECT_EQ(sim.GetRegister(1), 4);
  EXPECT_EQ(sim.RunSteps(4), 4);
  EXPECT_EQ(sim.GetRegister(1), 4);  // the last value repeats
  EXPECT_EQ(ports.input(0x01)->remainingLines(), 0u);
  detachBanks(sim);
}

}  // namespace
}  // namespace tarvik
