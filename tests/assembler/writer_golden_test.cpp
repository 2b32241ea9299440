// The COE, MEM, HEX, WORDS and VHDL writers against hand-made files, byte for byte.
#include <gtest/gtest.h>

#include <functional>

#include "assembler/CoeWriter.h"
#include "assembler/HexWriter.h"
#include "assembler/MemWriter.h"
#include "assembler/VhdlWriter.h"
#include "assembler/WordsWriter.h"
#include "writer_test_support.h"

namespace tarvik {
namespace {

using namespace tarvik::testing;

using V = TPicoBlazeVariant;

struct GoldenCase {
  const char* golden;
  std::vector<uint32_t> words;
  // Writes `words` to the given path, logging to the given function.
  std::function<void(const std::string&, ProgramImage, const LogFn&)> write;
  const char* logLine;  // the line logged before writing, path omitted
};

TEST(WriterGolden, FilesMatchByteForByte) {
  const std::string tpl = goldenPath("vhdl_template.txt").string();
  GoldenCase cases[] = {
      {"coe_pbtI_w8.coe", image(256, {{0, 0x1234}}),
       [](auto& p, auto w, auto& log) { writeCoeFile(p, 8, w, log); }, "Assembler saving to COEF Target: "},
      {"coe_pbtC_w16.coe", image(256, {{0, 0x1234}}),
       [](auto& p, auto w, auto& log) { writeCoeFile(p, 16, w, log); }, "Assembler saving to COEF Target: "},
      {"coe_pbtII_w18.coe", image(1024, {{0, 0x1234}, {9, 0x3FFFF}, {1023, 0x2ABCD}}),
       [](auto& p, auto w, auto& log) { writeCoeFile(p, 18, w, log); }, "Assembler saving to COEF Target: "},
      {"mem_pbtI.mem", image(256, {{0, 0x1234}, {17, 0xFFFF}, {255, 0xC0DE}}),
       [](auto& p, auto w, auto& log) { writeMemFile(p, V::pbtI, w, log); }, "Assembler saving to MEM file: "},
      {"mem_pbtII.mem", image(1024, {{0, 0x1234}, {17, 0x3FFFF}, {1023, 0x2ABCD}}),
       [](auto& p, auto w, auto& log) { writeMemFile(p, V::pbtII, w, log); }, "Assembler saving to MEM file: "},
      // A word wider than the variant's keeps only its low 16 bits.
      {"words_pbtI.words", image(256, {{0, 0x1234}, {17, 0x1FFFF}, {255, 0xC0DE}}),
       [](auto& p, auto w, auto& log) { writeWordsFile(p, V::pbtI, w, log); }, "Assembler saving to WORDS file: "},
      {"words_pbt3.words", image(1024, {{0, 0x1234}, {17, 0x3FFFF}, {1023, 0x2ABCD}}),
       [](auto& p, auto w, auto& log) { writeWordsFile(p, V::pbt3, w, log); }, "Assembler saving to WORDS file: "},
      {"hex_pbtI.hex", image(256, {{0, 0x1234}, {1, 0x00AB}, {12, 0xC0FE}, {255, 0xE2F1}}),
       [](auto& p, auto w, auto& log) { writeHexFile(p, w, log); }, "Assembler saving to HEX Target: "},
      {"hex_pbt3.hex", image(1024, {{0, 0x31234}, {1, 0x000AB}, {1023, 0x2FFFF}}),
       [](auto& p, auto w, auto& log) { writeHexFile(p, w, log); }, "Assembler saving to HEX Target: "},
      {"vhdl_pbtI.vhd", image(256, {{0, 0x1234}, {1, 0x5678}, {0x11, 0xABCD}, {0x40, 0x9EF0}, {255, 0xFFFF}}),
       [tpl](auto& p, auto w, auto& log) { writeVhdlFile(tpl, p, "prog", V::pbtI, w, log); },
       "Assembler saving to VHDL target: "},
      {"vhdl_pbt3.vhd",
       image(1024, {{0, 0x10000}, {1, 0x30000}, {0x11, 0x2ABCD}, {0x100, 0x1C0DE}, {1023, 0x3FFFF}}),
       [tpl](auto& p, auto w, auto& log) { writeVhdlFile(tpl, p, "prog", V::pbt3, w, log); },
       "Assembler saving to VHDL target: "},
  };
  ScratchDir dir("golden");
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.golden);
    const std::string out = dir.file(c.golden);
    std::vector<std::string> log;
    c.write(out, c.words, [&](const std::string& line) { log.push_back(line); });
    EXPECT_EQ(slurp(out), slurp(goldenPath(c.golden)));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), c.logLine + ("\"" + out + "\""));
  }
}

