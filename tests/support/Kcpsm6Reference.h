// A small, separate reading of KCPSM6 sources for the tests: the 4096-word
// program memory that the KCPSM6 assembler builds from a source, written
// from the instruction set and the source syntax alone and sharing no code
// with the import or the assembler, so that a fault of theirs cannot hide in
// the expectation. Anything it cannot read becomes a problem, never a guess.
#pragma once

#include <array>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::testing {

// Assembles source lines into a full memory image in one go. Each line is first parsed into a
// Statement; the Reader then makes three passes over them, collecting definitions, giving out
// addresses and labels, and encoding words. The order matters: the size of a LOAD&RETURN or
// OUTPUTK line depends on the strings and tables of the first pass, and jumps may name labels
// found anywhere in the second. Errors do not stop the work but gather in problems, in pass order,
// so a caller must check that list before relying on the words.
struct Kcpsm6Image {
  static constexpr int kWords = 4096;
  std::vector<uint32_t> words = std::vector<uint32_t>(kWords, 0);  ///< 0 where nothing, unless DEFAULT_JUMP
  // Needed beside words because a real instruction can be 0: LOAD s0, s0 encodes as 0, just like
  // an unused address.
  std::set<int> occupied;                                          ///< addresses the source itself fills
  std::map<int, int> lines;                                        ///< address -> 0-based source line
  std::vector<std::string> problems;                               ///< "line N: what", one per thing not read
};

namespace kcpsm6_detail {

// The cast to unsigned char is required, since std::toupper is undefined for negative char values;
// the other character tests here do the same.
inline std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

inline std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

// Used to scan a possible label. Mnemonics end at a space or '(' instead, so the '@' of JUMP@ need
// not be listed.
inline bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '&';
}

// Takes bare digits without sign or prefix; "1F" gives 31 in base 16 and nothing in base 10, where
// F is too large a digit.
inline std::optional<uint32_t> digits(std::string_view s, int base) {
  if (s.empty() || s.size() > 20) return std::nullopt;
  uint32_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return std::nullopt;
    if (d >= base) return std::nullopt;
    v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    // Checked after each digit, so v cannot overflow: the largest next value is 0xFFFFFF * 16 +
    // 15, which still fits in 32 bits.
    if (v > 0xFFFFFF) return std::nullopt;
  }
  return v;
}

// One source line: [label:] [mnemonic [operand {, operand}]] [; comment].
struct Statement {
  int line = 0;
  std::string label;
  std::string mnemonic;  // upper case
  std::vector<std::string> operands;
  std::string scope;  // the global label local names on this line belong to
  // Filled with scope in pass 1; parseLine leaves both at their defaults.
  int address = 0;
};

// Cuts the comment: the first ';' outside double quotes.
inline std::string_view code(std::string_view text) {
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    // An unclosed quote lasts to the end of the line, so a ';' after it is kept as text.
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == ';' && !quoted) return text.substr(0, i);
  }
  return text;
}

// Commas separate operands, except inside quotes, parentheses and brackets.
inline std::vector<std::string> splitOperands(std::string_view text) {
  std::vector<std::string> out;
  // Blank text means no operands, whereas a trailing comma, as in "s0,", yields a second, empty
  // one.
  if (trim(text).empty()) return out;
  int depth = 0;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '(' || c == '[') ++depth;
    // A stray closing bracket is ignored; a negative depth would keep later commas from splitting.
    if ((c == ')' || c == ']') && depth > 0) --depth;
    if (c == ',' && depth == 0) {
      out.push_back(trim(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  out.push_back(trim(text.substr(start)));
  return out;
}

inline Statement parseLine(int index, std::string_view source) {
  Statement s;
  s.line = index;
  std::string_view text = code(source);
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  size_t j = i;
  while (j < text.size() && isNameChar(text[j])) ++j;
  // The name counts as a label just when ':' follows it directly. Otherwise i stays put and the
  // same text is read again as the mnemonic: "loop: ADD s0, 1" has label loop and mnemonic ADD,
  // "ADD s0, 1" has no label.
  if (j > i && j < text.size() && text[j] == ':') {
    s.label = std::string(text.substr(i, j - i));
    i = j + 1;
  }
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // Stopping at '(' lets "JUMP@(s1, s2)" split into JUMP@ and the single operand "(s1, s2)".
  j = i;
  while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j])) && text[j] != '(') ++j;
  s.mnemonic = upper(text.substr(i, j - i));
  s.operands = splitOperands(text.substr(j));
  return s;
}

