#pragma once
// Edit commands the main window sends to the focused control.

class QWidget;

enum class TEditCommand { Copy, Cut, Paste, Clear, SelectAll, Undo };

// A control that handles edit commands itself implements this.
class TEditCommandIntf {
public:
    virtual ~TEditCommandIntf() = default;
    // True when the command was handled.
    virtual bool EditCommand(TEditCommand Command) = 0;
};

// Delivers Command to W: through its TEditCommandIntf when it has one, else through
// Qt's own slot (copy, cut, paste, selectAll, undo; Clear deletes the selection). A read-only
// text edit takes only Copy and SelectAll.
// Returns true when something took the command.
bool SendEditCommand(QWidget* W, TEditCommand Command);
