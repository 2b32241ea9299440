// Follows a page of the guide the way a reader does: top to bottom, in one
// fresh folder, typing what it shows and comparing what the programs print
// with what the page says they print. The rules by which a fenced block is
// read are written at the top of docs_examples_test.cpp and in
// docs/CONTRIBUTING.md.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "support/Files.h"

extern char** environ;

namespace tarvik::testing {

struct GuideBlock {
  std::string where;  ///< page:line of the opening fence
  std::string info;   ///< the text after the opening fence
  std::string intro;  ///< the paragraph just before the block
  std::string text;
};

/// The fenced blocks of a page, each with the paragraph before it.
inline std::vector<GuideBlock> guideBlocks(const fs::path& page) {
  std::vector<GuideBlock> blocks;
  const std::vector<std::string> lines = splitAtNewlines(slurp(page));
  std::string paragraph;  // the latest one, also across the blank lines after it
  bool blank = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("```", 0) != 0) {
      if (lines[i].find_first_not_of(" \t") == std::string::npos) {
        blank = true;
        continue;
      }
      if (blank) paragraph.clear();
      blank = false;
      paragraph += lines[i] + "\n";
      continue;
    }
    GuideBlock b{page.filename().string() + ":" + std::to_string(i + 1), lines[i].substr(3), paragraph, ""};
    for (++i; i < lines.size() && lines[i].rfind("```", 0) != 0; ++i) b.text += lines[i] + "\n";
    blocks.push_back(b);
    paragraph.clear();
    blank = false;
  }
  return blocks;
}

/// The texts of the `code spans` of a paragraph, in order.
inline std::vector<std::string> codeSpans(const std::string& paragraph) {
  std::vector<std::string> spans;
  static const std::regex span("`([^`]+)`");
  for (std::sregex_iterator it(paragraph.begin(), paragraph.end(), span), end; it != end; ++it)
    spans.push_back((*it)[1]);
  return spans;
}

/// The programs of the project a page may tell the reader to run.
inline const std::set<std::string>& guidePrograms() {
  static const std::set<std::string> names = {"tarvik-asm", "tarvik-sim", "ipwizard"};
  return names;
}

