// The ROM block's bytes come from MEM.COE: the template's on the first run,
// the project's own (kept as the user left it) on every later one.
#include <gtest/gtest.h>

#include "ipwizard/engine/Generator.h"
#include "ipwizard_support.h"

namespace ipwizard::testing {
namespace {

Request romOnly() {
  Request r;
  r.rom = true;
  r.romPort = "40";
  return r;
}

// The 32 bytes of rom_top.vhd's table, as two-digit hexadecimal texts.
std::string romTable(const std::string& vhdl) {
  std::string bytes;
  size_t at = vhdl.find("constant rom : rom_type := (");
  for (int i = 0; i < 32 && at != std::string::npos; ++i) {
    at = vhdl.find("X\"", at + 1);
    if (at != std::string::npos) bytes += vhdl.substr(at + 2, 2) + (i < 31 ? " " : "");
  }
  return bytes;
}

const std::string kHello =
    "48 65 6C 6C 6F 20 66 72 6F 6D 20 74 68 65 20 52 4F 4D 20 62 6C 6F 63 6B 21 0D 0A 00 00 00 00 00";

TEST(RomContents, AnEditedMemCoeChangesTheRomOnTheNextRun) {
  ProjectDir dir("ipw_coe");
  ASSERT_TRUE(generate(dir.system(), dir.project(), romOnly()).ok);
  EXPECT_EQ(romTable(dir.projectFile("rom_top.vhd")), kHello);
  const std::string mine = "memory_initialization_radix=16;\r\nmemory_initialization_vector=\r\n41,42,43,0a,\r\nff;\r\n";
  spit(dir.project() / "MEM.COE", mine);
  const Outcome again = generate(dir.system(), dir.project(), romOnly());
  ASSERT_TRUE(again.ok) << again.message;
  EXPECT_EQ(romTable(dir.projectFile("rom_top.vhd")),
            "41 42 43 0A FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(dir.projectFile("MEM.COE"), mine) << "the project's own contents are kept";
  // Other radixes; the template's own file is read the same way.
  spit(dir.system() / "MEM.COE", "memory_initialization_radix = 10;\nmemory_initialization_vector = 1 2 255;\n");
  fs::remove(dir.project() / "MEM.COE");
  ASSERT_TRUE(generate(dir.system(), dir.project(), romOnly()).ok);
  EXPECT_EQ(romTable(dir.projectFile("rom_top.vhd")).substr(0, 11), "01 02 FF 00");
}

TEST(RomContents, ABadMemCoeIsRefusedNamingIt) {
  std::string thirtyThree = "01";
  for (int i = 1; i < 33; ++i) thirtyThree += ",01";
  struct Row {
    std::string coe, message;  // message after "<path of the project's MEM.COE>"
  } rows[] = {
      {"memory_initialization_radix=8;\nmemory_initialization_vector=1;\n",
       ": memory_initialization_radix must be 2, 10 or 16"},
      {"memory_initialization_radix=16;\n", ": no memory_initialization_vector"},
      {"memory_initialization_radix=16;\nmemory_initialization_vector=41,4g;\n", ": \"4g\" is not a byte in radix 16"},
      {"memory_initialization_radix=16;\nmemory_initialization_vector=100;\n", ": \"100\" is not a byte in radix 16"},
      {"memory_initialization_radix=16;\nmemory_initialization_vector=" + thirtyThree + ";\n",
       ": 33 bytes, the ROM block holds 32"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    ProjectDir dir("ipw_coe_bad");
    ASSERT_TRUE(generate(dir.system(), dir.project(), romOnly()).ok);
    const std::string before = dir.projectFile("rom_top.vhd");
    spit(dir.project() / "MEM.COE", row.coe);
    const Outcome outcome = generate(dir.system(), dir.project(), romOnly());
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, (dir.project() / "MEM.COE").string() + row.message);
    EXPECT_EQ(dir.projectFile("rom_top.vhd"), before) << "nothing was written";
  }
}

}  // namespace
}  // namespace ipwizard::testing
