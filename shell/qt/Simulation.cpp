#include "shell/qt/Simulation.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QColor>
#include <QLabel>
#include <QTabWidget>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "assembler/Assembly.h"
#include "assembler/Evaluator.h"
#include "assembler/Defines.h"
#include "assembler/SynPicoBlaze.h"
#include "processor/Variant.h"
#include "settings/SettingsModel.h"
#include "shell/ExecutionState.h"
#include "shell/SourceTrust.h"
#include "base/qt/Prompter.h"
#include "settings/SettingsStore.h"
#include "shell/qt/CommandsDataModule.h"
#include "shell/qt/Editor.h"
#include "shell/qt/Glyphs.h"
#include "shell/qt/StatusLabel.h"
#include "shell/qt/Workbench.h"
#include "simulator/Debugger.h"
#include "simulator/History.h"
#include "devices/BankState.h"
#include "devices/DataRouting.h"
#include "views/qt/DebugSupport.h"
#include "views/qt/FrameStatus.h"
#include "views/qt/IOPanels.h"
#include "views/qt/RAMPanels.h"
#include "views/qt/TerminalPanel.h"
#include "views/qt/TimelinePanel.h"

using namespace tarvik;

namespace {

TPicoBlazeDebugger* activeSimulator() { return ActiveSimulation ? ActiveSimulation->GetDebugger() : nullptr; }

int caretLine() { return ActiveDocument ? ActiveDocument->GetCaretPos().y() : -1; }

// The bus of a simulation with open ports: a read of an open input is
// noted for its panel. Once a port's value is published the run loop reads
// it without asking, so this costs the first read of a port only.
class OpenPortsBus final : public BankBus {
public:
    OpenPortsBus(PortBank& ports, MemoryBank& memory, TFrameIOPanels& panels)
        : BankBus(ports, memory), panels_(panels)
    {
    }
    bool TryRead(int address, TMapKind kind, int& value) noexcept override
    {
        if (kind == mkInAndOut || kind == mkInput)
            panels_.noteRead(address);
        return tryRead(address, kind, value);
    }

private:
    TFrameIOPanels& panels_;
};

// The bus of a run the timeline records: every access goes to the
// simulation's own bus and what that takes is noted, with the step that the
// step hook announced. It publishes no cell, so no access passes it by.
class RecordingBus final : public TDataBus {
public:
    RecordingBus(std::shared_ptr<TDataBus> inner, TTimelineRecord& record) : inner_(std::move(inner)), record_(record) {}
    bool TryRead(int address, TMapKind kind, int& value) noexcept override
    {
        if (!inner_->TryRead(address, kind, value))
            return false;
        note(address, value, kind, false);
        return true;
    }
    bool TryWrite(int address, int value, TMapKind kind) noexcept override
    {
        if (!inner_->TryWrite(address, value, kind))
            return false;
        note(address, value, kind, true);
        return true;
    }

private:
    void note(int address, int value, TMapKind kind, bool write) noexcept
    {
        try {
            record_.Access(address, value, kind, write);
        } catch (...) {
            // Out of memory for the record: the run goes on without it.
        }
    }
    std::shared_ptr<TDataBus> inner_;
    TTimelineRecord& record_;
};

} // namespace

