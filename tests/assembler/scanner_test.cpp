// Token streams of the scanner, its keyword table and its attributes.
#include "assembler/Scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembler/Keywords.h"
#include "processor/InstructionSet.h"

namespace tarvik {
namespace {

std::string kindName(TTokenKind k) {
  switch (k) {
    case tkComment: return "cmt";
    case tkDirective: return "dir";
    case tkIdentifier: return "id";
    case tkKey: return "key";
    case tkNull: return "null";
    case tkNumber: return "num";
    case tkSpace: return "sp";
    case tkString: return "str";
    case tkChar: return "chr";
    case tkSymbol: return "sym";
    case tkColon: return "colon";
    case tkComma: return "comma";
    case tkMultiply: return "mul";
    case tkDivide: return "div";
    case tkPlus: return "plus";
    case tkMinus: return "minus";
    case tkOr: return "or";
    case tkXor: return "xor";
    case tkAnd: return "and";
    case tkNot: return "not";
    case tkOpen: return "open";
    case tkClose: return "close";
    case tkUnknown: return "unk";
  }
  return "?" + std::to_string(k);
}

// Control bytes and bytes above 127 are shown escaped so a row stays readable.
std::string visible(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c < 32 || c > 126) {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else out += static_cast<char>(c);
  }
  return out;
}

// Scans a line to its end and renders it as "kind(text) kind(text) ...".
// Along the way it checks what every caller relies on: tokens are
// contiguous slices of the line, none is empty, and the end repeats.
std::string scan(TSynHighLighterIDE& s, std::string_view line) {
  s.SetLine(line, 7);
  std::string out;
  int expectedPos = 0;
  for (int guard = 0; !s.GetEol() && guard < 1000; ++guard) {
    EXPECT_EQ(s.GetTokenPos(), expectedPos) << "token does not start where the last one ended";
    EXPECT_GT(s.GetTokenLength(), 0) << "empty token of kind " << kindName(s.GetTokenKind());
    EXPECT_EQ(s.GetToken(), line.substr(s.GetTokenPos(), s.GetTokenLength()));
    if (!out.empty()) out += ' ';
    out += kindName(s.GetTokenKind()) + "(" + visible(s.GetToken()) + ")";
    expectedPos = s.GetRunPos();
    s.Next();
  }
  // tkNull stays where it is, whatever is called next.
  const int endPos = s.GetTokenPos();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s.GetTokenKind(), tkNull);
    EXPECT_EQ(s.GetTokenPos(), endPos);
    EXPECT_TRUE(s.GetToken().empty());
    s.Next();
    s.NextNonSpace();
  }
  EXPECT_EQ(s.GetLineNumber(), 7);
  return out;
}

struct StreamCase {
  std::string_view line;
  std::string_view tokens;
};

TEST(Scanner, TokenStreams) {
  static const StreamCase kCases[] = {
      // Instructions and comments.
      {"LOAD s0,$1F;x", "key(LOAD) sp( ) id(s0) comma(,) num($1F) cmt(;x)"},
      {"loop: JUMP NZ, loop ; back", "id(loop) colon(:) sp( ) key(JUMP) sp( ) id(NZ) comma(,) sp( ) id(loop) sp( ) cmt(; back)"},
      {";", "cmt(;)"},
      // A number ends at the first character its base does not have.
      {"12ab", "num(12) id(ab)"},
      {"0x10", "num(0) id(x10)"},
      {"%102", "num(%10) num(2)"},
      {"%", "num(%)"},
      {"$", "num($)"},
      {"$fG", "num($f) id(G)"},
      {"$$1", "num($) num($1)"},
      {"9_a", "num(9) id(_a)"},
      // Identifiers: letter or "_" first, digits and "_" after.
      {"_x1 A_b9", "id(_x1) sp( ) id(A_b9)"},
      // Keywords only in all-upper or all-lower case.
      {"Equ equ EQU", "id(Equ) sp( ) dir(equ) sp( ) dir(EQU)"},
      {"load Load LOAD lOAD", "key(load) sp( ) id(Load) sp( ) key(LOAD) sp( ) id(lOAD)"},
      {"end END End", "dir(end) sp( ) dir(END) sp( ) id(End)"},
      // The stored name with its operand marker is no keyword.
      {"LOAD_ equ_", "id(LOAD_) sp( ) id(equ_)"},
      {"LOADS", "id(LOADS)"},
      // Brackets scan exactly like parentheses; every one-character operator.
      {"[1](2)", "open([) num(1) close(]) open(() num(2) close())"},
      {":,*/+-|^&~", "colon(:) comma(,) mul(*) div(/) plus(+) minus(-) or(|) xor(^) and(&) not(~)"},
      // Anything else is one unknown byte at a time.
      {".#!=<>", "unk(.) unk(#) unk(!) unk(=) unk(<) unk(>)"},
      {"a\x80\xFF" "b", "id(a) unk(\\x80) unk(\\xFF) id(b)"},
      // Space runs take control bytes too, but CR and LF are tokens of their own.
      {" \t\x01\x1F x", "sp( \\t\\x01\\x1F ) id(x)"},
      {"a\r\nb\rc\nd\n\re", "id(a) sp(\\r\\n) id(b) sp(\\r) id(c) sp(\\n) id(d) sp(\\n) sp(\\r) id(e)"},
      {"\r\n\r\n", "sp(\\r\\n) sp(\\r\\n)"},
      {";c\rx", "cmt(;c) sp(\\r) id(x)"},
      {";c\nx", "cmt(;c) sp(\\n) id(x)"},
      // Strings: a doubled quote right after the opening one belongs to the text.
      {"\"abc\" x", "str(\"abc\") sp( ) id(x)"},
      {"\"a\"\"b\"", "str(\"a\") str(\"b\")"},
      {"\"\"\"x\"", "str(\"\"\"x\")"},
      {"\"\"", "str(\"\")"},
      {"\"", "str(\")"},
      {"\"abc", "str(\"abc)"},
      {"\"ab;c\";d", "str(\"ab;c\") cmt(;d)"},
      {"\"ab\rc\"", "str(\"ab) sp(\\r) id(c) str(\")"},
      {"\"\"\"", "str(\"\"\")"},
      // Character literals by the same rule.
      {"'A'", "chr('A')"},
      {"''''", "chr('''')"},
      {"'''A'", "chr('''A')"},
      {"''", "chr('')"},
      {"'AB'", "chr('AB')"},
      {"'", "chr(')"},
      {"'A", "chr('A)"},
  };
  TPicoBlazeScanner s;
  for (const StreamCase& c : kCases) {
    SCOPED_TRACE(visible(c.line));
    EXPECT_EQ(scan(s, c.line), c.tokens);
  }
}

