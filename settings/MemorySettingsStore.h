// A settings store held in memory: the store of the core's tests and of runs
// that must not touch the user's settings.
#pragma once

#include <map>
#include <memory>

#include "settings/SettingsStore.h"

namespace tarvik {

class MemorySettingsStore : public SettingsStore {
 public:
  MemorySettingsStore();
  ~MemorySettingsStore() override;

  bool keyExists(std::string_view key) const override;
  void createKey(std::string_view key) override;
  bool deleteKey(std::string_view key) override;
  std::vector<std::string> subKeyNames(std::string_view key) const override;
  std::vector<std::string> valueNames(std::string_view key) const override;

  std::optional<SettingsValue> readValue(std::string_view key, std::string_view name) const override;
  void writeValue(std::string_view key, std::string_view name, const SettingsValue& value) override;
  bool deleteValue(std::string_view key, std::string_view name) override;

 private:
  struct Node {
    std::map<std::string, SettingsValue, std::less<>> values;
    std::map<std::string, std::unique_ptr<Node>, std::less<>> keys;
  };

  const Node* find(std::string_view key) const;
  Node* find(std::string_view key);
  Node& make(std::string_view key);

  Node root_;
};

}  // namespace tarvik
