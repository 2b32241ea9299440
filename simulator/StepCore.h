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

#include "processor/Errors.h"

#define TARVIK_INLINE inline __attribute__((always_inline))

namespace tarvik::step {

enum class Alu { Load, And, Or, Xor, Add, AddC, Sub, SubC, Test, Comp };

/// Outcome of one step: failed (Status tells why), done, or done after the
/// data access called out to event handlers that may have changed anything.
enum StepResult : int { kFailed = 0, kDone = 1, kCalledOut = 2 };

/// Runs instructions on one simulator. PC, SP, the flags and the instruction
/// count are kept in locals while steps run back to back; they are written
/// back before anything outside the core may look at them (the data access
/// and its events, a failure, the end of a batch). Zero and carry are held
/// apart from the other flags, as 0 or 1, because nearly every instruction
/// reads or writes them.
template <class V>
class Core {
 public:
  explicit Core(TPicoBlazeDebugger& d) : d_(d) { load(); }

  TARVIK_INLINE void load() {
    pc = d_.PC;
    sp = d_.SP;
    flags = d_.Flags;
    zero = (flags & kFlagZero) ? 1 : 0;
    carry = (flags & kFlagCarry) ? 1 : 0;
    count = d_.InstructionCount;
  }
  TARVIK_INLINE void store() {
    d_.PC = pc;
    d_.SP = sp;
    d_.Flags = static_cast<uint8_t>((flags & ~uint32_t{kFlagZero | kFlagCarry}) | (zero ? kFlagZero : 0u) |
                                    (carry ? kFlagCarry : 0u));
    d_.InstructionCount = count;
  }

  TARVIK_INLINE int step() {
    if (flags & (kFlagInterruptEdge | kFlagInterruptLevel | kFlagInterruptLatched)) [[unlikely]] {
      if (interrupt()) return kDone;
    }
    // PC can be set from outside; an address beyond the program memory holds
    // nothing to fetch.
    if (static_cast<uint32_t>(pc) >= static_cast<uint32_t>(V::kRomSize)) [[unlikely]]
      return fail(ssOutOfROM);
    TROMEntry& entry = d_.ROM[pc];
    if (!entry.HasCode) [[unlikely]] return fail(ssNoInstruction);
    entry.Executed = 1;
    int32_t next = pc + 1;
    const int result = V::execute(*this, static_cast<uint32_t>(entry.Opcode), next);
    if (result == kFailed) [[unlikely]] return kFailed;
    if (static_cast<uint32_t>(next) >= static_cast<uint32_t>(V::kRomSize)) [[unlikely]]
      return fail(ssOutOfROM);
    pc = next;
    ++count;
    return result;
  }

  // --- instruction groups, called by the variant's decode switch ---

  TARVIK_INLINE int32_t reg(unsigned index) const { return d_.Registers[index]; }

  template <Alu op>
  TARVIK_INLINE int alu(unsigned x, int64_t v) {
    const int64_t value = d_.Registers[x];
    int64_t r = 0;
    switch (op) {
      case Alu::Load:
        d_.Registers[x] = static_cast<int32_t>(v & 0xFF);
        return kDone;
      case Alu::Test:
        r = value & v & 0xFF;
        zero = r == 0;
        carry = std::popcount(static_cast<uint32_t>(r)) & 1;
        return kDone;
      case Alu::And: r = value & v; break;
      case Alu::Or: r = value | v; break;
      case Alu::Xor: r = value ^ v; break;
      case Alu::Add: r = value + v; break;
      case Alu::AddC: r = value + v + carry; break;
      case Alu::Sub: r = value - v; break;
      case Alu::SubC: r = value - v - carry; break;
      case Alu::Comp: r = value - v; break;
    }
    zero = (r & 0xFF) == 0;
    carry = static_cast<uint64_t>(r) > 0xFF;  // outside 0..255
    if (op != Alu::Comp) d_.Registers[x] = static_cast<int32_t>(r & 0xFF);
    return kDone;
  }

