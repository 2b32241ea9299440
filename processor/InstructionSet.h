// The instruction set as data: 32 slots with name, operand form and one base
// opcode per variant, plus where each operand field sits in the word.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "processor/Variant.h"

namespace tarvik {

/// How a slot's operands are written and encoded; the spellings are in
/// OperandSyntax below.
enum TOperandForm : uint8_t {
  ofNone = 0,  // empty slot
  ofJump = 1,
  ofCall = 2,
  ofReturn = 3,
  ofReturnI = 4,
  ofLogical = 5,
  ofArithmetic = 6,  // encoded as ofLogical
  ofShift = 7,
  ofPort = 8,  // also the scratch pad's FETCH and STORE
  ofInterrupt = 9,
  ofInst = 10,  // one expression: the whole word
  // Forms of the instructions only Picoblaze 6 has.
  ofBank = 11,
  ofLoadReturn = 12,
  ofConstantPort = 13,  // p is one of the ports 0..15
  ofRegisterPair = 14,  // the code address sX[3:0] : sY
};
inline constexpr int kOperandFormCount = 15;

/// The ways of writing a form's operands, in the order the reference pages
/// and the editor's hover list them; "" is the mnemonic alone. Letters: sX,
/// sY registers; kk a constant; pp a port or scratch-pad address; aaa a code
/// address; cc a condition; p a port 0..15.
struct OperandWays {
  uint8_t count;
  std::array<std::string_view, 2> ways;
};
inline constexpr std::array<OperandWays, kOperandFormCount> OperandSyntax = {{
    {0, {}},                          // ofNone
    {2, {"aaa", "cc, aaa"}},          // ofJump
    {2, {"aaa", "cc, aaa"}},          // ofCall
    {2, {"", "cc"}},                  // ofReturn
    {2, {"ENABLE", "DISABLE"}},       // ofReturnI
    {2, {"sX, kk", "sX, sY"}},        // ofLogical
    {2, {"sX, kk", "sX, sY"}},        // ofArithmetic
    {1, {"sX"}},                      // ofShift
    {2, {"sX, pp", "sX, sY"}},        // ofPort
    {1, {""}},                        // ofInterrupt
    {1, {"word"}},                    // ofInst
    {2, {"A", "B"}},                  // ofBank
    {1, {"sX, kk"}},                  // ofLoadReturn
    {1, {"kk, p"}},                   // ofConstantPort
    {1, {"sX, sY"}},                  // ofRegisterPair
}};

/// The spellings of `form`'s operands (none for ofNone).
constexpr std::span<const std::string_view> operandWays(TOperandForm form) {
  const OperandWays& syntax = OperandSyntax[form];
  return {syntax.ways.data(), syntax.count};
}

/// The slots every variant's table holds. Slot 31 is the empty one.
inline constexpr int kSlotCount = 32;
/// Slots after the empty one, for instructions only Picoblaze 6 has. The
/// other variants lack them; their symbols and keywords exist only where a
/// variant has them, so sources of the other variants read as before.
inline constexpr int kExtensionSlotCount = 9;
inline constexpr int kAllSlotCount = kSlotCount + kExtensionSlotCount;

/// Slot numbers, for code that needs a particular instruction.
enum TSlot : uint8_t {
  slJump, slCall, slRet, slRetI, slEInt, slDInt,
  slSR0, slSR1, slSRX, slSRA, slRR, slSL0, slSL1, slSLX, slSLA, slRL,
  slLoad, slAnd, slOr, slXor, slTest, slAdd, slAddC, slSub, slSubC, slComp,
  slIn, slOut, slFetch, slStore, slInst, slEmpty,
  // Picoblaze 6 only
  slTestC, slCompC, slStar, slRegBank, slHwBuild, slLdRet, slOutK, slJumpR, slCallR,
};
static_assert(slCallR + 1 == kAllSlotCount);

/// Stored names; a trailing "_" marks a mnemonic that takes operands.
/// TESTC and COMPC chain carry and zero over the bytes of a wider value, as
/// ADDC and SUBC do; STAR writes the other bank; LDRET loads and returns;
/// OUTK writes a constant to one of the ports 0..15; JUMPR and CALLR take
/// their target from a register pair.
inline constexpr std::array<std::string_view, kAllSlotCount> MnemonicNames = {
    "JUMP_", "CALL_", "RET_",  "RETI_", "EINT",  "DINT",  "SR0_",   "SR1_",
    "SRX_",  "SRA_",  "RR_",   "SL0_",  "SL1_",  "SLX_",  "SLA_",   "RL_",
    "LOAD_", "AND_",  "OR_",   "XOR_",  "TEST_", "ADD_",  "ADDC_",  "SUB_",
    "SUBC_", "COMP_", "IN_",   "OUT_",  "FETCH_", "STORE_", "INST_", "",
    "TESTC_", "COMPC_", "STAR_", "REGBANK_", "HWBUILD_", "LDRET_", "OUTK_", "JUMPR_", "CALLR_"};

inline constexpr std::array<TOperandForm, kAllSlotCount> OperandForms = {
    ofJump,  ofCall,  ofReturn, ofReturnI, ofInterrupt, ofInterrupt, ofShift, ofShift,
    ofShift, ofShift, ofShift,  ofShift,   ofShift,     ofShift,     ofShift, ofShift,
    ofLogical, ofLogical, ofLogical, ofLogical, ofLogical, ofArithmetic, ofArithmetic, ofArithmetic,
    ofArithmetic, ofArithmetic, ofPort, ofPort, ofPort, ofPort, ofInst, ofNone,
    ofLogical, ofArithmetic, ofLogical, ofBank, ofShift, ofLoadReturn, ofConstantPort, ofRegisterPair,
    ofRegisterPair};

/// What an instruction does to the zero or the carry flag.
enum TFlagEffect : uint8_t {
  feKept = 0,      // unchanged
  feResult = 1,    // zero: set when the 8-bit result is 0
  feCleared = 2,   // carry: cleared
  feCarryOut = 3,  // carry: the carry out of an addition, the borrow of a subtraction
  feParity = 4,    // carry: set when the result has an odd number of 1 bits
  feShiftedOut = 5,  // carry: the bit shifted or rotated out
  feRestored = 6,  // both: the values saved when the interrupt was taken
  feOfWord = 7,    // INST: whatever the stored word does
  // Picoblaze 6
  feChained = 8,        // zero: set when the result is 0 and zero was set before
  feChainedParity = 9,  // carry: odd parity of the result's bits and the old carry
  feSet = 10,           // carry: set
};

struct FlagEffects {
  TFlagEffect zero;
  TFlagEffect carry;
};

/// Flags per slot, the same on every variant (COMP and TEST set them without
/// writing the register), except where slotFlags says otherwise.
inline constexpr FlagEffects kKeeps{feKept, feKept}, kLogic{feResult, feCleared}, kArith{feResult, feCarryOut},
    kShifts{feResult, feShiftedOut};
inline constexpr std::array<FlagEffects, kAllSlotCount> SlotFlags = {
    kKeeps,  kKeeps,  kKeeps,  FlagEffects{feRestored, feRestored}, kKeeps, kKeeps, kShifts, kShifts,
    kShifts, kShifts, kShifts, kShifts, kShifts, kShifts, kShifts, kShifts,
    kKeeps,  kLogic,  kLogic,  kLogic,  FlagEffects{feResult, feParity}, kArith, kArith, kArith,
    kArith,  kArith,  kKeeps,  kKeeps,  kKeeps,  kKeeps,  FlagEffects{feOfWord, feOfWord}, kKeeps,
    // TESTC, COMPC, STAR, REGBANK, HWBUILD, LDRET, OUTK, JUMPR, CALLR
    FlagEffects{feChained, feChainedParity}, FlagEffects{feChained, feCarryOut}, kKeeps, kKeeps,
    FlagEffects{feResult, feSet}, kKeeps, kKeeps, kKeeps, kKeeps};

/// Base opcodes of the four variants before Picoblaze 6 (index variant - 1),
/// exactly as their cores decode them. A slot that holds the variant's
/// missing-instruction word is an instruction the variant lacks.
inline constexpr uint32_t kNo16 = 0xFFFF, kNo18 = 0x3FFFF;
inline constexpr std::array<std::array<uint32_t, kSlotCount>, 4> OpcodeTables = {{
    // pbtI
    {0x8100, 0x8300, 0x8080, 0x80D0, 0x8030, 0x8010, 0xD00E, 0xD00F,
     0xD00A, 0xD008, 0xD00C, 0xD006, 0xD007, 0xD004, 0xD000, 0xD002,
     0xC000, 0xC001, 0xC002, 0xC003, kNo16,  0xC004, 0xC005, 0xC006,
     0xC007, kNo16,  0xA000, 0xE000, kNo16,  kNo16,  0x0000, kNo16},
    // pbtII
    {0x34000, 0x36000, 0x24000, 0x2C000, 0x3C001, 0x3C000, 0x2800E, 0x2800F,
     0x2800A, 0x28008, 0x2800C, 0x28006, 0x28007, 0x28004, 0x28000, 0x28002,
     0x00000, 0x02000, 0x04000, 0x06000, kNo18,   0x08000, 0x0A000, 0x0C000,
     0x0E000, kNo18,   0x20000, 0x22000, kNo18,   kNo18,   0x00000, kNo18},
    // pbt3
    {0x34000, 0x30000, 0x2A000, 0x38000, 0x3C001, 0x3C000, 0x2000E, 0x2000F,
     0x2000A, 0x20008, 0x2000C, 0x20006, 0x20007, 0x20004, 0x20000, 0x20002,
     0x00000, 0x0A000, 0x0C000, 0x0E000, 0x12000, 0x18000, 0x1A000, 0x1C000,
     0x1E000, 0x14000, 0x04000, 0x2C000, 0x06000, 0x2E000, 0x00000, kNo18},
    // pbtC
    {0xD000, 0xD800, 0x9000, 0xF000, 0xB000, 0xB001, 0xA00E, 0xA00F,
     0xA00A, 0xA008, 0xA00C, 0xA006, 0xA007, 0xA004, 0xA000, 0xA002,
     0x0000, 0x0800, 0x1000, 0x1800, kNo16,  0x2000, 0x2800, 0x3000,
     0x3800, kNo16,  0x8000, 0x8800, kNo16,  kNo16,  0x0000, kNo16},
}};

/// Base opcodes of Picoblaze 6, every slot. The opcode sits in bits 17..12.
/// The two-operand instructions hold their register form here (even
/// opcode); the constant form is the next opcode (FieldLayout::constantFlag).
/// Conditional JUMP and CALL add the condition in bits 16..14; conditional
/// RET starts from kPbt6ConditionalReturnBase instead (31, 35, 39, 3D).
inline constexpr std::array<uint32_t, kAllSlotCount> Pbt6Opcodes = {
    0x22000, 0x20000, 0x25000, 0x29000, 0x28001, 0x28000, 0x1400E, 0x1400F,
    0x1400A, 0x14008, 0x1400C, 0x14006, 0x14007, 0x14004, 0x14000, 0x14002,
    0x00000, 0x02000, 0x04000, 0x06000, 0x0C000, 0x10000, 0x12000, 0x18000,
    0x1A000, 0x1C000, 0x08000, 0x2C000, 0x0A000, 0x2E000, 0x00000, kNo18,
    0x0E000, 0x1E000, 0x16000, 0x37000, 0x14080, 0x21000, 0x2B000, 0x26000, 0x24000};
inline constexpr uint32_t kPbt6ConditionalReturnBase = 0x21000;

/// The keyword of a slot: the stored name without its trailing "_".
constexpr std::string_view slotKeyword(int slot) {
  std::string_view name = MnemonicNames[slot];
  return !name.empty() && name.back() == '_' ? name.substr(0, name.size() - 1) : name;
}

/// True when the slot's mnemonic takes operands.
constexpr bool slotTakesOperands(int slot) {
  std::string_view name = MnemonicNames[slot];
  return !name.empty() && name.back() == '_';
}

/// Base opcode of a slot (0..kAllSlotCount - 1) for a valid variant; the
/// slots after the empty one hold the missing word on all but Picoblaze 6.
constexpr uint32_t baseOpcode(TPicoBlazeVariant v, int slot) {
  if (v == TPicoBlazeVariant::pbt6) return Pbt6Opcodes[slot];
  return slot < kSlotCount ? OpcodeTables[static_cast<int>(v) - 1][slot] : variantInfo(v).missingWord;
}

/// The opcode table of a variant over every slot.
constexpr std::array<uint32_t, kAllSlotCount> opcodeTable(TPicoBlazeVariant v) {
  std::array<uint32_t, kAllSlotCount> table{};
  for (int slot = 0; slot < kAllSlotCount; ++slot) table[slot] = baseOpcode(v, slot);
  return table;
}

/// The flags of a slot on a variant: Picoblaze 6 chains the zero of ADDC and
/// SUBC over the bytes of a wider value.
constexpr FlagEffects slotFlags(TPicoBlazeVariant v, int slot) {
  if (v == TPicoBlazeVariant::pbt6 && (slot == slAddC || slot == slSubC)) return {feChained, feCarryOut};
  return SlotFlags[slot];
}

/// True when the variant has the instruction of the slot.
constexpr bool variantHasSlot(TPicoBlazeVariant v, int slot) {
  return OperandForms[slot] != ofNone && baseOpcode(v, slot) != variantInfo(v).missingWord;
}

/// A bit field of the instruction word: value goes to (value & mask) << shift.
struct BitField {
  int shift;
  uint32_t mask;  // mask of the field before shifting
  constexpr uint32_t place(uint32_t value) const { return (value & mask) << shift; }
  constexpr uint32_t extract(uint32_t word) const { return (word >> shift) & mask; }
};

/// Operand field positions of one variant.
struct FieldLayout {
  BitField sX;          // first register
  BitField sY;          // second register
  BitField constant;    // kk or pp: low 8 bits of the value
  BitField address;     // aaa
  BitField condition;   // cc, condition value 4..7
  uint32_t registerFlag;      // second operand is a register (forms 5, 6)
  uint32_t portRegisterFlag;  // the same for form 8
  uint32_t constantFlag = 0;  // second operand is a constant (forms 5, 6, 8; pbt6)
};

inline constexpr std::array<FieldLayout, kVariantCount> FieldLayouts = {{
    // pbtI: the ALU register flag is implied by the $Cxxx base (see encoding).
    {{8, 0xF}, {4, 0xF}, {0, 0xFF}, {0, 0xFF}, {10, 0x7}, 0, 0x1000},
    // pbtII
    {{8, 0x1F}, {3, 0x1F}, {0, 0xFF}, {0, 0x3FF}, {10, 0x7}, 0x10000, 0x10000},
    // pbt3
    {{8, 0xF}, {4, 0xF}, {0, 0xFF}, {0, 0x3FF}, {10, 0x7}, 0x1000, 0x1000},
    // pbtC
    {{8, 0x7}, {5, 0x7}, {0, 0xFF}, {0, 0xFF}, {8, 0x7}, 0x4000, 0x4000},
    // pbt6: 12-bit addresses; the condition goes into bits 16..14 of the opcode.
    {{8, 0xF}, {4, 0xF}, {0, 0xFF}, {0, 0xFFF}, {14, 0x7}, 0, 0, 0x1000},
}};

/// OUTK: the constant in bits 11..4, the port (0..15) in bits 3..0.
inline constexpr BitField kConstantPortValue{4, 0xFF};
inline constexpr BitField kConstantPortNumber{0, 0xF};

constexpr const FieldLayout& fieldLayout(TPicoBlazeVariant v) {
  return FieldLayouts[static_cast<int>(v) - 1];
}

/// Predefined condition symbols and their field values; 0 is unconditional.
struct NamedValue {
  std::string_view name;
  int value;
};
inline constexpr int kConditionNone = 0;
inline constexpr std::array<NamedValue, 4> ConditionSymbols = {{{"Z", 4}, {"NZ", 5}, {"C", 6}, {"NC", 7}}};
/// Predefined interrupt options of RETI.
inline constexpr std::array<NamedValue, 2> OptionSymbols = {{{"ENABLE", 1}, {"DISABLE", 0}}};

/// Directive names with the same "_" convention as the mnemonics. The first
/// kDirectiveCount belong to every variant; the rest set up a Picoblaze 6
/// core (program memory, scratch pad, the HWBUILD value, the interrupt
/// vector) or fill its unused program words with a jump (DEFJUMP), and
/// exist only there.
inline constexpr int kDirectiveCount = 22;
inline constexpr int kAllDirectiveCount = 27;
inline constexpr std::array<std::string_view, kAllDirectiveCount> DirectiveNames = {
    "equ_", "org_", "dsrom_", "dsram_", "dsin_", "dsout_", "dsio_", "ds_", "brom_", "vhdl_",
    "coe_", "inc_", "svf_", "hex_", "mem_", "words_", "verilog_", "dsterm_", "exec_", "incl_", "macro_", "end",
    "romsize_", "padsize_", "build_", "vector_", "defjump_"};

/// Directive numbers, in table order.
enum TDirective : uint8_t {
  drEqu, drOrg, drDsRom, drDsRam, drDsIn, drDsOut, drDsIo, drDs, drBRom, drVhdl,
  drCoe, drInc, drSvf, drHex, drMem, drWords, drVerilog, drDsTerm, drExec, drIncl, drMacro, drEnd,
  drRomSize, drPadSize, drBuild, drVector, drDefJump,
};
static_assert(drDefJump + 1 == kAllDirectiveCount);

/// The keyword of a directive, without its trailing "_".
constexpr std::string_view directiveKeyword(int index) {
  std::string_view name = DirectiveNames[index];
  return !name.empty() && name.back() == '_' ? name.substr(0, name.size() - 1) : name;
}

// Invariants that hold by construction.
static_assert(MnemonicNames[kSlotCount - 1].empty() && OperandForms[kSlotCount - 1] == ofNone);
static_assert(slotKeyword(slRegBank) == "REGBANK" && slotKeyword(slCallR) == "CALLR");
static_assert(slotKeyword(slRetI) == "RETI" && slotKeyword(slEInt) == "EINT");
static_assert(!slotTakesOperands(slEInt) && slotTakesOperands(slRet));
static_assert(directiveKeyword(drEnd) == "end" && directiveKeyword(drIncl) == "incl");
static_assert([] {
  for (int v = 0; v < kVariantCount; ++v)
    for (int slot = 0; slot < kAllSlotCount; ++slot)
      if (baseOpcode(kVariants[v].variant, slot) > kVariants[v].wordMask()) return false;
  return true;
}(), "every base opcode fits its word width");
static_assert([] {
  for (int v = 0; v < kVariantCount; ++v) {
    const FieldLayout& f = FieldLayouts[v];
    uint32_t mask = kVariants[v].wordMask();
    if ((f.sX.place(~0u) | f.sY.place(~0u) | f.address.place(~0u) | f.condition.place(~0u) |
         f.registerFlag | f.portRegisterFlag | f.constantFlag) & ~mask)
      return false;
    if (f.sX.mask + 1 < static_cast<uint32_t>(kVariants[v].operandRegisterCount)) return false;
  }
  return true;
}(), "every operand field lies inside the word");

}  // namespace tarvik
