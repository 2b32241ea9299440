// The KCPSM line conversion: token split, directive and mnemonic rules,
// operand conversion, and the renaming of names our syntax cannot keep.
#include "shell/KcpsmImport.h"

#include <array>
#include <cstdio>
#include <unordered_set>

#include "assembler/Scanner.h"
#include "assembler/SymbolTable.h"
#include "processor/InstructionSet.h"
#include "shell/KcpsmText.h"

namespace tarvik {
namespace {

// Token separators: comma, blank, and every control character but NUL.
constexpr bool isSeparator(unsigned char c) { return c == ',' || (c >= 1 && c <= 32); }

using kcpsm::trim;

bool isComment(std::string_view token) { return !token.empty() && token[0] == ';'; }

// KCPSM mnemonics renamed to ours (ENABLE has a rule of its own).
struct Rename {
  std::string_view kcpsm, ours;
};
constexpr std::array<Rename, 8> kRenames = {{{"ADDCY", "ADDC"},
                                              {"SUBCY", "SUBC"},
                                              {"INPUT", "IN"},
                                              {"OUTPUT", "OUT"},
                                              {"RETURN", "RET"},
                                              {"RETURNI", "RETI"},
                                              {"DISABLE", "DINT"},
                                              {"COMPARE", "COMP"}}};

// Every KCPSM3 mnemonic; those that are also ours keep their name.
constexpr std::array<std::string_view, 30> kKcpsmMnemonics = {
    "ADD",  "ADDCY", "AND",    "CALL", "COMPARE", "DISABLE", "ENABLE", "FETCH", "INPUT", "JUMP",
    "LOAD", "OR",    "OUTPUT", "RETURN", "RETURNI", "RL",    "RR",     "SL0",   "SL1",   "SLA",
    "SLX",  "SR0",   "SR1",    "SRA",  "SRX",     "STORE",   "SUB",    "SUBCY", "TEST",  "XOR"};

template <size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view word) {
  for (std::string_view entry : list)
    if (entry == word) return true;
  return false;
}

std::string_view renamed(std::string_view upperMnemonic) {
  for (const Rename& r : kRenames)
    if (r.kcpsm == upperMnemonic) return r.ours;
  return {};
}

// The instructions whose second operand addresses a port or the scratch pad.
bool isPortInstruction(std::string_view upperMnemonic) {
  return upperMnemonic == "INPUT" || upperMnemonic == "OUTPUT" || upperMnemonic == "FETCH" ||
         upperMnemonic == "STORE";
}

}  // namespace

const std::unordered_set<std::string>& KcpsmReservedNames(TPicoBlazeVariant variant) {
  // A label or EQU of one of these fails in our case-insensitive symbol
  // table ("Label", "Duplicate"), and the scanner takes all-upper or
  // all-lower spellings of keywords as keywords.
  auto build = [](bool pbt6) {
    std::unordered_set<std::string> set;
    for (int slot = 0; slot < (pbt6 ? kAllSlotCount : kSlotCount); ++slot)
      if (!slotKeyword(slot).empty()) set.insert(upperCase(slotKeyword(slot)));
    for (int i = 0; i < (pbt6 ? kAllDirectiveCount : kDirectiveCount); ++i) set.insert(upperCase(directiveKeyword(i)));
    for (const NamedValue& c : ConditionSymbols) set.insert(std::string(c.name));
    for (const NamedValue& o : OptionSymbols) set.insert(std::string(o.name));
    // Register names of every variant: S0..SF, and S00..S1F of pbtII (the
    // formatter also writes s0A as sA outside pbtII).
    char buffer[8];
    for (int r = 0; r < 16; ++r) {
      std::snprintf(buffer, sizeof buffer, "S%X", r);
      set.insert(buffer);
    }
    for (int r = 0; r < 32; ++r) {
      std::snprintf(buffer, sizeof buffer, "S%02X", r);
      set.insert(buffer);
    }
    return set;
  };
  static const std::unordered_set<std::string> common = build(false), pbt6 = build(true);
  return variant == TPicoBlazeVariant::pbt6 ? pbt6 : common;
}

