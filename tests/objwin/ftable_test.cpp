// The table window opened the way the user opens it: a real main window, a connection window
// logged on to the sandbox, a double click on the table's row of the object list.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QGroupBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

#include "controls/kxcomctrls.h"
#include "controls/kxgrid.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "dbcapture.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "objwin/objwin.h"
#include "objwin/table/ftable.h"
#include "objwin/table/kxdatatab.h"
#include "objwin/table/rstorage.h"
#include "sqlexec/rcross.h"
#include "sqlexec/rgrant.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/actionlist.h"
#include "platform/ui/application.h"
#include "platform/ui/msgbox.h"
#include "sqlexec/rdata.h"
#include "ftable_fixture.h"
#include "testenv.h"

namespace {

class TableWindow : public kxtest::PgDatabaseTest {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        PgDatabaseTest::SetUp();
        InitializeCoreServices();
        RegisterObjWinWindows();
        Tables = std::make_unique<kxtest::TTableWindowFixture>(Database());
        Main = std::make_unique<TfrmMain>();
    }
    void TearDown() override {
        if (Main) Main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Main.reset();
        Tables.reset();
        FinalizeCoreServices();
        PgDatabaseTest::TearDown();
    }

    TfrmObject* Logon() {
        const kxtest::PgServer& S = kxtest::Server();
        return new TfrmObject(Main.get(), S.host, S.port, Database().Name(), u"s1"_qs, S.user, S.password,
                              0x00F0CAA6);
    }
    QString Caption(const QString& Schema, const QString& Name) const {
        const kxtest::PgServer& S = kxtest::Server();
        return u"TABLE - "_qs + Schema + u"."_qs + Name + u" @ "_qs + Database().Name() + u"/"_qs + S.host +
               u":"_qs + S.port;
    }
    TfrmTable* Find(const QString& Schema, const QString& Name) const {
        for (TfrmTable* T : Main->findChildren<TfrmTable*>())
            if (T->windowTitle() == Caption(Schema, Name)) return T;
        return nullptr;
    }
    // Selects the kind node TABLE of Schema, the row Name in the list, and double-clicks it.
    TfrmTable* DoubleClick(TfrmObject* W, const QString& Schema, const QString& Name) {
        QTreeWidgetItem* Node = W->lstTree->currentItem();
        while (Node && Node->parent()) Node = Node->parent();
        QTreeWidgetItem* SchemaNode = nullptr;
        for (QTreeWidgetItemIterator It(Node); *It && !SchemaNode; ++It)
            if ((*It)->text(0) == Schema) SchemaNode = *It;
        if (!SchemaNode) return nullptr;
        for (int I = 0; I < SchemaNode->childCount(); ++I)
            if (SchemaNode->child(I)->text(0) == u"TABLE"_qs) W->lstTree->setCurrentItem(SchemaNode->child(I));
        W->ShowObject(false);
        for (int I = 0; I < W->lstObject->ItemCount(); ++I) {
            TListItem* Item = W->lstObject->Item(I);
            if (Item->Caption() != Name) continue;
            W->lstObject->clearSelection();
            Item->SetSelected(true);
            W->lstObject->setCurrentItem(Item);
            // A double click: the click first, then the double click.
            const QModelIndex Index = W->lstObject->model()->index(I, 0);
            emit W->lstObject->clicked(Index);
            emit W->lstObject->doubleClicked(Index);
            return Find(Schema, Name);
        }
        return nullptr;
    }
    static QStringList GridRow(TfrmTable* T, int Row) {
        QStringList Cells;
        for (int C = 0; C < 7; ++C) Cells << T->grdColumn->Cells(C, Row);
        return Cells;
    }
    static QList<QStringList> TreeRows(TfrmTable* T, int Root) {
        QList<QStringList> Rows;
        TTreeNode* R = T->lstConst->TopItem(Root);
        for (int I = 0; I < R->Count(); ++I) {
            auto* N = static_cast<TkxTreeNode*>(R->Item(I));
            Rows << (QStringList{N->Text()} + N->SubItems());
        }
        return Rows;
    }
    static QList<QStringList> ModelRows(const QList<TTableTreeNode>& Nodes) {
        QList<QStringList> Rows;
        for (const TTableTreeNode& N : Nodes) {
            QStringList Row{N.Name, N.KindText, N.Definition};
            if (!N.Schema.isEmpty()) Row << N.Schema;
            Rows << Row;
        }
        return Rows;
    }
    static int RowOf(TfrmTable* T, const QString& Column) {
        for (int R = 1; R < T->grdColumn->RowCount(); ++R)
            if (T->grdColumn->Cells(1, R) == Column) return R;
        return -1;
    }

