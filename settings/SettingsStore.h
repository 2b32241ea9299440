// The per-user hierarchical settings store: keys holding named, typed values,
// as the registry below the current user's root offers them.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvik {

/// The base key every settings key name is appended to. Stores that live in a
/// file of their own (INI) treat the file as this key.
inline constexpr std::string_view RegistryBase = "\\Software\\Orvane\\Windows\\CurrentVersion\\TarvikIDE\\";

/// A store operation that failed: a missing or mistyped value on a typed read,
/// a key that cannot be created, a file that cannot be read or written. The
/// message is what follows "Failure: " in the log.
class ESettings : public std::runtime_error {
 public:
  explicit ESettings(const std::string& message) : std::runtime_error(message) {}
};

/// A stored value: text, or a 32-bit integer. Booleans are stored as the
/// integers 0 and 1 and read back as "non-zero".
using SettingsValue = std::variant<std::string, std::int32_t>;

/// Key paths are relative to RegistryBase with "\" between the levels
/// ("SVF\\Before\\0"); leading, trailing and doubled "\" are ignored, and the
/// empty path is the base key itself. Value names are plain names ("Count").
/// Implementations: MemorySettingsStore (core, tests) and QtSettingsStore
/// (settings/qt: the registry on Windows, an INI file elsewhere).
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // --- keys -----------------------------------------------------------------

  /// True when the key exists. A key exists once created, written to, or when
  /// a key below it exists; the base key always exists.
  virtual bool keyExists(std::string_view key) const = 0;
  /// Creates the key and every missing key above it; an existing key is left
  /// as it is. Throws ESettings when the store cannot be changed.
  virtual void createKey(std::string_view key) = 0;
  /// Deletes the key with every value and every key below it. Returns false
  /// when there was no such key. Throws ESettings when the store cannot be
  /// changed. Deleting the base key empties the store.
  virtual bool deleteKey(std::string_view key) = 0;
  /// Names of the keys directly below `key`, sorted; empty for a missing key.
  virtual std::vector<std::string> subKeyNames(std::string_view key) const = 0;
  /// Names of the values of `key`, sorted; empty for a missing key.
  virtual std::vector<std::string> valueNames(std::string_view key) const = 0;

  // --- values ---------------------------------------------------------------

  /// The value, or nullopt when the key or the value is missing. Throws
  /// ESettings when the store itself cannot be read.
  virtual std::optional<SettingsValue> readValue(std::string_view key, std::string_view name) const = 0;
  /// Writes (replaces) a value, creating the key when it is missing. Throws
  /// ESettings when the store cannot be changed.
  virtual void writeValue(std::string_view key, std::string_view name, const SettingsValue& value) = 0;
  /// Removes a value. Returns false when there was none.
  virtual bool deleteValue(std::string_view key, std::string_view name) = 0;

  /// How a store whose values are all texts (an INI file a person may write)
  /// reads a text as an integer; nullopt when the text is not one. Stores
  /// that keep value types (the registry) read no text as an integer.
  virtual std::optional<std::int32_t> integerFromText(std::string_view text) const;

  /// Why values cannot come from the store (a file that is missing or cannot
  /// be read), for a message; "" when they can.
  virtual std::string readProblem() const { return {}; }

  // --- typed access (the readers the program uses) ---------------------------

  /// Opens a key: true when it exists; when it is missing and `canCreate` is
  /// set, creates it and returns true; otherwise false.
  bool openKey(std::string_view key, bool canCreate);
  bool valueExists(std::string_view key, std::string_view name) const;

  /// Text value; throws ESettings when it is missing or not text.
  std::string readString(std::string_view key, std::string_view name) const;
  /// Text value; a missing value (or key) reads as empty text, a value that
  /// is not text throws ESettings. This is how optional texts are read.
  std::string readStringOrEmpty(std::string_view key, std::string_view name) const;
  /// Integer value; throws ESettings when it is missing or not an integer
  /// (a text counts when integerFromText reads it).
  std::int32_t readInteger(std::string_view key, std::string_view name) const;
  /// Boolean value (a stored integer, true when non-zero); throws ESettings
  /// when it is missing or not an integer.
  bool readBool(std::string_view key, std::string_view name) const;

  void writeString(std::string_view key, std::string_view name, std::string_view text);
  void writeInteger(std::string_view key, std::string_view name, std::int32_t value);
  void writeBool(std::string_view key, std::string_view name, bool value);
};

/// Splits a key path into its levels, dropping empty ones.
std::vector<std::string> splitKeyPath(std::string_view key);
/// Joins levels with "\".
std::string joinKeyPath(const std::vector<std::string>& levels);
/// The canonical form of a key path (levels joined by single "\").
std::string normalKeyPath(std::string_view key);

}  // namespace tarvik
