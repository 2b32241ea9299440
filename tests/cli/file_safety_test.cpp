// What the command-line tools do with the files they are pointed at: special
// files are written to and never replaced, "-" is standard input or output,
// an output that is an input is refused, a log that cannot be written stops
// the run, and a signal ends a run with its logs written and nothing left
// behind.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/ScratchDir.h"
#include "support/ToolRun.h"

namespace tarvik {
namespace {

using testing::ScratchDir;
using testing::slurp;
namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Our temporary files in `folder`.
std::vector<std::string> temporaries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with(".tarvik-")) names.push_back(name);
  }
  return names;
}

// A child run of a tool with stdin from a file (or empty), stdout and stderr
// captured, optional limits, and a hook that runs while it runs.
struct Child {
  std::vector<std::string> args;
  std::string input;                    // standard input
  std::optional<rlim_t> fileSizeLimit;  // RLIMIT_FSIZE, with SIGXFSZ ignored
  std::optional<rlim_t> memoryLimit;    // RLIMIT_AS
};

struct Outcome {
  int status = -1;  // exit status, or -1
  int signal = 0;   // the signal that ended it, or 0
  std::string out, err;
};

Outcome runChild(const fs::path& folder, const std::string& exe, const Child& c,
                 const std::function<void(pid_t)>& during = {}) {
  const std::string in = (folder / ".stdin").string(), out = (folder / ".stdout").string(),
                    err = (folder / ".stderr").string();
  testing::spit(in, c.input);
  std::vector<std::string> args = c.args;
  args.insert(args.begin(), exe);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string settings = (folder / "settings.ini").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(120);
    const int i = ::open(in.c_str(), O_RDONLY), o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
              e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (i < 0 || o < 0 || e < 0 || ::dup2(i, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(121);
    ::setenv("TARVIK_SETTINGS", settings.c_str(), 1);
    if (c.fileSizeLimit) {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit l{*c.fileSizeLimit, *c.fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &l);
    }
    if (c.memoryLimit) {
      rlimit l{*c.memoryLimit, *c.memoryLimit};
      ::setrlimit(RLIMIT_AS, &l);
    }
    ::execv(argv[0], argv.data());
    ::_exit(122);
  }
  Outcome r;
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return r;
  }
  if (during) during(pid);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  r.out = slurp(out);
  r.err = slurp(err);
  fs::remove(in);
  fs::remove(out);
  fs::remove(err);
  return r;
}

