#include "shell/qt/MainForm.h"

#include <iterator>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "assembler/Disassembler.h"
#include "base/TextFile.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsStore.h"
#include "shell/qt/AboutBox.h"
#include "shell/qt/CommandsDataModule.h"
#include "shell/qt/Editor.h"
#include "shell/qt/EditorInsight.h"
#include "shell/qt/Glyphs.h"
#include "shell/qt/Log.h"
#include "shell/qt/LogView.h"
#include "shell/qt/Print.h"
#include "shell/qt/Recovery.h"
#include "shell/qt/WindowHabits.h"
#include "shell/qt/Simulation.h"
#include "shell/qt/StatusLabel.h"
#include "base/TextInput.h"
#include "base/qt/Prompter.h"

using namespace tarvik;

namespace {

QString expand(const QString& name)
{
    if (name.isEmpty())
        return {};
    return QString::fromStdString(expandFileName(name.toStdString()));
}

QAction* windowAction(QObject* owner, const QString& name, const QString& caption, const QKeySequence& shortcut,
                      const QString& hint, const QString& glyph = {})
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    if (!glyph.isEmpty())
        action->setIcon(GlyphIcon(glyph));
    return action;
}

// The status-bar panels side by side, left to right: the window's own at
// their widths, then the panels the parts add at the width of their texts.
// Where the window is too narrow for all of them, the panels give way in
// turn: first the room around their texts (the stack's first), then whole
// panels that may be left out (the highest rank first), so that the panels
// kept show their texts whole. The stack takes the room left over, which
// keeps the added panels at the right end.
class TStatusStrip : public QWidget {
public:
    explicit TStatusStrip(QWidget* parent) : QWidget(parent) {}
    // `width` 0: as wide as its text. `giveRank`: the order in which the
    // room around the text is given up, the lowest first. `leaveOutRank`
    // above 0: the panel may be left out, the highest rank first.
    void add(QWidget* panel, int width, int giveRank, int leaveOutRank, bool takesRest = false)
    {
        panel->setParent(this);
        panel->installEventFilter(this);
        // The strip keeps the panel's least width: a panel left out is made
        // as narrow as nothing.
        Panels_.push_back({panel, width, giveRank, leaveOutRank, takesRest, panel->minimumWidth()});
        panel->setMinimumWidth(0);
        arrange();
    }
    QSize sizeHint() const override
    {
        int width = 0, height = 0;
        for (const auto& p : Panels_) {
            if (p.widget->isHidden())
                continue;
            width += natural(p) + kGap;
            height = std::max(height, p.widget->sizeHint().height());
        }
        return {width, height};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(); }
    bool event(QEvent* event) override
    {
        // A panel's new text asks for another width.
        if (event->type() == QEvent::LayoutRequest) {
            arrange();
            updateGeometry();
        }
        return QWidget::event(event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            arrange();
            updateGeometry();
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    static constexpr int kGap = 2;
    struct Panel {
        QWidget* widget;
        int width;
        int giveRank;
        int leaveOutRank;
        bool takesRest;
        int minimum;
    };
    static bool empty(const Panel& p)
    {
        auto* label = qobject_cast<QLabel*>(p.widget);
        return label && label->text().isEmpty();
    }
    // The width of its shortest readable text; an empty panel needs none.
    static int needed(const Panel& p)
    {
        return empty(p) ? 0 : std::max(p.widget->minimumSizeHint().width(), p.minimum);
    }
    // The width of its whole text.
    static int whole(const Panel& p) { return empty(p) ? 0 : std::max(p.widget->sizeHint().width(), p.minimum); }
    // Its own width, or its whole text's where that is wider.
    static int natural(const Panel& p) { return std::max(p.width, whole(p)); }

    void arrange()
    {
        const size_t n = Panels_.size();
        std::vector<int> widths(n, 0);
        std::vector<bool> shown(n, false);
        int total = 0;
        for (size_t i = 0; i < n; ++i) {
            shown[i] = !Panels_[i].widget->isHidden();
            if (shown[i]) {
                widths[i] = natural(Panels_[i]);
                total += widths[i] + kGap;
            }
        }
        const int room = width();
        auto give = [&](size_t i, int least) {
            if (total <= room || !shown[i])
                return;
            const int given = std::clamp(widths[i] - least, 0, total - room);
            widths[i] -= given;
            total -= given;
        };
        // The room around the texts first, in the panels' order of giving.
        std::vector<size_t> order(n);
        for (size_t i = 0; i < n; ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [this](size_t a, size_t b) { return Panels_[a].giveRank < Panels_[b].giveRank; });
        for (size_t i : order)
            give(i, whole(Panels_[i]));
        // An empty panel given up entirely takes no gap either.
        for (size_t i = 0; i < n; ++i)
            if (shown[i] && widths[i] == 0) {
                shown[i] = false;
                total -= kGap;
            }
        // Then the panels that may be left out, the highest rank first.
        std::stable_sort(order.begin(), order.end(),
                         [this](size_t a, size_t b) { return Panels_[a].leaveOutRank > Panels_[b].leaveOutRank; });
        for (size_t i : order) {
            if (total <= room)
                break;
            if (shown[i] && Panels_[i].leaveOutRank > 0) {
                total -= widths[i] + kGap;
                widths[i] = 0;
                shown[i] = false;
            }
        }
        // Then the shorter forms of the texts, from the right.
        for (size_t i = n; i-- > 0;)
            give(i, needed(Panels_[i]));
        // The room left over.
        if (total < room)
            for (size_t i = 0; i < n; ++i)
                if (shown[i] && Panels_[i].takesRest) {
                    widths[i] += room - total;
                    break;
                }
        int x = 0;
        for (size_t i = 0; i < n; ++i) {
            if (!shown[i]) {
                Panels_[i].widget->setGeometry(x, 0, 0, height());
                continue;
            }
            Panels_[i].widget->setGeometry(x, 0, widths[i], height());
            x += widths[i] + kGap;
        }
    }

    std::vector<Panel> Panels_;
};

// The tool bar in two parts, the simulation commands in the second: side by
// side where the window is wide enough for both, the second under the first
// where it is not (captions make the buttons wide), so that no button goes
// behind a tool bar's extension. The height follows from the width the
// layout gives (height for width), so the rows are right in the same layout
// pass as the width, with no strip left over from the other arrangement.
class TToolBarRow : public QWidget {
public:
    explicit TToolBarRow(QWidget* parent) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void setBars(QToolBar* first, QToolBar* second)
    {
        First_ = first;
        Second_ = second;
        arrange();
    }
    // The width both parts take side by side, the separator between them
    // included even while it is hidden (so that the answer does not depend on
    // the arrangement it decides).
    int rowWidth() const
    {
        int width = First_->sizeHint().width() + Second_->sizeHint().width();
        if (QAction* separator = leadingSeparator(); separator && !separator->isVisible())
            if (const QWidget* line = Second_->widgetForAction(separator))
                width += line->sizeHint().width() + Second_->layout()->spacing();
        return width;
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int a = First_->maximumHeight(), b = Second_->maximumHeight();
        return rowWidth() > width ? a + b : std::max(a, b);
    }
    QSize sizeHint() const override
    {
        const int width = rowWidth();
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return {0, heightForWidth(rowWidth())}; }
    // Again after the buttons changed their size.
    void arrange()
    {
        Stacked_ = rowWidth() > width();
        // The separator between the parts, only where they stand side by side.
        if (QAction* separator = leadingSeparator())
            separator->setVisible(!Stacked_);
        const int a = First_->maximumHeight(), b = Second_->maximumHeight();
        if (Stacked_) {
            First_->setGeometry(0, 0, width(), a);
            Second_->setGeometry(0, a, width(), b);
        } else {
            const int w = First_->sizeHint().width();
            First_->setGeometry(0, 0, w, a);
            Second_->setGeometry(w, 0, width() - w, b);
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(); }
    bool event(QEvent* e) override
    {
        // A tool bar's buttons changed their size (captions, a command shown
        // or hidden): the rows are counted again.
        if (e->type() == QEvent::LayoutRequest) {
            updateGeometry();
            arrange();
        }
        return QWidget::event(e);
    }

private:
    QAction* leadingSeparator() const
    {
        QAction* first = Second_->actions().value(0);
        return first && first->isSeparator() ? first : nullptr;
    }
    QToolBar* First_ = nullptr;
    QToolBar* Second_ = nullptr;
    bool Stacked_ = true;
};

const char* const kModeTexts[] = {"Mode: Picoblaze-I", "Mode: Picoblaze-II", "Mode: Picoblaze-3",
                                  "Mode: Picoblaze-CR", "Mode: Picoblaze-6"};
static_assert(std::size(kModeTexts) == kVariantCount);

} // namespace

// --- TMainForm -----------------------------------------------------------------

TMainForm::TMainForm(SettingsStore& store, QWidget* parent) : QMainWindow(parent), Store_(store)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowIcon(ApplicationIcon());
    SetLogSink([this](const QString& text) { Log(text); });

    // Layout: PanelSource (tool bar, pages, dock panel) above the splitter,
    // the log below it, the status bar at the bottom.
    auto* client = new QWidget(this);
    auto* clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(4, 4, 4, 0);
    clientLayout->setSpacing(0);
    Splitter = new QSplitter(Qt::Vertical, client);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setHandleWidth(4);
    Splitter->setChildrenCollapsible(false);
    Splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: #008080; }"));
    PanelSource = new QWidget(Splitter);
    PanelSource->setObjectName(QStringLiteral("PanelSource"));
    PanelSourceLayout = new QVBoxLayout(PanelSource);
    PanelSourceLayout->setContentsMargins(0, 0, 0, 0);
    PanelSourceLayout->setSpacing(0);
    auto* toolBars = new TToolBarRow(PanelSource);
    toolBars->setObjectName(QStringLiteral("ToolBarRow"));
    ToolBarRow = toolBars;
    ToolBar = new QToolBar(toolBars);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBarSimulate = new QToolBar(toolBars);
    ToolBarSimulate->setObjectName(QStringLiteral("ToolBarSimulate"));
    for (QToolBar* bar : {ToolBar, ToolBarSimulate}) {
        bar->setIconSize(QSize(24, 24));
        bar->setMovable(false);
        bar->setFixedHeight(38);
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    toolBars->setBars(ToolBar, ToolBarSimulate);
    PanelSourceLayout->addWidget(toolBars);
    SynEditLog = new TLogView(Splitter);
    Splitter->addWidget(PanelSource);
    Splitter->addWidget(SynEditLog);
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 0);
    Splitter->setSizes({400, LogHeight_});
    clientLayout->addWidget(Splitter);
    setCentralWidget(client);
    connect(Splitter, &QSplitter::splitterMoved, this, [this] {
        const QList<int> sizes = Splitter->sizes();
        if (sizes.size() == 2 && SynEditLog->isVisible()) {
            if (centralWidget()->height() - sizes[1] > 300)
                LogHeight_ = sizes[1];
            else
                Splitter->setSizes({sizes[0] + sizes[1] - LogHeight_, LogHeight_});
        }
        SynEditLog->ensureCursorVisible();
    });

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    static const struct {
        int width;
        Qt::Alignment alignment;
        int giveRank, leaveOutRank;
    } panels[8] = {{150, Qt::AlignLeft, 1, 10},    {75, Qt::AlignHCenter, 2, 30}, {75, Qt::AlignHCenter, 3, 40},
                   {120, Qt::AlignLeft, 7, 0},     {120, Qt::AlignLeft, 4, 0},    {100, Qt::AlignLeft, 5, 0},
                   {100, Qt::AlignLeft, 6, 0},     {500, Qt::AlignLeft, 0, 0}};
    auto* strip = new TStatusStrip(StatusBar);
    StatusStrip = strip;
    for (int i = 0; i < 8; ++i) {
        // The stack keeps its caption and its top entries where it is narrow.
        auto* label = i == 7 ? new TStatusLabel(strip) : new QLabel(strip);
        if (i == 7)
            static_cast<TStatusLabel*>(label)->setElideWords(true);
        label->setObjectName(QStringLiteral("Panel%1").arg(i));
        label->setAlignment(panels[i].alignment | Qt::AlignVCenter);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        int width = panels[i].width;
        // The instruction count outgrows its 120 pixels in fonts wider than
        // the one they were chosen for: the panel holds 13 digits (hours of
        // running at full speed).
        if (i == 3) {
            const int count = label->fontMetrics().horizontalAdvance(QStringLiteral(" Instructions: 9999999999999"));
            width = std::max(width, count + 2 * label->frameWidth() + 2);
        }
        strip->add(label, width, panels[i].giveRank, panels[i].leaveOutRank, i == 7);
        Panels[size_t(i)] = label;
    }
    StatusBar->addWidget(strip, 1);
    setStatusBar(StatusBar);

    actFileNew = windowAction(this, "actFileNew", "&New", QKeySequence(Qt::CTRL | Qt::Key_N), "New Document", "new");
    actFileOpen = windowAction(this, "actFileOpen", "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O), "Open File",
                               "open");
    actFileCloseAll = windowAction(this, "actFileCloseAll", "Close All Fi&les",
                                   QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F4), "Close all documents");
    actFileExit = windowAction(this, "actFileExit", "E&xit", QKeySequence(Qt::ALT | Qt::Key_F4), "Exit", "exit");
    actViewStatusbar = windowAction(this, "actViewStatusbar", "Show Status Bar", {}, "Show Statusbar");
    actViewStatusbar->setCheckable(true);
    actViewLogPane = windowAction(this, "actViewLogPane", "Show Log Pane", {}, "Show log");
    actViewLogPane->setCheckable(true);
    actHelp = windowAction(this, "actHelp", "Help", {}, "Show help");
    actHelp->setEnabled(false);
    actAbout = windowAction(this, "actAbout", "&About", {}, "Show About box");
    actUpdateStatusBarPanels = windowAction(this, "actUpdateStatusBarPanels", QString(), {}, QString());
    connect(actFileNew, &QAction::triggered, this, [this] { OpenDocument(QString()); });
    connect(actFileOpen, &QAction::triggered, this, [this] {
        for (const QString& file : Commands_->ExecuteOpenDialog(this, QStringLiteral("Open")))
            if (!OpenImage(file))
                OpenDocument(file);
    });
    connect(actFileCloseAll, &QAction::triggered, this, [] {
        if (DocumentFactory)
            DocumentFactory->CloseAll();
    });
    connect(actFileExit, &QAction::triggered, this, &QWidget::close);
    connect(actViewStatusbar, &QAction::triggered, this, &TMainForm::toggleStatusBar);
    connect(actViewLogPane, &QAction::triggered, this, &TMainForm::toggleLogPane);
    connect(actAbout, &QAction::triggered, this, &TMainForm::ShowAboutBox);
    connect(actUpdateStatusBarPanels, &QAction::triggered, this, &TMainForm::UpdateStatusBarPanels);

