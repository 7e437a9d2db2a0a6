// The connection window's object-list commands: the menu "オブジェクトリスト(&O)" and its
// enabling, renaming in place, REINDEX, the list's keys, mouse and context menu, the find box,
// the keys taken from the main window and the list style.

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>

#include "controls/fddlexec.h"
#include "controls/fddlpreview.h"
#include "controls/kxcomctrls.h"
#include "controls/kxstdctl.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_text.h"
#include "main/fmain.h"
#include "main/fmain_windows.h"
#include "main/fobject.h"
#include "main/fobject_open.h"
#include "platform/db/fdconnection.h"
#include "platform/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/escwatch.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"

// The list's in-place editor: refused for the kinds that cannot be renamed; the open editor
// can be ended from outside.
class TObjectListDelegate : public QStyledItemDelegate {
public:
    // The list is the delegate's Qt parent and so deletes it, which means lstObject must exist
    // before the delegate is made.
    TObjectListDelegate(TfrmObject* Owner) : QStyledItemDelegate(Owner->lstObject), FOwner(Owner) {}

    // Returning nullptr is how a delegate refuses an edit, so no text can be typed over a row that
    // cannot be renamed. Only column 0 holds the name, and the row's image index doubles as its
    // kind code.
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option,
                          const QModelIndex& Index) const override {
        TListItem* Item = FOwner->lstObject->Item(Index.row());
        if (!Item || Index.column() != 0 || !CanRenameKind(Item->ImageIndex(), FOwner->DBVer()))
            return nullptr;
        QWidget* Editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
        // Qt declares createEditor const, hence the mutable member. The QPointer turns null once
        // the view deletes the editor, so a later End() after a normal finish does nothing.
        FEditor = Editor;
        return Editor;
    }

    void End() {
        if (!FEditor) return;
        QWidget* Editor = FEditor;
        // Cleared before the signals, so a nested End() reached from a commit handler finds no
        // editor. The commit has to come before the close, or the typed text would be dropped with
        // the editor.
        FEditor = nullptr;
        emit commitData(Editor);
        emit closeEditor(Editor, QAbstractItemDelegate::NoHint);
    }

private:
    TfrmObject* FOwner;
    mutable QPointer<QWidget> FEditor;
};

namespace {

// The menu commands of later parts of the window; they stay hidden until those land.
const QStringList LaterCommands = {u"actCopy"_qs, u"actPaste"_qs, u"actDelete"_qs, u"actGrep"_qs,
                                   u"actAddWorkSpace"_qs};

// The new-object actions and their kind codes, in menu order.
struct TNewAction {
    const char16_t* Name;
    int Kind;
};
// ShowNewObjectKinds finds these actions again as "actNew" plus a server kind's name, so a name
// changed here without its counterpart there no longer follows the server's kinds.
constexpr TNewAction NewActions[] = {
    {u"actNewTable", 45}, {u"actNewIndex", 46},   {u"actNewView", 47},  {u"actNewProc", 51},
    {u"actNewFunc", 52},  {u"actNewPack", 53},    {u"actNewType", 55},  {u"actNewTrigger", 57},
    {u"actNewSeq", 58},   {u"actNewSynonym", 60}, {u"actNewMView", 61}, {u"actNewConst", 66},
    {u"actNewRule", 127}, {u"actNewAgrg", 128},
};

// A null row matches no kind, so callers may pass the first selected row without testing it.
bool IsKind(const TListItem* Item, std::initializer_list<int> Kinds) {
    if (!Item) return false;
    for (int K : Kinds)
        if (Item->ImageIndex() == K) return true;
    return false;
}

}  // namespace

// Versions are compared as one number, major * 10000 + minor * 100 for the older servers: 90200 is
// PostgreSQL 9.2, the first with ALTER TABLE ... RENAME CONSTRAINT. A server at 90100 therefore
// refuses constraints while every other listed kind stays renameable.
bool CanRenameKind(int Kind, int DBVer) {
    switch (Kind) {
        case okTable:
        case okIndex:
        case okView:
        case okProcedure:
        case okFunction:
        case okType:
        case okTrigger:
        case okSequence:
        case okMaterializedView:
        case okAggregate:
            return true;
        case okConstraint:
            return DBVer >= 90200;
        default:
            return false;
    }
}

