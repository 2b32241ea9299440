// Standard input into the terminal, the terminal's bytes out.
#include "TerminalIo.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace tarvik::sim {

TerminalIo::TerminalIo(TerminalDevice& device, int input, std::vector<std::string> expects)
    : device_(device), input_(input), endOfInput_(input < 0), expects_(std::move(expects)) {
  device_.onTransmit = [this](uint8_t byte) { sent(static_cast<char>(byte)); };
  device_.onQueueEmpty = [this] { refill(); };
}

void TerminalIo::sent(char c) {
  if (!allSeen()) {
    tail_ += c;
    const std::string& want = expects_[next_];
    if (tail_.size() >= want.size() && tail_.compare(tail_.size() - want.size(), want.size(), want) == 0) {
      tail_.clear();
      if (++next_ == expects_.size() && onAllSeen) onAllSeen();
    } else if (tail_.size() > 2 * want.size() + 64) {
      tail_.erase(0, tail_.size() - want.size());
    }
  }
  if (print) print(c);
}

// The program looks at an empty queue: what the input holds is queued, and
// while it holds nothing yet the run waits for it, as the program does.
void TerminalIo::refill() {
  if (endOfInput_) return;
  if (beforeWait) beforeWait();
  char buffer[4096];
  for (;;) {
    pollfd p{input_, POLLIN, 0};
    const int ready = ::poll(&p, 1, 100);
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
      if (giveUp && giveUp()) return;
      continue;
    }
    const ssize_t n = ready < 0 ? -1 : ::read(input_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      endOfInput_ = true;
      return;
    }
    device_.Queue(std::string_view(buffer, static_cast<size_t>(n)));
    return;
  }
}

}  // namespace tarvik::sim
