// The connection window's object list: the fill of the selected tree node, its column widths
// and the find history.

#include <QCollator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <vector>

#include "controls/kxcomctrls.h"
#include "controls/kxstdctl.h"
#include "core/kxreg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_workspace.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "main/fobject_listsql.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/escwatch.h"
#include "platform/ui/mergesort.h"
#include "platform/ui/waitcursor.h"

namespace {

const QString ObjectKey = u"\\Software\\Maravel\\KXP24\\GUI\\OBJECT"_qs;

QStringList ChosenSchemas(const QString& Database) {
    TkxRegistry Reg;
    const QString Key = u"\\Software\\Maravel\\KXP24\\OBJECTTREE\\"_qs + Database;
    if (!Reg.KeyExists(Key) || !Reg.OpenKeyReadOnly(Key) || Reg.GetDataType(u"Schema"_qs) != rdString)
        return {};
    return Reg.ReadString(u"Schema"_qs).split(QRegularExpression(u"\r?\n"_qs), Qt::SkipEmptyParts);
}

// The list's change notification is off while it lives.
class TListChangeOff {
public:
    explicit TListChangeOff(QObject* List) : FList(List), FWasBlocked(List->blockSignals(true)) {}
    ~TListChangeOff() { FList->blockSignals(FWasBlocked); }
    TListChangeOff(const TListChangeOff&) = delete;
    TListChangeOff& operator=(const TListChangeOff&) = delete;

private:
    QObject* FList;
    bool FWasBlocked;
};

// Escape during a fill: events wait until the fill has run for one poll interval, so that a
// short fill paints once, at its end.
class TFillPoll {
public:
    TFillPoll() { FStarted.start(); }
    bool Stop() const {
        return FStarted.elapsed() < TkxEscWatcher::PollIntervalMs ? TkxEscWatcher::EscPressed()
                                                                  : TkxEscWatcher::Poll();
    }

private:
    QElapsedTimer FStarted;
};

// The rows' order by name, then schema, kind and the further values, so that equal rows are
// rare and keep the server's order only when they are equal throughout: Order[I] is the item
// that goes I-th. Descending: groups of equal names in reverse, each keeping its order, as the
// list's own sort by its caption leaves them.
std::vector<int> NameOrder(const std::vector<TListItem*>& Items, bool Descending) {
    const size_t N = Items.size();
    std::vector<int> Order(N);
    for (size_t I = 0; I < N; ++I) Order[I] = int(I);
    if (N < 2) return Order;
    QCollator Collator;
    Collator.setCaseSensitivity(Qt::CaseSensitive);
    std::vector<QCollatorSortKey> Names;
    Names.reserve(N);
    for (TListItem* It : Items) Names.push_back(Collator.sortKey(It->Caption()));
    auto Compare = [&](int L, int R) {
        if (const int C = Names[size_t(L)].compare(Names[size_t(R)])) return C;
        const TListItem *A = Items[size_t(L)], *B = Items[size_t(R)];
        if (const int C = A->Caption().compare(B->Caption())) return C;
        const QStringList &SA = A->SubItems(), &SB = B->SubItems();
        for (qsizetype I = 0; I < std::min(SA.size(), SB.size()); ++I)
            if (const int C = SA.at(I).compare(SB.at(I))) return C;
        return int(SA.size() - SB.size());
    };
    StableMergeSort(Order, [&](int R, int L) { return Compare(L, R) > 0; });
    if (!Descending) return Order;
    std::vector<int> Out;
    Out.reserve(N);
    for (size_t End = N; End > 0;) {
        size_t Begin = End - 1;
        while (Begin > 0 && Names[size_t(Order[Begin - 1])].compare(Names[size_t(Order[Begin])]) == 0)
            --Begin;
        Out.insert(Out.end(), Order.begin() + qsizetype(Begin), Order.begin() + qsizetype(End));
        End = Begin;
    }
    return Out;
}

// True when the list's own sort is by the caption texts: then name order already is its order.
bool SortsByCaption(const TkxListView& List) {
    return std::abs(List.SortKey()) == 1 && !List.OnCompare && List.ColumnCount() > 0 &&
           List.Column(0).Alignment != TAlignment::taRightJustify;
}

}  // namespace

