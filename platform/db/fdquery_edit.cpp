// Editing a result: field values, the editable rule, posts by the primary key, bookmarks.

#include <cstring>
#include <limits>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtEndian>

#include <libpq-fe.h>

#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/db/fdsqltext.h"
#include "platform/db/fdstatement_p.h"

namespace {

// Names are always quoted here, with their quotes doubled.
QByteArray QuoteName(const QString& name) {
    // A name such as a"b comes out as "a""b", so a quote inside it cannot end the identifier
    // early.
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return ('"' + q + '"').toUtf8();
}

QString NotFoundText(const QString& table) {
    return QStringLiteral(
               "The record was not found in table %1; another user may have changed or deleted it.")
        .arg(table);
}

QString RelationKey(const QString& schema, const QString& name) {
    // The zero character cannot occur in a PostgreSQL name, so schema "a" with table "bc" and
    // schema "ab" with table "c" give different keys.
    return schema + QChar(0) + name;
}

// A scan of a relation in a plan, with the Append (or Merge Append) it stands under (0: none).
struct TPlanScan {
    QString Relation;
    int Append = 0;
};

// Walks the plan depth first. The counter appends is shared by the whole walk and numbers the
// Append nodes 1, 2, 3 as they are met, while append is the number of the nearest one above this
// node.
void CollectScans(const QJsonObject& node, int append, int& appends, std::vector<TPlanScan>& scans) {
    const QString type = node.value(QLatin1String("Node Type")).toString();
    // Nodes other than an Append hand the number on unchanged, so a scan below a Sort that stands
    // under Append 1 still counts as a member of Append 1.
    int under = append;
    if (type == u"Append" || type == u"Merge Append") under = ++appends;
    // The table an INSERT, UPDATE or DELETE writes is not a read of it.
    if (type != u"ModifyTable" && node.contains(QLatin1String("Relation Name")))
        scans.push_back({RelationKey(node.value(QLatin1String("Schema")).toString(),
                                     node.value(QLatin1String("Relation Name")).toString()),
                         append});
    // Subqueries are listed among the child plans too, so a second read of the table inside one is
    // found as well.
    for (const QJsonValue child : node.value(QLatin1String("Plans")).toArray())
        CollectScans(child.toObject(), under, appends, scans);
}

// True when the plan (EXPLAIN (VERBOSE, FORMAT JSON)) reads the table at most once: no member of
// family (the table, and the partitions or children of a partitioned or inherited one) is
// scanned twice, and scans of several members stand under one Append, which reads them as one.
bool PlanReadsOnce(const QByteArray& json, const QStringList& family) {
    // Text that is not valid JSON gives an empty array and so the cautious answer, false.
    const QJsonArray plans = QJsonDocument::fromJson(json).array();
    if (plans.size() != 1) return false;
    std::vector<TPlanScan> scans;
    int appends = 0;
    CollectScans(plans.at(0).toObject().value(QLatin1String("Plan")).toObject(), 0, appends, scans);
    QSet<QString> seen;
    int append = -1;
    for (const TPlanScan& scan : scans) {
        if (!family.contains(scan.Relation)) continue;
        if (seen.contains(scan.Relation)) return false;
        seen.insert(scan.Relation);
        // The first scan of the family finds append at -1 and passes. Partitions p1 and p2 both
        // under Append 1 pass too; p1 under 1 and p2 under 2, or two members under no Append (both
        // 0), are separate reads that get joined or combined.
        if (append >= 0 && (scan.Append != append || append == 0)) return false;
        append = scan.Append;
    }
    // A plan without a scan of the family also ends here: INSERT ... RETURNING writes the table
    // but does not read it.
    return true;
}

bool Explainable(TFDCommandKind kind) {
    switch (kind) {
        case TFDCommandKind::Select:
        case TFDCommandKind::Insert:
        case TFDCommandKind::Update:
        case TFDCommandKind::Delete:
        case TFDCommandKind::Merge:
            return true;
        default:
            return false;
    }
}

}  // namespace

// --- fields ---

bool TFDField::ReadOnly() const {
    if (m_readOnlySet || !m_query) return true;
    // The order matters: CanModify may read the catalog at this point, and that is what fills in
    // m_baseWritable.
    return !m_query->CanModify() || !m_baseWritable;
}

