#include "shell/qt/Log.h"

namespace {
std::function<void(const QString&)>& sink()
{
    static std::function<void(const QString&)> s;
    return s;
}
} // namespace

void Log(const QString& text)
{
    if (sink())
        sink()(text);
}

tarvik::LogFn CoreLog()
{
    return [](const std::string& line) { Log(QString::fromStdString(line)); };
}

void SetLogSink(std::function<void(const QString&)> s) { sink() = std::move(s); }
