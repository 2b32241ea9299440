// Port writes two bytes each, spilled to an unnamed temporary file.
#include "OutputSpool.h"

#include <cerrno>
#include <cstring>
#include <algorithm>

namespace tarvik::sim {

OutputSpool::OutputSpool() = default;

OutputSpool::~OutputSpool() = default;
OutputSpool::OutputSpool(OutputSpool&&) noexcept = default;
OutputSpool& OutputSpool::operator=(OutputSpool&&) noexcept = default;

void OutputSpool::spill() {
  if (buffer_.empty()) {  // the first write
    buffer_.resize(kBufferBytes);
    next_ = buffer_.data();
    end_ = next_ + buffer_.size();
    return;
  }
  const size_t used = static_cast<size_t>(next_ - buffer_.data());
  if (!inMemory_ && !file_) {
    file_.reset(std::tmpfile());
    if (!file_) inMemory_ = true;
  }
  if (!inMemory_ && writeError_.empty()) {
    if (std::fwrite(buffer_.data(), 1, used, file_.get()) == used) {
      spilled_ += used / 2;
      next_ = buffer_.data();
      return;
    }
    // A full disk: what did not reach the file stays, and the rest is kept
    // in memory.
    writeError_ = std::strerror(errno);
  }
  buffer_.resize(buffer_.size() * 2);
  next_ = buffer_.data() + used;
  end_ = buffer_.data() + buffer_.size();
}

size_t OutputSpool::memoryBytes() const { return buffer_.capacity() + wide_.capacity() * sizeof(Wide); }

bool OutputSpool::forEach(const std::function<void(const PortWrite&)>& write, std::string& error) const {
  uint64_t index = 0;
  size_t wide = 0;
  auto hand = [&](const uint8_t* bytes, size_t writes) {
    for (size_t i = 0; i < writes; ++i, ++index) {
      PortWrite w{bytes[2 * i], bytes[2 * i + 1]};
      if (wide < wide_.size() && wide_[wide].index == index) {
        w.value = wide_[wide].value;
        w.port = wide_[wide++].port;
      }
      write(w);
    }
  };
  if (spilled_ > 0) {
    if (!writeError_.empty() || std::fflush(file_.get()) != 0 || std::fseek(file_.get(), 0, SEEK_SET) != 0) {
      error = "Cannot keep the port writes in a temporary file. " +
              (writeError_.empty() ? std::string(std::strerror(errno)) : writeError_);
      return false;
    }
    std::vector<uint8_t> chunk(kBufferBytes);
    uint64_t left = spilled_;
    while (left > 0) {
      const size_t writes = static_cast<size_t>(std::min<uint64_t>(left, chunk.size() / 2));
      if (std::fread(chunk.data(), 2, writes, file_.get()) != writes) {
        error = "Cannot read back the port writes from a temporary file. " + std::string(std::strerror(errno));
        return false;
      }
      hand(chunk.data(), writes);
      left -= writes;
    }
  }
  if (!buffer_.empty()) hand(buffer_.data(), static_cast<size_t>(next_ - buffer_.data()) / 2);
  return true;
}

}  // namespace tarvik::sim
