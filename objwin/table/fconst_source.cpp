// The constraint window's statements: pure functions of the record and the options.

#include <QRegularExpression>

#include "core/kxsub_quote.h"
#include "core/kxsub_scan.h"
#include "objwin/table/fconst.h"

using namespace Qt::StringLiterals;

// The position in the string is the type number, so "f" gives 2 and reordering the letters
// renumbers the types. An unknown letter, or text that is not exactly one character, gives -1.
int ConstTypeOfContype(const QString& Contype) {
    static const QString Codes = u"pufcx"_s;
    return Contype.size() == 1 ? int(Codes.indexOf(Contype.at(0))) : -1;
}

// The result indexes kUpdateActions and kDeleteActions, so the three orders must stay aligned: "c"
// gives 2, which is CASCADE in both tables. Unknown codes become 0, NO ACTION.
int ConstActionOfCode(const QString& Code) {
    static const QString Codes = u"arcnd"_s;
    const int I = Code.size() == 1 ? int(Codes.indexOf(Code.at(0))) : -1;
    return I < 0 ? 0 : I;
}

QString TConstName::Quoted() const {
    return Typed ? QuoteIdent(Text) : QuoteRawIdent(Text);
}

namespace {

QString QuotedList(const QStringList& Names) {
    QStringList Out;
    for (const QString& N : Names) Out << QuoteRawIdent(N);
    return Out.join(u", "_s);
}

QString IncludePart(const TConstDefine& D) {
    return D.IncludeColumns.isEmpty() ? QString() : u" INCLUDE ("_s + QuotedList(D.IncludeColumns) + u')';
}

const char* const kUpdateActions[] = {" ON UPDATE NO ACTION", " ON UPDATE RESTRICT", " ON UPDATE CASCADE",
                                      " ON UPDATE SET NULL", " ON UPDATE SET DEFAULT"};
const char* const kDeleteActions[] = {" ON DELETE NO ACTION", " ON DELETE RESTRICT", " ON DELETE CASCADE",
                                      " ON DELETE SET NULL", " ON DELETE SET DEFAULT"};

// Index 0 stands in for anything outside 0 to 4, so a bad record value cannot read past the five
// entries.
QString ActionText(const char* const* Texts, int Index) {
    return QString::fromLatin1(Texts[Index >= 0 && Index <= 4 ? Index : 0]);
}

// Both column lists are filled in one pass over the pairs, which keeps each column at the same
// position as the column it references. PostgreSQL matches them by position. MATCH FULL has to
// come before the ON UPDATE and ON DELETE parts.
QString ForeignLine(const TConstDefine& D) {
    QStringList Columns, RefColumns;
    for (const TConstFKPair& P : D.Pairs) {
        Columns << QuoteRawIdent(P.Column);
        RefColumns << QuoteRawIdent(P.RefColumn);
    }
    return u"FOREIGN KEY ("_s + Columns.join(u", "_s) + u") REFERENCES "_s + D.RefSchema.Quoted() + u'.' +
           D.RefTable.Quoted() + u'(' + RefColumns.join(u", "_s) + u')' +
           (D.MatchFull ? u" MATCH FULL"_s : QString()) + ActionText(kUpdateActions, D.UpdateAction) +
           ActionText(kDeleteActions, D.DeleteAction);
}

// Kept text from the loaded record is reused only while the field it belongs to is unchanged. Once
// the user picks another column, the kept collation and operator class no longer apply, and the
// new text is quoted as a plain name instead of being passed through as an expression.
QString ExcludeElement(const TConstExcludeRow& R, bool Btree) {
    const bool SameColumn = R.Column == R.LoadedColumn && !R.LoadedColumn.isEmpty();
    QString E = SameColumn && R.IsExpression ? R.Column : QuoteRawIdent(R.Column);
    if (SameColumn && !R.KeptCollate.isEmpty()) E += u' ' + R.KeptCollate;
    const bool SameOpClass = SameColumn && R.OpClass == R.LoadedOpClass && !R.KeptOpClass.isEmpty();
    if (SameOpClass)
        E += u' ' + R.KeptOpClass;
    else if (Btree && !R.OpClass.trimmed().isEmpty())
        E += u' ' + QuoteIdent(R.OpClass.trimmed());
    // Sort order and NULLS placement are written for B-tree only, and only for the recognised
    // words, so a blank or unexpected entry adds nothing to the element.
    if (Btree) {
        const QString Order = R.Order.trimmed().toUpper();
        const QString Nulls = R.Nulls.trimmed().toUpper();
        if (Order == u"ASC" || Order == u"DESC") E += u' ' + Order;
        if (Nulls == u"FIRST" || Nulls == u"LAST") E += u" NULLS "_s + Nulls;
    }
    const bool SameOperator = R.Operator == R.LoadedOperator && !R.KeptOperator.isEmpty();
    if (SameOperator)
        E += u" WITH "_s + R.KeptOperator;
    else if (!R.Operator.trimmed().isEmpty() || !Btree)
        E += u" WITH "_s + R.Operator.trimmed();
    return E;
}

QString ExcludeLine(const TConstDefine& D) {
    const bool Btree = D.AccessMethod.compare(u"BTREE"_s, Qt::CaseInsensitive) == 0;
    QStringList Elements;
    for (const TConstExcludeRow& R : D.ExcludeRows)
        if (!R.Column.trimmed().isEmpty()) Elements << ExcludeElement(R, Btree);
    return u"EXCLUDE USING "_s + D.AccessMethod + u" ("_s + Elements.join(u", "_s) + u')' + IncludePart(D);
}

// Each option is split at its first equals sign, so later ones stay in the value: "fillfactor=70"
// becomes the name fillfactor and the literal 70. Names of lowercase letters, digits and
// underscores stay bare, and others are quoted. An option without an equals sign gets an empty
// literal.
QString IndexOptionsLine(const QStringList& Options) {
    static const QRegularExpression Plain(u"^[a-z_][a-z0-9_]*$"_s);
    QStringList Out;
    for (const QString& Option : Options) {
        const qsizetype Eq = Option.indexOf(u'=');
        const QString Name = Eq < 0 ? Option : Option.left(Eq);
        const QString Value = Eq < 0 ? QString() : Option.mid(Eq + 1);
        Out << (Plain.match(Name).hasMatch() ? Name : QuoteRawIdent(Name)) + u'=' + QuoteLiteral(Value);
    }
    return u"WITH ("_s + Out.join(u", "_s) + u')';
}

bool HasIndex(int Type) {
    return Type == ctPrimary || Type == ctUnique || Type == ctExclude;
}

}  // namespace