TRenameStatement RenameStatement(int Kind, const QString& Schema, const QString& OldName,
                                 const QString& Typed, const QString& Signature, const QString& Table,
                                 int DBVer, bool UseLowerName) {
    TRenameStatement R;
    // With UseLowerName off, "Orders" typed over "orders" folds to "orders", equals the old name
    // and returns without SQL. With it on, the same text differs from the old name and yields a
    // statement that keeps the capital.
    R.NewName = UseLowerName ? Typed : Typed.toLower();
    if (R.NewName == OldName) return R;
    // The schema, the old name and the table come from the catalog; only the new name was typed.
    const QString S = QuoteRawIdent(Schema);
    const QString N = QuoteRawIdent(OldName);
    const QString T = QuoteIdent(R.NewName, UseLowerName);
    const QString To = u" RENAME TO "_qs + T;
    // A trigger's name is unique only within its table and takes no schema of its own, so the
    // schema qualifies the table instead: trigger a on table s.t becomes ALTER TRIGGER a ON s.t
    // RENAME TO b.
    if (Kind == okTrigger) {
        R.SQL = u"ALTER TRIGGER "_qs + N + u" ON "_qs + S + u'.' + QuoteRawIdent(Table) + To;
    } else if (Kind == okConstraint) {
        // This branch does not look at DBVer; the version limit for constraints is kept by
        // CanRenameKind, which the list's editor asks before any text can be typed.
        R.SQL = u"ALTER TABLE "_qs + S + u'.' + QuoteRawIdent(Table) + u" RENAME CONSTRAINT "_qs + N +
                u" TO "_qs + T;
    } else if (CanRenameKind(Kind, DBVer)) {
        // Routines are named by their arguments; procedures only once the server has them.
        const bool Arguments =
            Kind == okFunction || Kind == okAggregate || (Kind == okProcedure && DBVer >= 110000);
        // Overloads share a name, so the signature picks the one to rename. A function f with the
        // signature "integer, text" is addressed as s.f (integer, text), while a table or view
        // gets no parentheses. 110000 is PostgreSQL 11, where CREATE PROCEDURE arrived.
        R.SQL = u"ALTER "_qs + GetObjectKindName(Kind) + u' ' + S + u'.' + N +
                (Arguments ? u" ("_qs + Signature + u')' : QString()) + To;
    } else {
        // A kind that cannot be renamed gives back the old name with empty SQL, the same answer as
        // an unchanged name, so the caller needs one test for both.
        R.NewName = OldName;
    }
    return R;
}

// The object name set here is the key by which ObjectAction finds the command later, and
// "imageIndex" is what actNewExecute reads as the kind to create. A negative Image means no icon.
QAction* TfrmObject::AddObjectAction(const QString& Name, const QString& Caption, int Image) {
    const TImageList* Images = GlobalMainWindow ? GlobalMainWindow->imgMain() : nullptr;
    auto* A = new QAction(Caption, this);
    A->setObjectName(Name);
    A->setProperty("imageIndex", Image);
    A->setProperty("category", u"オブジェクトリスト"_qs);
    if (Images && Image >= 0) A->setIcon(Images->Icon(Image));
    // The keys reach the list only.
    A->setShortcutContext(Qt::WidgetShortcut);
    // A shortcut with widget context works only through a widget that holds the action. Without
    // this line the keys would never fire, even with the focus in the list.
    lstObject->addAction(A);
    return A;
}