namespace {

// A leading "name:" ends at the first colon; what follows it is the next token.
struct LabelSplit {
  bool hasLabel = false;
  std::string label;  // with its colon
};
LabelSplit splitLabel(std::vector<std::string>& tokens) {
  LabelSplit split;
  if (tokens.empty() || isComment(tokens[0])) return split;
  const size_t colon = tokens[0].find(':');
  if (colon == std::string::npos) return split;
  split.hasLabel = true;
  split.label = tokens[0].substr(0, colon + 1);
  std::string rest = tokens[0].substr(colon + 1);
  if (rest.empty())
    tokens.erase(tokens.begin());
  else
    tokens[0] = std::move(rest);
  return split;
}

using Definition = KcpsmNames::Definition;

// Register number of "s0".."sF" in any case, else -1.
int registerNumber(std::string_view token) {
  if (token.size() != 2 || (token[0] != 's' && token[0] != 'S') || !isHexDigit(static_cast<unsigned char>(token[1])))
    return -1;
  return static_cast<int>(ReadKcpsmHex(token.substr(1)));
}

// The definitions of one line, in the order the line's tokens give them.
void collectDefinitions(std::string_view text, size_t line, std::vector<Definition>& out) {
  std::vector<std::string> tokens = SplitKcpsmLine(trim(text));
  LabelSplit label = splitLabel(tokens);
  if (label.hasLabel && label.label.size() > 1)
    out.push_back({line, label.label.substr(0, label.label.size() - 1), false, {}, {}});
  if (tokens.empty()) return;
  const std::string word = upperCase(tokens[0]);
  if (word == "CONSTANT" && tokens.size() >= 2 && !isComment(tokens[1]) && !tokens[1].empty())
    out.push_back({line, tokens[1], false, {}, {}});
  if (word == "NAMEREG" && tokens.size() >= 3 && !isComment(tokens[2]) && !tokens[2].empty())
    out.push_back({line, tokens[2], true, tokens[1], {}});
}

}  // namespace

std::vector<std::string> SplitKcpsmLine(std::string_view line) {
  std::vector<std::string> tokens;
  size_t i = 0;
  const size_t n = line.size();
  while (true) {
    while (i < n && isSeparator(static_cast<unsigned char>(line[i]))) ++i;
    if (i == n) {
      if (n > 0 && isSeparator(static_cast<unsigned char>(line[n - 1]))) tokens.emplace_back();
      break;
    }
    if (line[i] == ';') {
      tokens.emplace_back(line.substr(i));
      break;
    }
    const size_t start = i;
    while (i < n && !isSeparator(static_cast<unsigned char>(line[i])) && line[i] != ';') ++i;
    tokens.emplace_back(line.substr(start, i - start));
  }
  return tokens;
}

long long ReadKcpsmHex(std::string_view token) { return kcpsm::readDigits(token, 16); }

KcpsmNames KcpsmNames::Collect(const std::vector<std::string>& lines) {
  std::vector<Definition> definitions;
  for (size_t i = 0; i < lines.size(); ++i) collectDefinitions(lines[i], i, definitions);
  return Build(definitions, KcpsmReservedNames(TPicoBlazeVariant::pbt3), false);
}

KcpsmNames KcpsmNames::Build(const std::vector<Definition>& definitions,
                             const std::unordered_set<std::string>& reserved, bool identifiersOnly) {
  std::unordered_set<std::string> taken(reserved);
  for (const Definition& d : definitions) taken.insert(upperCase(d.name));

  KcpsmNames names;
  std::unordered_map<std::string, std::string> firstSpelling;  // upper case -> as first written
  std::unordered_map<std::string, bool> boundByNamereg;
  std::unordered_map<std::string, int> aliasRegister;  // NAMEREG alias -> register, as far as read
  std::string registerEqu[16];                          // the EQU name written for each register
  for (const Definition& d : definitions) {
    int reg = -1;
    if (d.namereg) {
      // NAMEREG x, sX gives a register its own name back: nothing to define.
      if (registerNumber(d.name) >= 0) {
        names.Dropped_.insert(d.line);
        continue;
      }
      reg = registerNumber(d.registerToken);
      if (auto a = aliasRegister.find(d.registerToken); reg < 0 && a != aliasRegister.end()) reg = a->second;
    }
    const std::string upper = upperCase(d.name);
    std::vector<Binding>& bindings = names.Bindings_[d.name];
    const bool rebinding = !bindings.empty() && d.namereg && boundByNamereg[d.name];
    if (!bindings.empty() && !rebinding) continue;  // a plain duplicate: the assembler says so
    if (reg >= 0 && !registerEqu[reg].empty()) {
      // A register takes one EQU alias here ("Reg Name" for a second one):
      // a further KCPSM name of it stands for the EQU name it already has.
      bindings.push_back({d.line, registerEqu[reg]});
      // The same alias given again (after NAMEREG x, sX) is no rename.
      if (registerEqu[reg] != d.name)
        names.Renames_.push_back({d.line, d.written.empty() ? d.name : d.written, registerEqu[reg]});
      names.Dropped_.insert(d.line);
      firstSpelling.emplace(upper, d.name);
      boundByNamereg[d.name] = true;
      aliasRegister[d.name] = reg;
      continue;
    }
    auto first = firstSpelling.find(upper);
    // KCPSM names may begin with a digit; ours would scan as a number.
    const bool digitFirst = isDecDigit(static_cast<unsigned char>(d.name[0]));
    const bool clash = reserved.count(upper) != 0 || (first != firstSpelling.end() && first->second != d.name);
    std::string name = d.name;
    bool foreign = false;  // holds a character our names cannot
    if (identifiersOnly)
      for (char& c : name)
        if (!isIdentChar(static_cast<unsigned char>(c))) {
          c = '_';
          foreign = true;
        }
    if (clash || rebinding || digitFirst || foreign) {
      if (digitFirst) name.insert(0, 1, '_');
      while (taken.count(upperCase(name)) != 0) name += '_';
      taken.insert(upperCase(name));
      names.Renames_.push_back({d.line, d.written.empty() ? d.name : d.written, name});
    }
    if (reg >= 0) {
      registerEqu[reg] = name;
      aliasRegister[d.name] = reg;
    }
    bindings.push_back({d.line, std::move(name)});
    firstSpelling.emplace(upper, d.name);
    boundByNamereg[d.name] = d.namereg;
  }
  return names;
}

