// The step loop of tarvik-sim, its interrupt requests and its trace lines.
#include "Runner.h"

#include <array>
#include <cstdio>

#include "devices/DataRouting.h"

namespace tarvik::sim {
namespace {

struct MemoryWrite {
  int address;
  int value;
  TMapKind kind;
};

// What the trace compares before and after a step.
struct Snapshot {
  int32_t pc;
  int32_t sp;
  uint8_t flags;
  uint8_t bank;
  std::array<int32_t, kMaxRegisters> registers;  // by number: on Picoblaze 6 bank A, then bank B

  static Snapshot of(const TPicoBlazeDebugger& d) {
    Snapshot s{d.PC, d.SP, d.Flags, d.Bank, {}};
    for (int i = 0; i < kMaxRegisters; ++i) s.registers[static_cast<size_t>(i)] = d.GetRegister(i);
    return s;
  }
};

void appendHex(std::string& out, unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "$%0*X", digits, value);
  out += buffer;
}

void appendFlag(std::string& out, const char* name, uint8_t before, uint8_t after, uint8_t bit) {
  if ((before & bit) == (after & bit)) return;
  out += ' ';
  out += name;
  out += (after & bit) ? "=1" : "=0";
}

class TraceWriter {
 public:
  explicit TraceWriter(const TPicoBlazeDebugger& d)
      : info_(variantInfo(d.Variant())), registers_(RegisterCount(d.Variant())) {}

  // Address, instruction word ("INT" for an interrupt step), then the changes.
  std::string line(const Snapshot& before, const TPicoBlazeDebugger& d, bool interruptStep, bool latchStep,
                   uint32_t word, bool hasCode, const std::vector<MemoryWrite>& writes, bool ok,
                   const std::string& failText) const {
    std::string out;
    appendHex(out, static_cast<unsigned>(before.pc), info_.addressDigits);
    out += ' ';
    if (interruptStep) {
      out += "INT";
    } else if (hasCode) {
      appendHex(out, word, info_.opcodeDigits);
    } else {
      out += '$';
      out.append(static_cast<size_t>(info_.opcodeDigits), '-');
    }
    if (latchStep) out += " latched";
    for (int i = 0; i < registers_; ++i) {
      if (before.registers[i] == d.GetRegister(i)) continue;
      out += registerLabel(d.Variant(), i);
      appendHex(out, static_cast<unsigned>(d.GetRegister(i)), 2);
    }
    if (before.bank != d.Bank) out += d.Bank ? " bank=B" : " bank=A";
    appendFlag(out, "Z", before.flags, d.Flags, kFlagZero);
    appendFlag(out, "C", before.flags, d.Flags, kFlagCarry);
    appendFlag(out, "IE", before.flags, d.Flags, kFlagInterruptEnable);
    if (before.sp != d.SP) out += " SP=" + std::to_string(d.SP);
    for (const MemoryWrite& w : writes) {
      out += w.kind == mkScratch ? " SPAD[" : " RAM[";
      appendHex(out, static_cast<unsigned>(w.address), 2);
      out += "]=";
      appendHex(out, static_cast<unsigned>(w.value), 2);
    }
    if (ok && !latchStep && d.PC != before.pc + 1) {
      out += " PC=";
      appendHex(out, static_cast<unsigned>(d.PC), info_.addressDigits);
    }
    if (!ok) {
      if (failText.empty() || failText.front() != ' ') out += ' ';
      out += failText;
    }
    return out;
  }

 private:
  const VariantInfo& info_;
  int registers_;
};

std::string outLine(const PortWrite& w) {
  std::string out = "OUT ";
  if (isConstantPort(w.port))
    out += portName(w.port);
  else
    appendHex(out, static_cast<unsigned>(w.port), 2);
  out += ' ';
  appendHex(out, static_cast<unsigned>(w.value), 2);
  return out;
}

}  // namespace

namespace {

template <class Base>
class HeadlessOf final : public Base, public HeadlessSimulator {
 public:
  TPicoBlazeDebugger& simulator() override { return *this; }
  int runBatch(int budget) override { return this->RunSteps(budget); }
  void setBreakpointAddress(int address) override {
    if (address < this->ROMSize()) this->SetBreakpointBit(address);
  }
};

void noteFailure(RunResult& result, const TPicoBlazeDebugger& d) {
  result.stop = StopReason::failed;
  result.failText = StepStatusText(d.Status);
}

}  // namespace