class Reader {
 public:
  explicit Reader(const std::vector<std::string>& source) {
    // Blank lines get a Statement too, so an index here equals the line number counted from 0.
    for (size_t i = 0; i < source.size(); ++i) statements_.push_back(parseLine(static_cast<int>(i), source[i]));
  }

  Kcpsm6Image read() {
    collectDefinitions();
    placeStatements();
    encodeStatements();
    // Waits for pass 2, when the occupied addresses are complete. With DEFAULT_JUMP 3FF each free
    // word becomes 0x223FF, a plain JUMP; these words enter neither occupied nor lines.
    if (defaultJump_) {
      for (int a = 0; a < Kcpsm6Image::kWords; ++a)
        if (!image_.occupied.count(a)) image_.words[static_cast<size_t>(a)] = 0x22000 | *defaultJump_;
    }
    // Moves the result out of the member, so read() is good for one call per Reader.
    return std::move(image_);
  }

 private:
  // Returns nothing, which lets void callers report and leave in one statement.
  void problem(const Statement& s, const std::string& what) {
    image_.problems.push_back("line " + std::to_string(s.line + 1) + ": " + what);
  }

  // Pass 0: names that may be used before their line: constants (kept as
  // text, evaluated when used), strings and tables.
  void collectDefinitions() {
    for (const Statement& s : statements_) {
      if (s.mnemonic == "CONSTANT") {
        if (s.operands.size() != 2 || s.operands[0].empty()) {
          problem(s, "CONSTANT needs a name and a value");
        } else if (s.operands[0].size() <= 3 && digits(s.operands[0], 16)) {
          // value() looks up constants before it tries hex, so a constant named FF would change
          // the meaning of the number FF. Names of four or more characters, such as FACE, are let
          // through.
          problem(s, "constant name reads as a number: " + s.operands[0]);
        } else if (!constants_.emplace(s.operands[0], std::make_pair(s.operands[1], &s)).second) {
          // emplace keeps the first definition; the strings, tables and labels below follow the
          // same rule.
          problem(s, "constant defined twice: " + s.operands[0]);
        }
      } else if (s.mnemonic == "STRING") {
        const std::string* text = s.operands.size() == 2 ? &s.operands[1] : nullptr;
        // The null test comes first because operands[0] may not exist. The length test refuses a
        // lone quote, which would pass as both the opening and the closing one.
        if (!text || s.operands[0].size() < 2 || s.operands[0].back() != '$' || text->size() < 2 ||
            text->front() != '"' || text->back() != '"') {
          problem(s, "STRING needs name$ and a quoted text");
          continue;
        }
        // Drops the two quotes: "OK" becomes 4F 4B, and "" an empty sequence that takes no words.
        std::vector<uint8_t> bytes(text->begin() + 1, text->end() - 1);
        if (!sequences_.emplace(s.operands[0], bytes).second) problem(s, "string defined twice: " + s.operands[0]);
      } else if (s.mnemonic == "TABLE") {
        readTable(s);
      }
    }
  }

  void readTable(const Statement& s) {
    if (s.operands.size() != 2 || s.operands[0].size() < 2 || s.operands[0].back() != '#') {
      problem(s, "TABLE needs name# and a list");
      return;
    }
    std::string list = s.operands[1];
    if (list.empty() || list.front() != '[') return problem(s, "TABLE list must start with [");
    int base = 16;
    // Takes what follows the last ']', in upper case so that 'd and 'D are alike. Without a ']'
    // the tail is empty and is refused below.
    const std::string tail = upper(list.substr(list.rfind(']') == std::string::npos ? list.size() : list.rfind(']')));
    if (tail == "]'D")
      base = 10;
    else if (tail == "]'B")
      base = 2;
    else if (tail != "]")
      return problem(s, "TABLE list must end in ], ]'d or ]'b");
    // The count leaves out both brackets: in "[1,2]" the ']' is at 4, so 3 characters from
    // position 1 give "1,2".
    list = list.substr(1, list.rfind(']') - 1);
    std::vector<uint8_t> bytes;
    for (const std::string& element : splitOperands(list)) {
      const auto v = digits(element, base);
      // One bad element drops the whole table, so lines using its name will report problems as
      // well.
      if (!v || *v > 0xFF) return problem(s, "table element not a byte: " + element);
      bytes.push_back(static_cast<uint8_t>(*v));
    }
    if (!sequences_.emplace(s.operands[0], bytes).second) problem(s, "table defined twice: " + s.operands[0]);
  }