    std::unique_ptr<kxtest::TTableWindowFixture> Tables;
    std::unique_ptr<TfrmMain> Main;
};

TEST_F(TableWindow, DoubleClickShowsThePlainTable) {
    TfrmObject* W = Logon();
    TkxMsgAnswerScope Answers;
    TfrmTable* T = DoubleClick(W, u"s1"_qs, u"t_plain"_qs);
    ASSERT_NE(T, nullptr);
    EXPECT_TRUE(Answers.Requests.isEmpty());
    EXPECT_EQ(T->TaskCaption(), u"t_plain"_qs);
    EXPECT_EQ(T->ObjType(), 45);
    EXPECT_FALSE(T->Modified());

    // The key mark is matched by attribute number: the dropped column before id leaves a gap.
    const int Id = RowOf(T, u"id"_qs);
    ASSERT_EQ(Id, 1);
    EXPECT_EQ(T->grdColumn->Cells(0, Id), u"1"_qs);
    for (int R = 2; R < T->grdColumn->RowCount() - 1; ++R) EXPECT_TRUE(T->grdColumn->Cells(0, R).isEmpty()) << R;
    const int H = RowOf(T, u"h"_qs);
    ASSERT_GT(H, 0);
    EXPECT_EQ(T->grdColumn->Cells(5, H), u"'abc'::text"_qs);
    // The loaded positions, and one empty input row at the end.
    for (int R = 1; R < T->grdColumn->RowCount() - 1; ++R)
        EXPECT_EQ(quintptr(T->grdColumn->Objects(1, R)), quintptr(R)) << R;
    EXPECT_EQ(GridRow(T, T->grdColumn->RowCount() - 1), QStringList(7, QString()));
    EXPECT_EQ(T->grdColumn->Header(),
              (QStringList{u"主キー"_qs, u"項目名"_qs, u"型"_qs, u"長さ"_qs, u"必須"_qs, u"省略時値"_qs, u"コメント"_qs}));

    // The tree: the key first, every CHECK, the exclusion, the expression index.
    ASSERT_EQ(T->lstConst->TopCount(), 3);
    const QList<QStringList> Constraints = TreeRows(T, 0);
    ASSERT_FALSE(Constraints.isEmpty());
    EXPECT_EQ(Constraints.first().mid(1, 2), (QStringList{u"PRIMARY KEY"_qs, u"(id)"_qs}));
    int Checks = 0;
    bool Exclude = false;
    for (const QStringList& R : Constraints) {
        if (R.value(1) == u"CHECK"_qs) ++Checks;
        if (R.value(1) == u"EXCLUDE"_qs) {
            Exclude = true;
            EXPECT_EQ(R.mid(2), (QStringList{u"gist (during WITH &&)"_qs, u"s1"_qs}));
        }
    }
    EXPECT_EQ(Checks, 2);
    EXPECT_TRUE(Exclude);
    bool Expression = false;
    for (const QStringList& R : TreeRows(T, 1))
        Expression |= R.mid(1) == QStringList{u"NONUNIQUE INDEX"_qs, u"a, lower(h)"_qs, u"s1"_qs};
    EXPECT_TRUE(Expression);
    EXPECT_EQ(TreeRows(T, 2).size(), 2);
    const int RootImages[] = {66, 46, 57};
    for (int I = 0; I < 3; ++I) EXPECT_EQ(T->lstConst->TopItem(I)->ImageIndex(), RootImages[I]);

    // The grid, the comment and the frames are edited; output works on the unmodified table;
    // no generator is registered.
    for (QWidget* W : {static_cast<QWidget*>(T->grdColumn), static_cast<QWidget*>(T->txtComment),
                       static_cast<QWidget*>(T->fraStorage), static_cast<QWidget*>(T->fraGrant)})
        EXPECT_TRUE(W->isEnabled()) << qPrintable(W->objectName());
    T->actList->UpdateActions();
    EXPECT_FALSE(T->actDataGenerate->isEnabled());
    for (QAction* A : {T->actOutput, T->actPrint, T->actSave, T->actDelete})
        EXPECT_TRUE(A->isEnabled()) << qPrintable(A->objectName());
    EXPECT_TRUE(T->pagObject->isTabVisible(T->pagObject->indexOf(T->tabSource)));
    EXPECT_TRUE(T->pagObject->isTabVisible(T->pagObject->indexOf(T->tabPartition)));
    EXPECT_TRUE(T->pagObject->isTabVisible(T->pagObject->indexOf(T->tabPolicy)));

    // A second double click brings the first window back and makes none.
    const qsizetype Open = Main->findChildren<TfrmTable*>().size();
    EXPECT_EQ(DoubleClick(W, u"s1"_qs, u"t_plain"_qs), T);
    EXPECT_EQ(Main->findChildren<TfrmTable*>().size(), Open);
}

