// The table window: its controls, tabs, actions, window settings and layout.

#include "objwin/table/ftable.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/kxcomctrls.h"
#include "controls/kximages.h"
#include "controls/kxgrid.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxsub.h"
#include "core/kxsub_options.h"
#include "core/kxsub_records.h"
#include "platform/db/fdconnection.h"
#include "objwin/table/rpartition.h"
#include "objwin/table/rstorage.h"
#include "core/kxreg.h"
#include "platform/ui/application.h"
#include "platform/ui/headerctl.h"
#include "platform/ui/imagelist.h"
#include "sqlexec/rcross.h"
#include "sqlexec/rgrant.h"

namespace {

// Column grid: header, edit style and width of each column; column 6 takes the rest.
struct TColumnSpec {
    const char16_t* Header;
    TkxGridEditStyle Style;
    int Width;
};
// The position in this table is the column number in grdColumn, so the order matters to code that
// reads cells by number. The first six widths add up to 45 + 150 + 160 + 60 + 40 + 90 = 545; the
// 200 of the last column is only a starting value, which FormResize() replaces.
const TColumnSpec ColumnSpecs[] = {
    {u"主キー", TkxGridEditStyle::geCheckBox, 45},   {u"項目名", TkxGridEditStyle::geSimple, 150},
    {u"型", TkxGridEditStyle::gePickList, 160},      {u"長さ", TkxGridEditStyle::geSimple, 60},
    {u"必須", TkxGridEditStyle::geCheckBox, 40},     {u"省略時値", TkxGridEditStyle::geEllipsis, 90},
    {u"コメント", TkxGridEditStyle::geEllipsis, 200},
};
// The widths of columns 0 to 5, which column 6 leaves.
constexpr int FixedColumnsWidth = 545;

QToolButton* ImageButton(QWidget* Parent, const char* Name, const QString& Hint, int Image) {
    auto* B = new QToolButton(Parent);
    B->setObjectName(QString::fromLatin1(Name));
    B->setToolTip(Hint);
    B->setIcon(ObjectImages().Icon(Image));
    B->setAutoRaise(true);
    return B;
}

QAction* TableAction(QObject* Parent, const char* Name, const QString& Text, const QString& Hint, int Image) {
    auto* A = new QAction(Text, Parent);
    A->setObjectName(QString::fromLatin1(Name));
    A->setToolTip(Hint);
    A->setStatusTip(Hint);
    A->setIcon(ObjectImages().Icon(Image));
    // Actions start out disabled, so a command can't be run before other code has enabled it.
    A->setEnabled(false);
    return A;
}

// Returns the panel and hands the editor back through Memo. Name goes to the panel alone, so the
// caller names the editor itself. The editor is read-only: it displays text and takes no input.
QWidget* TitledEditor(QWidget* Parent, const char* Name, const QString& Title, TkxMemo*& Memo, QObject* Owner) {
    auto* Panel = new QWidget(Parent);
    Panel->setObjectName(QString::fromLatin1(Name));
    auto* L = new QVBoxLayout(Panel);
    L->setContentsMargins(0, 0, 0, 0);
    L->setSpacing(1);
    L->addWidget(new QLabel(Title, Panel));
    Memo = new TkxMemo(Panel, Owner);
    Memo->SetReadOnly(true);
    L->addWidget(Memo, 1);
    return Panel;
}

}  // namespace

TfrmTable::TfrmTable(TfrmObjectIntf* AOwner, TSourceMode Mode, int DefTopRecord)
    : TkxDefineForm(AOwner, okTable, Mode) {
    BuildTableActions();
    // Compiling comes with the table's statements.
    actCompile->setEnabled(false);
    // The order of these steps matters: tabSource doesn't exist until BuildOtherTabs() has run, so
    // it can be hidden only after that.
    BuildDefineTab();
    BuildOtherTabs(DefTopRecord);
    SetPageShown(tabSource, false);
    CopySchema.clear();
    CopyTable.clear();
    CopyIndex = false;
    GlobalObjectReadOnly = false;
    GlobalOption.flgCallFromTbl = false;
    grdColumn->SetGridMode(TkxGridEditorMode::geAccess);
    // Row 0 is the fixed header row, so row 1 is the first that can hold a column definition.
    grdColumn->SetRow(1);
    grdColumn->SetCol(1);
    // Commands are connected once all tabs are built, since the controls they refer to must exist
    // by then.
    ConnectCommands();
    PKCol.clear();
}

