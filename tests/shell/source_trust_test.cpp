// What a source does outside its folder, seen before anything is written,
// and the answers kept per file and content.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assembler/Assembly.h"
#include "assembler/SynPicoBlaze.h"
#include "settings/MemorySettingsStore.h"
#include "shell/SourceTrust.h"
#include "simulator/Debugger.h"
#include "support/ScratchDir.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// The actions of `source` in `folder`, seen by the hook before outputs; the
// hook turns every output off, so nothing is written or started.
SourceActions actionsOf(const std::vector<std::string>& source, const std::string& folder, bool& written) {
  TSynPicoBlaze assembler;
  assembler.SetSearchFolders(folder);
  std::unique_ptr<TPicoBlazeDebugger> debugger = CreateDebugger(TPicoBlazeVariant::pbt3);
  MemorySettingsStore settings;
  SourceActions actions;
  AssembleOptions options;
  options.beforeOutputs = [&](const TSynPicoBlaze& a, TPicoBlazeDebugger& d, AssembleOptions& decided) {
    actions = sourceActions(a, d, folder);
    decided.runExec = false;
    decided.writeOutputs = false;
  };
  std::vector<std::string> listing;
  EXPECT_TRUE(Assemble(assembler, source, listing, *debugger, {}, settings, options));
  written = fs::exists(folder + "/../victim.txt") || fs::exists(folder + "/inside.mem");
  return actions;
}

TEST(SourceTrust, ExecAndEveryFileOutsideTheFolderAreSeenBeforeAnythingIsWritten) {
  ScratchDir dir{"trust"};
  const std::string folder = (dir.path() / "src").string();
  fs::create_directories(folder);
  testing::spit(dir.path() / "shared.psm", "shared EQU 1\n");
  struct Row {
    const char* name;
    std::vector<std::string> source;
    std::string exec;
    std::vector<std::string> outside;
    bool writesOutside;
  } rows[] = {
      {"only its own folder", {"  MEM \"inside.mem\"", "sw DSIN $00, \"sub/../in.txt\"", "  LOAD s0, 1"}, "", {}, false},
      {"EXEC", {"  EXEC \"sh -c 'id > out.txt'\"", "  LOAD s0, 1"}, "sh -c 'id > out.txt'", {}, false},
      {"a MEM file above the folder", {"  MEM \"../victim.txt\"", "  LOAD s0, 1"}, "",
       {"MEM " + folder + "/../victim.txt"}, true},
      {"an absolute log", {"leds DSOUT $01, \"/tmp/tarvik-trust-log.txt\"", "  LOAD s0, 1"}, "",
       {"DSOUT /tmp/tarvik-trust-log.txt"}, true},
      {"an include above the folder, read only", {"  INCL \"../shared.psm\"", "  LOAD s0, shared"}, "",
       {"INCL " + folder + "/../shared.psm"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    bool written = true;
    const SourceActions actions = actionsOf(row.source, folder, written);
    EXPECT_FALSE(written);
    EXPECT_EQ(actions.exec, row.exec);
    EXPECT_EQ(actions.outside, row.outside);
    EXPECT_EQ(actions.writesOutside, row.writesOutside);
    EXPECT_EQ(actions.empty(), row.exec.empty() && row.outside.empty());
  }
  EXPECT_FALSE(fs::exists("/tmp/tarvik-trust-log.txt"));
}

TEST(SourceTrust, AnswersAreKeptPerFileAndContent) {
  MemorySettingsStore store;
  const std::string digest = sourceDigest({"  EXEC \"make\"", "  LOAD s0, 1"});
  EXPECT_EQ(digest.size(), 16u);
  EXPECT_NE(digest, sourceDigest({"  EXEC \"make all\"", "  LOAD s0, 1"}));
  EXPECT_NE(sourceDigest({"ab", "c"}), sourceDigest({"a", "bc"}));

  EXPECT_EQ(storedTrust(store, "/p/a.psm", digest), std::nullopt);
  storeTrust(store, "/p/a.psm", digest, TrustAnswer::runOnce);  // kept nowhere
  EXPECT_EQ(storedTrust(store, "/p/a.psm", digest), std::nullopt);
  storeTrust(store, "/p/a.psm", digest, TrustAnswer::always);
  storeTrust(store, "/p/b.psm", digest, TrustAnswer::noExec);
  EXPECT_EQ(storedTrust(store, "/p/a.psm", digest), TrustAnswer::always);
  EXPECT_EQ(storedTrust(store, "/p/b.psm", digest), TrustAnswer::noExec);
  EXPECT_EQ(storedTrust(store, "/p/a.psm", "0123456789abcdef"), std::nullopt);  // changed: asked again
  EXPECT_EQ(storedTrust(store, "/q/a.psm", digest), std::nullopt);
  // A new answer replaces the file's old one.
  storeTrust(store, "/p/a.psm", "0123456789abcdef", TrustAnswer::noExec);
  EXPECT_EQ(storedTrust(store, "/p/a.psm", "0123456789abcdef"), TrustAnswer::noExec);
  EXPECT_EQ(storedTrust(store, "/p/a.psm", digest), std::nullopt);
  EXPECT_EQ(store.subKeyNames("Trust").size(), 2u);
}

TEST(SourceTrust, DescriptionNamesTheCommandAndTheFiles) {
  SourceActions actions{"make all", {"MEM /x/../victim.txt", "DSOUT /var/log.txt"}, true};
  EXPECT_EQ(describeActions(actions),
            "It runs the command:\n    make all\n"
            "It uses files outside its folder:\n    MEM /x/../victim.txt\n    DSOUT /var/log.txt\n");
}

}  // namespace
}  // namespace tarvik
