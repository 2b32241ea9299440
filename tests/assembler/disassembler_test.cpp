// The disassembler: the image readers against the image writers, the text it
// writes, and the round trip (image -> source -> assembler -> the same words)
// over random images of every variant, every example and the corpus programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "assembler/Assembly.h"
#include "assembler/CoeWriter.h"
#include "assembler/Disassembler.h"
#include "assembler/HexWriter.h"
#include "assembler/MemWriter.h"
#include "assembler/SynPicoBlaze.h"
#include "assembler/VhdlWriter.h"
#include "assembler/WordsWriter.h"
#include "base/TextInput.h"
#include "processor/InstructionSet.h"
#include "processor/VariantNote.h"
#include "settings/MemorySettingsStore.h"
#include "simulator/Debugger.h"
#include "support/Corpus.h"
#include "support/Kcpsm3Reference.h"
#include "support/Kcpsm6Reference.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

constexpr TPicoBlazeVariant kAllVariants[] = {TPicoBlazeVariant::pbtI, TPicoBlazeVariant::pbtII,
                                              TPicoBlazeVariant::pbt3, TPicoBlazeVariant::pbtC,
                                              TPicoBlazeVariant::pbt6};

// Assembles sources and reads back the words of program memory (0 where the
// assembler placed none).
class Reassembler {
 public:
  explicit Reassembler(TPicoBlazeVariant variant) : debugger_(CreateDebugger(variant)) {
    options_.writeOutputs = false;
    options_.runExec = false;
    options_.onLineError = [this](const LineError& e) {
      errors_ += std::to_string(e.line) + ": " + e.message + " | " + e.sourceLine + "\n";
    };
  }
  /// The words, or an empty vector with `errors` set when a line failed.
  std::vector<uint32_t> words(const std::vector<std::string>& source, const std::string& folder = {}) {
    errors_.clear();
    assembler_.SetSearchFolders(folder, {});
    std::vector<std::string> listing;
    if (!Assemble(assembler_, source, listing, *debugger_, [](const std::string&) {}, settings_, options_)) {
      if (errors_.empty()) errors_ = "failed without a line error";
      return {};
    }
    std::vector<uint32_t> out(static_cast<size_t>(debugger_->ROMSize()), 0);
    TROMEntry e;
    for (int a = 0; a < debugger_->ROMSize(); ++a) {
      debugger_->GetROM(a, e);
      if (e.HasCode) out[static_cast<size_t>(a)] = static_cast<uint32_t>(e.Opcode);
    }
    return out;
  }
  const std::string& errors() const { return errors_; }

 private:
  std::unique_ptr<TPicoBlazeDebugger> debugger_;
  TSynPicoBlaze assembler_;
  MemorySettingsStore settings_;
  AssembleOptions options_;
  std::string errors_;
};

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// The first address where two images differ (shorter ones padded with 0), or -1.
int firstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const uint32_t x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
    if (x != y) return static_cast<int>(i);
  }
  return -1;
}

/// Disassembles `image`, assembles the result and expects the same words.
::testing::AssertionResult roundTrips(Reassembler& reassembler, TPicoBlazeVariant variant,
                                      const std::vector<uint32_t>& image) {
  const std::vector<std::string> source = disassemble(variant, image);
  const std::vector<uint32_t> again = reassembler.words(source);
  if (again.empty())
    return ::testing::AssertionFailure() << "the disassembly does not assemble:\n"
                                         << reassembler.errors() << joined(source);
  if (const int at = firstDifference(image, again); at >= 0)
    return ::testing::AssertionFailure() << "address " << at << ": image " << std::hex
                                         << (static_cast<size_t>(at) < image.size() ? image[static_cast<size_t>(at)] : 0)
                                         << ", reassembled " << again[static_cast<size_t>(at)] << "\n"
                                         << joined(source);
  return ::testing::AssertionSuccess();
}

