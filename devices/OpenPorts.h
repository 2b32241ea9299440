// Open ports: the ports a program leaves undeclared, taken as plain ports
// while it is simulated, so that a program written for another board runs
// past its IN and OUT. tarvik-sim --open-ports and the IDE's option share it.
#pragma once

#include <bitset>

#include "processor/MemMap.h"

namespace tarvik {

/// The sides openPorts added, by map index.
struct OpenedPorts {
  std::bitset<kMapSize> inputs;   // reads 0 until its value is set
  std::bitset<kMapSize> outputs;  // takes every write
  bool any() const { return inputs.any() || outputs.any(); }
  bool opened(int index) const {
    return index >= 0 && index < kMapSize && (inputs[static_cast<size_t>(index)] || outputs[static_cast<size_t>(index)]);
  }
};

/// Opens the undeclared ports of `map`: an address without an entry becomes
/// an input and an output (mkInAndOut, Visible), and a port declared only
/// for input or only for output gets the other side too, as input and
/// output are separate spaces on the chip. With `constantPorts` (the OUTK
/// of Picoblaze 6) an undeclared constant port becomes an output. Every
/// other entry (in/out ports, the terminal, RAM, ROM) stays as it is.
/// Returns the sides added.
OpenedPorts openPorts(TMemMap& map, bool constantPorts);

}  // namespace tarvik
