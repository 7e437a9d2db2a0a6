// The view window: its statement builders on their own, and the window on the views fixture
// through a real connection window (scripts, definition-tab changes, the source tab, a new
// view, old servers, the generator seam, the explain tab, delete, save and the round trip).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSplitter>
#include <QTabWidget>
#include <QFocusEvent>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "controls/fprint.h"
#include "controls/kxgrid.h"
#include "controls/kxprinter.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_quote.h"
#include "edbimitation.h"
#include "modalsteps.h"
#include "pdfread.h"
#include "main/fmain_windows.h"
#include "objwin/table/fview.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/actionlist.h"
#include "platform/ui/msgbox.h"
#include "controls/kxcomctrls.h"
#include "sqlexec/rexplan.h"
#include "sqlexec/rmemo.h"
#include "views_parts_fixture.h"

using namespace Qt::StringLiterals;

// googletest looks for this overload in QString's own namespace, the global one, so it must not
// move into the unnamed namespace below. The quotes show where a text starts and ends.
static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}
// A list prints as the script it stands for, one entry per line.
static void PrintTo(const QStringList& L, std::ostream* Os) {
    *Os << L.join(u'\n').toStdString();
}

namespace {

QStringList LinesOf(const QString& Script) {
    // Scripts end their lines with CR LF, so the split leaves empty entries at the end. Those are
    // removed, while empty lines inside the script stay and still count in a comparison.
    QStringList L = Script.split(u"\r\n"_s);
    while (!L.isEmpty() && L.last().isEmpty()) L.removeLast();
    return L;
}

// ---- The builders alone

TEST(ViewSource, ColumnListBreaksAfterSeventyCharactersNeverAfterTheLast) {
    QStringList Names;
    // The number is padded to two digits, so all twelve names have 35 characters. Quoted and with
    // its comma a name takes 38: the indent, the parenthesis and one name make 43, and a second
    // name takes the line past 70. That is why the list needs several lines.
    for (int I = 1; I <= 12; ++I) Names << u"a_rather_long_column_name_number_%1"_s.arg(I, 2, 10, QChar(u'0'));
    const QStringList L = ViewColumnListLines(Names);
    ASSERT_GT(L.size(), 2);
    EXPECT_TRUE(L.first().startsWith(u"    (\"a_rather_long_column_name_number_01\","_s));
    QString Joined;
    for (int I = 0; I < L.size(); ++I) {
        EXPECT_TRUE(L[I].startsWith(u"    "_s)) << I;
        // The last line is left out of the length checks. It ends with the closing parenthesis
        // instead of a comma and may have any length.
        if (I + 1 < L.size()) {
            EXPECT_TRUE(L[I].endsWith(u','));
            EXPECT_GT(L[I].size(), 70);
            // The line broke at the first name that took it past 70.
            EXPECT_LE(L[I].size() - L[I].section(u',', -2, -2).size() - 1, 70) << L[I].toStdString();
        }
        // The four-character indent is cut from each line, and on the first line the opening
        // parenthesis as well. Twelve names must then leave eleven commas, so none was lost or
        // added at a line break.
        Joined += L[I].mid(I == 0 ? 5 : 4);
    }
    EXPECT_TRUE(L.last().endsWith(u"\"a_rather_long_column_name_number_12\")"_s));
    EXPECT_EQ(Joined.count(u','), 11);
    // One name over the limit alone: no break after the last.
    EXPECT_EQ(ViewColumnListLines({QString(80, u'x')}), QStringList{u"    (\""_s + QString(80, u'x') + u"\")"_s});
}

TEST(ViewSource, RenameInTheTextTouchesTheFirstLineThatNamesTheOldName) {
    struct TCase {
        const char* Why;
        bool Schema;
        QString Old, New;
        QStringList Before, After;
        bool Found;
    };
    // The Schema flag selects which part of the name is replaced. In the first case the SELECT
    // line also holds "s" and must stay as it is, because the search ends at the first line that
    // matches.
    const QList<TCase> Cases{
        {"schema", true, u"s"_s, u"t"_s, {u"CREATE VIEW \"s\".\"nv\" AS"_s, u"SELECT 1 FROM \"s\".x"_s},
         {u"CREATE VIEW \"t\".\"nv\" AS"_s, u"SELECT 1 FROM \"s\".x"_s}, true},
        {"name", false, u"nv"_s, u"Other View"_s, {u"CREATE VIEW \"s\".\"nv\" AS"_s},
         {u"CREATE VIEW \"s\".\"Other View\" AS"_s}, true},
        {"a name with a quote", false, u"nv"_s, u"v\"1"_s, {u"CREATE VIEW \"s\".\"nv\" AS"_s},
         {u"CREATE VIEW \"s\".\"v\"\"1\" AS"_s}, true},
        {"no line names it", false, u"gone"_s, u"x"_s, {u"CREATE VIEW \"s\".\"nv\" AS"_s},
         {u"CREATE VIEW \"s\".\"nv\" AS"_s}, false},
    };
    for (const TCase& C : Cases) {
        // The function edits the list in place, so it gets a copy of Before. Where no line matches
        // it must return false and leave the copy unchanged.
        QStringList L = C.Before;
        EXPECT_EQ(RenameInViewSource(L, C.Schema, C.Old, C.New, true), C.Found) << C.Why;
        EXPECT_EQ(L, C.After) << C.Why;
    }
}

TEST(ViewSource, OptionsTheWindowDoesNotShowAreKeptAfterTheShownOnes) {
    TViewRecord R;
    R.Columns << TViewColumn{u"id"_s, u"integer"_s, QString(), QString()};
    // The record holds the options as they were loaded, one per line. Of these two only
    // check_option has a control in the window; security_invoker has to be carried along.
    R.OptionsText = u"check_option=local\r\nsecurity_invoker=true"_s;
    R.Definition = u" SELECT 1 AS id;"_s;
    R.DefinitionFound = true;
    // The edits hold the values of the controls. The check option differs from the loaded local,
    // so the full text must take cascaded from here.
    TViewEdits E{QString(), {QString()}, QString(), u"cascaded"_s};
    TViewSourceArgs A;
    A.Schema = u"s"_s;
    A.Name = u"v"_s;
    A.Full = true;
    A.OptionsEnabled = true;
    EXPECT_EQ(GetViewSource(R, E, A),
              (QStringList{u"CREATE OR REPLACE VIEW \"s\".\"v\""_s, u"WITH("_s, u" check_option = 'cascaded'"_s,
                           u" ,  security_invoker = 'true'"_s, u")"_s, u"AS"_s, u" SELECT 1 AS id;"_s, u";"_s}));
    // Below 9.4 nothing is shown: every option stays as loaded and none is altered.
    A.OptionsEnabled = false;
    EXPECT_EQ(GetViewSource(R, E, A).mid(1, 4),
              (QStringList{u"WITH("_s, u" check_option = 'local'"_s, u" ,  security_invoker = 'true'"_s, u")"_s}));
    // Without Full the builder returns only the statements for what changed. The check option does
    // differ, but with the options disabled that must not produce an ALTER VIEW.
    A.Full = false;
    EXPECT_EQ(GetViewSource(R, E, A), QStringList());
}

// ---- The window on the fixture

class ViewWindow : public kxtest::TViewsPartsWindows {
protected:
    void SetUp() override {
        TViewsPartsWindows::SetUp();
        // A skip or a failure in the base SetUp returns from that function only, so control still
        // comes back here. Without a fixture database there is nothing to set up.
        if (!F) return;
        // Both column list options start switched off, so expected scripts have AS directly after
        // the view's name or options unless a test turns one on.
        GlobalScriptOption.ViewCol = false;
        GlobalOption.ShowColumnSource = false;
        RegisterViewWindow();
    }
    // The defaults cover the common case, a view in schema s opened on its definition tab. On
    // names another connection window, which the old-server test needs.
    TfrmView* OpenView(const QString& Name, TOpenMode Mode = omDefine, const QString& Schema = u"s"_s,
                       TfrmObject* On = nullptr) {
        return Open<TfrmView>(okView, Schema, Name, Mode, On);
    }
    // pg_views.definition as a session with only pg_catalog on its path prints it.
    QStringList Definition(const QString& Schema, const QString& Name) {
        auto Conn = F->Db.Connect();
        // PostgreSQL leaves out the schema of tables that the search path already finds. With
        // pg_catalog alone on the path, tables such as s.base are printed with their schema.
        Conn->ExecSQL(u"SET search_path = pg_catalog"_s);
        TFDQuery Q(Conn.get());
        // This is the same query text the program uses, so an expected script differs from the
        // window's only if the window handles the result differently.
        Q.SetSQL(ViewDefinitionSQL());
        Q.ParamByName(u"SCHEMA"_s).SetAsString(Schema);
        Q.ParamByName(u"NAME"_s).SetAsString(Name);
        Q.Open();
        return Q.Eof() ? QStringList() : Q.Fields(0).AsString().split(u'\n');
    }
    // The value is read over a new connection, so it shows what was really committed and not what
    // the window believes. No row gives an empty string.
    QString Query(const QString& SQL) {
        auto Conn = F->Db.Connect();
        TFDQuery Q(Conn.get());
        Q.Open(SQL);
        return Q.Eof() ? QString() : Q.Fields(0).AsString();
    }
    // Closes the execution dialog once it stops at an error (from the event loop, which the
    // compile's wait runs), keeping its log.
    void CloseTheStoppedDialog(QString& Log) {
        auto* T = new QTimer(Main.get());
        // A zero interval makes the timer fire whenever the event loop has nothing else to do. The
        // compile call blocks its caller but runs that loop, so this is how the test gets control
        // while it waits.
        T->setInterval(0);
        // Log is captured by reference, so the caller's string must live until the timer has
        // stopped.
        QObject::connect(T, &QTimer::timeout, [T, &Log] {
            const QList<TfrmDDLExec*> Open = TfrmDDLExec::OpenDialogs();
            TfrmDDLExec* D = Open.isEmpty() ? nullptr : Open.last();
            // While there is no dialog, or it is still running, or it has no error yet, the
            // handler returns and the timer tries again. A run without an error therefore never
            // gets closed here.
            if (!D || D->Running() || D->ErrorCount() == 0) return;
            // The log is copied before the close, while the dialog is still sure to exist.
            Log = D->txtLog->Lines.Text();
            D->close();
            T->stop();
            // The timer cannot be deleted directly inside its own signal handler, so the deletion
            // is left to the event loop.
            T->deleteLater();
        });
        T->start();
    }
    // Empty lines at the end are kept here, unlike in LinesOf, so a comparison also sees a stray
    // line break at the end of the editor.
    static QStringList EditorLines(TfrmView* V) { return V->fraMemo->txtSQL->Lines.Text().split(u"\r\n"_s); }
    void Activate(TfrmView* V, QWidget* Page) {
        V->pagObject->setCurrentWidget(Page);
        // Work that the page change has put in the event queue is done before the test goes on.
        QCoreApplication::processEvents();
    }
};

TEST_F(ViewWindow, FullScriptsOfTheFixtureViews) {
    // The expected text is put together from the server's own print of the definition, so it does
    // not depend on how a server version formats it. Only columns that have a comment get a
    // COMMENT statement, here id and Note.
    const QStringList Expected =
              QStringList({u"CREATE OR REPLACE VIEW \"s\".\"v_opt\""_s, u"WITH("_s, u" security_barrier = 'true'"_s,
                           u" ,  check_option = 'local'"_s, u")"_s, u"AS"_s}) +
                  Definition(u"s"_s, u"v_opt"_s) +
                  QStringList{u";"_s, u"COMMENT ON VIEW \"s\".\"v_opt\" IS 'the view''s comment'"_s, u";"_s,
                              u"COMMENT ON COLUMN \"s\".\"v_opt\".\"id\" IS 'it''s the key'"_s, u";"_s,
                              u"COMMENT ON COLUMN \"s\".\"v_opt\".\"Note\" IS '備考'"_s, u";"_s};
    EXPECT_EQ(LinesOf(Script(okView, u"s"_s, u"v_opt"_s)), Expected);
    // The definition names the base table with its schema although the session is on s.
    EXPECT_TRUE(Definition(u"s"_s, u"v_opt"_s).join(u' ').contains(u"FROM s.base"_s));
    const QStringList Inv = LinesOf(Script(okView, u"s"_s, u"v_inv"_s));
    EXPECT_EQ(Inv.mid(0, 5), (QStringList{u"CREATE OR REPLACE VIEW \"s\".\"v_inv\""_s, u"WITH("_s,
                                          u" security_invoker = 'true'"_s, u")"_s, u"AS"_s}));
    const QStringList Odd = LinesOf(Script(okView, u"Mixed Case"_s, u"v\"1"_s));
    EXPECT_EQ(Odd.first(), u"CREATE OR REPLACE VIEW \"Mixed Case\".\"v\"\"1\""_s);
    // This view has no options, so AS follows the CREATE line at once and no empty WITH list is
    // written.
    EXPECT_EQ(Odd.at(1), u"AS"_s);
    EXPECT_TRUE(Odd.contains(u"COMMENT ON COLUMN \"Mixed Case\".\"v\"\"1\".\"Odd \"\"col\"\"\" IS "
                             u"'x''; DROP VIEW s.v_opt; --'"_s));
    // A view without a pg_views row writes nothing and shows nothing.
    TkxMsgAnswerScope Answers;
    EXPECT_EQ(Script(okView, u"s"_s, u"kx_none"_s), QString());
    EXPECT_TRUE(Answers.Requests.isEmpty());
}

TEST_F(ViewWindow, ScriptUnderAnotherNameReadsTheViewAndNamesTheCopy) {
    // The first pair of names says which view to read and the second pair what to call it in the
    // text.
    const QString S = Script(okView, u"s"_s, u"v_opt"_s, u"t"_s, u"w"_s);
    const QStringList L = LinesOf(S);
    EXPECT_EQ(L.first(), u"CREATE OR REPLACE VIEW \"t\".\"w\""_s);
    EXPECT_TRUE(L.contains(u"COMMENT ON VIEW \"t\".\"w\" IS 'the view''s comment'"_s));
    EXPECT_TRUE(L.contains(u"COMMENT ON COLUMN \"t\".\"w\".\"Note\" IS '備考'"_s));
    // The old name must be gone from the whole script, including the COMMENT statements that
    // follow the view.
    EXPECT_FALSE(S.contains(u"\"v_opt\""_s));
}

TEST_F(ViewWindow, LoadsColumnsCommentAndOptions) {
    TkxMsgAnswerScope Answers;
    TfrmView* V = OpenView(u"v_opt"_s);
    ASSERT_NE(V, nullptr);
    EXPECT_EQ(V->windowTitle().left(7), u"VIEW - "_s);
    EXPECT_EQ(V->txtComment->text(), u"the view's comment"_s);
    EXPECT_EQ(V->cmbSecurityBarrier->Text(), u"true"_s);
    EXPECT_EQ(V->cmbCheckOption->Text(), u"local"_s);
    EXPECT_EQ(V->pnlFieldTop->height(), 48);
    // The button works as a switch: 48 pixels closed, 100 open, and a second click goes back to
    // 48.
    V->btnOptionOpener->click();
    EXPECT_EQ(V->pnlFieldTop->height(), 100);
    EXPECT_EQ(V->btnOptionOpener->text(), u"▲オプション"_s);
    V->btnOptionOpener->click();
    EXPECT_EQ(V->pnlFieldTop->height(), 48);
    struct TRow {
        const char16_t *Name, *Type, *Size, *Comment;
    };
    // The length is split from the type where it stands at the end, so character varying gets size
    // 20 and numeric gets 8,2. In timestamp(3) with time zone it stands in the middle of the name
    // and stays there.
    const TRow Rows[] = {{u"id", u"integer", u"", u"it's the key"},
                         {u"c", u"character varying", u"20", u""},
                         {u"Note", u"text", u"", u"備考"},
                         {u"at", u"timestamp(3) with time zone", u"", u""},
                         {u"span", u"interval DAY TO SECOND", u"2", u""},
                         {u"price", u"numeric", u"8,2", u""}};
    // Seven rows are the header and six columns, which is why the loop below reads row R + 1.
    ASSERT_EQ(V->grdColumn->RowCount(), 7);
    for (int R = 0; R < 6; ++R) {
        EXPECT_EQ(V->grdColumn->Cells(0, R + 1), QString::fromUtf16(Rows[R].Name));
        EXPECT_EQ(V->grdColumn->Cells(1, R + 1), QString::fromUtf16(Rows[R].Type)) << R;
        EXPECT_EQ(V->grdColumn->Cells(2, R + 1), QString::fromUtf16(Rows[R].Size)) << R;
        EXPECT_EQ(V->grdColumn->Cells(3, R + 1), QString::fromUtf16(Rows[R].Comment));
    }
    EXPECT_FALSE(V->Modified());
    EXPECT_FALSE(V->pnlName->isEnabled());
    // The explain tab is never the first one.
    V->close();
    QCoreApplication::processEvents();
    // Opened in data mode the window must show the data tab and already have its three rows
    // loaded.
    TfrmView* D = OpenView(u"v_opt"_s, omData);
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->pagObject->currentWidget(), D->tabData);
    EXPECT_EQ(D->fraDataTab->fraData->qryData->RecordCount(), 3);
    EXPECT_TRUE(Answers.Requests.isEmpty());
}

