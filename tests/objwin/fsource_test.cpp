// The source window of stored programs and types on the src fixture, through a real connection
// window: what it loads, compile, delete, templates, the sample viewer and the round trip.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include "controls/fddlexec.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_records.h"
#include "core/kxsub_searchpath.h"
#include "dbcapture.h"
#include "edbimitation.h"
#include "family_fixture.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "objwin/other/fsample.h"
#include "objwin/other/fsource.h"
#include "platform/db/fdquery.h"
#include "platform/ui/application.h"
#include "platform/ui/msgbox.h"
#include "source_fixture.h"
#include "sqlexec/rmemo.h"

using namespace Qt::StringLiterals;

// Opens source windows on a temporary database, edits and compiles their text, and judges the
// result by three things: the messages asked for, the statements captured, and the catalog. The
// SourceWindow fixture saves the global options, builds database, main window and connection
// window in that order, and takes them down in reverse. Its Open, Script and SetText helpers drive
// the windows, while Conn is a separate session and therefore sees only what the windows have
// committed. Later tests cover the search path scopes that script writing relies on. PrintTo makes
// gtest print string lists one entry a line.
static void PrintTo(const QStringList& L, std::ostream* Os) {
    *Os << L.join(u'\n').toStdString();
}

namespace {

// Reads the first column of the first row, so the query must return a row. Booleans arrive as the
// words True and False, which the rights checks below compare with.
QString Scalar(TFDConnection& Conn, const QString& SQL) {
    TFDQuery Q(&Conn);
    Q.Open(SQL);
    return Q.Fields(0).AsString();
}

// Collects the first column of every row in server order; no rows give an empty list.
QStringList Column(TFDConnection& Conn, const QString& SQL) {
    TFDQuery Q(&Conn);
    Q.Open(SQL);
    QStringList L;
    for (; !Q.Eof(); Q.Next()) L << Q.Fields(0).AsString();
    return L;
}


// Runs File through psql -X -v ON_ERROR_STOP=1 as the sandbox superuser; its output when it
// fails, else empty.
QString PsqlAsSuperuser(const kxtest::TPgTempDatabase& Db, const QString& File) {
    const kxtest::PgServer& Srv = kxtest::Server();
    TkxProcessRequest R;
    R.Program = kxtest::PgTool(u"psql"_s);
    // Without ON_ERROR_STOP psql would go on after a failing statement and still exit with zero.
    // With -w a missing password is an error instead of a prompt that nobody answers, and -X keeps
    // a personal psqlrc from changing the run.
    R.Arguments = {u"-h"_s, Srv.host, u"-p"_s, Srv.port, u"-U"_s, Srv.superUser, u"-d"_s, Db.Name(), u"-w"_s,
                   u"-X"_s, u"-q"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-f"_s, File};
    // Starts from the system environment so that psql still finds what it needs there; the
    // password travels in PGPASSWORD and so stays off the command line.
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(u"PGPASSWORD"_s, Srv.superPassword);
    R.Environment = Env;
    QStringList Out;
    const TkxRunResult Result = RunCaptured(R, [&Out](const QString& L) { Out << L; });
    // Callers take an empty string for success, so the suffix keeps a failure visible even when
    // psql printed nothing.
    return Result.Succeeded() ? QString() : Out.join(u'\n') + u"(failed)"_s;
}

// Writes the text as UTF-8 to a temporary file that lives until psql has finished. A file that
// cannot be opened also gives a non-empty result, which callers treat as failure.
QString PsqlTextAsSuperuser(const kxtest::TPgTempDatabase& Db, const QString& Text) {
    QTemporaryFile Script;
    if (!Script.open()) return u"no script file"_s;
    Script.write(Text.toUtf8());
    // psql reads the file by name from another process, so the buffered text has to be on disk
    // first.
    Script.flush();
    return PsqlAsSuperuser(Db, Script.fileName());
}

// What the round trip compares: the routines' server texts and the catalog rows of schema src
// that its routines and types make, without oids, owners and rights.
QStringList SourceCatalog(TFDConnection& Conn) {
    const QString Src = u"'src'::regnamespace"_s;
    // Leaves out the names, with their array types, that the replay does not make again; once the
    // schema has been emptied they would show up as lost.
    const QString Types = u"T.typnamespace = "_s + Src +
                          u" AND T.typname NOT IN ('dm', '_dm', 'items', '_items', 't', '_t')"_s;
    QStringList L;
    // Each query gives one text column in a fixed order. Type and function references are cast to
    // regtype and regproc so that they print as names, because objects made again get new oids.
    // The schema must hold no aggregates, since pg_get_functiondef raises an error on them.
    for (const QString& SQL : {
             u"SELECT pg_get_functiondef(P.oid) FROM pg_proc P WHERE P.pronamespace = "_s + Src +
                 u" ORDER BY 1"_s,
             u"SELECT (proname, prokind, L.lanname, procost, prorows, provariadic::regtype, prosecdef, proleakproof, "
             "proisstrict, proretset, provolatile, proparallel, pronargs, pronargdefaults, prorettype::regtype, "
             "proargtypes::regtype[], proallargtypes::regtype[], proargmodes, proargnames, "
             "pg_get_expr(proargdefaults, 0), prosrc, probin, proconfig)::text FROM pg_proc P "
             "JOIN pg_language L ON L.oid = P.prolang WHERE P.pronamespace = "_s +
                 Src + u" ORDER BY 1"_s,
             u"SELECT (typname, typlen, typbyval, typtype, typcategory, typispreferred, typisdefined, typdelim, "
             "typsubscript::regproc, typelem::regtype, typarray::regtype, typinput::regproc, typoutput::regproc, "
             "typreceive::regproc, typsend::regproc, typmodin::regproc, typmodout::regproc, typanalyze::regproc, "
             "typalign, typstorage, typnotnull, typbasetype::regtype, typtypmod, typndims, typcollation, "
             "typdefault)::text FROM pg_type T WHERE "_s +
                 Types + u" ORDER BY 1"_s,
             u"SELECT (enumtypid::regtype, enumlabel, enumsortorder)::text FROM pg_enum E JOIN pg_type T ON "
             "T.oid = E.enumtypid WHERE "_s +
                 Types + u" ORDER BY 1"_s,
             u"SELECT (rngtypid::regtype, rngsubtype::regtype, rngmultitypid::regtype, rngcollation, O.opcname, "
             "rngcanonical::regproc, rngsubdiff::regproc)::text FROM pg_range R JOIN pg_type T ON T.oid = R.rngtypid "
             "JOIN pg_opclass O ON O.oid = R.rngsubopc WHERE "_s +
                 Types + u" ORDER BY 1"_s,
             u"SELECT (T.typname, A.attnum, A.attname, A.atttypid::regtype, A.atttypmod, A.attcollation)::text "
             "FROM pg_attribute A JOIN pg_type T ON T.typrelid = A.attrelid WHERE A.attnum > 0 AND "_s +
                 Types + u" ORDER BY 1"_s}) {
        // The marker keeps the rows of one query apart from those of the next when whole lists are
        // compared.
        L << u"--"_s << Column(Conn, SQL);
    }
    return L;
}

// Checks the fixture without any window, so that a wrong fixture shows here and not as a puzzling
// failure in the window tests.
TEST(SourceFixture, LoadsTheProgramsAndTypesTheWindowsNeed) {
    KX_REQUIRE_SERVER();
    kxtest::TPgTempDatabase Db(QStringLiteral("kxsrc"));
    kxtest::TSourceFixture F(Db);
    auto Conn = Db.Connect();
    // The range's constructors are the server's own (and its bootstrap superuser's).
    const QString Own = QStringLiteral("SELECT count(*) FROM pg_proc P WHERE pronamespace = 'src'::regnamespace AND "
                                       "NOT EXISTS (SELECT 1 FROM pg_depend D WHERE D.classid = 'pg_proc'::regclass "
                                       "AND D.objid = P.oid AND D.deptype = 'i')");
    // The replay test builds on this number: these 17 routines and six types are its 23 objects.
    EXPECT_EQ(Scalar(*Conn, Own), QStringLiteral("17"));
    // One typtype letter per name, in name order: b is a base type, dm a domain, fr a range, mood
    // an enum, pt a composite and sh a shell type, which reads bdrecp.
    EXPECT_EQ(Scalar(*Conn, QStringLiteral("SELECT string_agg(typtype::text, '' ORDER BY typname) FROM pg_type "
                                           "WHERE typnamespace = 'src'::regnamespace AND typname IN "
                                           "('b', 'dm', 'fr', 'mood', 'pt', 'sh')")),
              QStringLiteral("bdrecp"));
    // The labels are chosen to be awkward: one holds a CR LF and one a quote, and both have to
    // survive scripting.
    EXPECT_EQ(Scalar(*Conn, QStringLiteral("SELECT string_agg(enumlabel, '|' ORDER BY enumsortorder) FROM pg_enum "
                                           "WHERE enumtypid = 'src.mood'::regtype")),
              QStringLiteral("happy|a\r\nb|it's"));
    // Runs the base type's input and output and one overload of add1: 42 comes back as text and
    // add1(1) gives 2, joined to 422.
    EXPECT_EQ(Scalar(*Conn, QStringLiteral("SELECT src.b_out('42'::src.b)::text || src.add1(1::int4)")),
              QStringLiteral("422"));
    // Everything the test role is to re-create belongs to it.
    EXPECT_EQ(Scalar(*Conn, Own + QStringLiteral(" AND proowner <> current_user::regrole")), QStringLiteral("0"));
}

// A real main window and connection window on the fixture, logged on to schema src.
class SourceWindow : public ::testing::Test {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        InitializeCoreServices();
        // Tests change these globals freely; TearDown puts the copies back, so they have to be
        // taken before the assignments below.
        Saved = GlobalOption;
        SavedScript = GlobalScriptOption;
        SavedDataDir = GlobalDataDir;
        GlobalOption.UseLowerName = true;
        // Changes are committed at once, so Conn, which is another session, can see them. The test
        // of the pending drop turns this off.
        GlobalOption.UpdateToCommit = true;
        GlobalOption.SaveBeforeSrc = GlobalOption.SaveAfterSrc = false;
        Db = std::make_unique<kxtest::TPgTempDatabase>(u"kxsrc"_s);
        F = std::make_unique<kxtest::TSourceFixture>(*Db);
        Conn = Db->Connect();
        Main = std::make_unique<TfrmMain>();
        Main->resize(1100, 800);
        Main->show();
        // Needs Main and Db, both of which Logon passes to the form.
        W = Logon();
        // Scripts name the schema, so that psql replays them on any search path.
        GlobalScriptOption.Owner = 0;
        RegisterSourceWindow();
    }
    void TearDown() override {
        for (TfrmDDLExec* D : TfrmDDLExec::OpenDialogs()) delete D;
        {
            // Any question that closing raises is answered No, so no box waits for a user.
            TkxMsgAnswerScope Answers(TkxMsgAnswer{IDNO, {}, {}});
            if (Main) Main->close();
        }
        // Outside a running event loop processEvents leaves deferred deletes pending, so they are
        // delivered explicitly, while Main still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Main.reset();
        // Db is null when SetUp ended before making the database. The saved options were then
        // perhaps never filled, and putting them back would overwrite the globals with defaults.
        if (Db) {
            GlobalOption = Saved;
            GlobalScriptOption = SavedScript;
            GlobalDataDir = SavedDataDir;
            FinalizeCoreServices();
        }
        // Conn came from Db and F was built on it, so both go before the database they refer to.
        Conn.reset();
        F.reset();
        Db.reset();
    }

    // Makes a further connection window with its own logon. Tests that force a server version or
    // change the commit mode do so first and then log on again, because the window from SetUp is
    // already connected.
    TfrmObject* Logon(const QString& Schema = u"src"_s) {
        const kxtest::PgServer& S = kxtest::Server();
        auto* Form = new TfrmObject(Main.get(), S.host, S.port, Db->Name(), Schema, S.user, S.password, 0x00F0CAA6);
        QCoreApplication::processEvents();
        return Form;
    }
    // The argument types in the signature pick one overload, e.g. src.add1(int4) and not
    // src.add1(int8). The cast to regprocedure makes the server raise an error if there is no such
    // routine.
    TOid Oid(const QString& Signature) {
        return TOid::FromText(Scalar(*Conn, u"SELECT '"_s + Signature + u"'::regprocedure::oid"_s));
    }
    // Opens through the window On, or W when none is given. The result is null when no source
    // window came of it, which includes the case where the routine's existing window was only
    // brought forward.
    TfrmSource* Open(int Kind, const QString& Name, TOid OID = TOid(), TOpenMode Mode = omSource,
                     const QString& Schema = u"src"_s, TfrmObject* On = nullptr) {
        QWidget* Form = (On ? On : W)->OpenObject(Kind, Schema, Name, Mode, false, 0, OID, QString());
        QCoreApplication::processEvents();
        return qobject_cast<TfrmSource*>(Form);
    }
    // Writes the object's script into memory instead of a file and returns it as text; On chooses
    // the connection window as in Open.
    QString Script(int Kind, const QString& Name, TOid OID = TOid(), TfrmObject* On = nullptr,
                   const QString& Schema = u"src"_s) {
        QBuffer B;
        B.open(QIODevice::WriteOnly);
        const TScriptOutcome R = (On ? On : W)->OutputScript(Kind, Schema, Name, &B, {}, {}, OID, QString());
        EXPECT_TRUE(R.HasWriter);
        const QByteArray& D = B.data();
        // The buffer holds UTF-16 code units of two bytes each, so the byte count is halved: 8
        // bytes are 4 units.
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(D.constData()), D.size() / 2);
    }
    // Replaces the whole editor text, with the CR LF line ends the editor uses. Unlike loading,
    // this counts as an edit, so Modified turns true.
    static void SetText(TfrmSource* S, const QStringList& Lines) {
        S->fraMemo->txtSQL->Lines.SetText(Lines.join(u"\r\n"_s));
    }
    // Picks the captured statements that begin with one of the words, trimmed and in the order
    // they were sent.
    static QStringList Texts(const kxtest::TStatementCapture& Sent, const QStringList& Words) {
        QStringList R;
        for (const QString& T : Sent.Texts())
            for (const QString& Word : Words)
                if (T.trimmed().startsWith(Word + u' ')) {
                    R << T.trimmed();
                    // Lists a statement once even if two of the words fit.
                    break;
                }
        return R;
    }
    // A closed window may be deleted or just hidden, and either counts. Events run first because
    // the close may be queued and may itself post the delete that the next call delivers. Callers
    // need a QPointer, since a plain pointer would dangle here.
    static bool Closed(const QPointer<TfrmSource>& P) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !P || !P->isVisible();
    }

    // The three globals as they were before SetUp changed them.
    TkxOption Saved;
    TScriptOption SavedScript;
    QString SavedDataDir;
    // Members are destroyed in reverse order, so Main would go first and the database last, the
    // same order TearDown follows.
    std::unique_ptr<kxtest::TPgTempDatabase> Db;
    std::unique_ptr<kxtest::TSourceFixture> F;
    std::unique_ptr<TFDConnection> Conn;
    std::unique_ptr<TfrmMain> Main;
    // Not deleted by the tests: the form was made with Main as its first argument and must not be
    // used once Main is reset.
    TfrmObject* W = nullptr;
};

