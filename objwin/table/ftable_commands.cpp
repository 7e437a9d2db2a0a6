// The table window's commands: the column grid's editing rules and row commands, the
// constraint tree's popup, print, save and the output menu, test data and the policy window.

#include "objwin/table/ftable.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QComboBox>
#include <QMenu>
#include <QSaveFile>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <variant>

#include "controls/fmemo.h"
#include "controls/fprint.h"
#include "controls/kxcomctrls.h"
#include "controls/kxgrid.h"
#include "controls/kximages.h"
#include "controls/kxstdctl.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_text.h"
#include "main/fmain_windows.h"
#include "main/fobject.h"
#include "main/fobject_script.h"
#include "objwin/table/ftable_create.h"
#include "platform/inifile/fileerror.h"
#include "platform/ui/actionlist.h"
#include "platform/ui/application.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"
#include "sqlexec/rmemo.h"

namespace {

// Class names of the windows the tree opens, by node kind.
const char16_t* const NodeClasses[] = {u"TfrmConst", u"TfrmIndex", u"TfrmTrigger"};

// The enabling check and the command look the generator up under this one name, so both depend on
// the same registration.
const QString DataGenerateClass = u"TfrmDataGenerate"_qs;

}  // namespace

// Needs the controls and the menu and output actions to exist already; only the two move actions
// are made here. Commands started by the user go through RunGuarded, while the grid's select, edit
// and pick list callbacks are called directly.
void TfrmTable::ConnectCommands() {
    grdColumn->SetOptions(grdColumn->Options() | goEditing);
    grdColumn->OnSelectCell = [this](QObject*, int C, int R, bool& CanSelect) { grdColumnSelectCell(C, R, CanSelect); };
    grdColumn->OnSetEditText = [this](QObject*, int C, int R, const QString& Value) {
        grdColumnSetEditText(C, R, Value);
    };
    grdColumn->OnShowEditor = [this](TkxStringGrid*, int C, int R, TkxInplaceEditor* Editor) {
        grdColumnShowEditor(C, R, Editor);
    };
    grdColumn->OnGetPickListitems = [this](int C, int R, QStringList& Items) { grdColumnGetPickListitems(C, R, Items); };
    grdColumn->OnEditButtonClick = [this](QObject*) { RunGuarded([this] { grdColumnEditButtonClick(); }); };
    connect(btnColInsert, &QToolButton::clicked, this, [this] { RunGuarded([this] { btnColInsertClick(); }); });
    connect(btnColDelete, &QToolButton::clicked, this, [this] { RunGuarded([this] { btnColDeleteClick(); }); });

    // The move buttons follow their actions' enabling.
    auto MoveAction = [this](QToolButton* Button, const char* Name) {
        // setDefaultAction makes a button show its action's icon and tooltip, so the action first
        // copies both from the button; otherwise the button would lose them.
        auto* A = new QAction(Button->icon(), Button->toolTip(), this);
        A->setObjectName(QString::fromLatin1(Name));
        A->setToolTip(Button->toolTip());
        Button->setDefaultAction(A);
        return A;
    };
    actColUp = MoveAction(btnColUp, "actColUp");
    actColDown = MoveAction(btnColDown, "actColDown");
    connect(actColUp, &QAction::triggered, this, [this] { RunGuarded([this] { actColUpExecute(); }); });
    connect(actColDown, &QAction::triggered, this, [this] { RunGuarded([this] { actColDownExecute(); }); });
    actList->SetOnUpdate(actColUp, [this](QAction* A) { A->setEnabled(ColUpEnabled()); });
    actList->SetOnUpdate(actColDown, [this](QAction* A) { A->setEnabled(ColDownEnabled()); });

    // textEdited and, below, clicked are sent for the user's input only, not for setText or
    // setChecked, so filling these controls from code does not run Onchange.
    connect(txtComment, &QLineEdit::textEdited, this, &TfrmTable::Onchange);
    connect(chkPolicyEnable, &QAbstractButton::clicked, this, &TfrmTable::Onchange);

    // The items are set for the selected node before the menu is shown. For a scroll area Qt
    // reports the position in viewport coordinates, hence the mapping through viewport().
    connect(lstConst, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
        RunGuarded([this, Pos] {
            popConstPopup();
            popConst->exec(lstConst->viewport()->mapToGlobal(Pos));
        });
    });
    connect(lstConst, &QTreeWidget::itemDoubleClicked, this,
            [this] { RunGuarded([this] { mnuConstOpenClick(); }); });
    lstConst->installEventFilter(this);
    connect(mnuConstOpen, &QAction::triggered, this, [this] { RunGuarded([this] { mnuConstOpenClick(); }); });
    connect(mnuConstDelete, &QAction::triggered, this, [this] { RunGuarded([this] { mnuConstDeleteClick(); }); });
    connect(mnuConstNew, &QAction::triggered, this, [this] { RunGuarded([this] { mnuConstNewClick(); }); });

    connect(actOutput, &QAction::triggered, this, [this] { RunGuarded([this] { actOutputExecute(); }); });
    connect(actPrint, &QAction::triggered, this, [this] { RunGuarded([this] { actPrintExecute(); }); });
    connect(actSave, &QAction::triggered, this, [this] { RunGuarded([this] { actSaveExecute(); }); });
    connect(actDataGenerate, &QAction::triggered, this, [this] { RunGuarded([this] { actDataGenerateExecute(); }); });
    for (QAction* A : {actOutput, actPrint, actSave})
        actList->SetOnUpdate(A, [this](QAction* Action) { Action->setEnabled(OutputEnabled()); });
    actList->SetOnUpdate(actDataGenerate, [this](QAction* A) { A->setEnabled(DataGenerateEnabled()); });

    connect(btnPolicyOpen, &QToolButton::clicked, this, [this] { RunGuarded([this] { btnPolicyOpenClick(); }); });
}

