// The settings dialog: building the pages, the opening steps, OK, Default.
#include "shell/qt/dialogs/TdlgSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

#include "assembler/Keywords.h"
#include "assembler/ScannerAttributes.h"
#include "assembler/qt/PicoBlazeLexer.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsStore.h"
#include "settings/qt/dialogs/ChipList.h"
#include "base/qt/ColorPickerButton.h"
#include "shell/qt/dialogs/PreviewProgram.h"
#include "settings/qt/dialogs/TdlgNewChip.h"
#include "base/qt/LayoutLimits.h"
#include "base/qt/Prompter.h"

using namespace tarvik;

namespace {

constexpr int kColumnMin[3] = {1, 10, 20};
constexpr int kColumnMax[3] = {30, 50, 100};

QString qs(const std::string& text) { return QString::fromStdString(text); }

// "Data width" takes 8, 16 or 18 only: the arrows step through these, and
// anything typed in between is no value.
class DataWidthBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

    void stepBy(int steps) override { setValue(steppedDataWidth(value(), steps)); }

protected:
    QValidator::State validate(QString& input, int& pos) const override
    {
        const QValidator::State state = QSpinBox::validate(input, pos);
        if (state != QValidator::Acceptable)
            return state;
        return isDataWidth(valueFromText(input)) ? QValidator::Acceptable : QValidator::Intermediate;
    }
    StepEnabled stepEnabled() const override
    {
        StepEnabled enabled = StepNone;
        if (steppedDataWidth(value(), -1) != value())
            enabled |= StepDownEnabled;
        if (steppedDataWidth(value(), +1) != value())
            enabled |= StepUpEnabled;
        return enabled;
    }
};

QSpinBox* upDown(QWidget* parent, const QString& name, int min, int max, int step = 1)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(min, max);
    box->setSingleStep(step);
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 36);
    return box;
}

} // namespace

TdlgSettings::TdlgSettings(SettingsStore& store, LogFn log, QWidget* parent)
    : QDialog(parent), m_store(store), m_log(std::move(log)), m_scanner(std::make_unique<TPicoBlazeScanner>())
{
    setObjectName(QStringLiteral("dlgSettings"));
    setWindowTitle(tr("  Settings"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(600, 400);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    m_pages->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { width: 80px; }"));
    m_pages->addTab(buildFormatPage(), tr("Format"));
    m_pages->addTab(buildLayoutPage(), tr("Layout"));
    m_pages->addTab(buildJtagPage(), tr("JTAG"));
    m_pages->addTab(buildMiscPage(), tr("Misc"));

    m_default = new QPushButton(tr("Default"), this);
    m_default->setObjectName(QStringLiteral("ButtonDefault"));
    m_default->setToolTip(tr("Default values"));
    m_default->setAutoDefault(false);
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("ButtonOK"));
    m_ok->setToolTip(tr("OK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("ButtonCancel"));
    m_cancel->setToolTip(tr("Cancel"));
    m_cancel->setAutoDefault(false);
    connect(m_default, &QPushButton::clicked, this, &TdlgSettings::setDefaults);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        save();
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_default);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    load();

    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == FormatPage)
            syncColorButtons();
        updateDefaultEnabled();
    });
    updateDefaultEnabled();
}

