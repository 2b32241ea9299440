// Run control of the simulator: states and their events, stepping, the run
// loop in slices between passes of the user interface, and breakpoints by
// code address.
#include "simulator/Debugger.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace tarvik {

namespace {

using Clock = std::chrono::steady_clock;

// The loop hands control to the user interface every kRunSlice of wall-clock
// time, so that commands and panels stay alive. It does not sleep: the
// handler's pass through the user interface's events is all the pause a run
// makes, so a run in the window goes at nearly the speed of one without.
constexpr auto kRunSlice = std::chrono::milliseconds(20);

// The clock is read once per batch of steps. The batch length adapts so that
// a batch takes about a millisecond whatever the speed of the event handlers,
// which keeps the pacing within a millisecond of the 20 ms slice.
constexpr int kInitialBatch = 4096;
constexpr int kMaxBatch = 1 << 20;
constexpr auto kBatchTooShort = std::chrono::microseconds(500);
constexpr auto kBatchTooLong = std::chrono::microseconds(2000);

void fire(const TDebugger::TNotifyEvent& event, TDebugger& sender) {
  if (event) event(sender);
}

}  // namespace

TDebugger::TDebugger(int breakpointBits) : BreakpointBits(std::clamp(breakpointBits, 0, kMaxRomSize)) {}

bool TDebugger::LineExecuted(int) const { return false; }
bool TDebugger::LineHasCode(int) const { return false; }
int TDebugger::AddressOfLine(int) const { return -1; }
int TDebugger::LineOfAddress(int) const { return -1; }

void TDebugger::notifyStopped() {
  fire(OnChange, *this);
  fire(OnRunStop, *this);
}

void TDebugger::SetState(TDebuggerState state) {
  RequestedState = state;
  if (state == State) return;
  if (state == dsReset) {
    ResetProcessor();
    notifyStopped();
    RequestedState = dsReset;
  }
  // The handler learns the state being entered from RequestedState.
  fire(OnStateChange, *this);
  if (RequestedState == dsReset) RequestedState = dsPaused;
  State = RequestedState;
  if (State != dsRunning) RunToAddress = -1;
  fire(OnChange, *this);
}

void TDebugger::Start() {
  SetState(dsStarting);
  SetState(dsReset);
}

void TDebugger::ResetProgram() { SetState(dsReset); }

void TDebugger::Pause() {
  if (State == dsRunning) SetState(dsPaused);
}

void TDebugger::StepOne() {
  if (State != dsRunning) fire(OnRunStart, *this);
  // After OnRunStart, which may put what the user typed into the processor.
  if (Recorder) Recorder->BeforeRun();
  fire(OnStep, *this);
  if (!Step()) {
    SetState(dsHalted);
  } else if (State == dsRunning && MustStop()) {
    SetState(dsPaused);
  }
  if (Recorder) Recorder->AfterSteps();
  if (State != dsRunning) notifyStopped();
  if (Recorder) Recorder->AfterRun();
}

int TDebugger::RunSteps(int budget) {
  int done = 0;
  while (done < budget && State == dsRunning) {
    ++done;
    if (!Step()) {
      SetState(dsHalted);
    } else if (State == dsRunning && MustStop()) {
      SetState(dsPaused);
    }
  }
  return done;
}

// The batch of a run that is recorded: every step is told to OnStep first.
int TDebugger::runStepsTold(int budget) {
  int done = 0;
  while (done < budget && State == dsRunning && OnStep) {
    ++done;
    OnStep(*this);
    if (!Step()) {
      SetState(dsHalted);
    } else if (State == dsRunning && MustStop()) {
      SetState(dsPaused);
    }
  }
  return done;
}

void TDebugger::RunLoop() {
  SetState(dsRunning);
  Clock::time_point now = Clock::now();
  fire(OnRunStart, *this);
  if (Recorder) Recorder->BeforeRun();
  Clock::time_point deadline = now + kRunSlice;
  int batch = kInitialBatch;
  while (State == dsRunning) {
    Clock::time_point batchStart = now;
    int budget = batch;
    if (Recorder) budget = static_cast<int>(Recorder->Budget(batch));
    int done = OnStep ? runStepsTold(budget) : RunSteps(budget);
    if (Recorder) Recorder->AfterSteps();
    now = Clock::now();
    if (done == batch) {
      auto took = now - batchStart;
      if (took < kBatchTooShort && batch < kMaxBatch) batch *= 2;
      else if (took > kBatchTooLong && batch > 1) batch /= 2;
    }
    if (State != dsRunning || now < deadline) continue;
    if (Recorder) Recorder->BeforeIdle();
    fire(OnIdle, *this);
    if (Recorder) Recorder->AfterIdle();
    now = Clock::now();
    deadline = now + kRunSlice;
  }
  notifyStopped();
  RunToAddress = -1;
  if (Recorder) Recorder->AfterRun();
}

