// The tool-bar glyphs: our own SVG drawings in the resources, rendered at
// 24 x 24 with a greyed set for disabled buttons and a brighter set for the
// button under the mouse.
#pragma once

#include <QIcon>
#include <QString>

// The icon of glyph `name` (":/glyphs/<name>.svg") with normal, disabled
// and active (hot) pixmaps; an empty icon when there is no such glyph.
QIcon GlyphIcon(const QString& name);

// The application's own icon.
QIcon ApplicationIcon();
