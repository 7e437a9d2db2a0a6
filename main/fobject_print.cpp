// The connection window's print: the scripts of the selected objects, each under its schema and
// name, through the print dialog.

#include <QBuffer>

#include "controls/fprint.h"
#include "controls/kxcomctrls.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "main/fobject.h"
#include "main/fobject_script.h"
#include "platform/encoding/encoding.h"
#include "platform/ui/listview.h"
#include "platform/ui/msgbox.h"

void TfrmObject::actPrintExecute() {
    TfrmPrint::ShowWindow(u"選択したオブジェクト"_qs, [this] { PrintSelectedObjects(); });
}

void TfrmObject::PrintSelectedObjects() {
    if (!lstObject->Selected()) return;
    // The walk deselects what it printed; a finished walk gives the selection back, so that the
    // print after a preview finds the same objects.
    QList<TListItem*> Selection;
    for (TListItem* I = lstObject->Selected(); I; I = lstObject->NextSelected(I)) Selection << I;
    int Failed = 0;
    TfrmPrint::BeginPrint();
    try {
        SelectionWalk(
            [&](TListItem* Item) {
                const int Kind = Item->ImageIndex();
                if (Kind == okTablePartition || Kind == okIndexPartition) return;
                const QString Schema = Item->SubItems().value(0);
                const QString Name = Item->Caption();
                // A key's index is printed with its constraint.
                if (Kind == okIndex && IsKeyIndex(*this, Schema, Name)) return;
                const bool Routine = Kind == okFunction || Kind == okAggregate || Kind == okProcedure;
                const bool OfTable = Kind == okTrigger || Kind == okRule || Kind == okConstraint;
                QBuffer Buffer;
                Buffer.open(QIODevice::WriteOnly);
                const TScriptOutcome R =
                    OutputScript(Kind, Schema, Name, &Buffer, QString(), QString(),
                                 Routine ? TOid::FromText(Item->SubItems().value(8)) : TOid(),
                                 OfTable ? Item->SubItems().value(11) : QString());
                if (R.Failed) ++Failed;
                if (!R.HasWriter || R.Failed) return;
                QString Text = TEncoding::Unicode()->GetString(Buffer.data());
                if (Text.endsWith(u"\r\n"_qs)) Text.chop(2);
                TfrmPrint::PrintSource(Schema + u'.' + Name, Text.split(u"\r\n"_qs), true);
            },
            true);
    } catch (...) {
        TfrmPrint::EndPrint();
        throw;
    }
    TfrmPrint::EndPrint();
    if (!lstObject->Selected())
        for (TListItem* I : Selection) I->SetSelected(true);
    if (Failed)
        ShowMsg(u"印刷しました。\r\nエラー: "_qs + QString::number(Failed) + u" 件"_qs, MB_ICONWARNING);
}
