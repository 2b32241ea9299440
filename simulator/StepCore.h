// The execution core shared by the four variants: interrupt handling, fetch,
// commit, and the ALU, shift, flow and I/O instructions; and the run loop's
// batch, which runs decoded words through a handler each. Each variant's file
// supplies a traits class with its constants and its decode switch.
// Internal to the simulator library.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "processor/InstructionSet.h"
#include "simulator/DataSpace.h"
#include "simulator/Debugger.h"

#include "processor/Errors.h"

#define TARVIK_INLINE inline __attribute__((always_inline))

namespace tarvik::step {

/// The ALU operations. AddCZ, SubCZ, TestC and CompC are those of Picoblaze 6
/// that chain over the bytes of a wider value: zero stays set only while
/// every byte so far was zero, and TestC's carry is the parity of all bits.
enum class Alu { Load, And, Or, Xor, Add, AddC, Sub, SubC, Test, Comp, AddCZ, SubCZ, TestC, CompC };

/// What every variant's decoder needs of its variant, taken from the one
/// processor table: sizes, stack depth, vector and the operand fields, so the
/// simulator decodes with the same field positions the assembler encodes with.
template <TPicoBlazeVariant Variant>
struct VariantTraits {
  static constexpr TPicoBlazeVariant kVariant = Variant;
  static constexpr int kRomSize = variantInfo(Variant).romSize;
  static constexpr int kStackDepth = variantInfo(Variant).stackDepth;
  static constexpr int32_t kVector = static_cast<int32_t>(variantInfo(Variant).interruptVector);
  static constexpr FieldLayout kFields = fieldLayout(Variant);

  // Operand fields, extracted only in the cases that use them.
  static constexpr unsigned sX(uint32_t w) { return kFields.sX.extract(w); }
  static constexpr unsigned sY(uint32_t w) { return kFields.sY.extract(w); }
  static constexpr unsigned condition(uint32_t w) { return kFields.condition.extract(w); }
  static constexpr int64_t kk(uint32_t w) { return kFields.constant.extract(w); }
  static constexpr int32_t target(uint32_t w) { return static_cast<int32_t>(kFields.address.extract(w)); }

  /// Two register banks, switched and saved with the flags (Picoblaze 6).
  static constexpr bool kBanks = false;
  /// The chip's rules where a program misuses the processor (see Chip).
  static constexpr bool kChip = false;
  /// An interrupt at a full stack stops the run as a CALL there does,
  /// instead of being dropped (Picoblaze 6, whose chip resets itself).
  static constexpr bool kInterruptOverflowStops = false;
  /// The interrupt vector, and the scratch-pad address of a cell: the cell
  /// number has six bits, so a cell of 64 or more wraps as in the hardware.
  static int32_t vector(const TPicoBlazeDebugger&) { return kVector; }
  static int scratchAddress(const TPicoBlazeDebugger&, int32_t cell) { return 0x100 | (cell & 0x3F); }
  static int32_t hwBuild(const TPicoBlazeDebugger&) { return 0; }
};

/// A variant's traits with the chip's rules: the call stack is a circular
/// buffer of the CALL addresses and of the addresses interrupts pre-empted
/// (RETURN goes to the popped address + 1, RETI to the popped address), it
/// neither overflows nor underflows; the program counter counts modulo the
/// program memory; an address without code holds word 0; conditions 1..3
/// are unconditional and the undefined shift functions act as the defined
/// one below them; an interrupt is taken by the step that sees the request.
/// Variants whose decode switch knows more words outside the set look at
/// kChip there.
template <class Base>
struct Chip : Base {
  static constexpr bool kChip = true;
};

// Lists behind the decoded handlers, in handler order. The ALU list follows
// the order of Alu.
#define TARVIK_ALU_OPERATIONS(X) \
  X(Load) X(And) X(Or) X(Xor) X(Add) X(AddC) X(Sub) X(SubC) X(Test) X(Comp) X(AddCZ) X(SubCZ) X(TestC) X(CompC)
// Shift and rotate: name and function bits 3..0.
#define TARVIK_SHIFT_FUNCTIONS(X)                                                         \
  X(Sla, 0x0) X(Rl, 0x2) X(Slx, 0x4) X(Sl0, 0x6) X(Sl1, 0x7) X(Sra, 0x8) X(Srx, 0xA) \
  X(Rr, 0xC) X(Sr0, 0xE) X(Sr1, 0xF)
// Conditions of JUMP, CALL and RETURN: name and condition field.
#define TARVIK_CONDITIONS(X) X(Always, 0) X(Z, 4) X(NZ, 5) X(C, 6) X(NC, 7)
// Data accesses: name; whether it reads (IN, FETCH) or writes (OUT, STORE);
// whether it reaches the scratch pad; whether register sY holds the port or
// cell.
#define TARVIK_ACCESS_OPERATIONS(X)                                                          \
  X(portInput, 1, 0, 0) X(portInputIndirect, 1, 0, 1) X(scratchFetch, 1, 1, 0)              \
  X(scratchFetchIndirect, 1, 1, 1) X(portOutput, 0, 0, 0) X(portOutputIndirect, 0, 0, 1)    \
  X(scratchStore, 0, 1, 0) X(scratchStoreIndirect, 0, 1, 1)

/// Handler numbers of TDecodedWord::Op. 0 sends the word through the full
/// step; opGeneric runs the variant's decode switch on it without the checks
/// that a decoded word has passed; the others run it directly.
enum Op : uint8_t {
  opFullStep = 0,
  opAluConstant = 1,  // + 2 * Alu; the register form follows each
  opShift = opAluConstant + 28,  // + index in TARVIK_SHIFT_FUNCTIONS
  opJump = opShift + 10,         // + index in TARVIK_CONDITIONS
  opCall = opJump + 5,
  opReturn = opCall + 5,
  opAccess = opReturn + 5,  // + index in TARVIK_ACCESS_OPERATIONS
  opRegBank = opAccess + 8,  // + bank (Picoblaze 6)
  opGeneric = opRegBank + 2,
  opCount = opGeneric + 1,
};

/// Where an access reaches the data space: a port by its low 8 bits (the
/// port bus is 8 bits wide), a scratch-pad cell as $100 + cell (see
/// VariantTraits::scratchAddress).
constexpr int portAddress(int32_t port) { return port & 0xFF; }

/// The instruction count after `steps` more (64 bits: centuries of running
/// at any speed before it could wrap).
constexpr int64_t wrapped(int64_t count, int64_t steps) {
  return static_cast<int64_t>(static_cast<uint64_t>(count) + static_cast<uint64_t>(steps));
}

/// Outcome of one step: failed (Status tells why), done, or done after the
/// data access called out to event handlers that may have changed anything.
/// kReset: an event handler reset the processor or cleared the program during
/// the data access; the step ends with the processor as that left it, so the
/// register that IN or FETCH would load, PC and the count stay untouched.
enum StepResult : int { kFailed = 0, kDone = 1, kCalledOut = 2, kReset = 3 };

/// Runs instructions on one simulator. PC, SP, the flags and the instruction
/// count are kept in locals while steps run back to back; they are written
/// back before anything outside the core may look at them (the data access
/// and its events, a failure, the end of a batch). Zero and carry are held
/// apart from the other flags because nearly every instruction writes them:
/// as one value, the last flag-setting result, whose low byte is 0 when zero
/// is set and which lies outside 0..255 when carry is set. An ALU result
/// goes there as it is; the others are built to read the same.
template <class V>
class Core {
 public:
  static constexpr bool kChip = V::kChip;

  explicit Core(TPicoBlazeDebugger& d) : d_(d) { load(); }

