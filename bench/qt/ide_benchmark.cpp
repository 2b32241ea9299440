// The IDE's responsiveness: start-up to a painted window with an example,
// opening a 1 MB source, and the time of each keystroke typed into it
// (styling, the idle update pass and the repaint included).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <string>

#include "assembler/qt/EditorAccessibility.h"
#include "settings/MemorySettingsStore.h"
#include "settings/SettingsModel.h"
#include "shell/qt/CommandsDataModule.h"
#include "shell/qt/Editor.h"
#include "shell/qt/MainForm.h"
#include "base/qt/Prompter.h"

namespace {

// Every prompt is answered No / cancelled: a benchmark never waits for a user.
class SilentPrompter : public WidgetPrompter {
public:
    Answer question(QWidget*, const QString&, const QString&, unsigned, Icon) override { return Answer::No; }
    void message(QWidget*, const QString&, const QString&, Icon) override {}
    int exec(QDialog&) override { return 0; }
};

tarvik::MemorySettingsStore& store()
{
    static tarvik::MemorySettingsStore s;
    static const bool filled = [] {
        s.writeValue(tarvik::kWindowKey, "LastVersion", kProductVersion.toStdString());
        s.writeValue(tarvik::kOptionsKey, "Tarvik", int32_t{3});
        return true;
    }();
    (void)filled;
    return s;
}

// Runs the event loop until `widget` has been painted once more.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) : Widget_(widget) { widget->installEventFilter(this); }
    ~PaintWatch() override
    {
        if (Widget_)
            Widget_->removeEventFilter(this);
    }
    void wait()
    {
        Painted_ = false;
        for (int i = 0; i < 1000 && !Painted_; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            Painted_ = true;
        return false;
    }

private:
    QPointer<QWidget> Widget_;
    bool Painted_ = false;
};

// About 1 MB of assembly: labels, instructions, comments.
const QString& largeSource()
{
    static const QString path = [] {
        static QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath("large.psm");
        std::ofstream out(file.toStdString(), std::ios::binary);
        size_t size = 0;
        for (int i = 0; size < 1024 * 1024; ++i) {
            const std::string line = "loop" + std::to_string(i) + ":  LOAD s0, $" + std::to_string(i % 100) +
                                     "    ; line " + std::to_string(i) + " of the large source\r\n";
            out << line;
            size += line.size();
        }
        return file;
    }();
    return path;
}

TEditor& activeEditor() { return *std::dynamic_pointer_cast<TEditor>(ActiveDocument); }

void BM_StartUpWithExample(benchmark::State& state)
{
    const QString example = QStringLiteral(TARVIK_SOURCE_DIR "/examples/pbt3_counter.psm");
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto window = std::make_unique<TWorkbookMainForm>(store(), QStringList{example});
        PaintWatch painted(activeEditor().Form->SynEditor->viewport());
        window->show();
        painted.wait();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        window.reset();
    }
}
BENCHMARK(BM_StartUpWithExample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Open1MBSource(benchmark::State& state)
{
    const QString file = largeSource();
    double activeLines = 0;
    TWorkbookMainForm window(store());
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        window.OpenDocument(file);
        PaintWatch painted(activeEditor().Form->SynEditor->viewport());
        painted.wait();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        activeLines = activeEditor().Form->SynEditor->lines();
        window.Commands()->actFileClose->trigger();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["lines"] = activeLines;
}
BENCHMARK(BM_Open1MBSource)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_KeystrokeIn1MBSource(benchmark::State& state)
{
    TWorkbookMainForm window(store(), {largeSource()});
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    TEditor& document = activeEditor();
    TSynEditor* editor = document.Form->SynEditor;
    // The caret at the given per cent of the lines: QScintilla's own cost
    // of a keystroke grows with the distance from the start of the text.
    document.SetCaretPos(QPoint(10, std::max(1, int(editor->lines() * state.range(0) / 100))));
    QApplication::processEvents();
    double worst = 0;
    int keys = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(editor, char('a' + keys % 26));
        window.UpdateActions();
        editor->viewport()->repaint();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
        ++keys;
    }
    state.counters["worst_ms"] = worst * 1e3;
    // Discard the typing without a question.
    editor->setModified(false);
}
BENCHMARK(BM_KeystrokeIn1MBSource)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300)
    ->ArgName("caret_percent")
    ->Arg(0)
    ->Arg(50)
    ->Arg(100);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the IDE does (TARVIK_BENCH_QSCI_ACCESSIBLE keeps QScintilla's own).
    if (qEnvironmentVariableIsEmpty("TARVIK_BENCH_QSCI_ACCESSIBLE"))
        tarvik::installEditorAccessibility();
    SilentPrompter prompter;
    Prompter::install(&prompter);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Prompter::install(nullptr);
    return 0;
}
