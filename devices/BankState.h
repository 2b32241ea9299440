// The port and memory banks as one piece of the run's history.
#pragma once

#include "simulator/History.h"
#include "devices/MemoryModel.h"
#include "devices/PortBank.h"

namespace tarvik {

/// Saves and restores the banks' state in the history's checkpoints. The
/// banks must keep the ports and blocks they had when the history started;
/// their input ports keep their files' values meanwhile.
class BankState final : public TStatePart {
 public:
  BankState(PortBank& ports, MemoryBank& memory) : ports_(ports), memory_(memory) { ports_.keepInputLines(true); }
  ~BankState() override { ports_.keepInputLines(false); }
  void SaveState(TStateWriter& out) override {
    ports_.SaveState(out);
    memory_.SaveState(out);
  }
  void RestoreState(TStateReader& in) override {
    ports_.RestoreState(in);
    memory_.RestoreState(in);
  }
  void Replaying(bool on) override { ports_.setReplaying(on); }
  void FutureDropped() override {
    if (TerminalDevice* terminal = ports_.terminal()) terminal->TakeBack();
  }

 private:
  PortBank& ports_;
  MemoryBank& memory_;
};

}  // namespace tarvik