TEST_F(SourceWindow, OverloadsGetTheirOwnWindowsAndADomainNone) {
    TkxMsgAnswerScope Answers;
    TfrmSource* A = Open(okFunction, u"add1"_s, Oid(u"src.add1(int4)"_s));
    TfrmSource* B = Open(okFunction, u"add1"_s, Oid(u"src.add1(int8)"_s));
    ASSERT_TRUE(A && B);
    EXPECT_NE(A, B);
    // The title names the argument types, which is how a user tells the windows of two overloads
    // apart.
    EXPECT_TRUE(A->windowTitle().startsWith(u"FUNCTION - src.add1(\"int4\") @ "_s)) << A->windowTitle().toStdString();
    EXPECT_TRUE(B->windowTitle().startsWith(u"FUNCTION - src.add1(\"int8\") @ "_s)) << B->windowTitle().toStdString();
    TfrmSource* P = Open(okProcedure, u"pr"_s, Oid(u"src.pr(int4, text)"_s));
    ASSERT_TRUE(P);
    EXPECT_TRUE(P->windowTitle().startsWith(u"PROCEDURE - src.pr(\"int4\",\"text\") @ "_s));
    EXPECT_FALSE(P->IsNew());
    EXPECT_FALSE(P->pnlName->isEnabled());
    // A second open of the same routine brings the first forward.
    EXPECT_EQ(Open(okFunction, u"add1"_s, Oid(u"src.add1(int4)"_s)), nullptr);
    // Without an oid the routine is found by name, unless the name has overloads.
    EXPECT_NE(Open(okFunction, u"srf"_s), nullptr);
    // Nothing has been refused up to here, so the two requests counted below belong to the two
    // failing opens that follow.
    EXPECT_TRUE(Answers.Requests.isEmpty());
    // Two overloads share this name and no oid says which one is meant, so the load fails rather
    // than pick one.
    EXPECT_EQ(Open(okFunction, u"add1"_s), nullptr);
    // Counted just before the domain is tried, to show that a failed open leaves no half-made
    // child window behind.
    const int Children = Main->MDIChildren().size();
    EXPECT_EQ(Open(okType, u"dm"_s), nullptr);
    ASSERT_EQ(Answers.Requests.size(), 2);
    for (const TkxMsgRequest& R : Answers.Requests) EXPECT_EQ(R.Text, u"定義情報を読み込めませんでした。"_s);
    EXPECT_EQ(Main->MDIChildren().size(), Children);
}

