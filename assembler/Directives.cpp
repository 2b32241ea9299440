// Pass 2 of the map directives (DSROM, DSRAM, DSIN, DSOUT, DSIO, DS, BROM),
// which declare what lies behind the port addresses, and of the output
// directives (EXEC, MEM, HEX, SVF, VHDL, COE, and WORDS and VERILOG of ours),
// which name the files to write.
#include "assembler/StatementLine.h"

#include <filesystem>
#include <memory>

#include "base/TextFile.h"
#include "simulator/BRAM.h"

namespace tarvik {

using namespace stmt;

namespace {

/// Map directives refuse a register or a condition where an address belongs.
void addressCheck(const TValue& v) {
  if (v.kind == skRegister || v.kind == skCondition) fail(kAddress);
}

}  // namespace

void TSynPicoBlaze::mapDirective(int d, TLine& line) {
  TAssemblyState& s = State_;
  TMemMap& map = s.MemMap;
  NextNonSpace();

  if (d == drDsRom || d == drDsRam) {
    TValue start = Evaluate(*this, s.Symbols);
    addressCheck(start);
    if (start.value < 0 || start.value > kHighestMemBlockStart) fail(kIOMap);
    if (start.value % kMemBlockSize != 0) fail(d == drDsRom ? kROMStart : kRAMStart);
    line.Result = "$" + hex(start.value, 2);
    for (int i = 0; i < kMemBlockSize; ++i) {
      TMemMapItem& cell = map[start.value + i];
      if (cell.Kind != mkNone) fail(kIOMap);
      int32_t value = 0;
      if (d == drDsRom) {
        ExpectComma(*this);  // a ROM block takes exactly 16 values
        cell.Kind = mkROM;
        value = Evaluate(*this, s.Symbols).value;
      } else {
        cell.Kind = mkRAM;
        if (GetTokenKind() == tkComma) {  // missing RAM values are 0
          NextNonSpace();
          value = Evaluate(*this, s.Symbols).value;
        }
      }
      cell.Value = static_cast<uint8_t>(value & 0xFF);
      cell.Written = 0;
    }
    map[start.value].InName = std::string(line.Name);
    map[start.value].OutName = std::string(line.Name);
    return;
  }

  if (d == drBRom) {
    // The object is owned here until the line has succeeded; on any error it
    // is destroyed and no map entry may keep a reference to it.
    auto bram = std::make_unique<TBRAM>();
    TMemMapItem* owner = nullptr;
    try {
      TValue port = Evaluate(*this, s.Symbols);
      addressCheck(port);
      bram->Port = port.value;
      if (port.value < 0 || port.value >= kPortCount || map[port.value].Kind != mkNone) fail(kIOMap);
      TMemMapItem& entry = map[port.value];
      entry.Kind = mkBRAM;
      entry.Visible = 1;
      entry.BRAM = bram.get();
      owner = &entry;
      line.Result = "$" + hex(port.value, 2);
      entry.InName = std::string(line.Name);
      entry.OutName = std::string(line.Name);
      bram->Name = std::string(line.Name);

      ExpectComma(*this);
      TValue size = Evaluate(*this, s.Symbols);
      if (size.kind == skRegister || size.kind == skCondition) fail(kSize);
      bram->SetSize(size.value);  // taken as an unsigned 16-bit byte count
      if (bram->Size() > 255) {
        // A block beyond one byte of address also takes the neighbouring port,
        // through which the high address byte would be written.
        TMemMapItem& partner = map[port.value ^ 1];
        if (partner.Kind != mkNone) fail(kIOMap);
        partner.Kind = mkBRAM;
        partner.Visible = 1;
        partner.BRAM = nullptr;
      }

      ExpectComma(*this);
      if (GetTokenKind() != tkString) fail(kSyntax);
      bram->SetInitFile(ResolvePath(dequoted(GetToken())));
      bram->LoadInit(Log);  // reports its own failures; the line goes on
      NextNonSpace();
    } catch (...) {
      if (owner != nullptr && owner->BRAM == bram.get()) owner->BRAM = nullptr;
      throw;
    }
    s.BRAMs.Add(std::move(bram));
    return;
  }

  if (d == drDsTerm) {
    terminalDirective(line);
    return;
  }

  // DSIN, DSOUT, DSIO, DS: one port. DSOUT also takes a constant port of
  // OUTK, k0 to k15, which lies in a space of its own.
  if (int k = 0; constantPortOperand(k)) {
    if (d != drDsOut) fail(kIOMap);
    TMemMapItem& entry = map[static_cast<size_t>(constantPortIndex(k))];
    if (entry.Kind != mkNone) fail(kMap);
    entry.Kind = mkOutput;
    entry.Visible = 1;
    line.Result = "k" + std::to_string(k);
    entry.OutFormat.clear();
    outputFileAndFormat(entry);
    entry.OutName = std::string(line.Name);
    return;
  }
  TValue port = Evaluate(*this, s.Symbols);
  addressCheck(port);
  if (port.value < 0 || port.value >= kPortCount) fail(kIOMap);
  TMemMapItem& entry = map[port.value];
  const std::string listing = "$" + hex(port.value, 2);

  switch (d) {
    case drDsIn:
      if (entry.Kind == mkNone) entry.Kind = mkInput;
      else if (entry.Kind == mkOutput) entry.Kind = mkInAndOut;
      else fail(kMap);
      entry.Visible = 1;
      line.Result = listing;
      if (GetTokenKind() == tkComma) {
        ExpectComma(*this);
        if (GetTokenKind() != tkString) fail(kSyntax);
        entry.InFile = ResolvePath(dequoted(GetToken()));
      }
      entry.InName = std::string(line.Name);
      return;
    case drDsOut:
    case drDsIo:
      if (d == drDsOut) {
        if (entry.Kind == mkNone) entry.Kind = mkOutput;
        else if (entry.Kind == mkInput) entry.Kind = mkInAndOut;
        else fail(kMap);
      } else {
        if (entry.Kind != mkNone) fail(kMap);
        entry.Kind = mkInOut;
      }
      entry.Visible = 1;
      line.Result = listing;
      if (d == drDsOut) entry.OutFormat.clear();  // a format only goes with a file
      outputFileAndFormat(entry);
      if (d == drDsIo) entry.InName = std::string(line.Name);
      entry.OutName = std::string(line.Name);
      return;
    case drDs:
      // A port without a panel; an address declared otherwise keeps its kind.
      if (entry.Kind == mkNone) {
        entry.Kind = mkInOut;
        entry.Visible = 0;
        line.Result = listing;
      }
      entry.InName = std::string(line.Name);
      entry.OutName = std::string(line.Name);
      return;
    default:
      return;
  }
}

// DSTERM rx, tx, status [, rxbit, txbit]: the terminal's three ports and
// optionally the status bits "receive data present" and "transmit full".
// The ports must be free; received data and status are both read, so they
// need two ports, while the transmit port may share either. One terminal
// per program.
void TSynPicoBlaze::terminalDirective(TLine& line) {
  TMemMap& map = State_.MemMap;
  for (const TMemMapItem& e : map)
    if (e.Terminal != 0) fail(kNotAllowed);
  int ports[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) ExpectComma(*this);
    TValue port = Evaluate(*this, State_.Symbols);
    addressCheck(port);
    if (port.value < 0 || port.value >= kPortCount) fail(kIOMap);
    if (map[port.value].Kind != mkNone) fail(kMap);
    ports[i] = port.value;
  }
  if (ports[0] == ports[2]) fail(kMap);
  struct {
    int rx, tx;
  } bits{kDefaultRxReadyBit, kDefaultTxFullBit};
  if (GetTokenKind() == tkComma) {
    for (int i = 0; i < 2; ++i) {
      ExpectComma(*this);
      TValue bit = Evaluate(*this, State_.Symbols);
      if (bit.kind == skRegister || bit.kind == skCondition || bit.value < 0 || bit.value > 7) fail(errorWord(ewValue));
      (i == 0 ? bits.rx : bits.tx) = bit.value;
    }
    if (bits.rx == bits.tx) fail(errorWord(ewValue));
  }
  const uint8_t bitField = static_cast<uint8_t>(bits.rx | bits.tx << 4);
  const uint8_t roles[3] = {kTerminalRx, kTerminalTx, kTerminalStatus};
  for (int i = 0; i < 3; ++i) {
    TMemMapItem& e = map[ports[i]];
    e.Kind = mkInOut;
    e.Visible = 0;
    e.Terminal |= roles[i];
    e.TerminalBits = bitField;
    e.InName = e.OutName = std::string(line.Name);
  }
  line.Result = "$" + hex(ports[0], 2);
}

