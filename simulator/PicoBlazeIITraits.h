// The decode switch of Picoblaze II (see StepCore.h). Internal to the simulator
// library: the default rules and the chip's rules (ChipRules.cpp) are built
// from it in translation units of their own.
#pragma once

#include "simulator/StepCore.h"

namespace tarvik::step {
// Local to each file that includes it: the run loops built from it stay
// functions of that file, laid out with it.
namespace {

struct PicoBlazeIITraits : step::VariantTraits<TPicoBlazeVariant::pbtII> {
  // Group = bits 17..13; bit 16, the register-operand flag, is part of it.
  template <class C>
  static TARVIK_INLINE int execute(C& c, uint32_t w, int32_t& next) {
    switch ((w >> 13) & 0x1F) {
      case 0x00: return c.template alu<Alu::Load>(sX(w), kk(w));
      case 0x01: return c.template alu<Alu::And>(sX(w), kk(w));
      case 0x02: return c.template alu<Alu::Or>(sX(w), kk(w));
      case 0x03: return c.template alu<Alu::Xor>(sX(w), kk(w));
      case 0x04: return c.template alu<Alu::Add>(sX(w), kk(w));
      case 0x05: return c.template alu<Alu::AddC>(sX(w), kk(w));
      case 0x06: return c.template alu<Alu::Sub>(sX(w), kk(w));
      case 0x07: return c.template alu<Alu::SubC>(sX(w), kk(w));
      case 0x08: return c.template alu<Alu::Load>(sX(w), c.reg(sY(w)));
      case 0x09: return c.template alu<Alu::And>(sX(w), c.reg(sY(w)));
      case 0x0A: return c.template alu<Alu::Or>(sX(w), c.reg(sY(w)));
      case 0x0B: return c.template alu<Alu::Xor>(sX(w), c.reg(sY(w)));
      case 0x0C: return c.template alu<Alu::Add>(sX(w), c.reg(sY(w)));
      case 0x0D: return c.template alu<Alu::AddC>(sX(w), c.reg(sY(w)));
      case 0x0E: return c.template alu<Alu::Sub>(sX(w), c.reg(sY(w)));
      case 0x0F: return c.template alu<Alu::SubC>(sX(w), c.reg(sY(w)));
      case 0x10: return c.portInput(sX(w), static_cast<int>(kk(w)));  // $20000
      case 0x18: return c.portInputIndirect(sX(w), sY(w));  // $30000
      case 0x11: return c.portOutput(sX(w), static_cast<int>(kk(w)));  // $22000
      case 0x19: return c.portOutputIndirect(sX(w), sY(w));  // $32000
      case 0x12: return c.ret(condition(w), next);                   // $24000
      case 0x14: return c.shift(sX(w), w & 0xF);                      // $28000
      case 0x16:                                                  // $2C000
        if constexpr (C::kChip) return c.reti(w & 1, next);
        switch (w & 0xF) {
          case 0: return c.reti(false, next);
          case 1: return c.reti(true, next);
          default: return c.fail(ssUnsupported);
        }
      case 0x1A: return c.jump(condition(w), target(w), next);          // $34000
      case 0x1B: return c.call(condition(w), target(w), next);          // $36000
      case 0x1E:                                                  // $3C000
        if constexpr (C::kChip) return c.interruptEnable(w & 1);
        switch (w & 0xF) {
          case 0: return c.interruptEnable(false);
          case 1: return c.interruptEnable(true);
          default: return c.fail(ssUnsupported);
        }
      default: return c.fail(ssUnsupported);
    }
  }
};

}  // namespace
}  // namespace tarvik::step