TEST_F(SourceWindow, TypeTextsAsTheCatalogHoldsThem) {
    TkxMsgAnswerScope Answers;
    // ASSERT cannot be used in a lambda that returns a value, so a missing window is recorded as a
    // failure and the comparison goes on with an empty list.
    auto Lines = [this](const QString& Name) {
        TfrmSource* S = Open(okType, Name);
        EXPECT_NE(S, nullptr) << Name.toStdString();
        return S ? S->SourceLines() : QStringList();
    };
    // A line break inside a label would split a source row, so that label is written as an E
    // string with \r\n escapes; the quote in it's is doubled.
    EXPECT_EQ(Lines(u"mood"_s), (QStringList{u"CREATE TYPE \"src\".\"mood\""_s, u"AS ENUM ("_s, u"    'happy',"_s,
                                             u"    E'a\\r\\nb',"_s, u"    'it''s'"_s, u")"_s, u";"_s}));
    EXPECT_EQ(Lines(u"fr"_s), (QStringList{u"CREATE TYPE \"src\".\"fr\""_s, u"AS RANGE ("_s, u"    SUBTYPE = float8"_s,
                                           u"  , SUBTYPE_OPCLASS = float8_ops"_s,
                                           u"  , SUBTYPE_DIFF = \"src\".\"fdiff\""_s, u")"_s, u";"_s}));
    const QStringList B = Lines(u"b"_s);
    // Only the ends of the option list are pinned: INPUT comes right after two opening rows, and
    // nothing but the closing bracket and the semicolon follows COLLATABLE. What stands between
    // may vary.
    const qsizetype From = B.indexOf(u"    INPUT = \"src\".\"b_in\""_s), To = B.indexOf(u"  , COLLATABLE = FALSE"_s);
    ASSERT_TRUE(From == 2 && To > From) << B.join(u'\n').toStdString();
    EXPECT_EQ(B.mid(To + 1), (QStringList{u")"_s, u";"_s}));
    // Options the type does not have must be missing from the text, not written with an empty
    // value.
    for (const QString& Word : {u"RECEIVE"_s, u"SEND"_s, u"TYPMOD"_s, u"ANALYZE"_s, u"DEFAULT"_s})
        EXPECT_TRUE(B.filter(Word).isEmpty()) << Word.toStdString();
    // A shell type has no definition, so the header and the terminator are all there is.
    EXPECT_EQ(Lines(u"sh"_s), (QStringList{u"CREATE TYPE \"src\".\"sh\""_s, u";"_s}));
    const QStringList Pt = Lines(u"pt"_s);
    // Types line up after a name column of 30: "y" with its quotes takes 3 characters, and 27
    // blanks follow. The name of 38 characters takes 40 with quotes, overruns the column and gets
    // a single blank.
    EXPECT_TRUE(Pt.contains(u"    \"y\""_s + QString(27, u' ') + u"character varying(20) COLLATE \"C\","_s))
        << Pt.join(u'\n').toStdString();
    EXPECT_TRUE(Pt.contains(u"    \"attribute_name_of_thirty_eight_chars_x\" numeric(10,2)"_s));
    // filter finds any row that contains a bracket, numeric(10,2) among them, while count wants
    // the whole row. Together they show that the closing bracket stands once and last.
    EXPECT_EQ(Pt.filter(u")"_s).last(), u")"_s);
    EXPECT_EQ(Pt.count(u")"_s), 1);
    EXPECT_TRUE(Answers.Requests.isEmpty());
}

TEST_F(SourceWindow, CompileKeepsTheWindowForABodyAndClosesItForASignature) {
    TkxMsgAnswerScope Answers;
    // Held in a QPointer because the second compile closes the window, which may delete it.
    QPointer<TfrmSource> S = Open(okFunction, u"add1"_s, Oid(u"src.add1(int4)"_s));
    ASSERT_TRUE(S);
    QStringList L = S->SourceLines();
    ASSERT_TRUE(L.join(u'\n').contains(u"n + 1"_s));
    // replaceInStrings changes L in place and returns it, so L and the editor hold the same text.
    SetText(S, L.replaceInStrings(u"n + 1"_s, u"n + 2"_s));
    EXPECT_TRUE(S->Modified());
    // An edited text may differ from the routine on the server, so running it stays disabled until
    // it is compiled.
    EXPECT_FALSE(S->ExecEnabled());
    S->actCompile->trigger();
    ASSERT_FALSE(Answers.Requests.isEmpty());
    EXPECT_EQ(Answers.Requests.last().Text, u"コンパイルは正常に終了しました。"_s);
    EXPECT_FALSE(Closed(S));
    EXPECT_FALSE(S->Modified());
    // The cast picks the int4 overload; with the new body 1 + 2 gives 3, where the old one gave 2.
    EXPECT_EQ(Scalar(*Conn, u"SELECT src.add1(1::int4)"_s), u"3"_s);

    L = S->SourceLines();
    // Argument types are part of a function's identity in PostgreSQL, so the extra parameter makes
    // another function. The window no longer stands for the routine it was opened on and has to
    // close.
    SetText(S, L.replaceInStrings(u"(n integer)"_s, u"(n integer, m integer DEFAULT 0)"_s));
    S->actCompile->trigger();
    EXPECT_EQ(Answers.Requests.last().Text,
              u"プログラム名または引数、戻り値情報が変更されたため、画面を閉じます。編集する場合は再度開きなおしてください。"_s);
    EXPECT_TRUE(Closed(S));
}