TfrmTable::~TfrmTable() = default;

QWidget* TfrmTable::Open(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                         TOpenMode OpenMode, int DefTopRecord) {
    TkxDefineTarget Target;
    Target.Schema = Schema;
    Target.ObjectName = ObjectName;
    Target.OpenMode = OpenMode;
    // DefTopRecord travels as an extra argument beside the target; the constructor passes it on to
    // the data tab.
    return OpenWindow<TfrmTable>(AOwner, okTable, Target, DefTopRecord);
}

void TfrmTable::BuildTableActions() {
    actDataGenerate =
        TableAction(this, "actDataGenerate", u"生成(&W)"_qs, u"テーブルデータを自動生成します。"_qs, 103);
    actOutput = TableAction(this, "actOutput", u"出力(&P)"_qs, u"オブジェクトの情報を外部に出力します。"_qs, 36);
    actPrint = TableAction(this, "actPrint", u"印刷(&P)"_qs, QString(), 98);
    actSave = TableAction(this, "actSave", u"ファイル保存(&S)"_qs, QString(), 18);
    popOutput = new QMenu(this);
    popOutput->setObjectName(u"popOutput"_qs);
    popOutput->addAction(actPrint);
    popOutput->addAction(actSave);
    actOutput->setMenu(popOutput);
    AddCommandButton(actDataGenerate, "btnDataGenerate");
    // With MenuButtonPopup the button itself triggers actOutput, and only its arrow opens the menu
    // with print and save.
    AddCommandButton(actOutput, "btnOutput")->setPopupMode(QToolButton::MenuButtonPopup);
    mnuTool->addAction(actDataGenerate);
    mnuTool->addSeparator();
    mnuTool->addAction(actPrint);
}

