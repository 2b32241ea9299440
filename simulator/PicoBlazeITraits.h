// The decode switch of Picoblaze I (see StepCore.h). Internal to the simulator
// library: the default rules and the chip's rules (ChipRules.cpp) are built
// from it in translation units of their own.
#pragma once

#include "simulator/StepCore.h"

namespace tarvik::step {
// Local to each file that includes it: the run loops built from it stay
// functions of that file, laid out with it.
namespace {

struct PicoBlazeITraits : step::VariantTraits<TPicoBlazeVariant::pbtI> {
  template <class C>
  static TARVIK_INLINE int execute(C& c, uint32_t w, int32_t& next) {
    // Port operand: bit 12 selects register sY instead of the constant.
    const bool indirect = (w & 0x1000) != 0;
    switch (w >> 12) {
      // Constant form: the operation is the top hex digit.
      case 0x0: return c.template alu<Alu::Load>(sX(w), kk(w));
      case 0x1: return c.template alu<Alu::And>(sX(w), kk(w));
      case 0x2: return c.template alu<Alu::Or>(sX(w), kk(w));
      case 0x3: return c.template alu<Alu::Xor>(sX(w), kk(w));
      case 0x4: return c.template alu<Alu::Add>(sX(w), kk(w));
      case 0x5: return c.template alu<Alu::AddC>(sX(w), kk(w));
      case 0x6: return c.template alu<Alu::Sub>(sX(w), kk(w));
      case 0x7: return c.template alu<Alu::SubC>(sX(w), kk(w));
      case 0x8:
      case 0x9: return flow(c, w, next);
      case 0xA:
      case 0xB: return indirect ? c.portInputIndirect(sX(w), sY(w)) : c.portInput(sX(w), static_cast<int>(kk(w)));
      case 0xC: {
        // Register form: the operation is the low hex digit.
        const int64_t v = c.reg(sY(w));
        switch (w & 0xF) {
          case 0x0: return c.template alu<Alu::Load>(sX(w), v);
          case 0x1: return c.template alu<Alu::And>(sX(w), v);
          case 0x2: return c.template alu<Alu::Or>(sX(w), v);
          case 0x3: return c.template alu<Alu::Xor>(sX(w), v);
          case 0x4: return c.template alu<Alu::Add>(sX(w), v);
          case 0x5: return c.template alu<Alu::AddC>(sX(w), v);
          case 0x6: return c.template alu<Alu::Sub>(sX(w), v);
          case 0x7: return c.template alu<Alu::SubC>(sX(w), v);
          default: return c.fail(ssUnsupported);
        }
      }
      case 0xD: return c.shift(sX(w), w & 0xF);
      case 0xE:
      case 0xF: return indirect ? c.portOutputIndirect(sX(w), sY(w)) : c.portOutput(sX(w), static_cast<int>(kk(w)));
      default: return c.fail(ssUnsupported);  // wider than 16 bits
    }
  }

  // Words $8000..$9FFF: the high byte tells jump, call or the return group;
  // its bits 12..10 are the condition.
  template <class C>
  static TARVIK_INLINE int flow(C& c, uint32_t w, int32_t& next) {
    const unsigned condition = (w >> 10) & 7;
    const int32_t target = static_cast<int32_t>(w & 0xFF);
    switch (w >> 8) {
      // On the chip the conditions 1..3 are unconditional.
      case 0x85: case 0x89: case 0x8D:
        if constexpr (!C::kChip) return c.fail(ssUnsupported);
        [[fallthrough]];
      case 0x81: case 0x91: case 0x95: case 0x99: case 0x9D:
        return c.jump(condition, target, next);
      case 0x87: case 0x8B: case 0x8F:
        if constexpr (!C::kChip) return c.fail(ssUnsupported);
        [[fallthrough]];
      case 0x83: case 0x93: case 0x97: case 0x9B: case 0x9F:
        return c.call(condition, target, next);
      case 0x84: case 0x88: case 0x8C:
        if constexpr (!C::kChip) return c.fail(ssUnsupported);
        [[fallthrough]];
      case 0x80: case 0x90: case 0x94: case 0x98: case 0x9C:
        switch (w) {
          case 0x8010: return c.interruptEnable(false);
          case 0x8030: return c.interruptEnable(true);
          case 0x80D0: return c.reti(false, next);
          case 0x80F0: return c.reti(true, next);
          default:
            if ((w & 0xFF) == 0x80) return c.ret(condition, next);
            return c.fail(ssUnsupported);
        }
      default: return c.fail(ssUnsupported);
    }
  }
};

}  // namespace
}  // namespace tarvik::step
