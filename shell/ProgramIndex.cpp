// The program index: phases 1 and 2 of the assembler over a document with a
// private assembler and simulator, the names found by the scanner, and the
// texts the editor shows for them.
#include "shell/ProgramIndex.h"

#include <algorithm>
#include <array>
#include <set>
#include <tuple>
#include <utility>
#include <cstdio>

#include "assembler/Assembly.h"
#include "assembler/BlockWords.h"
#include "assembler/ErrorWords.h"
#include "assembler/IncludeScan.h"
#include "assembler/Evaluator.h"
#include "assembler/Keywords.h"
#include "assembler/SymbolTable.h"
#include "assembler/SynPicoBlaze.h"
#include "processor/InstructionSet.h"
#include "base/NumberText.h"
#include "base/TextInput.h"
#include "settings/MemorySettingsStore.h"
#include "simulator/Debugger.h"

namespace tarvik {

namespace {

std::string hexValue(uint32_t value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "$%0*X", digits, value);
  return buffer;
}

bool isError(const std::string& text) { return !text.empty() && text[0] == '?'; }

// The directive a directive token names (the scanner has matched it in
// upper or lower case), or -1.
int directiveOf(std::string_view token) {
  for (int d = 0; d < kAllDirectiveCount; ++d) {
    const std::string_view keyword = directiveKeyword(d);
    if (keyword.size() != token.size()) continue;
    bool same = true;
    for (size_t i = 0; i < token.size() && same; ++i) same = (token[i] | 0x20) == keyword[i];
    if (same) return d;
  }
  return -1;
}

bool isMapDirective(int d) {
  return d == drBRom || d == drDsRom || d == drDsRam || d == drDsIn || d == drDsOut || d == drDsIo || d == drDs || d == drDsTerm;
}

// The mnemonic slot of a word in any case, or -1.
int slotOf(std::string_view word) {
  const std::string upper = upperCase(word);
  for (int slot = 0; slot < kAllSlotCount; ++slot)
    if (!MnemonicNames[slot].empty() && slotKeyword(slot) == upper) return slot;
  return -1;
}

std::string registerName(int number, TPicoBlazeVariant variant) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, variantInfo(variant).registerSymbolDigits == 2 ? "s%02X" : "s%X", number);
  return buffer;
}

// The register number a word names on a variant, or -1.
int registerOf(std::string_view word, TPicoBlazeVariant variant) {
  const int digits = variantInfo(variant).registerSymbolDigits;
  if (word.size() != static_cast<size_t>(1 + digits) || (word[0] != 's' && word[0] != 'S')) return -1;
  int number = 0;
  for (char c : word.substr(1)) {
    if (!isHexDigit(static_cast<unsigned char>(c))) return -1;
    number = number * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return number < (digits == 2 ? 32 : 16) ? number : -1;
}

std::string_view trimmed(std::string_view text, size_t& start) {
  start = 0;
  while (start < text.size() && isSpaceChar(static_cast<unsigned char>(text[start]))) ++start;
  size_t end = text.size();
  while (end > start && (isSpaceChar(static_cast<unsigned char>(text[end - 1])) || text[end - 1] == '\0')) --end;
  return text.substr(start, end - start);
}

std::string mapKindText(int directive) {
  switch (directive) {
    case drDsIn: return "input port";
    case drDsOut: return "output port";
    case drDsIo: return "input/output port";
    case drDs: return "port without panel";
    case drDsTerm: return "terminal";
    case drDsRam: return "RAM block at";
    case drDsRom: return "ROM block at";
    case drBRom: return "block RAM at port";
    default: return "port";
  }
}

}  // namespace

std::string_view completionPrefix(std::string_view before) {
  size_t start = before.size();
  while (start > 0 && isIdentChar(static_cast<unsigned char>(before[start - 1]))) --start;
  const std::string_view word = before.substr(start);
  if (word.empty() || !isIdentStart(static_cast<unsigned char>(word[0]))) return {};
  // A byte above 127 belongs to no name: "äbc" is no name being typed.
  if (start > 0 && (before[start - 1] == '$' || before[start - 1] == '%' ||
                    static_cast<unsigned char>(before[start - 1]) >= 0x80))
    return {};
  char quote = 0;
  for (char c : before.substr(0, start)) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == ';') {
      return {};
    } else if (c == '"' || c == '\'') {
      quote = c;
    }
  }
  return quote ? std::string_view() : word;
}

