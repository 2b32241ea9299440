// Instructions per second of a run inside the IDE (events attached, status,
// memory and I/O panels shown, offscreen) against the same program in the
// headless run loop with the port and memory banks attached, in one run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "assembler/Assembly.h"
#include "assembler/SynPicoBlaze.h"
#include "settings/MemorySettingsStore.h"
#include "settings/SettingsModel.h"
#include "shell/qt/CommandsDataModule.h"
#include "shell/qt/Editor.h"
#include "shell/qt/MainForm.h"
#include "simulator/Debugger.h"
#include "devices/DataRouting.h"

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

constexpr auto kSlice = std::chrono::milliseconds(250);

std::string sourceFile()
{
    auto path = std::filesystem::temp_directory_path() / "tarvik_ide_bench.psm";
    std::ofstream(path) << kSource;
    return path.string();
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
    }
    state.SetItemsProcessed(total);
    c.actSimulate->trigger();
}
BENCHMARK(IdeRun)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

void HeadlessRun(benchmark::State& state)
{
    TSynPicoBlaze assembler;
    auto simulator = CreateDebugger(TPicoBlazeVariant::pbt3);
    std::vector<std::string> listing, lines;
    std::istringstream in(kSource);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    MemorySettingsStore settings;
    AssembleOptions options;
    options.writeOutputs = false;
    options.runExec = false;
    if (!Assemble(assembler, lines, listing, *simulator, {}, settings, options)) {
        state.SkipWithError("the source did not assemble");
        return;
    }
    PortBank ports;
    MemoryBank memory;
    ports.BuildPanels(simulator->Map);
    memory.BuildPanels(simulator->Map, simulator->ScratchPadUsed(), simulator->Store);
    attachBanks(*simulator, ports, memory);
    simulator->Start();
    Clock::time_point deadline;
    simulator->OnIdle = [&](TDebugger& s) {
        if (Clock::now() >= deadline)
            s.Pause();
    };
    int64_t total = 0;
    for (auto _ : state) {
        int64_t before = simulator->InstructionCount;
        auto start = Clock::now();
        deadline = start + kSlice;
        simulator->Run();
        auto took = std::chrono::duration<double>(Clock::now() - start).count();
        total += int64_t(simulator->InstructionCount) - before;
        state.SetIterationTime(took);
        simulator->ResetProgram();
    }
    state.SetItemsProcessed(total);
}
BENCHMARK(HeadlessRun)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
