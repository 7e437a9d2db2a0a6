// The logon dialog: saved connections in the settings store with their passwords in the real
// keyring that scripts/test starts, the checks of OK, and the logon loop against the sandbox.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

#include "controls/kxCommonData.h"
#include "controls/kxcomctrls.h"
#include "controls/kxstdctl.h"
#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_keyring.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_records.h"
#include "core/kxsub_scramble.h"
#include "fakemainwindow.h"
#include "main/flogon.h"
#include "main/flogon_passfile.h"
#include "platform/db/fdconnection.h"
#include "platform/encoding/encoding.h"
#include "platform/registry/regstore.h"
#include "platform/ui/application.h"
#include "testenv.h"

namespace {

using TStep = std::function<void(TfrmLogon&)>;

// Every rejected port in these tests, an empty one included, must bring up exactly this text, so a
// change of wording in the dialog has to be made here too.
const QString PortWarning = u"ポートの範囲は1～65535です。"_qs;
// Compared with the whole Notices list, so the text has to match and it has to arrive a single
// time even when two saves fail to keep a password.
const QString NoKeyringNotice = u"キーリングを利用できないため、パスワードは保存されません。"_qs;

// One saved connection as WriteEntry puts it into the store, with the port as text. It is filled
// by position, and the order (name, user, database, host, port) differs from that of ShowWindow
// (host, port, database, schema, user, password). Schema and Comment come last so that most tests
// can leave them out.
struct TEntry {
    QString Name, User, Database, Host, Port;
    QString Schema = QString(), Comment = QString();
};

// Gives each test empty DATABASE and GUI\LOGON keys and puts recorders in the places where the
// dialog reports or connects. The default connection routine only notes the values and succeeds,
// so a test needs a server only after it calls ConnectForReal. The keyring is not cleared here: a
// test that stores passwords has to remove old or leftover secrets itself.
class LogonTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeCoreServices();
        Main = std::make_unique<kxtest::TFakeMainWindow>();
        TkxRegistry reg;
        // Saved entries, last logon values and the window size are read back by the dialog, so
        // anything left under these two keys by an earlier test would change the list and the
        // prefilled fields.
        reg.DeleteKey(SettingsKeyPath(u"DATABASE"_qs));
        reg.DeleteKey(SettingsKeyPath(u"GUI\\LOGON"_qs));
        // SetNotice hands back the routine it replaces. That one is kept so that TearDown can put
        // it back, because the routine is shared by the whole process and this lambda refers to
        // the fixture.
        FPreviousNotice = TKeptPasswords::SetNotice([this](const QString& Text) { Notices << Text; });
        // A failed logon attempt reports its exception through this routine. Recording the text
        // instead of showing it lets the tests compare messages and keeps a box from blocking the
        // run.
        SetShowExceptionRoutine([this](std::exception_ptr Error) { Errors << ExceptionText(Error); });
        // The values are noted before the throw, so Logons counts attempts, not successes. With
        // FailWith set, one ShowWindow call that tries given values adds one element to Logons and
        // one text to Errors.
        TfrmLogon::SetCreateConnectionRoutine([this](const TLogonValues& Values) {
            Logons.push_back(Values);
            if (FailWith) throw EKxException(QString::fromUtf16(FailWith));
        });
    }
    // The three routines are static and their lambdas capture this, so they have to go before the
    // fixture is destroyed. Connections and the main window are released while the core services
    // still exist, the reverse of the order in SetUp.
    void TearDown() override {
        TfrmLogon::SetCreateConnectionRoutine({});
        SetShowExceptionRoutine({});
        TKeptPasswords::SetNotice(FPreviousNotice);
        Connections.clear();
        Main.reset();
        FinalizeCoreServices();
    }

    // Logs on for real: the routine opens a connection to the sandbox with the values.
    void ConnectForReal() {
        // Replaces the routine from SetUp, so FailWith has no effect after this call. A refused
        // attempt shows up in Logons but not in Connections, because Open throws before the
        // push_back and the unique_ptr then frees the connection.
        TfrmLogon::SetCreateConnectionRoutine([this](const TLogonValues& Values) {
            Logons.push_back(Values);
            auto conn = std::make_unique<TFDConnection>();
            conn->Params().SetValue(u"Server"_qs, Values.Host);
            conn->Params().SetValue(u"Port"_qs, Values.Port);
            conn->Params().SetValue(u"Database"_qs, Values.Database);
            conn->Params().SetValue(u"User_Name"_qs, Values.UserID);
            conn->Params().SetValue(u"Password"_qs, Values.Password);
            conn->Params().SetValue(u"ApplicationName"_qs, u"kxp"_qs);
            conn->Params().SetValue(u"LoginTimeout"_qs, u"5"_qs);
            conn->Open();
            Connections.push_back(std::move(conn));
        });
    }

    // Runs Body; each logon dialog that opens meanwhile gets the next step (one without a
    // step is cancelled). Returns how many dialogs opened.
    static int WithDialogs(const std::vector<TStep>& Steps, const std::function<void()>& Body) {
        // Body blocks inside the modal dialog's own event loop, so the steps have to be driven
        // from a timer that keeps firing there. A return value of 0 is how a test shows that a
        // logon went through, or ended, without a dialog.
        int shown = 0;
        // A QPointer turns null when the dialog is destroyed. With a plain pointer, a second
        // dialog created at the same address would look like the first one and never get its step.
        QPointer<TfrmLogon> current;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TfrmLogon*>(QApplication::activeModalWidget());
            // The timer fires again and again while one dialog is open. Without the comparison,
            // the same dialog would be given the next step on the following tick. Other modal
            // widgets, such as a message box, fail the cast and are left alone.
            if (!dialog || dialog == current) return;
            current = dialog;
            // The first dialog gets step 0, the second step 1. With one step and two dialogs, the
            // second has index 1, is rejected and still counts, so the result is 2.
            const size_t step = size_t(shown++);
            if (step < Steps.size())
                Steps[step](*dialog);
            else
                dialog->reject();
        });
        timer.start(10);
        Body();
        return shown;
    }

    // Writes the entry straight into the store, past the dialog. It leaves out colours and
    // password, so such an entry loads with the default colour, and it does not touch Sort. The
    // function returns void because the ASSERT macros need that.
    static void WriteEntry(const TEntry& E) {
        TkxRegistry reg;
        ASSERT_TRUE(reg.OpenKey(SettingsKeyPath(u"DATABASE\\"_qs + E.Name), true));
        reg.WriteString(u"UserID"_qs, E.User);
        reg.WriteString(u"Database"_qs, E.Database);
        reg.WriteString(u"Host"_qs, E.Host);
        reg.WriteString(u"Port"_qs, E.Port);
        reg.WriteString(u"Schema"_qs, E.Schema);
        reg.WriteString(u"Comment"_qs, E.Comment);
    }

    // The sub-item at index 6 holds the name of the entry's key, such as DB001, which identifies a
    // row whatever its position. value() gives an empty string for a row that has too few
    // sub-items.
    static QStringList ListedKeys(const TfrmLogon& Dialog) {
        QStringList names;
        for (int i = 0; i < Dialog.lstUserID->ItemCount(); ++i)
            names << Dialog.lstUserID->Item(i)->SubItems().value(6);
        return names;
    }

    static QString ValueOf(const QString& Key, const QString& Name) {
        TkxRegistry reg;
        if (!reg.OpenKeyReadOnly(SettingsKeyPath(Key))) return u"<no key>"_qs;
        if (!reg.ValueExists(Name)) return u"<none>"_qs;
        return reg.GetDataType(Name) == rdInteger ? QString::number(reg.ReadInteger(Name))
                                                  : reg.ReadString(Name);
    }

    // A missing DATABASE key gives an empty list, the same as a key without entries. Tests that
    // care about the difference ask KeyExists.
    static QStringList SubKeys() {
        TkxRegistry reg;
        QStringList names;
        if (reg.OpenKeyReadOnly(SettingsKeyPath(u"DATABASE"_qs))) reg.GetKeyNames(names);
        return names;
    }

    // Flush comes first because the search for secrets has to look at the values just written, not
    // at an older state of the file on disk.
    static QByteArray SettingsFile() {
        EXPECT_TRUE(TRegStore::User().Flush());
        QFile file(TRegStore::User().FilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Sets the text fields as if typed, without trimming, so tests can pass blanks on purpose.
    // Leaving out Schema clears that field, while comment, colour and chkSave keep what they had.
    // The order of arguments is again different from ShowWindow, with the user and password first.
    static void Fill(TfrmLogon& D, const QString& User, const QString& Password, const QString& Database,
                     const QString& Host, const QString& Port, const QString& Schema = QString()) {
        D.txtUserID->setText(User);
        D.txtPassword->setText(Password);
        D.txtDatabase->setText(Database);
        D.txtHost->setText(Host);
        D.txtPort->setText(Port);
        D.txtSchema->setText(Schema);
    }

    // Fails the test, where a skip would hide that the password checks did not run. The address of
    // the session bus is tested because the keyring is reached over it.
    static void RequireKeyring() {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            << "no session bus: run the tests through scripts/test";
    }

    std::unique_ptr<kxtest::TFakeMainWindow> Main;
    // One element for each attempt to connect, failed ones included, in the order they were made.
    std::vector<TLogonValues> Logons;
    // Holds only connections that opened, and keeps them open until TearDown so that tests can ask
    // Connected().
    std::vector<std::unique_ptr<TFDConnection>> Connections;
    // Text of the exception that the default routine throws; null lets the logon succeed. It stays
    // set until a test resets it.
    const char16_t* FailWith = nullptr;
    QStringList Notices;
    // Texts of the exceptions shown during the logon loop. Tests that go through several phases
    // clear it between them, so that each phase is checked by itself.
    QStringList Errors;

private:
    TKeptPasswords::TNotice FPreviousNotice;
};

TEST_F(LogonTest, TheDialogAndItsColourBox) {
    TfrmLogon dialog(Main->Form());
    EXPECT_EQ(dialog.windowTitle(), u"ログオン"_qs);
    EXPECT_EQ(dialog.property("HelpContext").toInt(), 200);
    EXPECT_EQ(dialog.minimumSize(), QSize(220, 500));
    EXPECT_EQ(dialog.txtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.txtPort->maxLength(), 5);
    EXPECT_EQ(dialog.txtUserID->maxLength(), 255);
    EXPECT_FALSE(dialog.chkSave->Checked());
    EXPECT_TRUE(dialog.lstUserID->ReadOnly());
    EXPECT_TRUE(dialog.lstUserID->RowSelect());
    EXPECT_TRUE(dialog.btnOk->isDefault());

    TColorBoxEx* box = dialog.cbxPersonalColor;
    // The eleven entries are the custom one, the default one and the nine named colours below.
    ASSERT_EQ(box->count(), 11);
    EXPECT_EQ(box->itemText(0), u"カスタム..."_qs);
    EXPECT_EQ(box->itemText(1), u"デフォルト"_qs);
    EXPECT_EQ(box->Selected(), clBtnFace);
    // TColor keeps blue in the high byte and red in the low one, the reverse of the usual RGB
    // notation. Peach puff is FFDAB9 in RGB and therefore stands here as 0xB9DAFF.
    const struct {
        const char16_t* Name;
        TColor Color;
    } named[] = {{u"ゲインズボロ", 0xDCDCDC},   {u"ライトイエロー", 0xE0FFFF}, {u"ピーチパフ", 0xB9DAFF},
                 {u"マネーグリーン", 0xC0DCC0}, {u"ライトグリーン", 0x90EE90}, {u"ライトシアン", 0xFFFFE0},
                 {u"スカイブルー", 0xF0CAA6},   {u"ライトブルー", 0xE6D8AD},   {u"プラム", 0xDDA0DD}};
    for (int i = 0; i < 9; ++i) {
        // Entries 0 and 1 are the custom and the default colour, so named[i] sits at i + 2; the
        // last one, i = 8, is entry 10.
        EXPECT_EQ(box->itemText(i + 2), QString::fromUtf16(named[i].Name));
        EXPECT_EQ(TColor(box->itemData(i + 2).toUInt()), named[i].Color) << i;
    }

    // The swatch: the colour inside a one-pixel black frame.
    const QImage swatch = TColorBoxEx::Swatch(0xF0CAA6, QSize(16, 16)).toImage();
    // In a 16 by 16 swatch the frame takes row and column 0 and 15, which leaves 1 to 14 for the
    // colour. The two inner points checked are opposite corners of that area, so a frame of two
    // pixels would fail.
    EXPECT_EQ(swatch.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(swatch.pixelColor(15, 8), QColor(Qt::black));
    EXPECT_EQ(swatch.pixelColor(1, 1), QColor(0xA6, 0xCA, 0xF0));
    EXPECT_EQ(swatch.pixelColor(14, 14), QColor(0xA6, 0xCA, 0xF0));

    // The custom entry: a confirmed colour becomes the selection, a cancelled dialog keeps it.
    box->setCurrentIndex(4);
    // Starts from a named colour, so that the jump to entry 0 after the pick can be seen.
    box->SetSelected(box->itemData(4).toUInt());
    // Steers the timer below: while it holds a valid colour the colour dialog is accepted with it,
    // and once it is an invalid QColor the dialog is rejected. One timer thus serves both calls of
    // PickCustomColor.
    QColor pick(0x12, 0x34, 0x56);
    QTimer answer;
    // PickCustomColor does not return until its modal dialog closes, so the answer has to come
    // from a timer that runs in the dialog's event loop.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* colors = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
            if (pick.isValid()) {
                colors->setCurrentColor(pick);
                colors->accept();
            } else {
                colors->reject();
            }
        }
    });
    answer.start(10);
    EXPECT_TRUE(box->PickCustomColor());
    EXPECT_EQ(box->currentIndex(), 0);
    // RGB 12 34 56 with the bytes turned round, as TColor stores it.
    EXPECT_EQ(box->Selected(), TColor(0x563412));
    pick = QColor();
    box->setCurrentIndex(3);
    box->SetSelected(box->itemData(3).toUInt());
    EXPECT_FALSE(box->PickCustomColor());
    EXPECT_EQ(box->currentIndex(), 3);
    EXPECT_EQ(ValueOf(u"COLORS"_qs, u"Color_A"_qs).left(7), u"ColorA="_qs) << "the custom colours are kept";
}