  TARVIK_INLINE void load() {
    pc = d_.PC;
    sp = d_.SP;
    flags = d_.Flags | (d_.InterruptSlots ? kInterruptOnStack : 0u);
    setZeroCarry(flags & kFlagZero, flags & kFlagCarry);
    count = d_.InstructionCount;
    if constexpr (V::kBanks) regs = d_.Registers.data();
  }
  TARVIK_INLINE void store() {
    // The banks as the object shows them: the active one first.
    if constexpr (V::kBanks) {
      if (regs != d_.Registers.data()) [[unlikely]] {
        d_.SelectBank(d_.Bank ^ 1);
        regs = d_.Registers.data();
      }
    }
    d_.PC = pc;
    d_.SP = sp;
    d_.Flags = static_cast<uint8_t>((flags & ~uint32_t{kFlagZero | kFlagCarry}) | (zero() ? kFlagZero : 0u) |
                                    (carry() ? kFlagCarry : 0u));
    d_.InstructionCount = count;
  }

  TARVIK_INLINE int step() {
    if (flags & (kFlagInterruptEdge | kFlagInterruptLevel | kFlagInterruptLatched)) [[unlikely]] {
      if (interrupt()) {
        if (interruptFails_ != ssOk) return fail(interruptFails_);
        ++d_.InterruptSteps;
        return kDone;
      }
    }
    // PC can be set from outside; an address beyond the program memory holds
    // nothing to fetch.
    if (static_cast<uint32_t>(pc) >= static_cast<uint32_t>(V::kRomSize)) [[unlikely]]
      return fail(ssOutOfROM);
    TROMEntry& entry = d_.ROM[pc];
    uint32_t word = static_cast<uint32_t>(entry.Opcode);
    if (!entry.HasCode) [[unlikely]] {
      if constexpr (!kChip) return fail(ssNoInstruction);
      word = 0;
    }
    entry.Executed = 1;
    int32_t next = pc + 1;
    const int result = V::execute(*this, word, next);
    if (result == kFailed || result == kReset) [[unlikely]] return result;
    if (static_cast<uint32_t>(next) >= static_cast<uint32_t>(V::kRomSize)) [[unlikely]] {
      if constexpr (!kChip) return fail(ssOutOfROM);
      next = wrapAddress(next);
      if (warn(pc, rwPastTheEnd)) return fail(ssWarning);
    }
    pc = next;
    count = wrapped(count, 1);
    return result;
  }

  // --- instruction groups, called by the variant's decode switch ---

  TARVIK_INLINE int32_t reg(unsigned index) const { return regAt(index); }
  /// Register `index` of the active bank.
  TARVIK_INLINE int32_t& regAt(unsigned index) const {
    if constexpr (V::kBanks) return regs[index];
    return d_.Registers[index];
  }

  template <Alu op>
  TARVIK_INLINE int alu(unsigned x, int64_t v) {
    const int64_t value = regAt(x);
    int64_t r = 0;
    switch (op) {
      case Alu::Load:
        regAt(x) = static_cast<int32_t>(v & 0xFF);
        return kDone;
      case Alu::Test:
        r = value & v & 0xFF;
        // Carry is the parity of the result.
        zc = r | int64_t{std::popcount(static_cast<uint32_t>(r)) & 1} << 8;
        return kDone;
      case Alu::And: r = value & v; break;
      case Alu::Or: r = value | v; break;
      case Alu::Xor: r = value ^ v; break;
      case Alu::Add: r = value + v; break;
      case Alu::AddC: r = value + v + carry(); break;
      case Alu::Sub: r = value - v; break;
      case Alu::SubC: r = value - v - carry(); break;
      case Alu::Comp: r = value - v; break;
      case Alu::TestC: {
        r = value & v & 0xFF;
        const int64_t parity = (std::popcount(static_cast<uint32_t>(r)) & 1) ^ carry();
        zc = (r != 0 || !zero() ? 1 : 0) | parity << 8;
        return kDone;
      }
      case Alu::AddCZ: r = value + v + carry(); break;
      case Alu::SubCZ:
      case Alu::CompC: r = value - v - carry(); break;
    }
    // A chained zero: the old low byte, which is 0 only while zero is set,
    // ORed into the new one; the bits above it (the carry) stay as they are.
    if constexpr (op == Alu::AddCZ || op == Alu::SubCZ || op == Alu::CompC)
      zc = r | (zc & 0xFF);
    else
      zc = r;
    if (op != Alu::Comp && op != Alu::CompC) regAt(x) = static_cast<int32_t>(r & 0xFF);
    return kDone;
  }

  /// Shift or rotate of register x by function bits 3..0 of the word.
  TARVIK_INLINE int shift(unsigned x, unsigned function) {
    // On the chip the functions 1, 3, 5, 9, 11 and 13 shift like the one
    // below them.
    if constexpr (kChip) {
      if ((0x2A2Au >> function) & 1) --function;
    }
    switch (function) {
#define TARVIK_SHIFT_CASE(name, f) \
  case f: shiftBy<f>(x); return kDone;
      TARVIK_SHIFT_FUNCTIONS(TARVIK_SHIFT_CASE)
#undef TARVIK_SHIFT_CASE
      default: return fail(ssUnsupported);
    }
  }

  template <unsigned function>
  TARVIK_INLINE void shiftBy(unsigned x) {
    const uint32_t value = static_cast<uint32_t>(regAt(x));
    const uint32_t b7 = (value >> 7) & 1, b0 = value & 1;
    uint32_t result;
    if constexpr (function == 0x0) result = (value << 1) | carry();      // SLA
    if constexpr (function == 0x2) result = (value << 1) | b7;           // RL
    if constexpr (function == 0x4) result = (value << 1) | b0;           // SLX
    if constexpr (function == 0x6) result = value << 1;                  // SL0
    if constexpr (function == 0x7) result = (value << 1) | 1;            // SL1
    if constexpr (function == 0x8) result = (carry() << 7) | (value >> 1); // SRA
    if constexpr (function == 0xA) result = (value >> 1) | (b7 << 7);    // SRX
    if constexpr (function == 0xC) result = (value >> 1) | (b0 << 7);    // RR
    if constexpr (function == 0xE) result = value >> 1;                  // SR0
    if constexpr (function == 0xF) result = (value >> 1) | 0x80;         // SR1
    result &= 0xFF;
    regAt(x) = static_cast<int32_t>(result);
    zc = result | (function < 0x8 ? b7 : b0) << 8;  // carry: the bit shifted out
  }

  TARVIK_INLINE int jump(unsigned condition, int32_t target, int32_t& next) {
    bool holds;
    if (!test(condition, holds)) return fail(ssUnsupported);
    jumpIf(holds, target, next);
    return kDone;
  }

  TARVIK_INLINE void jumpIf(bool holds, int32_t target, int32_t& next) {
    // A branch, not a conditional move: the host predicts it, so the next
    // fetch does not wait for the flags.
    if (holds) {
      asm volatile("");
      next = target;
    }
  }

  TARVIK_INLINE int call(unsigned condition, int32_t target, int32_t& next) {
    bool holds;
    if (!test(condition, holds)) return fail(ssUnsupported);
    return callIf(holds, target, next);
  }

  TARVIK_INLINE int callIf(bool holds, int32_t target, int32_t& next) {
    if (!holds) return kDone;
    if constexpr (kChip) {
      if (chipPushWarns(pc)) return fail(ssWarning);
      push(pc, false);
      next = target;
      return kDone;
    }
    // The hardware stack holds kStackDepth addresses; the call that would
    // need one more is refused rather than overwriting the oldest. The one
    // that fills it warns.
    if (sp >= V::kStackDepth - 1) [[unlikely]] {
      if (sp >= V::kStackDepth) return fail(ssStackOverflow);
      if (warn(pc, rwStackFull)) return fail(ssWarning);
    }
    // A stack left broken by a return from an empty stack takes no push.
    if (sp < 0) return fail(ssStackUnderflow);
    // No slot at or above SP holds an interrupt's mark: each was cleared
    // when its entry was popped.
    d_.Stack[sp] = pc + 1;
    ++sp;
    next = target;
    return kDone;
  }

  TARVIK_INLINE int ret(unsigned condition, int32_t& next) {
    bool holds;
    if (!test(condition, holds)) return fail(ssUnsupported);
    return retIf(holds, next);
  }

