// Instructions per second of the simulator's run loop: with no events
// attached on a tight ALU/branch loop and on a CALL/RET-heavy loop, and on a
// loop that writes a port every round to a handler that only counts.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "processor/InstructionSet.h"
#include "simulator/Debugger.h"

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
    return base | f().sX.place(x) | f().constant.place(kk);
  }
  uint32_t flow(int slot, int condition, int address) const {
    return baseOpcode(v, slot) | f().condition.place(condition) | f().address.place(address);
  }
  uint32_t ret() const { return baseOpcode(v, slRet); }
  uint32_t out(int x, int port) const {
    return baseOpcode(v, slOut) | f().sX.place(x) | f().constant.place(port);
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

// The counter starts at $FC0000 here: 2^18 rounds.
Program portOutputLoop(TPicoBlazeVariant v) {
  Encoder e{v};
  return {{e.aluConst(slLoad, 2, 0xFC), e.aluConst(slAdd, 0, 1), e.aluConst(slAddC, 1, 0),
           e.aluConst(slAddC, 2, 0), e.out(0, kPort), e.flow(slJump, kNC, 1), e.flow(slJump, 0, 6)},
          6};
}

void runProgram(benchmark::State& state, const Program& program, TPicoBlazeVariant v, bool port = false) {
  auto debugger = CreateDebugger(v);
  int64_t writes = 0;
  if (port) {
    TMemMapItem item;
    item.Kind = mkOutput;
    debugger->SetMapItem(kPort, item);
    debugger->OnWrite = [&writes](int, int, TMapKind) { ++writes; };
  }
  for (int a = 0; a < static_cast<int>(program.words.size()); ++a)
    debugger->SetROM(a, TROMEntry{1, 0, a + 1, static_cast<int32_t>(program.words[a])});
  debugger->ToggleBreakpoint(program.stop + 1);
  debugger->Start();
  int64_t instructions = 0;
  for (auto _ : state) {
    debugger->ResetProgram();
    debugger->Run();
    instructions += debugger->InstructionCount;
  }
  if (debugger->State != dsPaused || debugger->PC != program.stop)
    state.SkipWithError("the loop did not stop at its breakpoint");
  if (port && writes == 0) state.SkipWithError("the loop wrote nothing");
  state.SetItemsProcessed(instructions);
  state.SetLabel(std::string(variantInfo(v).memberName));
}

void BM_RunLoopAluBranch(benchmark::State& state) {
  auto v = static_cast<TPicoBlazeVariant>(state.range(0));
  runProgram(state, aluBranchLoop(v), v);
}

void BM_RunLoopCallReturn(benchmark::State& state) {
  auto v = static_cast<TPicoBlazeVariant>(state.range(0));
  runProgram(state, callReturnLoop(v), v);
}

void BM_RunLoopPortOutput(benchmark::State& state) {
  auto v = static_cast<TPicoBlazeVariant>(state.range(0));
  runProgram(state, portOutputLoop(v), v, true);
}

BENCHMARK(BM_RunLoopAluBranch)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLoopCallReturn)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLoopPortOutput)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

}  // namespace