// Needs the list, the find box, btnWhere and the action actNew to exist already: actNew is only
// looked up here, and is left out of the menu when it is not found.
void TfrmObject::CreateObjectCommands() {
    lstObject->SetMultiSelect(true);
    lstObject->SetDragAutomatic(true);
    lstObject->setDragDropMode(QAbstractItemView::DragOnly);
    lstObject->setAcceptDrops(false);
    lstObject->setContextMenuPolicy(Qt::CustomContextMenu);
    FListDelegate = new TObjectListDelegate(this);
    lstObject->setItemDelegate(FListDelegate);
    lstObject->OnEdited = [this](QObject*, TListItem* Item, QString& S) { lstObjectEdited(Item, S); };
    lstObject->installEventFilter(this);
    cmbFind->installEventFilter(this);
    // In an editable combo box the inner line edit has the focus and receives the keys, so
    // watching the box alone would miss Enter and the focus change.
    if (cmbFind->lineEdit()) cmbFind->lineEdit()->installEventFilter(this);
    cmbFind->setMaxVisibleItems(20);
    cmbFind->setCompleter(nullptr);
    cmbFind->setInsertPolicy(QComboBox::NoInsert);

    mnuObject = new QMenu(u"オブジェクトリスト(&O)"_qs, this);
    mnuObject->setObjectName(u"mnuObject"_qs);
    mnuObject->menuAction()->setProperty("groupIndex", 2);
    // Qt does not support exceptions leaving a slot, and commands such as the REINDEX run rethrow
    // theirs. The work is therefore started through RunGuarded and not connected directly.
    auto Guarded = [this](QAction* A, std::function<void()> Work) {
        connect(A, &QAction::triggered, this, [Work = std::move(Work)] { RunGuarded(Work); });
    };

    QMenu* mnuNew1 = mnuObject->addMenu(u"新規作成(&N)"_qs);
    mnuNew1->setObjectName(u"mnuNew1"_qs);
    for (const TNewAction& N : NewActions) {
        QAction* A = AddObjectAction(QString::fromUtf16(N.Name), GetObjectKindName(N.Kind), N.Kind);
        // Decided once, when the menu is built. Later calls of ShowNewObjectKinds change only
        // whether these actions are visible; actNew is the one whose enabling is worked out again
        // on each mnuObjectClick.
        A->setEnabled(HasDefinitionWindow(DefinitionClassOfKind(N.Kind)));
        Guarded(A, [this, A] { actNewExecute(A); });
        mnuNew1->addAction(A);
    }
    if (QAction* actNew = ObjectAction(u"actNew"_qs)) {
        actNew->setShortcutContext(Qt::WidgetShortcut);
        lstObject->addAction(actNew);
        Guarded(actNew, [this, actNew] { actNewExecute(actNew); });
        mnuObject->addAction(actNew);
    }
    auto Add = [&](const QString& Name, const QString& Caption, int Image) {
        QAction* A = AddObjectAction(Name, Caption, Image);
        mnuObject->addAction(A);
        return A;
    };
    // This key and the one for paste are starting values. lstObjectEnter leaves them alone while
    // either is set; the first mnuObjectClick clears both and so lets the main window's keys in.
    QAction* actCopy = Add(u"actCopy"_qs, u"コピー(&C)"_qs, 21);
    actCopy->setShortcut(QKeySequence::Copy);
    QAction* actPaste = Add(u"actPaste"_qs, u"貼り付け(&V)"_qs, 22);
    actPaste->setShortcut(QKeySequence::Paste);
    Add(u"actDelete"_qs, u"削除(&D)"_qs, 41);
    Guarded(Add(u"actRename"_qs, u"名前の変更(&H)"_qs, -1), [this] { actRenameExecute(); });
    mnuObject->addSeparator();
    Guarded(Add(u"actOpenDefine"_qs, u"定義情報を開く"_qs, 17), [this] { OpenSelected(omDefine, 0); });
    Guarded(Add(u"actOpenData"_qs, u"データを開く"_qs, -1), [this] { OpenSelected(omData, 0); });
    Guarded(Add(u"actOpenDataTop"_qs, u"データを開く(件数指定)"_qs, -1), [this] { actOpenDataTopExecute(); });
    Guarded(Add(u"actOpenSource"_qs, u"ソースを開く"_qs, -1), [this] { OpenSelected(omSource, 0); });
    Guarded(Add(u"actIndexFragment"_qs, u"インデックスの再構築"_qs, -1),
            [this] { actIndexFragmentExecute(); });
    mnuObject->addSeparator();
    Guarded(Add(u"actScript"_qs, u"スクリプト出力(&S)"_qs, 18), [this] { actScriptExecute(); });
    QMenu* mnuReport = mnuObject->addMenu(u"レポート出力(&X)"_qs);
    mnuReport->setObjectName(u"mnuReport"_qs);
    Guarded(Add(u"actPrint"_qs, u"印刷(&P)"_qs, 98), [this] { actPrintExecute(); });
    Guarded(Add(u"actExport"_qs, u"バックアップ(&R)"_qs, 7), [this] { actExportExecute(false); });
    Guarded(Add(u"actLoad"_qs, u"ロード(&L)"_qs, 9), [this] { actExportExecute(true); });
    mnuObject->addSeparator();
    // This is the main window's own action, not a copy, so its checked and enabled state is the
    // same in both menus.
    if (QAction* Field = GlobalMainWindow ? GlobalMainWindow->Action(u"actViewField"_qs) : nullptr)
        mnuObject->addAction(Field);
    // Copied by value into the handlers below, because this local is gone when they run. The
    // selection is tested again at that moment, so a command triggered with no row selected opens
    // nothing.
    auto ToolWindow = [this](const QString& Class) {
        TkxOpenArgs Args;
        Args.Owner = this;
        if (lstObject->Selected()) OpenRegisteredWindow(Class, Args);
    };
    Guarded(Add(u"actGrant"_qs, u"権限(&G)"_qs, 91), [ToolWindow] { ToolWindow(u"TfrmGrant"_qs); });
    Guarded(Add(u"actCross"_qs, u"相関 - クロスリファレンス(&F)"_qs, 92), [this] { actCrossExecute(); });
    Guarded(Add(u"actMatrix"_qs, u"マトリックス表(&M)"_qs, -1),
            [ToolWindow] { ToolWindow(u"TfrmMatrix"_qs); });
    Guarded(Add(u"actAnalyze"_qs, u"統計情報(&A)"_qs, -1), [this] { actAnalyzeExecute(); });
    Guarded(Add(u"actComment"_qs, u"コメントチェック(&O)"_qs, -1),
            [ToolWindow] { ToolWindow(u"TfrmComment"_qs); });
    QMenu* mnuCommand = mnuObject->addMenu(u"ユーザー定義コマンド(&U)"_qs);
    mnuCommand->setObjectName(u"mnuCommand"_qs);
    mnuObject->addSeparator();
    Guarded(Add(u"actExec"_qs, u"実行(&E)"_qs, 28), [this] { actExecExecute(); });
    Guarded(Add(u"actSynonym"_qs, u"シノニム作成(&Y)"_qs, 60), [this] { actSynonymExecute(); });
    Add(u"actGrep"_qs, u"全文検索"_qs, 24);
    Add(u"actAddWorkSpace"_qs, u"ワークスペースに追加(&W)"_qs, -1);
    // Not in the menu: the list's double click and Enter.
    Guarded(AddObjectAction(u"actOpen"_qs, u"開く(&O)"_qs, 17),
            [this] { OpenSelected(GlobalOption.OpenMode, 0); });
    // Runs after all the commands are created, since they are found by name and a missing one is
    // silently skipped.
    for (const QString& Name : LaterCommands)
        if (QAction* A = ObjectAction(Name)) A->setVisible(false);
    mnuReport->menuAction()->setVisible(false);
    mnuCommand->menuAction()->setVisible(false);

    // Triggering the action, not calling OpenSelected, keeps its enabled state in force: a
    // disabled QAction ignores trigger().
    connect(lstObject, &QAbstractItemView::doubleClicked, this, [this] {
        if (QAction* A = ObjectAction(u"actOpen"_qs)) A->trigger();
    });
    connect(lstObject, &QAbstractItemView::clicked, this, [this] { mnuObjectClick(); });
    // The connection belongs to the present selection model. Giving the list another model would
    // replace that object, and the handler would have to be connected again.
    connect(lstObject->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { lstObjectChange(); });
    connect(lstObject, &QWidget::customContextMenuRequested, this, [this] { lstObjectContextPopup(); });
    connect(btnWhere, &QToolButton::clicked, this, [this] { RunGuarded([this] { ShowObject(false); }); });
}

