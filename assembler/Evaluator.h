// The expression evaluator and the small operand readers of the statement
// assembler, with the symbol kinds and the packed symbol value word.
//
// How to use: every reader works on the scanner's current token; position
// the scanner on the operand's first token (NextNonSpace) before calling.
// The readers look symbols up in a SymbolTable by the token's text (any
// letter case). Every failure raises tarvik::EConvertError whose message is
// one of the words below, or "'TEXT' is not a valid integer value" for a
// number that does not convert; the statement assembler reports it per line.
#pragma once

#include "assembler/ErrorWords.h"

#include <cstdint>
#include <string_view>

#include "assembler/Scanner.h"
#include "assembler/SymbolTable.h"
#include "processor/InstructionSet.h"
#include "processor/Variant.h"

namespace tarvik {

/// What a symbol or an expression result stands for.
enum TSymbolKind : uint8_t {
  skNone = 0,       // no operand
  skLiteral = 1,    // number or character written in the expression
  skConstant = 2,   // name in front of BROM, DSROM, DSRAM, DSIN, DSOUT, DSIO, DS
  skComputed = 3,   // result of a binary operator
  skMnemonic = 4,   // instruction keyword
  skRegister = 5,   // register symbol, or an EQU name of a register
  skDirective = 6,  // directive keyword
  skLabel = 7,      // code address
  skCondition = 8,  // Z, NZ, C, NC
  skOption = 9,     // ENABLE, DISABLE
};

// Error words raised by this file.
namespace msg {
inline constexpr std::string_view kNumber = errorWord(ewNumber);
inline constexpr std::string_view kChar = errorWord(ewChar);
inline constexpr std::string_view kSyntax = errorWord(ewSyntax);
inline constexpr std::string_view kClosing = errorWord(ewClosing);
inline constexpr std::string_view kUndefined = errorWord(ewUndefined);
inline constexpr std::string_view kOpcode = errorWord(ewOpcode);
inline constexpr std::string_view kLabel = errorWord(ewLabel);
inline constexpr std::string_view kRegister = errorWord(ewRegister);
inline constexpr std::string_view kComma = errorWord(ewComma);
inline constexpr std::string_view kUnexpected = errorWord(ewUnexpected);
/// Division by zero.
inline constexpr std::string_view kDivision = errorWord(ewDivision);
/// The most negative integer divided by -1 (the quotient does not exist in 32 bits).
inline constexpr std::string_view kOverflow = errorWord(ewOverflow);
}  // namespace msg

// ---- Packed value word of the symbol table --------------------------------
// bits 0-17 value, bits 18-23 kind, bits 24-31 operand form (mnemonics only).

inline constexpr uint32_t kValueMask = 0x3FFFF;
inline constexpr int kKindShift = 18;
inline constexpr uint32_t kKindMask = 0x3F;
inline constexpr int kFormShift = 24;

/// value OR kind << 18 OR form << 24. The value is NOT masked: a value outside
/// 0..$3FFFF spills into the kind and form bits (a negative value unpacks as
/// $3FFFF with kind 63), so such an EQU does not survive the table.
constexpr uint32_t PackSymbol(int32_t value, TSymbolKind kind, TOperandForm form = ofNone) {
  return static_cast<uint32_t>(value) | (uint32_t{kind} << kKindShift) | (uint32_t{form} << kFormShift);
}
constexpr int32_t UnpackValue(uint32_t word) { return static_cast<int32_t>(word & kValueMask); }
/// The kind bits as stored; may be above skOption (up to 63) for a spilled value.
constexpr uint32_t UnpackKind(uint32_t word) { return (word >> kKindShift) & kKindMask; }
/// The operand form, only for a mnemonic's word; ofNone otherwise.
constexpr TOperandForm UnpackForm(uint32_t word) {
  return UnpackKind(word) == skMnemonic ? static_cast<TOperandForm>(word >> kFormShift) : ofNone;
}

/// A typed value: an evaluator result (full 32-bit signed value) or an
/// unpacked symbol. `kind` may hold a spilled kind number above skOption.
struct TValue {
  int32_t value = 0;
  TSymbolKind kind = skNone;
  friend bool operator==(const TValue&, const TValue&) = default;
};

/// Unpacks a value word; "Unexpected" when its kind is skMnemonic.
TValue UnpackChecked(uint32_t word);

// ---- Operand readers --------------------------------------------------------

/// Evaluates one expression, strictly left to right without precedence
/// (2+3*4 is 20). Operands: symbols (not mnemonics or directives: "Opcode";
/// unknown: "Undefined"), numbers, character literals, unary "+" "-" "~"
/// (applied to everything after them: -2+3 is -5), parentheses or brackets
/// (a single operand inside keeps its kind). Any binary operator makes the
/// kind skComputed; arithmetic wraps in 32 bits; "/" truncates toward zero,
/// "Division" on a zero divisor and "Overflow" for the most negative value
/// divided by -1.
///
/// On return the current token is the first one after the expression.
/// Exception: a register, condition or option as the first operand ends the
/// expression at once and the scanner stays on it (after s1+1 the "+" is
/// still unread). Met after a pending binary operator (1+s2) it is
/// "Syntax"; inside parentheses it is "Closing", after a unary operator
/// "Syntax". Nesting depth is limited only by memory (no recursion).
TValue Evaluate(TSynHighLighterIDE& scanner, const SymbolTable& symbols);

/// The current token must be tkNumber, else "Number". "%" binary (bits
/// shifted out are lost, "%" alone is 0), "$" hexadecimal up to $FFFFFFFF
/// (taken as the 32-bit pattern), decimal up to 2147483647; anything else
/// raises "'TEXT' is not a valid integer value". Kind skLiteral. Does not advance.
TValue ReadNumber(const TSynHighLighterIDE& scanner);

/// The current token must be tkChar, else "Char". At least 3 characters,
/// else "Syntax"; the third must be a single quote, else "Closing". The value
/// is the code (0..255) of the second character. Kind skLiteral. Does not advance.
TValue ReadChar(const TSynHighLighterIDE& scanner);

/// Base opcode and operand form of an instruction keyword.
struct TMnemonic {
  uint32_t opcode = 0;
  TOperandForm form = ofNone;
};
/// The current token must be tkKey whose symbol is a skMnemonic with a form
/// other than ofNone, else "Opcode". Does not advance.
TMnemonic ReadMnemonic(const TSynHighLighterIDE& scanner, const SymbolTable& symbols);

/// Highest register number accepted as an operand: 15, 31, 15, 7; -1 for none.
constexpr int HighestRegister(TPicoBlazeVariant v) {
  return isValidVariant(v) ? variantInfo(v).operandRegisterCount - 1 : -1;
}
/// The current token must be an identifier whose symbol is skRegister with a
/// number not above HighestRegister(variant), else "Register". Returns the
/// sX field: register number * 256 (the number is the result >> 8). Does
/// not advance.
int ReadRegister(const TSynHighLighterIDE& scanner, const SymbolTable& symbols, TPicoBlazeVariant variant);

/// The current token must be tkComma, else "Comma"; then NextNonSpace.
void ExpectComma(TSynHighLighterIDE& scanner);

}  // namespace tarvik