inline std::vector<std::string> blankSeparated(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

/// A command line of one of our programs, possibly after NAME=value settings
/// of the environment.
inline bool isCommand(const std::string& span) {
  for (const std::string& w : blankSeparated(span)) {
    if (guidePrograms().count(w)) return true;
    if (w.find('=') == std::string::npos) return false;
  }
  return false;
}

/// A plain file name such as `prog.svf` or `board.ini`.
inline bool isFileName(const std::string& span) {
  static const std::regex name("[A-Za-z0-9_][A-Za-z0-9_.-]*\\.[A-Za-z0-9]+");
  return std::regex_match(span, name);
}

/// Whether `actual` is what `shown` shows: line for line, where a shown line
/// "..." stands for one or more lines the page leaves out and "[version X]"
/// for any version. On a mismatch
/// `why` tells the first shown line that has no counterpart.
inline bool showsOutput(const std::vector<std::string>& shown, const std::vector<std::string>& actual,
                        std::string& why) {
  // A page cannot know the version of the build it is read with.
  static const std::regex version("\\[version [^\\]]*\\]");
  const auto same = [](const std::string& a, const std::string& b) {
    return a == b || std::regex_replace(a, version, "[version]") == std::regex_replace(b, version, "[version]");
  };
  // Positions in `actual` that the shown lines so far can reach.
  std::set<size_t> at = {0};
  for (const std::string& s : shown) {
    std::set<size_t> next;
    for (size_t a : at) {
      if (s == "...") {
        for (size_t b = a + 1; b <= actual.size(); ++b) next.insert(b);
      } else if (a < actual.size() && same(actual[a], s)) {
        next.insert(a + 1);
      }
    }
    if (next.empty()) {
      why = "no line \"" + s + "\" where the page shows it";
      return false;
    }
    at = std::move(next);
  }
  if (!at.count(actual.size())) {
    why = "more lines than the page shows";
    return false;
  }
  return true;
}

struct ShellRun {
  int status = -1;
  std::string output;  ///< standard output and error as a terminal shows them
};

/// Runs `command` with /bin/sh in `dir`, with exactly the environment `env`
/// (NAME=value entries), standard input from /dev/null and both output
/// streams into one file, so that their lines keep the order a terminal shows.
inline ShellRun runShell(const std::string& command, const fs::path& dir, const std::vector<std::string>& env) {
  const std::string outPath = (dir / ".guide-output").string();
  std::vector<std::string> args = {"/bin/sh", "-c", command};
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envCopy = env;
  for (std::string& e : envCopy) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  ShellRun result;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start /bin/sh for " << command;
    return result;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  else ADD_FAILURE() << command << ": ended by signal " << WTERMSIG(status);
  result.output = slurp(outPath);
  fs::remove(outPath);
  // A program that dies by a signal inside the shell shows as 128 + signal.
  EXPECT_LT(result.status, 128) << command << " ended by a signal:\n" << result.output;
  return result;
}

/// The environment of a reader with our programs in `bin` and the home
/// folder `home`: nothing of the user's own (settings, home) is reached. The
/// sanitizers' options pass through.
inline std::vector<std::string> readerEnvironment(const fs::path& home, const fs::path& bin) {
  std::vector<std::string> env = {"PATH=" + bin.string() + ":/usr/local/bin:/usr/bin:/bin", "HOME=" + home.string(),
                                  "TARVIK_SETTINGS=" + (home / ".tarvik-settings.ini").string(),
                                  "QT_QPA_PLATFORM=offscreen", "LC_ALL=C.UTF-8"};
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    if (v.starts_with("ASAN_") || v.starts_with("UBSAN_") || v.starts_with("LSAN_")) env.emplace_back(v);
  }
  return env;
}

/// One reader following one page in one folder.
class GuideReader {
 public:
  /// `env` is the whole environment of the commands (PATH with our programs,
  /// HOME, TARVIK_SETTINGS); `runShellBlocks` also types the lines of ```sh
  /// blocks, `shellLine` may rewrite or drop (empty result) such a line.
  GuideReader(fs::path dir, std::vector<std::string> env) : dir_(std::move(dir)), env_(std::move(env)) {}

  bool runShellBlocks = false;
  std::function<std::string(const std::string&)> shellLine = [](const std::string& l) { return l; };

  /// Reads the page; returns the number of blocks that were checked against
  /// what the programs did.
  int follow(const fs::path& page) {
    const std::vector<GuideBlock> blocks = guideBlocks(page);
    int checked = 0;
    for (size_t i = 0; i < blocks.size(); ++i) checked += read(blocks, i);
    return checked;
  }

  const fs::path& dir() const { return dir_; }

 private:
  static inline const std::set<std::string> kKinds = {"psm", "sh", "ini", "text", "output"};

  /// The last command among the code spans, if any.
  static std::optional<std::string> commandOf(const std::vector<std::string>& spans) {
    for (auto it = spans.rbegin(); it != spans.rend(); ++it)
      if (isCommand(*it)) return *it;
    return std::nullopt;
  }