TEST_F(LogonTest, TheListFollowsSortAndMissingValuesReadAsDefaults) {
    // No DATABASE key: empty list and fields, and no key is made.
    {
        TfrmLogon dialog(Main->Form());
        dialog.LoadConnectionList();
        EXPECT_EQ(dialog.lstUserID->ItemCount(), 0);
        EXPECT_TRUE(dialog.txtUserID->text().isEmpty());
        EXPECT_FALSE(TkxRegistry().KeyExists(SettingsKeyPath(u"DATABASE"_qs)));
    }
    // With false as the last argument the dialog opens at once; with true the given values are
    // tried first and the dialog follows only if that attempt fails. No step is given here, so
    // WithDialogs cancels the dialog and ShowWindow returns false.
    EXPECT_EQ(WithDialogs({}, [] { EXPECT_FALSE(TfrmLogon::ShowWindow({}, {}, {}, {}, {}, {}, false)); }), 1);
    EXPECT_FALSE(TkxRegistry().KeyExists(SettingsKeyPath(u"DATABASE"_qs)));
    EXPECT_TRUE(Logons.empty());

    // Each user name contains the key name, so the caption of a row shows which entry it was
    // filled from.
    for (const char* name : {"DB000", "DB001", "DB002"})
        WriteEntry(
            {QString::fromLatin1(name), u"u_"_qs + QString::fromLatin1(name), u"d"_qs, u"h"_qs, u"5432"_qs});
    // Sort holds key names separated by CR LF. Entries named there come first in that order, and
    // the others follow in the order of their names: "DB002, DB000" gives DB002, DB000, DB001. In
    // the third case DB002 is named twice, in different case, and must still be listed once. The
    // trailing line break of the second case adds no row.
    const struct {
        QString Sort;
        QStringList Expected;
    } cases[] = {
        {u"DB002\r\nDB000"_qs, {u"DB002"_qs, u"DB000"_qs, u"DB001"_qs}},
        {u"DB009\r\nDB001\r\n"_qs, {u"DB001"_qs, u"DB000"_qs, u"DB002"_qs}},  // a name without a key drops
        {u"db002\r\nDB002\r\nDB001"_qs, {u"DB002"_qs, u"DB001"_qs, u"DB000"_qs}},
        {QString(), {u"DB000"_qs, u"DB001"_qs, u"DB002"_qs}},
    };
    for (const auto& c : cases) {
        TkxRegistry reg;
        ASSERT_TRUE(reg.OpenKey(SettingsKeyPath(u"DATABASE"_qs), false));
        reg.WriteString(u"Sort"_qs, c.Sort);
        reg.CloseKey();
        TfrmLogon dialog(Main->Form());
        dialog.LoadConnectionList();
        EXPECT_EQ(ListedKeys(dialog), c.Expected) << c.Sort.toStdString();
        ASSERT_EQ(dialog.lstUserID->ItemCount(), 3);
        EXPECT_EQ(dialog.lstUserID->Item(0)->Caption(), u"u_"_qs + c.Expected.first());
        // The image number follows the row, not the entry: in the first case the last row is DB001
        // and in the last case DB002, and both have image 2.
        EXPECT_EQ(dialog.lstUserID->Item(2)->ImageIndex(), 2);
        EXPECT_TRUE(dialog.imgLogonList.HasImage(2));
    }

    // Mistyped values: a text colour and a missing port read as their defaults; the last
    // values prefill an empty dialog.
    {
        TkxRegistry reg;
        ASSERT_TRUE(reg.OpenKey(SettingsKeyPath(u"DATABASE\\DB001"_qs), false));
        reg.WriteString(u"BackgroundColor"_qs, u"blue"_qs);
        reg.DeleteValue(u"Port"_qs);
        // Moves the same object from the entry to DATABASE itself. The values written from here on
        // are therefore the last logon's values and not part of an entry.
        ASSERT_TRUE(reg.OpenKey(SettingsKeyPath(u"DATABASE"_qs), false));
        reg.WriteString(u"UserID"_qs, u"last"_qs);
        reg.WriteString(u"Port"_qs, u"6543"_qs);
        reg.WriteString(u"Comment"_qs, u"前回"_qs);
        reg.WriteInteger(u"BackgroundColor"_qs, 0xDDA0DD);
    }
    std::vector<TStep> steps{[](TfrmLogon& D) {
        EXPECT_EQ(D.txtUserID->text(), u"last"_qs);
        EXPECT_EQ(D.txtPort->text(), u"6543"_qs);
        EXPECT_EQ(D.txtComment->text(), u"前回"_qs);
        EXPECT_EQ(D.cbxPersonalColor->Selected(), TColor(0xDDA0DD));
        // The last pass of the loop above left Sort empty, so the rows are in name order and row 1
        // is DB001, the entry with the damaged values.
        const TListItem* item = D.lstUserID->Item(1);
        EXPECT_EQ(item->SubItems().value(3), QString());
        EXPECT_EQ(item->SubItems().value(7), u"0"_qs);
        EXPECT_EQ(TColor(item->SubItems().value(8).toInt()), clBtnFace);
        D.reject();
    }};
    EXPECT_EQ(WithDialogs(steps, [] { EXPECT_FALSE(TfrmLogon::ShowWindow({}, {}, {}, {}, {}, {}, false)); }),
              1);
}

