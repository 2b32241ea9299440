// Arbitrary requests through ipwizard's check and its generation into a
// scratch project from the built templates: a request that passes the check
// is written whole; one that does not writes nothing; no staging folder or
// working copy is ever left; every planned edit stays inside its template.
// Input: the FuzzedDataProvider stream of the ticks, texts and baud rate.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz/FuzzArguments.h"
#include "ipwizard/engine/Generator.h"

namespace {

namespace fs = std::filesystem;
fs::path scratch;

void check(bool ok) {
  if (!ok) std::abort();
}

// The built templates, with stand-ins for the processor files that are not
// part of the project.
void makeSystemFolder(const fs::path& system) {
  fs::create_directories(system);
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(IPWIZARD_SYSTEM_DIR, ec))
    fs::copy_file(e.path(), system / e.path().filename(), fs::copy_options::overwrite_existing, ec);
  for (const char* name : {"kcpsm3.vhd", "embedded_kcpsm3.vhd", "ROM_blank.vhd", "ROM_jtag.vhd"})
    if (!fs::exists(system / name)) {
      std::FILE* f = std::fopen((system / name).c_str(), "wb");
      if (f) {
        std::fputs("-- stand-in\n", f);
        std::fclose(f);
      }
    }
}

std::string portText(FuzzedDataProvider& in) {
  // Mostly two hex digits, so that generation is reached; sometimes anything.
  static constexpr char kHex[] = "0123456789abcdefABCDEF";
  if (in.ConsumeIntegralInRange(0, 7) == 0) return in.ConsumeRandomLengthString(4);
  std::string text;
  text += kHex[in.ConsumeIntegralInRange<size_t>(0, sizeof kHex - 2)];
  text += kHex[in.ConsumeIntegralInRange<size_t>(0, sizeof kHex - 2)];
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  scratch = tarvik::fuzzing::enterScratchFolder(argc, argv, "tarvik_ipwizard_request_fuzz");
  makeSystemFolder(scratch / "system");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ipwizard;
  FuzzedDataProvider in(data, size);
  Request r;
  r.uart = in.ConsumeBool();
  r.lcd = in.ConsumeBool();
  r.interrupt = in.ConsumeBool();
  r.rom = in.ConsumeBool();
  r.jtagLoader = in.ConsumeBool();
  const std::vector<std::string>& rates = baudRates();
  r.baud = in.ConsumeBool() ? rates[in.ConsumeIntegralInRange<size_t>(0, rates.size() - 1)]
                            : in.ConsumeRandomLengthString(8);
  for (std::string* field : {&r.uartData, &r.uartStatus, &r.lcdData, &r.lcdControl, &r.interruptPort, &r.romPort})
    *field = portText(in);

  const bool acceptable = !checkRequest(r).has_value();
  const fs::path project = scratch / "projekt";
  const Outcome outcome = generate(scratch / "system", project, r, in.ConsumeBool());
  check(outcome.ok == (acceptable && !outcome.programEdited));
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(scratch, ec)) {
    const std::string name = e.path().filename().string();
    check(name == "system" || name == "projekt");  // no staging folder left
  }
  if (outcome.ok)
    for (const fs::directory_entry& e : fs::directory_iterator(project, ec))
      check(e.path().extension() != ".txt" ||
            e.path().filename() == kProjectReadme);  // no working copy left; the README is the project's own
  return 0;
}
