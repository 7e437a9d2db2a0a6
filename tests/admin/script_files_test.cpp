// The connection window's script command with the real options dialog and the test writer:
// file layout, name tables, one-file mode, key indexes, hostile names and failures.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

#include "admin/admin.h"
#include "admin/fsoption.h"
#include "controls/kxcomctrls.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_records.h"
#include "main/fobject_fixture.h"
#include "main/script_writer.h"
#include "platform/encoding/encoding.h"
#include "platform/ui/msgbox.h"

namespace {

// Runs the script command end to end. A test sets the fields at the bottom, selects rows with
// Select and calls Run; the command opens the real dialog, the modal hook copies the fields into
// it and presses OK, and the files written are then read back from the temporary folder.
class ScriptFiles : public kxtest::ConnectionWindow {
protected:
    void SetUp() override {
        ConnectionWindow::SetUp();
        if (IsSkipped()) return;
        RegisterAdminWindows();
        // These options are global and tests change them; the Unicode test sets Encoding to 3, for
        // example.
        GlobalOption.TreeSort = 0;
        GlobalOption.Encoding = 0;
        // While this scope lives, tables are scripted by the test writer, which puts out a COMMENT
        // ON TABLE statement and fails for the table boom.
        Writer = std::make_unique<kxtest::TestTableWriterScope>();
        // Table t has a comment and "Mixed Q" none, which gives the script texts 'c1' and ''. The
        // quoted name also tests file names with a space, and u_idx is an index that belongs to no
        // key.
        Exec(
            u"CREATE SCHEMA s;"
            "CREATE TABLE s.t (id int PRIMARY KEY);"
            "COMMENT ON TABLE s.t IS 'c1';"
            "CREATE TABLE s.\"Mixed Q\" (id int);"
            "CREATE INDEX u_idx ON s.\"Mixed Q\" (id);"
            "CREATE TABLE s.boom (id int)"_qs);
        // Only the path is set; the folder is not created here. Files() returns an empty list
        // while it does not exist.
        Root = Out.path() + u"/out"_qs;
        // The hook captures this and reads the fields when the dialog opens, so a test may still
        // change Root, Dir or NameTable after SetUp.
        TfrmScriptOption::ModalHook = [this](TfrmScriptOption* D) {
            D->txtDir->setText(Root);
            D->chkOneScript->setChecked(OneScript);
            D->chkDir->setChecked(Dir);
            D->chkSameName->setChecked(SameName);
            // The grant mode has no field in the fixture: a test sets it in the global option
            // before Run, and the hook picks the button with that id.
            D->rdoGrant->button(GlobalScriptOption.GrantMode)->setChecked(true);
            D->cmbNameTable->setEditText(NameTable);
            D->btnOK->click();
        };
    }
    void TearDown() override {
        TfrmScriptOption::ModalHook = nullptr;
        // The writer goes before the base class tears down, the reverse of the order in SetUp.
        Writer.reset();
        ConnectionWindow::TearDown();
    }