  /// Shift or rotate of register x by function bits 3..0 of the word.
  TARVIK_INLINE int shift(unsigned x, unsigned function) {
    const uint32_t value = static_cast<uint32_t>(d_.Registers[x]);
    const uint32_t b7 = (value >> 7) & 1, b0 = value & 1;
    uint32_t result;
    uint32_t carryOut;
    switch (function) {
      case 0x0: result = (value << 1) | carry; carryOut = b7; break;  // SLA
      case 0x2: result = (value << 1) | b7; carryOut = b7; break;     // RL
      case 0x4: result = (value << 1) | b0; carryOut = b7; break;     // SLX
      case 0x6: result = value << 1; carryOut = b7; break;            // SL0
      case 0x7: result = (value << 1) | 1; carryOut = b7; break;      // SL1
      case 0x8: result = (carry << 7) | (value >> 1); carryOut = b0; break;  // SRA
      case 0xA: result = (value >> 1) | (b7 << 7); carryOut = b0; break;     // SRX
      case 0xC: result = (value >> 1) | (b0 << 7); carryOut = b0; break;     // RR
      case 0xE: result = value >> 1; carryOut = b0; break;                   // SR0
      case 0xF: result = (value >> 1) | 0x80; carryOut = b0; break;          // SR1
      default: return fail(ssUnsupported);
    }
    result &= 0xFF;
    d_.Registers[x] = static_cast<int32_t>(result);
    zero = result == 0;
    carry = carryOut;
    return kDone;
  }

  TARVIK_INLINE int jump(unsigned condition, int32_t target, int32_t& next) {
    bool holds;
    if (!test(condition, holds)) return fail(ssUnsupported);
    // A branch, not a conditional move: the host predicts it, so the next
    // fetch does not wait for the flags.
    if (holds) {
      asm volatile("");
      next = target;
    }
    return kDone;
  }

  TARVIK_INLINE int call(unsigned condition, int32_t target, int32_t& next) {
    bool holds;
    if (!test(condition, holds)) return fail(ssUnsupported);
    if (!holds) return kDone;
    // The hardware stack holds kStackDepth addresses; the call that would
    // need one more is refused rather than overwriting the oldest.
    if (sp >= V::kStackDepth) return fail(ssStackOverflow);
    // A stack left broken by a return from an empty stack takes no push.
    if (sp < 0) return fail(ssStackUnderflow);
    d_.Stack[sp] = pc + 1;
    ++sp;
    next = target;
    return kDone;
  }

  TARVIK_INLINE int ret(unsigned condition, int32_t& next) {
    bool holds;
    if (!test(condition, holds)) return fail(ssUnsupported);
    if (!holds) return kDone;
    if (sp > V::kStackDepth) return fail(ssStackOverflow);
    if (sp <= 0) {
      sp = -1;
      return fail(ssStackUnderflow);
    }
    --sp;
    next = d_.Stack[sp];
    return kDone;
  }

  TARVIK_INLINE int reti(bool enable, int32_t& next) {
    if (sp > V::kStackDepth) return fail(ssStackOverflow);
    flags = enable ? (flags | kFlagInterruptEnable) : (flags & ~uint32_t{kFlagInterruptEnable});
    zero = (flags & kFlagSavedZero) ? 1 : 0;
    carry = (flags & kFlagSavedCarry) ? 1 : 0;
    if (sp <= 0) {
      sp = -1;
      return fail(ssStackUnderflow);
    }
    --sp;
    next = d_.Stack[sp];
    return kDone;
  }

  TARVIK_INLINE int interruptEnable(bool enable) {
    flags = enable ? (flags | kFlagInterruptEnable) : (flags & ~uint32_t{kFlagInterruptEnable});
    return kDone;
  }

