#pragma once
// Settings tests: a store in a folder of the test's own, the folders under it, the fake main
// window, and every option record back at its zero values.

#include <gtest/gtest.h>

#include <QDir>
#include <QMap>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_options.h"
#include "core/kxsub_records.h"
#include "fakemainwindow.h"
#include "platform/registry/regstore.h"

namespace kxtest {

// Each stored value becomes another of its type: DWORD 0 <-> 1 and other numbers + 1, text
// + "x", date-times a day later.
inline void ChangeEveryValue(TkxRegistry& Reg) {
    QStringList names;
    Reg.GetValueNames(names);
    for (const QString& name : names) {
        switch (Reg.GetDataType(name)) {
            case rdInteger: {
                const int v = Reg.ReadInteger(name);
                Reg.WriteInteger(name, v == 0 ? 1 : v == 1 ? 0 : v + 1);
                break;
            }
            case rdString:
                Reg.WriteString(name, Reg.ReadString(name) + u"x"_qs);
                break;
            case rdBinary:
                Reg.WriteDateTime(name, Reg.ReadDateTime(name).addDays(1));
                break;
            default:
                ADD_FAILURE() << "unexpected type of " << name.toStdString();
        }
    }
}

inline QMap<QString, QVariant> Snapshot(const TkxRegistry& Reg) {
    QMap<QString, QVariant> values;
    QStringList names;
    Reg.GetValueNames(names);
    for (const QString& name : names) {
        switch (Reg.GetDataType(name)) {
            case rdInteger:
                values[name] = Reg.ReadInteger(name);
                break;
            case rdString:
                values[name] = Reg.ReadString(name);
                break;
            default:
                values[name] = Reg.ReadBinaryData(name);
                break;
        }
    }
    return values;
}

inline void ResetOptionRecords() {
    GlobalOption = TkxOption();
    GlobalPrintOption = TkxPrintOption();
    GlobalScriptOption = TScriptOption();
    GlobalExpOption = TExpOption();
    GlobalImpOption = TImpOption();
    GlobalExpdpOption = TExpdpOption();
    GlobalImpdpOption = TImpdpOption();
    GlobalLoadOption = TLoadOption();
    GlobalStatsOption = TStatsOption();
    GlobalTrcOption = TTrcOption();
    GlobalCompOption = TCompOption();
    GlobalLastAutoSave = QDateTime();
    GlobalFormatOption = TFormatOption();
    GlobalDBTestOption = TDBTestOption();
    GlobalDB = TkxDB();
    GlobalAlertPaths.clear();
    GlobalReserveWords.clear();
}

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Temp.isValid());
        FSaved = {GlobalDocumentDir, GlobalDataDir, GlobalOracleHome};
        GlobalDocumentDir = Temp.path() + u"/docs/"_qs;
        GlobalDataDir = Temp.path() + u"/data/"_qs;
        GlobalOracleHome.clear();
        ResetOptionRecords();
        Window = std::make_unique<TFakeMainWindow>();
        Store = std::make_unique<TRegStore>(ConfigDir());
    }
    void TearDown() override {
        Store.reset();
        Window.reset();
        GlobalDocumentDir = FSaved[0];
        GlobalDataDir = FSaved[1];
        GlobalOracleHome = FSaved[2];
        ResetOptionRecords();
    }

    QString ConfigDir() const { return Temp.path() + u"/config"_qs; }
    QString StoreFile() const { return Store->FilePath(); }

    // Reads the store again from its file, as the next run would.
    void Restart() {
        Store = std::make_unique<TRegStore>(ConfigDir());
        ResetOptionRecords();
    }

    // A registry on the test's store with SubKey of the main key open; with Create the key
    // is made when missing, else it must exist.
    std::unique_ptr<TkxRegistry> Open(const QString& SubKey = QString(), bool Create = false) {
        auto reg = std::make_unique<TkxRegistry>(Store.get());
        EXPECT_TRUE(reg->OpenKey(SettingsKeyPath(SubKey), Create)) << SubKey.toStdString();
        return reg;
    }

    QStringList ValueNames(const QString& SubKey = QString()) {
        QStringList names;
        Open(SubKey)->GetValueNames(names);
        return names;
    }

    QTemporaryDir Temp;
    std::unique_ptr<TRegStore> Store;
    std::unique_ptr<TFakeMainWindow> Window;  // GlobalMainWindow while it lives

private:
    QStringList FSaved;
};

}  // namespace kxtest
