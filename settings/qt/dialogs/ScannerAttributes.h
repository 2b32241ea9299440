// The scanner's display attributes in the settings store ("Attributes"), one
// key per attribute named as the scanner names it.
#pragma once

#include <vector>

#include "assembler/Scanner.h"
#include "settings/SettingsModel.h"

namespace tarvik {

std::vector<NamedAttributeStyle> attributeStyles(const TSynHighLighterIDE& scanner);
/// Sets each attribute of `scanner` whose name is in `styles`.
void applyAttributeStyles(TSynHighLighterIDE& scanner, const std::vector<NamedAttributeStyle>& styles);

/// Loads every stored attribute into the scanner; attributes without a key
/// keep their values. Throws ESettings at the first unreadable attribute;
/// the ones read before it are applied.
void loadScannerAttributes(const SettingsStore& store, TSynHighLighterIDE& scanner);
/// Writes every attribute. Throws ESettings.
void saveScannerAttributes(SettingsStore& store, const TSynHighLighterIDE& scanner);

}  // namespace tarvik
