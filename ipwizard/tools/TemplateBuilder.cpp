/*
 * Expands template sources into text in which marked places fall on exact byte offsets.
 * buildTemplate() feeds the source line by line to one Builder, whose output only grows, so its
 * size is the offset reached so far. A line's first marker is met by padding in front of the line,
 * later ones by blanks inside it. An offset that cannot be met throws a TemplateError, which ends
 * the whole build.
 */
#include "ipwizard/tools/TemplateBuilder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <vector>

namespace ipwizard {
namespace {

constexpr size_t kPadWidth = 78;  // widest padding line, without CR LF

struct Builder {
  std::string name, comment, out;
  size_t lastLineEnd = std::string::npos;  // where the last line's CR LF starts
  bool lastLinePinned = false;             // its length is fixed by an end marker
  int lineNo = 0;

  [[noreturn]] void fail(const std::string& what) const {
    throw TemplateError(name + ":" + std::to_string(lineNo) + ": " + what);
  }

  // Comment lines (or blanks on the line before) up to offset `to`.
  void pad(size_t to) {
    if (to < out.size())
      fail("offset " + std::to_string(to) + " is already passed (at " + std::to_string(out.size()) + ")");
    size_t gap = to - out.size();
    if (gap == 0) return;
    if (comment.empty()) fail("padding needs an @comment line");
    const size_t least = comment.size() + 2;
    if (gap < least) {
      // The gap is too small for a comment line, so blanks at the end of the previous line fill
      // it. That needs a previous line whose end is not pinned.
      if (lastLineEnd == std::string::npos || lastLinePinned)
        fail("gap of " + std::to_string(gap) + " bytes before offset " + std::to_string(to) + " is too small");
      out.insert(lastLineEnd, gap, ' ');
      return;
    }
    while (gap > 0) {
      size_t width = std::min(gap, kPadWidth + 2);
      // A remainder too short for a line of its own must not be left over. With the comment "--"
      // (least is 4) a gap of 82 gives lines of 78 and 4 bytes, not 80 and 2.
      if (gap - width != 0 && gap - width < least) width = gap - least;
      out += comment;
      out.append(width - 2 - comment.size(), '-');
      out += "\r\n";
      gap -= width;
    }
  }

  void line(const std::string& text) {
    static const std::regex marker(R"(\{(@|\.\.)(\d+)\}|\{_\})");
    std::string body;
    std::vector<std::pair<size_t, size_t>> positions;  // (place in body, offset there)
    std::vector<size_t> elastic;                       // places of {_} before each position
    size_t stretch = std::string::npos;
    bool pinned = false;
    size_t from = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), marker), end; it != end; ++it) {
      body += text.substr(from, static_cast<size_t>(it->position()) - from);
      from = static_cast<size_t>(it->position() + it->length());
      if ((*it)[1].length() == 0) {
        stretch = body.size();
        continue;
      }
      size_t offset = std::stoul((*it)[2].str());
      if ((*it)[1] == "..") {
        // An end marker names the last byte of the text before it, so what follows starts one
        // further: {..41} gives 42.
        ++offset;
        pinned = true;
      }
      positions.emplace_back(body.size(), offset);
      elastic.push_back(stretch);
      stretch = std::string::npos;
    }
    body += text.substr(from);
    if (!positions.empty()) {
      if (positions[0].second < positions[0].first) fail("line cannot start before offset 0");
      pad(positions[0].second - positions[0].first);
      size_t shift = 0;
      for (size_t i = 1; i < positions.size(); ++i) {
        size_t place = positions[i].first + shift;
        size_t now = out.size() + place;
        if (positions[i].second < now)
          fail("offset " + std::to_string(positions[i].second) + " is already passed (at " + std::to_string(now) + ")");
        size_t blanks = positions[i].second - now;
        // Blanks go in at the {_} before this marker, else right at the marker. In
        // "{@10}x{_};{@15}y" the y would land on 12, so three blanks go in after the x. Adding
        // shift allows for blanks already inserted further left.
        const size_t at = elastic[i] == std::string::npos ? place : elastic[i] + shift;
        body.insert(at, blanks, ' ');
        shift += blanks;
      }
    }
    out += body;
    lastLineEnd = out.size();
    lastLinePinned = pinned;
    out += "\r\n";
  }
};

}  // namespace

std::string buildTemplate(const std::string& source, const std::string& name) {
  Builder b;
  b.name = name;
  std::istringstream in(source);
  std::string text;
  while (std::getline(in, text)) {
    ++b.lineNo;
    // Either line ending is accepted in the source; line() writes CR LF itself.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (b.lineNo == 1 && text.rfind("@comment ", 0) == 0) {
      b.comment = text.substr(9);
      continue;
    }
    if (text.rfind("@#", 0) == 0) continue;
    b.line(text);
  }
  return b.out;
}

std::map<std::string, std::string> buildTemplates(const std::string& sourceDir) {
  std::map<std::string, std::string> built;
  for (const auto& entry : std::filesystem::directory_iterator(sourceDir)) {
    if (entry.path().extension() != ".in") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string source{std::istreambuf_iterator<char>(in), {}};
    // Only the last extension is dropped, so a.vhd.in is stored under a.vhd.
    const std::string name = entry.path().stem().string();
    built[name] = buildTemplate(source, name);
  }
  return built;
}

}  // namespace ipwizard
