// The materialized view window's statement builders.

#include "objwin/table/fmview_source.h"

#include <QRegularExpression>

#include "core/kxsub_quote.h"
#include "core/kxsub_text.h"
#include "objwin/table/fview_source.h"
#include "objwin/table/rstorage.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// An option name as the WITH list writes it: plain names (toast.x too) bare.
QString OptionName(const QString& Name) {
    // Lower-case names only: a capital, a blank or a leading digit sends the name through
    // QuoteRawIdent. The dot is in the class so that toast.autovacuum_enabled stays bare; quoted
    // as a whole it would be one identifier.
    static const QRegularExpression Plain(u"^[a-z_][a-z0-9_.]*$"_s);
    return Plain.match(Name).hasMatch() ? Name : QuoteRawIdent(Name);
}

QStringList SplitLines(const QString& Text) {
    // Works on a copy and reduces CRLF first, so no line keeps the CR of its break. An empty text
    // gives one empty line, not an empty list.
    QString T = Text;
    T.replace(u"\r\n"_s, u"\n"_s);
    return T.split(u'\n');
}

}  // namespace

// Case does not matter, and a TOAST name is looked up without its six-character prefix:
// "toast.autovacuum_enabled" is found as "autovacuum_enabled".
bool IsStorageFrameOption(const QString& Name) {
    const QString N = Name.toLower();
    const QStringList& Names = StorageParamNames();
    return Names.contains(N) || (N.startsWith(u"toast."_s) && Names.contains(N.mid(6)));
}

void JoinKeptOptions(QStringList& StorageLines, const QStringList& Options) {
    QStringList Kept;
    for (const QString& O : Options) {
        const qsizetype Eq = O.indexOf(u'=');
        const QString Name = Eq < 0 ? O : O.left(Eq);
        if (IsStorageFrameOption(Name)) continue;
        // Just the first "=" splits name from value, so a value may hold more of them. An option
        // without "=" is written with an empty value.
        Kept << u"    "_s + OptionName(Name) + u" = "_s + QuoteLiteral(Eq < 0 ? QString() : O.mid(Eq + 1)) +
                    u',';
    }
    // Leaving here keeps Kept.last() from running on an empty list and an empty WITH () out of the
    // script.
    if (Kept.isEmpty()) return;
    Kept.last().chop(1);
    const qsizetype With = StorageLines.indexOf(u"WITH ("_s);
    const qsizetype Close = With < 0 ? -1 : StorageLines.indexOf(u")"_s, With + 1);
    // Without a list both indexes are -1, and -1 > 0 fails. With "WITH (" at 0, one parameter at 1
    // and ")" at 2, the parameter gets a comma, two kept options go to 2 and 3, and ")" moves to
    // 4.
    if (Close > With + 1) {
        StorageLines[Close - 1] += u',';
        for (qsizetype I = 0; I < Kept.size(); ++I) StorageLines.insert(Close + I, Kept.at(I));
        return;
    }
    // A list of their own, before TABLESPACE.
    qsizetype At = StorageLines.size();
    // Without a TABLESPACE line the block goes to the end; with one it must come first, as the
    // grammar wants WITH before TABLESPACE.
    for (qsizetype I = 0; I < StorageLines.size(); ++I)
        if (StorageLines.at(I).startsWith(u"TABLESPACE "_s)) {
            At = I;
            break;
        }
    QStringList Block{u"WITH ("_s};
    Block << Kept << u")"_s;
    for (qsizetype I = 0; I < Block.size(); ++I) StorageLines.insert(At + I, Block.at(I));
}

QStringList MViewDefinitionLines(const QString& Definition) {
    QString D = Definition;
    while (!D.isEmpty() && D.back().isSpace()) D.chop(1);
    // One ";" goes, together with the blanks on both sides of it: "SELECT 1 ; " becomes "SELECT
    // 1".
    if (D.endsWith(u';')) D.chop(1);
    while (!D.isEmpty() && D.back().isSpace()) D.chop(1);
    return SplitLines(D);
}

