// VHDL template writer.
#include "assembler/VhdlWriter.h"

#include <array>
#include <filesystem>

#include "assembler/HexText.h"
#include "base/TextFile.h"

namespace tarvik {

namespace {

// Picoblaze 6 has keys for 4K words: {INIT_00}..{INIT_FF}, {INITP_00}..{INITP_1F}.
constexpr int kInitKeys = 256;    // {INIT_hh}: 16 words each
constexpr int kParityKeys = 32;   // {INITP_hh}: 128 words each
constexpr int kClassicInitKeys = 64, kClassicParityKeys = 8;
constexpr int kSlices = 5;        // {INIT1_d}..{INIT5_d}: one nibble of each word
constexpr int kSliceKeys = 16;    // d = 0..F: 64 words each
constexpr size_t kDigits = 64;    // every key is replaced by 64 hex digits

// The 152 key values, computed once per image.
struct InitValues {
  int initKeys = kClassicInitKeys;      // keys the variant fills in
  int parityKeys = kClassicParityKeys;
  std::array<std::string, kInitKeys> init;
  std::array<std::string, kParityKeys> parity;
  std::array<std::array<std::string, kSliceKeys>, kSlices> slice;
};

uint32_t wordAt(ProgramImage image, size_t address) { return address < image.size() ? image[address] : 0; }

char hexDigit(uint32_t v) { return "0123456789ABCDEF"[v & 0xF]; }

InitValues computeValues(TPicoBlazeVariant variant, ProgramImage image) {
  InitValues values;
  if (variant == TPicoBlazeVariant::pbt6) {
    values.initKeys = kInitKeys;
    values.parityKeys = kParityKeys;
  }
  // The highest address stands leftmost in every initialisation string.
  for (int n = 0; n < values.initKeys; ++n) {
    std::string& s = values.init[n];
    for (int w = 15; w >= 0; --w) appendHex(s, wordAt(image, 16 * n + w) & 0xFFFF, 4);
  }
  const bool parityBits = variantInfo(variant).wordBits > 16;
  for (int i = 0; i < values.parityKeys; ++i) {
    std::string& s = values.parity[i];
    for (int j = 63; j >= 0; --j) {
      uint32_t even = 0, odd = 0;
      if (parityBits) {
        even = (wordAt(image, 128 * i + 2 * j) >> 16) & 3;
        odd = (wordAt(image, 128 * i + 2 * j + 1) >> 16) & 3;
      }
      s += hexDigit(odd * 4 + even);
    }
  }
  for (int k = 1; k <= kSlices; ++k) {
    const int shift = (5 - k) * 4;
    for (int d = 0; d < kSliceKeys; ++d) {
      std::string& s = values.slice[k - 1][d];
      for (int w = 63; w >= 0; --w) s += hexDigit(wordAt(image, 64 * d + w) >> shift);
    }
  }
  return values;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // keys are written with upper-case digits only
}

// The value of the INIT key that starts at text[pos] ('{'), and its length.
const std::string* matchKey(std::string_view text, size_t pos, const InitValues& values, size_t& length) {
  std::string_view rest = text.substr(pos);
  if (rest.substr(0, 5) != "{INIT") return nullptr;
  auto digitAt = [&](size_t i) { return i < rest.size() ? hexValue(rest[i]) : -1; };
  auto charAt = [&](size_t i) { return i < rest.size() ? rest[i] : '\0'; };
  if (charAt(5) == '_' && charAt(8) == '}') {  // {INIT_hh}
    int hi = digitAt(6), lo = digitAt(7);
    if (hi < 0 || lo < 0 || hi * 16 + lo >= values.initKeys) return nullptr;
    length = 9;
    return &values.init[hi * 16 + lo];
  }
  if (charAt(5) == 'P' && charAt(6) == '_' && charAt(9) == '}') {  // {INITP_hh}
    int hi = digitAt(7), lo = digitAt(8);
    if (hi < 0 || lo < 0 || hi * 16 + lo >= values.parityKeys) return nullptr;
    length = 10;
    return &values.parity[hi * 16 + lo];
  }
  if (charAt(6) == '_' && charAt(8) == '}') {  // {INITk_d}
    int k = digitAt(5), d = digitAt(7);
    if (k < 1 || k > kSlices || d < 0) return nullptr;
    length = 9;
    return &values.slice[k - 1][d];
  }
  return nullptr;
}

void replaceAll(std::string& text, std::string_view key, std::string_view value) {
  std::string out;
  size_t from = 0;
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, from)) {
    out.append(text, from, at - from);
    out += value;
    from = at + key.size();
  }
  if (from == 0) return;
  out.append(text, from);
  text = std::move(out);
}

}  // namespace

