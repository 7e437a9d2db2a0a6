/*
 * Lets the user view, edit, create, drop and script one index, either through controls or as SQL
 * text. LoadObject reads the catalog record into FDefine and fills the controls; CurrentDefine
 * later lays the control values over that record, and free functions turn the pair into CREATE,
 * ALTER or DROP statements. The handlers keep the controls consistent and mark the form modified.
 * FColumnsSchema and FColumnsTable remember which table's columns are listed, so leaving a field
 * does not reload them needlessly. A hidden instance takes the same load path to produce a script
 * without showing messages.
 */
#include "objwin/table/findex.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/fprint.h"
#include "controls/kximages.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_records.h"
#include "core/kxsub_text.h"
#include "main/fobject.h"
#include "main/fobject_script.h"
#include "objwin/table/rstorage.h"
#include "platform/db/fdconnection.h"
#include "platform/exception.h"
#include "platform/inifile/fileerror.h"
#include "platform/ui/actionlist.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/msgbox.h"
#include "sqlexec/rmemo.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList ItemTexts(const QListWidget* List) {
    QStringList Items;
    for (int I = 0; I < List->count(); ++I) Items << List->item(I)->text();
    return Items;
}

// Splitting an empty string would give one empty line, so empty text is turned into an empty list
// first. The separator is CR LF, the same one LoadObject uses when it fills the source editor.
QStringList EditorLines(const TkxMemo* Memo) {
    const QString Text = Memo->Lines.Text();
    return Text.isEmpty() ? QStringList() : Text.split(u"\r\n"_s);
}

}  // namespace

TfrmIndex::TfrmIndex(TfrmObjectIntf* AOwner, TSourceMode Mode) : TkxDefineForm(AOwner, okIndex, Mode) {
    BuildDefineTab();

    // A page that holds one frame, edge to edge.
    auto FramePage = [this](const QString& Name, const QString& Caption, QWidget* Frame,
                            const QString& FrameName) {
        QWidget* Page = AddPage(Name, Caption);
        auto* Layout = new QVBoxLayout(Page);
        Layout->setContentsMargins(0, 0, 0, 0);
        Frame->setObjectName(FrameName);
        Layout->addWidget(Frame);
        return Page;
    };
    fraMemo = new TfraMemo(this);
    tabSource = FramePage(u"tabSource"_s, u"ソース"_s, fraMemo, u"fraMemo"_s);
    // Typing in the source editor counts as a change just like using the controls. Filling it from
    // code fires the signal too, which is one reason LoadObject clears the modified flag at its
    // very end.
    connect(fraMemo->txtSQL, &QsciScintilla::textChanged, this, &TfrmIndex::Onchange);
    fraStorage = new TfraStorage(this);
    tabStorage = FramePage(u"tabStorage"_s, u"領域情報"_s, fraStorage, u"fraStorage"_s);
    // Only the tablespace combo is this window's.
    fraStorage->pnlStorageType->setVisible(false);

    BuildOutputActions();
}

TfrmIndex::~TfrmIndex() = default;

