// Plays the generated SVF files in a real SVF player (OpenOCD with its dummy
// adapter and the chain declared): every command must parse and run, and the
// only error may be the IDCODE check, which no absent chip can pass.
#include <gtest/gtest.h>

#include "SettingsTestSupport.h"
#include "SvfPlayer.h"
#include "SvfTestSupport.h"
#include "settings/MemorySettingsStore.h"

namespace tarvik {
namespace {

using testing_support::TempFolder;
using namespace testing_support::svf;

class SvfPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    openocd_ = findOpenocd();
    if (openocd_.empty()) GTEST_SKIP() << "openocd is not installed";
  }
  std::string openocd_;
  TempFolder folder_;
};

TEST_F(SvfPlayer, GoldenFilesPlayWithOnlyTheIdcodeCheckFailing) {
  for (const GoldenCase& golden : goldenCases()) {
    SCOPED_TRACE(golden.file);
    std::string file = goldenPath(golden.file);
    expectOnlyTheIdcodeCheckFails(readBytes(file), play(openocd_, file, golden.tapIrLengths));
  }
  std::string reused = goldenPath("reused-target.svf");
  expectOnlyTheIdcodeCheckFails(readBytes(reused), play(openocd_, reused, {6}));
}

TEST_F(SvfPlayer, AFullProgramOfEveryRegisterLayoutPlays) {
  // Every "Data width"/"Address width" pair the JTAG page allows, with a
  // full 1024-word program of 18-bit words, plays without a parse error.
  std::vector<uint32_t> words(1024);
  for (size_t a = 0; a < words.size(); ++a) words[a] = static_cast<uint32_t>((a * 0x9E3779B1u) & 0x3FFFF);
  for (int dataWidth : kDataWidths)
    for (int addressWidth : {16, 17, 18, 19}) {
      SCOPED_TRACE(std::to_string(dataWidth) + "/" + std::to_string(addressWidth));
      MemorySettingsStore store;
      JtagChain chain;
      chain.before = {chip("PROM", "8")};
      addDefaultTargetChip(chain, TPicoBlazeVariant::pbt3);
      chain.reg = {false, dataWidth, addressWidth};
      saveChain(store, chain);
      std::string file = (folder_.path() / "full.svf").string();
      TSvfWriter writer;
      ASSERT_TRUE(writer.write(file, words, store, {}));
      expectOnlyTheIdcodeCheckFails(readBytes(file), play(openocd_, file, {8, 6}));
    }
}

}  // namespace
}  // namespace tarvik
