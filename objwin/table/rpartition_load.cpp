// The partition frame's reads: the hierarchies of a table and the objects of one table.

#include <QHash>
#include <QLabel>
#include <QSet>

#include <functional>

#include "controls/kxcomctrls.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "objwin/table/kxdefine.h"
#include "objwin/table/rpartition.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/application.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"

using namespace Qt::StringLiterals;

namespace {

// Climbing stops after this many steps; nothing below this level is read.
constexpr int MaxClimb = 101;
// Bounds both EdgesSql and the recursion in ReadHierarchies. The root is level 0 and an edge of
// lvl 1 leads to a level 1 table, so the last edges read (lvl 64) end at level 64, where Add stops
// too. Change the two limits together.
constexpr int MaxLevel = 64;
// Upper limit on the rounds of ReadHierarchies. A round adds one root with its descendants and
// costs three queries, so a table tied to very many parents cannot keep the loop going without
// end.
constexpr int MaxHierarchies = 101;

// Only ordinary, partitioned and foreign tables match. The name of a view or an index gives no
// row, and prcShowTables then takes its not-found path. Both names are bound as values, so they
// must be the exact catalog names, without quotes.
const QString TableSql =
    u"SELECT c.oid FROM pg_class c LEFT OUTER JOIN pg_namespace ns ON ns.oid = c.relnamespace"
    " WHERE c.relkind IN ('r', 'p', 'f') AND ns.nspname = :nspname AND c.relname = :relname"_s;

// The topmost table reached through first parents, at most MaxClimb steps up.
const QString ClimbSql =
    u"WITH RECURSIVE up(oid, n) AS (SELECT CAST(:MY_OID AS oid), 0"
    " UNION ALL SELECT p.inhparent, up.n + 1 FROM up CROSS JOIN LATERAL"
    " (SELECT i.inhparent FROM pg_inherits i WHERE i.inhrelid = up.oid ORDER BY i.inhseqno LIMIT 1) p"
    " WHERE up.n < "_s +
    QString::number(MaxClimb) + u") SELECT oid FROM up ORDER BY n DESC LIMIT 1"_s;

// Every parent-child pair below a root down to MaxLevel.
const QString EdgesSql =
    u"WITH RECURSIVE d(parent, child, lvl) AS"
    " (SELECT inhparent, inhrelid, 1 FROM pg_inherits WHERE inhparent = CAST(:OYA_OID AS oid)"
    " UNION SELECT i.inhparent, i.inhrelid, d.lvl + 1 FROM pg_inherits i JOIN d ON i.inhparent = d.child"
    " WHERE d.lvl < "_s +
    QString::number(MaxLevel) + u") SELECT DISTINCT parent, child FROM d ORDER BY parent, child"_s;

// The order by inhseqno puts a table's first declared parent first, the same preference ClimbSql
// has. OIDS takes the array text that OidArray builds.
const QString ParentsSql =
    u"SELECT inhrelid, inhparent FROM pg_inherits WHERE inhrelid = ANY (CAST(:OIDS AS oid[]))"
    " ORDER BY inhrelid, inhseqno"_s;

// The figures of each table; indexes count unless they back a key, unique or exclusion
// constraint of the table.
const QString TablesSql =
    u"SELECT c.oid, c.relname, ns.nspname,"
    " (SELECT count(*) FROM pg_index i JOIN pg_class ic ON ic.oid = i.indexrelid"
    " WHERE i.indrelid = c.oid AND ic.relkind IN ('i', 'I') AND NOT EXISTS (SELECT 1 FROM pg_constraint k"
    " WHERE k.conindid = i.indexrelid AND k.conrelid = c.oid AND k.contype IN ('p', 'u', 'x'))) AS hasindex,"
    " EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conrelid = c.oid AND k.contype = 'p') AS haspkey,"
    " (SELECT count(*) FROM pg_constraint k WHERE k.conrelid = c.oid) AS hascons,"
    " (SELECT count(*) FROM pg_trigger t WHERE t.tgrelid = c.oid AND NOT t.tgisinternal) AS hastrigger,"
    " COALESCE(ts.spcname, (SELECT dt.spcname FROM pg_database d JOIN pg_tablespace dt"
    " ON dt.oid = d.dattablespace WHERE d.datname = current_database())) AS tbs_name"
    " FROM pg_class c LEFT JOIN pg_namespace ns ON ns.oid = c.relnamespace"
    " LEFT JOIN pg_tablespace ts ON ts.oid = c.reltablespace"
    " WHERE c.oid = ANY (CAST(:OIDS AS oid[]))"_s;

// The offsets cut off the keyword: "PRIMARY KEY " has 12 characters, so position 13 turns "PRIMARY
// KEY (id)" into "(id)", and "UNIQUE " has 7. For "EXCLUDE USING gist (...)" strpos gives 8, and 8
// + 7 = 15 starts at "gist". Other constraint types get a null definition.
const QString ConstSql =
    u"SELECT C.conname, C.contype, C.oid, CASE C.contype"
    " WHEN 'p' THEN substring(pg_get_constraintdef(C.oid), 13)"
    " WHEN 'u' THEN substring(pg_get_constraintdef(C.oid), 8)"
    " WHEN 'f' THEN substring(pg_get_constraintdef(C.oid), 13)"
    " WHEN 'c' THEN pg_get_expr(C.conbin, C.conrelid)"
    " WHEN 'x' THEN substring(pg_get_constraintdef(C.oid), strpos(pg_get_constraintdef(C.oid), ' USING ') + "
    "7)"
    " END AS constraintdef FROM pg_constraint C WHERE C.conrelid = CAST(:OID AS oid) ORDER BY C.conname"_s;

// One row a key of each index, in index order; an expression key as the server prints it.
QString IndexSql(int DBVer) {
    // indkey counts from 0 while K.n counts from 1, hence K.n - 1; a 0 in it marks an expression
    // key. An index on (a, lower(b)) gives two rows: attname a, then a null attname with the text
    // in expr. From 110000 on, indnatts also counts INCLUDE columns, so indnkeyatts is used. The
    // constraint filter matches the one in TablesSql, which keeps figure and list in step.
    return u"SELECT C.relname, I.indisunique, I.indexrelid, N.nspname, K.n, A.attname,"
           " CASE WHEN I.indkey[K.n - 1] = 0 THEN pg_get_indexdef(I.indexrelid, K.n, true) END AS expr"
           " FROM pg_index I JOIN pg_class C ON C.oid = I.indexrelid"
           " JOIN pg_namespace N ON N.oid = C.relnamespace"
           " CROSS JOIN LATERAL generate_series(1, I."_s +
           (DBVer >= 110000 ? u"indnkeyatts"_s : u"indnatts"_s) +
           u") AS K(n)"
           " LEFT JOIN pg_attribute A ON A.attrelid = I.indrelid AND A.attnum = I.indkey[K.n - 1]"
           " AND I.indkey[K.n - 1] > 0"
           " WHERE I.indrelid = CAST(:OID AS oid) AND C.relkind IN ('i', 'I')"
           " AND NOT EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conindid = I.indexrelid"
           " AND k.conrelid = I.indrelid AND k.contype IN ('p', 'u', 'x'))"
           " ORDER BY C.relname, C.oid, K.n"_s;
}

// Internal triggers, such as those that enforce foreign keys, are left out just as in the
// hastrigger figure. A function used by two triggers comes back twice, once with each trigger.
const QString TriggerSql =
    u"SELECT T.tgname, T.oid, P.proname, P.oid AS fncoid, PN.nspname,"
    " pg_get_function_identity_arguments(P.oid) AS args"
    " FROM pg_trigger T JOIN pg_proc P ON P.oid = T.tgfoid JOIN pg_namespace PN ON PN.oid = P.pronamespace"
    " WHERE T.tgrelid = CAST(:OID AS oid) AND NOT T.tgisinternal ORDER BY T.tgname"_s;

// Read as text because an oid is an unsigned 32-bit number: values above 2147483647 do not fit a
// signed integer.
TOid OidField(TFDQuery& Q, int I) {
    return TOid::FromText(Q.Fields(I).AsString());
}

// Builds a PostgreSQL array literal such as {16384,16390}, so one parameter carries a list of any
// length. An empty list gives {}, which matches no row under = ANY.
QString OidArray(const QList<TOid>& Oids) {
    QStringList Texts;
    Texts.reserve(Oids.size());
    for (TOid O : Oids) Texts << O.Text();
    return u'{' + Texts.join(u',') + u'}';
}

// Closes first, so one query object can serve several statements in turn. The loops call this in
// their init clause and read on from there, so their bodies must not start another statement on
// the same Q. The value goes in as text, which is why the statements cast their parameter to oid.
TFDQuery& OpenWith(TFDQuery& Q, const QString& Sql, const QString& Name, const QString& Value) {
    Q.Close();
    Q.SetSQL(Sql);
    Q.ParamByName(Name).SetAsString(Value);
    Q.Open();
    return Q;
}

// Here it shapes only what the user reads: node texts, the label and index keys. The identities in
// TPartitionNode keep the raw names, whatever UseLowerName says.
QString Ident(const QString& Name) {
    return QuoteIdent(Name, GlobalOption.UseLowerName);
}

// Suspends a tree's painting for a scope.
struct TUpdatesOff {
    // Not owned; the tree has to outlive the guard. The destructor turns painting on again however
    // the scope is left.
    QWidget* W;
    explicit TUpdatesOff(QWidget* Widget) : W(Widget) { W->setUpdatesEnabled(false); }
    ~TUpdatesOff() { W->setUpdatesEnabled(true); }
};

}  // namespace