TSimulation::TSimulation(IWorkbench& workbench)
    : QObject(&workbench.Window()), workbench_(workbench), commands_(workbench.CommandModule())
{
    // The source area: the status panel left of the pages, the I/O panels
    // right of them, the memory panels in the dock below.
    const TSourceArea area = workbench.SourceArea();
    auto* row = new QWidget(area.Panel);
    row->setObjectName(QStringLiteral("PanelSourceRow"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    int at = area.Layout->indexOf(area.Pages);
    area.Layout->removeWidget(area.Pages);
    area.Layout->insertWidget(at < 0 ? 1 : at, row, 1);
    FrameStatus = new TFrameStatus(row);
    FrameIOPanels = new TFrameIOPanels(row);
    TerminalPanel = new TTerminalPanel(row);
    FrameIOPanels->setTerminalPanel(TerminalPanel);
    rowLayout->addWidget(FrameStatus);
    rowLayout->addWidget(area.Pages, 1);
    rowLayout->addWidget(TerminalPanel);
    rowLayout->addWidget(FrameIOPanels);
    // The print preview takes the pages' place: the row goes with them.
    area.Pages->installEventFilter(this);
    row_ = row;
    pages_ = area.Pages;
    FrameRAMPanels = new TFrameRAMPanels(area.Dock);
    area.Dock->layout()->addWidget(FrameRAMPanels);
    ProfileList = new QTreeWidget(area.Dock);
    ProfileList->setObjectName(QStringLiteral("ProfileList"));
    ProfileList->setHeaderLabels({tr("Profile"), tr("Range"), tr("Instructions"), tr("Share")});
    ProfileList->setRootIsDecorated(false);
    // A few rows under the pages, as the memory panels take that place too.
    ProfileList->setMaximumHeight(ProfileList->fontMetrics().height() * 9);
    ProfileList->header()->setStretchLastSection(false);
    ProfileList->setToolTip(tr("The routines that ran, label to label, the most instructions first (Count Runs)"));
    area.Dock->layout()->addWidget(ProfileList);
    ProfileList->hide();
    TimelinePanel = new TTimelinePanel(area.Dock);
    TimelinePanel->setToolTip(tr("The port values over simulated time; a click shows the instruction of that moment"));
    area.Dock->layout()->addWidget(TimelinePanel);
    TimelinePanel->hide();
    connect(TimelinePanel, &TTimelinePanel::lineChosen, this, [this](int line) { showTimelineLine(line); });
    TimelinePanel->setLineText([](int line) {
        auto* document = dynamic_cast<TEditor*>(ActiveDocument.get());
        if (!document || !document->Form)
            return QString();
        return document->Form->SynEditor->text(line - 1);
    });
    connect(commands_.actTimeline, &QAction::toggled, this, [this](bool on) {
        if (!attached_)
            return;
        setRecording(on);
        TimelinePanel->setVisible(on);
    });
    FrameStatus->hide();
    FrameIOPanels->hide();
    TerminalPanel->hide();
    FrameRAMPanels->hide();
    ChipPanel = new QLabel(tr("Chip rules"), &workbench.Window());
    ChipPanel->setObjectName(QStringLiteral("PanelChipRules"));
    ChipPanel->setToolTip(tr("The simulation runs as the chip does where a program misuses the processor"));
    workbench.AddStatusPanel(ChipPanel, 20);
    ChipPanel->hide();
    StopwatchPanel = new TStatusLabel(&workbench.Window());
    StopwatchPanel->setObjectName(QStringLiteral("PanelStopwatch"));
    StopwatchPanel->setToolTip(
        tr("Instructions, clocks and time since the stopwatch was zeroed; a click or Ctrl+F7 zeroes it"));
    StopwatchPanel->installEventFilter(this);
    workbench.AddStatusPanel(StopwatchPanel);
    StopwatchPanel->hide();
    HistoryPanel = new QLabel(&workbench.Window());
    HistoryPanel->setObjectName(QStringLiteral("PanelHistory"));
    workbench.AddStatusPanel(HistoryPanel);
    HistoryPanel->hide();
    actZeroStopwatch = new QAction(tr("Zero Stopwatch"), &workbench.Window());
    actZeroStopwatch->setObjectName(QStringLiteral("actZeroStopwatch"));
    actZeroStopwatch->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F7));
    actZeroStopwatch->setShortcutContext(Qt::WindowShortcut);
    workbench.Window().addAction(actZeroStopwatch);
    connect(actZeroStopwatch, &QAction::triggered, this, [this] { zeroStopwatch(); });
    // Counting starts or ends with the next step of the simulation.
    connect(commands_.actCountRuns, &QAction::toggled, this, [this](bool on) {
        if (!attached_)
            return;
        attached_->Coverage = on ? std::make_shared<TCoverage>() : nullptr;
        showProfile(*attached_);
        if (auto* document = dynamic_cast<TEditor*>(ActiveDocument.get()))
            RepaintLine(*document, -1);
    });
    FrameIOPanels->setLog([this](const std::string& line) { log(line); });
    TerminalPanel->setLog([this](const std::string& line) { log(line); });
    // The terminal's options as the user left them, kept when they change.
    const TerminalOptions terminal = readTerminalOptions(commands_.Store());
    TerminalPanel->LocalEcho->setChecked(terminal.LocalEcho);
    TerminalPanel->EnterSends->setCurrentIndex(terminal.EnterSends);
    TerminalPanel->Pace->setValue(terminal.Pace);
    const auto keepTerminal = [this] {
        const TerminalOptions options{TerminalPanel->LocalEcho->isChecked(), TerminalPanel->EnterSends->currentIndex(),
                                      TerminalPanel->Pace->value()};
        logStoreFailure(commands_.Log, [&] { writeTerminalOptions(commands_.Store(), options); });
    };
    connect(TerminalPanel->LocalEcho, &QCheckBox::toggled, this, keepTerminal);
    connect(TerminalPanel->EnterSends, &QComboBox::currentIndexChanged, this, keepTerminal);
    connect(TerminalPanel->Pace, &QSpinBox::valueChanged, this, keepTerminal);
    FrameIOPanels->setDisplayChanged([this](int address, const SegmentDisplay& display) {
        writePortDisplay(commands_.Store(), address, segmentDisplayText(display));
    });
    FrameIOPanels->setStopRun([this] {
        if (attached_)
            attached_->Pause();
    });

    TCommandsDataModule& c = commands_;
    connect(c.actSimulate, &QAction::triggered, this, [] {
        if (!ActiveSimulation)
            return;
        std::shared_ptr<ISimulationControl> keep = ActiveSimulation;
        keep->SetMode(keep->GetMode() == dmEdit ? dmSimulate : dmEdit);
    });
    auto command = [this](QAction* action, void (*run)(TPicoBlazeDebugger&, int), bool needsDocument) {
        connect(action, &QAction::triggered, this, [this, run, needsDocument] {
            if (!ActiveSimulation || !activeSimulator() || (needsDocument && !ActiveDocument))
                return;
            // A run hands control to the user interface, which may close
            // the document meanwhile: it stays alive until the run is over.
            std::shared_ptr<ISimulationControl> keep = ActiveSimulation;
            TPicoBlazeDebugger& simulator = *keep->GetDebugger();
            ++runDepth_;
            run(simulator, caretLine());
            --runDepth_;
        });
    };
    command(c.actReset, [](TPicoBlazeDebugger& s, int) { s.ResetProgram(); }, false);
    command(c.actRun, [](TPicoBlazeDebugger& s, int) { s.Run(); }, true);
    command(c.actStepOne, [](TPicoBlazeDebugger& s, int) { s.StepOne(); }, true);
    command(c.actStepOver, [](TPicoBlazeDebugger& s, int) { s.StepOver(); }, true);
    command(c.actGotoCursor, [](TPicoBlazeDebugger& s, int line) { s.RunToLine(line); }, true);
    connect(c.actStepBack, &QAction::triggered, this, [this] { goBack(false); });
    connect(c.actRunBack, &QAction::triggered, this, [this] { goBack(true); });
    connect(c.actMeasure, &QAction::triggered, this, [this] {
        if (!ActiveSimulation || !activeSimulator() || !ActiveDocument)
            return;
        std::shared_ptr<ISimulationControl> keep = ActiveSimulation;
        ++runDepth_;
        measure();
        --runDepth_;
    });
    command(c.actPause, [](TPicoBlazeDebugger& s, int) { s.Pause(); }, true);
    command(c.actSetBreakpoint, [](TPicoBlazeDebugger& s, int line) { s.ToggleBreakpoint(line); }, true);
    command(c.actClearBreakpoints, [](TPicoBlazeDebugger& s, int) { s.ClearBreakpoints(); }, false);

    c.UpdateHooks.push_back([self = QPointer<TSimulation>(this)] {
        if (self)
            self->UpdateActions();
    });
    if (DocumentFactory)
        DocumentFactory->SetSimulation(this);
}