void TfrmTable::BuildDefineTab() {
    auto* Layout = new QVBoxLayout(tabDefine);
    Layout->setContentsMargins(2, 2, 2, 2);
    Layout->setSpacing(2);

    pnlComment = new QWidget(tabDefine);
    pnlComment->setObjectName(u"pnlComment"_qs);
    auto* CommentRow = new QHBoxLayout(pnlComment);
    CommentRow->setContentsMargins(0, 0, 0, 0);
    lblComment = new QLabel(u"コメント"_qs, pnlComment);
    lblComment->setObjectName(u"lblComment"_qs);
    txtComment = new TkxStrEdit(pnlComment);
    txtComment->setObjectName(u"txtComment"_qs);
    CommentRow->addWidget(lblComment);
    CommentRow->addWidget(txtComment);
    CommentRow->addStretch(1);
    Layout->addWidget(pnlComment);
    // The comment field has a fixed width that no layout adjusts, so eventFilter() watches this
    // panel's resizing and calls FormResize().
    pnlComment->installEventFilter(this);

    splConst = new QSplitter(Qt::Vertical, tabDefine);
    splConst->setObjectName(u"splConst"_qs);
    // Neither pane can be dragged shut, so the height that SaveMoreSettings() stores isn't that of
    // a collapsed pane.
    splConst->setChildrenCollapsible(false);
    Layout->addWidget(splConst, 1);

    auto* pnlColumn = new QWidget(splConst);
    pnlColumn->setObjectName(u"pnlColumn"_qs);
    auto* ColumnRow = new QHBoxLayout(pnlColumn);
    ColumnRow->setContentsMargins(0, 0, 0, 0);
    ColumnRow->setSpacing(1);
    tolColumn = new QWidget(pnlColumn);
    tolColumn->setObjectName(u"tolColumn"_qs);
    auto* Bar = new QVBoxLayout(tolColumn);
    Bar->setContentsMargins(0, 0, 0, 0);
    Bar->setSpacing(1);
    btnColInsert = ImageButton(tolColumn, "btnColInsert", u"列の追加"_qs, 39);
    btnColDelete = ImageButton(tolColumn, "btnColDelete", u"列の削除"_qs, 40);
    btnColUp = ImageButton(tolColumn, "btnColUp", u"上へ移動"_qs, 35);
    btnColDown = ImageButton(tolColumn, "btnColDown", u"下へ移動"_qs, 36);
    for (QToolButton* B : {btnColInsert, btnColDelete, btnColUp, btnColDown}) Bar->addWidget(B);
    Bar->addStretch(1);
    ColumnRow->addWidget(tolColumn);

    grdColumn = new TkxStringGrid(pnlColumn);
    grdColumn->setObjectName(u"grdColumn"_qs);
    // Seven columns, to match the entries of ColumnSpecs; the loop below and the fixed index 6 in
    // FormResize() depend on the same number.
    grdColumn->SetColCount(7);
    grdColumn->SetRowCount(2);
    grdColumn->SetFixedRows(1);
    grdColumn->SetFixedCols(0);
    QStringList Header;
    for (int C = 0; C < 7; ++C) {
        Header << QString::fromUtf16(ColumnSpecs[C].Header);
        grdColumn->SetEditStyles(C, ColumnSpecs[C].Style);
        grdColumn->SetColWidths(C, ColumnSpecs[C].Width);
    }
    grdColumn->SetHeader(Header);
    ColumnRow->addWidget(grdColumn, 1);
    grdColumn->installEventFilter(this);

    pnlConst = new QWidget(splConst);
    pnlConst->setObjectName(u"pnlConst"_qs);
    auto* ConstLayout = new QVBoxLayout(pnlConst);
    ConstLayout->setContentsMargins(0, 0, 0, 0);
    ConstLayout->setSpacing(0);
    hedConst = new THeaderControl(pnlConst);
    hedConst->setObjectName(u"hedConst"_qs);
    hedConst->AddSection({u"名前"_qs, 180});
    hedConst->AddSection({u"タイプ"_qs, 120});
    hedConst->AddSection({u"パラメータ"_qs, 400});
    hedConst->setStretchLastSection(true);
    hedConst->setFixedHeight(hedConst->sizeHint().height());
    lstConst = new TkxTreeView(pnlConst);
    lstConst->setObjectName(u"lstConst"_qs);
    lstConst->SetHeaderControl(hedConst);
    lstConst->SetRowSelect(true);
    lstConst->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The selected node in white on the menu highlight colour.
    lstConst->OnAdvancedCustomDrawItem = [this](QObject*, TTreeNode* Node, QColor& Font, QColor& Brush) {
        // Nodes that aren't selected keep the colours passed in.
        if (Node && Node->isSelected()) {
            Font = Qt::white;
            Brush = lstConst->palette().color(QPalette::Highlight);
        }
    };
    ConstLayout->addWidget(hedConst);
    ConstLayout->addWidget(lstConst, 1);

    popConst = new QMenu(this);
    popConst->setObjectName(u"popConst"_qs);
    mnuConstOpen = popConst->addAction(ObjectImages().Icon(17), u"開く(&O)"_qs);
    mnuConstOpen->setObjectName(u"mnuConstOpen"_qs);
    mnuConstDelete = popConst->addAction(ObjectImages().Icon(41), u"削除(&D)"_qs);
    mnuConstDelete->setObjectName(u"mnuConstDelete"_qs);
    mnuConstNew = popConst->addAction(u"新規作成(&N)"_qs);
    mnuConstNew->setObjectName(u"mnuConstNew"_qs);
    // All entries start disabled, including the one for a new constraint.
    for (QAction* A : popConst->actions()) A->setEnabled(false);
    // With this policy the tree shows no menu by itself; it emits customContextMenuRequested, and
    // a handler has to open popConst.
    lstConst->setContextMenuPolicy(Qt::CustomContextMenu);

    // The columns must be pane 0 and the constraints pane 1, because ApplyConstHeight() passes its
    // two sizes in that order.
    splConst->addWidget(pnlColumn);
    splConst->addWidget(pnlConst);
    // Extra height goes to the column grid when the window grows, while the constraint pane keeps
    // its own.
    splConst->setStretchFactor(0, 1);
    splConst->setStretchFactor(1, 0);
    connect(splConst, &QSplitter::splitterMoved, this, [this] { FormResize(); });
}

