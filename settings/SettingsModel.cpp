// Readers and writers of the stored settings with their fallbacks.
#include "settings/SettingsModel.h"

#include <algorithm>
#include <cstdio>

#include "settings/ChainModel.h"

namespace tarvik {

namespace {

constexpr int32_t kBold = 1, kItalic = 2, kUnderline = 4;

std::string attributeKey(std::string_view name) { return std::string(kAttributesKey) + "\\" + std::string(name); }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

// --- Window ---------------------------------------------------------------------

RestoredWindowSettings readWindowSettings(SettingsStore& store, bool hasVersionInfo) {
  RestoredWindowSettings result;
  WindowSettings& w = result.window;
  try {
    store.openKey(kWindowKey, true);
    if (hasVersionInfo) result.LastVersion = store.readStringOrEmpty(kWindowKey, "LastVersion");
    w.Left = store.readInteger(kWindowKey, "Left");
    w.Top = store.readInteger(kWindowKey, "Top");
    w.Width = store.readInteger(kWindowKey, "Width");
    w.Height = store.readInteger(kWindowKey, "Height");
    result.SizeStored = true;
  } catch (const ESettings&) {
    // The group ends here; what was not read keeps its default.
  }
  try {
    w.Maximized = store.readInteger(kWindowKey, "Maximized") != 0;
    w.ShowStatusbar = store.readInteger(kWindowKey, "ShowStatusbar") != 0;
    w.ShowLogPane = store.readInteger(kWindowKey, "ShowLogPane") != 0;
  } catch (const ESettings&) {
  }
  return result;
}

void writeWindowSettings(SettingsStore& store, const WindowSettings& window,
                         const std::optional<std::string>& productVersion) {
  if (productVersion) store.writeString(kWindowKey, "LastVersion", *productVersion);
  store.writeInteger(kWindowKey, "Left", window.Left);
  store.writeInteger(kWindowKey, "Top", window.Top);
  store.writeInteger(kWindowKey, "Width", window.Width);
  store.writeInteger(kWindowKey, "Height", window.Height);
  store.writeInteger(kWindowKey, "Maximized", window.Maximized ? 1 : 0);
  store.writeInteger(kWindowKey, "ShowStatusbar", window.ShowStatusbar ? 1 : 0);
  store.writeInteger(kWindowKey, "ShowLogPane", window.ShowLogPane ? 1 : 0);
}

// --- MRUFiles -------------------------------------------------------------------

std::string recentFileValueName(int n) { return "MRUFile" + std::to_string(n); }

std::vector<std::string> readRecentFiles(SettingsStore& store) {
  std::vector<std::string> files;
  try {
    store.openKey(kMRUFilesKey, true);
    for (int n = kRecentFileCount; n >= 1; --n) {
      std::string file = store.readStringOrEmpty(kMRUFilesKey, recentFileValueName(n));
      if (!file.empty()) files.push_back(file);
    }
  } catch (const ESettings&) {
  }
  return files;
}

void writeRecentFiles(SettingsStore& store, const std::vector<std::string>& recent) {
  for (int n = 1; n <= kRecentFileCount; ++n) {
    if (static_cast<size_t>(n - 1) < recent.size())
      store.writeString(kMRUFilesKey, recentFileValueName(n), recent[static_cast<size_t>(n - 1)]);
    else
      store.deleteValue(kMRUFilesKey, recentFileValueName(n));
  }
}

// --- Options --------------------------------------------------------------------

std::optional<int32_t> readProcessorVariant(SettingsStore& store, const LogFn& log) {
  std::optional<int32_t> variant;
  logStoreFailure(log, [&] {
    store.openKey(kOptionsKey, true);
    // A value never written is no failure: the first variant stays.
    if (!store.readValue(kOptionsKey, "Tarvik")) return;
    variant = store.readInteger(kOptionsKey, "Tarvik");
  });
  return variant;
}

bool writeProcessorVariant(SettingsStore& store, TPicoBlazeVariant variant, const LogFn& log) {
  return logStoreFailure(log, [&] { store.writeInteger(kOptionsKey, "Tarvik", static_cast<uint8_t>(variant)); });
}

// --- Editor ---------------------------------------------------------------------

namespace {

// The "Editor" values in their order; throws ESettings at the first one that
// cannot be read, leaving the ones before it set.
template <class Settings>
void readEditorValues(const SettingsStore& store, Settings& out) {
  std::string name = store.readStringOrEmpty(kEditorKey, "FontName");
  out.FontName = name.empty() ? std::string(kDefaultFontName) : name;
  // The dialog offers 6 to 24: a value outside, typed into the file, is
  // taken at the nearest end rather than making the text vanish.
  out.FontSize = std::clamp(store.readInteger(kEditorKey, "FontSize"), kMinFontSize, kMaxFontSize);
  out.SmartTab = store.readBool(kEditorKey, "SmartTab");
  out.TabIndent = store.readBool(kEditorKey, "TabIndent");
  out.TabsToSpaces = store.readBool(kEditorKey, "TabsToSpaces");
  out.TabDelete = store.readBool(kEditorKey, "TabDelete");
  out.AutoIndent = store.readBool(kEditorKey, "AutoIndent");
}

}  // namespace

EditorPageSettings readEditorPageSettings(const SettingsStore& store) {
  EditorPageSettings page;
  try {
    readEditorValues(store, page);
  } catch (const ESettings&) {
    // The page keeps what it read; only the font falls back.
    page.FontName = kDefaultFontName;
    page.FontSize = kDefaultFontSize;
  }
  return page;
}

EditorSettings readEditorSettings(const SettingsStore& store) {
  EditorSettings editor;
  try {
    readEditorValues(store, editor);
  } catch (const ESettings&) {
    return EditorSettings{};
  }
  return editor;
}

void writeEditorSettings(SettingsStore& store, const EditorSettings& editor) {
  store.writeString(kEditorKey, "FontName", editor.FontName);
  store.writeInteger(kEditorKey, "FontSize", editor.FontSize);
  store.writeBool(kEditorKey, "SmartTab", editor.SmartTab);
  store.writeBool(kEditorKey, "TabIndent", editor.TabIndent);
  store.writeBool(kEditorKey, "TabsToSpaces", editor.TabsToSpaces);
  store.writeBool(kEditorKey, "TabDelete", editor.TabDelete);
  store.writeBool(kEditorKey, "AutoIndent", editor.AutoIndent);
}

bool readChipRules(const SettingsStore& store) {
  try {
    return store.readBool(kOptionsKey, "ChipRules");
  } catch (const ESettings&) {
    return false;
  }
}

void writeChipRules(SettingsStore& store, bool on) { store.writeBool(kOptionsKey, "ChipRules", on); }

std::string readDefines(const SettingsStore& store) {
  try {
    return store.readStringOrEmpty(kOptionsKey, "Defines");
  } catch (const ESettings&) {
    return {};
  }
}

void writeDefines(SettingsStore& store, std::string_view text) { store.writeString(kOptionsKey, "Defines", text); }

int readHistoryMB(const SettingsStore& store) {
  try {
    return std::clamp<int>(store.readInteger(kOptionsKey, "HistoryMB"), 0, kMaxHistoryMB);
  } catch (const ESettings&) {
    return kDefaultHistoryMB;
  }
}

void writeHistoryMB(SettingsStore& store, int megabytes) {
  store.writeInteger(kOptionsKey, "HistoryMB", std::clamp(megabytes, 0, kMaxHistoryMB));
}

bool readOpenPorts(const SettingsStore& store) {
  try {
    return store.readBool(kOptionsKey, "OpenPorts");
  } catch (const ESettings&) {
    return false;
  }
}

void writeOpenPorts(SettingsStore& store, bool on) { store.writeBool(kOptionsKey, "OpenPorts", on); }

bool readCodeInsight(const SettingsStore& store) {
  try {
    return store.readBool(kEditorKey, "CodeInsight");
  } catch (const ESettings&) {
    return true;
  }
}

void writeCodeInsight(SettingsStore& store, bool on) { store.writeBool(kEditorKey, "CodeInsight", on); }

// --- Columns --------------------------------------------------------------------

ColumnStops readColumnSettingsForDialog(const SettingsStore& store) {
  try {
    return {store.readInteger(kColumnsKey, "Column1"), store.readInteger(kColumnsKey, "Column2"),
            store.readInteger(kColumnsKey, "Column3")};
  } catch (const ESettings&) {
    return ColumnStops{};
  }
}

std::optional<ColumnStops> readColumnSettings(SettingsStore& store) {
  try {
    store.openKey(kColumnsKey, true);
  } catch (const ESettings&) {
    return std::nullopt;
  }
  return readColumnSettingsForDialog(store);
}

void writeColumnSettings(SettingsStore& store, const ColumnStops& columns) {
  store.writeInteger(kColumnsKey, "Column1", columns.Column1);
  store.writeInteger(kColumnsKey, "Column2", columns.Column2);
  store.writeInteger(kColumnsKey, "Column3", columns.Column3);
}

// --- Time -----------------------------------------------------------------------

int32_t readFrequencyMHz(const SettingsStore& store) {
  std::string text;
  try {
    text = store.readString(kTimeKey, "Frequency");
  } catch (const ESettings&) {
    return kDefaultFrequencyMHz;
  }
  int32_t value = decimalOrZero(trimmed(text));
  return value > 0 ? value : kDefaultFrequencyMHz;
}

std::string readFrequencyText(const SettingsStore& store) {
  try {
    return store.readStringOrEmpty(kTimeKey, "Frequency");
  } catch (const ESettings&) {
    return "80";
  }
}

void writeFrequencyText(SettingsStore& store, std::string_view text) { store.writeString(kTimeKey, "Frequency", text); }

// --- Attributes -----------------------------------------------------------------

void loadAttributes(const SettingsStore& store, std::vector<NamedAttributeStyle>& attributes) {
  for (NamedAttributeStyle& attribute : attributes) {
    std::string key = attributeKey(attribute.Name);
    if (!store.keyExists(key)) continue;
    AttributeStyle style;
    style.Foreground = static_cast<uint32_t>(store.readInteger(key, "Foreground"));
    style.Background = static_cast<uint32_t>(store.readInteger(key, "Background"));
    int32_t bits = store.readInteger(key, "Style");
    style.Bold = (bits & kBold) != 0;
    style.Italic = (bits & kItalic) != 0;
    style.Underline = (bits & kUnderline) != 0;
    attribute.Style = style;
  }
}

void saveAttributes(SettingsStore& store, const std::vector<NamedAttributeStyle>& attributes) {
  for (const NamedAttributeStyle& attribute : attributes) {
    std::string key = attributeKey(attribute.Name);
    const AttributeStyle& style = attribute.Style;
    store.writeInteger(key, "Foreground", static_cast<int32_t>(style.Foreground));
    store.writeInteger(key, "Background", static_cast<int32_t>(style.Background));
    store.writeInteger(key, "Style", (style.Bold ? kBold : 0) | (style.Italic ? kItalic : 0) |
                                         (style.Underline ? kUnderline : 0));
  }
}

namespace {

std::string portValueName(int port) {
  char name[8];
  std::snprintf(name, sizeof name, "$%02X", static_cast<unsigned>(port & 0xFF));
  return name;
}

}  // namespace

std::string readPortDisplay(const SettingsStore& store, int port) {
  return store.readStringOrEmpty(kDisplaysKey, portValueName(port));
}

void writePortDisplay(SettingsStore& store, int port, std::string_view line) {
  if (line == "leds") {
    store.deleteValue(kDisplaysKey, portValueName(port));
    return;
  }
  store.createKey(kDisplaysKey);
  store.writeString(kDisplaysKey, portValueName(port), line);
}

TerminalOptions readTerminalOptions(const SettingsStore& store) {
  TerminalOptions options;
  try {
    options.LocalEcho = store.readBool(kTerminalKey, "LocalEcho");
  } catch (const ESettings&) {
  }
  try {
    const int32_t enter = store.readInteger(kTerminalKey, "EnterSends");
    if (enter >= 0 && enter <= 2) options.EnterSends = enter;
  } catch (const ESettings&) {
  }
  try {
    const int32_t pace = store.readInteger(kTerminalKey, "Pace");
    if (pace >= 0 && pace <= kMaxTerminalPace) options.Pace = pace;
  } catch (const ESettings&) {
  }
  return options;
}

void writeTerminalOptions(SettingsStore& store, const TerminalOptions& options) {
  store.createKey(kTerminalKey);
  store.writeBool(kTerminalKey, "LocalEcho", options.LocalEcho);
  store.writeInteger(kTerminalKey, "EnterSends", options.EnterSends);
  store.writeInteger(kTerminalKey, "Pace", options.Pace);
}

}  // namespace tarvik
