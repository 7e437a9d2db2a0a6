// The index window: its statement builders over the record (no server), its loader and
// window on the sandbox.

#include <gtest/gtest.h>

#include <functional>

#include <QBuffer>
#include <QCoreApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "controls/fddlexec.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxsub.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_records.h"
#include "dbcapture.h"
#include "family_fixture.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "main/fobject_open.h"
#include "objwin/table/findex.h"
#include "objwin/table/findex_define.h"
#include "objwin/table/rstorage.h"
#include "platform/db/fdquery.h"
#include "platform/ui/actionlist.h"
#include "platform/ui/msgbox.h"
#include "sqlexec/rmemo.h"

// Checks index DDL at two levels. The IndexSource tests fill a TIndexDefine by hand and compare
// the lines built from it, so they need no server. In that record Loaded is the index as read,
// Edit is the state to build, and Kept holds what the window has no control for; the builders
// compare Edit with Loaded to decide what survives. The IndexServer tests run on a family
// database: they open windows through a connection window, trigger the compile action while a
// timer closes the execution dialog, and then compare the statements sent and the database dump
// with what was expected.
static void PrintTo(const QString& S, std::ostream* Out) {
    *Out << '"' << S.toStdString() << '"';
}
// GoogleTest finds these printers by argument-dependent lookup in the global namespace, where Qt's
// types live, so they can't move into the anonymous namespace below. One line per list element
// makes a failed statement comparison readable.
static void PrintTo(const QStringList& S, std::ostream* Out) {
    *Out << "\n  " << S.join(u"\n  "_qs).toStdString() << "\n";
}