// ---- Column grid

bool TfrmTable::TypeHasSize(const QString& TypeText) {
    // Built once, in lower case, each type also as an array: "NUMERIC[]" is found, "integer" is
    // not. The whole text must match, so "varchar(20)" is not found either; the size belongs in
    // its own column.
    static const QStringList Sized = [] {
        QStringList L;
        for (const char* T : {"character", "char", "character varying", "varchar", "bit", "bit varying", "numeric"})
            L << QString::fromLatin1(T) << QString::fromLatin1(T) + u"[]"_qs;
        L << u"interval"_qs << u"interval[]"_qs;
        // An interval limited to certain fields takes a precision only when seconds are among
        // them, so forms such as "interval day" are left out.
        for (const char* T : {"interval second", "interval day to second", "interval hour to second",
                              "interval minute to second"})
            L << QString::fromLatin1(T) << QString::fromLatin1(T) + u"[]"_qs;
        return L;
    }();
    return Sized.contains(TypeText.toLower());
}

// goEditing belongs to the whole grid, not to a cell, so it is set again for each cell entered. A
// type can be edited only in a row with a name, a size only beside a type that takes one.
// CanSelect is left alone: a locked cell can still be selected.
void TfrmTable::grdColumnSelectCell(int ACol, int ARow, bool& CanSelect) {
    Q_UNUSED(CanSelect);
    bool Edit = true;
    if (ACol == TableCol::Type)
        Edit = !grdColumn->Cells(TableCol::Name, ARow).isEmpty();
    else if (ACol == TableCol::Size)
        Edit = TypeHasSize(grdColumn->Cells(TableCol::Type, ARow));
    if (Edit) {
        grdColumn->SetOptions(grdColumn->Options() | goEditing);
    } else {
        grdColumn->SetOptions(grdColumn->Options() & ~TGridOptions(goEditing));
        if (grdColumn->EditorMode()) grdColumn->SetEditorMode(false);
    }
}

void TfrmTable::grdColumnShowEditor(int ACol, int ARow, TkxInplaceEditor* Editor) {
    Q_UNUSED(ARow);
    // Type names and sizes are typed without the input method.
    const bool Ime = ACol != TableCol::Type && ACol != TableCol::Size;
    if (Editor->Edit()) Editor->Edit()->setAttribute(Qt::WA_InputMethodEnabled, Ime);
    if (Editor->PickList()) Editor->PickList()->setAttribute(Qt::WA_InputMethodEnabled, Ime);
}