QList<QMenu*> TfrmObject::MergedMenus() const {
    return {mnuObject};
}

// The states are a snapshot, not live bindings: they are worked out from the current tree node and
// the first selected row on each call, so code that changes either must call this again before
// relying on them.
void TfrmObject::mnuObjectClick() {
    if (!mnuObject) return;
    auto Set = [this](const char16_t* Name, bool On) {
        if (QAction* A = ObjectAction(QString::fromUtf16(Name))) A->setEnabled(On);
    };
    // A new object of the selected kind node, else the submenu of every kind.
    QTreeWidgetItem* Node = lstTree->currentItem();
    int Level = 0;
    // Counts the ancestors, so the root has level 0. With TreeSort 0 the order is database,
    // schema, kind, and only level 2 is a kind node. In the other order kinds stand at level 1
    // with schemas below them, and both levels lead to a kind.
    for (QTreeWidgetItem* P = Node ? Node->parent() : nullptr; P; P = P->parent()) ++Level;
    const bool KindNode = Node && (GlobalOption.TreeSort == 0 ? Level == 2 : Level >= 1);
    QMenu* mnuNew1 = mnuObject->findChild<QMenu*>(u"mnuNew1"_qs);
    QAction* actNew = ObjectAction(u"actNew"_qs);
    if (mnuNew1) mnuNew1->menuAction()->setVisible(!KindNode);
    if (actNew) {
        actNew->setVisible(KindNode);
        if (KindNode) {
            int Image = NodeImage(Node);
            // In the kind-first order a schema node carries a schema image, not a kind, so the
            // kind is taken from its parent: a schema under the table node (45) makes actNew
            // create a table.
            if (GlobalOption.TreeSort == 1 && (Image == 4 || Image == 126) && Node->parent())
                Image = NodeImage(Node->parent());
            actNew->setProperty("imageIndex", Image);
            if (const TImageList* Images = GlobalMainWindow ? GlobalMainWindow->imgMain() : nullptr)
                actNew->setIcon(Images->Icon(Image));
            actNew->setEnabled(HasDefinitionWindow(DefinitionClassOfKind(Image)));
        }
    }

    ShowNewObjectKinds(nullptr);

    TListItem* First = lstObject->Selected();
    const bool Sel = First != nullptr;
    const bool Edb = FPostgresPlus;
    auto Registered = [](const QString& Class) { return HasWindowOpener(Class); };
    for (const char16_t* N :
         {u"actOpen", u"actOpenDefine", u"actOpenSource", u"actOpenData", u"actOpenDataTop"})
        Set(N, Sel);
    // A coarse test for the menu only. CanRenameKind, asked by the list's editor, has the last
    // word, for instance on constraints, which also depend on the server version.
    Set(u"actRename", Sel && !IsKind(First, {okPackage, okSynonym, okRule}));
    Set(u"actExec", Sel && IsKind(First, {okProcedure, okFunction, okPackage}) &&
                        HasDefinitionWindow(u"TfrmExecProc"_qs));
    // Scripts and prints need a writer for the first selected row's kind.
    const bool Writer = Sel && HasScriptWriter(First->ImageIndex());
    Set(u"actScript", Writer && HasWindowOpener(u"TfrmScriptOption"_qs));
    Set(u"actPrint", Writer);
    Set(u"actSynonym", Sel && Edb && HasDefinitionWindow(u"TfrmSynonym"_qs));
    if (QAction* A = ObjectAction(u"actSynonym"_qs)) A->setVisible(Edb);
    Set(u"actCross", Sel && !IsKind(First, {okIndex, okSynonym, okConstraint}));
    Set(u"actMatrix", Sel && Registered(u"TfrmMatrix"_qs));
    Set(u"actGrant", Sel && Registered(u"TfrmGrant"_qs));
    Set(u"actAnalyze", Sel && Registered(u"TfrmAnalyze"_qs));
    Set(u"actCopy", Sel);
    // The list of copied objects comes with copy and paste.
    Set(u"actPaste", false);
    Set(u"actDelete", Sel);
    Set(u"actExport", Sel && Registered(u"TfrmExp"_qs));
    Set(u"actLoad", Sel && Registered(u"TfrmLoader"_qs));
    Set(u"actAddWorkSpace", Sel);
    Set(u"actComment",
        IsKind(First, {okProcedure, okFunction, okPackage, okPackageBody}) && Registered(u"TfrmComment"_qs));
    Set(u"actIndexFragment", IsKind(First, {okIndex}));
    if (auto* M = mnuObject->findChild<QMenu*>(u"mnuReport"_qs)) M->setEnabled(!M->isEmpty() && Sel);
    if (auto* M = mnuObject->findChild<QMenu*>(u"mnuCommand"_qs)) M->setEnabled(!M->isEmpty());
    // Copy and paste take the main window's keys again.
    for (const char16_t* N : {u"actCopy", u"actPaste"})
        if (QAction* A = ObjectAction(QString::fromUtf16(N))) A->setShortcut(QKeySequence());
    lstObjectEnter();
}

