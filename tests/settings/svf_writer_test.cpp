// The SVF writer against hand-derived golden files, its aborts for lack of
// chain settings, the target kept between runs, and HexBits at every width.
#include <gtest/gtest.h>

#include <fstream>

#include "SettingsTestSupport.h"
#include "SvfTestSupport.h"
#include "assembler/SvfWriter.h"
#include "settings/ChainModel.h"
#include "settings/MemorySettingsStore.h"
#include "simulator/Debugger.h"

namespace tarvik {
namespace {

using testing_support::FailingStore;
using testing_support::TempFolder;
using namespace testing_support::svf;

TEST(HexBits, LowBitsAtEveryWidth) {
  const int64_t id = static_cast<int32_t>(0x80234093u);  // a TTarget value, widened with its sign
  struct Row {
    int bits;
    int64_t value;
    const char* text;
  } rows[] = {
      {0, -1, "0"},
      {0, 5, "0"},
      {-3, -1, "0"},
      {1, -1, "1"},
      {2, -1, "3"},
      {4, -1, "F"},
      {5, -1, "1F"},
      {13, -1, "1FFF"},
      {19, -1, "7FFFF"},
      {31, -1, "7FFFFFFF"},
      {32, -1, "FFFFFFFF"},
      {36, -1, "FFFFFFFFF"},
      {40, -1, "FFFFFFFFFF"},
      {63, -1, "7FFFFFFFFFFFFFFF"},
      {64, -1, "FFFFFFFFFFFFFFFF"},
      {65, -1, "1FFFFFFFFFFFFFFFF"},
      {70, -1, "3FFFFFFFFFFFFFFFFF"},
      {6, 9, "09"},
      {6, 0x11, "11"},
      {8, 0x1FF, "FF"},
      {3, 0xF, "7"},
      {12, 0xABC, "ABC"},
      {32, 0, "00000000"},
      {32, id, "80234093"},
      {36, id, "F80234093"},
      {36, 0x80234093, "080234093"},
      {64, INT64_MIN, "8000000000000000"},
      {72, INT64_MIN, "FF8000000000000000"},
      {80, 1, "00000000000000000001"},
      {80, -2, "FFFFFFFFFFFFFFFFFFFE"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.bits) + " " + std::to_string(row.value));
    EXPECT_EQ(HexBits(row.bits, row.value), row.text);
  }
}

class SvfWriterFiles : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return (folder_.path() / name).string(); }
  TempFolder folder_;
  MemorySettingsStore store_;
  std::vector<std::string> log_;
  LogFn log_fn_ = [this](const std::string& line) { log_.push_back(line); };
};

TEST_F(SvfWriterFiles, MatchesTheGoldenFiles) {
  for (const GoldenCase& golden : goldenCases()) {
    SCOPED_TRACE(golden.file);
    MemorySettingsStore store;
    golden.prepare(store);
    TSvfWriter writer;
    std::string out = path(golden.file);
    log_.clear();
    EXPECT_TRUE(writer.write(out, golden.words, store, log_fn_, golden.header));
    EXPECT_EQ(log_, (std::vector<std::string>{"Assembler saving to SVF Target: \"" + out + "\""}));
    EXPECT_EQ(readBytes(out), readBytes(goldenPath(golden.file)));
  }
}

TEST_F(SvfWriterFiles, ARunWithoutTheTargetKeyReusesThePreviousTarget) {
  prepareExample(store_);
  TSvfWriter writer;
  ASSERT_TRUE(writer.write(path("first.svf"), {0x1234}, store_, log_fn_));
  TTarget first = writer.SVFTarget;
  EXPECT_EQ(first, (TTarget{"Spartan-3", 6, static_cast<int32_t>(0x80234093u), 9, 0x11, 16, 16, false}));

  store_.deleteKey("SVF\\Target");
  ASSERT_TRUE(writer.write(path("second.svf"), {0x00001}, store_, log_fn_));
  EXPECT_EQ(writer.SVFTarget, first);
  EXPECT_EQ(readBytes(path("second.svf")), readBytes(goldenPath("reused-target.svf")));

  // A fresh writer has nothing to reuse: with no target ever read it writes
  // no file (its scans would be empty) and says why.
  TSvfWriter fresh;
  log_.clear();
  EXPECT_FALSE(fresh.write(path("fresh.svf"), {1}, store_, log_fn_));
  EXPECT_EQ(log_, (std::vector<std::string>{
                      "Failure: no JTAG target chip is set; SVF info not set, SVF generation aborted"}));
  EXPECT_FALSE(std::filesystem::exists(path("fresh.svf")));
}

