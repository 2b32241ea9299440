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

/// Key paths map to QSettings groups, value names to its keys. The registry
/// keeps value types. An INI file is the plain layout a person would write:
/// integers as decimal, texts as they are, so every value reads as text and
/// an integer read takes a decimal text (optionally signed; also "dword:"
/// plus eight hex digits, as earlier files hold them). A key with neither
/// values nor keys below it, which an INI file would drop, keeps a hidden
/// marker value; the marker never shows through this interface.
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
  /// A file that is there but is no regular file, cannot be read or is no
  /// INI file: "The settings file "PATH" cannot be read. REASON"; every
  /// read throws that, writes are refused, and nothing reads from the file.
  /// "" otherwise (also for a file that does not exist yet: a fresh store).
  std::string readProblem() const override;

  bool keyExists(std::string_view key) const override;
  void createKey(std::string_view key) override;
  bool deleteKey(std::string_view key) override;
  std::vector<std::string> subKeyNames(std::string_view key) const override;
  std::vector<std::string> valueNames(std::string_view key) const override;

  std::optional<SettingsValue> readValue(std::string_view key, std::string_view name) const override;
  void writeValue(std::string_view key, std::string_view name, const SettingsValue& value) override;
  bool deleteValue(std::string_view key, std::string_view name) override;
  std::optional<std::int32_t> integerFromText(std::string_view text) const override;

 private:
  QtSettingsStore(std::unique_ptr<QSettings> settings, bool iniFile);

  void checkReadable() const;
  void commit();
  /// True when the key holds a value or a key, the marker aside.
  bool hasContent(const std::vector<std::string>& levels) const;
  /// Gives an empty key its marker and takes it from a key that has content.
  void keepKey(const std::vector<std::string>& levels);
  /// Removes the markers of the key and of every key above it.
  void dropMarkersOnPath(const std::vector<std::string>& levels);

  std::unique_ptr<QSettings> settings_;
  bool iniFile_;   // every value is text
  std::string path_;        // the INI file named by the caller
  std::string problem_;     // why the file cannot be read
};

}  // namespace tarvik
