#include "ipwizard/engine/Batch.h"

#include <functional>
#include <map>
#include <set>
#include <ostream>

#include "ipwizard/engine/Generator.h"

namespace ipwizard {

bool wantsBatch(const std::vector<std::string>& args) { return !args.empty(); }

std::string batchUsage() {
  return "Usage: ipwizard --batch [--uart BAUD --uart-data XX --uart-status XX]\n"
         "                        [--lcd --lcd-data XX --lcd-control XX]\n"
         "                        [--interrupt XX] [--rom XX] [--jtag-loader] [--output DIR]\n"
         "                        [--clock HZ]\n"
         "       ipwizard          (opens the window)\n"
         "\n"
         "Writes a VHDL project for a Picoblaze 3 system into the folder projekt/\n"
         "of the current folder (or DIR), from the templates in system/ (the current\n"
         "folder's, else the one installed beside the program). XX is a port\n"
         "address of two hexadecimal digits; no address may be used twice.\n"
         "\n"
         "Options:\n"
         "  --batch              generate without the window\n"
         "  --uart BAUD          a UART at BAUD baud\n"
         "  --uart-data XX       its data port\n"
         "  --uart-status XX     its status port\n"
         "  --lcd                a character LCD\n"
         "  --lcd-data XX        its data port\n"
         "  --lcd-control XX     its control port\n"
         "  --interrupt XX       an interrupt controller at port XX\n"
         "  --rom XX             a ROM block at port XX\n"
         "  --jtag-loader        the program ROM from ROM_jtag.vhd, reloaded over JTAG\n"
         "                       with the SVF file Pico.svf that the program asks for\n"
         "  --clock HZ           the system clock in Hz (default 25000000); the UART's\n"
         "                       constants and the LCD's delays follow from it\n"
         "  --output DIR         write the project into DIR (relative to the current\n"
         "                       folder) instead of projekt/\n"
         "  --force              replace a Pico.psm changed since it was generated\n"
         "                       (the old one is kept as Pico.psm.bak)\n"
         "  --help               show this text\n"
         "  --version            show the version\n"
         "\n"
         "BAUD is one of 1200, 2400, 4800, 9600, 19200, 38400, 57600.\n"
         "\n"
         "The project is built beside its folder and takes its place in one step: on\n"
         "any failure the old project stays as it was.\n"
         "\n"
         "Exit status: 0 written, 1 bad input or nothing written.\n";
}

int runBatch(const std::vector<std::string>& args, const std::filesystem::path& current,
             const std::filesystem::path& programDir, std::ostream& out, std::ostream& err) {
  Request request;
  // Options that take a value: where the value goes, and what it ticks.
  const std::map<std::string, std::pair<std::string Request::*, bool Request::*>> valued = {
      {"--uart", {&Request::baud, &Request::uart}},
      {"--uart-data", {&Request::uartData, nullptr}},
      {"--uart-status", {&Request::uartStatus, nullptr}},
      {"--lcd-data", {&Request::lcdData, nullptr}},
      {"--lcd-control", {&Request::lcdControl, nullptr}},
      {"--interrupt", {&Request::interruptPort, &Request::interrupt}},
      {"--rom", {&Request::romPort, &Request::rom}},
      {"--clock", {&Request::clock, nullptr}},
  };
  bool batch = false, force = false, uartFields = false, lcdFields = false;
  std::string output = "projekt";
  std::set<std::string> seen;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      out << batchUsage();
      return 0;
    }
    if (arg == "--version") {
      out << "ipwizard " << TARVIK_VERSION << "\n";
      return 0;
    }
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) == 0 && !seen.insert(arg).second) {
      err << "ipwizard: " << arg << " is given twice\n";
      return 1;
    }
    if (arg == "--batch") {
      batch = true;
    } else if (arg == "--lcd") {
      request.lcd = true;
    } else if (arg == "--jtag-loader") {
      request.jtagLoader = true;
    } else if (arg == "--force") {
      force = true;
    } else if (arg == "--output") {
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0 || args[i + 1].empty()) {
        err << "ipwizard: " << arg << " needs a value\n" << batchUsage();
        return 1;
      }
      output = args[++i];
    } else if (auto it = valued.find(arg); it != valued.end()) {
      // The next option is not a value: "--uart --uart-data 10" lacks the baud rate.
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        err << "ipwizard: " << arg << " needs a value\n" << batchUsage();
        return 1;
      }
      request.*(it->second.first) = args[++i];
      if (it->second.second) request.*(it->second.second) = true;
      uartFields = uartFields || arg == "--uart-data" || arg == "--uart-status";
      lcdFields = lcdFields || arg == "--lcd-data" || arg == "--lcd-control";
    } else {
      err << "ipwizard: unknown option " << arg << "\n" << batchUsage();
      return 1;
    }
  }
  if (!batch) {
    err << "ipwizard: options are used only with --batch (without options the window opens)\n" << batchUsage();
    return 1;
  }
  if (uartFields && !request.uart) {
    err << "ipwizard: --uart-data and --uart-status need --uart BAUD\n";
    return 1;
  }
  if (lcdFields && !request.lcd) {
    err << "ipwizard: --lcd-data and --lcd-control need --lcd\n";
    return 1;
  }
  const fs::path systemDir = findSystemDir(current, programDir);
  if (auto missing = checkRequest(request) ? std::nullopt : missingSystemDir(current, programDir)) {
    err << *missing << "\n";
    return 1;
  }
  const Outcome outcome = generate(systemDir, current / output, request, force);
  (outcome.ok ? out : err) << outcome.message << "\n";
  return outcome.ok ? 0 : 1;
}

}  // namespace ipwizard