TSimulation::~TSimulation()
{
    if (attached_) {
        TPicoBlazeDebugger* simulator = attached_;
        DetachDebugger(simulator);
        simulator->Pause();  // a run still on the stack ends at its next test
    }
    if (DocumentFactory && DocumentFactory->Simulation() == this)
        DocumentFactory->SetSimulation(nullptr);
}

bool TSimulation::eventFilter(QObject* watched, QEvent* event)
{
    // Not through the window: this also runs while the window is destroyed.
    if (watched == StopwatchPanel && event->type() == QEvent::MouseButtonPress) {
        zeroStopwatch();
        return true;
    }
    if (watched == pages_ && row_) {
        if (event->type() == QEvent::HideToParent)
            row_->hide();
        else if (event->type() == QEvent::ShowToParent)
            row_->show();
    }
    return QObject::eventFilter(watched, event);
}

void TSimulation::markWarning(TSynEditor& editor, int line)
{
    editor.indicatorDefine(QsciScintilla::SquiggleIndicator, kWarningIndicator);
    editor.setIndicatorForegroundColor(QColor(0xD0, 0x88, 0x00), kWarningIndicator);
    const long from = editor.SendScintilla(QsciScintillaBase::SCI_GETLINEINDENTPOSITION, line - 1);
    const long to = editor.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line - 1);
    editor.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, kWarningIndicator);
    editor.SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, from, std::max(to - from, 1L));
}

void TSimulation::clearWarningMarks(TSynEditor& editor)
{
    editor.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, kWarningIndicator);
    editor.SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0,
                         editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
}

void TSimulation::log(const std::string& line)
{
    if (commands_.Log)
        commands_.Log(line);
}

void TSimulation::refreshMainActions() { workbench_.UpdateActions(); }

// --- the simulator's handlers --------------------------------------------------

void TSimulation::AttachDebugger(TPicoBlazeDebugger* simulator)
{
    if (!simulator)
        return;
    if (attached_ && attached_ != simulator)
        DetachDebugger(attached_);
    simulator->OnBreakpointChange = [](TDebugger&, int line) {
        if (ActiveSimulation)
            ActiveSimulation->RepaintLine(line);
    };
    simulator->OnChange = [](TDebugger&) {
        if (ActiveSimulation)
            ActiveSimulation->ShowExecutionState();
    };
    simulator->OnStateChange = [this](TDebugger& s) { DebuggerStateChange(s); };
    simulator->OnRunStart = [this](TDebugger& s) { DebuggerRunStart(s); };
    simulator->OnRunStop = [this](TDebugger& s) { DebuggerRunStop(s); };
    simulator->OnIdle = [this](TDebugger& s) { DebuggerIdle(s); };
    simulator->OnRead = [this](int address, TMapKind kind) { return DebuggerRead(address, kind); };
    simulator->OnWrite = [this](int address, int value, TMapKind kind) { DebuggerWrite(address, value, kind); };
    // A port the source does not declare: the message names the port and the program counter.
    simulator->Log = [this](const std::string& line) { log(line); };
    // Accesses that report nothing go straight to the banks; the rest (a bad
    // input line, a bad format) come through the two events above.
    if (opened_.any())
        simulator->DataBus = std::make_shared<OpenPortsBus>(FrameIOPanels->ports(), FrameRAMPanels->memory(),
                                                            *FrameIOPanels);
    else
        simulator->DataBus = std::make_shared<BankBus>(FrameIOPanels->ports(), FrameRAMPanels->memory());
    attached_ = simulator;
    plainBus_ = simulator->DataBus;
    recording_ = false;
    setRecording(commands_.actTimeline->isChecked());
}

