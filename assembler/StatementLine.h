// Per-line state and small helpers shared by the statement assembler's
// source files (passes, instruction encoding, directives). Not for callers.
#pragma once

#include <limits>

#include "assembler/ErrorWords.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <cerrno>
// errno's EIO macro would replace the exception class name; the standard
// headers that use it are included above, before it goes.
#include "assembler/Evaluator.h"
#include "assembler/HexText.h"
#include "assembler/SynPicoBlaze.h"
#include "processor/Errors.h"

namespace tarvik {

/// What one call of a pass knows about its line.
struct TSynPicoBlaze::TLine {
  TPicoBlazeDebugger* Debugger = nullptr;
  TPicoBlazeVariant Variant = TPicoBlazeVariant::none;  // the debugger's variant
  int Index = 0;                                        // 0-based line index
  bool HasName = false;
  // The identifier in front, as written: map names and register aliases keep
  // its spelling; the symbol table compares and stores it in upper case. A
  // slice of the scanner's line copy, valid while the line is processed.
  std::string_view Name;
  std::string Result;  // listing text (pass 2) or " " (pass 1)

  void setName(std::string_view token) {
    HasName = true;
    Name = token;
  }
};

namespace stmt {

// Messages of the statement assembler (the instruction encoder's are in
// Encoding.h, the evaluator's in Evaluator.h).
inline constexpr const char* kEquate = errorWord(ewEquate);
inline constexpr const char* kRegName = errorWord(ewRegName);
inline constexpr const char* kLabel = errorWord(ewLabel);
inline constexpr const char* kSyntax = errorWord(ewSyntax);
inline constexpr const char* kNotFound = errorWord(ewNotFound);
inline constexpr const char* kPhasing = errorWord(ewPhasing);
inline constexpr const char* kDouble = errorWord(ewDouble);
inline constexpr const char* kAddress = errorWord(ewAddress);
inline constexpr const char* kColon = errorWord(ewColon);
inline constexpr const char* kIOMap = errorWord(ewIOMap);
inline constexpr const char* kROMStart = errorWord(ewROMStart);
inline constexpr const char* kRAMStart = errorWord(ewRAMStart);
inline constexpr const char* kMap = errorWord(ewMap);
inline constexpr const char* kSize = errorWord(ewSize);
inline constexpr const char* kNotAllowed = errorWord(ewNotAllowed);
inline constexpr const char* kCOENotAllowed = errorWord(ewCOENotAllowed);  // COE spells it so
inline constexpr const char* kWidth = errorWord(ewWidth);

[[noreturn]] inline void fail(const char* message) { throw EConvertError(message); }

/// Upper-case hexadecimal of the 32-bit pattern with at least `digits` digits.
inline std::string hex(uint32_t value, int digits) { return hexText(value, digits); }
inline std::string hex(int32_t value, int digits) { return hexText(static_cast<uint32_t>(value), digits); }

/// The address after an instruction at `address`. The counter can stand at
/// any value an ORG gave it; at the largest there is no next one, which is
/// a line error like an ORG beyond the end, not an overflow.
inline int32_t addressAfter(int32_t address, int romSize) {
  if (address == std::numeric_limits<int32_t>::max())
    throw EConvertError(errorWord(ewBeyondEnd) + hex(static_cast<uint32_t>(romSize - 1), 3));
  return address + 1;
}

/// The directive a tkDirective token names, or -1.
int directiveOf(std::string_view token);

/// True when a file of that name exists (relative names against the current directory).
bool fileExists(const std::string& name);

}  // namespace stmt
}  // namespace tarvik
