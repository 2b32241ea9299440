// The one list of error words of the assembler: every word a line can fail
// with, where it comes from, what it means and the sentence the editor shows
// over it. The message constants of the evaluator, the encoder and the
// statement assembler are taken from here, and the user's guide prints this
// list, so the two cannot differ.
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
  ewWidth, ewNulByte, ewBeyondEnd, ewNotInteger, ewPort, ewNesting, ewLater,
  ewCount,
};

struct ErrorWordInfo {
  TErrorWord id;
  const char* word;       // the message as raised; a listing shows "?" and its first 10 characters
  std::string_view what;  // the statements that raise it
  std::string_view meaning;
  std::string_view explanation;  // one sentence for the editor's hover over the word
};

inline constexpr std::array<ErrorWordInfo, ewCount> ErrorWords = {{
    {ewNumber, "Number", "operands", "a number was expected (a source line cannot show it: %102 is the number %10, then \"Syntax\" at the 2)",
     "The number is not written correctly."},
    {ewChar, "Char", "operands", "a character literal was expected (a source line cannot show it)",
     "A character in single quotes is expected here."},
    {ewSyntax, "Syntax",
     "all statements",
     "a token that cannot begin an operand or a statement; an identifier, number or colon right after a complete "
     "operand; a character literal shorter than 3 characters; an operand missing; a string operand that is not "
     "a string; INST with a register, condition or option; more than 16 values after DSRAM; a width after COE on "
     "Picoblaze II or 3",
     "A token stands where the statement cannot take it."},
    {ewClosing, "Closing", "operands",
     "\"(\" without its \")\" (also a register in parentheses); a character literal whose third character is "
     "not a quote",
     "A closing quote or bracket is missing."},
    {ewUndefined, "Undefined", "operands",
     "a name that is not defined (an EQU may use only names defined before it)",
     "The expression uses a name that is not defined (an EQU may only use names defined above it)."},
    {ewOpcode, "Opcode", "instructions, operands",
     "the variant lacks the instruction; an INST word wider than the variant's word; a mnemonic or directive "
     "used as an operand",
     "This processor variant has no such instruction, or the value does not fit into an instruction word."},
    {ewLabel, "Label", "labels, operands",
     "a label defined twice, or a name used as a label that is defined otherwise; a colon inside an operand",
     "The label is defined twice, or the name before the colon is no label."},
    {ewRegister, "Register", "instructions",
     "a register was expected, or the register does not exist on the variant (s8-sF on Picoblaze CR, "
     "S00-S1F only on Picoblaze II)",
     "A register of this processor variant is expected here."},
    {ewComma, "Comma", "instructions, DSROM, BROM, VHDL", "a required comma is missing (DSROM: fewer than 16 values)",
     "A comma is missing between the operands."},
    {ewUnexpected, "Unexpected", "labels, EQU",
     "a label or EQU name spelled like a mnemonic in another letter case",
     "A mnemonic spelled in mixed case cannot be used as a name."},
    {ewDivision, "Division", "operands", "division by zero",
     "The expression divides by zero."},
    {ewOverflow, "Overflow", "operands", "the most negative number divided by -1",
     "The division does not fit into 32 bits."},
    {ewEquate, "Equate", "EQU", "EQU without a name in front",
     "EQU needs a name in front of it."},
    {ewRegName, "Reg Name", "EQU", "an EQU names a register that already has a name",
     "The register already has a name from an earlier EQU."},
    {ewNotFound, "Not found", "INCL, VHDL", "the include file or the VHDL template does not exist",
     "The file named here does not exist."},
    {ewDuplicate, "Duplicate", "EQU, map directives", "a name defined twice",
     "The name is defined twice."},
    {ewPhasing, "Phasing", "EQU, labels",
     "the name was not defined in the first pass (an EQU that uses a later name), or a label moved between the "
     "passes",
     "The name has another value than phase 1 gave it (a definition failed, or an EQU uses a name defined below it)."},
    {ewDouble, "Double", "EQU, ROMSIZE, PADSIZE, BUILD, VECTOR, DEFJUMP",
     "the EQU gives another value or kind than in the first pass (a name defined twice; a value outside 0 to "
     "$3FFFF); a Picoblaze 6 directive given again with another value",
     "The EQU gives another value or kind than in phase 1 (the name is defined twice, or the value lies outside 0 to $3FFFF)."},
    {ewAddress, "Address", "JUMP, CALL, ORG, DEFJUMP, map directives",
     "an address is a register, a condition or an interrupt option",
     "A register, condition or option stands where an address belongs."},
    {ewColon, "Colon", "statements",
     "a name at the start of a statement without a colon or a directive after it (a misspelt mnemonic)",
     "A name at the start of a statement needs a colon or a directive after it (a mistyped mnemonic?)."},
    {ewTooFar, "Too Far", "JUMP, CALL, VECTOR, DEFJUMP",
     "the address lies beyond program memory ($0FF or $3FF; on Picoblaze 6 its size less one)",
     "The jump or call target lies beyond the end of the program memory."},
    {ewOption, "Option", "RET, RETI",
     "RET followed by a name that is not a condition; RETI without ENABLE or DISABLE",
     "A condition (Z, NZ, C, NC) or a RETI option (ENABLE, DISABLE) is expected here."},
    {ewValue, "Value", "instructions, BUILD, DSTERM, IF, REPT",
     "a condition or an interrupt option as a constant or port; a register as the constant of LDRET or OUTK; a "
     "BUILD value outside 0 to 255; a DSTERM status bit outside 0 to 7, or both bits the same; a register, "
     "condition or option as the count of REPT",
     "A register, a condition or an option stands where a constant belongs."},
    {ewOperand2, "Operand2", "JUMP, CALL", "a condition or an interrupt option as the address after a condition",
     "The second operand is a condition or an option."},
    {ewRegister2, "Register2", "JUMP, CALL", "a register as the address after a condition",
     "The second operand is a register but the first one is not."},
    {ewInUse, "In Use", "instructions", "the address already holds an instruction (an ORG back over code)",
     "Another instruction already occupies this program address."},
    {ewNegative, "Negative", "JUMP, CALL, INST, DEFJUMP, REPT", "a negative address, instruction word or REPT count",
     "The address, instruction word or REPT count is negative."},
    {ewMap, "Map", "instructions, DSIN, DSOUT, DSIO, DSTERM",
     "an instruction outside program memory; a port already declared in a way that cannot be combined; DSTERM "
     "on a declared port, or with its receive and status ports on one address",
     "The port is mapped already in a way this directive cannot add to."},
    {ewIOMap, "IO Map", "map directives",
     "a start outside 0 to 240 or a port outside 0 to 255; a RAM or ROM cell already declared; a BROM port or its "
     "partner already declared",
     "The port or block address lies outside 0 to 255, or is mapped already."},
    {ewROMStart, "ROM Start", "DSROM", "the start is not a multiple of 16",
     "A ROM block must start at a multiple of 16."},
    {ewRAMStart, "RAM Start", "DSRAM", "the start is not a multiple of 16",
     "A RAM block must start at a multiple of 16."},
    {ewSize, "Size", "BROM, ROMSIZE, PADSIZE, REPT",
     "the size is a register or a condition; a Picoblaze 6 memory other than 1024, 2048 or 4096 words, or a "
     "scratch pad other than 64, 128 or 256 bytes; a REPT count above 65536, or a source that expands to more "
     "than 65536 lines",
     "The size is out of bounds: a block RAM size must be a value, a REPT repeats at most 65536 times."},
    {ewNotAllowed, "Not allowed", "EXEC, MEM, HEX, SVF, VHDL, DSTERM", "the directive occurs a second time",
     "This output file or command is named a second time."},
    {ewCOENotAllowed, "Not Allowed", "COE", "the directive occurs a second time",
     "The COE file is named a second time."},
    {ewWidth, "Width", "COE", "a width other than 8 or 16",
     "The COE width must be 8 or 16."},
    {ewNulByte, "NUL byte", "all lines", "the line holds a NUL byte",
     "The line holds a NUL byte."},
    {ewBeyondEnd, " > $", "ORG",
     "the address lies at or beyond the end of program memory; the listing shows \" > $0FF\" or \" > $3FF\", the "
     "highest address",
     "The address lies at or beyond the end of the program memory."},
    {ewNotInteger, "'%s' is not a valid integer value", "operands",
     "a number that does not convert: \"$\" alone, or beyond 32 bits (decimal beyond 2147483647, hex beyond "
     "$FFFFFFFF); %s is the number as written",
     "The text is not a valid integer value."},
    {ewPort, "Port", "OUTK", "the port of OUTK lies outside 0 to 15 (Picoblaze 6)",
     "The port of OUTK lies outside 0 to 15."},
    {ewNesting, "Nesting", "IF, ELSEIF, ELSE, ENDIF, IFDEF, IFNDEF, macro uses, REPT",
     "ELSEIF, ELSE or ENDIF without an open IF; ELSEIF or ELSE after the ELSE of the same IF; an IF without "
     "its ENDIF in the source; macros and REPT inside one another more than 16 deep",
     "The IF, ELSEIF, ELSE and ENDIF lines do not pair up, or macros and REPT nest more than 16 deep."},
    {ewLater, "Later", "IF, ELSEIF, IFDEF, IFNDEF, REPT",
     "the condition or the REPT count uses a name that is defined only below the line",
     "A condition or a REPT count may use only names defined above it; this one is defined below."},
}};

/// The message of an error word.
constexpr const char* errorWord(TErrorWord id) { return ErrorWords[id].word; }

static_assert([] {
  for (int i = 0; i < ewCount; ++i)
    if (ErrorWords[i].id != i) return false;
  return true;
}(), "ErrorWords is in TErrorWord order");

static_assert([] {
  for (const ErrorWordInfo& info : ErrorWords)
    if (info.explanation.empty()) return false;
  return true;
}(), "every error word has its explanation");

}  // namespace tarvik
