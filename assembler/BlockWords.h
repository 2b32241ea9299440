// The words that open, divide and close blocks of lines: macro definitions,
// conditional assembly, repetitions. They are no keywords of the scanner (a source may
// use them as names); the assembler reads them by their place in a line.
// This table is what the editor's colouring, completion and the docs take
// them from.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tarvik {

enum class BlockWordForm : unsigned char {
  Alone,        // the only word of its line: ENDM, ELSE, ENDIF
  WithOperand,  // first word, an operand after it: IF expr, IF(x)
  AfterBlank,   // first word, a blank and an operand after it: REPT 4
  AfterName,    // second word, after the name it defines: name MACRO p1
};

struct BlockWord {
  std::string_view word;  // upper case
  BlockWordForm form;
};

inline constexpr std::array<BlockWord, 11> BlockWords = {{
    {"MACRO", BlockWordForm::AfterName},
    {"ENDM", BlockWordForm::Alone},
    {"EXITM", BlockWordForm::Alone},
    {"IF", BlockWordForm::WithOperand},
    {"ELSEIF", BlockWordForm::WithOperand},
    {"ELSE", BlockWordForm::Alone},
    {"ENDIF", BlockWordForm::Alone},
    {"IFDEF", BlockWordForm::WithOperand},
    {"IFNDEF", BlockWordForm::WithOperand},
    {"REPT", BlockWordForm::AfterBlank},
    {"ENDR", BlockWordForm::Alone},
}};

/// Where a line holds one of the words as the assembler reads it: first
/// word (Alone, WithOperand) that is neither a label ("if:") nor the name a
/// directive defines ("IF EQU 5"), or the second word after a name
/// (AfterName). `column` and `length` give its place; false for a line
/// without one.
bool blockWordOfLine(std::string_view text, size_t& column, size_t& length);

}  // namespace tarvik
