// The instruction and error-word pages. Bit patterns are found by composing
// words through the assembler's own encoder, once with every operand 0 and
// once per field with that field at its largest value: the bits that change
// belong to the field. So the pages show what the assembler emits, and a new
// variant in the tables needs only a regeneration.
#include "tools/docgen/Tables.h"

#include <cstdio>
#include <functional>
#include <span>
#include <string_view>

#include "assembler/Encoding.h"
#include "assembler/ErrorWords.h"
#include "processor/InstructionSet.h"

namespace tarvik::docgen {
namespace {

std::string hex(uint32_t value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "$%0*X", digits, value);
  return buf;
}

std::vector<TPicoBlazeVariant> allVariants() {
  std::vector<TPicoBlazeVariant> out;
  for (int n = 1; n <= kVariantCount; ++n) out.push_back(variantFromNumber(n));
  return out;
}

std::string pageName(TPicoBlazeVariant v) {
  return "instructions-" + std::string(variantInfo(v).memberName) + ".md";
}

/// One operand field of a pattern: its letter and how to set it to its largest value.
struct Field {
  char letter;
  std::function<void(InstructionOperands&)> widen;
};

/// One way of writing the operands of a slot.
struct Row {
  std::string operands;
  InstructionOperands zero;
  std::vector<Field> fields;
};

/// The operands and fields of each way of writing a slot, in the order of
/// OperandSyntax, whose spellings the rows take.
std::vector<Row> fieldsOf(TPicoBlazeVariant v, int slot);

std::vector<Row> rowsOf(TPicoBlazeVariant v, int slot) {
  std::vector<Row> rows = fieldsOf(v, slot);
  const std::span<const std::string_view> ways = operandWays(OperandForms[slot]);
  if (rows.size() != ways.size()) return {};
  for (size_t i = 0; i < rows.size(); ++i) rows[i].operands = std::string(ways[i]);
  return rows;
}

std::vector<Row> fieldsOf(TPicoBlazeVariant v, int slot) {
  const EncodingRules rules = EncodingRules::of(v);
  const int top = rules.operandRegisterCount - 1;
  const Field sX{'x', [top](InstructionOperands& o) { o.sX = top; }};
  const Field sY{'y', [top](InstructionOperands& o) { o.sY = top; }};
  const int highest = rules.highestAddress;
  const Field address{'a', [highest](InstructionOperands& o) { o.address = highest; }};
  const Field condition{'c', [](InstructionOperands& o) { o.condition = 7; }};
  InstructionOperands conditional;
  conditional.condition = 4;
  InstructionOperands registers;
  registers.secondIsRegister = true;
  InstructionOperands enable;
  enable.option = 1;
  switch (OperandForms[slot]) {
    case ofJump:
    case ofCall:
      return {{"", {}, {address}}, {"", conditional, {condition, address}}};
    case ofReturn:
      return {{"", {}, {}}, {"", conditional, {condition}}};
    case ofReturnI:
      return {{"", enable, {}}, {"", {}, {}}};
    case ofLogical:
    case ofArithmetic:
      return {{"", {}, {sX, {'k', [](InstructionOperands& o) { o.constant = 0xFF; }}}},
              {"", registers, {sX, sY}}};
    case ofPort:
      return {{"", {}, {sX, {'p', [](InstructionOperands& o) { o.constant = 0xFF; }}}},
              {"", registers, {sX, sY}}};
    case ofShift:
      return {{"", {}, {sX}}};
    case ofInterrupt:
      return {{"", {}, {}}};
    case ofInst: {
      const uint32_t mask = rules.wordMask;
      return {{"", {}, {{'w', [mask](InstructionOperands& o) { o.word = static_cast<int32_t>(mask); }}}}};
    }
    case ofBank: {
      InstructionOperands b;
      b.bank = 1;
      return {{"", {}, {}}, {"", b, {}}};
    }
    case ofLoadReturn:
      return {{"", {}, {sX, {'k', [](InstructionOperands& o) { o.constant = 0xFF; }}}}};
    case ofConstantPort:
      return {{"", {}, {{'k', [](InstructionOperands& o) { o.constant = 0xFF; }},
                       {'p', [](InstructionOperands& o) { o.port = 15; }}}}};
    case ofRegisterPair:
      return {{"", {}, {sX, sY}}};
    case ofNone:
      break;
  }
  return {};
}

/// "01 1000 xxxx kkkk kkkk": fixed bits and field letters, in groups of four from the right.
std::string pattern(TPicoBlazeVariant v, int slot, const Row& row) {
  const int bits = variantInfo(v).wordBits;
  const uint32_t base = baseOpcode(v, slot);
  const EncodingRules rules = EncodingRules::of(v);
  const uint32_t word = composeInstruction(rules, base, OperandForms[slot], row.zero);
  std::string letters(static_cast<size_t>(bits), '?');
  for (int b = 0; b < bits; ++b) letters[static_cast<size_t>(bits - 1 - b)] = (word >> b) & 1 ? '1' : '0';
  for (const Field& field : row.fields) {
    InstructionOperands wide = row.zero;
    field.widen(wide);
    const uint32_t changed = word ^ composeInstruction(rules, base, OperandForms[slot], wide);
    for (int b = 0; b < bits; ++b)
      if ((changed >> b) & 1) letters[static_cast<size_t>(bits - 1 - b)] = field.letter;
  }
  std::string out;
  for (int i = 0; i < bits; ++i) {
    if (i > 0 && (bits - i) % 4 == 0) out += ' ';
    out += letters[static_cast<size_t>(i)];
  }
  return out;
}

std::string_view zeroText(TFlagEffect e) {
  switch (e) {
    case feKept: return "-";
    case feResult: return "result is 0";
    case feRestored: return "restored";
    case feOfWord: return "as the word";
    case feChained: return "result is 0 and Z was set";
    default: return "?";
  }
}

std::string_view carryText(TFlagEffect e) {
  switch (e) {
    case feKept: return "-";
    case feCleared: return "cleared";
    case feCarryOut: return "carry / borrow";
    case feParity: return "odd parity";
    case feShiftedOut: return "bit shifted out";
    case feRestored: return "restored";
    case feOfWord: return "as the word";
    case feChainedParity: return "odd parity with C";
    case feSet: return "set";
    default: return "?";
  }
}

std::string registerRange(TPicoBlazeVariant v) {
  const VariantInfo& info = variantInfo(v);
  const int digits = info.registerSymbolDigits;
  char first[8], last[8];
  std::snprintf(first, sizeof first, "s%0*X", digits, 0);
  std::snprintf(last, sizeof last, "s%0*X", digits, info.operandRegisterCount - 1);
  return std::string(first) + " to " + last;
}

constexpr std::string_view kGeneratedNote =
    "<!-- Generated by tools/docgen from the processor tables; do not edit. Regenerate with\n"
    "     ";

std::string header() { return std::string(kGeneratedNote) + kRegenerateCommand + " -->\n\n"; }

}  // namespace

