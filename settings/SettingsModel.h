// Every stored setting outside the JTAG chain, with its key, value names,
// types and the fallback each reader applies, so that the shell and the
// dialogs never spell a key name. The chain lives in ChainModel.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/DefaultFont.h"
#include "settings/ColumnStops.h"
#include "processor/Log.h"
#include "processor/Variant.h"
#include "settings/SettingsStore.h"

namespace tarvik {

inline constexpr std::string_view kWindowKey = "Window";
inline constexpr std::string_view kMRUFilesKey = "MRUFiles";
inline constexpr std::string_view kOptionsKey = "Options";
inline constexpr std::string_view kEditorKey = "Editor";
inline constexpr std::string_view kColumnsKey = "Columns";
inline constexpr std::string_view kAttributesKey = "Attributes";
inline constexpr std::string_view kTimeKey = "Time";
inline constexpr std::string_view kDisplaysKey = "Displays";
inline constexpr std::string_view kTerminalKey = "Terminal";

/// Runs `action`; a store error is logged as "Failure: " + reason. Returns
/// false when it failed. Writes done before the error stay done.
template <class Action>
bool logStoreFailure(const LogFn& log, Action&& action) {
  try {
    action();
    return true;
  } catch (const ESettings& e) {
    logLine(log, std::string("Failure: ") + e.what());
    return false;
  }
}

// --- "Window": the main window's state -------------------------------------------

struct WindowSettings {
  int32_t Left = 10;  // the normal (not maximized) rectangle
  int32_t Top = 10;
  int32_t Width = 600;
  int32_t Height = 400;
  bool Maximized = false;
  bool ShowStatusbar = true;
  bool ShowLogPane = true;
  bool operator==(const WindowSettings&) const = default;
};

struct RestoredWindowSettings {
  /// The stored "LastVersion" ("" when missing); nullopt when the program has
  /// no version information or the read failed. The about box is due when
  /// it differs from the running product version.
  std::optional<std::string> LastVersion;
  WindowSettings window;
  /// Whether "Width" and "Height" were both read: false on a first start,
  /// where the window may pick a size that suits its contents.
  bool SizeStored = false;
};

/// Opens (creating) "Window" and reads "LastVersion" (only with version
/// information), "Left", "Top", "Width", "Height" as one group, then
/// "Maximized", "ShowStatusbar", "ShowLogPane" as another. A store error ends
/// its group; values not read keep their defaults. Never throws.
RestoredWindowSettings readWindowSettings(SettingsStore& store, bool hasVersionInfo);

/// Writes "LastVersion" (when given), the rectangle and the three flags as 0/1.
/// Throws ESettings.
void writeWindowSettings(SettingsStore& store, const WindowSettings& window,
                         const std::optional<std::string>& productVersion);

// --- "MRUFiles": recent files ---------------------------------------------------

inline constexpr int kRecentFileCount = 5;
/// "MRUFile1" .. "MRUFile5"; 1 is the most recent.
std::string recentFileValueName(int n);

/// Opens (creating) "MRUFiles" and reads n = 5, 4, .., 1, returning the
/// non-empty values in that order (each is to be added at the front of the
/// list, so "MRUFile1" ends up first). A store error stops the reading.
std::vector<std::string> readRecentFiles(SettingsStore& store);

/// Writes entry n-1 of `recent` as "MRUFile<n>" for n = 1..5, removing the
/// values past the end of the list. Throws ESettings.
void writeRecentFiles(SettingsStore& store, const std::vector<std::string>& recent);

// --- "Options": the processor variant ---------------------------------------------

/// Opens (creating) "Options" and reads integer "Tarvik"; a store error is
/// logged as "Failure: " + reason and gives nullopt. The number is returned
/// as stored, for the variant command to judge.
std::optional<int32_t> readProcessorVariant(SettingsStore& store, const LogFn& log);
/// Writes "Tarvik" = the variant's number (low 8 bits); errors are logged.
bool writeProcessorVariant(SettingsStore& store, TPicoBlazeVariant variant, const LogFn& log);

/// "ChipRules": simulations run by the chip's rules where a program misuses
/// the processor (TPicoBlazeDebugger::SetChipBehaviour). Off when missing or
/// unreadable. Never throws.
bool readChipRules(const SettingsStore& store);
/// Writes "ChipRules". Throws ESettings.
void writeChipRules(SettingsStore& store, bool on);

/// "Defines": the names the IDE defines before the first line of every
/// assembly, as typed ("FAST=1 DEBUG"); empty when missing or unreadable.
/// Never throws.
std::string readDefines(const SettingsStore& store);
/// Writes "Defines". Throws ESettings.
void writeDefines(SettingsStore& store, std::string_view text);

/// "HistoryMB": the megabytes the run's history for stepping back may take
/// while a program is simulated in the IDE; 0 keeps no history. 256 when
/// missing or unreadable, taken within 0 to kMaxHistoryMB. Never throws.
inline constexpr int kDefaultHistoryMB = 256;
inline constexpr int kMaxHistoryMB = 65536;
int readHistoryMB(const SettingsStore& store);
/// Writes "HistoryMB". Throws ESettings.
void writeHistoryMB(SettingsStore& store, int megabytes);

/// "OpenPorts": while a program is simulated in the IDE, the ports its
/// source leaves undeclared are open ports (see devices/OpenPorts.h). Off
/// when missing or unreadable. Never throws.
bool readOpenPorts(const SettingsStore& store);
/// Writes "OpenPorts". Throws ESettings.
void writeOpenPorts(SettingsStore& store, bool on);

// --- "Editor": font and editing options ---------------------------------------------

struct EditorSettings {
  std::string FontName{kDefaultFontName};
  int32_t FontSize = kDefaultFontSize;
  bool SmartTab = true;
  bool TabIndent = true;
  bool TabsToSpaces = true;
  bool TabDelete = true;
  bool AutoIndent = true;
  bool operator==(const EditorSettings&) const = default;
};

/// What a new editor page applies: the font, and each option that was read
/// (nullopt leaves the editor's own option as it is).
struct EditorPageSettings {
  std::string FontName{kDefaultFontName};
  int32_t FontSize = kDefaultFontSize;
  std::optional<bool> SmartTab, TabIndent, TabsToSpaces, TabDelete, AutoIndent;
  bool operator==(const EditorPageSettings&) const = default;
};

/// Reads "FontName", "FontSize", "SmartTab", "TabIndent", "TabsToSpaces",
/// "TabDelete", "AutoIndent" in this order. The first failing read ends the
/// reading and resets the font to "Courier New" 9; options read before it
/// stay. A missing or empty "FontName" means "Courier New". Never throws.
EditorPageSettings readEditorPageSettings(const SettingsStore& store);

/// The settings dialog's view: the same reads, but any failure gives all the
/// defaults ("Courier New", 9, every option on). Never throws.
EditorSettings readEditorSettings(const SettingsStore& store);
/// Writes the seven values. Throws ESettings.
void writeEditorSettings(SettingsStore& store, const EditorSettings& editor);

/// "CodeInsight": the editor's live diagnostics, symbol hovers, go to
/// definition, completion and symbol outline. A value of its own, read apart
/// from the seven above, so a store written before it existed keeps its
/// editor options. On when missing or unreadable. Never throws.
bool readCodeInsight(const SettingsStore& store);
/// Writes "CodeInsight". Throws ESettings.
void writeCodeInsight(SettingsStore& store, bool on);

// --- "Columns": the formatter's column stops ---------------------------------------


/// Opens (creating) "Columns" and reads "Column1".."Column3"; any missing or
/// unreadable value gives 20, 30, 50 for all three. nullopt when the key
/// cannot be opened (the stops then keep their values). Never throws.
std::optional<ColumnStops> readColumnSettings(SettingsStore& store);
/// The dialog's view, without creating the key: 20, 30, 50 on any failure.
ColumnStops readColumnSettingsForDialog(const SettingsStore& store);
/// Writes the three stops. Throws ESettings.
void writeColumnSettings(SettingsStore& store, const ColumnStops& columns);

// --- "Time": the simulated clock --------------------------------------------------

inline constexpr int32_t kDefaultFrequencyMHz = 80;

/// The simulator's clock in whole MHz: "Frequency" read as a decimal integer
/// (blanks around it allowed); 80 when it is missing, unreadable, not an
/// integer of 32 bits, or not positive (simulated time divides by it).
/// Never throws.
int32_t readFrequencyMHz(const SettingsStore& store);
/// The dialog's text: the stored text, "" when missing, "80" when the read
/// fails. Never throws.
std::string readFrequencyText(const SettingsStore& store);
/// Stores the text as typed, unchecked. Throws ESettings.
void writeFrequencyText(SettingsStore& store, std::string_view text);

// --- "Attributes": syntax colours ----------------------------------------------------

/// One highlighter attribute as stored below "Attributes\" + its name:
/// integers "Foreground" and "Background" (0xRRGGBB, or 0xFFFFFFFF for "no
/// colour", kept as the same 32 bits) and "Style" (1 bold, 2 italic,
/// 4 underline).
struct AttributeStyle {
  uint32_t Foreground = 0xFFFFFFFFu;
  uint32_t Background = 0xFFFFFFFFu;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool operator==(const AttributeStyle&) const = default;
};

struct NamedAttributeStyle {
  std::string Name;  // the scanner's attribute name, e.g. "Comment"
  AttributeStyle Style;
  bool operator==(const NamedAttributeStyle&) const = default;
};

/// Loads each attribute that has its key; an attribute without one keeps
/// its values. Throws ESettings at the first unreadable attribute, which
/// keeps its values, as do the ones after it.
void loadAttributes(const SettingsStore& store, std::vector<NamedAttributeStyle>& attributes);
/// Writes every attribute's key. Throws ESettings.
void saveAttributes(SettingsStore& store, const std::vector<NamedAttributeStyle>& attributes);

// --- "Displays": how the I/O panel of an output port shows its value ------------

/// The line stored for port `port` (value name "$PP"), or "" when none is.
std::string readPortDisplay(const SettingsStore& store, int port);
/// Stores the line of a port; "leds" (the plain panel) removes the value.
void writePortDisplay(SettingsStore& store, int port, std::string_view line);

// --- "Terminal": the options of the IDE's terminal panel (DSTERM) ---------------

struct TerminalOptions {
  bool LocalEcho = false;
  int32_t EnterSends = 0;  // 0 CR, 1 LF, 2 CR LF
  int32_t Pace = 0;        // instructions the transmitter stays full, 0 to kMaxTerminalPace
  bool operator==(const TerminalOptions&) const = default;
};
inline constexpr int32_t kMaxTerminalPace = 1000000;

/// "LocalEcho", "EnterSends" and "Pace"; each that is missing, unreadable
/// or out of range keeps its default. Never throws.
TerminalOptions readTerminalOptions(const SettingsStore& store);
/// Writes the three values. Throws ESettings.
void writeTerminalOptions(SettingsStore& store, const TerminalOptions& options);

}  // namespace tarvik
