#include "objwin/objwin.h"

#include "main/fobject_open.h"
#include "objwin/other/fsource.h"
#include "objwin/table/fconst.h"
#include "objwin/table/findex.h"
#include "objwin/table/fmview.h"
#include "objwin/table/fpolicy.h"
#include "objwin/table/frule.h"
#include "objwin/table/ftable.h"
#include "objwin/table/ftable_script.h"
#include "objwin/table/ftrigger.h"
#include "objwin/table/fview.h"

void RegisterObjWinWindows() {
    // The table window (kinds 45 and 73) and its script writer.
    TkxDefinitionWindow Table;
    Table.Create = TkxTableWindowCreate(&TfrmTable::Open);
    Table.GetScript = [](const TkxScriptRequest& R) { TableGetScript(R); };
    RegisterDefinitionWindow(u"TfrmTable"_qs, std::move(Table));
    RegisterIndexWindow();
    RegisterPolicyWindow();
    RegisterConstWindow();
    RegisterTriggerWindow();
    RegisterRuleWindow();
    RegisterViewWindow();
    // The materialized view window (kind 61) with its script writer.
    RegisterMViewWindow();
    RegisterSourceWindow();
}
