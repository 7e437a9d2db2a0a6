// Names read from the catalog that look like SQL text (a table literally named "t1", with its
// quotes, beside a table t1; a"b; x;y; Japanese; a name of the server's full 63 bytes) reach
// the object they name through the connection window: rename in place, REINDEX, the search
// path of the logon, routine signatures and the old servers' sequence query. The options are
// those the program starts with.

#include <gtest/gtest.h>

#include <functional>

#include "catalognames.h"
#include "controls/kxcomctrls.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_quote.h"
#include "fobject_fixture.h"
#include "main/fobject_listsql.h"
#include "platform/ui/application.h"
#include "platform/ui/msgbox.h"

namespace {

using kxtest::ConnectionWindow;
using kxtest::SqlName;

const QString Long63 = kxtest::Name63(u'名');

// The hostile names; each is created beside the plain t1-like name it could be mistaken for.
QStringList HostileNames() {
    return {u"\"t1\""_qs, u"a\"b"_qs, u"x;y"_qs, u"日本語"_qs, Long63};
}

class CatalogNames : public ConnectionWindow {
protected:
    void SetUp() override {
        ConnectionWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The callers run under the quoting option the program loads (every name quoted).
        ASSERT_TRUE(GlobalOption.UseLowerName);
        // The tree shows the kinds under each schema.
        GlobalOption.TreeSort = 0;
        GlobalOption.ShowTable = GlobalOption.ShowIndex = GlobalOption.ShowFunc = true;
        GlobalOption.ShowLevel1 = true;
        GlobalOption.TreeData = true;
        GlobalOption.Progress = false;
        GlobalOption.ShowDDL = false;
        SetShowExceptionRoutine([this](std::exception_ptr E) { Errors << ExceptionText(E); });
        Conn().ExecSQL(u"CREATE SCHEMA s1"_qs);
    }
    void TearDown() override {
        SetShowExceptionRoutine({});
        ConnectionWindow::TearDown();
    }

    static void SelectKind(TfrmObject* W, const QString& Kind) {
        ConnectionWindow::SelectKind(W, u"s1"_qs, Kind);
    }
    // The row of Caption (and, when given, whose Match holds), the only one selected.
    static TListItem* SelectRow(TfrmObject* W, const QString& Caption,
                                const std::function<bool(TListItem*)>& Match = {}) {
        TListItem* Found = nullptr;
        for (int I = 0; I < W->lstObject->ItemCount(); ++I) {
            TListItem* It = W->lstObject->Item(I);
            const bool Hit = It->Caption() == Caption && (!Match || Match(It));
            It->SetSelected(Hit);
            if (Hit) Found = It;
        }
        W->mnuObjectClick();
        return Found;
    }
    // The text of a row in the column of that caption.
    static QString Cell(TfrmObject* W, TListItem* It, const QString& Column) {
        for (int I = 1; I < W->lstObject->ColumnCount(); ++I)
            if (W->lstObject->Column(I).Caption == Column) return It->SubItems().value(I - 1);
        return {};
    }
    QString Scalar(const QString& Sql) { return ConnectionWindow::Scalar(Conn(), Sql); }
    QString Relfilenode(const QString& Index) {
        return Scalar(u"SELECT relfilenode FROM pg_class WHERE oid = "_qs +
                      QuoteLiteral(u"s1."_qs + SqlName(Index)) + u"::regclass"_qs);
    }

