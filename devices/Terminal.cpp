// The terminal's ports and its place in the memory map.
#include "devices/Terminal.h"

#include "simulator/History.h"

namespace tarvik {

bool terminalOfMap(const TMemMap& map, TerminalConfig& config) {
  bool found = false;
  for (int a = 0; a < kPortCount; ++a) {
    const TMemMapItem& e = map[static_cast<size_t>(a)];
    if (e.Terminal == 0 || e.Kind != mkInOut) continue;
    if (e.Terminal & kTerminalRx) config.rx = a;
    if (e.Terminal & kTerminalTx) config.tx = a;
    if (e.Terminal & kTerminalStatus) {
      config.status = a;
      config.rxReadyBit = e.TerminalBits & 7;
      config.txFullBit = (e.TerminalBits >> 4) & 7;
    }
    found = true;
  }
  return found;
}

void addTerminalToMap(TMemMap& map, const TerminalConfig& config) {
  const uint8_t bits = static_cast<uint8_t>((config.rxReadyBit & 7) | (config.txFullBit & 7) << 4);
  auto mark = [&](int address, uint8_t role) {
    TMemMapItem& e = map[static_cast<size_t>(address & 0xFF)];
    e.Kind = mkInOut;
    e.Visible = 0;
    e.Terminal |= role;
    e.TerminalBits = bits;
  };
  mark(config.rx, kTerminalRx);
  mark(config.tx, kTerminalTx);
  mark(config.status, kTerminalStatus);
}

int TerminalDevice::Read(int address) {
  if (queue_.empty() && onQueueEmpty) onQueueEmpty();
  if (address == config_.rx) {
    if (!queue_.empty()) {
      lastRead_ = static_cast<uint8_t>(queue_.front());
      queue_.pop_front();
    }
    return lastRead_;
  }
  if (address == config_.status) {
    int status = 0;
    if (!queue_.empty()) status |= 1 << config_.rxReadyBit;
    if (transmitFull()) status |= 1 << config_.txFullBit;
    return status;
  }
  return 0;
}

void TerminalDevice::Write(int address, int value) {
  if (address != config_.tx) return;
  if (transmitFull()) {
    ++dropped_;
    return;
  }
  if (clock_) lastSend_ = *clock_;
  sent_ = true;
  if (++sentCount_ <= shownCount_) [[unlikely]] {
    if (replaying_) return;
    // A step run after going back, before anyone took back what followed.
    --sentCount_;
    TakeBack();
    ++sentCount_;
  }
  shownCount_ = sentCount_;
  if (onTransmit) onTransmit(static_cast<uint8_t>(value));
}

void TerminalDevice::TakeBack() {
  if (sentCount_ >= shownCount_) return;
  shownCount_ = sentCount_;
  if (onTakeBack) onTakeBack(sentCount_);
}

void TerminalDevice::SaveState(TStateWriter& out) const {
  out.put(lastSend_);
  out.put(sent_);
  out.put(dropped_);
  out.put(lastRead_);
  out.put(sentCount_);
  out.put(queue_.size());
  for (char c : queue_) out.put(c);
}

void TerminalDevice::RestoreState(TStateReader& in) {
  in.get(lastSend_);
  in.get(sent_);
  in.get(dropped_);
  in.get(lastRead_);
  in.get(sentCount_);
  const size_t n = in.get<size_t>();
  queue_.clear();
  for (size_t i = 0; i < n && in.ok(); ++i) queue_.push_back(in.get<char>());
}

}  // namespace tarvik
