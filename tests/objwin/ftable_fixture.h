#pragma once
// The fixture tables (tests/objwin/tables.sql, without the million rows) and what the table
// window's tests ask of them besides.

#include <QPair>
#include <QString>

#include <memory>

#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "tables_fixture.h"

namespace kxtest {

class TTableWindowFixture : public TTablesFixture {
public:
    explicit TTableWindowFixture(const TPgTempDatabase& Db) : TTablesFixture(Db, false), FConn(Db.Connect()) {}

    // Every table of the fixture's schemas, by schema and name.
    QList<QPair<QString, QString>> TableNames() const {
        TFDQuery Q(FConn.get());
        Q.Open(u"SELECT n.nspname, c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
               "WHERE n.nspname IN ('s1', 's.x') AND c.relkind IN ('r', 'p', 'f') ORDER BY 1, 2"_qs);
        QList<QPair<QString, QString>> Names;
        for (; !Q.Eof(); Q.Next()) Names << qMakePair(Q.Fields(0).AsString(), Q.Fields(1).AsString());
        return Names;
    }
    // The name of the TOAST table of Schema.Name in pg_toast.
    QString ToastTableOf(const QString& Schema, const QString& Name) const {
        TFDQuery Q(FConn.get());
        Q.SetSQL(u"SELECT t.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                 "JOIN pg_class t ON t.oid = c.reltoastrelid WHERE n.nspname = :S AND c.relname = :N"_qs);
        Q.ParamByName(u"S"_qs).SetAsString(Schema);
        Q.ParamByName(u"N"_qs).SetAsString(Name);
        Q.Open();
        return Q.Eof() ? QString() : Q.Fields(0).AsString();
    }

private:
    std::unique_ptr<TFDConnection> FConn;
};

}  // namespace kxtest
