// Fuzzes the chain readers and the SVF writer with arbitrary store contents:
// any values under the chain keys, of either type, must give a file or the
// one abort line, never a crash.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assembler/SvfWriter.h"
#include "settings/ChainModel.h"
#include "settings/MemorySettingsStore.h"

namespace {

const char* const kKeys[] = {"SVF\\Before",   "SVF\\Before\\0", "SVF\\Before\\1", "SVF\\Before\\7", "SVF\\Target",
                             "SVF\\After",    "SVF\\After\\0",  "SVF\\After\\2",  "SVF"};
const char* const kNames[] = {"Count", "Chip", "IRLength", "ID", "IDCODE", "USER1", "AddressWidth", "DataWidth",
                              "AddressFirst"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  tarvik::MemorySettingsStore store;
  int entries = input.ConsumeIntegralInRange(0, 40);
  for (int i = 0; i < entries && input.remaining_bytes() > 0; ++i) {
    const char* key = input.PickValueInArray(kKeys);
    const char* name = input.PickValueInArray(kNames);
    if (input.ConsumeBool())
      store.writeInteger(key, name, input.ConsumeIntegral<int32_t>());
    else
      store.writeString(key, name, input.ConsumeRandomLengthString(24));
  }
  std::vector<uint32_t> words;
  for (int i = input.ConsumeIntegralInRange(0, 16); i > 0; --i) words.push_back(input.ConsumeIntegral<uint32_t>());

  tarvik::TSvfWriter writer;
  int logged = 0;
  tarvik::LogFn log = [&](const std::string&) { ++logged; };
  std::optional<std::vector<std::string>> lines = writer.buildLines(words, store, log);
  if (!lines && logged != 1) __builtin_trap();  // an abort is exactly one log line
  store.deleteKey(tarvik::kChainTargetKey);
  writer.buildLines(words, store, log);

  tarvik::JtagChain chain;
  tarvik::loadChain(store, chain, log);
  tarvik::parseChipTypeTable(input.ConsumeRemainingBytesAsString());
  return 0;
}
