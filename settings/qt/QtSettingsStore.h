// The settings store of the programs, kept by QSettings: the registry below
// the current user on Windows, a per-user INI file elsewhere.
#pragma once

#include <memory>
#include <string>

#include "settings/SettingsStore.h"

class QSettings;

namespace tarvik {

/// Environment variable naming an INI file that replaces the user's store
/// (tests, portable installs).
inline constexpr const char* kSettingsEnvironmentVariable = "TARVIK_SETTINGS";

/// Key paths map to QSettings groups, value names to its keys. Because an
/// INI file keeps neither empty groups nor value types, every key carries a
/// marker value and INI values carry a type tag: integers are written as
/// "dword:" plus eight hex digits, texts as they are (a text that itself
/// begins with a tag gets "str:" in front). The marker and the tags never show
/// through this interface.
class QtSettingsStore : public SettingsStore {
 public:
  /// The store of the running program: the INI file named by TARVIK_SETTINGS
  /// when set and not empty; else HKCU + RegistryBase on Windows; else the
  /// per-user INI file of organisation "Orvane", application "TarvikIDE".
  static std::unique_ptr<QtSettingsStore> openUserStore();

  /// A store in the INI file `path` (created on the first write).
  explicit QtSettingsStore(const std::string& iniPath);
  ~QtSettingsStore() override;

  QtSettingsStore(const QtSettingsStore&) = delete;
  QtSettingsStore& operator=(const QtSettingsStore&) = delete;

  /// The file (or registry path) the store lives in.
  std::string location() const;

  bool keyExists(std::string_view key) const override;
  void createKey(std::string_view key) override;
  bool deleteKey(std::string_view key) override;
  std::vector<std::string> subKeyNames(std::string_view key) const override;
  std::vector<std::string> valueNames(std::string_view key) const override;

  std::optional<SettingsValue> readValue(std::string_view key, std::string_view name) const override;
  void writeValue(std::string_view key, std::string_view name, const SettingsValue& value) override;
  bool deleteValue(std::string_view key, std::string_view name) override;

 private:
  QtSettingsStore(std::unique_ptr<QSettings> settings, bool typedText);

  void checkReadable() const;
  void commit();
  void markKey(const std::vector<std::string>& levels);

  std::unique_ptr<QSettings> settings_;
  bool typedText_;   // INI: values carry type tags
  bool readError_ = false;  // the file could not be parsed
};

}  // namespace tarvik
