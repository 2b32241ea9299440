// Numbers on the command line, in every spelling the tools accept: decimal
// (16), "$" hexadecimal ($10, quoted against the shell), "0x" hexadecimal
// (0x10) and "%" binary (%10000).
#pragma once

#include "base/NumberText.h"

namespace tarvik::cli {

using tarvik::Number;
using tarvik::parseNumber;

}  // namespace tarvik::cli
