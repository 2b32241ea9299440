// The disassembler: reads the memory images the assembler writes (MEM, HEX,
// COE, WORDS and the VHDL and Verilog ROMs of our templates) back into words
// and turns words into a source that assembles to the same words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "processor/Variant.h"

namespace tarvik {

/// The kinds of image readImage tells apart by their text.
enum class TImageKind { words, mem, hex, coe, rom };

/// What kind of image `lines` hold: a COE file names its
/// "memory_initialization_vector", a HEX file has records that start with
/// ';' or ':', a MEM file sets addresses with '@', a VHDL or Verilog ROM
/// holds 64-digit initialisation strings (X"..." or 256'h...); anything else
/// is read as one word a line.
TImageKind imageKind(const std::vector<std::string>& lines);

/// Reads the words of an image for `variant`; index = address. Returns false
/// with `error` ("line N: ...") for text that is no image of its kind or a
/// word wider than the variant's words.
bool readImage(const std::vector<std::string>& lines, TPicoBlazeVariant variant, std::vector<uint32_t>& words,
               std::string& error);

/// One word read as an instruction.
struct DecodedWord {
  bool instruction = false;  // false: no instruction of the variant gives the word (INST)
  std::string mnemonic;      // "JUMP", or "INST"
  std::string operands;      // "NZ, L_0A3"-like text, with {target} where the label goes
  int target = -1;           // the code address of JUMP or CALL, else -1
};

/// The instruction that assembles to `word` on `variant`: every slot the
/// variant has is tried with the operands read from the word's fields, and
/// the first whose encoding gives the word back is taken.
DecodedWord decodeWord(TPicoBlazeVariant variant, uint32_t word);

/// The label of a code address: "L_0A3".
std::string codeLabel(int address);

/// A source for `variant` that assembles to `words` (address = index; words
/// not given are 0, as the assembler leaves unused memory): the variant note
/// first, a label on every JUMP and CALL target (an EQU for a target where no
/// word is written), ORG over runs of unused (zero) words, INST for words no
/// instruction gives.
std::vector<std::string> disassemble(TPicoBlazeVariant variant, const std::vector<uint32_t>& words);

}  // namespace tarvik