// Folds the editor text into one line. "a > 0" with a final line break splits into two parts, the
// empty last one is dropped, and the result is "CHECK (a > 0 )". Text that IsEnclosed accepts gets
// no second pair of parentheses.
QString ConstCheckLine(const QString& EditorText) {
    QStringList Lines = EditorText.split(QRegularExpression(u"\r\n|\n|\r"_s));
    if (Lines.size() > 1 && Lines.last().isEmpty()) Lines.removeLast();
    const QString Text = Lines.join(u' ') + u' ';
    if (IsEnclosed(Text)) return u"CHECK "_s + Text;
    return u"CHECK ("_s + Text + u')';
}

void ConstGetSourceDrop(const TConstDefine& D, QStringList& S) {
    S << u"ALTER TABLE "_s + D.Schema.Quoted() + u'.' + D.Table.Quoted() + u" DROP CONSTRAINT "_s +
             D.Name.Quoted()
      << u";"_s;
}

// Emits the clauses in the order PostgreSQL's grammar requires, one list item per clause, with
// each terminating semicolon as its own item. The comment, cluster and replica identity statements
// come last because they refer to a constraint that must already exist.
void ConstGetSourceAdd(const TConstDefine& D, const TConstBuildOptions& O, QStringList& S) {
    const QString Table = O.SchemaPrefix + D.Table.Quoted();
    S << u"ALTER TABLE "_s + Table + u" ADD CONSTRAINT "_s + D.Name.Quoted();
    switch (D.Type) {
        case ctCheck: {
            QString Line = ConstCheckLine(D.CheckText);
            // An enclosed check expression comes back with a trailing blank and a wrapped one ends
            // in a parenthesis, so the separator is added only when it is missing.
            if (D.NoInherit) Line += (Line.endsWith(u' ') ? u""_s : u" "_s) + u"NO INHERIT"_s;
            S << Line;
            break;
        }
        case ctUnique:
            S << u"UNIQUE "_s + (D.NullsNotDistinct ? u"NULLS NOT DISTINCT "_s : QString()) + u'(' +
                     QuotedList(D.KeyColumns) + u')' + IncludePart(D);
            break;
        case ctPrimary:
            S << u"PRIMARY KEY ("_s + QuotedList(D.KeyColumns) + u')' + IncludePart(D);
            break;
        case ctForeign:
            S << ForeignLine(D);
            break;
        case ctExclude:
            S << ExcludeLine(D);
            break;
    }
    // Index parameters, then the tablespace, then the exclusion predicate: this order is fixed by
    // the syntax. The storage lines hold only the TABLESPACE clause, so USING INDEX has to be put
    // in front of them here.
    if (HasIndex(D.Type)) {
        if (!D.IndexOptions.isEmpty()) S << IndexOptionsLine(D.IndexOptions);
        if (!O.StorageLines.isEmpty()) S << u"USING INDEX"_s << O.StorageLines;
        if (D.Type == ctExclude && !D.ExcludeWhere.trimmed().isEmpty())
            S << u"WHERE ("_s + D.ExcludeWhere + u')';
    }
    if (D.Deferrable) S << (D.InitiallyDeferred ? u"DEFERRABLE INITIALLY DEFERRED"_s : u"DEFERRABLE"_s);
    // PostgreSQL accepts NOT VALID for foreign key and check constraints, so the flag is ignored
    // for the index-backed kinds.
    if (D.NotValid && (D.Type == ctForeign || D.Type == ctCheck)) S << u"NOT VALID"_s;
    S << u";"_s;
    if (D.HasComment)
        S << u"COMMENT ON CONSTRAINT "_s + D.Name.Quoted() + u" ON "_s + Table + u" IS "_s +
                 QuoteLiteral(D.Comment)
          << u";"_s;
    // The constraint's name serves as the index name in both statements, since PostgreSQL names
    // the backing index after the constraint.
    if (HasIndex(D.Type)) {
        if (D.ClusterOn) S << u"ALTER TABLE "_s + Table + u" CLUSTER ON "_s + D.Name.Quoted() << u";"_s;
        if (D.ReplicaIdentity)
            S << u"ALTER TABLE "_s + Table + u" REPLICA IDENTITY USING INDEX "_s + D.Name.Quoted() << u";"_s;
    }
}

// Exclusion constraints get no words here, although ConstStorageLines can produce a clause for
// them. The lines are joined without a separator, so any spacing must already be in them.
QString ConstStorageWords(const TConstDefine& D, const TConstBuildOptions& O) {
    if (D.Type != ctPrimary && D.Type != ctUnique) return QString();
    return O.StorageLines.join(QString());
}
