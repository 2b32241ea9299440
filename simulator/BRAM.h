// Block RAM objects: a block of data behind one port, addressed by a pointer
// that the program sets by writing the port and read back by reading it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "processor/Log.h"

namespace tarvik {

class TBRAM {
 public:
  std::vector<uint8_t> Data;  // its length is the block size
  uint16_t AddrLow = 0;       // low byte of the pointer, 0..255
  uint16_t AddrHigh = 0;      // high byte of the pointer, 0..255
  std::string InitFile;       // full path of the initialisation file
  int32_t Port = 0;           // port address, set by the assembler
  std::string Name;           // label of the declaring statement

  /// The byte at the pointer; 0 when the pointer lies beyond Data.
  uint8_t ReadByte() const {
    const unsigned pointer = GetPointer();
    return pointer < Data.size() ? Data[pointer] : 0;
  }
  /// Stores the low 8 bits at the pointer; ignored beyond Data.
  void WriteByte(int value);

  int Size() const { return static_cast<int>(Data.size()); }
  /// New length, taken as an unsigned 16-bit count; new bytes are 0.
  void SetSize(int n);
  void SetInitFile(const std::string& path) { InitFile = path; }

  uint16_t GetPointer() const { return static_cast<uint16_t>(AddrHigh * 256 + AddrLow); }
  void SetPointer(int value) {
    const auto v = static_cast<uint16_t>(value);
    AddrHigh = static_cast<uint16_t>(v >> 8);
    AddrLow = static_cast<uint16_t>(v & 0xFF);
  }

  /// Fills Data from InitFile. A failure stops the load (bytes written so far
  /// stay) and logs "Failure: in BRAM '<Name>' init: <reason>".
  void LoadInit(const LogFn& log);
};

/// Owns its block RAMs; the simulator's map only refers to them.
class TBRAMList {
 public:
  /// Takes ownership and returns the object.
  TBRAM* Add(std::unique_ptr<TBRAM> bram);
  /// Creates an empty block RAM at the end of the list.
  TBRAM* Add();
  int Count() const { return static_cast<int>(items_.size()); }
  TBRAM* operator[](int index) const { return items_[index].get(); }
  /// Frees every object and empties the list.
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TBRAM>> items_;
};

}  // namespace tarvik
