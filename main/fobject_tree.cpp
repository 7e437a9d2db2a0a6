// The connection window's object tree: schemas and object kinds in either order, the schema
// filter and the tree's own buttons and menu.

#include <QAction>
#include <QCollator>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

#include "controls/kxstdctl.h"
#include "core/kxreg.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "main/fmain_windows.h"
#include "main/fobject.h"
#include "main/fobject_open.h"
#include "platform/db/fdconnection.h"
#include "platform/ui/application.h"
#include "platform/ui/imagelist.h"

namespace {

// Holds the image number of a node, which also tells what the node is: the root stores 1, a schema
// 4 or 126, and a kind node its own TObjectKind value. NodeImage reads it back.
constexpr int ImageRole = Qt::UserRole + 1;
constexpr int ImageRoot = 1;
constexpr int ImageSchema = 4;
// The login schema has its own image, so a test for "is this a schema node" must accept both this
// value and ImageSchema, as popTreePopup does.
constexpr int ImageLoginSchema = 126;

// The kinds the tree shows, in this order, each under its option and server condition.
struct TTreeKind {
    TObjectKind Kind;
    // A pointer to member, so KindShown reads the current setting from GlobalOption at every
    // rebuild instead of a value frozen in the table.
    bool TkxOption::*Option;
    int MinVersion;  // 0: any
    bool EDBOnly;
    bool EDBOrMinVersion;  // EDB, or at least MinVersion
};

constexpr TTreeKind TreeKinds[] = {
    {okTable, &TkxOption::ShowTable, 0, false, false},
    {okIndex, &TkxOption::ShowIndex, 0, false, false},
    {okView, &TkxOption::ShowView, 0, false, false},
    {okProcedure, &TkxOption::ShowProc, 110000, false, true},
    {okFunction, &TkxOption::ShowFunc, 0, false, false},
    {okPackage, &TkxOption::ShowPack, 0, true, false},
    {okType, &TkxOption::ShowType, 0, false, false},
    {okTrigger, &TkxOption::ShowTrigger, 0, false, false},
    {okSequence, &TkxOption::ShowSeq, 0, false, false},
    {okSynonym, &TkxOption::ShowSynonym, 0, true, false},
    {okMaterializedView, &TkxOption::ShowMView, 90300, false, false},
    {okConstraint, &TkxOption::ShowConst, 0, false, false},
    {okRule, &TkxOption::ShowRule, 0, false, false},
    {okAggregate, &TkxOption::ShowAgrg, 90400, false, false},
};

// The user's option is tested first, then the server. For the okProcedure row (110000 with
// EDBOrMinVersion) a server of version 100000 gives false on plain PostgreSQL and true on EDB. An
// EDBOnly row ignores its MinVersion.
bool KindShown(const TTreeKind& K, int DBVer, bool EDB) {
    if (!(GlobalOption.*K.Option)) return false;
    if (K.EDBOnly) return EDB;
    if (K.EDBOrMinVersion) return EDB || DBVer >= K.MinVersion;
    return DBVer >= K.MinVersion;
}

// Below the temporary and TOAST schema groups only their own kinds.
bool KindInSchema(TObjectKind Kind, const QString& Schema) {
    if (Schema == u"pg_temp"_qs) return Kind == okTable;
    if (Schema == u"pg_toast"_qs || Schema == u"pg_toast_temp"_qs) return Kind == okTable || Kind == okIndex;
    return true;
}

// The number is stored even when Images is null: the node then has no icon, but the code that
// tells nodes apart by NodeImage still works.
QTreeWidgetItem* AddNode(QTreeWidgetItem* Parent, const QString& Text, int Image, const TImageList* Images) {
    auto* Node = new QTreeWidgetItem(Parent, QStringList{Text});
    Node->setData(0, ImageRole, Image);
    if (Images) Node->setIcon(0, Images->Icon(Image));
    return Node;
}

void SetImage(QTreeWidgetItem* Node, int Image, const TImageList* Images) {
    Node->setData(0, ImageRole, Image);
    if (Images) Node->setIcon(0, Images->Icon(Image));
}

const QString TreeKey = u"\\Software\\Maravel\\KXP24\\OBJECTTREE\\"_qs;

}  // namespace

// A null node gives -1, which equals neither schema image, so popTreePopup can compare the result
// without testing the node first.
int TfrmObject::NodeImage(const QTreeWidgetItem* Node) {
    return Node ? Node->data(0, ImageRole).toInt() : -1;
}

