// The definition-window registry, and the connection window's commands that turn the selected
// objects into windows: opening, new objects, execution, dependencies, synonyms, the tool
// windows over the selection, backup and COPY load.

#include "main/fobject_open.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QTreeWidget>

#include "controls/kxcomctrls.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_text.h"
#include "main/fmain.h"
#include "main/fmain_windows.h"
#include "main/fobject.h"
#include "platform/db/fdconnection.h"
#include "platform/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/escwatch.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"

namespace {

// Window constructors are kept in a map by class name, and the commands reach them through an
// object's kind code. A list row supplies the data: image index as kind, caption as name,
// sub-items for schema, OID and table. DefinitionClassOfKind turns the kind into a class, and
// CreateDefinition calls the registered constructor with the arguments that kind needs. Per-row
// commands share SelectionWalk, which deselects each row once handled, while analyze and export
// hand the selection to one window. Registration must come before the commands. The map is a
// function-local static, built on first use, so registering during static initialisation works
// too.
QHash<QString, TkxDefinitionWindow>& Entries() {
    static QHash<QString, TkxDefinitionWindow> Map;
    return Map;
}

// The part of a partition's listed name before its first ".".
QString BeforeFirstDot(const QString& Name) {
    // Cuts at the first dot, not the last: "sales.p2024.q1" gives "sales", and a name without a
    // dot comes back whole.
    const int Dot = Name.indexOf(u'.');
    return Dot < 0 ? Name : Name.left(Dot);
}

// PostgreSQL lets routines of one schema share a name and differ in their arguments, so the name
// alone may not identify one; sub-item 8 holds the OID that does. Other kinds get an empty OID.
TOid ItemOID(const TListItem* Item) {
    const int Kind = Item->ImageIndex();
    if (Kind != okProcedure && Kind != okFunction && Kind != okAggregate) return TOid();
    return TOid::FromText(Item->SubItems().value(8));
}

// Names of triggers, constraints and rules need not be unique within a schema, only within their
// table, so the table in sub-item 11 has to go along with the name. Other kinds get an empty
// string.
QString ItemTable(const TListItem* Item) {
    const int Kind = Item->ImageIndex();
    return Kind == okTrigger || Kind == okConstraint || Kind == okRule ? Item->SubItems().value(11)
                                                                       : QString();
}

}  // namespace

void RegisterDefinitionWindow(const QString& ClassName, TkxDefinitionWindow Entry) {
    // The test looks at Create alone: an entry that carries only GetScript or a report function
    // counts as empty and removes the class. A second registration under the same name replaces
    // the first.
    if (std::holds_alternative<std::monostate>(Entry.Create))
        Entries().remove(ClassName);
    else
        Entries().insert(ClassName, std::move(Entry));
}

// The pointer leads into the map itself, and a later registration or removal can invalidate it.
// Look the entry up, use it, and don't keep it.
const TkxDefinitionWindow* DefinitionWindow(const QString& ClassName) {
    const auto It = Entries().constFind(ClassName);
    return It == Entries().constEnd() ? nullptr : &*It;
}

bool HasDefinitionWindow(const QString& ClassName) {
    return Entries().contains(ClassName);
}

// Kinds that share a window share a class. A kind added here also needs a case in
// CreateDefinition, since a registered class without one ends in the exception there.
// ScriptClassOfKind falls back on this map as well, so the new kind gains a script writer as soon
// as its entry has GetScript.
QString DefinitionClassOfKind(int Kind) {
    switch (Kind) {
        case 2:
        case 3:
            return u"TfrmUser"_qs;
        case 4:
        case 126:
            return u"TfrmSchema"_qs;
        case okTable:
        case 73:
            return u"TfrmTable"_qs;
        case okIndex:
        case 74:
            return u"TfrmIndex"_qs;
        case okView:
            return u"TfrmView"_qs;
        case okProcedure:
        case okFunction:
        case okPackage:
        case okType:
            return u"TfrmSource"_qs;
        case okTrigger:
            return u"TfrmTrigger"_qs;
        case okSequence:
            return u"TfrmSeq"_qs;
        case okSynonym:
            return u"TfrmSynonym"_qs;
        case okMaterializedView:
            return u"TfrmMView"_qs;
        case okConstraint:
            return u"TfrmConst"_qs;
        case 68:
            return u"TfrmRole"_qs;
        case 69:
            return u"TfrmTBS"_qs;
        case okRule:
            return u"TfrmRule"_qs;
        case okAggregate:
            return u"TfrmAggregate"_qs;
        default:
            return QString();
    }
}