TEST_F(LogonTest, OkChecksThePortAndNeedsTheFiveValues) {
    TfrmLogon dialog(Main->Form());
    // While this object lives, message boxes are noted in Requests instead of waiting for a click.
    // That is what allows actOkExecute to be called directly, without a timer that answers.
    TkxMsgAnswerScope answers;
    Fill(dialog, u"u"_qs, u"p"_qs, u"d"_qs, u"h"_qs, u"5432"_qs);
    dialog.UpdateActions();
    EXPECT_TRUE(dialog.actOk->isEnabled());
    EXPECT_TRUE(dialog.btnOk->isEnabled());
    // The port field has a type of its own, so it needs the cast before the five can share one
    // initializer list.
    for (TkxStrEdit* edit : {dialog.txtUserID, dialog.txtPassword, dialog.txtDatabase, dialog.txtHost,
                             static_cast<TkxStrEdit*>(dialog.txtPort)}) {
        const QString kept = edit->text();
        // UpdateActions is not called in this loop: the change of text alone has to switch the
        // action and the button. The old text is put back at the end of each pass, so exactly one
        // field is empty at a time.
        edit->clear();
        EXPECT_FALSE(dialog.actOk->isEnabled()) << edit->objectName().toStdString();
        EXPECT_FALSE(dialog.btnOk->isEnabled());
        edit->setText(kept);
    }
    dialog.txtSchema->clear();
    EXPECT_TRUE(dialog.actOk->isEnabled()) << "schema and comment may be empty";

    // Covers both ends of the range and values beyond it. 99999 is the largest number that fits
    // the field's five characters, and " 80 " shows that blanks around the digits do not count
    // against the port.
    const struct {
        QString Port;
        bool Closes;
    } ports[] = {{u"0"_qs, false},    {u"70000"_qs, false}, {u"99999"_qs, false},
                 {u"65535"_qs, true}, {u"1"_qs, true},      {u" 80 "_qs, true}};
    for (const auto& p : ports) {
        answers.Requests.clear();
        // -1 is neither Accepted nor Rejected, so a result left over from the port before cannot
        // pass for this one's.
        dialog.setResult(-1);
        dialog.txtPort->setText(p.Port);
        dialog.actOkExecute();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, p.Closes) << p.Port.toStdString();
        EXPECT_EQ(answers.Requests.size(), p.Closes ? 0 : 1) << p.Port.toStdString();
        if (!p.Closes) {
            // value(0) returns an empty request when nothing was recorded, so a missing warning
            // fails the comparison instead of reading past the end of the list.
            EXPECT_EQ(answers.Requests.value(0).Text, PortWarning);
        }
    }

    // An empty port reached by Enter or a double-click in the list.
    dialog.txtPort->clear();
    // The button is disabled while the port is empty, but the list has its own ways to OK. They
    // must run into the same port check, and the dialog has to be visible to take the key and the
    // double-click.
    dialog.show();
    for (int way = 0; way < 2; ++way) {
        answers.Requests.clear();
        dialog.setResult(-1);
        if (way == 0)
            QTest::keyClick(dialog.lstUserID, Qt::Key_Return);
        else
            QTest::mouseDClick(dialog.lstUserID->viewport(), Qt::LeftButton);
        EXPECT_NE(dialog.result(), QDialog::Accepted) << way;
        ASSERT_EQ(answers.Requests.size(), 1) << way;
        EXPECT_EQ(answers.Requests.at(0).Text, PortWarning);
    }

    // OK trims the six fields in place; a password of blanks becomes empty.
    Fill(dialog, u"  scott  "_qs, u"   "_qs, u" db "_qs, u"\thost "_qs, u"5432"_qs, u" s "_qs);
    dialog.actOkExecute();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.txtUserID->text(), u"scott"_qs);
    // Blanks count as text while the user types and leave OK enabled; they disappear only in the
    // trim that OK does. This is how an empty password can get through to the logon, and a later
    // test uses it to remove a stored one.
    EXPECT_EQ(dialog.txtPassword->text(), QString());
    EXPECT_EQ(dialog.txtDatabase->text(), u"db"_qs);
    EXPECT_EQ(dialog.txtHost->text(), u"host"_qs);
    EXPECT_EQ(dialog.txtSchema->text(), u"s"_qs);
}

