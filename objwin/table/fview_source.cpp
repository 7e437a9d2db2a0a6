// The view's statements from its record and the edits, and its catalog read.

#include "objwin/table/fview_source.h"

#include "core/kxsub_catalog_types.h"
#include "core/kxsub_quote.h"
#include "objwin/table/ftrigger_source.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

using namespace Qt::StringLiterals;

namespace {

// The time and timestamp names whose type text carries the modifier and whose size is empty.
bool IsTimeType(const QString& T) {
    static const QStringList Names{
        u"time with time zone"_s,           u"time with time zone[]"_s,
        u"time without time zone"_s,        u"time without time zone[]"_s,
        u"timestamp with time zone"_s,      u"timestamp with time zone[]"_s,
        u"timestamp without time zone"_s,   u"timestamp without time zone[]"_s,
    };
    return Names.contains(T);
}

// Cuts at the first equals sign only, so a value may itself contain one. A line without the sign
// gives an empty string.
QString AfterFirstEquals(const QString& Line) {
    const qsizetype At = Line.indexOf(u'=');
    return At < 0 ? QString() : Line.mid(At + 1).trimmed();
}

// The semicolon goes on a line of its own, so a statement's text never has to be changed to end
// it.
void AddStatement(QStringList& Lines, const QString& Statement) {
    Lines << Statement << u";"_s;
}

}  // namespace

// Splits the CRLF-separated text that ViewOptionsSQL returns. With Enable, "check_option=local"
// sets bUseCheckOption and the value "local", and the two known options are lowercased. Without
// Enable those two fall through to Others with their case kept, so a full script still writes
// them.
TViewOptionValues ReadViewOptions(const QString& Text, bool Enable) {
    TViewOptionValues V;
    V.Flags.bEnable = Enable;
    for (const QString& Line : Text.split(u"\r\n"_s, Qt::SkipEmptyParts)) {
        const QString Lower = Line.toLower();
        if (Enable && Lower.contains(u"security_barrier"_s)) {
            V.Flags.bUseSecurityBarrier = true;
            V.SecurityBarrier = AfterFirstEquals(Lower);
        } else if (Enable && Lower.contains(u"check_option"_s)) {
            V.Flags.bUseCheckOption = true;
            V.CheckOption = AfterFirstEquals(Lower);
        } else {
            // An entry such as "name=value" becomes Name "name" and Value "value"; one without an
            // equals sign keeps the whole line as its name and an empty value.
            const qsizetype At = Line.indexOf(u'=');
            V.Others << TViewReloption{At < 0 ? Line : Line.left(At), At < 0 ? QString() : Line.mid(At + 1)};
        }
    }
    return V;
}

// Gives the parenthesised column list of CREATE VIEW, wrapped once a line passes 70 characters.
// Two short names a and b build "    (a,b,", which loses its last comma and ends as "    (a,b)" if
// they need no quotes. No names give no lines, so empty parentheses are never written.
QStringList ViewColumnListLines(const QStringList& Names) {
    QStringList Lines;
    if (Names.isEmpty()) return Lines;
    QString Text = u"    ("_s;
    for (int I = 0; I < Names.size(); ++I) {
        Text += QuoteRawIdent(Names.at(I)) + u',';
        // The last name never starts a new line: Text would then hold only the indent, and the
        // chop below would remove a blank instead of the trailing comma.
        if (Text.size() > 70 && I != Names.size() - 1) {
            Lines << Text;
            Text = u"    "_s;
        }
    }
    Text.chop(1);
    Lines << Text + u')';
    return Lines;
}