// An index that only another table's foreign key uses, and a partitioned table's index, are
// listed as indexes.
TEST_F(TableWindow, IndexesOfSharedAndPartitionedTables) {
    TfrmObject* W = Logon();
    const struct {
        const char16_t* Table;
        QStringList Row;
    } Cases[] = {
        {u"t_code", {u"t_code_code_key"_qs, u"UNIQUE INDEX"_qs, u"code"_qs, u"s1"_qs}},
        {u"pt", {u"pt_at_idx"_qs, u"NONUNIQUE INDEX"_qs, u"at"_qs, u"s1"_qs}},
    };
    for (const auto& C : Cases) {
        TfrmTable* T = DoubleClick(W, u"s1"_qs, QString::fromUtf16(C.Table));
        ASSERT_NE(T, nullptr) << qPrintable(QString::fromUtf16(C.Table));
        EXPECT_EQ(TreeRows(T, 1), QList<QStringList>{C.Row});
    }
}

// What the table row decides on the storage tab: tablespace, temporary, TOAST target, logging.
TEST_F(TableWindow, StorageTabFollowsTheTableRow) {
    TfrmObject* W = Logon();
    Tables->LoadSession(W->dbsMain());
    TFDQuery Q(&W->dbsMain());
    Q.Open(u"SELECT nspname, (SELECT spcname FROM pg_database d JOIN pg_tablespace t ON t.oid = d.dattablespace "
           "WHERE d.datname = current_database()) FROM pg_namespace WHERE oid = pg_my_temp_schema()"_qs);
    const QString Temp = Q.Fields(0).AsString();
    const QString Default = Q.Fields(1).AsString();
    Q.Close();
    const struct {
        QString Schema, Name, Tablespace;
        bool Temporary, Toast, Logged;
    } Cases[] = {
        {u"s1"_qs, u"t_plain"_qs, Default, false, true, true},
        {u"s1"_qs, u"t_ts"_qs, u"kx ts"_qs, false, true, true},
        {u"s1"_qs, u"t_unlogged"_qs, Default, false, true, false},
        {u"s1"_qs, u"parent1"_qs, Default, false, false, true},
        {Temp, u"t_temp"_qs, Default, true, true, true},
    };
    TkxMsgAnswerScope Answers;
    for (const auto& C : Cases) {
        SCOPED_TRACE(qPrintable(C.Name));
        auto* T = qobject_cast<TfrmTable*>(W->OpenObject(45, C.Schema, C.Name, omDefine, false, 0, TOid(), {}));
        ASSERT_NE(T, nullptr);
        EXPECT_EQ(T->fraStorage->cmbTBS->Text(), C.Tablespace);
        EXPECT_EQ(T->fraStorage->GetStorageType() == TStorageType::ptTemp, C.Temporary);
        EXPECT_EQ(T->fraStorage->rdoVacuumTarget->Count(), C.Toast ? 2 : 1);
        if (!C.Temporary) {
            EXPECT_EQ(T->fraStorage->chkLog->Checked(), C.Logged);
        }
        EXPECT_FALSE(T->fraStorage->IsChanged(TStorageType::ptNormal));
        ASSERT_TRUE(T->Define().Storage);
        EXPECT_EQ(T->Define().Storage->Tablespace(), C.Tablespace);
    }
    EXPECT_TRUE(Answers.Requests.isEmpty());
}

