// Arbitrary bytes as a source through all three phases of the driver, on
// every variant, with an include file of fuzzed content. Input layout: one
// byte (bits 0-2: variant, bit 3: put an INCL of the include file first, see
// fuzz/FuzzInput.h),
// then the source, then after the first NUL byte the include file's text.
// File names stay inside a scratch folder that is the current directory;
// EXEC commands are never started.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/Assembly.h"
#include "assembler/SynPicoBlaze.h"
#include "base/TextFile.h"
#include "fuzz/FuzzArguments.h"
#include "fuzz/FuzzInput.h"
#include "settings/MemorySettingsStore.h"
#include "simulator/Debugger.h"

namespace {

using namespace tarvik;
namespace fs = std::filesystem;

// The scratch folder, created once and made the current directory.
fs::path scratch;

struct Fixture {
  TSynPicoBlaze assembler;  // one instance for every run, as in the programs
  std::unique_ptr<TPicoBlazeDebugger> debuggers[kVariantCount];
  MemorySettingsStore settings;
  Fixture() {
    for (int v = 1; v <= kVariantCount; ++v) debuggers[v - 1] = CreateDebugger(variantFromNumber(v));
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  scratch = tarvik::fuzzing::enterScratchFolder(argc, argv, "tarvik_assembly_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture fixture;
  if (size == 0 || size > 65536) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  // A path with a folder part could reach files outside the scratch folder.
  if (input.find('/') != std::string_view::npos) return 0;
  const uint8_t flags = data[0];

  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(scratch, ec)) fs::remove_all(entry.path(), ec);

  const size_t split = input.find('\0');
  std::vector<std::string> source = splitLines(input.substr(0, split));
  if (split != std::string_view::npos) {
    if (!writeFileAtomic("inc.psm", input.substr(split + 1)).empty()) std::abort();
  }
  if (flags & fuzzing::kIncludeFlag) source.insert(source.begin(), "  INCL \"inc.psm\"");

  TPicoBlazeDebugger& debugger = *fixture.debuggers[static_cast<int>(fuzzing::variantOfFlags(flags)) - 1];
  std::vector<std::string> listing;
  size_t logged = 0;
  AssembleOptions options;
  options.runExec = false;
  Assemble(fixture.assembler, source, listing, debugger, [&](const std::string&) { ++logged; }, fixture.settings,
           options);
  if (listing.size() != source.size()) std::abort();  // one listing entry per source line, always
  return 0;
}