void TfrmTable::grdColumnSetEditText(int ACol, int ARow, const QString& Value) {
    // Changing varchar with size 20 to text empties the 20, so no size is left behind in a cell
    // that can no longer be edited.
    if (ACol == TableCol::Type && !TypeHasSize(Value)) grdColumn->SetCells(TableCol::Size, ARow, QString());
    // A key column is NOT NULL.
    if ((ACol == TableCol::Key && Value == u"1") ||
        (ACol == TableCol::NotNull && Value != u"1" && grdColumn->Cells(TableCol::Key, ARow) == u"1"))
        grdColumn->SetCells(TableCol::NotNull, ARow, u"1"_qs);
    // Keeps the rule the statement builders count on, that the last row is an input row and no
    // column. With 4 rows, text in row 3 makes it a column and row 4 the new input row.
    if (ARow == grdColumn->RowCount() - 1 && !Value.isEmpty()) {
        // Typing into the input row makes a new input row below it.
        grdColumn->SetRowCount(grdColumn->RowCount() + 1);
        const int Last = grdColumn->RowCount() - 1;
        for (int C = 0; C < grdColumn->ColCount(); ++C) {
            grdColumn->SetCells(C, Last, QString());
            grdColumn->SetObjects(C, Last, nullptr);
        }
        grdColumn->SetObjects(TableCol::Name, ARow, nullptr);
        // Puts the caret behind the typed text with nothing selected, so the next key appends
        // instead of replacing it.
        if (TkxInplaceEditor* Editor = grdColumn->InplaceEditor())
            if (Editor->Edit() && grdColumn->EditorMode()) Editor->Edit()->end(false);
    }
    // Modified is only ever raised here: typing the old value back into a cell does not lower it
    // again.
    SetModified(Modified() || grdColumn->GetIsChangedCell(ACol, ARow));
}

void TfrmTable::grdColumnGetPickListitems(int ACol, int ARow, QStringList& Items) {
    Q_UNUSED(ARow);
    if (ACol != TableCol::Type) return;
    // Asked of the object window at the first request and kept in FDataType for the later ones. An
    // empty list is not taken as an answer, so the next request asks again.
    if (FDataType.isEmpty())
        if (TfrmObject* Owner = ObjectWindow()) Owner->GetDataType(FDataType, okTable);
    Items = FDataType;
}

void TfrmTable::grdColumnEditButtonClick() {
    const int Col = grdColumn->Col();
    const int Row = grdColumn->Row();
    if (Col != TableCol::Default && Col != TableCol::Comment) return;
    TkxInplaceEditor* Editor = grdColumn->InplaceEditor();
    // The editor's text is preferred only when the editor stands on this very cell, as it may be
    // ahead of the stored cell.
    const bool Editing = Editor && grdColumn->EditorMode() && Editor->Col() == Col && Editor->Row() == Row;
    QString Text = Editing ? Editor->Text() : grdColumn->Cells(Col, Row);
    const QString Before = Text;
    bool Null = false;
    // Cancelling, or confirming an unchanged text, leaves the cell and Modified as they were.
    if (TfrmMemo::ShowWindow(Text, Null, false, false) != TfrmMemo::mrOk || Text == Before) return;
    if (Editing) {
        // Through the editor, so that leaving the cell keeps the new text.
        Editor->SetText(Text);
        Editor->UpdateText();
    } else {
        grdColumn->SetCells(Col, Row, Text);
        // Called by hand so that a text put straight into the cell follows the same rules as a
        // typed one: in the input row it adds a new row, and a change sets Modified.
        grdColumnSetEditText(Col, Row, Text);
    }
}

void TfrmTable::ClearInputRow() {
    const int Last = grdColumn->RowCount() - 1;
    if (grdColumn->Row() != Last) return;
    for (int C = 0; C < grdColumn->ColCount(); ++C) {
        grdColumn->SetCells(C, Last, QString());
        grdColumn->SetObjects(C, Last, nullptr);
    }
    // An open editor holds a text of its own, which has to be emptied along with the cells.
    if (TkxInplaceEditor* Editor = grdColumn->InplaceEditor())
        if (grdColumn->EditorMode()) Editor->SetText(QString());
}

void TfrmTable::btnColInsertClick() {
    // The editor is closed before rows shift, so that its text stays with the row it was typed in;
    // delete and the two moves do the same.
    if (grdColumn->EditorMode()) grdColumn->SetEditorMode(false);
    // Row 0 is the heading, so the new row goes in at 1 or below. Modified is not set: a row
    // without a name yields no column in the ALTER statements and does not ask for a re-create.
    grdColumn->InsertRow(qMax(1, grdColumn->Row()));
    ClearInputRow();
}

void TfrmTable::btnColDeleteClick() {
    if (grdColumn->EditorMode()) grdColumn->SetEditorMode(false);
    const int Row = grdColumn->Row();
    // The heading and the input row cannot be deleted; with 5 rows that leaves 1 to 3. On the
    // input row the command only empties the cells, through ClearInputRow.
    if (Row >= 1 && Row < grdColumn->RowCount() - 1) {
        grdColumn->DeleteRow(Row);
        SetModified(true);
    }
    ClearInputRow();
}

// Both ends are bounded so that the input row stays last. With 5 rows the columns are rows 1 to 3:
// 2 and 3 can move up, and by ColDownEnabled 1 and 2 can move down.
bool TfrmTable::ColUpEnabled() const {
    const int Row = grdColumn->Row();
    return Row > 1 && Row < grdColumn->RowCount() - 1;
}

