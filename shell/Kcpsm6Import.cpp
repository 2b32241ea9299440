// The KCPSM6 side of the import: its line syntax (quoted texts, operands in
// parentheses and brackets), number forms, STRING and TABLE data, local
// labels, and the mnemonics and directives that map onto Picoblaze 6.
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assembler/Scanner.h"
#include "assembler/SymbolTable.h"
#include "shell/KcpsmImport.h"
#include "shell/KcpsmText.h"

namespace tarvik {
namespace {

using kcpsm::numberText;
using kcpsm::readDigits;
using kcpsm::trim;

constexpr bool isBlank(unsigned char c) { return c <= 32; }

bool isLabelChar(unsigned char c) { return isIdentChar(c) || c == '.' || c == '&'; }

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() > suffix.size() && equalsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// One KCPSM6 line taken apart: [label:] [word operands, ...] [; comment].
struct Statement {
  bool hasLabel = false;
  std::string label;  // without its colon
  std::string word;   // upper case
  std::vector<std::string> operands;
  std::string comment;  // from ";" on; empty when there is none
  std::string body;     // what follows the label, comment included
};

// Commas separate operands, except inside a quoted text, parentheses
// ("(s4, s3)") and brackets (a TABLE's list).
std::vector<std::string> splitOperands(std::string_view text) {
  std::vector<std::string> operands;
  if (trim(text).empty()) return operands;
  int depth = 0;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || (text[i] == ',' && depth == 0 && !quoted)) {
      operands.emplace_back(trim(text.substr(start, i - start)));
      start = i + 1;
      continue;
    }
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    else if (!quoted && (c == '(' || c == '[')) ++depth;
    else if (!quoted && (c == ')' || c == ']') && depth > 0) --depth;
  }
  return operands;
}

Statement parse(std::string_view line) {
  Statement s;
  std::string_view rest = trim(line);
  size_t k = 0;
  while (k < rest.size() && isLabelChar(static_cast<unsigned char>(rest[k]))) ++k;
  if (k > 0 && k < rest.size() && rest[k] == ':') {
    s.hasLabel = true;
    s.label = std::string(rest.substr(0, k));
    rest = trim(rest.substr(k + 1));
  }
  s.body = std::string(rest);
  size_t commentAt = 0;
  bool quoted = false;
  while (commentAt < rest.size() && (quoted || rest[commentAt] != ';')) {
    if (rest[commentAt] == '"') quoted = !quoted;
    ++commentAt;
  }
  if (commentAt < rest.size()) s.comment = std::string(rest.substr(commentAt));
  const std::string_view statement = trim(rest.substr(0, commentAt));
  size_t w = 0;
  while (w < statement.size() && !isBlank(static_cast<unsigned char>(statement[w])) && statement[w] != '(') ++w;
  s.word = upperCase(statement.substr(0, w));
  s.operands = splitOperands(statement.substr(w));
  return s;
}

// What a KCPSM6 instruction becomes and how its operands read.
enum Shape : uint8_t {
  shRegisterValue,  // sX, sY | sX, kk
  shRegisterPort,   // sX, (sY) | sX, sY | sX, pp
  shRegister,       // sX
  shFlow,           // [cc,] aaa
  shReturn,         // [cc]
  shReturnI,        // ENABLE | DISABLE
  shInterrupt,      // INTERRUPT
  shBank,           // A | B
  shLoadReturn,     // sX, kk | sX, name$
  shOutputK,        // kk, p | name$, p
  shPair,           // (sX, sY)
  shInst,           // hhhhh
};

struct Mnemonic {
  std::string_view kcpsm, ours;
  Shape shape;
};