std::vector<std::string> vhdlLines(const std::vector<std::string>& templ, std::string_view entity,
                                   TPicoBlazeVariant variant, ProgramImage image) {
  size_t first = templ.size();
  for (size_t i = 0; i < templ.size(); ++i) {
    if (templ[i].find("{begin template}") != std::string::npos) {
      first = i + 1;
      break;
    }
  }
  std::vector<std::string> lines(templ.begin() + static_cast<std::ptrdiff_t>(first), templ.end());
  if (lines.empty()) return lines;

  // Names go first, each over the whole text, so an entity name that itself
  // holds "{pico}" or an INIT key is filled in as well. The INIT values are
  // hex digits without braces, so they can never form another key, and all
  // INIT keys can therefore be replaced in one scan.
  const std::string_view pico = isValidVariant(variant) ? variantInfo(variant).memberName : "none";
  const InitValues values = computeValues(variant, image);
  for (std::string& line : lines) {
    replaceAll(line, "{name}", entity);
    replaceAll(line, "{pico}", pico);
    size_t brace = line.find("{INIT");
    if (brace == std::string::npos) continue;
    std::string out;
    out.reserve(line.size() + kDigits);
    size_t from = 0;
    while (brace != std::string::npos) {
      size_t length = 0;
      if (const std::string* value = matchKey(line, brace, values, length)) {
        out.append(line, from, brace - from);
        out += *value;
        from = brace + length;
        brace = line.find("{INIT", from);
      } else {
        brace = line.find("{INIT", brace + 1);
      }
    }
    out.append(line, from);
    line = std::move(out);
  }
  return lines;
}

namespace {

// `language` names the kind of file in the log lines: "VHDL" or "Verilog".
void writeTemplateFile(const std::string& language, const std::string& templatePath, const std::string& outputPath,
                       std::string_view entity, TPicoBlazeVariant variant, ProgramImage image, const LogFn& log) {
  std::error_code ec;
  if (!std::filesystem::exists(templatePath, ec)) {
    logLine(log, "Assembler " + language + " skeleton: \"" + templatePath + "\" doesn't exist");
    return;
  }
  logLine(log, "Assembler reading " + language + " skeleton: \"" + templatePath + "\"");
  std::vector<std::string> templ;
  std::string error;
  if (!readTextLines(templatePath, templ, error)) {
    logLine(log, "Failure: " + error);
    return;
  }
  std::vector<std::string> lines = vhdlLines(templ, entity, variant, image);
  logLine(log, "Assembler saving to " + language + " target: \"" + outputPath + "\"");
  writeImageLines(outputPath, lines, log);
}

}  // namespace

void writeVhdlFile(const std::string& templatePath, const std::string& outputPath, std::string_view entity,
                   TPicoBlazeVariant variant, ProgramImage image, const LogFn& log) {
  writeTemplateFile("VHDL", templatePath, outputPath, entity, variant, image, log);
}

void writeVerilogFile(const std::string& templatePath, const std::string& outputPath, std::string_view moduleName,
                      TPicoBlazeVariant variant, ProgramImage image, const LogFn& log) {
  writeTemplateFile("Verilog", templatePath, outputPath, moduleName, variant, image, log);
}

}  // namespace tarvik
