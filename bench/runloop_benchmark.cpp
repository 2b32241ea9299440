// Instructions per second of the simulator's run loop: with no events
// attached on a tight ALU/branch loop and on a CALL/RET-heavy loop, each
// also counting runs (Coverage) next to the same loop without; on a
// loop that writes a port every round to a handler that only counts; and on
// loops that reach the data space every round the way the IDE and
// tarvik-sim do (the port and memory banks attached, a DSOUT port logging to
// a file, block RAM). Each data-access benchmark also reports `vs_alu`: its
// rate over the ALU/branch loop's rate, measured in the same process right
// after it, so the ratio holds on a busy machine too.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "processor/InstructionSet.h"
#include "simulator/BRAM.h"
#include "simulator/Debugger.h"
#include "simulator/Timeline.h"
#include "devices/DataRouting.h"
#include "devices/MemoryModel.h"
#include "devices/PortBank.h"

namespace {

using namespace tarvik;

constexpr int kNC = 7;  // condition field of NC

// Instruction words composed from the processor tables.
struct Encoder {
  TPicoBlazeVariant v;
  const FieldLayout& f() const { return fieldLayout(v); }
  uint32_t aluConst(int slot, int x, int kk) const {
    uint32_t base = baseOpcode(v, slot);
    if (v == TPicoBlazeVariant::pbtI) base = (base & 0xF) * 0x1000;
    return base | f().constantFlag | f().sX.place(x) | f().constant.place(kk);
  }
  uint32_t flow(int slot, int condition, int address) const {
    return baseOpcode(v, slot) | f().condition.place(condition) | f().address.place(address);
  }
  uint32_t ret() const { return baseOpcode(v, slRet); }
  // IN, OUT, FETCH, STORE with a constant port or cell.
  uint32_t access(int slot, int x, int port) const {
    return baseOpcode(v, slot) | f().constantFlag | f().sX.place(x) | f().constant.place(port);
  }
};

// The loop counter s0:s1:s2 starts at $F80000, so the carry out of s2 ends
// the loop after 2^19 rounds (a run shorter than the 20 ms slice); address
// `stop` holds a breakpoint.
struct Program {
  std::vector<uint32_t> words;
  int stop;
};

Program aluBranchLoop(TPicoBlazeVariant v) {
  Encoder e{v};
  return {{e.aluConst(slLoad, 2, 0xF8), e.aluConst(slAdd, 0, 1), e.aluConst(slAddC, 1, 0),
           e.aluConst(slAddC, 2, 0), e.flow(slJump, kNC, 1), e.flow(slJump, 0, 5)},
          5};
}

Program callReturnLoop(TPicoBlazeVariant v) {
  Encoder e{v};
  return {{e.aluConst(slLoad, 2, 0xF8), e.flow(slCall, 0, 7), e.aluConst(slAdd, 0, 1),
           e.aluConst(slAddC, 1, 0), e.aluConst(slAddC, 2, 0), e.flow(slJump, kNC, 1),
           e.flow(slJump, 0, 6), e.ret()},
          6};
}

constexpr int kPort = 0x10;
constexpr int kAccessRounds = 1 << 18;  // rounds of accessLoop

// The counter of the ALU loop with `body` in the loop, starting at $FC0000
// here: 2^18 rounds.
Program accessLoop(TPicoBlazeVariant v, const std::vector<uint32_t>& body) {
  Encoder e{v};
  Program p{{e.aluConst(slLoad, 2, 0xFC), e.aluConst(slAdd, 0, 1), e.aluConst(slAddC, 1, 0),
             e.aluConst(slAddC, 2, 0)},
            0};
  p.words.insert(p.words.end(), body.begin(), body.end());
  p.words.push_back(e.flow(slJump, kNC, 1));
  p.stop = static_cast<int>(p.words.size());
  p.words.push_back(e.flow(slJump, 0, p.stop));
  return p;
}

// The program loaded, the breakpoint set, started.
std::unique_ptr<TPicoBlazeDebugger> load(const Program& program, TPicoBlazeVariant v) {
  auto debugger = CreateDebugger(v);
  for (int a = 0; a < static_cast<int>(program.words.size()); ++a)
    debugger->SetROM(a, TROMEntry{1, 0, a + 1, static_cast<int32_t>(program.words[a])});
  debugger->ToggleBreakpoint(program.stop + 1);
  debugger->Start();
  return debugger;
}

TMemMapItem mapped(TMapKind kind, std::string outFile = {}) {
  TMemMapItem item;
  item.Kind = kind;
  item.OutFile = std::move(outFile);
  return item;
}

// Runs the program to its breakpoint once; the instructions it took.
int64_t runOnce(TPicoBlazeDebugger& d) {
  d.ResetProgram();
  d.Run();
  return d.InstructionCount;
}

// Instructions per second of the ALU/branch loop, measured now.
double aluRate(TPicoBlazeVariant v) {
  auto d = load(aluBranchLoop(v), v);
  int64_t instructions = 0;
  const auto start = std::chrono::steady_clock::now();
  std::chrono::duration<double> took{};
  while (took.count() < 0.2) {
    instructions += runOnce(*d);
    took = std::chrono::steady_clock::now() - start;
  }
  return static_cast<double>(instructions) / took.count();
}

void finish(benchmark::State& state, const TPicoBlazeDebugger& d, const Program& program, int64_t instructions,
            TPicoBlazeVariant v) {
  if (d.State != dsPaused || d.PC != program.stop) state.SkipWithError("the loop did not stop at its breakpoint");
  state.SetItemsProcessed(instructions);
  state.SetLabel(std::string(variantInfo(v).memberName));
}

void runProgram(benchmark::State& state, const Program& program, TPicoBlazeVariant v, bool port = false) {
  auto debugger = load(program, v);
  int64_t writes = 0;
  if (port) {
    TMemMapItem item;
    item.Kind = mkOutput;
    debugger->SetMapItem(kPort, item);
    debugger->OnWrite = [&writes](int, int, TMapKind) { ++writes; };
  }
  int64_t instructions = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) instructions += runOnce(*debugger);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (port && writes == 0) state.SkipWithError("the loop wrote nothing");
  finish(state, *debugger, program, instructions, v);
  if (port) state.counters["vs_alu"] = static_cast<double>(instructions) / took.count() / aluRate(v);
}

