// The partition frame: its controls, actions and commands.

#include "objwin/table/rpartition.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "controls/kxcomctrls.h"
#include "controls/kximages.h"
#include "controls/kxmemo_prop.h"
#include "core/kxsub_catalog_types.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "main/fobject.h"
#include "main/fobject_open.h"
#include "objwin/table/kxdefine.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/application.h"
#include "platform/ui/headerctl.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"

using namespace Qt::StringLiterals;

namespace {

// Caption and starting width of one header section. The caption is a plain char16_t pointer so
// that the tables below can be constexpr; MakeHeader turns it into a QString.
struct TSectionSpec {
    const char16_t* Text;
    int Width;
};
constexpr TSectionSpec TableSections[] = {
    {u"パーティションテーブル", 340}, {u"OID", 60},      {u"主キー", 68},           {u"制約", 80},
    {u"インデックス", 120},           {u"トリガー", 80}, {u"テーブルスペース", 140}};
// hedConstSectionResize relies on this layout: it sums sections 0 to 2 and stretches section 3, so
// 300 is only a starting width. Adding or reordering a section means changing the indexes there
// too.
constexpr TSectionSpec ConstSections[] = {{u"名前", 260}, {u"OID", 60}, {u"種別", 90}, {u"パラメータ", 300}};

// Count is passed separately because the array arrives as a bare pointer. The height is fixed
// after the sections are added, so the surrounding layout gives spare height to the tree and not
// to the header.
THeaderControl* MakeHeader(QWidget* Parent, const char* Name, const TSectionSpec* Specs, int Count) {
    auto* H = new THeaderControl(Parent);
    H->setObjectName(QString::fromLatin1(Name));
    for (int I = 0; I < Count; ++I) H->AddSection({QString::fromUtf16(Specs[I].Text), Specs[I].Width});
    H->setFixedHeight(H->sizeHint().height());
    return H;
}

// The custom context menu policy makes the tree emit customContextMenuRequested, which
// BuildActions connects to ShowPopup; with the default policy neither popup menu would open.
TkxTreeView* MakeTree(QWidget* Parent, const char* Name, THeaderControl* Header) {
    auto* T = new TkxTreeView(Parent);
    T->setObjectName(QString::fromLatin1(Name));
    T->SetHeaderControl(Header);
    T->SetRowSelect(true);
    T->setEditTriggers(QAbstractItemView::NoEditTriggers);
    T->setContextMenuPolicy(Qt::CustomContextMenu);
    return T;
}

// Every action starts disabled and stays so until UpdateActions finds a selection it can work on.
QAction* MakeAction(QObject* Parent, const char* Name, const QString& Text, int Image) {
    auto* A = new QAction(ObjectImages().Icon(Image), Text, Parent);
    A->setObjectName(QString::fromLatin1(Name));
    A->setEnabled(false);
    return A;
}

// Quotes the two parts separately, so the dot between them stays a separator and a dot inside a
// name does not become one.
QString Raw(const QString& Schema, const QString& Name) {
    return QuoteRawIdent(Schema) + u'.' + QuoteRawIdent(Name);
}

}  // namespace

// The controls must exist before the actions, because BuildActions connects to signals of
// lstTables and lstConst.
TfraPartition::TfraPartition(QWidget* Parent, TkxDefineForm* Host) : QWidget(Parent), FOwner(Host) {
    BuildControls();
    BuildActions();
}

TfraPartition::~TfraPartition() = default;

