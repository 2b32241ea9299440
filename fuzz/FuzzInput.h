// The first byte of a fuzz input that picks the processor variant and the
// options of a run, shared by the targets that take one.
#pragma once

#include <cstdint>

#include "processor/Variant.h"

namespace tarvik::fuzzing {

/// Bits 0-2 of the first byte: the variant, as the value modulo the number of
/// variants, so that every one of them is reached.
inline TPicoBlazeVariant variantOfFlags(uint8_t flags) {
  return variantFromNumber(1 + (flags & 7) % kVariantCount);
}

/// Bit 3: an INCL of the include file comes first.
inline constexpr uint8_t kIncludeFlag = 8;

}  // namespace tarvik::fuzzing
