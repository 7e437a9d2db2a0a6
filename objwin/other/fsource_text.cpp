// The source window's text rules: type texts, package headers, the signature, templates,
// renaming inside a new object's text and the script header. No server, no window.

#include "core/kxsub_catalog_types.h"
#include "core/kxsub_quote.h"
#include "objwin/other/fsource.h"

using namespace Qt::StringLiterals;

// Turns catalog records and stored source into editable SQL, and makes small edits to such text.
// Type bodies are appended line by line to one list, and labels, defaults and single-character
// options pass through the quoting below. Package, signature, rename and header handling search
// plain text instead of parsing it, so they depend on keywords and names appearing in the expected
// shape. Nothing is remembered between calls here: results are returned, or written back to the
// caller's list in the case of renaming.
QString SourceLiteral(const QString& S) {
    bool Control = false;
    // One character below 0x20 is enough to select the E'' form, whose backslash escapes keep the
    // literal on a single source line. Text without one goes to QuoteLiteral instead.
    for (const QChar C : S)
        if (C.unicode() < 0x20) Control = true;
    if (!Control) return QuoteLiteral(S);
    QString R = u"E'"_s;
    for (const QChar C : S) {
        switch (C.unicode()) {
            case '\'':
                R += u"''"_s;
                break;
            // Inside E'' a backslash starts an escape, so a literal one has to be doubled.
            case '\\':
                R += u"\\\\"_s;
                break;
            case '\r':
                R += u"\\r"_s;
                break;
            case '\n':
                R += u"\\n"_s;
                break;
            case '\t':
                R += u"\\t"_s;
                break;
            default:
                // Remaining control characters become exactly two hex digits, so 0x01 gives \x01.
                // Without the padding, a hex digit following in the text would be read as part of
                // the escape.
                if (C.unicode() < 0x20)
                    R += u"\\x"_s + QString::number(C.unicode(), 16).rightJustified(2, u'0');
                else
                    R += C;
        }
    }
    return R + u'\'';
}

