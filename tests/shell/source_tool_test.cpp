// The command-line source tools: arguments, files in and out, exit statuses.
#include "shell/SourceTool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/ScratchDir.h"

namespace tarvik {
namespace {

using testing::ScratchDir;
using testing::slurp;
namespace fs = std::filesystem;

class SourceToolTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.file(name); }
  void write(const std::string& name, const std::string& bytes) const { dir_.write(name, bytes); }
  std::string read(const std::string& name) const { return slurp(path(name)); }

  int run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return runSourceTool(args, out_, err_);
  }

  ScratchDir dir_{"source_tool"};
  std::ostringstream out_, err_;
};

TEST_F(SourceToolTest, FormatRewritesTheFileInPlaceWithCrLf) {
  // CR, LF and CR LF each end a line; the result has CR LF throughout.
  write("a.psm", "loop: load s0,1\rjump loop\n;x\r\n");
  EXPECT_EQ(run({"--format", path("a.psm")}), kSourceToolOk);
  // The variant it was formatted for is noted at the top.
  EXPECT_EQ(read("a.psm"), std::string("; variant: 3\r\nloop:               LOAD      s0, 1\r\n") +
                               "                    JUMP      loop\r\n" + "; x\r\n");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(SourceToolTest, VariantAndColumns) {
  const struct {
    std::vector<std::string> options;
    const char* expected;
  } cases[] = {
      {{}, "; variant: 3\r\nl:                  LOAD      s5, sA\r\n"},
      {{"--variant", "II"}, "; variant: II\r\nl:                  LOAD      s05, s0A\r\n"},
      {{"--variant=2"}, "; variant: II\r\nl:                  LOAD      s05, s0A\r\n"},
      {{"--variant", "cr"}, "; variant: CR\r\nl:                  LOAD      s5, sA\r\n"},
      {{"--columns", "4,10,12"}, "; variant: 3\r\nl:  LOAD  s5, sA\r\n"},
      {{"--columns=0,0,0"}, "; variant: 3\r\nl: LOAD s5, sA\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    write("v.psm", "l: LOAD s05, sa\n");
    std::vector<std::string> args = {"--format", path("v.psm")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(run(args), kSourceToolOk) << err_.str();
    EXPECT_EQ(read("v.psm"), c.expected);
  }
}

TEST_F(SourceToolTest, ImportWritesTheConvertedSourceAndListsRenames) {
  write("in.psm", "NAMEREG s1, test\r\nload: INPUT test, (s2)\r\nJUMP load\r\n");
  EXPECT_EQ(run({"--import-kcpsm", path("in.psm"), "-o", path("out.psm")}), kSourceToolOk) << err_.str();
  EXPECT_EQ(read("out.psm"), std::string("; variant: 3\r\ntest_               EQU       s1\r\n") +
                                 "load_:              IN        test_, s2\r\n" +
                                 "                    JUMP      load_\r\n");
  EXPECT_EQ(out_.str(), "renamed: line 1: test -> test_\nrenamed: line 2: load -> load_\n");
  // The input is left alone.
  EXPECT_EQ(read("in.psm"), "NAMEREG s1, test\r\nload: INPUT test, (s2)\r\nJUMP load\r\n");
}

TEST_F(SourceToolTest, BadArgumentsGiveStatus2AndUsage) {
  write("a.psm", "RET\n");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--bogus"},
      {"a.psm"},
      {"--format"},
      {"--format="},
      {"--format", path("a.psm"), "--import-kcpsm", path("a.psm"), "-o", path("b.psm")},
      {"--format", path("a.psm"), "--format", path("a.psm")},
      {"--format", path("a.psm"), "-o", path("b.psm")},
      {"--import-kcpsm", path("a.psm")},
      {"--import-kcpsm", path("a.psm"), "-o", path("b.psm"), "-o", path("c.psm")},
      {"--format", path("a.psm"), "--variant", "7"},
      {"--format", path("a.psm"), "--variant", "III"},
      {"--format", path("a.psm"), "--variant"},
      {"--format", path("a.psm"), "--columns", "1,2"},
      {"--format", path("a.psm"), "--columns", "1,2,3,4"},
      {"--format", path("a.psm"), "--columns", "1,,3"},
      {"--format", path("a.psm"), "--columns", "a,b,c"},
      {"--format", path("a.psm"), "--columns", "-1,2,3"},
      {"--format", path("a.psm"), "--columns", "1,2,1001"},
      {"--format", path("a.psm"), "--columns", "1,2,3 "},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(run(args), kSourceToolUsage);
    EXPECT_THAT(err_.str(), ::testing::StartsWith("tarvik-asm: "));
    EXPECT_THAT(err_.str(), ::testing::HasSubstr("usage: "));
  }
  EXPECT_EQ(read("a.psm"), "RET\n");
  EXPECT_FALSE(fs::exists(path("b.psm")));
}

TEST_F(SourceToolTest, FileErrorsGiveStatus2AndLeaveFilesAlone) {
  EXPECT_EQ(run({"--format", path("missing.psm")}), kSourceToolUsage);
  EXPECT_THAT(err_.str(), ::testing::StartsWith("tarvik-asm: cannot read \"" + path("missing.psm") + "\": "));
  EXPECT_FALSE(fs::exists(path("missing.psm")));

  write("in.psm", "RETURN\n");
  EXPECT_EQ(run({"--import-kcpsm", path("in.psm"), "-o", path("no/such/dir/out.psm")}), kSourceToolUsage);
  EXPECT_THAT(err_.str(), ::testing::StartsWith("tarvik-asm: "));
  EXPECT_EQ(err_.str().find("usage"), std::string::npos);
  EXPECT_EQ(read("in.psm"), "RETURN\n");
}

TEST_F(SourceToolTest, EmptyFileStaysEmpty) {
  write("e.psm", "");
  EXPECT_EQ(run({"--format", path("e.psm")}), kSourceToolOk);
  EXPECT_EQ(read("e.psm"), "");
}

}  // namespace
}  // namespace tarvik