// 0 without an owner form, which IndexSql takes as older than 110000.
int TfraPartition::DBVer() const {
    return FOwner->OwnerForm() ? FOwner->OwnerForm()->DBVer() : 0;
}

// Each round climbs from Next to its root, appends that root's whole tree, then looks for a parent
// not listed so far. If C inherits from A and B, the first round gives A 0, C 1 and finds B
// missing; the second gives B 0, C 1. A table can therefore occur several times in the result.
QList<THierarchyRow> TfraPartition::ReadHierarchies(TOid Start) {
    TFDQuery Q(&FOwner->OwnerForm()->dbsMain());
    QList<THierarchyRow> Rows;
    // Oids listed in any round so far. It decides when no further hierarchy is left, not whether a
    // table may be listed again.
    QSet<quint32> Collected;
    TOid Next = Start;
    for (int Round = 0; Round < MaxHierarchies && Next.Found(); ++Round) {
        OpenWith(Q, ClimbSql, u"MY_OID"_s, Next.Text());
        // A table without parents is its own root, since step 0 of ClimbSql is the table itself.
        const TOid Root = Q.Eof() ? Next : OidField(Q, 0);
        QHash<quint32, QList<TOid>> Children;
        // The DISTINCT in EdgesSql matters here: a pair reached at two depths would otherwise be
        // stored twice, and Add would list the child twice under the same parent.
        for (OpenWith(Q, EdgesSql, u"OYA_OID"_s, Root.Text()); !Q.Eof(); Q.Next())
            Children[OidField(Q, 0).Value()] << OidField(Q, 1);
        // Depth first, children by oid; a child below MaxLevel brings its own.
        std::function<void(TOid, int)> Add = [&](TOid Oid, int Level) {
            // The row goes in before its children. prcShowTables relies on this order to find the
            // parent node already made.
            Rows << THierarchyRow{Oid, Level};
            Collected.insert(Oid.Value());
            if (Level >= MaxLevel) return;
            for (TOid Child : Children.value(Oid.Value())) Add(Child, Level + 1);
        };
        Add(Root, 0);

        // Another hierarchy: the first parent, in tree order, of a table not shown yet.
        QList<TOid> Oids;
        // Drops repeated tables but keeps tree order, so the search below meets the tables in the
        // order the user sees them.
        QSet<quint32> Seen;
        for (const THierarchyRow& R : Rows)
            if (!Seen.contains(R.Oid.Value())) {
                Seen.insert(R.Oid.Value());
                Oids << R.Oid;
            }
        QHash<quint32, QList<TOid>> Parents;
        for (OpenWith(Q, ParentsSql, u"OIDS"_s, OidArray(Oids)); !Q.Eof(); Q.Next())
            Parents[OidField(Q, 0).Value()] << OidField(Q, 1);
        // Reset before the search: if no unlisted parent turns up, Next stays not found and the
        // outer loop ends.
        Next = TOid();
        for (TOid O : Oids) {
            for (TOid P : Parents.value(O.Value()))
                if (!Collected.contains(P.Value())) {
                    Next = P;
                    break;
                }
            // The break above leaves only the loop over one table's parents; this one stops at the
            // first table that has an unlisted parent.
            if (Next.Found()) break;
        }
    }
    return Rows;
}

