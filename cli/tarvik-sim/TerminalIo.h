// The terminal of a headless run: standard input feeds its receive queue,
// the bytes it sends go to the run's output, and the texts of --expect are
// looked for in them, in order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "devices/Terminal.h"

namespace tarvik::sim {

class TerminalIo {
 public:
  /// `input` is the descriptor read for received bytes (-1: none).
  TerminalIo(TerminalDevice& device, int input, std::vector<std::string> expects);

  /// Called with every byte sent, after the texts are checked.
  std::function<void(char)> print;
  /// Called before the run waits for input, so that what was sent shows.
  std::function<void()> beforeWait;
  /// Asked while the run waits for input: true gives up (a signal).
  std::function<bool()> giveUp;
  /// Called once when the last text has appeared.
  std::function<void()> onAllSeen;

  bool allSeen() const { return next_ == expects_.size(); }
  /// The first text still missing; empty when all were seen.
  std::string missing() const { return allSeen() ? std::string() : expects_[next_]; }

 private:
  void sent(char c);
  void refill();

  TerminalDevice& device_;
  int input_;
  bool endOfInput_ = false;
  std::vector<std::string> expects_;
  size_t next_ = 0;
  std::string tail_;  // the output since the last text seen
};

}  // namespace tarvik::sim
