// Styling a 1 MB source and typing into it: the lexer must colour only what
// changed and what is visible, so a keystroke stays well under 16 ms.
#include <QApplication>
#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "assembler/Keywords.h"
#include "assembler/qt/EditorAccessibility.h"
#include "assembler/qt/PicoBlazeLexer.h"

namespace {

using tarvik::PicoBlazeLexer;
using tarvik::TPicoBlazeScanner;

// About 1 MB of typical source: labels, instructions, operands, comments.
QByteArray megabyteSource() {
  QByteArray text;
  for (int i = 0; text.size() < 1024 * 1024; ++i) {
    text += "loop" + QByteArray::number(i) + ":  LOAD   s0, $1F      ; fetch the next value\n";
    text += "        ADD    s0, count    ; add the step\n";
    text += "        OUTPUT s0, (s1)\n";
    text += "count   EQU    \"text\" \n";
  }
  return text;
}

struct Editor {
  TPicoBlazeScanner scanner;
  QsciScintilla editor;
  PicoBlazeLexer lexer{scanner};
  explicit Editor(bool highlighted = true) {
    if (highlighted) editor.setLexer(&lexer);
    editor.resize(900, 700);
  }
  // Shown and exposed, so repaint() paints as on a screen.
  void show() {
    editor.show();
    (void)QTest::qWaitForWindowExposed(&editor);
  }
};

void BM_OpenMegabyteSource(benchmark::State& state) {
  const QByteArray text = megabyteSource();
  for (auto _ : state) {
    Editor e;
    e.show();
    e.editor.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, text.constData());
    e.editor.viewport()->repaint();  // styles and paints the first screen
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_OpenMegabyteSource)->Unit(benchmark::kMillisecond);

void BM_StyleWholeMegabyte(benchmark::State& state) {
  const QByteArray text = megabyteSource();
  Editor e;
  e.editor.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, text.constData());
  for (auto _ : state) {
    e.editor.SendScintilla(QsciScintillaBase::SCI_CLEARDOCUMENTSTYLE);
    e.editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_StyleWholeMegabyte)->Unit(benchmark::kMillisecond);

// One keystroke and the repaint it causes, at the top of the source
// (range(0) = 0), in its middle (1) or on its last line (2), highlighted (range(1) = 1) or plain
// (0: what QScintilla itself costs); a typed character and a backspace
// alternate so the text stays the same size. Reports the slowest one too.
void BM_Keystroke(benchmark::State& state) {
  const QByteArray text = megabyteSource();
  Editor e(state.range(1) != 0);
  e.show();
  e.editor.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, text.constData());
  const int lines = e.editor.lines();
  const int line = state.range(0) == 0 ? 0 : state.range(0) == 1 ? lines / 2 : lines - 2;
  e.editor.setCursorPosition(line, 8);
  e.editor.setFirstVisibleLine(std::max(0, line - 10));
  e.editor.setFocus();
  e.editor.viewport()->repaint();
  double slowest = 0;
  bool type = true;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    QTest::keyClick(&e.editor, type ? Qt::Key_X : Qt::Key_Backspace);
    e.editor.viewport()->repaint();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    slowest = std::max(slowest, took.count());
    type = !type;
  }
  state.counters["slowest_ms"] = slowest * 1000;
}
BENCHMARK(BM_Keystroke)
    ->ArgNames({"at", "highlighted"})
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // As the IDE does before its first editor; TARVIK_BENCH_QSCI_ACCESSIBLE=1
  // measures QScintilla's own accessible interface instead.
  if (qEnvironmentVariableIsEmpty("TARVIK_BENCH_QSCI_ACCESSIBLE")) tarvik::installEditorAccessibility();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
