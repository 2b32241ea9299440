// The assembly fuzz target moves into a scratch folder before libFuzzer uses
// its arguments, so every relative name must be fixed to the starting folder
// first; a relative -artifact_prefix once sent crash files into the scratch
// folder, which is removed at exit.
#include <gtest/gtest.h>

#include <set>

#include "fuzz/FuzzArguments.h"
#include "fuzz/FuzzInput.h"

namespace tarvik {
namespace {

using fuzzing::absoluteFuzzerArguments;

TEST(FuzzInput, TheFirstByteReachesEveryVariantWithAndWithoutTheInclude) {
  std::set<TPicoBlazeVariant> plain, included;
  for (int b = 0; b < 256; ++b) {
    const auto flags = static_cast<uint8_t>(b);
    (flags & fuzzing::kIncludeFlag ? included : plain).insert(fuzzing::variantOfFlags(flags));
  }
  const std::set<TPicoBlazeVariant> all = {TPicoBlazeVariant::pbtI, TPicoBlazeVariant::pbtII, TPicoBlazeVariant::pbt3,
                                           TPicoBlazeVariant::pbtC, TPicoBlazeVariant::pbt6};
  EXPECT_EQ(plain, all);
  EXPECT_EQ(included, all);
}

TEST(FuzzArguments, RelativeNamesAreTakenFromTheStartingFolder) {
  struct Row {
    std::vector<std::string> args, want;
  } rows[] = {
      {{"fuzz", "corpus"}, {"fuzz", "/start/corpus", "-artifact_prefix=/start/"}},
      {{"fuzz", "-artifact_prefix=crashes/", "seeds"}, {"fuzz", "-artifact_prefix=/start/crashes/", "/start/seeds"}},
      {{"fuzz", "-artifact_prefix=run1-"}, {"fuzz", "-artifact_prefix=/start/run1-"}},
      {{"fuzz", "-artifact_prefix=/abs/out/"}, {"fuzz", "-artifact_prefix=/abs/out/"}},
      {{"fuzz", "-exact_artifact_path=crash.bin"}, {"fuzz", "-exact_artifact_path=/start/crash.bin"}},
      {{"fuzz", "-dict=words.dict", "-max_total_time=5", "/abs/corpus"},
       {"fuzz", "-dict=/start/words.dict", "-max_total_time=5", "/abs/corpus", "-artifact_prefix=/start/"}},
      {{"fuzz", "-merge_control_file=m.txt", "-features_dir=f"},
       {"fuzz", "-merge_control_file=/start/m.txt", "-features_dir=/start/f", "-artifact_prefix=/start/"}},
      {{"./fuzz"}, {"./fuzz", "-artifact_prefix=/start/"}},  // the program name is left alone
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    EXPECT_EQ(absoluteFuzzerArguments(row.args, "/start"), row.want);
  }
}

}  // namespace
}  // namespace tarvik
