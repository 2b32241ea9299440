// Ports built from a memory map: which port answers which access, the panel
// layout, and what a reset and the end of a simulation write and read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ScratchDir.h"
#include "devices/PortBank.h"

namespace tarvik {
namespace {

using testing::ScratchDir;
using testing::slurp;

TMemMapItem entry(TMapKind kind, std::string inName = "", std::string outName = "") {
  TMemMapItem e;
  e.Kind = kind;
  e.Visible = 1;
  e.InName = std::move(inName);
  e.OutName = std::move(outName);
  return e;
}

TEST(PortBank, BuildsOnePortPerDeclaredSide) {
  TMemMap map{};
  map[0x01] = entry(mkInput, "sw");
  map[0x02] = entry(mkOutput, "", "leds");
  map[0x02].Value = 0x5A;
  map[0x03] = entry(mkInOut, "bus", "bus");
  map[0x04] = entry(mkInAndOut, "ctl_in", "ctl_out");
  map[0x05] = entry(mkInOut);
  map[0x05].Visible = 0;  // DS: works, no visible panel
  map[0x10] = entry(mkRAM);
  map[0x20] = entry(mkBRAM);
  PortBank bank;
  ASSERT_TRUE(bank.BuildPanels(map));

  ASSERT_NE(bank.input(0x01), nullptr);
  EXPECT_EQ(bank.input(0x01)->caption(), " sw ");
  EXPECT_EQ(bank.output(0x01), nullptr);
  ASSERT_NE(bank.output(0x02), nullptr);
  EXPECT_EQ(bank.output(0x02)->value(), 0x5A);
  EXPECT_TRUE(bank.output(0x02)->outputOnly());
  EXPECT_EQ(bank.output(0x02)->caption(), " leds ");
  ASSERT_NE(bank.inOut(0x03), nullptr);
  EXPECT_FALSE(bank.inOut(0x03)->outputOnly());
  ASSERT_NE(bank.input(0x04), nullptr);
  ASSERT_NE(bank.output(0x04), nullptr);
  EXPECT_EQ(bank.input(0x04)->caption(), " ctl_in ");
  EXPECT_EQ(bank.output(0x04)->caption(), " ctl_out ");
  for (int a : {0x00, 0x10, 0x20, 0xFF, -1, 256}) {
    SCOPED_TRACE(a);
    EXPECT_EQ(bank.input(a), nullptr);
    EXPECT_EQ(bank.output(a), nullptr);
    EXPECT_EQ(bank.inOut(a), nullptr);
  }

  using P = PortPlacement;
  std::vector<std::tuple<P::Slot, int, int, bool>> placed;
  for (const P& p : bank.placements()) placed.emplace_back(p.slot, p.address, p.row, p.visible);
  EXPECT_EQ(placed, (std::vector<std::tuple<P::Slot, int, int, bool>>{
                        {P::input, 1, 0, true},
                        {P::output, 2, 1, true},
                        {P::inOut, 3, 2, true},
                        {P::input, 4, 3, true},  // both sides in consecutive places
                        {P::output, 4, 4, true},
                        {P::inOut, 5, 5, false},
                    }));
}

TEST(PortBank, MapWithoutPortsBuildsNothing) {
  TMemMap map{};
  map[0x10] = entry(mkRAM);
  PortBank bank;
  EXPECT_FALSE(bank.BuildPanels(map));
  EXPECT_TRUE(bank.placements().empty());
}

TEST(PortBank, SecondColumnOnlyAboveTheSetting) {
  struct Row {
    int ports;
    int setting;
    int maxCol;
  } rows[] = {{10, 10, 0}, {11, 10, 1}, {3, 2, 1}, {2, 2, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ports);
    TMemMap map{};
    for (int a = 0; a < row.ports; ++a) map[a] = entry(mkOutput);
    PortBank bank;
    bank.BuildPanels(map, row.setting);
    EXPECT_EQ(bank.maxCol(), row.maxCol);
    ASSERT_EQ(bank.placements().size(), static_cast<size_t>(row.ports));
    for (int i = 0; i < row.ports; ++i) {
      const PortPlacement& p = bank.placements()[i];
      EXPECT_EQ(p.column, i % (row.maxCol + 1));
      EXPECT_EQ(p.row, i / (row.maxCol + 1));
    }
  }
}

TEST(PortBank, ReadsAndWritesGoToThePortOfTheirKind) {
  TMemMap map{};
  map[0x01] = entry(mkInput);
  map[0x02] = entry(mkOutput);
  map[0x03] = entry(mkInOut);
  map[0x04] = entry(mkInAndOut);
  PortBank bank;
  bank.BuildPanels(map);
  bank.input(0x01)->setValue(0x11);
  bank.input(0x04)->setValue(0x44);

  EXPECT_EQ(bank.ReadPort(0x01, mkInput), 0x11);
  EXPECT_EQ(bank.ReadPort(0x04, mkInAndOut), 0x44);
  bank.WritePort(0x03, 0x33, mkInOut);
  EXPECT_EQ(bank.ReadPort(0x03, mkInOut), 0x33);  // an in/out port reads back what was written
  bank.WritePort(0x02, 0x22, mkOutput);
  EXPECT_EQ(bank.output(0x02)->value(), 0x22);
  bank.WritePort(0x04, 0x45, mkInAndOut);
  EXPECT_EQ(bank.output(0x04)->value(), 0x45);
  EXPECT_EQ(bank.ReadPort(0x04, mkInAndOut), 0x44);  // the input side is separate

  // Kinds that have no port here, and addresses without a port of that kind.
  EXPECT_EQ(bank.ReadPort(0x02, mkOutput), 0);
  EXPECT_EQ(bank.ReadPort(0x01, mkRAM), 0);
  EXPECT_EQ(bank.ReadPort(0x09, mkInput), 0);
  EXPECT_EQ(bank.ReadPort(0x02, mkInOut), 0);
  bank.WritePort(0x01, 0x99, mkInput);
  bank.WritePort(0x03, 0x99, mkScratch);
  bank.WritePort(0x09, 0x99, mkOutput);
  EXPECT_EQ(bank.input(0x01)->value(), 0x11);
  EXPECT_EQ(bank.inOut(0x03)->value(), 0x33);
}

TEST(PortBank, ResetWritesLogsAndReloadsInputs) {
  ScratchDir dir{"port_bank"};
  TMemMap map{};
  map[0x01] = entry(mkInput);
  map[0x01].InFile = dir.write("in.txt", "7\n8\n");
  map[0x02] = entry(mkOutput);
  map[0x02].OutFile = dir.file("out.txt");
  map[0x02].OutFormat = "%d";
  map[0x03] = entry(mkInOut);
  map[0x03].OutFile = dir.file("io.txt");
  std::vector<std::string> log;
  PortBank bank({{}, [&](const std::string& m) { log.push_back(m); }});
  bank.BuildPanels(map);
  EXPECT_TRUE(bank.ResetPorts());  // as the simulation starts
  EXPECT_EQ(slurp(dir.file("out.txt")), "");
  EXPECT_EQ(bank.ReadPort(0x01, mkInput), 7);
  bank.WritePort(0x02, 12, mkOutput);
  bank.WritePort(0x02, 13, mkOutput);
  bank.WritePort(0x03, 0xC0, mkInOut);
  EXPECT_TRUE(bank.ResetPorts());
  EXPECT_EQ(slurp(dir.file("out.txt")), "12\r\n13\r\n");
  EXPECT_EQ(slurp(dir.file("io.txt")), "$C0\r\n");
  EXPECT_EQ(bank.ReadPort(0x01, mkInput), 7);  // first line again after the reset
  EXPECT_EQ(bank.inOut(0x03)->value(), 0xC0);  // values survive a reset

  // A missing input file at a reset is logged; the other ports still work.
  std::filesystem::remove(dir.file("in.txt"));
  bank.WritePort(0x02, 14, mkOutput);
  EXPECT_FALSE(bank.ResetPorts());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Failure: ", 0), 0u);
  EXPECT_EQ(slurp(dir.file("out.txt")), "14\r\n");
  EXPECT_TRUE(log.size() == 1u);
}

TEST(PortBank, FreeingWritesOnlyLogsThatHoldTexts) {
  ScratchDir dir{"port_bank"};
  TMemMap map{};
  map[0x02] = entry(mkOutput);
  map[0x02].OutFile = dir.file("written.txt");
  map[0x03] = entry(mkOutput);
  map[0x03].OutFile = dir.file("untouched.txt");
  {
    PortBank bank;
    bank.BuildPanels(map);
    bank.WritePort(0x02, 1, mkOutput);
    bank.FreePanels();
    EXPECT_EQ(bank.output(0x02), nullptr);
    EXPECT_TRUE(bank.placements().empty());
    EXPECT_EQ(slurp(dir.file("written.txt")), "$01\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("untouched.txt")));

    // Building again starts from the map, and the bank's end frees it the same way.
    bank.BuildPanels(map);
    bank.WritePort(0x03, 2, mkOutput);
  }
  EXPECT_EQ(slurp(dir.file("untouched.txt")), "$02\r\n");
}

TEST(PortBank, FreeingReportsALogThatCannotBeWrittenOnce) {
  ScratchDir dir{"port_bank"};
  std::filesystem::create_directories(dir.path() / "logs");
  TMemMap map{};
  map[0x02] = entry(mkOutput);
  map[0x02].OutFile = (dir.path() / "logs" / "out.txt").string();
  std::vector<std::string> log;
  PortBank bank({{}, [&](const std::string& m) { log.push_back(m); }});
  bank.BuildPanels(map);
  ASSERT_TRUE(bank.ResetPorts());
  bank.WritePort(0x02, 1, mkOutput);
  std::filesystem::remove_all(dir.path() / "logs");  // the folder went during the run
  EXPECT_FALSE(bank.FreePanels());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Failure: ", 0), 0u);
  EXPECT_TRUE(bank.FreePanels());  // nothing left to write
  EXPECT_EQ(log.size(), 1u);
}

}  // namespace
}  // namespace tarvik