TEST_F(SourceWindow, ASemicolonLineInsideTheBodyStaysAndAFailureRollsBackAndSelects) {
    TkxMsgAnswerScope Answers;
    QPointer<TfrmSource> S = Open(okFunction, QString());
    ASSERT_TRUE(S);
    EXPECT_TRUE(S->IsNew());
    S->txtName->setText(u"semi"_s);
    // The third row is a lone semicolon, which normally ends a statement, but it lies between the
    // $$ marks. Only the last row may end the statement, hence the single CREATE expected below.
    SetText(S, {u"CREATE FUNCTION src.semi() RETURNS int LANGUAGE sql AS $$"_s, u"SELECT 1"_s, u";"_s, u"$$"_s, u";"_s});
    {
        kxtest::TStatementCapture Sent;
        S->actCompile->trigger();
        EXPECT_EQ(Texts(Sent, {u"CREATE"_s}).size(), 1u);
    }
    EXPECT_EQ(Answers.Requests.last().Text, u"コンパイルは正常に終了しました。"_s);
    EXPECT_TRUE(Closed(S));
    // The body begins after the opening $$, so it starts with a line break. The editor's CR LF
    // reaches the server as a plain LF.
    EXPECT_EQ(Scalar(*Conn, u"SELECT prosrc FROM pg_proc WHERE proname = 'semi'"_s), u"\nSELECT 1\n;\n"_s);

    // A failing second statement: the first is rolled back, its rows are selected.
    S = Open(okFunction, QString());
    ASSERT_TRUE(S);
    S->txtName->setText(u"ok1"_s);
    // The second statement lacks OR REPLACE and add1(int4) exists, so the server is certain to
    // refuse it after accepting the first.
    SetText(S, {u"CREATE FUNCTION src.ok1() RETURNS int LANGUAGE sql AS $$ SELECT 1 $$"_s, u";"_s,
                u"CREATE FUNCTION src.add1(n int4)"_s, u"RETURNS int4 LANGUAGE sql AS $$ SELECT 0 $$"_s, u";"_s});
    S->actCompile->trigger();
    EXPECT_EQ(Answers.Requests.last().Flags & MB_ICONERROR, unsigned(MB_ICONERROR));
    EXPECT_TRUE(Answers.Requests.last().Text.contains(u"already exists"_s)) << Answers.Requests.last().Text.toStdString();
    EXPECT_FALSE(Closed(S));
    EXPECT_EQ(Scalar(*Conn, u"SELECT count(*) FROM pg_proc WHERE proname = 'ok1'"_s), u"0"_s);
    EXPECT_EQ(S->fraMemo->txtSQL->SelText(),
              u"CREATE FUNCTION src.add1(n int4)\r\nRETURNS int4 LANGUAGE sql AS $$ SELECT 0 $$\r\n;"_s);
    // A syntax error puts the caret where the server points.
    SetText(S, {u"CREATE FUNCTION src.ok1() RETURNS int LANGUAGE sql AS $$ SELECT 1 $$"_s, u";"_s,
                u"CREATE FUNCTION src.ok2() RETURNS int"_s, u"LANGUAGE sql AS $$ SELECT 1 $$ STRICTLY"_s, u";"_s});
    S->actCompile->trigger();
    // Both counts start at zero. The failing statement begins in row 2, its second line is row 3,
    // and 31 characters stand before STRICTLY. The server's position is relative to its statement,
    // so the rows of the earlier statement have to be added.
    EXPECT_EQ(S->fraMemo->txtSQL->Row(), 3);
    EXPECT_EQ(S->fraMemo->txtSQL->Col(), 31);
    EXPECT_EQ(Scalar(*Conn, u"SELECT count(*) FROM pg_proc WHERE proname = 'ok1'"_s), u"0"_s);
}

TEST_F(SourceWindow, AnEditedTypeIsDroppedAndMadeAgainWithItsRightsInOneTransaction) {
    TkxMsgAnswerScope Answers;
    QPointer<TfrmSource> S = Open(okType, u"mood"_s);
    ASSERT_TRUE(S);
    const QString Role = QuoteRawIdent(F->GroupRole());
    {
        // Unedited: only the rights are stated again.
        kxtest::TStatementCapture Sent;
        S->actCompile->trigger();
        EXPECT_TRUE(Texts(Sent, {u"DROP"_s, u"CREATE"_s}).isEmpty());
        EXPECT_TRUE(Texts(Sent, {u"GRANT"_s}).filter(Role).size() == 1) << Sent.Texts().join(u'\n').toStdString();
    }
    QStringList L = S->SourceLines();
    // Put in the middle on purpose: appended at the end, the label would not show whether the
    // order of the enum is kept.
    L.insert(L.indexOf(u"    'it''s'"_s), u"    'sad',"_s);
    SetText(S, L);
    kxtest::TStatementCapture Sent;
    S->actCompile->trigger();
    EXPECT_EQ(Answers.Requests.last().Text, u"コンパイルは正常に終了しました。"_s);
    const QStringList DDL = Texts(Sent, {u"DROP"_s, u"CREATE"_s, u"COMMENT"_s, u"GRANT"_s, u"REVOKE"_s, u"COMMIT"_s});
    ASSERT_GE(DDL.size(), 4) << DDL.join(u'\n').toStdString();
    // Without CASCADE the server refuses the drop while something depends on the type, so an edit
    // cannot silently take other objects with it.
    EXPECT_TRUE(DDL[0].startsWith(u"DROP TYPE \"src\".\"mood\""_s) && !DDL[0].contains(u"CASCADE"_s));
    EXPECT_TRUE(DDL[1].startsWith(u"CREATE TYPE \"src\".\"mood\"\nAS ENUM ("_s));
    // Dropping a type removes its comment and rights as well, so both have to be stated again
    // after the CREATE.
    EXPECT_EQ(DDL[2], u"COMMENT ON TYPE \"src\".\"mood\" IS 'How it feels'"_s);
    EXPECT_FALSE(DDL.filter(Role).isEmpty());
    EXPECT_TRUE(DDL.filter(u"COMMIT"_s).isEmpty());  // the level is a transaction of its own
    EXPECT_EQ(Scalar(*Conn, u"SELECT string_agg(enumlabel, '|' ORDER BY enumsortorder) FROM pg_enum "
                            "WHERE enumtypid = 'src.mood'::regtype"_s),
              u"happy|a\r\nb|sad|it's"_s);
    EXPECT_EQ(Scalar(*Conn, u"SELECT obj_description('src.mood'::regtype, 'pg_type')"_s), u"How it feels"_s);
    EXPECT_EQ(Scalar(*Conn, u"SELECT has_type_privilege('"_s + F->GroupRole() + u"', 'src.mood', 'USAGE')"_s),
              u"True"_s);
    // PostgreSQL grants USAGE on a new type to PUBLIC by default. The fixture's type lacks it, so
    // the re-create has to take it away again.
    EXPECT_EQ(Scalar(*Conn, u"SELECT has_type_privilege('public', 'src.mood', 'USAGE')"_s), u"False"_s);
}


