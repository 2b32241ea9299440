// Peak memory of a run whose output port logs every write to a file: the
// log goes to its file as the run goes, so the peak must not grow with the
// number of lines. Each run takes place in a child process, whose own peak
// resident size the counters report: `peak_MiB` is the child's peak,
// `growth_MiB` what the run added to the size the child started with.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "ChildPeak.h"
#include "processor/InstructionSet.h"
#include "simulator/Debugger.h"
#include "devices/DataRouting.h"
#include "devices/MemoryModel.h"
#include "devices/PortBank.h"

namespace {

using namespace tarvik;

constexpr int kPort = 0x10;

uint32_t aluConst(int slot, int x, int kk) {
  const FieldLayout& f = fieldLayout(TPicoBlazeVariant::pbt3);
  return baseOpcode(TPicoBlazeVariant::pbt3, slot) | f.sX.place(x) | f.constant.place(kk);
}

uint32_t flow(int slot, int condition, int address) {
  const FieldLayout& f = fieldLayout(TPicoBlazeVariant::pbt3);
  return baseOpcode(TPicoBlazeVariant::pbt3, slot) | f.condition.place(condition) | f.address.place(address);
}

// Writes `lines` values to a DSOUT port with a log file: a 32-bit counter in
// s0..s3 starts at 2^32 - lines and the loop ends at its carry. Returns the
// lines in the log, or -1.
int64_t runLoggingProgram(int64_t lines, const std::string& logPath) {
  auto d = CreateDebugger(TPicoBlazeVariant::pbt3);
  const uint32_t start = static_cast<uint32_t>(-lines);
  constexpr int kNC = 7;
  const uint32_t words[] = {
      aluConst(slLoad, 0, static_cast<int>(start & 0xFF)),
      aluConst(slLoad, 1, static_cast<int>((start >> 8) & 0xFF)),
      aluConst(slLoad, 2, static_cast<int>((start >> 16) & 0xFF)),
      aluConst(slLoad, 3, static_cast<int>(start >> 24)),
      baseOpcode(TPicoBlazeVariant::pbt3, slOut) | fieldLayout(TPicoBlazeVariant::pbt3).constant.place(kPort),
      aluConst(slAdd, 0, 1),
      aluConst(slAddC, 1, 0),
      aluConst(slAddC, 2, 0),
      aluConst(slAddC, 3, 0),
      flow(slJump, kNC, 4),
      flow(slJump, 0, 10),
  };
  for (int a = 0; a < static_cast<int>(std::size(words)); ++a)
    d->SetROM(a, TROMEntry{1, 0, a + 1, static_cast<int32_t>(words[a])});
  TMemMapItem item;
  item.Kind = mkOutput;
  item.OutFile = logPath;
  d->SetMapItem(kPort, item);
  PortBank ports;
  MemoryBank memory;
  ports.BuildPanels(d->Map);
  memory.BuildPanels(d->Map, false, d->Store);
  attachBanks(*d, ports, memory);
  ports.ResetPorts();
  d->ToggleBreakpoint(11);
  d->Start();
  d->Run();
  const bool stopped = d->State == dsPaused && d->PC == 10;
  const int64_t logged = static_cast<int64_t>(ports.output(kPort)->pendingLines());
  if (!ports.FlushLogs() || !stopped) return -1;
  return logged;
}

void BM_OutputLogPeakMemory(benchmark::State& state) {
  const int64_t lines = state.range(0);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("tarvik_bench_log_" + std::to_string(::getpid()) + ".txt")).string();
  bench::ChildPeak report;
  for (auto _ : state) {
    report = bench::inChild([&] { return runLoggingProgram(lines, path); });
    if (report.result != lines) {
      state.SkipWithError("the run did not log every value");
      break;
    }
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  std::filesystem::remove(path, ec);
  if (size != static_cast<uintmax_t>(lines) * 5) state.SkipWithError("the log file is not 5 bytes a line");
  state.counters["peak_MiB"] = static_cast<double>(report.peakKiB) / 1024.0;
  state.counters["growth_MiB"] = static_cast<double>(report.peakKiB - report.startKiB) / 1024.0;
  state.SetItemsProcessed(lines * static_cast<int64_t>(state.iterations()));
}

BENCHMARK(BM_OutputLogPeakMemory)
    ->Arg(1'000'000)
    ->Arg(100'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
