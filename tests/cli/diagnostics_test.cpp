// The diagnostics of the command-line tools: an error's whole text from the
// list of error words, and each failed line reported once, in line order,
// with the word the listing shows.
#include <gtest/gtest.h>

#include "cli/common/Diagnostics.h"
#include "support/ScratchDir.h"
#include "support/ToolRun.h"

namespace tarvik {
namespace {

using testing::ScratchDir;
using testing::ToolRun;

const std::string kUndefined =
    "Undefined: The expression uses a name that is not defined (an EQU may only use names defined above it).";
const std::string kColon =
    "Colon: A name at the start of a statement needs a colon or a directive after it (a mistyped mnemonic?).";
const std::string kPhasing =
    "Phasing: The name has another value than phase 1 gave it (a definition failed, or an EQU uses a name defined "
    "below it).";

TEST(Diagnostics, ErrorTextIsTheWholeMessageAndWhatItMeans) {
  struct Row {
    std::string message, text;
  } rows[] = {
      {"Undefined", "UNDEF"},
      {"Not allowed", "Not allowed: This output file or command is named a second time."},
      {"Not Allowed", "Not Allowed: The COE file is named a second time."},
      {"Syntax", "Syntax: A token stands where the statement cannot take it."},
      {" > $3FF", " > $3FF: The address lies at or beyond the end of the program memory."},
      {"'2147483648' is not a valid integer value",
       "'2147483648' is not a valid integer value: The text is not a valid integer value."},
      {"something new", "something new"},
  };
  for (const Row& row : rows) EXPECT_EQ(cli::errorText(row.message), row.text == "UNDEF" ? kUndefined : row.text) << row.message;
}

TEST(Diagnostics, EachLineOnceInLineOrderWithTheOpcodePassWord) {
  cli::LineErrors errors("prog.psm");
  // As the driver reports them: pass 1 of the source, of an include file,
  // then pass 2 of the source.
  errors.add({"", 7, 1, "x: LOAD s1, 2", "?Label", "Label", "", {}, 0, {}});
  errors.add({"/nowhere/inc.psm", 2, 1, "broken broken", "?Syntax", "Syntax", "", {}, 0, {}});
  errors.add({"", 5, 2, "Load s0, 1", "?Colon", "Colon", "", {}, 0, {}});
  errors.add({"", 2, 2, "  INCL \"a.psm\"", "?Not found", "Not found", "/nowhere/a.psm", {}, 0, {}});
  errors.add({"", 7, 2, "x: LOAD s1, 2", "?Phasing", "Phasing", "", {}, 0, {}});
  EXPECT_EQ(errors.text(),
            "prog.psm:2: error: Not found '/nowhere/a.psm': The file named here does not exist.\n"
            "  INCL \"a.psm\"\n"
            "prog.psm:5: error: " + kColon + "\n"
            "Load s0, 1\n"
            "prog.psm:7: error: " + kPhasing + "\n"
            "x: LOAD s1, 2\n"
            "/nowhere/inc.psm:2: error: Syntax: A token stands where the statement cannot take it.\n"
            "broken broken\n");
}

// The faults the tools used to cut, repeat or mix up, through tarvik-asm.
TEST(Diagnostics, TarvikAsmReportsAsTheListingDoes) {
  ScratchDir dir{"diagnostics"};
  dir.write("e.psm",
            "  LOAD s0, 2147483648\n"
            "  ORG $400\n"
            "  LOAD s0, 1\n"
            "  ORG 0\n"
            "Load s0, 1\n"
            "x: LOAD s0, 1\n"
            "x: LOAD s1, 2\n"
            "  VHDL \"none.vhd\", \"o.vhd\"\n");
  ToolRun r = testing::runTool(TARVIK_ASM_EXE, {"--listing", "e.lst", "e.psm"}, dir.path(), dir.file("s.ini"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "e.psm:1: error: '2147483648' is not a valid integer value: The text is not a valid integer value.\n"
            "  LOAD s0, 2147483648\n"
            "e.psm:2: error:  > $3FF: The address lies at or beyond the end of the program memory.\n"
            "  ORG $400\n"
            "e.psm:3: error: Map: The port is mapped already in a way this directive cannot add to.\n"
            "  LOAD s0, 1\n"
            "e.psm:5: error: " + kColon + "\n"
            "Load s0, 1\n"
            "e.psm:7: error: " + kPhasing + "\n"
            "x: LOAD s1, 2\n"
            "e.psm:8: error: Not found 'none.vhd': The file named here does not exist.\n"
            "  VHDL \"none.vhd\", \"o.vhd\"\n");
  // Each reported word is the one the listing shows for its line.
  const std::vector<std::string> listing = testing::splitAtNewlines(testing::slurp(dir.path() / "e.lst"));
  ASSERT_EQ(listing.size(), 8u);
  for (int line : {1, 2, 3, 5, 7, 8}) {
    const std::string& l = listing[size_t(line - 1)];
    const std::string word = l.substr(1, l.find('\t') - 1);
    EXPECT_NE(r.err.find("e.psm:" + std::to_string(line) + ": error: " + word), std::string::npos) << l;
  }
}

}  // namespace
}  // namespace tarvik