TEST_F(SourceWindow, ScriptsAndWindowTextsReplayToTheSameCatalogRows) {
    TkxMsgAnswerScope Answers;
    // Script is what the connection window writes out and Text what the source window shows; each
    // is replayed on its own, the one through psql and the other through new windows. Super marks
    // objects the login role may not create.
    struct TObject {
        int Kind;
        QString Name;
        TOid Oid;
        bool Super;
        QString Script, Text;
    };
    // In the order they are made again: what needs the superuser, the types the routines name,
    // the routines (fdiff before the range that names it).
    const QStringList SuperNames{u"b_in"_s, u"b_out"_s, u"b"_s, u"sh"_s, u"wrank"_s};
    std::vector<TObject> Objects;
    {
        TFDQuery Q(Conn.get());
        // The first column becomes the object's kind. True sorts after false, so DESC puts b_in
        // and b_out first; then fdiff, for which the comparison is false, and then the rest by
        // name.
        Q.Open(u"SELECT CASE WHEN prokind = 'p' THEN 51 ELSE 52 END, proname, oid FROM pg_proc P "
               "WHERE pronamespace = 'src'::regnamespace AND NOT EXISTS (SELECT 1 FROM pg_depend D WHERE "
               "D.classid = 'pg_proc'::regclass AND D.objid = P.oid AND D.deptype = 'i') "
               "ORDER BY proname IN ('b_in', 'b_out') DESC, proname <> 'fdiff', proname"_s);
        for (; !Q.Eof(); Q.Next()) {
            const QString Name = Q.Fields(1).AsString();
            Objects.push_back({Q.Fields(0).AsInteger(), Name, TOid::FromText(Q.Fields(2).AsString()),
                               SuperNames.contains(Name), {}, {}});
            // Both I/O functions exist from here on, so the base type can be completed, and the
            // types that later routines use follow it.
            if (Name == u"b_out") {
                for (const char* T : {"b", "sh", "pt", "p,q", "mood"})
                    Objects.push_back({okType, QString::fromUtf8(T), TOid(), SuperNames.contains(QString::fromUtf8(T)), {}, {}});
            }
            if (Name == u"fdiff") Objects.push_back({okType, u"fr"_s, TOid(), false, {}, {}});
        }
    }
    // 17 routines, the five types added after b_out and the range after fdiff.
    ASSERT_EQ(Objects.size(), 23u);
    // Both texts of every object are read before anything is dropped, since the oids are worthless
    // once the schema is gone.
    for (TObject& O : Objects) {
        O.Script = Script(O.Kind, O.Name, O.Oid);
        TfrmSource* S = Open(O.Kind, O.Name, O.Oid);
        ASSERT_TRUE(S) << O.Name.toStdString();
        O.Text = S->SourceLines().join(u"\r\n"_s);
        S->close();
        ASSERT_FALSE(O.Script.isEmpty()) << O.Name.toStdString();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QStringList Before = SourceCatalog(*Conn);
    const QString Owner = QuoteRawIdent(kxtest::Server().user);
    // Dropped by the superuser, who can remove objects of any owner, and given back to the login
    // role so that the windows can create in it.
    auto EmptySchema = [&] {
        F->Super().ExecSQL(u"DROP SCHEMA src CASCADE"_s);
        F->Super().ExecSQL(u"CREATE SCHEMA src AUTHORIZATION "_s + Owner);
        EXPECT_EQ(Column(*Conn, u"SELECT 1 FROM pg_type WHERE typnamespace = 'src'::regnamespace"_s).size(), 0);
    };
    EmptySchema();
    // The I/O functions name src.b before it is defined. The shell type lets them be created, and
    // the later CREATE TYPE fills it in.
    F->Super().ExecSQL(u"CREATE TYPE src.b"_s);
    for (const TObject& O : Objects) {
        if (O.Super) {
            // The windows are logged on as the ordinary role, so these texts go to the server
            // directly, statement by statement.
            for (const QString& Statement : kxtest::SplitSqlScript(O.Text)) F->Super().ExecSQL(Statement);
            continue;
        }
        // Counted anew for each object, so every compile has to bring up exactly one message.
        const int Before = Answers.Requests.size();
        QPointer<TfrmSource> S = Open(O.Kind, QString());
        ASSERT_TRUE(S);
        S->txtName->setText(O.Name);
        SetText(S, O.Text.split(u"\r\n"_s));
        S->actCompile->trigger();
        ASSERT_EQ(Answers.Requests.size(), Before + 1);
        EXPECT_EQ(Answers.Requests.last().Text, u"コンパイルは正常に終了しました。"_s) << O.Name.toStdString();
        EXPECT_TRUE(Closed(S));
    }
    {
        const QStringList After = SourceCatalog(*Conn);
        // Comparing row by row in both directions names the single row that differs. Order and
        // repeated rows do not count here; the psql replay below compares whole lists.
        for (const QString& L : After)
            if (!Before.contains(L)) ADD_FAILURE() << "new: " << L.toStdString();
        for (const QString& L : Before)
            if (!After.contains(L)) ADD_FAILURE() << "lost: " << L.toStdString();
    }

    EmptySchema();
    // The scripts, too, need the shell type before the first I/O function. The superuser makes
    // everything this time, which the comparison tolerates because it covers no owners.
    QString File = u"CREATE TYPE src.b;\n"_s;
    for (const TObject& O : Objects) File += O.Script;
    EXPECT_EQ(PsqlTextAsSuperuser(*Db, File), QString()) << File.toStdString();
    // Script files end their lines with CR LF, which psql keeps inside the bodies.
    auto Lf = [](QStringList L) { return L.replaceInStrings(u"\r\n"_s, u"\n"_s); };
    EXPECT_EQ(Lf(SourceCatalog(*Conn)), Lf(Before));

    // Logged on to src with the option that leaves the login schema out: only the header loses it.
    GlobalScriptOption.Owner = 1;
    const QString Calc = Script(okFunction, u"calc"_s);
    EXPECT_TRUE(Calc.startsWith(u"CREATE OR REPLACE FUNCTION calc()"_s)) << Calc.toStdString();
    EXPECT_TRUE(Calc.contains(u"SELECT items.calc_flag INTO r FROM src.items WHERE items.id = 1;"_s));
}

TEST_F(SourceWindow, DeletesByKind) {
    struct TCase {
        int Kind;
        QString Name, Signature;
        bool Cascade;
        QString Drop;
    };
    // The texts are compared to the blank: a routine's argument list is followed by one, so
    // CASCADE stands after two blanks there and after one for a type. In the last case "p,q" is a
    // single type whose name holds a comma, and its quotes keep it from reading as two arguments.
    const TCase Cases[] = {
        {okFunction, u"add1"_s, u"src.add1(int4)"_s, true, u"DROP FUNCTION \"src\".\"add1\"(\"int4\")  CASCADE"_s},
        {okProcedure, u"pr"_s, u"src.pr(int4, text)"_s, false, u"DROP PROCEDURE \"src\".\"pr\"(\"int4\",\"text\") "_s},
        {okType, u"mood"_s, QString(), true, u"DROP TYPE \"src\".\"mood\" CASCADE"_s},
        {okFunction, u"Odd \"Fn\". x"_s, u"src.\"Odd \"\"Fn\"\". x\"(src.\"p,q\", text)"_s, false,
         u"DROP FUNCTION \"src\".\"Odd \"\"Fn\"\". x\"(\"p,q\",\"text\") "_s},
    };
    for (const TCase& C : Cases) {
        // Answers Yes and sets the CASCADE box as the case wants it.
        TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {C.Cascade}});
        QPointer<TfrmSource> S = Open(C.Kind, C.Name, C.Signature.isEmpty() ? TOid() : Oid(C.Signature));
        ASSERT_TRUE(S) << C.Name.toStdString();
        kxtest::TStatementCapture Sent;
        S->actDelete->trigger();
        EXPECT_EQ(Sent.Texts().filter(QRegularExpression(u"^DROP "_s)), QStringList{C.Drop});
        ASSERT_FALSE(Answers.Requests.isEmpty());
        // Procedures get no box.
        EXPECT_EQ(Answers.Requests.first().CheckCaptions.size(), C.Kind == okProcedure ? 0 : 1);
        EXPECT_EQ(Answers.Requests.last().Text, u"オブジェクトが削除されました。"_s);
        EXPECT_TRUE(Closed(S));
    }
    // add1 is looked up by signature because its int8 overload is still there. to_regprocedure
    // gives null for a missing routine, so the comparison counts nothing instead of failing.
    EXPECT_EQ(Scalar(*Conn, u"SELECT count(*) FROM pg_proc WHERE pronamespace = 'src'::regnamespace AND proname IN "
                            "('pr', 'Odd \"Fn\". x') OR oid = to_regprocedure('src.add1(int4)')"_s),
              u"0"_s);
}

