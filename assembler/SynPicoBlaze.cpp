// The statement assembler's passes: predefined symbols (pass 0), the symbol
// table (pass 1), checking and encoding (pass 2), handing over the map
// (pass 3); labels and the directives EQU, ORG and INCL.
#include "assembler/StatementLine.h"

#include <cassert>
#include <filesystem>

#include "assembler/Encoding.h"
#include "base/TextFile.h"
#include "simulator/Debugger.h"

namespace tarvik {

namespace stmt {

int directiveOf(std::string_view token) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (int i = 0; i < kAllDirectiveCount; ++i) {
    std::string_view keyword = directiveKeyword(i);
    if (keyword.size() != token.size()) continue;
    size_t k = 0;
    while (k < token.size() && upper(keyword[k]) == upper(token[k])) ++k;
    if (k == token.size()) return i;
  }
  return -1;
}

bool fileExists(const std::string& name) {
  if (name.empty()) return false;
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(name, ec);
  return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace stmt

using namespace stmt;

std::string errorListing(const std::string& message) { return "?" + message.substr(0, 10); }

std::string dequoted(std::string_view token) {
  if (token.empty() || token.front() != '"') return std::string(token);
  std::string text;
  for (size_t i = 1; i < token.size(); ++i) {
    if (token[i] != '"') {
      text += token[i];
    } else if (i + 1 < token.size() && token[i + 1] == '"') {
      text += '"';  // a doubled quote stands for one
      ++i;
    } else {
      break;  // the closing quote
    }
  }
  return text;
}

TSynPicoBlaze::TSynPicoBlaze() { TSynPicoBlaze::InitKeywords(); }

TSynPicoBlaze::~TSynPicoBlaze() = default;

void TSynPicoBlaze::SetSearchFolders(std::string folder, std::vector<std::string> includeFolders) {
  SourceFolder_ = std::move(folder);
  IncludeFolders_ = std::move(includeFolders);
}

std::string TSynPicoBlaze::ResolvePath(const std::string& name) const {
  if (name.empty() || SourceFolder_.empty() || std::filesystem::path(name).is_absolute()) return expandFileName(name);
  return expandFileName((std::filesystem::path(SourceFolder_) / name).string());
}

std::string TSynPicoBlaze::FindInclude(const std::string& name) const {
  if (name.empty()) return {};
  std::string path = ResolvePath(name);
  if (fileExists(path)) return path;
  if (std::filesystem::path(name).is_absolute()) return {};
  for (const std::string& folder : IncludeFolders_) {
    path = expandFileName((std::filesystem::path(folder) / name).string());
    if (fileExists(path)) return path;
  }
  return {};
}

void TSynPicoBlaze::InitKeywords() {
  TSynHighLighterIDE::InitKeywords();
  addPicoBlazeKeywords(*this);
}

void TSynPicoBlaze::SelectVariant(TPicoBlazeVariant variant) {
  if (!isValidVariant(variant)) return;
  const VariantInfo& info = variantInfo(variant);
  State_.Variant = variant;
  State_.Opcodes = opcodeTable(variant);
  State_.HighestAddress = info.highestAddress();
  State_.AddressDigits = info.addressDigits;
  SetExtensionKeywords(variant == TPicoBlazeVariant::pbt6);
}

const std::string& TSynPicoBlaze::GetRegisterAlias(int registerNumber) const {
  static const std::string kNone;
  if (registerNumber < 0 || registerNumber >= kMaxRegisters) return kNone;
  return State_.RegisterAlias[registerNumber];
}

void TSynPicoBlaze::SetRegisterAlias(int registerNumber, const std::string& name) {
  if (registerNumber < 0 || registerNumber >= kMaxRegisters) return;
  State_.RegisterAlias[registerNumber] = name;
}

void TSynPicoBlaze::BeginAssembly(TPicoBlazeDebugger& debugger) {
  // Whole entries, not only their kinds: no name, file or value of an
  // earlier assembly may show up in this one's panels. Cleared before the
  // block RAMs are freed, so no entry ever refers to a freed object.
  State_.MemMap.fill(TMemMapItem{});
  std::string out;
  bool error = false;
  ProcessLine(apBegin, std::string(), out, error, &debugger, 0);
}

void TSynPicoBlaze::ScanSymbols(const std::string& line, int index, std::string& out,
                                TPicoBlazeDebugger& debugger) {
  bool error = false;
  ProcessLine(apSymbols, line, out, error, &debugger, index);
}

void TSynPicoBlaze::AssembleLine(const std::string& line, int index, std::string& out, bool& error,
                                 TPicoBlazeDebugger& debugger) {
  ProcessLine(apAssemble, line, out, error, &debugger, index);
}

void TSynPicoBlaze::FillUnusedWords(TPicoBlazeDebugger& debugger) {
  if (State_.DefaultJumpLine < 0) return;
  TROMEntry entry;
  for (int a = 0; a < debugger.ROMSize(); ++a) {
    debugger.GetROM(a, entry);
    if (entry.HasCode) continue;
    entry.HasCode = 1;
    entry.Opcode = static_cast<int32_t>(State_.DefaultJumpWord);
    entry.Line = State_.DefaultJumpLine;
    debugger.SetROM(a, entry);
  }
}

void TSynPicoBlaze::EndAssembly(TMemMap& out) {
  out = State_.MemMap;
  std::string text;
  bool error = false;
  ProcessLine(apEnd, std::string(), text, error, nullptr, 0);
}

void TSynPicoBlaze::ProcessLine(int pass, const std::string& text, std::string& out, bool& error,
                                TPicoBlazeDebugger* debugger, int index) {
  out.clear();
  error = false;
  if (index < 1) State_.LocationCounter = 0;
  switch (pass) {
    case apBegin:
      assert(debugger && "pass 0 sets up the debugger's scratch-pad flag");
      if (debugger) beginPass(*debugger);
      return;
    case apEnd:
      State_.Symbols.clear();
      return;
    case apSymbols:
    case apAssemble:
      break;
    default:
      return;
  }
  assert(debugger && "passes 1 and 2 need the program store");
  if (!debugger) return;

  TLine line;
  line.Debugger = debugger;
  line.Variant = debugger->Variant();
  line.Index = index;
  line.Result = pass == apSymbols ? " " : "";
  State_.NextAddress = State_.LocationCounter;
  SetLine(text, index);
  LastErrorMessage_.clear();
  LastErrorFile_.clear();
  try {
    // Reported in pass 2, which every source line goes through; pass 1 sees
    // the line up to the NUL, as the scanner does.
    if (conditionalLine(pass, line, text)) {
      // a condition line, or a line of a branch not taken
    } else if (pass == apAssemble && text.find('\0') != std::string::npos) {
      throw EConvertError(kNulByteError);
    } else if (pass == apSymbols) {
      symbolsPass(line);
    } else {
      assemblePass(line);
    }
  } catch (const EConvertError& e) {
    while (GetTokenKind() != tkNull) Next();
    line.Result = errorListing(e.what());
    LastErrorMessage_ = e.what();
  }
  out = std::move(line.Result);
  error = pass == apAssemble && !out.empty() && out[0] == '?';
  State_.LocationCounter = State_.NextAddress;
}

void TSynPicoBlaze::beginPass(TPicoBlazeDebugger& debugger) {
  TAssemblyState& s = State_;
  s.Includes.clear();
  s.IncludePaths.clear();
  s.BRAMs.Clear();
  s.ExecCommand.clear();
  s.MemFile.clear();
  s.HexFile.clear();
  s.SvfFile.clear();
  s.VHDL.Template.clear();
  s.VHDL.OutputFile.clear();
  s.WordsFile.clear();
  s.Verilog.Template.clear();
  s.Verilog.OutputFile.clear();
  s.COE.FileName.clear();

  s.Symbols.clear();
  const TPicoBlazeVariant variant = debugger.Variant();
  // Register symbols: S00..S1F on pbtII (two digits), S0..SF elsewhere.
  const bool twoDigits = variant == TPicoBlazeVariant::pbtII;
  const int registerSymbols = twoDigits ? 32 : 16;
  for (int r = 0; r < registerSymbols; ++r)
    s.Symbols.tryAdd("S" + hex(static_cast<uint32_t>(r), twoDigits ? 2 : 1), PackSymbol(r, skRegister));
  s.RegisterAlias.fill(std::string());
  // The slots and directives after the common ones are names only where the
  // variant has them, so that they stay free for labels elsewhere.
  const bool pbt6 = variant == TPicoBlazeVariant::pbt6;
  for (int slot = 0; slot < kAllSlotCount; ++slot)
    if (slot < kSlotCount || (pbt6 && variantHasSlot(variant, slot)))
      s.Symbols.tryAdd(upperCase(slotKeyword(slot)),
                       PackSymbol(static_cast<int32_t>(s.Opcodes[slot]), skMnemonic, OperandForms[slot]));
  for (int d = 0; d < (pbt6 ? kAllDirectiveCount : kDirectiveCount); ++d)
    s.Symbols.tryAdd(upperCase(directiveKeyword(d)), PackSymbol(0, skDirective));
  for (const NamedValue& option : OptionSymbols) s.Symbols.tryAdd(option.name, PackSymbol(option.value, skOption));
  for (const NamedValue& condition : ConditionSymbols)
    s.Symbols.tryAdd(condition.name, PackSymbol(condition.value, skCondition));
  for (const auto& [name, value] : s.Defines) s.Symbols.tryAdd(upperCase(name), PackSymbol(value, skConstant));
  s.ConditionRecords.clear();
  s.NextConditionRecord = 0;
  s.Conditions.clear();
  // A new program has not used the scratch pad yet; FETCH and STORE set it.
  if (variant == TPicoBlazeVariant::pbt3 || pbt6) debugger.SetScratchPadUsed(false);
  // A Picoblaze 6 core starts from the chosen defaults; the source's core
  // directives change them in pass 1.
  s.CoreDirectives = 0;
  s.UnresolvedOrigin = false;
  s.DefaultJumpLine = -1;
  if (auto* core = dynamic_cast<TPicoBlaze6Debugger*>(&debugger)) {
    core->SetCoreOptions(core->DefaultOptions);
    s.HighestAddress = core->ROMSize() - 1;
  }
}

namespace {

bool isMapDirective(int d) {
  return d == drBRom || d == drDsRom || d == drDsRam || d == drDsIn || d == drDsOut || d == drDsIo || d == drDs ||
         d == drDsTerm;
}

/// The ORG check of both passes: the address must lie inside program memory.
void checkOrigin(int32_t address, int romSize) {
  if (address >= romSize) throw EConvertError(errorWord(ewBeyondEnd) + hex(static_cast<uint32_t>(romSize - 1), 3));
}

}  // namespace

void TSynPicoBlaze::symbolsPass(TLine& line) {
  TAssemblyState& s = State_;
  while (GetTokenKind() != tkNull) {
    switch (GetTokenKind()) {
      case tkDirective: {
        const int d = directiveOf(GetToken());
        if (d == drOrg) {
          NextNonSpace();
          TValue v;
          try {
            if (ForwardLabels_.empty()) {
              v = Evaluate(*this, s.Symbols);
            } else {
              SymbolTable known = s.Symbols;
              for (const SymbolTable::Entry& e : ForwardLabels_.entries())
                if (!known.contains(e.Name)) known.tryAdd(e.Name, e.Word);
              v = Evaluate(*this, known);
            }
          } catch (const EConvertError& e) {
            if (std::string_view(e.what()) == msg::kUndefined) s.UnresolvedOrigin = true;
            throw;
          }
          s.NextAddress = v.value;  // kept even when out of range
          checkOrigin(v.value, line.Debugger->ROMSize());
        } else if (d == drEqu) {
          if (!line.HasName) fail(kEquate);
          NextNonSpace();
          TValue v = Evaluate(*this, s.Symbols);
          s.Symbols.add(line.Name, PackSymbol(v.value, v.kind));
          if (v.kind == skRegister && v.value >= 0 && v.value < kMaxRegisters) {
            if (!s.RegisterAlias[v.value].empty()) fail(kRegName);
            s.RegisterAlias[v.value] = std::string(line.Name);
          }
        } else if (isMapDirective(d) && line.HasName) {
          NextNonSpace();
          // The name of a constant port stands for its number, as OUTK takes it.
          int port = 0;
          const int32_t value = constantPortOperand(port) ? port : Evaluate(*this, s.Symbols).value;
          s.Symbols.add(line.Name, PackSymbol(value, skConstant));
        } else if (d >= drRomSize && d <= drVector) {
          coreDirective(d, line, true);
        } else if (d == drIncl) {
          do {
            NextNonSpace();
            if (GetTokenKind() != tkString) fail(kSyntax);
            std::string name = dequoted(GetToken());
            std::string path = FindInclude(name);
            if (path.empty()) {
              LastErrorFile_ = ResolvePath(name);
              fail(kNotFound);
            }
            s.Includes.push_back(std::move(name));
            s.IncludePaths.push_back(std::move(path));
            NextNonSpace();
          } while (GetTokenKind() == tkComma);
        }
        break;
      }
      case tkIdentifier:
        line.setName(GetToken());
        NextNonSpace();
        if (GetTokenKind() == tkColon) {
          if (s.Symbols.contains(line.Name)) fail(kLabel);
          s.Symbols.add(line.Name, PackSymbol(s.LocationCounter, skLabel));
        } else if (GetTokenKind() == tkDirective) {
          continue;  // the directive is handled next, with the name in force
        } else if (GetTokenKind() == tkIdentifier) {
          fail(kSyntax);
        }
        break;
      case tkKey:
        s.NextAddress = stmt::addressAfter(s.LocationCounter, line.Debugger->ROMSize());  // operands: pass 2
        break;
      default:
        break;
    }
    NextNonSpace();
  }
}

void TSynPicoBlaze::assemblePass(TLine& line) {
  TAssemblyState& s = State_;
  while (GetTokenKind() != tkNull) {
    switch (GetTokenKind()) {
      case tkComment:
      case tkSpace:
        break;
      case tkDirective:
        assembleDirective(directiveOf(GetToken()), line);
        break;
      case tkIdentifier:
        line.setName(GetToken());
        NextNonSpace();
        if (GetTokenKind() == tkColon) {
          std::optional<uint32_t> word = s.Symbols.find(line.Name);
          if (!word) fail(kLabel);
          TValue label = UnpackChecked(*word);
          if (label.kind != skLabel) fail(kLabel);
          if (label.value != s.LocationCounter) fail(kPhasing);
        } else if (GetTokenKind() == tkDirective) {
          continue;  // the directive uses the name
        } else {
          fail(kColon);
        }
        break;
      case tkKey:
        assembleInstruction(line);
        break;
      default:
        fail(kSyntax);
    }
    NextNonSpace();
  }
}

void TSynPicoBlaze::assembleDirective(int d, TLine& line) {
  TAssemblyState& s = State_;
  switch (d) {
    case drEqu: {
      if (!line.HasName) fail(kEquate);
      NextNonSpace();
      TValue v = Evaluate(*this, s.Symbols);
      std::optional<uint32_t> word = s.Symbols.find(line.Name);
      if (!word) fail(kPhasing);
      TValue stored = UnpackChecked(*word);
      if (stored.value != v.value || stored.kind != v.kind) fail(kDouble);
      if (stored.kind == skRegister)
        line.Result = "s" + hex(static_cast<uint32_t>(stored.value), line.Variant == TPicoBlazeVariant::pbtII ? 2 : 1);
      else
        line.Result = "$" + hex(static_cast<uint32_t>(stored.value), 2);
      return;
    }
    case drOrg: {
      NextNonSpace();
      TValue v = Evaluate(*this, s.Symbols);
      if (v.kind == skRegister || v.kind == skCondition) fail(kAddress);
      s.NextAddress = v.value;
      checkOrigin(v.value, line.Debugger->ROMSize());
      line.Result = "$" + hex(v.value, s.AddressDigits);
      return;
    }
    case drIncl:
      do {
        NextNonSpace();
        if (GetTokenKind() != tkString) fail(kSyntax);
        NextNonSpace();
      } while (GetTokenKind() == tkComma);
      return;
    case drDsRom:
    case drDsRam:
    case drDsIn:
    case drDsOut:
    case drDsIo:
    case drDs:
    case drBRom:
    case drDsTerm:
      mapDirective(d, line);
      return;
    case drExec:
    case drMem:
    case drHex:
    case drWords:
    case drVerilog:
    case drSvf:
    case drVhdl:
    case drCoe:
      outputDirective(d, line);
      return;
    case drRomSize:
    case drPadSize:
    case drBuild:
    case drVector:
      coreDirective(d, line, false);
      return;
    case drDefJump:
      defaultJump(line);
      return;
    default:
      return;  // INC, MACRO, END: reserved, without an effect
  }
}

// ROMSIZE, PADSIZE, BUILD and VECTOR of a Picoblaze 6 core. Pass 1 (define)
// sets the option, so that every line of pass 2 (and the ORG checks that
// follow) sees it; pass 2 lists the value. A second directive of a kind
// must give the same value. Only the simulation needs the vector, so it is
// set in pass 2, where a label further down is known.
void TSynPicoBlaze::coreDirective(int d, TLine& line, bool define) {
  TAssemblyState& s = State_;
  auto* core = dynamic_cast<TPicoBlaze6Debugger*>(line.Debugger);
  if (!core) fail(kNotAllowed);
  if (define && d == drVector) return;
  NextNonSpace();
  TValue v = Evaluate(*this, s.Symbols);
  if (v.kind == skRegister || v.kind == skCondition || v.kind == skOption) fail(kMsgValue);
  TCoreOptions options = core->CoreOptions();
  int* field = nullptr;
  switch (d) {
    case drRomSize:
      if (!TCoreOptions::validRomSize(v.value)) fail(kSize);
      field = &options.RomSize;
      break;
    case drPadSize:
      if (!TCoreOptions::validScratchPadSize(v.value)) fail(kSize);
      field = &options.ScratchPadSize;
      break;
    case drBuild:
      if (v.value < 0 || v.value > 0xFF) fail(kMsgValue);
      field = &options.HwBuild;
      break;
    default:
      if (v.value < 0) fail(kMsgNegative);
      field = &options.InterruptVector;
      break;
  }
  const unsigned bit = 1u << (d - drRomSize);
  if (define) {
    if ((s.CoreDirectives & bit) && *field != v.value) fail(kDouble);
    s.CoreDirectives |= bit;
    *field = v.value;
    // A vector beyond a smaller memory moves to its last word; one that the
    // source gave is reported on its own line.
    if (options.InterruptVector >= options.RomSize) options.InterruptVector = options.RomSize - 1;
    core->SetCoreOptions(options);
    s.HighestAddress = core->ROMSize() - 1;
    return;
  }
  if (d == drVector) {
    if (v.value > s.HighestAddress) fail(kMsgTooFar);
    if (!(s.CoreDirectives & bit)) {
      s.CoreDirectives |= bit;
      *field = v.value;
      core->SetCoreOptions(options);
    }
  }
  if (*field != v.value) fail(kDouble);
  line.Result = "$" + hex(v.value, d == drRomSize || d == drVector ? s.AddressDigits : 2);
}

// DEFJUMP target: the target is checked as JUMP's, in pass 2 where every
// label is known. Given again it must name the same target ("?Double").
void TSynPicoBlaze::defaultJump(TLine& line) {
  TAssemblyState& s = State_;
  if (line.Variant != TPicoBlazeVariant::pbt6) fail(kNotAllowed);
  NextNonSpace();
  TValue target = Evaluate(*this, s.Symbols);
  if (target.value > s.HighestAddress) fail(kMsgTooFar);
  if (target.kind == skRegister || target.kind == skCondition || target.kind == skOption) fail(kMsgAddress);
  EncodingRules rules = EncodingRules::of(line.Variant);
  rules.highestAddress = s.HighestAddress;
  InstructionOperands op;
  op.address = static_cast<int32_t>(checkedCodeAddress(rules, target.value));
  if (s.DefaultJumpLine >= 0 && s.DefaultJumpTarget != target.value) fail(kDouble);
  if (s.DefaultJumpLine < 0) {
    s.DefaultJumpLine = line.Index + 1;
    s.DefaultJumpTarget = target.value;
    s.DefaultJumpWord = composeInstruction(rules, baseOpcode(line.Variant, slJump), ofJump, op);
  }
  line.Result = "$" + hex(target.value, s.AddressDigits);
}

}  // namespace tarvik