// Rebuilds the whole tree from the catalog, the options and the stored filter. Everything that can
// be read beforehand is read before the old nodes are cleared, so a failure in GetSchemaInfo
// leaves the old tree standing.
void TfrmObject::ShowTree() {
    const TFDConnectionParams& P = FConnection->Params();
    QStringList Schemas;
    GetSchemaInfo(Schemas, true);
    QCollator Collator;
    Collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The sort is stable because names that differ only in case compare equal here; such names
    // keep the order GetSchemaInfo gave them.
    std::stable_sort(Schemas.begin(), Schemas.end(),
                     [&](const QString& A, const QString& B) { return Collator.compare(A, B) < 0; });
    const QString Login = DequoteIdent(P.Value(u"MetaDefSchema"_qs));
    // Must follow the sort, which would undo the move. With the login scott, the list a, public,
    // scott becomes scott, a, public. The contains test keeps an index of -1 away from move.
    if (GlobalOption.UserFirst && Schemas.contains(Login)) Schemas.move(Schemas.indexOf(Login), 0);

    QStringList Chosen;
    {
        TkxRegistry Reg;
        const QString Key = TreeKey + P.Value(u"Database"_qs);
        // A missing key or a value that is not a string leaves Chosen empty. Otherwise the value
        // holds one schema name per line, with blank lines dropped.
        if (Reg.KeyExists(Key) && Reg.OpenKeyReadOnly(Key) && Reg.GetDataType(u"Schema"_qs) == rdString)
            Chosen = Reg.ReadString(u"Schema"_qs).split(QRegularExpression(u"\r?\n"_qs), Qt::SkipEmptyParts);
    }
    // Disp 1 keeps the login schema alone and compares exactly; Disp 2 keeps the chosen names,
    // ignoring case. An empty choice under Disp 2 filters nothing, so the tree does not come up
    // bare.
    auto Skipped = [&](const QString& Schema) {
        if (Disp == 1) return Schema != Login;
        if (Disp == 2 && !Chosen.isEmpty()) return !Chosen.contains(Schema, Qt::CaseInsensitive);
        return false;
    };

    const TImageList* Images = GlobalMainWindow ? GlobalMainWindow->imgMain() : nullptr;
    // Keeps the tree's own signals quiet while nodes are cleared and the selection is set. It is
    // declared before Restore and so destroyed after it: painting is switched back on while
    // signals are still blocked, also when an exception leaves the method.
    const QSignalBlocker Blocker(lstTree);
    lstTree->setUpdatesEnabled(false);
    struct TRestore {
        QTreeWidget* Tree;
        ~TRestore() { Tree->setUpdatesEnabled(true); }
    } Restore{lstTree};
    // A delayed selection change still waiting from lstTreeChange refers to the old tree, so it is
    // cancelled before the rebuild.
    FTreeChange->stop();
    // FRSelected may point at a node that clear() is about to delete, so it has to be reset first.
    FRSelected = nullptr;
    lstTree->clear();

    QString RootText = P.Value(u"Database"_qs);
    if (const QString Instance = P.Value(u"Instance"_qs); !Instance.isEmpty())
        RootText += u"("_qs + Instance + u")"_qs;
    auto* Root = new QTreeWidgetItem(lstTree, QStringList{RootText});
    QTreeWidgetItem* Selected = nullptr;

    // Schemas on top, kinds below. The login schema is opened and selected; if it is filtered out
    // or absent, Selected stays null and no node is made current.
    if (btnTree1->isChecked()) {
        for (const QString& Schema : std::as_const(Schemas)) {
            if (Skipped(Schema)) continue;
            QTreeWidgetItem* Node = AddNode(Root, Schema, ImageSchema, Images);
            for (const TTreeKind& K : TreeKinds)
                if (KindShown(K, FDBVer, FPostgresPlus) && KindInSchema(K.Kind, Schema))
                    AddNode(Node, GetObjectKindName(K.Kind), K.Kind, Images);
            const bool IsLogin = Schema == Login;
            SetImage(Node, IsLogin ? ImageLoginSchema : ImageSchema, Images);
            if (IsLogin && !Selected) {
                Root->setExpanded(true);
                Node->setExpanded(true);
                Selected = Node;
            }
        }
    } else {
        // Kinds on top, schemas below. The kind node is added before its schemas are filtered, so
        // it stays even when no schema remains under it. Here the root becomes the current node.
        for (const TTreeKind& K : TreeKinds) {
            if (!KindShown(K, FDBVer, FPostgresPlus)) continue;
            QTreeWidgetItem* Node = AddNode(Root, GetObjectKindName(K.Kind), K.Kind, Images);
            for (const QString& Schema : std::as_const(Schemas))
                if (!Skipped(Schema) && KindInSchema(K.Kind, Schema))
                    AddNode(Node, Schema, Schema == Login ? ImageLoginSchema : ImageSchema, Images);
            // PUBLIC is not taken from the schema list; it appears below the synonyms when the
            // stored choice names it.
            if (K.Kind == okSynonym && Chosen.contains(u"PUBLIC"_qs, Qt::CaseInsensitive))
                AddNode(Node, u"PUBLIC"_qs, ImageSchema, Images);
        }
        Selected = Root;
    }
    SetImage(Root, ImageRoot, Images);
    if (Selected) {
        lstTree->setCurrentItem(Selected);
        lstTree->scrollToItem(Selected, QAbstractItemView::PositionAtTop);
    }
}

