// Arbitrary bytes as the INI settings file: the store opens it or names why
// it cannot, every key and value can be listed and read, and the chain and
// the SVF writer take what is there or report one failure, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/SvfWriter.h"
#include "base/TextFile.h"
#include "fuzz/FuzzArguments.h"
#include "settings/ChainModel.h"
#include "settings/qt/QtSettingsStore.h"

namespace {

std::filesystem::path scratch;

// Every key below `key` (to a depth), every value read as it is stored.
void walk(const tarvik::SettingsStore& store, const std::string& key, int depth, int& budget) {
  if (depth > 4 || --budget < 0) return;
  for (const std::string& name : store.valueNames(key)) {
    try {
      (void)store.readValue(key, name);
    } catch (const tarvik::ESettings&) {
    }
  }
  for (const std::string& sub : store.subKeyNames(key)) walk(store, key.empty() ? sub : key + "\\" + sub, depth + 1, budget);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  scratch = tarvik::fuzzing::enterScratchFolder(argc, argv, "tarvik_settings_ini_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvik;
  if (size > 16384) return 0;
  const std::string path = (scratch / "settings.ini").string();
  if (!writeFileAtomic(path, std::string_view(reinterpret_cast<const char*>(data), size)).empty()) std::abort();
  QtSettingsStore store(path);
  (void)store.readProblem();
  int budget = 200;
  try {
    walk(store, "", 0, budget);
  } catch (const ESettings&) {
  }
  int failures = 0;
  JtagChain chain;
  (void)loadChain(store, chain, [&](const std::string&) { ++failures; });
  if (failures > 1) std::abort();
  std::vector<std::string> lines;
  TSvfWriter writer;
  int logged = 0;
  const auto built = writer.buildLines({1, 2, 3}, store, [&](const std::string&) { ++logged; }, SvfHeader{});
  if (built.has_value() == (logged > 0)) std::abort();  // a file or one failure line
  // Nothing of the file reaches the SVF text as a line of its own.
  if (built)
    for (const std::string& line : *built)
      if (line.find_first_of("\r\n") != std::string::npos) std::abort();
  return 0;
}