bool TFDField::CanModify() const {
    return !ReadOnly();
}

// Judges one character by itself, not the number as a whole: "1-2" passes character by character.
// The decimal sign is the point whatever the locale, as the server expects it.
bool TFDField::IsValidChar(QChar c) const {
    if (!FDIsNumberKind(m_dataType)) return true;
    if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-') return true;
    return FDIsFractionKind(m_dataType) && (c == u'.' || c == u'e' || c == u'E');
}

QString TFDField::Text() const {
    return TextPrefix(std::numeric_limits<qsizetype>::max());
}

void TFDField::SetAsString(const QString& text) {
    if (!m_query) return;
    std::optional<QByteArray> value;
    // Empty text means an empty string in a string field and NULL in a field of another kind. For
    // ftBlob the text goes behind \x as it stands, so it has to be hex digits already; SetAsBytes
    // does that encoding itself.
    if (!text.isEmpty() || FDIsStringKind(m_dataType))
        value = m_dataType == ftBlob ? "\\x" + text.toUtf8() : text.toUtf8();
    m_query->SetFieldValue(*this, std::move(value));
}

void TFDField::SetAsBytes(const QByteArray& bytes) {
    if (!m_query) return;
    // The blob is sent in the server's hex text form: the bytes 0x41 0x0A become \x410a.
    m_query->SetFieldValue(*this, m_dataType == ftBlob ? "\\x" + bytes.toHex() : bytes);
}

// Stores NULL in a string field as well, where SetAsString with empty text would store an empty
// string.
void TFDField::Clear() {
    if (m_query) m_query->SetFieldValue(*this, std::nullopt);
}

// --- the table behind the result ---

