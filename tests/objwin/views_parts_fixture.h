#pragma once
// The views, materialized views and partitioned tables of tests/objwin/views_parts.sql in a
// database of their own, and a real main window and connection window on it.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>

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
#include "platform/ui/msgbox.h"

namespace kxtest {

// The schemas the fixture makes.
inline const QStringList ViewsPartsSchemas{QStringLiteral("s"), QStringLiteral("Mixed Case")};

// A database with views_parts.sql loaded. Login and Group are roles made for this run
// (kx_<random>_u1 and kx_<random>_r1), dropped with what they own afterwards.
class TViewsPartsDatabase : public TFamilyDatabase {
public:
    TViewsPartsDatabase()
        : TFamilyDatabase(QStringLiteral(KXP_SOURCE_DIR "/tests/objwin/views_parts.sql"), QStringLiteral("kxvp")) {}

    // pg_dump --schema-only of every fixture schema, one after the other.
    QStringList Dump() const {
        QStringList All;
        for (const QString& S : ViewsPartsSchemas)
            All << DumpSchema(Db, QLatin1Char('"') + S + QLatin1Char('"'));
        return All;
    }
};

// A real main window and a connection window (schema s, UseLowerName on, ShowDDL off, every
// compile committed) on the fixture. Derived fixtures register the windows they drive.
class TViewsPartsWindows : public ::testing::Test {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        InitializeCoreServices();
        Saved = GlobalOption;
        SavedScript = GlobalScriptOption;
        GlobalOption.UseLowerName = true;
        GlobalOption.UpdateToCommit = true;
        GlobalOption.ShowDDL = false;
        GlobalOption.CloseDDL = true;
        GlobalOption.SaveBeforeSrc = GlobalOption.SaveAfterSrc = false;
        F = std::make_unique<TViewsPartsDatabase>();
        Main = std::make_unique<TfrmMain>();
        Main->resize(1100, 800);
        Main->show();
        W = Logon();
        GlobalScriptOption.Owner = 0;
    }
    void TearDown() override {
        for (TfrmDDLExec* D : TfrmDDLExec::OpenDialogs()) delete D;
        {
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

    TfrmObject* Logon() {
        const PgServer& S = Server();
        auto* Form = new TfrmObject(Main.get(), S.host, S.port, F->Db.Name(), QStringLiteral("s"), S.user,
                                    S.password, 0x00F0CAA6);
        QCoreApplication::processEvents();
        return Form;
    }
    // The object's script through the connection window's script output (UTF-16 buffer).
    QString Script(int Kind, const QString& Schema, const QString& Name, const QString& NewSchema = {},
                   const QString& NewName = {}, TfrmObject* On = nullptr) {
        QBuffer B;
        B.open(QIODevice::WriteOnly);
        const TScriptOutcome R = (On ? On : W)->OutputScript(Kind, Schema, Name, &B, NewSchema, NewName, TOid(), {});
        EXPECT_TRUE(R.HasWriter);
        const QByteArray& D = B.data();
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(D.constData()), D.size() / 2);
    }
    template <class T>
    T* Open(int Kind, const QString& Schema, const QString& Name, TOpenMode Mode = omDefine,
            TfrmObject* On = nullptr) {
        QWidget* Form = (On ? On : W)->OpenObject(Kind, Schema, Name, Mode, false, 0, TOid(), {});
        QCoreApplication::processEvents();
        return qobject_cast<T*>(Form);
    }
    // The DDL among the sent statements.
    static QStringList DDL(const TStatementCapture& Sent) {
        QStringList R;
        for (const QString& S : Sent.Texts())
            for (const char* Word : {"DROP ", "CREATE ", "ALTER ", "COMMENT ", "GRANT ", "REVOKE ", "REFRESH "})
                if (S.trimmed().startsWith(QLatin1String(Word))) R << S.trimmed();
        return R;
    }

    TkxOption Saved;
    TScriptOption SavedScript;
    std::unique_ptr<TViewsPartsDatabase> F;
    std::unique_ptr<TfrmMain> Main;
    TfrmObject* W = nullptr;
};

}  // namespace kxtest