TEST(Scanner, EmptyLineAndEmbeddedNulEndAtOnce) {
  TPicoBlazeScanner s;
  s.SetLine("", 0);
  EXPECT_EQ(s.GetTokenKind(), tkNull);
  EXPECT_TRUE(s.GetEol());
  EXPECT_EQ(s.GetTokenPos(), 0);
  EXPECT_TRUE(s.GetToken().empty());

  // A NUL inside the text ends the line there, as the terminating NUL does.
  const std::string withNul("ab\0cd", 5);
  EXPECT_EQ(scan(s, withNul), "id(ab)");
  s.SetLine(withNul, 0);
  s.Next();
  EXPECT_EQ(s.GetTokenPos(), 2);
  EXPECT_EQ(s.GetLine().size(), 5u);
}

TEST(Scanner, SetLineStartsOverAndKeepsItsOwnCopy) {
  TPicoBlazeScanner s;
  s.SetLine("LOAD s0, 1", 1);
  s.NextNonSpace();
  s.NextNonSpace();
  ASSERT_EQ(s.GetToken(), ",");
  {
    std::string temp = "  xyz";
    s.SetLine(temp, 2);
    temp.assign("@@@@@");  // the caller's buffer changes; the scanner's copy does not
  }
  EXPECT_EQ(s.GetTokenKind(), tkSpace);
  s.Next();
  EXPECT_EQ(s.GetToken(), "xyz");
  EXPECT_EQ(s.GetTokenPos(), 2);
}

TEST(Scanner, NextNonSpaceSkipsSpacesAndLineBreaksButNotComments) {
  TPicoBlazeScanner s;
  s.SetLine("a \t\r\n ;c", 0);
  s.NextNonSpace();
  EXPECT_EQ(s.GetTokenKind(), tkComment);
  EXPECT_EQ(s.GetTokenPos(), 6);
  s.NextNonSpace();
  EXPECT_EQ(s.GetTokenKind(), tkNull);
}

// Every mnemonic and directive of the processor tables is registered in both
// all-upper and all-lower case, without its "_" marker, and no other spelling.
TEST(ScannerKeywords, EveryTableNameInBothCasesOnly) {
  TPicoBlazeScanner s;
  EXPECT_EQ(s.KeywordCount(), TSynHighLighterIDE::kKeywordCapacity);
  auto kindOf = [&](const std::string& word) {
    s.SetLine(word, 0);
    EXPECT_EQ(s.GetToken(), word);
    return s.GetTokenKind();
  };
  auto cased = [](std::string_view w, int mode) {
    std::string r(w);
    for (size_t i = 0; i < r.size(); ++i) {
      const bool up = mode == 0 || (mode == 2 && i == 0);
      r[i] = static_cast<char>(up ? toupper(r[i]) : tolower(r[i]));
    }
    return r;
  };
  for (int slot = 0; slot < kSlotCount - 1; ++slot) {
    const std::string_view word = slotKeyword(slot);
    SCOPED_TRACE(std::string(word));
    EXPECT_EQ(kindOf(cased(word, 0)), tkKey);
    EXPECT_EQ(kindOf(cased(word, 1)), tkKey);
    EXPECT_EQ(kindOf(cased(word, 2)), tkIdentifier);
  }
  for (int d = 0; d < kDirectiveCount; ++d) {
    const std::string_view word = directiveKeyword(d);
    SCOPED_TRACE(std::string(word));
    EXPECT_EQ(kindOf(cased(word, 0)), tkDirective);
    EXPECT_EQ(kindOf(cased(word, 1)), tkDirective);
    EXPECT_EQ(kindOf(cased(word, 2)), tkIdentifier);
  }
  EXPECT_EQ(s.GetLanguageName(), "Tarvik assembly language");
}

