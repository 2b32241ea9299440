// The shared log operation: one line for the log pane of the main window.
#pragma once

#include <QString>
#include <functional>

#include "processor/Log.h"

// Appends one line to the log pane; dropped while no main window exists.
void Log(const QString& text);
// The same for the core, which logs std::string lines (UTF-8).
tarvik::LogFn CoreLog();
// Installs where Log writes (the main window); an empty function removes it.
void SetLogSink(std::function<void(const QString&)> sink);