void TfrmObject::NoDefinitionWindow(int Kind) {
    // FNoWindowShown is set only while SelectionWalk runs. Within a walk the message comes once
    // per kind, so ten selected sequences without a window give one message; outside a walk it
    // comes at each call.
    if (FNoWindowShown) {
        if (FNoWindowShown->contains(Kind)) return;
        FNoWindowShown->append(Kind);
    }
    const QString Name = Kind == 126 ? u"SCHEMA"_qs : GetObjectKindName(Kind);
    ShowMsg(Name + u" の定義ウィンドウはまだありません。"_qs, MB_ICONINFORMATION);
}

// Three outcomes besides a window: a kind without a class returns nullptr silently, a class that
// is not registered shows the message and returns nullptr, and an entry whose constructor has
// another call shape throws. The kind decides which shape is expected, so get_if doubles as the
// check that the registration fits.
QWidget* TfrmObject::CreateDefinition(int Kind, const QString& Schema, const QString& ObjectName,
                                      TOpenMode OpenMode, int DefTopRecord, TOid OID,
                                      const QString& TableName) {
    const QString Class = DefinitionClassOfKind(Kind);
    if (Class.isEmpty()) return nullptr;
    const TkxDefinitionWindow* Entry = DefinitionWindow(Class);
    if (!Entry) {
        NoDefinitionWindow(Kind);
        return nullptr;
    }
    const TkxDefinitionCreate& C = Entry->Create;
    switch (Kind) {
        case 2:
        case 3:
        case 4:
        case 126:
        case 68:
        case 69:
            if (auto* F = std::get_if<TkxNamedWindowCreate>(&C)) return (*F)(this, ObjectName, OpenMode);
            break;
        case okTable:
        case okView:
        case okMaterializedView:
            if (auto* F = std::get_if<TkxTableWindowCreate>(&C))
                return (*F)(this, Schema, ObjectName, OpenMode, DefTopRecord);
            break;
        // The row names a partition, but the window shown is that of the table before the dot:
        // "sales.p1" opens "sales". The record limit passed is 0, whatever the caller asked for.
        case 73:
            if (auto* F = std::get_if<TkxTableWindowCreate>(&C))
                return (*F)(this, Schema, BeforeFirstDot(ObjectName), OpenMode, 0);
            break;
        case okIndex:
            if (auto* F = std::get_if<TkxTableObjectWindowCreate>(&C))
                return (*F)(this, Schema, ObjectName, OpenMode, QString());
            break;
        case 74:
            if (auto* F = std::get_if<TkxTableObjectWindowCreate>(&C))
                return (*F)(this, Schema, BeforeFirstDot(ObjectName), OpenMode, QString());
            break;
        case okTrigger:
        case okRule:
            if (auto* F = std::get_if<TkxTableObjectWindowCreate>(&C))
                return (*F)(this, Schema, ObjectName, OpenMode, TableName);
            break;
        case okProcedure:
        case okFunction:
            if (auto* F = std::get_if<TkxSourceWindowCreate>(&C))
                return (*F)(this, Schema, ObjectName, Kind, OpenMode, OID);
            break;
        case okPackage:
        case okType:
            if (auto* F = std::get_if<TkxSourceWindowCreate>(&C))
                return (*F)(this, Schema, ObjectName, Kind, OpenMode, TOid());
            break;
        case okAggregate:
            if (auto* F = std::get_if<TkxSourceWindowCreate>(&C))
                return (*F)(this, Schema, ObjectName, okAggregate, OpenMode, OID);
            break;
        case okSequence:
            if (auto* F = std::get_if<TkxSchemaObjectWindowCreate>(&C))
                return (*F)(this, Schema, ObjectName, OpenMode);
            break;
        case okSynonym:
            if (auto* F = std::get_if<TkxSynonymWindowCreate>(&C))
                return (*F)(this, Schema, ObjectName, OpenMode, QString(), QString(), QString());
            break;
        case okConstraint:
            if (auto* F = std::get_if<TkxConstWindowCreate>(&C))
                return (*F)(this, Schema, ObjectName, TableName);
            break;
        default:
            break;
    }
    // Reached when the variant holds a different constructor type than the kind's case expects, or
    // when the kind has a class but no case above.
    throw EKxException(Class + u": the registered constructor does not take this kind's arguments."_qs);
}