/// A loop of data accesses with the banks attached as the IDE attaches them.
/// `map` declares the ports; the ratio to the ALU loop is measured after.
/// With `rereadInputs`, the input files are read again before each run, as
/// a reset of the program in the IDE does, outside the time measured.
void runWithBanks(benchmark::State& state, const Program& program, TPicoBlazeVariant v,
                  const std::vector<std::pair<int, TMemMapItem>>& map, bool scratchPad = false,
                  bool rereadInputs = false) {
  auto d = load(program, v);
  for (const auto& [address, item] : map) d->SetMapItem(address, item);
  PortBank ports;
  MemoryBank memory;
  ports.BuildPanels(d->Map);
  memory.BuildPanels(d->Map, scratchPad, d->Store);
  attachBanks(*d, ports, memory);
  ports.ResetPorts();
  int64_t instructions = 0;
  std::chrono::duration<double> took{};
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (rereadInputs) {
      state.PauseTiming();
      ports.ResetPorts();
      state.ResumeTiming();
      start = std::chrono::steady_clock::now();
    }
    instructions += runOnce(*d);
    if (rereadInputs) took += std::chrono::steady_clock::now() - start;
  }
  ports.FlushLogs();  // the log, grown over every iteration, is renamed into place
  if (!rereadInputs) took = std::chrono::steady_clock::now() - start;
  finish(state, *d, program, instructions, v);
  state.counters["vs_alu"] = static_cast<double>(instructions) / took.count() / aluRate(v);
  detachBanks(*d);
}

void BM_RunLoopAluBranch(benchmark::State& state) {
  auto v = static_cast<TPicoBlazeVariant>(state.range(0));
  runProgram(state, aluBranchLoop(v), v);
}

// The ALU/branch loop with Coverage set (arg 1: the variant); vs_alu is
// its rate over that of the plain loop.
void BM_RunLoopAluBranchCovered(benchmark::State& state) {
  auto v = static_cast<TPicoBlazeVariant>(state.range(0));
  const Program program = aluBranchLoop(v);
  auto d = load(program, v);
  d->Coverage = std::make_shared<TCoverage>();
  int64_t instructions = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) instructions += runOnce(*d);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (d->Coverage->total() == 0) state.SkipWithError("nothing was counted");
  finish(state, *d, program, instructions, v);
  state.counters["vs_alu"] = static_cast<double>(instructions) / took.count() / aluRate(v);
}