void TfrmIndex::BuildDefineTab() {
    auto* Grid = new QGridLayout(tabDefine);
    lblTableName = new QLabel(u"テーブル"_s, tabDefine);
    lblTableName->setObjectName(u"lblTableName"_s);
    cmbTableOwner = new TkxComboBox(tabDefine);
    cmbTableOwner->setObjectName(u"cmbTableOwner"_s);
    // The table's schema cannot be edited directly: it follows the index schema through
    // cmbSchemaExit, because PostgreSQL keeps an index in the schema of its table.
    cmbTableOwner->setEnabled(false);
    cmbTableOwner->setEditable(true);
    auto* Table = new TkxDropDownComboBox(tabDefine);
    // Table names are fetched when the list is opened, not when the window is built, so opening
    // the window does not cost that query.
    Table->OnDropDown = [this] { cmbTableNameDropDown(); };
    cmbTableName = Table;
    cmbTableName->setObjectName(u"cmbTableName"_s);
    cmbTableName->setEditable(true);
    cmbTableName->setMinimumWidth(200);
    Grid->addWidget(lblTableName, 0, 0);
    Grid->addWidget(cmbTableOwner, 0, 1);
    Grid->addWidget(cmbTableName, 0, 2, 1, 3);

    auto* lblType = new QLabel(u"タイプ"_s, tabDefine);
    cmbIndexType = new TkxComboBox(tabDefine);
    cmbIndexType->setObjectName(u"cmbIndexType"_s);
    cmbIndexType->SetStyle(TComboBoxStyle::csDropDownList);
    chkUnique = new TkxCheckBox(tabDefine);
    chkUnique->setObjectName(u"chkUnique"_s);
    chkUnique->setText(u"重複不可"_s);
    rdoBtree = new TkxRadioButton(tabDefine);
    rdoBtree->setObjectName(u"rdoBtree"_s);
    rdoBtree->setText(u"B-tree"_s);
    rdoHash = new TkxRadioButton(tabDefine);
    rdoHash->setObjectName(u"rdoHash"_s);
    rdoHash->setText(u"HASH"_s);
    rdoBrin = new TkxRadioButton(tabDefine);
    rdoBrin->setObjectName(u"rdoBrin"_s);
    rdoBrin->setText(u"BRIN"_s);
    // No button checked stands for a method of the index's own.
    for (TkxRadioButton* B : {rdoBtree, rdoHash, rdoBrin}) B->setAutoExclusive(false);
    auto* Options = new QHBoxLayout;
    Options->addWidget(cmbIndexType);
    Options->addSpacing(12);
    Options->addWidget(chkUnique);
    Options->addWidget(rdoBtree);
    Options->addWidget(rdoHash);
    Options->addWidget(rdoBrin);
    Options->addStretch(1);
    Grid->addWidget(lblType, 1, 0);
    Grid->addLayout(Options, 1, 1, 1, 4);

    pagIndexType = new QStackedWidget(tabDefine);
    pagIndexType->setObjectName(u"pagIndexType"_s);
    tabNormal = new QWidget(pagIndexType);
    tabNormal->setObjectName(u"tabNormal"_s);
    auto* Normal = new QGridLayout(tabNormal);
    Normal->setContentsMargins(0, 0, 0, 0);
    lstIdxCol = new TkxListBox(tabNormal);
    lstIdxCol->setObjectName(u"lstIdxCol"_s);
    lstTabCol = new TkxListBox(tabNormal);
    lstTabCol->setObjectName(u"lstTabCol"_s);
    // The event filter gives both lists their Enter and Delete keys, and extended selection lets
    // one press add or remove several columns.
    for (TkxListBox* L : {lstIdxCol, lstTabCol}) {
        L->setSelectionMode(QAbstractItemView::ExtendedSelection);
        L->installEventFilter(this);
    }
    btnIns = new QToolButton(tabNormal);
    btnIns->setObjectName(u"btnIns"_s);
    btnIns->setText(u"追加"_s);
    btnIns->setIcon(ObjectImages().Icon(32));
    btnDel = new QToolButton(tabNormal);
    btnDel->setObjectName(u"btnDel"_s);
    btnDel->setText(u"削除"_s);
    btnDel->setIcon(ObjectImages().Icon(33));
    auto* Buttons = new QVBoxLayout;
    Buttons->addStretch(1);
    Buttons->addWidget(btnIns);
    Buttons->addWidget(btnDel);
    Buttons->addStretch(1);
    Normal->addWidget(new QLabel(u"インデックスの列"_s, tabNormal), 0, 0);
    Normal->addWidget(new QLabel(u"テーブルの列"_s, tabNormal), 0, 2);
    Normal->addWidget(lstIdxCol, 1, 0);
    Normal->addLayout(Buttons, 1, 1);
    Normal->addWidget(lstTabCol, 1, 2);
    tabFunc = new QWidget(pagIndexType);
    tabFunc->setObjectName(u"tabFunc"_s);
    auto* Func = new QVBoxLayout(tabFunc);
    Func->setContentsMargins(0, 0, 0, 0);
    txtFunc = new TkxMemo(tabFunc, this);
    txtFunc->setObjectName(u"txtFunc"_s);
    Func->addWidget(txtFunc);
    pagIndexType->addWidget(tabNormal);
    pagIndexType->addWidget(tabFunc);
    Grid->addWidget(pagIndexType, 2, 0, 1, 5);
    Grid->setRowStretch(2, 1);
    Grid->setColumnStretch(4, 1);

    connect(cmbTableOwner, &TkxCustomComboBox::Change, this, &TfrmIndex::Onchange);
    connect(cmbTableName, &TkxCustomComboBox::Change, this, &TfrmIndex::Onchange);
    connect(txtFunc, &QsciScintilla::textChanged, this, &TfrmIndex::Onchange);
    // The activated and clicked signals fire for user actions only, not when code sets an index or
    // a check state. That lets LoadObject fill the controls without running these handlers, and it
    // is why it calls cmbIndexTypeSelect itself to show the right page.
    connect(cmbIndexType, qOverload<int>(&QComboBox::activated), this, [this] { cmbIndexTypeSelect(); });
    connect(chkUnique, &QCheckBox::clicked, this, [this] { chkUniqueClick(); });
    for (TkxRadioButton* B : {rdoBtree, rdoHash, rdoBrin})
        connect(B, &QRadioButton::clicked, this, [this, B] { RadioClick(B); });
    connect(cmbSchema, qOverload<int>(&QComboBox::activated), this,
            [this] { RunGuarded([this] { cmbSchemaExit(); }); });
    connect(cmbTableName, qOverload<int>(&QComboBox::activated), this,
            [this] { RunGuarded([this] { cmbTableNameExit(); }); });
    // The filter catches loss of focus, so a typed schema or table name is handled like one picked
    // from the list. Picking and then leaving runs the same handler twice, and the second run
    // finds the columns already loaded.
    cmbSchema->installEventFilter(this);
    cmbTableName->installEventFilter(this);
    connect(btnIns, &QToolButton::clicked, this, &TfrmIndex::btnInsClick);
    connect(btnDel, &QToolButton::clicked, this, &TfrmIndex::btnDelClick);
    connect(lstTabCol, &QListWidget::itemDoubleClicked, this, &TfrmIndex::btnInsClick);
    connect(lstIdxCol, &QListWidget::itemDoubleClicked, this, &TfrmIndex::btnDelClick);
}

