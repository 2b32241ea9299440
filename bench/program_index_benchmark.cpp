// The program index of a 10,000-line source: the whole run, and the longest
// slice the editor lets it take between two events.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "bench/ProgramSource.h"
#include "shell/ProgramIndex.h"

namespace {

using namespace tarvik;

void BM_ProgramIndexTenThousandLines(benchmark::State& state) {
  const std::vector<std::string> source = bench::tenThousandLineProgram(int(state.range(0)));
  ProgramIndexer indexer;
  int problems = 0;
  for (auto _ : state) {
    const ProgramIndex index = indexer.build(source, TPicoBlazeVariant::pbt3);
    problems = index.problemCount();
    benchmark::DoNotOptimize(index.definitions.data());
  }
  // Each faulty line fails in both phases, with two different words.
  const int expected = 2 * int(std::count_if(source.begin(), source.end(),
                                             [](const std::string& l) { return l.starts_with("  oops"); }));
  if (problems != expected) state.SkipWithError(("problems: " + std::to_string(problems)).c_str());
  state.counters["problems"] = problems;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_ProgramIndexTenThousandLines)->Arg(0)->Arg(30)->Unit(benchmark::kMillisecond);

// Slices as the editor runs them (2500 lines): the worst is what a keystroke
// may wait at most.
void BM_ProgramIndexSlices(benchmark::State& state) {
  const std::vector<std::string> source = bench::tenThousandLineProgram(30);
  ProgramIndexer indexer;
  double worst = 0;
  int slices = 0;
  for (auto _ : state) {
    indexer.start(source, TPicoBlazeVariant::pbt3);
    bool done = false;
    slices = 0;
    while (!done) {
      const auto begin = std::chrono::steady_clock::now();
      done = indexer.step(int(state.range(0)));
      worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
      ++slices;
    }
    benchmark::DoNotOptimize(indexer.take().diagnostics.data());
  }
  state.counters["slices"] = slices;
  state.counters["worst_slice_ms"] = worst;
}
BENCHMARK(BM_ProgramIndexSlices)->Arg(2500)->Unit(benchmark::kMillisecond);

}  // namespace
