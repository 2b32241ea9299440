// Instruction-word composition: every encodable instruction of every variant,
// composed directly and assembled from source text, decodes back to its slot
// and operands; every out-of-field operand is refused with its message.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "assembler/Encoding.h"
#include "statement_fixture.h"
#include <cerrno>
#include "processor/Errors.h"

namespace tarvik {
namespace {

// Short names for the four variants this test walks. The loops run over kAll, so a variant left
// out of it, such as pbt6, gets no round trip here.
constexpr TPicoBlazeVariant I = TPicoBlazeVariant::pbtI, II = TPicoBlazeVariant::pbtII,
                            P3 = TPicoBlazeVariant::pbt3, CR = TPicoBlazeVariant::pbtC;
constexpr TPicoBlazeVariant kAll[] = {I, II, P3, CR};

// --- an independent decoder, built from FieldLayouts only -------------------
//
// For each slot and each way of writing its operands ("shape") it computes the
// bits that must match and the bits that hold operands; a word decodes to
// every (slot, shape) whose fixed bits it matches. The encoder and this
// decoder share nothing but the processor tables.

enum Shape { shPlain, shCondition, shConstant, shRegister, shOption0, shOption1 };

struct Decoded {
  // One reading of a word: the slot and shape whose fixed bits matched, with the operands pulled
  // from its fields.
  int slot;
  Shape shape;
  InstructionOperands op;
};

struct Pattern {
  // A word matches when (word & ~operandMask) == fixed, so fixed must hold no bit that operandMask
  // covers; otherwise no word could match.
  uint32_t fixed;
  uint32_t operandMask;
};

// Lists the shapes to try for a form. A form that falls to the default has no shapes, so both the
// encoder loop and the decoder pass over its slots without checking anything.
std::vector<Shape> shapesOf(TOperandForm form) {
  switch (form) {
    case ofJump: case ofCall: case ofReturn: return {shPlain, shCondition};
    case ofReturnI: return {shOption0, shOption1};
    case ofLogical: case ofArithmetic: case ofPort: return {shConstant, shRegister};
    case ofShift: case ofInterrupt: return {shPlain};
    default: return {};
  }
}

// Builds the match pattern by placing all ones in a field, which yields that field's mask.
// Anything left out of the operand mask, including an unused field, must then equal the base
// opcode exactly.
Pattern patternOf(TPicoBlazeVariant v, int slot, Shape shape) {
  const FieldLayout& f = fieldLayout(v);
  uint32_t base = baseOpcode(v, slot);
  TOperandForm form = OperandForms[slot];
  uint32_t sX = f.sX.place(~0u), sY = f.sY.place(~0u), kk = f.constant.place(~0u);
  switch (form) {
    case ofJump: case ofCall:
      // In the plain shape the condition bits stay outside the mask, so a conditional word fails
      // the plain pattern instead of matching both shapes.
      return {base, f.address.place(~0u) | (shape == shCondition ? f.condition.place(~0u) : 0)};
    case ofReturn:
      return {base, shape == shCondition ? f.condition.place(~0u) : 0};
    case ofReturnI: {
      // The option's place differs per variant; read it off the documented words.
      int option = shape == shOption1 ? 1 : 0;
      uint32_t bits = v == I ? option * 0x20u : v == CR ? (option ^ 1u) : uint32_t(option);
      return {base | bits, 0};
    }
    case ofLogical: case ofArithmetic: case ofPort: {
      if (shape == shRegister) {
        // Port instructions mark their register form with a different flag from logical and
        // arithmetic ones, so the form decides which flag goes into the fixed bits.
        uint32_t flag = form == ofPort ? f.portRegisterFlag : f.registerFlag;
        return {base | flag, sX | sY};
      }
      uint32_t constBase = (v == I && form != ofPort) ? (base & 0xF) << 12 : base;
      return {constBase, sX | kk};
    }
    case ofShift: return {base, sX};
    default: return {base, 0};
  }
}

// Collects every match rather than stopping at the first, so that the caller can tell an ambiguous
// word (two or more entries) from an undecodable one (none).
std::vector<Decoded> decodeAll(TPicoBlazeVariant v, uint32_t word) {
  const FieldLayout& f = fieldLayout(v);
  std::vector<Decoded> out;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    // INST is left out because its operand is the whole word: it would match anything and make
    // every result ambiguous.
    if (!variantHasSlot(v, slot) || OperandForms[slot] == ofInst) continue;
    for (Shape shape : shapesOf(OperandForms[slot])) {
      Pattern p = patternOf(v, slot, shape);
      if ((word & ~p.operandMask) != p.fixed) continue;
      Decoded d{slot, shape, {}};
      if (shape == shCondition) {
        d.op.condition = static_cast<int32_t>(f.condition.extract(word));
        // The condition field is masked out of the comparison, so a plain JUMP also matches the
        // conditional pattern with condition 0. Dropping values below 4 leaves such a word with
        // its plain reading alone.
        if (d.op.condition < 4) continue;  // conditions are 4..7; 0 is the plain form
      }
      // The fields are read whatever the shape, so some values are leftovers, such as a constant
      // extracted from a register form. Compare results through sameOperands, which looks at the
      // ones that count.
      d.op.address = static_cast<int32_t>(f.address.extract(word));
      d.op.option = shape == shOption1 ? 1 : 0;
      d.op.sX = static_cast<int32_t>(f.sX.extract(word));
      d.op.secondIsRegister = shape == shRegister;
      d.op.sY = static_cast<int32_t>(f.sY.extract(word));
      d.op.constant = static_cast<int32_t>(f.constant.extract(word));
      out.push_back(d);
    }
  }
  return out;
}

// Operand samples that reach both ends of each field.
std::vector<InstructionOperands> samples(TPicoBlazeVariant v, TOperandForm form, Shape shape) {
  const EncodingRules r = EncodingRules::of(v);
  std::vector<InstructionOperands> out;
  const int lastReg = r.operandRegisterCount - 1;
  // The third sample sets just the top bit of the register number: with 16 registers the list is
  // 0, 1, 8, 15, and with 32 it is 0, 1, 16, 31.
  const int regs[] = {0, 1, lastReg / 2 + 1, lastReg};
  switch (form) {
    case ofJump: case ofCall:
      for (int cond : shape == shCondition ? std::vector<int>{4, 5, 6, 7} : std::vector<int>{0})
        for (int a : {0, 1, 0x55, 0xAA, r.highestAddress}) {
          InstructionOperands o;
          o.condition = cond;
          o.address = a;
          out.push_back(o);
        }
      break;
    case ofReturn:
      for (int cond : shape == shCondition ? std::vector<int>{4, 5, 6, 7} : std::vector<int>{0}) {
        InstructionOperands o;
        o.condition = cond;
        out.push_back(o);
      }
      break;
    case ofReturnI: {
      InstructionOperands o;
      o.option = shape == shOption1 ? 1 : 0;
      out.push_back(o);
      break;
    }
    case ofLogical: case ofArithmetic: case ofPort:
      for (int x : regs) {
        if (shape == shRegister) {
          for (int y : regs) {
            InstructionOperands o;
            o.sX = x;
            o.secondIsRegister = true;
            o.sY = y;
            out.push_back(o);
          }
        } else {
          for (int k : {0, 1, 0x5A, 0xA5, 0xFF}) {
            InstructionOperands o;
            o.sX = x;
            o.constant = k;
            out.push_back(o);
          }
        }
      }
      break;
    case ofShift:
      for (int x : regs) {
        InstructionOperands o;
        o.sX = x;
        out.push_back(o);
      }
      break;
    default:
      // One default operand set, so that instructions without operands are still encoded once.
      out.push_back({});
  }
  return out;
}

// The operands a decoder can see for a shape (the rest are zero).
bool sameOperands(Shape shape, TOperandForm form, const InstructionOperands& a, const InstructionOperands& b) {
  // The caller passes the requested operands as a and the decoded ones as b. The form picks which
  // members are compared, and for two-operand forms the shape also decides between sY and the
  // constant.
  switch (form) {
    case ofJump: case ofCall: return a.condition == b.condition && a.address == b.address;
    case ofReturn: return a.condition == b.condition;
    case ofReturnI: return a.option == b.option;
    case ofLogical: case ofArithmetic: case ofPort:
      if (shape == shRegister) return a.sX == b.sX && a.secondIsRegister && b.secondIsRegister && a.sY == b.sY;
      return a.sX == b.sX && !b.secondIsRegister && a.constant == b.constant;
    case ofShift: return a.sX == b.sX;
    default: return true;
  }
}

std::string hexOf(unsigned value, int digits) {
  char buffer[16];
  // The width is a minimum: 5 with three digits gives 005, while 0x1F with one digit still gives
  // 1F.
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

// The instruction written in source syntax, as a user would write it.
std::string sourceOf(TPicoBlazeVariant v, int slot, Shape shape, const InstructionOperands& op) {
  // Register names are padded to the variant's own symbol width, since a name such as s00 on II
  // differs from s0 elsewhere.
  const int regDigits = variantInfo(v).registerSymbolDigits;
  auto reg = [&](int r) { return "s" + hexOf(static_cast<unsigned>(r), regDigits); };
  auto condition = [](int c) {
    // Takes the first name listed for the value. An unknown value yields "?", which makes the
    // assembled listing differ from the expected one.
    for (const NamedValue& n : ConditionSymbols)
      if (n.value == c) return std::string(n.name);
    return std::string("?");
  };
  std::string text(slotKeyword(slot));
  switch (OperandForms[slot]) {
    case ofJump: case ofCall:
      text += shape == shCondition ? " " + condition(op.condition) + ", " : " ";
      return text + "$" + hexOf(static_cast<unsigned>(op.address), 3);
    case ofReturn:
      return shape == shCondition ? text + " " + condition(op.condition) : text;
    case ofReturnI:
      return text + (op.option ? " ENABLE" : " DISABLE");
    case ofLogical: case ofArithmetic: case ofPort:
      // A register form gives text such as "LOAD s1, s8", a constant form "LOAD s1, $5A".
      return text + " " + reg(op.sX) + ", " +
             (op.secondIsRegister ? reg(op.sY) : "$" + hexOf(static_cast<unsigned>(op.constant), 2));
    case ofShift:
      return text + " " + reg(op.sX);
    default:
      return text;
  }
}

// Each sample makes two trips: composeSlot's word is decoded and compared with the request, then
// the same instruction is written as text and its listing must show that same word. A failure in
// the first part alone points at composition.
TEST(Encoding, EveryEncodableInstructionDecodesToItsSlotAndOperands) {
  for (TPicoBlazeVariant v : kAll) {
    const EncodingRules rules = EncodingRules::of(v);
    testing::StatementFixture fx(v);
    fx.syn.BeginAssembly(*fx.debugger);
    int encoded = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
      if (!variantHasSlot(v, slot) || OperandForms[slot] == ofInst) continue;
      for (Shape shape : shapesOf(OperandForms[slot])) {
        for (const InstructionOperands& op : samples(v, OperandForms[slot], shape)) {
          SCOPED_TRACE(std::string(variantInfo(v).memberName) + " " + std::string(slotKeyword(slot)) +
                       " shape " + std::to_string(shape) + " x" + std::to_string(op.sX) + " y" +
                       std::to_string(op.sY) + " k" + std::to_string(op.constant) + " a" +
                       std::to_string(op.address) + " c" + std::to_string(op.condition));
          uint32_t word = composeSlot(v, slot, op);
          ++encoded;
          EXPECT_EQ(word & ~rules.wordMask, 0u) << "word wider than the variant's word";
          std::vector<Decoded> found = decodeAll(v, word);
          // Must be the fatal ASSERT, because the checks below index found[0] and would read an
          // empty vector.
          ASSERT_EQ(found.size(), 1u) << "word " << std::hex << word << " is ambiguous or undecodable";
          EXPECT_EQ(found[0].slot, slot);
          EXPECT_EQ(found[0].shape, shape);
          EXPECT_TRUE(sameOperands(shape, OperandForms[slot], op, found[0].op));

          // The same instruction through the statement assembler.
          const std::string source = sourceOf(v, slot, shape, op);
          // Every source line is assembled at address 0, so the entry left there by the previous
          // one is reset first.
          fx.debugger->SetROM(0, TROMEntry{});
          // The listing is the address, then the word, each zero-padded to the variant's digit
          // count.
          EXPECT_EQ(fx.assemble(source, 0),
                    "$" + hexOf(0, variantInfo(v).addressDigits) + " $" + hexOf(word, variantInfo(v).opcodeDigits))
              << source;
        }
      }
    }
    // Guards against a variant passing only because the loops above skipped everything.
    EXPECT_GT(encoded, 0);
  }
}

// INST is absent from the decoder, so it is checked here by equality: the composed word must be
// the operand unchanged, up to the all-ones word.
TEST(Encoding, InstWordIsTheOperandUpToTheWordWidth) {
  for (TPicoBlazeVariant v : kAll) {
    SCOPED_TRACE(variantInfo(v).caption);
    const uint32_t mask = variantInfo(v).wordMask();
    for (uint32_t w : {0u, 1u, 0x1234u, mask}) {
      InstructionOperands op;
      op.word = static_cast<int32_t>(w);
      EXPECT_EQ(composeSlot(v, slInst, op), w);
    }
  }
}

// --- refusals ---------------------------------------------------------------

struct RefusalRow {
  const char* name;
  TPicoBlazeVariant variant;
  int slot;
  InstructionOperands op;
  const char* message;  // nullptr: accepted
};

// Condition 0 means unconditional, so a call with one argument builds the plain form.
InstructionOperands jumpTo(int32_t address, int32_t condition = 0) {
  InstructionOperands o;
  o.address = address;
  o.condition = condition;
  return o;
}
InstructionOperands regConst(int32_t x, int32_t k) {
  InstructionOperands o;
  o.sX = x;
  o.constant = k;
  return o;
}
InstructionOperands regReg(int32_t x, int32_t y) {
  InstructionOperands o;
  o.sX = x;
  o.secondIsRegister = true;
  o.sY = y;
  return o;
}
InstructionOperands instWord(int32_t w) {
  InstructionOperands o;
  o.word = w;
  return o;
}

TEST(Encoding, OperandsOutsideTheirFieldsAreRefused) {
  const RefusalRow rows[] = {
      {"TEST lacks on I", I, slTest, regConst(0, 0), "Opcode"},
      {"COMP lacks on II", II, slComp, regConst(0, 0), "Opcode"},
      {"FETCH lacks on CR", CR, slFetch, regConst(0, 0), "Opcode"},
      {"STORE on 3", P3, slStore, regConst(0, 0), nullptr},
      {"empty slot", P3, slEmpty, {}, "Opcode"},
      {"JUMP to highest on I", I, slJump, jumpTo(255), nullptr},
      {"JUMP one past on I", I, slJump, jumpTo(256), "Too Far"},
      {"CALL one past on CR", CR, slCall, jumpTo(256, 6), "Too Far"},
      {"JUMP to highest on II", II, slJump, jumpTo(1023), nullptr},
      {"JUMP one past on 3", P3, slJump, jumpTo(1024), "Too Far"},
      {"JUMP to -1", P3, slJump, jumpTo(-1), "Negative"},
      {"CALL NZ to most negative", I, slCall, jumpTo(INT32_MIN, 5), "Negative"},
      {"LOAD s7 on CR", CR, slLoad, regConst(7, 1), nullptr},
      {"LOAD s8 on CR", CR, slLoad, regConst(8, 1), "Register"},
      {"LOAD s0, s8 on CR", CR, slLoad, regReg(0, 8), "Register"},
      {"OUT s0, sF on CR", CR, slOut, regReg(0, 15), "Register"},
      {"LOAD sF, sF on 3", P3, slLoad, regReg(15, 15), nullptr},
      {"LOAD s1F, s1F on II", II, slLoad, regReg(31, 31), nullptr},
      {"LOAD s10 on I", I, slLoad, regConst(16, 0), "Register"},
      {"SR0 s20 on II", II, slSR0, regConst(32, 0), "Register"},
      {"INST widest on I", I, slInst, instWord(0xFFFF), nullptr},
      {"INST one wider on I", I, slInst, instWord(0x10000), "Opcode"},
      {"INST one wider on CR", CR, slInst, instWord(0x10000), "Opcode"},
      {"INST widest on 3", P3, slInst, instWord(0x3FFFF), nullptr},
      {"INST one wider on II", II, slInst, instWord(0x40000), "Opcode"},
      {"INST -1", P3, slInst, instWord(-1), "Negative"},
  };
  for (const RefusalRow& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.message == nullptr) {
      EXPECT_NO_THROW(composeSlot(row.variant, row.slot, row.op));
      continue;
    }
    try {
      composeSlot(row.variant, row.slot, row.op);
      // Reached only if nothing was thrown. It records a failure without leaving the test, so the
      // remaining rows still run.
      ADD_FAILURE() << "accepted";
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), row.message);
    }
  }
}

// Constants and ports keep only their low 8 bits; nothing spills into sX.
TEST(Encoding, ConstantsKeepTheirLowByte) {
  for (TPicoBlazeVariant v : kAll) {
    SCOPED_TRACE(variantInfo(v).caption);
    for (int slot : {int(slLoad), int(slAdd), int(slOut)}) {
      // 0x1A5 loses its bit 8 and must give the same word as 0xA5.
      EXPECT_EQ(composeSlot(v, slot, regConst(1, 0x1A5)), composeSlot(v, slot, regConst(1, 0xA5)));
      // -1 has all 32 bits set, so any bit let through above the low byte could disturb the rest
      // of the word; the result must equal that of 0xFF.
      EXPECT_EQ(composeSlot(v, slot, regConst(1, -1)), composeSlot(v, slot, regConst(1, 0xFF)));
    }
  }
}

}  // namespace
}  // namespace tarvik