  int read(const std::vector<GuideBlock>& blocks, size_t i) {
    const GuideBlock& b = blocks[i];
    SCOPED_TRACE(b.where);
    const std::vector<std::string> info = blankSeparated(b.info);
    if (info.size() != 1 || !kKinds.count(info[0])) {
      ADD_FAILURE() << b.where << ": a fence names only its kind (psm, sh, ini, text, output), not \"" << b.info
                    << "\"; what made a shown output belongs in the text before it";
      return 0;
    }
    const std::string& kind = info[0];
    if (kind == "sh") {
      if (runShellBlocks) typeShellBlock(b);
      return runShellBlocks ? 1 : 0;
    }
    const std::vector<std::string> spans = codeSpans(b.intro);
    const std::optional<std::string> command = commandOf(spans);
    const std::string last = spans.empty() ? "" : spans.back();
    if (command) {
      const ShellRun run = runShell(*command, dir_, env_);
      std::string shown = run.output, what = "`" + *command + "`";
      if (isFileName(last)) {
        shown = slurp(dir_ / last);
        std::erase(shown, '\r');  // some of the files end their lines with CR LF
        what = last + " after `" + *command + "`";
      }
      std::string why;
      EXPECT_TRUE(showsOutput(splitAtNewlines(b.text), splitAtNewlines(shown), why))
          << b.where << ": " << what << " differs from the page: " << why << "; it shows:\n"
          << shown;
      return 1;
    }
    if (kind == "output") {
      ADD_FAILURE() << b.where << ": an output block needs the command that printed it, as a code span in the "
                    << "paragraph before it";
      return 0;
    }
    // A name only where the paragraph introduces the block: "`in.txt` holds:".
    std::string name = isFileName(last) && endsWithColon(b.intro) ? last : "";
    if (kind == "psm" && name.empty()) name = nameFromNextCommand(blocks, i);
    if (name.empty()) return 0;  // a text shown for reading only
    // A file that a program wrote is output, and needs the command that wrote it.
    EXPECT_TRUE(written_.count(name) || !fs::exists(dir_ / name))
        << b.where << ": shows " << name << ", which a program wrote; the paragraph before it needs that command";
    written_.insert(name);
    spit(dir_ / name, b.text);
    if (kind == "psm" && !namedLater(blocks, i, name)) {
      // A program no command of the page runs: it assembles as it stands.
      const ShellRun run = runShell("tarvik-asm --no-exec " + name, dir_, env_);
      EXPECT_EQ(run.status, 0) << b.where << ": does not assemble:\n" << run.output;
      return 1;
    }
    return 0;
  }

  /// The .psm file the next command of the page names, before the next
  /// program; "example.psm" when there is none.
  static std::string nameFromNextCommand(const std::vector<GuideBlock>& blocks, size_t i) {
    for (size_t j = i + 1; j < blocks.size(); ++j) {
      if (blankSeparated(blocks[j].info) == std::vector<std::string>{"psm"} &&
          !commandOf(codeSpans(blocks[j].intro)))
        break;
      if (const auto command = commandOf(codeSpans(blocks[j].intro))) {
        for (const std::string& w : blankSeparated(*command))
          if (w.size() > 4 && w.ends_with(".psm")) return w;
      }
    }
    return "example.psm";
  }

  static bool namedLater(const std::vector<GuideBlock>& blocks, size_t i, const std::string& name) {
    for (size_t j = i + 1; j < blocks.size(); ++j) {
      if (const auto command = commandOf(codeSpans(blocks[j].intro))) {
        for (const std::string& w : blankSeparated(*command))
          if (w == name) return true;
      }
    }
    return false;
  }

  void typeShellBlock(const GuideBlock& b) {
    for (const std::string& typed : splitAtNewlines(b.text)) {
      const std::string line = shellLine(typed);
      if (line.find_first_not_of(" \t") == std::string::npos) continue;
      const ShellRun run = runShell(line, dir_, env_);
      EXPECT_EQ(run.status, 0) << b.where << ": `" << line << "` failed:\n" << run.output;
    }
  }

  static bool endsWithColon(const std::string& paragraph) {
    const size_t last = paragraph.find_last_not_of(" \t\n");
    return last != std::string::npos && paragraph[last] == ':';
  }

  fs::path dir_;
  std::vector<std::string> env_;
  std::set<std::string> written_;  ///< the files the reader wrote
};

}  // namespace tarvik::testing