    Commands_ = new TCommandsDataModule(this, Store_);
    TCommandsDataModule& m = *Commands_;
    m.FileOpener = [this](const QString& file) { OpenDocument(file); };
    m.SettingsChanged = [this] { StoreSettingsSoon(); };
    // A crash or kill loses no more than the last moment's window state:
    // every change is stored a little later.
    StoreTimer_ = new QTimer(this);
    StoreTimer_->setSingleShot(true);
    StoreTimer_->setInterval(300);
    connect(StoreTimer_, &QTimer::timeout, this, [this] {
        if (!ShutDown_)
            StoreWindowState();
    });
    setAcceptDrops(true);

    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->addActions({actFileNew, actFileOpen});
    mnuRecentFiles = mnuFile->addMenu(QStringLiteral("&Recent Files"));
    mnuRecentFiles->menuAction()->setStatusTip(QStringLiteral("Recently opened files"));
    for (int n = 0; n < 5; ++n) {
        QAction* item = mnuRecentFiles->addAction(QString());
        item->setObjectName(QStringLiteral("miFileMRU%1").arg(n + 1));
        connect(item, &QAction::triggered, this, [this, n] {
            const QString file = Commands_->GetRecentFile(n);
            if (!file.isEmpty())
                OpenDocument(file);
        });
        RecentFileItems[size_t(n)] = item;
    }
    connect(mnuFile, &QMenu::aboutToShow, this,
            [this] { mnuRecentFiles->menuAction()->setEnabled(Commands_->GetRecentFileCount() > 0); });
    connect(mnuRecentFiles, &QMenu::aboutToShow, this, [this] {
        for (int n = 0; n < 5; ++n) {
            const QString file = Commands_->GetRecentFile(n);
            RecentFileItems[size_t(n)]->setVisible(!file.isEmpty());
            RecentFileItems[size_t(n)]->setText(QString(file).replace(QLatin1Char('&'), QStringLiteral("&&")));
        }
    });
    // The place of Import and Export: filled by the workbook window.
    mnuFile->addSeparator();
    mnuFile->addSeparator();
    mnuFile->addActions({m.actFileSave, m.actFileSaveAs, m.actFileClose, actFileCloseAll});
    mnuFile->addSeparator();
    mnuFile->addActions({m.actFilePreview, m.actFilePrint});
    mnuFile->addSeparator();
    mnuFile->addAction(actFileExit);

    mnuEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
    mnuEdit->addActions({m.actEditUndo, m.actEditRedo});
    mnuEdit->addSeparator();
    mnuEdit->addActions({m.actEditCut, m.actEditCopy, m.actEditPaste, m.actEditDelete, m.actEditSelectAll});
    mnuEdit->addSeparator();
    mnuEdit->addActions({m.actSearchFind, m.actSearchFindNext, m.actSearchFindPrev, m.actSearchReplace});

    mnuView = menuBar()->addMenu(QStringLiteral("&View"));
    mnuView->addActions({actViewStatusbar, actViewLogPane});

    mnuSettings = menuBar()->addMenu(QStringLiteral("Settings"));
    mnuSettings->addAction(m.actSettings);
    mnuSettings->addSeparator();
    mnuSettings->addActions({m.actPicoblazeI, m.actPicoblazeII, m.actPicoblaze3, m.actPicoblazeC, m.actPicoblaze6});

    mnuSimulate = menuBar()->addMenu(QStringLiteral("Simulate"));
    mnuSimulate->addAction(m.actSimulate);
    mnuSimulate->addSeparator();
    mnuSimulate->addActions({m.actReset, m.actRun, m.actStepOne, m.actStepOver, m.actGotoCursor, m.actPause,
                             m.actSetBreakpoint, m.actClearBreakpoints});
    mnuSimulate->addAction(m.actMeasure);
    mnuSimulate->addActions({m.actStepBack, m.actRunBack});
    mnuSimulate->addSeparator();
    mnuSimulate->addAction(m.actCountRuns);
    mnuSimulate->addAction(m.actTimeline);
    mnuSimulate->addAction(m.actOpenPorts);