// Waits (up to a generous bound) until `ready` holds; false if it never did.
bool waitFor(const std::function<bool()>& ready) {
  for (int i = 0; i < 2000; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

bool sanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

constexpr const char* kCounter =
    "leds    DSOUT $01, \"out.txt\"\n"
    "loop:   OUT s0, leds\n"
    "        ADD s0, $01\n"
    "        JUMP loop\n";

class FileSafety : public ::testing::Test {
 protected:
  Outcome asm_(std::vector<std::string> args, std::string input = {}) const {
    return runChild(dir.path(), TARVIK_ASM_EXE, {std::move(args), std::move(input), {}, {}});
  }
  Outcome sim(std::vector<std::string> args, std::string input = {}) const {
    return runChild(dir.path(), TARVIK_SIM_EXE, {std::move(args), std::move(input), {}, {}});
  }
  ScratchDir dir{"file_safety"};
};

TEST_F(FileSafety, DashIsStandardOutputAndInput) {
  dir.write("prog.psm", "        LOAD s0, $2A\n");
  dir.write("k.psm", "start: LOAD s0, 05\n");
  struct Row {
    const char* name;
    bool sim;
    std::vector<std::string> args;
    std::string input;
    std::string out;   // all of stdout, or a part of it when `part`
    bool part;
    std::string err;   // part of stderr
  } rows[] = {
      {"listing to stdout, the log to stderr", false, {"--listing", "-", "prog.psm"}, "",
       "$000 $0002A\t        LOAD s0, $2A\r\n", false, "Assembler Phase 3"},
      {"source from stdin", false, {"--listing", "-", "-"}, "        LOAD s1, $07\n",
       "$000 $00107\t        LOAD s1, $07\r\n", false, ""},
      {"a port log to stdout", true, {"--quiet", "--out", "1=-", "--max-steps", "4", "-"},
       "loop: OUT s0, 1\n ADD s0, 1\n JUMP loop\n", "$00\r\n$01\r\nstop: steps", true, ""},
      {"input values from stdin", true, {"--quiet", "--in", "0=-", "--max-steps", "2", "in.psm"}, "$21\n",
       "registers: s0=$21", true, ""},
      {"import from stdin to stdout", false, {"--import-kcpsm", "-", "-o", "-"}, "start: LOAD s0, 05\n",
       "; variant: 3\r\nstart:              LOAD      s0, 5\r\n", false, ""},
      {"format from stdin to stdout", false, {"--format", "-"}, "  LOAD s0,1\n",
       "; variant: 3\r\n                    LOAD      s0, 1\r\n", false, ""},
  };
  dir.write("in.psm", "        IN s0, $00\n        JUMP 0\n");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome r = row.sim ? sim(row.args, row.input) : asm_(row.args, row.input);
    EXPECT_EQ(r.status, 0) << r.err;
    if (row.part) {
      EXPECT_TRUE(contains(r.out, row.out)) << r.out;
    } else {
      EXPECT_EQ(r.out, row.out);
    }
    EXPECT_TRUE(contains(r.err, row.err)) << r.err;
    EXPECT_FALSE(fs::exists(dir.path() / "-"));
  }
}

TEST_F(FileSafety, AnOutputThatIsAnInputIsRefused) {
  const std::string source = "leds DSOUT $01\n        OUT s0, leds\n";
  dir.write("c.psm", source);
  dir.write("in.txt", "1\n");
  fs::create_hard_link(dir.path() / "c.psm", dir.path() / "hard.psm");
  dir.write("mem.psm", "  MEM \"mem.psm\"\n  LOAD s0, 1\n");
  dir.write("inc.psm", "  INCL \"c.psm\"\n  HEX \"./c.psm\"\n  LOAD s0, 1\n");
  struct Row {
    const char* name;
    bool sim;
    std::vector<std::string> args;
    const char* err;
  } rows[] = {
      {"listing over the source", false, {"--listing", "c.psm", "c.psm"}, "is the source file"},
      {"listing over the source, spelt otherwise", false, {"--listing", "./c.psm", "c.psm"}, "is the source file"},
      {"listing over a hard link of the source", false, {"--listing", "hard.psm", "c.psm"}, "is the source file"},
      {"import over its input", false, {"--import-kcpsm", "c.psm", "-o", "./c.psm"}, "is the input file"},
      {"a log over the source", true, {"--out", "2=c.psm", "c.psm"}, "is the input file"},
      {"a log over an input file", true, {"--in", "3=in.txt", "--out", "2=in.txt", "c.psm"}, "is the input file"},
      {"stdin twice", true, {"--in", "3=-", "-"}, "can be read only once"},
      {"an image over the source", false, {"mem.psm"}, "Cannot create file"},
      {"an image over an include file", false, {"inc.psm"}, "It is a file the assembly reads"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome r = row.sim ? sim(row.args) : asm_(row.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, row.err)) << r.err;
    EXPECT_EQ(slurp(dir.path() / "c.psm"), source);
    EXPECT_EQ(slurp(dir.path() / "in.txt"), "1\n");
  }
  EXPECT_EQ(slurp(dir.path() / "mem.psm"), "  MEM \"mem.psm\"\n  LOAD s0, 1\n");
}

TEST_F(FileSafety, AFifoIsWrittenToAndStaysAFifo) {
  // A FIFO with a reader gets the bytes as they are; one without a reader
  // is refused at once instead of blocking. Either way it stays a FIFO.
  dir.write("prog.psm", "        LOAD s0, $2A\n");
  const std::string fifo = dir.file("listing.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  Outcome r = asm_({"--listing", "listing.fifo", "prog.psm"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(contains(r.err, "Cannot create file \"listing.fifo\". No process reads from it")) << r.err;

  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  r = asm_({"--listing", "listing.fifo", "prog.psm"});
  EXPECT_EQ(r.status, 0) << r.err;
  char got[256] = {};
  const ssize_t n = ::read(reader, got, sizeof got - 1);
  ::close(reader);
  EXPECT_EQ(std::string(got, n > 0 ? static_cast<size_t>(n) : 0), "$000 $0002A\t        LOAD s0, $2A\r\n");
  struct stat st;
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(temporaries(dir.path()).empty());
}

