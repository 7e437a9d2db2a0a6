#pragma once
// A real main window and connection window on the family fixture's database, with the trigger
// and rule windows registered: for the window tests of both.

#include <gtest/gtest.h>

#include <functional>

#include "dbcapture.h"
#include "family_fixture.h"
#include "main/fobject.h"
#include "objwin/table/frule.h"
#include "objwin/table/ftrigger.h"
#include "objwin_windows_fixture.h"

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

class TFamilyWindows : public TObjwinWindowsOn<TFamilyDatabase> {
protected:
    void RegisterWindows() override {
        RegisterTriggerWindow();
        RegisterRuleWindow();
    }
    // The object's script through the connection window's script output.
    QString Script(int Kind, const QString& Table, const QString& Name, TfrmObject* On = nullptr) {
        return OutputScript(On, Kind, QStringLiteral("s"), Name, {}, {}, TOid(), Table);
    }
    template <class T>
    T* Open(int Kind, const QString& Table, const QString& Name, TOpenMode Mode = omDefine,
            TfrmObject* On = nullptr) {
        return OpenOn<T>(On, Kind, QStringLiteral("s"), Name, Mode, TOid(), Table);
    }
    // The DDL among the sent statements.
    static QStringList DDL(const TStatementCapture& Sent) {
        return StatementsStarting(Sent, {"DROP ", "CREATE ", "ALTER ", "COMMENT "});
    }
};

}  // namespace kxtest
