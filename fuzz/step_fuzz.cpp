// Fuzzes the simulator: random programs and random processor state, set
// through the public fields and operations, run through Step and the run loop;
// then the run loop's batch against the same program run one Step at a time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "simulator/BRAM.h"
#include "simulator/Debugger.h"

#include <cerrno>
#undef EIO  // errno's EIO constant would replace the exception class name
#include "processor/Errors.h"

namespace {

using namespace tarvik;

struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint8_t u8() { return pos < size ? data[pos++] : 0; }
  int32_t i32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | u8();
    return static_cast<int32_t>(v);
  }
  // Mostly small values, sometimes anything.
  int32_t value() {
    uint8_t kind = u8();
    if (kind < 200) return u8();
    if (kind < 240) return static_cast<int16_t>(u8() << 8 | u8());
    return i32();
  }
};

/// A simulator for the fuzzer. Its run loop's batch can run two ways: the
/// variant's own, or the generic one that calls Step once per iteration. Its
/// runs can be bounded by a number of steps: the run loop's batches are cut
/// to what is left and the run is paused once it is used up, so that no run
/// waits on the clock for its idle call. And it can be brought back to the
/// state of a new one, which costs far less than making one.
class Sim {
 public:
  virtual ~Sim() = default;
  virtual TPicoBlazeDebugger& sim() = 0;
  virtual int batch(int budget) = 0;
  virtual int singly(int budget) = 0;
  virtual void renew() = 0;
  int stepsLeft = -1;  // for runs through the run loop; -1: no bound
};

template <class Base>
class SimOf final : public Base, public Sim {
 public:
  TPicoBlazeDebugger& sim() override { return *this; }
  int batch(int budget) override { return Base::RunSteps(budget); }
  int singly(int budget) override { return this->TDebugger::RunSteps(budget); }

  void renew() override {
    // The handlers first: those of the last input refer to its locals.
    this->OnBreakpointChange = nullptr;
    this->OnChange = this->OnStateChange = this->OnIdle = this->OnRunStart = this->OnRunStop = nullptr;
    this->OnRead = nullptr;
    this->OnWrite = nullptr;
    this->DataBus = nullptr;
    this->Log = nullptr;
    this->ClearBreakpoints();
    this->ClearProgram();
    // The inputs set only the kind, the cell and the block RAM of a map
    // entry; copying whole entries, names and all, would cost more than the
    // input's steps.
    for (TMemMapItem& item : this->Map) {
      item.Kind = mkNone;
      item.Value = item.Written = item.Visible = 0;
      item.BRAM = nullptr;
      if (!item.InName.empty() || !item.OutName.empty() || !item.InFile.empty() || !item.OutFile.empty() ||
          !item.OutFormat.empty())
        item = TMemMapItem{};
    }
    this->Registers.fill(0);
    this->Stack.fill(0);
    this->SP = 0;
    this->Flags = 0;
    this->Status = ssOk;
    this->PC = 0;
    this->InstructionCount = 0;
    this->RunToAddress = -1;
    this->State = this->RequestedState = dsInactive;
    // The decoded copy's record of the stops, as in a new simulator.
    this->template syncStops<kMaxRomSize>();
    stepsLeft = -1;
  }

 protected:
  int RunSteps(int budget) override {
    if (stepsLeft < 0) return Base::RunSteps(budget);
    const int done = Base::RunSteps(std::min(budget, stepsLeft));
    stepsLeft -= done;
    if (stepsLeft <= 0) this->Pause();
    return done;
  }
};

std::unique_ptr<Sim> makeSim(TPicoBlazeVariant v) {
  switch (v) {
    case TPicoBlazeVariant::pbtI: return std::make_unique<SimOf<TPicoBlazeIDebugger>>();
    case TPicoBlazeVariant::pbtII: return std::make_unique<SimOf<TPicoBlazeIIDebugger>>();
    case TPicoBlazeVariant::pbt3: return std::make_unique<SimOf<TPicoBlaze3Debugger>>();
    case TPicoBlazeVariant::pbt6: return std::make_unique<SimOf<TPicoBlaze6Debugger>>();
    default: return std::make_unique<SimOf<TPicoBlazeCDebugger>>();
  }
}

/// Two simulators of a variant, made on first use and renewed for every
/// input.
Sim& renewed(TPicoBlazeVariant v, int which) {
  static std::unique_ptr<Sim> sims[kVariantCount][2];
  std::unique_ptr<Sim>& sim = sims[static_cast<int>(v) - 1][which];
  if (!sim) sim = makeSim(v);
  sim->renew();
  return *sim;
}

