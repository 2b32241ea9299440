// The coverage tracefile, the routine profile, the waveform dump and the
// passage timer of tarvik-sim.
#include "Recorders.h"

#include <algorithm>
#include <map>

#include "processor/Variant.h"

namespace tarvik::sim {
namespace {

std::string hexAddress(int address, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "$%0*X", digits, static_cast<unsigned>(address));
  return text;
}

// Identifiers of the VCD: printable characters from '!' to '~', more than
// one where the 94 run out.
std::string vcdId(size_t n) {
  std::string id;
  do {
    id += static_cast<char>('!' + n % 94);
    n /= 94;
  } while (n-- > 0);
  return id;
}

std::string binary(int64_t value, int width) {
  if (value < 0) return "x";
  std::string bits;
  for (int b = width - 1; b >= 0; --b) {
    if (bits.empty() && b > 0 && !((value >> b) & 1)) continue;
    bits += ((value >> b) & 1) ? '1' : '0';
  }
  return bits;
}

}  // namespace

std::string lcovTracefile(const std::string& sourcePath, const TPicoBlazeDebugger& d, const TCoverage& coverage) {
  struct LineCounts {
    uint64_t runs = 0;
    bool conditional = false;
    uint64_t taken = 0, notTaken = 0;
  };
  std::map<int, LineCounts> lines;
  const int romSize = d.ROMSize();
  for (int a = 0; a < romSize; ++a) {
    const TROMEntry& entry = d.ROM[static_cast<size_t>(a)];
    if (!entry.HasCode || entry.Line < 1) continue;
    LineCounts& line = lines[entry.Line];
    const auto i = static_cast<size_t>(a);
    if (i < coverage.Runs.size()) {
      line.runs += coverage.Runs[i];
      if (coverage.Condition[i]) {
        line.conditional = true;
        line.taken += coverage.Taken[i];
        line.notTaken += coverage.NotTaken[i];
      }
    }
  }
  std::string out = "TN:\nSF:" + sourcePath + "\n";
  int found = 0, hit = 0, branches = 0, branchesHit = 0;
  for (const auto& [number, line] : lines) {
    if (!line.conditional) continue;
    for (int branch = 0; branch < 2; ++branch) {
      const uint64_t n = branch == 0 ? line.taken : line.notTaken;
      out += "BRDA:" + std::to_string(number) + ",0," + std::to_string(branch) + "," +
             (line.runs ? std::to_string(n) : std::string("-")) + "\n";
      ++branches;
      if (n) ++branchesHit;
    }
  }
  out += "BRF:" + std::to_string(branches) + "\nBRH:" + std::to_string(branchesHit) + "\n";
  for (const auto& [number, line] : lines) {
    out += "DA:" + std::to_string(number) + "," + std::to_string(line.runs) + "\n";
    ++found;
    if (line.runs) ++hit;
  }
  out += "LF:" + std::to_string(found) + "\nLH:" + std::to_string(hit) + "\nend_of_record\n";
  return out;
}

std::string profileTable(const std::vector<CodeLabel>& labels, const TPicoBlazeDebugger& d, const TCoverage& coverage) {
  std::vector<TCodeLabel> named;
  for (const CodeLabel& l : labels) named.push_back({l.name, l.address});
  uint64_t total = 0;
  const std::vector<TRoutineRuns> routines = RoutineProfile(named, d, coverage, total);
  const int digits = variantInfo(d.Variant()).addressDigits;
  size_t width = 7;
  for (const TRoutineRuns& r : routines) width = std::max(width, r.Name.size());
  std::string out = "profile: " + std::to_string(routines.size()) + (routines.size() == 1 ? " routine, " : " routines, ") +
                    std::to_string(total) + " instructions, " + std::to_string(2 * total) + " clocks\n";
  char line[256];
  std::snprintf(line, sizeof line, "  %-*s  %-*s  %12s  %6s\n", static_cast<int>(width), "routine", 2 * digits + 3,
                "range", "instructions", "share");
  out += line;
  for (const TRoutineRuns& r : routines) {
    const std::string range = hexAddress(r.First, digits) + "-" + hexAddress(r.Last, digits);
    std::snprintf(line, sizeof line, "  %-*s  %s  %12llu  %5.1f%%\n", static_cast<int>(width), r.Name.c_str(),
                  range.c_str(), static_cast<unsigned long long>(r.Runs),
                  100.0 * static_cast<double>(r.Runs) / static_cast<double>(total));
    out += line;
  }
  return out;
}