void TFDQuery::ReadTableInfo() {
    // In a failed transaction the catalog cannot be read: ask again once it has ended.
    if (m_table.Read || !m_active || !m_connection || m_connection->InFailedTransaction()) return;
    // Set before the first query, so an early return below stands as the answer "not editable" and
    // the catalog is not asked again at the next call.
    m_table.Read = true;
    // Starting from nothing known keeps the fields read-only on the returns that come before the
    // columns are read.
    for (TFDField& f : m_fields) {
        f.m_baseName.clear();
        f.m_baseWritable = false;
    }
    unsigned table = 0;
    for (const TFDField& f : m_fields) {
        // A computed column has no table behind it. It does not stop the rest of the result from
        // being edited and stays read-only itself.
        if (f.m_tableOid == 0) continue;
        if (table != 0 && f.m_tableOid != table) return;  // more than one table
        table = f.m_tableOid;
    }
    if (table == 0) return;
    // Both catalog queries and the one for the child tables take the table's oid as $1, passed as
    // text.
    auto run = [&](const QByteArray& sql) {
        TFDStatement st;
        st.Text = sql;
        st.UserSQL = QString::fromUtf8(sql);
        st.Values = {QByteArray::number(table)};
        st.Nulls = {0};
        st.Types = {26};
        return RunGuarded(st);
    };
    // The LEFT JOIN keeps the row of a table that has no primary key, so its name and columns can
    // still be read.
    const TFDResultPtr rel =
        run("SELECT n.nspname, c.relname, c.relkind, i.indkey, c.relhassubclass FROM pg_catalog.pg_class c "
            "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
            "LEFT JOIN pg_catalog.pg_index i ON i.indrelid = c.oid AND i.indisprimary WHERE c.oid = $1");
    if (!rel || PQntuples(rel.get()) != 1) return;
    m_table.Schema = QString::fromUtf8(PQgetvalue(rel.get(), 0, 0));
    m_table.Name = QString::fromUtf8(PQgetvalue(rel.get(), 0, 1));
    const QByteArray kind = PQgetvalue(rel.get(), 0, 2);
    // indkey lists column numbers in key order: "2 1" means column 2, then column 1. Without a
    // primary key it is NULL, which reads as empty text; the split then yields one empty item,
    // toInt makes it 0 and the key loop below gives up.
    const QList<QByteArray> key = QByteArray(PQgetvalue(rel.get(), 0, 3)).split(' ');
    const bool members = PQgetvalue(rel.get(), 0, 4)[0] == 't';
    const TFDResultPtr cols =
        run("SELECT a.attnum, a.attname, a.attgenerated, a.attidentity FROM pg_catalog.pg_attribute a "
            "WHERE a.attrelid = $1 AND a.attnum > 0 AND NOT a.attisdropped");
    if (!cols) return;
    QHash<int, QString> names;
    std::vector<int> seen;
    for (int row = 0; row < PQntuples(cols.get()); ++row) {
        const int num = QByteArray(PQgetvalue(cols.get(), row, 0)).toInt();
        const QString name = QString::fromUtf8(PQgetvalue(cols.get(), row, 1));
        const bool generated = PQgetvalue(cols.get(), row, 2)[0] != '\0';
        // The server refuses explicit values for a GENERATED ALWAYS identity column, just as for a
        // generated one.
        const bool always = PQgetvalue(cols.get(), row, 3)[0] == 'a';
        names.insert(num, name);
        for (TFDField& f : m_fields) {
            if (f.m_tableOid != table || f.m_tableColumn != num) continue;
            f.m_baseName = name;
            // A column shown twice is written through its first field only.
            const bool repeated = std::find(seen.begin(), seen.end(), num) != seen.end();
            // In SELECT id, name, name the third field is not writable, but it has its base name
            // by now, so it is refreshed from RETURNING together with the second.
            f.m_baseWritable = !generated && !always && !repeated;
            seen.push_back(num);
        }
    }
    // For a view or another kind of relation the base names are known by now, but Editable stays
    // false.
    if (kind != "r" && kind != "p") return;
    // Each key column must be among the shown fields, because KeyCondition takes its value from
    // the record itself. KeyNames and KeyFields grow in step and are read by the same index.
    for (const QByteArray& k : key) {
        const int num = k.toInt();
        if (num <= 0) return;  // no primary key (or an expression in it)
        int column = -1;
        for (const int c : m_order)
            if (m_fields[c].m_tableOid == table && m_fields[c].m_tableColumn == num) {
                column = c;
                break;
            }
        if (column < 0) return;  // a key column is not among the fields
        m_table.KeyNames.append(names.value(num));
        m_table.KeyFields.push_back(column);
    }
    if (m_table.KeyFields.empty()) return;
    // A record is one row of the table only when the statement reads the table once: the
    // server's plan tells a self-join, a view over one or a subquery that reads it again.
    QStringList family{RelationKey(m_table.Schema, m_table.Name)};
    // A plan names the partitions or children it scans, not just the parent, so the whole tree
    // below the table has to be in the family. UNION drops a child that is reached through two
    // parents; the table itself appears twice in the list, which does no harm to a lookup.
    if (members) {
        const TFDResultPtr tree =
            run("WITH RECURSIVE f(oid) AS (SELECT $1::pg_catalog.oid UNION "
                "SELECT i.inhrelid FROM pg_catalog.pg_inherits i JOIN f ON i.inhparent = f.oid) "
                "SELECT n.nspname, c.relname FROM f JOIN pg_catalog.pg_class c ON c.oid = f.oid "
                "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace");
        if (!tree) return;
        for (int row = 0; row < PQntuples(tree.get()); ++row)
            family.append(RelationKey(QString::fromUtf8(PQgetvalue(tree.get(), row, 0)),
                                      QString::fromUtf8(PQgetvalue(tree.get(), row, 1))));
    }
    if (!ReadsTableOnce(family)) return;
    m_table.Editable = true;
}

