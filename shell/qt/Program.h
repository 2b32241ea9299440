// What the whole IDE shares, apart from any window or command: the one
// scanner/assembler object and the title and version texts.
#pragma once

#include <QString>

#include "base/Product.h"

namespace tarvik {
class TSynPicoBlaze;
}

// The program's one scanner/assembler object, shared by every editor's
// highlighter, the assembler driver and the formatter.
tarvik::TSynPicoBlaze& SynPicoBlaze();

// The application title and the product version text.
inline const QString kApplicationTitle = QString::fromLatin1(tarvik::kProductTitle);
inline const QString kProductVersion = QStringLiteral(TARVIK_VERSION);
inline constexpr bool kHasVersionInfo = true;
