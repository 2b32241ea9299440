// The scanner's attributes (the colours and styles of its token kinds): the
// colour schemes the settings offer, and their persistence under
// "Attributes" in the settings store. The editor's lexer paints with them.
#pragma once

#include "assembler/Scanner.h"

namespace tarvik {

class SettingsStore;

/// Loads the scanner's attributes from "Attributes" (one key per attribute
/// name); a store without that key gives the Default colour scheme. An
/// attribute without its key keeps its values. Throws ESettings at
/// the first unreadable attribute, which keeps its values, as do the ones
/// after it; the ones before it are loaded. Wrap in logStoreFailure to log
/// "Failure: ...".
void loadScannerAttributes(const SettingsStore& store, TSynHighLighterIDE& scanner);
/// Saves every attribute of the scanner under "Attributes". Throws ESettings.
void saveScannerAttributes(SettingsStore& store, const TSynHighLighterIDE& scanner);

/// The colour schemes the settings offer: Default (dark text on the
/// platform's paper) and Dark (light text on a dark paper).
enum class ColorScheme { Default, Dark };

/// Sets every attribute's colours and the bold and italic of the five the
/// settings name to the scheme. Default gives "Opcodes" blue and bold,
/// "Directives" purple, bold and italic, "Idents" navy, "Numbers" teal,
/// "Comment" grey and italic (the styles of Idents and Numbers stay) and
/// no colour of its own to the rest; Dark gives every attribute a dark
/// background.
void applyColorScheme(TSynHighLighterIDE& scanner, ColorScheme scheme);

}  // namespace tarvik