TdlgSettings::~TdlgSettings()
{
    // The children go down after this destructor and still emit (selection,
    // tab and focus changes); none of that may reach a dialog half gone.
    disconnect(qApp, nullptr, this, nullptr);
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

// --- pages ----------------------------------------------------------------------

QWidget* TdlgSettings::buildFormatPage()
{
    auto* page = new QWidget;
    // A tool bar of two rows: the five colour buttons; the colour scheme and
    // the three column stops (one row is too narrow for all of them at the
    // dialog's width).
    auto* bar = new QWidget(page);
    bar->setObjectName(QStringLiteral("ToolBarFormat"));
    auto* rows = new QVBoxLayout(bar);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    auto* second = new QHBoxLayout;
    second->setSpacing(4);
    rows->addLayout(row);
    rows->addLayout(second);
    const struct {
        const char* caption;
        const char* name;
        TSynHighlighterAttribute& (*attribute)(TPicoBlazeScanner&);
    } buttons[] = {
        {QT_TR_NOOP("Opcodes"), "ColorOpcodes", [](TPicoBlazeScanner& s) -> TSynHighlighterAttribute& { return s.KeyAttri(); }},
        {QT_TR_NOOP("Directives"), "ColorDirectives", [](TPicoBlazeScanner& s) -> TSynHighlighterAttribute& { return s.DirecAttri(); }},
        {QT_TR_NOOP("Idents"), "ColorIdents", [](TPicoBlazeScanner& s) -> TSynHighlighterAttribute& { return s.IdentifierAttri(); }},
        {QT_TR_NOOP("Numbers"), "ColorNumbers", [](TPicoBlazeScanner& s) -> TSynHighlighterAttribute& { return s.NumberAttri(); }},
        {QT_TR_NOOP("Comment"), "ColorComment", [](TPicoBlazeScanner& s) -> TSynHighlighterAttribute& { return s.CommentAttri(); }},
    };
    for (const auto& b : buttons) {
        auto* button = new ColorPickerButton(tr(b.caption), bar);
        button->setObjectName(QLatin1String(b.name));
        button->setAutoRaise(true);
        row->addWidget(button);
        m_colorButtons.push_back({button, b.attribute});
        auto attribute = b.attribute;
        connect(button, &ColorPickerButton::colorChosen, this, [this, attribute](const QColor& color) {
            attribute(*m_scanner).Foreground = attributeRgb(color);
            applyPreviewStyles();
        });
    }
    // The schemes: choosing one sets every colour of the preview (OK stores
    // them like colours chosen one by one).
    m_scheme = new QComboBox(bar);
    m_scheme->setObjectName(QStringLiteral("ComboScheme"));
    m_scheme->setToolTip(tr("Colour scheme"));
    m_scheme->addItems({tr("Default"), tr("Dark")});
    row->addStretch();
    auto* schemeLabel = new QLabel(tr("Scheme:"), bar);
    schemeLabel->setBuddy(m_scheme);
    second->addWidget(schemeLabel);
    second->addWidget(m_scheme);
    second->addStretch();
    second->addWidget(new QLabel(tr("Columns:"), bar));
    connect(m_scheme, &QComboBox::activated, this, [this](int index) {
        applyColorScheme(*m_scanner, index == 1 ? ColorScheme::Dark : ColorScheme::Default);
        syncColorButtons();
        applyPreviewStyles();
    });
    for (int i = 0; i < 3; ++i) {
        m_column[i] = upDown(bar, QStringLiteral("UpDownColumn%1").arg(i + 1), kColumnMin[i], kColumnMax[i]);
        m_column[i]->setToolTip(tr("Column %1").arg(i + 1));
        m_column[i]->setMaximumWidth(m_column[i]->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 30);
        second->addWidget(m_column[i]);
        connect(m_column[i], &QSpinBox::valueChanged, this, &TdlgSettings::formatPreview);
    }

    m_preview = new QsciScintilla(page);
    m_preview->setObjectName(QStringLiteral("Preview"));
    m_preview->setReadOnly(true);
    m_preview->setMarginWidth(1, 0);
    m_preview->setUtf8(false);
    m_lexer = new PicoBlazeLexer(*m_scanner, m_preview);
    m_preview->setLexer(m_lexer);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_preview);
    return page;
}

QWidget* TdlgSettings::buildLayoutPage()
{
    auto* page = new QWidget;
    auto* io = new QGroupBox(tr(" IO Panelization "), page);
    m_ioPanels = upDown(io, QStringLiteral("UpDownIOPanels"), kMinIOPanels, kMaxIOPanelsLimit);
    auto* ioForm = new QFormLayout(io);
    ioForm->addRow(tr("Maximum number of IO panels, vertically:"), m_ioPanels);
    auto* ram = new QGroupBox(tr(" RAM/ROM Panelization "), page);
    m_ramPanels = upDown(ram, QStringLiteral("UpDownRAMPanels"), kMinRAMPanels, kMaxRAMPanelsLimit);
    auto* ramForm = new QFormLayout(ram);
    ramForm->addRow(tr("Maximum number of RAM/ROM panels, horizontally:"), m_ramPanels);
    for (QSpinBox* box : {m_ioPanels, m_ramPanels})
        connect(box, &QSpinBox::valueChanged, this, &TdlgSettings::updateDefaultEnabled);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(io);
    layout->addWidget(ram);
    layout->addStretch();
    return page;
}