std::string_view errorExplanation(std::string_view word) {
  for (const ErrorWordInfo& info : ErrorWords) {
    const std::string_view full = info.word;
    // Words that carry a value (the ORG limit, the number that did not
    // convert) are known by what comes before the value.
    const size_t value = info.id == ewBeyondEnd ? full.size() : full.find("%s");
    if (value != std::string_view::npos) {
      if (word.substr(0, value) == full.substr(0, value)) return info.explanation;
    } else if (full.substr(0, 10) == word) {
      return info.explanation;
    }
  }
  return {};
}

std::string mnemonicHelp(std::string_view mnemonic, TPicoBlazeVariant variant) {
  const int slot = slotOf(mnemonic);
  if (slot < 0 || !isValidVariant(variant)) return {};
  const VariantInfo& info = variantInfo(variant);
  const std::string key(slotKeyword(slot));
  const std::string caption(info.caption);
  if (!variantHasSlot(variant, slot)) return key + ": not an instruction of " + caption + ".";

  const std::string lowRegister = info.registerSymbolDigits == 2 ? "s00" : "s0";
  const std::string allRegisters = lowRegister + ".." + registerName(info.operandRegisterCount - 1, variant);
  const std::string address = hexValue(0, info.addressDigits) + ".." + hexValue(info.highestAddress(), info.addressDigits);
  // The spellings are the reference pages' (OperandSyntax); what the
  // letters stand for depends on the variant.
  std::string legend;
  switch (OperandForms[slot]) {
    case ofJump:
    case ofCall: legend = "aaa: address " + address + "; cc: Z, NZ, C, NC"; break;
    case ofReturn: legend = "cc: Z, NZ, C, NC"; break;
    case ofReturnI: break;
    case ofLogical:
    case ofArithmetic: legend = "sX, sY: " + allRegisters + "; kk: constant $00..$FF"; break;
    case ofShift: legend = "sX: " + allRegisters; break;
    case ofPort:
      if (slot == slFetch || slot == slStore) {
        legend = "sX, sY: " + allRegisters + "; pp: scratch-pad address " + hexValue(0, 2) + ".." +
                 hexValue(static_cast<uint32_t>(std::max(1, info.scratchPadSize) - 1), 2);
      } else {
        legend = "sX, sY: " + allRegisters + "; pp: port $00..$FF";
      }
      break;
    case ofInterrupt: break;
    case ofBank: legend = "A, B: the register bank"; break;
    case ofLoadReturn: legend = "sX: " + allRegisters + "; kk: constant $00..$FF"; break;
    case ofConstantPort: legend = "kk: constant $00..$FF; p: constant port 0..15, apart from the ports of OUT"; break;
    case ofRegisterPair: legend = "sX, sY: " + allRegisters + ", the code address sX[3:0] : sY"; break;
    case ofInst: legend = "word: the whole " + std::to_string(info.wordBits) + "-bit instruction"; break;
    case ofNone: return {};
  }
  std::string text;
  for (const std::string_view way : operandWays(OperandForms[slot]))
    text += key + (way.empty() ? std::string() : " " + std::string(way)) + "\n";
  text += (legend.empty() ? std::string() : legend + " ") + "(" + caption + ")";
  return text;
}

std::string LineDiagnostic::text(const std::vector<std::string>& files) const {
  std::string explained = word;
  const std::string_view why = errorExplanation(word);
  if (!why.empty()) explained += ": " + std::string(why);
  if (!inMacro.empty()) return explained + inMacro;
  if (file < 0 || static_cast<size_t>(file) >= files.size()) return explained;
  if (fileLine < 0) return "In " + files[static_cast<size_t>(file)] + ": " + word;
  return "In " + files[static_cast<size_t>(file)] + ", line " + std::to_string(fileLine + 1) + ": " + explained;
}

// --- ProgramIndex ----------------------------------------------------------------