void TfraPartition::BuildControls() {
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    splMain = new QSplitter(Qt::Vertical, this);
    splMain->setObjectName(u"splMain"_s);
    splMain->setChildrenCollapsible(false);
    Layout->addWidget(splMain);

    auto* pnlTables = new QWidget(splMain);
    pnlTables->setObjectName(u"pnlTables"_s);
    auto* Upper = new QVBoxLayout(pnlTables);
    Upper->setContentsMargins(0, 0, 0, 0);
    Upper->setSpacing(0);
    hedTables = MakeHeader(pnlTables, "hedTables", TableSections, int(std::size(TableSections)));
    lstTables = MakeTree(pnlTables, "lstTables", hedTables);
    Upper->addWidget(hedTables);
    Upper->addWidget(lstTables, 1);

    auto* pnlLower = new QWidget(splMain);
    pnlLower->setObjectName(u"pnlLower"_s);
    auto* Lower = new QVBoxLayout(pnlLower);
    Lower->setContentsMargins(0, 0, 0, 0);
    Lower->setSpacing(0);
    pnlSelTable = new QWidget(pnlLower);
    pnlSelTable->setObjectName(u"pnlSelTable"_s);
    auto* Sel = new QHBoxLayout(pnlSelTable);
    Sel->setContentsMargins(4, 2, 4, 2);
    lblSelCaption = new QLabel(u"選択中のテーブル："_s, pnlSelTable);
    lblSelCaption->setObjectName(u"lblSelCaption"_s);
    lblSelTable = new QLabel(pnlSelTable);
    lblSelTable->setObjectName(u"lblSelTable"_s);
    Sel->addWidget(lblSelCaption);
    Sel->addWidget(lblSelTable, 1);
    hedConst = MakeHeader(pnlLower, "hedConst", ConstSections, int(std::size(ConstSections)));
    lstConst = MakeTree(pnlLower, "lstConst", hedConst);
    Lower->addWidget(pnlSelTable);
    Lower->addWidget(hedConst);
    Lower->addWidget(lstConst, 1);
    // Both panels were created as children of the splitter already; adding them here settles their
    // order, tables above and the selected table's objects below.
    splMain->addWidget(pnlTables);
    splMain->addWidget(pnlLower);

    // The host's table in blue, the selected node in white on the highlight colour.
    auto Colours = [this](QObject*, TTreeNode* Node, QColor& Font, QColor& Brush) {
        // NodeInfo gives null for a missing node and IsHost answers false for null, so such a row
        // simply gets black text.
        Font = IsHost(NodeInfo(Node)) ? QColor(Qt::blue) : QColor(Qt::black);
        // Tested after the host colour so that it wins: a selected host row is white on the
        // highlight colour, not blue on it.
        if (Node && Node->isSelected()) {
            Font = Qt::white;
            Brush = palette().color(QPalette::Highlight);
        }
    };
    lstTables->OnAdvancedCustomDrawItem = Colours;
    lstConst->OnAdvancedCustomDrawItem = Colours;
    // The current item can also become null, for example when the tree is emptied; lstTablesChange
    // accepts that and then only updates the actions.
    connect(lstTables, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* Current) {
        RunGuarded([&] { lstTablesChange(static_cast<TTreeNode*>(Current)); });
    });
    connect(lstConst, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* Current) { lstConstChange(static_cast<TTreeNode*>(Current)); });
    // A double click calls the command directly, not through its QAction, so a disabled action
    // does not stop it. That is why the Execute methods repeat the selection checks of
    // UpdateActions.
    connect(lstTables, &QTreeWidget::itemDoubleClicked, this,
            [this] { RunGuarded([this] { actOpenTableExecute(); }); });
    connect(lstConst, &QTreeWidget::itemDoubleClicked, this,
            [this] { RunGuarded([this] { actOpenConstExecute(); }); });
    hedConst->OnSectionResize = [this](QObject*, int) { hedConstSectionResize(); };
}

void TfraPartition::BuildActions() {
    actOpenTable = MakeAction(this, "actOpenTable", u"開く"_s, 17);
    actNewTable = MakeAction(this, "actNewTable", u"新規作成"_s, 45);
    actDeleteTable = MakeAction(this, "actDeleteTable", u"削除"_s, 41);
    actOpenConst = MakeAction(this, "actOpenConst", u"開く"_s, 17);
    actNewConst = MakeAction(this, "actNewConst", u"新規作成"_s, 57);
    actDeleteConst = MakeAction(this, "actDeleteConst", u"削除"_s, 41);
    popTables = new QMenu(this);
    popTables->setObjectName(u"popTables"_s);
    popTables->addActions({actOpenTable, actNewTable, actDeleteTable});
    popConst = new QMenu(this);
    popConst->setObjectName(u"popConst"_s);
    popConst->addActions({actOpenConst, actNewConst, actDeleteConst});
    // Pairs each action with its member function so that one loop makes all the connections under
    // the same RunGuarded wrapper. A new action needs a row here as well as a place in a menu.
    const std::pair<QAction*, void (TfraPartition::*)()> Handlers[] = {
        {actOpenTable, &TfraPartition::actOpenTableExecute},
        {actNewTable, &TfraPartition::actNewTableExecute},
        {actDeleteTable, &TfraPartition::actDeleteTableExecute},
        {actOpenConst, &TfraPartition::actOpenConstExecute},
        {actNewConst, &TfraPartition::actNewConstExecute},
        {actDeleteConst, &TfraPartition::actDeleteConstExecute}};
    // The member pointer is captured by value, because the table is local and gone by the time an
    // action is triggered.
    for (const auto& [Action, Handler] : Handlers)
        connect(Action, &QAction::triggered, this,
                [this, Handler] { RunGuarded([this, Handler] { (this->*Handler)(); }); });
    connect(lstTables, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { ShowPopup(lstTables, popTables, Pos); });
    connect(lstConst, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { ShowPopup(lstConst, popConst, Pos); });
}