void TSimulation::DetachDebugger(TPicoBlazeDebugger* simulator)
{
    if (!simulator)
        return;
    if (simulator == attached_)
        freeHistory();
    simulator->OnBreakpointChange = nullptr;
    simulator->OnChange = nullptr;
    simulator->OnStateChange = nullptr;
    simulator->OnRunStart = nullptr;
    simulator->OnRunStop = nullptr;
    simulator->OnIdle = nullptr;
    simulator->OnRead = nullptr;
    simulator->OnWrite = nullptr;
    simulator->OnStep = nullptr;
    simulator->Log = nullptr;
    simulator->OnWarning = nullptr;
    simulator->DataBus = nullptr;
    if (attached_ == simulator) {
        attached_ = nullptr;
        plainBus_ = nullptr;
        recording_ = false;
        TimelinePanel->setRecord(nullptr, nullptr, 0);
    }
}

void TSimulation::setRecording(bool on)
{
    if (!attached_ || on == recording_)
        return;
    TPicoBlazeDebugger& simulator = *attached_;
    recording_ = on;
    if (!on) {
        simulator.OnStep = nullptr;
        simulator.DataBus = plainBus_;
        return;
    }
    if (!timeline_)
        timeline_ = std::make_unique<TTimelineRecord>();
    timeline_->Reset(simulator);
    simulator.OnStep = [this](TDebugger& s) { timeline_->BeforeStep(static_cast<TPicoBlazeDebugger&>(s)); };
    if (plainBus_) {
        recordingBus_ = std::make_shared<RecordingBus>(plainBus_, *timeline_);
        simulator.DataBus = recordingBus_;
    }
    TimelinePanel->setRecord(timeline_.get(), &simulator, commands_.Frequency);
}

void TSimulation::freeViews()
{
    pendingFree_ = false;
    FrameIOPanels->FreePanels();
    FrameRAMPanels->FreePanels();
}

void TSimulation::DebuggerStateChange(TDebugger& sender)
{
    auto& simulator = static_cast<TPicoBlazeDebugger&>(sender);
    switch (sender.RequestedState) {
    case dsInactive:
        freeHistory();
        ChipPanel->hide();
        StopwatchPanel->hide();
        ProfileList->hide();
        TimelinePanel->hide();
        FrameStatus->hide();
        FrameIOPanels->hide();
        TerminalPanel->hide();
        FrameRAMPanels->hide();
        // A port that is showing a message must outlive it.
        if (accessDepth_ > 0)
            pendingFree_ = true;
        else
            freeViews();
        break;
    case dsStarting: {
        FrameStatus->SetDebugger(&simulator);
        FrameStatus->show();
        for (int i = 0; i < RegisterCount(simulator.Variant()); ++i)
            FrameStatus->SetRegisterName(i, QString::fromStdString(SynPicoBlaze().GetRegisterAlias(i)));
        pendingFree_ = false;
        FrameIOPanels->setVisible(FrameIOPanels->BuildPanels(simulator, opened_));
        TerminalPanel->setVisible(FrameIOPanels->hasTerminal());
        // The displays of the output ports, as the user left them.
        for (int a = 0; a < kPortCount; ++a) {
            SegmentDisplay display;
            if (const std::string line = readPortDisplay(commands_.Store(), a); !line.empty())
                parseSegmentDisplay(line, display);
            if (!(display == FrameIOPanels->display(a)))
                FrameIOPanels->setDisplay(a, display);
        }
        FrameRAMPanels->setVisible(FrameRAMPanels->BuildPanels(simulator));
        commands_.Frequency = readFrequencyMHz(commands_.Store());
        // The rules are chosen per run, from the setting as it is now.
        const bool chip = readChipRules(commands_.Store());
        simulator.SetChipBehaviour(chip);
        if (chip && !simulator.ChipBehaviour())
            log("The chip's rules are not known for " + std::string(variantInfo(simulator.Variant()).caption) +
                ": the default rules run");
        ChipPanel->setVisible(simulator.ChipBehaviour());
        StopwatchPanel->show();
        simulator.Coverage = commands_.actCountRuns->isChecked() ? std::make_shared<TCoverage>() : nullptr;
        TimelinePanel->setVisible(commands_.actTimeline->isChecked());
        freeHistory();
        if (const int megabytes = readHistoryMB(commands_.Store()); megabytes > 0) {
            historyPart_ = std::make_unique<BankState>(FrameIOPanels->ports(), FrameRAMPanels->memory());
            history_ = std::make_unique<TRunHistory>(simulator);
            history_->AddPart(historyPart_.get());
            history_->AddPart(FrameIOPanels->displayState());
            history_->SetMemoryLimit(size_t(megabytes) << 20);
        }
        break;
    }
    case dsReset:
        log("Program is Reset");
        stopwatchInstructions_ = 0;
        stopwatchSteps_ = 0;
        showStopwatch(simulator);
        // The counts start again with the run.
        if (simulator.Coverage)
            simulator.Coverage->Reset();
        // The timeline starts again too, at time 0.
        if (recording_ && timeline_) {
            timeline_->Reset(simulator);
            TimelinePanel->setRecord(timeline_.get(), &simulator, commands_.Frequency);
        }
        FrameIOPanels->ResetPorts();
        // The history starts again with the reloaded input files.
        if (history_)
            history_->Restart();
        break;
    case dsRunning: log("Program is Started"); break;
    case dsPaused: log("Program is Paused"); break;
    case dsHalted: log(StepStatusText(simulator.Status)); break;
    }
}

