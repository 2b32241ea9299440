// The source scanner: splits one line of assembly text into tokens. The editor
// paints them through the nine display attributes, the evaluator, the
// statement assembler, the formatter and the importer read them by kind.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik {

/// Token kinds; the numbers are what the assembler tests and must not change.
enum TTokenKind : uint8_t {
  tkComment = 1,     // ";" up to the end of the line
  tkDirective = 2,   // an identifier spelled exactly like a registered directive
  tkIdentifier = 3,  // any other identifier
  tkKey = 4,         // an identifier spelled exactly like a registered mnemonic
  tkNull = 5,        // the end of the line
  tkNumber = 6,      // "$" hex, "%" binary or decimal number
  tkSpace = 7,       // blanks and control characters; CR, CR LF, LF
  tkString = 8,      // text in double quotes
  tkChar = 9,        // text in single quotes
  tkSymbol = 10,     // never produced; has an attribute only
  tkColon = 11,
  tkComma = 12,
  tkMultiply = 13,
  tkDivide = 14,
  tkPlus = 15,
  tkMinus = 16,
  tkOr = 17,         // "|"
  tkXor = 18,        // "^"
  tkAnd = 19,        // "&"
  tkNot = 20,        // "~"
  tkOpen = 21,       // "(" or "["
  tkClose = 22,      // ")" or "]"
  tkUnknown = 23,    // any other single character, every byte from 128 up
};

// Character classes of the language (bytes; nothing above 127 belongs to any).

