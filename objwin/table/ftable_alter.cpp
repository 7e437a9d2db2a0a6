/*
 * Turns the edits held in a TTableState into ALTER statements for an existing table, and decides
 * when ALTER is not enough. The functions that walk the rows treat the last one as the input row
 * and leave it out; Position above 0 marks a loaded column, and Saved and Changed relate it to its
 * loaded state. GetSourceAlter skips rows whose name was emptied and ignores a new order, so
 * NeedsCreate has to be asked first. The order of the statements matters: the old key is dropped
 * first, columns are altered under their saved names, then renamed, and the new key and the
 * comments use the new names.
 */
#include "objwin/table/ftable_alter.h"

#include "core/kxsub_env.h"
#include "core/kxsub_quote.h"
#include "objwin/table/ftable_create.h"

using namespace Qt::StringLiterals;

namespace {

// A quoted name padded with blanks to 31 characters (none when longer).
QString Padded(const QString& Quoted) {
    return Quoted.size() < 31 ? Quoted.leftJustified(31, u' ') : Quoted;
}

// A loaded row counts when its key tick was altered; an added row counts as soon as it is named
// and ticked, having no loaded column behind it.
bool KeyChanged(const TTableState& S) {
    for (qsizetype I = 0; I + 1 < S.Rows.size(); ++I) {
        const TTableGridRow& R = S.Rows.at(I);
        if (R.Position > 0 ? R.Changed[TableCol::Key] : R.HasName() && R.Checked(TableCol::Key)) return true;
    }
    return false;
}

// The name of the table's primary key node, empty when it has none.
QString KeyName(const TTableState& S) {
    // Only the first constraint is looked at, so the record has to list the primary key ahead of
    // the others; otherwise PrimaryKeyName decides.
    if (!S.Define.Constraints.isEmpty() && S.Define.Constraints.front().KindText == u"PRIMARY KEY")
        return S.Define.Constraints.front().Name;
    return S.Define.PrimaryKeyName;
}

// The saved name of a loaded row, quoted as a catalog name.
QString SavedColumn(const TTableState& S, const TTableGridRow& R) {
    return S.QuoteName(R.Saved[TableCol::Name]);
}

}  // namespace

QString AlterTableName(const TTableState& S) {
    return S.QuoteName(S.Schema) + u'.' + S.QuoteTable();
}

bool NeedsCreate(const TTableState& S) {
    if (S.IsNew || S.Script() || S.SourceTabActive || S.StorageIsCreate) return true;
    // The data rows: every row but the input row.
    const qsizetype Data = S.Rows.size() - 1;
    int Loaded = 0;
    qsizetype Last = -1;  // the last data row with a name
    for (qsizetype I = 0; I < Data; ++I)
        if (S.Rows.at(I).HasName() || S.Rows.at(I).Position > 0) Last = I;
    for (qsizetype I = 0; I < Data; ++I) {
        const TTableGridRow& R = S.Rows.at(I);
        if (R.Position > 0) {
            // A loaded row whose name was emptied is a removed column.
            if (!R.HasName()) continue;
            // Kept columns must still run 1, 2, 3. Positions 1, 3, 2 fail at the second row, where
            // 3 meets an expected 2; a removed column in the middle fails the same way at the row
            // after it.
            if (R.Position != ++Loaded) return true;
        } else if (R.HasName() && I < Last) {
            // ADD COLUMN can only append, so one new column after all others is accepted. Of two
            // new rows at the end, the first lies before Last and forces the re-create.
            return true;
        }
    }
    // Catches columns removed from the end, which leave no gap above. SaveRowCount includes two
    // rows that are no columns: 5 stands for three columns, so two kept ones give 2 < 3.
    return Loaded < S.SaveRowCount - 2;
}

