// Line errors in the form editors, build tools and CI problem matchers link
// to a file ("FILE:LINE: error: WHAT", then the line), and the end-of-run
// check that standard output was really written.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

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
