// The undeclared ports of a map opened for a simulation.
#include "devices/OpenPorts.h"

namespace tarvik {

OpenedPorts openPorts(TMemMap& map, bool constantPorts) {
  OpenedPorts opened;
  for (int a = 0; a < kPortCount; ++a) {
    TMemMapItem& item = map[static_cast<size_t>(a)];
    switch (item.Kind) {
      case mkNone:
        opened.inputs.set(static_cast<size_t>(a));
        opened.outputs.set(static_cast<size_t>(a));
        item.Visible = 1;
        break;
      case mkInput:
        opened.outputs.set(static_cast<size_t>(a));
        break;
      case mkOutput:
        opened.inputs.set(static_cast<size_t>(a));
        break;
      default:
        continue;
    }
    item.Kind = mkInAndOut;
  }
  if (!constantPorts) return opened;
  for (int k = 0; k < kConstantPortCount; ++k) {
    TMemMapItem& item = map[static_cast<size_t>(constantPortIndex(k))];
    if (item.Kind != mkNone) continue;
    item.Kind = mkOutput;
    item.Visible = 1;
    opened.outputs.set(static_cast<size_t>(constantPortIndex(k)));
  }
  return opened;
}

}  // namespace tarvik