TEST_F(ViewWindow, DefinitionTabChangesBecomeTheirStatements) {
    TkxMsgAnswerScope Answers;
    TfrmView* V = OpenView(u"v_opt"_s);
    ASSERT_NE(V, nullptr);
    struct TCase {
        const char* Why;
        std::function<void()> Edit;
        QString Statement;
        QString After;  // a catalog query that tells the change happened
        QString Expected;
    };
    const QString Options =
        u"SELECT array_to_string(reloptions, ',') FROM pg_class WHERE oid = 's.v_opt'::regclass"_s;
    // The cases run in this order on one window, and each starts from what the one before
    // compiled. After the barrier is reset, for example, check_option=local is the only option
    // left, and the next case changes it to cascaded.
    const QList<TCase> Cases{
        {"comment x", [&] { V->txtComment->setText(u"x"_s); },
         u"COMMENT ON VIEW \"s\".\"v_opt\" IS 'x'"_s, u"SELECT obj_description('s.v_opt'::regclass)"_s, u"x"_s},
        {"comment emptied", [&] { V->txtComment->setText(QString()); },
         u"COMMENT ON VIEW \"s\".\"v_opt\" IS ''"_s, u"SELECT coalesce(obj_description('s.v_opt'::regclass), '-')"_s,
         u"-"_s},
        {"barrier emptied", [&] { V->cmbSecurityBarrier->SetText(QString()); },
         u"ALTER VIEW \"s\".\"v_opt\" RESET ( security_barrier )"_s, Options, u"check_option=local"_s},
        {"check option cascaded", [&] { V->cmbCheckOption->SetText(u"cascaded"_s); },
         u"ALTER VIEW \"s\".\"v_opt\" SET ( check_option = 'cascaded' )"_s, Options, u"check_option=cascaded"_s},
        {"comment on column c only", [&] { V->grdColumn->SetCells(3, 2, u"it's"_s); },
         u"COMMENT ON COLUMN \"s\".\"v_opt\".\"c\" IS 'it''s'"_s,
         u"SELECT col_description('s.v_opt'::regclass, 2)"_s, u"it's"_s},
    };
    for (const TCase& C : Cases) {
        C.Edit();
        // The change is reported by hand because setting a control from code may not raise the
        // event that typing would.
        V->Onchange();
        QStringList Built;
        V->GetViewSource(Built);
        // One statement and its semicolon is the whole list. A change must not bring along
        // statements for parts that earlier cases have already compiled.
        EXPECT_EQ(Built, (QStringList{C.Statement, u";"_s})) << C.Why;
        kxtest::TStatementCapture Sent;
        V->Compile(V);
        EXPECT_EQ(DDL(Sent), QStringList{C.Statement}) << C.Why;
        // The catalog is asked as well, since a statement with the right text could still have
        // been rolled back.
        EXPECT_EQ(Query(C.After), C.Expected) << C.Why;
        EXPECT_FALSE(V->Modified()) << C.Why;
    }
    // Nothing changed: the warning, no statement, and the window reloads.
    Answers.Requests.clear();
    kxtest::TStatementCapture Sent;
    V->Compile(V);
    EXPECT_TRUE(DDL(Sent).isEmpty());
    ASSERT_EQ(Answers.Requests.size(), 1);
    EXPECT_EQ(Answers.Requests[0].Text, u"変更箇所が見つかりませんでした。"_s);
    EXPECT_EQ(Answers.Requests[0].Flags & MB_ICONWARNING, unsigned(MB_ICONWARNING));
    // The comment set in the last case is still in the grid, now as read back from the database.
    EXPECT_EQ(V->grdColumn->Cells(3, 2), u"it's"_s);
}

