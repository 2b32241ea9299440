// Where the simulator's data accesses go: RAM, ROM and scratch-pad cells to the
// memory bank, port accesses to the port bank. The IDE's read and write
// handlers and the headless simulator share these routines.
#pragma once

#include "processor/MemMap.h"
#include "views/MemoryModel.h"
#include "views/PortBank.h"

namespace tarvik {

class TDebugger;

/// OnRead: mkRAM, mkROM, mkScratch from the memory bank; mkInput, mkInOut,
/// mkInAndOut from the port bank; 0 for any other kind. When the port read
/// throws, `simulator` is reset (ResetProgram) and the result is 0.
int routeRead(PortBank& ports, MemoryBank& memory, TDebugger& simulator, int address, TMapKind kind);

/// OnWrite: mkRAM, mkROM, mkScratch to the memory bank; mkOutput, mkInOut,
/// mkInAndOut to the port bank; nothing for any other kind.
void routeWrite(PortBank& ports, MemoryBank& memory, int address, int value, TMapKind kind);

/// Sets the simulator's OnRead and OnWrite to the two routines above. The
/// banks must outlive the attachment; detachBanks empties both events.
void attachBanks(TDebugger& simulator, PortBank& ports, MemoryBank& memory);
void detachBanks(TDebugger& simulator);

}  // namespace tarvik
