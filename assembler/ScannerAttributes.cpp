#include "assembler/ScannerAttributes.h"

#include <vector>

#include "settings/SettingsModel.h"

namespace tarvik {

// --- colour schemes ---------------------------------------------------------

void applyColorScheme(TSynHighLighterIDE& scanner, ColorScheme scheme) {
  struct Colours {
    uint32_t foreground;
    int style;  // 1 bold, 2 italic; -1 keeps the style
  };
  // In the order of TAttributeIndex: Comment, Identifier, Illegal char,
  // Reserved word, Number, Space, String, Symbol, Preprocessor.
  static const Colours kDefault[kAttributeCount] = {
      {0x808080, 2}, {0x000080, -1}, {kColorNone, -1}, {0x0000FF, 1}, {0x008080, -1},
      {kColorNone, -1}, {kColorNone, -1}, {kColorNone, -1}, {0x800080, 3}};
  static const Colours kDark[kAttributeCount] = {
      {0x7F9F7F, 2}, {0xDCDCCC, -1}, {0xFF6060, -1}, {0x8CB4F0, 1}, {0x8CD0D3, -1},
      {0xDCDCCC, -1}, {0xE0B080, -1}, {0xC8C8C8, -1}, {0xD7A0E0, 3}};
  static constexpr uint32_t kDarkPaper = 0x232629;
  const Colours* colours = scheme == ColorScheme::Dark ? kDark : kDefault;
  for (size_t i = 0; i < kAttributeCount; ++i) {
    TSynHighlighterAttribute& a = scanner.Attributes()[i];
    a.Foreground = colours[i].foreground;
    a.Background = scheme == ColorScheme::Dark ? kDarkPaper : kColorNone;
    if (colours[i].style >= 0) {
      a.Bold = colours[i].style & 1;
      a.Italic = colours[i].style & 2;
      a.Underline = false;
    }
  }
}

// --- persistence -----------------------------------------------------------

namespace {

std::vector<NamedAttributeStyle> namedStyles(const TSynHighLighterIDE& scanner) {
  std::vector<NamedAttributeStyle> styles;
  for (const TSynHighlighterAttribute& a : scanner.Attributes())
    styles.push_back({std::string(a.Name), {a.Foreground, a.Background, a.Bold, a.Italic, a.Underline}});
  return styles;
}

}  // namespace

void loadScannerAttributes(const SettingsStore& store, TSynHighLighterIDE& scanner) {
  // Colours never stored are not plain black: a fresh store starts with the
  // Default scheme.
  if (!store.keyExists(kAttributesKey)) {
    applyColorScheme(scanner, ColorScheme::Default);
    return;
  }
  std::vector<NamedAttributeStyle> styles = namedStyles(scanner);
  auto copyBack = [&] {
    for (size_t i = 0; i < styles.size(); ++i) {
      TSynHighlighterAttribute& a = scanner.Attributes()[i];
      const AttributeStyle& s = styles[i].Style;
      a.Foreground = s.Foreground;
      a.Background = s.Background;
      a.Bold = s.Bold;
      a.Italic = s.Italic;
      a.Underline = s.Underline;
    }
  };
  try {
    loadAttributes(store, styles);
  } catch (const ESettings&) {
    copyBack();  // the attributes read before the failure stay read
    throw;
  }
  copyBack();
}

void saveScannerAttributes(SettingsStore& store, const TSynHighLighterIDE& scanner) {
  saveAttributes(store, namedStyles(scanner));
}

}  // namespace tarvik