namespace {

// Appends one line per attribute between the brackets; a type without attributes leaves an empty
// pair.
void AddComposite(QStringList& L, const TSourceTypeRecord& T) {
    L << u"AS ("_s;
    for (qsizetype I = 0; I < T.Attrs.size(); ++I) {
        const TSourceTypeAttr& A = T.Attrs[I];
        const QString Name = QuoteRawIdent(A.Name);
        // Pads the quoted name to 30 characters so that the types line up: a 6-character name gets
        // 24 spaces. A name of 30 or more still gets one space, otherwise it would run into its
        // type.
        QString Line = u"    "_s + Name + QString(qMax<qsizetype>(1, 30 - Name.size()), u' ') +
                       FormatTypeName(A.DataType, A.Typmod);
        // The collation is inserted as it stands, so the record must hold it in a form SQL
        // accepts.
        if (!A.Collation.isEmpty()) Line += u" COLLATE "_s + A.Collation;
        if (I + 1 < T.Attrs.size()) Line += u',';
        L << Line;
    }
    L << u")"_s;
}

// Labels go through SourceLiteral, so quotes in a label are escaped. Each line except the last
// ends in a comma, and the label order is kept because it is the sort order of the enum.
void AddEnum(QStringList& L, const TSourceTypeRecord& T) {
    L << u"AS ENUM ("_s;
    for (qsizetype I = 0; I < T.Labels.size(); ++I)
        L << u"    "_s + SourceLiteral(T.Labels[I]) + (I + 1 < T.Labels.size() ? u","_s : QString());
    L << u")"_s;
}

// SUBTYPE comes first and has no comma; the optional lines carry theirs in front, so any of them
// can be absent without breaking the list. If the details were not read, just the empty brackets
// are written.
void AddRange(QStringList& L, const TSourceTypeRecord& T) {
    L << u"AS RANGE ("_s;
    if (T.DetailsRead) {
        L << u"    SUBTYPE = "_s + T.Subtype;
        if (!T.OpClass.isEmpty()) L << u"  , SUBTYPE_OPCLASS = "_s + T.OpClass;
        if (!T.Collation.isEmpty()) L << u"  , COLLATION = "_s + T.Collation;
        if (!T.Canonical.isEmpty()) L << u"  , CANONICAL = "_s + T.Canonical;
        if (!T.SubDiff.isEmpty()) L << u"  , SUBTYPE_DIFF = "_s + T.SubDiff;
    }
    L << u")"_s;
}

// Uses the same leading-comma layout as AddRange: INPUT opens the list, and each later option
// brings its own comma. Nothing is written between the brackets unless DetailsRead is set.
void AddBase(QStringList& L, const TSourceTypeRecord& T) {
    L << u"("_s;
    if (T.DetailsRead) {
        L << u"    INPUT = "_s + T.Input << u"  , OUTPUT = "_s + T.Output;
        // Pairs each option head with the address of its field, so the loop below writes the
        // support functions in this fixed order and skips the empty ones. The pointers refer into
        // T and are used only within this block.
        const std::pair<const char16_t*, const QString*> Optional[] = {
            {u"  , RECEIVE = ", &T.Receive},     {u"  , SEND = ", &T.Send},
            {u"  , TYPMOD_IN = ", &T.TypmodIn},  {u"  , TYPMOD_OUT = ", &T.TypmodOut},
            {u"  , ANALYZE = ", &T.Analyze},
        };
        for (const auto& [Head, Value] : Optional)
            if (!Value->isEmpty()) L << QString::fromUtf16(Head) + *Value;
        L << u"  , INTERNALLENGTH = "_s + QString::number(T.Length);
        if (T.ByValue) L << u"  , PASSEDBYVALUE"_s;
        // Maps the one-letter catalog code to the keyword CREATE TYPE expects, for example 'i' to
        // int4. An unknown letter writes no line, which leaves the server's default in force.
        switch (T.Align.unicode()) {
            case 'c':
                L << u"  , ALIGNMENT = char"_s;
                break;
            case 's':
                L << u"  , ALIGNMENT = int2"_s;
                break;
            case 'i':
                L << u"  , ALIGNMENT = int4"_s;
                break;
            case 'd':
                L << u"  , ALIGNMENT = double"_s;
                break;
            default:
                break;
        }
        // Works like the alignment codes: 'x' gives extended, and a letter outside the four writes
        // nothing.
        switch (T.Storage.unicode()) {
            case 'p':
                L << u"  , STORAGE = plain"_s;
                break;
            case 'e':
                L << u"  , STORAGE = external"_s;
                break;
            case 'm':
                L << u"  , STORAGE = main"_s;
                break;
            case 'x':
                L << u"  , STORAGE = extended"_s;
                break;
            default:
                break;
        }
        // The category is a single character turned into a string, so that it gets the same
        // quoting as any other literal.
        L << u"  , CATEGORY = "_s + SourceLiteral(QString(T.Category));
        L << (T.Preferred ? u"  , PREFERRED = TRUE"_s : u"  , PREFERRED = FALSE"_s);
        // Tests whether a default is present, not whether it has text, so an empty default still
        // gets its DEFAULT line.
        if (T.Default) L << u"  , DEFAULT = "_s + SourceLiteral(*T.Default);
        if (!T.Element.isEmpty()) L << u"  , ELEMENT = "_s + T.Element;
        L << u"  , DELIMITER = "_s + SourceLiteral(QString(T.Delimiter));
        L << (T.Collatable ? u"  , COLLATABLE = TRUE"_s : u"  , COLLATABLE = FALSE"_s);
    }
    L << u")"_s;
}

}  // namespace

// The caller supplies the CREATE TYPE line as Header; the helper chosen by TypType appends the
// rest to the same list.
QStringList SourceTypeText(const QString& Header, const TSourceTypeRecord& T) {
    QStringList L{Header};
    // A letter other than c, e, r or b leaves the header alone in the result.
    switch (T.TypType.unicode()) {
        case 'c':
            AddComposite(L, T);
            break;
        case 'e':
            AddEnum(L, T);
            break;
        case 'r':
            AddRange(L, T);
            break;
        case 'b':
            AddBase(L, T);
            break;
        default:
            break;
    }
    return L;
}

// ---- Packages