TEST_F(ViewWindow, AQuotedViewNameIsQuotedInEveryStatementAndOnlyCommentsAreEdited) {
    // The delete at the end asks for confirmation, so this scope answers yes.
    TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {}});
    TfrmView* V = OpenView(u"v\"1"_s, omDefine, u"Mixed Case"_s);
    ASSERT_NE(V, nullptr);
    ASSERT_EQ(V->grdColumn->Cells(0, 1), u"Odd \"col\""_s);
    bool CanSelect = true;
    // Selecting a cell decides whether the grid can be edited. Column 1 is the type and turns
    // editing off; column 3 is the comment and turns it on.
    V->grdColumnSelectCell(1, 1, CanSelect);
    EXPECT_FALSE(V->grdColumn->Options() & goEditing);
    V->grdColumnSelectCell(3, 1, CanSelect);
    EXPECT_TRUE(V->grdColumn->Options() & goEditing);
    V->grdColumn->SetCells(3, 1, u"it's"_s);
    V->Onchange();
    kxtest::TStatementCapture Sent;
    V->Compile(V);
    EXPECT_EQ(DDL(Sent), QStringList{u"COMMENT ON COLUMN \"Mixed Case\".\"v\"\"1\".\"Odd \"\"col\"\"\" IS 'it''s'"_s});
    // The capture is emptied so that the next check sees the DROP without the COMMENT sent before
    // it.
    Sent.Clear();
    V->actDeleteExecute();
    EXPECT_EQ(DDL(Sent), QStringList{u"DROP VIEW \"Mixed Case\".\"v\"\"1\""_s});
}