TEST_F(LogonTest, UpDownAndTheOrderReachTheStoreOnlyBySaving) {
    for (const char* name : {"DB000", "DB001", "DB002"})
        WriteEntry({QString::fromLatin1(name), QString::fromLatin1(name), u"d"_qs, u"h"_qs, u"5432"_qs});
    TfrmLogon dialog(Main->Form());
    dialog.LoadConnectionList();
    dialog.UpdateActions();
    // Nothing is selected yet, so there is no row to move or delete.
    EXPECT_FALSE(dialog.actUp->isEnabled());
    EXPECT_FALSE(dialog.actDel->isEnabled());
    EXPECT_FALSE(dialog.actImport->isEnabled()) << "no import window yet";

    dialog.lstUserID->Item(0)->SetSelected(true);
    EXPECT_EQ(dialog.txtUserID->text(), u"DB000"_qs) << "selecting fills the dialog";
    EXPECT_FALSE(dialog.actUp->isEnabled());
    EXPECT_TRUE(dialog.actDown->isEnabled());
    // The selected row moves together with its selection, so the second call goes on with DB000:
    // 000,001,002 becomes 001,000,002 and then 001,002,000. Down is then disabled because DB000 is
    // the last row, and one step up gives the order that is saved below.
    dialog.actDownExecute();
    dialog.actDownExecute();
    EXPECT_EQ(ListedKeys(dialog), (QStringList{u"DB001"_qs, u"DB002"_qs, u"DB000"_qs}));
    EXPECT_EQ(dialog.lstUserID->Selected(), dialog.lstUserID->Item(2));
    EXPECT_FALSE(dialog.actDown->isEnabled());
    dialog.actUpExecute();
    EXPECT_EQ(ListedKeys(dialog), (QStringList{u"DB001"_qs, u"DB000"_qs, u"DB002"_qs}));
    EXPECT_EQ(ValueOf(u"DATABASE"_qs, u"Sort"_qs), u"<none>"_qs);

    // False leaves out the last logon's values, as the missing UserID shows. The order of the rows
    // is written all the same, and with chkSave off the fields do not become an entry.
    dialog.SaveConnectionList(false);
    EXPECT_EQ(ValueOf(u"DATABASE"_qs, u"Sort"_qs), u"DB001\r\nDB000\r\nDB002"_qs);
    EXPECT_EQ(ValueOf(u"DATABASE"_qs, u"UserID"_qs), u"<none>"_qs) << "no logon values without a logon";
    EXPECT_EQ(SubKeys().size(), 3) << "no entry while chkSave is off";
}