void TSimulation::DebuggerIdle(TDebugger& sender)
{
    QPointer<TSimulation> self(this);
    QCoreApplication::processEvents();
    if (!self)
        return;
    if (!sender.IsRunning())
        refreshMainActions();
    FrameStatus->TimerTick();
    // The panels and the status texts follow the run at this pace, not at
    // every access.
    FrameStatus->UpdateActions();
    FrameIOPanels->refresh();
    TerminalPanel->refresh();
    FrameRAMPanels->refresh();
    if (recording_)
        TimelinePanel->refresh();
    if (sender.IsRunning()) {
        FrameStatus->ShowRegisters();
        setTexts(static_cast<TPicoBlazeDebugger&>(sender));
        workbench_.UpdateStatusBarPanels();
    }
}

void TSimulation::DebuggerRunStart(TDebugger&)
{
    if (ActiveSimulation)
        FrameStatus->StoreRegisters();
    refreshMainActions();
}

void TSimulation::DebuggerRunStop(TDebugger&)
{
    if (ActiveSimulation)
        FrameStatus->ShowRegisters();
    FrameStatus->UpdateActions();
    FrameIOPanels->refresh();
    TerminalPanel->refresh();
    FrameRAMPanels->refresh();
    if (recording_)
        TimelinePanel->refresh();
    refreshMainActions();
}

int TSimulation::DebuggerRead(int address, TMapKind kind)
{
    if (!attached_)
        return 0;
    ++accessDepth_;
    if (opened_.any() && (kind == mkInAndOut || kind == mkInput))
        FrameIOPanels->noteRead(address);
    int value = routeRead(FrameIOPanels->ports(), FrameRAMPanels->memory(), *attached_, address, kind);
    if (recording_ && timeline_)
        timeline_->Access(address, value, kind, false);
    if (--accessDepth_ == 0 && pendingFree_)
        freeViews();
    return value;
}

void TSimulation::DebuggerWrite(int address, int value, TMapKind kind)
{
    ++accessDepth_;
    if (recording_ && timeline_)
        timeline_->Access(address, value, kind, true);
    routeWrite(FrameIOPanels->ports(), FrameRAMPanels->memory(), address, value, kind);
    if (--accessDepth_ == 0 && pendingFree_)
        freeViews();
}

// --- the documents' simulation side ----------------------------------------------

TDebugSupportPlugin* TSimulation::DebugMarks(TEditor& document)
{
    if (!document.Form)
        return nullptr;
    TSynEditor* editor = document.Form->SynEditor;
    if (auto* marks = editor->findChild<TDebugSupportPlugin*>(QString(), Qt::FindDirectChildrenOnly))
        return marks;
    auto* marks = new TDebugSupportPlugin(editor);
    // The marks show the simulator of the active document only.
    QPointer<TEditorForm> form = document.Form;
    marks->setSimulator([form]() -> TDebugger* {
        if (!form || !form->Editor || ActiveSimulation.get() != static_cast<ISimulationControl*>(form->Editor.get()))
            return nullptr;
        return form->Editor->GetDebugger();
    });
    return marks;
}

void TSimulation::SetMode(TEditor& document, TDocumentMode mode)
{
    TPicoBlazeDebugger* simulator = document.Debugger.get();
    TEditorForm* form = document.Form;
    if (mode == dmEdit) {
        if (simulator) {
            simulator->ClearProgram();
            DetachDebugger(simulator);
        }
        if (form) {
            if (TDebugSupportPlugin* marks = DebugMarks(document))
                marks->showLineNumbers();
            form->Listing.clear();
            form->HasListing = false;
            form->SynEditor->setReadOnly(false);
            form->ApplyMargins();
        }
        document.Mode = dmEdit;
        return;
    }
    // Entering again while a port is showing a message would rebuild the
    // panels under it.
    if (mode != dmSimulate || !form || !simulator || accessDepth_ > 0)
        return;
    form->Listing.clear();
    form->HasListing = true;
    SynPicoBlaze().SetSearchFolders(document.SourceFolder().toStdString());
    AssembleOptions options;
    if (!document.GetFileName().isEmpty() && !document.GetFileName().contains(QLatin1Char('*')))
        options.sourceFile = document.GetFileName().toStdString();
    std::string badDefine;
    if (!parseDefineList(readDefines(commands_.Store()), options.defines, badDefine))
        log("Defines: '" + badDefine + "' is no NAME=VALUE and is left out");
    // The labels, for the profile.
    labels_.clear();
    options.onSymbols = [this](const SymbolTable& symbols) {
        for (const SymbolTable::Entry& e : symbols.entries())
            if (UnpackKind(e.Word) == skLabel)
                labels_.push_back({e.Name, int(e.Word & 0x3FFFF)});
    };
    options.beforeOutputs = [this, &document](const TSynPicoBlaze& assembler, TPicoBlazeDebugger& debugger,
                                              AssembleOptions& decided) { checkTrust(document, assembler, debugger, decided); };
    // The lines of macro and REPT expansions, shown under their use with
    // their addresses and words, as the listing file has them.
    std::vector<ExpandedLine> expanded;
    options.expandedLines = &expanded;
    const bool ok = Assemble(SynPicoBlaze(), document.Lines(), form->Listing, *simulator, commands_.Log,
                             commands_.Store(), options);
    TDebugSupportPlugin* marks = DebugMarks(document);
    std::vector<std::pair<int, std::string>> expansions;
    expansions.reserve(expanded.size());
    for (const ExpandedLine& e : expanded)
        expansions.emplace_back(int(e.under), QString::fromStdString(e.listing).leftJustified(12).toStdString() + "+" +
                                                  e.text);
    if (ok) {
        // Open Ports: what the source leaves undeclared reads 0 and takes
        // every write; the panels appear as the ports are used.
        opened_ = commands_.actOpenPorts->isChecked()
                      ? openPorts(simulator->Map, simulator->Variant() == TPicoBlazeVariant::pbt6)
                      : OpenedPorts{};
        AttachDebugger(simulator);
        // A run warning: a log line with the line number, and a squiggle
        // under the line until the next simulation of the document.
        clearWarningMarks(*form->SynEditor);
        QPointer<TSynEditor> editor = form->SynEditor;
        simulator->OnWarning = [this, simulator, editor](int address, TRunWarning warning) {
            const int line = simulator->LineOfAddress(address);
            log("Warning: line " + std::to_string(line) + ": " + RunWarningText(warning));
            if (editor && line > 0)
                markWarning(*editor, line);
        };
        document.Mode = dmSimulate;
        simulator->Start();
        form->SynEditor->setReadOnly(true);
        marks->showListing(&form->Listing);
        marks->showExpansions(expansions);
        return;
    }
    simulator->ClearProgram();
    DetachDebugger(simulator);
    form->SynEditor->setReadOnly(false);
    marks->showListing(&form->Listing);
    marks->showExpansions(expansions);
    document.Mode = dmListing;
    for (size_t i = 0; i < form->Listing.size(); ++i)
        if (!form->Listing[i].empty() && form->Listing[i][0] == '?') {
            document.SetCaretPos(QPoint(1, int(i) + 1));
            break;
        }
}