int TfrmObject::ObjectCount() const {
    return lstObject ? lstObject->ItemCount() : 0;
}

int TfrmObject::SelectedObjectCount() const {
    return lstObject ? lstObject->SelCount() : 0;
}

void TfrmObject::SaveColumnWidths() {
    if (!lstObject || lstObject->ColumnCount() == 0) return;
    TkxRegistry Reg;
    if (!Reg.OpenKey(ObjectKey, true)) return;
    for (int I = 0; I < lstObject->ColumnCount(); ++I) {
        // Each width goes back under the name it was read from; a width already stored is not
        // written again, so that an unchanged list does not rewrite the settings file.
        const QString Name =
            I < FColumnWidthNames.size() ? FColumnWidthNames.at(I) : FViewType + QString::number(I);
        const int Width = lstObject->columnWidth(I);
        if (Reg.GetDataType(Name) != rdInteger || Reg.ReadInteger(Name) != Width)
            Reg.WriteInteger(Name, Width);
    }
}

TFDQuery& TfrmObject::OpenBound(const QString& SQLText, const QStringList& Values) {
    TFDQuery& Q = *FExec;
    Q.Close();
    Q.SetParamCreate(false);
    Q.Params().Clear();
    Q.SetSQL(SQLText);
    for (int I = 0; I < Values.size(); ++I)
        Q.Params().Add(u"p"_qs + QString::number(I + 1)).SetAsWideString(Values.at(I));
    Q.Open();
    return Q;
}

TTypeMap TfrmObject::ReadTypeMap() {
    TTypeMap Map;
    const TFillPoll Poll;
    // Few schemas hold the types: one text of each is shared by its types.
    QString Schema;
    TFDQuery& Q = *FObject2;
    Q.Close();
    Q.SetParamCreate(false);
    Q.Params().Clear();
    Q.SetSQL(ObjectListTypeMapSQL());
    Q.SetReadWhole(true);
    TFDQueryCloser Closer(Q);
    Q.Open();
    for (; !Q.Eof(); Q.Next()) {
        if (Poll.Stop()) break;
        const QString S = Q.Fields(2).AsString();
        if (S != Schema) Schema = S;
        Map.insert(Q.Fields(0).AsString().toUInt(), {Q.Fields(1).AsString(), Schema});
    }
    return Map;
}

std::optional<QStringList> TfrmObject::SequenceValues(const QString& Schema, const QString& Name) {
    const TBoundSQL Sql = SequenceValuesSQL(Schema, Name, FDBVer);
    // Inside a transaction the data layer puts the query under a savepoint: its failure does
    // not abort the user's work or the list's own cursor.
    try {
        QStringList Values;
        {
            TFDQuery& Q = OpenBound(Sql.SQL, Sql.Values);
            TFDQueryCloser Closer(Q);
            if (!Q.Eof())
                for (int I = 0; I < Q.FieldCount() && I < 6; ++I) Values << Q.Fields(I).AsString();
        }
        while (Values.size() < 6) Values << QString();
        return Values;
    } catch (const EKxException&) {
        return std::nullopt;
    }
}