bool TFDQuery::ReadsTableOnce(const QStringList& family) {
    // EXPLAIN without ANALYZE plans the statement, with the values it ran with, and runs nothing.
    if (!Explainable(FDCommandKindOf(m_sql))) return false;
    TFDStatement st;
    if (!BuildStatement(st, 0, false)) return false;
    const QByteArray prefix = "EXPLAIN (VERBOSE, FORMAT JSON) ";
    // The text now differs from the statement that was run, so it goes out without a statement
    // name and with its parameter types listed afresh.
    st.Kind = TFDStatement::TKind::Params;
    st.Name.clear();
    st.Text = prefix + m_translated.toUtf8();
    st.PrefixLength = int(prefix.size());
    st.Types.clear();
    for (int i = 0; i < m_params.Count(); ++i) st.Types.push_back(m_params[i].SentTypeOid());
    try {
        const TFDResultPtr plan = RunGuarded(st);
        return plan && PQntuples(plan.get()) == 1 && PQnfields(plan.get()) == 1 &&
               PlanReadsOnce(QByteArray(PQgetvalue(plan.get(), 0, 0), PQgetlength(plan.get(), 0, 0)), family);
    } catch (const EFDDBEngineException&) {
        // A statement the server cannot explain is shown read-only; a failure that broke the
        // transaction the result stands in is the caller's.
        if (m_connection && m_connection->InFailedTransaction()) throw;
        return false;
    }
}

// The first call for a result may query the server; later ones reuse the stored answer. The
// ReadOnly option is looked at on each call, so switching it takes effect at once.
bool TFDQuery::CanModify() {
    if (!m_active || UpdateOptions().ReadOnly) return false;
    ReadTableInfo();
    return m_table.Editable;
}

// Callers test CanModify again afterwards and so do not depend on RaiseError leaving by an
// exception.
void TFDQuery::RequireEditable() {
    if (!m_active) {
        RaiseError(QStringLiteral("The dataset is not open."));
        return;
    }
    if (!CanModify()) RaiseError(QStringLiteral("The result cannot be modified."));
}

// With the schema in front the name does not depend on the search path. It is built from m_table,
// so ReadTableInfo must have filled that in first.
QString TFDQuery::TableName() const {
    return QString::fromUtf8(QuoteName(m_table.Schema) + '.' + QuoteName(m_table.Name));
}

// TakeReturned reads the answer by position and must walk m_order and skip fields exactly as this
// does; change the two together.
QByteArray TFDQuery::ReturningList() const {
    QByteArray list;
    for (const int c : m_order) {
        const TFDField& f = m_fields[c];
        if (f.m_baseName.isEmpty()) continue;
        if (!list.isEmpty()) list += ", ";
        list += QuoteName(f.m_baseName);
    }
    return list;
}

void TFDQuery::TakeReturned(const pg_result* result, TRowValues& values) const {
    if (PQntuples(result) < 1) return;
    // j counts the returned columns and c the fields. For id, upper(name), name the server returns
    // two columns: j 0 goes to id and j 1 to the third field, while the computed one keeps its old
    // value.
    int j = 0;
    for (const int c : m_order) {
        const TFDField& f = m_fields[c];
        if (f.m_baseName.isEmpty()) continue;
        if (j >= PQnfields(result)) break;
        values[c] =
            PQgetisnull(result, 0, j)
                ? std::nullopt
                : std::optional<QByteArray>(QByteArray(PQgetvalue(result, 0, j), PQgetlength(result, 0, j)));
        ++j;
    }
}

QByteArray TFDQuery::KeyCondition(const TRowValues& values,
                                  std::vector<std::optional<QByteArray>>& params) const {
    QByteArray where;
    for (size_t i = 0; i < m_table.KeyFields.size(); ++i) {
        if (i > 0) where += " AND ";
        // The marker number is the size of params after the push, so numbering continues from what
        // the caller put there: after two SET values the first key column becomes $3.
        params.push_back(values[m_table.KeyFields[i]]);
        where += QuoteName(m_table.KeyNames[int(i)]) + " = $" + QByteArray::number(params.size());
    }
    return where;
}

TFDResultPtr TFDQuery::RunPost(const QByteArray& sql, const std::vector<std::optional<QByteArray>>& values) {
    TFDStatement st;
    st.Text = sql;
    st.UserSQL = QString::fromUtf8(sql);
    for (const auto& v : values) {
        // A NULL travels as empty bytes plus its flag; the flag alone tells it from an empty
        // string. With type 0 the server infers the type from the column the value is compared
        // with or assigned to.
        st.Values.push_back(v.value_or(QByteArray()));
        st.Nulls.push_back(v ? 0 : 1);
        st.Types.push_back(0);
    }
    // Outside a transaction the post either runs alone and commits by itself, or a BEGIN goes
    // first and the transaction stays open after the post.
    if (!m_connection->InTransaction()) {
        if (FDUpdateToCommit()) return m_connection->Run(st, this);  // commits at once
        TFDStatement begin;
        begin.Text = "BEGIN";
        begin.UserSQL = QStringLiteral("BEGIN");
        if (!m_connection->Run(begin, this)) return {};
    }
    // Inside the transaction a failure rolls back this post only.
    return RunGuarded(st);
}

