// The data space as IN, OUT, FETCH and STORE reach it: ports by their map
// entry, and the scratch pad as $100 + cell. Inline, so that the run loop's
// access handlers get there without a call; TPicoBlazeDebugger::ReadData and
// WriteData are these same routines. Internal to the simulator library.
#pragma once

#include "simulator/BRAM.h"
#include "simulator/Debugger.h"

namespace tarvik::data {

inline constexpr int kScratchBase = 0x100;

// The failures raise EIO with the message of the access; out of line, as
// they format text.
[[noreturn, gnu::cold, gnu::noinline]] void failScratchRead(int address);
[[noreturn, gnu::cold, gnu::noinline]] void failScratchWrite(int address);
[[noreturn, gnu::cold, gnu::noinline]] void failRead(int address);
[[noreturn, gnu::cold, gnu::noinline]] void failWrite(int address);
[[noreturn, gnu::cold, gnu::noinline]] void failRomWrite(int address);
[[noreturn, gnu::cold, gnu::noinline]] void failConstantWrite(int port);
[[noreturn, gnu::cold, gnu::noinline]] void failBram();

// An access of an event kind goes to the bus first, then to the event;
// false when neither took it.
inline __attribute__((always_inline)) bool readEvent(TPicoBlazeDebugger& d, int address, TMapKind kind, int& value) {
  if (d.DataBus && d.DataBus->TryRead(address, kind, value)) return true;
  if (!d.OnRead) return false;
  value = d.OnRead(address, kind);
  return true;
}

inline __attribute__((always_inline)) bool writeEvent(TPicoBlazeDebugger& d, int address, int value, TMapKind kind) {
  if (d.DataBus && d.DataBus->TryWrite(address, value, kind)) return true;
  if (!d.OnWrite) return false;
  d.OnWrite(address, value, kind);
  return true;
}

/// The byte at an address: an event for input ports and scratch-pad cells,
/// the entry's value for RAM and ROM, the byte at a block RAM's pointer.
inline __attribute__((always_inline)) int read(TPicoBlazeDebugger& d, int address) {
  int value = 0;
  if (address >= kScratchBase) {
    const int cell = address & 0xFF;
    if (cell >= d.ScratchPadCells()) return 0;
    if (!readEvent(d, cell, mkScratch, value)) failScratchRead(address);
    return value;
  }
  if (address < 0) [[unlikely]] failRead(address);
  const TMemMapItem& item = d.Map[address];
  switch (item.Kind) {
    case mkInput:
    case mkInOut:
    case mkInAndOut:
      return readEvent(d, address, item.Kind, value) ? value : 0;
    case mkROM:
    case mkRAM:
      return item.Value;
    case mkBRAM:
      if (!item.BRAM) [[unlikely]] failBram();
      return item.BRAM->ReadByte();
    default:
      failRead(address);
  }
}

/// A write to an address: an event for output ports, RAM entries (which also
/// keep the value) and scratch-pad cells; a block RAM takes it as its pointer.
inline __attribute__((always_inline)) void write(TPicoBlazeDebugger& d, int address, int value) {
  if (address >= kScratchBase) {
    const int cell = address & 0xFF;
    if (cell >= d.ScratchPadCells()) return;
    if (!writeEvent(d, cell, value, mkScratch)) failScratchWrite(address);
    return;
  }
  if (address < 0) [[unlikely]] failWrite(address);
  TMemMapItem& item = d.Map[address];
  switch (item.Kind) {
    case mkRAM:
      item.Written = 1;
      item.Value = static_cast<uint8_t>(value);
      [[fallthrough]];
    case mkOutput:
    case mkInOut:
    case mkInAndOut:
      writeEvent(d, address, value, item.Kind);
      return;
    case mkBRAM:
      if (!item.BRAM) [[unlikely]] failBram();
      item.BRAM->SetPointer(value);
      return;
    case mkROM:
      failRomWrite(address);
    default:
      failWrite(address);
  }
}

/// OUTK's write to constant port k (0-15) of Picoblaze 6: its own space, an
/// output entry at constantPortIndex(k), whose event address is that index.
inline void writeConstant(TPicoBlazeDebugger& d, int port, int value) {
  const int index = constantPortIndex(port & (kConstantPortCount - 1));
  if (d.Map[static_cast<size_t>(index)].Kind != mkOutput) failConstantWrite(index - kPortCount);
  writeEvent(d, index, value, mkOutput);
}

// The kinds whose access raises an event: reads, and writes.
inline constexpr uint32_t kReadEventKinds = 1u << mkInput | 1u << mkInOut | 1u << mkInAndOut;
inline constexpr uint32_t kWriteEventKinds = 1u << mkRAM | 1u << mkOutput | 1u << mkInOut | 1u << mkInAndOut;
inline constexpr bool isKind(TMapKind kind, uint32_t kinds) { return kind < 32 && ((kinds >> kind) & 1); }

/// How far an access of a run-loop handler got without calling out.
enum class Outcome : uint8_t {
  taken,  // done: the bus took it, or no event was due
  event,  // an event to raise (the bus declined or there is none); `kind` tells which
  full,   // anything else, such as a failure: the whole read() or write()
};

/// An access of a run-loop handler as far as it calls out to nothing.
/// Declined, it has changed nothing. `address` is a port (0-255), or for
/// `scratch` $100 + a cell below ScratchPadCells().
template <bool scratch>
inline __attribute__((always_inline)) Outcome tryRead(TPicoBlazeDebugger& d, int address, int& value, TMapKind& kind) {
  kind = mkScratch;
  const int eventAddress = address & 0xFF;
  if constexpr (!scratch) {
    // The map first: most reads that call out to nothing (RAM, ROM, block
    // RAM) are answered by their entry.
    const TMemMapItem& item = d.Map[eventAddress];
    kind = item.Kind;
    if (!isKind(kind, kReadEventKinds)) {
      switch (kind) {
        case mkROM:
        case mkRAM:
          value = item.Value;
          return Outcome::taken;
        case mkBRAM:
          if (!item.BRAM) return Outcome::full;
          value = item.BRAM->ReadByte();
          return Outcome::taken;
        default:
          return Outcome::full;
      }
    }
    if (!d.DataBus && !d.OnRead) {
      value = 0;
      return Outcome::taken;
    }
  }
  TDataBus* bus = d.DataBus.get();
  if (!bus) return Outcome::event;
  // `address` is the cell's index: a port, or $100 + a scratch-pad cell. A
  // cell of this epoch is of the entry's kind (see TDataBus).
  const TDataBus::TCell& cell = bus->ReadCells[static_cast<unsigned>(address)];
  if (cell.Epoch == bus->Epoch) [[likely]] {
    TDataBus::TByteLog* const feed = cell.Log;
    if (!feed) [[likely]] {
      value = *cell.Value;
      return Outcome::taken;
    }
    // The next value of a stream: the bus has the rest to do at its end.
    if (uint8_t* const next = feed->Next; next != feed->End) {
      value = *cell.Value;
      *cell.Value = *next;
      feed->Next = next + 1;
      return Outcome::taken;
    }
  }
  return bus->TryRead(eventAddress, kind, value) ? Outcome::taken : Outcome::event;
}

/// The same for a write; an event, or write(), repeats what this did (a RAM
/// entry's value) before it calls out.
template <bool scratch>
inline __attribute__((always_inline)) Outcome tryWrite(TPicoBlazeDebugger& d, int address, int value, TMapKind& kind) {
  TDataBus* bus = d.DataBus.get();
  // The cell first: a cell of this epoch stands for the map entry as the bus
  // found it (see TDataBus), so the entry need not be looked at.
  if (bus) {
    const TDataBus::TCell& cell = bus->WriteCells[static_cast<unsigned>(address)];
    if (cell.Epoch == bus->Epoch) [[likely]] {
      TDataBus::TByteLog* const log = cell.Log;
      uint8_t* next = nullptr;
      // A full log, or a value no byte holds, is asked of the bus.
      if (log) {
        next = log->Next;
        if (next == log->End || static_cast<unsigned>(value) > 0xFF) [[unlikely]] goto ask;
      }
      int* const cellValue = cell.Value;
      uint64_t* const count = cell.Count;
      if constexpr (!scratch) {
        if (cell.Kind == mkRAM) [[unlikely]] {
          TMemMapItem& item = d.Map[static_cast<unsigned>(address) & 0xFF];
          item.Written = 1;
          item.Value = static_cast<uint8_t>(value);
        }
      }
      ++*count;
      *cellValue = value;
      // The byte last: as far as the compiler knows, it might alias the rest.
      if (log) {
        log->Next = next + 1;
        *next = static_cast<uint8_t>(value);
      }
      return Outcome::taken;
    }
  }
ask:
  kind = mkScratch;
  const int eventAddress = address & 0xFF;
  if constexpr (!scratch) {
    TMemMapItem& item = d.Map[eventAddress];
    kind = item.Kind;
    // A plain output port with only the event is the common case.
    if (!bus && kind == mkOutput) return d.OnWrite ? Outcome::event : Outcome::taken;
    if (!isKind(kind, kWriteEventKinds)) {
      if (kind != mkBRAM || !item.BRAM) return Outcome::full;
      item.BRAM->SetPointer(value);
      return Outcome::taken;
    }
    if (kind == mkRAM) {
      item.Written = 1;
      item.Value = static_cast<uint8_t>(value);
    }
    if (!bus && !d.OnWrite) return Outcome::taken;
  }
  if (!bus) return Outcome::event;
  return bus->TryWrite(eventAddress, value, kind) ? Outcome::taken : Outcome::event;
}

/// The event of an access that tryRead or tryWrite left as Outcome::event,
/// as read() and write() would raise it after the bus declined: a port
/// without a handler reads 0 and takes writes; the scratch pad fails
/// without one.
template <bool scratch>
inline __attribute__((always_inline)) int readEventOf(TPicoBlazeDebugger& d, int address, TMapKind kind) {
  if (d.OnRead) return d.OnRead(address & 0xFF, kind);
  if (scratch) failScratchRead(address);
  return 0;
}

template <bool scratch>
inline __attribute__((always_inline)) void writeEventOf(TPicoBlazeDebugger& d, int address, int value, TMapKind kind) {
  if (d.OnWrite) return d.OnWrite(address & 0xFF, value, kind);
  if (scratch) failScratchWrite(address);
}

}  // namespace tarvik::data
