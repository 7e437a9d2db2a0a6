/*
 * Connects main-window commands to the windows they open without knowing the window classes. An
 * action name is turned into a class name, and the class name is looked up in one map of opener
 * functions that lasts as long as the program. An opener has to be registered before its class can
 * be opened. Separate functions tell which commands a server of a given version and flavour
 * offers.
 */
#include "main/fmain_windows.h"

#include <QHash>

#include "core/kxsub_kinds.h"

namespace {

// The map is built on the first call, so openers may also be registered while other static objects
// are still being set up, whatever their order.
QHash<QString, TkxWindowOpener>& Openers() {
    static QHash<QString, TkxWindowOpener> Map;
    return Map;
}

}  // namespace

void RegisterWindowOpener(const QString& ClassName, TkxWindowOpener Opener) {
    // Registering a class a second time replaces its opener.
    if (Opener)
        Openers().insert(ClassName, std::move(Opener));
    else
        Openers().remove(ClassName);
}

bool HasWindowOpener(const QString& ClassName) {
    return Openers().contains(ClassName);
}

bool OpenRegisteredWindow(const QString& ClassName, const TkxOpenArgs& Args) {
    const auto It = Openers().constFind(ClassName);
    // The opener is called only when the class was found. False can also be the opener's own
    // answer, such as a cancelled dialog; HasWindowOpener tells the two cases apart.
    return It != Openers().constEnd() && (*It)(Args);
}

QString WindowClassOfAction(const QString& ActionName) {
    static const QHash<QString, QString> Map = {
        {u"actViewSQL"_qs, u"TfrmSQL"_qs},
        {u"actViewScript"_qs, u"TfrmExecScript"_qs},
        {u"actViewField"_qs, u"TfrmField"_qs},
        {u"actViewTemplate"_qs, u"TfrmTemplate"_qs},
        {u"actViewComp"_qs, u"TfrmComp"_qs},
        {u"actViewSQLCatch"_qs, u"TfrmSQLCatch"_qs},
        {u"actViewSQLCRUD"_qs, u"TfrmSQLCRUD"_qs},
        {u"actToolIndexAdviser"_qs, u"TfrmIndexAdviser"_qs},
        {u"actAdminUser"_qs, u"TfrmUserList"_qs},
        {u"actAdminStorage"_qs, u"TfrmStorage"_qs},
        {u"actAdminSession"_qs, u"TfrmSession"_qs},
        {u"actAdminLock"_qs, u"TfrmLock"_qs},
        {u"actAdminDatabase"_qs, u"TfrmDB"_qs},
        {u"actAdminPerform"_qs, u"TfrmPerform"_qs},
        {u"actAdminDBLink"_qs, u"TfrmDBLinkList"_qs},
        {u"actAdminEventList"_qs, u"TfrmEventList"_qs},
        {u"actAdminExport"_qs, u"TfrmExp"_qs},
        {u"actAdminImport"_qs, u"TfrmImp"_qs},
        {u"actAdminLoad"_qs, u"TfrmLoader"_qs},
        {u"actToolCommandSetup"_qs, u"TfrmUserCommand"_qs},
        {u"actToolReportSetup"_qs, u"TfrmXLSSetup"_qs},
        {u"actToolOption"_qs, u"TfrmOption"_qs},
        {u"actToolEditorOption"_qs, u"TfrmEditorOption"_qs},
        {u"actToolScriptOption"_qs, u"TfrmScriptOption"_qs},
        {u"actHelpSupport"_qs, u"TfrmSupport"_qs},
    };
    return Map.value(ActionName);
}

QList<TServerCommand> NewObjectKindsOfServer(int DBVer, bool Edb) {
    return {{u"MView"_qs, KindOnServer(okMaterializedView, DBVer, Edb)},
            {u"Agrg"_qs, KindOnServer(okAggregate, DBVer, Edb)},
            {u"Proc"_qs, KindOnServer(okProcedure, DBVer, Edb)},
            {u"Pack"_qs, KindOnServer(okPackage, DBVer, Edb)},
            {u"Synonym"_qs, KindOnServer(okSynonym, DBVer, Edb)}};
}

QList<TServerCommand> AdminCommandsOfServer(int DBVer, bool Edb) {
    // The first command depends on the flavour alone, the second on the version too: with Edb set
    // and DBVer 100000, the database links are on and the event list is off.
    return {{u"actAdminDBLink"_qs, Edb}, {u"actAdminEventList"_qs, Edb && DBVer >= 110000}};
}