// The field numbers follow the select list of TablesSql, not the member order of TObjInfo, so
// change both together. The rows come in no set order; the caller looks them up by oid.
QList<TObjInfo> TfraPartition::ReadTables(const QList<TOid>& Oids) {
    TFDQuery Q(&FOwner->OwnerForm()->dbsMain());
    QList<TObjInfo> Infos;
    for (OpenWith(Q, TablesSql, u"OIDS"_s, OidArray(Oids)); !Q.Eof(); Q.Next()) {
        TObjInfo I;
        I.nOid = OidField(Q, 0);
        I.sName = Q.Fields(1).AsString();
        I.sSchema = Q.Fields(2).AsString();
        I.nIndexCount = Q.Fields(3).AsInteger();
        I.bExistPKey = Q.Fields(4).AsBoolean();
        I.nConstCount = Q.Fields(5).AsInteger();
        I.nTriggerCount = Q.Fields(6).AsInteger();
        I.sTableSpace = Q.Fields(7).AsString();
        Infos << I;
    }
    return Infos;
}

void TfraPartition::prcShowTables(const QString& i_sSchema, const QString& i_sTable) {
    TkxWaitCursor Wait(crHourGlass);
    TUpdatesOff Off(lstTables);
    lstTables->ClearNodes();
    // Cleared after the nodes that were made from these entries, so no node outlasts its identity.
    FTableInfos.clear();
    TFDQuery Q(&FOwner->OwnerForm()->dbsMain());
    Q.SetSQL(TableSql);
    Q.ParamByName(u"nspname"_s).SetAsString(i_sSchema);
    Q.ParamByName(u"relname"_s).SetAsString(i_sTable);
    Q.Open();
    if (Q.Eof()) {
        // A hidden host gets no message. By now lstTables is already empty, while lstConst has not
        // been touched on that path.
        if (!FOwner->IsHiddenInstance()) {
            ClearTrees();
            ShowMsg(u"定義情報を読み込めませんでした。"_s, MB_ICONERROR);
        }
        Abort();
    }
    FHostOid = OidField(Q, 0);
    const QList<THierarchyRow> Rows = ReadHierarchies(FHostOid);
    QList<TOid> Oids;
    for (const THierarchyRow& R : Rows) Oids << R.Oid;
    // Joins the unordered figures to the tree order. A table that stands in several places is read
    // once and looked up for each of its nodes.
    QHash<quint32, TObjInfo> Tables;
    for (const TObjInfo& I : ReadTables(Oids)) Tables.insert(I.nOid.Value(), I);

    QList<TkxTreeNode*> Path;
    for (const THierarchyRow& R : Rows) {
        const TObjInfo I = Tables.value(R.Oid.Value());
        // Path holds the nodes from the root down to the last one made. With levels 0, 1, 2, 1 it
        // has three entries before the fourth row; resize(1) leaves the root, which becomes the
        // parent, and the new node is appended as entry 1.
        Path.resize(R.Level);
        TkxTreeNode* Node = AddNode(lstTables, FTableInfos, R.Level > 0 ? Path.value(R.Level - 1) : nullptr,
                                    Ident(I.sSchema) + u'.' + Ident(I.sName), 45,
                                    TPartitionNode{45, R.Oid, I.sSchema, I.sName, {}});
        Node->SetSubItems({R.Oid.Text(), I.bExistPKey ? u"○"_s : u"－"_s, QString::number(I.nConstCount),
                           QString::number(I.nIndexCount), QString::number(I.nTriggerCount), I.sTableSpace});
        Path << Node;
    }
    lstTables->expandAll();
}

