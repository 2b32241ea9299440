// Instruction-word composition: the per-variant encoding rules derived from
// the processor tables, and the value checks that guard every operand field.
#pragma once

#include "assembler/ErrorWords.h"

#include <cstdint>

#include "processor/InstructionSet.h"
#include "processor/Variant.h"

namespace tarvik {

/// How one variant places operands into a word. Every member is derived from
/// kVariants and FieldLayouts; nothing here is a second copy of those tables.
struct EncodingRules {
  TPicoBlazeVariant variant = TPicoBlazeVariant::none;
  uint32_t missingWord = 0;       // base opcode of an instruction the variant lacks
  uint32_t wordMask = 0;          // all bits of an instruction word
  int highestAddress = 0;         // 255 or 1023
  int conditionShift = 0;         // 10, or 8 on pbtC
  int secondRegisterMultiplier = 0;  // 16 (pbtI, pbt3), 8 (pbtII), 32 (pbtC)
  uint32_t aluRegisterFlag = 0;   // forms 5, 6: second operand is a register (0 on pbtI)
  uint32_t portRegisterFlag = 0;  // form 8: the same
  uint32_t constantFlag = 0;      // forms 5, 6, 8: second operand is a constant (pbt6)
  int operandRegisterCount = 0;   // registers accepted in sX and sY fields

  /// The rules of a valid variant. Precondition: isValidVariant(v).
  static constexpr EncodingRules of(TPicoBlazeVariant v) {
    const VariantInfo& info = variantInfo(v);
    const FieldLayout& f = fieldLayout(v);
    EncodingRules r;
    r.variant = v;
    r.missingWord = info.missingWord;
    r.wordMask = info.wordMask();
    r.highestAddress = info.highestAddress();
    r.conditionShift = f.condition.shift;
    r.secondRegisterMultiplier = 1 << f.sY.shift;
    r.aluRegisterFlag = f.registerFlag;
    r.portRegisterFlag = f.portRegisterFlag;
    r.constantFlag = f.constantFlag;
    r.operandRegisterCount = info.operandRegisterCount;
    return r;
  }
};

// Messages of the instruction encoder. Each is raised as EConvertError.
inline constexpr const char* kMsgOpcode = errorWord(ewOpcode);
inline constexpr const char* kMsgTooFar = errorWord(ewTooFar);
inline constexpr const char* kMsgAddress = errorWord(ewAddress);
inline constexpr const char* kMsgOption = errorWord(ewOption);
inline constexpr const char* kMsgRegister = errorWord(ewRegister);
inline constexpr const char* kMsgValue = errorWord(ewValue);
inline constexpr const char* kMsgSyntax = errorWord(ewSyntax);
inline constexpr const char* kMsgOperand2 = errorWord(ewOperand2);
inline constexpr const char* kMsgRegister2 = errorWord(ewRegister2);
inline constexpr const char* kMsgInUse = errorWord(ewInUse);
/// A negative code address or INST word: as a word it would set bits far
/// outside its field, so it is refused instead of being masked.
inline constexpr const char* kMsgNegative = errorWord(ewNegative);
/// OUTK to a port above 15: the port field has four bits.
inline constexpr const char* kMsgPort = errorWord(ewPort);

/// Raises "Opcode" when `base` is the variant's word for a missing instruction.
void checkInstructionPresent(const EncodingRules& rules, uint32_t base);

/// A code address of JUMP or CALL: "Too Far" above the highest address,
/// "Negative" below 0. Returns the address field.
uint32_t checkedCodeAddress(const EncodingRules& rules, int32_t address);

/// Condition value (4..7, or 0 for none) moved into its field.
uint32_t conditionField(const EncodingRules& rules, int32_t condition);

/// The word of RET with a condition (0 for none): base | field, except on
/// pbt6, whose conditional returns start from another base.
uint32_t returnWord(const EncodingRules& rules, uint32_t base, int32_t condition);

/// RETI option (ENABLE 1, DISABLE 0) placed as the variant wants it:
/// pbtI option × $20, pbtC option XOR 1, otherwise the option itself.
uint32_t optionField(const EncodingRules& rules, int32_t option);

/// Register number as the second register field. Raises "Register" for a
/// number the variant cannot hold in that field (pbtC keeps three bits, so
/// s8..sF would otherwise spill into the neighbouring fields).
uint32_t secondRegisterField(const EncodingRules& rules, int32_t registerNumber);

/// The register flag of a register-register instruction of `form`.
uint32_t registerFlag(const EncodingRules& rules, TOperandForm form);

/// Base of the constant form of forms 5 and 6: on pbtI the table's $C00n
/// (the register form) becomes n × $1000; other variants keep the base.
uint32_t constantFormBase(const EncodingRules& rules, uint32_t base);

/// The word of INST: "Opcode" when wider than the variant's word,
/// "Negative" below 0.
uint32_t checkedInstWord(const EncodingRules& rules, int32_t word);

/// Operands of one instruction after reading, as hardware fields want them.
struct InstructionOperands {
  int32_t condition = 0;    // 0 or 4..7 (forms 1-3)
  int32_t address = 0;      // aaa (forms 1, 2)
  int32_t option = 0;       // ENABLE 1 / DISABLE 0 (form 4)
  int32_t sX = 0;           // register number (forms 5-8)
  bool secondIsRegister = false;
  int32_t sY = 0;           // register number (forms 5, 6, 8 when secondIsRegister)
  int32_t constant = 0;     // kk or pp: its low 8 bits are used
  int32_t word = 0;         // form 10
  int32_t bank = 0;         // REGBANK: 0 A, 1 B (form 11)
  int32_t port = 0;         // OUTK: port 0..15 (form 13); the value is `constant`
};

/// Composes the word of a slot's instruction from its base opcode, its
/// form and its operands, with every value check above. Raises "Opcode" for
/// the empty form and for a missing instruction.
uint32_t composeInstruction(const EncodingRules& rules, uint32_t base, TOperandForm form,
                            const InstructionOperands& operands);

/// Convenience: the word of a slot on a variant.
inline uint32_t composeSlot(TPicoBlazeVariant v, int slot, const InstructionOperands& operands) {
  return composeInstruction(EncodingRules::of(v), baseOpcode(v, slot), OperandForms[slot], operands);
}

static_assert(EncodingRules::of(TPicoBlazeVariant::pbtI).secondRegisterMultiplier == 16);
static_assert(EncodingRules::of(TPicoBlazeVariant::pbtII).secondRegisterMultiplier == 8);
static_assert(EncodingRules::of(TPicoBlazeVariant::pbt3).secondRegisterMultiplier == 16);
static_assert(EncodingRules::of(TPicoBlazeVariant::pbtC).secondRegisterMultiplier == 32);
static_assert(EncodingRules::of(TPicoBlazeVariant::pbtC).conditionShift == 8);
static_assert(EncodingRules::of(TPicoBlazeVariant::pbt3).conditionShift == 10);
static_assert(EncodingRules::of(TPicoBlazeVariant::pbt6).conditionShift == 14);
static_assert(EncodingRules::of(TPicoBlazeVariant::pbt6).highestAddress == 0xFFF);

}  // namespace tarvik
