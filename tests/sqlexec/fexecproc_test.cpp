// The stored program execution window: the pure call builder and its value rules, then real
// windows on a connection window: what each call sends and binds, what the output shows, the
// transaction it runs in, packages under the imitated EDB catalogs, and opening.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "controls/kxcomctrls.h"
#include "controls/kxstdctl.h"
#include "core/kxreg.h"
#include "core/kxsub_datetime.h"
#include "core/kxsub_msg.h"
#include "dbcapture.h"
#include "main/fobject.h"
#include "main/fobject_fixture.h"
#include "main/fobject_open.h"
#include "objwin/source_fixture.h"
#include "platform/ui/application.h"
#include "platform/ui/msgbox.h"
#include "sqlexec/fexecproc.h"
#include "sqlexec/sqlexec.h"
#include "sqlfixture.h"

using namespace Qt::StringLiterals;

// Checks the run window for stored programs at two levels. The builder tests pass hand-made
// targets and arguments to free functions and compare the returned text and binds, without a
// server. The window tests log on to a database, fill the parameter tree, click the run button and
// compare what was sent, shown, asked or thrown. Captures and answer scopes work by lifetime, so
// each must exist before the click it watches. Options, date formats and the exception display are
// shared by the whole process, so the fixture puts them back after its tests.
static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}
// Stays at global scope like the overload above: gtest finds PrintTo by argument-dependent lookup,
// and Qt's types live in the global namespace. Only failure messages use it, so the bar between
// the items has no effect on comparisons.
static void PrintTo(const QStringList& L, std::ostream* Os) {
    *Os << L.join(u'|').toStdString();
}