// Below version 11 a procedure is dropped by its name alone.
TEST_F(SourceWindow, AProcedureBelowVersion11IsDroppedByItsName) {
    // Only the reported version is old, and it has to be in place before Logon. The real server
    // still runs the DROP, which it accepts by bare name because pr has a single signature.
    kxtest::TForcedServer Old("PostgreSQL 10.23 on x86_64-pc-linux-gnu");
    TfrmObject* V10 = Logon();
    ASSERT_LT(V10->DBVer(), 110000);
    TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {}});
    QPointer<TfrmSource> S =
        Open(okProcedure, u"pr"_s, Oid(u"src.pr(int4, text)"_s), omSource, u"src"_s, V10);
    ASSERT_TRUE(S);
    kxtest::TStatementCapture Sent;
    S->actDelete->trigger();
    EXPECT_EQ(Sent.Texts().filter(QRegularExpression(u"^DROP "_s)),
              QStringList{u"DROP PROCEDURE \"src\".\"pr\""_s});
    ASSERT_FALSE(Answers.Requests.isEmpty());
    EXPECT_TRUE(Answers.Requests.first().CheckCaptions.isEmpty());
    EXPECT_EQ(Answers.Requests.last().Text, u"オブジェクトが削除されました。"_s);
    EXPECT_TRUE(Closed(S));
    EXPECT_EQ(
        Scalar(*Conn,
               u"SELECT count(*) FROM pg_proc WHERE proname = 'pr' AND pronamespace = 'src'::regnamespace"_s),
        u"0"_s);
}

// Save: the proposed name made safe, the window's own file types, the editor's lines whole; a
// changed text is not saved.
TEST_F(SourceWindow, SaveWritesTheSourceUnderASafeName) {
    TkxMsgAnswerScope Answers;
    QPointer<TfrmSource> S =
        Open(okFunction, u"Odd \"Fn\". x"_s, Oid(u"src.\"Odd \"\"Fn\"\". x\"(src.\"p,q\", text)"_s));
    ASSERT_TRUE(S);
    QTemporaryDir Dir;
    // A folder other than the one the dialog will answer with, so that the change of FileDir at
    // the end can be seen.
    GlobalOption.FileDir = Dir.path() + u"/from/"_s;
    QList<TMemoSaveDialogRequest> Asked;
    TkxDefineForm::SetSaveDialogHook([&](QWidget*, const TMemoSaveDialogRequest& R) {
        Asked << R;
        return TMemoSaveDialogAnswer{Dir.filePath(u"out.sql"_s), 0};
    });
    // Declared after Asked and Dir, which the hook refers to, so it is destroyed before them. That
    // also holds when an ASSERT leaves the test early.
    struct TUnhook {
        ~TUnhook() { TkxDefineForm::SetSaveDialogHook({}); }
    } Unhook;
    S->actSaveExecute();
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked[0].Filters, (QStringList{u"SQLファイル (*.sql)"_s, u"すべてのファイル (*)"_s}));
    const QString Proposed = QFileInfo(Asked[0].FileName).fileName();
    EXPECT_TRUE(Asked[0].FileName.startsWith(Dir.path() + u"/from/"_s)) << Asked[0].FileName.toStdString();
    EXPECT_TRUE(Proposed.startsWith(u"src."_s) && Proposed.endsWith(u".sql"_s)) << Proposed.toStdString();
    // The function's name contains quotes, which some file systems do not allow in a file name.
    EXPECT_FALSE(Proposed.contains(u'"')) << Proposed.toStdString();
    QFile Saved(Dir.filePath(u"out.sql"_s));
    // Opened without text mode, so the bytes show the real line ends and the absence of a byte
    // order mark.
    ASSERT_TRUE(Saved.open(QIODevice::ReadOnly));
    const QByteArray Bytes = Saved.readAll();
    EXPECT_FALSE(Bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QString::fromUtf8(Bytes), S->SourceLines().join(u"\r\n"_s) + u"\r\n"_s);
    EXPECT_EQ(Answers.Requests.last().Text, u"スクリプトが出力されました。"_s);
    // The setting follows the folder of the chosen file, from Dir/from/ to Dir/.
    EXPECT_EQ(GlobalOption.FileDir, Dir.path() + u'/');

    // The dialog count stays at one: an uncompiled edit stops the save before a file is even asked
    // for.
    SetText(S, S->SourceLines() << u"-- changed"_s);
    S->actSaveExecute();
    EXPECT_EQ(Asked.size(), 1);
}

TEST_F(SourceWindow, ADropWaitsForTheUsersCommit) {
    // Set before the logon, so that the new connection window works in this mode.
    GlobalOption.UpdateToCommit = false;
    TfrmObject* Pending = Logon();
    TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {false}});
    TfrmSource* S = Open(okFunction, u"srf"_s, TOid(), omSource, u"src"_s, Pending);
    ASSERT_TRUE(S);
    S->actDelete->trigger();
    EXPECT_EQ(Answers.Requests.last().Text, u"オブジェクトが削除されました。"_s);
    // Conn is another session, so the uncommitted drop is still invisible to it although the
    // window has reported success.
    EXPECT_EQ(Scalar(*Conn, u"SELECT count(*) FROM pg_proc WHERE proname = 'srf'"_s), u"1"_s);
    Pending->ExecuteSQL(u"COMMIT"_s);
    EXPECT_EQ(Scalar(*Conn, u"SELECT count(*) FROM pg_proc WHERE proname = 'srf'"_s), u"0"_s);
}