std::string instructionPage(TPicoBlazeVariant v) {
  const VariantInfo& info = variantInfo(v);
  std::string out = header();
  out += "# Instructions of " + std::string(info.caption) + "\n\n";
  out += std::string(info.hint) + ": " + std::to_string(info.wordBits) + "-bit instruction words, " +
         std::to_string(info.romSize) + " words of program memory (" + hex(0, info.addressDigits) + " to " +
         hex(static_cast<uint32_t>(info.highestAddress()), info.addressDigits) + ").\n\n";
  out += "Operands:\n\n";
  out += "- `sX`, `sY`: registers " + registerRange(v) + " (bits `x`, `y`)\n";
  out += "- `kk`: a constant, `pp`: a port";
  if (info.scratchPadSize > 0) out += " or, for FETCH and STORE, a scratch-pad address";
  out += "; any expression, its low 8 bits are used (bits `k`, `p`)\n";
  out += "- `aaa`: a code address, 0 to " + std::to_string(info.highestAddress()) + " (bits `a`)\n";
  out += "- `cc`: a condition (bits `c`):";
  for (size_t i = 0; i < ConditionSymbols.size(); ++i) {
    out += (i ? ", `" : " `") + std::string(ConditionSymbols[i].name) + "` = " +
           std::to_string(ConditionSymbols[i].value & 3);
  }
  out += "\n- `word`: INST stores the value of its expression as the instruction word (bits `w`)\n\n";
  out += "Flags: Z is the zero flag, C the carry flag; \"-\" means unchanged.\n\n";
  out += "| Mnemonic | Operands | Encoding | Z | C |\n|---|---|---|---|---|\n";
  for (int slot = 0; slot < kAllSlotCount; ++slot) {
    if (!variantHasSlot(v, slot)) continue;
    for (const Row& row : rowsOf(v, slot)) {
      out += "| " + std::string(slotKeyword(slot)) + " | " + (row.operands.empty() ? "" : "`" + row.operands + "`") +
             " | `" + pattern(v, slot, row) + "` | " + std::string(zeroText(slotFlags(v, slot).zero)) + " | " +
             std::string(carryText(slotFlags(v, slot).carry)) + " |\n";
    }
  }
  std::string missing;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (OperandForms[slot] == ofNone || variantHasSlot(v, slot)) continue;
    missing += (missing.empty() ? "`" : ", `") + std::string(slotKeyword(slot)) + "`";
  }
  if (!missing.empty())
    out += "\nNot on " + std::string(info.caption) + " (the assembler reports \"?" + errorWord(ewOpcode) +
           "\"): " + missing + ".\n";
  out += "\nThe call stack holds " + std::to_string(info.stackDepth) + " return addresses; the interrupt vector is " +
         hex(info.interruptVector, info.addressDigits) + ".";
  if (info.scratchPadSize > 0)
    out += " The scratch pad has " + std::to_string(info.scratchPadSize) +
           " bytes; FETCH and STORE use the address modulo " + std::to_string(info.scratchPadSize) + ".";
  out += "\n";
  return out;
}