TEST(WriterText, CoeEntriesKeepEveryDigit) {
  // An 18-bit word in a byte-wide COE: the high part is the word shifted by 8,
  // not cut to a byte; an over-wide word in a 16-bit COE keeps its fifth digit.
  auto w8 = coeLines(image(256, {{0, 0x3ABCD}}), 8);
  EXPECT_EQ(w8[3].substr(0, 10), "CD, 3AB, 0");
  auto w16 = coeLines(image(256, {{7, 0x12345}}), 16);
  EXPECT_EQ(w16[3].substr(w16[3].size() - 7), "12345, ");
}

TEST(WriterText, HexOfEmptyProgramHasOnesComplementChecksums) {
  struct Row {
    size_t words;
    size_t record;
    const char* line;
  } rows[] = {
      {256, 0, ";1000000000000000000000000000000000000000EF"},
      {256, 1, ";1000100000000000000000000000000000000000E7"},
      {256, 31, ";1001F00000000000000000000000000000000000F7"},
      {1024, 30, ";1001E00000000000000000000000000000000000FF"},
      {1024, 127, ";1007F00000000000000000000000000000000000F7"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    auto lines = hexLines(std::vector<uint32_t>(row.words, 0));
    ASSERT_EQ(lines.size(), row.words / 8 + 1);
    EXPECT_EQ(lines[row.record], row.line);
    EXPECT_EQ(lines.back(), ";00000001FF");
  }
}

TEST(WriterText, MemSecondLineAddressByVariant) {
  struct Row {
    V variant;
    size_t words;
    const char* start;
  } rows[] = {{V::pbtI, 256, "@0020  0000 "}, {V::pbtC, 256, "@0020  0000 "},
              {V::pbtII, 1024, "@0040  00000000 "}, {V::pbt3, 1024, "@0040  00000000 "}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.start);
    auto lines = memLines(std::vector<uint32_t>(row.words, 0), row.variant);
    ASSERT_EQ(lines.size(), row.words / 16);
    EXPECT_EQ(lines[1].substr(0, std::string(row.start).size()), row.start);
  }
}

TEST(WriterText, VhdlTemplateEdges) {
  const auto words = image(256, {{0, 0x1234}});
  const std::string init00 = std::string(60, '0') + "1234";
  struct Row {
    const char* name;
    std::vector<std::string> templ;
    const char* entity;
    std::vector<std::string> expected;
  } rows[] = {
      {"no marker: nothing", {"{name} {INIT_00}", "more"}, "e", {}},
      {"marker on the last line", {"a", "{begin template}"}, "e", {}},
      {"only the first marker counts", {"{begin template}", "{begin template}", "{pico}"}, "e",
       {"{begin template}", "pbtI"}},
      // The entity goes in first, so keys it brings along are filled in too.
      {"entity holding keys", {"{begin template}", "{name}"}, "{pico}-{INIT_00}", {"pbtI-" + init00}},
      {"key completed by the entity", {"{begin template}", "{INIT_{name}}"}, "00", {init00}},
      {"entity holding {name} is not expanded again", {"{begin template}", "{name}"}, "{name}", {"{name}"}},
      {"broken keys stay", {"{begin template}", "{INIT_00 {INIT_0} {INIT_000} {{INIT_00}"}, "e",
       {"{INIT_00 {INIT_0} {INIT_000} {" + init00}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(vhdlLines(row.templ, row.entity, V::pbtI, words), row.expected);
  }
}

TEST(WriterText, VhdlParityOnlyForEighteenBitVariants) {
  // Words with bits 16-17 set: pbtII and pbt3 carry them in INITP, the 16-bit
  // variants write zeros there whatever the image holds.
  const auto words = image(1024, {{0, 0x10000}, {1, 0x30000}});
  const std::vector<std::string> templ = {"{begin template}", "{INITP_00}"};
  const std::string parity = std::string(63, '0') + "D";
  EXPECT_EQ(vhdlLines(templ, "e", V::pbtII, words), std::vector<std::string>{parity});
  EXPECT_EQ(vhdlLines(templ, "e", V::pbt3, words), std::vector<std::string>{parity});
  EXPECT_EQ(vhdlLines(templ, "e", V::pbtC, words), std::vector<std::string>{std::string(64, '0')});
}

}  // namespace
}  // namespace tarvik