void TfrmIndex::BuildOutputActions() {
    auto Make = [this](const char* Name, const QString& Caption, int Image) {
        auto* A = new QAction(Caption, this);
        A->setObjectName(QString::fromLatin1(Name));
        A->setIcon(ObjectImages().Icon(Image));
        return A;
    };
    actOutput = Make("actOutput", u"出力"_s, 36);
    actPrint = Make("actPrint", u"印刷(&P)"_s, 98);
    actSave = Make("actSave", u"保存(&S)"_s, 18);
    popOutput = new QMenu(this);
    popOutput->setObjectName(u"popOutput"_s);
    popOutput->addAction(actPrint);
    popOutput->addAction(actSave);
    actOutput->setMenu(popOutput);
    QToolButton* Output = AddCommandButton(actOutput, "btnOutput");
    // The output action has no handler of its own, so a click must open the menu with print and
    // save at once.
    Output->setPopupMode(QToolButton::InstantPopup);
    // The output button sits before the exit button.
    tolCmd->removeAction(tolCmd->actions().value(tolCmd->actions().size() - 1));
    // The removal above leaves the exit button as the last action, so inserting before the last
    // action puts the output button directly in front of it.
    tolCmd->insertWidget(tolCmd->actions().value(tolCmd->actions().size() - 1), Output);
    connect(actPrint, &QAction::triggered, this, [this] { RunGuarded([this] { actPrintExecute(); }); });
    connect(actSave, &QAction::triggered, this, [this] { RunGuarded([this] { actSaveExecute(); }); });
    for (QAction* A : {actOutput, actPrint, actSave})
        actList->SetOnUpdate(A, [this](QAction* Action) { Action->setEnabled(OutputEnabled()); });
    mnuTool->addSeparator();
    mnuTool->addAction(actPrint);
    mnuTool->addAction(actSave);
}