    mnuHelp = menuBar()->addMenu(QStringLiteral("Help"));
    mnuHelp->addAction(actHelp);
    mnuHelp->addSeparator();
    mnuHelp->addAction(actAbout);

    ToolBar->addActions({actFileNew, actFileOpen, m.actFileSave, m.actFileSaveAs, m.actFileClose, actFileExit});
    ToolBar->addSeparator();
    ToolBar->addActions({m.actEditCut, m.actEditCopy, m.actEditPaste, m.actEditDelete, m.actFormat});
    ToolBar->addSeparator();
    ToolBar->addActions({m.actEditUndo, m.actEditRedo});
    ToolBar->addSeparator();
    ToolBar->addActions({m.actSearchFind, m.actSearchFindNext, m.actSearchFindPrev, m.actSearchReplace});
    ToolBar->addSeparator();
    ToolBar->addActions({m.actFilePrint, m.actFilePreview});
    ToolBarSimulate->addSeparator();
    ToolBarSimulate->addActions({m.actSimulate, m.actReset, m.actRun, m.actStepOne, m.actStepOver, m.actGotoCursor,
                         m.actPause, m.actSetBreakpoint, m.actClearBreakpoints});
    // Our own, after those.
    ToolBarSimulate->addActions({m.actStepBack, m.actRunBack});

    // Window actions need the window to have them for their shortcuts.
    addActions({actFileNew, actFileOpen, actFileCloseAll, actFileExit});
    addActions(m.Actions);

    Restoring_ = true;
    RestoreWindowState();
    Restoring_ = false;

    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TMainForm::UpdateActions);
}

TMainForm::~TMainForm()
{
    ShutDown();
    SetLogSink({});
}

void TMainForm::Log(const QString& text) { SynEditLog->AppendLine(text); }

