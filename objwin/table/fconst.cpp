// The constraint window: its controls, the record they show, loading, compile and delete.

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/kxgrid.h"
#include "controls/kximages.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_text.h"
#include "main/fobject.h"
#include "objwin/table/fconst.h"
#include "objwin/table/rstorage.h"
#include "platform/db/fdconnection.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"

using namespace Qt::StringLiterals;

namespace {

// A combo whose list is filled when it drops down.
class TConstCombo : public TkxComboBox {
public:
    using TkxComboBox::TkxComboBox;
    // May stay unset, in which case the box opens with whatever items it already has.
    std::function<void()> OnDropDown;

protected:
    void showPopup() override {
        // The list must be filled before the base class opens the popup, so that the popup shows
        // the new items.
        if (OnDropDown) RunGuarded(OnDropDown);
        TkxComboBox::showPopup();
    }
};

// Returns the derived type so that the caller can set OnDropDown before storing the pointer in a
// member. Parent owns the box.
TConstCombo* NewCombo(QWidget* Parent, const char* Name, bool Editable) {
    auto* C = new TConstCombo(Parent);
    C->setObjectName(QString::fromLatin1(Name));
    C->setEditable(Editable);
    C->setMinimumWidth(160);
    return C;
}

// The text repeats the hint, but Qt's default tool button style shows just the icon when there is
// one.
QToolButton* NewButton(QWidget* Parent, const char* Name, const QString& Hint, int Image) {
    auto* B = new QToolButton(Parent);
    B->setObjectName(QString::fromLatin1(Name));
    B->setToolTip(Hint);
    B->setText(Hint);
    B->setIcon(ObjectImages().Icon(Image));
    return B;
}

// The position in this list is the action number: ShowDefine and Define pass it unchanged between
// the radio groups and the record. Reordering the entries would change what a loaded number means.
const char* const kActions[] = {"何もしない(NO ACTION)", "遅延不可(RESTRICT)", "連鎖(CASCADE)",
                                "NULL(SET NULL)", "初期値(SET DEFAULT)"};

// Reads from top to bottom, so the order on screen becomes the order of the key columns in Define.
QStringList ListItems(const QListWidget* L) {
    QStringList Out;
    for (int I = 0; I < L->count(); ++I) Out << L->item(I)->text();
    return Out;
}

// Runs Work, keeping the window unmodified when it was before.
class TKeepModified {
public:
    explicit TKeepModified(TkxForm* Form) : FForm(Form) {}
    // Clears the modified flag however the scope is left, early return and exception included,
    // because filling the controls can set it through their change signals.
    ~TKeepModified() { FForm->SetModified(false); }
    TKeepModified(const TKeepModified&) = delete;
    TKeepModified& operator=(const TKeepModified&) = delete;

private:
    // Not owned; the form has to outlive this object.
    TkxForm* FForm;
};

}  // namespace

// Registers how to open the window and how to script a constraint under one string key. It has to
// run before anything looks that key up.
void RegisterConstWindow() {
    TkxDefinitionWindow Entry;
    Entry.Create = TkxConstWindowCreate([](TfrmObjectIntf* AOwner, const QString& Schema,
                                           const QString& ObjectName, const QString& TableName) -> QWidget* {
        return TfrmConst::Create(AOwner, Schema, ObjectName, TableName);
    });
    Entry.GetScript = ConstGetScript;
    RegisterDefinitionWindow(u"TfrmConst"_s, Entry);
}

// The base constructor runs first and must have created pnlName, tabDefine, pagObject and mnuTool,
// since BuildControls adds to them.
TfrmConst::TfrmConst(TfrmObjectIntf* AOwner, TSourceMode Mode) : TkxDefineForm(AOwner, okConstraint, Mode) {
    BuildControls();
}

TfrmConst::~TfrmConst() = default;

// Opens the window in define mode through the shared OpenWindow. An empty ObjectName makes
// SetTargetControls prepare the controls for a new constraint.
TfrmConst* TfrmConst::Create(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                             const QString& TableName) {
    return OpenWindow<TfrmConst>(AOwner, okConstraint,
                                 TkxDefineTarget{Schema, ObjectName, TableName, {}, omDefine});
}

// ---- Controls