// Counting on and off on one simulator, run after run: arg 0 the loop (0
// ALU/branch, 1 CALL/RET, 2 IN from a DSIN port's switches with the banks
// attached as the IDE attaches them), arg 1 the variant. The rate is that of
// the runs with Coverage set; `plain_per_s` that of the runs without, taken
// in turn with them so that both see the same load, and `vs_plain` the
// ratio of the two.
void BM_RunLoopCounting(benchmark::State& state) {
  const auto v = static_cast<TPicoBlazeVariant>(state.range(1));
  const Program program = state.range(0) == 0   ? aluBranchLoop(v)
                          : state.range(0) == 1 ? callReturnLoop(v)
                                                : accessLoop(v, {Encoder{v}.access(slIn, 3, kPort)});
  auto d = load(program, v);
  PortBank ports;
  MemoryBank memory;
  if (state.range(0) == 2) {
    d->SetMapItem(kPort, mapped(mkInput));
    ports.BuildPanels(d->Map);
    memory.BuildPanels(d->Map, false, d->Store);
    attachBanks(*d, ports, memory);
    ports.ResetPorts();
  }
  const auto counts = std::make_shared<TCoverage>();
  int64_t counted = 0, plain = 0;
  std::chrono::duration<double> countedTime{}, plainTime{};
  for (auto _ : state) {
    d->Coverage = nullptr;
    const auto start = std::chrono::steady_clock::now();
    plain += runOnce(*d);
    const auto middle = std::chrono::steady_clock::now();
    d->Coverage = counts;
    counted += runOnce(*d);
    const auto end = std::chrono::steady_clock::now();
    plainTime += middle - start;
    countedTime += end - middle;
    state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
  }
  if (counts->total() != static_cast<uint64_t>(counted)) state.SkipWithError("the counts are not the instructions run");
  finish(state, *d, program, counted, v);
  state.SetLabel(std::string(state.range(0) == 0 ? "alu " : state.range(0) == 1 ? "call/ret " : "in ") +
                 std::string(variantInfo(v).memberName));
  const double plainRate = static_cast<double>(plain) / plainTime.count();
  state.counters["plain_per_s"] = plainRate;
  state.counters["vs_plain"] = static_cast<double>(counted) / countedTime.count() / plainRate;
  if (state.range(0) == 2) detachBanks(*d);
}

// The ALU/branch loop recorded for the IDE's timeline: every step told to
// the record through the step hook. vs_alu is its rate over the plain loop's.
void BM_RunLoopAluBranchRecorded(benchmark::State& state) {
  auto v = static_cast<TPicoBlazeVariant>(state.range(0));
  const Program program = aluBranchLoop(v);
  auto d = load(program, v);
  TTimelineRecord record;
  record.Reset(*d);
  d->OnStep = [&record](TDebugger& s) { record.BeforeStep(static_cast<TPicoBlazeDebugger&>(s)); };
  int64_t instructions = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) instructions += runOnce(*d);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (record.EndStep() == 0) state.SkipWithError("nothing was recorded");
  d->OnStep = nullptr;
  finish(state, *d, program, instructions, v);
  state.counters["vs_alu"] = static_cast<double>(instructions) / took.count() / aluRate(v);
}

void BM_RunLoopCallReturn(benchmark::State& state) {
  auto v = static_cast<TPicoBlazeVariant>(state.range(0));
  runProgram(state, callReturnLoop(v), v);
}

// ADD/ADDC/ADDC/OUT/JUMP, the OUT to a handler that counts.
void BM_RunLoopPortOutput(benchmark::State& state) {
  auto v = static_cast<TPicoBlazeVariant>(state.range(0));
  runProgram(state, accessLoop(v, {Encoder{v}.access(slOut, 0, kPort)}), v, true);
}

// The same loop, the OUT to a DSOUT port that logs every value to a file.
void BM_RunLoopPortOutputLogged(benchmark::State& state) {
  auto v = static_cast<TPicoBlazeVariant>(state.range(0));
  const std::string log =
      (std::filesystem::temp_directory_path() / ("tarvik_bench_out_" + std::to_string(::getpid()) + ".txt")).string();
  runWithBanks(state, accessLoop(v, {Encoder{v}.access(slOut, 0, kPort)}), v, {{kPort, mapped(mkOutput, log)}});
  std::error_code ec;
  std::filesystem::remove(log, ec);
}