  TARVIK_INLINE int retIf(bool holds, int32_t& next) {
    if (!holds) return kDone;
    // `next` is the address after the RET.
    if constexpr (kChip) {
      const int32_t at = next - 1, slot = topSlot();
      if (fromInterrupt(slot) && warn(at, rwRetEndsInterrupt)) return fail(ssWarning);
      if (d_.Stack[slot] + 1 >= V::kRomSize && warn(at, rwPastTheEnd)) return fail(ssWarning);
      next = wrapAddress(pop() + 1);
      return kDone;
    }
    if (sp > V::kStackDepth) return fail(ssStackOverflow);
    if (sp <= 0) {
      sp = -1;
      return fail(ssStackUnderflow);
    }
    if (flags & kInterruptOnStack) [[unlikely]] {
      if (fromInterrupt(sp - 1) && warn(next - 1, rwRetEndsInterrupt)) return fail(ssWarning);
      clearSlot(sp - 1);
    }
    --sp;
    next = d_.Stack[sp];
    return kDone;
  }

  /// Whether a condition that exists holds (see test).
  template <unsigned condition>
  TARVIK_INLINE bool holds() const {
    static_assert(condition == 0 || (condition >= 4 && condition <= 7));
    if constexpr (condition == 4) return zero();
    if constexpr (condition == 5) return !zero();
    if constexpr (condition == 6) return carry();
    if constexpr (condition == 7) return !carry();
    return true;
  }

  TARVIK_INLINE int reti(bool enable, int32_t& next) {
    if (!kChip && sp > V::kStackDepth) return fail(ssStackOverflow);
    // What a CALL pushed (`next` is the address after the RETI).
    if (kChip ? d_.ChipDepth > 0 && !fromInterrupt(topSlot()) : sp > 0 && !fromInterrupt(sp - 1)) {
      if (warn(next - 1, rwRetiEndsCall)) return fail(ssWarning);
    }
    flags = enable ? (flags | kFlagInterruptEnable) : (flags & ~uint32_t{kFlagInterruptEnable});
    setZeroCarry(flags & kFlagSavedZero, flags & kFlagSavedCarry);
    if constexpr (V::kBanks) selectBank(d_.SavedBank);
    if constexpr (kChip) {
      next = wrapAddress(pop());
      return kDone;
    }
    if (sp <= 0) {
      sp = -1;
      return fail(ssStackUnderflow);
    }
    clearSlot(sp - 1);
    --sp;
    next = d_.Stack[sp];
    return kDone;
  }

  TARVIK_INLINE int interruptEnable(bool enable) {
    flags = enable ? (flags | kFlagInterruptEnable) : (flags & ~uint32_t{kFlagInterruptEnable});
    return kDone;
  }

  /// IN, FETCH: register x := the byte at a port or a scratch-pad cell.
  TARVIK_INLINE int portInput(unsigned x, int port) { return input(x, portAddress(port)); }
  TARVIK_INLINE int portInputIndirect(unsigned x, unsigned y) { return input(x, portAddress(reg(y))); }
  TARVIK_INLINE int scratchFetch(unsigned x, int cell) { return input(x, V::scratchAddress(d_, cell)); }
  TARVIK_INLINE int scratchFetchIndirect(unsigned x, unsigned y) { return input(x, V::scratchAddress(d_, reg(y))); }
  /// OUT, STORE: register x to a port or a scratch-pad cell.
  TARVIK_INLINE int portOutput(unsigned x, int port) { return output(x, portAddress(port)); }
  TARVIK_INLINE int portOutputIndirect(unsigned x, unsigned y) { return output(x, portAddress(reg(y))); }
  TARVIK_INLINE int scratchStore(unsigned x, int cell) { return output(x, V::scratchAddress(d_, cell)); }
  TARVIK_INLINE int scratchStoreIndirect(unsigned x, unsigned y) { return output(x, V::scratchAddress(d_, reg(y))); }

  // --- Picoblaze 6 ---

  /// STAR: register x of the inactive bank := v.
  TARVIK_INLINE int star(unsigned x, int64_t v) {
    otherBank()[x] = static_cast<int32_t>(v & 0xFF);
    return kDone;
  }
  TARVIK_INLINE int regBank(unsigned bank) {
    selectBank(bank);
    return kDone;
  }
  /// The bank that is active, 0 A or 1 B.
  TARVIK_INLINE unsigned bank() const {
    if constexpr (V::kBanks) return d_.Bank ^ (regs != d_.Registers.data() ? 1u : 0u);
    return 0;
  }
  /// While steps run back to back, a switch of the bank only moves the
  /// pointer to the active one; store() puts the banks in their places.
  TARVIK_INLINE void selectBank(unsigned bank) {
    if constexpr (V::kBanks)
      regs = d_.Registers.data() + ((bank ^ d_.Bank) & 1) * TPicoBlazeDebugger::kBankSize;
  }
  /// The registers of the bank that is not active.
  TARVIK_INLINE int32_t* otherBank() const {
    int32_t* const base = d_.Registers.data();
    if constexpr (V::kBanks) return base + (regs == base ? TPicoBlazeDebugger::kBankSize : 0);
    return base + TPicoBlazeDebugger::kBankSize;
  }
  /// HWBUILD: the core's build value; carry always set.
  TARVIK_INLINE int hwBuild(unsigned x) {
    const int32_t value = V::hwBuild(d_) & 0xFF;
    regAt(x) = value;
    zc = value | 0x100;
    return kDone;
  }
  /// LDRET: returns and loads the register; on an empty stack the return
  /// fails and the load is kept.
  TARVIK_INLINE int loadReturn(unsigned x, int64_t v, int32_t& next) {
    const int result = retIf(true, next);
    if (result == kDone || (result == kFailed && d_.Status == ssStackUnderflow))
      regAt(x) = static_cast<int32_t>(v & 0xFF);
    return result;
  }
  /// JUMPR, CALLR: the target is sX[3:0] : sY.
  TARVIK_INLINE int32_t pairTarget(unsigned x, unsigned y) const {
    return ((reg(x) & 0xF) << 8) | (reg(y) & 0xFF);
  }
  TARVIK_INLINE int jumpPair(unsigned x, unsigned y, int32_t& next) {
    next = pairTarget(x, y);
    return kDone;
  }
  TARVIK_INLINE int callPair(unsigned x, unsigned y, int32_t& next) { return callIf(true, pairTarget(x, y), next); }
  /// OUTK: a constant to one of the constant ports k0..k15.
  TARVIK_INLINE int outputConstant(int32_t value, int port) {
    store();
    const int result = writeConstant(d_, port, value & 0xFF);
    load();
    return result;
  }

  /// The locals go back into the object around the access, where event
  /// handlers may look at the processor and change it.
  TARVIK_INLINE int input(unsigned x, int address) {
    store();
    const int result = readInto(d_, x, address);
    load();
    return result;
  }
  TARVIK_INLINE int output(unsigned x, int address) {
    store();
    const int result = writeFrom(d_, x, address);
    load();
    return result;
  }

  TARVIK_INLINE int fail(TStepStatus status) {
    d_.Status = status;
    return kFailed;
  }

  /// The chip's circular stack: SP is the slot the next push writes. A
  /// pointer set from outside beyond the stack starts again at slot 0.
  TARVIK_INLINE void push(int32_t address, bool interruptPush) {
    if (static_cast<uint32_t>(sp) >= static_cast<uint32_t>(V::kStackDepth)) [[unlikely]] sp = 0;
    d_.Stack[sp] = address;
    if (interruptPush) {
      d_.InterruptSlots |= 1u << sp;
      flags |= kInterruptOnStack;
    } else {
      clearSlot(sp);
    }
    sp = sp + 1 == V::kStackDepth ? 0 : sp + 1;
    if (d_.ChipDepth < V::kStackDepth) ++d_.ChipDepth;
  }
  TARVIK_INLINE int32_t pop() {
    const int32_t slot = topSlot();
    clearSlot(slot);
    sp = slot;
    if (d_.ChipDepth > 0) --d_.ChipDepth;
    return d_.Stack[sp];
  }
  /// The slot a pop of the chip's stack reads.
  TARVIK_INLINE int32_t topSlot() const {
    if (static_cast<uint32_t>(sp) >= static_cast<uint32_t>(V::kStackDepth)) [[unlikely]] return V::kStackDepth - 1;
    return sp == 0 ? V::kStackDepth - 1 : sp - 1;
  }
  /// Whether a push at `place` fills the chip's stack or finds it full, and
  /// the warning that says so stops the step.
  TARVIK_INLINE bool chipPushWarns(int32_t place) {
    return d_.ChipDepth >= V::kStackDepth - 1 && warn(place, rwStackFull);
  }