QWidget* TdlgSettings::buildJtagPage()
{
    auto* page = new QWidget;
    auto list = [this](const QString& name, QWidget* parent) {
        auto* chips = new ChipList(parent);
        chips->setObjectName(name);
        connect(chips, &ChipList::rowsChanged, this, &TdlgSettings::updateDefaultEnabled);
        connect(chips, &QWidget::customContextMenuRequested, this, [this, chips](const QPoint& at) {
            updateChipMenu();
            m_chipMenu->popup(chips->viewport()->mapToGlobal(at));
        });
        connect(chips, &QTreeWidget::itemDoubleClicked, this, [this] { editChip(); });
        connect(chips, &QTreeWidget::itemSelectionChanged, this, &TdlgSettings::updateChipMenu);
        return chips;
    };

    auto* beforeGroup = new QGroupBox(tr(" Chips before the target "), page);
    m_before = list(QStringLiteral("ListBefore"), beforeGroup);
    (new QVBoxLayout(beforeGroup))->addWidget(m_before);

    auto* targetGroup = new QGroupBox(tr(" Target Chip "), page);
    m_target = list(QStringLiteral("ListTarget"), targetGroup);
    m_targetNote = new QLabel(targetGroup);
    m_targetNote->setObjectName(QStringLiteral("LabelTargetNote"));
    m_targetNote->setVisible(false);
    // The header and the one row, always whole.
    m_target->setFixedHeight(m_target->header()->sizeHint().height() + m_target->fontMetrics().height() + 12);
    m_target->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* targetLayout = new QVBoxLayout(targetGroup);
    targetLayout->addWidget(m_target);
    targetLayout->addWidget(m_targetNote);

    auto* registerGroup = new QGroupBox(tr(" JTAG register "), page);
    auto* sequence = new QGroupBox(tr("Sequence"), registerGroup);
    m_dataFirst = new QRadioButton(tr("Data first"), sequence);
    m_dataFirst->setObjectName(QStringLiteral("RadioDataFirst"));
    m_addressFirst = new QRadioButton(tr("Address first"), sequence);
    m_addressFirst->setObjectName(QStringLiteral("RadioAddressFirst"));
    m_dataFirst->setChecked(true);
    auto* sequenceLayout = new QHBoxLayout(sequence);
    sequenceLayout->setContentsMargins(6, 0, 6, 0);
    sequenceLayout->addWidget(m_dataFirst);
    sequenceLayout->addWidget(m_addressFirst);
    m_dataWidth = new DataWidthBox(registerGroup);
    m_dataWidth->setObjectName(QStringLiteral("UpDownDataWidth"));
    m_dataWidth->setRange(kDataWidthMin, kDataWidthMax);
    m_dataWidth->setValue(JtagRegister{}.dataWidth);
    m_addressWidth = upDown(registerGroup, QStringLiteral("UpDownAddressWidth"), kAddressWidthMin, kAddressWidthMax,
                            kAddressWidthStep);
    m_addressWidth->setValue(JtagRegister{}.addressWidth);
    connect(m_dataWidth, &QSpinBox::valueChanged, this, &TdlgSettings::dataWidthChanged);
    auto* registerLayout = new QHBoxLayout(registerGroup);
    registerLayout->addWidget(sequence);
    registerLayout->addWidget(new QLabel(tr("Data width"), registerGroup));
    registerLayout->addWidget(m_dataWidth);
    registerLayout->addWidget(new QLabel(tr("Address width"), registerGroup));
    registerLayout->addWidget(m_addressWidth);
    registerLayout->addStretch();

    auto* afterGroup = new QGroupBox(tr(" Chips after the target "), page);
    m_after = list(QStringLiteral("ListAfter"), afterGroup);
    (new QVBoxLayout(afterGroup))->addWidget(m_after);

    m_before->setPartner(m_after);
    m_after->setPartner(m_before);
    m_target->setPartner(nullptr);

    m_chipMenu = new QMenu(this);
    m_chipMenu->setObjectName(QStringLiteral("MenuChips"));
    m_actNewChip = m_chipMenu->addAction(tr("New Chip"), this, &TdlgSettings::newChip);
    m_actNewChip->setObjectName(QStringLiteral("actNewChip"));
    m_actEditChip = m_chipMenu->addAction(tr("Edit Chip"), this, &TdlgSettings::editChip);
    m_actEditChip->setObjectName(QStringLiteral("actEditChip"));
    m_actDeleteChip = m_chipMenu->addAction(tr("Delete Chip"), this, &TdlgSettings::deleteChip);
    m_actDeleteChip->setObjectName(QStringLiteral("actDeleteChip"));
    m_chipMenu->addSeparator();
    m_chipMenu->addAction(tr("Cancel"))->setObjectName(QStringLiteral("actCancelMenu"));
    connect(m_chipMenu, &QMenu::aboutToShow, this, &TdlgSettings::updateChipMenu);
    // The menu's states follow the focus, also for a menu opened by keyboard.
    connect(qApp, &QApplication::focusChanged, this, &TdlgSettings::updateChipMenu);
    updateChipMenu();

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    for (QGroupBox* group : {beforeGroup, targetGroup, registerGroup, afterGroup}) {
        group->layout()->setContentsMargins(4, 2, 4, 2);
        layout->addWidget(group);
    }
    layout->setStretch(0, 3);
    layout->setStretch(1, 2);
    layout->setStretch(3, 3);
    return page;
}