const SymbolDefinition* ProgramIndex::definition(std::string_view name) const {
  const auto found = firstDefinition.find(upperCase(name));
  return found == firstDefinition.end() || found->second >= definitions.size() ? nullptr
                                                                              : &definitions[found->second];
}

std::vector<SourcePlace> ProgramIndex::references(std::string_view name) const {
  const std::string key = upperCase(name);
  std::vector<SourcePlace> places;
  for (const SymbolUse& use : uses)
    if (use.key == key) places.push_back(use.place);
  return places;
}

bool ProgramIndex::isKeyword(std::string_view word) {
  if (slotOf(word) >= 0) return true;
  const std::string upper = upperCase(word);
  for (int d = 0; d < kAllDirectiveCount; ++d)
    if (upperCase(directiveKeyword(d)) == upper) return true;
  for (const BlockWord& b : BlockWords)
    if (b.word == upper) return true;
  return false;
}

bool ProgramIndex::isMacro(std::string_view word) const {
  const SymbolDefinition* d = definition(word);
  return d && d->role == SymbolRole::Macro;
}

std::vector<std::string> ProgramIndex::macroNames() const {
  std::vector<std::string> names;
  for (const SymbolDefinition& d : definitions)
    if (d.role == SymbolRole::Macro) names.push_back(upperCase(d.name));
  return names;
}

int ProgramIndex::registerNamed(std::string_view word) const {
  if (word.empty() || !isValidVariant(variant)) return -1;
  if (const SymbolDefinition* d = definition(word))
    return d->role == SymbolRole::RegisterAlias && d->known ? static_cast<int>(d->value) : -1;
  const int reg = registerOf(word, variant);
  return reg < variantInfo(variant).operandRegisterCount ? reg : -1;
}

int32_t ProgramIndex::scratchAddressNamed(std::string_view word) const {
  if (word.empty()) return -1;
  const std::string key = upperCase(word);
  if (std::none_of(scratchOperands.begin(), scratchOperands.end(), [&](const ScratchOperand& o) { return o.key == key; }))
    return -1;
  const SymbolDefinition* d = definition(word);
  return d && d->known && d->role == SymbolRole::Constant ? d->value : -1;
}

int32_t ProgramIndex::scratchAddressAt(int line, int column) const {
  for (const ScratchOperand& o : scratchOperands) {
    if (o.place.file != -1 || o.place.line != line || column < o.place.column || column >= o.place.column + o.place.length)
      continue;
    return o.key.empty() ? o.value : scratchAddressNamed(o.key);
  }
  return -1;
}

std::string ProgramIndex::hoverText(std::string_view word) const {
  if (word.empty() || !isValidVariant(variant)) return {};
  const VariantInfo& info = variantInfo(variant);
  if (const SymbolDefinition* d = definition(word)) {
    std::string text = d->name;
    if (d->role == SymbolRole::Macro) {
      text += " MACRO";
      for (size_t p = 0; p < d->params.size(); ++p) text += (p == 0 ? " " : ", ") + d->params[p];
      for (const std::string& line : d->body) text += "\n    " + line;
      if (d->bodyLines > static_cast<int>(d->body.size())) text += "\n    ...";
      text += "\nENDM";
    } else if (!d->known) {
      text += d->role == SymbolRole::Label ? ": label, its line has an error" : ": its definition has an error";
    } else {
      switch (d->role) {
        case SymbolRole::Label: text += ": label at " + hexValue(static_cast<uint32_t>(d->value), info.addressDigits); break;
        case SymbolRole::Constant:
          text += " = " + hexValue(static_cast<uint32_t>(d->value), 2) + " (" + std::to_string(d->value) + ")";
          break;
        case SymbolRole::RegisterAlias: text += " = register " + registerName(d->value, variant); break;
        case SymbolRole::Macro: break;
        case SymbolRole::MapName:
          if (d->constantPort)
            text += ": constant port k" + std::to_string(d->value);
          else
            text += ": " + mapKindText(d->directive) + " " + hexValue(static_cast<uint32_t>(d->value), 2);
          break;
      }
    }
    text += "\nDefined in ";
    if (d->place.file >= 0 && static_cast<size_t>(d->place.file) < files.size())
      text += files[static_cast<size_t>(d->place.file)] + ", ";
    return text + "line " + std::to_string(d->place.line + 1);
  }
  const int reg = registerOf(word, variant);
  if (reg >= 0) {
    std::string text = registerName(reg, variant) + ": register " + std::to_string(reg);
    if (reg >= info.operandRegisterCount) return text + ", not an operand on " + std::string(info.caption);
    for (const SymbolDefinition& d : definitions)
      if (d.role == SymbolRole::RegisterAlias && d.known && d.value == reg) return text + ", named " + d.name;
    return text;
  }
  return mnemonicHelp(word, variant);
}