int64_t TDebugger::RunQuietly(int64_t steps, bool stopAtBreakpoints) {
  // Nothing but the accesses may see the replay.
  TNotifyEvent change = std::move(OnChange), stateChange = std::move(OnStateChange), idle = std::move(OnIdle),
               runStart = std::move(OnRunStart), runStop = std::move(OnRunStop), step = std::move(OnStep);
  TLineEvent breakpointChange = std::move(OnBreakpointChange);
  OnChange = OnStateChange = OnIdle = OnRunStart = OnRunStop = OnStep = nullptr;
  OnBreakpointChange = nullptr;
  TRunRecorder* const recorder = std::exchange(Recorder, nullptr);
  const int32_t runTo = std::exchange(RunToAddress, -1);
  const auto breakpoints = Breakpoints;
  const int32_t breakpointCount = BreakpointCount;
  if (!stopAtBreakpoints && breakpointCount > 0) {
    Breakpoints.fill(0);
    BreakpointCount = 0;
    ++BreakpointEdits;
  }
  State = RequestedState = dsRunning;
  int64_t done = 0;
  while (done < steps && State == dsRunning)
    done += RunSteps(static_cast<int>(std::min<int64_t>(steps - done, kMaxBatch)));
  if (State != dsHalted) State = dsPaused;
  RequestedState = State;
  if (!stopAtBreakpoints && breakpointCount > 0) {
    Breakpoints = breakpoints;
    BreakpointCount = breakpointCount;
    ++BreakpointEdits;
  }
  RunToAddress = runTo;
  Recorder = recorder;
  OnChange = std::move(change);
  OnStateChange = std::move(stateChange);
  OnIdle = std::move(idle);
  OnRunStart = std::move(runStart);
  OnRunStop = std::move(runStop);
  OnStep = std::move(step);
  OnBreakpointChange = std::move(breakpointChange);
  return done;
}

void TDebugger::Run() {
  StepOne();
  // A first step that failed leaves the simulator halted: only a reset may
  // leave that state, so the loop does not start.
  if (State == dsHalted) return;
  RunLoop();
}

void TDebugger::StepOver() {
  if (PC < ROMSize() - 1) RunToAddress = PC + 1;
  RunLoop();
}

void TDebugger::RunToLine(int line) {
  RunToAddress = AddressOfLine(line);
  RunLoop();
}

void TDebugger::ToggleBreakpoint(int line) {
  int address = AddressOfLine(line);
  if (address < 0 || address >= BreakpointBits) return;
  uint64_t bit = uint64_t{1} << (address & 63);
  uint64_t& word = Breakpoints[static_cast<unsigned>(address) >> 6];
  word ^= bit;
  BreakpointCount += (word & bit) ? 1 : -1;
  ++BreakpointEdits;
  if (OnBreakpointChange) OnBreakpointChange(*this, line);
}

void TDebugger::ClearBreakpoints() {
  bool any = std::any_of(Breakpoints.begin(), Breakpoints.end(), [](uint64_t w) { return w != 0; });
  Breakpoints.fill(0);
  BreakpointCount = 0;
  ++BreakpointEdits;
  if (any && OnBreakpointChange) OnBreakpointChange(*this, -1);
}

void TDebugger::SetBreakpointBit(int address) {
  if (address < 0 || address >= BreakpointBits || breakpointBit(address)) return;
  Breakpoints[static_cast<unsigned>(address) >> 6] |= uint64_t{1} << (address & 63);
  ++BreakpointCount;
  ++BreakpointEdits;
}

bool TDebugger::BreakpointAt(int address) const {
  return address >= 0 && address < BreakpointBits && breakpointBit(address);
}

bool TDebugger::MustStop() const { return PC == RunToAddress || BreakpointAt(PC); }

int TDebugger::CurrentLine() const { return IsActive() ? LineOfAddress(PC) : -1; }

uint8_t TDebugger::LineFlags(int line) const {
  if (line <= 0) return 0;
  uint8_t flags = 0;
  if (!IsRunning() && line == CurrentLine()) flags |= lfCurrent;
  if (LineHasCode(line)) flags |= lfHasCode;
  if (LineExecuted(line)) flags |= lfExecuted;
  if (BreakpointAt(AddressOfLine(line))) flags |= lfBreakpoint;
  return flags;
}

const char* StepStatusText(TStepStatus status) {
  switch (status) {
    case ssStackOverflow: return " ?Stack overflow";
    case ssStackUnderflow: return " ?Stack underflow";
    case ssUnsupported: return " ?Unsupported instruction";
    case ssOutOfROM: return " ?Out of Code ROM";
    case ssNoInstruction: return " ?No instruction";
    case ssIONotMapped: return "?IO not mapped";
    case ssWarning: return " ?Warning";
    default: return " ?Unknown error";
  }
}

const char* RunWarningText(TRunWarning warning) {
  switch (warning) {
    case rwRetEndsInterrupt: return "RET ends an interrupt routine (the chip goes on after the interrupted instruction)";
    case rwRetiEndsCall: return "RETI ends a CALLed routine (the chip runs the CALL again)";
    case rwStackFull: return "the stack is full (one more CALL or interrupt overflows it)";
    case rwPastTheEnd: return "the run goes on past the last address at address 0";
  }
  return "";
}

}  // namespace tarvik