QWidget* TfrmObject::OpenObject(int ObjectType, const QString& Schema, const QString& ObjectName,
                                TOpenMode OpenMode, bool ShowRefObject, int DefTopRecord, TOid p_intOID,
                                const QString& p_strTblNm) {
    Q_UNUSED(ShowRefObject);
    // An edit in progress ends first.
    EndListEdit();
    if (GlobalMainWindow) {
        if (QWidget* Top = GlobalMainWindow->Form()->findChild<QWidget*>(u"pnlDB"_qs))
            Top->setFocus();
        else
            GlobalMainWindow->Form()->setFocus();
    }
    // A constructor that finds its window already open ends with EAbort, so an exception is an
    // ordinary result here. It becomes nullptr, which lets a walk over several rows go on to the
    // next one.
    try {
        return CreateDefinition(ObjectType, Schema, ObjectName, OpenMode, DefTopRecord, p_intOID, p_strTblNm);
    } catch (...) {
        return nullptr;
    }
}

// Runs Act on each selected row in list order and deselects it afterwards. Act may ignore a row's
// kind; the row is deselected all the same. Escape is checked before each row, so a stopped walk
// leaves the remaining rows selected, and a repeated command continues with them.
void TfrmObject::SelectionWalk(const std::function<void(TListItem* Item)>& Act, bool ScrollIntoView) {
    TListItem* Item = lstObject->Selected();
    if (!Item) return;
    TkxWaitCursor Wait(crSQLWait);
    const int Total = lstObject->SelCount();
    QList<int> Shown;
    // Restores the shared state on every exit, exceptions from Act included. It is declared after
    // Shown and so destroyed before it, which means FNoWindowShown never points at a dead list.
    struct TEnd {
        TfrmObject* Self;
        QList<int>* Before;
        ~TEnd() {
            Self->FNoWindowShown = Before;
            Self->EndListChangeOff();
            if (frmMain) frmMain->SetDefMessage();
        }
    } End{this, FNoWindowShown};
    // Paired with EndListChangeOff in TEnd; without the pair, the count would stay raised after
    // the walk.
    ++FListChangeOff;
    // A walk started inside another keeps the outer list, so a kind already reported there is not
    // reported again.
    if (!FNoWindowShown) FNoWindowShown = &Shown;
    TkxLongWork Work;
    int Count = 0;
    while (Item && !EscPressed()) {
        ++Count;
        if (frmMain) frmMain->SetLoopMessage(Count, Total);
        if (ScrollIntoView) lstObject->scrollTo(lstObject->model()->index(Item->Index(), 0));
        Act(Item);
        // The window opened may have reloaded nothing; the row is still ours.
        Item->SetSelected(false);
        // The search continues from the row just deselected, so Item must still exist in the list
        // after Act.
        Item = lstObject->NextSelected(Item);
    }
}

void TfrmObject::OpenSelected(TOpenMode OpenMode, int DefTopRecord) {
    SelectionWalk([&](TListItem* Item) {
        OpenObject(Item->ImageIndex(), Item->SubItems().value(0), Item->Caption(), OpenMode, false,
                   DefTopRecord, ItemOID(Item), ItemTable(Item));
    });
}

void TfrmObject::actNewExecute(QObject* Sender) {
    auto* A = qobject_cast<QAction*>(Sender);
    if (!A) return;
    bool Ok = false;
    // The action carries the kind code in its "imageIndex" property. A missing property makes
    // toInt fail and leaves Ok false, which keeps it from passing as kind 0.
    const int Kind = A->property("imageIndex").toInt(&Ok);
    if (!Ok || Kind < 0) return;
    // An empty object name with omDefine asks for a new object; its schema is the connection's
    // MetaDefSchema parameter.
    OpenObject(Kind, FConnection->Params().Value(u"MetaDefSchema"_qs), QString(), omDefine, false, 0, TOid(),
               QString());
}

void TfrmObject::actOpenDataTopExecute() {
    if (!lstObject->Selected()) return;
    QAction* A = ObjectAction(u"actOpenDataTop"_qs);
    QString Value = QString::number(GlobalOption.DefTopRecord);
    bool AsDefault = false;
    if (!InputDialog(A ? A->text() : QString(), u"レコード件数"_qs, Value, {{u"既定値にする"_qs, &AsDefault}},
                     1))
        return;
    if (Value.trimmed().isEmpty()) Value = u"0"_qs;
    const int Count = Value.trimmed().toInt();
    // A count of 0 is passed on to the windows but not kept as the default. Entering 200 with the
    // box ticked stores 200 and opens with 200; a blank entry becomes 0 and leaves the default
    // alone.
    if (AsDefault && Count > 0) GlobalOption.DefTopRecord = Count;
    OpenSelected(omData, Count);
}