// Writing and reading entries with their passwords, in the real keyring.
TEST_F(LogonTest, SavedConnectionsKeepTheirPasswordsInTheKeyring) {
    RequireKeyring();
    // Secrets outlive a test run, and one left under a number used here would fill a password
    // field or break a NotFound check. The format pads to three digits, so 1 gives DB001.
    for (int n = 0; n <= 5; ++n) KeyringDelete(TfrmLogon::PasswordKey(QString::asprintf("DB%.3d", n)));
    // These two entries leave DB001 free between them, so that the number of the new entry tells
    // the lowest free one (1) from the next after the last (3).
    WriteEntry({u"DB000"_qs, u"a"_qs, u"d"_qs, u"h"_qs, u"1"_qs});
    WriteEntry({u"DB002"_qs, u"b"_qs, u"d"_qs, u"h"_qs, u"2"_qs});

    // A new entry takes the lowest free number; its password goes to the keyring only.
    std::vector<TStep> steps{[](TfrmLogon& D) {
        // The blanks round the user name have to be gone in the stored entry, and the host is in
        // capitals so that later logons with "localhost" can show that the case of the host does
        // not matter.
        Fill(D, u"  scott  "_qs, u"tiger-1"_qs, u"sales"_qs, u"LOCALHOST"_qs, u"5432"_qs, u"Sales"_qs);
        D.txtComment->setText(u"本番"_qs);
        D.cbxPersonalColor->setCurrentIndex(D.cbxPersonalColor->findText(u"スカイブルー"_qs));
        D.chkSave->SetChecked(true);
        D.btnOk->click();
    }};
    EXPECT_EQ(WithDialogs(steps, [] { EXPECT_TRUE(TfrmLogon::ShowWindow({}, {}, {}, {}, {}, {}, false)); }),
              1);
    ASSERT_EQ(Logons.size(), 1u);
    EXPECT_EQ(Logons[0].UserID, u"scott"_qs);
    EXPECT_EQ(Logons[0].Color, TColor(0xF0CAA6));
    EXPECT_EQ(SubKeys(), (QStringList{u"DB000"_qs, u"DB001"_qs, u"DB002"_qs}));
    const struct {
        const char* Name;
        QString Value;
    } saved[] = {{"UserID", u"scott"_qs},
                 {"Database", u"sales"_qs},
                 {"Host", u"LOCALHOST"_qs},
                 {"Port", u"5432"_qs},
                 {"Schema", u"Sales"_qs},
                 {"Comment", u"本番"_qs},
                 {"BackgroundColor", u"15780518"_qs},
                 {"ForegroundColor", u"9464390"_qs},
                 {"Password", u"<none>"_qs}};
    for (const auto& s : saved)
        EXPECT_EQ(ValueOf(u"DATABASE\\DB001"_qs, QString::fromLatin1(s.Name)), s.Value) << s.Name;
    EXPECT_EQ(ValueOf(u"DATABASE"_qs, u"UserID"_qs), u"scott"_qs);
    // Sort takes the rows the dialog was showing, which did not yet include DB001. Because names
    // missing from Sort follow the others, DB001 comes last the next time the list is loaded.
    EXPECT_EQ(ValueOf(u"DATABASE"_qs, u"Sort"_qs), u"DB000\r\nDB002"_qs)
        << "a new entry is not added to Sort";
    EXPECT_EQ(KeyringRead(TfrmLogon::PasswordKey(u"DB001"_qs)).Value, u"tiger-1"_qs);
    const QByteArray file = SettingsFile();
    EXPECT_FALSE(file.contains("tiger"));
    EXPECT_FALSE(file.contains("\"Password\""));
    // For a file owned by the current user Qt reports the owner's rights twice, as Owner and as
    // User flags. The four flags together therefore mean read and write for the owner only, and a
    // right for group or others would fail the comparison.
    EXPECT_EQ(
        QFile(TRegStore::User().FilePath()).permissions(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

    // "localhost" matches the saved "LOCALHOST": its password fills the empty field of a
    // command-line logon, a given one is kept; a failed logon saves nothing.
    FailWith = u"stop";
    steps = {[](TfrmLogon& D) {
        EXPECT_EQ(D.txtPassword->text(), u"tiger-1"_qs);
        EXPECT_EQ(D.txtComment->text(), u"本番"_qs);
        EXPECT_EQ(D.cbxPersonalColor->Selected(), TColor(0xF0CAA6));
        // The password may fill the password field but must not travel along in the list. The
        // loops look through the rows by column and by role, the tool tip included, since a value
        // can sit in the model without being displayed.
        for (int i = 0; i < D.lstUserID->ItemCount(); ++i)
            for (int role :
                 {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::UserRole), int(Qt::EditRole)})
                for (int column = 0; column < 6; ++column)
                    EXPECT_NE(D.lstUserID->model()->index(i, column).data(role).toString(), u"tiger-1"_qs);
        // chkSave is switched on before Cancel to show that the box alone writes nothing: the
        // entry count and the stored password are checked again further down.
        D.chkSave->SetChecked(true);
        D.btnCancel->click();
    }};
    // Both calls try their values first, fail with "stop" and then open one dialog each, which
    // makes two. The only step belongs to the first; the second dialog has none and is cancelled.
    EXPECT_EQ(
        WithDialogs(steps,
                    [] {
                        EXPECT_FALSE(TfrmLogon::ShowWindow(u"localhost"_qs, u"5432"_qs, u"sales"_qs,
                                                           u"Sales"_qs, u"scott"_qs, {}, true));
                        EXPECT_FALSE(TfrmLogon::ShowWindow(u"localhost"_qs, u"5432"_qs, u"sales"_qs,
                                                           u"Sales"_qs, u"scott"_qs, u"given"_qs, true));
                    }),
        2);
    FailWith = nullptr;
    // One attempt from the first logon plus one for each of the two failed calls.
    ASSERT_EQ(Logons.size(), 3u);
    EXPECT_EQ(Logons[1].Password, u"tiger-1"_qs) << "the stored password fills an empty one";
    EXPECT_EQ(Logons[2].Password, u"given"_qs) << "a given password is kept";
    EXPECT_EQ(Errors, (QStringList{u"stop"_qs, u"stop"_qs}));
    EXPECT_EQ(SubKeys().size(), 3);
    EXPECT_EQ(KeyringRead(TfrmLogon::PasswordKey(u"DB001"_qs)).Value, u"tiger-1"_qs);
    // The end of the test expects no errors at all, so the two provoked ones are removed here.
    Errors.clear();

    // The last values prefill the dialog, the match fills the password; the entry is updated.
    steps = {[](TfrmLogon& D) {
                 EXPECT_EQ(D.txtHost->text(), u"LOCALHOST"_qs);
                 EXPECT_EQ(D.txtPassword->text(), u"tiger-1"_qs);
                 // Differs from the saved host only in case, so the entry still matches and no new
                 // one may appear.
                 D.txtHost->setText(u"localhost"_qs);
                 D.txtPassword->setText(u"tiger-2"_qs);
                 D.txtComment->setText(u"更新"_qs);
                 D.chkSave->SetChecked(true);
                 D.btnOk->click();
             },
             {}};
    // Each step is passed on its own, as step 0 of its own call. The second element is only a
    // place that gets its step further down.
    EXPECT_EQ(
        WithDialogs({steps[0]}, [] { EXPECT_TRUE(TfrmLogon::ShowWindow({}, {}, {}, {}, {}, {}, false)); }),
        1);
    EXPECT_EQ(SubKeys().size(), 3) << "the match is updated, not added";
    EXPECT_EQ(ValueOf(u"DATABASE\\DB001"_qs, u"Comment"_qs), u"更新"_qs);
    // The entry keeps the host as it was first saved; the new spelling served to find it and is
    // not written back.
    EXPECT_EQ(ValueOf(u"DATABASE\\DB001"_qs, u"Host"_qs), u"LOCALHOST"_qs);
    EXPECT_EQ(KeyringRead(TfrmLogon::PasswordKey(u"DB001"_qs)).Value, u"tiger-2"_qs);
    steps[1] = [](TfrmLogon& D) {
        // Unlike the host, the user name is compared with its case: "Scott" does not match the
        // saved "scott", so this logon adds DB003.
        D.txtUserID->setText(u"Scott"_qs);
        D.txtPassword->setText(u"lion"_qs);
        D.chkSave->SetChecked(true);
        D.btnOk->click();
    };
    EXPECT_EQ(
        WithDialogs({steps[1]}, [] { EXPECT_TRUE(TfrmLogon::ShowWindow({}, {}, {}, {}, {}, {}, false)); }),
        1);
    EXPECT_EQ(SubKeys(), (QStringList{u"DB000"_qs, u"DB001"_qs, u"DB002"_qs, u"DB003"_qs}));
    EXPECT_EQ(ValueOf(u"DATABASE\\DB003"_qs, u"UserID"_qs), u"Scott"_qs);
    EXPECT_EQ(KeyringRead(TfrmLogon::PasswordKey(u"DB003"_qs)).Value, u"lion"_qs);

    // Saving an empty password (only blanks typed) removes the secret.
    steps[0] = [](TfrmLogon& D) {
        // The dialog starts with the values of the last logon, user Scott, so the entry that
        // matches is DB003. The two blanks keep OK enabled and are trimmed to an empty password.
        D.txtPassword->setText(u"  "_qs);
        D.chkSave->SetChecked(true);
        D.btnOk->click();
    };
    EXPECT_EQ(
        WithDialogs({steps[0]}, [] { EXPECT_TRUE(TfrmLogon::ShowWindow({}, {}, {}, {}, {}, {}, false)); }),
        1);
    EXPECT_EQ(Logons.back().Password, QString());
    EXPECT_EQ(KeyringRead(TfrmLogon::PasswordKey(u"DB003"_qs)).Status, TKeyringStatus::NotFound);

    // An old scrambled value is read, and moved to the keyring when the entry is picked.
    WriteEntry({u"DB004"_qs, u"old"_qs, u"d"_qs, u"h"_qs, u"5"_qs});
    {
        QByteArray stored;
        // The old format scrambles the bytes of the ANSI encoding, not UTF-16 or UTF-8. A Japanese
        // password is used because an ASCII one would read back correctly even through a wrong
        // encoding.
        ScramblePassword(TEncoding::ANSI()->GetBytes(u"旧パス"_qs), stored);
        TkxRegistry reg;
        ASSERT_TRUE(reg.OpenKey(SettingsKeyPath(u"DATABASE\\DB004"_qs), false));
        reg.WriteString(u"Password"_qs, QString::fromLatin1(stored));
    }
    {
        TfrmLogon dialog(Main->Form());
        dialog.LoadConnectionList();
        // The position depends on Sort, so the row is looked up by its key name.
        const int index = int(ListedKeys(dialog).indexOf(u"DB004"_qs));
        ASSERT_GE(index, 0);
        // Selecting the row does all of the move: it reads the old value, fills the field, writes
        // the secret to the keyring and deletes the value from the store. The next three checks
        // look at each result.
        dialog.lstUserID->Item(index)->SetSelected(true);
        EXPECT_EQ(dialog.txtPassword->text(), u"旧パス"_qs);
        EXPECT_EQ(ValueOf(u"DATABASE\\DB004"_qs, u"Password"_qs), u"<none>"_qs);
        EXPECT_EQ(KeyringRead(TfrmLogon::PasswordKey(u"DB004"_qs)).Value, u"旧パス"_qs);

        // Delete asks nothing and takes the secret with the key; Sort is left as it is.
        TkxMsgAnswerScope answers;
        dialog.show();
        QTest::keyClick(dialog.lstUserID, Qt::Key_Delete);
        EXPECT_TRUE(answers.Requests.isEmpty());
        EXPECT_FALSE(SubKeys().contains(u"DB004"_qs));
        EXPECT_EQ(KeyringRead(TfrmLogon::PasswordKey(u"DB004"_qs)).Status, TKeyringStatus::NotFound);
        EXPECT_FALSE(ListedKeys(dialog).contains(u"DB004"_qs));
        // The deletion has shifted the rows, so the index is looked up again. DB001 still had the
        // secret "tiger-2", which the action has to remove just as the Delete key did for DB004.
        dialog.lstUserID->Item(int(ListedKeys(dialog).indexOf(u"DB001"_qs)))->SetSelected(true);
        dialog.actDelExecute();
        EXPECT_EQ(KeyringRead(TfrmLogon::PasswordKey(u"DB001"_qs)).Status, TKeyringStatus::NotFound);
    }
    EXPECT_TRUE(Notices.isEmpty());
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(LogonTest, WithoutAKeyringTheEntryIsSavedWithoutItsPasswordAndTheUserIsToldOnce) {
    // Runs again as a child process of this binary without the bus address.
    if (!qEnvironmentVariableIsSet("KXP_LOGON_CHILD")) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removing DISPLAY as well keeps D-Bus from starting a session bus through X11, which
        // could bring a keyring back.
        env.remove(u"DBUS_SESSION_BUS_ADDRESS"_qs);
        env.remove(u"DISPLAY"_qs);
        // Marks the child, which then goes past this branch and runs the real checks. Without the
        // mark it would start a child of its own.
        env.insert(u"KXP_LOGON_CHILD"_qs, u"1"_qs);
        QProcess child;
        child.setProcessEnvironment(env);
        // Puts both output channels into one, so that readAll shows everything the child printed
        // when its exit code is not 0.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The filter repeats the name of this test and has to be changed together with it, or the
        // child would not run these checks.
        child.start(
            QCoreApplication::applicationFilePath(),
            {u"--gtest_filter=LogonTest.WithoutAKeyringTheEntryIsSavedWithoutItsPasswordAndTheUserIsToldOnce"_qs});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
        return;
    }

    std::vector<TStep> steps;
    // Two different users make two entries, so a password fails to be stored twice in one process.
    // That is needed to show that the notice comes once and not with each save.
    for (const QString& user : {u"first"_qs, u"second"_qs})
        steps.push_back([user](TfrmLogon& D) {
            Fill(D, user, u"secret-x"_qs, u"d"_qs, u"h"_qs, u"5432"_qs);
            D.chkSave->SetChecked(true);
            D.btnOk->click();
        });
    for (const TStep& step : steps)
        EXPECT_EQ(
            WithDialogs({step}, [] { EXPECT_TRUE(TfrmLogon::ShowWindow({}, {}, {}, {}, {}, {}, false)); }),
            1);
    EXPECT_EQ(SubKeys(), (QStringList{u"DB000"_qs, u"DB001"_qs}));
    EXPECT_EQ(ValueOf(u"DATABASE\\DB001"_qs, u"UserID"_qs), u"second"_qs);
    EXPECT_EQ(ValueOf(u"DATABASE\\DB001"_qs, u"Password"_qs), u"<none>"_qs);
    EXPECT_FALSE(SettingsFile().contains("secret-x"));
    EXPECT_EQ(Notices, QStringList{NoKeyringNotice});
}

TEST_F(LogonTest, NoRoutineMeansNoLogon) {
    TfrmLogon::SetCreateConnectionRoutine({});
    EXPECT_FALSE(TfrmLogon::HasCreateConnectionRoutine());
    // A missing routine is reported by an exception that leaves ShowWindow, not through the error
    // display and another dialog, since no input of the user could make such a logon succeed.
    EXPECT_THROW(TfrmLogon::ShowWindow(u"h"_qs, u"1"_qs, u"d"_qs, {}, u"u"_qs, u"p"_qs, true), EKxException);
    EXPECT_FALSE(TkxRegistry().KeyExists(SettingsKeyPath(u"DATABASE"_qs)));
}

TEST_F(LogonTest, ASilentAbortEndsTheLogonWithoutADialog) {
    TfrmLogon::SetCreateConnectionRoutine([this](const TLogonValues& Values) {
        Logons.push_back(Values);
        // Abort throws the silent exception. The logon loop has to treat it differently from other
        // errors: nothing goes to Errors, no dialog follows, and ShowWindow returns false.
        Abort();
    });
    {
        TkxRegistry reg;
        ASSERT_TRUE(reg.OpenKey(SettingsKeyPath(u"GUI\\LOGON"_qs), true));
        reg.WriteInteger(u"Width"_qs, 480);
        reg.WriteInteger(u"Height"_qs, 100);  // below the minimum height
    }
    EXPECT_EQ(WithDialogs({},
                          [] {
                              EXPECT_FALSE(TfrmLogon::ShowWindow(u" h "_qs, u"1"_qs, u"d"_qs, {}, u" u "_qs,
                                                                 u"p"_qs, true));
                          }),
              0);
    ASSERT_EQ(Logons.size(), 1u);
    // The values come from the arguments and never passed through a dialog's OK, so the loop has
    // to trim them by itself.
    EXPECT_EQ(Logons[0].UserID, u"u"_qs) << "given values are trimmed";
    EXPECT_EQ(Logons[0].Host, u"h"_qs);
    EXPECT_EQ(Logons[0].Color, clBtnFace);
    EXPECT_TRUE(Errors.isEmpty());
    EXPECT_FALSE(TkxRegistry().KeyExists(SettingsKeyPath(u"DATABASE"_qs)));
    // The saved size is read and written back although no dialog was shown. 480 is above the
    // minimum width of 220 and stays, while a height of 100 is raised to the minimum of 500.
    EXPECT_EQ(ValueOf(u"GUI\\LOGON"_qs, u"Width"_qs), u"480"_qs);
    EXPECT_EQ(ValueOf(u"GUI\\LOGON"_qs, u"Height"_qs), u"500"_qs);
}

TEST_F(LogonTest, ImportSavesTheMatchThenReloadsWhatTheImportWrote) {
    RequireKeyring();
    WriteEntry({u"DB000"_qs, u"u"_qs, u"d"_qs, u"h"_qs, u"5432"_qs});
    int imports = 0;
    // Stands in for the import window: it gets the dialog's list, adds an entry to the store and
    // returns true. It refers to the local imports counter, so it is removed again right after the
    // import.
    TfrmLogon::SetImportRoutine([&](TkxListView* List) {
        ++imports;
        EXPECT_EQ(List->ItemCount(), 1);
        WriteEntry({u"DB001"_qs, u"imported"_qs, u"d"_qs, u"h"_qs, u"5432"_qs});
        return true;
    });
    TfrmLogon dialog(Main->Form());
    dialog.LoadConnectionList();
    dialog.UpdateActions();
    EXPECT_TRUE(dialog.actImport->isEnabled());
    // The same user, database, host and port as DB000, so the fields match that entry. Only the
    // comment set below differs, and it shows whether the import saved the match first.
    Fill(dialog, u"u"_qs, QString(), u"d"_qs, u"h"_qs, u"5432"_qs);
    dialog.txtComment->setText(u"取込前"_qs);
    TkxMsgAnswerScope answers;
    dialog.actImportExecute();
    TfrmLogon::SetImportRoutine({});
    EXPECT_EQ(imports, 1);
    EXPECT_FALSE(dialog.chkSave->Checked()) << "chkSave is restored";
    // The comment was written although chkSave was off when the import began. The import thus
    // saves regardless of the box and then leaves the box as the user had it.
    EXPECT_EQ(ValueOf(u"DATABASE\\DB000"_qs, u"Comment"_qs), u"取込前"_qs);
    // An import is no logon, so the last logon's values are not written.
    EXPECT_EQ(ValueOf(u"DATABASE"_qs, u"UserID"_qs), u"<none>"_qs);
    EXPECT_EQ(ListedKeys(dialog), (QStringList{u"DB000"_qs, u"DB001"_qs}));
    ASSERT_EQ(answers.Requests.size(), 1);
    EXPECT_EQ(answers.Requests[0].Text, u"接続情報を取り込みました。"_qs);
}

TEST_F(LogonTest, AgainstTheSandbox) {
    KX_REQUIRE_SERVER();
    RequireKeyring();
    ConnectForReal();
    const kxtest::PgServer& pg = kxtest::Server();

    // A wrong password: the server's error, then the dialog with the typed values; Cancel
    // returns false and leaves DATABASE alone.
    std::vector<TStep> steps{[&](TfrmLogon& D) {
        EXPECT_EQ(D.txtUserID->text(), pg.user);
        EXPECT_EQ(D.txtPassword->text(), u"wrong-pw"_qs);
        EXPECT_EQ(D.txtPort->text(), pg.port);
        D.btnCancel->click();
    }};
    EXPECT_EQ(WithDialogs(steps,
                          [&] {
                              EXPECT_FALSE(TfrmLogon::ShowWindow(pg.host, pg.port, pg.database, {}, pg.user,
                                                                 u"wrong-pw"_qs, true));
                          }),
              1);
    ASSERT_EQ(Errors.size(), 1);
    // The server words this message in its own language, so the English and the Japanese text are
    // both accepted.
    EXPECT_TRUE(Errors[0].contains(u"password authentication failed"_qs) ||
                Errors[0].contains(u"パスワード認証"_qs))
        << Errors[0].toStdString();
    EXPECT_FALSE(TkxRegistry().KeyExists(SettingsKeyPath(u"DATABASE"_qs)));
    EXPECT_TRUE(Connections.empty());

    // No listener: the connection-refused text, then the dialog.
    Errors.clear();
    // Nothing is expected to listen on port 1 of the local machine, so the attempt is refused at
    // once instead of running into a timeout.
    EXPECT_EQ(WithDialogs({},
                          [&] {
                              EXPECT_FALSE(TfrmLogon::ShowWindow(u"127.0.0.1"_qs, u"1"_qs, pg.database, {},
                                                                 pg.user, pg.password, true));
                          }),
              1);
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].contains(u"refused"_qs) || Errors[0].contains(u"拒否"_qs))
        << Errors[0].toStdString();

    // Picking a saved entry fills every field, the password from the keyring, and OK connects.
    WriteEntry({u"DB020"_qs, pg.user, pg.database, pg.host, pg.port, u"public"_qs, u"sandbox"_qs});
    // WriteEntry stores no password, so the secret is put directly under the name the dialog will
    // look for.
    ASSERT_TRUE(KeyringWrite(TfrmLogon::PasswordKey(u"DB020"_qs), pg.password).Ok());
    steps = {[&](TfrmLogon& D) {
        // Nothing is saved as a last logon yet, so the fields start empty; whatever they hold
        // after the selection came from the entry and the keyring.
        EXPECT_TRUE(D.txtPassword->text().isEmpty());
        ASSERT_EQ(D.lstUserID->ItemCount(), 1);
        D.lstUserID->Item(0)->SetSelected(true);
        EXPECT_EQ(D.txtUserID->text(), pg.user);
        EXPECT_EQ(D.txtPassword->text(), pg.password);
        EXPECT_EQ(D.txtDatabase->text(), pg.database);
        EXPECT_EQ(D.txtHost->text(), pg.host);
        EXPECT_EQ(D.txtPort->text(), pg.port);
        EXPECT_EQ(D.txtSchema->text(), u"public"_qs);
        EXPECT_EQ(D.txtComment->text(), u"sandbox"_qs);
        D.btnOk->click();
    }};
    EXPECT_EQ(WithDialogs(steps, [] { EXPECT_TRUE(TfrmLogon::ShowWindow({}, {}, {}, {}, {}, {}, false)); }),
              1);
    ASSERT_EQ(Connections.size(), 1u);
    EXPECT_TRUE(Connections[0]->Connected());
    EXPECT_EQ(ValueOf(u"DATABASE"_qs, u"UserID"_qs), pg.user);
    // The successful logon writes the last values and the order of the rows; DB020 is the only
    // row, so Sort is just its name.
    EXPECT_EQ(ValueOf(u"DATABASE"_qs, u"Sort"_qs), u"DB020"_qs);

    // A command-line logon that matches the entry uses its stored password, without a dialog;
    // the environment's password is out of the way so that only the keyring can supply it.
    Errors.clear();
    // The client library falls back on PGPASSWORD and the password file when it gets no password,
    // which would let this logon succeed without the keyring. PGPASSFILE is pointed at a missing
    // file, because merely unsetting it would bring the default file in the home folder into play.
    const QByteArray envPassword = qgetenv("PGPASSWORD"), envPassFile = qgetenv("PGPASSFILE");
    qunsetenv("PGPASSWORD");
    qputenv("PGPASSFILE", "/nonexistent");
    EXPECT_EQ(WithDialogs({},
                          [&] {
                              // The host is given in capitals to show that it matches the entry
                              // regardless of case; user, database, port and schema are equal. The
                              // empty password is then filled from the keyring before the first
                              // attempt, so no dialog is needed.
                              EXPECT_TRUE(TfrmLogon::ShowWindow(pg.host.toUpper(), pg.port, pg.database,
                                                                u"public"_qs, pg.user, {}, true));
                          }),
              0);
    qputenv("PGPASSWORD", envPassword);
    if (envPassFile.isEmpty())
        qunsetenv("PGPASSFILE");
    else
        qputenv("PGPASSFILE", envPassFile);
    ASSERT_EQ(Connections.size(), 2u);
    EXPECT_EQ(Logons.back().Password, pg.password);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
    // SetUp does not clear the keyring, so the secret is removed here.
    KeyringDelete(TfrmLogon::PasswordKey(u"DB020"_qs));
}

