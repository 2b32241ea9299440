// The decode switch of Picoblaze CR (see StepCore.h). Internal to the
// simulator library: the default run and the counting run (CoverageRules.cpp)
// are built from it in translation units of their own.
#pragma once

#include "simulator/StepCore.h"

namespace tarvik::step {
// Local to each file that includes it: the run loops built from it stay
// functions of that file, laid out with it.
namespace {

struct PicoBlazeCTraits : step::VariantTraits<TPicoBlazeVariant::pbtC> {
  // Group = bits 15..11; bit 14, the register-operand flag, is part of it.
  template <class C>
  static TARVIK_INLINE int execute(C& c, uint32_t w, int32_t& next) {
    switch ((w >> 11) & 0x1F) {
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
      case 0x10: return c.portInput(sX(w), static_cast<int>(kk(w)));  // $8000
      case 0x18: return c.portInputIndirect(sX(w), sY(w));  // $C000
      case 0x11: return c.portOutput(sX(w), static_cast<int>(kk(w)));  // $8800
      case 0x19: return c.portOutputIndirect(sX(w), sY(w));  // $C800
      case 0x12: return c.ret(condition(w), next);                   // $9000
      case 0x14: return c.shift(sX(w), w & 0xF);                      // $A000
      case 0x16:                                                  // $B000
        switch (w & 0xF) {
          case 0: return c.interruptEnable(true);
          case 1: return c.interruptEnable(false);
          default: return c.fail(ssUnsupported);
        }
      case 0x1A: return c.jump(condition(w), target(w), next);          // $D000
      case 0x1B: return c.call(condition(w), target(w), next);          // $D800
      case 0x1E:                                                  // $F000
        // The option is encoded inverted: 0 is RETI ENABLE.
        switch (w & 0xF) {
          case 0: return c.reti(true, next);
          case 1: return c.reti(false, next);
          default: return c.fail(ssUnsupported);
        }
      default: return c.fail(ssUnsupported);
    }
  }
};


}  // namespace
}  // namespace tarvik::step