  /// Whether stack slot `slot` holds what an interrupt pushed.
  TARVIK_INLINE bool fromInterrupt(int32_t slot) const {
    return static_cast<uint32_t>(slot) < 32 && ((d_.InterruptSlots >> slot) & 1);
  }
  TARVIK_INLINE void clearSlot(int32_t slot) {
    if (static_cast<uint32_t>(slot) < 32) d_.InterruptSlots &= ~(1u << slot);
    if (!d_.InterruptSlots) flags &= ~kInterruptOnStack;
  }
  /// A run warning at `address` (see TPicoBlazeDebugger::warnAt); true when
  /// it fails the step.
  TARVIK_INLINE bool warn(int32_t address, TRunWarning warning) { return d_.warnAt(address, warning); }
  /// An address modulo the program memory (a power of two).
  static constexpr int32_t wrapAddress(int32_t address) { return address & (V::kRomSize - 1); }

  int32_t pc, sp;
  int64_t count;
  /// In the local flags only: InterruptSlots is not empty, so a RET or CALL
  /// looks at the slot it takes.
  static constexpr uint32_t kInterruptOnStack = 0x100;
  TStepStatus interruptFails_ = ssOk;  // why the interrupt step fails
  uint32_t flags;  // the bits other than zero and carry
  // Picoblaze 6: the active bank, Registers or the half after it (then the
  // banks are yet to change places, see store()).
  int32_t* regs = nullptr;
  int64_t zc;      // zero and carry, see above

  TARVIK_INLINE uint32_t zero() const { return (zc & 0xFF) == 0; }
  TARVIK_INLINE uint32_t carry() const { return static_cast<uint64_t>(zc) > 0xFF; }
  TARVIK_INLINE void setZeroCarry(bool zero, bool carry) { zc = (zero ? 0 : 1) | (carry ? 0x100 : 0); }

  // The data access is kept out of line and away from the locals, so that
  // they can live in registers while steps run back to back. A reset or a
  // clear of the program made by an event handler meanwhile has the last
  // word (see kReset). The run loop's access handlers call these directly.
  [[gnu::noinline]] static int readInto(TPicoBlazeDebugger& d, unsigned x, int address) {
    const uint32_t resets = d.resetCount();
    int value;
    try {
      value = data::read(d, address);
    } catch (const EIO& e) {
      return ioFault(d, e);
    }
    if (d.resetCount() != resets) [[unlikely]] return kReset;
    d.Registers[x] = value & 0xFF;
    return kCalledOut;
  }

  [[gnu::noinline]] static int writeFrom(TPicoBlazeDebugger& d, unsigned x, int address) {
    return writeValue(d, address, d.Registers[x]);
  }

  [[gnu::noinline]] static int writeConstant(TPicoBlazeDebugger& d, int port, int32_t value) {
    const uint32_t resets = d.resetCount();
    try {
      data::writeConstant(d, port, value);
    } catch (const EIO& e) {
      return ioFault(d, e);
    }
    return d.resetCount() != resets ? kReset : kCalledOut;
  }

  [[gnu::noinline]] static int writeValue(TPicoBlazeDebugger& d, int address, int32_t value) {
    const uint32_t resets = d.resetCount();
    try {
      data::write(d, address, value);
    } catch (const EIO& e) {
      return ioFault(d, e);
    }
    return d.resetCount() != resets ? kReset : kCalledOut;
  }

  // The same for an access whose event is all that is left (see
  // data::Outcome::event).
  template <bool scratch>
  [[gnu::noinline]] static int readEventInto(TPicoBlazeDebugger& d, unsigned x, int address, TMapKind kind) {
    const uint32_t resets = d.resetCount();
    int value;
    try {
      value = data::readEventOf<scratch>(d, address, kind);
    } catch (const EIO& e) {
      return ioFault(d, e);
    }
    if (d.resetCount() != resets) [[unlikely]] return kReset;
    d.Registers[x] = value & 0xFF;
    return kCalledOut;
  }

  template <bool scratch>
  [[gnu::noinline]] static int writeEventFrom(TPicoBlazeDebugger& d, unsigned x, int address, TMapKind kind) {
    const uint32_t resets = d.resetCount();
    try {
      data::writeEventOf<scratch>(d, address, d.Registers[x], kind);
    } catch (const EIO& e) {
      return ioFault(d, e);
    }
    return d.resetCount() != resets ? kReset : kCalledOut;
  }

 private:
  /// Condition field: 0 always, 4 Z, 5 NZ, 6 C, 7 NC; 1..3 do not exist.
  /// Branch-free: a table of four bits per condition, indexed by carry and
  /// zero, answers whether the condition holds.
  TARVIK_INLINE bool test(unsigned condition, bool& holds) const {
    // On the chip 1..3 hold always.
    constexpr uint32_t kHolds =
        0xFu | (kChip ? 0xFFF0u : 0u) | (0xAu << 16) | (0x5u << 20) | (0xCu << 24) | (0x3u << 28);
    const unsigned bits = zero() | (carry() << 1);
    holds = (kHolds >> (condition * 4 + bits)) & 1;
    return kChip || !((0x0Eu >> condition) & 1);
  }

  /// A request is latched by one step and taken by the next, both with
  /// interrupts enabled.
  bool interrupt() {
    if ((flags & (kFlagInterruptEdge | kFlagInterruptLevel)) && (flags & kFlagInterruptEnable)) {
      // The chip takes the request in the slot after the one that sampled it.
      if (!kChip && !(flags & kFlagInterruptLatched)) {
        flags |= kFlagInterruptLatched;
        return true;
      }
      // Where the chip resets itself at a full stack, the run stops as on a
      // CALL there, with the request still latched.
      if constexpr (V::kInterruptOverflowStops) {
        if (sp >= V::kStackDepth) {
          interruptFails_ = ssStackOverflow;
          return true;
        }
      }
      flags &= ~uint32_t{kFlagInterruptEdge | kFlagInterruptEnable | kFlagInterruptLatched |
                         kFlagSavedZero | kFlagSavedCarry};
      if (zero()) flags |= kFlagSavedZero;
      if (carry()) flags |= kFlagSavedCarry;
      // The bank is saved with the flags; the handler runs in the same bank.
      if constexpr (V::kBanks) d_.SavedBank = static_cast<uint8_t>(bank());
      if constexpr (kChip) {
        if (chipPushWarns(pc)) interruptFails_ = ssWarning;
        push(pc, true);
        pc = V::vector(d_);
        return true;
      }
      // With a full stack the interrupt is dropped; the one that fills it,
      // or finds it full, warns.
      if (sp >= V::kStackDepth - 1 && warn(pc, rwStackFull)) interruptFails_ = ssWarning;
      if (sp >= 0 && sp < V::kStackDepth) {
        d_.Stack[sp] = pc;
        d_.InterruptSlots |= 1u << sp;
        flags |= kInterruptOnStack;
        ++sp;
        pc = V::vector(d_);
      }
      return true;
    }
    flags &= ~uint32_t{kFlagInterruptLatched};
    return false;
  }

  // The message goes to the log with the program counter, and the program is
  // reset; the step fails.
  [[gnu::noinline, gnu::cold]] static int ioFault(TPicoBlazeDebugger& d, const EIO& e) {
    char pcText[16];
    std::snprintf(pcText, sizeof pcText, "%02X", static_cast<unsigned>(d.PC));
    logLine(d.Log, std::string(e.what()) + "; Program Counter: $" + pcText);
    d.SetState(dsReset);
    d.Status = ssIONotMapped;
    return kFailed;
  }

