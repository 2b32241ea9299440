// Opening the undeclared ports of a map: which entries change, to what, and
// which sides are reported as open; and the port bank that places those
// sides only when asked.
#include <gtest/gtest.h>

#include "devices/OpenPorts.h"
#include "devices/PortBank.h"

namespace tarvik {
namespace {

TEST(OpenPorts, EachKindOfEntryIsOpenedOnlyWhereItLacksASide) {
  const struct {
    TMapKind before;
    uint8_t terminal;
    TMapKind after;
    bool input, output;  // the sides reported open
  } rows[] = {
      {mkNone, 0, mkInAndOut, true, true},    {mkInput, 0, mkInAndOut, false, true},
      {mkOutput, 0, mkInAndOut, true, false}, {mkInAndOut, 0, mkInAndOut, false, false},
      {mkInOut, 0, mkInOut, false, false},    {mkInOut, 1, mkInOut, false, false},
      {mkRAM, 0, mkRAM, false, false},        {mkROM, 0, mkROM, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(int(row.before));
    TMemMap map{};
    for (TMemMapItem& e : map) e.Kind = mkRAM;  // everything else declared
    map[0x42].Kind = row.before;
    map[0x42].Terminal = row.terminal;
    map[0x42].Value = 7;
    const OpenedPorts open = openPorts(map, false);
    EXPECT_EQ(map[0x42].Kind, row.after);
    EXPECT_EQ(map[0x42].Value, 7);
    EXPECT_EQ(bool(open.inputs[0x42]), row.input);
    EXPECT_EQ(bool(open.outputs[0x42]), row.output);
    EXPECT_EQ(open.inputs.count() + open.outputs.count(), size_t(row.input) + size_t(row.output));
  }
}

TEST(OpenPorts, ConstantPortsOpenOnlyWhenAsked) {
  TMemMap map{};
  map[size_t(constantPortIndex(3))].Kind = mkOutput;  // declared: DSOUT k3
  TMemMap without = map;
  EXPECT_FALSE(openPorts(without, false).outputs[size_t(constantPortIndex(0))]);
  EXPECT_EQ(without[size_t(constantPortIndex(0))].Kind, mkNone);
  const OpenedPorts open = openPorts(map, true);
  for (int k = 0; k < kConstantPortCount; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(map[size_t(constantPortIndex(k))].Kind, mkOutput);
    EXPECT_EQ(bool(open.outputs[size_t(constantPortIndex(k))]), k != 3);
    EXPECT_FALSE(open.inputs[size_t(constantPortIndex(k))]);
  }
}

// Open sides get working ports at once but a place only through placeOpen,
// after the declared ones and once each.
TEST(OpenPorts, TheBankPlacesOpenSidesOnlyWhenAsked) {
  TMemMap map{};
  map[0x01].Kind = mkInput;
  map[0x01].Visible = 1;
  map[0x01].InName = "keys";
  const OpenedPorts open = openPorts(map, false);
  PortBank bank;
  EXPECT_TRUE(bank.BuildPanels(map, PortBank::kDefaultPanelsPerColumn, open));
  ASSERT_EQ(bank.placements().size(), 1u);
  EXPECT_EQ(bank.placements()[0].slot, PortPlacement::input);
  EXPECT_EQ(bank.maxCol(), 0);  // the 255 open addresses do not count
  ASSERT_TRUE(bank.output(0x01) && bank.input(0x90) && bank.output(0x90));
  bank.WritePort(0x90, 0x5A, mkInAndOut);
  EXPECT_EQ(bank.output(0x90)->value(), 0x5A);
  EXPECT_EQ(bank.ReadPort(0x90, mkInAndOut), 0);
  // Captions: the declared name, on its open side too; "open" where no line
  // declares the port.
  EXPECT_EQ(bank.input(0x01)->caption(), " keys ");
  EXPECT_EQ(bank.output(0x01)->caption(), " keys ");
  EXPECT_EQ(bank.input(0x90)->caption(), " open ");
  EXPECT_EQ(bank.output(0x90)->caption(), " open ");

  const PortPlacement* p = bank.placeOpen(PortPlacement::output, 0x90);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->address, 0x90);
  EXPECT_EQ(p->row, 1);
  EXPECT_TRUE(p->visible);
  EXPECT_FALSE(bank.placeOpen(PortPlacement::output, 0x90));  // once
  EXPECT_FALSE(bank.placeOpen(PortPlacement::input, 0x01));   // declared, not open
  EXPECT_TRUE(bank.placeOpen(PortPlacement::output, 0x01));   // its open side
  EXPECT_EQ(bank.placements().size(), 3u);
  EXPECT_FALSE(bank.BuildPanels(TMemMap{}));  // a rebuild forgets them
  EXPECT_FALSE(bank.openSides().any());
}

}  // namespace
}  // namespace tarvik