bool TfrmIndex::OutputEnabled() const {
    // Output is generated from the control values, so it is offered only while they still match an
    // existing, loaded index. Pending edits or a new index disable it.
    return !Modified() && !IsNew();
}

// ---- Opening

TfrmIndex* TfrmIndex::ShowWindow(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                                 TOpenMode OpenMode, const QString& TableName) {
    TkxDefineTarget Target;
    Target.Schema = Schema;
    Target.ObjectName = ObjectName;
    // The caption names no table; the table only proposes one for a new index.
    Target.TableName = TableName;
    Target.OpenMode = OpenMode;
    return OpenWindow<TfrmIndex>(AOwner, okIndex, Target);
}

void TfrmIndex::GetScript(const TkxScriptRequest& R) {
    WriteScript<TfrmIndex>(R);
}

void TfrmIndex::SetTargetControls(const TkxDefineTarget& Target) {
    TkxDefineForm::SetTargetControls(Target);
    // The index schema doubles as the table schema until LoadObject puts the loaded values in its
    // place.
    cmbTableOwner->SetText(Target.Schema);
    cmbTableName->SetText(Target.TableName);
}

QWidget* TfrmIndex::PageOfMode(TOpenMode Mode) const {
    if (Target().ObjectName.isEmpty()) return tabDefine;
    // Modes without a tab of their own leave the first page of the form, the source tab.
    return Mode == omDefine || Mode == omData ? tabDefine : tabSource;
}

void TfrmIndex::ChangedIsNew() {
    TkxDefineForm::ChangedIsNew();
    // A new index gets no tablespace clause, and has no source yet.
    pagObject->setTabVisible(pagObject->indexOf(tabSource), !IsNew());
    pagObject->setTabVisible(pagObject->indexOf(tabStorage), !IsNew());
}

// ---- The record

int TfrmIndex::GetIndexType() const {
    // The combo has no current entry after it is cleared or before it is first filled; type 0, the
    // plain table index, stands in then.
    return cmbIndexType->currentIndex() < 0 ? 0 : cmbIndexType->currentData().toInt();
}

// Starts from a copy of FDefine so that the loaded values travel along with the edited ones. The
// statement builders receive both halves and can tell what changed. FDefine itself is not touched.
TIndexDefine TfrmIndex::CurrentDefine() const {
    TIndexDefine D = FDefine;
    D.Schema = cmbSchema->Text();
    D.Name = txtName->text();
    TIndexValues& E = D.Edit;
    E.TableSchema = cmbTableOwner->Text();
    E.TableName = cmbTableName->Text();
    E.IndexType = GetIndexType();
    E.Unique = chkUnique->Checked();
    // An empty method means that no button is checked, as happens for a loaded GIN index, so the
    // choice of another method is not mistaken for B-tree.
    E.Method = rdoBtree->isChecked()  ? u"btree"_s
               : rdoHash->isChecked() ? u"hash"_s
               : rdoBrin->isChecked() ? u"brin"_s
                                      : QString();
    E.Columns = ItemTexts(lstIdxCol);
    // The editor separates lines with CR LF, while the record takes plain LF.
    E.Func = txtFunc->Lines.Text().replace(u"\r\n"_s, u"\n"_s);
    E.Tablespace = fraStorage->cmbTBS->Text();
    // A table name from the catalog (loaded, proposed or listed) is a raw name.
    D.TableNameRaw = E.TableName == D.Loaded.TableName || cmbTableName->findText(E.TableName) >= 0;
    return D;
}

