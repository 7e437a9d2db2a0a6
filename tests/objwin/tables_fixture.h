#pragma once
// The tables of tests/objwin/tables.sql in a test database: every kind of table the table
// window opens. The roles the fixture grants to are made for this run (roles are
// cluster-wide) and dropped with what they own when the fixture ends.

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "sqlfixture.h"
#include "testenv.h"
#include "testroles.h"

namespace kxtest {

#define KX_TABLES_SQL QStringLiteral(KXP_SOURCE_DIR "/tests/objwin/tables.sql")

class TTablesFixture {
public:
    // Loads the fixture into Db: the @super section as the superuser, @owner (and @big when
    // WithBig) as the test role. The @session section is LoadSession's. Errors raise.
    explicit TTablesFixture(const TPgTempDatabase& Db, bool WithBig = true) : FSuper(Db.ConnectSuperuser()) {
        const QString Suffix = Db.Name().section(u'_', -1);
        FGroupRole = u"kx_r1_"_qs + Suffix;
        FLoginRole = u"kx r,2 "_qs + Suffix;
        FRoles << Quote(FGroupRole) << Quote(FLoginRole);
        try {
            Run(*FSuper, u"super"_qs);
            auto Owner = Db.Connect();
            Run(*Owner, u"owner"_qs);
            if (WithBig) Run(*Owner, u"big"_qs);
        } catch (...) {
            DropTestRoles(*FSuper, FRoles);
            throw;
        }
    }
    ~TTablesFixture() { DropTestRoles(*FSuper, FRoles); }
    TTablesFixture(const TTablesFixture&) = delete;
    TTablesFixture& operator=(const TTablesFixture&) = delete;

    // The group role (no login) and the login role of the policies and grants.
    const QString& GroupRole() const { return FGroupRole; }
    const QString& LoginRole() const { return FLoginRole; }

    // The temporary tables, on the session that is to see them.
    void LoadSession(TFDConnection& Session) const { Run(Session, u"session"_qs); }

    // The statements of one section of the file, the role names filled in.
    QStringList Section(const QString& Name) const {
        QFile F(KX_TABLES_SQL);
        if (!F.open(QIODevice::ReadOnly)) throw std::runtime_error("tables.sql is missing");
        const QString Text = QString::fromUtf8(F.readAll());
        const QString Marker = u"\n-- @"_qs + Name + u'\n';
        const qsizetype Start = Text.indexOf(Marker);
        if (Start < 0) throw std::runtime_error("tables.sql has no such section");
        const qsizetype End = Text.indexOf(u"\n-- @"_qs, Start + Marker.size());
        QString Body = Text.mid(Start + Marker.size(), End < 0 ? -1 : End - Start - Marker.size());
        Body.replace(u"@OWNER@"_qs, Quote(Server().user));
        Body.replace(u"@R1@"_qs, Quote(FGroupRole));
        Body.replace(u"@R2@"_qs, Quote(FLoginRole));
        return SplitSqlScript(Body);
    }

private:
    static QString Quote(const QString& Name) {
        return u'"' + QString(Name).replace(u'"', u"\"\""_qs) + u'"';
    }
    void Run(TFDConnection& C, const QString& Name) const {
        for (const QString& Statement : Section(Name)) C.ExecSQL(Statement);
    }

    std::unique_ptr<TFDConnection> FSuper;
    QString FGroupRole;
    QString FLoginRole;
    QStringList FRoles;
};

}  // namespace kxtest