void TfrmConst::BuildControls() {
    setObjectName(u"frmConst"_s);
    // The table beside schema and name.
    auto* Names = qobject_cast<QHBoxLayout*>(pnlName->layout());
    lblTableName = new QLabel(u"テーブル"_s, pnlName);
    auto* Table = NewCombo(pnlName, "cmbTableName", true);
    // Set through the local pointer because OnDropDown belongs to the file's own combo class,
    // which the header cannot name.
    Table->OnDropDown = [this] { cmbTableNameDropDown(); };
    cmbTableName = Table;
    lblTableName->setBuddy(cmbTableName);
    // The cast gives null if the base panel uses another kind of layout; the label and box then
    // exist but are not placed.
    if (Names) {
        Names->addSpacing(8);
        Names->addWidget(lblTableName);
        Names->addWidget(cmbTableName, 1);
    }
    connect(cmbTableName, &TkxCustomComboBox::Change, this, &TkxDefineForm::Onchange);
    // Lets eventFilter see the focus leaving the box, which is when a typed table name is taken
    // up.
    cmbTableName->installEventFilter(this);

    auto* Define = new QVBoxLayout(tabDefine);
    pnlObj = new QWidget(tabDefine);
    pnlObj->setObjectName(u"pnlObj"_s);
    auto* Obj = new QHBoxLayout(pnlObj);
    Obj->setContentsMargins(4, 2, 4, 2);
    auto* lblType = new QLabel(u"タイプ"_s, pnlObj);
    cmbConstType = NewCombo(pnlObj, "cmbConstType", false);
    // The index of an entry is used directly as the constraint type, in both directions, so this
    // order must agree with the ct constants and with the pages added to pagType below.
    cmbConstType->addItems({u"PRIMARY KEY"_s, u"UNIQUE KEY"_s, u"FOREIGN KEY"_s, u"CHECK"_s, u"EXCLUDE"_s});
    lblType->setBuddy(cmbConstType);
    Obj->addWidget(lblType);
    Obj->addWidget(cmbConstType);
    Obj->addStretch(1);
    // Qt emits activated for a choice by the user, not for setCurrentIndex. Code that sets the
    // type itself therefore also has to switch the page, as SetTargetControls and ShowDefine do.
    connect(cmbConstType, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { RunGuarded([this] { cmbConstTypeChange(); }); });
    Define->addWidget(pnlObj);

    pagType = new QStackedWidget(tabDefine);
    pagType->setObjectName(u"pagType"_s);
    // Gives each page an empty vertical layout, which the builders and ShowDefine later rely on
    // when they add widgets.
    auto Page = [this](const char* Name) {
        auto* P = new QWidget(pagType);
        P->setObjectName(QString::fromLatin1(Name));
        new QVBoxLayout(P);
        pagType->addWidget(P);
        return P;
    };
    // The pages are created in the order of the type entries, because ShowDefine selects a page by
    // the type number.
    tabPrimary = Page("tabPrimary");
    tabUnique = Page("tabUnique");
    tabForeign = Page("tabForeign");
    tabCheck = Page("tabCheck");
    tabExclude = Page("tabExclude");
    Define->addWidget(pagType, 1);

    // Fills the primary page only. The unique page stays empty until the shared key panels are
    // moved there.
    BuildKeyPage();
    tabForeign->layout()->addWidget(BuildForeignPage());
    txtCheck = new TkxMemo(tabCheck, this);
    txtCheck->setObjectName(u"txtCheck"_s);
    tabCheck->layout()->addWidget(txtCheck);
    connect(txtCheck, &QsciScintilla::textChanged, this, &TkxDefineForm::Onchange);
    tabExclude->layout()->addWidget(BuildExcludePage());

    tabStorage = AddPage(u"tabStorage"_s, u"領域情報"_s);
    auto* Storage = new QVBoxLayout(tabStorage);
    fraStorage = new TfraStorage(tabStorage);
    fraStorage->setObjectName(u"fraStorage"_s);
    Storage->addWidget(fraStorage);

    mnuTool->setTitle(u"CONSTRAINT(&O)"_s);
}

