#pragma once
// The data grids' in-place editor: a line edit with an optional ellipsis button and a pick
// list, whose copy, paste and clear work on the grid's selected records when it has some.

#include <QStringList>

#include "platform/ui/customgrid.h"

class QListWidget;
class QToolButton;

// What a data grid gives its editor. A grid that derives from TCustomGrid implements it; the
// editor finds it on its grid.
class TDBGridEditorHost {
public:
    virtual ~TDBGridEditorHost() = default;
    // Number of selected records (SelectedRows or SelectedCols).
    virtual int SelectedRecordCount() const = 0;
    // Copies the selected records as tab-separated text.
    virtual void CopySelectedRecords() = 0;
    // Inserts and posts one record a line, field values in field order (values beyond the
    // field count dropped). Called only after the grid's modify check agreed.
    virtual void PasteRecords(const QList<QStringList>& Records) = 0;
    // Deletes the selected records, last to first, after the grid's delete question.
    virtual void DeleteSelectedRecords() = 0;
    // The ellipsis button was pressed.
    virtual void EditButtonClick() = 0;
    // The pick list of the current cell and how many rows it shows.
    virtual QStringList PickListItems() = 0;
    virtual int DropDownRows() = 0;
    // A pick-list value was chosen: the current field's text becomes it.
    virtual void PickListAccepted(const QString& Value) = 0;
    // The current column's (row's) read-only state and font.
    virtual bool EditorReadOnly() = 0;
    virtual QFont EditorFont() = 0;
};

class TDBGridInplaceEdit : public TCustomGridInplaceEdit {
    Q_OBJECT
public:
    explicit TDBGridInplaceEdit(TCustomGrid* Grid);

    TEditStyle EditStyle() const { return FEditStyle; }
    QToolButton* EditButton() const { return FButton; }
    QListWidget* PickList() const { return FPickList; }
    bool ListVisible() const;

    // Base refresh, then the style, read-only state and font of the current cell.
    void UpdateContents() override;
    // Opens the pick list filled from the grid; closes it, taking the chosen value on Accept.
    void DropDown();
    void CloseUp(bool Accept);

    // Copy: the grid's records when some are selected, else the selected text. Paste: nothing
    // unless the grid lets the cell change; a text with tabs or line ends is pasted as records,
    // any other into the text. Clear: likewise, the selected records or the selected text.
    bool EditCommand(TEditCommand Command) override;

protected:
    // Left or Right while the whole text is selected (an empty text counts) and Enter hand the
    // text and then the key to the grid.
    void KeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    bool eventFilter(QObject* Watched, QEvent* E) override;
    void resizeEvent(QResizeEvent* E) override;

private:
    TDBGridEditorHost* Host() const;
    void SetEditStyle(TEditStyle Value);
    void PlaceButton();

    TEditStyle FEditStyle = TEditStyle::esSimple;
    QToolButton* FButton = nullptr;
    QListWidget* FPickList = nullptr;
};
