#pragma once
// The views, materialized views and partitioned tables of tests/objwin/views_parts.sql in a
// database of their own, and a real main window and connection window on it.

#include <gtest/gtest.h>

#include "dbcapture.h"
#include "family_fixture.h"
#include "main/fobject.h"
#include "objwin_windows_fixture.h"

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
class TViewsPartsWindows : public TObjwinWindowsOn<TViewsPartsDatabase> {
protected:
    // The object's script through the connection window's script output.
    QString Script(int Kind, const QString& Schema, const QString& Name, const QString& NewSchema = {},
                   const QString& NewName = {}, TfrmObject* On = nullptr) {
        return OutputScript(On, Kind, Schema, Name, NewSchema, NewName, TOid(), {});
    }
    template <class T>
    T* Open(int Kind, const QString& Schema, const QString& Name, TOpenMode Mode = omDefine,
            TfrmObject* On = nullptr) {
        return OpenOn<T>(On, Kind, Schema, Name, Mode, TOid(), {});
    }
    // The DDL among the sent statements.
    static QStringList DDL(const TStatementCapture& Sent) {
        return StatementsStarting(
            Sent, {"DROP ", "CREATE ", "ALTER ", "COMMENT ", "GRANT ", "REVOKE ", "REFRESH "});
    }
};

}  // namespace kxtest
