// Block RAM data, pointer and the loader of its initialisation file.
#include "simulator/BRAM.h"

#include <optional>
#include <string_view>

#include "base/TextInput.h"

namespace tarvik {

namespace {

// Initialisation files hold hexadecimal numbers without a prefix. Anything
// that is not a run of hex digits fitting 32 bits is refused.
std::optional<uint32_t> parseHex(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char ch : text) {
    int digit;
    if (ch >= '0' && ch <= '9') digit = ch - '0';
    else if (ch >= 'A' && ch <= 'F') digit = ch - 'A' + 10;
    else if (ch >= 'a' && ch <= 'f') digit = ch - 'a' + 10;
    else return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

// Tokens are separated by runs of spaces and commas; line ends (CR, LF or
// CR LF) separate them as well. Tabs and every other character are token text.
bool isSeparator(char ch) { return ch == ' ' || ch == ',' || ch == '\r' || ch == '\n'; }

}  // namespace

void TBRAM::WriteByte(int value) {
  unsigned pointer = GetPointer();
  if (pointer < Data.size()) Data[pointer] = static_cast<uint8_t>(value);
}

void TBRAM::SetSize(int n) { Data.resize(static_cast<uint16_t>(n), 0); }

void TBRAM::LoadInit(const LogFn& log) {
  auto fail = [&](const std::string& reason) {
    logLine(log, "Failure: in BRAM '" + Name + "' init: " + reason);
  };
  std::string text;
  std::string error;
  if (!readInputFile(InitFile, text, error)) {
    fail(error);
    return;
  }
  SetPointer(0);
  size_t pos = 0;
  while (pos < text.size()) {
    if (isSeparator(text[pos])) {
      ++pos;
      continue;
    }
    size_t end = pos;
    while (end < text.size() && !isSeparator(text[end])) ++end;
    std::string_view token(text.data() + pos, end - pos);
    pos = end;
    bool address = token.front() == '@';
    std::optional<uint32_t> number = parseHex(address ? token.substr(1) : token);
    if (!number) {
      fail("'" + std::string(token) + "' is not a valid hexadecimal number");
      return;
    }
    if (address) {
      SetPointer(static_cast<int>(*number));
    } else {
      WriteByte(static_cast<int>(*number & 0xFF));
      SetPointer(GetPointer() + 1);
    }
  }
}

TBRAM* TBRAMList::Add(std::unique_ptr<TBRAM> bram) {
  items_.push_back(std::move(bram));
  return items_.back().get();
}

TBRAM* TBRAMList::Add() { return Add(std::make_unique<TBRAM>()); }

}  // namespace tarvik