  /// IN and FETCH: register x := the byte at address (port, or $100 + cell).
  /// The locals go back into the object around the access, where event
  /// handlers may look at the processor and change it.
  TARVIK_INLINE int input(unsigned x, int address) {
    store();
    bool ok = readInto(d_, x, address);
    load();
    return ok ? kCalledOut : kFailed;
  }

  /// OUT and STORE.
  TARVIK_INLINE int output(unsigned x, int address) {
    store();
    bool ok = writeFrom(d_, x, address);
    load();
    return ok ? kCalledOut : kFailed;
  }

  TARVIK_INLINE int fail(TStepStatus status) {
    d_.Status = status;
    return kFailed;
  }

  int32_t pc, sp, count;
  uint32_t flags;  // the bits other than zero and carry
  uint32_t zero, carry;

 private:
  /// Condition field: 0 always, 4 Z, 5 NZ, 6 C, 7 NC; 1..3 do not exist.
  /// Branch-free: a table of four bits per condition, indexed by carry and
  /// zero, answers whether the condition holds.
  TARVIK_INLINE bool test(unsigned condition, bool& holds) const {
    constexpr uint32_t kHolds = 0xFu | (0xAu << 16) | (0x5u << 20) | (0xCu << 24) | (0x3u << 28);
    const unsigned zc = zero | (carry << 1);
    holds = (kHolds >> (condition * 4 + zc)) & 1;
    return !((0x0Eu >> condition) & 1);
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
      if (zero) flags |= kFlagSavedZero;
      if (carry) flags |= kFlagSavedCarry;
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

  // The data access is kept out of line and away from the locals, so that
  // they can live in registers while steps run back to back.
  [[gnu::noinline]] static bool readInto(TPicoBlazeDebugger& d, unsigned x, int address) {
    int value;
    try {
      value = d.ReadData(address);
    } catch (const EIO& e) {
      return ioFault(d, e);
    }
    d.Registers[x] = value & 0xFF;
    return true;
  }

  [[gnu::noinline]] static bool writeFrom(TPicoBlazeDebugger& d, unsigned x, int address) {
    try {
      d.WriteData(address, d.Registers[x]);
    } catch (const EIO& e) {
      return ioFault(d, e);
    }
    return true;
  }

  // The message goes to the log with the program counter, and the program is
  // reset.
  [[gnu::noinline, gnu::cold]] static bool ioFault(TPicoBlazeDebugger& d, const EIO& e) {
    char pcText[16];
    std::snprintf(pcText, sizeof pcText, "%02X", static_cast<unsigned>(d.PC));
    logLine(d.Log, std::string(e.what()) + "; Program Counter: $" + pcText);
    d.SetState(dsReset);
    d.Status = ssIONotMapped;
    return false;
  }

  TPicoBlazeDebugger& d_;
};

}  // namespace tarvik::step

namespace tarvik {

template <class Traits>
bool TPicoBlazeDebugger::stepAs() {
  step::Core<Traits> core(*this);
  const bool ok = core.step() != step::kFailed;
  core.store();
  return ok;
}

template <class Traits>
int TPicoBlazeDebugger::runStepsAs(int budget) {
  step::Core<Traits> core(*this);
  // What stops the loop can change only while an event handler runs.
  int32_t stopAddress = RunToAddress;
  bool anyBreakpoint = BreakpointCount != 0;
  for (int done = 1; done <= budget; ++done) {
    const int result = core.step();
    if (result != step::kDone) [[unlikely]] {
      if (result == step::kFailed) {
        core.store();
        SetState(dsHalted);
        return done;
      }
      // The handler may have paused, reset or cleared the program.
      if (State != dsRunning) {
        core.store();
        return done;
      }
      stopAddress = RunToAddress;
      anyBreakpoint = BreakpointCount != 0;
    }
    if (core.pc == stopAddress ||
        (anyBreakpoint && static_cast<uint32_t>(core.pc) < static_cast<uint32_t>(BreakpointBits) &&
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
