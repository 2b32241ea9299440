// A plain accessible interface for the editor controls while no assistive
// technology is running.
#pragma once

namespace tarvik {

/// QScintilla's own accessible interface turns the byte position of every
/// change and caret move into a character offset counted from the start of
/// the document, so each keystroke costs time in proportion to how far down
/// a large file it is typed (about 10 ms of a 20 ms keystroke at the end of
/// 1 MB). This installs an accessibility factory that gives every QScintilla
/// editor a plain editable-text interface instead, except while an assistive
/// technology is active, when QScintilla's full interface is kept.
///
/// Accessibility factories are asked in the order they were installed and
/// QScintilla installs its own with the first editor, so call this once
/// after the QApplication is created and before the first editor exists;
/// later calls change nothing.
void installEditorAccessibility();

}  // namespace tarvik
