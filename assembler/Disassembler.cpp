// Image readers and the word-by-word disassembly.
#include "assembler/Disassembler.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

#include "assembler/Encoding.h"
#include "assembler/HexText.h"
#include "processor/Errors.h"
#include "processor/InstructionSet.h"
#include "processor/VariantNote.h"

namespace tarvik {
namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool parseHex(std::string_view text, uint32_t& value) {
  if (text.empty() || text.size() > 8) return false;
  value = 0;
  for (char c : text) {
    const int d = hexDigitValue(c);
    if (d < 0) return false;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  return true;
}

std::string lineError(size_t index, const std::string& what) { return "line " + std::to_string(index + 1) + ": " + what; }

std::string lowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Splits a line at spaces, tabs and commas.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (std::isspace(static_cast<unsigned char>(line[i])) || line[i] == ',')) ++i;
    size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != ',') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// The part of a line before a "//" comment (MEM, WORDS) or a ';' (COE).
std::string_view before(std::string_view line, std::string_view marker) {
  const size_t at = line.find(marker);
  return at == std::string_view::npos ? line : line.substr(0, at);
}

class WordSink {
 public:
  explicit WordSink(std::vector<uint32_t>& words, uint32_t mask, int romSize)
      : words_(words), mask_(mask), romSize_(romSize) {}
  bool put(size_t address, uint32_t word, size_t line, std::string& error) {
    if ((word & ~mask_) != 0) {
      error = lineError(line, "the word " + hexText(word, 1) + " is wider than the processor's words");
      return false;
    }
    if (address >= static_cast<size_t>(romSize_)) {
      if (word == 0) return true;  // the zero fill of a larger memory
      error = lineError(line, "the word at address " + hexText(static_cast<uint32_t>(address), 3) +
                                  " lies beyond the program memory");
      return false;
    }
    if (words_.size() <= address) words_.resize(address + 1, 0);
    words_[address] = word;
    return true;
  }

 private:
  std::vector<uint32_t>& words_;
  uint32_t mask_;
  int romSize_;
};

bool readWords(const std::vector<std::string>& lines, WordSink& sink, std::string& error) {
  size_t address = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    for (std::string_view token : fields(before(lines[i], "//"))) {
      uint32_t word = 0;
      if (!parseHex(token, word)) {
        error = lineError(i, "'" + std::string(token) + "' is no hexadecimal word");
        return false;
      }
      if (!sink.put(address++, word, i, error)) return false;
    }
  }
  return true;
}

bool readMem(const std::vector<std::string>& lines, TPicoBlazeVariant variant, WordSink& sink, std::string& error) {
  const uint32_t bytesPerWord = variantInfo(variant).wordBits > 16 ? 4 : 2;
  size_t address = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    for (std::string_view token : fields(before(lines[i], "//"))) {
      uint32_t value = 0;
      if (token.front() == '@') {
        if (!parseHex(token.substr(1), value) || value % bytesPerWord != 0) {
          error = lineError(i, "'" + std::string(token) + "' is no word address");
          return false;
        }
        address = value / bytesPerWord;
        continue;
      }
      if (!parseHex(token, value)) {
        error = lineError(i, "'" + std::string(token) + "' is no hexadecimal word");
        return false;
      }
      if (!sink.put(address++, value, i, error)) return false;
    }
  }
  return true;
}

// Records ":LLAAAATT" + data + checksum (or ';' in place of ':'); the data
// of a record are words, low byte first.
bool readHex(const std::vector<std::string>& lines, WordSink& sink, std::string& error) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = trimmed(lines[i]);
    if (line.empty()) continue;
    auto byteAt = [&](size_t at, uint32_t& value) { return at + 2 <= line.size() && parseHex(line.substr(at, 2), value); };
    uint32_t count = 0, high = 0, low = 0, type = 0;
    if ((line[0] != ':' && line[0] != ';') || !byteAt(1, count) || !byteAt(3, high) || !byteAt(5, low) ||
        !byteAt(7, type) || line.size() != 11 + 2 * count || count % 2 != 0) {
      error = lineError(i, "no HEX record");
      return false;
    }
    if (type == 1) break;
    if (type != 0) continue;
    const size_t first = (high * 256 + low) / 2;
    for (uint32_t k = 0; k < count / 2; ++k) {
      uint32_t lo = 0, hi = 0;
      if (!byteAt(9 + 4 * k, lo) || !byteAt(11 + 4 * k, hi)) {
        error = lineError(i, "no HEX record");
        return false;
      }
      if (!sink.put(first + k, hi * 256 + lo, i, error)) return false;
    }
  }
  return true;
}