void TfrmObject::ShowObject(bool IsGrep) {
    // A fill polls events between rows; a reload asked for meanwhile (the tree's settled
    // change, the refresh message) runs after it instead of inside it.
    if (FFilling) {
        FRefillPending = true;
        return;
    }
    FFilling = true;
    struct TFillEnd {
        TfrmObject* Self;
        ~TFillEnd() {
            Self->FFilling = false;
            if (!Self->FRefillPending) return;
            Self->FRefillPending = false;
            Self->ReloadLater();
        }
    } FillEnd{this};
    TkxWaitCursor Wait(crSQLWait);
    SaveColumnWidths();
    FObject->Close();
    auto ClearList = [this] {
        TListChangeOff Off(lstObject);
        lstObject->BeginUpdate();
        lstObject->ClearItems();
        lstObject->ClearColumns();
        lstObject->EndUpdate();
        FColumnWidthNames.clear();
    };
    QTreeWidgetItem* Node = lstTree->currentItem();
    if (!Node) return ClearList();
    int Level = 0;
    for (QTreeWidgetItem* P = Node->parent(); P; P = P->parent()) ++Level;
    const TFDConnectionParams& Params = FConnection->Params();
    const QString Login = DequoteIdent(Params.Value(u"MetaDefSchema"_qs));
    const std::optional<TObjectListNode> Listed = ObjectListNode(
        Level, btnTree1->isChecked(), Node->text(0), Node->parent() ? Node->parent()->text(0) : QString(),
        Disp, Login, GlobalOption.ShowLevel0, GlobalOption.ShowLevel1);
    if (!Listed) return ClearList();

    TObjectListInput Input;
    Input.Node = *Listed;
    Input.Disp = Disp;
    Input.ChosenSchemas = ChosenSchemas(Params.Value(u"Database"_qs));
    Input.TreeData = GlobalOption.TreeData;
    Input.FindAuto = GlobalOption.FindAuto;
    Input.DBVer = FDBVer;
    Input.IsEDB = FPostgresPlus;
    Input.DatabaseName = Params.Value(u"Database"_qs);
    if (GlobalOption.Find && !IsGrep && !cmbFind->Text().isEmpty()) {
        const QString Text = cmbFind->Text();
        Input.FindText = Text;
        QStringList Items;
        for (int I = 0; I < cmbFind->count(); ++I) Items << cmbFind->itemText(I);
        Items = UpdateFindHistory(Items, Text);
        {
            const QSignalBlocker Blocker(cmbFind);
            cmbFind->clear();
            cmbFind->addItems(Items);
            cmbFind->setCurrentIndex(0);
        }
        SaveWhereHistory(u"%"_qs, u"%"_qs, Items);
    }
    const TObjectListSQL Sql = BuildObjectListStatement(Input);
    if (Sql.SQL.isEmpty()) {
        g_TreeDispState = Sql.TreeDispState;
        return ClearList();
    }
    // The columns of the new list, in place of the old ones.
    auto NewColumns = [&] {
        ClearList();
        g_TreeDispState = Sql.TreeDispState;
        FViewType = Sql.ViewType;
        TkxRegistry Reg;
        const bool Stored = Reg.KeyExists(ObjectKey) && Reg.OpenKeyReadOnly(ObjectKey);
        TListChangeOff Off(lstObject);
        for (const TObjectListColumn& C : Sql.Columns) {
            TListColumn Column;
            Column.Caption = C.Caption;
            Column.Alignment = C.Alignment;
            Column.Width = Stored && Reg.GetDataType(C.WidthName) == rdInteger ? Reg.ReadInteger(C.WidthName)
                                                                               : C.DefaultWidth;
            lstObject->AddColumn(Column);
            FColumnWidthNames << C.WidthName;
        }
    };

    TListChangeOff Off(lstObject);
    struct TEnd {
        TfrmObject* Self;
        bool Updating = false;
        ~TEnd() {
            if (Updating) Self->lstObject->EndUpdate();
            Self->FObject->Close();
            if (frmMain) frmMain->SetDefMessage();
        }
    } End{this};
    if (frmMain) frmMain->SetLoopMessage(0, 0);
    // No other input is handled meanwhile, so a fill never runs into itself; Escape stops it.
    TkxLongWork Work;

    TTypeMap Map;
    TFDQuery& Q = *FObject;
    // The old list stays until the new one's statement is open; a lost connection leaves it.
    try {
        if (Sql.NeedsTypeMap) Map = ReadTypeMap();
        Q.SetParamCreate(false);
        Q.Params().Clear();
        Q.SetSQL(Sql.SQL);
        // Catalog lists are bounded by the catalog: read in one go, no cursor and no FETCH
        // round trips; inside a transaction under a savepoint of its own.
        Q.SetReadWhole(true);
        for (int I = 0; I < Sql.Values.size(); ++I)
            Q.Params().Add(u"p"_qs + QString::number(I + 1)).SetAsWideString(Sql.Values.at(I));
        Q.Open();
    } catch (...) {
        if (!FConnection->Lost()) NewColumns();
        throw;
    }
    NewColumns();
    End.Updating = !GlobalOption.Progress;
    if (End.Updating) lstObject->BeginUpdate();
    TTypeLookup Lookup = [this](quint32 Oid) -> std::optional<TTypeName> {
        try {
            TFDQuery& Q = OpenBound(ObjectListTypeLookupSQL(), {QString::number(Oid)});
            TFDQueryCloser Closer(Q);
            if (Q.Eof()) return std::nullopt;
            return TTypeName{Q.Fields(0).AsString(), Q.Fields(1).AsString()};
        } catch (const EKxException&) {
            return std::nullopt;
        }
    };
    TObjectListRowBuilder Rows(Sql, Map, Login, Lookup, [this](const QString& Schema, const QString& Name) {
        return SequenceValues(Schema, Name);
    });

    const TFillPoll Poll;
    QElapsedTimer Painted;
    Painted.start();
    // The rows are made apart from the list. Without progress they go in at the end, in their
    // order, with one model change; with it, those made so far go in before each repaint.
    std::vector<std::unique_ptr<TListItem>> Made;
    auto PutIn = [&] {
        std::vector<TListItem*> Items(Made.size());
        for (size_t I = 0; I < Made.size(); ++I) Items[I] = Made[I].release();
        Made.clear();
        lstObject->AddItems(std::move(Items));
    };
    QStringList Fields;
    for (; !Q.Eof(); Q.Next()) {
        if (Poll.Stop()) break;
        Fields.clear();
        for (int I = 0; I < Q.FieldCount(); ++I) Fields << Q.Fields(I).AsString();
        TObjectListRow Row = Rows.Row(Fields);
        auto Item = std::make_unique<TListItem>();
        Item->SetCaption(std::move(Row.Caption));
        Item->SetImageIndex(Row.ImageIndex);
        Item->SetSubItems(std::move(Row.SubItems));
        Made.push_back(std::move(Item));
        if (!End.Updating && Painted.elapsed() >= 50) {
            PutIn();
            lstObject->viewport()->repaint();
            Painted.restart();
        }
    }
    Q.Close();
    // The server sends the rows in no fixed order: in name order first, rows whose sort column
    // is equal keep it through the stable sort. A list sorted by its captions already stands
    // as its own sort leaves it.
    std::vector<TListItem*> Items;
    Items.reserve(size_t(lstObject->ItemCount()) + Made.size());
    for (int I = 0; I < lstObject->ItemCount(); ++I) Items.push_back(lstObject->Item(I));
    for (const auto& It : Made) Items.push_back(It.get());
    const bool Final = SortsByCaption(*lstObject);
    const std::vector<int> Order = NameOrder(Items, Final && lstObject->SortKey() < 0);
    if (lstObject->ItemCount() == 0) {
        for (size_t I = 0; I < Order.size(); ++I) Items[I] = Made[size_t(Order[I])].release();
        Made.clear();
        lstObject->AddItems(std::move(Items));
    } else {
        PutIn();
        lstObject->Arrange(Order);
    }
    if (!Final && lstObject->SortKey() != 0) lstObject->AlphaSort();
    SetListStyle(lstObject->ViewStyle());
}
