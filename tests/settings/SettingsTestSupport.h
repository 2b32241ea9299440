// Stores for the settings tests: a factory per implementation, a temporary
// folder, and a store that fails on demand.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "settings/MemorySettingsStore.h"
#include "settings/SettingsStore.h"
#include "support/ScratchDir.h"

namespace tarvik::testing_support {

/// A fresh folder for the settings tests, removed at the end.
class TempFolder : public testing::ScratchDir {
 public:
  TempFolder() : ScratchDir("settings") {}
};

/// Forwards to another store; throws ESettings on the chosen operations, so
/// the readers' and writers' failure paths can be shown.
class FailingStore : public SettingsStore {
 public:
  explicit FailingStore(SettingsStore& inner) : inner_(inner) {}

  /// Every write, create and delete throws after `n` have succeeded.
  void failWritesAfter(int n) { writesLeft_ = n; }
  /// Every read throws.
  void failReads(bool on) { failReads_ = on; }

  bool keyExists(std::string_view key) const override { return inner_.keyExists(key); }
  void createKey(std::string_view key) override {
    countWrite();
    inner_.createKey(key);
  }
  bool deleteKey(std::string_view key) override {
    countWrite();
    return inner_.deleteKey(key);
  }
  std::vector<std::string> subKeyNames(std::string_view key) const override { return inner_.subKeyNames(key); }
  std::vector<std::string> valueNames(std::string_view key) const override { return inner_.valueNames(key); }
  std::optional<SettingsValue> readValue(std::string_view key, std::string_view name) const override {
    if (failReads_) throw ESettings("store unreadable");
    return inner_.readValue(key, name);
  }
  std::optional<std::int32_t> integerFromText(std::string_view text) const override {
    return inner_.integerFromText(text);
  }
  void writeValue(std::string_view key, std::string_view name, const SettingsValue& value) override {
    countWrite();
    inner_.writeValue(key, name, value);
  }
  bool deleteValue(std::string_view key, std::string_view name) override {
    countWrite();
    return inner_.deleteValue(key, name);
  }

 private:
  void countWrite() {
    if (writesLeft_ == 0) throw ESettings("store read-only");
    if (writesLeft_ > 0) --writesLeft_;
  }

  SettingsStore& inner_;
  int writesLeft_ = -1;
  bool failReads_ = false;
};

}  // namespace tarvik::testing_support
