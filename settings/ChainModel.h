// The JTAG scan chain the SVF writer loads programs through: chip rows, the
// design's user register, their layout in the settings store, the default
// target chip per variant and the chip-type table of the chip dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "processor/Log.h"
#include "processor/Variant.h"

namespace tarvik {

class SettingsStore;

/// Store keys of the chain, below RegistryBase.
inline constexpr std::string_view kChainBeforeKey = "SVF\\Before";
inline constexpr std::string_view kChainTargetKey = "SVF\\Target";
inline constexpr std::string_view kChainAfterKey = "SVF\\After";

/// A chip of the chain: five texts, shown as the five columns of a list row
/// and stored under the value names below.
struct ChipEntry {
  std::string Chip;      // "Chip": chip type name, free text
  std::string IRLength;  // "IRLength": instruction register length, decimal
  std::string ID;        // "ID": expected IDCODE register content, 8 hex digits
  std::string IDCODE;    // "IDCODE": IDCODE instruction opcode, 4 hex digits
  std::string USER1;     // "USER1": USER1 instruction opcode, 4 hex digits

  bool operator==(const ChipEntry&) const = default;
};

/// Column captions and widths of the chip lists, in column order.
struct ChipColumn {
  std::string_view caption;
  std::string_view valueName;
  int width;
};
inline constexpr ChipColumn kChipColumns[5] = {
    {"Chip type", "Chip", 240}, {"IR length", "IRLength", 80}, {"ID", "ID", 80},
    {"IDCODE", "IDCODE", 60},   {"USER1", "USER1", 60},
};

/// The design's JTAG user register as the JTAG page shows it.
struct JtagRegister {
  bool addressFirst = false;  // "Sequence": "Address first" when true, else "Data first"
  int32_t dataWidth = 16;     // "Data width" field: 8, 16 or 18
  int32_t addressWidth = 16;  // "Address width" field: 16 to 19
  bool operator==(const JtagRegister&) const = default;
};

/// The data widths the register may have, in up-down order: a byte, the
/// 16-bit words of Picoblaze I and CoolRunner, the 18-bit words of the others.
inline constexpr int32_t kDataWidths[3] = {8, 16, 18};
inline constexpr int kDataWidthMin = 8, kDataWidthMax = 18;
inline constexpr int kAddressWidthMin = 16, kAddressWidthMax = 19, kAddressWidthStep = 2;
/// The IR lengths the chip dialog allows.
inline constexpr int kIRLengthMin = 2, kIRLengthMax = 32;

/// True for a width in kDataWidths.
bool isDataWidth(int32_t width);
/// The data width `steps` places from `width` in kDataWidths, stopping at
/// either end; a width outside the list starts from the nearest one below
/// (or 8).
int32_t steppedDataWidth(int32_t width, int steps);

/// The register a newly created chain starts with for `variant`: a data width
/// of the variant's whole word (18 for Picoblaze II, 3 and 6, else 16) and an
/// address width of 16.
JtagRegister defaultJtagRegister(TPicoBlazeVariant variant);

/// The "Address width" that goes with a newly chosen "Data width": rounded
/// down to even, plus one for a data width of 8 (8 pairs with 17 or 19, 16
/// and 18 with 16 or 18).
int32_t coupledAddressWidth(int32_t newDataWidth, int32_t addressWidth);

/// The chain of the JTAG page: chips before the target (number 0 first), the
/// target list (one row once loaded or defaulted), the user register, and
/// the chips after the target.
struct JtagChain {
  std::vector<ChipEntry> before;
  std::vector<ChipEntry> target;
  JtagRegister reg;
  std::vector<ChipEntry> after;
  bool operator==(const JtagChain&) const = default;
};

/// More chips than any real scan chain holds; a stored "Count" above it is
/// refused instead of filling memory with empty rows.
inline constexpr int32_t kMaxChainChips = 4096;

/// "SVF\Before\" + k and the like.
std::string chipKey(std::string_view listKey, int index);

/// The five texts of a chip key; missing values (or a missing key) read as
/// empty texts. Throws ESettings for a value that is not text, a text with a
/// control character, or an IR length that is a number outside kIRLengthMin
/// to kIRLengthMax ("Invalid IRLength 99 in SVF\After\1").
ChipEntry readChipEntry(const SettingsStore& store, std::string_view key);

/// The stored "Count" of a chip list key. Throws ESettings when it is missing,
/// not an integer, negative or larger than kMaxChainChips.
int32_t readChipCount(const SettingsStore& store, std::string_view listKey);

/// "AddressWidth" (the data width field: one of kDataWidths) or "DataWidth"
/// (the address width field: 1 to kAddressWidthMax) of the
/// target key. Throws ESettings when missing, mistyped or outside
/// ("Invalid AddressWidth 999 in SVF\Target").
int32_t readRegisterWidth(const SettingsStore& store, std::string_view name);

/// Loads the chain into `chain` in the store's order (before, target and
/// register, after), each list emptied first. Throws ESettings at the first
/// failing read; what was read up to there stays in `chain`.
void loadChain(const SettingsStore& store, JtagChain& chain);
/// loadChain that logs "Failure: REASON; SVF data not yet set" instead of
/// throwing. Returns false when a read failed, and also, without a line,
/// when the store holds none of the chain's keys (it was never saved).
bool loadChain(const SettingsStore& store, JtagChain& chain, const LogFn& log);

/// Rewrites the chain keys: each list key deleted with everything below and
/// written again ("Count" and one subkey per row); the target key deleted,
/// created again and, when there is a target row, given its texts and the
/// register fields (crosswise: "AddressWidth" = data width field, "DataWidth"
/// = address width field). Throws ESettings at the first store error; the
/// steps done stay done.
void saveChain(SettingsStore& store, const JtagChain& chain);
/// saveChain that logs "Failure: REASON" instead of throwing.
bool saveChain(SettingsStore& store, const JtagChain& chain, const LogFn& log);

/// The default target chip of a variant; nullopt outside pbtI..pbt6.
std::optional<ChipEntry> defaultTargetChip(TPicoBlazeVariant variant);
/// Adds the default target chip of `variant` when the target list is empty.
void addDefaultTargetChip(JtagChain& chain, TPicoBlazeVariant variant);

/// The chip types the chip dialog offers.
inline constexpr std::string_view ChipTypeTable = "<generic>,1,00000001,1,0;";

/// The chip types of a table: fields separated by "," or ";" (a run of
/// separators counts as one), five per type in column order. A type cut short
/// by the end of the table gets empty texts for its missing fields.
std::vector<ChipEntry> parseChipTypeTable(std::string_view table);

/// The first type whose name equals `name` exactly.
std::optional<ChipEntry> findChipType(const std::vector<ChipEntry>& types, std::string_view name);

/// A chip row from the chip dialog's values: IR length in decimal, the ID as
/// 8 hex digits, the two opcodes as 4 hex digits, upper case.
ChipEntry chipRow(std::string_view chip, int32_t irLength, int32_t id, int32_t idcode, int32_t user1);

/// A decimal text as a number, 0 when it is not a 32-bit decimal number.
int32_t decimalOrZero(std::string_view text);
/// A hexadecimal text without prefix as a number, 0 when it is not a hex
/// number of at most 8 digits.
int32_t hexOrZero(std::string_view text);
/// `value` as upper-case hex with at least `digits` digits.
std::string hexText(uint32_t value, int digits);

}  // namespace tarvik
