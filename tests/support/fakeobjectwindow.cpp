/*
 * Runs real statements on one connection to the test database and records their texts for the test
 * to check. ExecuteSQL and GetSchemaInfo share one command query, so each closes it before setting
 * new text and again on leaving. Posted refresh messages end in event(), which counts them.
 */
#include "fakeobjectwindow.h"

#include <QRandomGenerator>

#include "controls/kxCommonData.h"
#include "core/kxsub_catalog.h"
#include "core/kxsub_serverversion.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/messages.h"
#include "platform/ui/waitcursor.h"

namespace kxtest {

TFakeObjectWindow::TFakeObjectWindow(const TPgTempDatabase& Database, QWidget* Parent)
    : QWidget(Parent), FConnection(std::make_unique<TFDConnection>()), FFormID(NewFormID()) {
    Database.FillParams(FConnection->Params());
    FConnection->Params().SetValue(u"MetaDefSchema"_qs, u"public"_qs);
    FConnection->Open();
    FMySid = qint32(QRandomGenerator::global()->bounded(1, 2147483647));
    // The version and the EDB flag come from the server, so they can be read only after Open.
    FDBVer = ServerIdentityOf(FConnection->ServerVersion()).DBVer;
    FPostgresPlus = FConnection->IsEDB();
    FCommand = std::make_unique<TFDQuery>(FConnection.get());
    FCodeAssist = std::make_unique<TFDQuery>(FConnection.get());
}

TFakeObjectWindow::~TFakeObjectWindow() {
    // The queries were made on the connection, so they go before it.
    FCodeAssist.reset();
    FCommand.reset();
    FConnection.reset();
}

void TFakeObjectWindow::ExecuteSQL(const QString& SQLText) {
    TkxWaitCursor wait(crSQLWait);
    TFDQuery& q = *FCommand;
    q.Close();
    q.SetParamCreate(false);
    q.Params().Clear();
    q.SetSQL(SQLText);
    TFDQueryCloser closer(q);
    // Recorded before Prepare, so a statement the server rejects is listed too.
    FExecuted << SQLText;
    q.Prepare();
    if (q.CommandKind() == TFDCommandKind::Select)
        q.Open();
    else
        q.ExecSQL();
}

void TFakeObjectWindow::GetSchemaInfo(QStringList& ListData, bool ObjList) {
    TkxWaitCursor wait(crSQLWait);
    ListData.clear();
    // SetDBVer and SetPostgresPlus therefore change which statement is sent here.
    const QString sql = SchemaListSQL(ObjList, FPostgresPlus, FDBVer);

    TFDQuery& q = *FCommand;
    q.Close();
    q.SetParamCreate(false);
    q.SetSQL(sql);
    TFDQueryCloser closer(q);
    FExecuted << sql;
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) ListData << q.Fields(0).AsString();
}

bool TFakeObjectWindow::event(QEvent* Event) {
    if (TkxMessageEvent::As(Event, WM_REFRESHLIST)) {
        ++FRefreshCount;
        if (OnRefreshList) OnRefreshList();
        return true;
    }
    return QWidget::event(Event);
}

}  // namespace kxtest