TEST_F(ViewWindow, TheUnchangedSourceRunsAgainAndKeepsEveryOption) {
    TkxMsgAnswerScope Answers;
    const QStringList Before = F->Dump();
    TfrmView* V = OpenView(u"v_inv"_s, omSource);
    ASSERT_NE(V, nullptr);
    EXPECT_EQ(EditorLines(V).mid(0, 3),
              (QStringList{u"CREATE OR REPLACE VIEW \"s\".\"v_inv\""_s, u"WITH("_s, u" security_invoker = 'true'"_s}));
    EXPECT_TRUE(V->actCompile->isEnabled() || V->pagObject->currentWidget() == V->tabSource);
    kxtest::TStatementCapture Sent;
    // Nothing was edited, but on the source tab the compile sends the editor's text as it stands.
    // If that text lacked security_invoker, the replaced view would lose the option and the dumps
    // would differ.
    V->Compile(V);
    const QStringList Ran = DDL(Sent);
    ASSERT_EQ(Ran.size(), 1);
    EXPECT_TRUE(Ran[0].startsWith(u"CREATE OR REPLACE VIEW \"s\".\"v_inv\""_s));
    EXPECT_EQ(F->Dump(), Before);
    // An edited source runs as written; the server's error leaves the view as it was.
    V->fraMemo->txtSQL->Lines.SetText(u"CREATE OR REPLACE VIEW s.v_inv AS SELECT nosuch FROM s.base"_s);
    TkxMsgAnswerScope Yes(TkxMsgAnswer{IDYES, {}, {}});
    QString Log;
    // The closing timer must be started before the compile. Compile returns only after the stopped
    // dialog is gone, so nothing after it could close the dialog.
    CloseTheStoppedDialog(Log);
    kxtest::TStatementCapture Failed;
    V->Compile(V);
    EXPECT_EQ(DDL(Failed), QStringList{u"CREATE OR REPLACE VIEW s.v_inv AS SELECT nosuch FROM s.base"_s});
    EXPECT_TRUE(Log.contains(u"nosuch"_s)) << Log.toStdString();
    EXPECT_EQ(F->Dump(), Before);
}