namespace {

// An existing btree index like the fixture's i1, in Schema.Name on Table.
TIndexDefine Existing(const QString& Schema, const QString& Name, const QString& Table) {
    TIndexDefine D;
    D.Schema = Schema;
    D.Name = Name;
    D.Exists = true;
    D.TableKind = u'r';
    D.IndexKind = u'i';
    D.Loaded.TableSchema = Schema;
    D.Loaded.TableName = Table;
    D.Loaded.Method = u"btree"_qs;
    D.Loaded.Columns = {u"a"_qs, u"b"_qs};
    D.Loaded.Tablespace = u"pg_default"_qs;
    D.Kept.AccessMethod = u"btree"_qs;
    // A key holds column, expression, collation, operator class and order, in that sequence. Each
    // decoration carries its own leading space, so the parts can simply be appended: the second
    // key becomes "b" COLLATE "C" text_pattern_ops.
    D.Kept.Keys = {{u"a"_qs, {}, {}, {}, u" DESC NULLS LAST"_qs},
                   {u"b"_qs, {}, u" COLLATE \"C\""_qs, u" text_pattern_ops"_qs, {}}};
    D.Kept.Include = {u"c"_qs};
    // Stored without the outer parentheses; the builder adds them, giving WHERE (a > 0).
    D.Kept.Predicate = u"a > 0"_qs;
    D.Kept.HasComment = true;
    D.Kept.Comment = u"it's"_qs;
    // Edit starts equal to Loaded, so the record counts as unchanged. A test that alters Loaded
    // afterwards has to copy it again, or the difference would look like an edit.
    D.Edit = D.Loaded;
    return D;
}

// The prefix is the quoted schema with its dot, so s becomes "s". and can be put straight before a
// quoted name.
TIndexSourceContext Context(const QString& Schema) {
    TIndexSourceContext C;
    C.TablePrefix = C.IndexPrefix = QuoteRawIdent(Schema) + u'.';
    return C;
}

// The closing ";" of each statement stands on a line of its own, so it becomes a separate list
// element, as in the lists the builders return.
QStringList Lines(const char16_t* Text) {
    return QString::fromUtf16(Text).split(u'\n');
}

// PostgreSQL puts an index in its table's schema and accepts no schema before the name in CREATE
// INDEX, so only the table on the ON line is qualified.
TEST(IndexSource, NewIndexIsTheFourLinesAndItsEnd) {
    TIndexDefine D;
    D.Schema = u"s"_qs;
    D.Name = u"i"_qs;
    D.Edit.TableSchema = u"s"_qs;
    D.Edit.TableName = u"t"_qs;
    D.Edit.Unique = true;
    D.Edit.Method = u"btree"_qs;
    D.Edit.Columns = {u"a"_qs, u"b"_qs};
    D.Edit.Tablespace = u"pg_default"_qs;
    const TIndexSourceContext C = Context(u"s"_qs);
    // A new index gets no tablespace clause.
    EXPECT_EQ(GetSourceCreate(D, C),
              Lines(u"CREATE UNIQUE INDEX \"i\"\nON \"s\".\"t\"\nUSING btree\n(\"a\", \"b\")\n;"));
    // A new index needs the CREATE even though nothing was loaded to compare with, and there is
    // nothing yet that an ALTER could change.
    EXPECT_TRUE(NeedsCreate(D, C));
    EXPECT_TRUE(GetSourceAlter(D, C).isEmpty());
}

TEST(IndexSource, HostileAndJapaneseNames) {
    struct TCase {
        const char16_t *Schema, *Name, *Table, *Column;
        // Exists also decides the TABLESPACE line: only the second case has it, though all three
        // records name pg_default. TableRaw marks a table name to be taken literally instead of as
        // typed text that may already be quoted.
        bool Exists, TableRaw;
        const char16_t* Expected;
    } Cases[] = {
        // Typed names are quoted whole, never passed through as SQL.
        {u"s", u"x.\"a\";drop/**/y;--", u"Mixed Case", u"EXECUTE", false, true,
         u"CREATE INDEX \"x.\"\"a\"\";drop/**/y;--\"\nON \"s\".\"Mixed Case\"\nUSING "
         u"btree\n(\"EXECUTE\")\n;"},
        // A catalog name that looks quoted stays a name.
        {u"スキーマ", u"\"x\"", u"表", u"列", true, true,
         u"CREATE INDEX \"\"\"x\"\"\"\nON \"スキーマ\".\"表\"\nUSING btree\n(\"列\")\nTABLESPACE "
         u"\"pg_default\"\n;"},
        // A typed table name that is a valid quoted identifier passes as typed.
        {u"s", u"索引", u"\"T\"", u"a b", false, false,
         u"CREATE INDEX \"索引\"\nON \"s\".\"T\"\nUSING btree\n(\"a b\")\n;"},
    };
    for (const TCase& T : Cases) {
        TIndexDefine D;
        D.Schema = QString::fromUtf16(T.Schema);
        D.Name = QString::fromUtf16(T.Name);
        D.Exists = T.Exists;
        D.TableNameRaw = T.TableRaw;
        D.Loaded.TableSchema = D.Schema;
        D.Loaded.TableName = QString::fromUtf16(T.Table);
        D.Loaded.Method = u"btree"_qs;
        D.Loaded.Columns = {QString::fromUtf16(T.Column)};
        D.Loaded.Tablespace = u"pg_default"_qs;
        D.Edit = D.Loaded;
        EXPECT_EQ(GetSourceCreate(D, Context(D.Schema)), Lines(T.Expected)) << D.Name.toStdString();
    }
    // The same awkward text serves as schema and as index name, to show that each part is quoted
    // separately, with its inner quotes doubled, before the dot joins them.
    TIndexDefine D = Existing(u"x.\"a\";drop/**/y;--"_qs, u"x.\"a\";drop/**/y;--"_qs, u"t"_qs);
    EXPECT_EQ(GetSourceDrop(D),
              Lines(u"DROP INDEX \"x.\"\"a\"\";drop/**/y;--\".\"x.\"\"a\"\";drop/**/y;--\"\n;"));
    // A different tablespace is the one change here, and it is done by ALTER INDEX with no
    // re-create.
    D.Edit.Tablespace = u"kx ts\"2"_qs;
    // The ALTER takes its schema from the context, here s, while the DROP above took it from the
    // record, which is why the two statements qualify the same index differently.
    EXPECT_EQ(GetSourceAlter(D, Context(u"s"_qs)),
              Lines(u"ALTER INDEX \"s\".\"x.\"\"a\"\";drop/**/y;--\" SET TABLESPACE \"kx ts\"\"2\"\n;"));
}

TEST(IndexSource, ExistingIndexKeepsWhatNoControlShows) {
    TIndexDefine D = Existing(u"s"_qs, u"i1"_qs, u"t"_qs);
    D.Kept.ClusterOn = true;
    // Options are kept in the catalog's name=value form; the builder quotes the value, so
    // fillfactor=70 is written as fillfactor='70'.
    D.Kept.With = {u"fillfactor=70"_qs};
    const TIndexSourceContext C = Context(u"s"_qs);
    // The order is fixed: the CREATE clauses in the sequence PostgreSQL's grammar asks for, then
    // COMMENT and CLUSTER ON as statements of their own, since both need the index to exist. The
    // key list is element 3, after the CREATE, ON and USING lines, and other tests rely on that
    // position.
    const QStringList Full = Lines(
        u"CREATE INDEX \"i1\"\nON \"s\".\"t\"\nUSING btree\n"
        "(\"a\" DESC NULLS LAST, \"b\" COLLATE \"C\" text_pattern_ops)\nINCLUDE (\"c\")\n"
        "WITH (fillfactor='70')\nTABLESPACE \"pg_default\"\nWHERE (a > 0)\n;\n"
        "COMMENT ON INDEX \"s\".\"i1\" IS 'it''s'\n;\nALTER TABLE \"s\".\"t\" CLUSTER ON \"i1\"\n;");
    EXPECT_EQ(GetSourceCreate(D, C), Full);
    // Nothing changed but the source tab or a script: still a re-create.
    EXPECT_FALSE(NeedsCreate(D, C));
    TIndexSourceContext Script = C;
    // A script has to hold the whole definition even when nothing was edited, so the flag alone
    // makes NeedsCreate true.
    Script.Script = true;
    EXPECT_TRUE(NeedsCreate(D, Script));

    // An added column is bare; the listed ones keep their decoration.
    D.Edit.Columns << u"id"_qs;
    EXPECT_EQ(GetSourceCreate(D, C).value(3),
              u"(\"a\" DESC NULLS LAST, \"b\" COLLATE \"C\" text_pattern_ops, \"id\")"_qs);
    EXPECT_TRUE(NeedsCreate(D, C));

    // Without the storage gate there is no tablespace line; everything else stays.
    TIndexSourceContext NoStorage = C;
    NoStorage.ShowStorage = false;
    QStringList Expected = Full;
    Expected.removeAll(u"TABLESPACE \"pg_default\""_qs);
    // Taking id out again makes Edit equal to Loaded, so the result can be compared with the full
    // text less its tablespace line.
    D.Edit.Columns.removeLast();
    EXPECT_EQ(GetSourceCreate(D, NoStorage), Expected);
}

// Each case starts from an index that has every mark set, applies one edit, and lists the complete
// text that should remain, so a clause lost by mistake shows up as well as one kept by mistake.
TEST(IndexSource, EditsDropOnlyWhatTheyMakeMeaningless) {
    const TIndexSourceContext C = Context(u"s"_qs);
    struct TCase {
        const char* Why;
        std::function<void(TIndexDefine&)> Edit;
        const char16_t* Expected;
    } Cases[] = {
        {"hash drops orderings, operator classes, INCLUDE, WITH and CLUSTER ON",
         [](TIndexDefine& D) {
             // A PostgreSQL hash index can't be unique and takes a single column, so the edit
             // changes those too. The collation of b stays because it belongs to the column, while
             // text_pattern_ops belongs to btree.
             D.Edit.Method = u"hash"_qs;
             D.Edit.Unique = false;
             D.Edit.Columns = {u"b"_qs};
         },
         u"CREATE INDEX \"i1\"\nON \"s\".\"t\"\nUSING hash\n(\"b\" COLLATE \"C\")\nTABLESPACE "
         u"\"pg_default\"\n"
         "WHERE (a > 0)\n;\nCOMMENT ON INDEX \"s\".\"i1\" IS 'it''s'\n;"},
        {"another table drops decorations, INCLUDE, the predicate and the marks, keeps the comment",
         [](TIndexDefine& D) {
             // Decorations, included columns and the predicate refer to the old table's columns,
             // so they go even though the new table is also given a column named a. Method,
             // uniqueness, WITH and tablespace don't depend on the table and stay.
             D.Edit.TableName = u"u"_qs;
             D.Edit.Columns = {u"a"_qs};
         },
         u"CREATE UNIQUE INDEX \"i1\"\nON \"s\".\"u\"\nUSING btree\n(\"a\")\nNULLS NOT DISTINCT\nWITH "
         u"(fillfactor='70')\n"
         "TABLESPACE \"pg_default\"\n;\nCOMMENT ON INDEX \"s\".\"i1\" IS 'it''s'\n;"},
        {"no longer unique drops NULLS NOT DISTINCT and the replica identity",
         [](TIndexDefine& D) { D.Edit.Unique = false; },
         u"CREATE INDEX \"i1\"\nON \"s\".\"t\"\nUSING btree\n"
         "(\"a\" DESC NULLS LAST, \"b\" COLLATE \"C\" text_pattern_ops)\nINCLUDE (\"c\")\nWITH "
         "(fillfactor='70')\n"
         "TABLESPACE \"pg_default\"\nWHERE (a > 0)\n;\nCOMMENT ON INDEX \"s\".\"i1\" IS 'it''s'\n;\n"
         "ALTER TABLE \"s\".\"t\" CLUSTER ON \"i1\"\n;"},
    };
    for (const TCase& T : Cases) {
        TIndexDefine D = Existing(u"s"_qs, u"i1"_qs, u"t"_qs);
        D.Loaded.Unique = true;
        D.Kept.NullsNotDistinct = true;
        D.Kept.ReplicaIdentity = true;
        D.Kept.ClusterOn = true;
        D.Kept.With = {u"fillfactor=70"_qs};
        // Copied after Loaded.Unique was set, so uniqueness is part of the starting state and only
        // the case's own function makes a difference between Edit and Loaded.
        D.Edit = D.Loaded;
        T.Edit(D);
        EXPECT_EQ(GetSourceCreate(D, C), Lines(T.Expected)) << T.Why;
    }
}

TEST(IndexSource, OtherMethodsAndExpressions) {
    const TIndexSourceContext C = Context(u"s"_qs);
    // A gist index loads with no button checked and keeps its method and operator class.
    TIndexDefine D = Existing(u"s"_qs, u"i2"_qs, u"t"_qs);
    D.Kept = {};
    D.Kept.AccessMethod = u"gist"_qs;
    D.Kept.Keys = {{u"r"_qs, {}, {}, u" range_ops"_qs, {}}};
    D.Kept.With = {u"buffering=on"_qs};
    // No method button stands for gist, so the edited method is empty and the builder falls back
    // to Kept.AccessMethod for the USING line.
    D.Loaded.Method.clear();
    D.Loaded.Columns = {u"r"_qs};
    D.Edit = D.Loaded;
    // Skips the CREATE and ON lines and takes the USING line, the key list and whatever clause
    // follows.
    EXPECT_EQ(GetSourceCreate(D, C).mid(2, 3),
              (QStringList{u"USING gist"_qs, u"(\"r\" range_ops)"_qs, u"WITH (buffering='on')"_qs}));
    // Checking a method drops the operator classes and the method's parameters.
    D.Edit.Method = u"btree"_qs;
    EXPECT_EQ(GetSourceCreate(D, C).mid(2, 3),
              (QStringList{u"USING btree"_qs, u"(\"r\")"_qs, u"TABLESPACE \"pg_default\""_qs}));

    // Expression keys: one a line, a line ending in "," joined without a further separator.
    TIndexDefine E;
    E.Schema = E.Name = u"s"_qs;
    E.Edit.TableName = u"t"_qs;
    // Type 1 takes the keys from the Func text instead of the Columns list.
    E.Edit.IndexType = 1;
    // Lines are trimmed and blank ones skipped, so "a", an empty line and "  b  " give (a, b).
    // After "a," the next line follows directly, giving (a,b). The last case shows that a bracket
    // inside a string and a comma inside a quoted name are left alone, as the text is divided only
    // at line ends.
    struct {
        const char16_t *Func, *Keys;
    } Cases[] = {{u"lower(b)", u"(lower(b))"},
                 {u"a\r\n\r\n  b  ", u"(a, b)"},
                 {u"a,\nb", u"(a,b)"},
                 {u"(a || ')')\n\"x, y\"", u"((a || ')'), \"x, y\")"}};
    for (const auto& T : Cases) {
        E.Edit.Func = QString::fromUtf16(T.Func);
        EXPECT_EQ(GetSourceCreate(E, C).value(3), QString::fromUtf16(T.Keys));
    }

    // A loaded expression index: the keys with their decorations, the predicate apart; a new
    // method strips the untouched keys.
    TIndexDefine X = Existing(u"s"_qs, u"i3"_qs, u"t"_qs);
    // One expression key and one plain column, because a mixed index is also edited as expression
    // text.
    X.Kept.Keys = {{{}, u"lower(b)"_qs, {}, u" text_pattern_ops"_qs, u" DESC"_qs}, {u"a"_qs, {}, {}, {}, {}}};
    X.Kept.Include.clear();
    X.Loaded.IndexType = 1;
    X.Loaded.Columns.clear();
    // IndexKeyLines writes one key a line with its decorations, quoting a column name but leaving
    // an expression as it is. Loading the same text the builder would make is what lets it
    // recognise the keys as untouched later.
    X.Loaded.Func = IndexKeyLines(X.Kept.Keys);
    X.Edit = X.Loaded;
    EXPECT_EQ(X.Loaded.Func, u"lower(b) text_pattern_ops DESC\n\"a\""_qs);
    EXPECT_EQ(GetSourceCreate(X, C).value(3), u"(lower(b) text_pattern_ops DESC, \"a\")"_qs);
    // The builder writes both keys although hash takes one; the number of columns is a matter for
    // CheckIndexDefine.
    X.Edit.Method = u"hash"_qs;
    EXPECT_EQ(GetSourceCreate(X, C).value(3), u"(lower(b), \"a\")"_qs);
}

TEST(IndexSource, ChecksInTheWindowsOrder) {
    // Only the first failing check is reported: the first case lacks both name and schema and must
    // name the former. DefineTab false leaves out the definition tab's checks, so the same missing
    // table passes there.
    struct TCase {
        std::function<void(TIndexDefine&)> Edit;
        bool DefineTab;
        TIndexField Field;
        const char16_t* Message;
    } Cases[] = {
        {[](TIndexDefine& D) { D.Name.clear(), D.Schema.clear(); }, true, TIndexField::Name,
         u"名前を入力して下さい。"},
        {[](TIndexDefine& D) { D.Schema.clear(); }, true, TIndexField::Schema,
         u"スキーマ名を入力して下さい。"},
        {[](TIndexDefine& D) { D.Edit.TableName.clear(); }, true, TIndexField::Table,
         u"テーブル名を入力して下さい。"},
        {[](TIndexDefine& D) { D.Edit.TableName.clear(); }, false, TIndexField::None, u""},
        {[](TIndexDefine& D) { D.Edit.Columns.clear(); }, true, TIndexField::Columns,
         u"インデックス列を指定して下さい。"},
        {[](TIndexDefine& D) { D.Edit.Method = u"hash"_qs; }, true, TIndexField::Columns,
         u"ハッシュ使用時は1項目のみ指定して下さい。"},
        {[](TIndexDefine& D) { D.Edit.IndexType = 1, D.Edit.Func = u" \r\n "_qs; }, true, TIndexField::Func,
         u"式列を指定して下さい。"},
        {[](TIndexDefine&) {}, true, TIndexField::None, u""},
    };
    // The record starts with two columns, so switching it to hash is enough to trigger the
    // single-column message, and a Func of only blanks and line ends counts as empty.
    for (const TCase& T : Cases) {
        TIndexDefine D = Existing(u"s"_qs, u"i"_qs, u"t"_qs);
        T.Edit(D);
        const TIndexCheck R = CheckIndexDefine(D, T.DefineTab);
        EXPECT_EQ(R.Field, T.Field);
        EXPECT_EQ(R.Message, QString::fromUtf16(T.Message));
    }
}

// The family fixture with a main window and a connection window on schema s, default options
// but commit on every edit (the dumps run in other sessions).
class IndexServer : public ::testing::Test {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        InitializeCoreServices();
        // Must come before any OpenObject call for an index. TearDown takes the entry back by
        // registering an empty one under the same name.
        RegisterIndexWindow();
        F = std::make_unique<kxtest::TFamilyDatabase>();
        Main = std::make_unique<TfrmMain>();
        // The main window has read the stored options.
        GlobalOption.UpdateToCommit = true;
        GlobalOption.UseLowerName = true;
        GlobalOption.ShowStorageSource = true;
        GlobalOption.ShowDDL = false;
        GlobalOption.CloseDDL = true;
        GlobalOption.SaveBeforeSrc = GlobalOption.SaveAfterSrc = false;
        // Scripts name the schema, so that psql replays them as they are.
        GlobalScriptOption.Owner = 0;
        Main->resize(1100, 800);
        Main->show();
        // Exceptions are collected for the tests to look at. The lambda holds this, so TearDown
        // has to replace the routine before the object goes away.
        SetShowExceptionRoutine([this](std::exception_ptr E) { Errors << ExceptionText(E); });
        W = Logon();
    }
    TfrmObject* Logon() {
        const kxtest::PgServer& S = kxtest::Server();
        auto* Window =
            new TfrmObject(Main.get(), S.host, S.port, F->Db.Name(), u"s"_qs, S.user, S.password, 0x00F0CAA6);
        QCoreApplication::processEvents();
        return Window;
    }
    // GoogleTest calls this even when SetUp ended early, so Main may still be null. The order
    // matters: dialogs first, then the windows, then the core services, and last the database that
    // the windows were connected to.
    void TearDown() override {
        for (TfrmDDLExec* D : TfrmDDLExec::OpenDialogs()) delete D;
        SetShowExceptionRoutine({});
        RegisterDefinitionWindow(u"TfrmIndex"_qs, {});
        if (Main) Main->close();
        // No event loop is running here, so objects released with deleteLater would stay alive
        // unless their delete events are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Main.reset();
        FinalizeCoreServices();
        F.reset();
    }
    // Gives null when no window opened, as for a name that isn't in the catalogs, so callers check
    // the result before using it.
    TfrmIndex* Open(const QString& Name, TOpenMode Mode = omDefine, const QString& Schema = u"s"_qs) {
        QWidget* Form = W->OpenObject(okIndex, Schema, Name, Mode, false, 0, TOid(), QString());
        QCoreApplication::processEvents();
        return qobject_cast<TfrmIndex*>(Form);
    }
    // The script OutputScript writes for the index.
    QString Script(const QString& Name) {
        QBuffer Buffer;
        Buffer.open(QIODevice::WriteOnly);
        const TScriptOutcome R = W->OutputScript(okIndex, u"s"_qs, Name, &Buffer, {}, {}, TOid(), QString());
        EXPECT_TRUE(R.HasWriter && !R.Failed) << R.Error.toStdString();
        const QByteArray Bytes = Buffer.data();
        // The output is UTF-16, two bytes a code unit, so 20 bytes are 10 units. fromUtf16 takes
        // account of a leading byte order mark.
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData()), Bytes.size() / 2);
    }
    // The definition statements among those sent, lines joined by LF.
    static QStringList Ddl(const kxtest::TStatementCapture& Sent) {
        QStringList R;
        for (QString T : Sent.Texts()) {
            T.replace(u"\r\n"_qs, u"\n"_qs);
            for (const char16_t* W : {u"CREATE", u"DROP", u"ALTER", u"COMMENT"})
                if (T.startsWith(QString::fromUtf16(W) + u' ')) R << T;
        }
        return R;
    }
    // Step runs from the event loop, also inside the dialogs' own loops, until it answers true.
    void Every(std::function<bool()> Step) {
        auto* T = new QTimer(Main.get());
        T->setInterval(0);
        QObject::connect(T, &QTimer::timeout, [T, Step] {
            if (!Step()) return;
            T->stop();
            // The timer is inside its own signal here, so it is released later instead of deleted
            // at once.
            T->deleteLater();
        });
        T->start();
    }
    static TfrmDDLExec* Dialog() {
        const QList<TfrmDDLExec*> Open = TfrmDDLExec::OpenDialogs();
        return Open.isEmpty() ? nullptr : Open.last();
    }
    // Compiles; a dialog that stops at an error is closed there, one that finished is closed.
    void Compile(TfrmIndex* Form) {
        Log.clear();
        Every([this] {
            TfrmDDLExec* D = Dialog();
            const bool Stopped = D && !D->Running() && D->ErrorCount() > 0;
            // Success is recognised by the caption of the Cancel button, which changes when the
            // run is over, so a new caption in the dialog has to be matched here.
            const bool Finished = D && D->btnCancel->text() == u"終了(&X)"_qs;
            if (Stopped || Finished) {
                // Read before the close, while the dialog and its log surely exist.
                Log = D->txtLog->Lines.Text();
                D->close();
            }
            return Stopped || Finished;
        });
        // Brings the enabled state up to date first. Triggering a disabled QAction does nothing,
        // so without the check below a test would go on as if it had compiled.
        Form->actList->UpdateActions();
        ASSERT_TRUE(Form->actCompile->isEnabled());
        Form->actCompile->trigger();
        QCoreApplication::processEvents();
    }
    // The answer that lets the execution dialog close at its error stop.
    static TkxMsgAnswer Yes() {
        TkxMsgAnswer A;
        A.Button = IDYES;
        return A;
    }
    // Uses a connection of its own, so it sees only what the windows have committed. Gives the
    // first field of the first row, or a null string when there is no row.
    QString Scalar(const QString& Sql) {
        auto C = F->Db.Connect();
        TFDQuery Q(C.get());
        Q.Open(Sql);
        return Q.Eof() ? QString() : Q.Fields(0).AsString();
    }

    std::unique_ptr<kxtest::TFamilyDatabase> F;
    std::unique_ptr<TfrmMain> Main;
    // Not owned here. Open and Script go through it, so a test can point it to another connection
    // window.
    TfrmObject* W = nullptr;
    QStringList Errors;
    QString Log;  // the execution dialog's log at its close
};

