// The one list of error words of the assembler: every word a line can fail
// with, where it comes from and what it means. The message constants of the
// evaluator, the encoder and the statement assembler are taken from here,
// and the user's guide prints this list, so the two cannot differ.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tarvik {

enum TErrorWord : uint8_t {
  ewNumber, ewChar, ewSyntax, ewClosing, ewUndefined, ewOpcode, ewLabel, ewRegister, ewComma,
  ewUnexpected, ewDivision, ewOverflow, ewEquate, ewRegName, ewNotFound, ewDuplicate, ewPhasing,
  ewDouble, ewAddress, ewColon, ewTooFar, ewOption, ewValue, ewOperand2, ewRegister2, ewInUse,
  ewNegative, ewMap, ewIOMap, ewROMStart, ewRAMStart, ewSize, ewNotAllowed, ewCOENotAllowed,
  ewWidth, ewNulByte, ewBeyondEnd, ewNotInteger, ewPort,
  ewCount,
};

struct ErrorWordInfo {
  TErrorWord id;
  const char* word;       // the message as raised; a listing shows "?" and its first 10 characters
  std::string_view what;  // the statements that raise it
  std::string_view meaning;
};

inline constexpr std::array<ErrorWordInfo, ewCount> ErrorWords = {{
    {ewNumber, "Number", "operands", "a number was expected (a source line cannot show it: %102 is the number %10, then \"Syntax\" at the 2)"},
    {ewChar, "Char", "operands", "a character literal was expected (a source line cannot show it)"},
    {ewSyntax, "Syntax",
     "all statements",
     "a token that cannot begin an operand or a statement; an identifier, number or colon right after a complete "
     "operand; a character literal shorter than 3 characters; an operand missing; a string operand that is not "
     "a string; INST with a register, condition or option; more than 16 values after DSRAM; a width after COE on "
     "Picoblaze II or 3"},
    {ewClosing, "Closing", "operands",
     "\"(\" without its \")\" (also a register in parentheses); a character literal whose third character is "
     "not a quote"},
    {ewUndefined, "Undefined", "operands",
     "a name that is not defined (an EQU may use only names defined before it)"},
    {ewOpcode, "Opcode", "instructions, operands",
     "the variant lacks the instruction; an INST word wider than the variant's word; a mnemonic or directive "
     "used as an operand"},
    {ewLabel, "Label", "labels, operands",
     "a label defined twice, or a name used as a label that is defined otherwise; a colon inside an operand"},
    {ewRegister, "Register", "instructions",
     "a register was expected, or the register does not exist on the variant (s8-sF on Picoblaze CR, "
     "S00-S1F only on Picoblaze II)"},
    {ewComma, "Comma", "instructions, DSROM, BROM, VHDL", "a required comma is missing (DSROM: fewer than 16 values)"},
    {ewUnexpected, "Unexpected", "labels, EQU",
     "a label or EQU name spelled like a mnemonic in another letter case"},
    {ewDivision, "Division", "operands", "division by zero"},
    {ewOverflow, "Overflow", "operands", "the most negative number divided by -1"},
    {ewEquate, "Equate", "EQU", "EQU without a name in front"},
    {ewRegName, "Reg Name", "EQU", "an EQU names a register that already has a name"},
    {ewNotFound, "Not found", "INCL, VHDL", "the include file or the VHDL template does not exist"},
    {ewDuplicate, "Duplicate", "EQU, map directives", "a name defined twice"},
    {ewPhasing, "Phasing", "EQU, labels",
     "the name was not defined in the first pass (an EQU that uses a later name), or a label moved between the "
     "passes"},
    {ewDouble, "Double", "EQU, ROMSIZE, PADSIZE, BUILD, VECTOR, DEFJUMP",
     "the EQU gives another value or kind than in the first pass (a name defined twice; a value outside 0 to "
     "$3FFFF); a Picoblaze 6 directive given again with another value"},
    {ewAddress, "Address", "JUMP, CALL, ORG, DEFJUMP, map directives",
     "an address is a register, a condition or an interrupt option"},
    {ewColon, "Colon", "statements",
     "a name at the start of a statement without a colon or a directive after it (a misspelt mnemonic)"},
    {ewTooFar, "Too Far", "JUMP, CALL, VECTOR, DEFJUMP",
     "the address lies beyond program memory ($0FF or $3FF; on Picoblaze 6 its size less one)"},
    {ewOption, "Option", "RET, RETI",
     "RET followed by a name that is not a condition; RETI without ENABLE or DISABLE"},
    {ewValue, "Value", "instructions, BUILD",
     "a condition or an interrupt option as a constant or port; a register as the constant of LDRET or OUTK; a "
     "BUILD value outside 0 to 255"},
    {ewOperand2, "Operand2", "JUMP, CALL", "a condition or an interrupt option as the address after a condition"},
    {ewRegister2, "Register2", "JUMP, CALL", "a register as the address after a condition"},
    {ewInUse, "In Use", "instructions", "the address already holds an instruction (an ORG back over code)"},
    {ewNegative, "Negative", "JUMP, CALL, INST, DEFJUMP", "a negative address or instruction word"},
    {ewMap, "Map", "instructions, DSIN, DSOUT, DSIO",
     "an instruction outside program memory; a port already declared in a way that cannot be combined"},
    {ewIOMap, "IO Map", "map directives",
     "a start outside 0 to 240 or a port outside 0 to 255; a RAM or ROM cell already declared; a BROM port or its "
     "partner already declared"},
    {ewROMStart, "ROM Start", "DSROM", "the start is not a multiple of 16"},
    {ewRAMStart, "RAM Start", "DSRAM", "the start is not a multiple of 16"},
    {ewSize, "Size", "BROM, ROMSIZE, PADSIZE",
     "the size is a register or a condition; a Picoblaze 6 memory other than 1024, 2048 or 4096 words, or a "
     "scratch pad other than 64, 128 or 256 bytes"},
    {ewNotAllowed, "Not allowed", "EXEC, MEM, HEX, SVF, VHDL", "the directive occurs a second time"},
    {ewCOENotAllowed, "Not Allowed", "COE", "the directive occurs a second time"},
    {ewWidth, "Width", "COE", "a width other than 8 or 16"},
    {ewNulByte, "NUL byte", "all lines", "the line holds a NUL byte"},
    {ewBeyondEnd, " > $", "ORG",
     "the address lies at or beyond the end of program memory; the listing shows \" > $0FF\" or \" > $3FF\", the "
     "highest address"},
    {ewNotInteger, "'%s' is not a valid integer value", "operands",
     "a number that does not convert: \"$\" alone, or beyond 32 bits (decimal beyond 2147483647, hex beyond "
     "$FFFFFFFF); %s is the number as written"},
    {ewPort, "Port", "OUTK", "the port of OUTK lies outside 0 to 15 (Picoblaze 6)"},
}};

/// The message of an error word.
constexpr const char* errorWord(TErrorWord id) { return ErrorWords[id].word; }

static_assert([] {
  for (int i = 0; i < ewCount; ++i)
    if (ErrorWords[i].id != i) return false;
  return true;
}(), "ErrorWords is in TErrorWord order");

}  // namespace tarvik
