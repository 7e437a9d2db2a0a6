// The SQL window against the sandbox: opened by the main window's command on the current
// connection with its caption and merged menu, the connection combo and switching, closing
// with its connection window, the GUI\EXECSQL values, files opened, dropped and saved, and
// the history walked from the window.

#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "controls/kxgrid.h"
#include "core/kxreg.h"
#include "core/kxsub_kinds.h"
#include "fsql_fixture.h"
#include "main/fmain.h"
#include "platform/db/fdquery.h"
#include "platform/inifile/fileerror.h"
#include "platform/ui/help.h"
#include "sqlexec/rdata.h"
#include "xvfb.h"

using namespace Qt::Literals::StringLiterals;

namespace {

class SqlWindow : public kxtest::SqlWindowTest {
protected:
    static QString Layout(TfrmObject* O, int L) {
        const auto& P = O->dbsMain().Params();
        return GetCaptionText(
            SetRecParam(P.Value(u"Server"_s), P.Value(u"Database"_s), P.Value(u"MetaDefSchema"_s),
                        P.Value(u"Port"_s), P.Value(u"User_Name"_s), P.Value(u"Password"_s), QString(),
                        QString(), QString()),
            L, false);
    }
    static QString Text(TfrmSQL* W) { return W->fraMemo->txtSQL->Lines.Text(); }
    QString File(const QString& Name, const QByteArray& Bytes) {
        const QString Path = QDir(Temp.path()).filePath(Name);
        QFile F(Path);
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Bytes);
        return Path;
    }
};

TEST_F(SqlWindow, MainCommandOpensOnTheCurrentConnectionWithCaptionAndMenu) {
    Logon(u"public"_s);
    TfrmObject* Current = Logon(u"Sales"_s);
    ASSERT_EQ(Main->CurrentForm(), Current);
    QAction* Command = Main->Action(u"actViewSQL"_s);
    ASSERT_TRUE(Command);
    ASSERT_TRUE(Command->isEnabled());
    Command->trigger();
    QApplication::processEvents();
    TfrmSQL* W = nullptr;
    for (QWidget* C : Main->MDIChildren())
        if (auto* S = qobject_cast<TfrmSQL*>(C)) W = S;
    ASSERT_TRUE(W);
    EXPECT_EQ(W->OwnerForm(), Current);
    EXPECT_EQ(W->windowTitle(), u"SQL 実行 - "_s + Layout(Current, 0));
    EXPECT_EQ(FindHelpContext(W->fraMemo->txtSQL), 30100);
    // The combo holds every connection by its layout-2 caption, the bound one selected.
    ASSERT_EQ(W->cmbDBName->count(), 2);
    EXPECT_EQ(W->cmbDBName->currentText(), Layout(Current, 2));
    EXPECT_TRUE(W->cmbDBName->currentText().endsWith(u":Sales"_s));
    // Its menu stands in the main window's menu bar while it is active.
    Main->mdiArea()->setActiveSubWindow(W->SubWindow());
    QApplication::processEvents();
    EXPECT_TRUE(Main->menuBar()->actions().contains(W->mnuTool->menuAction()));
    EXPECT_EQ(W->mnuTool->title(), u"SQL実行(&O)"_s);
    QStringList Items;
    for (QAction* A : W->mnuTool->actions()) Items << (A->isSeparator() ? u"-"_s : A->text());
    EXPECT_EQ(Items, (QStringList{u"実行(&E)"_s, u"-"_s, u"前(&B)"_s, u"次(&N)"_s, u"履歴(&L)"_s, u"-"_s,
                                  u"開く(&O)"_s, u"保存(&S)"_s}));
    // Running needs text other than one line break.
    for (const auto& [Text, Can] :
         {std::pair{u""_s, false}, {u"\r\n"_s, false}, {u"\r\n\r\n"_s, true}, {u"select 1"_s, true}}) {
        W->fraMemo->txtSQL->Lines.SetText(Text);
        EXPECT_EQ(W->CanExecute(), Can) << Text.toStdString();
    }
    // Commands of later windows are not offered.
    for (QToolButton* B : {W->btnShowDesign})
        EXPECT_TRUE(B->isHidden()) << B->objectName().toStdString();
}