namespace {

// The first line from From holding CREATE, REPLACE, PACKAGE and the name (upper-cased); -1.
qsizetype PackageHeadLine(const QStringList& L, qsizetype From, const QString& Name) {
    // Both sides are upper-cased, so the search ignores case. The four parts must stand on one
    // line but may be in any order, which means a PACKAGE BODY line matches as well; From is what
    // separates the two.
    const QString Upper = Name.toUpper();
    for (qsizetype I = From; I < L.size(); ++I) {
        const QString U = L[I].toUpper();
        if (U.contains(u"CREATE"_s) && U.contains(u"REPLACE"_s) && U.contains(u"PACKAGE"_s) && U.contains(Upper))
            return I;
    }
    return -1;
}

// Reduces CRLF to LF before splitting, so no line keeps a trailing carriage return. Empty text
// gives one empty line, not an empty list.
QStringList TextLines(const QString& Text) {
    QString T = Text;
    T.replace(u"\r\n"_s, u"\n"_s);
    return T.split(u'\n');
}

}  // namespace

// Joins specification and body into one script and rewrites both CREATE lines with the schema and
// quoted name. Prefix is placed directly before the name, so a non-empty one must bring its own
// dot. A part whose CREATE line is not found keeps its text unchanged.
QStringList PackageSourceText(const QString& Prefix, const QString& Name, const QString& Head, const QString& Body) {
    QStringList L = TextLines(Head);
    const QString Quoted = QuoteRawIdent(Name);
    if (const qsizetype I = PackageHeadLine(L, 0, Name); I >= 0)
        L[I] = u"CREATE OR REPLACE PACKAGE "_s + Prefix + Quoted + u" IS"_s;
    L << u";"_s << QString();
    // The body search has to start here, because the rewritten specification line would match
    // again from the top. With a three-line Head, the terminator and blank line make this 5.
    const qsizetype BodyStart = L.size();
    L << TextLines(Body);
    if (const qsizetype I = PackageHeadLine(L, BodyStart, Name); I >= 0)
        L[I] = u"CREATE OR REPLACE PACKAGE BODY "_s + Prefix + Quoted + u" IS"_s;
    L << u";"_s;
    return L;
}

// ---- Signature

QString SourceSignature(const QStringList& Lines, const QString& KindName) {
    // Holds the text read so far, upper-cased, so the returned signature is in upper case too.
    QString Acc;
    qsizetype Start = -1;
    qsizetype Line = 0;
    auto Squeeze = [](QString& S) {
        S.remove(u' ');
        S.remove(QChar(0x3000));
        S.remove(u'\t');
    };
    // The keywords are joined without blanks because they are compared with squeezed text. "create
    // or replace function s.f()" becomes CREATEORREPLACEFUNCTIONS.F(), and the signature starts at
    // position 23.
    const QString Long = u"CREATEORREPLACE"_s + KindName.toUpper();
    const QString Short = u"CREATE"_s + KindName.toUpper();
    for (; Line < Lines.size(); ++Line) {
        Acc += Lines[Line].toUpper();
        // Squeezes the whole accumulated text each time, so a header split over several lines,
        // such as CREATE on one and FUNCTION on the next, is still found.
        Squeeze(Acc);
        if (const qsizetype P = Acc.indexOf(Long); P >= 0) {
            Start = P + Long.size();
            break;
        }
        if (const qsizetype P = Acc.indexOf(Short); P >= 0) {
            Start = P + Short.size();
            break;
        }
    }
    // No CREATE header means no signature. The same empty result comes back at the end if no AS or
    // IS is found.
    if (Start < 0) return QString();
    // Squeezing removed the blank after a closing IS or AS, and the forms below need one. "CREATE
    // PROCEDURE S.P() IS" is now CREATEPROCEDURES.P()IS plus a blank, which yields S.P() once the
    // next line is added.
    Acc += u' ';
    static const QString Forms[] = {u"AS "_s,  u"IS "_s,  u"AS\u3000"_s, u"IS\u3000"_s,
                                    u"AS\r\n"_s, u"IS\r\n"_s, u"AS\t"_s,     u"IS\t"_s};
    // Later lines are upper-cased but not squeezed, hence the tab and wide-space variants among
    // the forms. The search begins at Start, so nothing in the CREATE words can match.
    for (++Line; Line < Lines.size(); ++Line) {
        Acc += Lines[Line].toUpper();
        for (const QString& F : Forms)
            if (const qsizetype P = Acc.indexOf(F, Start); P >= 0) return Acc.mid(Start, P - Start);
    }
    return QString();
}

// ---- Templates

QString SourceQuoteName(const QString& Name) {
    // An empty name stays empty and does not reach QuoteRawIdent.
    return Name.isEmpty() ? QString() : QuoteRawIdent(Name);
}