  // The string or table a LOAD&RETURN or OUTPUTK operand names, if any.
  const std::vector<uint8_t>* sequence(const std::string& operand) const {
    // Passes 1 and 2 both ask here, so the words reserved for a line match the words written. An
    // empty sequence is found and differs from a null result.
    auto it = sequences_.find(operand);
    return it == sequences_.end() ? nullptr : &it->second;
  }

  std::string labelKey(const std::string& name, const std::string& scope) const {
    // Local names may repeat under different global labels: .loop below main is stored as
    // main.loop.
    return !name.empty() && name.front() == '.' ? scope + name : name;
  }

  std::optional<int> label(const std::string& name, const Statement& s) const {
    auto it = labels_.find(labelKey(name, s.scope));
    if (it == labels_.end()) return std::nullopt;
    return it->second;
  }

  // A 12-bit address: a label, else hex digits.
  std::optional<int> address(const std::string& operand, const Statement& s) {
    // Labels win over numbers, so a label called ADD hides the hex address ADD.
    if (auto l = label(operand, s)) return l;
    auto v = digits(operand, 16);
    if (!v || *v >= static_cast<uint32_t>(Kcpsm6Image::kWords)) {
      problem(s, "not an address: " + operand);
      return std::nullopt;
    }
    return static_cast<int>(*v);
  }

  // Pass 1: the address of every statement and label.
  void placeStatements() {
    int pc = 0;
    std::string scope;
    for (Statement& s : statements_) {
      if (!s.label.empty()) {
        // Set before the key is built. A local label leaves the scope as it is.
        if (s.label.front() != '.') scope = s.label;
        if (!labels_.emplace(labelKey(s.label, scope), pc).second) problem(s, "label defined twice: " + s.label);
      }
      // Must precede the ADDRESS case below, where address() looks up local labels through
      // s.scope.
      s.scope = scope;
      s.address = pc;
      const std::string& m = s.mnemonic;
      if (m.empty() || m == "CONSTANT" || m == "NAMEREG" || m == "STRING" || m == "TABLE" || m == "DEFAULT_JUMP")
        continue;
      // Labels are still being gathered here, so the operand can name just those on this line or
      // above; a later one is tried as hex.
      if (m == "ADDRESS") {
        if (s.operands.size() != 1) {
          problem(s, "ADDRESS needs one operand");
        } else if (auto a = address(s.operands[0], s)) {
          pc = *a;
        }
        s.address = pc;
        continue;
      }
      if (m == "INCLUDE") {
        problem(s, "INCLUDE is not read here");
        continue;
      }
      const std::vector<uint8_t>* expanded = nullptr;
      if (m == "LOAD&RETURN" && s.operands.size() == 2) expanded = sequence(s.operands[1]);
      if (m == "OUTPUTK" && s.operands.size() == 2) expanded = sequence(s.operands[0]);
      // An unknown mnemonic also takes one word, so the addresses after it stay in place; pass 2
      // reports it.
      pc += expanded ? static_cast<int>(expanded->size()) : 1;
    }
  }

  // Register names in force: s0..sF in any case until renamed, then only the new name.
  std::optional<uint32_t> reg(std::string operand) const {
    for (uint32_t r = 0; r < 16; ++r) {
      // The new name must match in case, the plain one need not. After NAMEREG s3, count the
      // operand count gives 3 and s3 no longer matches.
      if (renamed_[r] ? names_[r] == operand : upper(operand) == upper(plainName(r))) return r;
    }
    return std::nullopt;
  }

  static std::string plainName(uint32_t r) { return std::string("S") + "0123456789ABCDEF"[r]; }

  static std::optional<uint32_t> plainReg(const std::string& operand) {
    if (operand.size() != 2 || std::toupper(static_cast<unsigned char>(operand[0])) != 'S') return std::nullopt;
    return digits(operand.substr(1), 16);
  }