void TMainForm::OpenDocument(const QString& fileName)
{
    const QString path = expand(fileName);
    if (!path.isEmpty()) {
        Commands_->RemoveRecentFile(path);
        if (DocumentFactory)
            for (int i = DocumentFactory->GetDocumentCount(); i-- > 0;) {
                const std::shared_ptr<IDocument> document = DocumentFactory->GetDocument(i);
                if (document && document->GetFileName().compare(path, Qt::CaseInsensitive) == 0) {
                    document->Activate();
                    return;
                }
            }
    }
    if (!CanOpen(path) || !ConfirmText(path))
        return;
    if (const std::shared_ptr<IDocument> document = NewEditorInstance())
        document->OpenFile(path);
    StoreSettingsSoon();
}

bool TMainForm::OpenImage(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool image = suffix == QLatin1String("mem") || suffix == QLatin1String("hex") ||
                       suffix == QLatin1String("coe") || suffix == QLatin1String("words");
    // VHDL and Verilog files are mostly texts to edit: only a ROM opens as code.
    const bool hdl = suffix == QLatin1String("vhd") || suffix == QLatin1String("vhdl") || suffix == QLatin1String("v");
    if (!image && !hdl)
        return false;
    std::string text;
    std::string error;
    if (!readInputFile(path.toStdString(), text, error))
        return false;  // the page for the file says why
    const std::vector<std::string> lines = splitLines(text);
    if (hdl && imageKind(lines) != TImageKind::rom)
        return false;
    const TPicoBlazeVariant variant = Commands_->GetProcessor();
    std::vector<uint32_t> words;
    if (!readImage(lines, variant, words, error)) {
        Log(QStringLiteral("Failure: %1 is no image for %2: %3")
                .arg(QFileInfo(path).fileName(), QString::fromLatin1(variantInfo(variant).caption.data(),
                                                                     qsizetype(variantInfo(variant).caption.size())),
                     QString::fromStdString(error)));
        return false;
    }
    const auto page = std::dynamic_pointer_cast<TEditor>(NewEditorInstance());
    if (!page)
        return false;
    page->OpenDisassembly(path, disassemble(variant, words));
    Log(QStringLiteral("Disassembled: %1, %2 words").arg(QFileInfo(path).fileName()).arg(words.size()));
    return true;
}