void TSimulation::checkTrust(TEditor& document, const TSynPicoBlaze& assembler, TPicoBlazeDebugger& debugger,
                             AssembleOptions& options)
{
    const std::string folder = document.SourceFolder().toStdString();
    const SourceActions actions = sourceActions(assembler, debugger, folder);
    if (actions.empty())
        return;
    const std::string file = document.GetFileName().toStdString();
    const std::string digest = sourceDigest(document.Lines());
    const std::string once = file + "\n" + digest;
    std::optional<TrustAnswer> answer = storedTrust(commands_.Store(), file, digest);
    if (!answer && allowedOnce_.count(once))
        answer = TrustAnswer::runOnce;
    if (!answer) {
        const QString text = QStringLiteral("%1 asks for more than its own folder.\n\n").arg(document.GetFileTitle()) +
                             QString::fromStdString(describeActions(actions)) +
                             QStringLiteral("\nYes: run it this once.\n"
                                            "Yes to All: always for this file, until it changes.\n"
                                            "No: do not run EXEC and write nothing outside its folder.");
        switch (Prompter::current().question(document.Form, kApplicationTitle, text,
                                             Prompter::YesButton | Prompter::YesToAllButton | Prompter::NoButton,
                                             Prompter::Icon::Warning)) {
        case Prompter::Answer::Yes:
            answer = TrustAnswer::runOnce;
            allowedOnce_.insert(once);
            break;
        case Prompter::Answer::YesToAll:
            answer = TrustAnswer::always;
            break;
        default:
            answer = TrustAnswer::noExec;
            break;
        }
        try {
            storeTrust(commands_.Store(), file, digest, *answer);
        } catch (const ESettings& e) {
            log(std::string("Failure: ") + e.what());
        }
    }
    if (*answer != TrustAnswer::noExec)
        return;
    options.runExec = false;
    if (!actions.exec.empty())
        log("Not executed: '" + actions.exec + "'");
    if (actions.writesOutside) {
        options.writeOutputs = false;
        dropOutsideLogs(debugger, folder);
        log("Not written: the files of this source, as it writes outside its folder");
    }
}

void TSimulation::RepaintLine(TEditor& document, int line)
{
    if (TDebugSupportPlugin* marks = DebugMarks(document))
        marks->RepaintLine(line);
}

