// Expanding the INCLUDE lines of a KCPSM6 source.
#include "shell/KcpsmInclude.h"

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/TextFile.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// The file an INCLUDE line names, or nothing for any other line.
std::optional<std::string> includedName(std::string_view line) {
  line = trimmed(line);
  constexpr std::string_view kWord = "INCLUDE";
  if (line.size() <= kWord.size()) return std::nullopt;
  for (size_t i = 0; i < kWord.size(); ++i) {
    const char c = line[i];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != kWord[i]) return std::nullopt;
  }
  std::string_view rest = trimmed(line.substr(kWord.size()));
  if (rest.size() < 2 || rest.front() != '"') return std::nullopt;
  const size_t close = rest.find('"', 1);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view after = trimmed(rest.substr(close + 1));
  if (!after.empty() && after.front() != ';') return std::nullopt;
  std::string name(rest.substr(1, close - 1));
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

bool expand(const std::vector<std::string>& lines, const fs::path& folder, const std::string& fileName,
            std::vector<fs::path>& chain, std::vector<std::string>& merged, std::vector<KcpsmLineOrigin>& origins,
            std::string& error) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::optional<std::string> name = includedName(lines[i]);
    if (!name) {
      merged.push_back(lines[i]);
      origins.push_back({fileName, i});
      continue;
    }
    const fs::path path = (folder / *name).lexically_normal();
    const std::string where = (fileName.empty() ? std::string("the source") : fileName) + ", line " +
                              std::to_string(i + 1);
    std::error_code ec;
    for (const fs::path& open : chain) {
      if (fs::equivalent(open, path, ec)) {
        error = where + ": \"" + *name + "\" includes itself";
        return false;
      }
    }
    std::vector<std::string> included;
    std::string reason;
    if (!readTextLines(path.string(), included, reason)) {
      error = where + ": " + reason;
      return false;
    }
    merged.push_back("; " + std::string(trimmed(lines[i])) + " (brought in below)");
    origins.push_back({fileName, i});
    chain.push_back(path);
    if (!expand(included, path.parent_path(), *name, chain, merged, origins, error)) return false;
    chain.pop_back();
    merged.push_back("; end of \"" + *name + "\"");
    origins.push_back({fileName, i});
  }
  return true;
}

}  // namespace

bool ExpandKcpsm6Includes(const std::vector<std::string>& lines, const std::string& folder,
                          std::vector<std::string>& merged, std::vector<KcpsmLineOrigin>& origins,
                          std::string& error) {
  merged.clear();
  origins.clear();
  std::vector<fs::path> chain;
  return expand(lines, fs::path(folder.empty() ? "." : folder), {}, chain, merged, origins, error);
}

}  // namespace tarvik