TEST_F(IndexServer, EveryQueryOfEveryVersionPrepares) {
    // All these texts are prepared on the one sandbox server, which resolves their table and
    // column names without running them. An empty text means that version has no such query.
    for (int Ver : {90100, 90300, 90400, 90500, 100000, 110000, 130000, 150000}) {
        const TIndexQueries Q = IndexQueries(Ver);
        for (const QString& Sql : {Q.Index, Q.Keys, Q.Options, Q.KeyOptions, Q.TabCol, Q.SpaceDef}) {
            if (Sql.isEmpty()) continue;
            TFDQuery P(&W->dbsMain());
            P.SetSQL(Sql);
            EXPECT_NO_THROW(P.Prepare()) << Ver << ": " << Sql.toStdString();
        }
    }
    // The old servers' texts name no column or kind they lack.
    const TIndexQueries Old = IndexQueries(90400);
    // The expected value is true for I.indisreplident alone: 9.4 introduced that column, so it
    // must be present, while the other five must be absent.
    for (const char16_t* Newer :
         {u"I.indnkeyatts", u"I.indnullsnotdistinct", u"IA.attoptions", u"'I'", u"'p'", u"I.indisreplident"})
        EXPECT_EQ(Old.Index.contains(QString::fromUtf16(Newer)) ||
                      Old.Keys.contains(QString::fromUtf16(Newer)) ||
                      Old.TabCol.contains(QString::fromUtf16(Newer)),
                  QString::fromUtf16(Newer) == u"I.indisreplident"_qs)
            << QString::fromUtf16(Newer).toStdString();
    // Kind 'm' is the materialized view, which came with 9.3, so 9.2 must not ask for it; 9.3 in
    // turn lacks the replica identity column.
    EXPECT_FALSE(IndexQueries(90200).TabCol.contains(u"'m'"_qs));
    EXPECT_FALSE(IndexQueries(90300).Index.contains(u"I.indisreplident"_qs));
}

