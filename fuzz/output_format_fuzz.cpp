// Arbitrary DSOUT format texts with arbitrary values: the check and the
// formatter agree, and a port that logs with the format writes exactly the
// formatter's lines, in order, through its fast table and its slow path.
// Input layout: two bytes of value bias, then the format text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "devices/OutputFormat.h"
#include "devices/PortModel.h"
#include "fuzz/FuzzArguments.h"

namespace {

std::filesystem::path scratch;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  scratch = tarvik::fuzzing::enterScratchFolder(argc, argv, "tarvik_output_format_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvik;
  if (size < 2 || size > 4096) return 0;
  const int bias = (data[0] | data[1] << 8) - 0x8000;  // also negative and beyond a byte
  const std::string format(reinterpret_cast<const char*>(data) + 2, size - 2);

  const bool valid = isValidOutputFormat(format);
  std::string expected;
  for (int v : {0, 1, 0x7F, 0xFF, bias, bias & 0xFF}) {
    const std::optional<std::string> line = applyOutputFormat(format, v);
    check(line.has_value() == valid);
    if (line) expected += *line + "\r\n";
  }
  if (!valid || format.empty()) return 0;

  // The same values through a port's log.
  const std::string path = (scratch / "log.txt").string();
  {
    OutputPort port;
    port.SetFormat(format);
    port.SetLogFile(path);
    for (int v : {0, 1, 0x7F, 0xFF, bias, bias & 0xFF}) check(port.TrySetValue(v));
    check(port.FlushLog());
  }
  // Read as raw bytes: the text reader would refuse a log of NULs as UTF-16.
  std::ifstream in(path, std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  check(got == expected);
  std::filesystem::remove(path);
  return 0;
}