// Builds the two column lists and the buttons between them once. PRIMARY KEY and UNIQUE KEY share
// these widgets, which ShowDefine moves to the page in use, so there is one set of key columns to
// read.
QWidget* TfrmConst::BuildKeyPage() {
    pnlIndexTop = new QWidget(tabPrimary);
    pnlIndexTop->setObjectName(u"pnlIndexTop"_s);
    auto* Top = new QHBoxLayout(pnlIndexTop);
    Top->setContentsMargins(0, 0, 0, 0);
    Top->addWidget(new QLabel(u"インデックスの列"_s, pnlIndexTop), 1);
    Top->addWidget(new QLabel(u"テーブルの列"_s, pnlIndexTop), 1);

    pnlIndex = new QWidget(tabPrimary);
    pnlIndex->setObjectName(u"pnlIndex"_s);
    auto* Row = new QHBoxLayout(pnlIndex);
    Row->setContentsMargins(0, 0, 0, 0);
    lstIdxCol = new TkxListBox(pnlIndex);
    lstIdxCol->setObjectName(u"lstIdxCol"_s);
    lstTabCol = new TkxListBox(pnlIndex);
    lstTabCol->setObjectName(u"lstTabCol"_s);
    // Both lists allow several rows to be selected, and the filter adds Enter on the table list
    // and Delete on the index list as keyboard forms of the buttons.
    for (TkxListBox* L : {lstIdxCol, lstTabCol}) {
        L->setSelectionMode(QAbstractItemView::ExtendedSelection);
        L->installEventFilter(this);
    }
    auto* Buttons = new QVBoxLayout;
    btnInsAll = NewButton(pnlIndex, "btnInsAll", u"全て追加"_s, 31);
    btnIns = NewButton(pnlIndex, "btnIns", u"追加"_s, 32);
    btnDel = NewButton(pnlIndex, "btnDel", u"削除"_s, 33);
    btnDelAll = NewButton(pnlIndex, "btnDelAll", u"全て削除"_s, 34);
    Buttons->addStretch(1);
    for (QToolButton* B : {btnInsAll, btnIns, btnDel, btnDelAll}) Buttons->addWidget(B);
    Buttons->addStretch(1);
    Row->addWidget(lstIdxCol, 1);
    Row->addLayout(Buttons);
    Row->addWidget(lstTabCol, 1);
    connect(btnInsAll, &QToolButton::clicked, this, [this] { RunGuarded([this] { btnInsAllClick(); }); });
    connect(btnIns, &QToolButton::clicked, this, [this] { RunGuarded([this] { btnInsClick(); }); });
    connect(btnDel, &QToolButton::clicked, this, [this] { RunGuarded([this] { btnDelClick(); }); });
    connect(btnDelAll, &QToolButton::clicked, this, [this] { RunGuarded([this] { btnDelAllClick(); }); });
    // A double click moves the column to the other side, running the same code as the add and
    // delete buttons.
    connect(lstTabCol, &QListWidget::itemDoubleClicked, this,
            [this] { RunGuarded([this] { btnInsClick(); }); });
    connect(lstIdxCol, &QListWidget::itemDoubleClicked, this,
            [this] { RunGuarded([this] { btnDelClick(); }); });
    tabPrimary->layout()->addWidget(pnlIndexTop);
    tabPrimary->layout()->addWidget(pnlIndex);
    return pnlIndex;
}

// Builds the referenced schema, table and index boxes, the two action groups and the column pair
// grid. In that grid column 0 is the referenced column and column 1 the column of this table.
QWidget* TfrmConst::BuildForeignPage() {
    auto* P = new QWidget(tabForeign);
    auto* V = new QVBoxLayout(P);
    V->setContentsMargins(0, 0, 0, 0);
    auto* Ref = new QHBoxLayout;
    auto* Schema = NewCombo(P, "cmbRefSchema", true);
    Schema->OnDropDown = [this] { cmbRefSchemaDropDown(); };
    auto* Table = NewCombo(P, "cmbRefTable", true);
    Table->OnDropDown = [this] { cmbRefTableDropDown(); };
    auto* Index = NewCombo(P, "cmbRefIndex", true);
    Index->OnDropDown = [this] { cmbRefIndexDropDown(); };
    cmbRefSchema = Schema;
    cmbRefTable = Table;
    cmbRefIndex = Index;
    const QString Labels[] = {u"スキーマ"_s, u"テーブル"_s, u"インデックス"_s};
    TkxComboBox* Combos[] = {cmbRefSchema, cmbRefTable, cmbRefIndex};
    for (int I = 0; I < 3; ++I) {
        auto* L = new QLabel(Labels[I], P);
        L->setBuddy(Combos[I]);
        Ref->addWidget(L);
        Ref->addWidget(Combos[I], 1);
        connect(Combos[I], &TkxCustomComboBox::Change, this, &TkxDefineForm::Onchange);
        // Picking from any of the three boxes runs the same step as leaving it, so the dependent
        // fields do not wait for the focus to move.
        connect(Combos[I], QOverload<int>::of(&QComboBox::activated), this,
                [this](int) { RunGuarded([this] { cmbRefSchemaExit(); }); });
        Combos[I]->installEventFilter(this);
    }
    V->addLayout(Ref);
    auto* Actions = new QHBoxLayout;
    rdoUpdateAction = new TStorageTargetGroup(u"更新時のアクション"_s, P);
    rdoUpdateAction->setObjectName(u"rdoUpdateAction"_s);
    rdoDeleteAction = new TStorageTargetGroup(u"削除時のアクション"_s, P);
    rdoDeleteAction->setObjectName(u"rdoDeleteAction"_s);
    for (TStorageTargetGroup* G : {rdoUpdateAction, rdoDeleteAction}) {
        for (const char* A : kActions) G->AddItem(QString::fromUtf8(A));
        // The starting choice, NO ACTION, is set before Click is connected, so building the page
        // cannot reach Onchange through it.
        G->SetItemIndex(0);
        connect(G, &TStorageTargetGroup::Click, this, &TkxDefineForm::Onchange);
        Actions->addWidget(G);
    }
    V->addLayout(Actions);
    grdForeign = new TkxStringGrid(P);
    grdForeign->setObjectName(u"grdForeign"_s);
    grdForeign->SetColCount(2);
    // One header row and one data row; ShowDefine keeps this minimum of two.
    grdForeign->SetRowCount(2);
    grdForeign->SetFixedRows(1);
    grdForeign->SetFixedCols(0);
    grdForeign->SetHeader({u"参照先項目名"_s, u"テーブル項目名"_s});
    grdForeign->SetColWidths(0, 160);
    grdForeign->SetColWidths(1, 160);
    grdForeign->SetGridMode(TkxGridEditorMode::geAccess);
    grdForeign->SetEditStyles(1, TkxGridEditStyle::geDropList);
    grdForeign->OnGetPickListitems = [this](int C, int R, QStringList& Items) {
        grdForeignGetPickListitems(C, R, Items);
    };
    // Editing is a grid-wide option, so it is switched whenever a cell is selected. It is on just
    // for column 1 of a data row with a referenced column: cell (1, 2) is editable if cell (0, 2)
    // has text, while column 0 is never typed into.
    grdForeign->OnSelectCell = [this](QObject*, int C, int R, bool&) {
        const bool Edit = C == 1 && R > 0 && !grdForeign->Cells(0, R).isEmpty();
        grdForeign->SetOptions(Edit ? grdForeign->Options() | goEditing
                                    : grdForeign->Options() & ~unsigned(goEditing));
    };
    // Combines with the present flag, so a change made elsewhere in the window is not lost when
    // this grid reports none.
    grdForeign->OnSetEditText = [this](QObject*, int, int, const QString&) {
        SetModified(Modified() || grdForeign->IsChanged());
    };
    V->addWidget(grdForeign, 1);
    return P;
}