void GetSourceAlter(const TTableState& S, QStringList& Lines, QString& PKCol) {
    PKCol.clear();
    const QString Table = AlterTableName(S);
    const QString Head = u"ALTER TABLE "_s + Table;
    const QString Prefixed = S.SchemaPrefix(S.Schema, S.MetaDefSchema) + S.QuoteTable();
    const bool Key = KeyChanged(S);
    const QString OldKey = KeyName(S);
    // Dropped before any column is touched, because PostgreSQL refuses DROP NOT NULL on a column
    // of the primary key.
    if (Key && !OldKey.isEmpty())
        Lines << u"ALTER TABLE "_s + Prefixed + u" DROP CONSTRAINT "_s + S.QuoteName(OldKey) << u";"_s;

    QStringList Items;
    const qsizetype Data = S.Rows.size() - 1;
    for (qsizetype I = 0; I < Data; ++I) {
        const TTableGridRow& R = S.Rows.at(I);
        if (!R.HasName()) continue;
        const QString Type = CreateColumnType(R.Cells[TableCol::Type], R.Cells[TableCol::Size], S.UseLowerName);
        if (R.Position <= 0) {
            QString Item = u"ADD COLUMN "_s + Padded(S.QuoteColumn(R)) + u' ' + Type;
            if (!R.Cells[TableCol::Default].isEmpty()) Item += u" DEFAULT "_s + R.Cells[TableCol::Default];
            if (R.Checked(TableCol::NotNull)) Item += u" NOT NULL"_s;
            Items << Item;
            continue;
        }
        const QString Column = u"    ALTER COLUMN "_s + Padded(SavedColumn(S, R));
        if (R.Changed[TableCol::Type] || R.Changed[TableCol::Size])
            Lines << Head << Column + u" TYPE "_s + Type << u";"_s;
        if (R.Changed[TableCol::NotNull])
            Lines << Head << Column + (R.Checked(TableCol::NotNull) ? u" SET NOT NULL"_s : u" DROP NOT NULL"_s)
                  << u";"_s;
        if (R.Changed[TableCol::Default])
            Lines << Head
                  << Column + (R.Cells[TableCol::Default].isEmpty()
                                   ? u" DROP DEFAULT "_s
                                   : u" SET DEFAULT "_s + R.Cells[TableCol::Default])
                  << u";"_s;
    }
    // Added columns and these storage clauses share one ALTER TABLE, parted by commas, with none
    // after the last.
    Items << S.StorageAlterN;
    if (!Items.isEmpty()) {
        Lines << Head;
        for (qsizetype I = 0; I < Items.size(); ++I)
            Lines << Items.at(I) + (I + 1 < Items.size() ? u","_s : QString());
        Lines << u";"_s;
    }

    for (qsizetype I = 0; I < Data; ++I) {
        const TTableGridRow& R = S.Rows.at(I);
        if (R.HasName() && R.Position > 0 && R.Changed[TableCol::Name])
            Lines << Head + u" RENAME COLUMN "_s + SavedColumn(S, R) + u" TO "_s + S.QuoteColumn(R) << u";"_s;
    }
    Lines << S.StorageAlterV << S.StorageAlterP;

    if (Key) {
        QStringList Columns;
        for (qsizetype I = 0; I < Data; ++I) {
            const TTableGridRow& R = S.Rows.at(I);
            if (R.HasName() && R.Checked(TableCol::Key)) Columns << S.QuoteColumn(R);
        }
        // With every key tick cleared the old key stays dropped, nothing is added and PKCol stays
        // empty. Ticked columns a and b give "(a, b)", under the old key's name if there was one.
        if (!Columns.isEmpty()) {
            const QString Name = OldKey.isEmpty() ? QuoteIdent(ApplyNameCase(u"PK_"_s, S.UseLowerName) + S.Name,
                                                               S.UseLowerName)
                                                  : S.QuoteName(OldKey);
            PKCol = u'(' + Columns.join(u", "_s) + u')';
            Lines << u"ALTER TABLE "_s + Prefixed + u" ADD CONSTRAINT "_s + Name << u"PRIMARY KEY "_s + PKCol
                  << u";"_s;
        }
    }

    if (S.Comment != S.SavedComment)
        Lines << u"COMMENT ON TABLE "_s + Prefixed + u" IS "_s + QuoteLiteral(S.Comment) << u";"_s;
    for (qsizetype I = 0; I < Data; ++I) {
        const TTableGridRow& R = S.Rows.at(I);
        if (R.HasName() && R.Changed[TableCol::Comment])
            Lines << u"COMMENT ON COLUMN "_s + Prefixed + u'.' + S.QuoteColumn(R) + u" IS "_s +
                         QuoteLiteral(R.Cells[TableCol::Comment])
                  << u";"_s;
    }
}

void GetSourceDrop(const TTableState& S, QStringList& Lines, QString& PKCol, bool Cascade) {
    PKCol.clear();
    Lines << u"DROP TABLE "_s + AlterTableName(S) + (Cascade ? u" CASCADE"_s : QString()) << u";"_s;
}
