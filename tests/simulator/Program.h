// Test helper: instruction words composed from the processor tables, and a
// loader that puts them into a simulator with line = address + 1.
#pragma once

#include <cstdint>
#include <vector>

#include "processor/InstructionSet.h"
#include "simulator/Debugger.h"

namespace tarvik::test {

inline constexpr int kZ = 4, kNZ = 5, kC = 6, kNC = 7;

struct Words {
  TPicoBlazeVariant v;

  const FieldLayout& f() const { return fieldLayout(v); }
  uint32_t base(int slot) const { return baseOpcode(v, slot); }

  uint32_t aluK(int slot, int x, int kk) const {
    uint32_t b = base(slot);
    // Picoblaze I: the constant form's operation is the top hex digit.
    if (v == TPicoBlazeVariant::pbtI) b = (b & 0xF) * 0x1000;
    return b | f().constantFlag | f().sX.place(x) | f().constant.place(kk);
  }
  uint32_t aluR(int slot, int x, int y) const {
    return base(slot) | f().registerFlag | f().sX.place(x) | f().sY.place(y);
  }
  uint32_t shift(int slot, int x) const { return base(slot) | f().sX.place(x); }
  uint32_t jump(int condition, int address) const { return flow(slJump, condition, address); }
  uint32_t call(int condition, int address) const { return flow(slCall, condition, address); }
  uint32_t ret(int condition = 0) const {
    // Picoblaze 6: conditional returns start from their own base (31, 35, 39, 3D).
    if (v == TPicoBlazeVariant::pbt6 && condition) return kPbt6ConditionalReturnBase | f().condition.place(condition);
    return base(slRet) | f().condition.place(condition);
  }
  uint32_t reti(bool enable) const {
    int option = enable ? 1 : 0;
    switch (v) {
      case TPicoBlazeVariant::pbtI: return base(slRetI) | option * 0x20;
      case TPicoBlazeVariant::pbtC: return base(slRetI) | (option ^ 1);
      default: return base(slRetI) | option;
    }
  }
  uint32_t portK(int slot, int x, int pp) const {
    return base(slot) | f().constantFlag | f().sX.place(x) | f().constant.place(pp);
  }
  uint32_t portR(int slot, int x, int y) const {
    return base(slot) | f().portRegisterFlag | f().sX.place(x) | f().sY.place(y);
  }
  uint32_t flow(int slot, int condition, int address) const {
    return base(slot) | f().condition.place(condition) | f().address.place(address);
  }
};

/// Puts words at origin, origin + 1, ... with source line = address + 1.
inline void loadWords(TPicoBlazeDebugger& d, const std::vector<uint32_t>& words, int origin = 0) {
  for (int i = 0; i < static_cast<int>(words.size()); ++i)
    d.SetROM(origin + i, TROMEntry{1, 0, origin + i + 1, static_cast<int32_t>(words[i])});
}

inline const TPicoBlazeVariant kAllVariants[] = {TPicoBlazeVariant::pbtI, TPicoBlazeVariant::pbtII,
                                                 TPicoBlazeVariant::pbt3, TPicoBlazeVariant::pbtC,
                                                 TPicoBlazeVariant::pbt6};

inline const char* variantName(TPicoBlazeVariant v) { return variantInfo(v).memberName.data(); }

}  // namespace tarvik::test