namespace {

// ---- The builder

TExecArg Arg(const QString& Name, int Role, unsigned Oid, const QString& Type, const QString& Value = {},
             bool IsArray = false, QChar Mode = u'i') {
    // Value defaults to a null QString, which means no value and is expected as a NULL bind.
    // Elements stays empty, so a composite is completed by the caller, as with Pt below.
    TExecArg A;
    A.Name = Name;
    A.Role = Role;
    A.TypeOid = Oid;
    A.TypeName = Type;
    A.Value = Value;
    A.IsArray = IsArray;
    A.Mode = Mode;
    return A;
}

// Joins each bound value and its type oid into one string, such as "5::23", so that one list
// comparison covers value, type and order. A missing value and the text NULL would look the same
// here.
QStringList BindTexts(const TExecCall& C) {
    QStringList L;
    for (const TExecBind& B : C.Binds)
        L << (B.Value ? *B.Value : u"NULL"_s) + u"::"_s + QString::number(B.TypeOid);
    return L;
}

// Runs one table through BuildExecCall. The expected placeholders are numbered by what is really
// bound, not by the position in the argument list.
TEST(ExecCall, HeadsArgumentsAndBoundValues) {
    const TExecArg Result = Arg(u"RESULT"_s, erResult, 23, u"int4"_s);
    // For an array the oid is that of the array type (1007, int4[]) while the type name stays that
    // of the element.
    TExecArg ArrResult = Arg(u"RESULT"_s, erResult, 1007, u"int4"_s, {}, true);
    // The composite's value lives in its elements; the builder has to fold them into one bind of
    // the composite's own type.
    TExecArg Pt = Arg(u"p"_s, erIn, 90001, u"pt"_s);
    Pt.Elements = {Arg(u"x"_s, erIn, 23, u"int4"_s, u"1"_s),
                   Arg(u"y"_s, erIn, 1043, u"varchar"_s, u"a\"b"_s)};
    // In the targets, 52 goes with functions, 51 with procedures and 53 with packages. For a
    // package the next number is the sub-program's kind, 51 or 52; otherwise it is -1. The last
    // number is the server version, so 130000 and 140000 lie on either side of the change in how
    // OUT parameters are passed.
    struct TCase {
        const char* What;
        TExecTarget Target;
        QList<TExecArg> Args;
        // Binds are in placeholder order, in the form BindTexts gives.
        QStringList Lines, Binds;
        // False just for the procedure that has IN parameters alone; a result, an OUT or an INOUT
        // makes it true.
        bool HasOutput;
    } Cases[] = {
        {"function",
         {u"src"_s, u"add1"_s, {}, 52, -1, 150000},
         {Result, Arg(u"a"_s, erIn, 23, u"int4"_s, u"5"_s)},
         {u"SELECT * "_s, u"  FROM \"src\".\"add1\"(:p1);"_s},
         {u"5::23"_s},
         true},
        {"procedure with OUT from 14 on",
         {u"src"_s, u"pr"_s, {}, 51, -1, 140000},
         {Arg(u"a"_s, erIn, 23, u"int4"_s, u"1"_s), Arg(u"b"_s, erOut, 23, u"int4"_s, u"7"_s, false, u'o'),
          Arg(u"c"_s, erInOut, 25, u"text"_s, u"it's"_s, false, u'b')},
         {u"CALL \"src\".\"pr\"(:p1, :p2, :p3);"_s},
         {u"1::23"_s, u"NULL::23"_s, u"it's::25"_s},
         true},
        {"procedure with OUT before 14",
         {u"src"_s, u"pr"_s, {}, 51, -1, 130000},
         {Arg(u"a"_s, erIn, 23, u"int4"_s, u"1"_s), Arg(u"b"_s, erOut, 23, u"int4"_s, {}, false, u'o'),
          Arg(u"c"_s, erInOut, 25, u"text"_s, {}, false, u'b')},
         {u"SELECT * "_s, u"  FROM \"src\".\"pr\"(:p1, :p2);"_s},
         {u"1::23"_s, u"NULL::25"_s},
         true},
        {"procedure with IN only",
         {u"s"_s, u"p"_s, {}, 51, -1, 150000},
         {Arg(u"a"_s, erIn, 23, u"int4"_s)},
         {u"CALL \"s\".\"p\"(:p1);"_s},
         {u"NULL::23"_s},
         false},
        {"array result",
         {u"src"_s, u"arr"_s, {}, 52, -1, 150000},
         {ArrResult, Arg(u"n"_s, erIn, 23, u"int4"_s, u"3"_s)},
         {u"SELECT array_to_string(\"arr\",  ',')"_s, u"  FROM \"src\".\"arr\"(:p1);"_s},
         {u"3::23"_s},
         true},
        {"variadic array",
         {u"src"_s, u"va"_s, {}, 52, -1, 150000},
         {Result, Arg(u"$1"_s, erIn, 1007, u"int4"_s, u"1,2"_s, true, u'v')},
         {u"SELECT * "_s, u"  FROM \"src\".\"va\"(VARIADIC :p1);"_s},
         {u"{1,2}::1007"_s},
         true},
        {"composite, empty array, date, table columns",
         {u"src"_s, u"fc"_s, {}, 52, -1, 150000},
         {Result, Pt, Arg(u"a"_s, erIn, 1007, u"int4"_s, {}, true),
          Arg(u"d"_s, erIn, 1082, u"date"_s, u"x"_s), Arg(u"t"_s, erIn, 1184, u"timestamptz"_s),
          Arg(u"z"_s, erOut, 23, u"int4"_s, {}, false, u't')},
         {u"SELECT * "_s, u"  FROM \"src\".\"fc\"(:p1, :p2, :p3, :p4);"_s},
         {u"(1,\"a\"\"b\")::90001"_s, u"{NULL}::1007"_s, u"x::1082"_s, u"NULL::1184"_s},
         true},
        {"package procedure passes OUT",
         {u"edb demo"_s, u"emp_admin"_s, u"reset"_s, 53, 51, 100000},
         {Arg(u"n"_s, erIn, 23, u"int4"_s, u"5"_s), Arg(u"o"_s, erOut, 23, u"int4"_s, {}, false, u'o')},
         {u"SELECT * "_s, u"  FROM \"edb demo\".\"emp_admin\".\"reset\"(:p1, :p2);"_s},
         {u"5::23"_s, u"NULL::23"_s},
         true},
        {"package function, no arguments",
         {u"d"_s, u"Pk"_s, u"get_count"_s, 53, 52, 150000},
         {Result},
         {u"SELECT * "_s, u"  FROM \"d\".\"Pk\".\"get_count\"();"_s},
         {},
         true},
    };
    for (const TCase& C : Cases) {
        // With a=1, b OUT and c INOUT, version 14 gives :p1 to :p3 and binds NULL for b even
        // though 7 was entered. Version 13 leaves b out, so c moves up to :p2. The package
        // procedure passes its OUT although its version is 10. A table column (mode t) is not
        // bound at all, and the composite pt takes a single placeholder holding (1,"a""b").
        const TExecCall Call = BuildExecCall(C.Target, C.Args);
        EXPECT_EQ(Call.Lines, C.Lines) << C.What;
        EXPECT_EQ(BindTexts(Call), C.Binds) << C.What;
        EXPECT_EQ(Call.HasOutput, C.HasOutput) << C.What;
    }
}

// Covers the text forms of arrays and records, which PostgreSQL parses again on its side, so
// quoting errors here would change the value or make the server reject it.
TEST(ExecCall, ValueTexts) {
    EXPECT_EQ(ExecArrayText(u"1,2"_s), u"{1,2}"_s);
    // Text already in braces is left alone; a second pair would make it a nested array.
    EXPECT_EQ(ExecArrayText(u"{3,4}"_s), u"{3,4}"_s);
    // A missing array value becomes an array with one NULL element, not a NULL array.
    EXPECT_EQ(ExecArrayText(QString()), u"{NULL}"_s);
    QList<TExecArg> E{Arg(u"a"_s, erIn, 23, u"int4"_s, u"1"_s), Arg(u"b"_s, erIn, 25, u"text"_s),
                      Arg(u"c"_s, erIn, 25, u"text"_s, u"x,y (\\)"_s),
                      Arg(u"d"_s, erIn, 1007, u"int4"_s, u"1,2"_s, true)};
    // The 1 needs no quotes, and the missing b leaves nothing between its commas, which PostgreSQL
    // reads as NULL. The text x,y (\) is quoted with its backslash doubled, and the array is
    // quoted because of its own comma.
    EXPECT_EQ(ExecRecordText(E), u"(1,,\"x,y (\\\\)\",\"{1,2}\")"_s);
    EXPECT_EQ(ExecNodePath({u"p"_s, u"x"_s}), u"p.x"_s);
    // A path part without a name is written as (i), with no dot before it.
    EXPECT_EQ(ExecNodePath({u"p"_s, QString()}), u"p(i)"_s);
}

TEST(ExecCall, DatesParseInTheProgramFormatsAndAsTheServerWritesThem) {
    // The parser and the output text both depend on these formats, so they are fixed here instead
    // of being taken from the machine.
    SetProgramDateTimeFormats(u"yyyy/MM/dd"_s, u"HH:mm:ss"_s);
    using K = TExecDateKind;
    struct TCase {
        const char* Text;
        K Kind;
        // Also decides whether parsing is expected to succeed.
        const char* Server;  // nullptr: does not parse
        const char* Output;
    } Cases[] = {
        {"2024/01/05", K::Date, "2024-01-05", "2024/01/05"},
        {"2026-12-19", K::Date, "2026-12-19", "2026/12/19"},
        {"2024-02-30", K::Date, nullptr, nullptr},
        {"1992", K::Date, nullptr, nullptr},
        {"current_date + 1", K::Date, nullptr, nullptr},
        {"2024/01/05 10:00", K::Date, nullptr, nullptr},
        {"2024/01/05 10:20:30", K::DateTime, "2024-01-05 10:20:30.000", "2024/01/05 10:20:30"},
        {"2024-01-05 10:20:30.5+09", K::DateTime, "2024-01-05 10:20:30.500+09:00", "2024/01/05 10:20:30"},
        {"2024-01-05", K::DateTime, "2024-01-05 00:00:00.000", "2024/01/05 00:00:00"},
        {"2024-01-05 25:00", K::DateTime, nullptr, nullptr},
    };
    for (const TCase& C : Cases) {
        // "2024-01-05 10:20:30.5+09" keeps its fraction and offset for the server, as
        // 10:20:30.500+09:00, while the output drops both. A lone date read as DateTime gets
        // midnight, but a date with a time is refused as Date. 2024-02-30 is refused instead of
        // rolling over into March.
        const auto D = ParseExecDate(QString::fromUtf8(C.Text), C.Kind);
        // Ends the test on a mismatch, so after this line D holds a value exactly when the case
        // has a server text.
        ASSERT_EQ(D.has_value(), C.Server != nullptr) << C.Text;
        if (!D) continue;
        EXPECT_EQ(ExecDateServerText(*D, C.Kind), QString::fromUtf8(C.Server)) << C.Text;
        EXPECT_EQ(ExecDateOutputText(*D, C.Kind), QString::fromUtf8(C.Output)) << C.Text;
    }
    // Day first in the program's format; the server's year-first text still parses.
    SetProgramDateTimeFormats(u"dd.MM.yyyy"_s, u"HH:mm:ss"_s);
    // Read day first, 05.01.2024 is 5 January and not 1 May.
    EXPECT_EQ(ExecDateServerText(*ParseExecDate(u"05.01.2024"_s, K::Date), K::Date), u"2024-01-05"_s);
    EXPECT_EQ(ExecDateServerText(*ParseExecDate(u"2024-01-05"_s, K::Date), K::Date), u"2024-01-05"_s);
    // Keeps the day-first format from leaking into tests that run later in the same process.
    SetProgramDateTimeFormats(QString(), QString());
}

// ---- Windows

// Beside the fixture's routines: a time-stamp result and a long call.
const char* const Extra[] = {
    "CREATE FUNCTION src.ts(t timestamp) RETURNS timestamp LANGUAGE sql AS $$ SELECT t + interval '1 day' $$",
    "CREATE PROCEDURE src.nap(s float8) LANGUAGE sql AS $$ SELECT pg_sleep(s) $$"};

// Gives each test a connection window with the sample routines loaded, and turns exceptions that
// would be displayed into entries of Errors. The helpers cover a whole run: OidOf finds the
// routine, Open creates its window, Set enters values, and Sent, Values and Output read back what
// happened.
class ExecProcWindow : public kxtest::ConnectionWindow {
protected:
    void SetUp() override {
        // Copied before the base class sets up, so that TearDown can also undo what the base or a
        // test changes.
        Saved = GlobalOption;
        ConnectionWindow::SetUp();
        // A fatal failure in the base's SetUp returns from that function alone, so it has to be
        // checked here; otherwise the lines below would work on a missing main window.
        if (HasFatalFailure() || !Main) return;
        // Comes before Extra, whose routines are created in the src schema that this fixture
        // prepares.
        Source = std::make_unique<kxtest::TSourceFixture>(Database());
        for (const char* E : Extra) Conn().ExecSQL(QString::fromUtf8(E));
        // Adds the entry that Open looks up by name; without it no window could be created through
        // the registry.
        RegisterSqlExecWindows();
        // The handler captures the fixture, so it must not outlive it; TearDown removes it first.
        SetShowExceptionRoutine([this](std::exception_ptr E) { Errors << ExceptionText(E); });
        Main->resize(1100, 800);
        // Qt reports a child as visible only when its ancestors are shown, and the tests check
        // visibility and splitter sizes.
        Main->show();
    }
    void TearDown() override {
        SetShowExceptionRoutine({});
        {
            // Answers message boxes raised while closing, which would otherwise wait for a user.
            // The block ends the scope as soon as the window is closed.
            TkxMsgAnswerScope Quiet;
            if (Main) Main->close();
        }
        // After the windows are closed, so that none still uses the sample objects, and before the
        // base class takes the connection down.
        Source.reset();
        ConnectionWindow::TearDown();
        // Last of all for the options, so that anything written to them while closing is undone as
        // well.
        GlobalOption = Saved;
        SetProgramDateTimeFormats(QString(), QString());
    }
    // Logs on at the first call and hands back the same window afterwards, so a test's windows
    // share one connection window. Anything that must be in place at logon has to be set before
    // the first On() or Open(). W is not cleared when that window closes.
    TfrmObject* On() {
        if (!W) {
            W = Logon(u"src"_s);
            QCoreApplication::processEvents();
        }
        return W;
    }
    // Lets the server resolve the signature through regprocedure, which picks one overload by its
    // argument types and raises an error for an unknown one. The signature lands inside single
    // quotes, so it may hold double-quoted names but no single quote of its own.
    TOid OidOf(const QString& Signature) {
        return TOid::FromText(Scalar(Conn(), u"SELECT '%1'::regprocedure::oid"_s.arg(Signature)));
    }
    // The window through the registered opener, as the object list opens it.
    TfrmExecProc* Open(const QString& Name, int Kind, TOid Oid, const QString& Schema = u"src"_s) {
        // Returns null when there is no opener, and also when the opener gives no window, as for a
        // program already open or a name it can't resolve. Callers that expect a window have to
        // test the result.
        const TkxDefinitionWindow* Entry = DefinitionWindow(u"TfrmExecProc"_s);
        // EXPECT and not ASSERT, because gtest's ASSERT macros can't be used in a function that
        // returns a value.
        EXPECT_NE(Entry, nullptr);
        const auto* Create = Entry ? std::get_if<TkxExecProcWindowCreate>(&Entry->Create) : nullptr;
        if (!Create) return nullptr;
        QWidget* Form = nullptr;
        const qsizetype Shown = Errors.size();
        RunGuarded([&] { Form = (*Create)(On(), Schema, Name, Kind, Oid, true); });
        // Compares with the count from before the call, so errors collected earlier in the test
        // don't matter but a new one fails, even when a null window is expected.
        EXPECT_EQ(Errors.size(), Shown) << Errors.join(u'\n').toStdString();
        QCoreApplication::processEvents();
        return qobject_cast<TfrmExecProc*>(Form);
    }
    // Looks at top-level nodes and their direct children, in tree order, and returns the first
    // match. A composite's element is therefore found by its bare name, such as x under p, and
    // deeper levels are not searched.
    static TkxTreeNode* Node(TfrmExecProc* F, const QString& Name) {
        for (int I = 0; I < F->lstParam->TopCount(); ++I) {
            auto* N = static_cast<TkxTreeNode*>(F->lstParam->TopItem(I));
            if (N->Text() == Name) return N;
            for (int J = 0; J < N->Count(); ++J)
                if (N->Item(J)->Text() == Name) return static_cast<TkxTreeNode*>(N->Item(J));
        }
        return nullptr;
    }
    // Writes column 1, the value; column 0 holds the type. The ASSERT leaves this helper only, so
    // the calling test runs on after a wrong name.
    static void Set(TfrmExecProc* F, const QString& Name, const QString& Value) {
        TkxTreeNode* N = Node(F, Name);
        ASSERT_NE(N, nullptr) << Name.toStdString();
        N->SetSubItem(1, Value);
    }
    static QStringList Output(TfrmExecProc* F) { return F->txtOutput->toPlainText().split(u'\n'); }
    // The sent statement holding Call, with its values.
    static const kxtest::TStatementCapture::TSent* Sent(const kxtest::TStatementCapture& C,
                                                        const QString& Call) {
        // The result points into the capture, so use it while the capture is alive and before
        // further statements are recorded.
        for (const auto& S : C.Sent)
            if (S.Text.contains(Call)) return &S;
        return nullptr;
    }
    // Accepts null and gives an empty list, so a statement that was not found shows up as a failed
    // comparison instead of a crash.
    static QStringList Values(const kxtest::TStatementCapture::TSent* S) {
        QStringList L;
        if (S)
            for (const auto& V : S->Values) L << (V ? QString::fromUtf8(*V) : u"NULL"_s);
        return L;
    }