// Collects what the statement builders need besides the record: global options, the active tab,
// and the schema prefixes. Table and index prefixes are computed separately, each from its own
// combo, against the connection's MetaDefSchema value.
TIndexSourceContext TfrmIndex::SourceContext() const {
    TIndexSourceContext C;
    C.Script = IsHiddenInstance();
    C.SourceTab = SourceTabActive();
    C.ShowStorage = IndexStorageGate(C.Script, GlobalOption.ShowStorageSource, GlobalScriptOption.Storage);
    C.UseLowerName = GlobalOption.UseLowerName;
    const QString MetaDef =
        OwnerForm() ? OwnerForm()->dbsMain().Params().Value(u"MetaDefSchema"_s) : QString();
    C.TablePrefix = GetSchemaPrefixEx(cmbTableOwner->Text(), MetaDef);
    C.IndexPrefix = GetSchemaPrefixEx(cmbSchema->Text(), MetaDef);
    return C;
}

QStringList TfrmIndex::GetSourceCreate() const {
    // The leading colons are required: the member of the same name hides the free function, and
    // the member takes no arguments. The other wrappers below rely on this too.
    return ::GetSourceCreate(CurrentDefine(), SourceContext());
}

QStringList TfrmIndex::GetSourceAlter() const {
    return ::GetSourceAlter(CurrentDefine(), SourceContext());
}

QStringList TfrmIndex::GetSourceDrop() const {
    return ::GetSourceDrop(CurrentDefine());
}

bool TfrmIndex::NeedsCreate() const {
    return ::NeedsCreate(CurrentDefine(), SourceContext());
}

// ---- Loading

void TfrmIndex::LoadTableColumns() {
    // Recorded before the query, so cmbSchemaExit and cmbTableNameExit can compare the controls
    // with the table whose columns are listed. Without this every loss of focus would reload them.
    FColumnsSchema = cmbTableOwner->Text();
    FColumnsTable = cmbTableName->Text();
    const QStringList Columns =
        OwnerForm() ? LoadIndexTableColumns(*OwnerForm(), FColumnsSchema, FColumnsTable) : QStringList();
    lstTabCol->clear();
    lstTabCol->addItems(Columns);
    // The chosen columns belonged to the previous table, so they are dropped with its column list.
    // A caller that wants columns chosen must add them after this call.
    lstIdxCol->clear();
}