    // Lists the tables (or Kind) of schema s and selects the rows named.
    void Select(TfrmObject* W, const QStringList& Names, const QString& Kind = u"TABLE"_qs) {
        SelectKind(W, u"s"_qs, Kind);
        for (int I = 0; I < W->lstObject->ItemCount(); ++I) {
            TListItem* It = W->lstObject->Item(I);
            It->SetSelected(Names.contains(It->Caption()));
        }
        // Catches a name that is not in the list. A failed assertion here leaves only this helper,
        // and the calling test goes on.
        ASSERT_EQ(W->lstObject->SelCount(), Names.size());
        W->mnuObjectClick();
    }
    // Triggers the command as the menu would and returns the messages it raised. The dialog is
    // answered by the hook during trigger(), so the files are complete on return.
    QList<TkxMsgRequest> Run(TfrmObject* W) {
        TkxMsgAnswerScope Msg;
        QAction* A = W->ObjectAction(u"actScript"_qs);
        EXPECT_TRUE(A->isVisible());
        EXPECT_TRUE(A->isEnabled());
        A->trigger();
        return Msg.Requests;
    }
    QString Read(const QString& Rel) {
        QFile F(Out.path() + u"/out/"_qs + Rel);
        // The marker tells a file that was never written from one that is empty.
        if (!F.open(QIODevice::ReadOnly)) return u"<missing>"_qs;
        // Latin-1 maps each byte to one character, so line ends and unexpected bytes show up in
        // the comparison unchanged.
        return QString::fromLatin1(F.readAll());
    }
    // Lists one level of Root, files first and then folders with a trailing slash. Hidden files
    // are included because a cleaned name may begin with a dot, as "....x.sql" does.
    QStringList Files() {
        QStringList L;
        QDir D(Root);
        for (const QFileInfo& I : D.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
            L << I.fileName();
        for (const QString& Sub : D.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) L << Sub + u'/';
        return L;
    }

    // Runs a script of statements, each on its own.
    void Exec(const QString& Script) {
        for (const QString& S : kxtest::SplitSqlScript(Script)) Conn().ExecSQL(S);
    }

    QTemporaryDir Out;
    QString Root;
    bool OneScript = false, Dir = true, SameName = true;
    QString NameTable;
    std::unique_ptr<kxtest::TestTableWriterScope> Writer;
};

const QString ScriptT = u"COMMENT ON TABLE \"s\".\"t\" IS 'c1';\r\n\r\n"_qs;

TEST_F(ScriptFiles, SubFoldersFollowTheTreeOrder) {
    TfrmObject* W = Logon(u"s"_qs);
    ASSERT_TRUE(W);
    Select(W, {u"t"_qs, u"Mixed Q"_qs});
    const QList<TkxMsgRequest> Msg = Run(W);
    ASSERT_EQ(Msg.size(), 1);
    EXPECT_EQ(Msg[0].Text, u"スクリプトが出力されました。"_qs);
    EXPECT_EQ(Msg[0].Flags & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_EQ(Read(u"s/TABLE/t.SQL"_qs), ScriptT);
    EXPECT_EQ(Read(u"s/TABLE/Mixed Q.SQL"_qs), u"COMMENT ON TABLE \"s\".\"Mixed Q\" IS '';\r\n\r\n"_qs);
    // The dialog stored the folder with its trailing "/".
    EXPECT_EQ(GlobalScriptOption.Path, Root + u'/');

    // Kinds first.
    W->btnTree2->click();
    QTreeWidgetItem* Node = W->lstTree->topLevelItem(0);
    QTreeWidgetItem* Table = nullptr;
    for (int I = 0; Node && I < Node->childCount(); ++I)
        if (Node->child(I)->text(0) == u"TABLE"_qs) Table = Node->child(I);
    ASSERT_TRUE(Table);
    for (int I = 0; I < Table->childCount(); ++I)
        if (Table->child(I)->text(0) == u"s"_qs) W->lstTree->setCurrentItem(Table->child(I));
    W->ShowObject(false);
    // The list was filled again for the new node, so the row has to be selected anew.
    for (int I = 0; I < W->lstObject->ItemCount(); ++I)
        W->lstObject->Item(I)->SetSelected(W->lstObject->Item(I)->Caption() == u"t"_qs);
    W->mnuObjectClick();
    Run(W);
    EXPECT_EQ(Read(u"TABLE/s/t.SQL"_qs), ScriptT);
}

TEST_F(ScriptFiles, NameTableGivesTheFileNameAndHostileNamesStayInside) {
    // The row for a VIEW has the same owner and name as table t, so a lookup that ignored the kind
    // could return wrong.txt. The name '../../x.sql' loses its slashes and becomes "....x.sql"
    // inside the output folder.
    Exec(
        u"CREATE TABLE s.\"Name Tbl\" (owner varchar(255), object_name varchar(255),"
        " object_type varchar(255), script_name varchar(255));"
        "INSERT INTO s.\"Name Tbl\" VALUES ('s', 't', 'TABLE', 'orders_ddl.txt'),"
        " ('s', 'Mixed Q', 'TABLE', '../../x.sql'), ('s', 't', 'VIEW', 'wrong.txt')"_qs);
    TfrmObject* W = Logon(u"s"_qs);
    ASSERT_TRUE(W);
    // Without subfolders every file lands directly in Root, where Files() sees it.
    Dir = false;
    NameTable = u"s.\"Name Tbl\""_qs;
    Select(W, {u"t"_qs, u"Mixed Q"_qs, u"boom"_qs});
    Run(W);
    EXPECT_EQ(Read(u"orders_ddl.txt"_qs), ScriptT);
    EXPECT_EQ(Read(u"....x.sql"_qs).left(16), u"COMMENT ON TABLE"_qs);
    // boom has no row: its plain name (and an empty file, its writer failed).
    EXPECT_EQ(Files(), (QStringList{u"....x.sql"_qs, u"boom.SQL"_qs, u"orders_ddl.txt"_qs}));
    QDir Parent(Out.path());
    EXPECT_FALSE(Parent.exists(u"x.sql"_qs));
    // The dialog kept the database's line.
    EXPECT_EQ(NameTableOf(GlobalScriptOption.NameTable, Database().Name()), NameTable);
}

TEST_F(ScriptFiles, HostileSchemaAndTableNamesAndUtf16WithoutMark) {
    // As folder and file names these lose the slash but keep the dots: schema "a/b" gives "ab",
    // and table ".." with ".SQL" added gives "...SQL".
    Exec(u"CREATE SCHEMA \"a/b\"; CREATE TABLE \"a/b\".\"..\" (id int)"_qs);
    GlobalOption.Encoding = 3;
    TfrmObject* W = Logon(u"s"_qs);
    ASSERT_TRUE(W);
    QTreeWidgetItem* Db = W->lstTree->topLevelItem(0);
    for (int I = 0; Db && I < Db->childCount(); ++I)
        if (Db->child(I)->text(0) == u"a/b"_qs) W->lstTree->setCurrentItem(Db->child(I));
    SelectKind(W, u"a/b"_qs, u"TABLE"_qs);
    ASSERT_EQ(W->lstObject->ItemCount(), 1);
    W->lstObject->Item(0)->SetSelected(true);
    W->mnuObjectClick();
    Run(W);
    QFile F(Root + u"/ab/TABLE/...SQL"_qs);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    // The raw bytes are compared, because Read would turn each UTF-16 unit into two characters.
    // Equality over the whole file also rules out a byte order mark, which GetBytes does not add.
    const QByteArray Bytes = F.readAll();
    EXPECT_EQ(Bytes, TEncoding::Unicode()->GetBytes(u"COMMENT ON TABLE \"a/b\".\"..\" IS '';\r\n\r\n"_qs));
    EXPECT_EQ(Files(), QStringList{u"ab/"_qs});
}

TEST_F(ScriptFiles, OneFileAppendsOrStartsEmpty) {
    TfrmObject* W = Logon(u"s"_qs);
    ASSERT_TRUE(W);
    OneScript = true;
    // In one-file mode the path names the output file itself, so Read and Files, which expect a
    // folder, are not used here.
    Root = Out.path() + u"/all.sql"_qs;
    // With SameName off the script is appended after "-- old"; with it on the old text is gone and
    // only the new script remains.
    for (bool Overwrite : {false, true}) {
        SameName = Overwrite;
        QFile Old(Root);
        // Written afresh in each pass, so that the second does not start from the output of the
        // first.
        ASSERT_TRUE(Old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Old.write("-- old\r\n");
        // Closing flushes the old text to disk before the command opens the same file.
        Old.close();
        Select(W, {u"t"_qs});
        Run(W);
        ASSERT_TRUE(Old.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromLatin1(Old.readAll()), (Overwrite ? QString() : u"-- old\r\n"_qs) + ScriptT)
            << Overwrite;
        Old.close();
        // One-file mode keeps the file name as chosen.
        EXPECT_EQ(GlobalScriptOption.Path, Root);
    }
}

TEST_F(ScriptFiles, KeyIndexesWriteNothingAndOtherKindsSayTheyHaveNoWriter) {
    TfrmObject* W = Logon(u"s"_qs);
    ASSERT_TRUE(W);
    // A key index alone: nothing, and still the end message. The command stays enabled only
    // for kinds with a writer, so the walk is started directly.
    Select(W, {u"t_pkey"_qs}, u"INDEX"_qs);
    EXPECT_FALSE(W->ObjectAction(u"actScript"_qs)->isEnabled());
    {
        TkxMsgAnswerScope Msg;
        // Called directly, since triggering a disabled action does nothing.
        W->actScriptExecute();
        ASSERT_EQ(Msg.Requests.size(), 1);
        EXPECT_EQ(Msg.Requests[0].Text, u"スクリプトが出力されました。"_qs);
    }
    EXPECT_TRUE(Files().isEmpty());
    // Two plain indexes: one notice for the kind, no file.
    Exec(u"CREATE INDEX t_idx ON s.t (id)"_qs);
    // Two rows of one kind must give one notice, not two; with the end message that makes the two
    // requests counted below.
    Select(W, {u"t_idx"_qs, u"u_idx"_qs}, u"INDEX"_qs);
    {
        TkxMsgAnswerScope Msg;
        W->actScriptExecute();
        ASSERT_EQ(Msg.Requests.size(), 2);
        EXPECT_EQ(Msg.Requests[0].Text, u"INDEX のスクリプト出力はまだありません。"_qs);
        EXPECT_EQ(Msg.Requests[1].Text, u"スクリプトが出力されました。"_qs);
    }
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(ScriptFiles, FailedEntriesAreCounted) {
    TfrmObject* W = Logon(u"s"_qs);
    ASSERT_TRUE(W);
    // One of the two entries fails: the end message counts 1 error and turns into a warning, yet
    // the file for t is still written.
    Select(W, {u"t"_qs, u"boom"_qs});
    const QList<TkxMsgRequest> Msg = Run(W);
    ASSERT_EQ(Msg.size(), 1);
    EXPECT_EQ(Msg[0].Text, u"スクリプトが出力されました。\r\nエラー: 1 件"_qs);
    EXPECT_EQ(Msg[0].Flags & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_EQ(Read(u"s/TABLE/t.SQL"_qs), ScriptT);
}

}  // namespace

namespace {

TEST_F(ScriptFiles, GrantsGoToTheirOwnFolderOrCollectingFiles) {
    Exec(
        u"CREATE TABLE s.\"Name Tbl\" (owner text, object_name text, object_type text, script_name text);"
        "INSERT INTO s.\"Name Tbl\" VALUES ('s', 't', 'TABLE', 'orders_ddl.txt');"
        "GRANT SELECT ON s.t TO PUBLIC;"
        "CREATE SCHEMA s2; CREATE TABLE s2.t2 (id int); GRANT SELECT ON s2.t2 TO PUBLIC"_qs);
    TfrmObject* W = Logon(u"s"_qs);
    ASSERT_TRUE(W);
    GlobalScriptOption.Grant = true;
    // Mode 1 writes the grants to a GRANT folder beside TABLE, under the same file name; mode 2,
    // used further down, collects them in one _GRANT.SQL per schema folder.
    GlobalScriptOption.GrantMode = 1;
    // The capture copies the hook from SetUp before the assignment replaces it. The grant box is
    // ticked first because the inner hook ends by pressing OK.
    TfrmScriptOption::ModalHook = [this, Inner = TfrmScriptOption::ModalHook](TfrmScriptOption* D) {
        D->chkGrant->setChecked(true);
        Inner(D);
    };
    NameTable = u"s.\"Name Tbl\""_qs;
    Select(W, {u"t"_qs});
    Run(W);
    EXPECT_EQ(Read(u"s/TABLE/orders_ddl.txt"_qs), ScriptT);
    const QString Grants = Read(u"s/GRANT/orders_ddl.txt"_qs);
    // The schema prefix and the quotes around public are optional and case is ignored, so only the
    // grant itself is pinned down.
    const QRegularExpression Public(u"GRANT SELECT ON TABLE (\"s\"\\.)?\"t\" TO \"?public\"?"_qs,
                                    QRegularExpression::CaseInsensitiveOption);
    EXPECT_TRUE(Grants.contains(Public)) << Grants.toStdString();

    // Collecting files, one per schema folder: rows of two schemas.
    GlobalScriptOption.GrantMode = 2;
    NameTable.clear();
    // Select lists a single schema, so rows of two schemas are put into the list by hand.
    W->lstObject->ClearItems();
    for (const auto& [Schema, Name] : {std::pair{u"s"_qs, u"t"_qs}, std::pair{u"s2"_qs, u"t2"_qs}}) {
        TListItem* It = W->lstObject->AddItem(Name);
        It->SetImageIndex(okTable);
        // Only the first two of the 13 sub-items are filled, the schema and the kind; the rest
        // stay empty.
        QStringList Sub(13);
        Sub[0] = Schema;
        Sub[1] = u"TABLE"_qs;
        It->SetSubItems(Sub);
        It->SetSelected(true);
    }
    W->mnuObjectClick();
    Run(W);
    for (const QString& F : {u"s/_GRANT.SQL"_qs, u"s2/_GRANT.SQL"_qs})
        EXPECT_TRUE(Read(F).contains(u"GRANT SELECT ON TABLE"_qs))
            << F.toStdString() << Read(F).toStdString();
    // Shows that the grants are really split by schema and not written in full to both files.
    EXPECT_FALSE(Read(u"s/_GRANT.SQL"_qs).contains(u"t2"_qs));
}

}  // namespace