void TfraPartition::ShowPopup(TkxTreeView* Tree, QMenu* Menu, const QPoint& Pos) {
    // The node under the cursor is the selection the commands act on.
    if (TTreeNode* Node = Tree->NodeAt(Pos)) Tree->SetSelected(Node);
    // Runs after the selection has moved, so the menu shows the states for the node that was
    // clicked. A click on empty space keeps the earlier selection and its states.
    UpdateActions();
    // The position arrives in viewport coordinates, so it is mapped through the viewport; mapping
    // through the tree itself would shift the menu by any frame or margin.
    Menu->popup(Tree->viewport()->mapToGlobal(Pos));
}

// The pointer leads into FTableInfos or FConstInfos, where AddNode put the entry. It is valid only
// until ClearTrees empties those containers, so don't keep it across a reload.
const TPartitionNode* TfraPartition::NodeInfo(const TTreeNode* Node) {
    return Node ? static_cast<const TPartitionNode*>(Node->Data()) : nullptr;
}

// The kind is part of the test: an index or trigger that shares the table's name and schema is not
// the host.
bool TfraPartition::IsHost(const TPartitionNode* Info) const {
    return Info && Info->Kind == 45 && Info->Schema == L_sCurrentSchema && Info->Name == L_sCurrentTable;
}

TkxTreeNode* TfraPartition::AddNode(TkxTreeView* Tree, std::deque<TPartitionNode>& Infos, TkxTreeNode* Parent,
                                    const QString& Text, int Image, const TPartitionNode& Info) {
    TkxTreeNode* Node = Tree->AddNode(Parent, Text);
    Node->SetImageIndex(Image);
    Infos.push_back(Info);
    // The node keeps a bare pointer to the stored copy. This works because push_back on a deque
    // leaves references to existing elements valid; a vector could reallocate and leave earlier
    // nodes dangling.
    Node->SetData(&Infos.back());
    return Node;
}

void TfraPartition::ClearTrees() {
    // The nodes go before the entries they point to. Clearing the deques first would leave live
    // nodes with dangling data, which a change signal or a repaint could still read.
    lstTables->ClearNodes();
    lstConst->ClearNodes();
    FTableInfos.clear();
    FConstInfos.clear();
    FSelTable = TPartitionNode();
    lblSelTable->clear();
}

void TfraPartition::prcShowData(const QString& i_sSchema, const QString& i_sTable) {
    TkxWaitCursor Wait(crHourGlass);
    // Comes first because it sets the current schema and table, which IsHost compares against and
    // Refresh reads back.
    prcInitFrom(i_sSchema, i_sTable);
    prcShowTables(i_sSchema, i_sTable);
    // FHostOid is read only after prcShowTables has returned, so the lower tree starts with the
    // host's own objects.
    prcShowConst(FHostOid, i_sSchema, i_sTable);
    UpdateActions();
}

void TfraPartition::prcInitFrom(const QString& Schema, const QString& ObjectName) {
    L_sCurrentSchema = Schema;
    L_sCurrentTable = ObjectName;
    // The assignment inside the call keeps FNewConstImage and the icon in step; lstConstChange
    // does the same.
    actNewConst->setIcon(ObjectImages().Icon(FNewConstImage = 57));
    FrameResize();
}