QWidget* TdlgSettings::buildMiscPage()
{
    auto* page = new QWidget;
    auto* editor = new QGroupBox(tr(" Editor "), page);
    m_fontType = new QComboBox(editor);
    m_fontType->setObjectName(QStringLiteral("ComboFontType"));
    m_fontType->setEditable(true);
    m_fontType->setInsertPolicy(QComboBox::NoInsert);
    m_fontSize = upDown(editor, QStringLiteral("UpDownFontSize"), kMinFontSize, kMaxFontSize);
    auto box = [editor](const QString& caption, const QString& name) {
        auto* check = new QCheckBox(caption, editor);
        check->setObjectName(name);
        return check;
    };
    m_autoIndent = box(tr("Auto indent"), QStringLiteral("CheckBoxAutoIndent"));
    m_smartTab = box(tr("Smart tab"), QStringLiteral("CheckBoxSmartTab"));
    m_tabDelete = box(tr("Smart tab delete"), QStringLiteral("CheckBoxSmartTabDelete"));
    m_tabIndent = box(tr("Tab indent"), QStringLiteral("CheckBoxTabIndent"));
    m_tabsToSpaces = box(tr("Tab to spaces"), QStringLiteral("CheckBoxTabToSpaces"));
    m_codeInsight = box(tr("Live diagnostics and help"), QStringLiteral("CheckBoxCodeInsight"));
    m_codeInsight->setToolTip(tr("Live diagnostics, symbol hovers, go to definition, completion and outline"));
    auto* fonts = new QFormLayout;
    fonts->addRow(tr("Font Type:"), m_fontType);
    fonts->addRow(tr("Font Size:"), m_fontSize);
    // The check boxes in two columns of three: the page has a fixed height,
    // and its three boxes need it all.
    auto* options = new QGridLayout;
    options->setVerticalSpacing(2);
    options->setHorizontalSpacing(8);
    int n = 0;
    for (QCheckBox* check : {m_autoIndent, m_smartTab, m_tabDelete, m_tabIndent, m_tabsToSpaces, m_codeInsight}) {
        options->addWidget(check, n % 3, n / 3);
        ++n;
    }
    auto* editorLayout = new QHBoxLayout(editor);
    editorLayout->addLayout(fonts, 1);
    editorLayout->addSpacing(12);
    editorLayout->addLayout(options);

    auto* time = new QGroupBox(tr(" Time "), page);
    m_clockFreq = new QLineEdit(time);
    m_clockFreq->setObjectName(QStringLiteral("EditClockFreq"));
    auto* freq = new QHBoxLayout;
    freq->addWidget(new QLabel(tr("Clock Freq:"), time));
    freq->addWidget(m_clockFreq);
    freq->addWidget(new QLabel(tr("MHz"), time));
    freq->addStretch();
    auto* timeLayout = new QVBoxLayout(time);
    timeLayout->addLayout(freq);
    timeLayout->addWidget(new QLabel(tr("Note: Picoblaze uses two clock cycles per instruction"), time));

    auto* simulator = new QGroupBox(tr(" Simulator "), page);
    m_chipRules = new QCheckBox(tr("Run as the chip does where a program misuses the processor"), simulator);
    m_chipRules->setObjectName(QStringLiteral("CheckBoxChipRules"));
    m_chipRules->setToolTip(tr("Stack, addresses past the end and words outside the instruction set as on "
                               "the chip (Picoblaze I, II and 3), instead of stopping the run"));
    // The names the assembly of the next simulation starts with, in the
    // same box: the page has a fixed height.
    m_defines = new QLineEdit(simulator);
    m_defines->setObjectName(QStringLiteral("EditDefines"));
    m_defines->setToolTip(tr("Names defined before the first line of every assembly, for IF and IFDEF: "
                             "NAME=VALUE or NAME (the value 1), separated by blanks"));
    auto* simulatorLayout = new QGridLayout(simulator);
    simulatorLayout->addWidget(m_chipRules, 0, 0, 1, 2);
    simulatorLayout->addWidget(new QLabel(tr("Assembler defines:"), simulator), 1, 0);
    simulatorLayout->addWidget(m_defines, 1, 1);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(editor);
    layout->addWidget(time);
    layout->addWidget(simulator);
    layout->addStretch();
    return page;
}

