#pragma once
// A stand-in for the connection window: an open connection to a test database, the
// statement runner and schema list that lower layers call, and a count of the list reloads
// (WM_REFRESHLIST) it was sent.

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/kxmainintf.h"

class TFDConnection;
class TFDQuery;

namespace kxtest {

class TPgTempDatabase;

class TFakeObjectWindow : public QWidget, public TfrmObjectIntf {
public:
    // Connects to Database (login schema "public"); a failure raises the data-access error.
    explicit TFakeObjectWindow(const TPgTempDatabase& Database, QWidget* Parent = nullptr);
    ~TFakeObjectWindow() override;

    QWidget* Form() override { return this; }
    TFDConnection& dbsMain() override { return *FConnection; }
    qint32 MYSID() const override { return FMySid; }
    qint32 FormID() const override { return FFormID; }
    int DBVer() const override { return FDBVer; }
    bool g_bPostgresPlus() const override { return FPostgresPlus; }
    bool DBAMODE() const override { return FDbaMode; }
    TFDQuery& qryCodeAssist() override { return *FCodeAssist; }
    // One statement, no parameters: a query is opened, anything else executed; the command
    // query is closed afterwards, also when the statement fails (the error raises).
    void ExecuteSQL(const QString& SQLText) override;
    // Fills ListData with the schema names, as the connection window does.
    void GetSchemaInfo(QStringList& ListData, bool ObjList) override;

    // What tests may change: the version number and EDB flag that callers read.
    void SetDBVer(int Value) { FDBVer = Value; }
    void SetPostgresPlus(bool Value) { FPostgresPlus = Value; }
    void SetDBAMODE(bool Value) { FDbaMode = Value; }

    // The command query that ExecuteSQL uses (closed between calls).
    TFDQuery& qryCommand() { return *FCommand; }
    // The statements ExecuteSQL and GetSchemaInfo ran, in order.
    const QStringList& ExecutedSQL() const { return FExecuted; }
    // The WM_REFRESHLIST messages received; OnRefreshList runs for each.
    int RefreshListCount() const { return FRefreshCount; }
    std::function<void()> OnRefreshList;

protected:
    bool event(QEvent* Event) override;

private:
    std::unique_ptr<TFDConnection> FConnection;
    std::unique_ptr<TFDQuery> FCommand;
    std::unique_ptr<TFDQuery> FCodeAssist;
    qint32 FMySid = 0;
    qint32 FFormID;
    int FDBVer = 999999;
    bool FPostgresPlus = false;
    bool FDbaMode = false;
    QStringList FExecuted;
    int FRefreshCount = 0;
};

}  // namespace kxtest
