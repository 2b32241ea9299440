// The decode switch of Picoblaze 3 (see StepCore.h). Internal to the simulator
// library: the default rules and the chip's rules (ChipRules.cpp) are built
// from it in translation units of their own.
#pragma once

#include "simulator/StepCore.h"

namespace tarvik::step {
// Local to each file that includes it: the run loops built from it stay
// functions of that file, laid out with it.
namespace {

struct PicoBlaze3Traits : step::VariantTraits<TPicoBlazeVariant::pbt3> {
  // Group = bits 17..12; bit 12, the register-operand flag, is part of it.
  template <class C>
  static TARVIK_INLINE int execute(C& c, uint32_t w, int32_t& next) {
    if constexpr (C::kChip) {
      // The chip decodes five bits of the group for these, and RETI and the
      // interrupt enable word by bit 0; what else lies outside the set does
      // nothing.
      switch ((w >> 13) & 0x1F) {
        case 0x04: return c.template alu<Alu::Load>(sX(w), (w & 0x1000) ? c.reg(sY(w)) : kk(w));
        case 0x10: return c.shift(sX(w), w & 0xF);
        case 0x1C: return c.reti(w & 1, next);
        case 0x1E:
        case 0x1F: return c.interruptEnable(w & 1);
        case 0x00: case 0x02: case 0x03: case 0x05: case 0x06: case 0x07: case 0x09: case 0x0A:
        case 0x0C: case 0x0D: case 0x0E: case 0x0F: case 0x15: case 0x16: case 0x17: case 0x18:
        case 0x1A: break;
        default: return step::kDone;
      }
    }
    switch ((w >> 12) & 0x3F) {
      case 0x00: return c.template alu<Alu::Load>(sX(w), kk(w));
      case 0x01: return c.template alu<Alu::Load>(sX(w), c.reg(sY(w)));
      case 0x0A: return c.template alu<Alu::And>(sX(w), kk(w));
      case 0x0B: return c.template alu<Alu::And>(sX(w), c.reg(sY(w)));
      case 0x0C: return c.template alu<Alu::Or>(sX(w), kk(w));
      case 0x0D: return c.template alu<Alu::Or>(sX(w), c.reg(sY(w)));
      case 0x0E: return c.template alu<Alu::Xor>(sX(w), kk(w));
      case 0x0F: return c.template alu<Alu::Xor>(sX(w), c.reg(sY(w)));
      case 0x12: return c.template alu<Alu::Test>(sX(w), kk(w));
      case 0x13: return c.template alu<Alu::Test>(sX(w), c.reg(sY(w)));
      case 0x14: return c.template alu<Alu::Comp>(sX(w), kk(w));
      case 0x15: return c.template alu<Alu::Comp>(sX(w), c.reg(sY(w)));
      case 0x18: return c.template alu<Alu::Add>(sX(w), kk(w));
      case 0x19: return c.template alu<Alu::Add>(sX(w), c.reg(sY(w)));
      case 0x1A: return c.template alu<Alu::AddC>(sX(w), kk(w));
      case 0x1B: return c.template alu<Alu::AddC>(sX(w), c.reg(sY(w)));
      case 0x1C: return c.template alu<Alu::Sub>(sX(w), kk(w));
      case 0x1D: return c.template alu<Alu::Sub>(sX(w), c.reg(sY(w)));
      case 0x1E: return c.template alu<Alu::SubC>(sX(w), kk(w));
      case 0x1F: return c.template alu<Alu::SubC>(sX(w), c.reg(sY(w)));
      case 0x04: return c.portInput(sX(w), static_cast<int>(kk(w)));
      case 0x05: return c.portInputIndirect(sX(w), sY(w));
      case 0x06: return c.scratchFetch(sX(w), static_cast<int>(kk(w)));
      case 0x07: return c.scratchFetchIndirect(sX(w), sY(w));
      case 0x2C: return c.portOutput(sX(w), static_cast<int>(kk(w)));
      case 0x2D: return c.portOutputIndirect(sX(w), sY(w));
      case 0x2E: return c.scratchStore(sX(w), static_cast<int>(kk(w)));
      case 0x2F: return c.scratchStoreIndirect(sX(w), sY(w));
      case 0x20: return c.shift(sX(w), w & 0xF);
      case 0x2A:
      case 0x2B: return c.ret(condition(w), next);
      case 0x30:
      case 0x31: return c.call(condition(w), target(w), next);
      case 0x34:
      case 0x35: return c.jump(condition(w), target(w), next);
      case 0x38:
        switch (w & 0xF) {
          case 0: return c.reti(false, next);
          case 1: return c.reti(true, next);
          default: return c.fail(ssUnsupported);
        }
      case 0x3C:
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