TEST_F(IndexServer, LoadsWhatTheCatalogsHold) {
    TIndexDefine D = LoadIndexDefine(*W, u"s"_qs, u"i1"_qs, QString());
    ASSERT_TRUE(D.Found);
    EXPECT_TRUE(D.Exists);
    EXPECT_EQ(D.Edit.TableName, u"t"_qs);
    EXPECT_EQ(D.Edit.Columns, (QStringList{u"a"_qs, u"b"_qs}));
    ASSERT_EQ(D.Kept.Keys.size(), 2);
    EXPECT_EQ(D.Kept.Keys[0].Order, u" DESC NULLS LAST"_qs);
    // The default operator class is loaded as empty, so it never appears in a script; only one
    // like text_pattern_ops on b is written out.
    EXPECT_EQ(D.Kept.Keys[0].OpClass, QString());
    EXPECT_EQ(D.Kept.Keys[1].Collation, u" COLLATE \"C\""_qs);
    EXPECT_EQ(D.Kept.Keys[1].OpClass, u" text_pattern_ops"_qs);
    EXPECT_EQ(D.Kept.Include, QStringList{u"c"_qs});
    EXPECT_EQ(D.Kept.Predicate, u"a > 0"_qs);
    EXPECT_EQ(D.Kept.Comment, u"i1 の説明"_qs);
    EXPECT_EQ(D.Edit.Tablespace, u"pg_default"_qs);
    EXPECT_FALSE(D.ReadOnly);

    D = LoadIndexDefine(*W, u"s"_qs, u"i4"_qs, QString());
    EXPECT_TRUE(D.Edit.Unique && D.Kept.NullsNotDistinct && D.Kept.ClusterOn);
    EXPECT_EQ(D.Kept.With, QStringList{u"fillfactor=70"_qs});
    EXPECT_FALSE(D.Kept.HasComment);

    D = LoadIndexDefine(*W, u"s"_qs, u"i2"_qs, QString());
    // The method that no button shows goes to Kept, and the empty Edit.Method tells the builder to
    // use it.
    EXPECT_EQ(D.Edit.Method, QString());
    EXPECT_EQ(D.Kept.AccessMethod, u"gist"_qs);
    EXPECT_EQ(D.Kept.Keys.value(0).OpClass, QString());

    D = LoadIndexDefine(*W, u"s"_qs, u"i3"_qs, QString());
    EXPECT_EQ(D.Edit.IndexType, 1);
    EXPECT_EQ(D.Edit.Func, u"lower(b)"_qs);
    EXPECT_EQ(D.Kept.Predicate, u"a > 0"_qs);

    D = LoadIndexDefine(*W, u"s"_qs, u"x.\"a\";drop/**/y;--"_qs, QString());
    EXPECT_EQ(D.Edit.TableName, u"Mixed Case"_qs);
    EXPECT_EQ(D.Edit.Columns, QStringList{u"v"_qs});

    // A missing index is reported through the flags and not by an exception.
    D = LoadIndexDefine(*W, u"s"_qs, u"nosuch"_qs, QString());
    EXPECT_FALSE(D.Found);
    EXPECT_FALSE(D.Exists);

    // The window tests below pick columns by position in this list: 0 is id, 1 is a and 2 is b.
    EXPECT_EQ(LoadIndexTableColumns(*W, u"s"_qs, u"t"_qs),
              (QStringList{u"id"_qs, u"a"_qs, u"b"_qs, u"c"_qs, u"r"_qs, u"EXECUTE"_qs}));
}

