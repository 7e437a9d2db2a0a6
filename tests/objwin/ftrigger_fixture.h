#pragma once
// A real main window and connection window on the family fixture's database, with the trigger
// and rule windows registered: for the window tests of both.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>

#include <functional>
#include <memory>

#include "controls/fddlexec.h"
#include "core/kxsub.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_records.h"
#include "dbcapture.h"
#include "family_fixture.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "objwin/table/frule.h"
#include "objwin/table/ftrigger.h"
#include "platform/ui/msgbox.h"

namespace kxtest {

// The triggers and rules of family.sql, by table and name.
struct TFamilyObject {
    const char* Table;
    const char* Name;
};
inline constexpr TFamilyObject FamilyTriggers[] = {{"t", "trg_after_update"},
                                                   {"t", "trg2"},
                                                   {"t", "trg_const"},
                                                   {"v", "trg_view"},
                                                   {"Mixed Case", "x.\"a\";drop/**/y;--"}};
inline constexpr TFamilyObject FamilyRules[] = {
    {"q", "r1"}, {"q", "r2"}, {"Mixed Case", "x.\"a\";drop/**/y;--"}};

class TFamilyWindows : public ::testing::Test {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        InitializeCoreServices();
        Saved = GlobalOption;
        SavedScript = GlobalScriptOption;
        GlobalOption.UseLowerName = true;
        GlobalOption.UpdateToCommit = true;  // each compile is committed where the dumps see it
        GlobalOption.ShowDDL = false;
        GlobalOption.CloseDDL = true;
        GlobalOption.SaveBeforeSrc = GlobalOption.SaveAfterSrc = false;
        F = std::make_unique<TFamilyDatabase>();
        Main = std::make_unique<TfrmMain>();
        Main->resize(1100, 800);
        Main->show();
        W = Logon();
        // Scripts name the schema, so that psql replays them on any search path.
        GlobalScriptOption.Owner = 0;
        RegisterTriggerWindow();
        RegisterRuleWindow();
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
        if (F) {
            GlobalOption = Saved;
            GlobalScriptOption = SavedScript;
            FinalizeCoreServices();
        }
        F.reset();
    }

    // A connection window on the fixture's database, logged on to schema s.
    TfrmObject* Logon() {
        const PgServer& S = Server();
        auto* Form = new TfrmObject(Main.get(), S.host, S.port, F->Db.Name(), QStringLiteral("s"), S.user,
                                    S.password, 0x00F0CAA6);
        QCoreApplication::processEvents();
        return Form;
    }
    // The object's script through the connection window's script output.
    QString Script(int Kind, const QString& Table, const QString& Name, TfrmObject* On = nullptr) {
        QBuffer B;
        B.open(QIODevice::WriteOnly);
        const TScriptOutcome R =
            (On ? On : W)->OutputScript(Kind, QStringLiteral("s"), Name, &B, {}, {}, TOid(), Table);
        EXPECT_TRUE(R.HasWriter);
        const QByteArray& D = B.data();
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(D.constData()), D.size() / 2);
    }
    template <class T>
    T* Open(int Kind, const QString& Table, const QString& Name, TOpenMode Mode = omDefine,
            TfrmObject* On = nullptr) {
        QWidget* Form =
            (On ? On : W)->OpenObject(Kind, QStringLiteral("s"), Name, Mode, false, 0, TOid(), Table);
        QCoreApplication::processEvents();
        return qobject_cast<T*>(Form);
    }
    // The DDL among the sent statements.
    static QStringList DDL(const TStatementCapture& Sent) {
        QStringList R;
        for (const QString& S : Sent.Texts())
            for (const char* Word : {"DROP ", "CREATE ", "ALTER ", "COMMENT "})
                if (S.trimmed().startsWith(QLatin1String(Word))) R << S.trimmed();
        return R;
    }

    TkxOption Saved;
    TScriptOption SavedScript;
    std::unique_ptr<TFamilyDatabase> F;
    std::unique_ptr<TfrmMain> Main;
    TfrmObject* W = nullptr;
};

}  // namespace kxtest
