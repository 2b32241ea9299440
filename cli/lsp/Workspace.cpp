// File URIs and the per-folder settings file.
#include "cli/lsp/Workspace.h"

#include <filesystem>

#include "base/TextInput.h"
#include "processor/VariantNote.h"

namespace tarvik::lsp {

namespace {

namespace fs = std::filesystem;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::string> pathOfUri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.size() < kScheme.size() || !equalsIgnoringCase(uri.substr(0, kScheme.size()), kScheme)) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  const size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = uri.substr(0, slash);
  if (!host.empty() && !equalsIgnoringCase(host, "localhost")) return std::nullopt;
  uri.remove_prefix(slash);
  // A query or fragment is no part of the path.
  uri = uri.substr(0, uri.find_first_of("?#"));
  std::string path;
  for (size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] != '%') {
      path += uri[i];
      continue;
    }
    const int high = i + 2 < uri.size() ? hexValue(uri[i + 1]) : -1;
    const int low = i + 2 < uri.size() ? hexValue(uri[i + 2]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // A NUL byte names no file.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

std::string uriOfPath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (char c : path) {
    const unsigned char b = static_cast<unsigned char>(c);
    const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                       b == '.' || b == '_' || b == '~' || b == '/';
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[b >> 4];
      uri += kHex[b & 15];
    }
  }
  return uri;
}

TPicoBlazeVariant variantByName(std::string_view name) {
  name = trimmed(name);
  for (int n = 1; n <= kVariantCount; ++n) {
    const auto v = static_cast<TPicoBlazeVariant>(n);
    if (equalsIgnoringCase(name, variantNoteName(v)) || name == std::to_string(n)) return v;
  }
  return TPicoBlazeVariant::none;
}

FolderSettings parseFolderSettings(std::string_view text, const std::string& folder) {
  FolderSettings settings;
  for (const std::string& raw : splitLines(text)) {
    const std::string_view line = trimmed(raw);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = trimmed(line.substr(0, equals));
    const std::string_view value = trimmed(line.substr(equals + 1));
    if (equalsIgnoringCase(key, "variant")) {
      if (const TPicoBlazeVariant v = variantByName(value); v != TPicoBlazeVariant::none) settings.variant = v;
    } else if (equalsIgnoringCase(key, "include") && !value.empty()) {
      fs::path dir(value);
      if (dir.is_relative()) dir = fs::path(folder) / dir;
      settings.includeFolders.push_back(dir.lexically_normal().string());
    }
  }
  return settings;
}

FolderSettings findFolderSettings(const std::string& folder) {
  if (folder.empty()) return {};
  std::error_code ec;
  fs::path dir = fs::absolute(fs::path(folder), ec);
  if (ec) return {};
  for (int depth = 0; depth < 64; ++depth) {
    const fs::path file = dir / ".tarvik";
    if (fs::is_regular_file(file, ec)) {
      std::string text, error;
      if (!readInputFile(file.string(), text, error)) return {};
      FolderSettings settings = parseFolderSettings(text, dir.string());
      settings.file = file.string();
      return settings;
    }
    if (!dir.has_parent_path() || dir.parent_path() == dir) break;
    dir = dir.parent_path();
  }
  return {};
}

}  // namespace tarvik::lsp