// Writes either the full script or, with A.Full off, only the statements that turn Loaded into
// Edits. Head, the qualified name, is used in every statement, so a copy's comments go to the
// copy. The new names count only when both CopySchema and CopyView are set.
QStringList GetViewSource(const TViewRecord& Loaded, const TViewEdits& Edits, const TViewSourceArgs& A) {
    const bool Copy = !A.CopySchema.isEmpty() && !A.CopyView.isEmpty();
    const QString Schema = Copy ? A.CopySchema : A.Schema;
    const QString P = A.SchemaPrefix ? A.SchemaPrefix(Schema) : QuoteRawIdent(Schema) + u'.';
    const QString Head = P + QuoteRawIdent(Copy ? A.CopyView : A.Name);
    const TViewOptionValues Opt = ReadViewOptions(Loaded.OptionsText, A.OptionsEnabled);
    // value() gives an empty string past the end of the list, so a list shorter than the columns
    // is not an indexing error.
    auto ColumnComment = [&](int I) { return Edits.ColumnComments.value(I); };
    auto ColumnStatement = [&](int I) {
        return u"COMMENT ON COLUMN "_s + Head + u'.' + QuoteRawIdent(Loaded.Columns.at(I).Name) + u" IS "_s +
               QuoteLiteral(ColumnComment(I));
    };

    QStringList Lines;
    if (A.Full) {
        Lines << u"CREATE OR REPLACE VIEW "_s + Head;
        if (A.ColumnList) {
            QStringList Names;
            for (const TViewColumn& C : Loaded.Columns) Names << C.Name;
            Lines << ViewColumnListLines(Names);
        }
        // The two shown options as the combos hold them, then every other one as loaded.
        QStringList With;
        // The flags come from the loaded options, the values from the edits. Each entry after the
        // first brings its own leading comma, so any subset of options joins correctly.
        if (Opt.Flags.bUseSecurityBarrier)
            With << u" security_barrier = "_s + QuoteLiteral(Edits.SecurityBarrier.trimmed());
        if (Opt.Flags.bUseCheckOption)
            With << (With.isEmpty() ? QString() : u" , "_s) + u" check_option = "_s +
                        QuoteLiteral(Edits.CheckOption.trimmed());
        for (const TViewReloption& O : Opt.Others)
            With << (With.isEmpty() ? QString() : u" , "_s) + u' ' + O.Name + u" = "_s + QuoteLiteral(O.Value);
        if (!With.isEmpty()) Lines << u"WITH("_s << With << u")"_s;
        Lines << u"AS"_s;
        QString Definition = Loaded.Definition;
        // Line ends are unified before the split, so no entry keeps a stray carriage return when
        // the caller joins the lines with CRLF.
        Definition.replace(u"\r\n"_s, u"\n"_s);
        Lines << Definition.split(u'\n');
        Lines << u";"_s;
        // Blank comments are left out of the full script. The difference branch below does write
        // an emptied comment, because there it is a change.
        if (!Edits.Comment.trimmed().isEmpty())
            AddStatement(Lines, u"COMMENT ON VIEW "_s + Head + u" IS "_s + QuoteLiteral(Edits.Comment));
        for (int I = 0; I < Loaded.Columns.size(); ++I)
            if (!Loaded.Columns.at(I).Name.trimmed().isEmpty() && !ColumnComment(I).trimmed().isEmpty())
                AddStatement(Lines, ColumnStatement(I));
        return Lines;
    }

    if (Edits.Comment != Loaded.Comment)
        AddStatement(Lines, u"COMMENT ON VIEW "_s + Head + u" IS "_s + QuoteLiteral(Edits.Comment));
    if (A.OptionsEnabled) {
        // An unchanged value writes nothing. Going from "local" to empty gives RESET (
        // check_option ), and from empty to "local" gives SET ( check_option = 'local' ). The old
        // value comes from ReadViewOptions, hence in lower case.
        auto Option = [&](const QString& OptionName, const QString& Now, const QString& Was) {
            if (Now == Was) return;
            const QString V = Now.trimmed();
            AddStatement(Lines, u"ALTER VIEW "_s + Head +
                                    (V.isEmpty() ? u" RESET ( "_s + OptionName + u" )"_s
                                                 : u" SET ( "_s + OptionName + u" = "_s + QuoteLiteral(V) + u" )"_s));
        };
        Option(u"security_barrier"_s, Edits.SecurityBarrier, Opt.SecurityBarrier);
        Option(u"check_option"_s, Edits.CheckOption, Opt.CheckOption);
    }
    for (int I = 0; I < Loaded.Columns.size(); ++I)
        if (!Loaded.Columns.at(I).Name.isEmpty() && ColumnComment(I) != Loaded.Columns.at(I).Comment)
            AddStatement(Lines, ColumnStatement(I));
    return Lines;
}

