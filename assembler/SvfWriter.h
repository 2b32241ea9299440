// Writes a Serial Vector Format file that loads the assembled program into a
// running device through the JTAG chain described in the settings store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Product.h"
#include "processor/Log.h"

namespace tarvik {

class SettingsStore;
class TPicoBlazeDebugger;

/// The target chip of the scan chain, as read from the store's "SVF\Target".
struct TTarget {
  std::string Chip;
  int32_t IRLength = 0;      // instruction register length, bits
  int32_t ID = 0;            // expected IDCODE register content
  int32_t IDCODE = 0;        // opcode of the IDCODE instruction
  int32_t USER1 = 0;         // opcode of the USER1 instruction
  int32_t AddressWidth = 0;  // bit position of the word address in a data scan
  int32_t DataWidth = 0;     // scan length is AddressWidth + DataWidth
  bool AddressFirst = false;

  bool operator==(const TTarget&) const = default;
};

/// Who generated the file, for the first header line.
struct SvfHeader {
  std::string title = kProductTitle;
  /// The product version text; nullopt when the program carries no version
  /// information (the line then ends after the title).
  std::optional<std::string> productVersion;
};

/// The low `bits` bits of `value` as upper-case hex, ceil(bits/4) digits,
/// zero-padded; -1 gives all ones for any width; 0 (or fewer) bits give "0".
std::string HexBits(int bits, int64_t value);

/// The SVF writer with the target values it keeps from run to run: a run that
/// finds no "SVF\Target" key reuses the values of the last run that did.
class TSvfWriter {
 public:
  /// Starts with an empty name and zeros.
  TTarget SVFTarget;

  /// The file's lines for the given program words (word a at index a), or
  /// nullopt when the chain settings could not be read; then the one
  /// "Failure: ...; SVF info not set, SVF generation aborted" line has been
  /// logged. SVFTarget takes the target key's values whenever that key could
  /// be read, even if a later read of the run fails.
  std::optional<std::vector<std::string>> buildLines(const std::vector<uint32_t>& words, const SettingsStore& store,
                                                     const LogFn& log, const SvfHeader& header = {});

  /// Builds the lines and writes them to `fileName` (CR LF, temporary file
  /// then rename), logging "Assembler saving to SVF Target: \"PATH\"" first
  /// and "Failure: REASON" when the file cannot be written. Returns false only
  /// when it aborted for lack of chain settings (the caller then skips EXEC);
  /// a write failure returns true.
  bool write(const std::string& fileName, const std::vector<uint32_t>& words, const SettingsStore& store,
             const LogFn& log, const SvfHeader& header = {});
};

/// The program words 0 .. ROMSize()-1 of a simulator object.
std::vector<uint32_t> programWords(const TPicoBlazeDebugger& program);

/// The process-wide writer whose SVFTarget lives as long as the program.
TSvfWriter& svfWriter();

/// The driver's entry: svfWriter().write(fileName, programWords(program), ...).
/// Returns false when the SVF generation was aborted for lack of chain
/// settings (skip EXEC), true otherwise (also when the file write failed).
bool WriteSVF(const std::string& fileName, const TPicoBlazeDebugger& program, const SettingsStore& store,
              const LogFn& log, const SvfHeader& header = {});

}  // namespace tarvik