void TfrmObject::btnTreeClick() {
    if (btnTree1->isChecked()) {
        GlobalOption.TreeSort = 0;
        btnLevel1->setToolTip(u"スキーマ選択時にオブジェクト一覧を表示する"_qs);
    } else {
        GlobalOption.TreeSort = 1;
        btnLevel1->setToolTip(u"オブジェクトタイプ選択時にオブジェクト一覧を表示する"_qs);
    }
    // ShowTree looks at btnTree1 itself; TreeSort merely records the layout in the options.
    ShowTree();
}

void TfrmObject::cmbTreeChange(int Index) {
    // Entry 2 asks for the schema choice first. If that window reports false, the box goes back to
    // Disp with its signals blocked, so that the reset does not call this handler again, and the
    // tree is left as it was.
    if (Index == 2) {
        TkxOpenArgs Args;
        Args.Owner = this;
        if (!OpenRegisteredWindow(u"TfrmProject"_qs, Args)) {
            const QSignalBlocker Blocker(cmbTree);
            cmbTree->setCurrentIndex(Disp);
            lstTree->setFocus();
            return;
        }
    }
    Disp = Index;
    ShowTree();
    lstTree->setFocus();
}

void TfrmObject::lstTreeChange() {
    if (FClosed) return;
    // A walk over the list's rows is going on: the list changes after it.
    if (FListChangeOff > 0) {
        // While FListChangeOff is above zero, changing the list would pull rows from under the
        // running walk, so the work is put off to the timer.
        FTreeChange->start();
        return;
    }
    RunGuarded([this] { ShowObject(false); });
    mnuObjectClick();
    emit TreeNodeChanged();
}

void TfrmObject::popTreePopup() {
    QTreeWidgetItem* Node = lstTree->currentItem();
    // Remembers the node the menu was opened on; ShowTree clears it again when the nodes go.
    FRSelected = Node;
    const int Image = NodeImage(Node);
    const bool Root = Node && !Node->parent();
    const bool Schema = Image == ImageSchema || Image == ImageLoginSchema;
    auto Show = [this](const char16_t* Name, bool Visible) {
        if (QAction* A = ObjectAction(QString::fromUtf16(Name))) A->setVisible(Visible);
    };
    Show(u"actNew", Node && !Root);
    // The action takes the icon and image number of the node it was opened on. The number is also
    // passed on as the kind, and the action is enabled only when a definition window exists for
    // the resulting class.
    if (QAction* A = ObjectAction(u"actNew"_qs); A && Node && !Root) {
        const TImageList* Images = GlobalMainWindow ? GlobalMainWindow->imgMain() : nullptr;
        A->setProperty("imageIndex", Image);
        if (Images) A->setIcon(Images->Icon(Image));
        A->setEnabled(HasDefinitionWindow(DefinitionClassOfKind(Image)));
    }
    Show(u"actLogon", Node && Schema);
    Show(u"mnuTB1", Node && Schema);
    for (const char16_t* Name :
         {u"actUser", u"actStorage", u"actSession", u"actLock", u"actDatabase", u"actPerform"})
        Show(Name, Root);
    Show(u"actDBExport", Node && (Root || Schema));
    Show(u"actDBLink", Root && FPostgresPlus);
    Show(u"actEventList", Root && FPostgresPlus);
}

void TfrmObject::SaveTreeState() {
    TkxRegistry Reg;
    // Writes Disp under the key of this database, the same key from which ShowTree reads the
    // Schema value.
    if (Reg.OpenKey(TreeKey + FConnection->Params().Value(u"Database"_qs), true))
        Reg.WriteInteger(u"Disp"_qs, Disp);
}