constexpr std::array<Mnemonic, 40> kMnemonics = {{
    {"LOAD", "LOAD", shRegisterValue},     {"AND", "AND", shRegisterValue},
    {"OR", "OR", shRegisterValue},         {"XOR", "XOR", shRegisterValue},
    {"TEST", "TEST", shRegisterValue},     {"TESTCY", "TESTC", shRegisterValue},
    {"ADD", "ADD", shRegisterValue},       {"ADDCY", "ADDC", shRegisterValue},
    {"SUB", "SUB", shRegisterValue},       {"SUBCY", "SUBC", shRegisterValue},
    {"COMPARE", "COMP", shRegisterValue},  {"COMPARECY", "COMPC", shRegisterValue},
    {"STAR", "STAR", shRegisterValue},     {"INPUT", "IN", shRegisterPort},
    {"OUTPUT", "OUT", shRegisterPort},     {"FETCH", "FETCH", shRegisterPort},
    {"STORE", "STORE", shRegisterPort},    {"SR0", "SR0", shRegister},
    {"SR1", "SR1", shRegister},            {"SRX", "SRX", shRegister},
    {"SRA", "SRA", shRegister},            {"RR", "RR", shRegister},
    {"SL0", "SL0", shRegister},            {"SL1", "SL1", shRegister},
    {"SLX", "SLX", shRegister},            {"SLA", "SLA", shRegister},
    {"RL", "RL", shRegister},              {"HWBUILD", "HWBUILD", shRegister},
    {"JUMP", "JUMP", shFlow},              {"CALL", "CALL", shFlow},
    {"JUMP@", "JUMPR", shPair},            {"CALL@", "CALLR", shPair},
    {"RETURN", "RET", shReturn},           {"RETURNI", "RETI", shReturnI},
    {"ENABLE", "EINT", shInterrupt},       {"DISABLE", "DINT", shInterrupt},
    {"REGBANK", "REGBANK", shBank},        {"LOAD&RETURN", "LDRET", shLoadReturn},
    {"OUTPUTK", "OUTK", shOutputK},        {"INST", "INST", shInst},
}};

const Mnemonic* mnemonicOf(std::string_view upperWord) {
  for (const Mnemonic& m : kMnemonics)
    if (m.kcpsm == upperWord) return &m;
  return nullptr;
}

// The constants every KCPSM6 source knows.
struct Predefined {
  std::string_view name;
  int value;
};
constexpr std::array<Predefined, 11> kPredefined = {{{"NUL", 0x00},
                                                     {"BEL", 0x07},
                                                     {"BS", 0x08},
                                                     {"HT", 0x09},
                                                     {"LF", 0x0A},
                                                     {"VT", 0x0B},
                                                     {"CR", 0x0D},
                                                     {"ESC", 0x1B},
                                                     {"DEL", 0x7F},
                                                     {"DCS", 0x90},
                                                     {"ST", 0x9C}}};

// A CONSTANT name that KCPSM6 refuses: one to three hex digits.
bool isRefusedConstantName(std::string_view name) {
  return !name.empty() && name.size() <= 3 && ReadKcpsmHex(name) >= 0;
}

// A character as our character literal where that reads back the same
// (printable ASCII but the quote), else as its number.
std::string charText(unsigned char c) {
  if (c >= 32 && c <= 126 && c != '\'') return std::string{'\'', static_cast<char>(c), '\''};
  return numberText(c);
}

// The labels in force line by line: a local label (".loop") belongs to the
// latest label before it that is not local.
struct Source {
  std::vector<Statement> statements;
  std::vector<std::string> scopes;  // per line, the global label in force

  explicit Source(const std::vector<std::string>& lines) {
    statements.reserve(lines.size());
    scopes.reserve(lines.size());
    std::string scope;
    for (const std::string& line : lines) {
      statements.push_back(parse(line));
      const Statement& s = statements.back();
      if (s.hasLabel && s.label[0] != '.') scope = s.label;
      scopes.push_back(scope);
    }
  }

  std::string canonical(std::string_view name, size_t line) const {
    if (!name.empty() && name[0] == '.') return scopes[line] + std::string(name);
    return std::string(name);
  }

  std::vector<KcpsmNames::Definition> definitions() const {
    std::vector<KcpsmNames::Definition> out;
    for (size_t i = 0; i < statements.size(); ++i) {
      const Statement& s = statements[i];
      if (s.hasLabel) out.push_back({i, canonical(s.label, i), false, {}, s.label});
      if (s.operands.size() < 2 || s.operands[1].empty()) continue;
      if (s.word == "CONSTANT" && !isRefusedConstantName(s.operands[0]))
        out.push_back({i, s.operands[0], false, {}, s.operands[0]});
      else if (s.word == "NAMEREG")
        out.push_back({i, s.operands[1], true, s.operands[0], s.operands[1]});
    }
    return out;
  }
};