// --- opening ----------------------------------------------------------------------

void TdlgSettings::load()
{
    // 1. The preview's own scanner with the stored colours; an unreadable
    //    attribute keeps its built-in values (only the chain reports).
    try {
        loadScannerAttributes(m_store, *m_scanner);
    } catch (const ESettings&) {
    }
    // 2. Columns: 20, 30, 50 unless all three read.
    const ColumnStops columns = readColumnSettingsForDialog(m_store);
    const int stops[3] = {columns.Column1, columns.Column2, columns.Column3};
    for (int i = 0; i < 3; ++i) {
        const QSignalBlocker quiet(m_column[i]);
        m_column[i]->setValue(stops[i]);
    }
    // 3. The chain, with its one failure line.
    loadChainPage();
    // 4. Editor values: all defaults when any read fails.
    const EditorSettings editor = readEditorSettings(m_store);
    m_fontType->setEditText(qs(editor.FontName));
    m_fontSize->setValue(editor.FontSize);
    m_smartTab->setChecked(editor.SmartTab);
    m_tabIndent->setChecked(editor.TabIndent);
    m_tabsToSpaces->setChecked(editor.TabsToSpaces);
    m_tabDelete->setChecked(editor.TabDelete);
    m_autoIndent->setChecked(editor.AutoIndent);
    m_codeInsight->setChecked(readCodeInsight(m_store));
    // 5. The clock frequency as typed ("" when missing, "80" when unreadable).
    m_clockFreq->setText(qs(readFrequencyText(m_store)));
    m_chipRules->setChecked(readChipRules(m_store));
    m_defines->setText(qs(readDefines(m_store)));
    // 6. The preview in the chosen font.
    QFont font(qs(editor.FontName), editor.FontSize);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    m_lexer->setEditorFont(font);
    // 7. The panel limits of this run.
    m_ioPanels->setValue(MaxIOPanels);
    m_ramPanels->setValue(MaxRAMPanels);
    // 8. The preview, formatted.
    m_preview->setText(QString::fromLatin1(kPreviewProgram.data(), qsizetype(kPreviewProgram.size())));
    m_scheme->setCurrentIndex(basePaper(*m_scanner, QColor()).isValid() ? 1 : 0);
    applyPreviewStyles();
    formatPreview();
    // 9. The Format page first.
    m_pages->setCurrentIndex(FormatPage);
    syncColorButtons();
    // 10. The fixed-pitch font families, keeping the text read in step 4.
    fillFontTypes();
    m_fontType->setEditText(qs(editor.FontName));
}

void TdlgSettings::loadChainPage()
{
    JtagChain chain;
    loadChain(m_store, chain, m_log);
    // A target key without values reads as a row of empty texts: that is no
    // target at all, and the default chip takes its place.
    m_targetMissing = chain.target.empty() || chain.target.front() == ChipEntry{};
    if (m_targetMissing)
        chain.target.clear();
    m_before->setRows(chain.before);
    m_target->setRows(chain.target);
    m_after->setRows(chain.after);
    const QSignalBlocker quiet(m_dataWidth);
    m_dataWidth->setValue(chain.reg.dataWidth);
    m_addressWidth->setValue(chain.reg.addressWidth);
    (chain.reg.addressFirst ? m_addressFirst : m_dataFirst)->setChecked(true);
    m_targetNote->setText(tr("No target chip is stored."));
    m_targetNote->setVisible(m_targetMissing);
}