TEST_F(SqlWindow, SwitchingTheConnectionRebindsAndClosingItClosesTheWindow) {
    TfrmObject* Public = Logon(u"public"_s);
    TfrmObject* Sales = Logon(u"Sales"_s);
    QPointer<TfrmSQL> W = Open(Sales);
    QPointer<TfrmSQL> Other = Open(Sales);
    Run(W, u"select current_schema()"_s);
    EXPECT_EQ(W->fraData->qryData->Fields(0).AsString(), u"Sales"_s);

    const int Item = TkxForm::GetItemIndexHasSessionID(W->cmbDBName, Public->MYSID());
    ASSERT_GE(Item, 0);
    W->cmbDBName->setCurrentIndex(Item);
    W->cmbDBNameSelect(Item);
    EXPECT_EQ(W->OwnerForm(), Public);
    EXPECT_EQ(W->fraData->qryData->Connection(), &Public->dbsMain());
    EXPECT_EQ(W->windowTitle(), u"SQL 実行 - "_s + Layout(Public, 0));
    EXPECT_EQ(Main->CurrentForm(), Public);
    Run(W, u"select current_schema()"_s);
    EXPECT_EQ(W->fraData->qryData->Fields(0).AsString(), u"public"_s);

    // Closing a connection window closes the SQL windows bound to it, and only those.
    CloseWindow(Public);
    EXPECT_TRUE(W.isNull());
    ASSERT_FALSE(Other.isNull());
    EXPECT_EQ(Other->cmbDBName->count(), 1);
    // A new connection joins the combo; the window stays on its own.
    Logon(u"public"_s);
    EXPECT_EQ(Other->cmbDBName->count(), 2);
    EXPECT_EQ(Other->OwnerForm(), Sales);
    EXPECT_EQ(Other->cmbDBName->currentIndex(),
              TkxForm::GetItemIndexHasSessionID(Other->cmbDBName, Sales->MYSID()));
    CloseWindow(Sales);
    EXPECT_TRUE(Other.isNull());
}

TEST_F(SqlWindow, SettingsUnderGuiExecSql) {
    TfrmObject* O = Logon(u"public"_s);
    TfrmSQL* W = Open(O);
    ASSERT_TRUE(W->SubWindow());
    W->SubWindow()->resize(700, 520);
    QApplication::processEvents();
    const int SQLHeight = W->pnlSQL->height();
    CloseWindow(W);
    TkxRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(SettingsKeyPath(u"GUI\\EXECSQL"_s), false));
    EXPECT_EQ(Reg.GetInteger(u"Width"_s, 0), 700);
    EXPECT_EQ(Reg.GetInteger(u"Height"_s, 0), 520);
    EXPECT_FALSE(Reg.GetBool(u"ShowBuild"_s, true));
    EXPECT_EQ(Reg.GetInteger(u"SQLHeight"_s, -1), SQLHeight);
    EXPECT_GE(Reg.GetInteger(u"BuildHeight"_s, -1), 0);
    EXPECT_GE(Reg.GetInteger(u"DesignHeight"_s, -1), 0);

    // The size comes back; a maximized window writes no size.
    Reg.WriteInteger(u"SQLHeight"_s, 3);
    TfrmSQL* Again = Open(O);
    EXPECT_EQ(Again->SubWindow()->size(), QSize(700, 520));
    EXPECT_GT(Again->pnlSQL->height(), 3);
    Again->SubWindow()->showMaximized();
    QApplication::processEvents();
    CloseWindow(Again);
    EXPECT_EQ(Reg.GetInteger(u"Width"_s, 0), 700);
}

