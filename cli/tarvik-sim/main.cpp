// tarvik-sim: assembles one PicoBlaze source and runs it without a window,
// with the ports, memory and block RAMs its map declares; reports port writes,
// an optional trace and the final state, for firmware tests in build scripts.
#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cctype>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <signal.h>

#include "Options.h"
#include "Output.h"
#include "Report.h"
#include "Runner.h"
#include "TerminalIo.h"
#include "assembler/Assembly.h"
#include "assembler/Evaluator.h"
#include "assembler/SynPicoBlaze.h"
#include "base/TextFile.h"
#include "cli/common/Diagnostics.h"
#include "settings/MemorySettingsStore.h"
#include "settings/qt/QtSettingsStore.h"
#include "simulator/Debugger.h"
#include "devices/MemoryModel.h"
#include "devices/OpenPorts.h"
#include "devices/OutputFormat.h"
#include "devices/PortBank.h"
#include "devices/Terminal.h"

namespace tarvik::sim {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitAssembly = 1;
constexpr int kExitUsageOrFile = 2;
constexpr int kExitStepFailed = 3;
constexpr int kExitNotSeen = 4;

void message(const std::string& text) {
  std::fprintf(stderr, "tarvik-sim: %s\n", text.c_str());
  std::fflush(stderr);
}

std::string portText(int port) {
  if (isConstantPort(port)) return portName(port);
  char text[8];
  std::snprintf(text, sizeof text, "$%02X", static_cast<unsigned>(port));
  return text;
}

// The ports of the command line join the map as their directives would,
// where the source declared nothing; then --open-ports fills every port
// still free (or the side still free of a port with one side) with an input
// reading 0 beside an output.
void addCommandLinePorts(TPicoBlazeDebugger& simulator, const Options& options) {
  std::array<bool, kMapSize> declared{};
  TMemMapItem item;
  for (int a = 0; a < kMapSize; ++a) {
    simulator.GetMapItem(a, item);
    declared[static_cast<size_t>(a)] = item.Kind != mkNone;
  }
  for (const PortOption& p : options.ports) {
    if (declared[static_cast<size_t>(p.port)]) {
      message("port " + portText(p.port) + " is declared by the source; '" + p.spelling + "' is not used");
      continue;
    }
    simulator.GetMapItem(p.port, item);
    switch (p.kind) {
      case PortOption::input:
        item.Kind = item.Kind == mkOutput ? mkInAndOut : mkInput;
        item.InFile = p.file == "-" ? p.file : expandFileName(p.file);
        break;
      case PortOption::output:
        item.Kind = item.Kind == mkInput ? mkInAndOut : mkOutput;
        if (!p.file.empty()) item.OutFile = p.file == "-" ? p.file : expandFileName(p.file);
        if (!p.format.empty()) item.OutFormat = p.format;
        break;
      case PortOption::inOut:
        item.Kind = mkInOut;
        break;
    }
    item.Visible = 1;
    simulator.SetMapItem(p.port, item);
  }
  // A port shown as text is an output at least.
  for (int a : options.textPorts) {
    simulator.GetMapItem(a, item);
    if (item.Kind != mkNone) continue;
    item.Kind = mkOutput;
    item.Visible = 1;
    simulator.SetMapItem(a, item);
  }
  if (options.openPorts) openPorts(simulator.Map, simulator.Variant() == TPicoBlazeVariant::pbt6);
}

// A constant port named by an option on a variant without OUTK: the
// option, or "".
std::string constantPortWithoutOutk(const Options& options) {
  if (options.variant == TPicoBlazeVariant::pbt6) return {};
  for (const PortOption& p : options.ports)
    if (isConstantPort(p.port)) return p.spelling;
  for (int a : options.textPorts)
    if (isConstantPort(a)) return "--text " + portName(a);
  return {};
}

// --terminal where the source declares none: its ports join the map when
// they are free. The source's own terminal wins over another one. The
// reason when the option cannot be used, or "".
std::string addCommandLineTerminal(TPicoBlazeDebugger& simulator, const Options& options) {
  if (!options.terminalGiven) return {};
  const TerminalConfig wanted{options.terminal[0], options.terminal[1], options.terminal[2], options.terminal[3],
                              options.terminal[4]};
  if (TerminalConfig declared; terminalOfMap(simulator.Map, declared)) {
    if (declared.rx != wanted.rx || declared.tx != wanted.tx || declared.status != wanted.status ||
        declared.rxReadyBit != wanted.rxReadyBit || declared.txFullBit != wanted.txFullBit)
      message("the source declares a terminal; '" + options.terminalSpelling + "' is not used");
    return {};
  }
  for (int a : {wanted.rx, wanted.tx, wanted.status}) {
    if (simulator.Map[static_cast<size_t>(a)].Kind != mkNone)
      return "port " + portText(a) + " is declared by the source; '" + options.terminalSpelling + "' cannot use it";
  }
  TMemMap map = simulator.Map;
  addTerminalToMap(map, wanted);
  for (int a : {wanted.rx, wanted.tx, wanted.status}) simulator.SetMapItem(a, map[static_cast<size_t>(a)]);
  return {};
}

// A log that would replace the source or an input file, or standard input
// read twice: the reason, or "".
std::string conflictingFiles(const TPicoBlazeDebugger& simulator, const std::string& source) {
  std::vector<std::string> inputs{source};
  // A terminal reads standard input.
  if (TerminalConfig config; terminalOfMap(simulator.Map, config)) inputs.push_back("-");
  std::vector<std::string> outputs;
  TMemMapItem item;
  for (int a = 0; a < kMapSize; ++a) {
    simulator.GetMapItem(a, item);
    if (!item.InFile.empty()) inputs.push_back(item.InFile);
    if (!item.OutFile.empty() && item.Kind != mkNone && item.Kind != mkInput) outputs.push_back(item.OutFile);
  }
  if (std::count(inputs.begin(), inputs.end(), std::string("-")) > 1) return "standard input ('-') can be read only once";
  for (const std::string& out : outputs)
    for (const std::string& in : inputs)
      if (sameFile(out, in)) return "the log \"" + out + "\" is the input file \"" + in + "\"; it is not replaced";
  return {};
}

// The signal that asked the run to end (SIGINT, SIGTERM, SIGHUP), or 0.
volatile std::sig_atomic_t stopSignal = 0;

void noteSignal(int signal) { stopSignal = signal; }

// A second signal of the kind ends the process at once.
void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = noteSignal;
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool isReportLine(const std::string& line) {
  return line.rfind("line ", 0) == 0 || line.rfind("Include file:", 0) == 0 || line.rfind("Failure:", 0) == 0 ||
         line.find('?') != std::string::npos;
}

int run(int argc, char** argv) {
  Options options;
  if (std::string error = parseOptions(argc, argv, options); !error.empty()) {
    message(error);
    std::fprintf(stderr, "Try 'tarvik-sim --help'.\n");
    return kExitUsageOrFile;
  }
  if (options.help) {
    std::fputs(usageText().c_str(), stdout);
    return kExitOk;
  }
  if (options.version) {
    std::printf("tarvik-sim %s\n", TARVIK_VERSION);
    return kExitOk;
  }

  std::vector<std::string> source;
  std::string error;
  if (!readTextLines(options.file, source, error)) {
    message(error);
    return kExitUsageOrFile;
  }
  std::string warning;
  options.variant = cli::chooseVariant(options.variantGiven, options.variant, options.file, source, warning);
  std::fputs(warning.c_str(), stderr);
  if (options.coreGiven && options.variant != TPicoBlazeVariant::pbt6) {
    message("the core options need --variant 6");
    std::fprintf(stderr, "Try 'tarvik-sim --help'.\n");
    return kExitUsageOrFile;
  }
  if (std::string option = constantPortWithoutOutk(options); !option.empty()) {
    message("'" + option + "': the constant ports k0-k15 are Picoblaze 6's (--variant 6)");
    std::fprintf(stderr, "Try 'tarvik-sim --help'.\n");
    return kExitUsageOrFile;
  }

  // Everything the tool reports besides its results goes to stderr; stdout
  // carries OUT lines, the trace and the final state (or only the JSON).
  // During the run, OUT and trace lines wait in a buffer; it is written out
  // before each message so that both keep the order in which they happened.
  LineSink* runLines = nullptr;
  auto flushRunLines = [&runLines] {
    if (runLines) runLines->flush();
  };
  bool fileFailure = false;
  const LogFn log = [&](const std::string& line) {
    flushRunLines();
    if (line.rfind("Failure:", 0) == 0) {
      fileFailure = true;
      std::fputs(cli::fileFailure(options.file, line).c_str(), stderr);
      return;
    }
    if (options.quiet && !isReportLine(line)) return;
    std::fprintf(stderr, "%s\n", line.c_str());
  };

  std::unique_ptr<HeadlessSimulator> headless = createHeadlessSimulator(options.variant);
  TPicoBlazeDebugger* simulator = &headless->simulator();
  if (auto* core = dynamic_cast<TPicoBlaze6Debugger*>(simulator)) core->DefaultOptions = options.core;
  std::unique_ptr<SettingsStore> settings;
  if (options.writeOutputs) {
    settings = QtSettingsStore::openUserStore();  // SVF reads the JTAG chain from here
  } else {
    settings = std::make_unique<MemorySettingsStore>();
  }
  TSynPicoBlaze assembler;
  assembler.SetSearchFolders(cli::sourceFolderOf(options.file), options.includeFolders);
  AssembleOptions assembleOptions;
  assembleOptions.writeOutputs = options.writeOutputs;
  if (options.file != "-") assembleOptions.sourceFile = options.file;
  assembleOptions.runExec = false;
  assembleOptions.svfHeader.productVersion = TARVIK_VERSION;
  // Line errors in the form that editors and build tools link to the file.
  cli::LineErrors lineErrors(options.file);
  assembleOptions.onLineError = [&lineErrors](const LineError& error) { lineErrors.add(error); };
  // The labels, for --profile and --time-between, while the symbols stand.
  std::vector<CodeLabel> labels;
  assembleOptions.onSymbols = [&labels](const SymbolTable& symbols) {
    for (const SymbolTable::Entry& e : symbols.entries())
      if (UnpackKind(e.Word) == skLabel) labels.push_back({e.Name, static_cast<int>(e.Word & 0x3FFFF)});
  };
  std::vector<std::string> listing;
  const bool assembled = Assemble(assembler, source, listing, *simulator, log, *settings, assembleOptions);
  std::fputs(lineErrors.text().c_str(), stderr);
  if (fileFailure) return kExitUsageOrFile;
  if (!assembled) {
    // A tool that reads the JSON learns why there is no state.
    if (options.json) {
      std::string out = "{\"stop\":\"assembly\",\"errors\":[";
      bool first = true;
      for (const cli::LineErrors::Entry& e : lineErrors.entries()) {
        out += first ? "{\"file\":" : ",{\"file\":";
        out += jsonString(e.fileName) + ",\"line\":" + std::to_string(e.line) + ",\"error\":" + jsonString(e.what) +
               ",\"source\":" + jsonString(e.sourceLine) + "}";
        first = false;
      }
      out += "]}\n";
      std::fputs(out.c_str(), stdout);
      std::fflush(stdout);
      cli::noteStdoutWrite();
    }
    return kExitAssembly;
  }
  // A ROMSIZE line may have made the memory smaller than the options knew.
  for (int a : options.breakpoints) {
    if (a < simulator->ROMSize()) continue;
    char range[16];
    std::snprintf(range, sizeof range, "$%X", static_cast<unsigned>(simulator->ROMSize() - 1));
    message("breakpoint address " + std::to_string(a) + " lies outside the program memory (0-" + range + ")");
    std::fprintf(stderr, "Try 'tarvik-sim --help'.\n");
    return kExitUsageOrFile;
  }
  if (std::string refused = addCommandLineTerminal(*simulator, options); !refused.empty()) {
    message(refused);
    return kExitUsageOrFile;
  }
  addCommandLinePorts(*simulator, options);
  if (std::string conflict = conflictingFiles(*simulator, options.file); !conflict.empty()) {
    message(conflict);
    return kExitUsageOrFile;
  }

  // A log that cannot be written stops the run; its failure is in the log.
  bool logFailed = false;
  bool badInputLine = false;
  PortReports reports{[&](const std::string& text) {
                        flushRunLines();
                        message(text);
                      },
                      log,
                      [&] {
                        logFailed = true;
                        simulator->Pause();
                      },
                      // An input line that is no value is a fault of its file,
                      // named as a line error; the run goes on without it.
                      [&](const std::string& file, size_t line, const std::string& text) {
                        flushRunLines();
                        badInputLine = true;
                        std::fputs(cli::lineError(cli::displayPath(file), static_cast<int>(line),
                                                  "'" + text + "' is not an integer")
                                       .c_str(),
                                   stderr);
                      }};
  PortBank ports(reports);
  MemoryBank memory;
  ports.BuildPanels(simulator->Map);
  memory.BuildPanels(simulator->Map, simulator->ScratchPadUsed(), simulator->Store, MemoryBank::kDefaultPanelsPerRow,
                     simulator->ScratchPadCells());

  std::unique_ptr<TerminalIo> terminal;
  bool expectedSeen = false;
  if (TerminalDevice* device = ports.terminal()) {
    terminal = std::make_unique<TerminalIo>(*device, 0, options.expects);
    device->SetPace(options.terminalPace, &simulator->InstructionCount);
    terminal->print = [&runLines](char c) {
      if (runLines) runLines->text(c);
    };
    terminal->beforeWait = flushRunLines;
    terminal->giveUp = [] { return stopSignal != 0; };
    terminal->onAllSeen = [&] {
      expectedSeen = true;
      simulator->Pause();
    };
  } else if (!options.expects.empty()) {
    message("option '--expect' needs a terminal (DSTERM in the source, or --terminal)");
    std::fprintf(stderr, "Try 'tarvik-sim --help'.\n");
    return kExitUsageOrFile;
  }

  // A format that cannot be applied would drop every value of its log.
  bool badFormat = false;
  for (int a = 0; a < kMapSize; ++a) {
    for (OutputPort* p : {ports.output(a), ports.inOut(a)}) {
      if (p && p->hasLog() && !isValidOutputFormat(p->format())) {
        message(badFormatMessage(p->format(), a));
        badFormat = true;
      }
    }
  }
  if (badFormat) return kExitUsageOrFile;

  // As the simulation starts: logs begin empty, input files are read.
  if (!ports.ResetPorts()) {
    ports.FreePanels();
    return kExitUsageOrFile;
  }
  // An I/O fault is logged with the program counter, then the processor
  // is reset: the state the report shows is the one of the log line.
  struct FaultState {
    int32_t pc, sp;
    std::array<int32_t, 32> stack;
    std::array<int32_t, kMaxRegisters> registers;
    uint8_t flags, bank;
    int64_t instructions;
  };
  std::optional<FaultState> atFault;
  simulator->Log = [&](const std::string& line) {
    flushRunLines();
    std::fprintf(stderr, "%s\n", line.c_str());
    if (line.find("; Program Counter: $") != std::string::npos)
      atFault = FaultState{simulator->PC,        simulator->SP,    simulator->Stack,           simulator->Registers,
                           simulator->Flags,     simulator->Bank,  simulator->InstructionCount};
  };
  simulator->SetChipBehaviour(options.chip);
  // Where the program depends on what the two rule sets do differently:
  // once per place, at the source line of the instruction.
  simulator->OnWarning = [&](int address, TRunWarning warning) {
    flushRunLines();
    std::fputs(cli::lineWarning(options.file, simulator->ROM[static_cast<size_t>(address)].Line,
                                RunWarningText(warning))
                   .c_str(),
               stderr);
  };
  simulator->StopOnWarning = options.werror;
  simulator->Start();
  if (options.irqLevel) simulator->SetInterruptLevel(true);  // after the reset, which clears it
  for (int a : options.breakpoints) headless->setBreakpointAddress(a);

  // What is recorded of the run besides its output.
  if (!options.coverageFile.empty() || options.profile) simulator->Coverage = std::make_shared<TCoverage>();
  std::optional<PassageTimer> timer;
  if (!options.timeFrom.empty()) {
    auto addressOf = [&labels](const std::string& name) {
      for (const CodeLabel& l : labels)
        if (l.name.size() == name.size() &&
            std::equal(name.begin(), name.end(), l.name.begin(), [](char a, char b) {
              return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
            }))
          return l.address;
      return -1;
    };
    const int from = addressOf(options.timeFrom);
    const int to = addressOf(options.timeTo);
    for (const auto& [name, address] : {std::pair{options.timeFrom, from}, std::pair{options.timeTo, to}}) {
      if (address >= 0) continue;
      message("option '--time-between': '" + name + "' is no label of the program");
      return kExitUsageOrFile;
    }
    timer.emplace(options.timeFrom, from, options.timeTo, to);
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> vcdFile(nullptr, &std::fclose);
  std::optional<VcdWriter> vcd;
  if (!options.vcdFile.empty()) {
    const std::string path = expandFileName(options.vcdFile);
    vcdFile.reset(std::fopen(path.c_str(), "wb"));
    if (!vcdFile) {
      message("Failure: cannot write '" + options.vcdFile + "'");
      return kExitUsageOrFile;
    }
    vcd.emplace(vcdFile.get(), *simulator, static_cast<uint32_t>(std::min<uint64_t>(options.frequencyMHz, 1'000'000)),
                std::string("tarvik-sim ") + TARVIK_VERSION);
  }

  RunSettings settingsOfRun;
  settingsOfRun.maxSteps = options.maxSteps;
  settingsOfRun.irqEvery = options.irqEvery;
  settingsOfRun.trace = options.trace;
  settingsOfRun.printOutputs = !options.quiet;
  // The text block shows only their number; the JSON each of them, unless
  // only their counts are asked for.
  settingsOfRun.keepOutputs = options.json && !options.outputCounts;
  for (int a : options.textPorts) settingsOfRun.textPorts[static_cast<size_t>(a)] = true;
  settingsOfRun.mustStop = [&logFailed] { return logFailed || stopSignal != 0; };
  if (vcd) settingsOfRun.recorders.push_back(&*vcd);
  if (timer) settingsOfRun.recorders.push_back(&*timer);
  if (terminal && !options.expects.empty()) settingsOfRun.expectedSeen = [&expectedSeen] { return expectedSeen; };
  // Interrupted, the run still writes what each log holds so far.
  catchStopSignals();

  RunResult result;
  {
    LineSink lines(options.json ? stderr : stdout);
    runLines = &lines;
    result = runProgram(*headless, ports, memory, settingsOfRun, lines);
    lines.endText();
    runLines = nullptr;
  }
  if (result.stop == StopReason::failed && simulator->Status == ssIONotMapped && atFault) {
    simulator->PC = atFault->pc;
    simulator->SP = atFault->sp;
    simulator->Stack = atFault->stack;
    simulator->Registers = atFault->registers;
    simulator->Flags = atFault->flags;
    simulator->Bank = atFault->bank;
    simulator->InstructionCount = atFault->instructions;
    result.resetAfterFault = true;
  }
  // The records of the run, after its OUT lines.
  bool recordsWritten = true;
  {
    std::FILE* records = options.json ? stderr : stdout;
    if (options.profile) std::fputs(profileTable(labels, *simulator, *simulator->Coverage).c_str(), records);
    if (timer) std::fputs(timer->summary().c_str(), records);
    if (!options.coverageFile.empty()) {
      const std::string path = expandFileName(options.coverageFile);
      std::error_code error;
      const std::string source =
          options.file == "-" ? options.file : std::filesystem::absolute(expandFileName(options.file), error).string();
      if (std::string failed = writeFileAtomic(path, lcovTracefile(source, *simulator, *simulator->Coverage));
          !failed.empty()) {
        message("Failure: " + failed);
        recordsWritten = false;
      }
    }
    if (vcdFile && (std::ferror(vcdFile.get()) || std::fclose(vcdFile.release()) != 0)) {
      message("Failure: cannot write '" + options.vcdFile + "'");
      recordsWritten = false;
    }
  }
  // The end of the run writes the logs, once each; a log that took no line
  // keeps what it had.
  const bool logsWritten = ports.FreePanels();
  if (stopSignal != 0) return 128 + stopSignal;

  bool stateWritten = true;
  if (options.json) {
    // Written as the kept writes are read back: a long run's JSON is never
    // held whole.
    std::string spoolError;
    stateWritten = writeFinalStateJson(stdout, *simulator, memory, result, options.outputCounts, spoolError);
    if (!stateWritten) message(spoolError);
  } else {
    std::fputs(finalStateText(*simulator, memory, result, options.outputCounts).c_str(), stdout);
  }
  std::fflush(stdout);
  cli::noteStdoutWrite();
  if (!logsWritten || !stateWritten || badInputLine || !recordsWritten) return kExitUsageOrFile;
  if (result.stop == StopReason::failed) return kExitStepFailed;
  if (terminal && !terminal->allSeen()) {
    std::string shown;
    for (char c : terminal->missing()) shown += c == '\r' ? "\\r" : c == '\n' ? "\\n" : c == '\t' ? "\\t" : std::string(1, c);
    message("the terminal did not show \"" + shown + "\" in " + std::to_string(result.steps) + " steps");
    return kExitNotSeen;
  }
  return kExitOk;
}

}  // namespace
}  // namespace tarvik::sim

int main(int argc, char** argv) {
  int status = 2;
  try {
    status = tarvik::sim::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarvik-sim: %s\n", e.what());
  }
  // OUT lines or a final state lost on the way (a full disk behind a
  // redirect) are no success.
  if (!tarvik::cli::stdoutWasWritten("tarvik-sim") && status == 0) status = 2;
  return status;
}