TEST_F(TableWindow, IntervalFieldsAndTheirPrecision) {
    TfrmObject* W = Logon();
    TfrmTable* T = DoubleClick(W, u"s1"_qs, u"t_types"_qs);
    ASSERT_NE(T, nullptr);
    bool Found = false;
    for (int R = 1; R < T->grdColumn->RowCount() - 1; ++R)
        if (T->grdColumn->Cells(2, R) == u"interval DAY TO SECOND"_qs) {
            Found = true;
            EXPECT_EQ(T->grdColumn->Cells(3, R), u"3"_qs);
        }
    EXPECT_TRUE(Found);
}

// Every fixture table: the grid, the comment and the tree hold what the reader reads.
TEST_F(TableWindow, EveryTableShowsItsRecord) {
    TfrmObject* W = Logon();
    TkxMsgAnswerScope Answers;
    for (const auto& [Schema, Name] : Tables->TableNames()) {
        SCOPED_TRACE(qPrintable(Schema + u"."_qs + Name));
        auto* T = qobject_cast<TfrmTable*>(W->OpenObject(45, Schema, Name, omDefine, false, 0, TOid(), QString()));
        ASSERT_NE(T, nullptr);
        TTableDefine D;
        TTableDefineReader Reader(*W);
        ASSERT_TRUE(Reader.Read(Schema, Name, D));
        EXPECT_EQ(T->txtComment->text(), D.Comment);
        ASSERT_EQ(T->grdColumn->RowCount(), D.Columns.size() + 2);
        for (int I = 0; I < D.Columns.size(); ++I) {
            const TTableColumnDefine& C = D.Columns.at(I);
            EXPECT_EQ(GridRow(T, I + 1), (QStringList{C.Key ? u"1"_qs : QString(), C.Name, C.TypeText, C.SizeText,
                                                      C.NotNull ? u"1"_qs : QString(), C.Default, C.Comment}));
        }
        EXPECT_EQ(T->FPrimary, D.PrimaryColumns);
        EXPECT_EQ(TreeRows(T, 0), ModelRows(D.Constraints));
        EXPECT_EQ(TreeRows(T, 1), ModelRows(D.Indexes));
        EXPECT_EQ(TreeRows(T, 2), ModelRows(D.Triggers));
        T->Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(Answers.Requests.isEmpty());
}

TEST_F(TableWindow, RowPoliciesWithTheirRoles) {
    TfrmObject* W = Logon();
    TfrmTable* T = DoubleClick(W, u"s1"_qs, u"t_rls"_qs);
    ASSERT_NE(T, nullptr);
    T->pagObject->setCurrentWidget(T->tabPolicy);
    ASSERT_GE(T->lstPolicy->ItemCount(), 2);
    EXPECT_TRUE(T->chkPolicyEnable->Checked());
    TListItem* All = nullptr;
    TListItem* Select = nullptr;
    for (int I = 0; I < T->lstPolicy->ItemCount(); ++I) {
        TListItem* It = T->lstPolicy->Item(I);
        if (It->SubItems().mid(0, 4) == QStringList(4, u"*"_qs)) All = It;
        if (It->SubItems().mid(0, 4) == (QStringList{u"*"_qs, QString(), QString(), QString()})) Select = It;
    }
    ASSERT_NE(All, nullptr);
    ASSERT_NE(Select, nullptr);
    EXPECT_TRUE(All->SubItems().value(4).isEmpty());  // PUBLIC has no role row
    T->lstPolicy->setCurrentItem(Select);
    Select->SetSelected(true);
    QList<QPair<int, QString>> Roles;
    for (int I = 0; I < T->lstRole->ItemCount(); ++I)
        Roles << qMakePair(T->lstRole->Item(I)->ImageIndex(), T->lstRole->Item(I)->SubItems().value(0));
    const QList<QPair<int, QString>> Expected{{68, Tables->GroupRole()}, {3, Tables->LoginRole()}};
    EXPECT_EQ(Roles.size(), 2);
    for (const auto& E : Expected) EXPECT_TRUE(Roles.contains(E)) << qPrintable(E.second);
    EXPECT_FALSE(T->txtSecurity->Lines.Text().isEmpty());
    EXPECT_FALSE(T->btnPolicyOpen->isHidden()) << "作成画面 is offered";
}

// The privilege and dependency tabs load their frames for the table when they become active.
TEST_F(TableWindow, PrivilegeAndDependencyTabs) {
    TfrmObject* W = Logon();
    TkxMsgAnswerScope Answers;
    TfrmTable* T = DoubleClick(W, u"s1"_qs, u"t_plain"_qs);
    ASSERT_NE(T, nullptr);
    T->pagObject->setCurrentWidget(T->tabGrant);
    EXPECT_NE(T->fraGrant->FindItem(Tables->GroupRole()), nullptr);
    EXPECT_NE(T->fraGrant->FindItem(Tables->LoginRole()), nullptr);

    TfrmTable* D = DoubleClick(W, u"s1"_qs, u"t_del"_qs);
    ASSERT_NE(D, nullptr);
    D->pagObject->setCurrentWidget(D->tabCross);
    bool View = false;
    for (QTreeWidgetItemIterator It(D->fraCross->lstTree2); *It; ++It) View |= (*It)->text(0).contains(u"v_del"_qs);
    EXPECT_TRUE(View);
    EXPECT_TRUE(Answers.Requests.isEmpty());
}

TEST_F(TableWindow, MissingTableLeavesNoWindow) {
    TfrmObject* W = Logon();
    const qsizetype Before = Main->findChildren<TfrmTable*>().size();
    {
        TkxMsgAnswerScope Answers;
        EXPECT_EQ(W->OpenObject(45, u"s1"_qs, u"kx_missing"_qs, omDefine, false, 0, TOid(), QString()), nullptr);
        ASSERT_EQ(Answers.Requests.size(), 1);
        EXPECT_EQ(Answers.Requests.first().Text, u"定義情報を読み込めませんでした。"_qs);
        EXPECT_EQ(Answers.Requests.first().Flags & 0xF0, MB_ICONERROR);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Main->findChildren<TfrmTable*>().size(), Before);
    EXPECT_EQ(Find(u"s1"_qs, u"kx_missing"_qs), nullptr);

    // A hidden instance says nothing and ends in the silent abort.
    TkxMsgAnswerScope Answers;
    std::unique_ptr<TfrmTable> Hidden(CreateForm<TfrmTable>(W, TSourceMode::smText, 0));
    Hidden->cmbSchema->SetText(u"s1"_qs);
    Hidden->txtName->setText(u"kx_missing"_qs);
    EXPECT_THROW(Hidden->LoadDefine(), EAbort);
    EXPECT_TRUE(Answers.Requests.isEmpty());
    EXPECT_FALSE(Hidden->Modified());
}

TEST_F(TableWindow, BeforeNinePointFiveNoPolicyTabOrQuery) {
    qputenv("KXP_FORCE_SERVER_VERSION", "PostgreSQL 9.4.26 on x86_64-pc-linux-gnu, compiled by gcc, 64-bit");
    TfrmObject* W = Logon();
    qunsetenv("KXP_FORCE_SERVER_VERSION");
    ASSERT_EQ(W->DBVer() / 100, 904);
    kxtest::TStatementCapture Sent;
    TfrmTable* T = DoubleClick(W, u"s1"_qs, u"t_rls"_qs);
    ASSERT_NE(T, nullptr);
    EXPECT_FALSE(T->pagObject->isTabVisible(T->pagObject->indexOf(T->tabPolicy)));
    for (const QString& S : Sent.Texts()) EXPECT_FALSE(S.contains(u"pg_policy"_qs)) << qPrintable(S);
}

TEST_F(TableWindow, ToastWindowKeepsDeleteDisabled) {
    TfrmObject* W = Logon();
    const QString Toast = Tables->ToastTableOf(u"s1"_qs, u"t_plain"_qs);
    ASSERT_FALSE(Toast.isEmpty());
    auto* Read = qobject_cast<TfrmTable*>(W->OpenObject(45, u"pg_toast"_qs, Toast, omDefine, false, 0, TOid(), {}));
    ASSERT_NE(Read, nullptr);
    EXPECT_TRUE(GlobalObjectReadOnly);
    auto* Plain = qobject_cast<TfrmTable*>(W->OpenObject(45, u"s1"_qs, u"t_plain"_qs, omDefine, false, 0, TOid(), {}));
    ASSERT_NE(Plain, nullptr);
    EXPECT_FALSE(GlobalObjectReadOnly);
    Read->actList->UpdateActions();
    Plain->actList->UpdateActions();
    EXPECT_TRUE(Read->ObjectReadOnly());
    EXPECT_FALSE(Read->actDelete->isEnabled());
    EXPECT_TRUE(Plain->actDelete->isEnabled());
}

TEST_F(TableWindow, DataTabBrowsesTheRows) {
    Conn().ExecSQL(u"INSERT INTO s1.t_plain (a, b, h) VALUES (1, 2, 'one'), (2, NULL, NULL), (NULL, 3, 'it''s')"_qs);
    TfrmObject* W = Logon();
    auto* T = qobject_cast<TfrmTable*>(W->OpenObject(45, u"s1"_qs, u"t_plain"_qs, omData, false, 0, TOid(), {}));
    ASSERT_NE(T, nullptr);
    ASSERT_EQ(T->pagObject->currentWidget(), T->tabData);
    TfraData* Data = T->fraDataTab->fraData;
    EXPECT_TRUE(Data->SQL().startsWith(u"SELECT \"id\", "_qs)) << qPrintable(Data->SQL());
    EXPECT_TRUE(Data->SQL().endsWith(u" FROM \"s1\".\"t_plain\""_qs));
    // The rows equal the server's for the same statement.
    auto Rows = [](TFDQuery& Q) {
        QStringList Out;
        for (Q.First(); !Q.Eof(); Q.Next()) {
            QStringList Row;
            for (int I = 0; I < Q.FieldCount(); ++I) Row << Q.Fields(I).AsString();
            Out << Row.join(u'|');
        }
        return Out;
    };
    TFDQuery Q(&Conn());
    Q.Open(Data->SQL());
    const QStringList Expected = Rows(Q);
    EXPECT_EQ(Expected.size(), 3);
    EXPECT_EQ(Rows(*Data->qryData), Expected);
    T->actList->UpdateActions();
    EXPECT_FALSE(T->actDelete->isEnabled());

    TkxMsgAnswerScope Answers;
    T->fraDataTab->btnExecSQLClick();
    EXPECT_EQ(QApplication::clipboard()->text(), Data->SQL());
    ASSERT_EQ(Answers.Requests.size(), 1);
    EXPECT_EQ(Answers.Requests.first().Text, u"指定した条件のSELECT文を、\r\nクリップボードに出力しました。"_qs);
}

TEST_F(TableWindow, DeleteDropsTheTable) {
    TfrmObject* W = Logon();
    TfrmTable* T = DoubleClick(W, u"s1"_qs, u"t_del"_qs);
    ASSERT_NE(T, nullptr);
    // Without CASCADE the view stops the DROP: the server's error, the window stays.
    {
        TkxMsgAnswer Yes;
        Yes.Button = IDYES;
        Yes.States = {false};
        TkxMsgAnswerScope Answers(Yes);
        QStringList Shown;
        SetShowExceptionRoutine([&Shown](std::exception_ptr E) { Shown << ExceptionText(E); });
        T->actDelete->trigger();
        SetShowExceptionRoutine({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Answers.Requests.size(), 1);
        ASSERT_EQ(Shown.size(), 1);
        EXPECT_TRUE(Shown.first().contains(u"v_del"_qs)) << qPrintable(Shown.first());
        EXPECT_EQ(Find(u"s1"_qs, u"t_del"_qs), T);
    }
    kxtest::TStatementCapture Sent;
    TkxMsgAnswer Yes;
    Yes.Button = IDYES;
    Yes.States = {true};
    TkxMsgAnswerScope Answers(Yes);
    T->actDelete->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(Answers.Requests.size(), 2);
    EXPECT_EQ(Answers.Requests.at(0).Text, u"オブジェクトを削除しますか？"_qs);
    EXPECT_EQ(Answers.Requests.at(0).CheckCaptions, QStringList{u"CASCADE オプション"_qs});
    EXPECT_EQ(Answers.Requests.at(1).Text, u"オブジェクトが削除されました。"_qs);
    EXPECT_EQ(Sent.Starting({u"DROP"_qs}).size(), 1u);
    EXPECT_EQ(Sent.Starting({u"DROP"_qs}).front().Text, u"DROP TABLE \"s1\".\"t_del\" CASCADE"_qs);
    EXPECT_EQ(Find(u"s1"_qs, u"t_del"_qs), nullptr);
    TFDQuery Q(&Conn());
    Q.Open(u"SELECT to_regclass('s1.t_del') IS NULL"_qs);
    EXPECT_TRUE(Q.Fields(0).AsBoolean());
}

TEST_F(TableWindow, MaximisedCloseWritesOnlyConstHeight) {
    TfrmObject* W = Logon();
    {
        TkxRegistry Reg;
        Reg.DeleteKey(SettingsKeyPath(u"GUI\\TABLE"_qs));
    }
    TfrmTable* T = DoubleClick(W, u"s1"_qs, u"t_plain"_qs);
    ASSERT_NE(T, nullptr);
    ASSERT_NE(T->SubWindow(), nullptr);
    T->SubWindow()->showMaximized();
    QCoreApplication::processEvents();
    const int Height = T->pnlConst->height();
    T->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TkxRegistry Reg;
    ASSERT_TRUE(Reg.OpenKeyReadOnly(SettingsKeyPath(u"GUI\\TABLE"_qs)));
    EXPECT_FALSE(Reg.ValueExists(u"Width"_qs));
    EXPECT_FALSE(Reg.ValueExists(u"Height"_qs));
    EXPECT_EQ(Reg.GetInteger(u"ConstHeight"_qs, -1), Height);
}

}  // namespace