TEST_F(ViewWindow, ColumnListFollowsShowColumnSourceInTheWindowAndViewColInScripts) {
    TkxMsgAnswerScope Answers;
    // The option is set before the window opens, because the source text is built when the view is
    // loaded.
    GlobalOption.ShowColumnSource = true;
    TfrmView* V = OpenView(u"v_long"_s, omSource);
    ASSERT_NE(V, nullptr);
    const QStringList On = EditorLines(V);
    // The list is built with the same function that the first test checks by itself, so here only
    // its place in the source matters. The last name contains quotes and spaces and shows that
    // names are quoted inside the list too.
    const QStringList List = ViewColumnListLines(
        {u"a_rather_long_column_name_number_01"_s, u"a_rather_long_column_name_number_02"_s,
         u"a_rather_long_column_name_number_03"_s, u"a_rather_long_column_name_number_04"_s,
         u"a_rather_long_column_name_number_05"_s, u"a_rather_long_column_name_number_06"_s,
         u"a_rather_long_column_name_number_07"_s, u"a_rather_long_column_name_number_08"_s,
         u"a_rather_long_column_name_number_09"_s, u"a_rather_long_column_name_number_10"_s,
         u"a_rather_long_column_name_number_11"_s, u"A Rather Long Column Name \"12\""_s});
    EXPECT_EQ(On.mid(1, List.size()), List);
    EXPECT_EQ(On.at(List.size() + 1), u"AS"_s);
    EXPECT_TRUE(On.at(List.size()).endsWith(u"\"A Rather Long Column Name \"\"12\"\"\")"_s));
    // Off: no list on the source tab, while a saved or written script follows ViewCol.
    GlobalOption.ShowColumnSource = false;
    GlobalScriptOption.ViewCol = true;
    // The open window still holds the text built with the old setting, so it has to load again
    // before the change shows.
    V->Reload(V);
    EXPECT_EQ(EditorLines(V).at(1), u"AS"_s);
    EXPECT_EQ(LinesOf(Script(okView, u"s"_s, u"v_long"_s)).mid(1, List.size()), List);
    QTemporaryDir Dir;
    // The hook takes the place of the file dialog, which would otherwise wait for a user. It also
    // checks the file name offered, built from schema and view name.
    TfrmView::SetSaveDialogHook([&](QWidget*, const TMemoSaveDialogRequest& R) {
        EXPECT_TRUE(R.FileName.endsWith(u"s.v_long.sql"_s)) << R.FileName.toStdString();
        return TMemoSaveDialogAnswer{Dir.filePath(u"out.sql"_s), 0};
    });
    V->actSaveExecute();
    // The hook refers to the local Dir, so it is removed before the test ends. A later save would
    // otherwise call it with a dangling reference.
    TfrmView::SetSaveDialogHook({});
    QFile Saved(Dir.filePath(u"out.sql"_s));
    ASSERT_TRUE(Saved.open(QIODevice::ReadOnly));
    const QByteArray Bytes = Saved.readAll();
    // The file must start directly with the script, without a UTF-8 byte order mark.
    EXPECT_FALSE(Bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(LinesOf(QString::fromUtf8(Bytes)), LinesOf(Script(okView, u"s"_s, u"v_long"_s)));
    ASSERT_FALSE(Answers.Requests.isEmpty());
    EXPECT_EQ(Answers.Requests.last().Text, u"スクリプトが出力されました。"_s);
    // The folder of the saved file is remembered with a slash at the end.
    EXPECT_EQ(GlobalOption.FileDir, Dir.path() + u'/');
}

TEST_F(ViewWindow, PrintPutsTheFullScriptOnThePage) {
    TkxMsgAnswerScope Answers;
    QTemporaryDir Dir;
    const QString Pdf = Dir.path() + u"/out.pdf"_s;
    // Printing goes to the PDF printer, so the test needs no device and can read the page back as
    // text.
    GlobalPrinter->SetPrinterIndex(TkxPrinter::PrinterNames().indexOf(TkxPrinter::PdfPrinterName()));
    GlobalPrinter->Refresh();
    TfrmPrint::SetPrintFileNameHook([&](QWidget*, const QString&) { return Pdf; });
    TfrmView* V = OpenView(u"v_opt"_s);
    ASSERT_NE(V, nullptr);
    // Not while modified.
    V->Onchange();
    V->actList->UpdateActions();
    EXPECT_FALSE(V->actPrint->isEnabled() || V->actSave->isEnabled() || V->actOutput->isEnabled());
    // The flag is cleared by hand, since the actions for print, save and output are disabled while
    // the window counts as modified.
    V->SetModified(false);
    // The print dialog is modal, so the trigger call does not return while it is open. The step
    // given here presses OK from inside that wait.
    kxtest::DriveModalSteps({[](QWidget* D) {
                                auto* P = qobject_cast<TfrmPrint*>(D);
                                ASSERT_NE(P, nullptr);
                                P->btnOk->click();
                            }},
                            [&] {
                                // The action was last updated while the window was modified. Its
                                // enabled state has to be worked out again before it can be
                                // triggered.
                                V->actList->UpdateActions();
                                V->actPrint->trigger();
                            });
    TfrmPrint::SetPrintFileNameHook({});
    const QList<QStringList> Pages = kxtest::PdfPages(Pdf);
    ASSERT_FALSE(Pages.isEmpty());
    const QString Text = Pages[0].join(u'\n');
    EXPECT_TRUE(Text.contains(u"s.v_opt"_s)) << Text.toStdString();
    EXPECT_TRUE(Text.contains(u"CREATE OR REPLACE VIEW"_s)) << Text.toStdString();
    EXPECT_TRUE(Text.contains(u"check_option"_s)) << Text.toStdString();
    // Building the script for the printer must not leave the window in another source mode, or the
    // editor's text could be built under the wrong rules afterwards.
    EXPECT_EQ(V->SourceMode, TSourceMode::smShow);
}

TEST_F(ViewWindow, ANewViewStartsFromTheTemplateOnItsSourceTab) {
    TkxMsgAnswerScope Answers;
    TfrmView* V = OpenView(QString());
    ASSERT_NE(V, nullptr);
    EXPECT_EQ(V->pagObject->currentWidget(), V->tabSource);
    // These pages need an existing view, so they stay hidden until the first compile has created
    // it.
    for (QWidget* Page : {V->tabDefine, V->tabData, V->tabExplan, V->tabGrant, V->tabCross})
        EXPECT_FALSE(V->pagObject->isTabVisible(V->pagObject->indexOf(Page))) << Page->objectName().toStdString();
    EXPECT_EQ(V->windowTitle(), u"VIEW - 新規"_s);
    V->cmbSchema->SetText(u"s"_s);
    V->txtName->setText(u"nv"_s);
    QFocusEvent Out(QEvent::FocusOut);
    // Leaving the name box is what writes the template into the editor. The focus event is sent
    // directly, so the test does not depend on which window is active.
    QCoreApplication::sendEvent(V->txtName, &Out);
    EXPECT_EQ(EditorLines(V), (QStringList{u"CREATE VIEW \"s\".\"nv\" AS"_s, u"SELECT"_s}));
    // Leaving the name box again renames the view in the text.
    V->txtName->SaveValue = u"nv"_s;
    V->txtName->setText(u"New View"_s);
    // The old name is taken from SaveValue, which the test sets itself because it sends no
    // focus-in event. With it the text can be searched for "nv" and that name replaced.
    QCoreApplication::sendEvent(V->txtName, &Out);
    EXPECT_EQ(EditorLines(V).first(), u"CREATE VIEW \"s\".\"New View\" AS"_s);
    V->fraMemo->txtSQL->Lines.SetText(u"CREATE VIEW \"s\".\"New View\" AS\r\nSELECT id FROM s.base"_s);
    V->Compile(V);
    EXPECT_FALSE(V->IsNew());
    EXPECT_EQ(Query(u"SELECT count(*) FROM s.\"New View\""_s), u"3"_s);
    EXPECT_TRUE(V->pagObject->isTabVisible(V->pagObject->indexOf(V->tabDefine)));
    // After the compile the source is built from the catalog again, so the template's CREATE VIEW
    // has become CREATE OR REPLACE VIEW.
    EXPECT_EQ(EditorLines(V).first(), u"CREATE OR REPLACE VIEW \"s\".\"New View\""_s);
}

TEST_F(ViewWindow, OldServersHideTheOptionsAndThenTheGenerator) {
    // Both versions lie below 9.4, so both hide the options. The generator is a separate limit:
    // 9.3 still has it and 9.2 does not.
    for (const auto& [Version, Generate] :
         {std::pair{"PostgreSQL 9.3.25 on x86_64-pc-linux-gnu", true},
          std::pair{"PostgreSQL 9.2.24 on x86_64-pc-linux-gnu", false}}) {
        TfrmObject* Old = nullptr;
        {
            // The version text is replaced during the logon only, and the connection window keeps
            // what it read there.
            kxtest::TForcedServer Forced(Version);
            Old = Logon();
        }
        ASSERT_LT(Old->DBVer(), 90400);
        TkxMsgAnswerScope Answers;
        TfrmView* V = OpenView(u"v_opt"_s, omDefine, u"s"_s, Old);
        ASSERT_NE(V, nullptr) << Version;
        // Without the option row the panel has 23 pixels, less than the 48 it has when the options
        // are merely closed.
        EXPECT_EQ(V->pnlFieldTop->height(), 23) << Version;
        EXPECT_FALSE(V->btnOptionOpener->isVisibleTo(V) || V->cmbCheckOption->isVisibleTo(V));
        EXPECT_EQ(V->cmbSecurityBarrier->Text(), QString());
        EXPECT_EQ(V->actDataGenerate->isVisible(), Generate) << Version;
        auto* Button = V->findChild<QToolButton*>(u"btnDataGenerate"_s);
        ASSERT_NE(Button, nullptr);
        // The button is checked along with its action, because hiding the action alone could leave
        // an empty place or a dead button on the bar.
        EXPECT_EQ(Button->isVisibleTo(V), Generate) << Version;
        EXPECT_TRUE(V->findChild<QToolButton*>(u"btnOutput"_s)->isVisibleTo(V));
        // No option statement is built; the options stay in the full script as loaded.
        V->cmbCheckOption->SetText(u"cascaded"_s);
        QStringList L;
        // The box was changed in code although the user cannot see it. No statement may come of
        // it, since the server version has no such option.
        V->GetViewSource(L);
        EXPECT_EQ(L, QStringList());
        V->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(ViewWindow, GenerateOpensTheRegisteredGeneratorOnly) {
    TkxMsgAnswerScope Answers;
    TfrmView* V = OpenView(u"v_opt"_s);
    ASSERT_NE(V, nullptr);
    EXPECT_TRUE(V->actDataGenerate->isVisible());
    V->actList->UpdateActions();
    EXPECT_FALSE(V->actDataGenerate->isEnabled());
    QList<TkxOpenArgs> Calls;
    // The view window does not know the generator itself. It looks up an opener by this name and
    // keeps the action disabled while none is registered.
    RegisterWindowOpener(u"TfrmDataGenerate"_s, [&](const TkxOpenArgs& A) {
        Calls << A;
        return true;
    });
    V->actList->UpdateActions();
    EXPECT_TRUE(V->actDataGenerate->isEnabled());
    V->actDataGenerate->trigger();
    // An empty function removes the opener again. It refers to the local Calls and must not be
    // called after this test.
    RegisterWindowOpener(u"TfrmDataGenerate"_s, {});
    ASSERT_EQ(Calls.size(), 1);
    EXPECT_EQ(Calls[0].Owner, W);
    EXPECT_EQ(Calls[0].Schema, u"s"_s);
    EXPECT_EQ(Calls[0].Table, u"v_opt"_s);
}

TEST_F(ViewWindow, TheExplainTabPlansTheDataTabsSelectWithItsConditions) {
    TkxMsgAnswerScope Answers;
    TfrmView* V = OpenView(u"v_opt"_s, omData);
    ASSERT_NE(V, nullptr);
    // Row 1 is the first column of the view, id, and cell 2 holds the value to compare with. The
    // expected statement below shows it as "id" = 2.
    V->fraDataTab->grdWhere->SetCells(2, 1, u"2"_s);
    Activate(V, V->tabExplan);
    ASSERT_EQ(V->pagObject->currentWidget(), V->tabExplan);
    // There is one condition panel for two tabs, and it moves to the tab that is shown. This is
    // how the explain tab and the data tab work with the same conditions.
    EXPECT_EQ(V->fraDataTab->pnlWhere->parentWidget(), V->splExplan);
    EXPECT_EQ(V->fraExplan->SQL(),
              u"SELECT \"id\", \"c\", \"Note\", \"at\", \"span\", \"price\" FROM \"s\".\"v_opt\" WHERE \"id\" = 2 "_s);
    EXPECT_GT(V->fraExplan->lstPlan->TopCount(), 0);
    EXPECT_TRUE(V->fraExplan->PlanText(u"\t"_s).contains(u"id = 2"_s)) << V->fraExplan->PlanText(u"\t"_s).toStdString();
    // Enter in the condition box plans again.
    V->fraDataTab->grdWhere->SetCells(2, 1, u"3"_s);
    QChar Enter = u'\r';
    V->fraDataTab->cmbWhereKeyPress(Enter);
    EXPECT_TRUE(V->fraExplan->SQL().endsWith(u"WHERE \"id\" = 3 "_s)) << V->fraExplan->SQL().toStdString();
    // Back on the data tab the panel returns and the same conditions run.
    Activate(V, V->tabData);
    EXPECT_EQ(V->fraDataTab->pnlWhere->parentWidget(), V->fraDataTab->splWhere);
    // The value was changed to 3 on the explain tab. One row on the data tab shows that the moved
    // panel took its content along.
    EXPECT_EQ(V->fraDataTab->fraData->qryData->RecordCount(), 1);
    EXPECT_TRUE(Answers.Requests.isEmpty());
}

TEST_F(ViewWindow, DeleteAsksWithoutCascadeAndDropsTheView) {
    TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {}});
    TfrmView* V = OpenView(u"v_dep"_s);
    ASSERT_NE(V, nullptr);
    kxtest::TStatementCapture Sent;
    V->actDeleteExecute();
    EXPECT_EQ(DDL(Sent), QStringList{u"DROP VIEW \"s\".\"v_dep\""_s});
    // The list holds the question and then the report of success, so a further question about
    // CASCADE would be noticed here.
    ASSERT_EQ(Answers.Requests.size(), 2);
    EXPECT_EQ(Answers.Requests[0].Kind, TkxMsgKind::Msg);
    EXPECT_EQ(Answers.Requests[0].Text, u"オブジェクトを削除しますか？"_s);
    EXPECT_EQ(Answers.Requests[1].Text, u"オブジェクトが削除されました。"_s);
    EXPECT_EQ(Query(u"SELECT count(*) FROM pg_views WHERE viewname = 'v_dep'"_s), u"0"_s);
}

TEST_F(ViewWindow, EveryFixtureViewSurvivesItsScriptsAndAReplay) {
    struct TView {
        QString Schema, Name;
    };
    // The order matters twice. The scripts are joined in this order and the views are dropped in
    // the reverse order, so a view that reads another one must stand after it.
    const QList<TView> Views{{u"s"_s, u"v_opt"_s},
                             {u"s"_s, u"v_inv"_s},
                             {u"s"_s, u"v_dep"_s},
                             {u"s"_s, u"v_long"_s},
                             {u"Mixed Case"_s, u"v\"1"_s}};
    const QStringList Before = F->Dump();
    QString All;
    for (const TView& V : Views) {
        All += Script(okView, V.Schema, V.Name);
        QBuffer B;
        B.open(QIODevice::WriteOnly);
        // Grants are not part of the view's own script, yet they vanish with the view when it is
        // dropped. Without this text the dump after the replay could not match.
        W->OutputGrant(V.Schema, V.Name, &B, 1, u"VIEW"_s, QString());
        // The grant writer puts UTF-16 into the buffer, two bytes for a code unit, so the number
        // of characters is half the number of bytes.
        All += QString::fromUtf16(reinterpret_cast<const char16_t*>(B.data().constData()), B.data().size() / 2);
    }
    EXPECT_TRUE(All.contains(u"GRANT SELECT ON TABLE \"s\".\"v_opt\" TO \""_s + F->Group + u"\" WITH GRANT OPTION"_s));
    auto Conn = F->Db.Connect();
    for (int I = int(Views.size()) - 1; I >= 0; --I)
        Conn->ExecSQL(u"DROP VIEW "_s + QuoteRawIdent(Views[I].Schema) + u'.' + QuoteRawIdent(Views[I].Name));
    // An empty result means that the server took the whole text. If it did not, the message shows
    // the full script.
    EXPECT_EQ(F->Replay(All), QString()) << All.toStdString();
    EXPECT_EQ(F->Dump(), Before);
}

}  // namespace
