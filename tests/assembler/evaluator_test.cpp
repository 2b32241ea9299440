// Expressions and operand readers: values, kinds, where the scanner stops,
// and every error word.
#include "assembler/Evaluator.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include <cerrno>
#include "assembler/Keywords.h"
#include "processor/Errors.h"

namespace tarvik {
namespace {

// The smallest table that has a symbol of every kind an operand can meet.
SymbolTable makeSymbols() {
  SymbolTable t;
  for (int r = 0; r < 16; ++r) t.add(std::string("S") + "0123456789ABCDEF"[r], PackSymbol(r, skRegister));
  t.add("S10", PackSymbol(16, skRegister));  // as on pbtII
  t.add("cnt", PackSymbol(3, skRegister));   // EQU name of a register
  for (NamedValue c : ConditionSymbols) t.add(c.name, PackSymbol(c.value, skCondition));
  for (NamedValue o : OptionSymbols) t.add(o.name, PackSymbol(o.value, skOption));
  t.add("LOAD", PackSymbol(0x0000, skMnemonic, ofLogical));
  t.add("JUMP", PackSymbol(0x34000, skMnemonic, ofJump));
  t.add("EQU", PackSymbol(0, skDirective));
  t.add("loop", PackSymbol(0x12, skLabel));
  t.add("port", PackSymbol(0x40, skConstant));
  t.add("five", PackSymbol(5, skComputed));
  return t;
}

// Runs `fn` on `input` with its "@" marker removed: the marker shows where
// the scanner must stand afterwards (the start of the current token).
// Returns the error message, or "" when nothing was raised.
template <typename Fn>
std::string runMarked(TPicoBlazeScanner& s, std::string_view input, Fn fn) {
  std::string line(input);
  const size_t marker = line.find('@');
  if (marker != std::string::npos) line.erase(marker, 1);
  s.SetLine(line, 0);
  if (s.GetTokenKind() == tkSpace) s.NextNonSpace();
  try {
    fn();
  } catch (const EConvertError& e) {
    return e.what();
  }
  if (marker != std::string::npos) {
    EXPECT_EQ(s.GetTokenPos(), static_cast<int>(marker)) << "scanner stopped elsewhere";
  }
  return "";
}

struct ExprCase {
  std::string_view input;  // "@" marks where the scanner stops
  int32_t value;
  TSymbolKind kind;
  std::string_view error;  // non-empty: the expected message
};

constexpr TSymbolKind L = skLiteral, X = skComputed;

TEST(Evaluate, Expressions) {
  static const ExprCase kCases[] = {
      // Strictly left to right, no precedence.
      {"1+2*3@", 9, X, ""},
      {"2+3*4@", 20, X, ""},
      {"10/3@", 3, X, ""},
      {"-7/2@", -3, X, ""},  // unary minus over "7/2": -(7/2), kind of the inner result
      {"7/-2@", -3, X, ""},
      {"$F0|$0F@", 255, X, ""},
      {"%1010&6@", 2, X, ""},
      {"$FF^$0F@", 0xF0, X, ""},
      {"'A'+1@", 66, X, ""},
      {"12 - 5 @", 7, X, ""},
      // Unary operators apply to everything after them.
      {"-2+3@", -5, X, ""},
      {"~0+1@", -2, X, ""},
      {"+4*2@", 8, X, ""},
      {"-(2)@", -2, L, ""},
      {"(-2)@", -2, L, ""},
      {"--3@", 3, L, ""},
      {"1+-1@", 0, X, ""},
      // Parentheses and brackets; a single operand keeps its kind.
      {"(1+2)*3@", 9, X, ""},
      {"[1+2]*[3]@", 9, X, ""},
      {"((7))@", 7, L, ""},
      {"(loop)@", 0x12, skLabel, ""},
      {"(port)@", 0x40, skConstant, ""},
      {"1@)", 1, L, ""},
      // Symbols of every operand kind.
      {"loop@", 0x12, skLabel, ""},
      {"LOOP@", 0x12, skLabel, ""},
      {"loop+1@", 0x13, X, ""},
      {"port@", 0x40, skConstant, ""},
      {"five@", 5, X, ""},
      {"-loop@", -0x12, skLabel, ""},
      // A register, condition or option ends the expression on itself.
      {"@s0", 0, skRegister, ""},
      {"@S10", 16, skRegister, ""},
      {"@sA, 1", 10, skRegister, ""},
      {"@s1+1", 1, skRegister, ""},
      {"@cnt", 3, skRegister, ""},
      {"@NZ, loop", 5, skCondition, ""},
      {"@c", 6, skCondition, ""},
      {"@ENABLE", 1, skOption, ""},
      {"@disable", 0, skOption, ""},
      // The expression ends at the first token that is no operator.
      {"5 @, 6", 5, L, ""},
      {"5@;c", 5, L, ""},
      {"'A'@:", 0, L, "Syntax"},
      {"1 @\"x\"", 1, L, ""},
      {"2@#", 2, L, ""},
      // Numbers: 32-bit, hex as the bit pattern, binary drops high bits.
      {"2147483647@", INT_MAX, L, ""},
      {"$7FFFFFFF+1@", INT_MIN, X, ""},
      {"$FFFFFFFF@", -1, L, ""},
      {"$000000001@", 1, L, ""},
      {"%@", 0, L, ""},
      {"%111111111111111111111111111111111@", -1, L, ""},
      {"%100000000000000000000000000000001@", 1, L, ""},
      {"-$80000000@", INT_MIN, L, ""},
      {"65536*65536@", 0, X, ""},
      {"$80000000-1@", INT_MAX, X, ""},
      {"$80000000/1@", INT_MIN, X, ""},
      {"-9/$FFFFFFFF@", 9, X, ""},  // -(9 / -1)
      {"2147483648", 0, L, "'2147483648' is not a valid integer value"},
      {"4294967296", 0, L, "'4294967296' is not a valid integer value"},
      {"$100000000", 0, L, "'$100000000' is not a valid integer value"},
      {"$", 0, L, "'$' is not a valid integer value"},
      {"1+$", 0, L, "'$' is not a valid integer value"},
      // Characters.
      {"''''@", 39, L, ""},
      {"'\xE9'@", 0xE9, L, ""},
      {"'AB'", 0, L, "Closing"},
      {"''", 0, L, "Syntax"},
      {"'", 0, L, "Syntax"},
      // Errors.
      {"5 6", 0, L, "Syntax"},
      {"1 x", 0, L, "Syntax"},
      {"1:", 0, L, "Syntax"},
      {"loop loop", 0, L, "Syntax"},
      {"", 0, L, "Syntax"},
      {"+", 0, L, "Syntax"},
      {"1+", 0, L, "Syntax"},
      {"1+,", 0, L, "Syntax"},
      {"#", 0, L, "Syntax"},
      {"\"str\"", 0, L, "Syntax"},
      {"LOAD", 0, L, "Syntax"},  // a keyword token cannot start an operand
      {"(1+2", 0, L, "Closing"},
      {"(1 2)", 0, L, "Syntax"},
      {"(1,2)", 0, L, "Closing"},
      {"(s1)", 0, L, "Closing"},
      {"(ENABLE)", 0, L, "Closing"},
      {"nothing", 0, L, "Undefined"},
      {"1+nothing", 0, L, "Undefined"},
      {"Load", 0, L, "Opcode"},
      {"1+Jump", 0, L, "Opcode"},
      {"Equ", 0, L, "Opcode"},
      {":", 0, L, "Label"},
      {"1*:", 0, L, "Label"},
      {"1/0", 0, L, "Division"},
      {"5/(3-3)", 0, L, "Division"},
      {"$80000000/-1", 0, L, "Overflow"},
      {"$7FFFFFFF+1/-1", 0, L, "Overflow"},
      // A register, condition or option after an operator is an error, not
      // the register with everything before it dropped.
      {"1+s2", 0, L, "Syntax"},
      {"loop+NZ", 0, L, "Syntax"},
      {"2*enable", 0, L, "Syntax"},
      {"(1+s2)", 0, L, "Syntax"},
      {"-s1", 0, L, "Syntax"},
      {"~Z", 0, L, "Syntax"},
      {"1+-s1", 0, L, "Syntax"},
  };
  const SymbolTable symbols = makeSymbols();
  TPicoBlazeScanner s;
  for (const ExprCase& c : kCases) {
    SCOPED_TRACE(std::string(c.input));
    TValue got{0x5A5A5A5A, static_cast<TSymbolKind>(63)};
    const std::string error = runMarked(s, c.input, [&] { got = Evaluate(s, symbols); });
    EXPECT_EQ(error, c.error);
    if (c.error.empty()) {
      EXPECT_EQ(got.value, c.value);
      EXPECT_EQ(int{got.kind}, int{c.kind});
    }
  }
}

// Nesting is limited by memory only: these lines would exhaust a recursive
// evaluator's stack.
TEST(Evaluate, DeepNestingNeedsNoRecursion) {
  const SymbolTable symbols = makeSymbols();
  TPicoBlazeScanner s;
  constexpr int kDepth = 200000;
  std::string parens = std::string(kDepth, '(') + "1+2" + std::string(kDepth, ')') + "*2";
  s.SetLine(parens, 0);
  EXPECT_EQ(Evaluate(s, symbols), (TValue{6, skComputed}));
  EXPECT_TRUE(s.GetEol());

  std::string minus = std::string(kDepth + 1, '-') + "5";
  s.SetLine(minus, 0);
  EXPECT_EQ(Evaluate(s, symbols), (TValue{-5, skLiteral}));

  std::string unclosed = std::string(kDepth, '[') + "1";
  s.SetLine(unclosed, 0);
  EXPECT_THROW(Evaluate(s, symbols), EConvertError);
}

TEST(OperandReaders, NumberCharMnemonicRegisterComma) {
  struct Case {
    std::string_view input;
    std::string_view reader;  // which reader
    TPicoBlazeVariant variant;
    int64_t result;           // value, or opcode * 16 + form, or register field
    std::string_view error;
  };
  using V = TPicoBlazeVariant;
  static const Case kCases[] = {
      // ReadNumber and ReadChar read the current token and do not advance.
      {"@$1F,", "number", V::none, 0x1F, ""},
      {"@%101 ", "number", V::none, 5, ""},
      {"@0012", "number", V::none, 12, ""},
      {"@x", "number", V::none, 0, "Number"},
      {"@'A'", "number", V::none, 0, "Number"},
      {"@'A'", "char", V::none, 65, ""},
      {"@5", "char", V::none, 0, "Char"},
      {"@\"A\"", "char", V::none, 0, "Char"},
      // ReadMnemonic: a keyword token whose symbol is a mnemonic.
      {"@LOAD s0", "mnemonic", V::none, 0x0000 * 16 + ofLogical, ""},
      {"@jump", "mnemonic", V::none, 0x34000 * 16 + ofJump, ""},
      {"@Load", "mnemonic", V::none, 0, "Opcode"},
      {"@EQU", "mnemonic", V::none, 0, "Opcode"},
      {"@ADD", "mnemonic", V::none, 0, "Opcode"},  // keyword without a symbol
      {"@loop", "mnemonic", V::none, 0, "Opcode"},
      // ReadRegister: an identifier of kind register within the variant's range.
      {"@s3, 1", "register", V::pbt3, 0x300, ""},
      {"@SF", "register", V::pbtI, 0xF00, ""},
      {"@cnt", "register", V::pbt3, 0x300, ""},
      {"@S10", "register", V::pbtII, 0x1000, ""},
      {"@S10", "register", V::pbt3, 0, "Register"},
      {"@s7", "register", V::pbtC, 0x700, ""},
      {"@s8", "register", V::pbtC, 0, "Register"},
      {"@s0", "register", V::none, 0, "Register"},
      {"@Z", "register", V::pbt3, 0, "Register"},
      {"@loop", "register", V::pbt3, 0, "Register"},
      {"@nothing", "register", V::pbt3, 0, "Register"},
      {"@3", "register", V::pbt3, 0, "Register"},
      // ExpectComma moves to the next token that is not a space.
      {",  @x", "comma", V::none, 0, ""},
      {",@", "comma", V::none, 0, ""},
      {"x", "comma", V::none, 0, "Comma"},
      {";,", "comma", V::none, 0, "Comma"},
  };
  const SymbolTable symbols = makeSymbols();
  TPicoBlazeScanner s;
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.reader) + ": " + std::string(c.input));
    int64_t got = -1;
    const std::string error = runMarked(s, c.input, [&] {
      if (c.reader == "number") {
        const TValue v = ReadNumber(s);
        EXPECT_EQ(v.kind, skLiteral);
        got = v.value;
      } else if (c.reader == "char") {
        const TValue v = ReadChar(s);
        EXPECT_EQ(v.kind, skLiteral);
        got = v.value;
      } else if (c.reader == "mnemonic") {
        const TMnemonic m = ReadMnemonic(s, symbols);
        got = int64_t{m.opcode} * 16 + m.form;
      } else if (c.reader == "register") {
        got = ReadRegister(s, symbols, c.variant);
      } else {
        ExpectComma(s);
        got = 0;
      }
    });
    EXPECT_EQ(error, c.error);
    if (c.error.empty()) {
      EXPECT_EQ(got, c.result);
    }
  }
}

