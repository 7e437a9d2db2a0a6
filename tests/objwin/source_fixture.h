#pragma once
// The stored programs and types of tests/objwin/source.sql (schema src) in a test database. The
// group role the fixture grants to is made for this run and dropped with what it owns.

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "sqlfixture.h"
#include "testenv.h"
#include "testroles.h"

namespace kxtest {

#define KX_SOURCE_SQL QStringLiteral(KXP_SOURCE_DIR "/tests/objwin/source.sql")

class TSourceFixture {
public:
    // Loads the @super section as the superuser, then @owner as the test role. Errors raise.
    explicit TSourceFixture(const TPgTempDatabase& Db) : FSuper(Db.ConnectSuperuser()) {
        FGroupRole = u"kx_src_"_qs + Db.Name().section(u'_', -1);
        try {
            Run(*FSuper, u"super"_qs);
            auto Owner = Db.Connect();
            Run(*Owner, u"owner"_qs);
        } catch (...) {
            DropTestRoles(*FSuper, {Quote(FGroupRole)});
            throw;
        }
    }
    ~TSourceFixture() { DropTestRoles(*FSuper, {Quote(FGroupRole)}); }
    TSourceFixture(const TSourceFixture&) = delete;
    TSourceFixture& operator=(const TSourceFixture&) = delete;

    // The group role granted USAGE on src.mood.
    const QString& GroupRole() const { return FGroupRole; }
    // The superuser connection the @super section ran on (for what only it may re-create).
    TFDConnection& Super() const { return *FSuper; }

    // The statements of one section of the file, the role names filled in.
    QStringList Section(const QString& Name) const {
        QFile F(KX_SOURCE_SQL);
        if (!F.open(QIODevice::ReadOnly)) throw std::runtime_error("source.sql is missing");
        const QString Text = QString::fromUtf8(F.readAll());
        const QString Marker = u"\n-- @"_qs + Name + u'\n';
        const qsizetype Start = Text.indexOf(Marker);
        if (Start < 0) throw std::runtime_error("source.sql has no such section");
        const qsizetype End = Text.indexOf(u"\n-- @"_qs, Start + Marker.size());
        QString Body = Text.mid(Start + Marker.size(), End < 0 ? -1 : End - Start - Marker.size());
        Body.replace(u"@OWNER@"_qs, Quote(Server().user));
        Body.replace(u"@R1@"_qs, Quote(FGroupRole));
        return SplitSqlScript(Body);
    }

private:
    static QString Quote(const QString& Name) { return u'"' + QString(Name).replace(u'"', u"\"\""_qs) + u'"'; }
    void Run(TFDConnection& C, const QString& Name) const {
        for (const QString& Statement : Section(Name)) C.ExecSQL(Statement);
    }

    std::unique_ptr<TFDConnection> FSuper;
    QString FGroupRole;
};

}  // namespace kxtest
