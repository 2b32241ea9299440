// Arbitrary bytes as a DSIN input file: read at a reset, taken line by line
// by IN, with the values that parse and a report for each line that does
// not, and never more values than lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/TextFile.h"
#include "base/TextInput.h"
#include "devices/PortModel.h"
#include "fuzz/FuzzArguments.h"

namespace {

std::filesystem::path scratch;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  scratch = tarvik::fuzzing::enterScratchFolder(argc, argv, "tarvik_input_file_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvik;
  if (size > 65536) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = (scratch / "in.txt").string();
  if (!writeFileAtomic(path, bytes).empty()) std::abort();

  // What the lines should give, from the reader and the value parser.
  std::vector<std::string> lines;
  std::string error;
  const bool readable = readTextLines(path, lines, error);

  size_t reports = 0;
  InputPort port(PortReports{[&](const std::string&) { ++reports; }, {}});
  port.SetInputFile(path);
  check(port.ReloadInputFile() == readable);
  if (!readable) return 0;
  // The reset takes the first line at once; each IN takes the next.
  int value = 0;
  size_t bad = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::optional<int> v = parseInputValue(lines[i]);
    if (v) {
      value = *v;
    } else {
      ++bad;
    }
    if (i == 0) {
      check(port.value() == value);
    } else {
      (void)port.NextValue();
      check(port.value() == value);
    }
  }
  check(reports == bad);
  check(port.remainingLines() == 0);
  return 0;
}