// Names as the catalog holds them; whoever puts one into SQL has to quote it, as the last one
// shows.
const QStringList FamilyIndexes = {u"i1"_qs,     u"i2"_qs,       u"i3"_qs,
                                   u"i4"_qs,     u"i_hash"_qs,   u"i_gin"_qs,
                                   u"i_brin"_qs, u"i_spgist"_qs, u"x.\"a\";drop/**/y;--"_qs};

TEST_F(IndexServer, EveryFixtureIndexSurvivesItsScriptAndARecreateThroughItsWindow) {
    // Taken once for the whole loop: every pass must leave the database as it found it, or the
    // following passes fail too.
    const QStringList Before = F->Dump();
    auto Conn = F->Db.Connect();
    for (const QString& Name : FamilyIndexes) {
        SCOPED_TRACE(Name.toStdString());
        const QString Text = Script(Name);
        ASSERT_TRUE(Text.startsWith(u"CREATE "_qs)) << Text.toStdString();
        // The index has to be gone before the replay, which would otherwise stop because the name
        // exists. Replay gives back an error text, empty on success.
        Conn->ExecSQL(u"DROP INDEX s."_qs + QuoteRawIdent(Name));
        EXPECT_EQ(F->Replay(Text), QString()) << Text.toStdString();
        EXPECT_EQ(F->Dump(), Before) << Text.toStdString();

        // From the source tab with no edit: the DROP, then the editor's lines.
        TfrmIndex* Form = Open(Name, omSource);
        ASSERT_NE(Form, nullptr);
        // Read before compiling, so the expected statements come from what the editor held when
        // the action ran.
        const QStringList Source = Form->fraMemo->txtSQL->Lines.Text().split(u"\r\n"_qs);
        kxtest::TStatementCapture Sent;
        Compile(Form);
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
        QStringList Expected{u"DROP INDEX \"s\"."_qs + QuoteRawIdent(Name)};
        QString Block;
        // Rebuilds the statements from the editor's text: lines gather in Block until a lone ";"
        // ends it. "CREATE …", "ON …", ";", "COMMENT …", ";" thus gives two entries, neither with
        // its ";".
        for (const QString& L : Source) {
            if (L == u";"_qs) {
                Expected << Block;
                Block.clear();
            } else {
                Block += (Block.isEmpty() ? QString() : u"\n"_qs) + L;
            }
        }
        EXPECT_EQ(Ddl(Sent), Expected);
        EXPECT_EQ(F->Dump(), Before);
        Form->Close();
        QCoreApplication::processEvents();
    }
}

