// Writing the final state of a run as text lines or as JSON.
#include "Report.h"

#include <cstdio>

namespace tarvik::sim {
namespace {

std::string hex(int value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "$%0*X", digits, static_cast<unsigned>(value));
  return buffer;
}

}  // namespace

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04X", u);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

namespace {

// Occupied entries, oldest first; none when SP is 0 or -1.
int occupiedStack(const TPicoBlazeDebugger& d) {
  if (d.SP <= 0) return 0;
  return d.SP < static_cast<int>(d.Stack.size()) ? d.SP : static_cast<int>(d.Stack.size());
}

bool hasScratchPad(const TPicoBlazeDebugger& d) {
  return d.Variant() == TPicoBlazeVariant::pbt3 || d.Variant() == TPicoBlazeVariant::pbt6;
}

int scratchValue(const MemoryBank& memory, int cell) {
  return memory.scratchPad() ? memory.scratchPad()->values[cell] : 0;
}

}  // namespace

std::string stopText(const RunResult& result) {
  switch (result.stop) {
    case StopReason::steps: return "steps";
    case StopReason::breakpoint: return "break";
    case StopReason::failed: {
      // One form for every failure: the text without the blank some carry.
      const size_t start = result.failText.find_first_not_of(' ');
      return start == std::string::npos ? std::string() : result.failText.substr(start);
    }
    case StopReason::stopped: return "stopped";
    case StopReason::expected: return "expected";
  }
  return {};
}

std::string finalStateText(const TPicoBlazeDebugger& d, const MemoryBank& memory, const RunResult& result,
                           bool outputCounts) {
  const VariantInfo& info = variantInfo(d.Variant());
  std::string stop = stopText(result);
  std::string out = "stop: " + stop + "\n";
  if (result.resetAfterFault) out += "reset: 1\n";
  out += "steps: " + std::to_string(result.steps) + "\n";
  out += "pc: " + hex(d.PC, info.addressDigits) + "\n";
  out += "sp: " + std::to_string(d.SP) + "\n";
  out += "stack:";
  for (int i = 0; i < occupiedStack(d); ++i) out += " " + hex(d.Stack[i], info.addressDigits);
  out += "\n";
  out += std::string("zero: ") + (d.Zero() ? "1" : "0") + "\n";
  out += std::string("carry: ") + (d.Carry() ? "1" : "0") + "\n";
  out += std::string("interrupt_enable: ") + (d.InterruptEnable() ? "1" : "0") + "\n";
  out += "registers:";
  for (int i = 0; i < RegisterCount(d.Variant()); ++i) out += registerLabel(d.Variant(), i) + hex(d.GetRegister(i), 2);
  out += "\n";
  if (d.Variant() == TPicoBlazeVariant::pbt6) out += std::string("bank: ") + (d.Bank ? "B" : "A") + "\n";
  out += "instructions: " + std::to_string(d.InstructionCount) + "\n";
  out += "outputs: " + std::to_string(result.outputCount) + "\n";
  if (outputCounts) {
    for (int port = 0; port < kMapSize; ++port)
      if (result.outputCounts[port] != 0)
        out += "outputs " + portName(port) + ": " + std::to_string(result.outputCounts[port]) + "\n";
  }
  if (hasScratchPad(d)) {
    for (int row = 0; row < d.ScratchPadCells(); row += 16) {
      out += "scratchpad " + hex(row, 2) + ":";
      for (int i = row; i < row + 16; ++i) {
        char cell[16];
        std::snprintf(cell, sizeof cell, " %02X", static_cast<unsigned>(scratchValue(memory, i)));
        out += cell;
      }
      out += "\n";
    }
  }
  return out;
}

JsonParts finalStateJsonParts(const TPicoBlazeDebugger& d, const MemoryBank& memory, const RunResult& result,
                              bool outputCounts) {
  auto boolean = [](bool b) { return b ? "true" : "false"; };
  JsonParts parts;
  std::string& out = parts.head;
  out = "{\"stop\":" + jsonString(stopText(result));
  if (result.resetAfterFault) out += ",\"reset\":true";
  out += ",\"steps\":" + std::to_string(result.steps);
  out += ",\"pc\":" + std::to_string(d.PC);
  out += ",\"sp\":" + std::to_string(d.SP);
  out += ",\"stack\":[";
  for (int i = 0; i < occupiedStack(d); ++i) out += (i ? "," : "") + std::to_string(d.Stack[i]);
  out += "],\"zero\":";
  out += boolean(d.Zero());
  out += ",\"carry\":";
  out += boolean(d.Carry());
  out += ",\"interrupt_enable\":";
  out += boolean(d.InterruptEnable());
  out += ",\"registers\":[";
  // By number: on Picoblaze 6 bank A, then bank B.
  for (int i = 0; i < RegisterCount(d.Variant()); ++i) out += (i ? "," : "") + std::to_string(d.GetRegister(i));
  out += "]";
  if (d.Variant() == TPicoBlazeVariant::pbt6) out += std::string(",\"bank\":\"") + (d.Bank ? "B" : "A") + "\"";
  out += ",\"instructions\":" + std::to_string(d.InstructionCount);
  if (outputCounts) {
    out += ",\"output_counts\":[";
    bool first = true;
    for (int port = 0; port < kMapSize; ++port) {
      if (result.outputCounts[port] == 0) continue;
      out += (first ? "{\"port\":" : ",{\"port\":") + jsonPort(port) +
             ",\"writes\":" + std::to_string(result.outputCounts[port]) + "}";
      first = false;
    }
  } else {
    out += ",\"outputs\":[";
  }
  // The items of "outputs" go between head and tail.
  std::string& tail = parts.tail;
  tail = "]";
  if (hasScratchPad(d)) {
    tail += ",\"scratchpad\":[";
    for (int i = 0; i < d.ScratchPadCells(); ++i) tail += (i ? "," : "") + std::to_string(scratchValue(memory, i));
    tail += "]";
  }
  tail += "}\n";
  return parts;
}

void appendOutputJson(std::string& out, const PortWrite& w, bool first) {
  out += first ? "{\"port\":" : ",{\"port\":";
  out += jsonPort(w.port);
  out += ",\"value\":";
  out += std::to_string(w.value);
  out += '}';
}

bool writeFinalStateJson(std::FILE* file, const TPicoBlazeDebugger& d, const MemoryBank& memory,
                         const RunResult& result, bool outputCounts, std::string& error) {
  const JsonParts parts = finalStateJsonParts(d, memory, result, outputCounts);
  std::string out = parts.head;
  bool first = true;
  auto flush = [&] {
    std::fwrite(out.data(), 1, out.size(), file);
    out.clear();
  };
  if (!outputCounts) {
    // The items as they are read back, in pieces of a bounded size.
    const bool read = result.outputs.forEach(
        [&](const PortWrite& w) {
          appendOutputJson(out, w, first);
          first = false;
          if (out.size() >= (1u << 16)) flush();
        },
        error);
    if (!read) return false;
  }
  out += parts.tail;
  flush();
  return true;
}

}  // namespace tarvik::sim
