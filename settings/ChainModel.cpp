// The JTAG chain: store layout, loading and saving, defaults and chip types.
#include "settings/ChainModel.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "settings/SettingsStore.h"

namespace tarvik {

namespace {

constexpr std::string_view kCount = "Count";
constexpr std::string_view kAddressWidth = "AddressWidth";
constexpr std::string_view kDataWidth = "DataWidth";
constexpr std::string_view kAddressFirst = "AddressFirst";

void loadList(const SettingsStore& store, std::string_view listKey, std::vector<ChipEntry>& list) {
  list.clear();
  int32_t count = readChipCount(store, listKey);
  for (int32_t k = 0; k < count; ++k) list.push_back(readChipEntry(store, chipKey(listKey, k)));
}

void writeChipEntry(SettingsStore& store, std::string_view key, const ChipEntry& chip) {
  store.writeString(key, "Chip", chip.Chip);
  store.writeString(key, "IRLength", chip.IRLength);
  store.writeString(key, "ID", chip.ID);
  store.writeString(key, "IDCODE", chip.IDCODE);
  store.writeString(key, "USER1", chip.USER1);
}

void saveList(SettingsStore& store, std::string_view listKey, const std::vector<ChipEntry>& list) {
  store.deleteKey(listKey);
  store.writeInteger(listKey, kCount, static_cast<int32_t>(list.size()));
  for (size_t k = 0; k < list.size(); ++k) writeChipEntry(store, chipKey(listKey, static_cast<int>(k)), list[k]);
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool isDataWidth(int32_t width) {
  for (int32_t w : kDataWidths)
    if (w == width) return true;
  return false;
}

int32_t steppedDataWidth(int32_t width, int steps) {
  constexpr int last = static_cast<int>(std::size(kDataWidths)) - 1;
  int at = 0;
  while (at < last && kDataWidths[at + 1] <= width) ++at;
  at = std::clamp(at + steps, 0, last);
  return kDataWidths[at];
}

JtagRegister defaultJtagRegister(TPicoBlazeVariant variant) {
  JtagRegister reg;
  if (isValidVariant(variant) && variantInfo(variant).wordBits > 16) reg.dataWidth = 18;
  return reg;
}

int32_t coupledAddressWidth(int32_t newDataWidth, int32_t addressWidth) {
  int32_t even = addressWidth & ~int32_t{1};
  return newDataWidth == 8 ? even + 1 : even;
}

std::string chipKey(std::string_view listKey, int index) {
  return std::string(listKey) + "\\" + std::to_string(index);
}

namespace {

// A text of the file goes into SVF comments and the dialog's lists as it is:
// a line break in it would write lines of its own.
std::string checkedText(const SettingsStore& store, std::string_view key, std::string_view name) {
  std::string text = store.readStringOrEmpty(key, name);
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F)
      throw ESettings("Invalid " + std::string(name) + " in " + std::string(key) + ": it holds a control character");
  }
  return text;
}

}  // namespace

ChipEntry readChipEntry(const SettingsStore& store, std::string_view key) {
  ChipEntry chip;
  chip.Chip = checkedText(store, key, "Chip");
  chip.IRLength = checkedText(store, key, "IRLength");
  chip.ID = checkedText(store, key, "ID");
  chip.IDCODE = checkedText(store, key, "IDCODE");
  chip.USER1 = checkedText(store, key, "USER1");
  // Text that is no number counts as 0, as it always has; a number must be
  // one the chip dialog allows.
  const int32_t irLength = decimalOrZero(chip.IRLength);
  if (irLength != 0 && (irLength < kIRLengthMin || irLength > kIRLengthMax))
    throw ESettings("Invalid IRLength " + chip.IRLength + " in " + std::string(key));
  return chip;
}

int32_t readChipCount(const SettingsStore& store, std::string_view listKey) {
  int32_t count = store.readInteger(listKey, kCount);
  if (count < 0 || count > kMaxChainChips)
    throw ESettings("Invalid chip count " + std::to_string(count) + " in " + std::string(listKey));
  return count;
}

int32_t readRegisterWidth(const SettingsStore& store, std::string_view name) {
  const int32_t width = store.readInteger(kChainTargetKey, name);
  // Stored crosswise: "AddressWidth" holds the data width field. An address
  // narrower than the dialog offers is taken (a Picoblaze 6 program of 4K
  // words needs 12 bits), a wider one is not.
  const bool valid = name == kAddressWidth ? isDataWidth(width) : width >= 1 && width <= kAddressWidthMax;
  if (!valid)
    throw ESettings("Invalid " + std::string(name) + " " + std::to_string(width) + " in " + std::string(kChainTargetKey));
  return width;
}

void loadChain(const SettingsStore& store, JtagChain& chain) {
  loadList(store, kChainBeforeKey, chain.before);
  chain.target.clear();
  chain.target.push_back(readChipEntry(store, kChainTargetKey));
  // Stored crosswise: "AddressWidth" holds the data width field.
  chain.reg.dataWidth = readRegisterWidth(store, kAddressWidth);
  chain.reg.addressWidth = readRegisterWidth(store, kDataWidth);
  chain.reg.addressFirst = store.readBool(kChainTargetKey, kAddressFirst);
  loadList(store, kChainAfterKey, chain.after);
}

bool loadChain(const SettingsStore& store, JtagChain& chain, const LogFn& log) {
  // A store that never held a chain is not a failure, only not set yet.
  if (!store.keyExists(kChainBeforeKey) && !store.keyExists(kChainTargetKey) && !store.keyExists(kChainAfterKey)) {
    chain.before.clear();
    return false;
  }
  try {
    loadChain(store, chain);
    return true;
  } catch (const ESettings& e) {
    logLine(log, std::string("Failure: ") + e.what() + "; SVF data not yet set");
    return false;
  }
}

void saveChain(SettingsStore& store, const JtagChain& chain) {
  saveList(store, kChainBeforeKey, chain.before);
  store.deleteKey(kChainTargetKey);
  store.createKey(kChainTargetKey);
  if (!chain.target.empty()) {
    writeChipEntry(store, kChainTargetKey, chain.target.front());
    store.writeInteger(kChainTargetKey, kAddressWidth, chain.reg.dataWidth);
    store.writeInteger(kChainTargetKey, kDataWidth, chain.reg.addressWidth);
    store.writeBool(kChainTargetKey, kAddressFirst, chain.reg.addressFirst);
  }
  saveList(store, kChainAfterKey, chain.after);
}

bool saveChain(SettingsStore& store, const JtagChain& chain, const LogFn& log) {
  try {
    saveChain(store, chain);
    return true;
  } catch (const ESettings& e) {
    logLine(log, std::string("Failure: ") + e.what());
    return false;
  }
}

std::optional<ChipEntry> defaultTargetChip(TPicoBlazeVariant variant) {
  const char* name = nullptr;
  const char* irLength = nullptr;
  switch (variant) {
    case TPicoBlazeVariant::pbtI: name = "Spartan-II", irLength = "5"; break;
    case TPicoBlazeVariant::pbtII: name = "Vitex-II", irLength = "6"; break;
    case TPicoBlazeVariant::pbt3: name = "Spartan-3", irLength = "6"; break;
    case TPicoBlazeVariant::pbtC: name = "CoolRunner-II", irLength = "8"; break;
    case TPicoBlazeVariant::pbt6: name = "Spartan-6", irLength = "6"; break;
    default: return std::nullopt;
  }
  return ChipEntry{name, irLength, "80234093", "0009", "0011"};
}

void addDefaultTargetChip(JtagChain& chain, TPicoBlazeVariant variant) {
  if (!chain.target.empty()) return;
  if (std::optional<ChipEntry> chip = defaultTargetChip(variant)) chain.target.push_back(*chip);
}

std::vector<ChipEntry> parseChipTypeTable(std::string_view table) {
  std::vector<std::string> fields;
  size_t i = 0;
  while (i < table.size()) {
    size_t end = table.find_first_of(",;", i);
    if (end == std::string_view::npos) end = table.size();
    if (end > i) fields.emplace_back(table.substr(i, end - i));
    i = end + 1;
  }
  std::vector<ChipEntry> types;
  for (size_t f = 0; f < fields.size(); f += 5) {
    auto field = [&](size_t n) { return f + n < fields.size() ? fields[f + n] : std::string(); };
    types.push_back({field(0), field(1), field(2), field(3), field(4)});
  }
  return types;
}

std::optional<ChipEntry> findChipType(const std::vector<ChipEntry>& types, std::string_view name) {
  for (const ChipEntry& type : types)
    if (type.Chip == name) return type;
  return std::nullopt;
}

ChipEntry chipRow(std::string_view chip, int32_t irLength, int32_t id, int32_t idcode, int32_t user1) {
  return {std::string(chip), std::to_string(irLength), hexText(static_cast<uint32_t>(id), 8),
          hexText(static_cast<uint32_t>(idcode), 4), hexText(static_cast<uint32_t>(user1), 4)};
}

int32_t decimalOrZero(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return 0;
  }
  int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

int32_t hexOrZero(std::string_view text) {
  if (text.empty()) return 0;
  uint64_t value = 0;
  for (char c : text) {
    int digit = hexDigitValue(c);
    if (digit < 0) return 0;
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFu) return 0;
  }
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::string hexText(uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(text.size()) < digits) text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
  return text;
}

}  // namespace tarvik