TEST(ValueWord, PackAndUnpack) {
  struct Case {
    int32_t value;
    TSymbolKind kind;
    TOperandForm form;
    int32_t value2;    // unpacked
    uint32_t kind2;
    TOperandForm form2;
  };
  static const Case kCases[] = {
      {0, skLiteral, ofNone, 0, skLiteral, ofNone},
      {0x3FFFF, skLabel, ofNone, 0x3FFFF, skLabel, ofNone},
      {0x34000, skMnemonic, ofJump, 0x34000, skMnemonic, ofJump},
      {7, skCondition, ofNone, 7, skCondition, ofNone},
      // The form bits are read only for mnemonics.
      {1, skOption, ofInst, 1, skOption, ofNone},
      // The value is not masked: what does not fit spills into kind and form.
      {0x80000, skLiteral, ofNone, 0, skComputed, ofNone},
      {-1, skLiteral, ofNone, 0x3FFFF, 63, ofNone},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    const uint32_t w = PackSymbol(c.value, c.kind, c.form);
    EXPECT_EQ(UnpackValue(w), c.value2);
    EXPECT_EQ(UnpackKind(w), c.kind2);
    EXPECT_EQ(UnpackForm(w), c.form2);
  }
  EXPECT_EQ(PackSymbol(0x123, skLabel), 0x123u | (7u << 18));
}

TEST(ValueWord, UnpackCheckedRefusesMnemonics) {
  EXPECT_EQ(UnpackChecked(PackSymbol(0x12, skLabel)), (TValue{0x12, skLabel}));
  EXPECT_EQ(UnpackChecked(PackSymbol(4, skCondition)), (TValue{4, skCondition}));
  try {
    UnpackChecked(PackSymbol(0xC000, skMnemonic, ofLogical));
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Unexpected");
  }
}

}  // namespace
}  // namespace tarvik
