#pragma once

#include <set>
#include <string>
#include <vector>
// The simulation commands of the command module and the simulation side of
// the documents: entering and leaving simulation, the handlers installed on
// the simulator (log texts, debug views, the idle pass of a run, data
// routing), the status-bar texts and the editor's debug marks.
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>

#include "devices/OpenPorts.h"
#include "processor/MemMap.h"
#include "simulator/Profile.h"
#include "simulator/Timeline.h"
#include "shell/qt/DocumentServices.h"
#include "shell/qt/StatusLabel.h"

class QAction;
class QBoxLayout;
class QLabel;
class QTreeWidget;
class TCommandsDataModule;
class IWorkbench;
class TEditor;
class TSynEditor;

namespace tarvik {
class BankState;
class TRunHistory;
class TDebugger;
class TDebugSupportPlugin;
class TFrameIOPanels;
class TFrameRAMPanels;
class TFrameStatus;
class TTerminalPanel;
class TTimelinePanel;
class TDataBus;
class TPicoBlazeDebugger;
class TSynPicoBlaze;
struct AssembleOptions;
}

class TSimulation : public QObject, public IDocumentSimulation {
    Q_OBJECT
public:
    // Wires the simulate and variant commands of `workbench`'s command
    // module, places the three debug views (hidden) and registers itself as
    // the documents' simulation side. One per main window; it lives as long
    // as it.
    explicit TSimulation(IWorkbench& workbench);
    ~TSimulation() override;

    // The debug views: three single objects, shown while a program is
    // simulated.
    tarvik::TFrameStatus* FrameStatus;
    tarvik::TFrameRAMPanels* FrameRAMPanels;
    tarvik::TFrameIOPanels* FrameIOPanels;
    // The terminal of a program that declares one (DSTERM).
    tarvik::TTerminalPanel* TerminalPanel;
    // The status bar's "Chip rules" while a simulation runs by them.
    QLabel* ChipPanel;
    // The status bar's stopwatch while simulating: instructions, clocks and
    // time since it was zeroed (a click on it, actZeroStopwatch, a reset);
    // the clocks and time alone where the window is narrow.
    TStatusLabel* StopwatchPanel;
    // Count Runs: the routines that ran, label to label, the most first.
    QTreeWidget* ProfileList;
    QAction* actZeroStopwatch;
    // The status bar's note that the history for stepping back reached its
    // limit and dropped its oldest steps.
    QLabel* HistoryPanel;

    // The history of the simulation for Step Back and Run Back; null while
    // none is kept (the setting "HistoryMB" is 0, or nothing is simulated).
    tarvik::TRunHistory* History() const { return history_.get(); }
    // Timeline: the port values of the run over time, under the pages, while
    // a program is simulated with actTimeline ticked; recorded only then.
    tarvik::TTimelinePanel* TimelinePanel;
    // The timeline's record; null until the timeline is first shown.
    const tarvik::TTimelineRecord* Timeline() const { return timeline_.get(); }

    void AttachDebugger(tarvik::TPicoBlazeDebugger* simulator);
    void DetachDebugger(tarvik::TPicoBlazeDebugger* simulator);

    // IDocumentSimulation: what a document's ISimulationControl does.
    void SetMode(TEditor& document, TDocumentMode mode) override;
    void ShowExecutionState(TEditor& document) override;
    void RepaintLine(TEditor& document, int line) override;
    // Status panels 3 to 7: the five texts of the last ShowExecutionState.
    QString StatusText(int panel) const override;
    int ScratchPadValue(const TEditor& document, int address) const override;

    // The debug marks of a document's editor, made on first use.
    static tarvik::TDebugSupportPlugin* DebugMarks(TEditor& document);

    // The enabled, ticked and hint states of the simulate commands.
    void UpdateActions();

    // The clock of the time text, read when a simulation starts.
    int Frequency() const;

    // The editor indicator that underlines a line with a run warning (22 is
    // the live diagnostics', 20 the debug marks' white text).
    static constexpr int kWarningIndicator = 23;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DebuggerStateChange(tarvik::TDebugger& sender);
    void DebuggerIdle(tarvik::TDebugger& sender);
    void DebuggerRunStart(tarvik::TDebugger& sender);
    void DebuggerRunStop(tarvik::TDebugger& sender);
    int DebuggerRead(int address, tarvik::TMapKind kind);
    void DebuggerWrite(int address, int value, tarvik::TMapKind kind);
    void log(const std::string& line);
    // The squiggle under a line with a run warning (1-based), and none.
    static void markWarning(TSynEditor& editor, int line);
    static void clearWarningMarks(TSynEditor& editor);
    void setTexts(const tarvik::TPicoBlazeDebugger& simulator);
    void zeroStopwatch();
    // Step Back, or Run Back when `toBreakpoint`, then the views of the
    // state reached.
    void goBack(bool toBreakpoint);
    void showHistory();
    void freeHistory();
    void showProfile(const tarvik::TPicoBlazeDebugger& simulator);
    void showStopwatch(const tarvik::TPicoBlazeDebugger& simulator);
    // Records the attached simulator's steps and port accesses for the
    // timeline while `on` (a hook on every step and a bus that notes what
    // it takes), and runs without either otherwise.
    void setRecording(bool on);
    // Run to Here and Measure: to the caret's line, or through a selection
    // from its first line to its last, the stopwatch zeroed where the
    // measured way begins.
    void measure();
    // The timeline's cursor chose a source line: the caret goes there.
    void showTimelineLine(int line);
    // Before a source's outputs are written: asks whether a source that runs
    // EXEC or uses files outside its folder may, unless the answer for this
    // file and content is known, and turns off what it may not.
    void checkTrust(TEditor& document, const tarvik::TSynPicoBlaze& assembler, tarvik::TPicoBlazeDebugger& debugger,
                    tarvik::AssembleOptions& options);
    void refreshMainActions();
    void freeViews();

    IWorkbench& workbench_;
    QPointer<QWidget> row_;  // status panel, pages, I/O panels
    QPointer<QWidget> pages_;
    TCommandsDataModule& commands_;
    tarvik::TPicoBlazeDebugger* attached_ = nullptr;
    std::array<QString, 5> texts_;
    // Instructions and steps of the attached simulator when the stopwatch
    // was zeroed.
    int64_t stopwatchInstructions_ = 0;
    int64_t stopwatchSteps_ = 0;
    // The timeline's record, the attached simulator's own bus while a
    // recording bus stands in front of it, and whether it records.
    std::unique_ptr<tarvik::TTimelineRecord> timeline_;
    std::shared_ptr<tarvik::TDataBus> plainBus_;
    // Kept past the end of a recording: a data access may still hold it.
    std::shared_ptr<tarvik::TDataBus> recordingBus_;
    bool recording_ = false;
    // The code labels of the last assembly.
    std::vector<tarvik::TCodeLabel> labels_;
    int accessDepth_ = 0;       // inside a data access of the simulator
    bool pendingFree_ = false;  // views to free once that access is over
    int runDepth_ = 0;          // inside a command that runs the simulator
    bool simulateShowsAssemble_ = false;
    // The open ports of the simulation being started (Open Ports).
    tarvik::OpenedPorts opened_;
    // The run's history and the banks' part in it, while simulating.
    std::unique_ptr<tarvik::BankState> historyPart_;
    std::unique_ptr<tarvik::TRunHistory> history_;
    // File and digest of the sources allowed once in this session.
    std::set<std::string> allowedOnce_;
};