TEST_F(SourceWindow, NewFunctionFromItsTemplate) {
    TkxMsgAnswerScope Answers;
    TfrmSource* S = Open(okFunction, QString());
    ASSERT_TRUE(S);
    EXPECT_TRUE(S->windowTitle().startsWith(u"FUNCTION - 新規"_s));
    EXPECT_TRUE(S->SourceLines().join(QString()).isEmpty());
    S->cmbSchema->SetText(u"src"_s);
    // No focus moves in the test, so the exit handlers are called by hand. For the name, Save
    // comes before the change, as on entering the field.
    S->txtNameExit(S->cmbSchema);
    S->txtName->Save();
    S->txtName->setText(u"f"_s);
    S->txtNameExit(S->txtName);
    const QStringList T = S->SourceLines();
    EXPECT_EQ(T.value(0), u"CREATE FUNCTION \"src\".\"f\"() /* (引数, 引数...) */"_s);
    // The first row carries the name and the argument hint and is checked above; the others must
    // equal the template for version 15.
    EXPECT_EQ(T.mid(1), SourceTemplate(okFunction, u"\"src\""_s, u"\"f\""_s, 150000).mid(1));
    S->txtName->Save();
    S->txtName->setText(u"g"_s);
    S->txtNameExit(S->txtName);
    // As long as the template is unedited, a new name may change the first row and nothing else.
    QStringList Want = T;
    Want[0] = u"CREATE FUNCTION \"src\".\"g\"() /* (引数, 引数...) */"_s;
    EXPECT_EQ(S->SourceLines(), Want);
    // Unchanged, the template is one statement (which the server refuses for its RETURNS).
    kxtest::TStatementCapture Sent;
    S->actCompile->trigger();
    EXPECT_EQ(Texts(Sent, {u"CREATE"_s}).size(), 1u);
    EXPECT_EQ(Answers.Requests.last().Flags & MB_ICONERROR, unsigned(MB_ICONERROR));
}

TEST_F(SourceWindow, EdbPackagesLoadAndDrop) {
    kxtest::LoadEdbImitation(*Db, true);
    // Has to be in force before Logon, so that the window takes the server for an EDB one and
    // offers packages.
    kxtest::TForcedServer Edb("PostgreSQL 15.4 (EnterpriseDB Advanced Server 15.4.0) on x86_64-pc-linux-gnu");
    TfrmObject* E = Logon(u"edbsim_full"_s);
    TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {}});
    TfrmSource* Full = Open(okPackage, u"emp_full"_s, TOid(), omSource, u"edbsim_full"_s, E);
    ASSERT_TRUE(Full);
    const QStringList L = Full->SourceLines();
    EXPECT_EQ(L.value(0), u"CREATE OR REPLACE PACKAGE \"edbsim_full\".\"emp_full\" IS"_s);
    // One window holds both the specification and the body, each with a semicolon row of its own.
    EXPECT_EQ(L.filter(u"PACKAGE BODY"_s), QStringList{u"CREATE OR REPLACE PACKAGE BODY \"edbsim_full\".\"emp_full\" IS"_s});
    EXPECT_EQ(L.count(u";"_s), 2);
    EXPECT_TRUE(Full->L_bPLPGSQL);
    TfrmSource* Consts = Open(okPackage, u"emp_consts"_s, TOid(), omSource, u"edbsim_demo"_s, E);
    ASSERT_TRUE(Consts);
    EXPECT_EQ(Consts->SourceLines(),
              (QStringList{u"PACKAGE emp_consts IS max_salary CONSTANT numeric := 10000; END emp_consts;"_s, u";"_s,
                           QString(), QString(), u";"_s}));
    TfrmSource* Admin = Open(okPackage, u"emp_admin"_s, TOid(), omSource, u"edbsim_demo"_s, E);
    ASSERT_TRUE(Admin);
    kxtest::TStatementCapture Sent;
    // The server has no packages: the refusal is shown and the window stays.
    int Shown = 0;
    // Catches the exception the action raises instead of showing it. The routine refers to the
    // local counter, so it is taken out again right after the trigger.
    SetShowExceptionRoutine([&Shown](std::exception_ptr) { ++Shown; });
    Admin->actDelete->trigger();
    SetShowExceptionRoutine({});
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(Sent.Texts().filter(QRegularExpression(u"^DROP "_s)), QStringList{u"DROP PACKAGE \"edbsim_demo\".\"emp_admin\""_s});
    // No box: the statement takes no CASCADE.
    EXPECT_TRUE(Answers.Requests.first().CheckCaptions.isEmpty());
}

TEST_F(SourceWindow, SampleViewerPerWindowRereadAndGoneWithIt) {
    QTemporaryDir Dir;
    GlobalDataDir = Dir.path() + u'/';
    const QString Folder = GlobalDataDir + u"sample/"_s;
    // Six files are copied into an empty folder. The second call copies none, since a file that
    // exists, even an edited one, is left as it is.
    EXPECT_EQ(InstallSampleFiles(BuiltinSampleFolder(), Folder), 6);
    QFile Own(Folder + u"function.sql"_s);
    ASSERT_TRUE(Own.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Own.write("-- mine\n");
    Own.close();
    EXPECT_EQ(InstallSampleFiles(BuiltinSampleFolder(), Folder), 0);

    TkxMsgAnswerScope Answers;
    QPointer<TfrmSource> S = Open(okFunction, u"srf"_s);
    ASSERT_TRUE(S);
    S->actSample->trigger();
    QPointer<TfrmSample> V = S->SampleWindow;
    ASSERT_TRUE(V);
    EXPECT_EQ(V->windowTitle(), u"FUNCTION - サンプル"_s);
    EXPECT_EQ(V->txtSample->Lines.Text().trimmed(), u"-- mine"_s);
    EXPECT_TRUE(V->txtSample->ReadOnly());
    ASSERT_TRUE(Own.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Own.write("-- changed\n");
    Own.close();
    // The same viewer is used again, but the file is read anew, so a change on disk shows without
    // closing it.
    S->actSample->trigger();
    EXPECT_EQ(S->SampleWindow, V);
    EXPECT_EQ(V->txtSample->Lines.Text().trimmed(), u"-- changed"_s);
    EXPECT_TRUE(V->isVisible());
    // A second source window has a viewer of its own.
    TfrmSource* T = Open(okType, u"mood"_s);
    ASSERT_TRUE(T);
    T->actSample->trigger();
    EXPECT_NE(T->SampleWindow, V);
    // A missing file: the warning, and the viewer hides.
    QFile::remove(Folder + u"type.sql"_s);
    T->actSample->trigger();
    EXPECT_EQ(Answers.Requests.last().Text, u"ファイルが見つかりません。"_s);
    EXPECT_FALSE(T->SampleWindow->isVisible());

    // Maximised, only the state is stored.
    TkxRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(SettingsKeyPath(u"GUI\\SAMPLE"_s), true));
    // A marker width: had SavePlacement stored the size of the maximised window, it would no
    // longer be 333.
    Reg.WriteInteger(u"Width"_s, 333);
    V->showMaximized();
    V->SavePlacement();
    EXPECT_EQ(Reg.GetInteger(u"WindowState"_s, -1), 2);
    EXPECT_EQ(Reg.GetInteger(u"Width"_s, -1), 333);
    Reg.CloseKey();
    S->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(!S || !S->isVisible());
}

TEST_F(SourceWindow, EverySampleButThePackagesRunsInAScratchSchema) {
    QTemporaryDir Dir;
    ASSERT_EQ(InstallSampleFiles(BuiltinSampleFolder(), Dir.path()), 6);
    // Four of the six files; the other two hold packages, which PostgreSQL itself does not have.
    for (const char* Name : {"procedure.sql", "function.sql", "type.sql", "aggregate.sql"}) {
        // Each sample gets its own schema, e.g. scratch_type for type.sql, so equal names in two
        // samples cannot clash.
        const QString Schema = u"scratch_"_s + QString::fromLatin1(Name).section(u'.', 0, 0);
        Conn->ExecSQL(u"CREATE SCHEMA "_s + Schema);
        QFile File(QDir(Dir.path()).filePath(QString::fromLatin1(Name)));
        ASSERT_TRUE(File.open(QIODevice::ReadOnly));
        // Names without a schema in the sample land in the scratch schema, because it is the whole
        // search path.
        const QString Text = u"SET search_path = "_s + Schema + u";\n"_s + QString::fromUtf8(File.readAll());
        QTemporaryFile Script;
        ASSERT_TRUE(Script.open());
        Script.write(Text.toUtf8());
        Script.flush();
        // The base type of type.sql needs the superuser.
        EXPECT_EQ(PsqlAsSuperuser(*Db, Script.fileName()), QString()) << Name;
    }
}

}  // namespace