    TkxOption Saved;
    std::unique_ptr<kxtest::TSourceFixture> Source;
    // Null until On() logs on.
    TfrmObject* W = nullptr;
    QStringList Errors;  // shown by the default exception display
};

// Runs each routine for real and follows its values through three stages: the written statement,
// the values on the wire and the output pane.
TEST_F(ExecProcWindow, CallsSendTheirTextAndValuesAndShowTheOutput) {
    struct TCase {
        const char* Name;
        int Kind;
        const char* Signature;
        // Parameter names and the texts entered for them; parameters not listed keep no value.
        QList<std::pair<const char*, const char*>> Values;
        // The end of the statement, with the server's $1 in place of :p1. Short entries leave out
        // the first line.
        const char* Call;
        QStringList Bound;
        // The lines below the heading, one for the result and one for each parameter or composite
        // element.
        QStringList Output;
    } Cases[] = {
        {"add1",
         52,
         "src.add1(int4)",
         {{"n", "5"}},
         "SELECT * \r\n  FROM \"src\".\"add1\"($1);",
         {u"5"_s},
         {u"RESULT : 6"_s, u"n : 5"_s}},
        {"pr",
         51,
         "src.pr(int4, text)",
         {{"a", "1"}, {"c", "it's"}},
         "CALL \"src\".\"pr\"($1, $2, $3);",
         {u"1"_s, u"NULL"_s, u"it's"_s},
         {u"a : 1"_s, u"b : 2"_s, u"c : it's!"_s}},
        {"arr",
         52,
         "src.arr(int4)",
         {{"n", "3"}},
         "SELECT array_to_string(\"arr\",  ',')\r\n  FROM \"src\".\"arr\"($1);",
         {u"3"_s},
         {u"RESULT : 1,2,3"_s, u"n : 3"_s}},
        {"va",
         52,
         "src.va(int4[])",
         {{"v", "1,2"}},
         "\"src\".\"va\"(VARIADIC $1);",
         {u"{1,2}"_s},
         {u"RESULT : 2"_s, u"v : {1,2}"_s}},
        {"Odd \"Fn\". x",
         52,
         "src.\"Odd \"\"Fn\"\". x\"(src.\"p,q\", text)",
         {{"W", "w"}},
         "SELECT * \r\n  FROM \"src\".\"Odd \"\"Fn\"\". x\"($1, $2);",
         {u"()"_s, u"w"_s},
         {u"RESULT : w"_s, u"v.a : "_s, u"W : w"_s}},
        {"st",
         52,
         "src.st(int4)",
         {{"a", "1"}},
         "\"src\".\"st\"($1);",
         {u"1"_s},
         {u"RESULT : 1\tq"_s, u"a : 1"_s, u"x : 1"_s, u"y : q"_s}},
        {"num",
         52,
         "src.num(numeric)",
         {{"n", "12345678901234567.89"}},
         "\"src\".\"num\"($1);",
         {u"12345678901234567.89"_s},
         {u"RESULT : 12345678901234567.89"_s, u"n : 12345678901234567.89"_s}},
        {"srf", 52, "src.srf()", {}, "\"src\".\"srf\"();", {}, {u"RESULT : 1\t2\t3"_s}},
        {"ts",
         52,
         "src.ts(timestamp)",
         {{"t", "2024/01/05 10:20:30"}},
         "\"src\".\"ts\"($1);",
         {u"2024-01-05 10:20:30.000"_s},
         {u"RESULT : 2024/01/06 10:20:30"_s, u"t : 2024/01/05 10:20:30"_s}},
    };
    for (const TCase& C : Cases) {
        TkxMsgAnswerScope Answers;
        TfrmExecProc* F = Open(QString::fromUtf8(C.Name), C.Kind, OidOf(QString::fromUtf8(C.Signature)));
        ASSERT_NE(F, nullptr) << C.Name;
        for (const auto& [N, V] : C.Values) Set(F, QString::fromUtf8(N), QString::fromUtf8(V));
        // Starts after opening and filling the window, so catalog queries from opening are not
        // recorded.
        kxtest::TStatementCapture Capture;
        F->btnExec->click();
        // The statement as written; the data layer sends it inside its cursor, without the ";".
        const QString Call = QString::fromUtf8(C.Call);
        const QString Written = QString(F->qryExec->SQL()).replace(u":p"_s, u"$"_s);
        EXPECT_TRUE(Written.endsWith(Call)) << C.Name << "\n" << Written.toStdString();
        // Takes the last line without its semicolon: for add1 this is the FROM line ending in
        // "add1"($1). The earlier lines are checked on the written text above.
        const auto* S = Sent(Capture, Call.section(u'\n', -1).chopped(1));
        ASSERT_NE(S, nullptr) << C.Name << "\n" << Capture.Texts().join(u"\n---\n").toStdString();
        EXPECT_EQ(Values(S), C.Bound) << C.Name;
        QStringList Expected{u"【 実行後パラメータ値 】"_s};
        Expected << C.Output;
        EXPECT_EQ(Output(F), Expected) << C.Name;
        // Guards the last() below, which must not be called on an empty list.
        ASSERT_FALSE(Answers.Requests.isEmpty()) << C.Name;
        EXPECT_EQ(Answers.Requests.last().Text, u"プログラムを実行しました。"_s) << C.Name;
        F->Close();
        // A closed window is deleted through a posted event; sending it now destroys the window
        // before the next case opens its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ExecProcWindow, CompositeArrayAndDateExpressionAreBoundOnce) {
    TkxMsgAnswerScope Answers;
    TfrmExecProc* F = Open(u"fc"_s, 52, OidOf(u"src.fc(src.pt, int4[], date, timestamptz)"_s));
    ASSERT_NE(F, nullptr);
    TkxTreeNode* P = Node(F, u"p"_s);
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->Count(), 3);
    // The composite's own row is marked with -1 in column 2.
    EXPECT_EQ(P->SubItems().value(2), u"-1"_s);
    EXPECT_EQ(Node(F, u"a"_s)->SubItems().value(0), u"int4[]"_s);
    EXPECT_EQ(Node(F, u"y"_s)->SubItems().value(0), u"varchar"_s);
    Set(F, u"x"_s, u"1"_s);
    Set(F, u"y"_s, u"a\"b"_s);
    Set(F, u"d"_s, u"current_date + 1"_s);
    kxtest::TStatementCapture Capture;
    F->btnExec->click();
    // The server works out tomorrow, so a client in another time zone can't upset the comparison.
    // Writing SELECT in capitals with a bracket also keeps this query out of the count below.
    const QString Tomorrow = Scalar(Conn(), u"SELECT (current_date + 1)::text"_s);
    const auto* S = Sent(Capture, u"\"src\".\"fc\"($1, $2, $3, $4)"_s);
    ASSERT_NE(S, nullptr) << Capture.Texts().join(u"\n---\n").toStdString();
    // The third element of p was left empty, hence the trailing comma in the record. The array
    // without a value goes as {NULL}, the timestamptz as a plain NULL, and the date as the
    // evaluated day rather than the expression.
    EXPECT_EQ(Values(S), (QStringList{u"(1,\"a\"\"b\",)"_s, u"{NULL}"_s, Tomorrow, u"NULL"_s}));
    int Evaluations = 0;
    // The expression must reach the server once, and the call must use that result. A second
    // evaluation could give another value, for example around midnight.
    for (const QString& T : Capture.Texts()) Evaluations += T.contains(u"select current_date + 1"_s);
    EXPECT_EQ(Evaluations, 1);
    const QStringList Out = Output(F);
    EXPECT_TRUE(Out.contains(u"RESULT : (1,\"a\"\"b\",) | {NULL} | "_s + Tomorrow))
        << Out.join(u'\n').toStdString();
    EXPECT_TRUE(Out.contains(u"p.y : a\"b"_s));
    // The output uses the program's date format although the bound text was in the server's.
    EXPECT_TRUE(Out.contains(u"d : "_s + DateToStr(QDate::fromString(Tomorrow, Qt::ISODate))));
}

// Two values of the wrong type must be stopped before the call is sent; the third is valid text
// that looks like SQL.
TEST_F(ExecProcWindow, BadValuesStopTheCallAndHostileTextStaysAValue) {
    TfrmExecProc* F = Open(u"fc"_s, 52, OidOf(u"src.fc(src.pt, int4[], date, timestamptz)"_s));
    ASSERT_NE(F, nullptr);
    {
        TkxMsgAnswerScope Answers;
        // As an expression this is 2024 - 02 - 30, a number and not a date, so the type check has
        // to catch it after evaluation.
        Set(F, u"d"_s, u"2024-02-30"_s);  // evaluates to 1992
        kxtest::TStatementCapture Capture;
        F->btnExec->click();
        EXPECT_EQ(Sent(Capture, u"\"src\".\"fc\""_s), nullptr);
        ASSERT_EQ(Answers.Requests.size(), 1);
        EXPECT_EQ(Answers.Requests[0].Text, u"引数の型が一致しません。"_s);
        // Only the debug heading stands in the output, with no parameter values after it.
        EXPECT_EQ(F->txtOutput->toPlainText(), u"【 デバッグ情報 】"_s);
    }
    TfrmExecProc* A = Open(u"add1"_s, 52, OidOf(u"src.add1(int4)"_s));
    ASSERT_NE(A, nullptr);
    {
        TkxMsgAnswerScope Answers;
        Set(A, u"n"_s, u"five"_s);
        kxtest::TStatementCapture Capture;
        A->btnExec->click();
        EXPECT_EQ(Sent(Capture, u"\"src\".\"add1\""_s), nullptr);
        ASSERT_EQ(Answers.Requests.size(), 1);
        EXPECT_TRUE(Answers.Requests[0].Text.contains(u"five"_s));
    }
    TfrmExecProc* P = Open(u"pr"_s, 51, OidOf(u"src.pr(int4, text)"_s));
    ASSERT_NE(P, nullptr);
    TkxMsgAnswerScope Answers;
    Set(P, u"a"_s, u"1"_s);
    Set(P, u"c"_s, u"1); DELETE FROM src.t; --"_s);
    P->btnExec->click();
    // The procedure adds "!" to c, so seeing it here shows that the whole text went in and came
    // back as one value.
    EXPECT_TRUE(Output(P).contains(u"c : 1); DELETE FROM src.t; --!"_s));
    // The rows that were there before are still present, and the next line finds the text stored
    // whole in a new row.
    EXPECT_EQ(Scalar(Conn(), u"SELECT count(*) FROM src.t WHERE c IN ('one', 'two')"_s), u"2"_s);
    EXPECT_EQ(Scalar(Conn(), u"SELECT count(*) FROM src.t WHERE c = '1); DELETE FROM src.t; --'"_s), u"1"_s);
}

TEST_F(ExecProcWindow, TheCallPendsInTheUsersTransactionAndAFailureSparesIt) {
    // Set before On() logs on. With it off, the window leaves the call's changes uncommitted.
    GlobalOption.UpdateToCommit = false;
    TfrmObject* O = On();
    TfrmExecProc* Ins = Open(u"pr"_s, 51, OidOf(u"src.pr(int4, text)"_s));
    ASSERT_NE(Ins, nullptr);
    TkxMsgAnswerScope Answers;
    Set(Ins, u"a"_s, u"7"_s);
    Ins->btnExec->click();
    // Counts over the fixture's connection, not the window's, so it sees the row only once that
    // has been committed.
    auto Count = [this] { return Scalar(Conn(), u"SELECT count(*) FROM src.t WHERE a = 7"_s); };
    EXPECT_EQ(Count(), u"0"_s);

    // A failing call: its error, no output, and the insert still pending.
    TfrmExecProc* A = Open(u"add1"_s, 52, OidOf(u"src.add1(int4)"_s));
    ASSERT_NE(A, nullptr);
    // Forgets the message from the successful insert, so the check after the next click speaks for
    // the failing call alone.
    Answers.Requests.clear();
    // The largest int4; it passes the value check and then overflows in the server when add1 adds
    // one.
    Set(A, u"n"_s, u"2147483647"_s);
    A->btnExec->click();
    EXPECT_TRUE(Answers.Requests.isEmpty());
    ASSERT_EQ(Errors.size(), 1);
    // The server's message follows its language setting, so English and Japanese are both
    // accepted.
    EXPECT_TRUE(Errors[0].contains(u"out of range"_s) || Errors[0].contains(u"範囲"_s))
        << Errors[0].toStdString();
    Errors.clear();
    EXPECT_EQ(A->wExecStatus.load(), TfrmExecProc::esError);
    EXPECT_EQ(A->txtOutput->toPlainText(), u"【 デバッグ情報 】"_s);
    // In PostgreSQL an error blocks the whole transaction until it is rolled back, at least to a
    // savepoint. The insert can only survive if the failed call was undone by itself.
    EXPECT_FALSE(O->dbsMain().InFailedTransaction());
    // Committing on the window's own connection makes the pending row visible to Count.
    O->dbsMain().ExecSQL(u"COMMIT"_s);
    EXPECT_EQ(Count(), u"1"_s);
}

TEST_F(ExecProcWindow, OpeningCaptionDuplicatesAndLookupByName) {
    TfrmExecProc* F = Open(u"add1"_s, 52, OidOf(u"src.add1(int4)"_s));
    ASSERT_NE(F, nullptr);
    EXPECT_TRUE(F->windowTitle().startsWith(u"ストアドプログラム実行 - src.add1(int4) @ "_s))
        << F->windowTitle().toStdString();
    EXPECT_EQ(F->lstParam->TopItem(0)->Text(), u"RESULT"_s);
    EXPECT_EQ(F->lstParam->TopItem(0)->ImageIndex(), int(erResult));
    EXPECT_FALSE(F->btnDebug->isEnabled());
    TfrmExecProc* G = Open(u"add1"_s, 52, OidOf(u"src.add1(int8)"_s));
    ASSERT_NE(G, nullptr);
    // Overloads share a name but not an oid, so each gets its own window.
    EXPECT_NE(F, G);
    // The same program again: the first window comes forward, no second one.
    const int Before = int(Main->findChildren<TfrmExecProc*>().size());
    EXPECT_EQ(Open(u"add1"_s, 52, OidOf(u"src.add1(int4)"_s)), nullptr);
    EXPECT_EQ(int(Main->findChildren<TfrmExecProc*>().size()), Before);
    // G was opened after F, so F is active only if the repeated request brought it forward.
    EXPECT_EQ(Main->mdiArea()->activeSubWindow(), F->SubWindow());

    // No oid: two add1 give the message and no window; pr is found with its three arguments.
    {
        TkxMsgAnswerScope Answers;
        EXPECT_EQ(Open(u"add1"_s, 52, TOid()), nullptr);
        ASSERT_EQ(Answers.Requests.size(), 1);
        EXPECT_EQ(Answers.Requests[0].Text, u"定義情報を読み込めませんでした。"_s);
        EXPECT_EQ(Open(u"nosuch"_s, 52, TOid()), nullptr);
        EXPECT_EQ(Answers.Requests.size(), 2);
    }
    TfrmExecProc* P = Open(u"pr"_s, 51, TOid());
    ASSERT_NE(P, nullptr);
    ASSERT_EQ(P->lstParam->TopCount(), 3);
    EXPECT_EQ(P->lstParam->TopItem(0)->ImageIndex(), int(erIn));
    EXPECT_EQ(P->lstParam->TopItem(1)->ImageIndex(), int(erOut));
    EXPECT_EQ(P->lstParam->TopItem(2)->ImageIndex(), int(erInOut));
    // Unlike the regprocedure signature pr(int4, text), the caption includes the type of the OUT
    // parameter.
    EXPECT_TRUE(P->windowTitle().contains(u"src.pr(int4,int4,text)"_s));
}

// The object list's run command opens the window of each selected routine through the registry.
TEST_F(ExecProcWindow, TheObjectListRunsTheSelectedProcedure) {
    TfrmObject* O = On();
    SelectKind(O, u"src"_s, u"PROCEDURE"_s);
    TListItem* Item = nullptr;
    for (int I = 0; I < O->lstObject->ItemCount(); ++I)
        if (O->lstObject->Item(I)->Caption() == u"pr") Item = O->lstObject->Item(I);
    ASSERT_NE(Item, nullptr);
    Item->SetSelected(true);
    // Runs the menu's click handler directly, as a user opening the menu would, before the action
    // is fetched.
    O->mnuObjectClick();
    QAction* Run = O->ObjectAction(u"actExec"_s);
    ASSERT_NE(Run, nullptr);
    Run->trigger();
    QCoreApplication::processEvents();
    const QList<TfrmExecProc*> Opened = Main->findChildren<TfrmExecProc*>();
    ASSERT_EQ(Opened.size(), 1);
    EXPECT_EQ(Opened[0]->lstParam->TopCount(), 3);
    EXPECT_EQ(Opened[0]->L_intOID, OidOf(u"src.pr(int4, text)"_s));
    // Running the same routine again must reuse its window, so the count below stays at one.
    Item->SetSelected(true);
    Run->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(Main->findChildren<TfrmExecProc*>().size(), 1);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
}

// GUI\EXECPROC: the output pane's height comes back from the settings and is written on closing.
TEST_F(ExecProcWindow, TheOutputHeightIsKeptInItsSettings) {
    {
        // The height has to be stored before the window is opened, since the window takes it over
        // at that point.
        TkxRegistry Reg;
        ASSERT_TRUE(Reg.OpenKey(SettingsKeyPath(u"GUI\\EXECPROC"_s), true));
        Reg.WriteInteger(u"OutputHeight"_s, 150);
        Reg.CloseKey();
    }
    TfrmExecProc* F = Open(u"srf"_s, 52, OidOf(u"src.srf()"_s));
    ASSERT_NE(F, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(F->splOutput->sizes().value(1), 150);
    F->splOutput->setSizes({300, 90});
    F->Close();
    // Makes sure the window is gone before the settings are read back.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TkxRegistry Reg;
    // With false the key is not created, so this also fails if nothing was stored. The default of
    // 0 below can't be taken for the saved 90.
    ASSERT_TRUE(Reg.OpenKey(SettingsKeyPath(u"GUI\\EXECPROC"_s), false));
    EXPECT_EQ(Reg.GetInteger(u"OutputHeight"_s, 0), 90);
    EXPECT_GT(Reg.GetInteger(u"Width"_s, 0), 0);
}

TEST_F(ExecProcWindow, EscapeCancelsARunningCall) {
    TfrmExecProc* F = Open(u"nap"_s, 51, OidOf(u"src.nap(float8)"_s));
    ASSERT_NE(F, nullptr);
    Set(F, u"s"_s, u"30"_s);
    // Fires while click() is still waiting for the server, so it works only because the window
    // handles events during the call. F as context cancels the timer if the window is destroyed.
    QTimer::singleShot(400, F, [F] {
        QKeyEvent Press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(F->lstParam, &Press);
    });
    TkxMsgAnswerScope Answers;
    QElapsedTimer T;
    T.start();
    F->btnExec->click();
    // Well under the 30 seconds that the procedure sleeps, so finishing in time means it was
    // interrupted.
    EXPECT_LT(T.elapsed(), 15000);
    EXPECT_EQ(F->wExecStatus.load(), TfrmExecProc::esError);
    ASSERT_EQ(Errors.size(), 1);
    // 57014 is PostgreSQL's code for a cancelled query; the words cover messages that don't show
    // the code.
    EXPECT_TRUE(Errors[0].contains(u"57014"_s) || Errors[0].contains(u"cancel"_s) ||
                Errors[0].contains(u"キャンセル"_s))
        << Errors[0].toStdString();
    EXPECT_TRUE(Answers.Requests.isEmpty());
    Errors.clear();
}

TEST_F(ExecProcWindow, ClosesWithItsConnectionWindow) {
    // A QPointer turns null when its window is deleted, so the checks at the end can't touch a
    // dead object.
    QPointer<TfrmExecProc> F = Open(u"srf"_s, 52, OidOf(u"src.srf()"_s));
    ASSERT_TRUE(F);
    TfrmObject* Other = Logon(u"src"_s);
    QCoreApplication::processEvents();
    QPointer<TfrmExecProc> G;
    // Calls Create directly because Open is tied to the window from On(). The same program may be
    // open once more here since it belongs to another connection window.
    RunGuarded([&] { G = TfrmExecProc::Create(Other, u"src"_s, u"srf"_s, 52, OidOf(u"src.srf()"_s), true); });
    ASSERT_TRUE(G);
    Other->close();
    // Closing can post further events and deletions, so several rounds are run before the result
    // is judged.
    for (int I = 0; I < 5; ++I) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Either outcome is accepted for G, deleted or just hidden.
    EXPECT_FALSE(G && G->isVisible());
    EXPECT_TRUE(F && F->isVisible());
}

TEST_F(ExecProcWindow, TheValueEditorFollowsTabAndArrows) {
    TfrmExecProc* F = Open(u"pr"_s, 51, OidOf(u"src.pr(int4, text)"_s));
    ASSERT_NE(F, nullptr);
    // Typing goes to the parameter editor, which needs its window to be active.
    QApplication::setActiveWindow(Main.get());
    F->lstParam->SetSelected(F->lstParam->TopItem(0));
    QCoreApplication::processEvents();
    ASSERT_TRUE(F->txtParam->isVisible());
    QTest::keyClicks(F->txtParam, u"4"_s);
    QTest::keyClick(F->txtParam, Qt::Key_Tab);
    EXPECT_EQ(F->lstParam->Selected(), F->lstParam->TopItem(1));
    // Leaving a row stores the typed text in its value column; the arrow keys below must do the
    // same.
    EXPECT_EQ(static_cast<TkxTreeNode*>(F->lstParam->TopItem(0))->SubItems().value(1), u"4"_s);
    QTest::keyClick(F->txtParam, Qt::Key_Down);
    EXPECT_EQ(F->lstParam->Selected(), F->lstParam->TopItem(2));
    QTest::keyClicks(F->txtParam, u"z"_s);
    QTest::keyClick(F->txtParam, Qt::Key_Up);
    EXPECT_EQ(F->lstParam->Selected(), F->lstParam->TopItem(1));
    EXPECT_EQ(static_cast<TkxTreeNode*>(F->lstParam->TopItem(2))->SubItems().value(1), u"z"_s);
    QTest::keyClick(F->txtParam, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(F->lstParam->Selected(), F->lstParam->TopItem(0));
    // The parent of a composite's elements gets no editor.
    TfrmExecProc* C = Open(u"fc"_s, 52, OidOf(u"src.fc(src.pt, int4[], date, timestamptz)"_s));
    ASSERT_NE(C, nullptr);
    C->lstParam->SetSelected(Node(C, u"p"_s));
    EXPECT_FALSE(C->txtParam->isVisible());
    // No node is held as the one being edited, so there is no row for a later move to write text
    // into.
    EXPECT_EQ(C->FPreNode, nullptr);
}

TEST_F(ExecProcWindow, PackagesListTheirSubProgramsAndCallThem) {
    // Must come before Open, whose first use logs on and then searches these catalogs.
    kxtest::LoadEdbImitation(Database(), true);
    // Reports an EnterpriseDB version for as long as Edb lives, so it is declared before the logon
    // that Open brings about.
    kxtest::TForcedServer Edb("PostgreSQL 15.2 (EnterpriseDB Advanced Server 15.2) on x");
    TfrmExecProc* F = Open(u"emp_admin"_s, 53, TOid(), u"edbsim_demo"_s);
    ASSERT_NE(F, nullptr);
    EXPECT_TRUE(F->pnlSubProgram->isVisibleTo(F));
    ASSERT_EQ(F->cmbSubProgram->count(), 2);
    EXPECT_EQ(F->cmbSubProgram->itemText(0), u"get_count"_s);
    EXPECT_EQ(F->cmbSubProgram->itemText(1), u"reset"_s);
    EXPECT_EQ(F->cmbSubProgram->itemData(0).toString(), u"23,"_s);
    EXPECT_EQ(F->lstParam->TopCount(), 1);  // get_count: its result
    F->cmbSubProgram->setCurrentIndex(1);
    // Changing the index from code doesn't emit Qt's activated signal, so the selection handler is
    // called by hand. It must replace the result row of get_count with the parameter of reset.
    F->cmbSubProgramSelect();
    ASSERT_EQ(F->lstParam->TopCount(), 1);
    EXPECT_EQ(F->lstParam->TopItem(0)->Text(), u"n"_s);
    Set(F, u"n"_s, u"5"_s);
    TkxMsgAnswerScope Answers;
    kxtest::TStatementCapture Capture;
    F->btnExec->click();  // the imitation's server refuses the three-part name
    const auto* S = Sent(Capture, u"CALL \"edbsim_demo\".\"emp_admin\".\"reset\"($1)"_s);
    // The capture holds the statement even though the server refused it, so the call can be
    // checked without a real package.
    ASSERT_NE(S, nullptr) << Capture.Texts().join(u"\n---\n").toStdString();
    EXPECT_EQ(Values(S), QStringList{u"5"_s});
    EXPECT_EQ(F->wExecStatus.load(), TfrmExecProc::esError);
    EXPECT_EQ(Errors.size(), 1);
    Errors.clear();
}

}  // namespace

namespace {

// A parameter's own server type goes in place of its data type's, and survives a new text.
TEST_F(ExecProcWindow, AParameterSendsItsTypeOid) {
    TFDQuery Q(&Conn());
    Q.SetSQL(u"SELECT pg_typeof(:v)::text, :v::text"_s);
    Q.ParamByName(u"v"_s).SetAsString(u"{1,2}"_s);
    Q.ParamByName(u"v"_s).SetTypeOid(1007);
    Q.Open();
    EXPECT_EQ(Q.Fields(0).AsString(), u"integer[]"_s);
    EXPECT_EQ(Q.Fields(1).AsString(), u"{1,2}"_s);
    Q.Close();
    // The parameter v appears in the new text too and keeps both its value and its type oid, so it
    // is not set again.
    Q.SetSQL(u"SELECT pg_typeof(:v)::text"_s);
    Q.Open();
    EXPECT_EQ(Q.Fields(0).AsString(), u"integer[]"_s);
    Q.Close();
    // Zero takes the override away; the type then follows the value, an integer here.
    Q.ParamByName(u"v"_s).SetTypeOid(0);
    Q.ParamByName(u"v"_s).SetAsInteger(3);
    Q.Open();
    EXPECT_EQ(Q.Fields(0).AsString(), u"integer"_s);
}

}  // namespace