// The bytes of a TABLE's "[v, v, ...]" with its optional 'd or 'b; false
// when an element is no number of 0 to 255.
bool readTable(std::string_view operand, std::vector<int>& bytes) {
  if (operand.empty() || operand[0] != '[') return false;
  const size_t close = operand.find(']');
  if (close == std::string_view::npos) return false;
  const std::string_view suffix = trim(operand.substr(close + 1));
  int base = 16;
  if (equalsNoCase(suffix, "'d")) base = 10;
  else if (equalsNoCase(suffix, "'b")) base = 2;
  else if (!suffix.empty()) return false;
  const std::string_view list = trim(operand.substr(1, close - 1));
  if (list.empty()) return true;
  for (const std::string& element : splitOperands(list)) {
    const long long value = readDigits(element, base);
    if (value < 0 || value > 0xFF) return false;
    bytes.push_back(static_cast<int>(value));
  }
  return true;
}

class Converter {
 public:
  Converter(const std::vector<std::string>& lines, std::time_t now)
      : Source_(lines), Names_(KcpsmNames::Build(Source_.definitions(), KcpsmReservedNames(TPicoBlazeVariant::pbt6), true)) {
    std::tm local{};
    localtime_r(&now, &local);
    Time_ = {{"timestamp_hours", local.tm_hour},       {"timestamp_minutes", local.tm_min},
             {"timestamp_seconds", local.tm_sec},      {"datestamp_year", local.tm_year + 1900 - 2000},
             {"datestamp_month", local.tm_mon + 1},    {"datestamp_day", local.tm_mday}};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    addText("timestamp$", buffer);
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::snprintf(buffer, sizeof buffer, "%02d %s %04d", local.tm_mday, kMonths[local.tm_mon % 12],
                  local.tm_year + 1900);
    addText("datestamp$", buffer);
    collectData();
  }

  std::vector<std::string> run() {
    std::vector<std::string> out;
    out.reserve(Source_.statements.size());
    for (Line_ = 0; Line_ < Source_.statements.size(); ++Line_) convert(Source_.statements[Line_], out);
    return out;
  }

 private:
  struct Data {
    std::vector<int> bytes;
    bool text = false;  // a STRING (written as characters) rather than a TABLE
  };

  void addText(const std::string& name, std::string_view text) {
    Data data{{}, true};
    for (char c : text) data.bytes.push_back(static_cast<unsigned char>(c));
    Data_[name] = std::move(data);
  }

  // The data a STRING or TABLE line defines; false for a line that is
  // neither or that KCPSM6 would refuse.
  static bool readData(const Statement& s, Data& data) {
    if (s.operands.size() != 2) return false;
    const std::string& name = s.operands[0];
    const std::string& value = s.operands[1];
    if (s.word == "STRING" && name.size() > 1 && name.back() == '$' && value.size() >= 2 && value.front() == '"' &&
        value.back() == '"') {
      data = Data{{}, true};
      for (char c : std::string_view(value).substr(1, value.size() - 2))
        data.bytes.push_back(static_cast<unsigned char>(c));
      return true;
    }
    data = Data{{}, false};
    return s.word == "TABLE" && name.size() > 1 && name.back() == '#' && readTable(value, data.bytes);
  }

  // STRING and TABLE may be used before their line: all are read first.
  // A name defined twice keeps its first definition.
  void collectData() {
    std::unordered_map<std::string, bool> defined;
    for (const Statement& s : Source_.statements) {
      Data data;
      if (!readData(s, data) || defined.count(s.operands[0])) continue;
      defined[s.operands[0]] = true;
      Data_[s.operands[0]] = std::move(data);
    }
  }

  std::string nameOf(std::string_view token) const {
    return std::string(Names_.resolve(Source_.canonical(token, Line_), Line_));
  }
  bool defines(std::string_view token) const { return Names_.defines(Source_.canonical(token, Line_)); }

