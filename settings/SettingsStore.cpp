// Typed readers and writers over the raw value access of every store.
#include "settings/SettingsStore.h"

namespace tarvik {

// Splits and joins key paths, and turns raw variant values into typed reads and writes. The typed
// readers each make one readValue call, then tell a missing value from one of the wrong type. The
// writers wrap their argument in a SettingsValue for writeValue, and booleans travel through the
// integer functions. No state is kept here; storage is left to the virtual functions.
std::vector<std::string> splitKeyPath(std::string_view key) {
  std::vector<std::string> levels;
  size_t start = 0;
  // The last pass sets start to size + 1, which ends the loop: "SVF\Before\0" (12 characters)
  // gives starts 0, 4, 11, then 13. An empty key takes one pass and adds nothing.
  while (start <= key.size()) {
    size_t end = key.find('\\', start);
    if (end == std::string_view::npos) end = key.size();
    if (end > start) levels.emplace_back(key.substr(start, end - start));
    start = end + 1;
  }
  return levels;
}

std::string joinKeyPath(const std::vector<std::string>& levels) {
  std::string path;
  for (const std::string& level : levels) {
    if (!path.empty()) path += '\\';
    path += level;
  }
  return path;
}

std::string normalKeyPath(std::string_view key) { return joinKeyPath(splitKeyPath(key)); }

namespace {

std::string quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

}  // namespace

// With this default, readInteger rejects every text value.
std::optional<std::int32_t> SettingsStore::integerFromText(std::string_view) const { return std::nullopt; }

bool SettingsStore::openKey(std::string_view key, bool canCreate) {
  if (keyExists(key)) return true;
  if (!canCreate) return false;
  createKey(key);
  return true;
}

bool SettingsStore::valueExists(std::string_view key, std::string_view name) const {
  // An ESettings thrown by readValue passes through and is not turned into false.
  return readValue(key, name).has_value();
}

std::string SettingsStore::readString(std::string_view key, std::string_view name) const {
  std::optional<SettingsValue> value = readValue(key, name);
  if (!value) throw ESettings("Failed to get data for " + quoted(name));
  // A stored integer gives a null pointer here, so numbers are never converted to text.
  if (const std::string* text = std::get_if<std::string>(&*value)) return *text;
  throw ESettings("Invalid data type for " + quoted(name));
}

std::string SettingsStore::readStringOrEmpty(std::string_view key, std::string_view name) const {
  std::optional<SettingsValue> value = readValue(key, name);
  if (!value) return {};
  if (const std::string* text = std::get_if<std::string>(&*value)) return *text;
  throw ESettings("Invalid data type for " + quoted(name));
}

std::int32_t SettingsStore::readInteger(std::string_view key, std::string_view name) const {
  std::optional<SettingsValue> value = readValue(key, name);
  if (!value) throw ESettings("Failed to get data for " + quoted(name));
  if (const std::int32_t* number = std::get_if<std::int32_t>(&*value)) return *number;
  // The integer case has returned above, so the variant must hold text and std::get cannot throw.
  if (std::optional<std::int32_t> number = integerFromText(std::get<std::string>(*value))) return *number;
  throw ESettings("Invalid data type for " + quoted(name));
}

bool SettingsStore::readBool(std::string_view key, std::string_view name) const {
  return readInteger(key, name) != 0;
}

void SettingsStore::writeString(std::string_view key, std::string_view name, std::string_view text) {
  writeValue(key, name, SettingsValue(std::string(text)));
}

void SettingsStore::writeInteger(std::string_view key, std::string_view name, std::int32_t value) {
  writeValue(key, name, SettingsValue(value));
}

void SettingsStore::writeBool(std::string_view key, std::string_view name, bool value) {
  writeInteger(key, name, value ? 1 : 0);
}

}  // namespace tarvik