bool readCoe(const std::vector<std::string>& lines, WordSink& sink, std::string& error) {
  bool inVector = false, byteWide = false, haveLow = false;
  uint32_t low = 0;
  size_t address = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = trimmed(lines[i]);
    if (!inVector) {
      const std::string lower = lowerCase(line);
      if (lower.starts_with("global_init_value")) {
        const size_t eq = lower.find('=');
        const std::string_view value = trimmed(before(line.substr(eq == std::string::npos ? 0 : eq + 1), ";"));
        byteWide = value.size() == 2;
      } else if (lower.starts_with("memory_initialization_radix")) {
        if (lower.find("16") == std::string::npos) {
          error = lineError(i, "only radix 16 is read");
          return false;
        }
      }
      const size_t at = lower.find("memory_initialization_vector");
      if (at == std::string::npos) continue;
      inVector = true;
      const size_t eq = line.find('=', at);
      line = eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
    }
    const bool last = line.find(';') != std::string_view::npos;
    for (std::string_view token : fields(before(line, ";"))) {
      uint32_t value = 0;
      if (!parseHex(token, value)) {
        error = lineError(i, "'" + std::string(token) + "' is no hexadecimal word");
        return false;
      }
      if (byteWide) {
        if (!haveLow) {
          low = value;
          haveLow = true;
          continue;
        }
        value = value * 256 + low;
        haveLow = false;
      }
      if (!sink.put(address++, value, i, error)) return false;
    }
    if (last) break;
  }
  if (!inVector) {
    error = "no memory_initialization_vector";
    return false;
  }
  return true;
}

// The 64-digit strings of a VHDL or Verilog ROM in their sections: the
// block-RAM strings (sixteen words each, highest address leftmost), the
// parity strings (bits 17..16 of 128 words) and the nibble slices, which
// repeat the program and are not read.
bool readRom(const std::vector<std::string>& lines, WordSink& sink, TPicoBlazeVariant variant, std::string& error) {
  enum Section { init, parity, slices };
  Section section = init;
  std::vector<std::string> initStrings, parityStrings;
  for (const std::string& text : lines) {
    const std::string lower = lowerCase(before(text, "--"));
    if (lower.find("fill_parity") != std::string::npos || lower.find("initp") != std::string::npos)
      section = parity;
    else if (lower.find("slice") != std::string::npos)
      section = slices;
    else if (lower.find("fill(") != std::string::npos || lower.find("constant init ") != std::string::npos)
      section = init;
    for (size_t at = 0; at + 64 <= lower.size(); ++at) {
      size_t start = std::string::npos;
      if (lower.compare(at, 2, "x\"") == 0) start = at + 2;
      else if (lower.compare(at, 5, "256'h") == 0) start = at + 5;
      if (start == std::string::npos || start + 64 > lower.size()) continue;
      const std::string digits = text.substr(start, 64);
      if (!std::all_of(digits.begin(), digits.end(), [](char c) { return hexDigitValue(c) >= 0; })) continue;
      if (start + 64 < lower.size() && hexDigitValue(lower[start + 64]) >= 0) continue;
      if (section == init) initStrings.push_back(digits);
      else if (section == parity) parityStrings.push_back(digits);
      at = start + 63;
    }
  }
  if (initStrings.empty()) {
    error = "no initialisation strings";
    return false;
  }
  std::vector<uint32_t> words(initStrings.size() * 16, 0);
  for (size_t n = 0; n < initStrings.size(); ++n)
    for (size_t w = 0; w < 16; ++w) {
      uint32_t value = 0;
      parseHex(std::string_view(initStrings[n]).substr((15 - w) * 4, 4), value);
      words[16 * n + w] = value;
    }
  if (variantInfo(variant).wordBits > 16) {
    for (size_t i = 0; i < parityStrings.size(); ++i)
      for (size_t j = 0; j < 64; ++j) {
        const auto digit = static_cast<uint32_t>(hexDigitValue(parityStrings[i][63 - j]));
        const size_t even = 128 * i + 2 * j;
        if (even < words.size()) words[even] |= (digit & 3) << 16;
        if (even + 1 < words.size()) words[even + 1] |= (digit >> 2) << 16;
      }
  }
  for (size_t a = 0; a < words.size(); ++a)
    if (!sink.put(a, words[a], 0, error)) return false;
  return true;
}