void TfrmIndex::LoadObject() {
    // The destructor clears the modified flag on every way out, including the early return and
    // Abort. Filling the controls and calling cmbIndexTypeSelect both set the flag, so a freshly
    // loaded form would otherwise look edited.
    struct TClearModified {
        TfrmIndex* F;
        ~TClearModified() { F->SetModified(false); }
    } ClearAtEnd{this};
    TfrmObjectIntf* Owner = OwnerForm();
    if (!Owner) return;

    // Everything is reset to the state of a new B-tree index before the query, so a failed load
    // leaves no values of a previous index on the form.
    cmbIndexType->clear();
    cmbIndexType->addItem(u"テーブル索引"_s, 0);
    cmbIndexType->addItem(u"ファンクション索引"_s, 1);
    cmbIndexType->setCurrentIndex(0);
    chkUnique->SetChecked(false);
    rdoBtree->setChecked(true);
    rdoHash->setChecked(false);
    rdoBrin->setChecked(false);
    cmbTableOwner->SetText(cmbSchema->Text());
    cmbTableName->SetText(Target().TableName);
    lstIdxCol->clear();
    lstTabCol->clear();
    txtFunc->Lines.Clear();
    FColumnsSchema.clear();
    FColumnsTable.clear();

    const bool Hidden = IsHiddenInstance();
    // A new index is loaded with an empty name, and the proposed table is passed along with it.
    FDefine =
        LoadIndexDefine(*Owner, cmbSchema->Text(), IsNew() ? QString() : txtName->text(), Target().TableName);
    if (!FDefine.Found) {
        if (!Hidden) ShowMsg(u"定義情報を読み込めませんでした。"_s, MB_ICONERROR);
        Abort();
    }
    SetObjectReadOnly(FDefine.ReadOnly);
    rdoBrin->setVisible(FDefine.BrinVisible);
    const TIndexValues& L = FDefine.Loaded;
    // The type number is used as a list position here, which works because the two entries were
    // added in the order of their data, 0 and then 1.
    cmbIndexType->setCurrentIndex(L.IndexType);
    chkUnique->SetChecked(L.Unique);
    // Each button is set from its own comparison, so a method such as "gin" leaves all three
    // unchecked and CurrentDefine reports an empty method.
    rdoBtree->setChecked(L.Method == u"btree"_s);
    rdoHash->setChecked(L.Method == u"hash"_s);
    rdoBrin->setChecked(L.Method == u"brin"_s);
    cmbTableOwner->SetText(L.TableSchema);
    cmbTableName->SetText(L.TableName);
    fraStorage->cmbTBS->SetText(L.Tablespace);
    // A new index counts its first table pick as a change; an existing one shows its table's
    // columns.
    if (FDefine.Exists && !Hidden) LoadTableColumns();
    // Must follow LoadTableColumns, which empties this list; the other way round an existing index
    // would show no columns.
    lstIdxCol->addItems(L.Columns);
    txtFunc->Lines.SetText(L.Func);
    fraStorage->Init(cmbSchema->Text(), txtName->text());
    cmbIndexTypeSelect();
    // The controls save their state only after all of them hold loaded values; saving earlier
    // would record the reset defaults.
    SaveControls();

    TkxMemo* Source = fraMemo->txtSQL;
    Source->Lines.Clear();
    // The source is generated only when someone will read it: on the source tab, or in a hidden
    // instance, whose ScriptLines come from this editor. It is built from the controls, so they
    // must be filled first.
    if (SourceTabActive() || Hidden) {
        Source->Lines.SetText(GetSourceCreate().join(u"\r\n"_s));
        // Without this, undo could take the user back past the loaded text to an empty editor.
        Source->ClearUndo();
        Source->setCursorPosition(0, 0);
    }
    if (SourceTabActive() && !Hidden) fraMemo->ShowData();
}

void TfrmIndex::SaveControls() {
    cmbIndexType->Save();
    chkUnique->Save();
    for (TkxRadioButton* B : {rdoBtree, rdoHash, rdoBrin}) B->Save();
    cmbTableOwner->Save();
    cmbTableName->Save();
    fraStorage->Save();
}

QStringList TfrmIndex::ScriptLines() const {
    return EditorLines(fraMemo->txtSQL);
}

// ---- Handlers

void TfrmIndex::cmbIndexTypeSelect() {
    if (GetIndexType() == 0) {
        lblTableName->setText(u"テーブル"_s);
        pagIndexType->setCurrentWidget(tabNormal);
    } else {
        pagIndexType->setCurrentWidget(tabFunc);
    }
    SetModified(true);
}

void TfrmIndex::chkUniqueClick() {
    if (chkUnique->Checked()) {
        // PostgreSQL supports unique indexes with the B-tree method only, so checking the box
        // moves the method there. RadioClick keeps the same rule from the other side by clearing
        // the box for another method.
        rdoBtree->setChecked(true);
        rdoHash->setChecked(false);
        rdoBrin->setChecked(false);
    }
    SetModified(true);
}

void TfrmIndex::RadioClick(TkxRadioButton* Button) {
    // The buttons are one choice: a click checks the one clicked.
    for (TkxRadioButton* B : {rdoBtree, rdoHash, rdoBrin}) B->setChecked(B == Button);
    if (Button != rdoBtree) chkUnique->SetChecked(false);
    SetModified(true);
}

void TfrmIndex::cmbSchemaExit() {
    cmbTableOwner->SetText(cmbSchema->Text());
    // The columns are reloaded only when the schema really changed and both names are present.
    // With "sales" loaded, choosing "hr" reloads once; the later loss of focus finds "hr" recorded
    // and does nothing.
    if (cmbTableOwner->Text() != FColumnsSchema && !cmbTableOwner->Text().isEmpty() &&
        !cmbTableName->Text().isEmpty()) {
        LoadTableColumns();
        fraStorage->ShowLocalPartInit();
    }
}

