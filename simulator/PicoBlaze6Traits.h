// The decode switch of Picoblaze 6 (see StepCore.h), for each size of the
// program memory. Internal to the simulator library: the default run and the
// counting run (CoverageRules.cpp) are built from it in translation units of
// their own.
#pragma once

#include "simulator/StepCore.h"

namespace tarvik::step {
// Local to each file that includes it: the run loops built from it stay
// functions of that file, laid out with it.
namespace {

/// The program memory size is part of the traits, so that the run loop keeps
/// its compile-time bounds; the core's other options are read from the
/// simulator where they are used.
template <int RomSize>
struct PicoBlaze6Traits : step::VariantTraits<TPicoBlazeVariant::pbt6> {
  static constexpr int kRomSize = RomSize;
  static constexpr bool kBanks = true;
  static constexpr bool kInterruptOverflowStops = true;

  static const TCoreOptions& options(const TPicoBlazeDebugger& d) {
    return static_cast<const TPicoBlaze6Debugger&>(d).CoreOptions();
  }
  static int32_t vector(const TPicoBlazeDebugger& d) { return options(d).InterruptVector; }
  static int32_t hwBuild(const TPicoBlazeDebugger& d) { return options(d).HwBuild; }
  // The cell wraps at the size of the scratch pad.
  static int scratchAddress(const TPicoBlazeDebugger& d, int32_t cell) {
    return 0x100 | (cell & (d.ScratchPadCells() - 1));
  }

  // The opcode is bits 17..12. The two-operand instructions take a register
  // at the even opcode and a constant at the odd one.
  template <class C>
  static TARVIK_INLINE int execute(C& c, uint32_t w, int32_t& next) {
    switch ((w >> 12) & 0x3F) {
      case 0x00: return c.template alu<Alu::Load>(sX(w), c.reg(sY(w)));
      case 0x01: return c.template alu<Alu::Load>(sX(w), kk(w));
      case 0x02: return c.template alu<Alu::And>(sX(w), c.reg(sY(w)));
      case 0x03: return c.template alu<Alu::And>(sX(w), kk(w));
      case 0x04: return c.template alu<Alu::Or>(sX(w), c.reg(sY(w)));
      case 0x05: return c.template alu<Alu::Or>(sX(w), kk(w));
      case 0x06: return c.template alu<Alu::Xor>(sX(w), c.reg(sY(w)));
      case 0x07: return c.template alu<Alu::Xor>(sX(w), kk(w));
      case 0x08: return c.portInputIndirect(sX(w), sY(w));
      case 0x09: return c.portInput(sX(w), static_cast<int>(kk(w)));
      case 0x0A: return c.scratchFetchIndirect(sX(w), sY(w));
      case 0x0B: return c.scratchFetch(sX(w), static_cast<int>(kk(w)));
      case 0x0C: return c.template alu<Alu::Test>(sX(w), c.reg(sY(w)));
      case 0x0D: return c.template alu<Alu::Test>(sX(w), kk(w));
      case 0x0E: return c.template alu<Alu::TestC>(sX(w), c.reg(sY(w)));
      case 0x0F: return c.template alu<Alu::TestC>(sX(w), kk(w));
      case 0x10: return c.template alu<Alu::Add>(sX(w), c.reg(sY(w)));
      case 0x11: return c.template alu<Alu::Add>(sX(w), kk(w));
      case 0x12: return c.template alu<Alu::AddCZ>(sX(w), c.reg(sY(w)));
      case 0x13: return c.template alu<Alu::AddCZ>(sX(w), kk(w));
      case 0x14: {
        const unsigned code = w & 0xFF;
        if (code < 0x10) return c.shift(sX(w), code);
        if (code == 0x80) return c.hwBuild(sX(w));
        return c.fail(ssUnsupported);
      }
      case 0x16: return c.star(sX(w), c.reg(sY(w)));
      case 0x17: return c.star(sX(w), kk(w));
      case 0x18: return c.template alu<Alu::Sub>(sX(w), c.reg(sY(w)));
      case 0x19: return c.template alu<Alu::Sub>(sX(w), kk(w));
      case 0x1A: return c.template alu<Alu::SubCZ>(sX(w), c.reg(sY(w)));
      case 0x1B: return c.template alu<Alu::SubCZ>(sX(w), kk(w));
      case 0x1C: return c.template alu<Alu::Comp>(sX(w), c.reg(sY(w)));
      case 0x1D: return c.template alu<Alu::Comp>(sX(w), kk(w));
      case 0x1E: return c.template alu<Alu::CompC>(sX(w), c.reg(sY(w)));
      case 0x1F: return c.template alu<Alu::CompC>(sX(w), kk(w));
      case 0x20: return c.call(0, target(w), next);
      case 0x30: return c.call(4, target(w), next);
      case 0x34: return c.call(5, target(w), next);
      case 0x38: return c.call(6, target(w), next);
      case 0x3C: return c.call(7, target(w), next);
      case 0x22: return c.jump(0, target(w), next);
      case 0x32: return c.jump(4, target(w), next);
      case 0x36: return c.jump(5, target(w), next);
      case 0x3A: return c.jump(6, target(w), next);
      case 0x3E: return c.jump(7, target(w), next);
      case 0x25: return c.ret(0, next);
      case 0x31: return c.ret(4, next);
      case 0x35: return c.ret(5, next);
      case 0x39: return c.ret(6, next);
      case 0x3D: return c.ret(7, next);
      case 0x21: return c.loadReturn(sX(w), kk(w), next);
      case 0x24: return c.callPair(sX(w), sY(w), next);
      case 0x26: return c.jumpPair(sX(w), sY(w), next);
      // ENABLE, RETI and REGBANK take their choice from bit 0; the other
      // operand bits must be clear, as on the other variants.
      case 0x28: return (w & 0xFFE) ? c.fail(ssUnsupported) : c.interruptEnable(w & 1);
      case 0x29: return (w & 0xFFE) ? c.fail(ssUnsupported) : c.reti(w & 1, next);
      case 0x2B: return c.outputConstant(static_cast<int32_t>(kConstantPortValue.extract(w)),
                                         static_cast<int>(kConstantPortNumber.extract(w)));
      case 0x2C: return c.portOutputIndirect(sX(w), sY(w));
      case 0x2D: return c.portOutput(sX(w), static_cast<int>(kk(w)));
      case 0x2E: return c.scratchStoreIndirect(sX(w), sY(w));
      case 0x2F: return c.scratchStore(sX(w), static_cast<int>(kk(w)));
      case 0x37: return (w & 0xFFE) ? c.fail(ssUnsupported) : c.regBank(w & 1);
      default: return c.fail(ssUnsupported);
    }
  }
};

using Traits1K = PicoBlaze6Traits<1024>;
using Traits2K = PicoBlaze6Traits<2048>;
using Traits4K = PicoBlaze6Traits<4096>;
static_assert(Traits4K::kRomSize == variantInfo(TPicoBlazeVariant::pbt6).romSize);

}  // namespace
}  // namespace tarvik::step