void TdlgSettings::fillFontTypes()
{
    // Fixed-pitch scalable families, each once: a family offered by several
    // foundries is listed as "Name [Foundry]" and shows as its name alone.
    QStringList names;
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isFixedPitch(family) || !QFontDatabase::isScalable(family))
            continue;
        QString name = family;
        const qsizetype bracket = name.indexOf(QLatin1String(" ["));
        if (bracket > 0)
            name.truncate(bracket);
        if (!names.contains(name))
            names << name;
    }
    const QSignalBlocker quiet(m_fontType);
    m_fontType->clear();
    m_fontType->addItems(names);
}

void TdlgSettings::DefaultTargetChip(TPicoBlazeVariant variant)
{
    m_variant = variant;
    if (m_target->topLevelItemCount() == 0)
        if (std::optional<ChipEntry> chip = defaultTargetChip(variant)) {
            m_target->appendRow(*chip);
            if (m_targetMissing) {
                m_targetNote->setText(tr("No target chip is stored: this is the default one of the processor."));
                // A chain made now loads the processor's whole words.
                const JtagRegister reg = defaultJtagRegister(variant);
                const QSignalBlocker quiet(m_dataWidth);
                m_dataWidth->setValue(reg.dataWidth);
                m_addressWidth->setValue(reg.addressWidth);
            }
        }
    formatPreview();
}

// --- Format page --------------------------------------------------------------------

ColumnStops TdlgSettings::columns() const
{
    return {m_column[0]->value(), m_column[1]->value(), m_column[2]->value()};
}

void TdlgSettings::formatPreview()
{
    const ColumnStops stops = columns();
    QStringList lines;
    for (int i = 0; i < m_preview->lines(); ++i) {
        QString line = m_preview->text(i);
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        lines << QString::fromStdString(FormatLine(*m_scanner, line.toStdString(), i + 1, m_variant, stops));
    }
    const int firstLine = m_preview->firstVisibleLine();
    m_preview->setReadOnly(false);
    m_preview->setText(lines.join(QLatin1Char('\n')));
    m_preview->setReadOnly(true);
    m_preview->setFirstVisibleLine(firstLine);
}

void TdlgSettings::applyPreviewStyles() { m_lexer->refreshAttributes(); }

void TdlgSettings::syncColorButtons()
{
    for (ColorButton& b : m_colorButtons)
        b.button->setColor(attributeColor(b.attribute(*m_scanner).Foreground, m_lexer->QsciLexer::defaultColor()));
}

// --- Default, OK ----------------------------------------------------------------------

void TdlgSettings::setDefaults()
{
    switch (m_pages->currentIndex()) {
    case FormatPage: {
        applyColorScheme(*m_scanner, ColorScheme::Default);
        m_scheme->setCurrentIndex(0);
        const ColumnStops defaults;
        const int stops[3] = {defaults.Column1, defaults.Column2, defaults.Column3};
        for (int i = 0; i < 3; ++i) {
            const QSignalBlocker quiet(m_column[i]);
            m_column[i]->setValue(stops[i]);
        }
        syncColorButtons();
        applyPreviewStyles();
        formatPreview();
        break;
    }
    case LayoutPage:
        m_ioPanels->setValue(kDefaultMaxIOPanels);
        m_ramPanels->setValue(kDefaultMaxRAMPanels);
        break;
    case JtagPage:
        m_before->setRows({});
        m_after->setRows({});
        break;
    case MiscPage: {
        const EditorSettings defaults;
        m_fontType->setEditText(qs(defaults.FontName));
        m_fontSize->setValue(defaults.FontSize);
        for (QCheckBox* check : {m_autoIndent, m_smartTab, m_tabDelete, m_tabIndent, m_tabsToSpaces, m_codeInsight})
            check->setChecked(true);
        m_chipRules->setChecked(false);
        m_defines->clear();
        break;
    }
    }
    updateDefaultEnabled();
}

