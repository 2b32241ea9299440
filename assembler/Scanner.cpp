// The scanner's token rules and its keyword table.
#include "assembler/Scanner.h"

#include <cstring>

namespace tarvik {
namespace {

// The rule selected by the first character of a token.
enum Rule : uint8_t {
  rUnknown, rNull, rSpace, rCR, rLF, rComment, rIdent, rDigit, rHex, rBinary, rString, rChar,
  rSingle,  // one-character token whose kind comes from kSingleKind
};

constexpr std::array<Rule, 256> kRules = [] {
  std::array<Rule, 256> r{};
  for (int c = 0; c < 256; ++c) {
    auto u = static_cast<unsigned char>(c);
    r[c] = c == 0             ? rNull
           : c == 13          ? rCR
           : c == 10          ? rLF
           : isSpaceChar(u)   ? rSpace
           : isIdentStart(u)  ? rIdent
           : isDecDigit(u)    ? rDigit
                              : rUnknown;
  }
  r[';'] = rComment;
  r['$'] = rHex;
  r['%'] = rBinary;
  r['"'] = rString;
  r['\''] = rChar;
  for (unsigned char c : std::string_view(":,*/+-|^&~([)]")) r[c] = rSingle;
  return r;
}();

constexpr std::array<TTokenKind, 256> kSingleKind = [] {
  std::array<TTokenKind, 256> k{};
  k[':'] = tkColon;
  k[','] = tkComma;
  k['*'] = tkMultiply;
  k['/'] = tkDivide;
  k['+'] = tkPlus;
  k['-'] = tkMinus;
  k['|'] = tkOr;
  k['^'] = tkXor;
  k['&'] = tkAnd;
  k['~'] = tkNot;
  k['('] = tkOpen;
  k['['] = tkOpen;
  k[')'] = tkClose;
  k[']'] = tkClose;
  return k;
}();

// Ends a comment or a quoted text: the terminating NUL, CR or LF.
constexpr bool isLineEnd(unsigned char c) { return c == 0 || c == 10 || c == 13; }

}  // namespace

int attributeOfKind(TTokenKind kind) {
  switch (kind) {
    case tkComment: return atComment;
    case tkDirective: return atDirec;
    case tkIdentifier: return atIdentifier;
    case tkKey: return atKey;
    case tkNumber: return atNumber;
    case tkSpace: return atSpace;
    case tkString: return atString;
    case tkSymbol: return atSymbol;
    case tkUnknown: return atIdentifier;
    default: return kNoAttribute;
  }
}

TSynHighLighterIDE::TSynHighLighterIDE() {
  Line_.assign(1, '\0');
  TSynHighLighterIDE::InitKeywords();
}

const TSynHighlighterAttribute* TSynHighLighterIDE::GetDefaultAttribute(int index) const {
  static constexpr TAttributeIndex kByIndex[] = {atComment, atIdentifier, atKey, atString, atSpace};
  if (index < 0 || index >= static_cast<int>(std::size(kByIndex))) return nullptr;
  return &Attributes_[kByIndex[index]];
}

void TSynHighLighterIDE::SetLine(std::string_view text, int lineNumber) {
  // The copy reuses its buffer, so scanning line after line does not allocate.
  Line_.assign(text.data(), text.size());
  Line_.push_back('\0');
  LineLength_ = text.size();
  LineNumber_ = lineNumber;
  Run_ = 0;
  Next();
}

void TSynHighLighterIDE::InitKeywords() {
  Buckets_.fill(-1);
  for (THashListEntry& e : Entries_) e = THashListEntry{};
  KeywordCount_ = 0;
}

int TSynHighLighterIDE::KeywordHash(std::string_view name) {
  unsigned sum = 0;
  for (unsigned char c : name)
    if (isIdentChar(c)) sum += c;
  return static_cast<int>(sum % kBucketCount);
}

bool TSynHighLighterIDE::AddKeyword(std::string_view name, TTokenKind kind) {
  if (KeywordCount_ >= kKeywordCapacity) return false;
  if (name.find('_') != std::string_view::npos) name.remove_suffix(1);
  const int index = KeywordCount_++;
  THashListEntry& entry = Entries_[index];
  entry.Next = -1;
  entry.TokenKind = kind;
  entry.Extension = false;
  entry.Keyword.assign(name);
  int16_t* link = &Buckets_[KeywordHash(name)];
  while (*link >= 0) link = &Entries_[*link].Next;
  *link = static_cast<int16_t>(index);
  return true;
}

bool TSynHighLighterIDE::AddExtensionKeyword(std::string_view name, TTokenKind kind) {
  if (!AddKeyword(name, kind)) return false;
  Entries_[KeywordCount_ - 1].Extension = true;
  return true;
}

TTokenKind TSynHighLighterIDE::LookupKeyword(std::string_view run) const {
  TTokenKind kind = tkIdentifier;
  for (int i = Buckets_[KeywordHash(run)]; i >= 0; i = Entries_[i].Next) {
    const THashListEntry& e = Entries_[i];
    if (e.Extension && !ExtensionKeywords_) continue;
    if (e.Keyword.size() == run.size() && std::memcmp(e.Keyword.data(), run.data(), run.size()) == 0)
      kind = e.TokenKind;  // the last match of the chain decides
  }
  return kind;
}

void TSynHighLighterIDE::ScanQuoted(char quote, TTokenKind kind) {
  const char* s = Line_.data();
  TokenKind_ = kind;
  ++Run_;  // the opening quote
  // Two quotes right after the opening one belong to the text.
  if (s[Run_] == quote && s[Run_ + 1] == quote) Run_ += 2;
  while (!isLineEnd(static_cast<unsigned char>(s[Run_])) && s[Run_] != quote) ++Run_;
  if (s[Run_] == quote) ++Run_;  // the closing quote, when there is one
}

void TSynHighLighterIDE::Next() {
  const char* s = Line_.data();
  TokenPos_ = Run_;
  const auto c = static_cast<unsigned char>(s[Run_]);
  switch (kRules[c]) {
    // NUL ends the line: tkNull, and the position stays so it repeats forever.
    case rNull:
      TokenKind_ = tkNull;
      break;
    // Blanks and control characters (1..32 but CR and LF): one tkSpace run.
    case rSpace:
      TokenKind_ = tkSpace;
      do ++Run_; while (isSpaceChar(static_cast<unsigned char>(s[Run_])));
      break;
    // CR, or CR LF: one tkSpace token.
    case rCR:
      TokenKind_ = tkSpace;
      ++Run_;
      if (s[Run_] == 10) ++Run_;
      break;
    // LF: one tkSpace token.
    case rLF:
      TokenKind_ = tkSpace;
      ++Run_;
      break;
    // ";" up to NUL, CR or LF: tkComment.
    case rComment:
      TokenKind_ = tkComment;
      do ++Run_; while (!isLineEnd(static_cast<unsigned char>(s[Run_])));
      break;
    // Letter or "_" then identifier characters: a keyword of the table, or tkIdentifier.
    case rIdent: {
      do ++Run_; while (isIdentChar(static_cast<unsigned char>(s[Run_])));
      TokenKind_ = LookupKeyword(std::string_view(s + TokenPos_, Run_ - TokenPos_));
      break;
    }
    // Digit then decimal digits: tkNumber (12ab is the number 12, then ab).
    case rDigit:
      TokenKind_ = tkNumber;
      do ++Run_; while (isDecDigit(static_cast<unsigned char>(s[Run_])));
      break;
    // "$" then any hex digits (none too): tkNumber.
    case rHex:
      TokenKind_ = tkNumber;
      do ++Run_; while (isHexDigit(static_cast<unsigned char>(s[Run_])));
      break;
    // "%" then any "0" and "1": tkNumber (%102 is %10, then 2).
    case rBinary:
      TokenKind_ = tkNumber;
      do ++Run_; while (s[Run_] == '0' || s[Run_] == '1');
      break;
    // Double-quoted text, closing quote included when present: tkString.
    case rString:
      ScanQuoted('"', tkString);
      break;
    // Single-quoted text by the same rule: tkChar.
    case rChar:
      ScanQuoted('\'', tkChar);
      break;
    // One of : , * / + - | ^ & ~ ( [ ) ]: its own kind; brackets scan as parentheses.
    case rSingle:
      TokenKind_ = kSingleKind[c];
      ++Run_;
      break;
    // Any other single byte (". # ! = < >", every byte from 128 up): tkUnknown.
    case rUnknown:
      TokenKind_ = tkUnknown;
      ++Run_;
      break;
  }
}

}  // namespace tarvik
