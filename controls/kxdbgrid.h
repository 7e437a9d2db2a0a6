#pragma once
// What both data grids share at grid level: the option set, the base grid options it gives,
// the edit-text rules of a field and the delete question.

#include <QString>

#include "platform/ui/grid.h"

class TBookmarkList;
class TDataSet;
class TDBGridItem;
class TFDField;

enum TDBGridOption : unsigned {
    dgEditing = 0x0001,
    dgAlwaysShowEditor = 0x0002,
    dgTitles = 0x0004,
    dgIndicator = 0x0008,
    dgColumnResize = 0x0010,
    dgColLines = 0x0020,
    dgRowLines = 0x0040,
    dgTabs = 0x0080,
    dgRowSelect = 0x0100,
    dgAlwaysShowSelection = 0x0200,
    dgConfirmDelete = 0x0400,
    dgCancelOnExit = 0x0800,
    dgMultiSelect = 0x1000,
};
using TDBGridOptions = unsigned;

// A new grid's options, and the default recorded for a stored description (without
// dgAlwaysShowEditor).
inline constexpr TDBGridOptions DBGridInitialOptions = dgEditing | dgAlwaysShowEditor | dgTitles |
                                                       dgIndicator | dgColumnResize | dgColLines |
                                                       dgRowLines | dgTabs | dgConfirmDelete | dgCancelOnExit;
inline constexpr TDBGridOptions DBGridDefaultOptions =
    DBGridInitialOptions & ~TDBGridOptions(dgAlwaysShowEditor);

// dgRowSelect drops dgEditing and dgAlwaysShowEditor.
TDBGridOptions DBGridStoredOptions(TDBGridOptions Value);
// The base grid's options for a grid's options.
TGridOptions DBGridBaseOptions(TDBGridOptions Value);

// The text a cell shows for a field: its display text, of a long value only the first
// CellTextMaxChars characters (the rest is never converted). Empty without a field.
QString DBGridDisplayText(const TFDField* Field);
// The editor's text for a field: the hex of the first 100 bytes of a binary value, the text
// of a value the in-place editor holds, else what the cell shows. Empty without a field.
QString DBGridEditText(TFDField* Field);
// The editor's length limit for a field (0: none): the declared length of a string field.
int DBGridEditLimit(TFDField* Field);
// False for the kinds a grid cell cannot edit as text (binary values and narrow memos) and
// for a value longer than the in-place editor holds (its editor dialog still takes it whole).
bool DBGridTextEditable(TFDField* Field);

// The delete question for Count selected records ("レコードを削除しますか？" below two, else the
// "すべて" one), asked only with dgConfirmDelete; true unless the answer is Cancel.
bool DBGridConfirmDelete(TDBGridOptions Options, int Count);

// The editor style of a column (row): its button style, or with the automatic style a pick list
// when it has one and may change; none for no item.
TEditStyle DBGridItemEditStyle(TDBGridItem* Item);

// Every record of DataSet joins Selected: the records are walked from the first to the last
// under the wait cursor, with the dataset's controls disabled meanwhile. Escape stops the walk
// and leaves Selected as it was.
void DBGridSelectAllRecords(TDataSet* DataSet, TBookmarkList& Selected);