void TfrmObject::ShowNewObjectKinds(QWidget* Main) {
    for (const TServerCommand& K : NewObjectKindsOfServer(FDBVer, FPostgresPlus)) {
        // With a main window the button is switched first and its state read back for this
        // window's action. Without one, or when the button is not found, the server's own answer
        // K.On decides.
        QAction* Button = Main ? Main->findChild<QAction*>(u"btnNew"_qs + K.Name) : nullptr;
        if (Button) Button->setVisible(K.On);
        if (QAction* A = ObjectAction(u"actNew"_qs + K.Name))
            A->setVisible(Button ? Button->isVisible() : K.On);
    }
}

void TfrmObject::SetCommandList() {
    // User commands do not exist yet: the submenu stays empty and hidden.
}

void TfrmObject::SetReportList() {
    // Report definitions do not exist yet: the submenu stays empty and hidden.
}

void TfrmObject::SetShortCut() {
    if (!GlobalMainWindow) return;
    // Copies the key as it is now; nothing links the two actions afterwards, so this has to run
    // again when the main window's keys change. A command without a counterpart there loses its
    // key.
    auto Take = [this](const QString& Own, const QString& Main) {
        QAction* A = ObjectAction(Own);
        QAction* M = GlobalMainWindow->Action(Main);
        if (A) A->setShortcut(M ? M->shortcut() : QKeySequence());
    };
    Take(u"actNew"_qs, u"actNew"_qs);
    Take(u"actDelete"_qs, u"actEditDelete"_qs);
    Take(u"actRename"_qs, u"actEditRename"_qs);
    for (const char16_t* N :
         {u"actOpen", u"actOpenDefine", u"actOpenSource", u"actOpenData", u"actOpenDataTop", u"actExec",
          u"actScript", u"actPrint", u"actSynonym", u"actCross", u"actMatrix", u"actGrant", u"actAnalyze",
          u"actGrep", u"actExport", u"actLoad"})
        Take(QString::fromUtf16(N), QString::fromUtf16(N));
    lstObjectEnter();
}

