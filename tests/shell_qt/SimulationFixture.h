// The IDE with one or more sources open, simulated as a user does it: keys
// on the window, clicks on the panels, and timers that act during a run.
#pragma once

#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <functional>

#include "IdeFixture.h"
#include "shell/qt/Simulation.h"
#include "simulator/Debugger.h"
#include "views/qt/FrameStatus.h"
#include "views/qt/IOPanels.h"
#include "views/qt/RAMPanels.h"

namespace tarvik::testing {

class SimulationTest : public IdeTest {
protected:
    TSimulation& simulation() { return *window->Simulation; }
    TPicoBlazeDebugger& simulator() { return *active()->Debugger; }

    // A key pressed in the active editor, then the idle pass.
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        idle();
        QTest::keyClick(&editor(), Qt::Key(k), modifiers);
        idle();
    }
    // Runs (F9) while `during` is called once after `ms` milliseconds inside
    // the run; the run must end by itself or through `during`.
    void runWhile(int ms, const std::function<void()>& during)
    {
        QTimer::singleShot(ms, window.get(), during);
        key(Qt::Key_F9);
    }
    // What the status bar shows in panel n.
    QString panel(int n)
    {
        window->UpdateStatusBarPanels();
        return window->Panels[size_t(n)]->text();
    }
    void caretTo(int line)
    {
        editor().setCursorPosition(line - 1, 0);
        idle();
    }
};

} // namespace tarvik::testing
