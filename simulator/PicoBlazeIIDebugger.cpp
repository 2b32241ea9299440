// Picoblaze II: 18-bit words, 1024 words of program memory, 32 registers.
#include "simulator/StepCore.h"

namespace tarvik {

namespace {

using step::Alu;

struct PicoBlazeIITraits {
  static constexpr TPicoBlazeVariant kVariant = TPicoBlazeVariant::pbtII;
  static constexpr int kRomSize = variantInfo(kVariant).romSize;
  static constexpr int kStackDepth = variantInfo(kVariant).stackDepth;
  static constexpr int32_t kVector = static_cast<int32_t>(variantInfo(kVariant).interruptVector);

  // Group = bits 17..13; bit 16, the register-operand flag, is part of it.
  template <class C>
  static TARVIK_INLINE int execute(C& c, uint32_t w, int32_t& next) {
    const unsigned x = (w >> 8) & 0x1F;
    const unsigned y = (w >> 3) & 0x1F;
    const int64_t kk = w & 0xFF;
    const unsigned condition = (w >> 10) & 7;
    const int32_t target = static_cast<int32_t>(w & 0x3FF);
    switch ((w >> 13) & 0x1F) {
      case 0x00: return c.template alu<Alu::Load>(x, kk);
      case 0x01: return c.template alu<Alu::And>(x, kk);
      case 0x02: return c.template alu<Alu::Or>(x, kk);
      case 0x03: return c.template alu<Alu::Xor>(x, kk);
      case 0x04: return c.template alu<Alu::Add>(x, kk);
      case 0x05: return c.template alu<Alu::AddC>(x, kk);
      case 0x06: return c.template alu<Alu::Sub>(x, kk);
      case 0x07: return c.template alu<Alu::SubC>(x, kk);
      case 0x08: return c.template alu<Alu::Load>(x, c.reg(y));
      case 0x09: return c.template alu<Alu::And>(x, c.reg(y));
      case 0x0A: return c.template alu<Alu::Or>(x, c.reg(y));
      case 0x0B: return c.template alu<Alu::Xor>(x, c.reg(y));
      case 0x0C: return c.template alu<Alu::Add>(x, c.reg(y));
      case 0x0D: return c.template alu<Alu::AddC>(x, c.reg(y));
      case 0x0E: return c.template alu<Alu::Sub>(x, c.reg(y));
      case 0x0F: return c.template alu<Alu::SubC>(x, c.reg(y));
      case 0x10: return c.input(x, static_cast<int>(kk));         // $20000
      case 0x18: return c.input(x, c.reg(y) & 0xFF);              // $30000
      case 0x11: return c.output(x, static_cast<int>(kk));        // $22000
      case 0x19: return c.output(x, c.reg(y) & 0xFF);             // $32000
      case 0x12: return c.ret(condition, next);                   // $24000
      case 0x14: return c.shift(x, w & 0xF);                      // $28000
      case 0x16:                                                  // $2C000
        switch (w & 0xF) {
          case 0: return c.reti(false, next);
          case 1: return c.reti(true, next);
          default: return c.fail(ssUnsupported);
        }
      case 0x1A: return c.jump(condition, target, next);          // $34000
      case 0x1B: return c.call(condition, target, next);          // $36000
      case 0x1E:                                                  // $3C000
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

TPicoBlazeIIDebugger::TPicoBlazeIIDebugger() : TPicoBlazeDebugger(PicoBlazeIITraits::kRomSize) {}
int TPicoBlazeIIDebugger::ROMSize() const { return PicoBlazeIITraits::kRomSize; }
TPicoBlazeVariant TPicoBlazeIIDebugger::Variant() const { return PicoBlazeIITraits::kVariant; }
bool TPicoBlazeIIDebugger::Step() { return stepAs<PicoBlazeIITraits>(); }
int TPicoBlazeIIDebugger::RunSteps(int budget) { return runStepsAs<PicoBlazeIITraits>(budget); }

}  // namespace tarvik