TEST(LogonPassFile, MatchesByTheClientLibrarysRules) {
    // Each line reads host:port:database:user:password, and a backslash keeps the next character
    // from acting as a separator or an escape. The backslashes are doubled for C++. Some lines end
    // in CR LF, and the CR must not become part of the password. The last line matches everything,
    // so the answer "fallback" proves that no earlier line did.
    const QByteArray file =
        "# comment:5432:*:u:no\r\n"
        "\n"
        "db\\:host:5432:*:u:colon-host\n"
        "localhost:5432:sales:u:local\r\n"
        "h:*:*:admin:any-port\n"
        "h:5433:*:esc\\\\aped:pw\\:with\\:colons:ignored\n"
        "h:5432:first:u:one\n"
        "h:5432:first:u:two\n"
        "h:5432:blank:u:\n"
        "*:*:*:*:fallback\n";
    // Two cases are easy to get wrong. For database "blank" the first matching line has an empty
    // password, and the search ends there with nothing instead of going on to "fallback". For the
    // host "# comment" the first line would fit field by field, so "fallback" shows that it was
    // skipped as a comment.
    const struct {
        const char* Name;
        QString Host, Port, Database, User, Password;
    } cases[] = {
        {"escaped colon in the host", u"db:host"_qs, u"5432"_qs, u"x"_qs, u"u"_qs, u"colon-host"_qs},
        {"empty host is localhost", QString(), u"5432"_qs, u"sales"_qs, u"u"_qs, u"local"_qs},
        {"the default socket folder is localhost", u"/var/run/postgresql"_qs, u"5432"_qs, u"sales"_qs,
         u"u"_qs, u"local"_qs},
        {"another socket folder is itself", u"/tmp"_qs, u"5432"_qs, u"sales"_qs, u"u"_qs, u"fallback"_qs},
        {"empty port is 5432", u"localhost"_qs, QString(), u"sales"_qs, u"u"_qs, u"local"_qs},
        {"wildcard port", u"h"_qs, u"6000"_qs, u"d"_qs, u"admin"_qs, u"any-port"_qs},
        {"escaped user and password", u"h"_qs, u"5433"_qs, u"d"_qs, u"esc\\aped"_qs, u"pw:with:colons"_qs},
        {"the first match wins", u"h"_qs, u"5432"_qs, u"first"_qs, u"u"_qs, u"one"_qs},
        {"an empty password supplies nothing", u"h"_qs, u"5432"_qs, u"blank"_qs, u"u"_qs, QString()},
        {"case counts", u"H"_qs, u"5432"_qs, u"first"_qs, u"u"_qs, u"fallback"_qs},
        {"a comment is no entry", u"# comment"_qs, u"5432"_qs, u"x"_qs, u"u"_qs, u"fallback"_qs},
        {"no database finds nothing", u"h"_qs, u"5432"_qs, QString(), u"u"_qs, QString()},
        {"no user finds nothing", u"h"_qs, u"5432"_qs, u"d"_qs, QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PassFilePassword(file, c.Host, c.Port, c.Database, c.User), c.Password) << c.Name;
    EXPECT_EQ(PassFilePassword("h:5432:d:u", u"h"_qs, u"5432"_qs, u"d"_qs, u"u"_qs), QString())
        << "a line without a password field";
    // The escape has no character after it, so the parser must stop at the end of the line and not
    // read beyond it.
    EXPECT_EQ(PassFilePassword("h:5432:d:u\\", u"h"_qs, u"5432"_qs, u"d"_qs, u"u"_qs), QString())
        << "a line ending in a backslash";
}

TEST_F(LogonTest, AnEmptyPasswordConnectsWhenThePasswordFileHasOne) {
    KX_REQUIRE_SERVER();
    ConnectForReal();
    const kxtest::PgServer& pg = kxtest::Server();
    QTemporaryDir folder;
    const QString file = folder.filePath(u"pgpass"_qs);
    // The mode is set again after each write because it is part of the test: a password file that
    // others can read is ignored.
    auto writeFile = [&](const QString& line, QFileDevice::Permissions mode) {
        kxtest::WriteTestFile(folder.path(), u"pgpass"_qs, line.toUtf8() + "\n");
        QFile::setPermissions(file, mode);
    };
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Only the file may answer: no password in the environment.
    const QByteArray envPassword = qgetenv("PGPASSWORD"), envPassFile = qgetenv("PGPASSFILE");
    qunsetenv("PGPASSWORD");
    qputenv("PGPASSFILE", file.toLocal8Bit());
    // Puts both variables back on every way out of the test, including a return from a failed
    // ASSERT, so that later tests see the old password settings.
    struct TEnvBack {
        QByteArray Password, PassFile;
        ~TEnvBack() {
            qputenv("PGPASSWORD", Password);
            qputenv("PGPASSFILE", PassFile);
        }
    } envBack{envPassword, envPassFile};

    // Ends in the colon before the password. With the password appended it is a complete line; by
    // itself it is a matching line with an empty password, which must leave OK disabled.
    const QString entry = u"%1:%2:*:%3:"_qs.arg(pg.host, pg.port, pg.user);
    TfrmLogon dialog(Main->Form());
    Fill(dialog, pg.user, QString(), pg.database, pg.host, pg.port);
    const struct {
        const char* Name;
        QString Line;
        QFileDevice::Permissions Mode;
        bool Enabled;
    } files[] = {
        {"an entry for the values", entry + pg.password, ownerOnly, true},
        {"another port only", u"%1:1:*:%2:x"_qs.arg(pg.host, pg.user), ownerOnly, false},
        {"a file others may read is ignored", entry + pg.password, ownerOnly | QFileDevice::ReadOther, false},
        {"a wildcard entry", u"*:*:*:*:"_qs + pg.password, ownerOnly, true},
        {"an empty password", entry, ownerOnly, false},
    };
    // The expression &f - files is the index of the case, so the files get modification times one
    // second apart: the fourth is dated three seconds ahead.
    for (const auto& f : files) {
        writeFile(f.Line, f.Mode);
        // The same size and second as the file before must not hide the change.
        QFile(file).setFileTime(QDateTime::currentDateTime().addSecs(&f - files),
                                QFileDevice::FileModificationTime);
        // No field changes here, only the file, so nothing but this call makes the dialog look at
        // it again.
        dialog.UpdateActions();
        EXPECT_EQ(dialog.actOk->isEnabled(), f.Enabled) << f.Name;
    }
    qputenv("PGPASSFILE", QByteArray("/nonexistent"));
    dialog.UpdateActions();
    EXPECT_FALSE(dialog.actOk->isEnabled()) << "no file";
    qputenv("PGPASSFILE", file.toLocal8Bit());

    // OK with the password field empty: the library finds it and the logon connects.
    writeFile(entry + pg.password, ownerOnly);
    std::vector<TStep> steps{[&](TfrmLogon& D) {
        Fill(D, pg.user, QString(), pg.database, pg.host, pg.port);
        D.UpdateActions();
        EXPECT_TRUE(D.btnOk->isEnabled());
        D.btnOk->click();
    }};
    EXPECT_EQ(WithDialogs(steps, [] { EXPECT_TRUE(TfrmLogon::ShowWindow({}, {}, {}, {}, {}, {}, false)); }),
              1);
    ASSERT_EQ(Connections.size(), 1u);
    EXPECT_TRUE(Connections[0]->Connected());
    // The dialog passes the password on as empty. It uses the file only to decide whether OK is
    // allowed, and the library reads the actual password when it connects.
    EXPECT_TRUE(Logons.back().Password.isEmpty());
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();

    // A password in the file that the server refuses: the server's error and the dialog again.
    writeFile(entry + u"not-the-password"_qs, ownerOnly);
    // The first step fills the fields and presses OK as before. The server then refuses the
    // password from the file, which gives one error and a second dialog; this step cancels it, so
    // two dialogs are counted.
    steps.push_back([](TfrmLogon& D) { D.btnCancel->click(); });
    EXPECT_EQ(WithDialogs(steps, [] { EXPECT_FALSE(TfrmLogon::ShowWindow({}, {}, {}, {}, {}, {}, false)); }),
              2);
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].contains(u"password authentication failed"_qs) ||
                Errors[0].contains(u"パスワード認証"_qs))
        << Errors[0].toStdString();
    // Still the one connection from the successful logon above.
    EXPECT_EQ(Connections.size(), 1u);
}

}  // namespace
