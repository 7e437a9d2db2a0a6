// The data grid frame's drawing rules, its cell editors (text, date, binary values) and the
// NULL key.

#include <QDateTimeEdit>
#include <QPainter>
#include <QToolButton>

#include "controls/fmemo.h"
#include "controls/kxdbgridh.h"
#include "controls/kxdbgridv.h"
#include "core/kxsub_options.h"
#include "platform/db/fdquery.h"
#include "platform/ui/dbgridshared.h"
#include "sqlexec/flob.h"
#include "sqlexec/rdata.h"
#include "sqlexec/rdata_sql.h"

namespace {

// Paints the cells of both grids and changes the selected field's value. The draw handlers lay a
// stripe under odd records and then write the value by its type or display mode. An edit button
// click offers the visible grid's selected field to the text, date and binary editors in turn
// until one takes it. The text and binary editors wait for a window and write its result back,
// while the date editor stays over the cell and writes at each change, so the FDate members carry
// its state between calls. Each write puts qryData into edit state first.
const QColor StripeColor(0xF9, 0xF4, 0xFF);

bool IsNumberClass(TFieldType T) {
    return T == ftInteger || T == ftFloat || T == ftBCD || T == ftLargeint;
}
// Binary values, shown as hexadecimal digits.
bool IsByteClass(TFieldType T) {
    return T == ftBlob;
}
bool IsDateClass(TFieldType T) {
    return T == ftDate || T == ftDateTime;
}

// Display text that starts with the decimal point gets a zero in front: ".5" becomes "0.5", while
// "12.5" stays as it is.
QString NumberText(const TFDField* F) {
    const QString S = DBGridDisplayText(F);
    return S.startsWith(u'.') ? u'0' + S : S;
}

void Write(QPainter* P, const QRect& Rect, const QString& Text, Qt::Alignment Align) {
    DrawCellText(P, Rect, 2, 2, Text, Align);
}

void WriteNull(QPainter* P, const QRect& Rect, Qt::Alignment Align) {
    P->save();
    P->setPen(Qt::blue);
    Write(P, Rect, QStringLiteral("(NULL)"), Align);
    P->restore();
}

// The vertical grid's rules, also the horizontal grid's standard mode. False: default drawing.
bool DrawStandard(QPainter* P, const QRect& Rect, const TFDField* F) {
    const TFieldType T = F->DataType();
    if (F->IsNull()) {
        WriteNull(P, Rect, Qt::AlignLeft);
    } else if (IsNumberClass(T)) {
        Write(P, Rect, NumberText(F), Qt::AlignRight);
    } else if (IsByteClass(T) || T == ftMemo || T == ftWideMemo || T == ftLongWord) {
        // A binary value's text is its upper-case hex digits.
        Write(P, Rect, DBGridDisplayText(F), Qt::AlignLeft);
    } else {
        return false;
    }
    return true;
}

}  // namespace

int TfraData::DrawnRecNo(bool Vertical) const {
    const TGridDataLink* Link = Vertical ? grdData1->DataLink() : &grdData2->DataLink();
    // FirstRecord is the record in the first drawn position and ActiveRecord counts on from it: 11
    // and 3 give record 14. Without a link the result is 0, which is even and so gets no stripe.
    return Link ? Link->FirstRecord() + Link->ActiveRecord() : 0;
}

void TfraData::DrawColumnCell(QPainter* P, const QRect& Rect, TColumn* Column, int State) {
    if (grdData1->FieldCount() == 0 || !Column) return;
    TFDField* F = Column->Field();
    if (!F) return;
    // Records 1, 3, 5 and so on get the stripe; a selected cell or record keeps its own colours.
    // The default drawing has to come before DrawStandard, which puts its text on top.
    if (GlobalOption.AddStripe && !(State & gdSelected) && !grdData1->SelectedRows().CurrentRowSelected() &&
        DrawnRecNo(true) % 2 == 1) {
        P->setBrush(StripeColor);
        P->setPen(Qt::black);
        grdData1->DefaultDrawColumnCell(P, Rect, Column->Index(), Column, TGridDrawState(State));
    }
    DrawStandard(P, Rect, F);
}