// --- record values ---

TFDQuery::TRowValues TFDQuery::CurrentValues() const {
    // The stored values of the current record, not the edit buffer.
    TRowValues values(m_fields.size());
    if (m_ord == 0) return values;
    // Sources are tried in order: an inserted record's own values, then values posted over a
    // fetched row, then the page. The page still holds the row as it was fetched, so reading it
    // first would bring back old values.
    if (m_curId > 0) {
        if (const TInserted* rec = FindInserted(m_curId)) return rec->Values;
        return values;
    }
    if (const auto it = m_changed.find(m_recNo); it != m_changed.end()) return it->second;
    if (m_current < 0) return values;
    const TPage& page = m_pages[m_current];
    // Row numbers run through the whole result: row 25 on a page whose firstRow is 21 is index 4
    // there.
    const int row = m_recNo - page.firstRow;
    for (size_t c = 0; c < m_fields.size(); ++c) {
        int length = 0;
        if (const char* v = page.Value(row, int(c), &length)) values[c] = QByteArray(v, length);
    }
    return values;
}

void TFDQuery::SetFieldValue(TFDField& field, std::optional<QByteArray> value) {
    if (State() != dsEdit && State() != dsInsert) {
        RaiseError(QStringLiteral("The dataset is not in edit or insert mode."));
        return;
    }
    if (field.ReadOnly()) {
        RaiseError(QStringLiteral("Field \"%1\" cannot be modified.").arg(field.FieldName()));
        return;
    }
    m_edit[field.m_column] = std::move(value);
    // The mark tells a column set to NULL from one that was not touched. Post leaves an untouched
    // column out, so on an insert it gets the table's default instead of NULL.
    m_editSet[field.m_column] = 1;
    SetModified(true);
    DataEvent(TDataEvent::RecordChange, &field);
}

// --- editing ---

void TFDQuery::Edit() {
    if (State() == dsEdit || State() == dsInsert) return;
    RequireEditable();
    if (!CanModify()) return;
    if (IsEmpty()) {
        Insert();
        return;
    }
    m_readOrd = 0;
    // The buffer starts as a full copy with no column marked, so unedited fields still show their
    // values while Post can tell what was set.
    m_edit = CurrentValues();
    m_editSet.assign(m_fields.size(), 0);
    SetState(dsEdit);
}

// An inserted record is placed by Anchor, the fetched row it stands before (EndAnchor: after the
// last one), and by Rank among the records with the same anchor. Fetched rows thus keep their
// numbers when something is inserted between them.
void TFDQuery::Insert() {
    if (!LeaveEditing()) return;
    RequireEditable();
    if (!CanModify()) return;
    TInserted rec;
    rec.Id = ++m_nextId;
    rec.Values.resize(m_fields.size());
    if (m_ord == 0) {
        TotalRows();
        rec.Anchor = EndAnchor;
    } else if (m_curId > 0) {
        const TInserted* cur = FindInserted(m_curId);
        rec.Anchor = cur->Anchor;
        // Takes the middle between the current record and its nearest lower neighbour, or a point
        // one below when none is that close. With ranks 1 and 2, inserting before the second gives
        // 1.5; inserting before a lone record of rank 1 gives 0.5.
        double before = cur->Rank - 1;
        for (const TInserted& r : m_inserted)
            if (r.Anchor == cur->Anchor && r.Rank < cur->Rank) before = std::max(before, r.Rank);
        rec.Rank = (before + cur->Rank) / 2;
    } else {
        rec.Anchor = m_recNo;
    }
    if (rec.Anchor != EndAnchor || m_curId == 0) {
        if (m_curId == 0) {
            // Before a fetched row the new record goes directly above it, behind the ones already
            // there: ranks 1 and 2 are followed by 3.
            rec.Rank = 1;
            for (const TInserted& r : m_inserted)
                if (r.Anchor == rec.Anchor) rec.Rank = std::max(rec.Rank, r.Rank + 1);
        }
    }
    // m_inserted is kept sorted by anchor, then rank.
    const auto at = std::find_if(m_inserted.begin(), m_inserted.end(), [&](const TInserted& r) {
        return r.Anchor > rec.Anchor || (r.Anchor == rec.Anchor && r.Rank > rec.Rank);
    });
    // The id is kept aside because rec is moved from in the next line.
    const qint64 id = rec.Id;
    m_inserted.insert(at, std::move(rec));
    m_curId = id;
    // An inserted record is identified by m_curId and has neither a row number nor a page. The
    // ordinal below can be worked out only once the record is in m_inserted.
    m_recNo = 0;
    m_current = -1;
    m_ord = OrdinalOf({0, id});
    m_readOrd = 0;
    m_edit.assign(m_fields.size(), std::nullopt);
    m_editSet.assign(m_fields.size(), 0);
    m_bof = m_eof = false;
    SetState(dsInsert);
    Resynced();
}

