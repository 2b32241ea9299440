// Routing of simulated data accesses to the memory and port banks.
#include "views/DataRouting.h"

#include "simulator/Debugger.h"

namespace tarvik {

int routeRead(PortBank& ports, MemoryBank& memory, TDebugger& simulator, int address, TMapKind kind) {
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
      } catch (...) {  // whatever the port's report raised: the program starts over
        simulator.ResetProgram();
        return 0;
      }
    default:
      return 0;
  }
}

void routeWrite(PortBank& ports, MemoryBank& memory, int address, int value, TMapKind kind) {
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

void attachBanks(TDebugger& simulator, PortBank& ports, MemoryBank& memory) {
  simulator.OnRead = [&ports, &memory, &simulator](int address, TMapKind kind) {
    return routeRead(ports, memory, simulator, address, kind);
  };
  simulator.OnWrite = [&ports, &memory](int address, int value, TMapKind kind) {
    routeWrite(ports, memory, address, value, kind);
  };
}

void detachBanks(TDebugger& simulator) {
  simulator.OnRead = nullptr;
  simulator.OnWrite = nullptr;
}

}  // namespace tarvik