void TSynPicoBlaze::outputFileAndFormat(TMemMapItem& entry) {
  if (GetTokenKind() != tkComma) return;
  ExpectComma(*this);
  if (GetTokenKind() != tkString) fail(kSyntax);
  entry.OutFile = ResolvePath(dequoted(GetToken()));
  NextNonSpace();
  if (GetTokenKind() != tkComma) return;
  ExpectComma(*this);
  if (GetTokenKind() != tkString) fail(kSyntax);
  entry.OutFormat = dequoted(GetToken());  // used as written, not a path
}

bool TSynPicoBlaze::constantPortOperand(int& port) {
  if (State_.Variant != TPicoBlazeVariant::pbt6 || GetTokenKind() != tkIdentifier) return false;
  const std::string_view token = GetToken();
  if (token.size() < 2 || token.size() > 3 || (token[0] != 'k' && token[0] != 'K')) return false;
  int value = 0;
  for (char c : token.substr(1)) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value >= kConstantPortCount) fail(kIOMap);  // on Picoblaze 6 the form names no symbol
  port = value;
  NextNonSpace();
  return true;
}

void TSynPicoBlaze::outputDirective(int d, TLine& line) {
  TAssemblyState& s = State_;
  // One file operand: the target must still be free, the token a string.
  auto fileTarget = [this](std::string& target) {
    if (!target.empty()) fail(kNotAllowed);
    NextNonSpace();
    if (GetTokenKind() != tkString) fail(kSyntax);
    target = ResolvePath(dequoted(GetToken()));
    NextNonSpace();
  };
  // A template, the file to write and optionally the entity (or module)
  // name, which is else the file's name without its extension.
  auto templateTarget = [this](TVHDLFile& target) {
    if (!target.Template.empty()) fail(kNotAllowed);
    NextNonSpace();
    if (GetTokenKind() != tkString) fail(kSyntax);
    target.Template = ResolvePath(dequoted(GetToken()));
    if (!fileExists(target.Template)) {
      LastErrorFile_ = target.Template;
      fail(kNotFound);
    }
    NextNonSpace();
    ExpectComma(*this);
    if (GetTokenKind() != tkString) fail(kSyntax);
    target.OutputFile = ResolvePath(dequoted(GetToken()));
    NextNonSpace();
    if (GetTokenKind() == tkComma) {
      ExpectComma(*this);
      if (GetTokenKind() != tkString) fail(kSyntax);
      target.Entity = dequoted(GetToken());
    } else {
      target.Entity = std::filesystem::path(target.OutputFile).stem().string();
    }
  };

  switch (d) {
    case drExec:
      if (!s.ExecCommand.empty()) fail(kNotAllowed);
      NextNonSpace();
      if (GetTokenKind() != tkString) fail(kSyntax);
      s.ExecCommand = dequoted(GetToken());  // the command line is used as written
      NextNonSpace();
      return;
    case drMem: fileTarget(s.MemFile); return;
    case drHex: fileTarget(s.HexFile); return;
    case drSvf: fileTarget(s.SvfFile); return;
    case drWords: fileTarget(s.WordsFile); return;
    case drVhdl: templateTarget(s.VHDL); return;
    case drVerilog: templateTarget(s.Verilog); return;
    case drCoe: {
      if (!s.COE.FileName.empty()) fail(kCOENotAllowed);
      const bool narrow = line.Variant == TPicoBlazeVariant::pbtI || line.Variant == TPicoBlazeVariant::pbtC;
      s.COE.Width = narrow ? 8 : 18;
      NextNonSpace();
      if (GetTokenKind() != tkString) fail(kSyntax);
      s.COE.FileName = ResolvePath(dequoted(GetToken()));
      NextNonSpace();
      if (narrow) {
        // Only the 16-bit cores may ask for a 16-bit wide image.
        if (GetTokenKind() == tkComma) {
          NextNonSpace();
          TValue width = Evaluate(*this, s.Symbols);
          if (width.value != 8 && width.value != 16) fail(kWidth);
          s.COE.Width = width.value;
        }
        NextNonSpace();
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace tarvik