void TfraData::DrawRowCell(QPainter* P, const QRect& Rect, TRow* Row, int State) {
    if (!P || grdData2->FieldCount() == 0 || !Row) return;
    TFDField* F = Row->Field();
    if (!F) return;
    if (State & gdSelected) {
        P->setBrush(grdData2->palette().color(QPalette::Highlight));
        P->setPen(grdData2->palette().color(QPalette::HighlightedText));
    } else {
        P->setBrush(Row->Color());
        P->setPen(grdData2->palette().color(QPalette::Text));
    }
    if (GlobalOption.AddStripe && !(State & gdSelected) && !grdData2->SelectedCols().CurrentRowSelected() &&
        DrawnRecNo(false) % 2 == 1) {
        P->setBrush(StripeColor);
        P->setPen(Qt::black);
        grdData2->DefaultDrawRowCell(P, Rect, Row->Index(), Row, TGridDrawState(State));
    }
    const TFieldType T = F->DataType();
    // Mode 1 puts values at the left, mode 2 at the right except for binary ones, and other modes
    // use the vertical grid's rules. Modes 1 and 2 write the display text as it is, so ".5" gets
    // no zero there. A NULL in a binary column still goes right in mode 2, since NULL is tested
    // first.
    switch (GlobalOption.DataShowMode) {
        case 1:
            if (F->IsNull())
                WriteNull(P, Rect, Qt::AlignLeft);
            else
                Write(P, Rect, DBGridDisplayText(F), Qt::AlignLeft);
            break;
        case 2:
            if (F->IsNull())
                WriteNull(P, Rect, Qt::AlignRight);
            else
                Write(P, Rect, DBGridDisplayText(F), IsByteClass(T) ? Qt::AlignLeft : Qt::AlignRight);
            break;
        default:
            DrawStandard(P, Rect, F);
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Cell editors

TFDField* TfraData::VisibleSelectedField() const {
    return FGridType ? grdData1->SelectedField() : grdData2->SelectedField();
}

void TfraData::FocusVisibleGrid() {
    VisibleGrid()->setFocus();
}

bool TfraData::EditAllowed() const {
    return !(FKind == TfraDataOwner::TKind::MView) && btnUpdate->isChecked() && Writable();
}

void TfraData::grdData1EditButtonClick() {
    if (!IsOpen()) return;
    TFDField* F = VisibleSelectedField();
    if (!F) return;
    // Each editor returns true when it has dealt with the field, even if it changed nothing. A
    // text column without an ellipsis button is turned down by all three, so the click then does
    // nothing.
    if (EditText(F)) return;
    if (EditDate(F)) return;
    EditLob(F);
}

bool TfraData::EditText(TFDField* F) {
    const TFieldType T = F->DataType();
    if (T != ftString && T != ftWideString && T != ftWideMemo) return false;
    TDBGridItem* Item = nullptr;
    if (FGridType) {
        const int I = grdData1->SelectedIndex();
        if (I >= 0 && I < grdData1->Columns().Count()) Item = grdData1->Columns().Items(I);
    } else {
        const int I = grdData2->SelectedIndex();
        if (I >= 0 && I < grdData2->Rows().Count()) Item = grdData2->Rows().Items(I);
    }
    if (!Item || Item->ButtonStyle() != cbsEllipsis) return false;
    // The grid's own cell editing ends with the focus.
    tolLeft->setFocus();
    const bool ReadOnly = !EditAllowed() || !F->CanModify();
    const QString Old = F->AsString();
    const bool OldNull = F->IsNull();
    QString Text = Old;
    bool Null = OldNull;
    // The declared type is looked up in the table window's column grid by the server's name,
    // because the title may show a comment. Only json and jsonb raise the flag.
    if (FKind == TfraDataOwner::TKind::Table) {
        const QString Name = ServerName(F);
        for (int R = 1; R <= FOwner->DataColumnRowCount(); ++R)
            if (FOwner->DataColumnCell(1, R) == Name) {
                const QString Type = FOwner->DataColumnCell(2, R);
                GlobalJsonColumn = Type == u"json" || Type == u"jsonb";
                break;
            }
    }
    struct TJsonOff {
        ~TJsonOff() { GlobalJsonColumn = false; }
    } JsonOff;
    // Compared again after the window closes: if the fields were made anew meanwhile, F may point
    // to one that is gone, so nothing is written.
    const quint64 Generation = qryData->FieldsGeneration();
    // An unchanged value leaves the record alone.
    if (TfrmMemo::ShowWindow(Text, Null, true, ReadOnly) == TfrmMemo::mrOk && !ReadOnly &&
        qryData->FieldsGeneration() == Generation && (Null != OldNull || (!Null && Text != Old))) {
        // Reached only on a real change: NULL turned into an empty string counts, since the null
        // flags differ, while NULL left as NULL does not.
        qryData->Edit();
        if (Null)
            F->Clear();
        else
            F->SetAsString(Text);
    }
    FocusVisibleGrid();
    return true;
}

bool TfraData::EditDate(TFDField* F) {
    if (!IsDateClass(F->DataType())) return false;
    // True although nothing opens: the field is a date, so no other editor should be tried.
    if (!EditAllowed() || !F->CanModify()) return true;
    QRect Cell;
    QWidget* View = nullptr;
    if (FGridType) {
        Cell = grdData1->GetCellRect(grdData1->Col(), grdData1->Row());
        View = grdData1->viewport();
    } else {
        Cell = grdData2->GetCellRect(grdData2->Col(), grdData2->Row());
        View = grdData2->viewport();
    }
    const QPoint TopLeft = View->mapTo(this, Cell.topLeft());
    dtpInputDate->setGeometry(TopLeft.x() + 1, TopLeft.y() + 1, Cell.width() + 1, Cell.height() + 2);
    const QString Old = F->Text();
    const QString Shown = GlobalOption.DateFormat;
    // A date-time value is edited with its time unless its text is no longer than the date format:
    // with a 10-character format, a 19-character text shows the time and a 10-character one does
    // not. An empty value offers the time too.
    const bool WithTime = F->DataType() == ftDateTime &&
                          (Old.isEmpty() || Old.trimmed().size() > GlobalOption.DateFormat.size());
    // No field is set while the editor is being filled, so change signals from setDisplayFormat
    // and setDateTime return at once in dtpInputDateChange instead of writing to the record.
    FDateField = nullptr;
    dtpInputDate->setDisplayFormat(WithTime ? Shown + u' ' + GlobalOption.TimeFormat : Shown);
    QDateTime Value;
    if (!Old.isEmpty()) {
        Value = F->AsDateTime();
        if (F->DataType() == ftDate) Value = QDateTime(F->AsDate(), QTime(0, 0));
        // The wall-clock time as the value shows it, whatever its offset.
        if (Value.isValid()) Value = QDateTime(Value.date(), Value.time());
    }
    if (!Value.isValid()) Value = QDateTime(QDate::currentDate(), QTime(0, 0));
    dtpInputDate->setDateTime(Value);
    FDateOld = Old;
    FDateField = F;
    FDateGeneration = qryData->FieldsGeneration();
    dtpInputDate->show();
    dtpInputDate->raise();
    dtpInputDate->setFocus();
    return true;
}

void TfraData::dtpInputDateChange() {
    if (!FDateField || qryData->FieldsGeneration() != FDateGeneration || !IsOpen()) return;
    TFDField* F = FDateField;
    qryData->Edit();
    F->SetAsString(DataDateEditorText(FDateOld, dtpInputDate->dateTime(), F->DataType() == ftDate));
}

// The field is dropped before the editor hides, so a change that arrives later finds nothing to
// write to.
void TfraData::dtpInputDateCloseUp() {
    FDateField = nullptr;
    dtpInputDate->hide();
    FocusVisibleGrid();
}

bool TfraData::EditLob(TFDField* F) {
    if (F->DataType() != ftBlob) return false;
    const TfraDataOwner::TKind Kind = FKind;
    const bool ReadOnly = Kind == TfraDataOwner::TKind::SQL || Kind == TfraDataOwner::TKind::View ||
                          Kind == TfraDataOwner::TKind::MView || !btnUpdate->isChecked() || !Writable() ||
                          !F->CanModify();
    QByteArray Stream;
    bool SetNull = false;
    const quint64 Generation = qryData->FieldsGeneration();
    if (!TfrmLob::ShowWindow(this, F, Stream, ReadOnly, &SetNull) || ReadOnly ||
        qryData->FieldsGeneration() != Generation)
        return true;
    // An explicit NULL comes first. Without it a NULL field is written only when bytes came back,
    // so opening and closing the window does not turn NULL into an empty value.
    if (SetNull) {
        qryData->Edit();
        F->Clear();
    } else if (F->IsNull() ? !Stream.isEmpty() : Stream != F->AsBytes()) {
        // An unchanged value leaves the record alone.
        qryData->Edit();
        F->SetAsBytes(Stream);
    }
    return true;
}

void TfraData::GridKeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    if (!btnUpdate->isChecked() || !IsOpen()) return;
    // Only the Ctrl bit is tested, so the keypad's own modifier does not get in the way.
    if (Key != Qt::Key_0 || !(Shift & Qt::ControlModifier)) return;
    TFDField* F = VisibleSelectedField();
    if (!F || !F->CanModify()) return;
    qryData->Edit();
    F->Clear();
    Key = 0;
}