  // A value operand (constant, port, address, raw word) in our syntax.
  std::string value(std::string_view op, long long* known = nullptr) const {
    op = trim(op);
    long long number = -1;
    std::string text;
    if (op.size() == 3 && op.front() == '"' && op.back() == '"') {
      number = static_cast<unsigned char>(op[1]);
      text = charText(static_cast<unsigned char>(op[1]));
    } else if (op.size() > 1 && op[0] == '~') {
      // Any run of "~" at once: a line of them must not recurse that deep.
      size_t nots = 0;
      while (nots < op.size() && op[nots] == '~') ++nots;
      long long inner = -1;
      const std::string innerText = value(op.substr(nots), &inner);
      if (inner >= 0) {
        number = (nots % 2 ? ~inner : inner) & 0xFF;
        text = numberText(number);
      } else if (nots % 2 == 0) {
        text = innerText;
      } else {
        bool plain = !innerText.empty();
        for (char c : innerText) plain = plain && isIdentChar(static_cast<unsigned char>(c));
        text = "255-" + (plain ? innerText : "(" + innerText + ")");
      }
    } else if (endsWithNoCase(op, "'upper")) {
      text = nameOf(op.substr(0, op.size() - 6)) + "/256";
    } else if (endsWithNoCase(op, "'lower")) {
      text = nameOf(op.substr(0, op.size() - 6)) + "&255";
    } else if (endsWithNoCase(op, "'d") && readDigits(op.substr(0, op.size() - 2), 10) >= 0) {
      number = readDigits(op.substr(0, op.size() - 2), 10);
    } else if (endsWithNoCase(op, "'b") && readDigits(op.substr(0, op.size() - 2), 2) >= 0) {
      number = readDigits(op.substr(0, op.size() - 2), 2);
    } else if (op.size() > 2 && op[0] == '0' && (op[1] | 0x20) == 'x' && ReadKcpsmHex(op.substr(2)) >= 0) {
      number = ReadKcpsmHex(op.substr(2));
    } else if (defines(op)) {
      text = nameOf(op);
    } else if (ReadKcpsmHex(op) >= 0) {
      number = ReadKcpsmHex(op);
    } else {
      for (const Predefined& p : kPredefined)
        if (p.name == op) number = p.value;
      for (const auto& [name, v] : Time_)
        if (name == op) number = v;
      if (number < 0) text = nameOf(op);
    }
    if (known) *known = number;
    return text.empty() && number >= 0 ? numberText(number) : text;
  }

  // A register operand; "(sY)" of the port forms loses its parentheses.
  std::string registerOf(std::string_view op) const {
    op = trim(op);
    if (op.size() > 2 && op.front() == '(' && op.back() == ')') op = trim(op.substr(1, op.size() - 2));
    return nameOf(op);
  }

  static std::string upperWord(std::string_view op) { return upperCase(trim(op)); }