std::string_view KcpsmNames::resolve(std::string_view name, size_t line) const {
  auto it = Bindings_.find(std::string(name));
  if (it == Bindings_.end()) return name;
  const Binding* chosen = &it->second.front();
  for (const Binding& b : it->second)
    if (b.line <= line) chosen = &b;
  return chosen->name;
}

std::string ConvertKcpsmLine(std::string_view text, const KcpsmNames* names, size_t line) {
  if (text.empty()) return {};
  std::vector<std::string> tokens = SplitKcpsmLine(trim(text));
  auto nameOf = [&](const std::string& token) -> std::string {
    if (!names || token.empty() || isComment(token)) return token;
    return std::string(names->resolve(token, line));
  };

  std::string out;
  LabelSplit label = splitLabel(tokens);
  if (label.hasLabel) {
    out += label.label.size() > 1 ? nameOf(label.label.substr(0, label.label.size() - 1)) + ":" : label.label;
  } else if (!tokens.empty() && isComment(tokens[0])) {
    out += tokens[0];
    tokens.erase(tokens.begin());
  }
  if (tokens.empty()) return out;

  // Operand k written as KCPSM hex becomes a number we read alike: decimal
  // below 100, "$" hex up to `maximum`. Anything else is copied (a comment
  // token without the separator). Returns the text to append.
  auto convertOperand = [&](size_t k, long long maximum, std::string_view separator, bool registerInParens) {
    std::string& token = tokens[k];
    if (isComment(token)) return;
    if (registerInParens && token.size() > 2 && token.front() == '(' && token.back() == ')' &&
        isIdentStart(static_cast<unsigned char>(token[1]))) {
      // KCPSM's "(sY)": our port and scratch-pad forms take the bare register.
      token = std::string(separator) + nameOf(token.substr(1, token.size() - 2));
      return;
    }
    const long long value = ReadKcpsmHex(token);
    if (value >= 0 && value <= maximum) {
      token = std::string(separator) + kcpsm::numberText(value);
    } else {
      token = std::string(separator) + nameOf(token);
    }
  };
  auto keepAsWritten = [&]() {
    for (const std::string& token : tokens) out += " " + token;
    return out;
  };
  auto operandCount = [&]() {
    size_t count = tokens.size() - 1;
    if (count > 0 && isComment(tokens.back())) --count;
    return count;
  };

  const std::string word = upperCase(tokens[0]);
  if (word == "CONSTANT") {
    if (tokens.size() < 2) return keepAsWritten();
    out += nameOf(tokens[1]) + " EQU ";
    if (tokens.size() >= 3) convertOperand(2, 255, " ", false);
    for (size_t i = 2; i < tokens.size(); ++i) out += tokens[i];
  } else if (word == "NAMEREG") {
    if (tokens.size() < 3 || tokens[2].empty() || isComment(tokens[2])) return keepAsWritten();
    if (names && names->dropped(line)) {
      // Nothing to define: kept as a comment.
      std::string_view rest = trim(text);
      if (label.hasLabel) rest = trim(rest.substr(rest.find(':') + 1));
      out += out.empty() ? ";" : " ;";
      out += rest;
      return out;
    }
    out += nameOf(tokens[2]) + " EQU " + nameOf(tokens[1]);
    for (size_t i = 3; i < tokens.size(); ++i) out += " " + tokens[i];
  } else if (word == "ENABLE") {
    if (tokens.size() < 2) return keepAsWritten();
    out += "EINT";
    for (size_t i = 1; i < tokens.size(); ++i) out += " " + tokens[i];
  } else if (word == "ADDRESS") {
    if (tokens.size() < 2) return keepAsWritten();
    out += " ORG ";
    convertOperand(1, 1023, " ", false);
    for (size_t i = 1; i < tokens.size(); ++i) out += tokens[i];
  } else {
    const bool mnemonic = contains(kKcpsmMnemonics, word);
    // Conditions (JUMP/CALL cc, aaa; RETURN cc) and RETURNI's option are
    // keywords, never names of the source.
    size_t firstName = 1;
    if (word == "RETURN" || word == "RETURNI" || word == "DISABLE")
      firstName = tokens.size();
    else if ((word == "JUMP" || word == "CALL") && operandCount() >= 2)
      firstName = 2;
    // The code address of JUMP/CALL is KCPSM hex too, up to the last code
    // address; a label spelled like hex ("fe", "ab") stays a label.
    const bool jumpOrCall = word == "JUMP" || word == "CALL";
    const size_t addressIndex = operandCount() >= 2 ? 2 : 1;
    size_t written = 2;  // the operand already in its final form
    if (jumpOrCall && addressIndex < tokens.size() && !isComment(tokens[addressIndex])) {
      const std::string_view separator = addressIndex == 2 ? ", " : "";
      std::string& address = tokens[addressIndex];
      if (names && names->defines(address))
        address = std::string(separator) + nameOf(address);
      else
        convertOperand(addressIndex, 1023, separator, false);
      written = addressIndex;
    } else if (tokens.size() >= 3 && mnemonic && !isComment(tokens[2]) && names && names->defines(tokens[2])) {
      // A register alias or constant spelled like hex ("ab") is still that
      // name, as KCPSM reads it: converting it would change the instruction.
      tokens[2] = ", " + nameOf(tokens[2]);
    } else if (tokens.size() >= 3) {
      convertOperand(2, 255, ", ", isPortInstruction(word));
    }
    const std::string_view ours = renamed(word);
    if (!ours.empty())
      out += ours;
    else
      out += " " + (mnemonic ? word : tokens[0]);
    for (size_t i = 1; i < tokens.size(); ++i) {
      out += ' ';
      out += i == 2 || i == written || i < firstName || !mnemonic ? tokens[i] : nameOf(tokens[i]);
    }
  }
  return out;
}