// Builds the access method box and the grid of excluded elements, one element per row and five
// columns matching the fields of a TConstExcludeRow shown on screen.
QWidget* TfrmConst::BuildExcludePage() {
    auto* P = new QWidget(tabExclude);
    auto* V = new QVBoxLayout(P);
    V->setContentsMargins(0, 0, 0, 0);
    pnlExclude = new QWidget(P);
    pnlExclude->setObjectName(u"pnlExclude"_s);
    auto* H = new QHBoxLayout(pnlExclude);
    H->setContentsMargins(0, 0, 0, 0);
    auto* Method = NewCombo(pnlExclude, "cmbAccessMethod", false);
    Method->OnDropDown = [this] { cmbAccessMethodDropDown(); };
    cmbAccessMethod = Method;
    auto* L = new QLabel(u"アクセスメソッド"_s, pnlExclude);
    L->setBuddy(cmbAccessMethod);
    H->addWidget(L);
    H->addWidget(cmbAccessMethod);
    H->addStretch(1);
    connect(cmbAccessMethod, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { RunGuarded([this] { cmbAccessMethodChange(); }); });
    btnGridIns = NewButton(P, "btnGridIns", u"追加"_s, 39);
    btnGridDel = NewButton(P, "btnGridDel", u"削除"_s, 40);
    H->addWidget(btnGridIns);
    H->addWidget(btnGridDel);
    connect(btnGridIns, &QToolButton::clicked, this, [this] { RunGuarded([this] { btnGridInsClick(); }); });
    connect(btnGridDel, &QToolButton::clicked, this, [this] { RunGuarded([this] { btnGridDelClick(); }); });
    V->addWidget(pnlExclude);
    grdExclude = new TkxStringGrid(P);
    grdExclude->setObjectName(u"grdExclude"_s);
    grdExclude->SetColCount(5);
    grdExclude->SetRowCount(2);
    grdExclude->SetFixedRows(1);
    grdExclude->SetFixedCols(0);
    grdExclude->SetHeader({u"項目名"_s, u"順序"_s, u"NULL順序"_s, u"演算子クラス"_s, u"演算子"_s});
    // One width per column; the loop below reads five entries, so the array must grow along with
    // the column count.
    const int Widths[] = {120, 58, 91, 169, 132};
    for (int C = 0; C < 5; ++C) {
        grdExclude->SetColWidths(C, Widths[C]);
        grdExclude->SetEditStyles(C, TkxGridEditStyle::gePickList);
    }
    grdExclude->SetGridMode(TkxGridEditorMode::geAccess);
    grdExclude->SetOptions(grdExclude->Options() | goEditing);
    grdExclude->OnGetPickListitems = [this](int C, int R, QStringList& Items) {
        grdExcludeGetPickListitems(C, R, Items);
    };
    // With GIST or HASH, columns 1 to 3 of the data rows are locked, so for GIST cell (2, 1) is
    // read-only while cells (0, 1) and (4, 1) stay open. The option is set again on each selection
    // because it covers the whole grid.
    grdExclude->OnSelectCell = [this](QObject*, int C, int R, bool&) {
        const QString M = cmbAccessMethod->Text();
        const bool Fixed = R > 0 && C >= 1 && C <= 3 && (M == u"GIST" || M == u"HASH");
        grdExclude->SetOptions(Fixed ? grdExclude->Options() & ~unsigned(goEditing)
                                     : grdExclude->Options() | goEditing);
    };
    // Typing in the last row adds another, so there is a blank row to continue in: with RowCount
    // 3, text in row 2 makes it 4. Clearing a cell adds nothing.
    grdExclude->OnSetEditText = [this](QObject*, int C, int R, const QString& Value) {
        if (R == grdExclude->RowCount() - 1 && !Value.isEmpty())
            grdExclude->SetRowCount(grdExclude->RowCount() + 1);
        SetModified(Modified() || grdExclude->GetIsChangedCell(C, R));
    };
    V->addWidget(grdExclude, 1);
    return P;
}