bool TfrmTable::ColDownEnabled() const {
    const int Row = grdColumn->Row();
    return Row >= 1 && Row < grdColumn->RowCount() - 2;
}

void TfrmTable::actColUpExecute() {
    if (!ColUpEnabled()) return;
    if (grdColumn->EditorMode()) grdColumn->SetEditorMode(false);
    const int Row = grdColumn->Row();
    grdColumn->MoveRow(Row, Row - 1);
    // The selection follows the moved column, so repeated clicks carry the same one further.
    // Changing the order of loaded columns is one of the cases where NeedsCreate asks for a
    // re-create.
    grdColumn->SetRow(Row - 1);
    SetModified(true);
}

void TfrmTable::actColDownExecute() {
    if (!ColDownEnabled()) return;
    if (grdColumn->EditorMode()) grdColumn->SetEditorMode(false);
    const int Row = grdColumn->Row();
    grdColumn->MoveRow(Row, Row + 1);
    grdColumn->SetRow(Row + 1);
    SetModified(true);
}

// ---- Constraint tree

int TfrmTable::NodeKind(const TkxTreeNode* Node) const {
    if (!Node) return -1;
    // One step up is enough for a tree of three roots with their objects beneath; a deeper node
    // would give -1. The index found also picks the entry of NodeClasses, so FRoots must keep the
    // same order.
    const TTreeNode* Root = Node->Parent() ? Node->Parent() : Node;
    for (int I = 0; I < 3; ++I)
        if (FRoots[I] == Root) return I;
    return -1;
}

void TfrmTable::popConstPopup() {
    // Starts with everything disabled and enables what fits. A root offers only a new object, a
    // child also opening and deleting; a read-only object leaves just opening.
    for (QAction* A : popConst->actions()) A->setEnabled(false);
    mnuConstNew->setIcon(QIcon());
    auto* Node = static_cast<TkxTreeNode*>(lstConst->Selected());
    const int Kind = NodeKind(Node);
    // NodeKind gives -1 for no node, so past this test Node can be used without a null check.
    if (IsNew() || Kind < 0) return;
    const bool Child = Node->Parent() != nullptr;
    mnuConstOpen->setEnabled(Child);
    mnuConstDelete->setEnabled(Child && !ObjectReadOnly());
    if (!ObjectReadOnly()) {
        mnuConstNew->setEnabled(true);
        mnuConstNew->setIcon(ObjectImages().Icon(FRoots[Kind]->ImageIndex()));
    }
}

void TfrmTable::OpenTableObject(const QString& ClassName, const QString& Schema, const QString& Name,
                                TOpenMode Mode, const QString& TableName) {
    const TkxDefinitionWindow* Entry = DefinitionWindow(ClassName);
    // A class without a registered window, or a missing owner form, ends here without a message.
    if (!Entry || !OwnerForm()) return;
    // The two kinds of registered constructor differ in their arguments: the one for constraints
    // takes no open mode, so Mode is dropped there.
    if (const auto* Create = std::get_if<TkxTableObjectWindowCreate>(&Entry->Create))
        (*Create)(OwnerForm(), Schema, Name, Mode, TableName);
    else if (const auto* CreateConst = std::get_if<TkxConstWindowCreate>(&Entry->Create))
        (*CreateConst)(OwnerForm(), Schema, Name, TableName);
}

void TfrmTable::mnuConstOpenClick() {
    auto* Node = static_cast<TkxTreeNode*>(lstConst->Selected());
    const int Kind = NodeKind(Node);
    // A double click arrives here for roots as well, which have nothing to open.
    if (IsNew() || Kind < 0 || !Node->Parent()) return;
    const QString NodeSchema = Node->SubItems().value(2);
    const QString Class = QString::fromUtf16(NodeClasses[Kind]);
    // A constraint is opened under the schema of this table, an index or trigger under the schema
    // held by its node. An index gets no table name, and only a constraint ignores the open mode
    // set in the options.
    switch (Kind) {
        case 0:
            OpenTableObject(Class, cmbSchema->Text(), Node->Text(), omDefine, txtName->text());
            break;
        case 1:
            OpenTableObject(Class, NodeSchema, Node->Text(), GlobalOption.OpenMode, QString());
            break;
        default:
            OpenTableObject(Class, NodeSchema, Node->Text(), GlobalOption.OpenMode, txtName->text());
            break;
    }
}