// S and N are joined with a dot exactly as given, so a name that needs quotes must arrive quoted.
QStringList SourceTemplate(int Kind, const QString& S, const QString& N, int DBVer) {
    const QString Qualified = S + u'.' + N;
    // Shared ending for functions and newer procedures. The PL/pgSQL variant is live and the other
    // languages are commented out, so the user switches by moving the comment marks.
    const QStringList Languages{u"-- 手続き言語の指定が【PL/pgSQL】の場合"_s,
                                u"AS $$"_s,
                                u"BEGIN"_s,
                                u"  NULL;"_s,
                                u"END ;"_s,
                                u"$$ LANGUAGE plpgsql;"_s,
                                QString(),
                                u"-- 手続き言語の指定が【SQL】の場合"_s,
                                u"--AS '"_s,
                                u"--  NULL;"_s,
                                u"--' LANGUAGE SQL;"_s,
                                QString(),
                                u"-- 手続き言語の指定が【internal】の場合"_s,
                                u"--AS ''"_s,
                                u"--LANGUAGE internal STRICT;"_s,
                                QString(),
                                u"-- 手続き言語の指定が【C】の場合"_s,
                                u"--AS '', ''"_s,
                                u"--LANGUAGE C STRICT;"_s,
                                QString()};
    switch (Kind) {
        case okFunction:
            return QStringList{u"CREATE FUNCTION "_s + Qualified + u"() /* (引数, 引数...) */"_s,
                               u"RETURNS -- 戻り値のデータ型"_s} +
                   Languages;
        case okProcedure:
            // PostgreSQL has had CREATE PROCEDURE since version 11, numbered 110000, and its body
            // needs the quoted text and LANGUAGE clause. A lower number such as 100005 gets the IS
            // ... BEGIN form.
            if (DBVer >= 110000)
                return QStringList{u"CREATE PROCEDURE "_s + Qualified + u"() /* (引数, 引数...) */"_s} + Languages;
            return {u"CREATE PROCEDURE "_s + Qualified + u"() /* (引数, 引数...) */"_s, u"IS"_s, u"BEGIN"_s,
                    u"  NULL;"_s, u"END ;"_s};
        // Specification and body come in one list, so the name occurs on two CREATE lines.
        case okPackage:
            return {u"CREATE PACKAGE "_s + Qualified,
                    u"IS"_s,
                    u"  /* グローバル変数宣言 */"_s,
                    u"  -- 変数名 データ型;"_s,
                    u"  "_s,
                    u"  /* プロシージャ、ファンクション宣言 */"_s,
                    u"  -- PROCEDURE 名前(引数 データ型, 引数 データ型...);"_s,
                    u"  -- FUNCTION  名前(引数 データ型, 引数 データ型...) RETURN データ型;"_s,
                    u"  "_s,
                    u"END ;"_s,
                    QString(),
                    u"CREATE PACKAGE BODY "_s + Qualified,
                    u"IS"_s,
                    u"  "_s,
                    u"  /* プロシージャ、ファンクション実装 */"_s,
                    u"  -- PROCEDURE 名前(引数 データ型, 引数 データ型...)"_s,
                    u"  -- IS"_s,
                    u"  -- BEGIN"_s,
                    u"  --   NULL;"_s,
                    u"  -- END;"_s,
                    u"  "_s,
                    u"  -- FUNCTION  名前(引数 データ型, 引数 データ型...) RETURN データ型"_s,
                    u"  -- IS"_s,
                    u"  -- BEGIN"_s,
                    u"  --   NULL;"_s,
                    u"  -- END;"_s,
                    u"  "_s,
                    u"  "_s,
                    u"END ;"_s,
                    QString()};
        // Lists the alternative forms one below the other with their optional brackets, so the
        // user has to cut it down to one form before running it.
        case okType:
            return {u"CREATE TYPE "_s + Qualified,
                    u"-- 複合型の場合"_s,
                    u"AS ("_s,
                    u"    [ attribute_name data_type [ COLLATE collation ] [, ... ] ]"_s,
                    u")"_s,
                    u"-- 列挙型の場合"_s,
                    u"AS ENUM ("_s,
                    u"    [ 'label' [, ... ] ]"_s,
                    u")"_s,
                    u"-- 範囲型の場合(Ver9.2から使用可)"_s,
                    u"AS RANGE ("_s,
                    u"    SUBTYPE = subtype"_s,
                    u"    [ , SUBTYPE_OPCLASS = subtype_operator_class ]"_s,
                    u"    [ , COLLATION = collation ]"_s,
                    u"    [ , CANONICAL = canonical_function ]"_s,
                    u"    [ , SUBTYPE_DIFF = subtype_diff_function ]"_s,
                    u")"_s,
                    u"-- 基本型の場合"_s,
                    u"("_s,
                    u"    INPUT = input_function,"_s,
                    u"    OUTPUT = output_function"_s,
                    u"    [ , RECEIVE = receive_function ]"_s,
                    u"    [ , SEND = send_function ]"_s,
                    u"    [ , TYPMOD_IN = type_modifier_input_function ]"_s,
                    u"    [ , TYPMOD_OUT = type_modifier_output_function ]"_s,
                    u"    [ , ANALYZE = analyze_function ]"_s,
                    u"    [ , INTERNALLENGTH = { internallength | VARIABLE } ]"_s,
                    u"    [ , PASSEDBYVALUE ]"_s,
                    u"    [ , ALIGNMENT = alignment ]"_s,
                    u"    [ , STORAGE = storage ]"_s,
                    u"    [ , LIKE = like_type ]"_s,
                    u"    [ , CATEGORY = category ]"_s,
                    u"    [ , PREFERRED = preferred ]"_s,
                    u"    [ , DEFAULT = default ]"_s,
                    u"    [ , ELEMENT = element ]"_s,
                    u"    [ , DELIMITER = delimiter ]"_s,
                    u"    [ , COLLATABLE = collatable ]"_s,
                    u")"_s,
                    u"-- シェル型の場合"_s,
                    u"CREATE TYPE name"_s};
        // Kinds without a template give an empty list, which callers can tell from a real text.
        default:
            return {};
    }
}