TEST_F(IndexServer, ExpressionsNameTheirSchemasWhateverTheLogonSchema) {
    auto Conn = F->Db.Connect();
    // PostgreSQL allows only IMMUTABLE functions in index expressions and predicates.
    Conn->ExecSQL(
        u"CREATE FUNCTION s.f(text) RETURNS text IMMUTABLE LANGUAGE sql AS $$SELECT upper($1)$$"_qs);
    Conn->ExecSQL(u"CREATE INDEX i5 ON s.t (s.f(b)) WHERE s.f(c) <> ''"_qs);
    const QStringList Before = F->Dump();
    const QString Text = Script(u"i5"_qs);
    // When PostgreSQL prints an expression it leaves out a schema that the search path already
    // covers, and the window is logged on to s. The script must name s all the same, or a replay
    // under another path would not find the function.
    EXPECT_TRUE(Text.contains(u"(s.f(b))"_qs)) << Text.toStdString();
    Conn->ExecSQL(u"DROP INDEX s.i5"_qs);
    EXPECT_EQ(F->Replay(Text), QString()) << Text.toStdString();
    EXPECT_EQ(F->Dump(), Before);
}

TEST_F(IndexServer, NewIndexMoveAndSourceTabGiveTheirExactStatements) {
    TkxMsgAnswerScope Answers(Yes());
    // A new unique index on a, b.
    TfrmIndex* New =
        qobject_cast<TfrmIndex*>(TfrmIndex::ShowWindow(W, u"s"_qs, QString(), omDefine, u"t"_qs));
    ASSERT_NE(New, nullptr);
    EXPECT_FALSE(New->pagObject->isTabVisible(New->pagObject->indexOf(New->tabStorage)));
    New->txtName->setText(u"i"_qs);
    // Called directly, as no focus change happens here; the six columns of t have to be listed
    // before any can be selected.
    New->cmbTableNameExit();
    ASSERT_EQ(New->lstTabCol->count(), 6);
    New->lstTabCol->item(1)->setSelected(true);
    New->lstTabCol->item(2)->setSelected(true);
    New->btnInsClick();
    New->btnInsClick();  // listed columns are not added twice
    New->chkUnique->click();
    kxtest::TStatementCapture Sent;
    Compile(New);
    EXPECT_EQ(Ddl(Sent),
              QStringList{u"CREATE UNIQUE INDEX \"i\"\nON \"s\".\"t\"\nUSING btree\n(\"a\", \"b\")"_qs});
    // After the compile the same window treats the index as an existing one, so the storage tab
    // hidden above appears.
    EXPECT_FALSE(New->IsNew());
    EXPECT_TRUE(New->pagObject->isTabVisible(New->pagObject->indexOf(New->tabStorage)));

    // Moving i2 is one ALTER (the sandbox's second tablespace, which the test role may use).
    TfrmIndex* I2 = Open(u"i2"_qs);
    ASSERT_NE(I2, nullptr);
    EXPECT_FALSE(I2->rdoBtree->isChecked() || I2->rdoHash->isChecked() || I2->rdoBrin->isChecked());
    I2->fraStorage->cmbTBS->SetText(u"kx_ts2"_qs);
    I2->SetModified(true);
    // Drops the catalog queries and the first compile's statements, so the next comparison sees
    // only this one.
    Sent.Clear();
    Compile(I2);
    EXPECT_EQ(Ddl(Sent), QStringList{u"ALTER INDEX \"s\".\"i2\" SET TABLESPACE \"kx_ts2\""_qs})
        << Log.toStdString();
    // reltablespace is 0 while an index lies in the database's default tablespace, and the join
    // then finds no row, so a name here proves the move.
    EXPECT_EQ(Scalar(u"SELECT T.spcname FROM pg_class C JOIN pg_tablespace T ON T.oid = C.reltablespace"
                     " WHERE C.oid = 's.i2'::regclass"_qs),
              u"kx_ts2"_qs)
        << Log.toStdString();

    // i1 from its source tab.
    TfrmIndex* I1 = Open(u"i1"_qs, omSource);
    ASSERT_NE(I1, nullptr);
    Sent.Clear();
    Compile(I1);
    EXPECT_EQ(Ddl(Sent), (QStringList{u"DROP INDEX \"s\".\"i1\""_qs,
                                      u"CREATE INDEX \"i1\"\nON \"s\".\"t\"\nUSING btree\n"
                                      "(\"a\" DESC NULLS LAST, \"b\" COLLATE \"C\" text_pattern_ops)\n"
                                      "INCLUDE (\"c\")\nTABLESPACE \"pg_default\"\nWHERE (a > 0)"_qs,
                                      u"COMMENT ON INDEX \"s\".\"i1\" IS 'i1 の説明'"_qs}));
    I1->Close();
    QCoreApplication::processEvents();

    // Adding id on the definition tab keeps the listed columns' decorations.
    I1 = Open(u"i1"_qs);
    ASSERT_NE(I1, nullptr);
    EXPECT_EQ(I1->lstIdxCol->count(), 2);
    // Item 0 is id, which is appended after the two listed columns.
    I1->lstTabCol->item(0)->setSelected(true);
    I1->btnInsClick();
    EXPECT_TRUE(I1->Modified());
    EXPECT_TRUE(I1->NeedsCreate());
    const QStringList Create = I1->GetSourceCreate();
    EXPECT_EQ(Create.value(3), u"(\"a\" DESC NULLS LAST, \"b\" COLLATE \"C\" text_pattern_ops, \"id\")"_qs);
    EXPECT_EQ(Create.value(4), u"INCLUDE (\"c\")"_qs);
    // Each step should run without a message box, so any request recorded is reported as a failure
    // with its text.
    for (const TkxMsgRequest& M : Answers.Requests) ADD_FAILURE() << M.Text.toStdString();
    I1->SetModified(false);
}