TEST_F(SvfWriterFiles, NoTargetChipIsAnAbortNotAFile) {
  struct Row {
    const char* what;
    std::function<void(SettingsStore&)> prepare;
  } rows[] = {
      {"fresh store", [](SettingsStore&) {}},
      {"chips before and after but no target",
       [](SettingsStore& s) {
         s.writeInteger("SVF\\Before", "Count", 1);
         s.writeString("SVF\\Before\\0", "IRLength", "8");
         s.writeInteger("SVF\\After", "Count", 0);
       }},
      {"target whose IR length is not a number",
       [](SettingsStore& s) {
         prepareExample(s);
         s.writeString("SVF\\Target", "IRLength", "six");
       }},
      {"target with IR length 0",
       [](SettingsStore& s) {
         prepareExample(s);
         s.writeString("SVF\\Target", "IRLength", "0");
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MemorySettingsStore store;
    row.prepare(store);
    TSvfWriter writer;
    log_.clear();
    EXPECT_FALSE(writer.write(path("none.svf"), {1, 2}, store, log_fn_));
    EXPECT_EQ(log_, (std::vector<std::string>{
                        "Failure: no JTAG target chip is set; SVF info not set, SVF generation aborted"}));
    EXPECT_FALSE(std::filesystem::exists(path("none.svf")));
  }
}

TEST_F(SvfWriterFiles, UnreadableChainSettingsAbortWithOneLineAndNoFile) {
  struct Row {
    const char* what;
    std::function<void(SettingsStore&)> spoil;
    const char* reason;  // what follows "Failure: "
  } rows[] = {
      {"Count missing before", [](SettingsStore& s) { s.deleteValue("SVF\\Before", "Count"); },
       "Failed to get data for 'Count'"},
      {"Count as text", [](SettingsStore& s) { s.writeString("SVF\\Before", "Count", "2"); },
       "Invalid data type for 'Count'"},
      {"Count missing after", [](SettingsStore& s) { s.deleteValue("SVF\\After", "Count"); },
       "Failed to get data for 'Count'"},
      {"target key left empty",
       [](SettingsStore& s) {
         s.deleteKey("SVF\\Target");
         s.createKey("SVF\\Target");
       },
       "Failed to get data for 'AddressWidth'"},
      {"DataWidth as text", [](SettingsStore& s) { s.writeString("SVF\\Target", "DataWidth", "16"); },
       "Invalid data type for 'DataWidth'"},
      {"AddressFirst missing", [](SettingsStore& s) { s.deleteValue("SVF\\Target", "AddressFirst"); },
       "Failed to get data for 'AddressFirst'"},
      {"chip name not text", [](SettingsStore& s) { s.writeInteger("SVF\\Before\\0", "Chip", 1); },
       "Invalid data type for 'Chip'"},
      {"absurd count", [](SettingsStore& s) { s.writeInteger("SVF\\After", "Count", 2000000000); },
       "Invalid chip count 2000000000 in SVF\\After"},
      {"negative IR length", [](SettingsStore& s) { s.writeString("SVF\\Target", "IRLength", "-3"); },
       "Invalid IRLength -3 in SVF\\Target"},
      {"IR length of two thousand million bits",
       [](SettingsStore& s) { s.writeString("SVF\\Before\\0", "IRLength", "2000000000"); },
       "Invalid IRLength 2000000000 in SVF\\Before\\0"},
      {"IR length beyond what the chip dialog takes",
       [](SettingsStore& s) { s.writeString("SVF\\Before\\1", "IRLength", "33"); },
       "Invalid IRLength 33 in SVF\\Before\\1"},
      {"negative data width", [](SettingsStore& s) { s.writeInteger("SVF\\Target", "DataWidth", -1); },
       "Invalid DataWidth -1 in SVF\\Target"},
      {"an address field of 999 bits", [](SettingsStore& s) { s.writeInteger("SVF\\Target", "AddressWidth", 999); },
       "Invalid AddressWidth 999 in SVF\\Target"},
      {"a data width the dialog does not offer", [](SettingsStore& s) { s.writeInteger("SVF\\Target", "AddressWidth", 12); },
       "Invalid AddressWidth 12 in SVF\\Target"},
      {"a wide address", [](SettingsStore& s) { s.writeInteger("SVF\\Target", "DataWidth", 20); },
       "Invalid DataWidth 20 in SVF\\Target"},
      {"count of -1 before", [](SettingsStore& s) { s.writeInteger("SVF\\Before", "Count", -1); },
       "Invalid chip count -1 in SVF\\Before"},
      {"a line break in a chip name",
       [](SettingsStore& s) { s.writeString("SVF\\Before\\0", "Chip", "PROM\r\nSIR 8 TDI (FF) ;"); },
       "Invalid Chip in SVF\\Before\\0: it holds a control character"},
      {"a line break in the target's name",
       [](SettingsStore& s) { s.writeString("SVF\\Target", "Chip", "XC3S\nRUNTEST 1 SEC ;"); },
       "Invalid Chip in SVF\\Target: it holds a control character"},
      {"a tab in an IDCODE", [](SettingsStore& s) { s.writeString("SVF\\Target", "IDCODE", "0\t9"); },
       "Invalid IDCODE in SVF\\Target: it holds a control character"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MemorySettingsStore store;
    prepareTwoBefore(store);
    store.writeInteger("SVF\\After", "Count", 0);
    row.spoil(store);
    std::string out = path("aborted.svf");
    std::ofstream(out, std::ios::binary) << "previous";
    TSvfWriter writer;
    log_.clear();
    EXPECT_FALSE(writer.write(out, {1, 2, 3}, store, log_fn_));
    EXPECT_EQ(log_, (std::vector<std::string>{std::string("Failure: ") + row.reason +
                                              "; SVF info not set, SVF generation aborted"}));
    EXPECT_EQ(readBytes(out), "previous");
  }
}

TEST_F(SvfWriterFiles, AnUnreadableStoreAbortsAndKeepsThePreviousTarget) {
  prepareExample(store_);
  TSvfWriter writer;
  ASSERT_TRUE(writer.write(path("ok.svf"), {}, store_, log_fn_));
  TTarget kept = writer.SVFTarget;
  FailingStore failing(store_);
  failing.failReads(true);
  log_.clear();
  EXPECT_FALSE(writer.write(path("bad.svf"), {}, failing, log_fn_));
  EXPECT_EQ(log_, (std::vector<std::string>{"Failure: store unreadable; SVF info not set, SVF generation aborted"}));
  EXPECT_FALSE(std::filesystem::exists(path("bad.svf")));
  EXPECT_EQ(writer.SVFTarget, kept);
}

TEST_F(SvfWriterFiles, AFailedFileWriteIsLoggedAndIsNoAbort) {
  prepareExample(store_);
  TSvfWriter writer;
  std::string out = (folder_.path() / "no such folder" / "x.svf").string();
  EXPECT_TRUE(writer.write(out, {1}, store_, log_fn_));
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[0], "Assembler saving to SVF Target: \"" + out + "\"");
  EXPECT_EQ(log_[1].rfind("Failure: ", 0), 0u) << log_[1];
  EXPECT_GT(log_[1].size(), std::string("Failure: ").size());
}

TEST_F(SvfWriterFiles, OneDataScanPerWordOfTheSimulatorsProgramMemory) {
  TPicoBlazeIDebugger small;
  TPicoBlaze3Debugger large;
  TPicoBlaze6Debugger huge;
  TROMEntry word;
  word.HasCode = 1;
  word.Opcode = 0x1234;
  large.SetROM(5, word);
  word.Opcode = 0x34000;
  large.SetROM(1, word);
  huge.SetROM(1, word);
  word.Opcode = 0x3FFFF;
  large.SetROM(1023, word);
  huge.SetROM(4095, word);
  // Scans worked out by hand: the word in the low "Data width" bits, cut to
  // them, and the address from there up.
  struct Row {
    const char* what;
    const TPicoBlazeDebugger* program;
    JtagRegister reg;
    size_t scans;
    const char* second;
    const char* last;
  } rows[] = {
      {"16-bit words, data 16", &small, {false, 16, 16}, 256, "SDR 32 TDI (00010000) ;", "SDR 32 TDI (00FF0000) ;"},
      // Bits 16 and 17 of $34000 would be address bits; they are dropped.
      {"18-bit words, data 16", &large, {false, 16, 16}, 1024, "SDR 32 TDI (00014000) ;", "SDR 32 TDI (03FFFFFF) ;"},
      {"18-bit words, data 8", &large, {false, 8, 17}, 1024, "SDR 25 TDI (0000100) ;", "SDR 25 TDI (003FFFF) ;"},
      // $34000 at 1 is 1 << 18 | $34000; $3FFFF at 1023 is $3FF << 18 | $3FFFF.
      {"18-bit words, data 18", &large, {false, 18, 16}, 1024, "SDR 34 TDI (000074000) ;",
       "SDR 34 TDI (00FFFFFFF) ;"},
      {"4K words, data 18, address 19", &huge, {true, 18, 19}, 4096, "SDR 37 TDI (0000074000) ;",
       "SDR 37 TDI (003FFFFFFF) ;"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MemorySettingsStore store;
    JtagChain chain;
    addDefaultTargetChip(chain, TPicoBlazeVariant::pbt3);
    chain.reg = row.reg;
    saveChain(store, chain);
    std::string out = path("program.svf");
    ASSERT_TRUE(WriteSVF(out, *row.program, store, log_fn_));
    std::vector<std::string> scans = dataScans(readBytes(out));
    ASSERT_EQ(scans.size(), row.scans);
    EXPECT_EQ(scans[1], row.second);
    EXPECT_EQ(scans.back(), row.last);
  }
  prepareExample(store_);
  ASSERT_TRUE(WriteSVF(path("program.svf"), large, store_, log_fn_));
  EXPECT_EQ(dataScans(readBytes(path("program.svf")))[5], "SDR 32 TDI (00051234) ;");
}

}  // namespace
}  // namespace tarvik
