#pragma once
// A real main window and connection window for the object window tests: UseLowerName on, every
// compile committed, no DDL dialog, no source history, scripts that name their schema; the
// options and data folder put back afterwards. The derived fixture makes the database the
// connection window logs on to and registers the windows it drives.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>

#include <initializer_list>
#include <memory>

#include "controls/fddlexec.h"
#include "core/kxsub.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_records.h"
#include "dbcapture.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "platform/ui/msgbox.h"
#include "testenv.h"

namespace kxtest {

class TObjwinWindows : public ::testing::Test {
protected:
    // Makes the database (after the options are set, before the windows).
    virtual void MakeDatabase() = 0;
    // The database's name.
    virtual QString DatabaseName() const = 0;
    // Drops what MakeDatabase made (after the windows and core services are gone).
    virtual void DropDatabase() = 0;
    // The windows the tests drive, registered after the logon.
    virtual void RegisterWindows() {}

    void SetUp() override {
        KX_REQUIRE_SERVER();
        InitializeCoreServices();
        Saved = GlobalOption;
        SavedScript = GlobalScriptOption;
        SavedDataDir = GlobalDataDir;
        Started = true;
        GlobalOption.UseLowerName = true;
        GlobalOption.UpdateToCommit = true;  // each compile is committed where the dumps see it
        GlobalOption.ShowDDL = false;
        GlobalOption.CloseDDL = true;
        GlobalOption.SaveBeforeSrc = GlobalOption.SaveAfterSrc = false;
        MakeDatabase();
        Main = std::make_unique<TfrmMain>();
        Main->resize(1100, 800);
        Main->show();
        W = Logon();
        // Scripts name the schema, so that psql replays them on any search path.
        GlobalScriptOption.Owner = 0;
        RegisterWindows();
    }
    void TearDown() override {
        for (TfrmDDLExec* D : TfrmDDLExec::OpenDialogs()) delete D;
        {
            // A window left modified closes without its question.
            TkxMsgAnswerScope Answers(TkxMsgAnswer{IDNO, {}, {}});
            if (Main) Main->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Main.reset();
        if (Started) {
            GlobalOption = Saved;
            GlobalScriptOption = SavedScript;
            GlobalDataDir = SavedDataDir;
            FinalizeCoreServices();
            Started = false;
        }
        DropDatabase();
    }

    // A connection window on the database, logged on to Schema (LogonSchema when empty).
    TfrmObject* Logon(const QString& Schema = QString()) {
        const PgServer& S = Server();
        auto* Form = new TfrmObject(Main.get(), S.host, S.port, DatabaseName(),
                                    Schema.isEmpty() ? LogonSchema : Schema, S.user, S.password, 0x00F0CAA6);
        QCoreApplication::processEvents();
        return Form;
    }
    // The object's script through the script output of On (W when null), from its UTF-16 buffer.
    QString OutputScript(TfrmObject* On, int Kind, const QString& Schema, const QString& Name,
                         const QString& NewSchema, const QString& NewName, TOid OID, const QString& Table) {
        QBuffer B;
        B.open(QIODevice::WriteOnly);
        const TScriptOutcome R =
            (On ? On : W)->OutputScript(Kind, Schema, Name, &B, NewSchema, NewName, OID, Table);
        EXPECT_TRUE(R.HasWriter);
        const QByteArray& D = B.data();
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(D.constData()), D.size() / 2);
    }
    // The window On (W when null) opens on the object, as class T; nullptr when it is another.
    template <class T>
    T* OpenOn(TfrmObject* On, int Kind, const QString& Schema, const QString& Name, TOpenMode Mode, TOid OID,
              const QString& Table) {
        QWidget* Form = (On ? On : W)->OpenObject(Kind, Schema, Name, Mode, false, 0, OID, Table);
        QCoreApplication::processEvents();
        return qobject_cast<T*>(Form);
    }
    // The sent statements that start with one of Words ("DROP ", ...), trimmed.
    static QStringList StatementsStarting(const TStatementCapture& Sent,
                                          std::initializer_list<const char*> Words) {
        QStringList R;
        for (const QString& S : Sent.Texts())
            for (const char* Word : Words)
                if (S.trimmed().startsWith(QLatin1String(Word))) R << S.trimmed();
        return R;
    }

    QString LogonSchema = QStringLiteral("s");
    TkxOption Saved;
    TScriptOption SavedScript;
    QString SavedDataDir;
    std::unique_ptr<TfrmMain> Main;
    TfrmObject* W = nullptr;

private:
    bool Started = false;
};

// The same on a database object of type TDatabase (default-constructed, its Db a temporary
// database), held in F.
template <class TDatabase>
class TObjwinWindowsOn : public TObjwinWindows {
protected:
    void MakeDatabase() override { F = std::make_unique<TDatabase>(); }
    QString DatabaseName() const override { return F->Db.Name(); }
    void DropDatabase() override { F.reset(); }

    std::unique_ptr<TDatabase> F;
};

}  // namespace kxtest
