// The script output options dialog in both forms: loading, the enabling rules, the browse
// dialogs, the name-table check and what OK stores.

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "admin/admin.h"
#include "admin/fsoption.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_records.h"
#include "main/fmain_windows.h"
#include "main/fobject_fixture.h"
#include "platform/ui/help.h"
#include "platform/ui/msgbox.h"

namespace {

// Drives the dialog against a test connection. The options and the two hooks are static state that
// outlives a dialog, so SetUp resets the one and TearDown clears the other.
class ScriptOptionDialog : public kxtest::ConnectionWindow {
protected:
    void SetUp() override {
        ConnectionWindow::SetUp();
        // A skip in the base SetUp returns only from that function, so this one has to stop by
        // itself.
        if (IsSkipped()) return;
        RegisterAdminWindows();
        // OK stores into this global; without the reset a test would start from what an earlier
        // one left there.
        GlobalScriptOption = TScriptOption();
    }
    void TearDown() override {
        // The hooks hold lambdas that capture a test's locals by reference, so none may survive
        // the test that set it.
        TfrmScriptOption::ModalHook = nullptr;
        TfrmScriptOption::BrowseHook = nullptr;
        ConnectionWindow::TearDown();
    }
    QString Db() const { return Database().Name(); }
};

TEST_F(ScriptOptionDialog, OneScriptDisablesTheFolderChoicesAndClearingRestoresThem) {
    TfrmObject* W = Logon(u"Sales"_qs);
    ASSERT_TRUE(W);
    GlobalScriptOption.Grant = true;
    GlobalScriptOption.GrantMode = 2;
    GlobalScriptOption.Dir = true;
    TfrmScriptOption D(W, true);
    D.LoadControls();
    EXPECT_EQ(D.windowTitle(), u"スクリプト出力"_qs);
    EXPECT_EQ(D.btnOK->text(), u"開始"_qs);
    EXPECT_EQ(HelpContextOf(&D), 20300);
    EXPECT_TRUE(D.grpGrant->isEnabled());
    // The freshly reset options leave the insert box off, so its group starts disabled while the
    // grant group is enabled.
    EXPECT_FALSE(D.grpInsert->isEnabled());
    EXPECT_EQ(D.rdoGrant->checkedId(), 2);

    D.chkOneScript->click();
    EXPECT_FALSE(D.chkDir->isEnabled());
    EXPECT_FALSE(D.chkDir->isChecked());
    EXPECT_FALSE(D.cmbNameTable->isEnabled());
    EXPECT_FALSE(D.grpGrant->isEnabled());
    EXPECT_FALSE(D.grpInsert->isEnabled());
    // Going one-file by a click also drops the choice from the loaded mode 2 to 0.
    EXPECT_EQ(D.rdoGrant->checkedId(), 0);
    // While one-file, the boxes change nothing else.
    D.chkInsert->click();
    EXPECT_FALSE(D.grpInsert->isEnabled());

    // The insert box ticked during one-file mode takes effect only now: its group was disabled at
    // load and is enabled after this click.
    D.chkOneScript->click();
    EXPECT_TRUE(D.chkDir->isEnabled());
    EXPECT_TRUE(D.cmbNameTable->isEnabled());
    EXPECT_TRUE(D.grpGrant->isEnabled());
    EXPECT_TRUE(D.grpInsert->isEnabled());

    // Loaded one-file: the stored folder box shows, disabled.
    GlobalScriptOption.OneScript = true;
    // The first dialog never pressed OK, so the global still holds Dir and GrantMode 2. Loading
    // one-file keeps showing both, unlike the click above, which unticked the folder box and chose
    // 0.
    TfrmScriptOption D2(W, true);
    D2.LoadControls();
    EXPECT_TRUE(D2.chkDir->isChecked());
    EXPECT_FALSE(D2.chkDir->isEnabled());
    EXPECT_FALSE(D2.grpGrant->isEnabled());
    EXPECT_EQ(D2.rdoGrant->checkedId(), 2);
}

TEST_F(ScriptOptionDialog, OkStoresThePathAndTheDatabaseLine) {
    TfrmObject* W = Logon(u"Sales"_qs);
    ASSERT_TRUE(W);
    // The table must really exist, because OK refuses a name table it cannot use. Its name has a
    // space and capitals, so it is valid only in quotes.
    Conn().ExecSQL(
        u"CREATE TABLE \"Sales\".\"Name Tbl\" (owner text, object_name text, object_type text,"
        " script_name text)"_qs);
    QTemporaryDir Dir;
    GlobalScriptOption.NameTable = {u"other=x.y"_qs, Db() + u"=old.tbl"_qs};
    // Folder mode trims the text and ends it with a slash, so "  <dir>/y  " is stored as
    // "<dir>/y/"; one-file mode stores "<dir>/all.sql" unchanged. The cases depend on their order,
    // as each starts from the options the one before stored.
    struct {
        bool OneScript;
        QString Typed, Stored, NameTable;
    } Cases[] = {
        {false, Dir.path() + u"/x"_qs, Dir.path() + u"/x/"_qs, u"\"Sales\".\"Name Tbl\""_qs},
        {false, u"  "_qs + Dir.path() + u"/y  "_qs, Dir.path() + u"/y/"_qs, QString()},
        {true, Dir.path() + u"/all.sql"_qs, Dir.path() + u"/all.sql"_qs, QString()},
    };
    for (const auto& C : Cases) {
        TfrmScriptOption::ModalHook = [&](TfrmScriptOption* D) {
            // The dialog opens with this database's stored line: old.tbl in the first pass, the
            // quoted name in the second and an empty text in the third.
            EXPECT_EQ(D->cmbNameTable->currentText(), NameTableOf(GlobalScriptOption.NameTable, Db()));
            D->chkOneScript->setChecked(C.OneScript);
            D->txtDir->setText(C.Typed);
            D->cmbNameTable->setEditText(C.NameTable);
            D->btnOK->click();
        };
        QString Path, NameTable;
        TkxMsgAnswerScope Msg;
        ASSERT_TRUE(TfrmScriptOption::ShowWindow(W, Path, NameTable)) << C.Typed.toStdString();
        EXPECT_TRUE(Msg.Requests.isEmpty());
        EXPECT_EQ(Path, C.Stored);
        EXPECT_EQ(GlobalScriptOption.Path, C.Stored);
        EXPECT_EQ(GlobalScriptOption.OneScript, C.OneScript);
        EXPECT_EQ(NameTable, C.NameTable);
        // An empty text removes the line; the other database's line stays.
        EXPECT_EQ(NameTableOf(GlobalScriptOption.NameTable, Db()), C.NameTable);
        EXPECT_EQ(NameTableOf(GlobalScriptOption.NameTable, u"other"_qs), u"x.y"_qs);
    }

    // Cancel leaves both values and the options alone.
    TfrmScriptOption::ModalHook = [](TfrmScriptOption* D) {
        D->txtDir->setText(u"/elsewhere"_qs);
        D->btnCancel->click();
    };
    // Preset to values no dialog would give, so that an output cleared on cancel would be noticed
    // as well as one overwritten.
    QString Path = u"p"_qs, NameTable = u"n"_qs;
    EXPECT_FALSE(TfrmScriptOption::ShowWindow(W, Path, NameTable));
    EXPECT_EQ(Path, u"p"_qs);
    EXPECT_EQ(NameTable, u"n"_qs);
    // Still the path of the third case, not the "/elsewhere" typed before cancelling.
    EXPECT_EQ(GlobalScriptOption.Path, Dir.path() + u"/all.sql"_qs);
}

TEST_F(ScriptOptionDialog, AnUnusableNameTableKeepsTheDialogOpen) {
    TfrmObject* W = Logon(u"Sales"_qs);
    ASSERT_TRUE(W);
    // Starts as true, so the check for false below also proves that the hook ran.
    bool Accepted = true;
    TkxMsgAnswerScope Msg;
    TfrmScriptOption::ModalHook = [&](TfrmScriptOption* D) {
        D->cmbNameTable->setEditText(u"nosuch.tbl"_qs);
        D->btnOK->click();
        // Read between the two clicks: a refused OK has not accepted the dialog, and Cancel then
        // ends it so that ShowWindow returns false.
        Accepted = D->result() == QDialog::Accepted;
        D->btnCancel->click();
    };
    QString Path, NameTable;
    EXPECT_FALSE(TfrmScriptOption::ShowWindow(W, Path, NameTable));
    EXPECT_FALSE(Accepted);
    ASSERT_EQ(Msg.Requests.size(), 1);
    EXPECT_TRUE(Msg.Requests[0].Text.startsWith(u"名前TBL名が無効です。\r\n"_qs))
        << Msg.Requests[0].Text.toStdString();
    EXPECT_TRUE(Msg.Requests[0].Text.contains(u"nosuch"_qs));
    // The mask separates the icon from the button bits that share the flags.
    EXPECT_EQ(Msg.Requests[0].Flags & MB_ICONMASK, MB_ICONWARNING);
    // The connection still runs statements.
    EXPECT_NO_THROW(W->OpenSQL(u"SELECT 1"_qs));
}

// Opens the dialog through the window registry with empty arguments, so it has no connection to
// check a name table against.
TEST_F(ScriptOptionDialog, ThePlainFormHasNoNameTable) {
    GlobalScriptOption.NameTable = {u"db=s.t"_qs};
    GlobalScriptOption.OneScript = true;
    QString Title, Ok;
    // Both start as true so that the expected false can only come from the hook.
    bool NameEnabled = true, SetEnabled = true;
    TfrmScriptOption::ModalHook = [&](TfrmScriptOption* D) {
        Title = D->windowTitle();
        Ok = D->btnOK->text();
        // One-file mode disables the name table too. It is switched off first, so that what is
        // read next is due to the plain form alone.
        D->chkOneScript->setChecked(false);
        NameEnabled = D->cmbNameTable->isEnabled();
        // The connected form refuses this name. Here OK goes through and the stored "db=s.t" line
        // stays as it was.
        D->cmbNameTable->setEditText(u"nosuch.tbl"_qs);
        SetEnabled = D->btnNameTable->isEnabled();
        D->txtDir->setText(u"/tmp/q"_qs);
        D->btnOK->click();
    };
    TkxOpenArgs Args;
    EXPECT_TRUE(OpenRegisteredWindow(u"TfrmScriptOption"_qs, Args));
    EXPECT_EQ(Title, u"スクリプト出力オプション"_qs);
    EXPECT_EQ(Ok, u"OK"_qs);
    EXPECT_FALSE(NameEnabled);
    EXPECT_FALSE(SetEnabled);
    EXPECT_EQ(GlobalScriptOption.NameTable, QStringList{u"db=s.t"_qs});
    EXPECT_EQ(GlobalScriptOption.Path, u"/tmp/q/"_qs);
    EXPECT_FALSE(GlobalScriptOption.OneScript);
}

TEST_F(ScriptOptionDialog, BrowseAsksForAFileOrAFolder) {
    TfrmObject* W = Logon(u"Sales"_qs);
    ASSERT_TRUE(W);
    QTemporaryDir Dir;
    TfrmScriptOption D(W, true);
    D.LoadControls();
    QList<std::pair<QString, bool>> Asked;
    QString Answer = Dir.path() + u"/chosen"_qs;
    // Answer is captured by reference, so changing it later changes what the next browse returns.
    TfrmScriptOption::BrowseHook = [&](const QString& Start, bool File) {
        Asked.append({Start, File});
        return Answer;
    };
    D.txtDir->setText(Dir.path() + u"/"_qs);
    D.btnDialog->click();
    D.chkOneScript->setChecked(true);
    // The slash after the file name is dropped before a file is asked for: "<dir>/all.sql/"
    // reaches the hook as "<dir>/all.sql".
    D.txtDir->setText(Dir.path() + u"/all.sql/"_qs);
    D.btnDialog->click();
    // An empty answer stands for a cancelled browse; the text then keeps "<dir>/chosen" from the
    // second click.
    Answer.clear();
    D.btnDialog->click();
    ASSERT_EQ(Asked.size(), 3);
    EXPECT_EQ(Asked[0], std::make_pair(Dir.path() + u"/"_qs, false));
    EXPECT_EQ(Asked[1], std::make_pair(Dir.path() + u"/all.sql"_qs, true));
    // Cancel keeps the text.
    EXPECT_EQ(D.txtDir->text(), Dir.path() + u"/chosen"_qs);
    // "設定" waits for the name-table window.
    D.chkOneScript->setChecked(false);
    D.cmbNameTable->setEditText(u"s.t"_qs);
    EXPECT_FALSE(D.btnNameTable->isEnabled());
}

}  // namespace
