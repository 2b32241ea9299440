// A serial terminal behind three ports, as a UART macro presents it to the
// program: a receive data port, a transmit data port and a status port with
// "receive data present" and "transmit full" bits. The user's side queues the
// bytes to receive and takes the bytes sent; the IDE's terminal panel and
// tarvik-sim --terminal are such users.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>

#include "processor/MemMap.h"

namespace tarvik {

class TStateReader;
class TStateWriter;

struct TerminalConfig {
  int rx = 0;
  int tx = 0;
  int status = 0;
  int rxReadyBit = kDefaultRxReadyBit;  // 0-7
  int txFullBit = kDefaultTxFullBit;    // 0-7
};

/// The terminal that a memory map declares (the entries with Terminal
/// roles), or false when it declares none.
bool terminalOfMap(const TMemMap& map, TerminalConfig& config);

/// Marks the three ports of `config` in the map as the terminal's (kind
/// mkInOut, no panel). The ports must be free, and rx and status apart.
void addTerminalToMap(TMemMap& map, const TerminalConfig& config);

class TerminalDevice {
 public:
  explicit TerminalDevice(const TerminalConfig& config) : config_(config) {}

  const TerminalConfig& config() const { return config_; }
  bool isPort(int address) const {
    return address == config_.rx || address == config_.tx || address == config_.status;
  }

  // The user's side.
  /// Appends bytes to the receive queue.
  void Queue(std::string_view bytes) { queue_.insert(queue_.end(), bytes.begin(), bytes.end()); }
  size_t queued() const { return queue_.size(); }
  void ClearQueue() { queue_.clear(); }
  /// Called with every byte the program sends while the transmitter is not
  /// full, once: a step the run's history runs again quietly sends what the
  /// user has already had.
  std::function<void(uint8_t byte)> onTransmit;
  /// Called when the run went back to a step at which only the first `sent`
  /// of the bytes the user has had were sent: the others are taken back,
  /// and are sent anew when the program gets there again.
  std::function<void(uint64_t sent)> onTakeBack;
  /// Called when the program looks at an empty receive queue (status or
  /// data), so that a user may queue what has arrived meanwhile.
  std::function<void()> onQueueEmpty;

  /// Transmit pace: after a byte is sent, the transmitter stays full for
  /// `instructions` instructions of `clock`; bytes written meanwhile are
  /// lost (counted by dropped()). 0, or no clock, sends every byte at once.
  void SetPace(uint64_t instructions, const int64_t* clock) {
    pace_ = instructions;
    clock_ = clock;
  }
  uint64_t pace() const { return pace_; }
  uint64_t dropped() const { return dropped_; }
  bool transmitFull() const {
    return pace_ != 0 && clock_ != nullptr && sent_ && static_cast<uint64_t>(*clock_ - lastSend_) < pace_;
  }

  // The program's side.
  /// IN from one of the ports: the next queued byte from rx (the last one
  /// again when the queue is empty), the status bits from status.
  int Read(int address);
  /// OUT to tx sends the byte, unless the transmitter is full; writes to the
  /// other ports are ignored.
  void Write(int address, int value);
  /// At a program reset: the transmitter is free; the queue stays.
  void Reset() {
    sent_ = false;
    dropped_ = 0;
    lastRead_ = 0;
  }
  /// The queue and the transmitter, for the run's history.
  void SaveState(TStateWriter& out) const;
  void RestoreState(TStateReader& in);
  /// Around the quiet replays of the run's history.
  void setReplaying(bool on) { replaying_ = on; }
  /// Bytes sent in the life of the device (resets go on counting), and how
  /// many of them the user has had.
  uint64_t sent() const { return sentCount_; }
  uint64_t shown() const { return shownCount_; }
  /// After the run's history went back: takes back from the user the bytes
  /// sent after the step reached (onTakeBack).
  void TakeBack();

 private:
  TerminalConfig config_;
  std::deque<char> queue_;
  uint64_t pace_ = 0;
  const int64_t* clock_ = nullptr;
  int64_t lastSend_ = 0;
  bool sent_ = false;
  uint64_t dropped_ = 0;
  int lastRead_ = 0;
  // The count of sent bytes goes into the checkpoints, the count the user
  // has had does not: a replay up to it sends nothing to the user.
  uint64_t sentCount_ = 0;
  uint64_t shownCount_ = 0;
  bool replaying_ = false;
};

}  // namespace tarvik
