// Live diagnostics in the IDE: from the debounce timer firing to the marks
// drawn for a 10,000-line source, and a keystroke into that source with the
// diagnostics on and off.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <fstream>

#include "bench/ProgramSource.h"
#include "settings/MemorySettingsStore.h"
#include "settings/SettingsModel.h"
#include "shell/qt/CommandsDataModule.h"
#include "shell/qt/Editor.h"
#include "shell/qt/EditorDiagnostics.h"
#include "shell/qt/MainForm.h"

namespace {

tarvik::MemorySettingsStore& insightStore()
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

// The program, with a faulty line among every 30 comments.
const QString& programFile()
{
    static const QString path = [] {
        static QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath("program.psm");
        std::ofstream out(file.toStdString(), std::ios::binary);
        for (const std::string& line : tarvik::bench::tenThousandLineProgram(30))
            out << line << "\r\n";
        return file;
    }();
    return path;
}

tarvik::SettingsStore& storeWith(bool diagnostics)
{
    tarvik::writeCodeInsight(insightStore(), diagnostics);
    return insightStore();
}

TEditor& activeEditor() { return *std::dynamic_pointer_cast<TEditor>(ActiveDocument); }

// Counts the paints of a widget.
class Paints : public QObject {
public:
    explicit Paints(QWidget* widget) : Widget_(widget) { widget->installEventFilter(this); }
    ~Paints() override
    {
        if (Widget_)
            Widget_->removeEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }

private:
    QPointer<QWidget> Widget_;
};

// A window with the program open and indexed once.
struct Session {
    explicit Session(bool diagnostics) : window(storeWith(diagnostics), {programFile()})
    {
        window.resize(1000, 700);
        window.show();
        QApplication::processEvents();
        window.UpdateActions();
        document = &activeEditor();
        editor = document->Form->SynEditor;
        diagnosticsOf = TEditorDiagnostics::of(editor);
        // A comment line in the middle: typing there adds no error.
        for (int line = editor->lines() / 2; line < editor->lines(); ++line)
            if (editor->text(line).startsWith(QLatin1String("; comment"))) {
                document->SetCaretPos(QPoint(3, line + 1));
                break;
            }
        if (diagnosticsOf && diagnostics)
            diagnosticsOf->ensureUpToDate();
        QApplication::processEvents();
    }
    ~Session() { editor->setModified(false); }
    TWorkbookMainForm window;
    TEditor* document = nullptr;
    TSynEditor* editor = nullptr;
    TEditorDiagnostics* diagnosticsOf = nullptr;
};

void BM_LiveDiagnosticsOf10000Lines(benchmark::State& state)
{
    Session session(true);
    if (!session.diagnosticsOf) {
        state.SkipWithError("no diagnostics on the editor");
        return;
    }
    TEditorDiagnostics& d = *session.diagnosticsOf;
    Paints paints(session.editor->viewport());
    int keys = 0;
    for (auto _ : state) {
        // A keystroke outdates the index (not timed), then the timer fires.
        QTest::keyClick(session.editor, char('a' + keys++ % 26));
        d.debounceTimer().stop();
        QApplication::processEvents();
        const int before = paints.count;
        QElapsedTimer timer;
        timer.start();
        d.reindexNow();
        // The slices run as the event loop gives them their turn.
        while (!d.upToDate())
            QApplication::processEvents();
        // Drawn now, not at the next caret blink.
        session.editor->viewport()->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (paints.count == before) {
            state.SkipWithError("the marks were not drawn");
            break;
        }
    }
    state.counters["problems"] = d.problemCount();
    state.counters["lines"] = session.editor->lines();
}
BENCHMARK(BM_LiveDiagnosticsOf10000Lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// Arg 1: diagnostics on; 0: off. The keystroke, the idle pass and the
// repaint, as the IDE's own keystroke benchmark measures them.
void BM_KeystrokeIn10000Lines(benchmark::State& state)
{
    Session session(state.range(0) != 0);
    double worst = 0;
    int keys = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(session.editor, char('a' + keys++ % 26));
        session.window.UpdateActions();
        session.editor->viewport()->repaint();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
    }
    state.counters["worst_ms"] = worst * 1e3;
}
BENCHMARK(BM_KeystrokeIn10000Lines)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

} // namespace