// Needs tabPolicy, so BuildOtherTabs() calls it after adding the pages. FormResize() does nothing
// until lstPolicy has been created here.
void TfrmTable::BuildPolicyTab() {
    auto* Layout = new QVBoxLayout(tabPolicy);
    Layout->setContentsMargins(2, 2, 2, 2);
    Layout->setSpacing(2);
    auto* Top = new QHBoxLayout;
    chkPolicyEnable = new TkxCheckBox(tabPolicy);
    chkPolicyEnable->setObjectName(u"chkPolicyEnable"_qs);
    chkPolicyEnable->setText(u"行ポリシーを有効にする"_qs);
    btnPolicyOpen = new QToolButton(tabPolicy);
    btnPolicyOpen->setObjectName(u"btnPolicyOpen"_qs);
    btnPolicyOpen->setText(u"作成画面"_qs);
    Top->addWidget(chkPolicyEnable);
    Top->addStretch(1);
    Top->addWidget(btnPolicyOpen);
    Layout->addLayout(Top);

    lstPolicy = new TkxListView(tabPolicy);
    lstPolicy->setObjectName(u"lstPolicy"_qs);
    lstPolicy->SetViewStyle(TViewStyle::vsReport);
    lstPolicy->SetRowSelect(true);
    lstPolicy->SetReadOnly(true);
    lstPolicy->AddColumn({u"ポリシー名"_qs, 150});
    // The four commands take columns 1 to 4, between the policy name in 0 and the roles in 5; the
    // two expressions follow in 6 and 7.
    for (const QString& C : {u"SELECT"_qs, u"INSERT"_qs, u"UPDATE"_qs, u"DELETE"_qs})
        lstPolicy->AddColumn({C, 60, TAlignment::taCenter});
    lstPolicy->AddColumn({u"ロール"_qs, 150});
    lstPolicy->AddColumn({u"セキュリティバリア制約"_qs, 200});
    lstPolicy->AddColumn({u"WITH CHECK制約"_qs, 200, TAlignment::taLeftJustify, true});
    Layout->addWidget(lstPolicy, 1);
    // The signal also comes when a selection is cleared. Selected() is then null and the second
    // argument false, so the handler must cope with a missing item.
    connect(lstPolicy->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        TListItem* Item = lstPolicy->Selected();
        lstPolicySelectItem(Item, Item != nullptr);
    });

    pnlPolicyDetails = new QWidget(tabPolicy);
    pnlPolicyDetails->setObjectName(u"pnlPolicyDetails"_qs);
    pnlPolicyDetails->setMinimumHeight(160);
    auto* Details = new QHBoxLayout(pnlPolicyDetails);
    Details->setContentsMargins(0, 0, 0, 0);
    pnlRole = new QWidget(pnlPolicyDetails);
    pnlRole->setObjectName(u"pnlRole"_qs);
    auto* RoleLayout = new QVBoxLayout(pnlRole);
    RoleLayout->setContentsMargins(0, 0, 0, 0);
    lstRole = new TkxListView(pnlRole);
    lstRole->setObjectName(u"lstRole"_qs);
    lstRole->SetViewStyle(TViewStyle::vsReport);
    lstRole->SetReadOnly(true);
    lstRole->SetRowSelect(true);
    lstRole->SetSmallImages(&ObjectImages());
    lstRole->AddColumn({u"アイコン"_qs, 20});
    lstRole->AddColumn({u"ロール名"_qs, 150, TAlignment::taLeftJustify, true});
    RoleLayout->addWidget(lstRole);
    pnlSecurity = TitledEditor(pnlPolicyDetails, "pnlSecurity", u"セキュリティバリア制約"_qs, txtSecurity, this);
    txtSecurity->setObjectName(u"txtSecurity"_qs);
    QWidget* pnlWithCheck =
        TitledEditor(pnlPolicyDetails, "pnlWithCheck", u"WITH CHECK制約"_qs, txtWithCheck, this);
    txtWithCheck->setObjectName(u"txtWithCheck"_qs);
    Details->addWidget(pnlRole);
    Details->addWidget(pnlSecurity);
    // Only this editor stretches. The role list and the first editor get a fixed third each from
    // pnlPolicyDetailsResize(), and this one takes what remains.
    Details->addWidget(pnlWithCheck, 1);
    pnlPolicyDetails->installEventFilter(this);
    Layout->addWidget(pnlPolicyDetails);
}