bool TMainForm::ConfirmText(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray head = file.read(8192);
    int control = 0;
    bool nulRun = false;
    for (qsizetype i = 0; i < head.size(); ++i) {
        const auto c = static_cast<unsigned char>(head[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v' && c != 0x1B)
            ++control;
        if (i >= 3 && c == 0 && head[i - 1] == 0 && head[i - 2] == 0 && head[i - 3] == 0)
            nulRun = true;
    }
    if (!nulRun && control * 4 <= head.size())
        return true;
    return Prompter::current().question(
               isVisible() ? this : nullptr, kApplicationTitle,
               QStringLiteral("\"%1\" looks like a binary file, not a source. Open it anyway?")
                   .arg(QFileInfo(path).fileName()),
               Prompter::YesButton | Prompter::NoButton, Prompter::Icon::Question) == Prompter::Answer::Yes;
}

bool TMainForm::CanOpen(const QString& path)
{
    // A file that is there but cannot be read gets no page: an empty page
    // under its name would replace it at the first save.
    if (path.isEmpty() || path.contains(QLatin1Char('*')) || !QFileInfo::exists(path))
        return true;
    std::string error;
    if (probeInputFile(path.toStdString(), error))
        return true;
    Log(QStringLiteral("Failure: ") + QString::fromStdString(error));
    Prompter::current().message(this, kApplicationTitle, QString::fromStdString(error), Prompter::Icon::Error);
    return false;
}

void TMainForm::RestoreWindowState()
{
    Commands_->SetProcessor(static_cast<int>(TPicoBlazeVariant::pbtI));
    const RestoredWindowSettings restored = readWindowSettings(Store_, kHasVersionInfo);
    if (kHasVersionInfo && restored.LastVersion && QString::fromStdString(*restored.LastVersion) != kProductVersion) {
        ShowAboutBox();
        // Seen once is enough, even when this session does not end normally.
        logStoreFailure(CoreLog(),
                        [&] { Store_.writeString(kWindowKey, "LastVersion", kProductVersion.toStdString()); });
    }
    WindowSettings w = restored.window;
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1024, 768);
    if (!restored.SizeStored) {
        const QSize size = FirstStartSize();
        w.Width = size.width();
        w.Height = size.height();
        w.Left = screen.left() + 10;
        w.Top = screen.top() + 10;
    }
    // Left and Top are where the frame begins, so its title bar is on the
    // screen; a place on no screen (one taken away since) is the first
    // start's.
    QPoint place(w.Left, w.Top);
    if (!QGuiApplication::screenAt(place + QPoint(20, 20)))
        place = screen.topLeft() + QPoint(10, 10);
    if (w.Width > 0 && w.Height > 0)
        resize(w.Width, w.Height);
    move(place);
    if (w.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    StatusBar->setVisible(w.ShowStatusbar);
    SynEditLog->setVisible(w.ShowLogPane);
    try {
        for (const std::string& file : readRecentFiles(Store_))
            Commands_->AddRecentFile(QString::fromStdString(file));
    } catch (const ESettings&) {
        // the reading stops at the first error
    }
    if (const auto variant = readProcessorVariant(Store_, CoreLog()))
        Commands_->SetProcessor(*variant);
}

QSize TMainForm::FirstStartSize() const
{
    // The default position is 10 pixels in from the free area's corner, and
    // the window manager's frame (not known before the window is shown)
    // takes about 30 more above.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return FirstStartSize(screen->availableGeometry().size() - QSize(20, 50));
    return FirstStartSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

QSize TMainForm::FirstStartSize(const QSize& room) const
{
    // 800 pixels leave about 30 source lines over the log pane, and the
    // status panel of a simulation most of its registers; never less than
    // the size the window had before it chose one.
    const QSize wanted(static_cast<const TToolBarRow*>(ToolBarRow)->rowWidth() + 8, 800);
    return wanted.boundedTo(room).expandedTo(QSize(600, 400));
}

void TMainForm::StoreWindowState()
{
    WindowSettings w;
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    // The frame's corner: the client area's less the frame's size.
    const QPoint frame = geometry().topLeft() - pos();
    w.Left = normal.left() - frame.x();
    w.Top = normal.top() - frame.y();
    w.Width = normal.width();
    w.Height = normal.height();
    w.Maximized = isMaximized();
    w.ShowStatusbar = !StatusBar->isHidden();
    w.ShowLogPane = !SynEditLog->isHidden();
    std::vector<std::string> recent;
    for (const QString& file : Commands_->RecentFiles)
        recent.push_back(file.toStdString());
    const LogFn log = CoreLog();
    logStoreFailure(log, [&] {
        writeWindowSettings(Store_, w,
                            kHasVersionInfo ? std::optional<std::string>(kProductVersion.toStdString()) : std::nullopt);
    });
    logStoreFailure(log, [&] { writeRecentFiles(Store_, recent); });
    writeProcessorVariant(Store_, Commands_->GetProcessor(), log);
}

void TMainForm::UpdateActions()
{
    if (ShutDown_)
        return;
    Commands_->UpdateActions();
    const bool preview = ActiveFileActions && ActiveFileActions->InPreview();
    actFileNew->setEnabled(!preview);
    actFileOpen->setEnabled(!preview);
    actFileCloseAll->setEnabled(DocumentFactory && DocumentFactory->GetDocumentCount() > 0);
    actViewStatusbar->setChecked(!StatusBar->isHidden());
    actViewLogPane->setChecked(!SynEditLog->isHidden());
    actUpdateStatusBarPanels->trigger();
}

void TMainForm::UpdateStatusBarPanels()
{
    for (int n = 1; n < 8; ++n)
        Panels[size_t(n)]->setText(ActiveDocument ? ActiveDocument->GetStatusText(n) : QString());
    UpdateHintPanel();
}

void TMainForm::UpdateHintPanel()
{
    QString text;
    if (!Hint_.isEmpty())
        text = QStringLiteral(" ") + Hint_;
    else if (isValidVariant(Commands_->ShownVariant()))
        text = QString::fromLatin1(kModeTexts[static_cast<int>(Commands_->ShownVariant()) - 1]);
    Panels[0]->setText(text);
}

bool TMainForm::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        // The hint goes to panel 0, not over the whole status bar.
        Hint_ = static_cast<QStatusTipEvent*>(event)->tip();
        UpdateHintPanel();
        return true;
    }
    return QMainWindow::event(event);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            OpenDocument(url.toLocalFile());
}

void TMainForm::ShowAboutBox()
{
    TdlgAbout about(isVisible() ? this : nullptr);
    Prompter::current().exec(about);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (DocumentFactory && !DocumentFactory->CanCloseAll()) {
        event->ignore();
        return;
    }
    ShutDown();
    event->accept();
}

void TMainForm::ShutDown()
{
    if (ShutDown_)
        return;
    // What changed a moment ago is stored while the pages are still open.
    if (StoreTimer_ && StoreTimer_->isActive()) {
        StoreTimer_->stop();
        StoreWindowState();
    }
    ShutDown_ = true;
    ApplicationShuttingDown = true;
    if (DocumentFactory)
        DocumentFactory->CloseAll();
    // The pages free themselves on a deferred close; let them go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Every page is closed, saved or its changes discarded: no copy stays.
    if (Recovery_)
        Recovery_->Sync();
    StoreWindowState();
    ApplicationShuttingDown = false;
}

void TMainForm::StartRecovery(const QString& folder, int delayMs)
{
    if (!DocumentFactory || folder.isEmpty())
        return;
    delete Recovery_;
    Recovery_ = new TRecovery(folder, *DocumentFactory, delayMs, this);
    const std::vector<TRecovery::Copy> copies = Recovery_->LeftOver();
    if (copies.empty())
        return;
    QStringList names;
    for (const TRecovery::Copy& copy : copies)
        names << (copy.fileName.isEmpty() ? QStringLiteral("(untitled)") : copy.fileName);
    const Prompter::Answer answer = Prompter::current().question(
        isVisible() ? this : nullptr, kApplicationTitle,
        QStringLiteral("The last session ended without saving the changes of:\n%1\n\nRecover them?")
            .arg(names.join(QLatin1Char('\n'))),
        Prompter::YesButton | Prompter::NoButton, Prompter::Icon::Question);
    if (answer == Prompter::Answer::Yes)
        for (const TRecovery::Copy& copy : copies) {
            std::shared_ptr<TEditor> page;
            for (int i = 0; !copy.fileName.isEmpty() && i < DocumentFactory->GetDocumentCount(); ++i) {
                auto open = std::dynamic_pointer_cast<TEditor>(DocumentFactory->GetDocument(i));
                if (open && open->GetFileName().compare(copy.fileName, Qt::CaseInsensitive) == 0)
                    page = open;
            }
            if (!page) {
                page = std::dynamic_pointer_cast<TEditor>(NewEditorInstance());
                if (!page)
                    continue;
                page->OpenFile(copy.fileName);
            }
            page->Activate();
            page->ReplaceText(splitLines(copy.bytes));
            Log(QStringLiteral("Recovered: ") + page->GetFileTitle());
        }
    Recovery_->Remove(copies);
    // The recovered pages get copies of their own.
    Recovery_->Sync();
}

void TMainForm::StoreSettingsSoon()
{
    if (!Restoring_ && !ShutDown_ && StoreTimer_)
        StoreTimer_->start();
}

void TMainForm::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    StoreSettingsSoon();
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    StoreSettingsSoon();
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        StoreSettingsSoon();
}