void TSimulation::ShowExecutionState(TEditor& document)
{
    TPicoBlazeDebugger* simulator = document.Debugger.get();
    if (!simulator || !document.Form)
        return;
    TSynEditor* editor = document.Form->SynEditor;
    RepaintLine(document, document.ExecutionLine);
    document.ExecutionLine = simulator->CurrentLine();
    if (document.ExecutionLine > 0 && document.ExecutionLine != document.GetCaretPos().y())
        editor->setCursorPosition(document.ExecutionLine - 1, 0);
    RepaintLine(document, document.ExecutionLine);
    // Lines executed since the last look get their marks too.
    RepaintLine(document, -1);
    if (!simulator->IsRunning()) {
        int line, index;
        editor->getCursorPosition(&line, &index);
        const int onScreen = int(editor->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
        editor->setFirstVisibleLine(std::max(0, line - onScreen / 2));
    }
    setTexts(*simulator);
}

void TSimulation::freeHistory()
{
    history_.reset();
    historyPart_.reset();
    if (HistoryPanel)
        HistoryPanel->hide();
}

void TSimulation::goBack(bool toBreakpoint)
{
    if (!history_ || !attached_ || !ActiveSimulation || activeSimulator() != attached_)
        return;
    std::shared_ptr<ISimulationControl> keep = ActiveSimulation;
    TPicoBlazeDebugger& simulator = *attached_;
    const bool halted = simulator.State == dsHalted;
    FrameStatus->StoreRegisters();
    // The replay is no part of the run the timeline records.
    const std::shared_ptr<TDataBus> recordingBus = recording_ ? std::exchange(simulator.DataBus, plainBus_) : nullptr;
    ++runDepth_;
    if (toBreakpoint) {
        // A search through the whole of a long run would hold the window
        // for long: it ends after about two seconds of replay.
        constexpr int64_t kSearchLimit = int64_t{1} << 31;
        if (!history_->RunBack(kSearchLimit) && history_->SearchCutShort())
            log("Run Back: no breakpoint in the last " + std::to_string(kSearchLimit) +
                " steps; stopped at step " + std::to_string(history_->Position()));
    } else
        history_->StepBack();
    --runDepth_;
    if (recordingBus && attached_ == &simulator) {
        simulator.DataBus = recordingBus;
        timeline_->BackTo(simulator);
    }
    if (halted && simulator.State == dsPaused)
        log("Program is Paused");
    // The views as after a step.
    if (simulator.OnChange)
        simulator.OnChange(simulator);
    DebuggerRunStop(simulator);
}

void TSimulation::showHistory()
{
    const bool dropped = history_ && history_->Dropped();
    if (dropped) {
        const size_t bytes = history_->MemoryLimit();
        const QString limit = bytes >= (size_t(1) << 20)
                                  ? QString::number(double(bytes) / double(1 << 20), 'f', 0) + QStringLiteral(" MB")
                                  : QString::number(double(bytes) / 1024.0, 'f', 0) + QStringLiteral(" KB");
        HistoryPanel->setText(tr("History: %1, older steps dropped").arg(limit));
        HistoryPanel->setToolTip(tr("Step Back reaches back to step %1: the history keeps at most %2 "
                                    "(the setting HistoryMB)")
                                     .arg(history_->Oldest())
                                     .arg(limit));
    }
    HistoryPanel->setVisible(dropped);
}

void TSimulation::zeroStopwatch()
{
    if (!attached_)
        return;
    stopwatchInstructions_ = attached_->InstructionCount;
    stopwatchSteps_ = attached_->InstructionCount + attached_->InterruptSteps;
    showStopwatch(*attached_);
}

void TSimulation::showStopwatch(const TPicoBlazeDebugger& simulator)
{
    // Counts below the zero point were started again by a reset.
    const int64_t steps = simulator.InstructionCount + simulator.InterruptSteps;
    if (simulator.InstructionCount < stopwatchInstructions_ || steps < stopwatchSteps_) {
        stopwatchInstructions_ = 0;
        stopwatchSteps_ = 0;
    }
    StopwatchPanel->setText(QString::fromStdString(stopwatchText(simulator.InstructionCount - stopwatchInstructions_,
                                                                 steps - stopwatchSteps_, commands_.Frequency)));
    StopwatchPanel->setCompactText(
        QString::fromStdString(stopwatchCompactText(steps - stopwatchSteps_, commands_.Frequency)));
}

namespace {

// The lines Run to Here and Measure goes through in `editor` (1-based): with
// lines selected, the first and the last of them with an instruction (from
// is -1 where they are one line); otherwise the caret's line, from -1.
bool measureLines(TSynEditor& editor, const TPicoBlazeDebugger& simulator, int& from, int& to)
{
    from = -1;
    int line = 0, index = 0;
    editor.getCursorPosition(&line, &index);
    to = line + 1;
    if (editor.hasSelectedText()) {
        int l0 = 0, i0 = 0, l1 = 0, i1 = 0;
        editor.getSelection(&l0, &i0, &l1, &i1);
        // A selection that ends at the start of a line leaves that line out.
        if (i1 == 0 && l1 > l0)
            --l1;
        int first = -1, last = -1;
        for (int l = l0 + 1; l <= l1 + 1; ++l)
            if (simulator.LineHasCode(l)) {
                if (first < 0)
                    first = l;
                last = l;
            }
        if (first < 0)
            return false;
        if (last > first)
            from = first;
        to = last;
    }
    return simulator.LineHasCode(to);
}

} // namespace

void TSimulation::measure()
{
    auto* document = dynamic_cast<TEditor*>(ActiveDocument.get());
    TPicoBlazeDebugger* simulator = activeSimulator();
    if (!document || !document->Form || !simulator || simulator != attached_ || !simulator->IsPaused())
        return;
    int from = -1, to = -1;
    if (!measureLines(*document->Form->SynEditor, *simulator, from, to))
        return;
    QPointer<TSimulation> self(this);
    auto reached = [simulator](int line) {
        return simulator->IsPaused() && simulator->PC == simulator->AddressOfLine(line);
    };
    auto stoppedBefore = [this, simulator](int line) {
        log("Measure: the run stopped at line " + std::to_string(simulator->CurrentLine()) + " before line " +
            std::to_string(line));
    };
    // To the first line, unless the program stands there.
    if (from > 0 && simulator->PC != simulator->AddressOfLine(from)) {
        simulator->RunToLine(from);
        if (!self || attached_ != simulator)
            return;
        if (!reached(from))
            return stoppedBefore(from);
    }
    const int start = from > 0 ? from : simulator->CurrentLine();
    zeroStopwatch();
    simulator->RunToLine(to);
    if (!self || attached_ != simulator)
        return;
    showStopwatch(*simulator);
    if (!reached(to))
        return stoppedBefore(to);
    std::string text = StopwatchPanel->text().toStdString();
    text.erase(0, std::string_view(" Stopwatch: ").size());
    log("Measured line " + std::to_string(start) + " to line " + std::to_string(to) + ": " + text);
    workbench_.UpdateStatusBarPanels();
}

void TSimulation::showTimelineLine(int line)
{
    auto* document = dynamic_cast<TEditor*>(ActiveDocument.get());
    if (!document || !document->Form || document->Debugger.get() != attached_)
        return;
    // The caret only: the focus stays on the timeline for its keys.
    TSynEditor* editor = document->Form->SynEditor;
    editor->setCursorPosition(line - 1, 0);
    editor->ensureLineVisible(line - 1);
}

void TSimulation::showProfile(const TPicoBlazeDebugger& simulator)
{
    ProfileList->setVisible(simulator.Coverage != nullptr);
    if (!simulator.Coverage)
        return;
    uint64_t total = 0;
    const std::vector<TRoutineRuns> routines = RoutineProfile(labels_, simulator, *simulator.Coverage, total);
    const int digits = variantInfo(simulator.Variant()).addressDigits;
    auto hex = [digits](int a) { return QStringLiteral("$%1").arg(a, digits, 16, QLatin1Char('0')).toUpper(); };
    ProfileList->clear();
    for (const TRoutineRuns& r : routines) {
        auto* item = new QTreeWidgetItem(ProfileList);
        item->setText(0, QString::fromStdString(r.Name));
        item->setText(1, hex(r.First) + u'-' + hex(r.Last));
        item->setText(2, QString::number(r.Runs));
        item->setText(3, QString::number(100.0 * double(r.Runs) / double(total), 'f', 1) + u'%');
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void TSimulation::setTexts(const TPicoBlazeDebugger& simulator)
{
    showStopwatch(simulator);
    showHistory();
    showProfile(simulator);
    ExecutionTexts t = executionTexts(simulator, commands_.Frequency);
    texts_ = {QString::fromStdString(t.instructions), QString::fromStdString(t.time), QString::fromStdString(t.pc),
              QString::fromStdString(t.sp), QString::fromStdString(t.stack)};
}

QString TSimulation::StatusText(int panel) const
{
    return panel >= 3 && panel <= 7 ? texts_[size_t(panel - 3)] : QString();
}

int TSimulation::ScratchPadValue(const TEditor& document, int address) const
{
    if (!attached_ || document.Debugger.get() != attached_ || address < 0 || !FrameRAMPanels->memory().scratchPad())
        return -1;
    const int cell = address & (attached_->ScratchPadCells() - 1);
    return FrameRAMPanels->memory().ReadValue(cell, mkScratch) & 0xFF;
}

int TSimulation::Frequency() const { return commands_.Frequency; }

// --- enabling ------------------------------------------------------------------------

void TSimulation::UpdateActions()
{
    TCommandsDataModule& c = commands_;
    TPicoBlazeDebugger* simulator = activeSimulator();
    const bool noPreview = ActiveFileActions && !ActiveFileActions->InPreview();
    const TDocumentMode mode = ActiveSimulation ? ActiveSimulation->GetMode() : dmEdit;
    const bool simulating = ActiveSimulation && mode == dmSimulate;
    const bool ready = simulating && simulator && ActiveDocument && noPreview;
    const int caret = caretLine();

    c.actSimulate->setEnabled(ActiveSimulation && noPreview);
    c.actSimulate->setChecked(ActiveSimulation && (mode == dmSimulate || mode == dmListing));
    if (ActiveSimulation) {
        const bool editing = mode == dmEdit;
        if (editing != simulateShowsAssemble_) {
            simulateShowsAssemble_ = editing;
            const QString hint = editing ? QStringLiteral("Assemble & Simulate") : QStringLiteral("Back to Edit mode");
            c.actSimulate->setToolTip(hint);
            c.actSimulate->setStatusTip(hint);
            c.actSimulate->setIcon(GlyphIcon(editing ? QStringLiteral("simulate") : QStringLiteral("edit")));
        }
    }
    const bool paused = ready && simulator->IsActive() && simulator->IsPaused();
    c.actReset->setEnabled(simulating && noPreview);
    c.actRun->setEnabled(paused);
    c.actStepOne->setEnabled(paused);
    c.actStepOver->setEnabled(paused);
    // Back also from a failed step, to see how the program got there.
    const bool stopped =
        ready && history_ && simulator == attached_ && (simulator->IsPaused() || simulator->State == dsHalted);
    c.actStepBack->setEnabled(stopped && history_->CanStepBack());
    c.actRunBack->setEnabled(stopped && history_->CanStepBack());
    c.actGotoCursor->setEnabled(ready && simulator->CanRunToLine(caret));
    int measureFrom = -1, measureTo = -1;
    auto* document = dynamic_cast<TEditor*>(ActiveDocument.get());
    c.actMeasure->setEnabled(paused && document && document->Form &&
                             measureLines(*document->Form->SynEditor, *simulator, measureFrom, measureTo));
    c.actPause->setEnabled(ready && simulator->IsActive() && simulator->IsRunning());
    c.actSetBreakpoint->setEnabled(paused && simulator->LineHasCode(caret));
    c.actClearBreakpoints->setEnabled(ActiveSimulation && simulator && simulator->HasBreakpoints() && noPreview);
    // No other simulator while one runs: a run on the stack must keep its own.
    if (runDepth_ > 0)
        for (QAction* a : {c.actPicoblazeI, c.actPicoblazeII, c.actPicoblaze3, c.actPicoblazeC, c.actPicoblaze6})
            a->setEnabled(false);
}