TEST_F(FileSafety, DevicesFifosAndLinksToThemStayWhatTheyWereAsListingLogAndImage) {
  // A null device of our own (mknod needs root), a FIFO with a reader and a
  // symbolic link to the device, each as listing, port log and memory image.
  if (::geteuid() != 0) GTEST_SKIP() << "mknod needs root; the FIFO case runs in AFifoIsWrittenToAndStaysAFifo";
  const std::string device = dir.file("null.dev"), fifo = dir.file("out.fifo"), link = dir.file("null.link");
  ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << std::strerror(errno);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  fs::create_symlink(device, link);
  // The FIFO is read all along, so that a writer never waits.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::atomic<bool> done{false};
  std::thread drain([&] {
    char bytes[1 << 16];
    while (!done) {
      if (::read(reader, bytes, sizeof bytes) <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  struct Kind {
    const char* name;
    mode_t type;
    bool link;
  } kinds[] = {{"null.dev", S_IFCHR, false}, {"out.fifo", S_IFIFO, false}, {"null.link", S_IFCHR, true}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    const std::string name = k.name;
    dir.write("prog.psm", "leds DSOUT $01, \"" + name + "\"\n        MEM \"" + name +
                              "\"\nloop:   OUT s0, leds\n        ADD s0, 1\n        JUMP loop\n");
    const Outcome a = asm_({"--listing", name, "prog.psm"});
    EXPECT_EQ(a.status, 0) << a.out << a.err;
    const Outcome s = sim({"--quiet", "--max-steps", "300000", "prog.psm"});
    EXPECT_EQ(s.status, 0) << s.err;
    struct stat st;
    ASSERT_EQ(::lstat(dir.file(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, k.link ? S_IFLNK : k.type);
    ASSERT_EQ(::stat(dir.file(name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, k.type);
    if (k.type == S_IFCHR) {
      EXPECT_EQ(st.st_rdev, makedev(1, 3));
    }
    EXPECT_TRUE(temporaries(dir.path()).empty());
  }
  done = true;
  drain.join();
  ::close(reader);
}

TEST_F(FileSafety, ALogOnAFullDiskStopsTheRunWithItsFailureOnce) {
  // The log may not grow past 1 MB: the run stops at once with the failure
  // reported once, the old log stays, nothing is left beside it, and the
  // memory stays small (the run would log gigabytes).
  dir.write("prog.psm", kCounter);
  dir.write("out.txt", "old\r\n");
  Child c{{"--quiet", "--max-steps", "2000000000", "prog.psm"}, {}, rlim_t{1} << 20, {}};
  if (!sanitized()) c.memoryLimit = rlim_t{1} << 30;
  const Outcome r = runChild(dir.path(), TARVIK_SIM_EXE, c);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(count(r.err, "failure: "), 1u) << r.err;
  EXPECT_TRUE(contains(r.err, "prog.psm: failure: Cannot write file \"" + dir.file("out.txt") + "\". File too large"))
      << r.err;
  EXPECT_TRUE(contains(r.out, "stop: stopped\n")) << r.out;
  EXPECT_EQ(slurp(dir.path() / "out.txt"), "old\r\n");
  EXPECT_TRUE(temporaries(dir.path()).empty());
}

TEST_F(FileSafety, ASignalEndsTheRunWithTheLogWrittenSoFar) {
  // Each signal while the log is being written: the log holds the run up to
  // the signal in whole lines, no temporary file stays, and the exit status
  // tells the signal.
  struct Row {
    int signal;
    int status;
  } rows[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
  dir.write("prog.psm", kCounter);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.signal);
    dir.write("out.txt", "old\r\n");
    const Outcome r = runChild(dir.path(), TARVIK_SIM_EXE, {{"--quiet", "--max-steps", "$FFFFFFFFFFFF", "prog.psm"}, {}, {}, {}},
                               [&](pid_t pid) {
                                 // Under way: the log's temporary file has grown.
                                 EXPECT_TRUE(waitFor([&] {
                                   for (const std::string& t : temporaries(dir.path()))
                                     if (fs::file_size(dir.path() / t) > (1u << 20)) return true;
                                   return false;
                                 }));
                                 ::kill(pid, row.signal);
                               });
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, row.status) << r.err;
    const std::string log = slurp(dir.path() / "out.txt");
    EXPECT_GT(log.size(), 1u << 20);
    EXPECT_EQ(log.size() % 5, 0u);
    EXPECT_EQ(log.substr(0, 15), "$00\r\n$01\r\n$02\r\n");
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    EXPECT_TRUE(temporaries(dir.path()).empty());
  }
}

TEST_F(FileSafety, ARunKilledOutrightLeavesTheOldLogAndTheNextCommitClearsUp) {
  dir.write("prog.psm", kCounter);
  dir.write("out.txt", "old\r\n");
  const Outcome killed = runChild(dir.path(), TARVIK_SIM_EXE, {{"--quiet", "--max-steps", "$FFFFFFFFFFFF", "prog.psm"}, {}, {}, {}},
                                  [&](pid_t pid) {
                                    EXPECT_TRUE(waitFor([&] { return !temporaries(dir.path()).empty(); }));
                                    ::kill(pid, SIGKILL);
                                  });
  EXPECT_EQ(killed.signal, SIGKILL);
  EXPECT_EQ(slurp(dir.path() / "out.txt"), "old\r\n");
  EXPECT_EQ(temporaries(dir.path()).size(), 1u);
  // A run that writes the log removes what the killed one left.
  const Outcome next = sim({"--quiet", "--max-steps", "3", "prog.psm"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(slurp(dir.path() / "out.txt"), "$00\r\n");
  EXPECT_TRUE(temporaries(dir.path()).empty());
}

TEST_F(FileSafety, ARunThatLogsNothingKeepsYesterdaysLog) {
  dir.write("prog.psm", "leds DSOUT $01, \"out.txt\"\nloop: JUMP loop\n");
  dir.write("out.txt", "yesterday\r\n");
  const Outcome r = sim({"--quiet", "--max-steps", "100", "prog.psm"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(dir.path() / "out.txt"), "yesterday\r\n");
  EXPECT_TRUE(temporaries(dir.path()).empty());
}

}  // namespace
}  // namespace tarvik
