// Building the ports of a memory map and routing port accesses to them.
#include "devices/PortBank.h"

#include "simulator/History.h"

namespace tarvik {

bool PortBank::BuildPanels(const TMemMap& map, int panelsPerColumn) { return BuildPanels(map, panelsPerColumn, {}); }

bool PortBank::BuildPanels(const TMemMap& map, int panelsPerColumn, const OpenedPorts& open) {
  FreePanels();
  open_ = open;
  int count = 0;
  if (TerminalConfig config; terminalOfMap(map, config)) terminal_ = std::make_unique<TerminalDevice>(config);
  for (int a = 0; a < kMapSize; ++a) {
    const TMemMapItem& e = map[static_cast<size_t>(a)];
    if (e.Terminal != 0 && e.Kind == mkInOut) continue;
    // An address whose sides are all open has no panel yet.
    if (e.Kind == mkInAndOut && open.inputs[static_cast<size_t>(a)] && open.outputs[static_cast<size_t>(a)]) continue;
    if (e.Kind == mkOutput && open.outputs[static_cast<size_t>(a)]) continue;
    if (e.Kind == mkInput || e.Kind == mkOutput || e.Kind == mkInOut || e.Kind == mkInAndOut) ++count;
  }
  maxCol_ = count > panelsPerColumn ? 1 : 0;
  column_ = row_ = 0;
  for (int a = 0; a < kMapSize; ++a) {
    const TMemMapItem& e = map[a];
    if (e.Terminal != 0 && e.Kind == mkInOut) continue;
    switch (e.Kind) {
      case mkInput:
        makeInput(a, e);
        break;
      case mkOutput:
        makeOutput(a, e, true);
        break;
      case mkInOut:
        makeOutput(a, e, false);
        break;
      case mkInAndOut:
        makeInput(a, e);
        makeOutput(a, e, true);
        break;
      default:
        break;
    }
  }
  return !placements_.empty();
}

std::string PortBank::titleOf(int address, const TMemMapItem& e, bool input) const {
  const std::string& own = input ? e.InName : e.OutName;
  const bool open = (input ? open_.inputs : open_.outputs)[static_cast<size_t>(address)];
  if (!open || !own.empty()) return own;
  // The open side of a declared port is that port; a port nobody declared is
  // named for what it is.
  const std::string& other = input ? e.OutName : e.InName;
  return other.empty() ? std::string(kOpenPortTitle) : other;
}

void PortBank::makeInput(int address, const TMemMapItem& e) {
  auto port = std::make_unique<InputPort>(reports_);
  port->SetAddress(address);
  port->SetInputFile(e.InFile);
  port->keepLines(keepInputLines_);
  port->SetTitle(titleOf(address, e, true));
  inputs_[address] = std::move(port);
  if (!open_.inputs[static_cast<size_t>(address)]) place(PortPlacement::input, address, e);
}

void PortBank::makeOutput(int address, const TMemMapItem& e, bool outputOnly) {
  auto port = std::make_unique<OutputPort>(reports_);
  port->SetAddress(address);
  port->SetValue(e.Value);  // before the log file, so the initial value is not logged
  port->SetLogFile(e.OutFile);
  port->SetFormat(e.OutFormat);
  port->SetOutputOnly(outputOnly);
  port->SetTitle(titleOf(address, e, false));
  (outputOnly ? outputs_ : inOuts_)[address] = std::move(port);
  if (!outputOnly || !open_.outputs[static_cast<size_t>(address)])
    place(outputOnly ? PortPlacement::output : PortPlacement::inOut, address, e);
}

const PortPlacement* PortBank::placeOpen(PortPlacement::Slot slot, int address) {
  if (address < 0 || address >= kMapSize || slot == PortPlacement::inOut) return nullptr;
  const auto index = static_cast<size_t>(address);
  const bool input = slot == PortPlacement::input;
  const bool open = input ? open_.inputs[index] : open_.outputs[index];
  const bool placed = input ? openPlaced_.inputs[index] : openPlaced_.outputs[index];
  if (!open || placed || (input ? !inputs_[index] : !outputs_[index])) return nullptr;
  (input ? openPlaced_.inputs : openPlaced_.outputs).set(index);
  TMemMapItem shown;
  shown.Visible = 1;
  place(slot, address, shown);
  return &placements_.back();
}

void PortBank::place(PortPlacement::Slot slot, int address, const TMemMapItem& e) {
  placements_.push_back({slot, address, column_, row_, e.Visible != 0});
  if (++column_ > maxCol_) {
    column_ = 0;
    ++row_;
  }
}

bool PortBank::ResetPorts() {
  bool ok = true;
  for (int a = 0; a < kMapSize; ++a) {
    if (inOuts_[a] && !inOuts_[a]->FlushLog()) ok = false;
    if (outputs_[a] && !outputs_[a]->FlushLog()) ok = false;
    if (inputs_[a] && !inputs_[a]->ReloadInputFile()) ok = false;
  }
  if (terminal_) terminal_->Reset();
  return ok;
}

bool PortBank::FlushLogs() {
  bool ok = true;
  for (int a = 0; a < kMapSize; ++a) {
    if (inOuts_[a] && !inOuts_[a]->FlushLog()) ok = false;
    if (outputs_[a] && !outputs_[a]->FlushLog()) ok = false;
  }
  return ok;
}

bool PortBank::FreePanels() {
  bool ok = true;
  for (int a = 0; a < kMapSize; ++a) {
    for (auto* slot : {&inOuts_[a], &outputs_[a]}) {
      if (*slot && (*slot)->pendingLines() > 0 && !(*slot)->FlushLog()) ok = false;
      slot->reset();
    }
    inputs_[a].reset();
  }
  placements_.clear();
  open_ = {};
  openPlaced_ = {};
  terminal_.reset();
  maxCol_ = 0;
  return ok;
}

}  // namespace tarvik

namespace tarvik {

void PortBank::keepInputLines(bool keep) {
  keepInputLines_ = keep;
  for (auto& port : inputs_)
    if (port) port->keepLines(keep);
}

void PortBank::setReplaying(bool on) {
  for (int a = 0; a < kMapSize; ++a) {
    if (inputs_[a]) inputs_[a]->setReplaying(on);
    if (outputs_[a]) outputs_[a]->setReplaying(on);
    if (inOuts_[a]) inOuts_[a]->setReplaying(on);
  }
  if (terminal_) terminal_->setReplaying(on);
}

void PortBank::SaveState(TStateWriter& out) {
  for (int a = 0; a < kMapSize; ++a) {
    if (inputs_[a]) inputs_[a]->SaveState(out);
    if (outputs_[a]) outputs_[a]->SaveState(out);
    if (inOuts_[a]) inOuts_[a]->SaveState(out);
  }
  out.put(outputWrites_);
  if (terminal_) terminal_->SaveState(out);
}

void PortBank::RestoreState(TStateReader& in) {
  for (int a = 0; a < kMapSize; ++a) {
    if (inputs_[a]) inputs_[a]->RestoreState(in);
    if (outputs_[a]) outputs_[a]->RestoreState(in);
    if (inOuts_[a]) inOuts_[a]->RestoreState(in);
  }
  in.get(outputWrites_);
  if (terminal_) terminal_->RestoreState(in);
}

}  // namespace tarvik
