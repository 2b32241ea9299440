// Conversion between the scanner's attributes and their stored form.
#include "settings/qt/dialogs/ScannerAttributes.h"

namespace tarvik {

std::vector<NamedAttributeStyle> attributeStyles(const TSynHighLighterIDE& scanner)
{
    std::vector<NamedAttributeStyle> styles;
    for (const TSynHighlighterAttribute& a : scanner.Attributes())
        styles.push_back({std::string(a.Name), {a.Foreground, a.Background, a.Bold, a.Italic, a.Underline}});
    return styles;
}

void applyAttributeStyles(TSynHighLighterIDE& scanner, const std::vector<NamedAttributeStyle>& styles)
{
    for (TSynHighlighterAttribute& a : scanner.Attributes())
        for (const NamedAttributeStyle& s : styles)
            if (s.Name == a.Name) {
                a.Foreground = s.Style.Foreground;
                a.Background = s.Style.Background;
                a.Bold = s.Style.Bold;
                a.Italic = s.Style.Italic;
                a.Underline = s.Style.Underline;
            }
}

void loadScannerAttributes(const SettingsStore& store, TSynHighLighterIDE& scanner)
{
    std::vector<NamedAttributeStyle> styles = attributeStyles(scanner);
    try {
        loadAttributes(store, styles);
    } catch (const ESettings&) {
        applyAttributeStyles(scanner, styles);
        throw;
    }
    applyAttributeStyles(scanner, styles);
}

void saveScannerAttributes(SettingsStore& store, const TSynHighLighterIDE& scanner)
{
    saveAttributes(store, attributeStyles(scanner));
}

}  // namespace tarvik
