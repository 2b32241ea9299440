// All ports of a program, built from its memory map: what IN reads and where
// OUT goes. The IDE's I/O panels show these ports; the headless simulator
// drives them directly.
#pragma once

#include <array>
#include <bitset>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "processor/MemMap.h"
#include "devices/OpenPorts.h"
#include "devices/PortModel.h"
#include "devices/Terminal.h"

namespace tarvik {

/// Where the GUI puts one port panel, in creation order. `visible` is false for
/// ports declared by DS: they work but their panel stays hidden.
struct PortPlacement {
  enum Slot { input, output, inOut } slot;
  int address;
  int column;
  int row;
  bool visible;
};

class PortBank {
 public:
  /// Default of the setting "Maximum number of IO panels, vertically:".
  static constexpr int kDefaultPanelsPerColumn = 10;
  /// The name in the caption of an open port that no line declares.
  static constexpr std::string_view kOpenPortTitle = "open";

  explicit PortBank(PortReports reports = {}) : reports_(std::move(reports)) {}
  /// Frees the ports; logs that still hold texts are written first.
  ~PortBank() { FreePanels(); }
  PortBank(const PortBank&) = delete;
  PortBank& operator=(const PortBank&) = delete;

  /// Where ports built from now on report (the ports of the last build keep theirs).
  void setReports(PortReports reports) { reports_ = std::move(reports); }

  /// Builds one port per mapped address (a constant port of Picoblaze 6 at
  /// its map index, constantPortIndex(k)): an input port for mkInput, an
  /// output-only port for mkOutput, an in/out port for mkInOut, and both an
  /// input and an output-only port for mkInAndOut. Output ports start at the
  /// entry's value (not logged), then get the log file and the format.
  /// Returns true when at least one port was built.
  bool BuildPanels(const TMemMap& map, int panelsPerColumn = kDefaultPanelsPerColumn);
  /// The same where `open` are the sides openPorts added: they get ports
  /// but no place; placeOpen places one when it is to be shown.
  bool BuildPanels(const TMemMap& map, int panelsPerColumn, const OpenedPorts& open);
  /// Places the open input (PortPlacement::input) or output side of a map
  /// index after the panels placed so far and returns its placement; null
  /// when that side is not open, has no port or was placed already.
  const PortPlacement* placeOpen(PortPlacement::Slot slot, int address);
  /// The sides of the last build that are open ports.
  const OpenedPorts& openSides() const { return open_; }

  /// For OnRead: mkInput, mkInAndOut: NextValue of the input port; mkInOut: the
  /// in/out port's value; 0 when there is no such port or for other kinds.
  int ReadPort(int address, TMapKind kind) {
    switch (kind) {
      case mkInput:
      case mkInAndOut:
        if (InputPort* p = input(address)) return p->NextValue();
        return 0;
      case mkInOut:
        if (OutputPort* p = inOut(address)) return p->value();
        if (terminalAt(address)) return terminal_->Read(address);
        return 0;
      default:
        return 0;
    }
  }
  /// For OnWrite: mkOutput, mkInAndOut: SetValue of the output port; mkInOut:
  /// SetValue of the in/out port; nothing otherwise.
  void WritePort(int address, int value, TMapKind kind) {
    switch (kind) {
      case mkOutput:
      case mkInAndOut:
        ++*outputWritesCell(address);
        if (OutputPort* p = output(address)) p->SetValue(value);
        break;
      case mkInOut:
        ++*outputWritesCell(address);
        if (OutputPort* p = inOut(address)) p->SetValue(value);
        else if (terminalAt(address)) terminal_->Write(address, value);
        break;
      default:
        return;
    }
    if (watched(address)) [[unlikely]] watcher_(address, value);
  }

  /// ReadPort and WritePort as far as they show nothing: false, with nothing
  /// changed, when the port would report an error (an input line that is
  /// not an integer, a format that cannot be applied). The terminal's ports
  /// are always left to ReadPort and WritePort: its pace counts the
  /// processor's instructions, which are up to date only in the events.
  bool TryReadPort(int address, TMapKind kind, int& value) {
    if (kind == mkInOut && terminalAt(address)) [[unlikely]] return false;
    if (kind == mkInput || kind == mkInAndOut) {
      if (InputPort* p = input(address)) return p->TryNextValue(value);
      value = 0;
      return true;
    }
    value = ReadPort(address, kind);
    return true;
  }
  bool TryWritePort(int address, int value, TMapKind kind) {
    const bool toOutput = kind == mkOutput || kind == mkInAndOut;
    if (!toOutput && kind != mkInOut) return true;
    if (watched(address)) [[unlikely]] return false;
    if (!toOutput && terminalAt(address)) return false;
    if (OutputPort* p = toOutput ? output(address) : inOut(address); p && !p->TrySetValue(value)) return false;
    ++*outputWritesCell(address);
    return true;
  }
  /// Writes of kind mkOutput, mkInOut and mkInAndOut so far, ports or not,
  /// the constant ports' too.
  uint64_t outputWrites() const {
    uint64_t sum = 0;
    for (uint64_t n : outputWrites_) sum += n;
    return sum;
  }
  /// The same for one address; a constant port by its map index.
  uint64_t outputWrites(int address) const { return outputWrites_[writesIndex(address)]; }
  /// The count of an address that outputWrites() reads; for a data bus.
  uint64_t* outputWritesCell(int address) { return &outputWrites_[writesIndex(address)]; }

