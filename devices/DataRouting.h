// Where the simulator's data accesses go: RAM, ROM and scratch-pad cells to the
// memory bank, port accesses to the port bank. The IDE's read and write
// handlers and the headless simulator share these routines.
#pragma once

#include "processor/MemMap.h"
#include "simulator/Debugger.h"
#include "devices/MemoryModel.h"
#include "devices/PortBank.h"

namespace tarvik {

/// The reset of a port read that raised: the program starts over.
[[gnu::cold]] void resetAfterFailedRead(TDebugger& simulator);

// Inline, as they run at every data access of a program: an event handler
// calls them directly.

/// OnRead: mkRAM, mkROM, mkScratch from the memory bank; mkInput, mkInOut,
/// mkInAndOut from the port bank; 0 for any other kind. When the port read
/// throws, `simulator` is reset (ResetProgram) and the result is 0.
inline int routeRead(PortBank& ports, MemoryBank& memory, TDebugger& simulator, int address, TMapKind kind) {
  switch (kind) {
    case mkRAM:
    case mkROM:
    case mkScratch:
      return memory.ReadValue(address, kind);
    case mkInput:
    case mkInOut:
    case mkInAndOut:
      try {
        return ports.ReadPort(address, kind);
      } catch (...) {  // whatever the port's report raised
        resetAfterFailedRead(simulator);
        return 0;
      }
    default:
      return 0;
  }
}

/// OnWrite: mkRAM, mkROM, mkScratch to the memory bank; mkOutput, mkInOut,
/// mkInAndOut to the port bank; nothing for any other kind.
inline void routeWrite(PortBank& ports, MemoryBank& memory, int address, int value, TMapKind kind) {
  switch (kind) {
    case mkRAM:
    case mkROM:
    case mkScratch:
      memory.WriteValue(address, value, kind);
      break;
    case mkOutput:
    case mkInOut:
    case mkInAndOut:
      ports.WritePort(address, value, kind);
      break;
    default:
      break;
  }
}

/// The banks as the simulator's data bus: each access goes straight to its
/// model, and only what would report an error is left to the events. What
/// an access amounts to when it reaches a memory cell, a port's value, or
/// a port's value and its log, is published as a cell, so that the run loop
/// repeats it without a call.
class BankBus : public TDataBus {
 public:
  BankBus(PortBank& ports, MemoryBank& memory) : ports_(ports), memory_(memory) {}
  bool TryRead(int address, TMapKind kind, int& value) noexcept override { return tryRead(address, kind, value); }
  bool TryWrite(int address, int value, TMapKind kind) noexcept override { return tryWrite(address, value, kind); }

 protected:
  bool tryRead(int address, TMapKind kind, int& value) {
    switch (kind) {
      case mkRAM:
      case mkROM:
      case mkScratch:
        if (int* cell = memory_.valueCell(address, kind)) {
          PublishRead(address, kind, cell);
          value = *cell;
        } else {
          value = 0;
        }
        return true;
      case mkInput:
      case mkInAndOut: {
        if (!ports_.TryReadPort(address, kind, value)) return false;
        // Taken: the next reads repeat the value, or hand out the file's
        // values up to the next one that needs more (see nextValues).
        if (InputPort* p = ports_.input(address)) {
          if (p->remainingLines() == 0)
            PublishRead(address, kind, p->valueCell());
          else if (TByteLog* next = p->nextValues(); next->Next != next->End)
            PublishRead(address, kind, p->valueCell(), next);
        }
        return true;
      }
      case mkInOut:
        if (OutputPort* p = ports_.inOut(address)) PublishRead(address, kind, p->valueCell());
        return ports_.TryReadPort(address, kind, value);
      default:
        return ports_.TryReadPort(address, kind, value);
    }
  }
  bool tryWrite(int address, int value, TMapKind kind) {
    switch (kind) {
      case mkRAM:
      case mkROM:
      case mkScratch:
        if (int* cell = memory_.valueCell(address, kind)) {
          PublishWrite(address, kind, cell);
          *cell = value;
        }
        return true;
      case mkOutput:
      case mkInAndOut:
      case mkInOut:
        if (!ports_.TryWritePort(address, value, kind)) return false;
        // Taken, the port's log has its lines ready or there is no log.
        if (OutputPort* p = kind == mkInOut ? ports_.inOut(address) : ports_.output(address)) {
          if (p->fastLog())
            PublishWrite(address, kind, p->valueCell(), ports_.outputWritesCell(address), p->keptValues());
          else if (!p->hasLog())
            PublishWrite(address, kind, p->valueCell(), ports_.outputWritesCell(address));
        }
        return true;
      default:
        return ports_.TryWritePort(address, value, kind);
    }
  }

 private:
  PortBank& ports_;
  MemoryBank& memory_;
};

/// Sets the simulator's OnRead and OnWrite to the two routines above, and
/// its data bus to a BankBus, which takes every access that reports
/// nothing. The banks must outlive the attachment; detachBanks empties the
/// events and the bus.
void attachBanks(TDebugger& simulator, PortBank& ports, MemoryBank& memory);
void detachBanks(TDebugger& simulator);

}  // namespace tarvik