TEST(Disassembler, WritesLabelsOrgEquAndInst) {
  // JUMP to 2, CALL to $10 (inside the left-out run, so an EQU), a run of
  // zeros, a word of no instruction, a conditional return and jump.
  const std::vector<uint32_t> image = {0x34002, 0x30010, 0x2C180, 0, 0, 0, 0, 0, 0x3FFFF, 0x2B000, 0x35402};
  EXPECT_EQ(joined(disassemble(TPicoBlazeVariant::pbt3, image)),
            "; variant: 3\n"
            "; disassembled: 11 words\n"
            "\n"
            "L_010     EQU   $010\n"
            "\n"
            "          JUMP  L_002\n"
            "          CALL  L_010\n"
            "L_002:    OUT   s1, $80\n"
            "          ORG   $008\n"
            "          INST  $3FFFF\n"
            "          RET   Z\n"
            "          JUMP  NZ, L_002\n");
}

TEST(Disassembler, DecodesEveryOperandForm) {
  struct Case {
    TPicoBlazeVariant variant;
    uint32_t word;
    const char* text;
  };
  const Case cases[] = {
      {TPicoBlazeVariant::pbt3, 0x0012A, "LOAD s1, $2A"},
      {TPicoBlazeVariant::pbt3, 0x01F2A, "INST $01F2A"},  // register form with bits in the low nibble
      {TPicoBlazeVariant::pbt3, 0x0D120, "OR s1, s2"},
      {TPicoBlazeVariant::pbt3, 0x04AFF, "IN sA, $FF"},
      {TPicoBlazeVariant::pbt3, 0x05AB0, "IN sA, sB"},
      {TPicoBlazeVariant::pbt3, 0x2000E, "SR0 s0"},
      {TPicoBlazeVariant::pbt3, 0x38001, "RETI ENABLE"},
      {TPicoBlazeVariant::pbt3, 0x3C001, "EINT "},
      {TPicoBlazeVariant::pbt3, 0x2B000, "RET Z"},
      {TPicoBlazeVariant::pbtII, 0x01F2A, "LOAD s1F, $2A"},
      {TPicoBlazeVariant::pbtI, 0x0312, "LOAD s3, $12"},
      {TPicoBlazeVariant::pbtC, 0x0000, "LOAD s0, $00"},
      {TPicoBlazeVariant::pbt6, 0x37001, "REGBANK B"},
      {TPicoBlazeVariant::pbt6, 0x2B123, "OUTK $12, $3"},
      {TPicoBlazeVariant::pbt6, 0x21345, "LDRET s3, $45"},
      {TPicoBlazeVariant::pbt6, 0x24120, "CALLR s1, s2"},
  };
  for (const Case& c : cases) {
    const DecodedWord d = decodeWord(c.variant, c.word);
    EXPECT_EQ(d.mnemonic + " " + d.operands, c.text) << std::hex << c.word;
  }
}

// Random images: half the words are an instruction base with random operand
// bits, half random words of the variant's width; runs of zeros and ORG gaps
// between. Thousands per variant.
class RandomRoundTrip : public ::testing::TestWithParam<TPicoBlazeVariant> {};