void TfrmTable::mnuConstDeleteClick() {
    auto* Node = static_cast<TkxTreeNode*>(lstConst->Selected());
    const int Kind = NodeKind(Node);
    if (IsNew() || ObjectReadOnly() || Kind < 0 || !Node->Parent()) return;
    const QString NodeSchema = Node->SubItems().value(2);
    const QString Table = QuoteRawIdent(txtName->text());
    QString Question, SQL, Done;
    // The statements follow PostgreSQL's naming: a constraint is dropped through its table, an
    // index by its own schema and name, and a trigger by its bare name ON the table, as trigger
    // names take no schema.
    switch (Kind) {
        case 0:
            Question = u"制約を削除しますか？"_qs;
            SQL = u"ALTER TABLE "_qs + QuoteRawIdent(cmbSchema->Text()) + u'.' + Table + u" DROP CONSTRAINT "_qs +
                  QuoteRawIdent(Node->Text());
            Done = u"制約が削除されました。"_qs;
            break;
        case 1:
            Question = u"インデックスを削除しますか？"_qs;
            SQL = u"DROP INDEX "_qs + QuoteRawIdent(NodeSchema) + u'.' + QuoteRawIdent(Node->Text());
            Done = u"インデックスが削除されました。"_qs;
            break;
        default:
            Question = u"トリガーを削除しますか？"_qs;
            SQL = u"DROP TRIGGER "_qs + QuoteRawIdent(Node->Text()) + u" ON "_qs + QuoteRawIdent(NodeSchema) + u'.' +
                  Table;
            Done = u"トリガーが削除されました。"_qs;
            break;
    }
    // The second button is the default, so pressing Enter at once answers No.
    if (ShowMsg(Question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;
    if (Kind == 0) PKCol.clear();
    {
        // The inner block ends the wait cursor before the message appears. An exception from
        // ExecuteSQL would skip both the message and the reload.
        TkxWaitCursor Wait(crSQLWait);
        OwnerForm()->ExecuteSQL(SQL);
    }
    ShowMsg(Done, MB_ICONINFORMATION);
    LoadConstraints();
}

void TfrmTable::mnuConstNewClick() {
    auto* Node = static_cast<TkxTreeNode*>(lstConst->Selected());
    const int Kind = NodeKind(Node);
    // A root is enough here, unlike for opening and deleting, since only the kind is needed. The
    // empty name passed on asks for a new object.
    if (IsNew() || ObjectReadOnly() || Kind < 0) return;
    OpenTableObject(QString::fromUtf16(NodeClasses[Kind]), cmbSchema->Text(), QString(), omDefine, txtName->text());
}

// ---- Output

bool TfrmTable::OutputEnabled() const {
    // CreateLines builds from the controls, so output waits until there are no unsaved edits; the
    // script then describes the table as it was loaded or saved.
    return !Modified() && !IsNew();
}

QStringList TfrmTable::CreateLines() const {
    QStringList Lines;
    QString Key;
    TkxWaitCursor Wait(crSQLWait);
    // The builder also hands back the key's column list, which print and save do not need; PKCol
    // is left untouched.
    GetSourceCreate(TableState(), Lines, Key);
    return Lines;
}

void TfrmTable::actOutputExecute() {
    // The command has no output of its own: it opens the menu of the toolbar button that carries
    // it, and does nothing if no button does.
    for (QToolButton* B : tolCmd->findChildren<QToolButton*>())
        if (B->defaultAction() == actOutput) {
            B->showMenu();
            return;
        }
}

void TfrmTable::actPrintExecute() {
    if (!OutputEnabled()) return;
    // Hands over a function instead of finished lines, so the statement is built only when
    // PrintScript calls it; saving works the same way.
    PrintScript([this] { return CreateLines(); });
}

void TfrmTable::actSaveExecute() {
    if (!OutputEnabled()) return;
    SaveScriptAs([this] { return CreateLines(); });
}

// ---- Test data and policies

bool TfrmTable::DataGenerateEnabled() const {
    return !IsNew() && !ObjectReadOnly() && HasWindowOpener(DataGenerateClass);
}

void TfrmTable::actDataGenerateExecute() {
    if (!DataGenerateEnabled()) return;
    TkxOpenArgs Args;
    Args.Owner = OwnerForm();
    Args.Schema = cmbSchema->Text();
    Args.Table = txtName->text();
    OpenRegisteredWindow(DataGenerateClass, Args);
}

void TfrmTable::btnPolicyOpenClick() {
    // Without a selected row the name is empty, which stands for a new policy.
    TListItem* Item = lstPolicy->Selected();
    OpenTableObject(u"TfrmPolicy"_qs, cmbSchema->Text(), Item ? Item->Caption() : QString(), omDefine,
                    txtName->text());
}