// Returning true for the handled keys stops the list box from also acting on them. Focus changes
// are passed on to the base class after the extra step, since the control still has to process
// them itself.
bool TfrmConst::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::KeyPress) {
        const int Key = static_cast<QKeyEvent*>(Event)->key();
        if (Watched == lstTabCol && (Key == Qt::Key_Return || Key == Qt::Key_Enter)) {
            RunGuarded([this] { btnInsClick(); });
            return true;
        }
        if (Watched == lstIdxCol && Key == Qt::Key_Delete) {
            RunGuarded([this] { btnDelClick(); });
            return true;
        }
    } else if (Event->type() == QEvent::FocusOut) {
        if (Watched == cmbTableName) RunGuarded([this] { cmbTableNameExit(); });
        if (Watched == cmbRefSchema || Watched == cmbRefTable || Watched == cmbRefIndex)
            RunGuarded([this] { cmbRefSchemaExit(); });
    }
    return TkxDefineForm::eventFilter(Watched, Event);
}

// ---- Frame steps

void TfrmConst::SetTargetControls(const TkxDefineTarget& Target) {
    // Kept apart from the box because CaptionTarget and LoadDefine need the table while the box is
    // still empty.
    FTableName = Target.TableName;
    TkxDefineForm::SetTargetControls(Target);
    // No object name means a new constraint: it starts as a primary key on the given table, with
    // the referenced schema preset to the constraint's own. The page is set explicitly because
    // setCurrentIndex does not emit activated.
    if (Target.ObjectName.isEmpty()) {
        cmbTableName->SetText(Target.TableName);
        cmbRefSchema->SetText(Target.Schema);
        cmbConstType->setCurrentIndex(ctPrimary);
        pagType->setCurrentWidget(tabPrimary);
    }
}

// Whatever the open mode, the window starts on the definition page.
QWidget* TfrmConst::PageOfMode(TOpenMode Mode) const {
    Q_UNUSED(Mode);
    return tabDefine;
}

TkxDefineTarget TfrmConst::CaptionTarget() const {
    TkxDefineTarget T = TkxDefineForm::CaptionTarget();
    // Before the load fills the table box, the table the window was opened on.
    T.TableName = cmbTableName->Text().isEmpty() ? FTableName : cmbTableName->Text();
    return T;
}

// The type row and the exclusion head can be used just for a new constraint. The focus is set only
// in a window the user sees, not in a hidden instance.
void TfrmConst::ChangedIsNew() {
    TkxDefineForm::ChangedIsNew();
    pnlObj->setEnabled(IsNew());
    pnlExclude->setEnabled(IsNew());
    if (IsNew() && !IsHiddenInstance()) cmbTableName->setFocus();
}

QString TfrmConst::HistoryTableName() const {
    return cmbTableName->Text();
}

// Reading the constraint back replaces FLoaded, so later comparisons and the next drop and add
// start from what the server now holds.
void TfrmConst::ReloadAfterCompile() {
    RefreshObjectWindows();
    LoadDefine();
}