  TPicoBlazeDebugger& d_;
};

// The values of the two lists, in handler order.
#define TARVIK_LIST_VALUE(name, value) value,
inline constexpr unsigned kShiftFunctionOrder[] = {TARVIK_SHIFT_FUNCTIONS(TARVIK_LIST_VALUE)};
inline constexpr unsigned kConditionOrder[] = {TARVIK_CONDITIONS(TARVIK_LIST_VALUE)};
#undef TARVIK_LIST_VALUE

template <size_t N>
constexpr int indexIn(const unsigned (&list)[N], unsigned value) {
  for (size_t i = 0; i < N; ++i)
    if (list[i] == value) return static_cast<int>(i);
  return -1;
}

#define TARVIK_LIST_NAME(name, reads, scratch, indirect) #name,
inline constexpr std::string_view kAccessOrder[] = {TARVIK_ACCESS_OPERATIONS(TARVIK_LIST_NAME)};
#undef TARVIK_LIST_NAME
static_assert(std::size(kAccessOrder) == opRegBank - opAccess);

/// Handler offset of a data access by its name.
constexpr int accessIndex(std::string_view name) {
  for (size_t i = 0; i < std::size(kAccessOrder); ++i)
    if (kAccessOrder[i] == name) return static_cast<int>(i);
  return -1;
}

/// Handler offset of a shift function or a condition; -1 when it has none.
constexpr int shiftIndex(unsigned function) { return indexIn(kShiftFunctionOrder, function); }
constexpr int conditionIndex(unsigned condition) { return indexIn(kConditionOrder, condition); }

/// Stands in for Core while a word is decoded: the variant's decode switch
/// calls the same operations, and this notes which one with its operands
/// instead of running it. An operation it does not note (interrupt control,
/// a word outside the tables) leaves the word to the generic handler.
template <class V>
class Decoder {
 public:
  static constexpr bool kChip = V::kChip;
  TDecodedWord word{0, opGeneric};

  /// A register operand comes back tagged, so that alu can tell it from a
  /// constant (0..255).
  static constexpr int32_t kRegisterOperand = 0x10000;
  int32_t reg(unsigned index) const { return kRegisterOperand | static_cast<int32_t>(index); }