std::vector<std::string> ProgramIndex::completionWords() const {
  std::vector<std::string> words;
  if (isValidVariant(variant)) {
    const VariantInfo& info = variantInfo(variant);
    for (int slot = 0; slot < kAllSlotCount; ++slot)
      if (variantHasSlot(variant, slot)) words.emplace_back(slotKeyword(slot));
    for (int r = 0; r < info.operandRegisterCount; ++r) words.push_back(registerName(r, variant));
  }
  // The directives that set up a Picoblaze 6 core exist only there.
  const int directives = variant == TPicoBlazeVariant::pbt6 ? kAllDirectiveCount : kDirectiveCount;
  for (int d = 0; d < directives; ++d) words.push_back(upperCase(directiveKeyword(d)));
  for (const BlockWord& b : BlockWords) words.emplace_back(b.word);
  for (const NamedValue& c : ConditionSymbols) words.emplace_back(c.name);
  for (const NamedValue& o : OptionSymbols) words.emplace_back(o.name);
  for (const SymbolDefinition& d : definitions) words.push_back(d.name);
  // Sorted by the upper-case spelling, computed once per word.
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(words.size());
  for (size_t i = 0; i < words.size(); ++i) keys.emplace_back(upperCase(words[i]), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> sorted;
  sorted.reserve(words.size());
  for (size_t i = 0; i < keys.size(); ++i)
    if (i == 0 || keys[i].first != keys[i - 1].first) sorted.push_back(std::move(words[keys[i].second]));
  words = std::move(sorted);
  return words;
}

// --- ProgramIndexer ----------------------------------------------------------------

ProgramIndexer::ProgramIndexer()
    : assembler_(std::make_unique<TSynPicoBlaze>()), scanner_(std::make_unique<TPicoBlazeScanner>()) {}

ProgramIndexer::~ProgramIndexer() = default;

void ProgramIndexer::start(std::vector<std::string> lines, TPicoBlazeVariant variant) {
  assembler_->SetForwardLabels({});
  forwardRounds_ = 0;
  runDriver(lines, variant);
  restart(std::move(lines), variant);
}

void ProgramIndexer::runDriver(const std::vector<std::string>& lines, TPicoBlazeVariant variant) {
  driven_ = false;
  drivenExpanded_ = false;
  drivenExpansion_ = {};
  drivenErrors_.clear();
  if (!isValidVariant(variant)) return;
  // Include files may define macros the document uses: a line with the
  // word INCL before any comment.
  auto mayName = [](const std::string& line) {
    auto word = [](char c) { return isIdentChar(static_cast<unsigned char>(c)); };
    for (size_t i = 0; i + 4 <= line.size() && line[i] != ';'; ++i)
      if ((line[i] | 0x20) == 'i' && (line[i + 1] | 0x20) == 'n' && (line[i + 2] | 0x20) == 'c' &&
          (line[i + 3] | 0x20) == 'l' && (i == 0 || !word(line[i - 1])) && (i + 4 == line.size() || !word(line[i + 4])))
        return true;
    return false;
  };
  if (std::none_of(lines.begin(), lines.end(), [&](const std::string& l) { return mayExpand(l) || mayName(l); }))
    return;
  if (!simulator_ || simulator_->Variant() != variant) simulator_ = CreateDebugger(variant);
  AssembleOptions options;
  options.writeOutputs = false;
  options.runExec = false;
  options.onLineError = [this](const LineError& e) { drivenErrors_.push_back(e); };
  options.onExpansion = [this](const MacroExpansion& x) {
    drivenExpansion_ = x;
    drivenExpanded_ = true;
  };
  MemorySettingsStore settings;
  std::vector<std::string> listing;
  assembler_->Log = nullptr;
  Assemble(*assembler_, lines, listing, *simulator_, [](const std::string&) {}, settings, options);
  assembler_->SetForwardLabels({});
  driven_ = true;
}

void ProgramIndexer::restart(std::vector<std::string> lines, TPicoBlazeVariant variant) {
  index_ = ProgramIndex{};
  index_.variant = variant;
  index_.lines = std::move(lines);
  includeLine_.clear();
  passText_.clear();
  expanded_ = false;
  expansion_ = {};
  macros_.clear();
  macroOfLine_.clear();
  scanned_ = 0;
  next_ = 0;
  if (!isValidVariant(variant)) {
    stage_ = Stage::Done;
    return;
  }
  begin();
}

void ProgramIndexer::setFolders(std::string folder, std::vector<std::string> includeFolders) {
  assembler_->SetSearchFolders(std::move(folder), std::move(includeFolders));
}

void ProgramIndexer::begin() {
  const TPicoBlazeVariant variant = index_.variant;
  if (!simulator_ || simulator_->Variant() != variant) simulator_ = CreateDebugger(variant);
  assembler_->Log = nullptr;  // a block RAM's init file failure is not logged here
  assembler_->SelectVariant(variant);
  assembler_->BeginAssembly(*simulator_);
  macros_ = findMacroDefinitions(index_.lines);
  if (drivenExpanded_) {
    expanded_ = true;
    expansion_ = drivenExpansion_;
  }
  if (!macros_.empty()) {
    macroOfLine_.assign(index_.lines.size(), -1);
    for (size_t m = 0; m < macros_.size(); ++m)
      for (size_t k = macros_[m].header; k <= macros_[m].end; ++k) macroOfLine_[k] = static_cast<int>(m);
  }
  passText_.resize(passLines().size());
  index_.uses.reserve(index_.lines.size() * 2);
  index_.definitions.reserve(index_.lines.size() / 2);
  stage_ = Stage::Symbols;
}

void ProgramIndexer::addDiagnostic(int markLine, int file, int fileLine, const std::string& text,
                                   std::string inMacro) {
  LineDiagnostic d;
  d.place.line = markLine;
  if (markLine >= 0 && static_cast<size_t>(markLine) < index_.lines.size()) {
    size_t start = 0;
    const std::string_view shown = trimmed(index_.lines[static_cast<size_t>(markLine)], start);
    d.place.column = static_cast<int>(start);
    d.place.length = static_cast<int>(shown.size());
  }
  d.file = file;
  d.fileLine = fileLine;
  d.word = isError(text) ? text.substr(1) : text;
  d.inMacro = std::move(inMacro);
  index_.diagnostics.push_back(std::move(d));
}

size_t ProgramIndexer::sourceLineOf(size_t passLine) const {
  return expanded_ && passLine < expansion_.origin.size() ? expansion_.origin[passLine].source : passLine;
}

void ProgramIndexer::addPassDiagnostic(size_t passLine, const std::string& text) {
  if (driven_) return;  // the driver's errors stand instead
  if (!expanded_ || passLine >= expansion_.origin.size()) {
    addDiagnostic(static_cast<int>(passLine), -1, 0, text);
    return;
  }
  const MacroOrigin& o = expansion_.origin[passLine];
  addDiagnostic(static_cast<int>(o.source), -1, 0, text, inMacroSuffix(o));
}

void ProgramIndexer::scanSourceLinesUpTo(size_t line) {
  for (; scanned_ <= line && scanned_ < index_.lines.size(); ++scanned_) {
    const int m = macroOfLine_.empty() ? -1 : macroOfLine_[scanned_];
    const std::string& text = index_.lines[scanned_];
    if (m < 0) {
      scanLine(-1, static_cast<int>(scanned_), text);
      continue;
    }
    const MacroDefinition& macro = macros_[static_cast<size_t>(m)];
    if (scanned_ == macro.header)
      addMacroDefinition(-1, macro, index_.lines);
    else if (scanned_ != macro.end)
      scanLine(-1, static_cast<int>(scanned_), text, &macro);
  }
}

void ProgramIndexer::addMacroDefinition(int file, const MacroDefinition& macro, const std::vector<std::string>& lines) {
  // Up to this many lines of the body show in the hover text.
  constexpr size_t kShownBodyLines = 6;
  SymbolDefinition d;
  d.name = macro.name;
  d.role = SymbolRole::Macro;
  d.place = {file, static_cast<int>(macro.header), static_cast<int>(macro.nameColumn), static_cast<int>(macro.name.size())};
  d.directive = drMacro;
  d.known = true;
  d.params = macro.params;
  d.bodyLines = static_cast<int>(macro.end - macro.header - 1);
  for (size_t k = macro.header + 1; k < macro.end && d.body.size() < kShownBodyLines; ++k) {
    size_t start = 0;
    d.body.emplace_back(trimmed(lines[k], start));
  }
  index_.uses.push_back({upperCase(d.name), d.place});
  index_.definitions.push_back(std::move(d));
}

namespace {

bool isScratchAccess(std::string_view mnemonic) {
  if (mnemonic.size() != 5) return false;
  const std::string upper = upperCase(mnemonic);
  return upper == "STORE" || upper == "FETCH";
}

bool endsOperand(TTokenKind kind) { return kind == tkNull || kind == tkComment; }

}  // namespace

// The names of one line as pass 1 finds them: an identifier before ":" is a
// label, one before EQU or a map directive is that directive's name; every
// identifier is a use. The address of a STORE or FETCH is noted when it is
// one name or one number.
void ProgramIndexer::scanLine(int file, int line, std::string_view text, const MacroDefinition* body) {
  TPicoBlazeScanner& s = *scanner_;
  s.SetLine(text, line);
  enum { noAccess, afterMnemonic, atAddress } access = noAccess;
  while (s.GetTokenKind() != tkNull) {
    if (s.GetTokenKind() != tkIdentifier) {
      if (s.GetTokenKind() == tkKey && access == noAccess && isScratchAccess(s.GetToken())) {
        access = afterMnemonic;
      } else if (s.GetTokenKind() == tkComma && access == afterMnemonic) {
        s.NextNonSpace();
        access = s.GetTokenKind() == tkIdentifier ? atAddress : noAccess;
        if (s.GetTokenKind() == tkNumber) {
          const SourcePlace place{file, line, s.GetTokenPos(), s.GetTokenLength()};
          const Number number = parseNumber(s.GetToken());
          s.NextNonSpace();
          if (number.state == Number::ok && number.value <= 0xFF && endsOperand(s.GetTokenKind()))
            index_.scratchOperands.push_back({place, {}, static_cast<int32_t>(number.value)});
        }
        continue;
      }
      s.Next();
      continue;
    }
    const SourcePlace place{file, line, s.GetTokenPos(), s.GetTokenLength()};
    const std::string name(s.GetToken());
    if (body) {
      // Each expansion gives a local name (".loop") its own spelling, and
      // a parameter stands for what a use writes there.
      const bool local = place.column > 0 && text[static_cast<size_t>(place.column) - 1] == kLocalMarker;
      const std::string key = upperCase(name);
      const bool parameter = std::any_of(body->params.begin(), body->params.end(),
                                         [&](const std::string& p) { return upperCase(p) == key; });
      if (!local && !parameter) index_.uses.push_back({key, place});
      s.NextNonSpace();
      continue;
    }
    index_.uses.push_back({upperCase(name), place});
    s.NextNonSpace();
    if (access == atAddress) {
      if (endsOperand(s.GetTokenKind())) index_.scratchOperands.push_back({place, index_.uses.back().key, 0});
      access = noAccess;
    }
    auto define = [&](SymbolRole role, int directive) {
      SymbolDefinition d;
      d.name = name;
      d.role = role;
      d.place = place;
      d.directive = directive;
      index_.definitions.push_back(std::move(d));
    };
    if (s.GetTokenKind() == tkColon) {
      define(SymbolRole::Label, -1);
    } else if (s.GetTokenKind() == tkDirective) {
      const int d = directiveOf(s.GetToken());
      if (d == drEqu) define(SymbolRole::Constant, d);
      else if (isMapDirective(d)) define(SymbolRole::MapName, d);
      if (d == drDsOut && index_.variant == TPicoBlazeVariant::pbt6) {
        s.NextNonSpace();  // the operand, then read as a use like any other name
        const std::string_view port = s.GetToken();
        index_.definitions.back().constantPort =
            s.GetTokenKind() == tkIdentifier && port.size() >= 2 && port.size() <= 3 && (port[0] == 'k' || port[0] == 'K') &&
            std::all_of(port.begin() + 1, port.end(), [](char c) { return c >= '0' && c <= '9'; });
      }
    }
  }
}

void ProgramIndexer::scanIncludeFile(size_t n) {
  const std::string& path = index_.filePaths[n];
  const int file = static_cast<int>(n);
  const int markLine = includeLine_[n];
  index_.fileLines.resize(index_.files.size());
  std::vector<std::string>& lines = index_.fileLines[n];
  std::string error;
  // Files named only inside include files are not read, as in an assembly;
  // the log of an assembly says so, the index has no place for it.
  const std::set<std::string> named(index_.filePaths.begin(), index_.filePaths.end());
  const bool readable =
      tarvik::scanIncludeFile(*assembler_, *simulator_, path, named, lines, error, [&](size_t j, const std::string& text) {
        if (isError(text) && !driven_) addDiagnostic(markLine, file, static_cast<int>(j), text);
        scanLine(file, static_cast<int>(j), lines[j]);
      });
  if (!readable) addDiagnostic(markLine, file, -1, error);
  for (const MacroDefinition& macro : findMacroDefinitions(lines)) addMacroDefinition(file, macro, lines);
}

bool ProgramIndexer::step(int lineBudget) {
  int budget = std::max(1, lineBudget);
  while (budget > 0 && running()) {
    const size_t count = passLines().size();
    switch (stage_) {
      case Stage::Symbols:
        if (next_ >= count && (assembler_->State().UnresolvedOrigin || forwardRounds_ > 0) && forwardRounds_ < 4) {
          // An ORG named a label defined further down: the symbols again,
          // with the labels found, until they stay put (as the driver does).
          SymbolTable labels;
          for (const SymbolTable::Entry& e : assembler_->Symbols().entries())
            if (UnpackKind(e.Word) == skLabel) labels.tryAdd(e.Name, e.Word);
          bool same = labels.size() == assembler_->ForwardLabels().size();
          for (const SymbolTable::Entry& e : labels.entries())
            same = same && assembler_->ForwardLabels().find(e.Name) == std::optional<uint32_t>(e.Word);
          if (!same || assembler_->State().UnresolvedOrigin) {
            ++forwardRounds_;
            assembler_->SetForwardLabels(std::move(labels));
            restart(std::move(index_.lines), index_.variant);
            break;
          }
        }
        if (next_ >= count) {
          scanSourceLinesUpTo(index_.lines.size());
          for (const MacroError& e : driven_ ? std::vector<MacroError>{} : expansion_.errors) {
            MacroOrigin o;
            o.macro = e.macro;
            o.macroLine = e.macroLine;
            addDiagnostic(static_cast<int>(e.source), -1, 0, "?" + e.word, inMacroSuffix(o));
          }
          stage_ = Stage::Includes;
          next_ = 0;
          break;
        } else {
          const size_t before = assembler_->Includes().size();
          assembler_->ScanSymbols(passLines()[next_], static_cast<int>(next_), passText_[next_], *simulator_);
          // Each file is read once, marked at the line that first names it.
          const std::vector<std::string>& includes = assembler_->Includes();
          const std::vector<std::string>& paths = assembler_->IncludePaths();
          for (size_t i = before; i < includes.size(); ++i)
            if (std::find(index_.filePaths.begin(), index_.filePaths.end(), paths[i]) == index_.filePaths.end()) {
              index_.files.push_back(includes[i]);
              index_.filePaths.push_back(paths[i]);
              includeLine_.push_back(static_cast<int>(sourceLineOf(next_)));
            }
          if (isError(passText_[next_])) addPassDiagnostic(next_, passText_[next_]);
          scanSourceLinesUpTo(sourceLineOf(next_));
          next_ = expanded_ && expansion_.origin[next_].exitm
                      ? afterExit(*assembler_, expansion_.origin[next_], apSymbols, next_ + 1)
                      : next_ + 1;
          --budget;
        }
        break;
      case Stage::Includes: {
        // Files named only inside include files joined the list but are not read.
        const size_t named = includeLine_.size();
        if (next_ >= named) {
          if (simulator_) {
            const TROMEntry empty{};
            for (int a = 0; a < simulator_->ROMSize(); ++a) simulator_->SetROM(a, empty);
          }
          stage_ = Stage::Opcodes;
          next_ = 0;
          break;
        }
        scanIncludeFile(next_);
        ++next_;
        budget -= 50;
        break;
      }
      case Stage::Opcodes:
        if (next_ >= count) {
          finish();
          break;
        } else {
          std::string text;
          bool error = false;
          assembler_->AssembleLine(passLines()[next_], static_cast<int>(next_), text, error, *simulator_);
          if (error && text != passText_[next_]) addPassDiagnostic(next_, text);
          next_ = expanded_ && expansion_.origin[next_].exitm
                      ? afterExit(*assembler_, expansion_.origin[next_], apAssemble, next_ + 1)
                      : next_ + 1;
          --budget;
        }
        break;
      case Stage::Idle:
      case Stage::Done: break;
    }
  }
  return done();
}

void ProgramIndexer::finish() {
  const SymbolTable& symbols = assembler_->Symbols();
  index_.firstDefinition.reserve(index_.definitions.size());
  for (size_t i = 0; i < index_.definitions.size(); ++i)
    index_.firstDefinition.emplace(upperCase(index_.definitions[i].name), i);
  for (SymbolDefinition& d : index_.definitions) {
    const std::optional<uint32_t> word = symbols.find(d.name);
    if (!word) continue;
    const uint32_t kind = UnpackKind(*word);
    d.value = UnpackValue(*word);
    switch (d.role) {
      case SymbolRole::Macro: break;
      case SymbolRole::Label: d.known = kind == skLabel; break;
      case SymbolRole::MapName: d.known = kind == skConstant; break;
      case SymbolRole::Constant:
      case SymbolRole::RegisterAlias:
        d.role = kind == skRegister ? SymbolRole::RegisterAlias : SymbolRole::Constant;
        d.known = kind != skMnemonic && kind != skDirective && kind <= skOption;
        break;
    }
  }
  if (driven_) {
    // Each error once, where the editor marks it: an include file's at the
    // INCL line that first names the file.
    std::set<std::tuple<int, int, int, std::string, std::string>> seen;
    for (const LineError& e : drivenErrors_) {
      int markLine = e.line - 1, file = -1, fileLine = 0;
      if (!e.file.empty()) {
        const auto found = std::find(index_.filePaths.begin(), index_.filePaths.end(), e.file);
        if (found == index_.filePaths.end()) continue;
        file = static_cast<int>(found - index_.filePaths.begin());
        markLine = includeLine_[static_cast<size_t>(file)];
        fileLine = e.line - 1;
      }
      const std::string word = isError(e.text) ? e.text.substr(1) : e.text;
      if (!seen.insert({markLine, file, fileLine, word, e.inMacro}).second) continue;
      addDiagnostic(markLine, file, fileLine, e.text, e.inMacro);
    }
  }
  std::stable_sort(index_.diagnostics.begin(), index_.diagnostics.end(),
                   [](const LineDiagnostic& a, const LineDiagnostic& b) { return a.place.line < b.place.line; });
  // The block RAMs of BROM lines and the symbols are not needed until the next run.
  TMemMap map;
  assembler_->EndAssembly(map);
  stage_ = Stage::Done;
}

ProgramIndex ProgramIndexer::take() {
  ProgramIndex out = std::move(index_);
  index_ = ProgramIndex{};
  stage_ = Stage::Idle;
  return out;
}

ProgramIndex ProgramIndexer::build(std::vector<std::string> lines, TPicoBlazeVariant variant) {
  start(std::move(lines), variant);
  while (!step(1 << 20)) {
  }
  return take();
}

}  // namespace tarvik