TEST_P(RandomRoundTrip, ThousandsOfRandomImages) {
  std::mt19937 random(20270103 + static_cast<unsigned>(GetParam()));
  {
    const TPicoBlazeVariant variant = GetParam();
    Reassembler reassembler(variant);
    const VariantInfo& info = variantInfo(variant);
    const uint32_t mask = info.wordMask();
    std::vector<uint32_t> bases;
    for (int slot = 0; slot < kAllSlotCount; ++slot)
      if (variantHasSlot(variant, slot)) bases.push_back(baseOpcode(variant, slot));
    int failures = 0;
    for (int n = 0; n < 2000 && failures < 3; ++n) {
      std::vector<uint32_t> image(static_cast<size_t>(info.romSize), 0);
      const size_t count = 1 + random() % 48;
      size_t at = random() % static_cast<size_t>(info.romSize);
      for (size_t k = 0; k < count && at < image.size(); ++k, ++at) {
        const uint32_t pick = random() % 8;
        if (pick == 0) {
          at += random() % 6;  // a gap of zeros
          continue;
        }
        uint32_t word = random() & mask;
        if (pick < 5) word = bases[random() % bases.size()] | (random() & 0xFFF);
        if (at < image.size()) image[at] = word & mask;
      }
      if (n % 500 == 0)  // now and then a whole memory
        for (uint32_t& w : image) w = random() & mask;
      const auto result = roundTrips(reassembler, variant, image);
      if (!result) ++failures;
      EXPECT_TRUE(result) << "image " << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, RandomRoundTrip, ::testing::ValuesIn(kAllVariants),
                         [](const ::testing::TestParamInfo<TPicoBlazeVariant>& info) {
                           return std::string(variantInfo(info.param).memberName);
                         });

// Every example: assembled, disassembled, assembled again.
TEST(DisassemblerRoundTrip, EveryExample) {
  const fs::path folder = fs::path(TARVIK_SOURCE_DIR) / "examples";
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".psm") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::vector<std::string> source;
    std::string error;
    ASSERT_TRUE(readTextLines(entry.path().string(), source, error)) << error;
    const VariantNote note = findVariantNote(source);
    const TPicoBlazeVariant variant = note.line >= 0 ? note.variant : TPicoBlazeVariant::pbt3;
    Reassembler reassembler(variant);
    const std::vector<uint32_t> image = reassembler.words(source, folder.string());
    ASSERT_FALSE(image.empty()) << reassembler.errors();
    EXPECT_TRUE(roundTrips(reassembler, variant, image));
    ++seen;
  }
  EXPECT_GE(seen, 9);
}

class Kcpsm3RoundTrip : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { TARVIK_REQUIRE_KCPSM3_CORPUS(); }
};

TEST_P(Kcpsm3RoundTrip, CorpusImageGivesTheSameWords) {
  std::vector<std::string> source;
  std::string error;
  ASSERT_TRUE(readTextLines(testing::kcpsm3CorpusFolder() + "/" + GetParam(), source, error)) << error;
  const testing::Kcpsm3Reference reference = testing::kcpsm3Reference(source);
  ASSERT_TRUE(reference.problems.empty());
  std::vector<uint32_t> image(1024, 0);
  for (const auto& [address, word] : reference.words) image.at(static_cast<size_t>(address)) = word;
  Reassembler reassembler(TPicoBlazeVariant::pbt3);
  EXPECT_TRUE(roundTrips(reassembler, TPicoBlazeVariant::pbt3, image));
}

INSTANTIATE_TEST_SUITE_P(Kcpsm3, Kcpsm3RoundTrip, ::testing::ValuesIn(testing::kKcpsm3Programs),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return testing::corpusTestName(info.param);
                         });

class Kcpsm6RoundTrip : public ::testing::TestWithParam<testing::Kcpsm6Program> {
 protected:
  void SetUp() override { TARVIK_REQUIRE_KCPSM6_CORPUS(); }
};

TEST_P(Kcpsm6RoundTrip, CorpusImageGivesTheSameWords) {
  std::vector<std::string> source;
  std::string error;
  ASSERT_TRUE(readTextLines(testing::kcpsm6CorpusFolder() + "/" + GetParam().file, source, error)) << error;
  const testing::Kcpsm6Image reference = testing::readKcpsm6(source);
  ASSERT_TRUE(reference.problems.empty());
  Reassembler reassembler(TPicoBlazeVariant::pbt6);
  EXPECT_TRUE(roundTrips(reassembler, TPicoBlazeVariant::pbt6, reference.words));
}