TEST_F(IndexServer, AUniqueRecreateOverDuplicatesLeavesTheOldIndex) {
    auto Conn = F->Db.Connect();
    Conn->ExecSQL(u"INSERT INTO s.p (id, x) VALUES (1, 1), (2, 2)"_qs);
    // The values of b differ, but lower(b) is 'x' for both, and both rows meet the index's
    // condition a > 0. A unique i3 therefore can't be built.
    Conn->ExecSQL(u"INSERT INTO s.t (id, a, b) VALUES (1, 1, 'X'), (2, 2, 'x')"_qs);
    const QStringList Before = F->Dump();
    TkxMsgAnswerScope Answers(Yes());
    TfrmIndex* I3 = Open(u"i3"_qs);
    ASSERT_NE(I3, nullptr);
    I3->chkUnique->click();
    EXPECT_TRUE(I3->rdoBtree->isChecked());
    kxtest::TStatementCapture Sent;
    Compile(I3);
    // The DROP ran, the CREATE failed; the close at the error stop rolled both back.
    const QStringList Sentddl = Ddl(Sent);
    ASSERT_EQ(Sentddl.size(), 2) << Sentddl.join(u"\n;\n"_qs).toStdString();
    EXPECT_EQ(Sentddl[0], u"DROP INDEX \"s\".\"i3\""_qs);
    EXPECT_TRUE(Sentddl[1].startsWith(u"CREATE UNIQUE INDEX \"i3\""_qs));
    // The edit is still pending after the failed compile, so the user can change it and try again.
    EXPECT_TRUE(I3->Modified());
    EXPECT_EQ(F->Dump(), Before);
    // Asks the catalog as well as the dump; a boolean comes back from AsString as the text False.
    EXPECT_EQ(Scalar(u"SELECT indisunique FROM pg_index WHERE indexrelid = 's.i3'::regclass"_qs),
              u"False"_qs);
    I3->SetModified(false);
}