TEST(ScannerKeywords, TableRules) {
  TSynHighLighterIDE s;
  EXPECT_EQ(s.KeywordCount(), 0);
  s.SetLine("LOAD", 0);
  EXPECT_EQ(s.GetTokenKind(), tkIdentifier) << "the base scanner knows no keywords";

  // A name with "_" loses its last character, whatever that is.
  ASSERT_TRUE(s.AddKeyword("ab_c", tkKey));
  // "ab" and "ba" share a bucket (same character sum); both must be found.
  ASSERT_EQ(TSynHighLighterIDE::KeywordHash("ab"), TSynHighLighterIDE::KeywordHash("ba"));
  ASSERT_TRUE(s.AddKeyword("ab", tkKey));
  ASSERT_TRUE(s.AddKeyword("ba", tkDirective));
  // When a name is registered twice, the later entry decides.
  ASSERT_TRUE(s.AddKeyword("ab", tkDirective));
  EXPECT_EQ(s.LookupKeyword("ab_"), tkKey);
  EXPECT_EQ(s.LookupKeyword("ab_c"), tkIdentifier);
  EXPECT_EQ(s.LookupKeyword("ab"), tkDirective);
  EXPECT_EQ(s.LookupKeyword("ba"), tkDirective);
  EXPECT_EQ(s.LookupKeyword("a"), tkIdentifier);
  EXPECT_EQ(s.LookupKeyword("aab"), tkIdentifier);
  EXPECT_EQ(s.LookupKeyword("AB"), tkIdentifier);
  EXPECT_EQ(TSynHighLighterIDE::KeywordHash("LOAD"), ('L' + 'O' + 'A' + 'D') % 256);

  // The table has fixed room; a full table refuses and keeps what it has.
  while (s.KeywordCount() < TSynHighLighterIDE::kKeywordCapacity)
    ASSERT_TRUE(s.AddKeyword("k" + std::to_string(s.KeywordCount()), tkKey));
  EXPECT_FALSE(s.AddKeyword("overflow", tkKey));
  EXPECT_EQ(s.LookupKeyword("overflow"), tkIdentifier);
  EXPECT_EQ(s.LookupKeyword("k10"), tkKey);

  // InitKeywords empties the table.
  s.InitKeywords();
  EXPECT_EQ(s.KeywordCount(), 0);
  EXPECT_EQ(s.LookupKeyword("ab"), tkIdentifier);
}

TEST(ScannerAttributes, TokensPaintWithTheirKindsAttribute) {
  struct Row {
    std::string_view line;
    std::string_view attribute;  // empty: no attribute, plain colours
  };
  static const Row kRows[] = {
      {";x", "Comment"},       {"EQU", "Preprocessor"}, {"foo", "Identifier"},
      {"ADD", "Reserved word"}, {"$12", "Number"},       {" ", "Space"},
      {"\"s\"", "String"},      {"'c'", ""},             {":", ""},
      {"(", ""},                {"#", "Identifier"},     {"", ""},
  };
  TPicoBlazeScanner s;
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.line);
    s.SetLine(r.line, 0);
    const int a = s.GetTokenAttribute();
    EXPECT_EQ(a == kNoAttribute ? std::string_view() : s.Attributes()[a].Name, r.attribute);
  }
  // The platform's default attribute slots, and none beyond them.
  const char* kDefaults[] = {"Comment", "Identifier", "Reserved word", "String", "Space"};
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(s.GetDefaultAttribute(i), nullptr);
    EXPECT_EQ(s.GetDefaultAttribute(i)->Name, kDefaults[i]);
  }
  EXPECT_EQ(s.GetDefaultAttribute(5), nullptr);
  EXPECT_EQ(s.GetDefaultAttribute(-1), nullptr);
  // A style change made through the published accessor is what the token gets.
  s.KeyAttri().Foreground = 0x0000FF;
  s.SetLine("RET", 0);
  EXPECT_EQ(s.Attributes()[s.GetTokenAttribute()].Foreground, 0x0000FFu);
  EXPECT_EQ(s.DefaultFilter(), "Tarvik files (*.psm,*.asm)|*.psm;*.asm");
}

}  // namespace
}  // namespace tarvik