std::string registerLabel(TPicoBlazeVariant variant, int index) {
  char name[16];
  if (variant == TPicoBlazeVariant::pbt6)
    std::snprintf(name, sizeof name, " %c.s%X=", index < TPicoBlazeDebugger::kBankSize ? 'A' : 'B',
                  static_cast<unsigned>(index % TPicoBlazeDebugger::kBankSize));
  else
    std::snprintf(name, sizeof name, " s%0*X=", variantInfo(variant).registerSymbolDigits,
                  static_cast<unsigned>(index));
  return name;
}

std::unique_ptr<HeadlessSimulator> createHeadlessSimulator(TPicoBlazeVariant variant) {
  switch (variant) {
    case TPicoBlazeVariant::pbtI: return std::make_unique<HeadlessOf<TPicoBlazeIDebugger>>();
    case TPicoBlazeVariant::pbtII: return std::make_unique<HeadlessOf<TPicoBlazeIIDebugger>>();
    case TPicoBlazeVariant::pbt3: return std::make_unique<HeadlessOf<TPicoBlaze3Debugger>>();
    case TPicoBlazeVariant::pbtC: return std::make_unique<HeadlessOf<TPicoBlazeCDebugger>>();
    case TPicoBlazeVariant::pbt6: return std::make_unique<HeadlessOf<TPicoBlaze6Debugger>>();
    default: return nullptr;
  }
}