bool hasRomString(const std::string& line) {
  const std::string lower = lowerCase(line);
  for (const char* marker : {"x\"", "256'h"}) {
    const size_t at = lower.find(marker);
    if (at == std::string::npos) continue;
    const size_t start = at + std::string_view(marker).size();
    if (start + 64 <= lower.size() &&
        std::all_of(lower.begin() + static_cast<std::ptrdiff_t>(start),
                    lower.begin() + static_cast<std::ptrdiff_t>(start + 64), [](char c) { return hexDigitValue(c) >= 0; }))
      return true;
  }
  return false;
}

std::string registerName(TPicoBlazeVariant variant, int number) {
  return "s" + hexText(static_cast<uint32_t>(number), variantInfo(variant).registerSymbolDigits);
}

std::string byteText(uint32_t value) { return "$" + hexText(value & 0xFF, 2); }

std::string conditionName(int condition) {
  for (const NamedValue& c : ConditionSymbols)
    if (c.value == condition) return std::string(c.name);
  return {};
}

// Composes and compares; a value the encoder refuses is no match.
bool gives(const EncodingRules& rules, uint32_t base, TOperandForm form, const InstructionOperands& op,
           uint32_t word) {
  try {
    return composeInstruction(rules, base, form, op) == word;
  } catch (const EConvertError&) {
    return false;
  }
}

}  // namespace

TImageKind imageKind(const std::vector<std::string>& lines) {
  bool first = true;
  for (const std::string& text : lines) {
    const std::string lower = lowerCase(text);
    if (lower.find("memory_initialization_vector") != std::string::npos ||
        lower.find("memory_initialization_radix") != std::string::npos)
      return TImageKind::coe;
    if (hasRomString(text)) return TImageKind::rom;
  }
  for (const std::string& text : lines) {
    const std::string_view line = trimmed(text);
    if (line.empty()) continue;
    if (first && (line[0] == ':' || line[0] == ';')) return TImageKind::hex;
    first = false;
    if (line[0] == '@') return TImageKind::mem;
  }
  return TImageKind::words;
}

bool readImage(const std::vector<std::string>& lines, TPicoBlazeVariant variant, std::vector<uint32_t>& words,
               std::string& error) {
  words.clear();
  error.clear();
  if (!isValidVariant(variant)) {
    error = "no processor variant";
    return false;
  }
  const VariantInfo& info = variantInfo(variant);
  WordSink sink(words, info.wordMask(), info.romSize);
  switch (imageKind(lines)) {
    case TImageKind::coe:
      return readCoe(lines, sink, error);
    case TImageKind::rom:
      return readRom(lines, sink, variant, error);
    case TImageKind::hex:
      return readHex(lines, sink, error);
    case TImageKind::mem:
      return readMem(lines, variant, sink, error);
    case TImageKind::words:
      break;
  }
  return readWords(lines, sink, error);
}

std::string codeLabel(int address) { return "L_" + hexText(static_cast<uint32_t>(address), 3); }

