// Routing of simulated data accesses to the memory and port banks.
#include "devices/DataRouting.h"

#include "simulator/Debugger.h"

namespace tarvik {

void resetAfterFailedRead(TDebugger& simulator) { simulator.ResetProgram(); }

void attachBanks(TDebugger& simulator, PortBank& ports, MemoryBank& memory) {
  simulator.OnRead = [&ports, &memory, &simulator](int address, TMapKind kind) {
    return routeRead(ports, memory, simulator, address, kind);
  };
  simulator.OnWrite = [&ports, &memory](int address, int value, TMapKind kind) {
    routeWrite(ports, memory, address, value, kind);
  };
  simulator.DataBus = std::make_shared<BankBus>(ports, memory);
}

void detachBanks(TDebugger& simulator) {
  simulator.OnRead = nullptr;
  simulator.OnWrite = nullptr;
  simulator.DataBus = nullptr;
}

}  // namespace tarvik
