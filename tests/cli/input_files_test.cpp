// Every file the tools read goes through the same checks: a FIFO, a device
// or UTF-16 text is refused with its message and exit status 2 instead of
// hanging, exhausting memory or assembling to an empty program; a UTF-8
// byte-order mark is skipped; a NUL byte is an error on its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "support/ScratchDir.h"
#include "support/ToolRun.h"

namespace tarvik {
namespace {

using testing::ScratchDir;
using testing::ToolRun;
using namespace std::string_literals;

class InputFiles : public ::testing::Test {
 protected:
  ToolRun asmRun(std::vector<std::string> args) const {
    return testing::runTool(TARVIK_ASM_EXE, std::move(args), dir.path(), dir.file("settings.ini"));
  }
  ToolRun simRun(std::vector<std::string> args) const {
    return testing::runTool(TARVIK_SIM_EXE, std::move(args), dir.path(), dir.file("settings.ini"));
  }
  std::string fifo(const std::string& name) const {
    const std::string path = dir.file(name);
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
  }

  ScratchDir dir{"input_files"};
};

const std::string kUtf16Le = "It is UTF-16 (little endian) text; save it as UTF-8 or ASCII";
const std::string kUtf16Be = "It is UTF-16 (big endian) text; save it as UTF-8 or ASCII";

TEST_F(InputFiles, SourcesThatAreNotPlainTextAreRefused) {
  const std::string pipe = fifo("pipe.psm");
  // "  LOAD s0, 1" and "  JUMP 0" in UTF-16, with and without a byte-order mark.
  const std::string le = dir.write("le.psm", "\xFF\xFE \0 \0L\0O\0A\0D\0 \0s\0""0\0,\0 \0""1\0\r\0\n\0"s);
  const std::string leNoMark = dir.write("le_nomark.psm", " \0 \0J\0U\0M\0P\0 \0""0\0\r\0\n\0"s);
  const std::string be = dir.write("be.psm", "\xFE\xFF\0 \0 \0J\0U\0M\0P\0 \0""0\0\n"s);
  struct Row {
    std::string what, file, message;
  } rows[] = {
      {"FIFO", pipe, "Cannot open file \"" + pipe + "\". Not a regular file"},
      {"device", "/dev/zero", "Cannot open file \"/dev/zero\". Not a regular file"},
      {"UTF-16 LE", le, "Cannot read file \"" + le + "\". " + kUtf16Le},
      {"UTF-16 LE without mark", leNoMark, "Cannot read file \"" + leNoMark + "\". " + kUtf16Le},
      {"UTF-16 BE", be, "Cannot read file \"" + be + "\". " + kUtf16Be},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ToolRun a = asmRun({row.file});
    EXPECT_EQ(a.status, 2);
    EXPECT_EQ(a.err, "tarvik-asm: " + row.message + "\n");
    EXPECT_EQ(a.out, "");
    ToolRun f = asmRun({"--format", row.file});
    EXPECT_EQ(f.status, 2);
    EXPECT_NE(f.err.find(row.message), std::string::npos) << f.err;
    ToolRun k = asmRun({"--import-kcpsm", row.file, "-o", dir.file("k.psm")});
    EXPECT_EQ(k.status, 2);
    EXPECT_NE(k.err.find(row.message), std::string::npos) << k.err;
    ToolRun s = simRun({row.file});
    EXPECT_EQ(s.status, 2);
    EXPECT_EQ(s.err, "tarvik-sim: " + row.message + "\n");
    EXPECT_EQ(s.out, "");
  }
}

TEST_F(InputFiles, FilesNamedByTheSourceAreRefusedTheSameWay) {
  const std::string pipe = fifo("pipe.txt");
  const std::string wide = dir.write("wide.txt", "\xFF\xFE""1\0\r\0\n\0"s);
  struct Row {
    std::string what, source, message;
  } rows[] = {
      {"input file is a FIFO", "  DSIN $01, \"pipe.txt\"\n", "prog.psm: failure: Cannot open file \"" + pipe + "\". Not a regular file"},
      {"input file is a device", "  DSIN $01, \"/dev/zero\"\n", "prog.psm: failure: Cannot open file \"/dev/zero\". Not a regular file"},
      {"input file in UTF-16", "  DSIN $01, \"wide.txt\"\n", "prog.psm: failure: Cannot read file \"" + wide + "\". " + kUtf16Le},
      {"block RAM file is a FIFO", "  BROM $04, 16, \"pipe.txt\"\n",
       "prog.psm: failure: in BRAM '' init: Cannot open file \"" + pipe + "\". Not a regular file"},
      {"block RAM file is a device", "  BROM $04, 16, \"/dev/zero\"\n",
       "prog.psm: failure: in BRAM '' init: Cannot open file \"/dev/zero\". Not a regular file"},
      {"include in UTF-16", "  INCL \"wide.txt\"\n", "prog.psm: failure: Cannot read file \"" + wide + "\". " + kUtf16Le},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    dir.write("prog.psm", row.source + "  LOAD s0, 1\n");
    ToolRun s = simRun({"--max-steps", "3", "prog.psm"});
    EXPECT_EQ(s.status, 2);
    EXPECT_NE(s.err.find(row.message + "\n"), std::string::npos) << s.err;
  }
}

TEST_F(InputFiles, Utf8ByteOrderMarkIsSkipped) {
  dir.write("bom.psm", "\xEF\xBB\xBF" "start:  LOAD s0, $01\r\n        JUMP start\r\n");
  ToolRun a = asmRun({"--listing", "bom.lst", "bom.psm"});
  EXPECT_EQ(a.status, 0) << a.out << a.err;
  ToolRun f = asmRun({"--format", "bom.psm"});
  EXPECT_EQ(f.status, 0) << f.err;
  // Formatted as text: no "?" in front of the mark's bytes, and no mark left.
  EXPECT_EQ(testing::slurp(dir.path() / "bom.psm"), "; variant: 3\r\nstart:              LOAD      s0, $01\r\n                    JUMP      start\r\n");
}

TEST_F(InputFiles, NulByteIsAnErrorOnItsLine) {
  dir.write("nul.psm", "  LOAD s0, 1\n  LOAD s1, 2\0  JUMP nowhere\n  LOAD s2, 3\n"s);
  ToolRun a = asmRun({"nul.psm"});
  EXPECT_EQ(a.status, 1);
  EXPECT_NE(a.err.find("nul.psm:2: error: NUL byte: The line holds a NUL byte.\n"), std::string::npos) << a.err;
}

}  // namespace
}  // namespace tarvik
