// The execution core shared by the four variants: interrupt handling, fetch,
// commit, and the ALU, shift, flow and I/O instructions. Each variant's file
// supplies a traits class with its constants and its decode switch.
// Internal to the simulator library.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>

#include "simulator/Debugger.h"

#undef EIO  // errno's EIO constant would replace the exception class name
#include "processor/Errors.h"

#define TARVIK_INLINE inline __attribute__((always_inline))

namespace tarvik::step {

enum class Alu { Load, And, Or, Xor, Add, AddC, Sub, SubC, Test, Comp };

/// Runs instructions on one simulator. PC, SP, the flags and the instruction
/// count are kept in locals while steps run back to back; they are written
/// back before anything outside the core may look at them (the data access
/// and its events, a failure, the end of a batch).
template <class V>
class Core {
 public:
  explicit Core(TPicoBlazeDebugger& d) : d_(d) { load(); }

  TARVIK_INLINE void load() {
    pc = d_.PC;
    sp = d_.SP;
    flags = d_.Flags;
    count = d_.InstructionCount;
  }
  TARVIK_INLINE void store() {
    d_.PC = pc;
    d_.SP = sp;
    d_.Flags = static_cast<uint8_t>(flags);
    d_.InstructionCount = count;
  }

  TARVIK_INLINE bool step() {
    if (flags & (kFlagInterruptEdge | kFlagInterruptLevel | kFlagInterruptLatched)) [[unlikely]] {
      if (interrupt()) return true;
    }
    // PC can be set from outside; an address beyond the program memory holds
    // nothing to fetch.
    if (static_cast<uint32_t>(pc) >= static_cast<uint32_t>(V::kRomSize)) [[unlikely]]
      return fail(ssOutOfROM);
    TROMEntry& entry = d_.ROM[pc];
    if (!entry.HasCode) [[unlikely]] return fail(ssNoInstruction);
    entry.Executed = 1;
    int32_t next = pc + 1;
    if (!V::execute(*this, static_cast<uint32_t>(entry.Opcode), next)) [[unlikely]] return false;
    if (static_cast<uint32_t>(next) >= static_cast<uint32_t>(V::kRomSize)) [[unlikely]]
      return fail(ssOutOfROM);
    pc = next;
    ++count;
    return true;
  }

  // --- instruction groups, called by the variant's decode switch ---

  TARVIK_INLINE int32_t reg(unsigned index) const { return d_.Registers[index]; }

  template <Alu op>
  TARVIK_INLINE bool alu(unsigned x, int64_t v) {
    int64_t value = d_.Registers[x];
    int64_t carryIn = (flags & kFlagCarry) ? 1 : 0;
    int64_t r = 0;
    switch (op) {
      case Alu::Load:
        d_.Registers[x] = static_cast<int32_t>(v & 0xFF);
        return true;
      case Alu::Test: {
        r = value & v & 0xFF;
        setZeroCarry(r == 0, std::popcount(static_cast<uint32_t>(r)) & 1);
        return true;
      }
      case Alu::And: r = value & v; break;
      case Alu::Or: r = value | v; break;
      case Alu::Xor: r = value ^ v; break;
      case Alu::Add: r = value + v; break;
      case Alu::AddC: r = value + v + carryIn; break;
      case Alu::Sub: r = value - v; break;
      case Alu::SubC: r = value - v - carryIn; break;
      case Alu::Comp: r = value - v; break;
    }
    setZeroCarry((r & 0xFF) == 0, r < 0 || r > 0xFF);
    if (op != Alu::Comp) d_.Registers[x] = static_cast<int32_t>(r & 0xFF);
    return true;
  }

  /// Shift or rotate of register x by function bits 3..0 of the word.
  TARVIK_INLINE bool shift(unsigned x, unsigned function) {
    uint32_t value = static_cast<uint32_t>(d_.Registers[x]);
    uint32_t b7 = (value >> 7) & 1, b0 = value & 1;
    uint32_t carryIn = (flags & kFlagCarry) ? 1 : 0;
    uint32_t result;
    uint32_t carry;
    switch (function) {
      case 0x0: result = (value << 1) | carryIn; carry = b7; break;  // SLA
      case 0x2: result = (value << 1) | b7; carry = b7; break;       // RL
      case 0x4: result = (value << 1) | b0; carry = b7; break;       // SLX
      case 0x6: result = value << 1; carry = b7; break;              // SL0
      case 0x7: result = (value << 1) | 1; carry = b7; break;        // SL1
      case 0x8: result = (carryIn << 7) | (value >> 1); carry = b0; break;  // SRA
      case 0xA: result = (value >> 1) | (b7 << 7); carry = b0; break;       // SRX
      case 0xC: result = (value >> 1) | (b0 << 7); carry = b0; break;       // RR
      case 0xE: result = value >> 1; carry = b0; break;                     // SR0
      case 0xF: result = (value >> 1) | 0x80; carry = b0; break;            // SR1
      default: return fail(ssUnsupported);
    }
    result &= 0xFF;
    d_.Registers[x] = static_cast<int32_t>(result);
    setZeroCarry(result == 0, carry);
    return true;
  }

  TARVIK_INLINE bool jump(unsigned condition, int32_t target, int32_t& next) {
    bool holds;
    if (!test(condition, holds)) return fail(ssUnsupported);
    if (holds) next = target;
    return true;
  }

  TARVIK_INLINE bool call(unsigned condition, int32_t target, int32_t& next) {
    bool holds;
    if (!test(condition, holds)) return fail(ssUnsupported);
    if (!holds) return true;
    // The hardware stack holds kStackDepth addresses; the call that would
    // need one more is refused rather than overwriting the oldest.
    if (sp >= V::kStackDepth) return fail(ssStackOverflow);
    // A stack left broken by a return from an empty stack takes no push.
    if (sp < 0) return fail(ssStackUnderflow);
    d_.Stack[sp] = pc + 1;
    ++sp;
    next = target;
    return true;
  }