  template <Alu op>
  int alu(unsigned x, int64_t v) {
    const bool fromRegister = (v & kRegisterOperand) != 0;
    const int64_t operand = v & ~int64_t{kRegisterOperand};
    if (x < kMaxRegisters && operand >= 0 && operand < (fromRegister ? kMaxRegisters : 0x100))
      note(opAluConstant + 2 * static_cast<int>(op) + fromRegister, x, static_cast<unsigned>(v & 0xFF));
    return kDone;
  }
  int shift(unsigned x, unsigned function) {
    if (const int index = shiftIndex(function); index >= 0 && x < kMaxRegisters) note(opShift + index, x, 0);
    return kDone;
  }
  int jump(unsigned condition, int32_t target, int32_t&) { return flow(opJump, condition, target); }
  int call(unsigned condition, int32_t target, int32_t&) { return flow(opCall, condition, target); }
  int ret(unsigned condition, int32_t&) { return flow(opReturn, condition, 0); }
  int reti(bool, int32_t&) { return kDone; }
  int interruptEnable(bool) { return kDone; }
  // A bank switch has a handler of its own; the other Picoblaze 6
  // instructions that reach the other bank, return or jump through
  // registers are rare and stay with the generic handler.
  int star(unsigned, int64_t) { return kDone; }
  int regBank(unsigned bank) {
    if constexpr (V::kBanks) note(opRegBank + static_cast<int>(bank & 1), 0, 0);
    return kDone;
  }
  int hwBuild(unsigned) { return kDone; }
  int loadReturn(unsigned, int64_t, int32_t&) { return kDone; }
  int jumpPair(unsigned, unsigned, int32_t&) { return kDone; }
  int callPair(unsigned, unsigned, int32_t&) { return kDone; }
  int outputConstant(int32_t, int) { return kDone; }
  // A data access keeps its register in X and in Y the port, the cell, or
  // the register that holds them.
#define TARVIK_ACCESS_DECODE(name, reads, scratch, indirect)                                            \
  int name(unsigned x, auto operand) {                                                                  \
    access(opAccess + accessIndex(#name), x, static_cast<int32_t>(operand), scratch, indirect); \
    return kDone;                                                                                       \
  }
  TARVIK_ACCESS_OPERATIONS(TARVIK_ACCESS_DECODE)
#undef TARVIK_ACCESS_DECODE
  int fail(TStepStatus) { return kFailed; }

 private:
  void note(int op, unsigned x, unsigned y) {
    word.Op = static_cast<uint8_t>(op);
    word.X = static_cast<uint8_t>(x);
    word.Y = static_cast<uint8_t>(y);
  }
  void access(int op, unsigned x, int32_t operand, bool scratch, bool indirect) {
    if (x >= kMaxRegisters) return;
    if (indirect) {
      if (operand >= 0 && operand < kMaxRegisters) note(op, x, static_cast<unsigned>(operand));
    } else {
      // A cell is kept whole; the handler wraps it as the variant does.
      note(op, x, static_cast<unsigned>(scratch ? operand & 0xFF : portAddress(operand)));
    }
  }
  int flow(int base, unsigned condition, int32_t target) {
    // The handlers jump without a range check: a target field is never wider
    // than the program memory.
    if (target < 0 || target >= V::kRomSize) return kDone;
    if (const int index = conditionIndex(condition); index >= 0) note(base + index, 0, 0);
    word.Target = static_cast<uint16_t>(target);
    return kDone;
  }
};

/// The condition of a word as TCoverage::Condition holds it: 1 Z, 2 NZ,
/// 3 C, 4 NC for a conditional JUMP, CALL or RETURN, 0 for any other word.
template <class V>
uint8_t conditionOfWord(uint32_t word) {
  Decoder<V> decoder;
  int32_t unused = 0;
  V::execute(decoder, word, unused);
  const int op = decoder.word.Op;
  for (int base : {static_cast<int>(opJump), static_cast<int>(opCall), static_cast<int>(opReturn)})
    if (op > base && op < base + 5) return static_cast<uint8_t>(op - base);
  return 0;
}

/// Whether a step with this result, which found the instruction count at
/// `before` and left it at `after`, completed an instruction: a step that
/// takes an interrupt, fails, or is undone by a reset completes none.
constexpr bool completed(int result, int64_t before, int64_t after) {
  return result == kCalledOut || (result == kDone && after != before);
}

/// What a counting batch of the run loop keeps of Coverage: the counts,
/// held for the batch, and where they lie as seen from the decoded words.
/// Counts and decoded words are arrays of 8-byte entries by address, so the
/// counts of an address lie at one distance from its decoded word for every
/// address: a handler reaches them with one add.
struct Counting {
  static_assert(sizeof(TDecodedWord) == sizeof(uint64_t));

  std::shared_ptr<TCoverage> held;
  intptr_t runs = 0;
  intptr_t taken = 0;
  intptr_t notTaken = 0;
  // The step being run out of line: where, and the flags and the count it found.
  int32_t at = 0;
  bool zero = false;
  bool carry = false;
  int64_t count = 0;

  /// Takes Coverage, sized and with the conditions read.
  void attach(TPicoBlazeDebugger& d, const TDecodedWord* words, int romSize) {
    held = d.Coverage;
    if (!held->sized(romSize)) d.readConditions(*held);
    locate(words);
  }
  /// After an event handler ran: whether Coverage is still the counts held,
  /// sized; false when the handler dropped, replaced or emptied them.
  bool stillHeld(const TPicoBlazeDebugger& d, const TDecodedWord* words, int romSize) {
    if (d.Coverage != held || !held->sized(romSize)) [[unlikely]]
      return false;
    locate(words);
    return true;
  }
  template <class Core>
  TARVIK_INLINE void before(const Core& core) {
    at = core.pc;
    zero = core.zero();
    carry = core.carry();
    count = core.count;
  }
  TARVIK_INLINE static void add(const TDecodedWord* word, intptr_t counts) {
    ++*reinterpret_cast<uint64_t*>(reinterpret_cast<uintptr_t>(word) + static_cast<uintptr_t>(counts));
  }

 private:
  static intptr_t distance(const void* counts, const TDecodedWord* words) {
    return static_cast<intptr_t>(reinterpret_cast<uintptr_t>(counts) - reinterpret_cast<uintptr_t>(words));
  }
  void locate(const TDecodedWord* words) {
    runs = distance(held->Runs.data(), words);
    taken = distance(held->Taken.data(), words);
    notTaken = distance(held->NotTaken.data(), words);
  }
};

/// Stands in for Counting in the batch that counts nothing.
struct NotCounting {};

}  // namespace tarvik::step

namespace tarvik {

template <class Traits>
bool TPicoBlazeDebugger::stepAs() {
  step::Core<Traits> core(*this);
  const bool ok = core.step() != step::kFailed;
  core.store();
  return ok;
}

// Kept out of line so that the batch loop's locals stay in registers.
template <class Traits>
[[gnu::noinline]] int TPicoBlazeDebugger::stepResultAs() {
  step::Core<Traits> core(*this);
  const int result = core.step();
  core.store();
  return result;
}

/// The full step without what a decoded word has passed: no interrupt is
/// due, PC is inside the memory, the word holds code and carries its mark,
/// and it is not the last one. Out of line like the full step.
template <class Traits>
[[gnu::noinline]] int TPicoBlazeDebugger::decodedStepAs() {
  step::Core<Traits> core(*this);
  int32_t next = core.pc + 1;
  int result = Traits::execute(core, static_cast<uint32_t>(ROM[core.pc].Opcode), next);
  if (result != step::kFailed && result != step::kReset) {
    if constexpr (Traits::kChip) next = core.wrapAddress(next);
    if (static_cast<uint32_t>(next) >= static_cast<uint32_t>(Traits::kRomSize)) {
      result = core.fail(ssOutOfROM);
    } else {
      core.pc = next;
      core.count = step::wrapped(core.count, 1);
    }
  }
  core.store();
  return result;
}

/// Decodes the word at an address once it has been executed through the
/// full step (which set its Executed mark); from then on the run loop may
/// run it directly. The last address stays with the full step, which checks
/// the address after it.
template <class Traits>
void TPicoBlazeDebugger::refreshDecoded(int address) {
  if (static_cast<uint32_t>(address) >= static_cast<uint32_t>(Traits::kRomSize - 1)) return;
  TDecodedWord& word = decoded_[address];
  if (!word.Known) {
    const TROMEntry& entry = ROM[address];
    if (!entry.HasCode || !entry.Executed) return;
    step::Decoder<Traits> decoder;
    int32_t unused = 0;
    Traits::execute(decoder, static_cast<uint32_t>(entry.Opcode), unused);
    word = decoder.word;
    word.Known = 1;
  }
  word.Active = stopsAt(address) ? 0 : word.Op;
}

// Dispatch: threaded through a table of label addresses where the compiler
// has them, each handler with its own indirect jump; a switch elsewhere.
#if defined(__GNUC__) && !defined(TARVIK_SWITCH_DISPATCH)
#define TARVIK_THREADED_DISPATCH 1
#else
#define TARVIK_THREADED_DISPATCH 0
#endif

/// The run loop's batch. Words that have been executed once run through
/// their decoded handler, which does the work of the full step on operands
/// known in advance, or through the generic handler (data access, interrupt
/// control); anything else (a first execution, an interrupt that is due, a
/// stop address, the last address) goes through the full step. Every change
/// of the interrupt flags, of PC from outside and of the stop conditions
/// happens in the full step, in the generic handler or in the event handlers
/// they call, so the loop re-checks them only after those.
///
/// Counting, each handler also adds one to the runs of its address and a
/// conditional JUMP, CALL or RETURN to its taken or not taken; the steps run
/// out of line count as stepCoveredAs does. An event handler that drops,
/// replaces or empties the counts ends the batch, uncounted from the step
/// that did it; the next batch takes whatever Coverage is then.
template <class Traits, bool kCounting>
int TPicoBlazeDebugger::runStepsAs(int budget) {
  using step::Alu;
  constexpr uint32_t kRomSize = static_cast<uint32_t>(Traits::kRomSize);
  // The step's interrupt check does something only with a latched request,
  // or with a request while interrupts are enabled; otherwise the step is an
  // instruction like any other.
  auto interruptDue = [](uint32_t flags) {
    return (flags & kFlagInterruptLatched) ||
           ((flags & (kFlagInterruptEdge | kFlagInterruptLevel)) && (flags & kFlagInterruptEnable));
  };
  // The bus's cells stand only while nothing else has run (see TDataBus).
  auto newBusEpoch = [this] {
    if (TDataBus* bus = DataBus.get()) bus->NewEpoch();
  };
  if (budget <= 0) return budget;
  syncStops<Traits::kRomSize>();
  newBusEpoch();
  step::Core<Traits> core(*this);
  // While decoded steps run, the word being executed stands for PC:
  // core.pc is brought up to date from it where it is read.
  const TDecodedWord* word;
  int32_t next;
  int result;
  int32_t at;
  int accessAddress;
  int accessValue;
  TMapKind accessKind;
  data::Outcome outcome;
  uint8_t storedFlags;
  bool flagsKept;
  // Steps still to run. Every decoded step adds one to the instruction
  // count, so the count is kept as its difference to the steps run and
  // rebuilt where the full step or the caller needs it.
  int left = budget;
  int64_t countBias = core.count;
  std::conditional_t<kCounting, step::Counting, step::NotCounting> counting;
  if constexpr (kCounting) counting.attach(*this, decoded_.data(), Traits::kRomSize);

#if TARVIK_THREADED_DISPATCH
  static const void* const kHandlers[] = {
      &&fullStep,
#define TARVIK_ALU_LABELS(name) &&aluConstant##name, &&aluRegister##name,
      TARVIK_ALU_OPERATIONS(TARVIK_ALU_LABELS)
#undef TARVIK_ALU_LABELS
#define TARVIK_SHIFT_LABELS(name, f) &&shift##name,
      TARVIK_SHIFT_FUNCTIONS(TARVIK_SHIFT_LABELS)
#undef TARVIK_SHIFT_LABELS
#define TARVIK_JUMP_LABELS(name, c) &&jump##name,
      TARVIK_CONDITIONS(TARVIK_JUMP_LABELS)
#undef TARVIK_JUMP_LABELS
#define TARVIK_CALL_LABELS(name, c) &&call##name,
      TARVIK_CONDITIONS(TARVIK_CALL_LABELS)
#undef TARVIK_CALL_LABELS
#define TARVIK_RETURN_LABELS(name, c) &&return##name,
      TARVIK_CONDITIONS(TARVIK_RETURN_LABELS)
#undef TARVIK_RETURN_LABELS
#define TARVIK_ACCESS_LABELS(name, reads, scratch, indirect) &&access##name,
      TARVIK_ACCESS_OPERATIONS(TARVIK_ACCESS_LABELS)
#undef TARVIK_ACCESS_LABELS
      &&regBankA,
      &&regBankB,
      &&generic,
      &&batchEnd,
  };
  static_assert(sizeof kHandlers / sizeof kHandlers[0] == step::opCount + 1);
  static constexpr uint64_t kEndHandler = step::opCount;
#define TARVIK_DISPATCH() goto* kHandlers[word->Active]
// The end of the budget picks the batch's end as the next handler, by a
// select rather than a branch: a handler then ends in its one indirect jump.
// With a conditional branch beside it, some code layouts ran a loop at a
// third of its speed (the host predicts the two poorly when they share a
// line of code).
#if defined(__x86_64__)
// In the compiler's hands the select became a branch again; the number
// keeps the dispatches apart (see TARVIK_KEEP_APART).
#define TARVIK_STEP_DISPATCH(n)                                                             \
  {                                                                                         \
    uint64_t handler = word->Active;                                                        \
    asm("sub $1, %1\n\tcmove %2, %0 # dispatch %c3"                                          \
        : "+r"(handler), "+r"(left)                                                         \
        : "m"(kEndHandler), "i"(n)                                                          \
        : "cc");                                                                            \
    goto* kHandlers[handler];                                                               \
  }
#else
#define TARVIK_STEP_DISPATCH(n)                                          \
  {                                                                      \
    const unsigned handler = word->Active;                               \
    --left;                                                              \
    TARVIK_KEEP_APART(n);                                                \
    goto* kHandlers[left == 0 ? static_cast<unsigned>(kEndHandler) : handler]; \
  }
#endif
// Each handler starts on its own 16 bytes: with some layouts, handlers whose
// dispatch jumps lay close together ran a loop at less than half its speed
// (nearby branches share the host's prediction). The padding costs a nop or
// two.
#define TARVIK_HANDLER(label, op) \
  label:                          \
  asm volatile(".p2align 4");
#define TARVIK_KEEP_APART(n) asm volatile("# dispatch %c0" : : "i"(n))
#else
#define TARVIK_DISPATCH() goto dispatch
#define TARVIK_HANDLER(label, op) case op:
#define TARVIK_KEEP_APART(n)
#endif

// The end of a decoded step that went to the word `target`. Each handler
// keeps its own dispatch, so that the host predicts the next handler from the
// one that ran; the numbered empty asm keeps the compiler from merging them.
#if TARVIK_THREADED_DISPATCH
#define TARVIK_STEP_DONE(target) \
  word = (target);               \
  TARVIK_STEP_DISPATCH(__COUNTER__)
#else
#define TARVIK_STEP_DONE(target)  \
  word = (target);                \
  if (--left == 0) goto batchEnd; \
  TARVIK_DISPATCH();
#endif
#define TARVIK_PC() static_cast<int32_t>(word - decoded_.data())
// Counting: a run of the word being executed, and a conditional word's
// outcome (`c` its condition field, 0 for none).
#define TARVIK_COUNT_RUN() \
  if constexpr (kCounting) step::Counting::add(word, counting.runs);
// An event handler dropped, replaced or emptied the counts: the batch ends
// there, the state it leaves as after any step.
#define TARVIK_COUNTS_GONE()                                          \
  {                                                                   \
    core.store();                                                     \
    if (State == dsRunning && stopsAt(core.pc)) SetState(dsPaused);   \
    return budget - left;                                             \
  }
#define TARVIK_COUNT_BRANCH(c, holds)                                                      \
  if constexpr (kCounting) {                                                               \
    step::Counting::add(word, counting.runs);                                              \
    if constexpr ((c) != 0) step::Counting::add(word, (holds) ? counting.taken : counting.notTaken); \
  }

  goto resume;

#if !TARVIK_THREADED_DISPATCH
dispatch:
  switch (word->Active) {
    default: goto fullStep;
#endif

#define TARVIK_ALU_HANDLERS(name)                                                              \
  TARVIK_HANDLER(aluConstant##name, step::opAluConstant + 2 * static_cast<int>(Alu::name))     \
  core.template alu<Alu::name>(word->X, word->Y);                                              \
  TARVIK_COUNT_RUN()                                                                           \
  TARVIK_STEP_DONE(word + 1)                                                                   \
  TARVIK_HANDLER(aluRegister##name, step::opAluConstant + 2 * static_cast<int>(Alu::name) + 1) \
  core.template alu<Alu::name>(word->X, core.reg(word->Y));                                    \
  TARVIK_COUNT_RUN()                                                                           \
  TARVIK_STEP_DONE(word + 1)
    TARVIK_ALU_OPERATIONS(TARVIK_ALU_HANDLERS)
#undef TARVIK_ALU_HANDLERS

#define TARVIK_SHIFT_HANDLERS(name, f)                             \
  TARVIK_HANDLER(shift##name, step::opShift + step::shiftIndex(f)) \
  core.template shiftBy<f>(word->X);                               \
  TARVIK_COUNT_RUN()                                               \
  TARVIK_STEP_DONE(word + 1)
    TARVIK_SHIFT_FUNCTIONS(TARVIK_SHIFT_HANDLERS)
#undef TARVIK_SHIFT_HANDLERS

  // A branch, not a conditional move: the host predicts it, so the next
  // dispatch does not wait for the flags.
#define TARVIK_JUMP_HANDLERS(name, c)                                \
  TARVIK_HANDLER(jump##name, step::opJump + step::conditionIndex(c)) \
  if (core.template holds<c>()) {                                    \
    asm volatile("");                                                \
    TARVIK_COUNT_BRANCH(c, true)                                     \
    TARVIK_STEP_DONE(&decoded_[word->Target])                            \
  }                                                                  \
  TARVIK_COUNT_BRANCH(c, false)                                      \
  TARVIK_STEP_DONE(word + 1)
    TARVIK_CONDITIONS(TARVIK_JUMP_HANDLERS)
#undef TARVIK_JUMP_HANDLERS

#define TARVIK_CALL_HANDLERS(name, c)                                                          \
  TARVIK_HANDLER(call##name, step::opCall + step::conditionIndex(c))                           \
  core.pc = TARVIK_PC();                                                                       \
  next = core.pc + 1;                                                                          \
  if (core.callIf(core.template holds<c>(), word->Target, next) == step::kFailed) goto failed; \
  TARVIK_COUNT_BRANCH(c, core.template holds<c>())                                             \
  TARVIK_STEP_DONE(&decoded_[next])
    TARVIK_CONDITIONS(TARVIK_CALL_HANDLERS)
#undef TARVIK_CALL_HANDLERS

  // A return address comes from the stack, which may hold anything.
#define TARVIK_RETURN_HANDLERS(name, c)                                         \
  TARVIK_HANDLER(return##name, step::opReturn + step::conditionIndex(c))        \
  next = TARVIK_PC() + 1;                                                       \
  if (core.retIf(core.template holds<c>(), next) == step::kFailed) goto failed; \
  if (static_cast<uint32_t>(next) >= kRomSize) [[unlikely]] {                   \
    core.fail(ssOutOfROM);                                                      \
    goto failed;                                                                \
  }                                                                             \
  TARVIK_COUNT_BRANCH(c, core.template holds<c>())                              \
  TARVIK_STEP_DONE(&decoded_[next])
    TARVIK_CONDITIONS(TARVIK_RETURN_HANDLERS)
#undef TARVIK_RETURN_HANDLERS

  // A data access, on operands decoded in advance. What calls out to
  // nothing (block RAM, RAM and ROM reads, a port without an event, what the
  // data bus takes) is done in place like an ALU instruction. Anything else
  // is the step of the generic handler, straight to the data space: the
  // locals go back into the object around it, so that the event handlers
  // see the processor as it is and may change anything. A reset or a clear
  // ends the step as they left it, a change of state ends the batch, and
  // stops, flags and PC are looked at again before the next step.
#define TARVIK_ACCESS_HANDLERS(name, reads, scratch, indirect)                                           \
  TARVIK_HANDLER(access##name, step::opAccess + step::accessIndex(#name))                                \
  {                                                                                                      \
    const int32_t operand = (indirect) ? core.reg(word->Y) : word->Y;                                    \
    accessAddress = (scratch) ? Traits::scratchAddress(*this, operand) : step::portAddress(operand);      \
  }                                                                                                      \
  outcome = (reads) ? data::tryRead<(scratch)>(*this, accessAddress, accessValue, accessKind)            \
                    : data::tryWrite<(scratch)>(*this, accessAddress, core.regAt(word->X), accessKind);      \
  if (outcome == data::Outcome::taken) [[likely]] {                                                      \
    if (reads) core.regAt(word->X) = accessValue & 0xFF;                                                     \
    TARVIK_COUNT_RUN()                                                                                   \
    TARVIK_STEP_DONE(word + 1)                                                                           \
  }                                                                                                      \
  at = TARVIK_PC();                                                                                      \
  core.pc = at;                                                                                          \
  core.count = step::wrapped(countBias, budget - left);                                                  \
  if constexpr (kCounting) counting.before(core);                                                        \
  core.store();                                                                                          \
  storedFlags = Flags;                                                                                   \
  if (outcome == data::Outcome::event) {                                                                 \
    result = (reads) ? step::Core<Traits>::template readEventInto<(scratch)>(*this, word->X, accessAddress, \
                                                                            accessKind)                  \
                     : step::Core<Traits>::template writeEventFrom<(scratch)>(*this, word->X, accessAddress, \
                                                                             accessKind);                \
  } else {                                                                                               \
    result = (reads) ? step::Core<Traits>::readInto(*this, word->X, accessAddress)                       \
                     : step::Core<Traits>::writeFrom(*this, word->X, accessAddress);                     \
  }                                                                                                      \
  /* Flags as they were need no decoding, and bring no interrupt. */                                     \
  flagsKept = Flags == storedFlags;                                                                      \
  if (flagsKept) [[likely]] {                                                                            \
    core.pc = PC;                                                                                        \
    core.sp = SP;                                                                                        \
    core.count = InstructionCount;                                                                       \
  } else {                                                                                               \
    core.load();                                                                                         \
  }                                                                                                      \
  newBusEpoch();                                                                                         \
  if (result == step::kFailed) [[unlikely]]                                                              \
    goto failedInPlace;                                                                                  \
  if (result != step::kReset) [[likely]] {                                                               \
    core.pc = at + 1;                                                                                    \
    core.count = step::wrapped(core.count, 1);                                                           \
  }                                                                                                      \
  --left;                                                                                                \
  countBias = step::wrapped(core.count, left - budget);                                                  \
  if constexpr (kCounting) {                                                                             \
    if (!counting.stillHeld(*this, decoded_.data(), Traits::kRomSize)) TARVIK_COUNTS_GONE()                  \
    if (result != step::kReset) step::Counting::add(&decoded_[at], counting.runs);                       \
  }                                                                                                      \
  if (State != dsRunning) [[unlikely]] {                                                                 \
    core.store();                                                                                        \
    return budget - left;                                                                                \
  }                                                                                                      \
  syncStopsAfterEvents<Traits::kRomSize>();                                                             \
  if (left == 0 || (!flagsKept && interruptDue(core.flags)) || static_cast<uint32_t>(core.pc) >= kRomSize) \
      [[unlikely]]                                                                                       \
    goto resume;                                                                                         \
  word = &decoded_[core.pc];                                                                             \
  TARVIK_KEEP_APART(__COUNTER__);                                                                        \
  TARVIK_DISPATCH();
    TARVIK_ACCESS_OPERATIONS(TARVIK_ACCESS_HANDLERS)
#undef TARVIK_ACCESS_HANDLERS

  // REGBANK: the core's pointer to the active bank moves (see
  // Core::selectBank). Threaded, the handlers come last, so that the other
  // handlers keep their places in the code of every variant.
#define TARVIK_REGBANK_HANDLERS                  \
  TARVIK_HANDLER(regBankA, step::opRegBank)      \
  core.selectBank(0);                            \
  TARVIK_COUNT_RUN()                             \
  TARVIK_STEP_DONE(word + 1)                     \
  TARVIK_HANDLER(regBankB, step::opRegBank + 1)  \
  core.selectBank(1);                            \
  TARVIK_COUNT_RUN()                             \
  TARVIK_STEP_DONE(word + 1)
#if !TARVIK_THREADED_DISPATCH
  TARVIK_REGBANK_HANDLERS
#endif

  TARVIK_HANDLER(generic, step::opGeneric)
  core.pc = TARVIK_PC();
  core.count = step::wrapped(countBias, budget - left);
  if constexpr (kCounting) counting.before(core);
  core.store();
  result = decodedStepAs<Traits>();
  core.load();
  newBusEpoch();
  if (result == step::kFailed) [[unlikely]]
    goto failedInPlace;
  --left;
  countBias = step::wrapped(core.count, left - budget);
  if constexpr (kCounting) {
    if (!counting.stillHeld(*this, decoded_.data(), Traits::kRomSize)) TARVIK_COUNTS_GONE()
    if (result != step::kReset) counting.held->count(counting.at, counting.zero, counting.carry);
  }
  if (result != step::kDone) {
    // The handler may have paused, reset or cleared the program, or changed
    // the program, the flags or the stop conditions.
    if (State != dsRunning) {
      core.store();
      return budget - left;
    }
    syncStopsAfterEvents<Traits::kRomSize>();
  }
  goto resume;

#if !TARVIK_THREADED_DISPATCH
  }
#endif

fullStep:
  core.pc = TARVIK_PC();
fullStepAtPC:
  // A stop is checked after every step; here it is checked before the next
  // one, which is the same place except before the first step of the batch
  // (a run starts from a breakpoint) and after the last (see batchEnd).
  core.count = step::wrapped(countBias, budget - left);
  if (left != budget && stopsAt(core.pc)) {
    core.store();
    SetState(dsPaused);
    return budget - left;
  }
  at = core.pc;
  if constexpr (kCounting) counting.before(core);
  core.store();
  result = stepResultAs<Traits>();
  core.load();
  newBusEpoch();
  --left;
  if constexpr (kCounting) {
    if (result != step::kFailed) {
      if (!counting.stillHeld(*this, decoded_.data(), Traits::kRomSize)) TARVIK_COUNTS_GONE()
      if (step::completed(result, counting.count, core.count))
        counting.held->count(counting.at, counting.zero, counting.carry);
    }
  }
  if (result != step::kDone) [[unlikely]] {
    if (result == step::kFailed) {
      SetState(dsHalted);
      return budget - left;
    }
    // The handler may have paused, reset or cleared the program, or changed
    // the program, PC, the flags or the stop conditions.
    if (State != dsRunning) return budget - left;
    syncStopsAfterEvents<Traits::kRomSize>();
  }
  refreshDecoded<Traits>(at);
  countBias = step::wrapped(core.count, left - budget);

resume:
  if (left == 0) {
    core.count = step::wrapped(countBias, budget);
    goto stored;
  }
  if (interruptDue(core.flags) || static_cast<uint32_t>(core.pc) >= kRomSize) goto fullStepAtPC;
  word = &decoded_[core.pc];
  TARVIK_DISPATCH();

failed:
  // The failed step does not count.
  core.pc = TARVIK_PC();
  core.count = step::wrapped(countBias, budget - left);
failedInPlace:
  core.store();
  SetState(dsHalted);
  return budget - left + 1;

batchEnd:
  core.pc = TARVIK_PC();
  core.count = step::wrapped(countBias, budget);
stored:
  core.store();
  if (stopsAt(core.pc)) SetState(dsPaused);
  return budget;

#if TARVIK_THREADED_DISPATCH
  TARVIK_REGBANK_HANDLERS
#endif
#undef TARVIK_REGBANK_HANDLERS

#undef TARVIK_PC
#undef TARVIK_COUNT_RUN
#undef TARVIK_COUNT_BRANCH
#undef TARVIK_COUNTS_GONE
#undef TARVIK_STEP_DONE
#undef TARVIK_KEEP_APART
#undef TARVIK_HANDLER
#undef TARVIK_DISPATCH
#undef TARVIK_STEP_DISPATCH
}


/// One step that notes what it ran in Coverage: the address of an
/// instruction that completed and, for a conditional JUMP, CALL or RETURN,
/// whether its condition held on the flags it found. A step that takes an
/// interrupt, fails or is undone by a reset completes no instruction, and
/// one whose event handler dropped, replaced or emptied the counts goes
/// uncounted with them.
template <class Traits>
bool TPicoBlazeDebugger::stepCoveredAs() {
  // Held for the step: an event handler may drop Coverage.
  const std::shared_ptr<TCoverage> coverage = Coverage;
  if (coverage && !coverage->sized(Traits::kRomSize)) readConditions(*coverage);
  step::Core<Traits> core(*this);
  const int32_t at = core.pc;
  const bool zero = core.zero();
  const bool carry = core.carry();
  const int64_t before = core.count;
  const int result = core.step();
  core.store();
  if (coverage && step::completed(result, before, core.count) && Coverage == coverage &&
      coverage->sized(Traits::kRomSize))
    coverage->count(at, zero, carry);
  return result != step::kFailed;
}

}  // namespace tarvik