namespace {

// The server's own spelling of the path, quotes included, which makes it fit for exact comparison.
QString SearchPath(TFDConnection& C) {
    return Scalar(C, u"SELECT current_setting('search_path')"_s);
}

// The statements sent with Path as their one value (the path set back).
qsizetype PathsSetBack(const kxtest::TStatementCapture& Sent, const QString& Path) {
    qsizetype N = 0;
    // Goes by the bound value, not by the statement's wording; values are captured as UTF-8 bytes.
    for (const auto& S : Sent.Sent)
        if (S.Values.size() == 1 && S.Values[0] == Path.toUtf8()) ++N;
    return N;
}

}  // namespace

// Scripts written in a row (one hidden window serving them until events run) equal scripts
// written one by one; they name every schema whatever the user's path, set the path once for
// a whole run and give the user's path back as it was.
TEST_F(SourceWindow, ScriptsInARowEqualScriptsOneByOne) {
    TkxMsgAnswerScope Answers;
    // The connection window's own session, as scripts are written through it and its path is the
    // one at risk.
    TFDConnection& C = W->dbsMain();
    C.ExecSQL(uR"(SET search_path = src, "Mixed ""Q"" S", public)"_s);
    // Read back rather than taken from the SET, since the server may spell the list differently.
    const QString User = SearchPath(C);
    struct TObject {
        int Kind;
        QString Name, Signature;
    };
    const TObject Objects[] = {
        {okFunction, u"add1"_s, u"src.add1(int4)"_s},
        {okFunction, u"add1"_s, u"src.add1(int8)"_s},
        {okProcedure, u"pr"_s, u"src.pr(int4, text)"_s},
        {okType, u"mood"_s, QString()},
        {okFunction, u"fc"_s, u"src.fc(src.pt, int4[], date, timestamptz)"_s},
        {okType, u"fr"_s, QString()},
        {okType, u"pt"_s, QString()},
        {okFunction, u"st"_s, u"src.st(int4)"_s},
    };
    auto Write = [&](const TObject& O) {
        return Script(O.Kind, O.Name, O.Signature.isEmpty() ? TOid() : Oid(O.Signature));
    };
    QStringList OneByOne, InARow;
    {
        kxtest::TStatementCapture Sent;
        for (const TObject& O : Objects) {
            OneByOne << Write(O);
            // Running events ends the hidden window after each script, so the path is set back
            // once per object, eight times in all.
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(PathsSetBack(Sent, User), qsizetype(std::size(Objects)));
    }
    {
        kxtest::TStatementCapture Sent;
        // Holds the catalog path for the whole run, so the scripts inside need not switch it. No
        // events run in this loop either.
        TCatalogSearchPath Run(C);
        for (const TObject& O : Objects) InARow << Write(O);
        // Closed while the capture is still on, so that the one statement setting the path back is
        // counted.
        Run.Close();
        EXPECT_EQ(PathsSetBack(Sent, User), 1);
    }
    EXPECT_EQ(InARow, OneByOne);
    // The server leaves the schema off types it finds on the search path. That src is named
    // although the user's path contains it shows that the catalog path was in force.
    EXPECT_TRUE(OneByOne[4].contains(u"p src.pt"_s)) << OneByOne[4].toStdString();
    EXPECT_TRUE(OneByOne[1].contains(u"add1(n bigint)"_s)) << OneByOne[1].toStdString();
    EXPECT_EQ(SearchPath(C), User);
    EXPECT_TRUE(Answers.Requests.isEmpty());
}

// The catalog path scope gives the user's path back exactly: after a failing read (sparing the
// transaction's pending work), after the level it was set in was rolled back, and through a
// failed transaction's rollback; inner scopes send nothing.
TEST_F(SourceWindow, CatalogPathScopesGiveTheUsersPathBack) {
    TFDConnection& C = *Conn;
    C.ExecSQL(uR"(CREATE SCHEMA "Mixed ""Q"" S")"_s);
    C.ExecSQL(u"CREATE TABLE src.pending (n int4)"_s);
    // Names with quotes, blanks and a comma, and the $user entry, would be damaged by a restore
    // that quotes them wrongly or resolves them.
    C.ExecSQL(uR"(SET search_path = "Mixed ""Q"" S", public, "a,b", "$user")"_s);
    const QString User = SearchPath(C);
    ASSERT_TRUE(User.startsWith(uR"("Mixed ""Q"" S", public, "a,b")"_s)) << User.toStdString();
    const QString Catalog = u"pg_catalog"_s;

    WithUserSearchPath(C, [&] { EXPECT_EQ(SearchPath(C), User); });
    {
        TCatalogSearchPath Outer(C);
        EXPECT_EQ(SearchPath(C), Catalog);
        {
            kxtest::TStatementCapture Sent;
            // The path is already the catalog one, so the inner scope has nothing to send.
            WithCatalogSearchPath(C, [] {});
            EXPECT_TRUE(Sent.Sent.empty());
        }
        // A user scope inside a catalog scope switches back for its duration and then returns to
        // the catalog path, not to the user's.
        WithUserSearchPath(C, [&] { EXPECT_EQ(SearchPath(C), User); });
        EXPECT_EQ(SearchPath(C), Catalog);
        Outer.Close();
        EXPECT_EQ(SearchPath(C), User);
    }

    C.StartTransaction();
    C.ExecSQL(u"INSERT INTO src.pending VALUES (1)"_s);
    // An error normally aborts the whole transaction. The scope has to undo just its own part, so
    // the transaction stays usable and the row inserted above survives to the commit.
    EXPECT_THROW(WithCatalogSearchPath(C, [&] { C.ExecSQL(u"SELECT 1 / 0"_s); }), EFDException);
    EXPECT_FALSE(C.InFailedTransaction());
    EXPECT_EQ(SearchPath(C), User);
    {
        C.StartTransaction();
        TCatalogSearchPath Outer(C);
        // SET is transactional in PostgreSQL: rolling back the inner level also undoes the path
        // Outer set in it, while Outer is still open.
        C.Rollback();
        EXPECT_EQ(SearchPath(C), User);
        // The inner scope must not trust that Outer still holds the path; it has to set it for
        // itself and put it back.
        WithCatalogSearchPath(C, [&] { EXPECT_EQ(SearchPath(C), Catalog); });
        Outer.Close();
        EXPECT_EQ(SearchPath(C), User);
    }
    C.Commit();
    // A second session sees committed rows only, so finding the row proves that the failing read
    // did not cost it.
    auto Other = Db->Connect();
    EXPECT_EQ(Scalar(*Other, u"SELECT count(*) FROM src.pending"_s), u"1"_s);

    C.StartTransaction();
    {
        TCatalogSearchPath Outer(C);
        // Sent outside any inner scope, so nothing catches the error and the transaction is left
        // aborted.
        EXPECT_THROW(C.ExecSQL(u"RELEASE SAVEPOINT no_such_savepoint"_s), EFDException);
        ASSERT_TRUE(C.InFailedTransaction());
        // An aborted transaction refuses every statement but a rollback, so Close cannot set the
        // path here and must not throw. The rollback below restores it.
        EXPECT_NO_THROW(Outer.Close());
    }
    C.Rollback();
    EXPECT_EQ(SearchPath(C), User);
}
