// Fuzzes the simulator: random programs and random processor state, set
// through the public fields and operations, run through Step and the run loop.
#include <cstddef>
#include <cstdint>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