void TfrmIndex::cmbTableNameDropDown() {
    TfrmObject* Owner = ObjectWindow();
    if (!Owner) return;
    QStringList Names, Views;
    Owner->GetObject(Names, cmbTableOwner->Text(), GetObjectKindName(okTable));
    if (FDefine.MViewTables) {
        Owner->GetObject(Views, cmbTableOwner->Text(), GetObjectKindName(okMaterializedView));
        Names << Views;
    }
    const QString Text = cmbTableName->Text();
    // Refilling the list would otherwise emit change signals and mark the form modified just
    // because the list was opened. The text is kept and restored, since clearing the combo also
    // wipes what the user typed.
    const QSignalBlocker Block(cmbTableName);
    cmbTableName->clear();
    cmbTableName->addItems(Names);
    cmbTableName->SetText(Text);
}

void TfrmIndex::cmbTableNameExit() {
    // Also stops the second call after a pick followed by loss of focus. For a new index
    // FColumnsTable is still empty, so the first table chosen passes this test and counts as a
    // change.
    if (cmbTableName->Text() == FColumnsTable || cmbTableOwner->Text().isEmpty() ||
        cmbTableName->Text().isEmpty())
        return;
    LoadTableColumns();
    fraStorage->ShowLocalPartInit();
    SetModified(true);
}

void TfrmIndex::btnInsClick() {
    const QStringList Listed = ItemTexts(lstIdxCol);
    for (int I = 0; I < lstTabCol->count(); ++I) {
        QListWidgetItem* Item = lstTabCol->item(I);
        // Listed is a snapshot from before the loop, so the live search is what catches a name
        // added during this same pass. Together they keep a column from being entered twice.
        if (!Item->isSelected() || Listed.contains(Item->text()) ||
            !lstIdxCol->findItems(Item->text(), Qt::MatchExactly).isEmpty())
            continue;
        lstIdxCol->addItem(Item->text());
        SetModified(true);
    }
}

void TfrmIndex::btnDelClick() {
    // Runs from the end because taking an item shifts the ones after it. takeItem hands over
    // ownership, so the item has to be deleted here.
    for (int I = lstIdxCol->count() - 1; I >= 0; --I)
        if (lstIdxCol->item(I)->isSelected()) {
            delete lstIdxCol->takeItem(I);
            SetModified(true);
        }
}

bool TfrmIndex::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::KeyPress) {
        const int Key = static_cast<QKeyEvent*>(Event)->key();
        const bool Enter = Key == Qt::Key_Return || Key == Qt::Key_Enter;
        // Enter adds and Delete removes whichever of the two lists has the focus, and returning
        // true keeps the list from handling the key as well. The focus events below are passed on
        // to the base class after handling.
        if ((Watched == lstTabCol || Watched == lstIdxCol) && Enter) {
            btnInsClick();
            return true;
        }
        if ((Watched == lstTabCol || Watched == lstIdxCol) && Key == Qt::Key_Delete) {
            btnDelClick();
            return true;
        }
    } else if (Event->type() == QEvent::FocusOut) {
        if (Watched == cmbSchema) RunGuarded([this] { cmbSchemaExit(); });
        if (Watched == cmbTableName) RunGuarded([this] { cmbTableNameExit(); });
    }
    return TkxDefineForm::eventFilter(Watched, Event);
}

TkxMemo* TfrmIndex::CodeAssistEditor(TkxMemo* Asking) const {
    if (pagObject->currentWidget() == tabDefine) return txtFunc;
    if (SourceTabActive()) return fraMemo->txtSQL;
    Q_UNUSED(Asking);
    return nullptr;
}

// ---- Compile and delete

