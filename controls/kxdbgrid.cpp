/*
 * Holds grid rules as free functions without state of their own: option sets are reduced and
 * translated, a field becomes cell or editor text, and a whole dataset can be selected. The text
 * functions ask for a bounded prefix of a value. DBGridTextEditable tests the same limit as
 * DBGridEditText, so a value shown cut in the editor is also refused for editing.
 */
#include "controls/kxdbgrid.h"

#include "core/kxsub_msg.h"
#include "platform/db/fdquery.h"
#include "platform/ui/customgrid.h"
#include "platform/ui/dbgridcolumns.h"
#include "platform/ui/dbgridshared.h"
#include "platform/ui/dbgridlink.h"
#include "platform/ui/escwatch.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"

TDBGridOptions DBGridStoredOptions(TDBGridOptions Value) {
    if (Value & dgRowSelect) Value &= ~TDBGridOptions(dgEditing | dgAlwaysShowEditor);
    return Value;
}

// Flags are translated one by one; conflicts such as row select with editing have to be removed by
// DBGridStoredOptions beforehand.
TGridOptions DBGridBaseOptions(TDBGridOptions Value) {
    TGridOptions O = 0;
    if (Value & dgColLines) O |= goFixedVertLine | goVertLine;
    if (Value & dgRowLines) O |= goFixedHorzLine | goHorzLine;
    if (Value & dgColumnResize) O |= goColSizing | goColMoving;
    if (Value & dgTabs) O |= goTabs;
    if (Value & dgRowSelect) O |= goRowSelect;
    if (Value & dgEditing) O |= goEditing;
    if (Value & dgAlwaysShowEditor) O |= goAlwaysShowEditor;
    return O;
}

QString DBGridDisplayText(const TFDField* Field) {
    return Field ? Field->TextPrefix(CellTextMaxChars) : QString();
}

QString DBGridEditText(TFDField* Field) {
    if (!Field) return QString();
    // Two hex digits stand for one byte, hence the doubled length.
    if (Field->DataType() == ftBlob) return Field->TextPrefix(2 * BlobEditBytes);
    // A value the editor cannot hold is not edited in place: it shows what the cell shows.
    bool Cut = false;
    const QString Text = Field->TextPrefix(InplaceEditMaxLength, &Cut);
    return Cut ? Text.left(CellTextMaxChars) : Text;
}

int DBGridEditLimit(TFDField* Field) {
    if (!Field) return 0;
    switch (Field->DataType()) {
        case ftString:
        case ftWideString:
        case ftFixedWideChar:
            return Field->Size() > 0 ? Field->Size() : 0;
        default:
            return 0;
    }
}

bool DBGridTextEditable(TFDField* Field) {
    if (!Field || Field->DataType() == ftBlob || Field->DataType() == ftMemo) return false;
    bool Cut = false;
    Field->TextPrefix(InplaceEditMaxLength, &Cut);
    return !Cut;
}

bool DBGridConfirmDelete(TDBGridOptions Options, int Count) {
    if (!(Options & dgConfirmDelete)) return true;
    const QString Text = Count < 2 ? QStringLiteral("レコードを削除しますか？")
                                   : QStringLiteral("選択されたレコードをすべて削除してよいですか？");
    return ShowMsg(Text, MB_OKCANCEL | MB_ICONQUESTION) != IDCANCEL;
}

TEditStyle DBGridItemEditStyle(TDBGridItem* Item) {
    if (!Item) return TEditStyle::esSimple;
    // An explicit button style wins over a pick list; only cbsAuto goes on to the test below.
    switch (Item->ButtonStyle()) {
        case cbsEllipsis:
            return TEditStyle::esEllipsis;
        case cbsNone:
            return TEditStyle::esSimple;
        case cbsAuto:
            break;
    }
    if (Item->HasPickList() && !Item->PickList().isEmpty() && !Item->ReadOnly())
        return TEditStyle::esPickList;
    return TEditStyle::esSimple;
}

void DBGridSelectAllRecords(TDataSet* DataSet, TBookmarkList& Selected) {
    if (!DataSet || !DataSet->Active()) return;
    TkxWaitCursor Wait;
    TkxLongWork Work;
    DataSet->DisableControls();
    // Enables the controls again on every way out, the return after Escape included.
    struct TEnable {
        TDataSet* DataSet;
        ~TEnable() { DataSet->EnableControls(); }
    } Enable{DataSet};
    QList<TBookmark> Added;
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next()) {
        // Escape takes back what this walk selected.
        if (TkxEscWatcher::Poll()) {
            for (const TBookmark& B : std::as_const(Added)) Selected.Select(B, false);
            return;
        }
        const TBookmark B = DataSet->GetBookmark();
        int Index = 0;
        // Records selected earlier stay out of Added. With two selected before and three added by
        // the walk, Escape takes back the three and keeps the two.
        if (Selected.Find(B, Index)) continue;
        Selected.Select(B, true);
        Added << B;
    }
}
