// Chains and programs behind the SVF golden files, shared by the writer
// tests and the tests that play the files in a real SVF player.
#pragma once

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "assembler/SvfWriter.h"
#include "settings/ChainModel.h"
#include "settings/SettingsStore.h"

namespace tarvik::testing_support::svf {

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string goldenPath(const std::string& name) {
  return std::string(TARVIK_SOURCE_DIR) + "/tests/settings/golden/svf/" + name;
}

/// The "SDR n TDI (...) ;" lines of a file, without their line ends.
inline std::vector<std::string> dataScans(const std::string& text) {
  std::vector<std::string> scans;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("SDR ", 0) == 0 && line.find("SMASK") == std::string::npos) scans.push_back(line);
  }
  return scans;
}

inline ChipEntry chip(const char* name, const char* irLength, const char* id = "00000000", const char* idcode = "0000",
                      const char* user1 = "0000") {
  return {name, irLength, id, idcode, user1};
}

/// No chips around the default Spartan-3 target; register 16/16.
inline void prepareExample(SettingsStore& store) {
  JtagChain chain;
  addDefaultTargetChip(chain, TPicoBlazeVariant::pbt3);
  saveChain(store, chain);
}

/// Two chips before the target (IR 5 and 8), no "SVF\After" key at all;
/// "Data width" 8 and "Address width" 17.
inline void prepareTwoBefore(SettingsStore& store) {
  JtagChain chain;
  chain.before = {chip("PROM A", "5", "05036093", "00FE", "00FD"), chip("CPLD B", "8")};
  addDefaultTargetChip(chain, TPicoBlazeVariant::pbt3);
  chain.reg = {false, 8, 17};
  saveChain(store, chain);
  store.deleteKey(kChainAfterKey);
}

/// 14 + 8 + 14 = 36 IR bits; the middle chip after the target has no subkey.
inline void prepareChain36(SettingsStore& store) {
  JtagChain chain;
  chain.before = {chip("Left FPGA", "14")};
  chain.target = {chip("CoolRunner-II", "8", "F6E5D4C3", "00A5", "1FF")};
  chain.reg = {true, 16, 19};
  chain.after = {chip("Flash", "6"), chip("lost", "99"), chip("Right CPLD", "8")};
  saveChain(store, chain);
  store.deleteKey(chipKey(kChainAfterKey, 1));
}

/// The default Spartan-3 target with a register of whole 18-bit words:
/// "Data width" 18, "Address width" 16.
inline void prepareWidth18(SettingsStore& store) {
  JtagChain chain;
  addDefaultTargetChip(chain, TPicoBlazeVariant::pbt3);
  chain.reg = {false, 18, 16};
  saveChain(store, chain);
}

struct GoldenCase {
  const char* file;
  std::function<void(SettingsStore&)> prepare;
  std::vector<uint32_t> words;
  SvfHeader header;
  /// IR lengths of the chips to declare to a player, in chain order
  /// (before, target, after; chips without a subkey have none).
  std::vector<int> tapIrLengths;
};

inline std::vector<GoldenCase> goldenCases() {
  SvfHeader versioned{"Tarvik IDE", "3.6 \xC3\x9F"};
  return {
      {"example.svf", prepareExample, {0x00000, 0x3FFFF, 0x0A5A5, 0, 0, 0x1234, 0, 0x2D000}, versioned, {6}},
      {"two-before.svf", prepareTwoBefore, {0x12, 0xAB}, SvfHeader{}, {5, 8, 6}},
      {"chain36.svf", prepareChain36, {0xFFFF, 0x10000, 0x8001}, versioned, {14, 8, 6, 8}},
      // The last word has bits above the data field, which the scan drops.
      {"width18.svf", prepareWidth18, {0x00000, 0x34000, 0x3FFFF, 0x1FFFF, 0x2A5A5, 0xFFFFFFFF}, SvfHeader{}, {6}},
  };
}

}  // namespace tarvik::testing_support::svf