void TfrmObject::SetListStyle(TViewStyle Style) {
    lstObject->SetViewStyle(Style);
    // The plain list shows the names only.
    const bool Plain = Style == TViewStyle::vsList;
    lstObject->setHeaderHidden(Plain);
    // Starts at 1 because column 0 holds the name, which stays visible in both styles.
    for (int I = 1; I < lstObject->ColumnCount(); ++I) lstObject->setColumnHidden(I, Plain);
}

// Only opens the editor on the first selected row, and the delegate may refuse it. The rename
// itself happens in lstObjectEdited once the text is committed.
void TfrmObject::actRenameExecute() {
    if (TListItem* Item = lstObject->Selected()) {
        lstObject->setCurrentItem(Item);
        lstObject->editItem(Item, 0);
    }
}

void TfrmObject::EndListEdit() {
    if (FListDelegate) FListDelegate->End();
}

// S comes in as the typed text and goes out as the caption to keep. It must be the old name
// whenever the server's object was not renamed, or the list would show a name that does not exist.
void TfrmObject::lstObjectEdited(TListItem* Item, QString& S) {
    const QString Old = Item->Caption();
    QString Table = Item->SubItems().value(11);
    if (Item->ImageIndex() == okConstraint)
        for (int I = 1; I < lstObject->ColumnCount(); ++I)
            if (lstObject->Column(I).Caption == u"テーブル名"_qs) {
                // Column 0 is the caption and the sub-items start at column 1, so a heading found
                // at column 3 is sub-item 2. Constraint rows are searched by heading; sub-item 11
                // remains the fallback when the heading or the value is missing.
                Table = Item->SubItems().value(I - 1, Table);
                break;
            }
    const TRenameStatement R =
        RenameStatement(Item->ImageIndex(), Item->SubItems().value(0), Old, S, Item->SubItems().value(12),
                        Table, FDBVer, GlobalOption.UseLowerName);
    S = R.NewName;
    if (R.SQL.isEmpty()) {
        S = Old;
        return;
    }
    try {
        ExecuteSQL(R.SQL);
    } catch (...) {
        S = Old;
        ShowException(std::current_exception());
    }
}

