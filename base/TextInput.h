// The one way every input file is read: sources, include files, templates,
// block-RAM init files and port input files. Only regular files are read (a
// FIFO or a device named as a file would block or never end), text that is
// UTF-16 is refused rather than half-read, and a UTF-8 byte-order mark is
// dropped.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// Reads the whole file into `text`. Returns false and sets `error` when it
/// cannot: "Cannot open file "PATH". " + the system's reason (also "Is a
/// directory"), "Cannot open file "PATH". Not a regular file", "Cannot read
/// file "PATH". " + reason, or, for UTF-16 text (with or without a byte-order
/// mark), "Cannot read file "PATH". It is UTF-16 (little endian) text; save
/// it as UTF-8 or ASCII" (or big endian). A UTF-8 byte-order mark at the
/// start is not part of `text`. `text` is empty after a failure. The name
/// "-" reads standard input to its end ("Cannot read standard input. ...").
bool readInputFile(const std::string& path, std::string& text, std::string& error);

/// Whether readInputFile would read the file, from its kind and its head
/// only (cheap for a large file): false with the same `error` otherwise.
bool probeInputFile(const std::string& path, std::string& error);

/// readInputFile split into lines by splitLines; `lines` is empty after a
/// failure.
bool readTextLines(const std::string& path, std::vector<std::string>& lines, std::string& error);

/// The file's text in pieces as it is read, after the checks of
/// readInputFile (a UTF-8 byte-order mark is not part of the first piece).
bool readInputChunks(const std::string& path, const std::function<void(std::string_view)>& chunk,
                     std::string& error);

/// The lines of readTextLines handed to `line` (called with a
/// std::string_view) one by one as the file is read, so that a long file is
/// never held whole. On a failure (the same errors as readInputFile) some
/// lines may have been handed on already; the caller drops them. Inline, so
/// that a reader of millions of short lines makes no call per line.
template <class LineFn>
bool readInputLines(const std::string& path, LineFn&& line, std::string& error) {
  // A line that spans pieces is gathered in `partial`; a CR at the end of a
  // piece may be the first half of a CR LF.
  std::string partial;
  bool afterCR = false;
  auto onChunk = [&](std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    if (afterCR && *p == '\n') ++p;
    afterCR = false;
    while (p != end) {
      const char* const start = p;
      while (p != end && *p != '\r' && *p != '\n') ++p;
      if (p == end) {
        partial.append(start, p);
        break;
      }
      if (partial.empty()) {
        line(std::string_view(start, static_cast<size_t>(p - start)));
      } else {
        partial.append(start, p);
        line(std::string_view(partial));
        partial.clear();
      }
      if (*p++ == '\r') {
        if (p == end) afterCR = true;
        else if (*p == '\n') ++p;
      }
    }
  };
  if (!readInputChunks(path, onChunk, error)) return false;
  if (!partial.empty()) line(std::string_view(partial));
  return true;
}

/// Splits text into lines: CR LF, LF and a lone CR each end one line; a final
/// line end adds no empty line.
std::vector<std::string> splitLines(std::string_view text);

/// How the lines of a source end, so that a save writes them back the way
/// they were read: `eol` is "\r\n", "\n" or "\r", `final` whether the last
/// line has one too.
struct LineEnds {
  std::string eol;
  bool final = true;
};

/// The line ends of a new file: the platform's.
LineEnds platformLineEnds();

/// The line ends of `text`: its first line end decides (a file of mixed ends
/// is written back with that one); a text without any takes
/// platformLineEnds() and ends its one line with none when it is not empty.
LineEnds lineEndsOf(std::string_view text);

/// The lines joined by `ends.eol`, the last one followed by it when
/// `ends.final`.
std::string joinLines(const std::vector<std::string>& lines, const LineEnds& ends);

}  // namespace tarvik
