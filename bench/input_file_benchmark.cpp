// Peak memory of an input port that reads a long input file: the values are
// kept a byte a line, so the peak is a little more than the number of lines
// in bytes, whatever the length of the lines. Each reading takes place in a
// child process, whose peak resident size the counters report (see
// BM_OutputLogPeakMemory).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "ChildPeak.h"
#include "devices/PortModel.h"

namespace {

using namespace tarvik;

// Lines of "$HH" and decimal values, 4.5 bytes a line on average.
bool writeInputFile(const std::string& path, int64_t lines) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::string chunk;
  bool ok = true;
  for (int64_t i = 0; i < lines && ok; ++i) {
    chunk += (i % 2 ? "$" + std::to_string(i % 100) : std::to_string(i & 0xFF)) + "\n";
    if (chunk.size() > (1 << 16) || i + 1 == lines) {
      ok = std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
      chunk.clear();
    }
  }
  return std::fclose(file) == 0 && ok;
}

void BM_InputFilePeakMemory(benchmark::State& state) {
  const int64_t lines = state.range(0);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("tarvik_bench_input_" + std::to_string(::getpid()) + ".txt")).string();
  if (!writeInputFile(path, lines)) {
    state.SkipWithError("cannot write the input file");
    return;
  }
  bench::ChildPeak report;
  for (auto _ : state) {
    report = bench::inChild([&]() -> int64_t {
      InputPort port;
      port.SetInputFile(path);
      if (!port.ReloadInputFile()) return -1;
      // Every value handed out, the last one repeating.
      int64_t sum = 0;
      for (int64_t i = 0; i <= lines; ++i) sum += port.NextValue() & 0xFF;
      return sum > 0 ? static_cast<int64_t>(port.remainingLines()) + lines : -1;
    });
    if (report.result != lines) {
      state.SkipWithError("the port did not read every line");
      break;
    }
  }
  std::error_code ec;
  state.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(path, ec)) / (1 << 20);
  std::filesystem::remove(path, ec);
  state.counters["peak_MiB"] = static_cast<double>(report.peakKiB) / 1024.0;
  state.counters["growth_MiB"] = static_cast<double>(report.peakKiB - report.startKiB) / 1024.0;
  state.SetItemsProcessed(lines * static_cast<int64_t>(state.iterations()));
}

BENCHMARK(BM_InputFilePeakMemory)
    ->Arg(10'000'000)
    ->Arg(100'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
