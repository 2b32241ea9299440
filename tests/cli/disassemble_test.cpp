// tarvik-asm --disassemble: an image file in, a source out (stdout or -o),
// which tarvik-asm assembles back to the image's words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ScratchDir.h"
#include "support/ToolRun.h"

namespace tarvik {
namespace {

using testing::ScratchDir;
using testing::ToolRun;

class Disassemble : public ::testing::Test {
 protected:
  ToolRun run(std::vector<std::string> args) {
    return testing::runTool(TARVIK_ASM_EXE, std::move(args), dir.path(), dir.file("settings.ini"));
  }
  ScratchDir dir{"disassemble"};
};

TEST_F(Disassemble, WordsFileToStdoutAndBackToTheSameWords) {
  const std::string image = "34003\r\n0012A\r\n00000\r\n2C180\r\n35401\r\n";
  dir.write("prog.words", image);
  const ToolRun shown = run({"--disassemble", "prog.words"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.err, "");
  EXPECT_EQ(shown.out,
            "; variant: 3\n"
            "; disassembled: 5 words\n"
            "\n"
            "          JUMP  L_003\n"
            "L_001:    LOAD  s1, $2A\n"
            "          LOAD  s0, $00\n"
            "L_003:    OUT   s1, $80\n"
            "          JUMP  NZ, L_001\n");

  const ToolRun written = run({"--disassemble", "prog.words", "-o", "prog.psm"});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  const ToolRun assembled = run({"--no-exec", "--quiet", "--words", "again.words", "prog.psm"});
  ASSERT_EQ(assembled.status, 0) << assembled.err;
  const std::string again = testing::slurp(dir.path() / "again.words");
  EXPECT_EQ(again.substr(0, image.size()), image);
  EXPECT_EQ(again.find_first_not_of("0\r\n", image.size()), std::string::npos);
}

TEST_F(Disassemble, VariantDecidesTheInstructionSet) {
  dir.write("prog.mem", "@0000 0312 8100\n");
  const ToolRun shown = run({"--variant", "I", "--disassemble", "prog.mem"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out,
            "; variant: I\n"
            "; disassembled: 2 words\n"
            "\n"
            "L_000:    LOAD  s3, $12\n"
            "          JUMP  L_000\n");
}

TEST_F(Disassemble, FaultsExitWithStatusTwo) {
  dir.write("bad.words", "00012\r\nXYZ\r\n");
  dir.write("good.words", "00012\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--disassemble", "bad.words"}, "bad.words: failure: line 2: 'XYZ' is no hexadecimal word\n"},
      {{"--disassemble"}, "tarvik-asm: no image file given\nTry 'tarvik-asm --help'.\n"},
      {{"-o", "x.psm", "good.words"}, "tarvik-asm: -o goes with --disassemble\nTry 'tarvik-asm --help'.\n"},
      {{"--disassemble", "good.words", "-o", "good.words"},
       "tarvik-asm: the output \"good.words\" is the image file; it is not replaced\n"},
  };
  for (const Case& c : cases) {
    const ToolRun r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(testing::slurp(dir.path() / "good.words"), "00012\r\n");
  const ToolRun missing = run({"--disassemble", "gone.words"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("gone.words"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace tarvik
