// Content-Length framing: reading whole messages out of a byte stream, and
// dropping what cannot be one without losing the message after it.
#include "cli/lsp/Framing.h"

#include <algorithm>

namespace tarvik::lsp {

namespace {

constexpr std::string_view kHeaderEnd = "\r\n\r\n";
constexpr std::string_view kLengthName = "content-length";
// A header block longer than this without its empty line is no header.
constexpr size_t kMaxHeaderBlock = 64 * 1024;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsLower(std::string_view text, std::string_view lowerName) {
  if (text.size() != lowerName.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (lower(text[i]) != lowerName[i]) return false;
  return true;
}

// Where "Content-Length:" (any case) starts in `text` at `from` or later.
size_t findLengthHeader(std::string_view text, size_t from) {
  const size_t size = kLengthName.size() + 1;
  for (size_t p = from; p + size <= text.size(); ++p)
    if (equalsLower(text.substr(p, kLengthName.size()), kLengthName) && text[p + kLengthName.size()] == ':') return p;
  return std::string_view::npos;
}

bool isNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The Content-Length of a well-formed header block, or nullopt.
std::optional<size_t> contentLength(std::string_view block) {
  std::optional<size_t> length;
  size_t at = 0;
  while (at <= block.size()) {
    size_t end = block.find("\r\n", at);
    if (end == std::string_view::npos) end = block.size();
    const std::string_view line = block.substr(at, end - at);
    const size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
    const std::string_view name = line.substr(0, colon);
    if (!std::all_of(name.begin(), name.end(), isNameChar)) return std::nullopt;
    if (equalsLower(name, kLengthName)) {
      const std::string_view value = trimmed(line.substr(colon + 1));
      if (value.empty() || value.size() > 12 || length) return std::nullopt;
      size_t n = 0;
      for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<size_t>(c - '0');
      }
      if (n > kMaxContentLength) return std::nullopt;
      length = n;
    }
    at = end + 2;
  }
  return length;
}

}  // namespace

void MessageReader::drop(size_t count) {
  start_ += count;
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ >= kMaxHeaderBlock) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
}

std::optional<Frame> MessageReader::next() {
  if (bodyLength_) {
    if (pending() < *bodyLength_) return std::nullopt;
    Frame frame{Frame::Kind::Message, buffer_.substr(start_, *bodyLength_)};
    drop(*bodyLength_);
    bodyLength_.reset();
    return frame;
  }
  const std::string_view view = std::string_view(buffer_).substr(start_);
  const size_t end = view.find(kHeaderEnd);
  if (end == std::string_view::npos) {
    if (view.size() <= kMaxHeaderBlock) return std::nullopt;
    // Keep a tail that may be the start of the next header.
    const size_t next = findLengthHeader(view, 1);
    const size_t keep = kLengthName.size() + 1;
    drop(next != std::string_view::npos ? next : view.size() - keep);
    return Frame{Frame::Kind::Garbage, "a header block longer than " + std::to_string(kMaxHeaderBlock) + " bytes"};
  }
  const std::string_view block = view.substr(0, end);
  if (const std::optional<size_t> length = contentLength(block)) {
    drop(end + kHeaderEnd.size());
    bodyLength_ = *length;
    return next();
  }
  // Whatever stands before a later Content-Length is dropped; the header
  // from there is read on the next call.
  const size_t later = findLengthHeader(block, 1);
  drop(later != std::string_view::npos ? later : end + kHeaderEnd.size());
  return Frame{Frame::Kind::Garbage, "a header block without a valid Content-Length"};
}

std::string frame(std::string_view body) {
  std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out.append(body);
  return out;
}

}  // namespace tarvik::lsp