void TFDQuery::Append() {
    if (!LeaveEditing()) return;
    RequireEditable();
    if (!CanModify()) return;
    TotalRows();
    TInserted rec;
    rec.Id = ++m_nextId;
    rec.Anchor = EndAnchor;
    rec.Rank = 1;
    for (const TInserted& r : m_inserted)
        if (r.Anchor == EndAnchor) rec.Rank = std::max(rec.Rank, r.Rank + 1);
    rec.Values.resize(m_fields.size());
    const qint64 id = rec.Id;
    // No search for the place is needed: the highest rank at EndAnchor belongs at the end of the
    // sorted list.
    m_inserted.push_back(std::move(rec));
    m_curId = id;
    m_recNo = 0;
    m_current = -1;
    m_ord = OrdinalOf({0, id});
    m_readOrd = 0;
    m_edit.assign(m_fields.size(), std::nullopt);
    m_editSet.assign(m_fields.size(), 0);
    m_bof = false;
    m_eof = true;
    SetState(dsInsert);
    Resynced();
}

// Moves to a record after the one at this ordinal is gone; the next record has taken its place by
// then. Removing 3 of 5 lands on the former fourth; removing 5 of 5 finds nothing at 5, goes to 4
// and sets m_eof. When nothing is left the position is cleared and both ends are set.
void TFDQuery::ClampAfterChange(int ordinal) {
    m_readOrd = 0;
    if (ordinal >= 1 && GoOrd(ordinal)) {
        m_bof = ordinal == 1;
        m_eof = false;
        return;
    }
    if (ordinal > 1 && GoOrd(ordinal - 1)) {
        m_bof = ordinal - 1 == 1;
        m_eof = true;
        return;
    }
    m_ord = 0;
    m_recNo = 0;
    m_curId = 0;
    m_current = -1;
    m_bof = m_eof = true;
}

void TFDQuery::Cancel() {
    if (State() == dsInsert) {
        // The ordinal is read while the record still exists, since it says where to land once it
        // has been erased.
        const int ordinal = m_ord;
        std::erase_if(m_inserted, [&](const TInserted& r) { return r.Id == m_curId; });
        m_curId = 0;
        m_edit.clear();
        m_editSet.clear();
        SetState(dsBrowse);
        ClampAfterChange(ordinal);
        Resynced();
    } else if (State() == dsEdit) {
        m_edit.clear();
        m_editSet.clear();
        SetState(dsBrowse);
        DataEvent(TDataEvent::RecordChange);
    }
}