QStringList GetMViewSource(const TMViewDefine& D, const TMViewSource& S) {
    const QString PN = S.Prefix + S.Name;
    QStringList L;
    auto ColumnComment = [&](const TMViewColumn& C) {
        L << u"COMMENT ON COLUMN "_s + PN + u'.' + QuoteRawIdent(C.Name) + u" IS "_s + QuoteLiteral(C.Comment)
          << u";"_s;
    };
    if (S.Full) {
        L << u"CREATE MATERIALIZED VIEW "_s + PN;
        if (S.ColumnList && !S.Columns.isEmpty()) {
            QStringList Names;
            for (const TMViewColumn& C : S.Columns) Names << C.Name;
            L << ViewColumnListLines(Names);
        }
        // A copy, because JoinKeptOptions edits the list in place and S is const.
        QStringList Storage = S.StorageCreate;
        JoinKeptOptions(Storage, D.Options);
        L << Storage;
        L << u"AS"_s;
        L << MViewDefinitionLines(D.Definition);
        if (!D.Populated) L << u"WITH NO DATA"_s;
        L << u";"_s;
        // The create path skips blank comments, as a new view has none to clear. The change path
        // below writes even an empty one, which removes the stored comment.
        if (!TrimBlanks(S.Comment).isEmpty())
            L << u"COMMENT ON MATERIALIZED VIEW "_s + PN + u" IS "_s + QuoteLiteral(S.Comment) << u";"_s;
        for (const TMViewColumn& C : S.Columns)
            if (!TrimBlanks(C.Name).isEmpty() && !TrimBlanks(C.Comment).isEmpty()) ColumnComment(C);
        for (const QStringList& Index : S.IndexScripts) L << Index;
        return L;
    }
    L << S.StorageAlterV;
    if (S.TablespaceChanged)
        L << u"ALTER MATERIALIZED VIEW "_s + PN + u" SET TABLESPACE "_s + QuoteRawIdent(S.Tablespace)
          << u";"_s;
    if (S.CommentChanged)
        L << u"COMMENT ON MATERIALIZED VIEW "_s + PN + u" IS "_s + QuoteLiteral(S.Comment) << u";"_s;
    // value(I) gives false past the end of the flag list, so a row without a flag counts as
    // unchanged.
    for (qsizetype I = 0; I < S.Columns.size(); ++I)
        if (!TrimBlanks(S.Columns.at(I).Name).isEmpty() && S.ColumnCommentChanged.value(I))
            ColumnComment(S.Columns.at(I));
    return L;
}

QString MViewSourceDrop(const QString& Prefix, const QString& Name) {
    return u" DROP MATERIALIZED VIEW "_s + Prefix + Name;
}

QString MViewRefreshStatement(const QString& Prefix, const QString& Name, bool NoData) {
    return u"REFRESH MATERIALIZED VIEW "_s + Prefix + Name + (NoData ? u" WITH NO DATA"_s : QString());
}

QStringList MViewTemplate(const QString& QuotedSchema, const QString& QuotedName) {
    return {u"CREATE MATERIALIZED VIEW "_s + QuotedSchema + u'.' + QuotedName, u"AS SELECT"_s};
}

QStringList MViewRecreateStatements(const TMViewDefine& D, const QString& Prefix, const QString& Name,
                                    const QStringList& EditorLines, const QStringList& Grants) {
    QStringList L{MViewSourceDrop(Prefix, Name), u";"_s};
    L << EditorLines;
    // The editor's last statement may lack its ";" line.
    if (!EditorLines.isEmpty()) {
        // Walks back over blank lines to the last real one. It stops at the DROP's own ";" at the
        // latest, so an editor holding just blank lines adds no second ";".
        qsizetype Last = L.size() - 1;
        while (Last >= 0 && TrimBlanks(L.at(Last)).isEmpty()) --Last;
        if (Last >= 0 && TrimBlanks(L.at(Last)) != u";"_s) L << u";"_s;
    }
    // A created view belongs to the user who runs the CREATE, so another owner has to be set
    // again.
    if (!D.Owner.isEmpty() && D.Owner != D.CurrentUser)
        L << u"ALTER MATERIALIZED VIEW "_s + Prefix + Name + u" OWNER TO "_s + QuoteRawIdent(D.Owner)
          << u";"_s;
    L << Grants;
    // An entry may hold line breaks itself, a quoted comment for example; joining and splitting
    // makes each of its lines an entry.
    return SplitLines(L.join(u"\r\n"_s));
}
