/*
 * Installs the factory for number edits and creates the global printer unless one exists, so
 * repeated calls keep it.
 */
#include "controls/kxcontrols.h"

#include "controls/kxprinter.h"
#include "controls/kxstdctl.h"
#include "core/kxsub_msg.h"

void InitializeControls() {
    SetNumEditFactory([](QWidget* Parent, bool AllowMinus) -> QLineEdit* {
        auto* Edit = new TkxNumEdit(Parent);
        Edit->SetAllowMinus(AllowMinus);
        return Edit;
    });
    if (!GlobalPrinter) GlobalPrinter = new TkxPrinter;
}
