// Block RAM: the pointer, reads and writes beyond the data, and the loader of
// the initialisation file with its tokens and its logged failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "simulator/BRAM.h"

namespace tarvik {
namespace {

// Writes the text in binary mode, so the CR and LF bytes of a case reach the loader unchanged. The
// temporary stream closes at the end of its statement, so the file is complete before LoadInit
// opens it.
std::string writeFile(const std::string& name, const std::string& text) {
  std::string path = ::testing::TempDir() + "bram_" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// One load: text becomes the init file, while name labels the trace and forms part of the file
// name, so it must be usable in a path.
struct LoadCase {
  const char* name;
  const char* text;
  // Only the listed addresses are compared, and each must stay below the 32 bytes of the test,
  // because Data is indexed directly.
  std::vector<std::pair<int, int>> bytes;  // address, value expected
  int pointer;                             // after the load
  const char* failure;                     // the reason logged, or nullptr
};

// Each row loads into a fresh 32-byte RAM. A bad token ends the load but keeps what came before:
// "01 G0 03" stores 1 at byte 0, logs G0, never stores 03 and leaves the pointer at 1. Up to eight
// digits are accepted and cut to the low byte, so 1FF gives 0xFF, while nine digits fail.
TEST(BRAMTest, LoadInit) {
  const LoadCase cases[] = {
      {"address", "@10 AA,BB", {{0x0F, 0}, {0x10, 0xAA}, {0x11, 0xBB}, {0x12, 0}}, 0x12, nullptr},
      {"separators", "01  ,  02,,03", {{0, 1}, {1, 2}, {2, 3}}, 3, nullptr},
      {"lineEnds", "1f\r\n20\r21\n22\n", {{0, 0x1F}, {1, 0x20}, {2, 0x21}, {3, 0x22}}, 4, nullptr},
      {"truncated", "1FF 00000012", {{0, 0xFF}, {1, 0x12}}, 2, nullptr},
      {"empty", "", {{0, 0}}, 0, nullptr},
      {"badToken", "01 G0 03", {{0, 1}, {1, 0}, {2, 0}}, 1, "'G0' is not a valid hexadecimal number"},
      {"tab", "01\t02", {{0, 0}}, 0, "'01\t02' is not a valid hexadecimal number"},
      {"bareAt", "05 @", {{0, 5}}, 1, "'@' is not a valid hexadecimal number"},
      {"sign", "-1", {{0, 0}}, 0, "'-1' is not a valid hexadecimal number"},
      {"tooLong", "100000000", {{0, 0}}, 0, "'100000000' is not a valid hexadecimal number"},
      // Beyond the data: writes are dropped, the pointer wraps at 16 bits.
      {"beyond", "@FFFF 01 02", {{0, 2}, {15, 0}}, 1, nullptr},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBRAM bram;
    bram.Name = "table";
    bram.SetSize(32);
    bram.SetInitFile(writeFile(c.name, c.text));
    std::vector<std::string> log;
    // A start value other than 0 shows that the load sets the pointer itself: the empty file ends
    // at 0, not 7, and rows without an @ fill from byte 0.
    bram.SetPointer(7);
    bram.LoadInit([&](const std::string& line) { log.push_back(line); });
    for (auto [address, value] : c.bytes) EXPECT_EQ(bram.Data[address], value) << "byte " << address;
    EXPECT_EQ(bram.GetPointer(), c.pointer);
    if (c.failure) {
      EXPECT_EQ(log, std::vector<std::string>{std::string("Failure: in BRAM 'table' init: ") + c.failure});
    } else {
      // The message is evaluated only when the check fails, so front() is never called on an empty
      // log.
      EXPECT_TRUE(log.empty()) << log.front();
    }
    // A load never resizes the RAM, not even for @FFFF.
    EXPECT_EQ(bram.Size(), 32);
  }
}

TEST(BRAMTest, UnreadableFileIsLogged) {
  const std::string utf16 = ::testing::TempDir() + "bram_utf16.txt";
  {
    std::ofstream out(utf16, std::ios::binary);
    // The explicit length keeps the zero bytes, at the first of which a plain C string would end.
    // The literal is split because the digit 0 would otherwise be read as part of the \xFE escape.
    out << std::string("\xFF\xFE" "0\0" "1\0", 6);
  }
  const struct {
    std::string path;
    std::string reason;
  } rows[] = {
      {::testing::TempDir() + "bram_does_not_exist", ". No such file or directory"},
      {::testing::TempDir(), ". Is a directory"},
      {"/dev/zero", ". Not a regular file"},  // would be read without end
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    TBRAM bram;
    bram.Name = "rom2";
    bram.SetSize(4);
    bram.SetInitFile(row.path);
    std::vector<std::string> log;
    bram.LoadInit([&](const std::string& line) { log.push_back(line); });
    // Must be an ASSERT: log[0] below would be out of bounds if nothing had been logged.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "Failure: in BRAM 'rom2' init: Cannot open file \"" + row.path + "\"" + row.reason);
  }
  // This file opens without trouble and is refused for its content, hence "Cannot read" in place
  // of "Cannot open".
  TBRAM bram;
  bram.Name = "rom3";
  bram.SetSize(4);
  bram.SetInitFile(utf16);
  std::vector<std::string> log;
  bram.LoadInit([&](const std::string& line) { log.push_back(line); });
  EXPECT_EQ(log, (std::vector<std::string>{"Failure: in BRAM 'rom3' init: Cannot read file \"" + utf16 +
                                           "\". It is UTF-16 (little endian) text; save it as UTF-8 or ASCII"}));
  std::remove(utf16.c_str());
}

TEST(BRAMTest, MissingFileWithoutALogIsHarmless) {
  // Without a log the failure is silent and harmless.
  TBRAM bram;
  bram.SetInitFile(::testing::TempDir() + "bram_does_not_exist");
  bram.LoadInit(nullptr);
  EXPECT_EQ(bram.Size(), 0);
}

TEST(BRAMTest, PointerAndSize) {
  TBRAM bram;
  bram.SetSize(0x10005);  // an unsigned 16-bit count
  EXPECT_EQ(bram.Size(), 5);
  bram.SetPointer(0x1234);
  EXPECT_EQ(bram.AddrHigh, 0x12);
  EXPECT_EQ(bram.AddrLow, 0x34);
  EXPECT_EQ(bram.GetPointer(), 0x1234);
  bram.SetPointer(-1);
  EXPECT_EQ(bram.GetPointer(), 0xFFFF);

  // Beyond the data: reads give 0, writes are dropped.
  bram.Data = {1, 2, 3, 4, 5};
  // 5 is the first address past the data. 0x100 has a low byte of 0, so a check of AddrLow alone
  // would read byte 0 and return 1.
  for (int pointer : {5, 0x100, 0xFFFF}) {
    bram.SetPointer(pointer);
    EXPECT_EQ(bram.ReadByte(), 0) << pointer;
    bram.WriteByte(9);
  }
  EXPECT_EQ(bram.Data, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  bram.SetPointer(4);
  bram.WriteByte(0x1AB);
  // The write left the pointer at 4, so the read returns the byte just stored, 0x1AB cut to 0xAB.
  EXPECT_EQ(bram.ReadByte(), 0xAB);

  // Growing keeps the data and adds zeros.
  bram.SetSize(7);
  EXPECT_EQ(bram.Data, (std::vector<uint8_t>{1, 2, 3, 4, 0xAB, 0, 0}));
}

TEST(BRAMTest, ListOwnsItsObjects) {
  TBRAMList list;
  TBRAM* first = list.Add();
  first->Name = "a";
  auto owned = std::make_unique<TBRAM>();
  // The raw pointer is taken before the move, since owned gives up the object to the list.
  TBRAM* second = owned.get();
  EXPECT_EQ(list.Add(std::move(owned)), second);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0], first);
  EXPECT_EQ(list[1], second);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace tarvik