TEST_F(IndexServer, MissingAndToastIndexes) {
    {
        TkxMsgAnswerScope Answers;
        EXPECT_EQ(Open(u"nosuch"_qs), nullptr);
        ASSERT_EQ(Answers.Requests.size(), 1);
        EXPECT_EQ(Answers.Requests[0].Text, u"定義情報を読み込めませんでした。"_qs);
    }
    {
        // The same missing name through the script path: no failure, no output and no message,
        // unlike the window, which tells the user.
        TkxMsgAnswerScope Answers;
        QBuffer Buffer;
        Buffer.open(QIODevice::WriteOnly);
        const TScriptOutcome R =
            W->OutputScript(okIndex, u"s"_qs, u"nosuch"_qs, &Buffer, {}, {}, TOid(), QString());
        EXPECT_FALSE(R.Failed);
        EXPECT_TRUE(Buffer.data().isEmpty());
        EXPECT_TRUE(Answers.Requests.isEmpty());
    }
    // The name of a toast index is generated by the server, so it is looked up from the table
    // instead of written here.
    const QString Toast = Scalar(
        u"SELECT I.relname FROM pg_class T JOIN pg_index X ON X.indrelid = T.reltoastrelid"
        " JOIN pg_class I ON I.oid = X.indexrelid WHERE T.oid = 's.t'::regclass"_qs);
    ASSERT_FALSE(Toast.isEmpty());
    TfrmIndex* Form = Open(Toast, omDefine, u"pg_toast"_qs);
    ASSERT_NE(Form, nullptr);
    // Marked as modified so that being read-only is the one reason left for the compile action to
    // stay disabled.
    Form->SetModified(true);
    Form->actList->UpdateActions();
    EXPECT_TRUE(Form->ObjectReadOnly());
    EXPECT_FALSE(Form->actCompile->isEnabled());
    EXPECT_FALSE(Form->actDelete->isEnabled());
    // Another index window is not read-only.
    TfrmIndex* Plain = Open(u"i2"_qs);
    ASSERT_NE(Plain, nullptr);
    Plain->actList->UpdateActions();
    EXPECT_TRUE(Plain->actDelete->isEnabled());
    EXPECT_TRUE(Form->ObjectReadOnly());
    Form->SetModified(false);
}

TEST_F(IndexServer, OldServersReadWithTheirOwnTexts) {
    // The variable stands in for the version text while this logon runs and is removed right after
    // it, so other connections report their real version.
    qputenv("KXP_FORCE_SERVER_VERSION", "PostgreSQL 9.4.26 on x86_64-pc-linux-gnu");
    TfrmObject* Old = Logon();
    qunsetenv("KXP_FORCE_SERVER_VERSION");
    // The parts combine as 9 * 10000 + 4 * 100 + 26.
    ASSERT_EQ(Old->DBVer(), 90426);
    W = Old;
    kxtest::TStatementCapture Sent;
    TfrmIndex* Form = Open(u"i1"_qs);
    ASSERT_NE(Form, nullptr);
    // BRIN came with 9.5 and materialized views with 9.3, so 9.4 lies between the two.
    EXPECT_FALSE(Form->CurrentDefine().BrinVisible);
    EXPECT_TRUE(Form->CurrentDefine().MViewTables);
    const QString All = Sent.Texts().join(u'\n');
    for (const char16_t* Newer : {u"I.indnkeyatts", u"I.indnullsnotdistinct", u"IA.attoptions", u"'I'"})
        EXPECT_FALSE(All.contains(QString::fromUtf16(Newer))) << QString::fromUtf16(Newer).toStdString();
    // Without INCLUDE on such a server every attribute is a key.
    EXPECT_EQ(Form->lstIdxCol->count(), 3);
}

}  // namespace
