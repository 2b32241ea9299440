// Pass 2 of one instruction: reads the operands of the mnemonic's form,
// checks them in the order the messages are specified, composes the word,
// stores it in the program memory and lists it.
#include "assembler/StatementLine.h"

#include "assembler/Encoding.h"
#include "simulator/Debugger.h"

namespace tarvik {

using namespace stmt;

void TSynPicoBlaze::assembleInstruction(TLine& line) {
  TAssemblyState& s = State_;
  TPicoBlazeDebugger& debugger = *line.Debugger;
  s.NextAddress = addressAfter(s.LocationCounter, debugger.ROMSize());  // consumed even when the line fails

  const TMnemonic mnemonic = ReadMnemonic(*this, s.Symbols);
  NextNonSpace();
  if (!isValidVariant(line.Variant)) fail(kMsgOpcode);
  EncodingRules rules = EncodingRules::of(line.Variant);
  rules.highestAddress = s.HighestAddress;  // the selection decides how far a jump reaches
  checkInstructionPresent(rules, mnemonic.opcode);

  InstructionOperands op;
  TSymbolKind firstKind = skNone, secondKind = skNone;
  const TOperandForm form = mnemonic.form;
  // A value operand: a register, condition or interrupt option there is `error`.
  auto evaluateNumber = [&](const char* error) {
    const TValue v = Evaluate(*this, s.Symbols);
    if (v.kind == skRegister || v.kind == skCondition || v.kind == skOption) fail(error);
    return v;
  };
  switch (form) {
    case ofJump:
    case ofCall: {
      TValue target = Evaluate(*this, s.Symbols);
      if (target.value > s.HighestAddress) fail(kMsgTooFar);
      if (target.kind == skRegister || target.kind == skOption) fail(kMsgAddress);
      if (target.kind == skCondition) {
        NextNonSpace();
        ExpectComma(*this);
        TValue address = Evaluate(*this, s.Symbols);
        checkedCodeAddress(rules, address.value);
        op.condition = target.value;
        op.address = address.value;
        firstKind = skCondition;
        secondKind = address.kind;
      } else {
        checkedCodeAddress(rules, target.value);
        op.address = target.value;
        firstKind = target.kind;
      }
      break;
    }
    case ofReturn:
      if (GetTokenKind() == tkIdentifier) {
        TValue condition = Evaluate(*this, s.Symbols);
        if (condition.kind != skCondition) fail(kMsgOption);
        op.condition = condition.value;
        firstKind = skCondition;
      }
      break;
    case ofReturnI: {
      TValue option = Evaluate(*this, s.Symbols);
      if (option.kind != skOption) fail(kMsgOption);
      op.option = option.value;
      firstKind = skOption;
      break;
    }
    case ofLogical:
    case ofArithmetic:
    case ofPort: {
      if (form == ofPort &&
          (line.Variant == TPicoBlazeVariant::pbt3 || line.Variant == TPicoBlazeVariant::pbt6) &&
          (mnemonic.opcode == baseOpcode(line.Variant, slFetch) ||
           mnemonic.opcode == baseOpcode(line.Variant, slStore)))
        debugger.SetScratchPadUsed(true);
      op.sX = ReadRegister(*this, s.Symbols, line.Variant) >> 8;
      firstKind = skRegister;
      NextNonSpace();
      ExpectComma(*this);
      TValue second = Evaluate(*this, s.Symbols);
      if (second.kind == skRegister) {
        secondRegisterField(rules, second.value);  // "Register" beyond the sY field
        op.secondIsRegister = true;
        op.sY = second.value;
      } else {
        if (second.kind == skCondition || second.kind == skOption) fail(kMsgValue);
        op.constant = second.value;
      }
      secondKind = second.kind;
      break;
    }
    case ofShift:
      op.sX = ReadRegister(*this, s.Symbols, line.Variant) >> 8;
      firstKind = skRegister;
      break;
    case ofInterrupt:
      break;
    case ofInst: {
      const TValue word = evaluateNumber(kMsgSyntax);
      checkedInstWord(rules, word.value);
      op.word = word.value;
      break;
    }
    case ofBank: {
      // The bank is named by its letter, which is no symbol: a label "A"
      // elsewhere in the program does not change it.
      const std::string_view bank = GetTokenKind() == tkIdentifier ? GetToken() : std::string_view();
      if (bank == "A" || bank == "a") op.bank = 0;
      else if (bank == "B" || bank == "b") op.bank = 1;
      else fail(kMsgOption);
      break;
    }
    case ofLoadReturn: {
      op.sX = ReadRegister(*this, s.Symbols, line.Variant) >> 8;
      firstKind = skRegister;
      NextNonSpace();
      ExpectComma(*this);
      op.constant = evaluateNumber(kMsgValue).value;
      break;
    }
    case ofConstantPort: {
      const TValue value = evaluateNumber(kMsgValue);
      // A value expression ends on the token after it.
      if (GetTokenKind() == tkSpace) NextNonSpace();
      ExpectComma(*this);
      const TValue port = evaluateNumber(kMsgValue);
      if (port.value < 0 || port.value > 15) fail(kMsgPort);
      op.constant = value.value;
      op.port = port.value;
      break;
    }
    case ofRegisterPair: {
      op.sX = ReadRegister(*this, s.Symbols, line.Variant) >> 8;
      firstKind = skRegister;
      NextNonSpace();
      ExpectComma(*this);
      op.sY = ReadRegister(*this, s.Symbols, line.Variant) >> 8;
      secondKind = skRegister;
      break;
    }
    case ofNone:
      fail(kMsgOpcode);
  }

  if (secondKind == skCondition || secondKind == skOption) fail(kMsgOperand2);
  if (secondKind == skRegister && firstKind != skRegister) fail(kMsgRegister2);

  TROMEntry entry;
  debugger.GetROM(s.LocationCounter, entry);  // outside program memory: stays empty
  if (entry.HasCode) fail(kMsgInUse);

  const uint32_t word = composeInstruction(rules, mnemonic.opcode, form, op);
  entry.HasCode = 1;
  entry.Opcode = static_cast<int32_t>(word);
  entry.Line = line.Index + 1;
  line.Result = "$" + hex(s.LocationCounter, s.AddressDigits) + " $" + hex(word, variantInfo(line.Variant).opcodeDigits);
  debugger.SetROM(s.LocationCounter, entry);  // "Map" outside program memory
}

}  // namespace tarvik
