// The SQL window's printing: the output menu and the print of the editor text.

#include <QMenu>
#include <QToolButton>

#include "controls/fprint.h"
#include "controls/kxmemo.h"
#include "platform/ui/actionlist.h"
#include "platform/ui/application.h"
#include "sqlexec/fsql.h"
#include "sqlexec/rmemo.h"

using namespace Qt::Literals::StringLiterals;

void TfrmSQL::BuildPrintCommands() {
    popOutput = new QMenu(this);
    popOutput->setObjectName(u"popOutput"_s);
    popOutput->addAction(actPrint);
    popOutput->addAction(actSave);
    // The output command only opens the menu. Printing runs under RunGuarded, so what
    // actPrintExecute throws reaches that wrapper first.
    connect(actOutput, &QAction::triggered, this, [this] { actOutputExecute(); });
    connect(actPrint, &QAction::triggered, this, [this] { RunGuarded([this] { actPrintExecute(); }); });
    // Output is enabled only while the editor holds at least one line.
    actObject->SetOnUpdate(actOutput,
                           [this](QAction* A) { A->setEnabled(fraMemo->txtSQL->Lines.Count() > 0); });
}

void TfrmSQL::actOutputExecute() {
    btnOutput->showMenu();
}

void TfrmSQL::actPrintExecute() {
    TfrmPrint::ShowWindow(QString(), [this] { PrintProc(); });
}

// EndPrint runs on both ways out, so each BeginPrint that returned is closed once; the exception
// then goes on to the caller.
void TfrmSQL::PrintProc() {
    TfrmPrint::BeginPrint();
    try {
        const TkxMemoLines& Lines = fraMemo->txtSQL->Lines;
        // Splitting at CR LF pairs means a lone LF or CR stays inside its line.
        TfrmPrint::PrintSource(QString(), Lines.Text().split(u"\r\n"_s), true);
    } catch (...) {
        TfrmPrint::EndPrint();
        throw;
    }
    TfrmPrint::EndPrint();
}