// Needs ConstGetSourceDrop to add at least one entry, because first() on an empty list is invalid.
// Just that first entry is returned.
QString TfrmConst::DropStatement(bool Cascade) const {
    Q_UNUSED(Cascade);
    QStringList S;
    GetSourceDrop(S);
    return S.first();
}

void TfrmConst::AfterDelete() {
    RefreshObjectWindows();
}

// ---- Loading

TConstName TfrmConst::ComboName(const TkxComboBox* Combo, const QString& Loaded) const {
    const QString Text = Combo->Text();
    // The second value marks a name typed by hand, one that is neither the loaded name nor in the
    // list. The loaded name is tested first because the lists stay empty until they are dropped
    // down; otherwise an untouched name would count as typed.
    if (Text == Loaded) return {Text, false};
    // MatchFixedString alone ignores case, so the case flag is needed: with "orders" in the list,
    // "Orders" counts as typed.
    return {Text, Combo->findText(Text, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0};
}

void TfrmConst::SetStorageTabVisible(bool Visible) {
    // Looks the page up by its widget, so the call does not depend on the tab's position.
    pagObject->setTabVisible(pagObject->indexOf(tabStorage), Visible);
}

// Fills the window from the server, or prepares it for a new constraint. The order matters: the
// record sets the table box, the table box decides which columns are listed, and Save follows once
// the controls hold their final values.
void TfrmConst::LoadDefine() {
    TkxWaitCursor Wait(crSQLWait);
    // Declared before the first return, so the flag is cleared on that path too.
    TKeepModified Clear(this);
    TfrmObjectIntf* Owner = OwnerForm();
    if (!Owner) return;
    const QString Schema = cmbSchema->Text();
    const QString Name = txtName->text();
    // For an existing constraint ShowDefine does this instead, with the schema and name from the
    // loaded record.
    if (IsNew()) fraStorage->Init(Schema, Name);
    if (cmbTableName->Text().isEmpty()) cmbTableName->SetText(FTableName);
    lstIdxCol->clear();
    lstTabCol->clear();
    if (!IsNew()) {
        TFDConnection& C = Owner->dbsMain();
        const std::optional<TConstDefine> D =
            LoadConstDefine(C, Owner->DBVer(), Schema, Name, FTableName, C.Params().Value(u"Database"_s));
        // A hidden instance fails without a message box. Abort must not return here, because *D is
        // read right after.
        if (!D) {
            if (!IsHiddenInstance()) ShowMsg(u"定義情報を読み込めませんでした。"_s, MB_OK | MB_ICONERROR);
            Abort();
        }
        // Keeps the record as the baseline: ComboName compares with it, and Define takes from it
        // what the controls do not show.
        FLoaded = *D;
        ShowDefine(*D);
    }
    // Has to follow ShowDefine, which puts the table name that this reads into the box.
    LoadTableColumns();
    // Other types leave the key list empty, as cleared above.
    if (!IsNew() && (FLoaded.Type == ctPrimary || FLoaded.Type == ctUnique))
        lstIdxCol->addItems(FLoaded.KeyColumns);
    for (TkxComboBox* Combo :
         {cmbSchema, cmbTableName, cmbConstType, cmbRefSchema, cmbRefTable, cmbRefIndex, cmbAccessMethod})
        Combo->Save();
    grdForeign->Save();
    grdExclude->Save();
    fraStorage->Save();
}

// Copies a loaded record to the controls. Fields of other constraint types are mostly left alone,
// and the page, the key panels and the storage tab are set at the end, since setting the type box
// does not trigger its handler.
void TfrmConst::ShowDefine(const TConstDefine& D) {
    cmbTableName->SetText(D.Table.Text);
    fraStorage->Init(D.Schema.Text, D.Name.Text);
    cmbConstType->setCurrentIndex(D.Type);
    txtCheck->Lines.SetText(D.Type == ctCheck ? D.CheckText : QString());
    // These three types are backed by an index in PostgreSQL, so they are the ones with a
    // tablespace to show.
    if (D.Type == ctPrimary || D.Type == ctUnique || D.Type == ctExclude) {
        fraStorage->cmbTBS->SetText(D.Tablespace.Text);
        fraStorage->ShowDefine();
    }
    if (D.Type == ctForeign) {
        cmbRefSchema->SetText(D.RefSchema.Text);
        cmbRefIndex->SetText(D.RefIndex.Text);
        cmbRefTable->SetText(D.RefTable.Text);
        rdoDeleteAction->SetItemIndex(D.DeleteAction);
        rdoUpdateAction->SetItemIndex(D.UpdateAction);
        grdForeign->Clear();
        // One row per pair plus the header, with a minimum of two: three pairs give 4 rows, none
        // gives 2.
        grdForeign->SetRowCount(std::max<int>(2, int(D.Pairs.size()) + 1));
        for (int I = 0; I < D.Pairs.size(); ++I) {
            grdForeign->SetCells(0, I + 1, D.Pairs[I].RefColumn);
            grdForeign->SetCells(1, I + 1, D.Pairs[I].Column);
        }
        // Puts the cursor on the first cell that can be edited, as column 0 is read-only.
        grdForeign->SetRow(1);
        grdForeign->SetCol(1);
    }
    if (D.Type == ctExclude) {
        // The box is not editable, so the loaded method has to be added as an item before it can
        // be selected. The full list comes when the box drops down.
        cmbAccessMethod->clear();
        cmbAccessMethod->addItem(D.AccessMethod);
        cmbAccessMethod->setCurrentIndex(0);
        grdExclude->Clear();
        grdExclude->SetRowCount(int(D.ExcludeRows.size()) + 1 < 2 ? 2 : int(D.ExcludeRows.size()) + 1);
        for (int I = 0; I < D.ExcludeRows.size(); ++I) {
            const TConstExcludeRow& R = D.ExcludeRows[I];
            // The values must stand in the order of the grid header, because Define reads them
            // back by column number.
            grdExclude->SetRows(I + 1, {R.Column, R.Order, R.Nulls, R.OpClass, R.Operator});
        }
    }
    pagType->setCurrentIndex(D.Type);
    // Adding a widget to another page's layout takes it off its old page. The heading goes first,
    // then the lists; both are added again even on the same page, so their order stays the same.
    if (D.Type == ctPrimary || D.Type == ctUnique) pagType->currentWidget()->layout()->addWidget(pnlIndexTop);
    if (D.Type == ctPrimary || D.Type == ctUnique) pagType->currentWidget()->layout()->addWidget(pnlIndex);
    SetStorageTabVisible(D.Type == ctPrimary || D.Type == ctUnique || D.Type == ctExclude);
}

void TfrmConst::LoadTableColumns() {
    TfrmObjectIntf* Owner = OwnerForm();
    lstTabCol->clear();
    // Remembers which table the list belongs to. It is recorded even when there is no owner window
    // to load from.
    FLastTable = cmbTableName->Text();
    if (!Owner) return;
    lstTabCol->addItems(
        LoadConstTableColumns(Owner->dbsMain(), Owner->DBVer(), cmbSchema->Text(), FLastTable));
}

void TfrmConst::LoadIndexColumns() {
    TfrmObjectIntf* Owner = OwnerForm();
    lstIdxCol->clear();
    if (!Owner) return;
    // A loaded key knows its index, so the OID is used directly. In other cases the index is
    // looked up by the schema and constraint name now on screen.
    const bool LoadedKey = !IsNew() && (FLoaded.Type == ctPrimary || FLoaded.Type == ctUnique);
    const TOid Index =
        LoadedKey ? FLoaded.IndexOid
                  : FindConstIndex(Owner->dbsMain(), Owner->DBVer(), cmbSchema->Text(), txtName->text());
    QStringList Keys;
    LoadConstIndexColumns(Owner->dbsMain(), Owner->DBVer(), Index, Keys, nullptr);
    lstIdxCol->addItems(Keys);
}

// ---- The record

TConstDefine TfrmConst::Define() const {
    // An existing constraint starts from the loaded record, so values without a control, such as
    // the index OID, survive. A new one starts empty.
    TConstDefine D = IsNew() ? TConstDefine() : FLoaded;
    D.IsNew = IsNew();
    D.Schema = ComboName(cmbSchema, FLoaded.Schema.Text);
    // Unlike the boxes, the name has no list to check against, so it is flagged as typed exactly
    // when the constraint is new.
    D.Name = {txtName->text(), IsNew()};
    D.Table = ComboName(cmbTableName, FLoaded.Table.Text);
    D.Type = cmbConstType->currentIndex();
    D.KeyColumns = ListItems(lstIdxCol);
    // A column made a key column is no longer an included one.
    for (const QString& K : D.KeyColumns) D.IncludeColumns.removeAll(K);
    D.RefSchema = ComboName(cmbRefSchema, FLoaded.RefSchema.Text);
    D.RefTable = ComboName(cmbRefTable, FLoaded.RefTable.Text);
    D.RefIndex = ComboName(cmbRefIndex, FLoaded.RefIndex.Text);
    D.Pairs.clear();
    // Skips the header and takes each row below it, blank ones included: RowCount 4 gives three
    // pairs from rows 1 to 3.
    for (int R = 1; R < grdForeign->RowCount(); ++R)
        D.Pairs << TConstFKPair{grdForeign->Cells(0, R), grdForeign->Cells(1, R)};
    // A negative index, meaning no choice, becomes 0, which is NO ACTION.
    D.UpdateAction = std::max(0, rdoUpdateAction->ItemIndex());
    D.DeleteAction = std::max(0, rdoDeleteAction->ItemIndex());
    D.CheckText = txtCheck->Lines.Text();
    D.AccessMethod = cmbAccessMethod->Text();
    const QList<TConstExcludeRow> Loaded = IsNew() ? QList<TConstExcludeRow>() : FLoaded.ExcludeRows;
    D.ExcludeRows.clear();
    for (int R = 1; R < grdExclude->RowCount(); ++R) {
        // Starts from the loaded row at the same position, to keep fields the grid does not show,
        // then overwrites the five visible ones. Row 2 takes Loaded[1]; rows beyond the loaded
        // ones start blank.
        TConstExcludeRow Row = R - 1 < Loaded.size() ? Loaded[R - 1] : TConstExcludeRow();
        Row.Column = grdExclude->Cells(0, R);
        Row.Order = grdExclude->Cells(1, R);
        Row.Nulls = grdExclude->Cells(2, R);
        Row.OpClass = grdExclude->Cells(3, R);
        Row.Operator = grdExclude->Cells(4, R);
        D.ExcludeRows << Row;
    }
    D.Tablespace = ComboName(fraStorage->cmbTBS, FLoaded.Tablespace.Text);
    return D;
}

void TfrmConst::GetSourceAdd(QStringList& S) const {
    TkxWaitCursor Wait(crSQLWait);
    const TConstDefine D = Define();
    TConstBuildOptions O;
    TfrmObjectIntf* Owner = OwnerForm();
    // The setting may be stored with quotes, so they are removed before it is compared with the
    // plain schema name. Without an owner it is empty.
    const QString MetaDefSchema =
        Owner ? DequoteIdent(Owner->dbsMain().Params().Value(u"MetaDefSchema"_s)) : QString();
    O.SchemaPrefix = GetSchemaPrefixEx(D.Schema.Text, MetaDefSchema);
    // A hidden instance passes a different gate, so the storage lines may differ from those of a
    // visible window.
    O.StorageLines = ConstStorageLines(D, ConstStorageGateOf(IsHiddenInstance()));
    ConstGetSourceAdd(D, O, S);
}

void TfrmConst::GetSourceDrop(QStringList& S) const {
    // Reads the controls through Define just as GetSourceAdd does, so drop and add describe the
    // same state of the window.
    ConstGetSourceDrop(Define(), S);
}

// ---- Compile

void TfrmConst::ValidateInput() {
    // Shows the message, moves the focus and aborts, so the user sees one problem at a time. Front
    // is for controls on the definition page, which must be visible before they can take the
    // focus; name and schema sit outside the tabs.
    auto Fail = [this](const QString& Message, QWidget* Control, bool Front) {
        if (Front) SetActivePage(tabDefine);
        ShowMsg(Message, MB_ICONWARNING);
        Control->setFocus();
        Abort();
    };
    if (cmbTableName->IsNull()) Fail(u"テーブルを設定して下さい。"_s, cmbTableName, true);
    // The referenced names are required just for a foreign key, where the statement cannot be
    // built without them.
    if (cmbConstType->currentIndex() == ctForeign) {
        if (cmbRefSchema->IsNull()) Fail(u"スキーマを設定して下さい。"_s, cmbRefSchema, true);
        if (cmbRefTable->IsNull()) Fail(u"親テーブルを設定して下さい。"_s, cmbRefTable, true);
        if (cmbRefIndex->IsNull()) Fail(u"インデックスを設定して下さい。"_s, cmbRefIndex, true);
    }
    if (txtName->IsNull()) Fail(u"名前を入力して下さい。"_s, txtName, false);
    if (cmbSchema->IsNull()) Fail(u"スキーマ名を入力して下さい。"_s, cmbSchema, false);
    const int Type = cmbConstType->currentIndex();
    // A primary or unique key needs at least one column; the other types do not use this list.
    if ((Type == ctPrimary || Type == ctUnique) && lstIdxCol->count() == 0)
        Fail(u"列を指定して下さい。"_s, lstIdxCol, true);
}

// Changing an existing constraint means dropping it and adding it again, in that order, because
// the name is taken until the drop has run. A new one needs just the add.
void TfrmConst::BuildStatements(QStringList& SQL) {
    const int Type = cmbConstType->currentIndex();
    // Checks the storage settings before anything is appended to SQL.
    if (Type == ctPrimary || Type == ctUnique) fraStorage->Check();
    if (!IsNew()) GetSourceDrop(SQL);
    GetSourceAdd(SQL);
}
