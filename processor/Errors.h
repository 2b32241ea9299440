// Exceptions shared by the assembler and the simulator.
#pragma once

// errno.h defines EIO as an error number; the simulator's exception of that
// name wins here. Code that needs the errno value uses kErrnoEIO. The
// standard headers that spell the macro are included first, so they still
// see it whatever the include order of a file.
#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tarvik {
#ifdef EIO
inline constexpr int kErrnoEIO = EIO;
#undef EIO
#endif
}  // namespace tarvik

namespace tarvik {

/// A faulty simulated I/O or memory access. The message is shown to the user.
class EIO : public std::runtime_error {
 public:
  explicit EIO(const std::string& message) : std::runtime_error(message) {}
};

/// The assembler's statement error: one short English word ("Syntax",
/// "Undefined", "Map", ...) or the text of a failed integer conversion. It is
/// caught per line and reported as "?" plus the first 10 characters.
/// The simulator raises it too, from SetROM outside the program memory.
class EConvertError : public std::runtime_error {
 public:
  explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tarvik