    QStringList Errors;
};

TEST_F(CatalogNames, RenameInPlaceRenamesTheNamedTable) {
    Conn().ExecSQL(u"CREATE TABLE s1.t1 (a int)"_qs);
    for (const QString& N : HostileNames())
        Conn().ExecSQL(u"CREATE TABLE s1."_qs + SqlName(N) + u" (a int)"_qs);
    TfrmObject* W = Logon(u"s1"_qs);
    SelectKind(W, u"TABLE"_qs);
    int I = 0;
    for (const QString& N : HostileNames()) {
        TListItem* Row = SelectRow(W, N);
        ASSERT_NE(Row, nullptr) << N.toStdString();
        const QString To = u"renamed"_qs + QString::number(++I);
        Row->setText(0, To);
        EXPECT_EQ(Row->Caption(), To) << N.toStdString();
        EXPECT_EQ(Scalar(u"SELECT count(*) FROM pg_class WHERE relname = "_qs + QuoteLiteral(N)), u"0")
            << N.toStdString();
        EXPECT_EQ(Scalar(u"SELECT count(*) FROM pg_class WHERE relname = "_qs + QuoteLiteral(To)), u"1");
    }
    EXPECT_EQ(Scalar(u"SELECT count(*) FROM pg_class WHERE relname = 't1'"_qs), u"1");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
    W->close();
}

// A trigger and a constraint of the same name on t1 and on a table whose name looks like it: the
// one of the row's own table is renamed.
TEST_F(CatalogNames, TriggersAndConstraintsAreRenamedOnTheirOwnTable) {
    GlobalOption.ShowTrigger = GlobalOption.ShowConst = true;
    Conn().ExecSQL(u"CREATE FUNCTION s1.tf() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN RETURN NEW; END'"_qs);
    const QStringList Tables = {u"t1"_qs, u"\"t1\""_qs, u"x;y"_qs, u"日本語"_qs};
    for (const QString& T : Tables) {
        Conn().ExecSQL(u"CREATE TABLE s1."_qs + SqlName(T) + u" (a int, CONSTRAINT ck CHECK (a > 0))"_qs);
        Conn().ExecSQL(u"CREATE TRIGGER trg AFTER UPDATE ON s1."_qs + SqlName(T) +
                       u" FOR EACH ROW EXECUTE FUNCTION s1.tf()"_qs);
    }
    TfrmObject* W = Logon(u"s1"_qs);
    auto Renamed = [this](const QString& Catalog, const QString& Column, const QString& Table) {
        return Scalar(u"SELECT "_qs + Column + u" FROM "_qs + Catalog + u" WHERE "_qs +
                      (Catalog == u"pg_trigger"_qs ? u"tgrelid"_qs : u"conrelid"_qs) + u" = "_qs +
                      QuoteLiteral(u"s1."_qs + SqlName(Table)) + u"::regclass"_qs);
    };
    for (int I = 1; I < Tables.size(); ++I) {
        const QString T = Tables[I];
        SelectKind(W, u"TRIGGER"_qs);
        TListItem* Trg =
            SelectRow(W, u"trg"_qs, [&](TListItem* It) { return It->SubItems().value(11) == T; });
        ASSERT_NE(Trg, nullptr) << T.toStdString();
        Trg->setText(0, u"trg_"_qs + QString::number(I));
        EXPECT_EQ(Renamed(u"pg_trigger"_qs, u"tgname"_qs, T), u"trg_"_qs + QString::number(I))
            << T.toStdString();

        SelectKind(W, u"CONSTRAINT"_qs);
        TListItem* Ck =
            SelectRow(W, u"ck"_qs, [&](TListItem* It) { return Cell(W, It, u"テーブル名"_qs) == T; });
        ASSERT_NE(Ck, nullptr) << T.toStdString();
        Ck->setText(0, u"ck_"_qs + QString::number(I));
        EXPECT_EQ(Renamed(u"pg_constraint"_qs, u"conname"_qs, T), u"ck_"_qs + QString::number(I))
            << T.toStdString();
    }
    EXPECT_EQ(Renamed(u"pg_trigger"_qs, u"tgname"_qs, u"t1"_qs), u"trg");
    EXPECT_EQ(Renamed(u"pg_constraint"_qs, u"conname"_qs, u"t1"_qs), u"ck");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
    W->close();
}

TEST_F(CatalogNames, ReindexRebuildsTheNamedIndexOnly) {
    Conn().ExecSQL(u"CREATE TABLE s1.t1 (a int)"_qs);
    Conn().ExecSQL(u"CREATE INDEX i1 ON s1.t1 (a)"_qs);
    const QStringList Indexes = {u"\"i1\""_qs, u"a\"b"_qs, u"日本語"_qs, Long63};
    for (const QString& N : Indexes) Conn().ExecSQL(u"CREATE INDEX "_qs + SqlName(N) + u" ON s1.t1 (a)"_qs);
    TfrmObject* W = Logon(u"s1"_qs);
    SelectKind(W, u"INDEX"_qs);
    for (const QString& N : Indexes) {
        const QString Before = Relfilenode(N);
        const QString Plain = Relfilenode(u"i1"_qs);
        ASSERT_NE(SelectRow(W, N), nullptr) << N.toStdString();
        TkxMsgAnswerScope Answers({IDYES, {}, {}});
        W->ObjectAction(u"actIndexFragment"_qs)->trigger();
        ASSERT_EQ(Answers.Requests.size(), 2);
        EXPECT_EQ(Answers.Requests[1].Text, u"再構築が完了しました。") << N.toStdString();
        EXPECT_NE(Relfilenode(N), Before) << N.toStdString() << " is rebuilt";
        EXPECT_EQ(Relfilenode(u"i1"_qs), Plain) << N.toStdString() << " left i1 alone";
        SelectKind(W, u"INDEX"_qs);
    }
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
    W->close();
}

TEST_F(CatalogNames, TheLogonSchemaIsTheSearchPath) {
    Conn().ExecSQL(u"CREATE SCHEMA s"_qs);
    for (const QString& N : {u"\"s\""_qs, u"a\"b"_qs, u"x;y"_qs, u"日本語"_qs, Long63}) {
        Conn().ExecSQL(u"CREATE SCHEMA "_qs + SqlName(N));
        TfrmObject* W = Logon(N);
        TFDQuery& Query = W->OpenSQL(u"SELECT current_schema()"_qs);
        EXPECT_EQ(Query.Fields(0).AsString(), N);
        Query.Close();
        W->close();
    }
}

// Overloads told apart by a row type named "t1" and by t1: renaming one renames that one.
TEST_F(CatalogNames, ARoutineIsRenamedByItsOwnSignature) {
    Conn().ExecSQL(u"CREATE TABLE s1.t1 (a int)"_qs);
    Conn().ExecSQL(u"CREATE FUNCTION s1.f(s1.t1) RETURNS int LANGUAGE sql AS 'SELECT 0'"_qs);
    const QStringList Types = {u"\"t1\""_qs, u"a\"b"_qs, u"日本語"_qs};
    for (const QString& N : Types) {
        Conn().ExecSQL(u"CREATE TABLE s1."_qs + SqlName(N) + u" (a int)"_qs);
        Conn().ExecSQL(u"CREATE FUNCTION s1.f(s1."_qs + SqlName(N) +
                       u") RETURNS int LANGUAGE sql AS 'SELECT 1'"_qs);
    }
    TfrmObject* W = Logon(u"s1"_qs);
    SelectKind(W, u"FUNCTION"_qs);
    int I = 0;
    for (const QString& N : Types) {
        const QString Oid =
            Scalar(u"SELECT p.oid FROM pg_proc p WHERE p.proname = 'f' AND p.proargtypes[0] = "_qs +
                   QuoteLiteral(u"s1."_qs + SqlName(N)) + u"::regtype"_qs);
        TListItem* Row = SelectRow(W, u"f"_qs, [&](TListItem* It) { return It->SubItems().value(8) == Oid; });
        ASSERT_NE(Row, nullptr) << N.toStdString();
        const QString To = u"g"_qs + QString::number(++I);
        Row->setText(0, To);
        EXPECT_EQ(Scalar(u"SELECT proname FROM pg_proc WHERE oid = "_qs + Oid), To) << N.toStdString();
        SelectKind(W, u"FUNCTION"_qs);
    }
    EXPECT_EQ(Scalar(u"SELECT count(*) FROM pg_proc WHERE proname = 'f'"_qs), u"1") << "f(t1) stays";
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
    W->close();
}

// Servers before 10 read a sequence's values from the sequence relation itself; relations with
// those columns stand in for it here.
TEST_F(CatalogNames, TheOldServersSequenceQueryReadsTheNamedSequence) {
    const QString Columns =
        u" (last_value bigint, min_value bigint, max_value bigint, increment_by bigint, is_cycled bool, "
        u"cache_value bigint)"_qs;
    Conn().ExecSQL(u"CREATE TABLE s1.sq"_qs + Columns);
    Conn().ExecSQL(u"INSERT INTO s1.sq VALUES (0, 1, 9, 1, false, 1)"_qs);
    const QStringList Names = {u"\"sq\""_qs, u"a\"b"_qs, u"x;y"_qs, u"日本語"_qs, Long63};
    for (int I = 0; I < Names.size(); ++I) {
        Conn().ExecSQL(u"CREATE TABLE s1."_qs + SqlName(Names[I]) + Columns);
        Conn().ExecSQL(u"INSERT INTO s1."_qs + SqlName(Names[I]) + u" VALUES ("_qs + QString::number(I + 1) +
                       u", 1, 9, 1, true, 1)"_qs);
    }
    TfrmObject* W = Logon(u"s1"_qs);
    for (int I = 0; I < Names.size(); ++I) {
        const TBoundSQL Sql = SequenceValuesSQL(u"s1"_qs, Names[I], 90600);
        ASSERT_TRUE(Sql.Values.isEmpty());
        TFDQuery& Query = W->OpenSQL(Sql.SQL);
        EXPECT_EQ(Query.Fields(0).AsString(), QString::number(I + 1)) << Names[I].toStdString();
        EXPECT_EQ(Query.Fields(4).AsString(), u"YES");
        Query.Close();
    }
    W->close();
}

}  // namespace