void TFDQuery::Post() {
    if (State() != dsEdit && State() != dsInsert) return;
    // Handlers of this event may still store values through SetFieldValue, so it has to come
    // before m_edit is copied.
    DataEvent(TDataEvent::UpdateData);
    if (!CanModify()) {
        RaiseError(QStringLiteral("The result cannot be modified."));
        return;
    }
    TRowValues values = m_edit;
    std::vector<std::optional<QByteArray>> params;
    QByteArray sql;
    if (State() == dsEdit) {
        const TRowValues stored = CurrentValues();
        QByteArray set;
        for (const int c : m_order) {
            // A column set back to its stored value is not sent. NULL and an empty string count as
            // different here.
            if (!m_editSet[c] || values[c] == stored[c]) continue;
            params.push_back(values[c]);
            if (!set.isEmpty()) set += ", ";
            set += QuoteName(m_fields[c].m_baseName) + " = $" + QByteArray::number(params.size());
        }
        if (set.isEmpty()) {
            // Nothing changed: nothing is sent.
            m_edit.clear();
            m_editSet.clear();
            SetState(dsBrowse);
            return;
        }
        // The condition uses the stored key, not the edited one, so a changed key still finds its
        // row. Changing name in a table keyed by id gives SET "name" = $1 WHERE "id" = $2.
        sql = "UPDATE " + TableName().toUtf8() + " SET " + set + " WHERE " + KeyCondition(stored, params) +
              " RETURNING " + ReturningList();
    } else {
        QByteArray columns, markers;
        for (const int c : m_order) {
            if (!m_editSet[c]) continue;
            params.push_back(values[c]);
            if (!columns.isEmpty()) {
                columns += ", ";
                markers += ", ";
            }
            columns += QuoteName(m_fields[c].m_baseName);
            markers += "$" + QByteArray::number(params.size());
        }
        // With no column set there is no list to write, and DEFAULT VALUES is the form SQL has for
        // that.
        sql = "INSERT INTO " + TableName().toUtf8() +
              (columns.isEmpty() ? QByteArray(" DEFAULT VALUES")
                                 : " (" + columns + ") VALUES (" + markers + ")") +
              " RETURNING " + ReturningList();
    }
    const TFDResultPtr r = RunPost(sql, params);
    // On this and the next return the state and the buffer stay as they were, so the user can
    // correct the record and post again or cancel.
    if (!r) return;
    if (PQntuples(r.get()) == 0) {
        RaiseError(NotFoundText(TableName()));
        return;
    }
    // Takes over what the server really stored, including defaults, generated keys and changes
    // made by triggers. The next post needs this, as its key is taken from these values.
    TakeReturned(r.get(), values);
    if (m_curId > 0) {
        if (TInserted* rec = FindInserted(m_curId)) rec->Values = values;
    } else {
        // The fetched page is left alone; this entry hides its row from now on.
        m_changed[m_recNo] = values;
    }
    m_edit.clear();
    m_editSet.clear();
    SetState(dsBrowse);
    DataEvent(TDataEvent::DataSetChange);
}

void TFDQuery::Delete() {
    if (!m_active) return;
    // A record still being inserted is not in the table yet, so cancelling it is enough.
    if (State() == dsInsert) {
        Cancel();
        return;
    }
    if (State() == dsEdit) Cancel();
    RequireEditable();
    if (!CanModify() || m_ord == 0) return;
    m_readOrd = 0;
    const TRowValues stored = CurrentValues();
    std::vector<std::optional<QByteArray>> params;
    const QByteArray sql = "DELETE FROM " + TableName().toUtf8() + " WHERE " + KeyCondition(stored, params);
    const TFDResultPtr r = RunPost(sql, params);
    if (!r) return;
    // There is no RETURNING here, so the count comes from the command's status text; no match
    // means the row has gone since it was read.
    if (QByteArray(PQcmdTuples(r.get())).toLongLong() == 0) {
        RaiseError(NotFoundText(TableName()));
        return;
    }
    const int ordinal = m_ord;
    if (m_curId > 0) {
        std::erase_if(m_inserted, [&](const TInserted& rec) { return rec.Id == m_curId; });
        m_curId = 0;
    } else {
        // The row number stays taken and is merely marked, so the numbers of later rows, the
        // anchors and the bookmarks still hold.
        m_deleted.insert(m_recNo);
        m_changed.erase(m_recNo);
        m_recNo = 0;
    }
    ClampAfterChange(ordinal);
    Resynced();
}

// --- bookmarks ---

