// The memory and I/O map: what lies behind each of the 256 port addresses
// (and the 16 constant ports of Picoblaze 6), declared by the assembler's map directives and used by the simulator.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "processor/Variant.h"

namespace tarvik {

class TBRAM;  // block RAM object (simulator/BRAM.h), owned by the assembler

enum TMapKind : uint8_t {
  mkNone = 0,      // not mapped
  mkRAM = 1,       // RAM cell (DSRAM)
  mkROM = 2,       // ROM cell (DSROM)
  mkInput = 3,     // input port (DSIN)
  mkOutput = 4,    // output port (DSOUT)
  mkInOut = 5,     // one combined in/out port (DSIO, DS)
  mkInAndOut = 6,  // declared by both DSIN and DSOUT: separate panels
  mkScratch = 7,   // scratch-pad cell (simulator only)
  mkBRAM = 8,      // port of a block RAM (BROM)
};

/// One map entry. The strings are owned; `BRAM` is a non-owning reference.
struct TMemMapItem {
  TMapKind Kind = mkNone;
  uint8_t Value = 0;    // contents of a RAM or ROM cell
  uint8_t Written = 0;  // the program wrote this RAM cell
  uint8_t Visible = 0;  // the address gets a panel in the I/O view
  TBRAM* BRAM = nullptr;
  std::string InName;     // input side, RAM/ROM block (first cell), block RAM name
  std::string OutName;    // output side
  std::string InFile;     // full path of the input-value file (DSIN)
  std::string OutFile;    // full path of the output log file (DSOUT, DSIO)
  std::string OutFormat;  // format of each logged value; empty means "$%.2x"
  uint8_t Terminal = 0;      // the terminal's roles at this port (kTerminalRx, ...); kind mkInOut then
  uint8_t TerminalBits = 0;  // status bits: "receive data present" low nibble, "transmit full" high

  bool operator==(const TMemMapItem&) const = default;
};

/// The map holds the kPortCount ports, then the constant ports k0 to k15 of
/// Picoblaze 6 (output only; OUTK writes them and nothing else).
inline constexpr int kMapSize = kPortCount + kConstantPortCount;
/// The map index, and the event address, of constant port k.
constexpr int constantPortIndex(int k) { return kPortCount + k; }
constexpr bool isConstantPort(int index) { return index >= kPortCount && index < kMapSize; }

using TMemMap = std::array<TMemMapItem, kMapSize>;
using TStore = std::array<TMemMapItem, kScratchPadCells>;

/// The roles of a terminal port (DSTERM): where the program reads received
/// bytes, writes bytes to send, and reads the status.
inline constexpr uint8_t kTerminalRx = 1;
inline constexpr uint8_t kTerminalTx = 2;
inline constexpr uint8_t kTerminalStatus = 4;
/// Status bits of the usual UART macros: bit 3 "receive data present",
/// bit 2 "transmit full".
inline constexpr int kDefaultRxReadyBit = 3;
inline constexpr int kDefaultTxFullBit = 2;
inline constexpr uint8_t kDefaultTerminalBits = kDefaultRxReadyBit | kDefaultTxFullBit << 4;

/// RAM and ROM blocks: 16 consecutive ports starting at a multiple of 16.
inline constexpr int kMemBlockSize = 16;
inline constexpr int kHighestMemBlockStart = 0xF0;

}  // namespace tarvik