std::vector<std::string> ConvertKcpsm(const std::vector<std::string>& lines) {
  const KcpsmNames names = KcpsmNames::Collect(lines);
  std::vector<std::string> result;
  result.reserve(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) result.push_back(ConvertKcpsmLine(lines[i], &names, i));
  return result;
}

std::vector<std::string> ImportKcpsm(const std::vector<std::string>& lines, TPicoBlazeVariant variant,
                                     const ColumnStops& columns) {
  if (variant == TPicoBlazeVariant::pbt6) return Format(ConvertKcpsm6(lines, std::time(nullptr)), variant, columns);
  return Format(ConvertKcpsm(lines), variant, columns);
}

std::vector<KcpsmRename> KcpsmRenames(const std::vector<std::string>& lines, TPicoBlazeVariant variant) {
  if (variant == TPicoBlazeVariant::pbt6) return KcpsmNames::CollectKcpsm6(lines).renames();
  return KcpsmNames::Collect(lines).renames();
}

long FirstKcpsm6Line(const std::vector<std::string>& lines) {
  static const std::unordered_set<std::string> kWords = {
      "LOAD&RETURN", "OUTPUTK", "REGBANK", "HWBUILD", "STAR",    "TESTCY",       "COMPARECY",
      "JUMP@",       "CALL@",   "STRING",  "TABLE",   "INCLUDE", "DEFAULT_JUMP"};
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view text = lines[i];
    text = text.substr(0, text.find(';'));
    size_t a = 0;
    while (a < text.size() && static_cast<unsigned char>(text[a]) <= ' ') ++a;
    text.remove_prefix(a);
    if (text.starts_with('.') && text.find(':') != std::string_view::npos) return static_cast<long>(i);
    if (const size_t colon = text.find(':'); colon != std::string_view::npos && text.substr(0, colon).find_first_of(" \t(") == std::string_view::npos)
      text.remove_prefix(colon + 1);
    a = 0;
    while (a < text.size() && static_cast<unsigned char>(text[a]) <= ' ') ++a;
    text.remove_prefix(a);
    size_t end = 0;
    while (end < text.size() && static_cast<unsigned char>(text[end]) > ' ' && text[end] != '(') ++end;
    std::string word(text.substr(0, end));
    for (char& c : word)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (kWords.count(word)) return static_cast<long>(i);
  }
  return -1;
}

}  // namespace tarvik
