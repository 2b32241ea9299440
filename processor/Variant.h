// Processor variants of the PicoBlaze family and what differs between them.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvik {

/// The targeted processor. `none` selects no instruction set. The numeric
/// values are stored in settings and passed between subsystems.
enum class TPicoBlazeVariant : uint8_t { none = 0, pbtI = 1, pbtII = 2, pbt3 = 3, pbtC = 4, pbt6 = 5 };

inline constexpr int kVariantCount = 5;  // pbtI .. pbt6

/// Every per-variant characteristic, one row per variant.
struct VariantInfo {
  TPicoBlazeVariant variant;
  std::string_view memberName;  // "pbtI": also the text put into VHDL templates
  std::string_view caption;     // command caption
  std::string_view hint;        // command hint
  int wordBits;                 // instruction word width
  int romSize;                  // program memory, words (pbt6: the default of 1K/2K/4K)
  int addressDigits;            // hex digits of a code address in listings
  int opcodeDigits;             // hex digits of an instruction word in listings
  int registerCount;            // registers s0.. (pbt6: both banks)
  int registerSymbolDigits;     // 1: "S0".."SF"; 2: "S00".."S1F"
  int operandRegisterCount;     // registers accepted as operands (8 on pbtC)
  int scratchPadSize;           // bytes; 0 when the variant has none (pbt6: the default)
  int stackDepth;               // return addresses the call stack holds
  uint32_t interruptVector;     // pbt6: the default, settable
  uint32_t missingWord;         // word marking an instruction the variant lacks

  constexpr int highestAddress() const { return romSize - 1; }
  constexpr uint32_t wordMask() const { return (uint32_t{1} << wordBits) - 1; }
};

// Call stack depths are those of the real cores: the return address that
// would need one more entry is refused instead of overwriting the oldest.
inline constexpr VariantInfo kVariants[kVariantCount] = {
    {TPicoBlazeVariant::pbtI, "pbtI", "Picoblaze I", "Picoblaze for Virtex/Spartan",
     16, 256, 2, 4, 16, 1, 16, 0, 15, 0xFF, 0xFFFF},
    {TPicoBlazeVariant::pbtII, "pbtII", "Picoblaze II", "Picoblaze for Virtex-II",
     18, 1024, 3, 5, 32, 2, 32, 0, 31, 0x3FF, 0x3FFFF},
    {TPicoBlazeVariant::pbt3, "pbt3", "Picoblaze 3", "Picoblaze for Spartan-3",
     18, 1024, 3, 5, 16, 1, 16, 64, 31, 0x3FF, 0x3FFFF},
    {TPicoBlazeVariant::pbtC, "pbtC", "Picoblaze CR", "Picoblaze for Coolrunner",
     16, 256, 2, 4, 8, 1, 8, 0, 4, 0xFF, 0xFFFF},
    // Two banks of sixteen registers; 1K or 2K of program memory and a scratch
    // pad of 64 or 128 bytes are chosen per program (processor/Pbt6.h).
    {TPicoBlazeVariant::pbt6, "pbt6", "Picoblaze 6", "Picoblaze for Spartan-6, Virtex-6 and 7-series",
     18, 4096, 3, 5, 32, 1, 16, 256, 30, 0x3FF, 0x3FFFF},
};

/// True for pbtI..pbt6.
constexpr bool isValidVariant(TPicoBlazeVariant v) {
  return v >= TPicoBlazeVariant::pbtI && v <= TPicoBlazeVariant::pbt6;
}

/// The row of a valid variant. Precondition: isValidVariant(v).
constexpr const VariantInfo& variantInfo(TPicoBlazeVariant v) {
  return kVariants[static_cast<int>(v) - 1];
}

/// Variant from its number 1..5; `none` for anything else.
constexpr TPicoBlazeVariant variantFromNumber(int n) {
  return n >= 1 && n <= kVariantCount ? static_cast<TPicoBlazeVariant>(n) : TPicoBlazeVariant::none;
}

/// Registers the simulator shows for a variant: 16, 32, 16, 8, 32 (two banks), and 0 for none.
constexpr int RegisterCount(TPicoBlazeVariant v) {
  return isValidVariant(v) ? variantInfo(v).registerCount : 0;
}

/// The largest register file of any variant, so state arrays can be fixed-size.
inline constexpr int kMaxRegisters = 32;
inline constexpr int kMaxRomSize = 4096;
inline constexpr int kPortCount = 256;
/// Picoblaze 6: the ports of OUTK, k0 to k15, a space of their own beside
/// the kPortCount ports of IN and OUT.
inline constexpr int kConstantPortCount = 16;
/// Scratch-pad cells of Picoblaze 3, and of the map's scratch-pad store.
inline constexpr int kScratchPadCells = 64;
/// The largest scratch pad of any variant (Picoblaze 6).
inline constexpr int kMaxScratchPadCells = 256;

static_assert(kVariants[0].variant == TPicoBlazeVariant::pbtI && kVariants[3].variant == TPicoBlazeVariant::pbtC &&
              kVariants[4].variant == TPicoBlazeVariant::pbt6);
static_assert([] {
  for (const VariantInfo& info : kVariants)
    if (info.romSize > kMaxRomSize || info.scratchPadSize > kMaxScratchPadCells ||
        info.registerCount > kMaxRegisters)
      return false;
  return true;
}(), "state arrays hold every variant");
static_assert(kVariants[1].missingWord == kVariants[1].wordMask());
static_assert(kVariants[0].missingWord == kVariants[0].wordMask());

}  // namespace tarvik