void TfraPartition::Refresh() {
    // Passes the members themselves by reference, so prcInitFrom assigns each string to itself,
    // which QString allows. Clearing those members at the start of prcShowData would wipe the
    // arguments too.
    prcShowData(L_sCurrentSchema, L_sCurrentTable);
}

void TfraPartition::lstTablesChange(TTreeNode* Node) {
    const TPartitionNode* Info = NodeInfo(Node);
    // Only a row of kind 45 reloads the lower tree; with another row, or none, the lower tree
    // stays as it was.
    if (Info && Info->Kind == 45) prcShowConst(Info->Oid, Info->Schema, Info->Name);
    UpdateActions();
}

void TfraPartition::lstConstChange(TTreeNode* Node) {
    // The New button takes the icon of the selected node. When the selection goes away, the last
    // icon stays.
    if (Node) actNewConst->setIcon(ObjectImages().Icon(FNewConstImage = Node->ImageIndex()));
    UpdateActions();
}

void TfraPartition::UpdateActions() {
    const bool Table = lstTables->Selected() != nullptr;
    actOpenTable->setEnabled(Table);
    actNewTable->setEnabled(Table);
    // The host can be opened and used as a parent but not deleted from here. With the host
    // selected, Open and New are enabled and Delete is not.
    actDeleteTable->setEnabled(Table && FSelTable.Oid.Found() && !IsHost(&FSelTable));
    TTreeNode* Node = lstConst->Selected();
    // A root only groups objects of one kind, so it has nothing to open or delete. Selecting a
    // root enables New alone, selecting a child enables all three.
    const bool Object = Node && Node->Parent();
    actOpenConst->setEnabled(Object);
    actDeleteConst->setEnabled(Object);
    actNewConst->setEnabled(Node != nullptr);
}

void TfraPartition::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    FrameResize();
}

void TfraPartition::FrameResize() {
    hedConstSectionResize();
}

void TfraPartition::hedConstSectionResize() {
    int Used = 0;
    for (int I = 0; I < 3; ++I) Used += hedConst->sectionSize(I);
    // What the first three sections leave, less 20. With the starting widths 260 + 60 + 90 = 410,
    // a header 800 wide gives 370; one 400 wide gives -30, and the last section keeps its width.
    const int Rest = hedConst->width() - Used - 20;
    // The comparison with the present width also ends the recursion if setting the width reports a
    // resize, since this method is the handler for that as well.
    if (Rest > 0 && hedConst->sectionSize(3) != Rest) hedConst->SetSectionWidth(3, Rest);
    lstConst->viewport()->update();
}

// ---- Commands

void TfraPartition::prcOpenObject(const TPartitionNode& Node, bool New) {
    TfrmObject* W = FOwner->ObjectWindow();
    if (!W) return;
    // Taken from the selected table, not from Node: a new object comes with a Node that carries
    // only its kind, and the objects in the lower tree belong to this table.
    const QString Schema = FSelTable.Schema, Table = FSelTable.Name;
    const QString Name = New ? QString() : Node.Name;
    switch (Node.Kind) {
        case 45:
            W->OpenObject(45, Schema, New ? QString() : Table, omDefine, false, 0, TOid(), QString());
            break;
        case 46: {
            // The connection window's opener drops the table a new index needs.
            const TkxDefinitionWindow* Entry = DefinitionWindow(u"TfrmIndex"_s);
            const auto* Create = Entry ? std::get_if<TkxTableObjectWindowCreate>(&Entry->Create) : nullptr;
            // Covers both a window that is not registered and one registered with another kind of
            // creator; the general opener is used then.
            if (!Create) {
                W->OpenObject(46, Schema, Name, omDefine, false, 0, TOid(), Table);
                break;
            }
            try {
                (*Create)(W, Schema, Name, omDefine, Table);
            } catch (...) {
            }
            break;
        }
        case 52:
            // A function under its own schema and by its oid.
            W->OpenObject(52, New ? Schema : Node.Schema, Name, omDefine, false, 0, New ? TOid() : Node.Oid,
                          QString());
            break;
        case 57:
            W->OpenObject(57, Schema, Name, omDefine, false, 0, TOid(), Table);
            // A new trigger needs a function to call, so an empty function window is opened along
            // with it.
            if (New) W->OpenObject(52, Schema, QString(), omDefine, false, 0, TOid(), QString());
            break;
        case 66:
            W->OpenObject(66, Schema, Name, omDefine, false, 0, TOid(), Table);
            break;
        default:
            break;
    }
}