void TfrmIndex::ValidateInput() {
    // The check is told whether the definition tab is in front, so it can treat input from the
    // controls differently from work on another page.
    const bool DefineTab = pagObject->currentWidget() == tabDefine;
    const TIndexCheck Check = CheckIndexDefine(CurrentDefine(), DefineTab);
    if (Check.Field != TIndexField::None) {
        const QString Message = Check.Field == TIndexField::Table
                                    ? lblTableName->text() + u"名を入力して下さい。"_s
                                    : Check.Message;
        ShowMsg(Message, MB_ICONWARNING);
        // The field named by the check decides where the focus goes; whatever remains after the
        // four tested cases goes to the column list. Abort then stops the compile before any
        // statement is built.
        QWidget* Control = Check.Field == TIndexField::Name     ? static_cast<QWidget*>(txtName)
                           : Check.Field == TIndexField::Schema ? static_cast<QWidget*>(cmbSchema)
                           : Check.Field == TIndexField::Table  ? static_cast<QWidget*>(cmbTableName)
                           : Check.Field == TIndexField::Func   ? static_cast<QWidget*>(txtFunc)
                                                                : static_cast<QWidget*>(lstIdxCol);
        Control->setFocus();
        Abort();
    }
    if (pagObject->currentWidget() == tabStorage) fraStorage->Check();
}

void TfrmIndex::BuildStatements(QStringList& SQL) {
    const TIndexDefine D = CurrentDefine();
    const TIndexSourceContext C = SourceContext();
    const bool Create = ::NeedsCreate(D, C);
    // An existing index that must be recreated is dropped first, because its name has to be free
    // for the CREATE that follows.
    if (!IsNew() && Create) SQL << ::GetSourceDrop(D);
    // On the source tab the user's text is sent as written, without being rebuilt from the
    // controls. Elsewhere a new or replaced index gets CREATE, and other changes go through ALTER.
    if (SourceTabActive())
        SQL << EditorLines(fraMemo->txtSQL);
    else
        SQL << (Create ? ::GetSourceCreate(D, C) : ::GetSourceAlter(D, C));
}

unsigned TfrmIndex::EmptyChangeIcon() const {
    return MB_ICONWARNING;
}

void TfrmIndex::ReloadAfterCompile() {
    RefreshObjectWindows();
    pagObjectChange();
}

QString TfrmIndex::DropStatement(bool Cascade) const {
    // The flag has no influence: the same plain DROP INDEX is returned either way.
    Q_UNUSED(Cascade);
    return u"DROP INDEX "_s + QuoteRawIdent(cmbSchema->Text()) + u'.' + QuoteRawIdent(txtName->text());
}

void TfrmIndex::AfterDelete() {
    RefreshObjectWindows();
}

// ---- Print and save

void TfrmIndex::actPrintExecute() {
    // The script is handed over as a function, so its lines are produced when PrintScript asks for
    // them; actSaveExecute does the same with SaveScriptAs.
    PrintScript([this] { return GetSourceCreate(); });
}

void TfrmIndex::actSaveExecute() {
    if (!OutputEnabled()) return;
    SaveScriptAs([this] { return GetSourceCreate(); });
}

// ---- Registration

void RegisterIndexWindow() {
    TkxDefinitionWindow Entry;
    // The lambda adapts ShowWindow to the general window factory: its argument order is the
    // factory's, and the result is returned as a plain QWidget.
    Entry.Create = TkxTableObjectWindowCreate([](TfrmObjectIntf* AOwner, const QString& Schema,
                                                 const QString& ObjectName, TOpenMode OpenMode,
                                                 const QString& TableName) -> QWidget* {
        return TfrmIndex::ShowWindow(AOwner, Schema, ObjectName, OpenMode, TableName);
    });
    Entry.GetScript = [](const TkxScriptRequest& R) { TfrmIndex::GetScript(R); };
    // The entry is registered under the class name as a string, so code that looks the window up
    // by name depends on this exact spelling.
    RegisterDefinitionWindow(u"TfrmIndex"_s, Entry);
}
