// What a source does beyond its own folder when it is assembled and run:
// the command of its EXEC directive and the files outside its folder that
// its directives name. The IDE asks before it lets a source it has not been
// told to trust do either, and keeps the answer per file and content.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvik {

class SettingsStore;
class TPicoBlazeDebugger;
class TSynPicoBlaze;

struct SourceActions {
  std::string exec;                  // the EXEC command, "" for none
  std::vector<std::string> outside;  // "MEM /abs/x.mem" and the like: directive and full path
  bool writesOutside = false;        // one of `outside` is written (not only read)
  bool empty() const { return exec.empty() && outside.empty(); }
};

/// What the assembled source asks for: its EXEC command, and every file of
/// MEM, HEX, COE, VHDL (template and output), WORDS, VERILOG, SVF, DSOUT,
/// DSIN, BROM and INCL that lies outside `folder` (after "." and ".." are
/// resolved), in that order.
SourceActions sourceActions(const TSynPicoBlaze& assembler, const TPicoBlazeDebugger& debugger,
                            const std::string& folder);

/// The text shown when asking: the command it will run and where it will
/// read and write.
std::string describeActions(const SourceActions& actions);

/// A digest of the source's lines (64-bit FNV-1a as 16 hexadecimal digits):
/// a changed source is asked about again.
std::string sourceDigest(const std::vector<std::string>& lines);

enum class TrustAnswer { runOnce, always, noExec };

/// The stored answer for this file and content ("always" or "noExec"), if
/// any. Kept below "Trust": one subkey per file with the values "File",
/// "Digest" and "Answer". A store that cannot be read has none.
std::optional<TrustAnswer> storedTrust(const SettingsStore& store, const std::string& file, const std::string& digest);

/// Stores "always" or "noExec" for the file and content, replacing what the
/// file had; "runOnce" stores nothing. Throws ESettings when the store
/// cannot be written.
void storeTrust(SettingsStore& store, const std::string& file, const std::string& digest, TrustAnswer answer);

/// Takes the map's DSOUT logs outside `folder` away, so that a source not
/// trusted to write there logs nothing there. Returns how many it took.
int dropOutsideLogs(TPicoBlazeDebugger& debugger, const std::string& folder);

}  // namespace tarvik
