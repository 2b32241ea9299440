// Diagnostics in the form editors, build tools and CI problem matchers link
// to a file: "FILE:LINE: error: WHAT" (then the line), "FILE:LINE: warning:
// WHAT" and "FILE: failure: WHAT", all on standard error; and the end-of-run
// check that standard output was really written.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/Assembly.h"
#include "assembler/ErrorWords.h"
#include "processor/VariantNote.h"
#include "processor/Variant.h"

namespace tarvik::cli {

/// "FILE:LINE: error: WHAT" and the source line, each ended by a line feed.
/// `passText` is the assembler's text ("?Syntax"); a NUL byte in the source
/// line shows as "^@" so the line stays readable.
inline std::string lineDiagnostic(const std::string& file, int line, const std::string& sourceLine,
                                  const std::string& passText) {
  std::string what = passText;
  if (!what.empty() && what.front() == '?') what.erase(0, 1);
  std::string text = file + ":" + std::to_string(line) + ": error: " + what + "\n";
  for (char c : sourceLine) {
    if (c == '\0') text += "^@";
    else text += c;
  }
  text += '\n';
  return text;
}

/// "FILE:LINE: error: WHAT", ended by a line feed: a fault of a line of a
/// file that is no source (an input file), shown without the line.
inline std::string lineError(const std::string& file, int line, const std::string& what) {
  return file + ":" + std::to_string(line) + ": error: " + what + "\n";
}

/// "FILE:LINE: warning: WHAT", ended by a line feed: a notice about the
/// source that does not stop the run.
inline std::string lineWarning(const std::string& file, int line, const std::string& what) {
  return file + ":" + std::to_string(line) + ": warning: " + what + "\n";
}

/// "FILE: failure: WHAT", ended by a line feed: a file that could not be
/// read or written. `logLine` is the log's "Failure: WHAT".
inline std::string fileFailure(const std::string& file, const std::string& logLine) {
  std::string what = logLine;
  if (what.starts_with("Failure: ")) what.erase(0, 9);
  return file + ": failure: " + what + "\n";
}

/// The whole text of an error: the message as raised and the sentence that
/// explains it, from the one list of error words ("Undefined: The
/// expression uses a name that is not defined ..."). A message the list
/// does not know stands alone.
inline std::string errorText(const std::string& message) {
  for (const ErrorWordInfo& info : ErrorWords) {
    const std::string_view word = info.word;
    bool match = message == word;
    if (info.id == ewBeyondEnd) match = message.starts_with(word);
    if (info.id == ewNotInteger) match = message.size() > 2 && message.front() == '\'' && message.ends_with(word.substr(4));
    if (match) return message + ": " + std::string(info.explanation);
  }
  return message;
}

/// The line errors of one assembly, each line once, in line order: per file
/// (the source, then the include files in the order they were read), by
/// line. Where both passes failed on a line, the opcode pass's word is the
/// one kept, as the listing shows it.
class LineErrors {
 public:
  explicit LineErrors(std::string sourceName) : files_{std::move(sourceName)} {}

  void add(const LineError& error);
  /// Every diagnostic, in order.
  std::string text() const;
  bool empty() const { return entries_.empty(); }

  struct Entry {
    size_t file;
    int line;
    int pass;
    std::string text;        // the whole diagnostic, source line included
    std::string fileName;    // as printed
    std::string what;        // the error's whole text
    std::string sourceLine;
  };
  /// The entries in the order text() prints them.
  std::vector<Entry> entries() const;