void TfrmTable::BuildOtherTabs(int DefTopRecord) {
    tabSource = AddPage(u"tabSource"_qs, u"ソース"_qs);
    tabData = AddPage(u"tabData"_qs, u"データ"_qs);
    tabStorage = AddPage(u"tabStorage"_qs, u"領域情報"_qs);
    tabPartition = AddPage(u"tabPartition"_qs, u"パーティション"_qs);
    tabPolicy = AddPage(u"tabPolicy"_qs, u"行ポリシー"_qs);
    tabGrant = AddPage(u"tabGrant"_qs, u"権限"_qs);
    tabCross = AddPage(u"tabCross"_qs, u"相関"_qs);

    // Gives a page a layout without margins, so its single child fills the page and follows its
    // size.
    auto Fill = [](QWidget* Page, QWidget* Child) {
        auto* L = new QVBoxLayout(Page);
        L->setContentsMargins(0, 0, 0, 0);
        L->addWidget(Child);
    };
    fraDataTab = new TkxDataTab(tabData, this, TableDataTabKind(), DefTopRecord);
    fraDataTab->setObjectName(u"fraDataTab"_qs);
    Fill(tabData, fraDataTab);
    fraStorage = new TfraStorage(tabStorage);
    fraStorage->setObjectName(u"fraStorage"_qs);
    Fill(tabStorage, fraStorage);
    fraGrant = new TfraGrant(tabGrant);
    fraGrant->setObjectName(u"fraGrant"_qs);
    Fill(tabGrant, fraGrant);
    fraCross = new TfraCross(tabCross);
    fraCross->setObjectName(u"fraCross"_qs);
    Fill(tabCross, fraCross);
    // Partition tab
    fraPartition = new TfraPartition(tabPartition, this);
    fraPartition->setObjectName(u"fraPartition"_qs);
    Fill(tabPartition, fraPartition);
    // The policy page comes after the frames, so when FormResize() finds lstPolicy set, the data
    // frame it also uses already exists.
    BuildPolicyTab();
}

void TfrmTable::ChangedIsNew() {
    // The storage page is missing from the list below on purpose: a new table needs it too, since
    // TableState() takes the storage lines of the CREATE from it.
    TkxDefineForm::ChangedIsNew();
    // Source, data, partitions, privileges and dependencies only for a table that exists.
    for (QWidget* Page : {tabSource, tabData, tabPartition, tabGrant, tabCross}) SetPageShown(Page, !IsNew());
    // This page has a second condition besides an existing table: the server version must support
    // row policies.
    SetPageShown(tabPolicy, !IsNew() && TTableDefineReader::HasPolicies(DBVer()));
}

int TfrmTable::DBVer() const {
    // Without an owner window there is no connection to ask, and the version is given as 0.
    return OwnerForm() ? OwnerForm()->DBVer() : 0;
}

QWidget* TfrmTable::PageOfMode(TOpenMode Mode) const {
    return TkxDefineForm::PageOfMode(Mode);
}

void TfrmTable::AfterOpen() {
    FormResize();
}

bool TfrmTable::DeleteEnabled() const {
    // On the data page the table's own delete command is off, whatever the base class allows.
    return TkxDefineForm::DeleteEnabled() && pagObject->currentWidget() != tabData;
}

void TfrmTable::SetTargetControls(const TkxDefineTarget& Target) {
    TkxDefineForm::SetTargetControls(Target);
    // A hidden instance has no user to choose from a history, so loading it is skipped.
    if (!IsHiddenInstance()) fraDataTab->LoadHistory();
}

