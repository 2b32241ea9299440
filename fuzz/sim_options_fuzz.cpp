// Arbitrary command lines (arguments split at NUL bytes) through
// tarvik-sim's option parser and the Picoblaze 6 core options it shares:
// an error or a set of options, never a crash; what it accepts lies in the
// ranges it promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/tarvik-sim/Options.h"
#include "processor/MemMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::vector<std::string> args{"tarvik-sim"};
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty() && args.size() < 64) {
    const size_t nul = rest.find('\0');
    args.emplace_back(rest.substr(0, nul));
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  }
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  tarvik::sim::Options options;
  const std::string error = tarvik::sim::parseOptions(static_cast<int>(args.size()), argv.data(), options);
  if (!error.empty() || options.help || options.version) return 0;
  if (options.file.empty()) std::abort();
  // A port is 0..255; a constant port of Picoblaze 6 (k0..k15) is held by its
  // map index, after the ports.
  for (const tarvik::sim::PortOption& p : options.ports)
    if (p.port < 0 || p.port >= tarvik::kMapSize) std::abort();
  for (int b : options.breakpoints)
    if (b < 0) std::abort();
  return 0;
}