DecodedWord decodeWord(TPicoBlazeVariant variant, uint32_t word) {
  DecodedWord out;
  const EncodingRules rules = EncodingRules::of(variant);
  const FieldLayout& layout = fieldLayout(variant);
  const int sX = static_cast<int>(layout.sX.extract(word));
  const int sY = static_cast<int>(layout.sY.extract(word));
  const auto kk = static_cast<int32_t>(layout.constant.extract(word));
  const auto address = static_cast<int32_t>(layout.address.extract(word));
  auto found = [&](int slot, std::string operands, int target = -1) {
    out.instruction = true;
    out.mnemonic = std::string(slotKeyword(slot));
    out.operands = std::move(operands);
    out.target = target;
    return out;
  };
  constexpr int kConditions[] = {0, 4, 5, 6, 7};
  for (int slot = 0; slot < kAllSlotCount; ++slot) {
    if (!variantHasSlot(variant, slot) || slot == slInst) continue;
    const TOperandForm form = OperandForms[slot];
    const uint32_t base = baseOpcode(variant, slot);
    InstructionOperands op;
    switch (form) {
      case ofJump:
      case ofCall:
        for (int condition : kConditions) {
          op.condition = condition;
          op.address = address;
          if (gives(rules, base, form, op, word))
            return found(slot, condition == 0 ? "{target}" : conditionName(condition) + ", {target}", address);
        }
        break;
      case ofReturn:
        for (int condition : kConditions) {
          op.condition = condition;
          if (gives(rules, base, form, op, word)) return found(slot, conditionName(condition));
        }
        break;
      case ofReturnI:
        for (const NamedValue& option : OptionSymbols) {
          op.option = option.value;
          if (gives(rules, base, form, op, word)) return found(slot, std::string(option.name));
        }
        break;
      case ofLogical:
      case ofArithmetic:
      case ofPort:
        op.sX = sX;
        op.constant = kk;
        if (gives(rules, base, form, op, word)) return found(slot, registerName(variant, sX) + ", " + byteText(kk));
        op.secondIsRegister = true;
        op.sY = sY;
        if (gives(rules, base, form, op, word))
          return found(slot, registerName(variant, sX) + ", " + registerName(variant, sY));
        break;
      case ofShift:
        op.sX = sX;
        if (gives(rules, base, form, op, word)) return found(slot, registerName(variant, sX));
        break;
      case ofInterrupt:
        if (gives(rules, base, form, op, word)) return found(slot, "");
        break;
      case ofBank:
        for (int bank : {0, 1}) {
          op.bank = bank;
          if (gives(rules, base, form, op, word)) return found(slot, bank == 0 ? "A" : "B");
        }
        break;
      case ofLoadReturn:
        op.sX = sX;
        op.constant = kk;
        if (gives(rules, base, form, op, word)) return found(slot, registerName(variant, sX) + ", " + byteText(kk));
        break;
      case ofConstantPort:
        op.constant = static_cast<int32_t>(kConstantPortValue.extract(word));
        op.port = static_cast<int32_t>(kConstantPortNumber.extract(word));
        if (gives(rules, base, form, op, word))
          return found(slot, byteText(static_cast<uint32_t>(op.constant)) + ", $" +
                                 hexText(static_cast<uint32_t>(op.port), 1));
        break;
      case ofRegisterPair:
        op.sX = sX;
        op.sY = sY;
        if (gives(rules, base, form, op, word))
          return found(slot, registerName(variant, sX) + ", " + registerName(variant, sY));
        break;
      case ofInst:
      case ofNone:
        break;
    }
  }
  out.mnemonic = "INST";
  out.operands = "$" + hexText(word, variantInfo(variant).opcodeDigits);
  return out;
}

std::vector<std::string> disassemble(TPicoBlazeVariant variant, const std::vector<uint32_t>& words) {
  std::vector<std::string> lines;
  if (!isValidVariant(variant)) return lines;
  size_t end = words.size();
  while (end > 0 && words[end - 1] == 0) --end;

  std::vector<DecodedWord> decoded(end);
  std::set<int> targets;
  for (size_t a = 0; a < end; ++a) {
    decoded[a] = decodeWord(variant, words[a]);
    if (decoded[a].target >= 0) targets.insert(decoded[a].target);
  }
  // Runs of at least this many zero words that no jump reaches are left
  // out and skipped with ORG.
  constexpr size_t kGapRun = 4;
  std::vector<bool> written(end, true);
  for (size_t a = 0; a < end;) {
    if (words[a] != 0) {
      ++a;
      continue;
    }
    size_t b = a;
    while (b < end && words[b] == 0) ++b;
    if (b - a >= kGapRun)
      for (size_t k = a; k < b; ++k) written[k] = targets.count(static_cast<int>(k)) != 0;
    a = b;
  }

  lines.push_back(variantNoteLine(variant));
  lines.push_back("; disassembled: " + std::to_string(end) + " words");
  lines.emplace_back();
  // Targets without a written word get their address by EQU.
  bool equates = false;
  for (int target : targets) {
    if (target < static_cast<int>(end) && written[static_cast<size_t>(target)]) continue;
    std::string line = codeLabel(target);
    line.resize(std::max<size_t>(line.size() + 1, 10), ' ');
    lines.push_back(line + "EQU   $" + hexText(static_cast<uint32_t>(target), 3));
    equates = true;
  }
  if (equates) lines.emplace_back();

  size_t next = 0;  // the address the assembler would place the next word at
  for (size_t a = 0; a < end; ++a) {
    if (!written[a]) continue;
    if (a != next) lines.push_back(std::string(10, ' ') + "ORG   $" + hexText(static_cast<uint32_t>(a), 3));
    next = a + 1;
    std::string line = targets.count(static_cast<int>(a)) ? codeLabel(static_cast<int>(a)) + ":" : std::string();
    line.resize(std::max<size_t>(line.size() + 1, 10), ' ');
    const DecodedWord& d = decoded[a];
    std::string operands = d.operands;
    if (const size_t at = operands.find("{target}"); at != std::string::npos)
      operands.replace(at, 8, codeLabel(d.target));
    line += d.mnemonic;
    if (!operands.empty()) {
      line.resize(std::max<size_t>(line.size() + 1, 16), ' ');
      line += operands;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace tarvik
