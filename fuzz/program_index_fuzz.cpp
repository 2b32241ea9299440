// Arbitrary bytes as a document through the editor's program index, in
// slices of a fuzzed size, with an include file of fuzzed content; then
// every name it found is hovered and looked up, as the editor does. Input
// layout as for the assembly target: one byte (bits 0-2: variant, bit 3: an
// INCL of the include file first, bits 4-7: slice size), the source, and
// after the first NUL byte the include file's text. Files stay inside a
// scratch folder that is the current directory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/TextFile.h"
#include "fuzz/FuzzArguments.h"
#include "fuzz/FuzzInput.h"
#include "base/TextInput.h"
#include "shell/ProgramIndex.h"

namespace {

using namespace tarvik;
namespace fs = std::filesystem;

fs::path scratch;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  scratch = tarvik::fuzzing::enterScratchFolder(argc, argv, "tarvik_index_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ProgramIndexer indexer;  // one for every run, as an editor keeps it
  if (size == 0 || size > 65536) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (input.find('/') != std::string_view::npos) return 0;  // no files outside the scratch folder
  const uint8_t flags = data[0];

  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(scratch, ec)) fs::remove_all(entry.path(), ec);
  const size_t split = input.find('\0');
  std::vector<std::string> source = splitLines(input.substr(0, split));
  if (split != std::string_view::npos && !writeFileAtomic("inc.psm", input.substr(split + 1)).empty()) std::abort();
  if (flags & fuzzing::kIncludeFlag) source.insert(source.begin(), "  INCL \"inc.psm\"");

  const size_t lines = source.size();
  indexer.start(std::move(source), fuzzing::variantOfFlags(flags));
  const int slice = 1 + (flags >> 4);
  while (!indexer.step(slice)) {
  }
  const ProgramIndex index = indexer.take();
  if (index.lines.size() != lines) std::abort();
  for (const LineDiagnostic& d : index.diagnostics) {
    if (d.place.line < 0 || static_cast<size_t>(d.place.line) >= lines || d.word.empty()) std::abort();
    (void)d.text(index.files);
  }
  for (size_t i = 0; i < index.uses.size() && i < 256; ++i) {
    const SymbolUse& use = index.uses[i];
    (void)index.hoverText(use.key);
    if (index.references(use.key).empty()) std::abort();  // a use is its own reference
  }
  for (const SymbolDefinition& d : index.definitions)
    if (index.definition(d.name) == nullptr) std::abort();
  (void)index.completionWords();
  return 0;
}
