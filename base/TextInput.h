// The one way every input file is read: sources, include files, templates,
// block-RAM init files and port input files. Only regular files are read (a
// FIFO or a device named as a file would block or never end), text that is
// UTF-16 is refused rather than half-read, and a UTF-8 byte-order mark is
// dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

/// The lines of readInputLines for a reader of millions of short lines,
/// most of which it reads at a glance: feed() takes the pieces of
/// readInputChunks, finish() the end of the file. The line ends are found
/// 64 bytes at a time; `fast(s, n)` is offered the text of a line up to its
/// LF, a CR just before the LF left out, with at least 8 bytes readable at
/// `s`, and returns a byte value (0-255) for a line it takes whole, or -1.
/// The values it takes reach `sink(values, count)` in runs; every other
/// line goes to `line(std::string_view)` as readInputLines would hand it
/// (a lone CR in the text `fast` declined ends a line of its own), with the
/// values before it handed on first.
class InputLineSplitter {
 public:
  template <class Fast, class Line, class Sink>
  void feed(std::string_view piece, Fast&& fast, Line&& line, Sink&& sink) {
    const char* p = piece.data();
    const char* const end = p + piece.size();
    if (p == end) return;
    if (!partial_.empty()) {
      // The line that began in an earlier piece ends at the first LF here.
      const void* lf = std::memchr(p, '\n', static_cast<size_t>(end - p));
      if (!lf) {
        partial_.append(p, end);
        return;
      }
      partial_.append(p, static_cast<const char*>(lf));
      splitAtCR(withoutEndCR(partial_), line);
      partial_.clear();
      p = static_cast<const char*>(lf) + 1;
    }
    uint8_t values[kHeld];
    uint8_t* held = values;
    auto flush = [&] {
      if (held != values) sink(static_cast<const uint8_t*>(values), static_cast<size_t>(held - values));
      held = values;
    };
    const char* start = p;  // of the line being read
    // e[-1] is read below: a piece that starts with its line's LF is an
    // empty line first.
    if (p != end && *p == '\n') {
      line(std::string_view());
      start = ++p;
    }
    // Whole blocks while 8 bytes follow the block, so that 8 can be read at
    // the start of each line ending in it.
    const char* block = p;
    while (end - block >= kBlock + 8) {
      if (held > values + kHeld - kBlock) flush();
      for (uint64_t lfs = lineFeeds(block); lfs; lfs &= lfs - 1) {
        const char* const e = block + __builtin_ctzll(lfs);
        const size_t n = static_cast<size_t>(e - start) - (e[-1] == '\r');
        if (const int v = fast(start, n); v >= 0) [[likely]] {
          *held++ = static_cast<uint8_t>(v);
        } else {
          flush();
          splitAtCR(std::string_view(start, n), line);
        }
        start = e + 1;
      }
      block += kBlock;
    }
    flush();
    for (const char* e = block; e != end; ++e) {
      if (*e != '\n') continue;
      const size_t n = static_cast<size_t>(e - start) - (e > p && e[-1] == '\r');
      splitAtCR(std::string_view(start, n), line);
      start = e + 1;
    }
    // The rest waits for its LF (a CR at its end may be the first half of
    // a CR LF).
    if (start != end) partial_.assign(start, end);
  }
  /// The last line, when the file does not end with a line end.
  template <class Line>
  void finish(Line&& line) {
    if (!partial_.empty()) splitAtCR(withoutEndCR(partial_), line);
    partial_.clear();
  }

 private:
  static constexpr ptrdiff_t kBlock = 64;
  static constexpr size_t kHeld = 1024;

  // A bit per LF in the 64 bytes at `p`, bit i for p[i].
  static uint64_t lineFeeds(const char* p) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    auto part = [&](int at) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf))));
    };
    return part(0) | part(16) << 16 | part(32) << 32 | part(48) << 48;
#else
    uint64_t bits = 0;
    for (int i = 0; i < kBlock; ++i) bits |= static_cast<uint64_t>(p[i] == '\n') << i;
    return bits;
#endif
  }
  // A CR that ends the text is the first half of a CR LF, or ends the
  // file's last line.
  static std::string_view withoutEndCR(std::string_view text) {
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
  }
  // The lines of the text before a line end: every CR in it ends a line.
  template <class Line>
  static void splitAtCR(std::string_view text, Line& line) {
    for (;;) {
      const size_t cr = text.find('\r');
      if (cr == std::string_view::npos) {
        line(text);
        return;
      }
      line(text.substr(0, cr));
      text.remove_prefix(cr + 1);
    }
  }

  std::string partial_;
};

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