QStringList ViewTemplate(const QString& Schema, const QString& Name, bool UseLowerName) {
    return {u"CREATE VIEW "_s + QuoteIdent(Schema, UseLowerName) + u'.' + QuoteIdent(Name, UseLowerName) + u" AS"_s,
            u"SELECT"_s};
}

bool RenameInViewSource(QStringList& Lines, bool Schema, const QString& OldName, const QString& NewName,
                        bool UseLowerName) {
    // The dot is part of the search text, so a schema is matched only before a dot and a name only
    // after one. With names that need no quotes, renaming v to w looks for ".v" and turns "s.v"
    // into "s.w".
    const QString Old = Schema ? QuoteIdent(OldName, UseLowerName) + u'.' : u'.' + QuoteIdent(OldName, UseLowerName);
    const QString New = Schema ? QuoteIdent(NewName, UseLowerName) + u'.' : u'.' + QuoteIdent(NewName, UseLowerName);
    for (QString& Line : Lines) {
        if (!Line.contains(Old)) continue;
        const qsizetype At = Line.indexOf(Old, 0, Qt::CaseInsensitive);
        Line.replace(At, Old.size(), New);
        // Stops after one replacement, so later lines, such as the query body, stay as typed. With
        // false, Lines is unchanged and txtNameExit leaves the editor alone.
        return true;
    }
    return false;
}

// Must agree with ViewColumnSizeText on where the modifier is shown. "timestamp(3) without time
// zone" keeps its 3 in the type text and has no size; other types outside the time and interval
// names show the plain name here and leave the modifier to the size.
QString ViewColumnTypeText(const QString& PlainType, const QString& TypeWithModifier, int Typmod) {
    if (IsTimeType(PlainType)) return TypeWithModifier;
    if (PlainType == u"interval" || PlainType == u"interval[]") return AppendIntervalFields(PlainType, Typmod);
    return PlainType;
}

QString ViewColumnSizeText(const QString& PlainType, int Typmod) {
    return IsTimeType(PlainType) ? QString() : TypmodToSizeText(PlainType, Typmod);
}

// ---- The catalog

QString ViewDefinitionSQL() {
    return u"SELECT definition FROM pg_views WHERE schemaname = :SCHEMA AND viewname = :NAME"_s;
}

// Object ids are unique only within one catalog, hence the classoid test; objsubid 0 is the view
// itself, not a column. A view without a comment returns no row.
QString ViewCommentSQL() {
    return u"SELECT D.description\n"
           u"FROM pg_class AS C\n"
           u"JOIN pg_namespace AS NS ON NS.oid = C.relnamespace\n"
           u"JOIN pg_description AS D ON D.objoid = C.oid AND D.classoid = 'pg_class'::regclass\n"
           u"WHERE C.relkind = 'v' AND D.objsubid = 0 AND NS.nspname = :SCHEMA AND C.relname = :NAME\n"
           u"ORDER BY D.objsubid"_s;
}

QString ViewOptionsSQL() {
    // The CR LF separator must match the one ReadViewOptions splits on.
    return u"SELECT array_to_string(C.reloptions, chr(13) || chr(10))\n"
           u"FROM pg_class AS C\n"
           u"JOIN pg_namespace AS NS ON NS.oid = C.relnamespace\n"
           u"WHERE C.relkind = 'v' AND NS.nspname = :SCHEMA AND C.relname = :NAME"_s;
}

