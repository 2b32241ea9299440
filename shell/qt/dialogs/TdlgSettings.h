// The settings dialog: four pages (Format, Layout, JTAG, Misc) over the
// settings store. It reads the store when it is created, keeps its edits in
// its widgets, and writes only the page that shows when OK is pressed:
//  - Format: the preview scanner's attributes to "Attributes", the three
//    column stops to "Columns";
//  - Layout: MaxIOPanels and MaxRAMPanels (kept for the run, not stored);
//  - JTAG: the chain keys;
//  - Misc: "Editor" (with "CodeInsight"), "Time" and "ChipRules" of "Options".
// Default resets the page that shows, in the dialog only. Cancel stores
// nothing. Store failures are logged as "Failure: " lines and never keep the
// dialog from opening or closing.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "processor/Log.h"
#include "processor/Variant.h"
#include "settings/ChainModel.h"
#include "shell/Formatter.h"

class ChipList;
class ColorPickerButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QsciScintilla;
class QTreeWidgetItem;

namespace tarvik {
class PicoBlazeLexer;
class SettingsStore;
class TPicoBlazeScanner;
struct TSynHighlighterAttribute;
}

class TdlgSettings : public QDialog {
    Q_OBJECT
public:
    enum Page { FormatPage, LayoutPage, JtagPage, MiscPage };

    /// Opens over `store` (which must outlive the dialog); `log` gets the
    /// dialog's "Failure: " lines.
    TdlgSettings(tarvik::SettingsStore& store, tarvik::LogFn log, QWidget* parent = nullptr);
    ~TdlgSettings() override;

    /// Called once the dialog has loaded the store: remembers the variant for
    /// the Format preview and, when the target list is empty, adds the
    /// default target chip of the variant (none outside pbtI..pbtC).
    void DefaultTargetChip(tarvik::TPicoBlazeVariant variant);

    /// The chain as the JTAG page holds it.
    tarvik::JtagChain chain() const;
    /// The column stops as the Format page holds them.
    tarvik::ColumnStops columns() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildFormatPage();
    QWidget* buildLayoutPage();
    QWidget* buildJtagPage();
    QWidget* buildMiscPage();

    void load();
    void loadChainPage();
    void fillFontTypes();
    void formatPreview();
    void applyPreviewStyles();
    void syncColorButtons();
    void setDefaults();
    void save();
    void updateDefaultEnabled();

    // JTAG page
    ChipList* focusedList(bool withTarget) const;
    void updateChipMenu();
    void newChip();
    void editChip();
    void deleteChip();
    void dataWidthChanged(int dataWidth);

    tarvik::SettingsStore& m_store;
    tarvik::LogFn m_log;
    std::unique_ptr<tarvik::TPicoBlazeScanner> m_scanner;  // the preview's own
    tarvik::TPicoBlazeVariant m_variant = tarvik::TPicoBlazeVariant::none;
    bool m_targetMissing = false;

    QTabWidget* m_pages = nullptr;
    QPushButton* m_default = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;

    // Format
    struct ColorButton {
        ColorPickerButton* button;
        tarvik::TSynHighlighterAttribute& (*attribute)(tarvik::TPicoBlazeScanner&);
    };
    std::vector<ColorButton> m_colorButtons;
    QComboBox* m_scheme = nullptr;
    QSpinBox* m_column[3] = {};
    QsciScintilla* m_preview = nullptr;
    tarvik::PicoBlazeLexer* m_lexer = nullptr;  // over m_scanner

    // Layout
    QSpinBox* m_ioPanels = nullptr;
    QSpinBox* m_ramPanels = nullptr;

    // JTAG
    ChipList* m_before = nullptr;
    ChipList* m_target = nullptr;
    ChipList* m_after = nullptr;
    QLabel* m_targetNote = nullptr;
    QRadioButton* m_dataFirst = nullptr;
    QRadioButton* m_addressFirst = nullptr;
    QSpinBox* m_dataWidth = nullptr;
    QSpinBox* m_addressWidth = nullptr;
    QMenu* m_chipMenu = nullptr;
    QAction* m_actNewChip = nullptr;
    QAction* m_actEditChip = nullptr;
    QAction* m_actDeleteChip = nullptr;

    // Misc
    QComboBox* m_fontType = nullptr;
    QSpinBox* m_fontSize = nullptr;
    QCheckBox* m_autoIndent = nullptr;
    QCheckBox* m_smartTab = nullptr;
    QCheckBox* m_tabDelete = nullptr;
    QCheckBox* m_tabIndent = nullptr;
    QCheckBox* m_tabsToSpaces = nullptr;
    QCheckBox* m_codeInsight = nullptr;  // "CodeInsight", stored apart
    QLineEdit* m_clockFreq = nullptr;
    QCheckBox* m_chipRules = nullptr;  // "ChipRules" of "Options"
    QLineEdit* m_defines = nullptr;    // "Defines" of "Options"
};