std::string variantsPage() {
  std::string out = header();
  out += "# The processor variants\n\n";
  out += "| | ";
  const std::vector<TPicoBlazeVariant> variants = allVariants();
  std::string rule = "|---|";
  for (TPicoBlazeVariant v : variants) {
    out += "[" + std::string(variantInfo(v).caption) + "](" + pageName(v) + ") | ";
    rule += "---|";
  }
  out += "\n" + rule + "\n";
  auto row = [&](std::string_view label, const std::function<std::string(const VariantInfo&)>& cell) {
    out += "| " + std::string(label) + " | ";
    for (TPicoBlazeVariant v : variants) out += cell(variantInfo(v)) + " | ";
    out += "\n";
  };
  row("For", [](const VariantInfo& i) { return std::string(i.hint.substr(i.hint.find("for ") + 4)); });
  row("Member name (VHDL templates)", [](const VariantInfo& i) { return "`" + std::string(i.memberName) + "`"; });
  row("Word width", [](const VariantInfo& i) { return std::to_string(i.wordBits) + " bits"; });
  row("Program memory", [](const VariantInfo& i) { return std::to_string(i.romSize) + " words"; });
  row("Registers", [](const VariantInfo& i) { return registerRange(i.variant); });
  row("Scratch pad", [](const VariantInfo& i) {
    return i.scratchPadSize ? std::to_string(i.scratchPadSize) + " bytes" : std::string("none");
  });
  row("Call stack", [](const VariantInfo& i) { return std::to_string(i.stackDepth) + " return addresses"; });
  row("Interrupt vector", [](const VariantInfo& i) { return hex(i.interruptVector, i.addressDigits); });
  row("Instructions", [](const VariantInfo& i) {
    int n = 0;
    for (int slot = 0; slot < kAllSlotCount; ++slot) n += variantHasSlot(i.variant, slot) ? 1 : 0;
    return std::to_string(n) + " mnemonics";
  });
  return out;
}

std::string errorWordsPage() {
  std::string out = header();
  out += "# Error words\n\n";
  out += "A line that fails shows \"?\" and the first 10 characters of its error word in the listing, the log\n"
         "and the editor (so \"Not allowed\" shows as \"?Not allowe\"). The assembly goes on with the next line;\n"
         "nothing is written when any line failed.\n\n";
  out += "| Word | Listing | Raised by | Meaning |\n|---|---|---|---|\n";
  for (const ErrorWordInfo& e : ErrorWords) {
    std::string word = e.word;
    std::string shown = "?" + word.substr(0, 10);
    auto cell = [](std::string text) {
      std::string escaped;
      for (char c : text) {
        if (c == '|') escaped += "\\|";
        else escaped += c;
      }
      return escaped;
    };
    out += "| `" + cell(word) + "` | `" + cell(shown) + "` | " + cell(std::string(e.what)) + " | " +
           cell(std::string(e.meaning)) + " |\n";
  }
  return out;
}

std::vector<Page> generatedPages() {
  std::vector<Page> pages;
  pages.push_back({"variants.md", variantsPage()});
  for (TPicoBlazeVariant v : allVariants()) pages.push_back({pageName(v), instructionPage(v)});
  pages.push_back({"error-words.md", errorWordsPage()});
  return pages;
}

}  // namespace tarvik::docgen
