// The writers when a file cannot be written or a template cannot be read:
// the reason is logged, nothing half-written is left, nothing raises.
#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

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

struct Collector {
  std::vector<std::string> lines;
  LogFn fn() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
};

bool startsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

TEST(WriterFailure, EachWriterLogsFailureForAnUnwritablePath) {
  ScratchDir dir("wfail");
  const std::string tpl = dir.file("t.vhd");
  spit(tpl, "{begin template}\r\n{INIT_00}\r\n");
  const std::string bad = dir.file("no/such/dir/out.txt");
  const auto words = image(256, {{0, 0x1234}});
  struct Row {
    const char* name;
    std::function<void(const LogFn&)> write;
  } rows[] = {
      {"coe", [&](const LogFn& log) { writeCoeFile(bad, 8, words, log); }},
      {"mem", [&](const LogFn& log) { writeMemFile(bad, V::pbtI, words, log); }},
      {"vhdl", [&](const LogFn& log) { writeVhdlFile(tpl, bad, "e", V::pbtI, words, log); }},
      {"hex", [&](const LogFn& log) { writeHexFile(bad, words, log); }},
      {"words", [&](const LogFn& log) { writeWordsFile(bad, V::pbtI, words, log); }},
      {"verilog", [&](const LogFn& log) { writeVerilogFile(tpl, bad, "m", V::pbtI, words, log); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Collector log;
    row.write(log.fn());
    ASSERT_GE(log.lines.size(), 2u);
    EXPECT_TRUE(startsWith(log.lines.back(), "Failure: ")) << log.lines.back();
    EXPECT_NE(log.lines.back().find("No such file or directory"), std::string::npos) << log.lines.back();
  }
  EXPECT_FALSE(fs::exists(dir.path() / "no"));
}

TEST(WriterFailure, ExistingFileSurvivesAWriteThatStopsHalfway) {
  // A file-size limit makes the write fail after a few bytes; the old file
  // must keep its contents and no temporary file may stay behind. Run in a
  // child so the limit does not reach the test runner.
  ScratchDir dir("whalf");
  const std::string out = dir.file("prog.hex");
  spit(out, "old contents\r\n");
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Collector log;
    writeHexFile(out, image(1024, {}), log.fn());
    bool failed = log.lines.size() == 2 && startsWith(log.lines[1], "Failure: ");
    ::_exit(failed ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the writer did not report the failed write";
  EXPECT_EQ(slurp(out), "old contents\r\n");
  EXPECT_EQ(dir.entryCount(), 1u);
}

TEST(WriterFailure, ExistingFileIsReplacedWhole) {
  ScratchDir dir("wreplace");
  const std::string out = dir.file("prog.mem");
  spit(out, std::string(100000, 'x'));
  writeMemFile(out, V::pbtI, image(256, {}), {});
  const std::string text = slurp(out);
  EXPECT_EQ(text.size(), 16u * (7 + 16 * 5 + 2));
  EXPECT_EQ(text.find('x'), std::string::npos);
  EXPECT_EQ(dir.entryCount(), 1u);
}

TEST(WriterFailure, MissingTemplateWritesNothing) {
  ScratchDir dir("wnotpl");
  const std::string tpl = dir.file("missing.vhd"), out = dir.file("out.vhd");
  Collector log;
  writeVhdlFile(tpl, out, "e", V::pbt3, image(1024, {}), log.fn());
  EXPECT_EQ(log.lines, std::vector<std::string>{"Assembler VHDL skeleton: \"" + tpl + "\" doesn't exist"});
  log.lines.clear();
  writeVerilogFile(tpl, out, "m", V::pbt3, image(1024, {}), log.fn());
  EXPECT_EQ(log.lines, std::vector<std::string>{"Assembler Verilog skeleton: \"" + tpl + "\" doesn't exist"});
  EXPECT_FALSE(fs::exists(out));
}

TEST(WriterFailure, UnreadableTemplateIsLoggedAndSkipped) {
  // Each exists but cannot be read as a template: a folder, a device that
  // never ends, a FIFO that nobody writes.
  ScratchDir dir("wbadtpl");
  const std::string folder = dir.file("folder.vhd"), fifo = dir.file("fifo.vhd"), out = dir.file("out.vhd");
  fs::create_directory(folder);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& tpl : {folder, std::string("/dev/zero"), fifo}) {
    SCOPED_TRACE(tpl);
    spit(out, "previous\r\n");
    Collector log;
    writeVhdlFile(tpl, out, "e", V::pbt3, image(1024, {}), log.fn());
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "Assembler reading VHDL skeleton: \"" + tpl + "\"");
    EXPECT_TRUE(startsWith(log.lines[1], "Failure: Cannot open file \"" + tpl + "\". ")) << log.lines[1];
    EXPECT_EQ(slurp(out), "previous\r\n");
  }
}

}  // namespace
}  // namespace tarvik
