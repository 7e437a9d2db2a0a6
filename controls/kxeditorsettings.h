#pragma once
// The editor and grid settings carried onto one control: ApplyEditorSettings looks at the
// control's class and applies what fits it; applying twice gives the same as once.

class QFont;
class QWidget;

// What the data grids take of the settings; the grids implement it.
class TkxDataGridSettings {
public:
    virtual ~TkxDataGridSettings() = default;
    // The data font of the program options (fixed pitch).
    virtual void SetDataFont(const QFont& Font) = 0;
    // The horizontal grid has a default column width; the vertical grid has none.
    virtual bool HasDefaultColumnWidth() const = 0;
    // Pixels, measured in the grid's font.
    virtual void SetDefaultColumnWidth(int Width) = 0;
};

// The first class that fits decides (descendants included):
// - a plain text box (QPlainTextEdit): the editor font;
// - the SQL editor: the editor property set, the shared editor menu (it keeps its own when the
//   main window has none);
// - the change-tracking string grid: its grid mode becomes geAccess, nothing else;
// - a data grid (TkxDataGridSettings): the data font and, for the horizontal grid, a default
//   column width of DataColWidthH capital letters "A";
// - any other string grid or table widget: the data font;
// - anything else is left untouched.
void ApplyEditorSettings(QWidget* Control);