TEST_F(SqlWindow, FilesOpenInNameOrderDropReplacesAndSaveWritesNoMark) {
    TfrmSQL* W = Open(Logon(u"public"_s));
    const QString A = File(u"a.sql"_s, "select 'a';\n");
    const QString B = File(u"b.sql"_s, "select '\xE6\x97\xA5';\r\n");  // 日
    const QString C = File(u"C.sql"_s, "select 'c'");
    W->OpenFiles({C, A, B});
    EXPECT_EQ(Text(W), u"select 'a';\r\nselect '日';\r\nselect 'c'"_s);
    EXPECT_EQ(W->fraMemo->txtSQL->Row(), 0);
    EXPECT_FALSE(W->fraMemo->txtSQL->CanUndo());
    EXPECT_TRUE(W->fraMemo->txtSQL->Modified());  // the next run stores it in the history

    // A drop replaces the text; one unreadable file leaves the editor as it was.
    const QString Missing = QDir(Temp.path()).filePath(u"missing.sql"_s);
    EXPECT_THROW(W->DropFiles({A, Missing}), EFileError);
    EXPECT_EQ(Text(W), u"select 'a';\r\nselect '日';\r\nselect 'c'"_s);
    QMimeData Data;
    Data.setUrls({QUrl::fromLocalFile(C)});
    QWidget* Port = W->fraMemo->txtSQL->viewport();
    QDragEnterEvent Enter(QPoint(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Port, &Enter);
    EXPECT_TRUE(Enter.isAccepted());
    QDropEvent Drop(QPointF(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Port, &Drop);
    EXPECT_EQ(Text(W), u"select 'c'"_s);

    W->fraMemo->txtSQL->Lines.SetText(u"select '日'\r\n;"_s);
    const QString Out = QDir(Temp.path()).filePath(u"Script.sql"_s);
    W->SaveToFile(Out);
    QFile F(Out);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    EXPECT_EQ(F.readAll(), QByteArray("select '\xE6\x97\xA5'\r\n;"));
}

TEST_F(SqlWindow, HistoryIsStoredByRunsAndWalkedByPreviousAndNext) {
    TfrmSQL* W = Open(Logon(u"public"_s));
    for (const QString& S : {u"select 1"_s, u"select 2"_s, u"select 3"_s, u"select 4"_s}) Run(W, S);
    EXPECT_EQ(GlobalSQLLogList, (QStringList{u"SQLLOG1.SQL"_s, u"SQLLOG3.SQL"_s, u"SQLLOG2.SQL"_s}));
    EXPECT_EQ(W->FLog, 0);

    W->actPrevExecute();
    EXPECT_EQ(W->FLog, 1);
    EXPECT_EQ(Text(W), u"select 3"_s);
    // An unchanged loaded entry runs without being stored again.
    W->actExecExecute();
    EXPECT_EQ(GlobalSQLLogList.size(), 3);
    EXPECT_EQ(GlobalSQLLogList.first(), u"SQLLOG1.SQL"_s);
    EXPECT_EQ(W->FLog, 1);

    W->actPrevExecute();
    W->actPrevExecute();  // the oldest entry stays
    EXPECT_EQ(W->FLog, 2);
    EXPECT_EQ(Text(W), u"select 2"_s);
    W->actNextExecute();
    W->actNextExecute();
    EXPECT_EQ(W->FLog, 0);
    EXPECT_EQ(Text(W), u"select 4"_s);
    W->actNextExecute();  // past the newest: an empty editor
    EXPECT_EQ(W->FLog, -1);
    EXPECT_EQ(Text(W), QString());
    W->actNextExecute();
    EXPECT_EQ(W->FLog, -1);

    // With SQLBuf 0 nothing is stored and the position stays.
    GlobalOption.SQLBuf = 0;
    W->actPrevExecute();
    Run(W, u"select 5"_s);
    EXPECT_EQ(GlobalSQLLogList.size(), 3);
    EXPECT_EQ(W->FLog, 0);
    EXPECT_TRUE(Take().isEmpty());
}

TEST_F(SqlWindow, TheResultAreaKeepsItsHeightAcrossRuns) {
    TfrmSQL* W = Open(Logon(u"public"_s));
    W->SubWindow()->resize(800, 640);
    QApplication::processEvents();
    EXPECT_FALSE(W->ResultShown());
    Run(W, u"select 1"_s);
    ASSERT_TRUE(W->ResultShown());
    EXPECT_NEAR(W->pagData->height(), (W->height() + 1) / 2, 8);
    // The user's height stays for the next run; a run without a result hides the area.
    const int Total = W->splResult->sizes().value(0) + W->splResult->sizes().value(1);
    W->splResult->setSizes({Total - 150, 150});
    QApplication::processEvents();
    Run(W, u"select 2"_s);
    EXPECT_EQ(W->pagData->height(), 150);
    Run(W, u"insert into t values (1)"_s);
    EXPECT_FALSE(W->ResultShown());
    W->actHideResultExecute();
    EXPECT_TRUE(W->ResultShown());
    EXPECT_EQ(W->pagData->height(), 150);
    W->actHideResultExecute();
    EXPECT_FALSE(W->ResultShown());
}

TEST_F(SqlWindow, TheBindTypeListHoldsOnlyBindableNames) {
    TfrmSQL* W = Open(Logon(u"public"_s));
    const QStringList& Types = W->TypeList();
    for (const QString& T : {u"integer"_s, u"numeric"_s, u"text"_s, u"boolean"_s, u"date"_s,
                             u"timestamp(6) without time zone"_s})
        EXPECT_TRUE(Types.contains(T)) << T.toStdString();
    for (const QString& T : {u"json"_s, u"bytea"_s, u"uuid"_s})
        EXPECT_FALSE(Types.contains(T)) << T.toStdString();
    // The type column's pick list offers them.
    QStringList Items;
    W->grdParam->OnGetPickListitems(2, 1, Items);
    EXPECT_EQ(Items, Types);
}

// A screen grab of an SQL window with two result tabs, the first in the vertical grid and the
// second in the horizontal one, on a private X server; the grabs go to build/screenshots/.
TEST(SqlWindowScreens, OnAnXServer) {
    KX_REQUIRE_SERVER();
    const QString Dir = kxtest::RunOnXServer(u"SqlWindowScreensInner.*"_s);
    EXPECT_TRUE(QFile::exists(QDir(Dir).filePath(u"sql-window-result1.png"_s)));
    EXPECT_TRUE(QFile::exists(QDir(Dir).filePath(u"sql-window-result2.png"_s)));
    EXPECT_TRUE(QFile::exists(QDir(Dir).filePath(u"main-objects-and-sql.png"_s)));
}

class SqlWindowScreensInner : public kxtest::SqlWindowTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("KX_SCREENS_DIR"))
            GTEST_SKIP() << "run by SqlWindowScreens.OnAnXServer";
        kxtest::SqlWindowTest::SetUp();
    }
};