VcdWriter::VcdWriter(std::FILE* out, const TPicoBlazeDebugger& d, uint32_t frequencyMHz, const std::string& version)
    : out_(out), frequencyMHz_(frequencyMHz ? frequencyMHz : 1), written_(kMapSize, -1), read_(kPortCount, -1) {
  std::string vars;
  auto add = [&](const std::string& name, int width, int64_t value) {
    const size_t n = signals_.size();
    signals_.push_back({vcdId(n), width, value});
    vars += "$var wire " + std::to_string(width) + " " + signals_.back().id + " " + name + " $end\n";
    return static_cast<int>(n);
  };
  int pcWidth = 1;
  while ((1 << pcWidth) < d.ROMSize()) ++pcWidth;
  pc_ = add("pc", pcWidth, d.PC);
  request_ = add("interrupt", 1, 0);
  acknowledge_ = add("interrupt_ack", 1, 0);
  char name[16];
  for (int p = 0; p < kPortCount; ++p) {
    TMemMapItem item;
    d.GetMapItem(p, item);
    switch (item.Kind) {
      case mkInput:
        std::snprintf(name, sizeof name, "in_%02X", static_cast<unsigned>(p));
        read_[p] = add(name, 8, -1);
        break;
      case mkOutput:
        std::snprintf(name, sizeof name, "out_%02X", static_cast<unsigned>(p));
        written_[p] = add(name, 8, -1);
        break;
      case mkInOut:
        std::snprintf(name, sizeof name, "io_%02X", static_cast<unsigned>(p));
        written_[p] = read_[p] = add(name, 8, -1);
        break;
      case mkInAndOut:
        std::snprintf(name, sizeof name, "in_%02X", static_cast<unsigned>(p));
        read_[p] = add(name, 8, -1);
        std::snprintf(name, sizeof name, "out_%02X", static_cast<unsigned>(p));
        written_[p] = add(name, 8, -1);
        break;
      default: break;
    }
  }
  // Picoblaze 6: the constant ports of OUTK, out_k0 to out_k15.
  for (int k = 0; k < kConstantPortCount; ++k) {
    TMemMapItem item;
    d.GetMapItem(constantPortIndex(k), item);
    if (item.Kind == mkOutput) written_[static_cast<size_t>(constantPortIndex(k))] = add("out_k" + std::to_string(k), 8, -1);
  }
  std::string head = "$version " + version + " $end\n";
  head += "$comment " + std::to_string(frequencyMHz_) + " MHz, two clocks per step $end\n";
  head += "$timescale 1ps $end\n$scope module " + std::string(variantInfo(d.Variant()).memberName) + " $end\n";
  head += vars + "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n";
  for (const Signal& s : signals_)
    head += (s.width == 1 ? (s.value < 0 ? std::string("x") : std::to_string(s.value)) : "b" + binary(s.value, s.width) + " ") +
            s.id + "\n";
  head += "$end\n";
  std::fputs(head.c_str(), out_);
  lastTime_ = 0;
}

uint64_t VcdWriter::timeOf(uint64_t step) const {
  // Picoseconds: 2 clocks of 10^6 / MHz ps each.
  return step * 2'000'000 / frequencyMHz_;
}

void VcdWriter::at(uint64_t step) {
  const uint64_t t = timeOf(step);
  if (t == lastTime_) return;
  std::fprintf(out_, "#%llu\n", static_cast<unsigned long long>(t));
  lastTime_ = t;
}

void VcdWriter::change(uint64_t step, Signal& s, int64_t value) {
  if (s.value == value) return;
  s.value = value;
  at(step);
  if (s.width == 1)
    std::fprintf(out_, "%lld%s\n", static_cast<long long>(value), s.id.c_str());
  else
    std::fprintf(out_, "b%s %s\n", binary(value, s.width).c_str(), s.id.c_str());
}

void VcdWriter::beforeStep(const TPicoBlazeDebugger& d, uint64_t step) {
  change(step, signals_[static_cast<size_t>(acknowledge_)], 0);
  change(step, signals_[static_cast<size_t>(request_)], (d.InterruptEdge() || d.InterruptLevel()) ? 1 : 0);
  change(step, signals_[static_cast<size_t>(pc_)], d.PC);
}

void VcdWriter::access(uint64_t step, int port, int value, TMapKind kind, bool write) {
  (void)kind;
  const int p = write && isConstantPort(port) ? port : port & 0xFF;
  const int index = write ? written_[static_cast<size_t>(p)] : read_[static_cast<size_t>(p)];
  if (index >= 0) change(step, signals_[static_cast<size_t>(index)], value & 0xFF);
}

void VcdWriter::afterStep(const TPicoBlazeDebugger& d, uint64_t step, bool interruptTaken) {
  if (!interruptTaken) return;
  change(step, signals_[static_cast<size_t>(acknowledge_)], 1);
  // The request is taken with the slot: what is left of it shows now.
  change(step, signals_[static_cast<size_t>(request_)], (d.InterruptEdge() || d.InterruptLevel()) ? 1 : 0);
}

void VcdWriter::end(uint64_t steps) {
  at(steps);
  std::fflush(out_);
}

void PassageTimer::beforeStep(const TPicoBlazeDebugger& d, uint64_t step) {
  if (inPassage_ && d.PC == to_) {
    clocks_.push_back(2 * (step - start_));
    inPassage_ = false;
  }
  if (!inPassage_ && d.PC == from_) {
    inPassage_ = true;
    start_ = step;
  }
}

std::string PassageTimer::summary() const {
  std::string out = "time " + fromName_ + ".." + toName_ + ": " + std::to_string(clocks_.size()) +
                    (clocks_.size() == 1 ? " passage" : " passages");
  if (clocks_.empty()) return out + "\n";
  uint64_t least = clocks_.front(), most = clocks_.front(), sum = 0;
  for (uint64_t c : clocks_) {
    least = std::min(least, c);
    most = std::max(most, c);
    sum += c;
  }
  char text[128];
  std::snprintf(text, sizeof text, ", min %llu, max %llu, mean %.1f clocks\n", static_cast<unsigned long long>(least),
                static_cast<unsigned long long>(most), static_cast<double>(sum) / static_cast<double>(clocks_.size()));
  return out + text;
}

}  // namespace tarvik::sim
