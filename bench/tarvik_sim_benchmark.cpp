// tarvik-sim as a process, as build scripts run it: steps per second of a
// loop of each kind against the ALU loop, each loop run between two runs of
// the ALU loop (`vs_alu` is the loop's rate over their mean), the ALU loop
// counting its runs for --coverage and --profile the same way, and the peak
// memory of --json on a long OUT loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "ProcessRun.h"

namespace {

namespace fs = std::filesystem;
using tarvik::bench::ProcessRun;
using tarvik::bench::runProcess;

constexpr uint64_t kSteps = 200'000'000;

struct Loop {
  const char* name;
  const char* variant;
  const char* source;
  // The source reads in.txt: 0 no file, 1 a line per round of five steps,
  // 2 a million lines (the run goes on after the last one).
  int inputFile;
};

const Loop kAlu{"alu", "3",
                "loop:   ADD s0, 1\n"
                "        ADDC s1, 0\n"
                "        ADDC s2, 0\n"
                "        JUMP loop\n",
                0};

const Loop kLoops[] = {
    {"call/ret", "3",
     "loop:   CALL addone\n"
     "        JUMP loop\n"
     "addone: ADD s0, 1\n"
     "        RET\n",
     0},
    {"in from a file", "3",
     "sw      DSIN $01, \"in.txt\"\n"
     "loop:   ADD s0, 1\n"
     "        ADDC s1, 0\n"
     "        ADDC s2, 0\n"
     "        IN s3, sw\n"
     "        JUMP loop\n",
     1},
    {"in from a short file", "3",
     "sw      DSIN $01, \"in.txt\"\n"
     "loop:   ADD s0, 1\n"
     "        ADDC s1, 0\n"
     "        ADDC s2, 0\n"
     "        IN s3, sw\n"
     "        JUMP loop\n",
     2},
    {"in from switches", "3",
     "sw      DSIN $01\n"
     "loop:   ADD s0, 1\n"
     "        IN s3, sw\n"
     "        JUMP loop\n",
     0},
    {"out with a log", "3",
     "leds    DSOUT $01, \"out.log\"\n"
     "loop:   ADD s0, 1\n"
     "        OUT s0, leds\n"
     "        JUMP loop\n",
     0},
    {"store/fetch", "3",
     "loop:   ADD s0, 1\n"
     "        STORE s0, $05\n"
     "        FETCH s1, $05\n"
     "        JUMP loop\n",
     0},
    {"regbank", "6",
     "loop:   REGBANK B\n"
     "        ADD s0, 1\n"
     "        REGBANK A\n"
     "        JUMP loop\n",
     0},
};

class Folder {
 public:
  Folder() : path_(fs::temp_directory_path() / ("tarvik_bench_sim_" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string write(const std::string& name, const std::string& text) const {
    const std::string file = (path_ / name).string();
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
    return file;
  }
  std::string path() const { return path_.string(); }

 private:
  fs::path path_;
};

ProcessRun runLoop(const Folder& folder, const Loop& loop, const std::vector<std::string>& extra = {},
                   uint64_t steps = kSteps, int cpu = -1) {
  folder.write("loop.psm", loop.source);
  std::vector<std::string> args = {TARVIK_SIM_EXE, "--quiet", "--variant", loop.variant, "--max-steps",
                                   std::to_string(steps)};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back("loop.psm");
  return runProcess(args, folder.path(), cpu);
}

// range(0) is the loop, range(1) 1 to pin every run to one processor.
void BM_TarvikSimLoop(benchmark::State& state) {
  const Loop& loop = kLoops[state.range(0)];
  const int cpu = state.range(1) ? tarvik::bench::lastAllowedCpu() : -1;
  if (state.range(1) && cpu < 0) {
    state.SkipWithError("no processor to pin to");
    return;
  }
  Folder folder;
  if (loop.inputFile) {
    std::string text;
    const uint64_t lines = loop.inputFile == 1 ? kSteps / 5 + 1 : 1'000'000;
    for (uint64_t i = 0; i < lines; ++i) text += (i % 2 ? "$" + std::to_string(i % 10) : std::to_string(i & 0xFF)) + "\n";
    folder.write("in.txt", text);
  }
  double loopSeconds = 0, aluSeconds = 0;
  for (auto _ : state) {
    const ProcessRun before = runLoop(folder, kAlu, {}, kSteps, cpu);
    const ProcessRun run = runLoop(folder, loop, {}, kSteps, cpu);
    const ProcessRun after = runLoop(folder, kAlu, {}, kSteps, cpu);
    if (before.status != 0 || run.status != 0 || after.status != 0) {
      state.SkipWithError("tarvik-sim failed");
      return;
    }
    loopSeconds += run.seconds;
    aluSeconds += (before.seconds + after.seconds) / 2;
    state.SetIterationTime(run.seconds);
  }
  const double n = static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(kSteps) * state.iterations());
  state.counters["alu_M_per_s"] = static_cast<double>(kSteps) / (aluSeconds / n) / 1e6;
  state.counters["vs_alu"] = aluSeconds / loopSeconds;
  state.SetLabel(std::string(loop.name) + (cpu >= 0 ? ", one core" : ""));
}

// The ALU loop counting runs: arg 0 with --coverage FILE (the lcov file
// written at the end), 1 with --profile; each run between two plain runs
// of the same loop, `vs_alu` the counting run's rate over their mean.
void BM_TarvikSimCounting(benchmark::State& state) {
  Folder folder;
  const std::vector<std::string> counting =
      state.range(0) == 0 ? std::vector<std::string>{"--coverage", "out.info"} : std::vector<std::string>{"--profile"};
  double loopSeconds = 0, aluSeconds = 0;
  for (auto _ : state) {
    const ProcessRun before = runLoop(folder, kAlu);
    const ProcessRun run = runLoop(folder, kAlu, counting);
    const ProcessRun after = runLoop(folder, kAlu);
    if (before.status != 0 || run.status != 0 || after.status != 0 ||
        (state.range(0) == 0 && !fs::exists(fs::path(folder.path()) / "out.info"))) {
      state.SkipWithError("tarvik-sim failed");
      return;
    }
    loopSeconds += run.seconds;
    aluSeconds += (before.seconds + after.seconds) / 2;
    state.SetIterationTime(run.seconds);
  }
  const double n = static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(kSteps) * state.iterations());
  state.counters["alu_M_per_s"] = static_cast<double>(kSteps) / (aluSeconds / n) / 1e6;
  state.counters["vs_alu"] = aluSeconds / loopSeconds;
  state.SetLabel(state.range(0) == 0 ? "--coverage" : "--profile");
}

// --json keeps every write of an OUT loop for "outputs": the peak stays a
// few MiB however long the run.
void BM_TarvikSimJsonPeakMemory(benchmark::State& state) {
  const uint64_t steps = static_cast<uint64_t>(state.range(0));
  Folder folder;
  const Loop out{"out", "3",
                 "leds    DSOUT $01\n"
                 "loop:   ADD s0, 1\n"
                 "        OUT s0, leds\n"
                 "        JUMP loop\n",
                 0};
  ProcessRun run;
  for (auto _ : state) {
    run = runLoop(folder, out, {"--json"}, steps);
    if (run.status != 0) {
      state.SkipWithError("tarvik-sim failed");
      return;
    }
    state.SetIterationTime(run.seconds);
  }
  state.counters["peak_MiB"] = static_cast<double>(run.peakKiB) / 1024.0;
  state.counters["json_MiB"] = static_cast<double>(run.outBytes) / (1 << 20);
  state.SetItemsProcessed(static_cast<int64_t>(steps) * state.iterations());
}

BENCHMARK(BM_TarvikSimLoop)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(std::size(kLoops)) - 1, 1), {0, 1}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TarvikSimCounting)->DenseRange(0, 1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TarvikSimJsonPeakMemory)->Arg(100'000'000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