namespace {

// Layout: the kind, a zero byte, then the value in eight bytes, highest first. Fetched row 258 is
// 'F', seven zero bytes, 1, 2.
TBookmark MakeBookmark(char kind, qint64 value) {
    TBookmark b(10, '\0');  // an even length: the grids keep bookmarks as UTF-16 text
    b[0] = kind;
    qToBigEndian(value, b.data() + 2);
    return b;
}

bool ReadBookmark(const TBookmark& b, char* kind, qint64* value) {
    // Checks the form only; whether the record still exists is for BookmarkValid to say.
    if (b.size() != 10 || (b[0] != 'F' && b[0] != 'I')) return false;
    *kind = b[0];
    *value = qFromBigEndian<qint64>(b.constData() + 2);
    return true;
}

}  // namespace

TBookmark TFDQuery::GetBookmark() const {
    if (!m_active || m_ord == 0) return {};
    // While a record other than the current one is being read, the bookmark has to name that one.
    if (m_readOrd > 0 && m_readOrd != m_ord) {
        const TRecKey k = KeyAt(m_readOrd);
        if (k.Id > 0) return MakeBookmark('I', k.Id);
        return k.Pos > 0 ? MakeBookmark('F', k.Pos) : TBookmark();
    }
    return m_curId > 0 ? MakeBookmark('I', m_curId) : MakeBookmark('F', m_recNo);
}

bool TFDQuery::BookmarkValid(const TBookmark& bookmark) const {
    char kind = 0;
    qint64 value = 0;
    if (!m_active || !ReadBookmark(bookmark, &kind, &value)) return false;
    if (kind == 'I') return FindInserted(value) != nullptr;
    // A negative m_total means the end is not known yet, so a position beyond the rows read so far
    // is accepted here and GotoBookmark finds out. The INT_MAX test comes before the casts to int.
    if (value < 1 || value > INT_MAX || (m_total >= 0 && value > m_total)) return false;
    return m_deleted.count(int(value)) == 0;
}

// Returns 0 for a bookmark without a record; ordinals start at 1.
int TFDQuery::BookmarkOrdinal(const TBookmark& bookmark) const {
    char kind = 0;
    qint64 value = 0;
    if (!BookmarkValid(bookmark) || !ReadBookmark(bookmark, &kind, &value)) return 0;
    return OrdinalOf(kind == 'I' ? TRecKey{0, value} : TRecKey{int(value), 0});
}

void TFDQuery::GotoBookmark(const TBookmark& bookmark) {
    if (!m_active) return;
    if (!LeaveEditing()) return;
    // Worked out after LeaveEditing, because ending an insert can remove a record and shift the
    // ordinals.
    const int ordinal = BookmarkOrdinal(bookmark);
    const int from = m_ord;
    if (ordinal == 0 || !GoOrd(ordinal)) {
        RaiseError(QStringLiteral("The record of the bookmark was not found."));
        return;
    }
    m_bof = m_eof = false;
    AfterMove(TMoveKind::Jump, m_ord - from, from);
}

int TFDQuery::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
    char ka = 0, kb = 0;
    qint64 va = 0, vb = 0;
    const bool okA = ReadBookmark(a, &ka, &va);
    const bool okB = ReadBookmark(b, &kb, &vb);
    // An unreadable bookmark sorts before a readable one, and two unreadable ones are equal.
    if (!okA || !okB) return int(okA) - int(okB);
    // Order: the row position a record stands before, then its rank there (a fetched row
    // comes after the records inserted before it).
    auto place = [&](char kind, qint64 value, qint64* anchor, double* rank) {
        // The huge rank puts a fetched row behind the records inserted before it: with anchor 7,
        // an inserted record of rank 2 compares as (7, 2) and row 7 itself as (7, 1e300).
        if (kind == 'F') {
            *anchor = value;
            *rank = 1e300;
            return;
        }
        // A record that no longer exists is placed at the end by its id, so the order stays
        // defined for old bookmarks too.
        const TInserted* rec = FindInserted(value);
        *anchor = rec ? rec->Anchor : EndAnchor;
        *rank = rec ? rec->Rank : double(value);
    };
    qint64 anchorA = 0, anchorB = 0;
    double rankA = 0, rankB = 0;
    place(ka, va, &anchorA, &rankA);
    place(kb, vb, &anchorB, &rankB);
    if (anchorA != anchorB) return anchorA < anchorB ? -1 : 1;
    if (rankA != rankB) return rankA < rankB ? -1 : 1;
    return ka == kb && va == vb ? 0 : (va < vb ? -1 : 1);
}