  void convert(const Statement& s, std::vector<std::string>& out) {
    const std::string prefix = s.hasLabel ? nameOf(s.label) + ":" : std::string();
    const std::string comment = s.comment.empty() ? std::string() : " " + s.comment;
    auto emit = [&](std::string_view statement) {
      std::string line = prefix;
      if (!statement.empty()) {
        if (!line.empty()) line += ' ';
        line += statement;
      }
      if (!comment.empty()) line += line.empty() ? s.comment : comment;
      out.push_back(std::move(line));
    };
    // Kept as written, for the assembler to report.
    auto keep = [&]() { out.push_back(prefix.empty() ? s.body : prefix + " " + s.body); };
    auto asComment = [&]() { out.push_back(prefix.empty() ? ";" + s.body : prefix + " ;" + s.body); };
    const std::vector<std::string>& ops = s.operands;

    if (s.word.empty()) {
      emit({});
      return;
    }
    if (s.word == "CONSTANT") {
      if (ops.size() != 2 || ops[1].empty() || isRefusedConstantName(ops[0])) return keep();
      return emit(nameOf(ops[0]) + " EQU " + value(ops[1]));
    }
    if (s.word == "NAMEREG") {
      if (ops.size() != 2 || ops[1].empty()) return keep();
      if (Names_.dropped(Line_)) return asComment();
      return emit(nameOf(ops[1]) + " EQU " + nameOf(ops[0]));
    }
    if (s.word == "ADDRESS") {
      if (ops.size() != 1) return keep();
      return emit("ORG " + value(ops[0]));
    }
    if (s.word == "DEFAULT_JUMP") {
      if (ops.size() != 1) return keep();
      return emit("DEFJUMP " + value(ops[0]));
    }
    if (s.word == "INCLUDE") {
      if (ops.size() != 1) return keep();
      std::string file = ops[0];
      for (char& c : file)
        if (c == '\\') c = '/';
      return emit("INCL " + file);
    }
    if (s.word == "STRING" || s.word == "TABLE") {
      // Its bytes went where it is used; a line that defines nothing stays for the assembler.
      Data data;
      return readData(s, data) ? asComment() : keep();
    }

    const Mnemonic* m = mnemonicOf(s.word);
    if (!m) return keep();
    std::string text(m->ours);
    auto add = [&](const std::string& operand, bool first) {
      text += first ? " " : ", ";
      text += operand;
    };
    switch (m->shape) {
      case shRegisterValue:
      case shRegisterPort:
        for (size_t k = 0; k < ops.size(); ++k)
          add(k == 0 ? nameOf(ops[0])
              : k == 1 && m->shape == shRegisterPort && !ops[1].empty() && ops[1][0] == '(' ? registerOf(ops[1])
                                                                                             : value(ops[k]),
              k == 0);
        break;
      case shRegister:
        for (size_t k = 0; k < ops.size(); ++k) add(k == 0 ? nameOf(ops[k]) : value(ops[k]), k == 0);
        break;
      case shFlow:
        for (size_t k = 0; k < ops.size(); ++k)
          add(k == 0 && ops.size() == 2 ? upperWord(ops[0]) : value(ops[k]), k == 0);
        break;
      case shReturn:
      case shReturnI:
      case shBank:
        for (size_t k = 0; k < ops.size(); ++k) add(upperWord(ops[k]), k == 0);
        break;
      case shInterrupt:
        if (ops.size() != 1 || upperWord(ops[0]) != "INTERRUPT") return keep();
        break;
      case shPair: {
        std::string_view pair = ops.size() == 1 ? trim(ops[0]) : std::string_view();
        if (pair.size() < 2 || pair.front() != '(' || pair.back() != ')') return keep();
        const std::vector<std::string> registers = splitOperands(pair.substr(1, pair.size() - 2));
        for (size_t k = 0; k < registers.size(); ++k) add(nameOf(registers[k]), k == 0);
        break;
      }
      case shInst:
        for (size_t k = 0; k < ops.size(); ++k) add(value(ops[k]), k == 0);
        break;
      case shLoadReturn:
      case shOutputK: {
        const size_t dataAt = m->shape == shLoadReturn ? 1 : 0;
        if (ops.size() == 2) {
          auto data = Data_.find(ops[dataAt]);
          if (data != Data_.end()) return expand(*m, ops, dataAt, data->second, emit, out);
        }
        for (size_t k = 0; k < ops.size(); ++k)
          add(k == 0 && m->shape == shLoadReturn ? nameOf(ops[0]) : value(ops[k]), k == 0);
        break;
      }
    }
    emit(text);
  }

  // One LDRET or OUTK per byte; the label and the comment go with the first.
  template <typename Emit>
  void expand(const Mnemonic& m, const std::vector<std::string>& ops, size_t dataAt, const Data& data, Emit& emit,
              std::vector<std::string>& out) {
    if (data.bytes.empty()) return emit({});
    const std::string other = dataAt == 1 ? nameOf(ops[0]) : value(ops[1]);
    for (size_t i = 0; i < data.bytes.size(); ++i) {
      const std::string byte = data.text ? charText(static_cast<unsigned char>(data.bytes[i])) : numberText(data.bytes[i]);
      const std::string text = std::string(m.ours) + " " + (dataAt == 1 ? other + ", " + byte : byte + ", " + other);
      if (i == 0)
        emit(text);
      else
        out.push_back(text);
    }
  }

  Source Source_;
  KcpsmNames Names_;
  std::vector<std::pair<std::string_view, int>> Time_;
  std::unordered_map<std::string, Data> Data_;
  size_t Line_ = 0;
};

}  // namespace

KcpsmNames KcpsmNames::CollectKcpsm6(const std::vector<std::string>& lines) {
  const Source source(lines);
  return Build(source.definitions(), KcpsmReservedNames(TPicoBlazeVariant::pbt6), true);
}

std::vector<std::string> ConvertKcpsm6(const std::vector<std::string>& lines, std::time_t now) {
  return Converter(lines, now).run();
}

}  // namespace tarvik
