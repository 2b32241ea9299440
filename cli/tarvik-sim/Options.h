// The command line of tarvik-sim: what to assemble and run, and how.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "processor/MemMap.h"
#include "processor/Variant.h"
#include "simulator/Debugger.h"

namespace tarvik::sim {

inline constexpr uint64_t kDefaultMaxSteps = 1'000'000;

/// A port declared on the command line, as a DSIN, DSOUT or DSIO line would.
struct PortOption {
  enum Kind { input, output, inOut } kind;
  int port;          // 0-255, or a constant port's map index (k0-k15)
  std::string file;  // input: the input-value file; output: the log file (may be empty)
  std::string format;  // output: the log's format ("%d"); empty for the default
  std::string spelling;  // the option as given, for messages
};

struct Options {
  std::string file;
  TPicoBlazeVariant variant = TPicoBlazeVariant::pbt3;
  bool variantGiven = false;  // else the source's "; variant:" note, else 3
  TCoreOptions core;       // Picoblaze 6: what the assembly starts from
  bool coreGiven = false;
  uint64_t maxSteps = kDefaultMaxSteps;  // calls of Step, interrupt steps included
  std::vector<int> breakpoints;          // code addresses
  uint64_t irqEvery = 0;                 // 0: no periodic edge request
  bool irqLevel = false;
  bool chip = false;  // the chip's rules where a program misuses the processor
  bool werror = false;  // a run warning fails the run
  bool trace = false;
  bool quiet = false;
  bool json = false;
  bool outputCounts = false;  // writes per port instead of each write
  bool writeOutputs = false;
  std::vector<std::string> includeFolders;  // -I: searched for INCL after the source's folder
  std::vector<PortOption> ports;  // --in, --out, --io, in the order given
  std::vector<int> textPorts;     // --text: output ports printed as text (map indexes)
  bool openPorts = false;         // every port left undeclared reads 0 and shows its writes
  bool terminalGiven = false;     // --terminal RX,TX,STATUS[,RXBIT,TXBIT]
  int terminal[5] = {0, 0, 0, kDefaultRxReadyBit, kDefaultTxFullBit};
  std::string terminalSpelling;
  uint64_t terminalPace = 0;         // --terminal-pace: instructions per byte sent
  std::vector<std::string> expects;  // --expect, escapes resolved
  std::string coverageFile;  // --coverage: the lcov tracefile to write
  bool profile = false;      // --profile: the routine table after the run
  std::string vcdFile;       // --vcd: the Value Change Dump to write
  std::string timeFrom, timeTo;  // --time-between FROM,TO: labels
  uint64_t frequencyMHz = 80;    // --frequency: the clock of --vcd
  bool help = false;
  bool version = false;
};

/// Parses argv[1..]. Options take their value as the next argument or after
/// '=' (--max-steps=10). Returns an empty string on success, otherwise the
/// reason for a usage error. Addresses are checked against the variant's
/// program memory once all options are read.
std::string parseOptions(int argc, const char* const* argv, Options& options);

/// TEXT of --expect with \\n, \\r, \\t and \\\\ resolved; false for another
/// escape.
bool resolveEscapes(std::string_view text, std::string& out);

/// The port of option `option` as given: 0-255 in any number form, or k0-k15
/// for a constant port (its map index). Empty on success, otherwise the
/// usage error.
std::string parsePortName(std::string_view option, std::string_view text, int& index);

/// The text printed by --help.
std::string usageText();

}  // namespace tarvik::sim