 private:
  std::vector<std::string> paths_{std::string()};  // as reported; "" is the source
  std::vector<std::string> files_;                 // as printed
  std::vector<Entry> entries_;
};

/// The folder that relative names in the source file `file` are taken from.
inline std::string sourceFolderOf(const std::string& file) {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(file, ec);
  if (ec) return {};
  return path.parent_path().string();
}

/// A full path as short as the user would type it: relative to the current
/// directory when it lies below it.
inline std::string displayPath(const std::string& path) {
  std::error_code ec;
  const std::string cwd = std::filesystem::current_path(ec).string();
  if (!ec && cwd.size() > 1 && path.size() > cwd.size() + 1 && path.compare(0, cwd.size(), cwd) == 0 &&
      path[cwd.size()] == '/')
    return path.substr(cwd.size() + 1);
  return path;
}

/// Reads "-I DIR" or "-IDIR" at argv[i] into `folders`. Returns 0 when
/// argv[i] is neither, 1 when it was taken and -1 when DIR is missing.
inline int parseIncludeFolder(int& i, int argc, const char* const* argv, std::vector<std::string>& folders) {
  const std::string_view arg = argv[i];
  if (!arg.starts_with("-I")) return 0;
  if (arg.size() > 2) {
    folders.emplace_back(arg.substr(2));
    return 1;
  }
  if (i + 1 >= argc || argv[i + 1][0] == '\0') return -1;
  folders.emplace_back(argv[++i]);
  return 1;
}

/// The variant a run uses: the one given on the command line, else the one
/// the source's "; variant:" note names, else Picoblaze 3. Where both are
/// there and differ, `warning` gets the notice for stderr.
inline TPicoBlazeVariant chooseVariant(bool given, TPicoBlazeVariant option, const std::string& file,
                                       const std::vector<std::string>& source, std::string& warning) {
  const VariantNote note = findVariantNote(source);
  if (!given) return note.line >= 0 ? note.variant : TPicoBlazeVariant::pbt3;
  if (note.line >= 0 && note.variant != option)
    warning = lineWarning(file, note.line + 1,
                          "the source names variant " + std::string(variantNoteName(note.variant)) + "; --variant " +
                              std::string(variantNoteName(option)) + " is used");
  return option;
}

inline void LineErrors::add(const LineError& error) {
  size_t file = 0;
  while (file < paths_.size() && paths_[file] != error.file) ++file;
  if (file == paths_.size()) {
    paths_.push_back(error.file);
    files_.push_back(displayPath(error.file));
  }
  std::string what = errorText(error.message);
  if (!error.missingFile.empty())
    what.insert(error.message.size(), " '" + displayPath(error.missingFile) + "'");
  what += error.inMacro;
  const std::string text = lineDiagnostic(files_[file], error.line, error.sourceLine, "?" + what);
  for (Entry& e : entries_) {
    if (e.file != file || e.line != error.line) continue;
    if (error.pass > e.pass) e = {file, error.line, error.pass, text, files_[file], what, error.sourceLine};
    return;
  }
  entries_.push_back({file, error.line, error.pass, text, files_[file], what, error.sourceLine});
}

inline std::vector<LineErrors::Entry> LineErrors::entries() const {
  std::vector<Entry> order = entries_;
  std::stable_sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
    return a.file != b.file ? a.file < b.file : a.line < b.line;
  });
  return order;
}

inline std::string LineErrors::text() const {
  std::string text;
  for (const Entry& e : entries()) text += e.text;
  return text;
}

/// The first failed write to standard output: errno then, or -1 when the
/// reason is unknown; 0 while every write succeeded.
inline int& stdoutFailure() {
  static int failure = 0;
  return failure;
}

/// Call right after writing to stdout: keeps the reason of the first failure.
inline void noteStdoutWrite() {
  if (stdoutFailure() == 0 && std::ferror(stdout)) stdoutFailure() = errno != 0 ? errno : -1;
}

/// At the end of a run: flushes stdout and, when any write to it failed (a
/// full disk behind a redirect), says so on stderr as "TOOL: write error:
/// REASON" and returns false, so the tool does not end with success.
inline bool stdoutWasWritten(const char* tool) {
  errno = 0;
  if (std::fflush(stdout) != 0 && stdoutFailure() == 0) stdoutFailure() = errno != 0 ? errno : -1;
  noteStdoutWrite();
  if (stdoutFailure() == 0) return true;
  const int failure = stdoutFailure();
  std::fprintf(stderr, "%s: write error%s%s\n", tool, failure > 0 ? ": " : "", failure > 0 ? std::strerror(failure) : "");
  return false;
}

}  // namespace tarvik::cli