  TARVIK_INLINE bool ret(unsigned condition, int32_t& next) {
    bool holds;
    if (!test(condition, holds)) return fail(ssUnsupported);
    if (!holds) return true;
    if (sp > V::kStackDepth) return fail(ssStackOverflow);
    if (sp <= 0) {
      sp = -1;
      return fail(ssStackUnderflow);
    }
    --sp;
    next = d_.Stack[sp];
    return true;
  }

  TARVIK_INLINE bool reti(bool enable, int32_t& next) {
    if (sp > V::kStackDepth) return fail(ssStackOverflow);
    flags = (flags & ~(kFlagInterruptEnable | kFlagZero | kFlagCarry)) |
            (enable ? kFlagInterruptEnable : 0u) | ((flags & kFlagSavedZero) ? kFlagZero : 0u) |
            ((flags & kFlagSavedCarry) ? kFlagCarry : 0u);
    if (sp <= 0) {
      sp = -1;
      return fail(ssStackUnderflow);
    }
    --sp;
    next = d_.Stack[sp];
    return true;
  }

  TARVIK_INLINE bool interruptEnable(bool enable) {
    flags = enable ? (flags | kFlagInterruptEnable) : (flags & ~uint32_t{kFlagInterruptEnable});
    return true;
  }

  /// IN and FETCH: register x := the byte at address (port, or $100 + cell).
  bool input(unsigned x, int address) {
    store();
    int value;
    try {
      value = d_.ReadData(address);
    } catch (const EIO& e) {
      return ioFault(e);
    }
    // The handlers may have changed the processor; continue from what they left.
    load();
    d_.Registers[x] = value & 0xFF;
    return true;
  }

  /// OUT and STORE.
  bool output(unsigned x, int address) {
    store();
    try {
      d_.WriteData(address, d_.Registers[x]);
    } catch (const EIO& e) {
      return ioFault(e);
    }
    load();
    return true;
  }

  TARVIK_INLINE bool fail(TStepStatus status) {
    d_.Status = status;
    return false;
  }

  int32_t pc, sp, count;
  uint32_t flags;

 private:
  TARVIK_INLINE void setZeroCarry(bool zero, uint32_t carry) {
    flags = (flags & ~uint32_t{kFlagZero | kFlagCarry}) | (zero ? kFlagZero : 0u) |
            (carry ? kFlagCarry : 0u);
  }

  /// Condition field: 0 always, 4 Z, 5 NZ, 6 C, 7 NC; 1..3 do not exist.
  TARVIK_INLINE bool test(unsigned condition, bool& holds) const {
    switch (condition) {
      case 0: holds = true; return true;
      case 4: holds = flags & kFlagZero; return true;
      case 5: holds = !(flags & kFlagZero); return true;
      case 6: holds = flags & kFlagCarry; return true;
      case 7: holds = !(flags & kFlagCarry); return true;
      default: return false;
    }
  }

  /// A request is latched by one step and taken by the next, both with
  /// interrupts enabled.
  bool interrupt() {
    if ((flags & (kFlagInterruptEdge | kFlagInterruptLevel)) && (flags & kFlagInterruptEnable)) {
      if (!(flags & kFlagInterruptLatched)) {
        flags |= kFlagInterruptLatched;
        return true;
      }
      flags &= ~uint32_t{kFlagInterruptEdge | kFlagInterruptEnable | kFlagInterruptLatched |
                         kFlagSavedZero | kFlagSavedCarry};
      if (flags & kFlagZero) flags |= kFlagSavedZero;
      if (flags & kFlagCarry) flags |= kFlagSavedCarry;
      // With a full stack the interrupt is dropped.
      if (sp >= 0 && sp < V::kStackDepth) {
        d_.Stack[sp] = pc;
        ++sp;
        pc = V::kVector;
      }
      return true;
    }
    flags &= ~uint32_t{kFlagInterruptLatched};
    return false;
  }

  // Cold path: the message goes to the log with the program counter, and the
  // program is reset.
  [[gnu::noinline, gnu::cold]] bool ioFault(const EIO& e) {
    char pcText[16];
    std::snprintf(pcText, sizeof pcText, "%02X", static_cast<unsigned>(d_.PC));
    logLine(d_.Log, std::string(e.what()) + "; Program Counter: $" + pcText);
    d_.SetState(dsReset);
    load();
    return fail(ssIONotMapped);
  }

  TPicoBlazeDebugger& d_;
};

}  // namespace tarvik::step

namespace tarvik {

template <class Traits>
bool TPicoBlazeDebugger::stepAs() {
  step::Core<Traits> core(*this);
  bool ok = core.step();
  core.store();
  return ok;
}

template <class Traits>
int TPicoBlazeDebugger::runStepsAs(int budget) {
  step::Core<Traits> core(*this);
  for (int done = 1; done <= budget; ++done) {
    if (!core.step()) [[unlikely]] {
      core.store();
      SetState(dsHalted);
      return done;
    }
    // An event handler may have paused, reset or cleared the program.
    if (State != dsRunning) [[unlikely]] {
      core.store();
      return done;
    }
    if (core.pc == RunToAddress ||
        (BreakpointCount != 0 && static_cast<uint32_t>(core.pc) < static_cast<uint32_t>(BreakpointBits) &&
         breakpointBit(core.pc))) [[unlikely]] {
      core.store();
      SetState(dsPaused);
      return done;
    }
  }
  core.store();
  return budget;
}

}  // namespace tarvik