INSTANTIATE_TEST_SUITE_P(Kcpsm6, Kcpsm6RoundTrip, ::testing::ValuesIn(testing::kKcpsm6Programs),
                         [](const ::testing::TestParamInfo<testing::Kcpsm6Program>& info) {
                           return testing::corpusTestName(info.param.file);
                         });

// Every image the assembler writes reads back to its words. HEX records
// hold 16 bits a word, so 18-bit words lose their top bits there.
TEST(ImageReaders, ReadBackWhatTheWritersWrite) {
  std::mt19937 random(7);
  const fs::path templates = fs::path(TARVIK_SOURCE_DIR) / "examples" / "templates";
  auto templateLines = [&](const char* name) {
    std::vector<std::string> lines;
    std::string error;
    EXPECT_TRUE(readTextLines((templates / name).string(), lines, error)) << error;
    return lines;
  };
  for (TPicoBlazeVariant variant : kAllVariants) {
    SCOPED_TRACE(variantInfo(variant).memberName);
    const VariantInfo& info = variantInfo(variant);
    const size_t size = std::min<size_t>(static_cast<size_t>(info.romSize), 1024);
    std::vector<uint32_t> image(size);
    for (uint32_t& w : image) w = random() & info.wordMask();
    std::vector<uint32_t> low16 = image;
    for (uint32_t& w : low16) w &= 0xFFFF;
    const bool wide = info.wordBits > 16;
    struct Format {
      const char* name;
      std::vector<std::string> lines;
      TImageKind kind;
      const std::vector<uint32_t>& expected;
    };
    const Format formats[] = {
        {"MEM", memLines(image, variant), TImageKind::mem, image},
        {"HEX", hexLines(image), TImageKind::hex, low16},
        {"COE", coeLines(image, wide ? 18 : 16), TImageKind::coe, image},
        {"COE bytes", coeLines(low16, 8), TImageKind::coe, low16},
        {"WORDS", wordsLines(image, variant), TImageKind::words, image},
        {"VHDL", vhdlLines(templateLines(size == 256 ? "rom_256.vhd" : "rom_1024.vhd"), "prog", variant, image),
         TImageKind::rom, image},
        {"Verilog", vhdlLines(templateLines("rom_1024.v"), "prog", variant, image), TImageKind::rom, image},
    };
    for (const Format& f : formats) {
      SCOPED_TRACE(f.name);
      EXPECT_EQ(imageKind(f.lines), f.kind);
      std::vector<uint32_t> words;
      std::string error;
      ASSERT_TRUE(readImage(f.lines, variant, words, error)) << error;
      EXPECT_EQ(firstDifference(words, f.expected), -1);
    }
  }
}

TEST(ImageReaders, RefuseWhatIsNoImage) {
  struct Case {
    std::vector<std::string> lines;
    TPicoBlazeVariant variant;
    const char* error;
  };
  const Case cases[] = {
      {{"00012", "LOAD"}, TPicoBlazeVariant::pbt3, "line 2: 'LOAD' is no hexadecimal word"},
      {{"40000"}, TPicoBlazeVariant::pbt3, "line 1: the word 40000 is wider than the processor's words"},
      {{"1FFFF"}, TPicoBlazeVariant::pbtI, "line 1: the word 1FFFF is wider than the processor's words"},
      {{"@0004 0001", "@0xyz 2"}, TPicoBlazeVariant::pbt3, "line 2: '@0xyz' is no word address"},
      {{";1000000", ";00000001FF"}, TPicoBlazeVariant::pbt3, "line 1: no HEX record"},
      {{"memory_initialization_radix=10;", "memory_initialization_vector=1;"}, TPicoBlazeVariant::pbt3,
       "line 1: only radix 16 is read"},
      {{"@0200 0001"}, TPicoBlazeVariant::pbtI, "line 1: the word at address 100 lies beyond the program memory"},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> words;
    std::string error;
    EXPECT_FALSE(readImage(c.lines, c.variant, words, error)) << c.lines[0];
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace tarvik
