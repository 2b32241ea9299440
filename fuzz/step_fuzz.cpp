// Fuzzes the simulator: random programs and random processor state, set
// through the public fields and operations, run through Step and the run loop;
// then the run loop's batch against the same program run one Step at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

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

/// A simulator whose batch can run two ways: the variant's own, or the
/// generic one that calls Step once per iteration.
class Batch {
 public:
  virtual ~Batch() = default;
  virtual TPicoBlazeDebugger& sim() = 0;
  virtual int batch(int budget) = 0;
  virtual int singly(int budget) = 0;
};

template <class Base>
class BatchOf final : public Base, public Batch {
 public:
  TPicoBlazeDebugger& sim() override { return *this; }
  int batch(int budget) override { return this->RunSteps(budget); }
  int singly(int budget) override { return this->TDebugger::RunSteps(budget); }
};

std::unique_ptr<Batch> makeBatch(TPicoBlazeVariant v) {
  switch (v) {
    case TPicoBlazeVariant::pbtI: return std::make_unique<BatchOf<TPicoBlazeIDebugger>>();
    case TPicoBlazeVariant::pbtII: return std::make_unique<BatchOf<TPicoBlazeIIDebugger>>();
    case TPicoBlazeVariant::pbt3: return std::make_unique<BatchOf<TPicoBlaze3Debugger>>();
    default: return std::make_unique<BatchOf<TPicoBlazeCDebugger>>();
  }
}

bool sameProcessor(const TPicoBlazeDebugger& a, const TPicoBlazeDebugger& b) {
  return a.State == b.State && a.PC == b.PC && a.SP == b.SP && a.Flags == b.Flags &&
         a.InstructionCount == b.InstructionCount && a.RunToAddress == b.RunToAddress &&
         a.Registers == b.Registers && a.Stack == b.Stack && (a.State != dsHalted || a.Status == b.Status);
}

// The marks and the memory cells only ever gain what a step puts there, so
// comparing them once at the end is enough.
bool sameMemory(const TPicoBlazeDebugger& a, const TPicoBlazeDebugger& b) {
  return a.ROM == b.ROM && a.Map == b.Map;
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

void runBothWays(const uint8_t* data, size_t size) {
  Bytes in{data, size};
  const TPicoBlazeVariant v = variantFromNumber(in.u8() % 4 + 1);
  auto fast = makeBatch(v), slow = makeBatch(v);
  TPicoBlazeDebugger& a = fast->sim();
  TPicoBlazeDebugger& b = slow->sim();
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
  // A loop of mostly valid words at the start, a few near the end.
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
    if (fast->batch(budget) != slow->singly(budget) || !sameProcessor(a, b)) __builtin_trap();
  }
  if (!sameMemory(a, b)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  runBothWays(data, size);
  Bytes in{data, size};
  auto d = CreateDebugger(variantFromNumber(in.u8() % 4 + 1));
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
  // A run that meets no breakpoint ends at its first idle call.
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
        // Breakpoints on every line stop the run after at most a step or two.
        for (int line = 0; line < 32; ++line)
          if (!d->BreakpointAt(d->AddressOfLine(line))) d->ToggleBreakpoint(line);
        if (d->IsPaused()) d->Run();
        break;
      }
      case 4: d->ResetProgram(); break;
      case 5:
        (void)d->LineFlags(in.value());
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