RunResult runProgram(HeadlessSimulator& headless, PortBank& ports, MemoryBank& memory, const RunSettings& settings,
                     LineSink& lines) {
  TPicoBlazeDebugger& d = headless.simulator();
  RunResult result;
  std::vector<MemoryWrite> memoryWrites;
  std::vector<PortWrite> stepOutputs;  // a traced step's writes, printed after its trace line
  const bool trace = settings.trace;
  const bool print = settings.printOutputs;
  const bool keep = settings.keepOutputs;
  const std::vector<StepRecorder*>& recorders = settings.recorders;
  d.OnRead = [&](int address, TMapKind kind) {
    const int value = routeRead(ports, memory, d, address, kind);
    if (kind != mkRAM && kind != mkScratch)
      for (StepRecorder* r : recorders) r->access(result.steps, address, value, kind, false);
    return value;
  };
  d.OnWrite = [&](int address, int value, TMapKind kind) {
    routeWrite(ports, memory, address, value, kind);
    if (kind != mkRAM && kind != mkScratch)
      for (StepRecorder* r : recorders) r->access(result.steps, address, value, kind, true);
    // The terminal prints what it sends itself.
    if (kind == mkInOut && ports.terminalAt(address)) return;
    if (kind == mkOutput || kind == mkInOut || kind == mkInAndOut) {
      if (keep) result.outputs.add(address, value);
      if (print) {
        if (settings.textPorts[isConstantPort(address) ? static_cast<size_t>(address) : static_cast<size_t>(address & 0xFF)]) {
          lines.text(static_cast<char>(value));
        } else if (trace) {
          stepOutputs.push_back({address, value});
        } else {
          lines.line(outLine({address, value}));
        }
      }
    } else if (trace && (kind == mkRAM || kind == mkScratch)) {
      memoryWrites.push_back({address, value, kind});
    }
  };
  // A run that only counts its port writes hands the banks to the simulator
  // as its data bus, so that an access costs no call into the events; what
  // the bus declines (an error to report) still goes to them. The port bank
  // counts the writes either way.
  if (!trace && !print && !keep && recorders.empty()) d.DataBus = std::make_shared<BankBus>(ports, memory);
  std::array<uint64_t, kMapSize> outputWritesBefore;
  for (int a = 0; a < kMapSize; ++a) outputWritesBefore[a] = ports.outputWrites(a);

  // Steps in batches up to the next interrupt request or the step limit.
  uint64_t untilIrq = settings.irqEvery;
  auto raiseRequestWhenDue = [&](uint64_t done) {
    if (settings.irqEvery == 0) return;
    untilIrq -= done;
    if (untilIrq == 0) {
      d.SetInterruptEdge(true);
      untilIrq = settings.irqEvery;
    }
  };

  // Whether the step about to run is the interrupt's slot; the chip's rules
  // take the request without a step of its own.
  const auto interruptSlot = [&] {
    return (d.InterruptEdge() || d.InterruptLevel()) && d.InterruptEnable() &&
           (d.InterruptLatched() || d.ChipBehaviour());
  };
  const auto stopAsked = [&] {
    if (settings.expectedSeen && settings.expectedSeen()) {
      result.stop = StopReason::expected;
      return true;
    }
    if (!settings.mustStop || !settings.mustStop()) return false;
    result.stop = StopReason::stopped;
    return true;
  };
  if (!trace) {
    // A question between batches is asked often enough to end the run
    // within milliseconds.
    const uint64_t largestBatch = settings.mustStop ? uint64_t{1} << 22 : uint64_t{1} << 30;
    d.SetState(dsRunning);
    while (result.steps < settings.maxSteps) {
      uint64_t budget = settings.maxSteps - result.steps;
      if (settings.irqEvery != 0 && untilIrq < budget) budget = untilIrq;
      if (budget > largestBatch) budget = largestBatch;
      bool slot = false;
      if (!recorders.empty()) {
        budget = 1;
        slot = interruptSlot();
        for (StepRecorder* r : recorders) r->beforeStep(d, result.steps);
      }
      const int done = headless.runBatch(static_cast<int>(budget));
      if (!recorders.empty() && done > 0)
        for (StepRecorder* r : recorders) r->afterStep(d, result.steps, slot && d.State != dsHalted);
      result.steps += static_cast<uint64_t>(done);
      raiseRequestWhenDue(static_cast<uint64_t>(done));
      if (stopAsked()) break;
      if (d.State == dsRunning) continue;
      if (d.State == dsHalted) {
        noteFailure(result, d);
        break;
      }
      if (d.BreakpointAt(d.PC)) {
        result.stop = StopReason::breakpoint;
        break;
      }
      d.SetState(dsRunning);  // reset by a port fault of the views: the run goes on
    }
    if (d.State == dsRunning) d.SetState(dsPaused);
  } else {
    const TraceWriter tracer(d);
    while (result.steps < settings.maxSteps) {
      const Snapshot before = Snapshot::of(d);
      const bool interruptStep = (d.InterruptEdge() || d.InterruptLevel()) && d.InterruptEnable();
      // The chip's rules take the request without a step of its own.
      const bool latchStep = interruptStep && !d.InterruptLatched() && !d.ChipBehaviour();
      bool hasCode = false;
      uint32_t word = 0;
      if (d.PC >= 0 && d.PC < kMaxRomSize) {
        hasCode = d.ROM[d.PC].HasCode;
        word = static_cast<uint32_t>(d.ROM[d.PC].Opcode);
      }
      memoryWrites.clear();
      const bool slot = interruptSlot();
      for (StepRecorder* r : recorders) r->beforeStep(d, result.steps);
      const bool ok = d.Step();
      for (StepRecorder* r : recorders) r->afterStep(d, result.steps, slot && ok);
      ++result.steps;
      if (!ok) noteFailure(result, d);
      lines.line(tracer.line(before, d, interruptStep, latchStep, word, hasCode, memoryWrites, ok, result.failText));
      for (const PortWrite& w : stepOutputs) lines.line(outLine(w));
      stepOutputs.clear();
      if (!ok || stopAsked()) break;
      if (d.BreakpointAt(d.PC)) {
        result.stop = StopReason::breakpoint;
        break;
      }
      raiseRequestWhenDue(1);
    }
  }
  for (StepRecorder* r : recorders) r->end(result.steps);
  detachBanks(d);
  for (int a = 0; a < kMapSize; ++a) {
    result.outputCounts[a] = ports.outputWrites(a) - outputWritesBefore[a];
    result.outputCount += result.outputCounts[a];
  }
  return result;
}

std::string portName(int index) {
  if (isConstantPort(index)) return "k" + std::to_string(index - kPortCount);
  std::string out;
  appendHex(out, static_cast<unsigned>(index & 0xFF), 2);
  return out;
}

std::string jsonPort(int index) {
  return isConstantPort(index) ? "\"" + portName(index) + "\"" : std::to_string(index & 0xFF);
}

}  // namespace tarvik::sim