void TfrmTable::LoadMoreSettings(TkxRegistry& Reg) {
    // Without a stored height, a third of the definition panel once it has its size.
    FConstHeight = Reg.GetInteger(u"ConstHeight"_qs, -1);
    // The splitter may not have its real height yet, in which case this call can return without
    // effect; resizeEvent() applies the height again at the first resize of the visible window.
    ApplyConstHeight();
}

void TfrmTable::ApplyConstHeight() {
    const int Total = splConst->height();
    // A stored height wins; -1 stands for none and gives a third of the page. With a splitter 600
    // high, a stored 200 and a handle of 5, the panes get 395 and 200. If the splitter isn't
    // higher than the wanted pane, nothing is changed, as the upper size would come out at zero or
    // less.
    const int Height = FConstHeight >= 0 ? FConstHeight : tabDefine->height() / 3;
    if (Total <= Height) return;
    // The constraint pane that high, the splitter just above it.
    splConst->setSizes({Total - Height - splConst->handleWidth(), Height});
}

void TfrmTable::SaveMoreSettings(TkxRegistry& Reg) {
    // The pane's current height is stored, not FConstHeight, so a splitter position the user
    // dragged is what comes back next time.
    Reg.WriteInteger(u"ConstHeight"_qs, pnlConst->height());
}

void TfrmTable::FormClose(TCloseAction& Action) {
    // Once the close goes ahead: the data frame's query closes and its grids let go.
    fraDataTab->Teardown();
    TkxDefineForm::FormClose(Action);
}

void TfrmTable::resizeEvent(QResizeEvent* Event) {
    TkxDefineForm::resizeEvent(Event);
    // Done once only: applying the height at every resize would undo the user's own splitter
    // position.
    if (!FConstHeightApplied && isVisible()) {
        FConstHeightApplied = true;
        ApplyConstHeight();
    }
    FormResize();
}

bool TfrmTable::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == lstConst && Event->type() == QEvent::KeyPress) {
        // Enter opens the node's object, Delete drops it.
        const int Key = static_cast<QKeyEvent*>(Event)->key();
        // Returning true consumes the key, so the tree doesn't react to it as well. The click
        // handlers run through RunGuarded(), as they are called from inside event delivery.
        if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            RunGuarded([this] { mnuConstOpenClick(); });
            return true;
        }
        if (Key == Qt::Key_Delete) {
            RunGuarded([this] { mnuConstDeleteClick(); });
            return true;
        }
    }
    if (Event->type() == QEvent::Resize) {
        // Resize events are only observed: after the widths are adjusted, the event still goes on
        // to the base class.
        if (Watched == pnlPolicyDetails) pnlPolicyDetailsResize();
        if (Watched == grdColumn || Watched == pnlComment) FormResize();
    }
    return TkxDefineForm::eventFilter(Watched, Event);
}

void TfrmTable::FormResize() {
    // Resize events can arrive while the constructor is still creating controls, and the code
    // below uses both of these.
    if (!fraDataTab || !lstPolicy) return;  // still being built
    // The last column takes the rest of the grid.
    int Used = 0;
    for (int C = 0; C < 6; ++C) Used += grdColumn->ColWidths(C);
    const int Client = grdColumn->viewport()->width();
    // The 8 pixels are kept free beside the columns. With 545 used, a viewport of 800 gives 800 -
    // 545 - 8 = 247; one of 560 would give 7, so the minimum of 40 applies and the grid is wider
    // than its view.
    grdColumn->SetColWidths(6, qMax(40, Client - Used - 8));
    // The field gets what the label and 125 pixels leave: a panel of 600 with a label of 50 gives
    // 425. It never gets narrower than 60.
    txtComment->setFixedWidth(qMax(60, pnlComment->width() - lblComment->width() - 125));
    fraDataTab->FormResize();
    // When the page is so low that the details panel starts at or above the list's top, the list
    // has no room left and is hidden. It comes back once the details panel lies lower again.
    if (!tabPolicy->isHidden()) lstPolicy->setHidden(lstPolicy->y() >= pnlPolicyDetails->y());
}