  /// At every program reset, per address: flush the in/out log, flush the
  /// output log, reload the input file. Returns false when a file failed
  /// (each failure has been logged).
  bool ResetPorts();
  /// Writes every log as a reset does (in/out, then output, per address)
  /// without reading the input files again; for the end of a headless run.
  bool FlushLogs();
  /// Frees every port; a log holding texts is written first. Returns false
  /// when such a log could not be written (the failure has been logged).
  bool FreePanels();

  InputPort* input(int address) const { return at(inputs_, address); }
  OutputPort* output(int address) const { return at(outputs_, address); }
  OutputPort* inOut(int address) const { return at(inOuts_, address); }

  /// Called after every write to one of `addresses` (a multiplexed display
  /// latches its digits so); those writes are left to WritePort. Empty
  /// `watcher` watches nothing. Kept until the next call.
  void setWriteWatcher(std::function<void(int address, int value)> watcher, std::bitset<kPortCount> addresses) {
    watcher_ = std::move(watcher);
    watched_ = watcher_ ? addresses : std::bitset<kPortCount>();
  }
  // A constant port is never watched: its index is no port's.
  bool watched(int address) const {
    return static_cast<unsigned>(address) < kPortCount && watched_[static_cast<unsigned>(address)];
  }

  /// The terminal of the map (DSTERM), or null. Its ports have no panel and
  /// no OutputPort: reads and writes there go to it.
  TerminalDevice* terminal() const { return terminal_.get(); }
  bool terminalAt(int address) const { return terminal_ && terminal_->isPort(address); }

  /// The state of every port, for the run's history (simulator/History.h).
  void SaveState(TStateWriter& out);
  void RestoreState(TStateReader& in);
  /// Input ports keep their files' values once used up, so that the run's
  /// history can go back; also for the ports built later.
  void keepInputLines(bool keep);
  /// The ports show no error while the history replays steps.
  void setReplaying(bool on);

  const std::vector<PortPlacement>& placements() const { return placements_; }
  /// 0: one column of panels; 1: two columns.
  int maxCol() const { return maxCol_; }

 private:
  template <class T>
  static T* at(const std::array<std::unique_ptr<T>, kMapSize>& ports, int address) {
    return address >= 0 && address < kMapSize ? ports[address].get() : nullptr;
  }
  // A port, or a constant port at its map index; anything else wraps to a port.
  static size_t writesIndex(int address) {
    return isConstantPort(address) ? static_cast<size_t>(address) : static_cast<unsigned>(address) % kPortCount;
  }
  /// The name a side's panel is captioned with: the declared one; for an
  /// open side that of the port's other side, or kOpenPortTitle.
  std::string titleOf(int address, const TMemMapItem& e, bool input) const;
  void makeInput(int address, const TMemMapItem& e);
  void makeOutput(int address, const TMemMapItem& e, bool outputOnly);
  void place(PortPlacement::Slot slot, int address, const TMemMapItem& e);

  PortReports reports_;
  // By map index: the constant ports of Picoblaze 6 follow the ports.
  std::array<std::unique_ptr<InputPort>, kMapSize> inputs_;
  std::array<std::unique_ptr<OutputPort>, kMapSize> outputs_;
  std::array<std::unique_ptr<OutputPort>, kMapSize> inOuts_;
  std::vector<PortPlacement> placements_;
  OpenedPorts open_;
  OpenedPorts openPlaced_;
  std::unique_ptr<TerminalDevice> terminal_;
  std::function<void(int, int)> watcher_;
  std::bitset<kPortCount> watched_;
  int maxCol_ = 0;
  bool keepInputLines_ = false;
  std::array<uint64_t, kMapSize> outputWrites_{};
  int column_ = 0;
  int row_ = 0;
};

}  // namespace tarvik