namespace {
// The end of a REINDEX run with failures, and their count.
QString ReindexFailedText(int Errors) {
    return u"再構築に失敗しました。\nエラー: "_qs + QString::number(Errors) + u" 件"_qs;
}
}  // namespace

// Works in two stages: the selected index rows are first turned into a script, then the script
// runs in one of three ways: through the preview and run dialogs, past errors with a count, or up
// to the first error.
void TfrmObject::actIndexFragmentExecute() {
    const bool ShowDDL = GlobalOption.ShowDDL;
    bool IgnoreErrors = false;
    TkxCheckItems Checks;
    // The choice is offered only for several rows without a preview; in the other cases
    // IgnoreErrors stays false. The dialog writes the answer through the pointer.
    if (lstObject->SelCount() > 1 && !ShowDDL) Checks << TkxCheckItem{u"エラーを無視する"_qs, &IgnoreErrors};
    if (ShowMsgChecks(u"インデックス再構築を行いますか？"_qs, MB_YESNO | MB_ICONQUESTION, Checks) != IDYES)
        return;

    TkxWaitCursor Wait(crHourGlass);
    // Read before the loop, which empties the selection as it goes.
    const int Max = lstObject->SelCount();
    // The destructor balances the increment below on every way out, exceptions and early returns
    // included. A missed decrement would leave the list's change notice off for good.
    struct TEnd {
        TfrmObject* Self;
        ~TEnd() { Self->EndListChangeOff(); }
    } End{this};
    ++FListChangeOff;

    QStringList Script;
    int Statements = 0;
    try {
        TkxLongWork Work;
        int Count = 0;
        // EscPressed processes events, and with them whatever the list meets meanwhile: no row
        // is held across it. Each handled row is deselected, so the first selected row is the
        // next one.
        while (!EscPressed()) {
            TListItem* Item = lstObject->Selected();
            if (!Item) break;
            lstObject->scrollTo(lstObject->model()->index(Item->Index(), 0));
            if (Item->ImageIndex() == okIndex) {
                ++Count;
                if (frmMain) frmMain->SetLoopMessage(Count, Max);
                // The ";" is an entry of its own because ExecuteSQL ends a block at a line that
                // trims to ";". Two indexes give four entries and two blocks, so each failure
                // counts for one index.
                Script << u"REINDEX INDEX "_qs + QuoteRawIdent(Item->SubItems().value(0)) + u'.' +
                              QuoteRawIdent(Item->Caption())
                       << u";"_qs;
                ++Statements;
            }
            // This moves the loop on, for rows of other kinds too: a row left selected would be
            // found again as the first one and the loop would not end.
            Item->SetSelected(false);
        }
    } catch (...) {
        if (frmMain) frmMain->SetDefMessage();
        // Lays the arrow over the hourglass while the message is open, and is undone when the
        // handler is left.
        TkxWaitCursor Normal(Qt::ArrowCursor);
        ShowMsg(u"再構築に失敗しました。"_qs, MB_ICONWARNING);
        throw;
    }
    if (frmMain) frmMain->SetDefMessage();

    if (ShowDDL) {
        // Declining the preview sends nothing and leaves the list as it is.
        if (!TfrmDDLPreview::ShowWindow(Script, QString(), u"インデックスの再構築"_qs)) return;
        // Filled through the pointer during the run, so the count is there even when the dialog
        // ends in EAbort. Failures are then reported, while a run closed without any shows neither
        // message.
        int Errors = 0;
        bool Closed = false;
        try {
            TfrmDDLExec::ShowWindow(this, Script, nullptr, &Errors);
        } catch (const EAbort&) {
            // The user closed the dialog during the run or at a stop after an error; the log
            // showed what happened.
            Closed = true;
        }
        TfrmDDLExec::WaitProc();
        // Refilled after an abort as well, since statements may have run before it.
        ShowObject(false);
        if (Errors > 0)
            ShowMsg(ReindexFailedText(Errors), MB_ICONWARNING);
        else if (!Closed)
            ShowMsg(u"再構築が完了しました。"_qs, MB_ICONINFORMATION);
        return;
    }
    if (IgnoreErrors) {
        const int Failed = ExecuteSQL(Script, true);
        ShowObject(false);
        if (Failed > 0)
            ShowMsg(ReindexFailedText(Failed), MB_ICONWARNING);
        else
            ShowMsg(u"再構築が完了しました。"_qs, MB_ICONINFORMATION);
        return;
    }
    try {
        ExecuteSQL(Script, false);
    } catch (const EAbort&) {
        throw;
    } catch (...) {
        ShowMsg(u"再構築に失敗しました。"_qs, MB_ICONWARNING);
        throw;
    }
    ShowObject(false);
    ShowMsg(u"再構築が完了しました。"_qs, MB_ICONINFORMATION);
}