void TfrmTable::pnlPolicyDetailsResize() {
    // Integer division: a width of 900 gives 300 to each of the two fixed panels, and the last
    // editor gets the rest less the layout's spacing.
    const int Third = pnlPolicyDetails->width() / 3;
    pnlRole->setFixedWidth(Third);
    pnlSecurity->setFixedWidth(Third);
}

QString TfrmTable::DataTabSchema() const {
    return cmbSchema->Text();
}

QString TfrmTable::DataTabName() const {
    return txtName->text();
}

int TfrmTable::DataTabColumnRowCount() const {
    // The header row isn't counted, so a grid with 5 rows reports 4 columns of the table.
    return grdColumn->RowCount() - 1;
}

QString TfrmTable::DataTabColumnCell(int Col, int Row) const {
    // Row is the grid's own number with the header at 0, so the counted rows are 1 to
    // DataTabColumnRowCount().
    return grdColumn->Cells(Col, Row);
}

void TfrmTable::DataTabLoad() {
    LoadDefine();
    // Filling the controls isn't an edit by the user, so the modified mark is cleared after the
    // load and not before it.
    SetModified(false);
}

TTableState TfrmTable::TableState() const {
    // Collects everything the statement builders need into one value, so that they needn't touch
    // the controls. Nothing in the window is changed on the way.
    TTableState S;
    S.Schema = cmbSchema->Text();
    S.Name = txtName->text();
    S.IsNew = IsNew();
    // For a new table Define and Kept stay at their defaults, so nothing from an earlier load can
    // get into its statements.
    if (!IsNew()) {
        S.Define = FDefine;
        S.Kept = FKept;
    }
    S.Rows = TableGridRows(*grdColumn);
    S.SaveRowCount = grdColumn->SaveRowCount();
    fraStorage->GetSourceCreate(S.StorageLines);
    S.Temporary = fraStorage->GetStorageType() == TStorageType::ptTemp;
    S.Logged = fraStorage->chkLog->isChecked();
    // A hidden tablespace box may still hold a text; it is passed as empty so that it has no
    // effect.
    S.KeyTablespace = fraStorage->cmbTBS->isHidden() ? QString() : fraStorage->cmbTBS->Text();
    S.StorageIsCreate = fraStorage->IsCreate();
    fraStorage->GetSourceAlterN(S.StorageAlterN);
    fraStorage->GetSourceAlterV(S.StorageAlterV);
    // These lines are collected for an existing table in a visible window only; a new table or a
    // hidden instance leaves StorageAlterP empty.
    if (!IsNew() && !IsHiddenInstance()) fraStorage->GetSourceAlterP(S.StorageAlterP);
    S.Comment = txtComment->text();
    S.SavedComment = txtComment->SaveValue;
    S.UseLowerName = GlobalOption.UseLowerName;
    S.SourceMode = SourceMode;
    // A hidden instance writes scripts and follows the script options; a visible window follows
    // the general display option.
    S.StorageWanted = IsHiddenInstance() ? GlobalScriptOption.Storage : GlobalOption.ShowStorageSource;
    S.ScriptOwner = GlobalScriptOption.Owner;
    if (OwnerForm()) S.MetaDefSchema = OwnerForm()->dbsMain().Params().Value(u"MetaDefSchema"_qs);
    QWidget* Page = pagObject->currentWidget();
    // The storage page counts as the definition page, because its controls feed the same
    // statements.
    S.DefineTabActive = Page == tabDefine || Page == tabStorage;
    S.SourceTabActive = SourceTabActive();
    S.CopySchema = CopySchema;
    S.CopyTable = CopyTable;
    S.CopyIndex = CopyIndex;
    return S;
}

void TfrmTable::ReadKept() {
    // Cleared first, so the parts kept from a previously read table can't survive when the read
    // below is skipped. That read needs the table's oid, so FDefine must be filled before this
    // method is called.
    FKept = TTableKept();
    if (!IsNew() && OwnerForm() && FDefine.Oid.Found())
        ReadTableKept(OwnerForm()->dbsMain(), DBVer(), FDefine.Oid, FKept);
}
