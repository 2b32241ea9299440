// tarvik-asm -D: names defined before the first line decide the branches of
// conditional assembly; a malformed -D is a usage error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ScratchDir.h"
#include "support/ToolRun.h"

namespace tarvik {
namespace {

using testing::ScratchDir;
using testing::ToolRun;

class Defines : public ::testing::Test {
 protected:
  ToolRun run(std::vector<std::string> args) {
    return testing::runTool(TARVIK_ASM_EXE, std::move(args), dir.path(), dir.file("settings.ini"));
  }
  ScratchDir dir{"defines"};
};

TEST_F(Defines, ChooseTheBranch) {
  dir.write("prog.psm",
            "IFNDEF FAST\r\nFAST EQU 9\r\nENDIF\r\nIF FAST\r\n  LOAD s0, FAST\r\nELSE\r\n  LOAD s0, 2\r\nENDIF\r\n");
  struct Case {
    std::vector<std::string> defines;
    const char* firstWord;
  };
  const Case cases[] = {
      {{}, "00009"},
      {{"-D", "FAST=3"}, "00003"},
      {{"-Dfast=$0A"}, "0000A"},
      {{"-D", "FAST"}, "00001"},
      {{"-D", "FAST=0"}, "00002"},
      {{"-D", "FAST=-1"}, "000FF"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.defines;
    args.insert(args.end(), {"--no-exec", "--quiet", "--words", "prog.words", "prog.psm"});
    const ToolRun r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(testing::slurp(dir.path() / "prog.words").substr(0, 7), std::string(c.firstWord) + "\r\n")
        << (c.defines.empty() ? "no -D" : c.defines.back());
  }
}

TEST_F(Defines, MalformedOnesAreUsageErrors) {
  dir.write("prog.psm", "  LOAD s0, 1\r\n");
  for (const char* bad : {"9x", "A=zz", "=5", "A-B=1", "A=4294967296"}) {
    const ToolRun r = run({"-D", bad, "prog.psm"});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_EQ(r.err, "tarvik-asm: -D needs NAME or NAME=VALUE, not '" + std::string(bad) +
                         "'\nTry 'tarvik-asm --help'.\n");
  }
  const ToolRun missing = run({"prog.psm", "-D"});
  EXPECT_EQ(missing.status, 2);
}

TEST_F(Defines, ConditionErrorsNameTheLine) {
  dir.write("prog.psm", "IF later\r\nENDIF\r\nlater EQU 1\r\nELSE\r\n");
  const ToolRun r = run({"--no-exec", "--quiet", "prog.psm"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "prog.psm:1: error: Later: A condition or a REPT count may use only names defined above it; this one is defined below.\n"
            "IF later\n"
            "prog.psm:4: error: Nesting: The IF, ELSEIF, ELSE and ENDIF lines do not pair up, or macros and REPT "
            "nest more than 16 deep.\n"
            "ELSE\n");
}

}  // namespace
}  // namespace tarvik