// Replaces one occurrence of Old, or one on each of two different lines when Twice is set. It
// returns false and leaves Lines untouched if a required occurrence is missing.
bool RenameInSourceText(QStringList& Lines, const QString& Old, const QString& New, bool Twice) {
    // Edits go to a copy, so a failed second round does not leave the first replacement behind.
    QStringList Work = Lines;
    qsizetype From = 0;
    for (int Round = 0; Round < (Twice ? 2 : 1); ++Round) {
        qsizetype Hit = -1;
        for (qsizetype I = From; I < Work.size(); ++I)
            if (Work[I].contains(Old)) {
                Hit = I;
                break;
            }
        if (Hit < 0) return false;
        const qsizetype P = Work[Hit].indexOf(Old, 0, Qt::CaseInsensitive);
        Work[Hit].replace(P, Old.size(), New);
        From = Hit + 1;
    }
    Lines = Work;
    return true;
}

// ---- Script header

QString ScriptHeaderLine(const QString& Line, const QString& Prefix) {
    // Swaps the schema in front of a routine name for Prefix. The keywords are matched in upper
    // case with a following blank, and FUNCTION is tried first.
    for (const QString& Word : {u"FUNCTION "_s, u"PROCEDURE "_s}) {
        const qsizetype W = Line.indexOf(Word);
        if (W < 0) continue;
        const qsizetype Start = W + Word.size();
        qsizetype I = Start;
        // A quoted schema is skipped up to its closing quote, so dots and blanks inside the quotes
        // do not end it.
        if (I < Line.size() && Line[I] == u'"') {
            for (++I; I < Line.size(); ++I) {
                if (Line[I] != u'"') continue;
                // Two quotes in a row stand for one quote within the identifier, so both are
                // stepped over: "a""b".f still ends its schema after b.
                if (I + 1 < Line.size() && Line[I + 1] == u'"') {
                    ++I;
                    continue;
                }
                ++I;
                break;
            }
        } else {
            while (I < Line.size() && Line[I] != u'.' && Line[I] != u'(' && Line[I] != u' ' && Line[I] != u'"') ++I;
        }
        if (I >= Line.size() || Line[I] != u'.') return Line;
        // The old dot is dropped with the schema, so Prefix must include its own: with "new." the
        // line "CREATE FUNCTION old.f()" becomes "CREATE FUNCTION new.f()". An empty Prefix leaves
        // the name unqualified.
        return Line.left(Start) + Prefix + Line.mid(I + 1);
    }
    return Line;
}
