// The run's history: the ALU/branch loop run with the history kept and
// without (the banks attached as in the IDE, so that each checkpoint holds
// their state too), and the time of one step back, and of a jump far back,
// in a program that has run 10^9 instructions.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "processor/InstructionSet.h"
#include "simulator/Debugger.h"
#include "simulator/History.h"
#include "devices/BankState.h"
#include "devices/DataRouting.h"

namespace {

using namespace tarvik;

constexpr TPicoBlazeVariant kVariant = TPicoBlazeVariant::pbt3;
constexpr int kNC = 7;

uint32_t aluConst(int slot, int x, int kk) {
  const FieldLayout& f = fieldLayout(kVariant);
  return baseOpcode(kVariant, slot) | f.constantFlag | f.sX.place(x) | f.constant.place(kk);
}
uint32_t flow(int slot, int condition, int address) {
  const FieldLayout& f = fieldLayout(kVariant);
  return baseOpcode(kVariant, slot) | f.condition.place(condition) | f.address.place(address);
}

// A counter s0:s1:s2:s3 that starts at 2^32 - rounds, so that the carry out
// of s3 ends the loop after `rounds` rounds of five instructions, at a
// breakpoint on the last word.
constexpr int kStop = 10;
std::vector<uint32_t> countingLoop(uint32_t rounds) {
  const uint32_t start = 0u - rounds;
  return {aluConst(slLoad, 0, start & 0xFF),         aluConst(slLoad, 1, (start >> 8) & 0xFF),
          aluConst(slLoad, 2, (start >> 16) & 0xFF), aluConst(slLoad, 3, start >> 24),
          aluConst(slLoad, 4, 0),                    aluConst(slAdd, 0, 1),
          aluConst(slAddC, 1, 0),                    aluConst(slAddC, 2, 0),
          aluConst(slAddC, 3, 0),                    flow(slJump, kNC, 5),
          flow(slJump, 0, kStop)};
}

// A simulator with the program, the banks of a small map and, on request,
// the history.
struct Rig {
  explicit Rig(uint32_t rounds, bool history) : sim(CreateDebugger(kVariant)) {
    const std::vector<uint32_t> words = countingLoop(rounds);
    for (int a = 0; a < static_cast<int>(words.size()); ++a)
      sim->SetROM(a, TROMEntry{1, 0, a + 1, static_cast<int32_t>(words[static_cast<size_t>(a)])});
    sim->ToggleBreakpoint(kStop + 1);
    for (int a = 0; a < 4; ++a) sim->Map[a].Kind = mkInput;
    for (int a = 4; a < 8; ++a) sim->Map[a].Kind = mkOutput;
    for (int a = 0x40; a < 0x50; ++a) sim->Map[a].Kind = mkRAM;
    sim->SetScratchPadUsed(true);
    ports.BuildPanels(sim->Map);
    memory.BuildPanels(sim->Map, true, sim->Store);
    ports.ResetPorts();
    attachBanks(*sim, ports, memory);
    sim->Start();
    if (history) {
      part = std::make_unique<BankState>(ports, memory);
      this->history = std::make_unique<TRunHistory>(*sim);
      this->history->AddPart(part.get());
    }
  }
  ~Rig() {
    history.reset();
    detachBanks(*sim);
  }
  int64_t run() {
    sim->ResetProgram();
    if (history) history->Restart();
    sim->Run();
    return sim->InstructionCount;
  }

  std::unique_ptr<TPicoBlazeDebugger> sim;
  PortBank ports;
  MemoryBank memory;
  std::unique_ptr<BankState> part;
  std::unique_ptr<TRunHistory> history;
};

// Arg: 0 without the history, 1 with it. 2^22 rounds, 21 million
// instructions a run.
void BM_HistoryAluLoop(benchmark::State& state) {
  Rig rig(1u << 22, state.range(0) != 0);
  int64_t instructions = 0;
  for (auto _ : state) instructions += rig.run();
  if (rig.sim->PC != kStop) state.SkipWithError("the loop did not reach its breakpoint");
  state.SetItemsProcessed(instructions);
  if (rig.history) {
    state.counters["checkpoints"] = static_cast<double>(rig.history->Checkpoints());
    state.counters["history_MB"] = static_cast<double>(rig.history->MemoryUsed()) / (1 << 20);
  }
}
BENCHMARK(BM_HistoryAluLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 2 * 10^8 rounds: 10^9 instructions run once, with the history; then
// each iteration is one Step Back from near the end (arg 0), or a jump back
// to the middle of the run (arg 1) or near its start (arg 2), where the
// checkpoints lie further apart.
void BM_HistoryStepBackAfter1e9(benchmark::State& state) {
  static std::unique_ptr<Rig> rig;
  static bool reached = false;
  if (!rig) {
    rig = std::make_unique<Rig>(200'000'000u, true);
    rig->run();
    reached = rig->sim->PC == kStop && rig->sim->InstructionCount >= 1'000'000'000;
  }
  if (!reached) {
    state.SkipWithError("the run did not reach 10^9 instructions");
    return;
  }
  TRunHistory& history = *rig->history;
  const int64_t end = history.Newest();
  history.GoTo(end);
  int64_t replayed = 0;
  for (auto _ : state) {
    if (state.range(0) == 0) {
      if (!history.StepBack()) history.GoTo(end);
      replayed += 1;
    } else {
      // Each a little earlier than the last: a restore and a replay.
      const int64_t from = state.range(0) == 1 ? end / 2 : end / 100;
      history.GoTo(from - replayed * 1000);
      ++replayed;
    }
  }
  state.counters["instructions"] = static_cast<double>(rig->sim->InstructionCount);
  state.counters["checkpoints"] = static_cast<double>(history.Checkpoints());
  state.counters["history_MB"] = static_cast<double>(history.MemoryUsed()) / (1 << 20);
}
BENCHMARK(BM_HistoryStepBackAfter1e9)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
