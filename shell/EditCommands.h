// Delete, copy, cut and paste (143, 57634, 57635, 57637) act on the widget
// with the keyboard focus, and only when it is one they name: a text edit
// (line edit, plain or rich text edit) or the library tree. Anything else
// focused leaves them disabled; while the library is read-only all four are
// disabled. Paste into an edit needs text on the clipboard; paste in the
// tree moves the item marked by cut.
#pragma once

class QWidget;

namespace orbica::panes {
class CTreeLogicalVols;
}

namespace orbica::shell {

enum class EditTarget { None, TextEdit, LibraryTree };

// What the edit commands act on with focus as the focused widget.
EditTarget EditTargetOf(const QWidget* focus, const panes::CTreeLogicalVols* tree);

bool IsEditCommandEnabled(int commandId, QWidget* focus, const panes::CTreeLogicalVols* tree, bool libraryReadOnly);

// Carries the command out on its target; false when there is none.
bool DoEditCommand(int commandId, QWidget* focus, panes::CTreeLogicalVols* tree);

} // namespace orbica::shell
