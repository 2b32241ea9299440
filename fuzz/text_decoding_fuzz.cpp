// Arbitrary file bytes through the editor's text decoding: UTF-8 or, when
// they are not, Latin-1, and encoded back the way a save does, every byte
// returns unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/qt/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  bool latin1 = false;
  const QString text = tarvik::decodeText(bytes, latin1);
  const QByteArray back = tarvik::encodeText(text, latin1);
  if (std::string(back.constData(), static_cast<size_t>(back.size())) != bytes) std::abort();
  return 0;
}
