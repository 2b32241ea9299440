// The EXEC command and the outside files of a source, and the answers kept
// about them.
#include "shell/SourceTrust.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "assembler/SynPicoBlaze.h"
#include "settings/SettingsStore.h"
#include "simulator/BRAM.h"
#include "simulator/Debugger.h"

namespace tarvik {

namespace {

constexpr std::string_view kTrustKey = "Trust";

// Inside `folder` after "." and ".." are resolved (no link is followed: the
// name is what the source wrote).
bool inside(const std::string& path, const std::string& folder) {
  namespace fs = std::filesystem;
  const fs::path file = fs::path(path).lexically_normal();
  const fs::path base = fs::path(folder).lexically_normal();
  const fs::path relative = file.lexically_relative(base);
  return !relative.empty() && *relative.begin() != ".." && !relative.is_absolute();
}

const char* answerText(TrustAnswer answer) { return answer == TrustAnswer::always ? "always" : "noExec"; }

}  // namespace

SourceActions sourceActions(const TSynPicoBlaze& assembler, const TPicoBlazeDebugger& debugger,
                            const std::string& folder) {
  SourceActions actions;
  actions.exec = assembler.ExecCommand();
  auto note = [&](const char* directive, const std::string& path, bool written) {
    if (path.empty() || inside(path, folder)) return;
    actions.outside.push_back(std::string(directive) + " " + path);
    actions.writesOutside = actions.writesOutside || written;
  };
  note("MEM", assembler.MemFile(), true);
  note("HEX", assembler.HexFile(), true);
  note("COE", assembler.COE().FileName, true);
  note("VHDL", assembler.VHDL().Template, false);
  note("VHDL", assembler.VHDL().OutputFile, true);
  note("WORDS", assembler.WordsFile(), true);
  note("VERILOG", assembler.Verilog().Template, false);
  note("VERILOG", assembler.Verilog().OutputFile, true);
  note("SVF", assembler.SvfFile(), true);
  TMemMapItem item;
  for (int port = 0; port < kMapSize; ++port) {  // the constant ports too
    debugger.GetMapItem(port, item);
    if (item.Kind == mkNone) continue;
    note("DSOUT", item.OutFile, true);
    note("DSIN", item.InFile, false);
  }
  for (int i = 0; i < assembler.BRAMs().Count(); ++i) note("BROM", assembler.BRAMs()[i]->InitFile, false);
  for (const std::string& path : assembler.IncludePaths()) note("INCL", path, false);
  return actions;
}

std::string describeActions(const SourceActions& actions) {
  std::string text;
  if (!actions.exec.empty()) text += "It runs the command:\n    " + actions.exec + "\n";
  if (!actions.outside.empty()) {
    text += "It uses files outside its folder:\n";
    for (const std::string& file : actions.outside) text += "    " + file + "\n";
  }
  return text;
}

std::string sourceDigest(const std::vector<std::string>& lines) {
  uint64_t hash = 1469598103934665603ull;
  auto add = [&hash](unsigned char c) { hash = (hash ^ c) * 1099511628211ull; };
  for (const std::string& line : lines) {
    for (char c : line) add(static_cast<unsigned char>(c));
    add('\n');
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::optional<TrustAnswer> storedTrust(const SettingsStore& store, const std::string& file, const std::string& digest) {
  try {
    for (const std::string& sub : store.subKeyNames(kTrustKey)) {
      const std::string key = std::string(kTrustKey) + "\\" + sub;
      if (store.readStringOrEmpty(key, "File") != file) continue;
      if (store.readStringOrEmpty(key, "Digest") != digest) return std::nullopt;
      const std::string answer = store.readStringOrEmpty(key, "Answer");
      if (answer == "always") return TrustAnswer::always;
      if (answer == "noExec") return TrustAnswer::noExec;
      return std::nullopt;
    }
  } catch (const ESettings&) {
  }
  return std::nullopt;
}

void storeTrust(SettingsStore& store, const std::string& file, const std::string& digest, TrustAnswer answer) {
  if (answer == TrustAnswer::runOnce) return;
  std::string key;
  int free = 0;
  for (const std::string& sub : store.subKeyNames(kTrustKey)) {
    const std::string k = std::string(kTrustKey) + "\\" + sub;
    if (store.readStringOrEmpty(k, "File") == file) key = k;
    free = std::max(free, std::atoi(sub.c_str()) + 1);
  }
  if (key.empty()) key = std::string(kTrustKey) + "\\" + std::to_string(free);
  store.writeString(key, "File", file);
  store.writeString(key, "Digest", digest);
  store.writeString(key, "Answer", answerText(answer));
}

int dropOutsideLogs(TPicoBlazeDebugger& debugger, const std::string& folder) {
  int dropped = 0;
  TMemMapItem item;
  for (int port = 0; port < kMapSize; ++port) {  // the constant ports too
    debugger.GetMapItem(port, item);
    if (item.OutFile.empty() || inside(item.OutFile, folder)) continue;
    item.OutFile.clear();
    debugger.SetMapItem(port, item);
    ++dropped;
  }
  return dropped;
}

}  // namespace tarvik