void TdlgSettings::save()
{
    switch (m_pages->currentIndex()) {
    case FormatPage:
        logStoreFailure(m_log, [this] {
            saveScannerAttributes(m_store, *m_scanner);
            writeColumnSettings(m_store, columns());
        });
        break;
    case LayoutPage:
        MaxIOPanels = m_ioPanels->value();
        MaxRAMPanels = m_ramPanels->value();
        break;
    case JtagPage:
        saveChain(m_store, chain(), m_log);
        break;
    case MiscPage:
        logStoreFailure(m_log, [this] {
            EditorSettings editor;
            editor.FontName = m_fontType->currentText().toStdString();
            editor.FontSize = m_fontSize->value();
            editor.SmartTab = m_smartTab->isChecked();
            editor.TabIndent = m_tabIndent->isChecked();
            editor.TabsToSpaces = m_tabsToSpaces->isChecked();
            editor.TabDelete = m_tabDelete->isChecked();
            editor.AutoIndent = m_autoIndent->isChecked();
            writeEditorSettings(m_store, editor);
            writeCodeInsight(m_store, m_codeInsight->isChecked());
            writeFrequencyText(m_store, m_clockFreq->text().toStdString());
            writeChipRules(m_store, m_chipRules->isChecked());
            writeDefines(m_store, m_defines->text().trimmed().toStdString());
        });
        break;
    }
}

void TdlgSettings::updateDefaultEnabled()
{
    bool enabled = true;
    switch (m_pages->currentIndex()) {
    case LayoutPage:
        enabled = m_ioPanels->value() != kDefaultMaxIOPanels || m_ramPanels->value() != kDefaultMaxRAMPanels;
        break;
    case JtagPage:
        enabled = m_before->topLevelItemCount() > 0 && m_after->topLevelItemCount() > 0;
        break;
    default:
        break;
    }
    m_default->setEnabled(enabled);
}

void TdlgSettings::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

// --- JTAG page ----------------------------------------------------------------------

JtagChain TdlgSettings::chain() const
{
    JtagChain chain;
    chain.before = m_before->rows();
    chain.target = m_target->rows();
    chain.after = m_after->rows();
    chain.reg.addressFirst = m_addressFirst->isChecked();
    chain.reg.dataWidth = m_dataWidth->value();
    chain.reg.addressWidth = m_addressWidth->value();
    return chain;
}

ChipList* TdlgSettings::focusedList(bool withTarget) const
{
    for (ChipList* list : {m_before, m_after, m_target})
        if (list->hasFocus() && (withTarget || list != m_target))
            return list;
    return nullptr;
}

void TdlgSettings::updateChipMenu()
{
    ChipList* list = focusedList(true);
    const bool beforeOrAfter = list && list != m_target;
    m_actNewChip->setEnabled(beforeOrAfter);
    m_actEditChip->setEnabled(list && list->selectedRow());
    m_actDeleteChip->setEnabled(beforeOrAfter && list->selectedRow());
}

void TdlgSettings::newChip()
{
    ChipList* list = focusedList(false);
    if (!list)
        return;
    TdlgNewChip dialog(this);
    if (Prompter::current().exec(dialog) == QDialog::Accepted)
        list->appendRow(dialog.row());
}

void TdlgSettings::editChip()
{
    ChipList* list = focusedList(true);
    QTreeWidgetItem* item = list ? list->selectedRow() : nullptr;
    if (!item)
        return;
    const ChipEntry row = list->row(item);
    TdlgNewChip dialog(this);
    dialog.setChipType(qs(row.Chip));
    dialog.setIRLength(decimalOrZero(row.IRLength));
    dialog.setID(hexOrZero(row.ID));
    dialog.setIDCODE(hexOrZero(row.IDCODE));
    dialog.setUSER1(hexOrZero(row.USER1));
    if (Prompter::current().exec(dialog) != QDialog::Accepted)
        return;
    // The row may have gone while the dialog was open.
    if (QTreeWidgetItem* still = list->selectedRow())
        list->setRow(still, dialog.row());
}

void TdlgSettings::deleteChip()
{
    ChipList* list = focusedList(false);
    QTreeWidgetItem* item = list ? list->selectedRow() : nullptr;
    if (!item)
        return;
    delete list->takeTopLevelItem(list->indexOfTopLevelItem(item));
    emit list->rowsChanged();
}

void TdlgSettings::dataWidthChanged(int dataWidth)
{
    m_addressWidth->setValue(coupledAddressWidth(dataWidth, m_addressWidth->value()));
}
