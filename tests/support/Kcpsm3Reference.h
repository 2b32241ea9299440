// The words KCPSM3 gives a source, worked out by a small, separate reading of
// the KCPSM3 syntax (labels, CONSTANT, NAMEREG, ADDRESS and the instruction
// encodings of the Spartan-3 core), written without the import's code, so
// that a fault of the import cannot hide in the expectation; and the KCPSM3
// programs of the corpus it is held to.
#pragma once

#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace tarvik::testing {

inline std::string kcpsm3Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// KCPSM3 semantics of one source: address -> word and address -> 0-based line.
struct Kcpsm3Reference {
  std::map<int, uint32_t> words;
  std::map<int, int> lines;
  std::vector<std::string> problems;
};

inline Kcpsm3Reference kcpsm3Reference(const std::vector<std::string>& source) {
  static const std::regex labelRe(R"(^\s*([A-Za-z0-9_]+)\s*:(.*)$)");
  static const std::regex separatorRe(R"([\s,]+)");
  static const std::regex hexRe(R"(^[0-9A-Fa-f]+$)");
  static const std::regex registerRe(R"(^[sS][0-9A-Fa-f]$)");
  static const std::map<std::string, uint32_t> kAlu = {
      {"LOAD", 0x00000},  {"AND", 0x0A000},  {"OR", 0x0C000},    {"XOR", 0x0E000},     {"TEST", 0x12000},
      {"ADD", 0x18000},   {"ADDCY", 0x1A000}, {"SUB", 0x1C000},  {"SUBCY", 0x1E000},   {"COMPARE", 0x14000},
      {"INPUT", 0x04000}, {"OUTPUT", 0x2C000}, {"FETCH", 0x06000}, {"STORE", 0x2E000}};
  static const std::map<std::string, uint32_t> kShift = {{"SR0", 0x0E}, {"SR1", 0x0F}, {"SRX", 0x0A},
                                                         {"SRA", 0x08}, {"RR", 0x0C},  {"SL0", 0x06},
                                                         {"SL1", 0x07}, {"SLX", 0x04}, {"SLA", 0x00},
                                                         {"RL", 0x02}};
  static const std::map<std::string, uint32_t> kCondition = {
      {"Z", 0x1000}, {"NZ", 0x1400}, {"C", 0x1800}, {"NC", 0x1C00}};

  struct Statement {
    int line;
    std::string label;
    std::vector<std::string> tokens;
  };
  std::vector<Statement> statements;
  for (size_t i = 0; i < source.size(); ++i) {
    std::string text = source[i].substr(0, source[i].find(';'));
    Statement s{static_cast<int>(i), {}, {}};
    std::smatch m;
    if (std::regex_match(text, m, labelRe)) {
      s.label = m[1];
      text = m[2];
    }
    for (std::sregex_token_iterator t(text.begin(), text.end(), separatorRe, -1), end; t != end; ++t)
      if (t->length() > 0) s.tokens.push_back(*t);
    statements.push_back(std::move(s));
  }

  Kcpsm3Reference ref;
  auto hex = [&](const std::string& token, int line) {
    if (!std::regex_match(token, hexRe)) {
      ref.problems.push_back("line " + std::to_string(line + 1) + ": not hex: " + token);
      return 0;
    }
    return static_cast<int>(std::stoul(token, nullptr, 16));
  };

  // Pass 1: label addresses and constants.
  std::map<std::string, int> labels, constants;
  int pc = 0;
  for (const Statement& s : statements) {
    if (!s.label.empty()) labels[s.label] = pc;
    if (s.tokens.empty()) continue;
    const std::string op = kcpsm3Upper(s.tokens[0]);
    if (op == "ADDRESS")
      pc = hex(s.tokens.at(1), s.line);
    else if (op == "CONSTANT")
      constants[s.tokens.at(1)] = hex(s.tokens.at(2), s.line);
    else if (op != "NAMEREG")
      ++pc;
  }

  // Pass 2: words, with NAMEREG aliases in force from their line on.
  std::map<std::string, int> aliases;
  auto reg = [&](std::string token) {
    if (token.size() > 2 && token.front() == '(' && token.back() == ')') token = token.substr(1, token.size() - 2);
    if (auto a = aliases.find(token); a != aliases.end()) return a->second;
    if (std::regex_match(token, registerRe)) return std::stoi(token.substr(1), nullptr, 16);
    return -1;
  };
  auto value = [&](const std::string& token, int line) {
    auto c = constants.find(token);
    return c != constants.end() ? c->second : hex(token, line);
  };
  auto address = [&](const std::string& token, int line) {
    auto l = labels.find(token);
    return l != labels.end() ? l->second : hex(token, line);
  };
  pc = 0;
  for (const Statement& s : statements) {
    if (s.tokens.empty()) continue;
    const std::vector<std::string>& t = s.tokens;
    const std::string op = kcpsm3Upper(t[0]);
    if (op == "ADDRESS") {
      pc = hex(t.at(1), s.line);
      continue;
    }
    if (op == "CONSTANT") continue;
    if (op == "NAMEREG") {
      aliases[t.at(2)] = reg(t.at(1));
      continue;
    }
    uint32_t word = 0;
    if (auto alu = kAlu.find(op); alu != kAlu.end()) {
      const int x = reg(t.at(1)), y = reg(t.at(2));
      word = alu->second | static_cast<uint32_t>(x) << 8 |
             (y >= 0 ? 0x1000 | static_cast<uint32_t>(y) << 4 : static_cast<uint32_t>(value(t[2], s.line)) & 0xFF);
    } else if (auto shift = kShift.find(op); shift != kShift.end()) {
      word = 0x20000 | static_cast<uint32_t>(reg(t.at(1))) << 8 | shift->second;
    } else if (op == "JUMP" || op == "CALL") {
      const uint32_t base = op == "JUMP" ? 0x34000 : 0x30000;
      word = t.size() >= 3 ? base | kCondition.at(kcpsm3Upper(t[1])) | static_cast<uint32_t>(address(t[2], s.line))
                           : base | static_cast<uint32_t>(address(t.at(1), s.line));
    } else if (op == "RETURN") {
      word = 0x2A000 | (t.size() >= 2 ? kCondition.at(kcpsm3Upper(t[1])) : 0);
    } else if (op == "RETURNI") {
      word = 0x38000 | (kcpsm3Upper(t.at(1)) == "ENABLE" ? 1 : 0);
    } else if (op == "ENABLE" || op == "DISABLE") {
      word = op == "ENABLE" ? 0x3C001 : 0x3C000;
    } else {
      ref.problems.push_back("line " + std::to_string(s.line + 1) + ": unknown " + t[0]);
      continue;
    }
    ref.words[pc] = word;
    ref.lines[pc] = s.line;
    ++pc;
  }
  return ref;
}

inline constexpr const char* kKcpsm3Programs[] = {
    "amirmansurian_mul_test.psm",   "ayyoubbenmansour_sse.psm",
    "devchrisl_menu.psm",           "divyasharma95_proj7.psm",
    "embeddedpaul166_uart_kcpsm3.psm", "javiermateos_rom_prog.psm",
    "jviki_counter.psm",            "jviki_picoprog.psm",
    "kedziorno_kcpsm3_vga_program.psm", "nullobject_control.psm",
    "roax47_rom.psm",               "simonlogic_sdcc_simple.psm",
    "simonlogic_sdcc_test10.psm",   "sotiris1982_program_rom_file.psm",
    "xilinx_int_test.psm",          "xilinx_progctrl.psm",
    "xilinx_pwm_ctrl.psm",          "xilinx_sha1prog.psm",
    "xilinx_uclock.psm",            "xtrinch_firmware.psm",
    "xtrinch_snake.psm",
};

}  // namespace tarvik::testing