// Also works with an oid that is not found: the selection and the label are set and the three
// roots stand empty. Constraints and triggers have no schema of their own and take the table's;
// indexes and trigger functions carry theirs.
void TfraPartition::prcShowConst(TOid Oid, const QString& i_sSchema, const QString& i_sTable) {
    TkxWaitCursor Wait(crHourGlass);
    TUpdatesOff Off(lstConst);
    lstConst->ClearNodes();
    FConstInfos.clear();
    FSelTable = TPartitionNode{45, Oid, i_sSchema, i_sTable, {}};
    lblSelTable->setText(Ident(i_sSchema) + u'.' + Ident(i_sTable));
    TkxTreeNode* Roots[3];
    const struct {
        const char* Text;
        int Image;
    } RootSpecs[] = {{"CONSTRAINT", 66}, {"INDEX", 46}, {"TRIGGER", 57}};
    // The positions are used below: 0 takes constraints, 1 indexes, 2 triggers. The roots get a
    // default TPartitionNode, so their kind is 0 and they name no object.
    for (int I = 0; I < 3; ++I) {
        Roots[I] = AddNode(lstConst, FConstInfos, nullptr, QString::fromLatin1(RootSpecs[I].Text),
                           RootSpecs[I].Image, TPartitionNode{});
        Roots[I]->SetSubItems({QString(), QString(), QString()});
    }
    if (Oid.Found()) {
        TFDQuery Q(&FOwner->OwnerForm()->dbsMain());
        // Constraints by name, the primary key first.
        for (OpenWith(Q, ConstSql, u"OID"_s, Oid.Text()); !Q.Eof(); Q.Next()) {
            const QString Type = Q.Fields(1).AsString();
            static const QHash<QString, QString> Kinds = {{u"p"_s, u"PRIMARY KEY"_s},
                                                          {u"u"_s, u"UNIQUE"_s},
                                                          {u"f"_s, u"FOREIGN KEY"_s},
                                                          {u"c"_s, u"CHECK"_s},
                                                          {u"x"_s, u"EXCLUDE"_s}};
            const TOid ConOid = OidField(Q, 2);
            TkxTreeNode* Node = AddNode(lstConst, FConstInfos, Roots[0], Q.Fields(0).AsString(), 66,
                                        TPartitionNode{66, ConOid, i_sSchema, Q.Fields(0).AsString(), {}});
            // A type outside the map, such as a constraint trigger, shows its oid alone.
            if (Kinds.contains(Type))
                Node->SetSubItems({ConOid.Text(), Kinds.value(Type), Q.Fields(3).AsString()});
            else
                Node->SetSubItems({ConOid.Text()});
            if (Type == u"p"_s) {
                // Taken out before it is put in at 0, as a node has one parent at a time. A table
                // has at most one primary key, so the others stay in name order.
                Roots[0]->removeChild(Node);
                Roots[0]->insertChild(0, Node);
            }
        }
        // Indexes: their keys in index order joined with ",".
        TkxTreeNode* Index = nullptr;
        QStringList Keys;
        // Writes the collected keys to the index that is open, if there is one, and starts afresh.
        // On the first row Index is still null and nothing is written.
        auto EndIndex = [&] {
            if (Index) Index->SetSubItem(2, Keys.join(u','));
            Keys.clear();
        };
        for (OpenWith(Q, IndexSql(DBVer()), u"OID"_s, Oid.Text()); !Q.Eof(); Q.Next()) {
            // Key number 1 marks a new index, which relies on the ORDER BY in IndexSql. For
            // indexes on (a, b) and (c) the numbers run 1, 2, 1: the third row closes the first
            // index with "a,b".
            if (Q.Fields(4).AsInteger() == 1) {
                EndIndex();
                const TOid IxOid = OidField(Q, 2);
                Index =
                    AddNode(lstConst, FConstInfos, Roots[1], Q.Fields(0).AsString(), 46,
                            TPartitionNode{46, IxOid, Q.Fields(3).AsString(), Q.Fields(0).AsString(), {}});
                Index->SetSubItems({IxOid.Text(),
                                    Q.Fields(1).AsBoolean() ? u"UNIQUE INDEX"_s : u"NONUNIQUE INDEX"_s,
                                    QString()});
            }
            // A null column name means an expression key, whose text comes ready from the server
            // and must not be quoted as an identifier.
            Keys << (Q.Fields(5).IsNull() ? Q.Fields(6).AsString() : Ident(Q.Fields(5).AsString()));
        }
        // No further row closes the last index, so without this call its key column would stay
        // empty.
        EndIndex();
        // Triggers by name, each followed by its function.
        for (OpenWith(Q, TriggerSql, u"OID"_s, Oid.Text()); !Q.Eof(); Q.Next()) {
            // One row makes two sibling nodes. The function keeps its own schema and its argument
            // list, since its name alone does not tell overloaded functions apart.
            const TOid TgOid = OidField(Q, 1), FnOid = OidField(Q, 3);
            AddNode(lstConst, FConstInfos, Roots[2], Q.Fields(0).AsString(), 57,
                    TPartitionNode{57, TgOid, i_sSchema, Q.Fields(0).AsString(), {}})
                ->SetSubItems({TgOid.Text(), u"TRIGGER"_s, QString()});
            AddNode(lstConst, FConstInfos, Roots[2], Q.Fields(2).AsString(), 52,
                    TPartitionNode{52, FnOid, Q.Fields(4).AsString(), Q.Fields(2).AsString(),
                                   Q.Fields(5).AsString()})
                ->SetSubItems({FnOid.Text(), u"T.FUNCTION"_s, QString()});
        }
    }
    lstConst->expandAll();
}
