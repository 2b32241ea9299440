// Instructions per second of a run inside the IDE (events attached, status,
// memory and I/O panels shown, offscreen) against the same program in
// tarvik-sim, run as a process right after each slice of the IDE's run:
// `vs_tarvik_sim` is the IDE's rate over tarvik-sim's.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "settings/MemorySettingsStore.h"
#include "settings/SettingsModel.h"
#include "shell/qt/CommandsDataModule.h"
#include "shell/qt/Editor.h"
#include "shell/qt/MainForm.h"
#include "simulator/Debugger.h"
#include "ProcessRun.h"

namespace {

using namespace tarvik;
using Clock = std::chrono::steady_clock;

// A counter shown on the LEDs, a switch read every round, a scratch-pad
// write: every access kind the panels take part in.
const char* const kSource =
    "leds  DSOUT $80\n"
    "sw    DSIN $01\n"
    "ram   DSRAM $20\n"
    "start: LOAD s0, 0\n"
    "loop:  ADD s0, 1\n"
    "       OUT s0, leds\n"
    "       IN s1, sw\n"
    "       STORE s0, $05\n"
    "       OUT s0, $21\n"
    "       JUMP loop\n";

// Target length of one measured run, shared by both benchmarks so that their rates compare.
constexpr auto kSlice = std::chrono::milliseconds(250);

// Writes the program under a fixed name in the temp directory, replacing an earlier one. The
// temporary stream closes at the end of its statement, so the file is complete before the path is
// returned.
std::string sourceFile()
{
    auto path = std::filesystem::temp_directory_path() / "tarvik_ide_bench.psm";
    std::ofstream(path) << kSource;
    return path.string();
}

// The same program in tarvik-sim, as many steps as the IDE ran in a slice,
// so that both runs take about as long.
double tarvikSimRate(int64_t steps)
{
    auto folder = std::filesystem::temp_directory_path();
    std::ofstream(folder / "tarvik_ide_bench_sim.psm") << kSource;
    const bench::ProcessRun run = bench::runProcess(
        {TARVIK_SIM_EXE, "--quiet", "--max-steps", std::to_string(steps), "tarvik_ide_bench_sim.psm"}, folder.string());
    std::filesystem::remove(folder / "tarvik_ide_bench_sim.psm");
    return run.status == 0 ? double(steps) / run.seconds : 0;
}

void IdeRun(benchmark::State& state)
{
    MemorySettingsStore store;
    store.writeValue(kWindowKey, "LastVersion", kProductVersion.toStdString());
    store.writeValue(kOptionsKey, "Tarvik", int32_t{3});  // Picoblaze 3
    TWorkbookMainForm window(store, {QString::fromStdString(sourceFile())});
    window.resize(1100, 700);
    window.show();
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
    QApplication::processEvents();
    window.UpdateActions();
    TCommandsDataModule& c = *window.Commands();
    c.actSimulate->trigger();
    auto* document = dynamic_cast<TEditor*>(ActiveSimulation.get());
    if (!document || document->GetMode() != 1) {
        state.SkipWithError(document ? "the source did not assemble" : "no active document");
        return;
    }
    TPicoBlazeDebugger& simulator = *document->Debugger;
    int64_t total = 0;
    double ideSeconds = 0, simSeconds = 0;
    for (auto _ : state) {
        window.UpdateActions();
        int64_t before = simulator.InstructionCount;
        auto start = Clock::now();
        QTimer::singleShot(kSlice, &window, [&] { c.actPause->trigger(); });
        c.actRun->trigger();
        auto took = std::chrono::duration<double>(Clock::now() - start).count();
        int64_t done = int64_t(simulator.InstructionCount) - before;
        total += done;
        state.SetIterationTime(took);
        c.actReset->trigger();
        // tarvik-sim on the same steps right after, so that both see the
        // same machine.
        const double simRate = tarvikSimRate(done);
        if (simRate == 0) {
            state.SkipWithError("tarvik-sim failed");
            return;
        }
        ideSeconds += took;
        simSeconds += double(done) / simRate;
    }
    state.SetItemsProcessed(total);
    state.counters["vs_tarvik_sim"] = simSeconds / ideSeconds;
    c.actSimulate->trigger();
}
BENCHMARK(IdeRun)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

void TarvikSimRun(benchmark::State& state)
{
    constexpr int64_t kSteps = 200'000'000;
    for (auto _ : state) {
        const double rate = tarvikSimRate(kSteps);
        if (rate == 0) {
            state.SkipWithError("tarvik-sim failed");
            return;
        }
        state.SetIterationTime(double(kSteps) / rate);
    }
    state.SetItemsProcessed(kSteps * int64_t(state.iterations()));
}
BENCHMARK(TarvikSimRun)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform on construction. A value already set
    // wins, so the benchmark can also run on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created before the benchmarks run because IdeRun builds widgets, which need an application
    // object.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