// Builds the statement by kind and gives an empty string for a kind it does not know;
// prcDeleteObject uses that to refuse before asking. Kinds 45, 57 and 66 take the table from
// FSelTable, so it must still be the table the node belongs to.
QString TfraPartition::DropStatement(const TPartitionNode& Node, bool Cascade) const {
    const QString Table = Raw(FSelTable.Schema, FSelTable.Name);
    QString S;
    switch (Node.Kind) {
        case 45:
            S = u"DROP TABLE "_s + Table;
            break;
        case 46:
            S = u"DROP INDEX "_s + Raw(Node.Schema, Node.Name);
            break;
        case 52:
            // PostgreSQL allows several functions of one name, so the argument list is needed to
            // pick the right one.
            S = u"DROP FUNCTION "_s + Raw(Node.Schema, Node.Name) + u'(' + Node.Arguments + u')';
            break;
        case 57:
            // In PostgreSQL a trigger name is unique only within its table and takes no schema,
            // hence the ON clause.
            S = u"DROP TRIGGER "_s + QuoteRawIdent(Node.Name) + u" ON "_s + Table;
            break;
        case 66:
            S = u"ALTER TABLE "_s + Table + u" DROP CONSTRAINT "_s + QuoteRawIdent(Node.Name);
            break;
        default:
            return QString();
    }
    return Cascade ? S + u" CASCADE"_s : S;
}

bool TfraPartition::prcDeleteObject(const TPartitionNode& Node) {
    TfrmObjectIntf* Owner = FOwner->OwnerForm();
    if (!Owner || DropStatement(Node, false).isEmpty()) return false;
    // The check box writes its state here through the pointer, so the final statement can be built
    // only after the question is answered.
    bool Cascade = false;
    if (ShowMsgChecks(u"オブジェクトを削除しますか？"_s, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
                      {TkxCheckItem{u"CASCADE オプション"_s, &Cascade}}) != IDYES)
        return false;
    // Inside the user's transaction the statement stands under a savepoint of its own.
    Owner->ExecuteSQL(DropStatement(Node, Cascade));
    return true;
}

QString TfraPartition::InheritStatement(const QString& NewSchema, const QString& NewName,
                                        const QString& Schema, const QString& Table) {
    const bool Upper = GlobalOption.UseLowerName;
    const QString Parent = Raw(Schema, Table);
    // For parent s.t and new name t_ in s this gives, quoting aside, CREATE TABLE s.t_ (LIKE s.t
    // INCLUDING ALL) INHERITS (s.t). LIKE copies what inheritance alone does not, such as indexes;
    // PostgreSQL merges the columns that both clauses supply.
    return u"CREATE TABLE "_s + QuoteIdent(NewSchema, Upper) + u'.' + QuoteIdent(NewName, Upper) +
           u" (LIKE "_s + Parent + u" INCLUDING ALL) INHERITS ("_s + Parent + u')';
}

void TfraPartition::actOpenTableExecute() {
    if (!lstTables->Selected() || !FSelTable.Oid.Found()) return;
    prcOpenObject(FSelTable, false);
}

void TfraPartition::actNewTableExecute() {
    TfrmObjectIntf* Owner = FOwner->OwnerForm();
    if (!Owner || !lstTables->Selected() || !FSelTable.Oid.Found()) return;
    QStringList Schemas;
    {
        // The inner block destroys the query before the dialog opens, so it is not held while the
        // user decides.
        TFDQuery Q(&Owner->dbsMain());
        // The escape makes the underscore literal: pg_toast is left out, a schema named pgdata
        // stays, and pg_catalog is let back in by name.
        Q.Open(
            u"SELECT NS.nspname FROM pg_namespace NS LEFT JOIN pg_roles RO ON RO.oid = NS.nspowner"
            " WHERE (NOT(NS.nspname LIKE 'pg#_%' escape '#') OR NS.nspname = 'pg_catalog') ORDER BY 1"_s);
        for (; !Q.Eof(); Q.Next()) Schemas << Q.Fields(0).AsString();
    }
    // Suggested values for the dialog: the parent's schema, and its name with an underscore added,
    // so orders becomes orders_.
    QString Schema = FSelTable.Schema, Name = FSelTable.Name + u'_';
    // AskInheritTable, when set, takes the place of the built-in dialog. Either one must return
    // false to cancel, and then no statement is run.
    auto Ask = AskInheritTable ? AskInheritTable : &InheritTableDialog;
    if (!Ask(this, Schemas, Schema, Name)) return;
    // A refusal (a partitioned parent, a partition) raises and leaves the trees as they are.
    Owner->ExecuteSQL(InheritStatement(Schema, Name, FSelTable.Schema, FSelTable.Name));
    Refresh();
}