void TMainForm::toggleStatusBar()
{
    StatusBar->setVisible(StatusBar->isHidden());
    StoreSettingsSoon();
}

void TMainForm::toggleLogPane()
{
    SynEditLog->setVisible(SynEditLog->isHidden());
    StoreSettingsSoon();
    if (SynEditLog->isVisible()) {
        const QList<int> sizes = Splitter->sizes();
        if (sizes.size() == 2)
            Splitter->setSizes({std::max(0, sizes[0] - LogHeight_), LogHeight_});
    }
}

// --- TWorkbookMainForm ---------------------------------------------------------

TWorkbookMainForm::TWorkbookMainForm(SettingsStore& store, const QStringList& files, QWidget* parent)
    : TMainForm(store, parent)
{
    PageControlEdit = new QTabWidget(PanelSource);
    PageControlEdit->setObjectName(QStringLiteral("PageControlEdit"));
    PageControlEdit->setTabPosition(QTabWidget::South);
    PageControlEdit->setDocumentMode(true);
    PageControlEdit->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 100px; }"));
    PanelSourceLayout->addWidget(PageControlEdit, 1);
    SynEditPrintPreview = new QWidget(PanelSource);
    SynEditPrintPreview->setObjectName(QStringLiteral("SynEditPrintPreview"));
    new QVBoxLayout(SynEditPrintPreview);
    SynEditPrintPreview->layout()->setContentsMargins(0, 0, 0, 0);
    SynEditPrintPreview->hide();
    QPrintPreviewWidget* preview = Commands()->PrintEngine().createPreview(SynEditPrintPreview);
    preview->setObjectName(QStringLiteral("PrintPreview"));
    preview->setZoomFactor(0.75);
    SynEditPrintPreview->layout()->addWidget(preview);
    PanelSourceLayout->addWidget(SynEditPrintPreview, 1);
    RAMDockPanel = new QWidget(PanelSource);
    RAMDockPanel->setObjectName(QStringLiteral("RAMDockPanel"));
    new QVBoxLayout(RAMDockPanel);
    RAMDockPanel->layout()->setContentsMargins(0, 0, 0, 0);
    PanelSourceLayout->addWidget(RAMDockPanel, 0);
    Simulation = new TSimulation(*this);

    // A page shown is a document activated (its editor takes the focus).
    connect(PageControlEdit, &QTabWidget::currentChanged, this, [this](int index) {
        auto* factory = dynamic_cast<TEditorFactory*>(DocumentFactory.get());
        if (!factory || index < 0)
            return;
        if (const std::shared_ptr<TEditor> document = factory->DocumentOfPage(PageControlEdit->widget(index))) {
            document->Activated();
            document->Form->SynEditor->setFocus();
        }
    });

    actViewCaptions = new QAction(QStringLiteral("Show Captions"), this);
    actViewCaptions->setObjectName(QStringLiteral("actViewCaptions"));
    actViewCaptions->setStatusTip(QStringLiteral("Show captions on toolbar"));
    actViewCaptions->setToolTip(QStringLiteral("Show captions on toolbar"));
    actViewCaptions->setCheckable(true);
    connect(actViewCaptions, &QAction::triggered, this, &TWorkbookMainForm::toggleCaptions);
    mnuView->addAction(actViewCaptions);

    actImport = new QAction(QStringLiteral("Import"), this);
    actImport->setObjectName(QStringLiteral("actImport"));
    actImport->setStatusTip(QStringLiteral("Import a KCPSMBLE document"));
    actImport->setToolTip(QStringLiteral("Import a KCPSMBLE document"));
    connect(actImport, &QAction::triggered, this, [this] {
        for (const QString& file : Commands()->ExecuteOpenDialog(this, QStringLiteral("Import")))
            ImportKcpsmFile(file);
    });
    actExport = new QAction(QStringLiteral("Export to HTML"), this);
    actExport->setObjectName(QStringLiteral("actExport"));
    actExport->setEnabled(false);
    connect(actExport, &QAction::triggered, this, [this] {
        int index = 0;
        QString start;
        if (ActiveDocument && !ActiveDocument->GetFileName().isEmpty() &&
            !ActiveDocument->GetFileName().contains(QLatin1Char('*')))
            start = QFileInfo(ActiveDocument->GetFileName()).absolutePath() + QLatin1Char('/') +
                    QFileInfo(ActiveDocument->GetFileName()).completeBaseName() + QStringLiteral(".html");
        QString file = Prompter::current().saveFileName(this, QStringLiteral("Export to HTML"), start,
                                                        QStringLiteral("HTML files (*.html *.htm);;All files (*)"),
                                                        &index);
        if (file.isEmpty())
            return;
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".html");
        ExportHtmlFile(file);
    });
    // Import and Export sit between the two separators after Recent Files.
    const QList<QAction*> fileItems = mnuFile->actions();
    QAction* before = nullptr;
    for (int i = 0, separators = 0; i < fileItems.size(); ++i)
        if (fileItems[i]->isSeparator() && ++separators == 2) {
            before = fileItems[i];
            break;
        }
    mnuFile->insertActions(before, {actImport, actExport});

    connect(SynEditLog, &TLogView::lineDoubleClicked, this, &TWorkbookMainForm::NavigateToLogLine);
    Insight = new TEditorInsight(*this);

    Habits = new TWindowHabits({*this, *Commands(), PageControlEdit, mnuEdit, mnuView, actHelp,
                                [this](const QString& file) { OpenDocument(file); }});

    for (const QString& file : files)
        OpenDocument(file);
}