// During a walk each deselected row would arrive here, and the default text would overwrite the
// progress that SetLoopMessage has just shown.
void TfrmObject::lstObjectChange() {
    if (FListChangeOff > 0 || lstObject->signalsBlocked()) return;
    if (frmMain) frmMain->SetDefMessage();
}

void TfrmObject::lstObjectContextPopup() {
    // Read before the states are worked out, so the menu opens where the click was even if the
    // mouse has moved on.
    const QPoint At = QCursor::pos();
    mnuObjectClick();
    mnuObject->popup(At);
}

void TfrmObject::lstObjectEnter() {
    QAction* actCopy = ObjectAction(u"actCopy"_qs);
    QAction* actPaste = ObjectAction(u"actPaste"_qs);
    if (!actCopy || !actPaste || !GlobalMainWindow) return;
    // Fills the keys only when both are empty. Callers that want them renewed, such as
    // mnuObjectClick, must clear them first.
    if (!actCopy->shortcut().isEmpty() || !actPaste->shortcut().isEmpty()) return;
    QAction* Copy = GlobalMainWindow->Action(u"actEditCopy"_qs);
    QAction* Paste = GlobalMainWindow->Action(u"actEditPaste"_qs);
    actCopy->setShortcut(Copy ? Copy->shortcut() : QKeySequence());
    actPaste->setShortcut(Paste ? Paste->shortcut() : QKeySequence());
}

void TfrmObject::cmbFindEnter() {
    // Set on each entry, so a changed option takes effect the next time the box gets the focus.
    // The folding matches the lower-case names the server keeps for unquoted identifiers.
    cmbFind->SetCharCase(GlobalOption.UseLowerName ? TEditCharCase::ecNormal : TEditCharCase::ecLowerCase);
    // Ctrl+C and Ctrl+V edit the box's text.
    for (const char16_t* N : {u"actCopy", u"actPaste"})
        if (QAction* A = ObjectAction(QString::fromUtf16(N))) A->setShortcut(QKeySequence());
}

// Returning true consumes the event; whatever is not handled falls through to the base class. The
// list and the find box pass the copy and paste keys between them here: focus in the box clears
// them, focus in the list restores them.
bool TfrmObject::eventFilter(QObject* Watched, QEvent* Event) {
    const QEvent::Type Type = Event->type();
    if (Watched == lstObject) {
        if (Type == QEvent::FocusIn) {
            lstObjectEnter();
        } else if (Type == QEvent::KeyPress) {
            auto* Key = static_cast<QKeyEvent*>(Event);
            if (Key->key() == Qt::Key_F2) {
                // Without a selected row F2 is not consumed and takes its normal way.
                if (lstObject->Selected()) {
                    RunGuarded([this] { actRenameExecute(); });
                    return true;
                }
            } else if (!lstObject->IsEditing() &&
                       (Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter)) {
                // Reached only when no caption is being edited, since Enter then belongs to the
                // editor. Delete below follows the same rule, and is consumed even when its
                // command is hidden or disabled.
                if (QAction* A = ObjectAction(u"actOpen"_qs)) A->trigger();
                return true;
            } else if (!lstObject->IsEditing() && Key->key() == Qt::Key_Delete) {
                // Deleting objects comes with its own commands.
                if (QAction* A = ObjectAction(u"actDelete"_qs); A && A->isVisible() && A->isEnabled())
                    A->trigger();
                return true;
            }
        }
    } else if (Watched == cmbFind || (cmbFind && Watched == cmbFind->lineEdit())) {
        if (Type == QEvent::FocusIn) {
            cmbFindEnter();
        } else if (Type == QEvent::KeyPress) {
            auto* Key = static_cast<QKeyEvent*>(Event);
            if (Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter) {
                RunGuarded([this] { ShowObject(false); });
                return true;
            }
        }
    }
    return QWidget::eventFilter(Watched, Event);
}
