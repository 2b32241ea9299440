// Instruction-word composition per operand form, with the value checks that
// keep every operand inside its field.
#include "assembler/Encoding.h"

#include <cassert>

#include <cerrno>
#include "processor/Errors.h"

namespace tarvik {

void checkInstructionPresent(const EncodingRules& rules, uint32_t base) {
  if (base == rules.missingWord) throw EConvertError(kMsgOpcode);
}

uint32_t checkedCodeAddress(const EncodingRules& rules, int32_t address) {
  if (address > rules.highestAddress) throw EConvertError(kMsgTooFar);
  if (address < 0) throw EConvertError(kMsgNegative);
  return static_cast<uint32_t>(address);
}

uint32_t conditionField(const EncodingRules& rules, int32_t condition) {
  assert((condition == kConditionNone || (condition >= 4 && condition <= 7)) &&
         "conditions come only from the condition symbols");
  return (static_cast<uint32_t>(condition) & 0x7) << rules.conditionShift;
}

uint32_t returnWord(const EncodingRules& rules, uint32_t base, int32_t condition) {
  if (rules.variant == TPicoBlazeVariant::pbt6 && condition != kConditionNone)
    return kPbt6ConditionalReturnBase | conditionField(rules, condition);
  return base | conditionField(rules, condition);
}

uint32_t optionField(const EncodingRules& rules, int32_t option) {
  // Only the option bit is taken. ENABLE and DISABLE are 1 and 0, but an EQU
  // value wide enough to spill into the kind bits of the symbol word reads
  // back as an option of another value (that EQU line fails on its own).
  uint32_t bit = static_cast<uint32_t>(option) & 1;
  switch (rules.variant) {
    case TPicoBlazeVariant::pbtI: return bit * 0x20;  // RETI ENABLE $80F0, DISABLE $80D0
    case TPicoBlazeVariant::pbtC: return bit ^ 1;     // the CR core encodes DISABLE as 1
    default: return bit;
  }
}

namespace {

uint32_t firstRegisterField(const EncodingRules& rules, int32_t registerNumber) {
  if (registerNumber < 0 || registerNumber >= rules.operandRegisterCount) throw EConvertError(kMsgRegister);
  return fieldLayout(rules.variant).sX.place(static_cast<uint32_t>(registerNumber));
}

}  // namespace

uint32_t secondRegisterField(const EncodingRules& rules, int32_t registerNumber) {
  if (registerNumber < 0 || registerNumber >= rules.operandRegisterCount) throw EConvertError(kMsgRegister);
  return static_cast<uint32_t>(registerNumber) * static_cast<uint32_t>(rules.secondRegisterMultiplier);
}

uint32_t registerFlag(const EncodingRules& rules, TOperandForm form) {
  return form == ofPort ? rules.portRegisterFlag : rules.aluRegisterFlag;
}

uint32_t constantFormBase(const EncodingRules& rules, uint32_t base) {
  if (rules.variant == TPicoBlazeVariant::pbtI) return (base & 0xF) * 0x1000;
  return base | rules.constantFlag;
}

uint32_t checkedInstWord(const EncodingRules& rules, int32_t word) {
  if (word > static_cast<int64_t>(rules.wordMask)) throw EConvertError(kMsgOpcode);
  if (word < 0) throw EConvertError(kMsgNegative);
  return static_cast<uint32_t>(word);
}

uint32_t composeInstruction(const EncodingRules& rules, uint32_t base, TOperandForm form,
                            const InstructionOperands& op) {
  if (form == ofNone) throw EConvertError(kMsgOpcode);
  checkInstructionPresent(rules, base);
  switch (form) {
    case ofJump:
    case ofCall:
      return base | conditionField(rules, op.condition) | checkedCodeAddress(rules, op.address);
    case ofReturn:
      return returnWord(rules, base, op.condition);
    case ofReturnI:
      return base | optionField(rules, op.option);
    case ofLogical:
    case ofArithmetic:
    case ofPort: {
      uint32_t sX = firstRegisterField(rules, op.sX);
      if (op.secondIsRegister)
        return base | registerFlag(rules, form) | sX | secondRegisterField(rules, op.sY);
      uint32_t kk = static_cast<uint32_t>(op.constant) & 0xFF;
      // Only the ALU forms of pbtI move to another base for a constant; the
      // port instructions keep theirs and mark the register form by a flag.
      return (form == ofPort ? base | rules.constantFlag : constantFormBase(rules, base)) | sX | kk;
    }
    case ofBank:
      return base | (static_cast<uint32_t>(op.bank) & 1);
    case ofLoadReturn:
      return base | firstRegisterField(rules, op.sX) | (static_cast<uint32_t>(op.constant) & 0xFF);
    case ofConstantPort:
      if (op.port < 0 || op.port > 15) throw EConvertError(kMsgPort);
      return base | kConstantPortValue.place(static_cast<uint32_t>(op.constant)) |
             kConstantPortNumber.place(static_cast<uint32_t>(op.port));
    case ofRegisterPair:
      return base | firstRegisterField(rules, op.sX) | secondRegisterField(rules, op.sY);
    case ofShift:
      return base | firstRegisterField(rules, op.sX);
    case ofInterrupt:
      return base;
    case ofInst:
      return base | checkedInstWord(rules, op.word);
    case ofNone:
      break;
  }
  throw EConvertError(kMsgOpcode);
}

}  // namespace tarvik