TWorkbookMainForm::~TWorkbookMainForm() { ShutDown(); }

TSourceArea TWorkbookMainForm::SourceArea() { return {PanelSource, PanelSourceLayout, PageControlEdit, RAMDockPanel}; }

void TWorkbookMainForm::AddEditCommands(const QList<QAction*>& actions)
{
    addActions(actions);
    // Also at the end of the editor's context menu.
    Commands()->ContextCommands += actions;
    mnuEdit->addSeparator();
    mnuEdit->addActions(actions);
}

void TWorkbookMainForm::AddStatusPanel(QWidget* panel, int leaveOutRank)
{
    // Framed as the window's own, so that texts side by side stay apart.
    if (auto* label = qobject_cast<QLabel*>(panel); label && label->frameShape() == QFrame::NoFrame) {
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
    }
    static_cast<TStatusStrip*>(StatusStrip)->add(panel, 0, 10, leaveOutRank);
}

void TWorkbookMainForm::StoreWindowState()
{
    TMainForm::StoreWindowState();
    // At the end the pages are closed already; the list stored while they
    // were open stays.
    if (Habits && !ShutDown_)
        Habits->StoreSession(Habits->OpenFiles());
}

std::shared_ptr<IDocument> TWorkbookMainForm::NewEditorInstance()
{
    if (!DocumentFactory)
        return {};
    return DocumentFactory->CreateDocumentPage(PageControlEdit, Commands()->GetProcessor());
}

void TWorkbookMainForm::UpdateActions()
{
    if (ShutDown_)
        return;
    TMainForm::UpdateActions();
    actExport->setEnabled(bool(ActiveDocument));
    actViewCaptions->setChecked(ToolBar->toolButtonStyle() != Qt::ToolButtonIconOnly);
    if (ActiveFileActions) {
        const bool preview = ActiveFileActions->InPreview();
        SynEditPrintPreview->setVisible(preview);
        PageControlEdit->setVisible(!preview);
        RAMDockPanel->setVisible(!preview);
    }
}

void TWorkbookMainForm::UpdateStatusBarPanels()
{
    TMainForm::UpdateStatusBarPanels();
    QString caption = QStringLiteral("  ") + kApplicationTitle;
    if (ActiveDocument) {
        const QString file = ActiveDocument->GetFileName();
        caption += QStringLiteral("  ") + (file.contains(QLatin1Char('*')) ? QString() : file);
    } else if (kHasVersionInfo) {
        caption += QStringLiteral(" (version ") + kProductVersion + QLatin1Char(')');
    }
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

void TWorkbookMainForm::ImportKcpsmFile(const QString& fileName)
{
    const QString path = expand(fileName);
    if (!CanOpen(path))
        return;
    if (const std::shared_ptr<IDocument> document = NewEditorInstance()) {
        document->OpenFile(path);
        document->ImportKcpsm();
    }
}

void TWorkbookMainForm::ExportHtmlFile(const QString& fileName)
{
    if (ActiveDocument)
        ActiveDocument->ExportHtml(expand(fileName));
}

void TWorkbookMainForm::NavigateToLogLine(const QString& logLine)
{
    // A reference that Find References listed is indented by two blanks.
    const QString line = logLine.startsWith(QLatin1String("  line ")) ? logLine.mid(2) : logLine;
    if (!line.startsWith(QLatin1String("line ")))
        return;
    int number = 0;
    bool any = false;
    for (int i = 5; i < line.size() && line[i] >= QLatin1Char('0') && line[i] <= QLatin1Char('9'); ++i) {
        number = number * 10 + (line[i].unicode() - '0');
        any = true;
        if (number > 100000000)
            break;
    }
    Commands()->GotoLine(any ? number : 1);
}

void TWorkbookMainForm::toggleCaptions()
{
    const bool on = ToolBar->toolButtonStyle() == Qt::ToolButtonIconOnly;
    for (QToolBar* bar : {ToolBar, ToolBarSimulate}) {
        bar->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
        bar->setFixedHeight(on ? 56 : 38);
    }
    static_cast<TToolBarRow*>(ToolBarRow)->arrange();
    ToolBarRow->updateGeometry();
    // The rows and the pages under them in place now, not at the next pass
    // of the event loop.
    PanelSourceLayout->activate();
}