bool sameProcessor(const TPicoBlazeDebugger& a, const TPicoBlazeDebugger& b) {
  return a.State == b.State && a.PC == b.PC && a.SP == b.SP && a.Flags == b.Flags &&
         a.InstructionCount == b.InstructionCount && a.RunToAddress == b.RunToAddress &&
         a.Registers == b.Registers && a.Bank == b.Bank && a.SavedBank == b.SavedBank && a.Stack == b.Stack &&
         (a.State != dsHalted || a.Status == b.Status);
}

// The marks and the memory cells only ever gain what a step puts there, so
// comparing them once at the end is enough. The inputs set no names in the
// map, so its kinds and cells are what may differ.
bool sameMemory(const TPicoBlazeDebugger& a, const TPicoBlazeDebugger& b) {
  // The words past the variant's memory are never set.
  if (!std::equal(a.ROM.begin(), a.ROM.begin() + a.ROMSize(), b.ROM.begin())) return false;
  for (int port = 0; port < kPortCount; ++port) {
    const TMemMapItem &x = a.Map[port], &y = b.Map[port];
    if (x.Kind != y.Kind || x.Value != y.Value || x.Written != y.Written || x.BRAM != y.BRAM) return false;
  }
  return true;
}

/// Event handlers that act alike on either copy as long as both make the
/// same accesses in the same order: their choices come from a generator
/// with the same seed.
struct Actions {
  uint32_t seed;
  uint32_t next() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  }
};

void attach(TPicoBlazeDebugger& d, Actions& actions, uint32_t mask) {
  d.OnRead = [&d, &actions](int address, TMapKind) {
    const uint32_t r = actions.next();
    switch (r % 16) {
      case 0: d.SetInterruptEdge(true); break;
      case 1: d.Pause(); break;
      case 2: d.ResetProgram(); break;
      case 3: d.PC = static_cast<int32_t>(r >> 4) % 80 - 8; break;
      default: break;
    }
    return static_cast<int>((r >> 4) & 0x1FF) ^ address;
  };
  d.OnWrite = [&d, &actions, mask](int, int, TMapKind) {
    const uint32_t r = actions.next();
    switch (r % 16) {
      case 0: d.SetInterruptLevel((r >> 4) & 1); break;
      case 1: d.RunToAddress = static_cast<int>((r >> 4) % 64); break;
      case 2: d.ToggleBreakpoint(static_cast<int>((r >> 4) % 64)); break;
      case 3: {
        const int address = static_cast<int>((r >> 4) % 64);
        d.SetROM(address, TROMEntry{1, 0, address + 1, static_cast<int32_t>(actions.next() & mask)});
        break;
      }
      default: break;
    }
  };
  d.Log = [](const std::string&) {};
}

/// A data bus that takes most accesses without calling out; whether it takes
/// one depends only on what it took before, so a declined access is declined
/// again when the event path asks once more. With `cells`, some addresses
/// (fixed by the seed) are cells of its own instead: always taken, published
/// for the run loop, and some of those log their writes into a short buffer
/// that fills often.
class FuzzBus final : public TDataBus {
 public:
  FuzzBus(uint32_t seed, bool cells) : seed_(seed), cells_(cells) {
    for (int i = 0; i < kCells; ++i) values_[i] = static_cast<int>(hash(~i) & 0x1FF) - 0x40;
    log_ = {buffer_, buffer_ + sizeof buffer_};
  }
  bool TryRead(int address, TMapKind kind, int& value) noexcept override {
    if (const int i = cellOf(address, kind); i >= 0) {
      PublishRead(address, kind, &values_[i]);
      value = values_[i];
      return true;
    }
    if (!takes(address, kind)) return false;
    value = static_cast<int>(hash(address) & 0x1FF) - 0x40;
    return true;
  }
  bool TryWrite(int address, int value, TMapKind kind) noexcept override {
    if (const int i = cellOf(address, kind); i >= 0) {
      const bool logs = (fixedHash(i) >> 8) & 1;
      if (logs) {
        flushLog();
        written_.push_back(value);
      }
      PublishWrite(address, kind, &values_[i], &writes_, logs ? &log_ : nullptr);
      values_[i] = value;
      ++writes_;
      return true;
    }
    if (!takes(address ^ value, kind)) return false;
    return true;
  }
  /// Everything written to it, counted and logged, as the run left it.
  bool same(FuzzBus& other) {
    flushLog();
    other.flushLog();
    return std::equal(values_, values_ + kCells, other.values_) && writes_ == other.writes_ &&
           written_ == other.written_;
  }

