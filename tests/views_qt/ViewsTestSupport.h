// Helpers of the panel tests: a program assembled into a simulator (its map
// is what the panels are built from) and one idle pass of the event loop.
#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "assembler/Assembly.h"
#include "assembler/SynPicoBlaze.h"
#include "settings/MemorySettingsStore.h"
#include "simulator/Debugger.h"

namespace tarvik::testing {

// What the program does when it waits for input: the pending events are
// handled, then the update passes run as before the loop would block.
inline void idle()
{
    QCoreApplication::processEvents();
    emit QAbstractEventDispatcher::instance()->aboutToBlock();
}

struct Assembled {
    TSynPicoBlaze assembler;  // owns the block RAMs the map refers to
    std::unique_ptr<TPicoBlazeDebugger> sim;
    std::vector<std::string> listing;
    std::vector<std::string> log;
    bool ok = false;
};

inline std::unique_ptr<Assembled> assemble(const std::string& source, TPicoBlazeVariant variant)
{
    auto a = std::make_unique<Assembled>();
    a->sim = CreateDebugger(variant);
    std::vector<std::string> lines;
    std::istringstream in(source);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    MemorySettingsStore settings;
    AssembleOptions options;
    options.writeOutputs = false;
    options.runExec = false;
    a->ok = Assemble(a->assembler, lines, a->listing, *a->sim, [&](const std::string& l) { a->log.push_back(l); },
                     settings, options);
    return a;
}

} // namespace tarvik::testing