  // Reports a failure, while reg() stays silent for callers that go on to try the operand as a
  // value.
  std::optional<uint32_t> needReg(const std::string& operand, const Statement& s) {
    auto r = reg(operand);
    if (!r) problem(s, "not a register: " + operand);
    return r;
  }

  static std::optional<std::string> parenthesised(const std::string& operand) {
    if (operand.size() < 2 || operand.front() != '(' || operand.back() != ')') return std::nullopt;
    return trim(std::string_view(operand).substr(1, operand.size() - 2));
  }

  // A value: constant, predefined name, "c", ~v, label'upper/'lower, n'd,
  // b'b, 0x.. or plain hex. Not range-checked here.
  std::optional<uint32_t> value(const std::string& operand, const Statement& s, int depth = 0) {
    static const std::map<std::string, uint32_t> kPredefined = {
        {"NUL", 0x00}, {"BEL", 0x07}, {"BS", 0x08}, {"HT", 0x09}, {"LF", 0x0A}, {"VT", 0x0B},
        {"CR", 0x0D},  {"ESC", 0x1B}, {"DEL", 0x7F}, {"DCS", 0x90}, {"ST", 0x9C}};
    const std::string t = trim(operand);
    // The depth limit ends constants that refer to each other in a circle.
    if (t.empty() || depth > 16) return std::nullopt;
    if (t.front() == '~') {
      auto v = value(t.substr(1), s, depth + 1);
      if (!v) return std::nullopt;
      // Cut to a byte: ~05 gives FA.
      return ~*v & 0xFF;
    }
    if (t.size() == 3 && t.front() == '"' && t.back() == '"') return static_cast<uint8_t>(t[1]);
    // Evaluated with the statement that defined the constant, so a local label in its text is
    // looked up in the scope of the definition, not of the use.
    if (auto c = constants_.find(t); c != constants_.end()) return value(c->second.first, *c->second.second, depth + 1);
    if (auto p = kPredefined.find(t); p != kPredefined.end()) return p->second;
    const size_t tick = t.rfind('\'');
    if (tick != std::string::npos) {
      const std::string head = t.substr(0, tick), suffix = upper(t.substr(tick + 1));
      if (suffix == "UPPER" || suffix == "LOWER") {
        auto l = label(head, s);
        if (!l) return std::nullopt;
        // For a label at 2A7, 'upper gives 2 and 'lower gives A7.
        return suffix == "UPPER" ? static_cast<uint32_t>(*l) >> 8 & 0xF : static_cast<uint32_t>(*l) & 0xFF;
      }
      if (suffix == "D") return digits(head, 10);
      if (suffix == "B") return digits(head, 2);
      return std::nullopt;
    }
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) return digits(t.substr(2), 16);
    return digits(t, 16);
  }

  std::optional<uint32_t> byte(const std::string& operand, const Statement& s, uint32_t limit = 0xFF) {
    auto v = value(operand, s);
    if (!v || *v > limit) {
      problem(s, "not a value up to " + std::to_string(limit) + ": " + operand);
      return std::nullopt;
    }
    return v;
  }

  void emit(const Statement& s, int at, uint32_t word) {
    if (at >= Kcpsm6Image::kWords) return problem(s, "beyond the program memory");
    // The word placed first stays; the later one is dropped and reported.
    if (!image_.occupied.insert(at).second) return problem(s, "address used twice: " + std::to_string(at));
    image_.words[static_cast<size_t>(at)] = word;
    image_.lines[at] = s.line;
  }

  // Pass 2: the words, with NAMEREG in force from its line on.
  void encodeStatements() {
    // Must go in source order, because NAMEREG changes the register names for the statements after
    // it.
    for (const Statement& s : statements_) encode(s);
  }

  void encode(const Statement& s) {
    // Opcode (bits 17:12) of the register form; the constant form is the next one.
    static const std::map<std::string, uint32_t> kTwoOperand = {
        {"LOAD", 0x00},  {"AND", 0x02},    {"OR", 0x04},    {"XOR", 0x06},     {"INPUT", 0x08},
        {"FETCH", 0x0A}, {"TEST", 0x0C},   {"TESTCY", 0x0E}, {"ADD", 0x10},     {"ADDCY", 0x12},
        {"STAR", 0x16},  {"SUB", 0x18},    {"SUBCY", 0x1A}, {"COMPARE", 0x1C}, {"COMPARECY", 0x1E},
        {"OUTPUT", 0x2C}, {"STORE", 0x2E}};
    static const std::set<std::string> kIndirect = {"INPUT", "OUTPUT", "FETCH", "STORE"};
    static const std::map<std::string, uint32_t> kShift = {
        {"SLA", 0x00}, {"RL", 0x02}, {"SLX", 0x04}, {"SL0", 0x06}, {"SL1", 0x07}, {"SRA", 0x08},
        {"SRX", 0x0A}, {"RR", 0x0C}, {"SR0", 0x0E}, {"SR1", 0x0F}, {"HWBUILD", 0x80}};
    // Added to the 6-bit opcode of JUMP/CALL and of RETURN.
    static const std::map<std::string, uint32_t> kJumpCondition = {
        {"Z", 0x10}, {"NZ", 0x14}, {"C", 0x18}, {"NC", 0x1C}};
    // One less than JUMP's final opcodes after adding the base: RETURN Z is 0x25 + 0x0C = 0x31,
    // JUMP Z is 0x22 + 0x10 = 0x32.
    static const std::map<std::string, uint32_t> kReturnCondition = {
        {"Z", 0x0C}, {"NZ", 0x10}, {"C", 0x14}, {"NC", 0x18}};

    const std::string& m = s.mnemonic;
    const std::vector<std::string>& op = s.operands;
    auto count = [&](size_t n) {
      if (op.size() == n) return true;
      problem(s, m + " needs " + std::to_string(n) + " operand(s)");
      return false;
    };
    auto word = [&](uint32_t w) { emit(s, s.address, w); };

    // These take no word, and their errors were reported in the earlier passes.
    if (m.empty() || m == "ADDRESS" || m == "CONSTANT" || m == "STRING" || m == "TABLE" || m == "INCLUDE") return;
    if (m == "NAMEREG") {
      if (!count(2)) return;
      auto r = needReg(op[0], s);
      if (!r) return;
      if (op[1].empty()) return problem(s, "NAMEREG needs a new name");
      names_[*r] = op[1];
      renamed_[*r] = true;
      return;
    }
    if (m == "DEFAULT_JUMP") {
      if (!count(1)) return;
      if (defaultJump_) return problem(s, "DEFAULT_JUMP given twice");
      if (auto a = address(op[0], s)) defaultJump_ = static_cast<uint32_t>(*a);
      return;
    }
    if (m == "INST") {
      if (!count(1)) return;
      auto v = digits(op[0], 16);
      if (!v || *v > 0x3FFFF) return problem(s, "INST needs an 18-bit hex word: " + op[0]);
      return word(*v);
    }
    if (auto two = kTwoOperand.find(m); two != kTwoOperand.end()) {
      if (!count(2)) return;
      // STAR names its target in the other bank by its plain name.
      auto x = m == "STAR" ? plainReg(op[0]) : reg(op[0]);
      if (!x) return problem(s, "not a register: " + op[0]);
      // ADD s1, s2 gives 0x10100 here and 0x10120 once the second register is in; LOAD s1, 2 takes
      // the constant form below and gives 0x1102.
      const uint32_t base = two->second << 12 | *x << 8;
      if (auto inner = parenthesised(op[1])) {
        if (!kIndirect.count(m)) return problem(s, m + " has no indirect form");
        if (auto y = needReg(*inner, s)) word(base | *y << 4);
        return;
      }
      // Registers are tried before values, so a register renamed to the name of a constant hides
      // it.
      if (auto y = reg(op[1])) return word(base | *y << 4);
      if (auto k = byte(op[1], s)) word((base + 0x1000) | *k);
      return;
    }
    if (auto shift = kShift.find(m); shift != kShift.end()) {
      if (!count(1)) return;
      if (auto x = needReg(op[0], s)) word(0x14000 | *x << 8 | shift->second);
      return;
    }
    if (m == "LOAD&RETURN") {
      if (!count(2)) return;
      auto x = needReg(op[0], s);
      if (!x) return;
      // With a string "OK", LOAD&RETURN s1 fills two addresses with 0x2114F and 0x2114B, both
      // mapped to this source line.
      if (const std::vector<uint8_t>* bytes = sequence(op[1])) {
        for (size_t i = 0; i < bytes->size(); ++i)
          emit(s, s.address + static_cast<int>(i), 0x21000 | *x << 8 | (*bytes)[i]);
        return;
      }
      if (auto k = byte(op[1], s)) word(0x21000 | *x << 8 | *k);
      return;
    }
    if (m == "OUTPUTK") {
      if (!count(2)) return;
      // The port has just four bits in the word, hence the lower limit: OUTPUTK 5A, 3 gives
      // 0x2B5A3.
      auto p = byte(op[1], s, 0xF);
      if (!p) return;
      if (const std::vector<uint8_t>* bytes = sequence(op[0])) {
        for (size_t i = 0; i < bytes->size(); ++i)
          emit(s, s.address + static_cast<int>(i), 0x2B000 | uint32_t{(*bytes)[i]} << 4 | *p);
        return;
      }
      if (auto k = byte(op[0], s)) word(0x2B000 | *k << 4 | *p);
      return;
    }
    if (m == "JUMP" || m == "CALL") {
      uint32_t opcode = m == "JUMP" ? 0x22 : 0x20;
      // Two operands mean a condition comes first: JUMP NZ, 3F has opcode 0x22 + 0x14 = 0x36 and
      // gives 0x3603F.
      if (op.size() == 2) {
        auto c = kJumpCondition.find(upper(op[0]));
        if (c == kJumpCondition.end()) return problem(s, "not a condition: " + op[0]);
        opcode += c->second;
      } else if (!count(1)) {
        return;
      }
      if (auto a = address(op.back(), s)) word(opcode << 12 | static_cast<uint32_t>(*a));
      return;
    }
    if (m == "JUMP@" || m == "CALL@") {
      if (!count(1)) return;
      auto inner = parenthesised(op[0]);
      const std::vector<std::string> pair = inner ? splitOperands(*inner) : std::vector<std::string>{};
      if (pair.size() != 2) return problem(s, m + " needs (sX, sY)");
      // Both registers are read before either is tested, so two bad names give two problems.
      auto x = needReg(pair[0], s), y = needReg(pair[1], s);
      if (x && y) word((m == "JUMP@" ? 0x26000u : 0x24000u) | *x << 8 | *y << 4);
      return;
    }
    if (m == "RETURN") {
      if (op.empty()) return word(0x25000);
      if (!count(1)) return;
      auto c = kReturnCondition.find(upper(op[0]));
      if (c == kReturnCondition.end()) return problem(s, "not a condition: " + op[0]);
      return word((0x25 + c->second) << 12);
    }
    // One keyword operand: RETURNI, ENABLE/DISABLE INTERRUPT, REGBANK.
    const std::string keyword = op.size() == 1 ? upper(op[0]) : std::string();
    if (m == "RETURNI" && (keyword == "ENABLE" || keyword == "DISABLE"))
      return word(0x29000 | (keyword == "ENABLE" ? 1u : 0u));
    if ((m == "ENABLE" || m == "DISABLE") && keyword == "INTERRUPT") return word(0x28000 | (m == "ENABLE" ? 1u : 0u));
    if (m == "REGBANK" && (keyword == "A" || keyword == "B")) return word(0x37000 | (keyword == "B" ? 1u : 0u));
    // Also reached by a known keyword instruction with a wrong operand, such as REGBANK C.
    problem(s, "cannot read: " + m);
  }

  std::vector<Statement> statements_;
  Kcpsm6Image image_;
  // The pointers refer to elements of statements_, which must not grow once pass 0 has run.
  std::map<std::string, std::pair<std::string, const Statement*>> constants_;
  std::map<std::string, std::vector<uint8_t>> sequences_;
  std::map<std::string, int> labels_;
  std::array<std::string, 16> names_;
  std::array<bool, 16> renamed_{};
  std::optional<uint32_t> defaultJump_;
};

}  // namespace kcpsm6_detail

/// The program memory the KCPSM6 assembler gives `source` (one entry a line).
inline Kcpsm6Image readKcpsm6(const std::vector<std::string>& source) {
  return kcpsm6_detail::Reader(source).read();
}

}  // namespace tarvik::testing