// ADD/ADDC/ADDC/IN/JUMP from a DSIN port with an input file of a line per
// round, each run from its first line.
void BM_RunLoopPortInput(benchmark::State& state) {
  auto v = static_cast<TPicoBlazeVariant>(state.range(0));
  const std::string path =
      (std::filesystem::temp_directory_path() / ("tarvik_bench_in_" + std::to_string(::getpid()) + ".txt")).string();
  {
    std::string text;
    for (int i = 0; i < kAccessRounds; ++i) text += (i % 2 ? "$" + std::to_string(i % 10) : std::to_string(i & 0xFF)) + "\r\n";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size()) state.SkipWithError("no input file");
    if (file) std::fclose(file);
  }
  TMemMapItem item = mapped(mkInput);
  item.InFile = path;
  runWithBanks(state, accessLoop(v, {Encoder{v}.access(slIn, 3, kPort)}), v, {{kPort, item}}, false, true);
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// The same from a DSIN port without a file: its switches.
void BM_RunLoopPortSwitches(benchmark::State& state) {
  auto v = static_cast<TPicoBlazeVariant>(state.range(0));
  runWithBanks(state, accessLoop(v, {Encoder{v}.access(slIn, 3, kPort)}), v, {{kPort, mapped(mkInput)}});
}

// Picoblaze 6: each round REGBANK B / ADD in bank B / REGBANK A, then the
// counter of accessLoop in bank A; no events attached. `vs_alu` as for the
// data accesses.
void BM_RunLoopRegBank(benchmark::State& state) {
  constexpr auto v = TPicoBlazeVariant::pbt6;
  Encoder e{v};
  const uint32_t regBank = baseOpcode(v, slRegBank);
  Program program = accessLoop(v, {});
  program.words.insert(program.words.begin() + 1, {regBank | 1, e.aluConst(slAdd, 5, 1), regBank});
  program.words[program.words.size() - 2] = e.flow(slJump, kNC, 1);
  program.stop += 3;
  program.words.back() = e.flow(slJump, 0, program.stop);
  auto d = load(program, v);
  int64_t instructions = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const int64_t run = runOnce(*d);
    if (run != 1 + 7 * int64_t{kAccessRounds}) state.SkipWithError("the loop did not run its rounds");
    instructions += run;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  finish(state, *d, program, instructions, v);
  state.counters["vs_alu"] = static_cast<double>(instructions) / took.count() / aluRate(v);
}

// ADD/ADDC/ADDC/STORE/FETCH/JUMP on the scratch pad (Picoblaze 3 and 6).
void BM_RunLoopScratchPad(benchmark::State& state) {
  auto v = static_cast<TPicoBlazeVariant>(state.range(0));
  Encoder e{v};
  runWithBanks(state, accessLoop(v, {e.access(slStore, 0, 5), e.access(slFetch, 3, 5)}), v, {}, true);
}

// ADD/ADDC/ADDC/OUT/IN/JUMP on a DSRAM block: the write to the memory bank,
// the read from the map entry.
void BM_RunLoopRam(benchmark::State& state) {
  auto v = static_cast<TPicoBlazeVariant>(state.range(0));
  Encoder e{v};
  std::vector<std::pair<int, TMemMapItem>> map;
  for (int i = 0; i < kMemBlockSize; ++i) map.emplace_back(kPort + i, mapped(mkRAM));
  runWithBanks(state, accessLoop(v, {e.access(slOut, 0, kPort + 3), e.access(slIn, 3, kPort + 3)}), v, map);
}

// ADD/ADDC/ADDC/OUT/IN/JUMP on a block RAM: OUT sets its pointer, IN reads
// the byte there.
void BM_RunLoopBlockRam(benchmark::State& state) {
  auto v = static_cast<TPicoBlazeVariant>(state.range(0));
  Encoder e{v};
  TBRAM bram;
  bram.SetSize(256);
  TMemMapItem item = mapped(mkBRAM);
  item.BRAM = &bram;
  runWithBanks(state, accessLoop(v, {e.access(slOut, 0, kPort), e.access(slIn, 3, kPort)}), v, {{kPort, item}});
}

BENCHMARK(BM_RunLoopAluBranch)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLoopAluBranchCovered)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLoopCounting)
    ->ArgsProduct({{0, 1, 2}, benchmark::CreateDenseRange(1, 5, 1)})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLoopAluBranchRecorded)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLoopCallReturn)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLoopPortOutput)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLoopPortOutputLogged)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLoopPortInput)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLoopPortSwitches)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLoopRegBank)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLoopScratchPad)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLoopRam)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLoopBlockRam)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

}  // namespace