QString ViewColumnSQL() {
    // ReadViewRecord reads these fields by position (0, 1, 2, 4 and 7), so their order must not
    // change. The conditions drop system and dropped columns, while the left join on
    // pg_description keeps columns without a comment. The attnum order becomes the index that
    // pairs columns with edited comments.
    return u"SELECT AT.attname, format_type(AT.atttypid, NULL), format_type(AT.atttypid, AT.atttypmod),\n"
           u"       TR.rolname, AT.atttypmod,\n"
           u"       CASE WHEN AT.attnotnull = 'YES' THEN '1' ELSE '' END AS attnotnull, NULL AS dft,\n"
           u"       D.description\n"
           u"FROM pg_class AS CL\n"
           u"LEFT JOIN pg_namespace AS NS ON NS.oid = CL.relnamespace\n"
           u"LEFT JOIN pg_attribute AS AT ON AT.attrelid = CL.oid\n"
           u"LEFT JOIN pg_type AS TY ON TY.oid = AT.atttypid\n"
           u"LEFT JOIN pg_roles AS TR ON TR.oid = TY.typowner\n"
           u"LEFT JOIN pg_description AS D\n"
           u"       ON D.objoid = CL.oid AND D.classoid = 'pg_class'::regclass AND D.objsubid = AT.attnum\n"
           u"WHERE CL.relkind = 'v' AND AT.attnum > 0 AND AT.attisdropped = False\n"
           u"  AND NS.nspname = :SCHEMA AND CL.relname = :NAME\n"
           u"ORDER BY AT.attnum"_s;
}

namespace {

void OpenView(TFDQuery& Q, const QString& SQL, const QString& Schema, const QString& Name) {
    // The text is set first, since the parameters bound next are those named in it.
    Q.SetSQL(SQL);
    Q.ParamByName(u"SCHEMA"_s).SetAsString(Schema);
    Q.ParamByName(u"NAME"_s).SetAsString(Name);
    Q.Open();
}

}  // namespace

// Runs three reads through one query object, closing it before each new text. A view that is not
// found gives empty fields, not an error. The definition is not read here; ReadViewDefinition adds
// it when a full script is wanted.
TViewRecord ReadViewRecord(TFDConnection& Conn, const QString& Schema, const QString& Name) {
    TViewRecord R;
    TFDQuery Q(&Conn);
    OpenView(Q, ViewColumnSQL(), Schema, Name);
    for (; !Q.Eof(); Q.Next()) {
        const QString Plain = Q.Fields(1).AsString();
        const int Typmod = Q.Fields(4).AsInteger();
        R.Columns << TViewColumn{Q.Fields(0).AsString(), ViewColumnTypeText(Plain, Q.Fields(2).AsString(), Typmod),
                                 ViewColumnSizeText(Plain, Typmod), Q.Fields(7).AsString()};
    }
    Q.Close();
    OpenView(Q, ViewCommentSQL(), Schema, Name);
    if (!Q.Eof()) R.Comment = Q.Fields(0).AsString();
    Q.Close();
    OpenView(Q, ViewOptionsSQL(), Schema, Name);
    if (!Q.Eof()) R.OptionsText = Q.Fields(0).AsString();
    Q.Close();
    return R;
}

void ReadViewDefinition(TFDConnection& Conn, const QString& Schema, const QString& Name, TViewRecord& R) {
    // Printed with every name qualified, so that the script replays on any search path.
    WithCatalogSearchPath(Conn, [&] {
        TFDQuery Q(&Conn);
        OpenView(Q, ViewDefinitionSQL(), Schema, Name);
        // Lets the caller tell a missing view from an empty definition. The other fields of R are
        // not touched.
        R.DefinitionFound = !Q.Eof();
        R.Definition = R.DefinitionFound ? Q.Fields(0).AsString() : QString();
        Q.Close();
    });
}