TEST_F(SqlWindowScreensInner, TwoResultTabsOneInEachGrid) {
    const QDir Dir(qEnvironmentVariable("KX_SCREENS_DIR"));
    Conn().ExecSQL(u"INSERT INTO t SELECT generate_series(1, 30)"_s);
    Main->resize(1100, 760);
    TfrmSQL* W = Open(Logon(u"public"_s));
    W->SubWindow()->showMaximized();
    W->fraMemo->txtSQL->Lines.SetText(
        u"select a, a * a as square, 'row ' || a as label\r\n  from t\r\n order by a\r\n;\r\n"
        u"select nspname, nspowner from pg_catalog.pg_namespace order by 1"_s);
    W->actExecExecute();
    ASSERT_EQ(W->pagData->count(), 2);
    TfraData* Second = W->fraDatas.at(1);
    if (Second->GridType()) Second->btnGridTypeClick();
    EXPECT_FALSE(Second->GridType());
    EXPECT_TRUE(W->fraData->GridType());
    QTest::qWait(300);
    Main->grab().save(Dir.filePath(u"sql-window-result1.png"_s));
    W->pagData->setCurrentIndex(1);
    QTest::qWait(300);
    Main->grab().save(Dir.filePath(u"sql-window-result2.png"_s));
}

// The main window with a connection window's object list beside an SQL window, each tool bar
// and list with its pictures.
TEST_F(SqlWindowScreensInner, ObjectListBesideAnSqlWindow) {
    const QDir Dir(qEnvironmentVariable("KX_SCREENS_DIR"));
    Conn().ExecSQL(u"CREATE TABLE public.\"Orders\" (id int PRIMARY KEY, note text)"_s);
    Conn().ExecSQL(u"CREATE VIEW public.v_orders AS SELECT id FROM public.\"Orders\""_s);
    Main->resize(1200, 760);
    TfrmObject* O = Logon(u"public"_s);
    SelectKind(O, u"public"_s, u"TABLE"_s);
    EXPECT_GE(O->ObjectCount(), 2);
    TfrmSQL* W = Open(O);
    Run(W, u"select id, note from public.\"Orders\""_s);
    Main->mdiArea()->tileSubWindows();
    QTest::qWait(300);
    Main->grab().save(Dir.filePath(u"main-objects-and-sql.png"_s));
}

}  // namespace