 private:
  uint32_t hash(int salt) const { return (seed_ ^ taken_ * 0x9E3779B9u ^ static_cast<uint32_t>(salt)) * 2654435761u; }
  uint32_t fixedHash(int salt) const { return (seed_ ^ static_cast<uint32_t>(salt) * 0x85EBCA6Bu) * 2654435761u; }
  bool takes(int salt, TMapKind kind) {
    if ((hash(salt + kind) >> 28) < 4) return false;
    ++taken_;
    return true;
  }
  // The cell of an access, or -1: half the addresses, each for one kind.
  int cellOf(int address, TMapKind kind) const {
    if (!cells_ || address < 0 || address >= (kind == mkScratch ? kMaxScratchPadCells : 0x100)) return -1;
    const int i = cellIndex(address, kind);
    const uint32_t h = fixedHash(i);
    return (h >> 31) && static_cast<TMapKind>((h >> 4) % 8) == (kind == mkScratch ? mkNone : kind) ? i : -1;
  }
  void flushLog() {
    written_.insert(written_.end(), buffer_, log_.Next);
    log_.Next = buffer_;
  }
  uint32_t seed_;
  bool cells_;
  uint32_t taken_ = 0;
  int values_[kCells];
  uint64_t writes_ = 0;
  uint8_t buffer_[5];
  TByteLog log_;
  std::vector<int> written_;
};

