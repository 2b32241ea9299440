// The port writes of a run kept for the JSON report: two bytes a write, in
// a temporary file once they outgrow a buffer, so that a run of any length
// keeps a bounded amount of them in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvik::sim {

struct PortWrite {
  int port;
  int value;
};

class OutputSpool {
 public:
  OutputSpool();
  ~OutputSpool();
  OutputSpool(OutputSpool&&) noexcept;
  OutputSpool& operator=(OutputSpool&&) noexcept;

  /// A write of `value` to `port` (0-255, or a constant port at its map
  /// index, which is kept beside the bytes as a value above $FF is).
  void add(int port, int value) {
    if (static_cast<unsigned>(value) > 0xFF || static_cast<unsigned>(port) > 0xFF) [[unlikely]]
      wide_.push_back({count_, value, port});
    if (next_ == end_) [[unlikely]] spill();
    *next_++ = static_cast<uint8_t>(port);
    *next_++ = static_cast<uint8_t>(value);
    ++count_;
  }
  uint64_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  /// Every write in order; false when the temporary file could not be read
  /// back (`error` says why).
  bool forEach(const std::function<void(const PortWrite&)>& write, std::string& error) const;

  /// Bytes held in memory now.
  size_t memoryBytes() const;

 private:
  struct Wide {
    uint64_t index;
    int value;
    int port;
  };
  void spill();

  static constexpr size_t kBufferBytes = size_t{1} << 20;
  std::vector<uint8_t> buffer_;
  uint8_t* next_ = nullptr;
  uint8_t* end_ = nullptr;
  uint64_t count_ = 0;
  std::vector<Wide> wide_;  // values or ports no byte holds, by write
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, FileCloser> file_;  // what spilled, deleted when closed
  uint64_t spilled_ = 0;  // writes in file_
  bool inMemory_ = false;  // no temporary file: the buffer grows instead
  std::string writeError_;
};

}  // namespace tarvik::sim