void TfrmObject::actExecExecute() {
    const TkxDefinitionWindow* Entry = DefinitionWindow(u"TfrmExecProc"_qs);
    const auto* Create = Entry ? std::get_if<TkxExecProcWindowCreate>(&Entry->Create) : nullptr;
    if (!Create) return;
    SelectionWalk(
        [&](TListItem* Item) {
            // Only procedures, functions and packages have an execution window. A package is
            // passed without an OID because ItemOID reads one for routines only.
            const int Kind = Item->ImageIndex();
            if (Kind == okProcedure || Kind == okFunction)
                (*Create)(this, Item->SubItems().value(0), Item->Caption(), Kind, ItemOID(Item), true);
            else if (Kind == okPackage)
                (*Create)(this, Item->SubItems().value(0), Item->Caption(), Kind, TOid(), true);
        },
        true);
}

void TfrmObject::actCrossExecute() {
    SelectionWalk(
        [&](TListItem* Item) {
            // Kinds outside this list, such as indexes and constraints, are passed over without a
            // message.
            switch (Item->ImageIndex()) {
                case okTable:
                case okView:
                case okMaterializedView:
                case okProcedure:
                case okFunction:
                case okPackage:
                case okType:
                case okTrigger:
                case okRule:
                case okSequence:
                case okAggregate:
                    CreateDefinition(Item->ImageIndex(), Item->SubItems().value(0), Item->Caption(), omCross,
                                     0, ItemOID(Item), ItemTable(Item));
                    break;
                default:
                    break;
            }
        },
        true);
}

void TfrmObject::actSynonymExecute() {
    if (!FPostgresPlus) return;
    const TkxDefinitionWindow* Entry = DefinitionWindow(u"TfrmSynonym"_qs);
    const auto* Create = Entry ? std::get_if<TkxSynonymWindowCreate>(&Entry->Create) : nullptr;
    if (!Create) return;
    SelectionWalk([&](TListItem* Item) {
        switch (Item->ImageIndex()) {
            case okTable:
            case okView:
            case okProcedure:
            case okFunction:
            case okType:
            case okSequence:
            case okSynonym: {
                // The synonym's own name stays empty for the user to fill in. Its schema is preset
                // to the target's, and the last three arguments describe the target: schema, name
                // and the kind text from sub-item 1.
                const QString Schema = Item->SubItems().value(0);
                (*Create)(this, Schema, QString(), omDefine, Schema, Item->Caption(),
                          Item->SubItems().value(1));
                break;
            }
            default:
                break;
        }
    });
}

void TfrmObject::actAnalyzeExecute() {
    const QList<TListItem*> Items = lstObject->SelectedItems();
    if (Items.isEmpty()) return;
    TkxOpenArgs Args;
    Args.Owner = this;
    // Only a single selected object is preset. With several selected, schema and table stay empty
    // and the window gets just its owner. The selection is left as it was.
    if (Items.size() == 1) {
        Args.Schema = Items.first()->SubItems().value(0);
        Args.Table = Items.first()->Caption();
    }
    OpenRegisteredWindow(u"TfrmAnalyze"_qs, Args);
}

void TfrmObject::actExportExecute(bool Load) {
    // Two parallel lists, one line per object: selecting public.a and sales.b gives "public",
    // "sales" and "a", "b", each ended by CRLF. Line n of one belongs to line n of the other, so
    // both must grow together.
    QString Schemas, Names;
    for (TListItem* Item : lstObject->SelectedItems()) {
        Schemas += Item->SubItems().value(0).trimmed() + u"\r\n"_qs;
        Names += Item->Caption().trimmed() + u"\r\n"_qs;
    }
    // Each object adds at least a line end, even with a blank schema, so an empty string means
    // that nothing is selected.
    if (Schemas.isEmpty()) return;
    TkxOpenArgs Args;
    Args.Owner = this;
    Args.Schema = Schemas;
    Args.Table = Names;
    if (Load) {
        OpenRegisteredWindow(u"TfrmLoader"_qs, Args);
    } else {
        Args.Mode = 2;
        OpenRegisteredWindow(u"TfrmExp"_qs, Args);
    }
}