void runBothWays(const uint8_t* data, size_t size) {
  Bytes in{data, size};
  const TPicoBlazeVariant v = variantFromNumber(in.u8() % kVariantCount + 1);
  Sim& fast = renewed(v, 0);
  Sim& slow = renewed(v, 1);
  TPicoBlazeDebugger& a = fast.sim();
  TPicoBlazeDebugger& b = slow.sim();
  if (v == TPicoBlazeVariant::pbt6) {
    // Each memory size has its own decoded run loop; the scratch pad and the
    // build value come along.
    const uint8_t choice = in.u8();
    TCoreOptions options;
    options.RomSize = 1024 << (choice % 3);
    options.ScratchPadSize = 64 << ((choice / 3) % 3);
    // The vector: the default, the last word (the full step's), or inside the loop.
    const int vectors[] = {0x3FF, options.RomSize - 1, 0x20 + choice % 32};
    options.InterruptVector = vectors[(choice / 9) % 3];
    options.HwBuild = in.u8();
    static_cast<TPicoBlaze6Debugger&>(a).SetCoreOptions(options);
    static_cast<TPicoBlaze6Debugger&>(b).SetCoreOptions(options);
  }
  const int romSize = a.ROMSize();
  const uint32_t mask = variantInfo(v).wordMask();

  for (int i = 0; i < 16; ++i) {
    TMemMapItem item;
    item.Kind = static_cast<TMapKind>(in.u8() % 8);  // no block RAM
    item.Value = in.u8();
    const int port = in.u8();
    a.SetMapItem(port, item);
    b.SetMapItem(port, item);
  }
  // A loop of mostly valid words at the start, a few near the end. Every
  // address of the loop has its line, code or not, so that the handlers'
  // breakpoints find their line among the first words.
  for (int address = 0; address < 64; ++address) {
    const TROMEntry empty{0, 0, address + 1, 0};
    a.SetROM(address, empty);
    b.SetROM(address, empty);
  }
  const int words = in.u8() % 64;
  for (int i = 0; i < words; ++i) {
    const uint8_t where = in.u8();
    const int address = where < 224 ? where % 64 : romSize - 1 - where % 4;
    uint32_t word = static_cast<uint32_t>(in.i32()) & mask;
    // Jump and call targets mostly inside the loop.
    if (in.u8() < 200) word &= ~uint32_t{0x3C0};
    const TROMEntry entry{static_cast<uint8_t>(in.u8() < 240), 0, address + 1, static_cast<int32_t>(word)};
    a.SetROM(address, entry);
    b.SetROM(address, entry);
  }
  Actions actionsA{in.u8() * 0x01010101u}, actionsB = actionsA;
  attach(a, actionsA, mask);
  attach(b, actionsB, mask);
  std::shared_ptr<FuzzBus> busA, busB;
  if (const uint8_t busSeed = in.u8(); busSeed & 1) {
    busA = std::make_shared<FuzzBus>(busSeed, busSeed & 2);
    busB = std::make_shared<FuzzBus>(busSeed, busSeed & 2);
    a.DataBus = busA;
    b.DataBus = busB;
  }
  a.Start();
  b.Start();
  for (int round = 0; round < 24 && in.pos < in.size; ++round) {
    const uint8_t choice = in.u8();
    const int32_t value = in.value();
    const int nearEnd = romSize - in.u8() % 3;  // the last addresses and the one after
    const int budget = 1 + in.u8();
    for (TPicoBlazeDebugger* d : {&a, &b}) {
      if (d->State == dsHalted) d->ResetProgram();
      switch (choice % 10) {
        case 0: d->ToggleBreakpoint(value); break;
        case 1: d->PC = value; break;
        case 2: d->SP = value; break;
        case 3: d->Flags = static_cast<uint8_t>(value); break;
        case 4: d->SetRegister(value & 31, value >> 5); break;
        case 5: d->Stack[value & 31] = value >> 5; break;
        case 6:
          // The next return goes there.
          d->SP = 1 + (value & 31);
          d->Stack[value & 31] = nearEnd;
          break;
        case 7: d->PC = nearEnd - 1; break;
        default: break;
      }
      d->SetState(dsRunning);
      if (choice % 10 == 8) d->RunToAddress = value;
    }
    if (fast.batch(budget) != slow.singly(budget) || !sameProcessor(a, b)) __builtin_trap();
  }
  if (!sameMemory(a, b)) __builtin_trap();
  if (busA && !busA->same(*busB)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  runBothWays(data, size);
  Bytes in{data, size};
  Sim& bounded = renewed(variantFromNumber(in.u8() % kVariantCount + 1), 0);
  TPicoBlazeDebugger* d = &bounded.sim();
  TBRAM bram;
  bram.SetSize(in.u8());

  // Map: a few ports of each kind, one block RAM with and one without object.
  for (int i = 0; i < 16; ++i) {
    TMemMapItem item;
    item.Kind = static_cast<TMapKind>(in.u8() % 9);
    item.Value = in.u8();
    if (item.Kind == mkBRAM && (in.u8() & 1)) item.BRAM = &bram;
    d->SetMapItem(in.u8(), item);
  }

  // Program: words mostly from the variant's width, some arbitrary.
  const uint32_t mask = variantInfo(d->Variant()).wordMask();
  int words = in.u8() % 64;
  for (int i = 0; i < words; ++i) {
    int address = in.u8() | (in.u8() & 3) << 8;
    uint32_t word = static_cast<uint32_t>(in.i32());
    if (in.u8() < 230) word &= mask;
    TROMEntry entry{static_cast<uint8_t>(in.u8() < 240), 0, in.u8() % 32 - 1, static_cast<int32_t>(word)};
    try {
      d->SetROM(address, entry);
    } catch (const EConvertError&) {
    }
  }

  // State, as the panels may set it.
  d->Start();
  d->PC = in.u8() < 240 ? in.u8() : in.i32();
  d->SP = in.u8() < 230 ? in.u8() % 33 : in.i32();
  d->Flags = in.u8();
  for (int i = 0; i < 8; ++i) d->SetRegister(in.u8() % 40 - 4, in.value());
  for (int i = 0; i < 4; ++i) d->Stack[in.u8() % 32] = in.value();
  d->RunToAddress = in.value();

  int readValue = in.value();
  int calls = 0;
  d->OnRead = [&](int, TMapKind) {
    if (++calls % 7 == 0) d->ResetProgram();
    return readValue;
  };
  d->OnWrite = [&](int, int, TMapKind) {
    if (++calls % 11 == 0) d->Pause();
  };
  if (const uint8_t busSeed = in.u8(); busSeed & 1) d->DataBus = std::make_shared<FuzzBus>(busSeed, busSeed & 2);
  // Runs end within their step budget; should one get to its idle call
  // after all, that ends it too.
  d->OnIdle = [&](TDebugger&) { d->Pause(); };
  d->Log = [](const std::string& line) {
    if (line.empty()) __builtin_trap();
  };

  for (int i = 0; i < 64; ++i) {
    switch (in.u8() % 8) {
      case 0: d->StepOne(); break;
      case 1: d->ToggleBreakpoint(in.value()); break;
      case 2:
        try {
          d->WriteData(in.value(), in.value());
          (void)d->ReadData(in.value());
        } catch (const EIO&) {
        }
        break;
      case 3: {
        const uint8_t command = in.u8();
        // Now and then a breakpoint on the line a few words ahead.
        if (command & 0x80) d->ToggleBreakpoint(d->LineOfAddress(d->PC + 1 + (command >> 2) % 8));
        bounded.stepsLeft = 1 + in.u8() * 4;
        if (!d->IsPaused()) break;
        switch (command % 3) {
          case 0: d->Run(); break;
          case 1: d->StepOver(); break;
          default: d->RunToLine(in.value()); break;
        }
        break;
      }
      case 4: d->ResetProgram(); break;
      case 5:
        // LineFlags looks through the program memory three times, which costs
        // more than a run; one time in four is plenty.
        if (in.u8() < 64) (void)d->LineFlags(in.value());
        (void)d->LineOfAddress(in.value());
        break;
      case 6: d->PC = in.value(); d->SP = in.value(); break;
      default:
        for (int k = 0; k < 16; ++k) d->Step();
        break;
    }
  }
  d->ClearBreakpoints();
  d->ClearProgram();
  return 0;
}