void TfraPartition::actDeleteTableExecute() {
    if (!lstTables->Selected() || !FSelTable.Oid.Found() || IsHost(&FSelTable)) return;
    const TPartitionNode Node = FSelTable;
    // The trees are read again also after No; a failed statement leaves them.
    prcDeleteObject(Node);
    Refresh();
}

void TfraPartition::actOpenConstExecute() {
    TTreeNode* Node = lstConst->Selected();
    if (!Node || !Node->Parent() || !NodeInfo(Node)) return;
    prcOpenObject(*NodeInfo(Node), false);
}

void TfraPartition::actNewConstExecute() {
    TTreeNode* Node = lstConst->Selected();
    if (!Node) return;
    // A root stands for its kind.
    TPartitionNode Kind;
    // The image index doubles as the kind, so it must be one of the numbers prcOpenObject switches
    // on; with any other number nothing opens.
    Kind.Kind = Node->ImageIndex();
    prcOpenObject(Kind, true);
}

void TfraPartition::actDeleteConstExecute() {
    TTreeNode* Node = lstConst->Selected();
    if (!Node || !Node->Parent() || !NodeInfo(Node)) return;
    // A copy, because the entry itself lives in FConstInfos and goes away when the trees are
    // cleared.
    const TPartitionNode Info = *NodeInfo(Node);
    prcDeleteObject(Info);
    Refresh();
}

// ---- The child table dialog

bool TfraPartition::InheritTableDialog(QWidget* Parent, const QStringList& Schemas, QString& Schema,
                                       QString& Name) {
    QDialog D(Parent);
    D.setObjectName(u"frmInheritTable"_s);
    D.setWindowTitle(u"継承テーブルの作成"_s);
    D.setFont(SettingsFont(u"ＭＳ ゴシック"_s, 10, false));
    D.setFixedSize(300, 140);
    auto* L = new QVBoxLayout(&D);
    L->setContentsMargins(20, 8, 20, 8);
    L->addWidget(new QLabel(u"スキーマ"_s, &D));
    auto* cmbSchema = new QComboBox(&D);
    cmbSchema->setObjectName(u"cmbSchema"_s);
    // Editable, so a schema that the query left out can still be typed in.
    cmbSchema->setEditable(true);
    cmbSchema->addItems(Schemas);
    SelectComboItem(cmbSchema, Schema);
    L->addWidget(cmbSchema);
    L->addWidget(new QLabel(u"継承先テーブル"_s, &D));
    auto* txtName = new QLineEdit(Name, &D);
    txtName->setObjectName(u"txtName"_s);
    L->addWidget(txtName);
    auto* Buttons = new QHBoxLayout;
    Buttons->setSpacing(8);
    auto* btnOK = new QPushButton(u"OK"_s, &D);
    btnOK->setObjectName(u"btnOK"_s);
    btnOK->setDefault(true);
    auto* btnCancel = new QPushButton(u"キャンセル"_s, &D);
    btnCancel->setObjectName(u"btnCancel"_s);
    for (QPushButton* B : {btnOK, btnCancel}) {
        // Gives 125 for each button; two of them with the spacing of 8 take 258 of the 260 left
        // between the side margins.
        B->setFixedWidth(300 / 2 - 25);
        Buttons->addWidget(B);
    }
    L->addStretch(1);
    L->addLayout(Buttons);
    connect(btnOK, &QPushButton::clicked, &D, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, &D, &QDialog::reject);
    // Schema and Name are written only after OK, so on cancel the caller's values stay untouched.
    if (D.exec() != QDialog::Accepted) return false;
    Schema = cmbSchema->currentText();
    Name = txtName->text();
    return true;
}