/// "0"-"9", "A"-"Z", "_", "a"-"z".
constexpr bool isIdentChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z');
}
/// An identifier begins with a letter or "_".
constexpr bool isIdentStart(unsigned char c) { return isIdentChar(c) && !(c >= '0' && c <= '9'); }
constexpr bool isDecDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool isHexDigit(unsigned char c) {
  return isDecDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
/// Bytes 1 to 32 except LF (10) and CR (13).
constexpr bool isSpaceChar(unsigned char c) { return c >= 1 && c <= 32 && c != 10 && c != 13; }

/// The identifier characters as one string, for the editor's word selection.
inline constexpr std::string_view kIdentChars =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

/// "No colour": the attribute uses the editor's plain colour.
inline constexpr uint32_t kColorNone = 0xFFFFFFFFu;

/// One display attribute: its name (also its settings key), colours as
/// 0xRRGGBB or kColorNone, and style flags.
struct TSynHighlighterAttribute {
  std::string_view Name;
  uint32_t Foreground = kColorNone;
  uint32_t Background = kColorNone;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  friend bool operator==(const TSynHighlighterAttribute&, const TSynHighlighterAttribute&) = default;
};

/// The attributes in creation and registration order (Preprocessor last).
enum TAttributeIndex : uint8_t {
  atComment, atIdentifier, atInvalid, atKey, atNumber, atSpace, atString, atSymbol, atDirec,
};
inline constexpr int kAttributeCount = 9;
/// Returned by GetTokenAttribute for kinds the editor paints plainly.
inline constexpr int kNoAttribute = -1;

/// Built-in styles: colours are left to the editor; Comment italic, Reserved word bold.
inline constexpr std::array<TSynHighlighterAttribute, kAttributeCount> kDefaultAttributes = {{
    {"Comment", kColorNone, kColorNone, false, true, false},
    {"Identifier"},
    {"Illegal char"},
    {"Reserved word", kColorNone, kColorNone, true, false, false},
    {"Number"},
    {"Space"},
    {"String"},
    {"Symbol"},
    {"Preprocessor"},
}};

/// Default file filter of the highlighter.
inline constexpr std::string_view kDefaultFilter = "Tarvik files (*.psm,*.asm)|*.psm;*.asm";

/// The attribute (TAttributeIndex) a token kind is painted with, or kNoAttribute.
int attributeOfKind(TTokenKind kind);

/// One entry of the keyword table: a chain link, the keyword, tkKey or tkDirective.
struct THashListEntry {
  int16_t Next = -1;  // index of the next entry of the bucket's chain, -1 at the end
  TTokenKind TokenKind = tkIdentifier;
  bool Extension = false;  // counts only while the extension keywords are on
  std::string Keyword;
};

/// The scanner. It keeps a copy of one line and scans it token by token;
/// tokens are slices of that copy, valid until the next SetLine. It keeps
/// no state between lines.
///
/// Keywords: a 256-bucket table, case-sensitive, filled by InitKeywords /
/// AddKeyword. The base constructor leaves it empty (C++ constructors do not
/// dispatch virtually): a derived class fills it in its own constructor by
/// calling its InitKeywords. See Keywords.h for the PicoBlaze keyword set.
class TSynHighLighterIDE {
 public:
  /// Room for the upper- and lower-case form of every mnemonic slot and
  /// directive, those of Picoblaze 6 included.
  static constexpr int kKeywordCapacity = 2 * (41 + 22 + 5);
  static constexpr int kBucketCount = 256;

  TSynHighLighterIDE();
  virtual ~TSynHighLighterIDE() = default;
  TSynHighLighterIDE(const TSynHighLighterIDE&) = default;
  TSynHighLighterIDE& operator=(const TSynHighLighterIDE&) = default;

  /// Attribute by index: 0 Comment, 1 Identifier, 2 Key, 3 String, 4 Space;
  /// nullptr for any other index.
  virtual const TSynHighlighterAttribute* GetDefaultAttribute(int index) const;
  virtual std::string_view GetIdentChars() const { return kIdentChars; }
  /// Empty here; the PicoBlaze scanner names its language.
  virtual std::string GetLanguageName() const { return {}; }
  /// True when the current token is tkNull.
  virtual bool GetEol() const { return TokenKind_ == tkNull; }
  /// Text from the token start to the current position (a slice of the line copy).
  virtual std::string_view GetToken() const {
    return std::string_view(Line_.data() + TokenPos_, Run_ - TokenPos_);
  }
  /// TAttributeIndex of the current token, or kNoAttribute.
  virtual int GetTokenAttribute() const { return attributeOfKind(TokenKind_); }
  virtual TTokenKind GetTokenKind() const { return TokenKind_; }
  /// 0-based offset of the current token in the line.
  virtual int GetTokenPos() const { return static_cast<int>(TokenPos_); }
  /// Scans the token at the current position.
  virtual void Next();
  /// Keeps a copy of the text, sets the position to 0 and scans the first token.
  virtual void SetLine(std::string_view text, int lineNumber);
  /// Base version: empties the 256 buckets and resets the entry counter.
  virtual void InitKeywords();

  /// Calls Next until the current token is not tkSpace (comments are not skipped).
  void NextNonSpace() {
    do Next(); while (TokenKind_ == tkSpace);
  }
  /// Registers a keyword (tkKey or tkDirective). A name containing "_" loses
  /// its last character. The entry is appended to its bucket's chain; when
  /// several entries match, the last one decides. Returns false when the
  /// table is full (nothing is added then).
  bool AddKeyword(std::string_view name, TTokenKind kind);
  /// The same for a keyword of the extension set (the instructions and
  /// directives only Picoblaze 6 has): it is matched only while that set is
  /// switched on, so that the other variants' sources scan as before.
  bool AddExtensionKeyword(std::string_view name, TTokenKind kind);
  void SetExtensionKeywords(bool on) { ExtensionKeywords_ = on; }
  bool ExtensionKeywords() const { return ExtensionKeywords_; }
  /// The kind an identifier run scans as: the last matching entry of its
  /// bucket, tkIdentifier when none matches. Case-sensitive.
  TTokenKind LookupKeyword(std::string_view run) const;
  /// Bucket of a name: the sum of its identifier characters' codes modulo 256.
  static int KeywordHash(std::string_view name);
  int KeywordCount() const { return KeywordCount_; }

  // Extra read access for the formatter and the importer.
  int GetLineNumber() const { return LineNumber_; }
  /// The current line, as kept (not including the terminating NUL).
  std::string_view GetLine() const { return std::string_view(Line_.data(), LineLength_); }
  /// The current position: one past the current token.
  int GetRunPos() const { return static_cast<int>(Run_); }
  int GetTokenLength() const { return static_cast<int>(Run_ - TokenPos_); }

  // Display attributes, owned by the scanner and changed by the settings.
  std::array<TSynHighlighterAttribute, kAttributeCount>& Attributes() { return Attributes_; }
  const std::array<TSynHighlighterAttribute, kAttributeCount>& Attributes() const { return Attributes_; }
  TSynHighlighterAttribute& CommentAttri() { return Attributes_[atComment]; }
  TSynHighlighterAttribute& IdentifierAttri() { return Attributes_[atIdentifier]; }
  TSynHighlighterAttribute& InvalidAttri() { return Attributes_[atInvalid]; }
  TSynHighlighterAttribute& KeyAttri() { return Attributes_[atKey]; }
  TSynHighlighterAttribute& NumberAttri() { return Attributes_[atNumber]; }
  TSynHighlighterAttribute& SpaceAttri() { return Attributes_[atSpace]; }
  TSynHighlighterAttribute& StringAttri() { return Attributes_[atString]; }
  TSynHighlighterAttribute& SymbolAttri() { return Attributes_[atSymbol]; }
  TSynHighlighterAttribute& DirecAttri() { return Attributes_[atDirec]; }

  const std::string& DefaultFilter() const { return DefaultFilter_; }
  void SetDefaultFilter(std::string filter) { DefaultFilter_ = std::move(filter); }

 protected:
  /// Scans a quoted text (rule for double and single quotes alike).
  void ScanQuoted(char quote, TTokenKind kind);

  // The line copy always ends with a NUL at Line_[LineLength_]; a NUL inside
  // the text ends the line there as well.
  std::string Line_;
  size_t LineLength_ = 0;
  int LineNumber_ = 0;
  size_t Run_ = 0;       // current position
  size_t TokenPos_ = 0;  // start of the current token
  TTokenKind TokenKind_ = tkNull;

  std::array<int16_t, kBucketCount> Buckets_;  // first entry of each chain, -1 when empty
  std::array<THashListEntry, kKeywordCapacity> Entries_;
  int KeywordCount_ = 0;
  bool ExtensionKeywords_ = false;

  std::array<TSynHighlighterAttribute, kAttributeCount> Attributes_ = kDefaultAttributes;
  std::string DefaultFilter_{kDefaultFilter};
};

}  // namespace tarvik
