// The call of the execution window: the pure builder, the value rules and the binding.

#include <QRegularExpression>

#include "controls/kxcomctrls.h"
#include "core/kxmainintf.h"
#include "core/kxsub_datetime.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_quote.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/msgbox.h"
#include "sqlexec/fexecproc.h"

using namespace Qt::Literals::StringLiterals;

// Matches the short catalog names exactly, so "timestamp with time zone" spelled out gives None.
// For an array the name is that of its element type, so callers must test for arrays themselves.
TExecDateKind ExecDateKindOf(const QString& TypeName) {
    if (TypeName == u"date") return TExecDateKind::Date;
    if (TypeName == u"timestamp" || TypeName == u"timestamptz") return TExecDateKind::DateTime;
    return TExecDateKind::None;
}

// The trim serves only the test for "{", so a text passed through keeps its blanks. Because empty
// input becomes an array holding one NULL, an array argument is never bound as NULL itself.
QString ExecArrayText(const QString& Value) {
    if (Value.isEmpty()) return u"{NULL}"_s;
    if (Value.trimmed().startsWith(u'{')) return Value;
    return u'{' + Value + u'}';
}

// Values 1, nothing and a"b give (1,,"a""b"). An unquoted gap between commas is how record text
// writes NULL, so an empty string cannot be expressed here. The emptiness test comes before
// ExecArrayText, so an empty array attribute is NULL and not {NULL}.
QString ExecRecordText(const QList<TExecArg>& Elements) {
    QStringList Parts;
    for (const TExecArg& E : Elements) {
        if (E.Value.isEmpty()) {
            Parts << QString();
            continue;
        }
        const QString V = E.IsArray ? ExecArrayText(E.Value) : E.Value;
        // These characters have a meaning in record text or could be lost in it, so a value
        // holding one is quoted. An array attribute such as {1,2} is quoted for its comma.
        static const QRegularExpression Special(u"[\"\\\\(),\\s]"_s);
        if (!V.contains(Special)) {
            Parts << V;
            continue;
        }
        QString Q = V;
        Q.replace(u'\\', u"\\\\"_s).replace(u'"', u"\"\""_s);
        Parts << u'"' + Q + u'"';
    }
    return u'(' + Parts.join(u',') + u')';
}

// For a function with a result and two arguments, 1 and empty, the text ends in "(:p1, :p2);". The
// binds carry Arg 1 and 2, since the result node is index 0 and takes no marker; p1 holds "1" and
// p2 is NULL.
TExecCall BuildExecCall(const TExecTarget& T, const QList<TExecArg>& Args) {
    TExecCall C;
    bool HasOut = false;
    for (const TExecArg& A : Args) {
        // An IN/OUT argument counts as output but does not set HasOut, so by itself it never moves
        // a procedure from CALL to SELECT.
        if (A.Role == erResult || A.Role == erOut || A.Role == erInOut) C.HasOutput = true;
        if (A.Role == erOut) HasOut = true;
    }
    QString Program = QuoteRawIdent(T.Name);
    if (T.Kind == 53) Program += u'.' + QuoteRawIdent(T.SubProgram);
    const QString Target = QuoteRawIdent(T.Schema) + u'.' + Program;
    // A procedure goes through CALL unless it has an OUT argument and the server is below 14; then
    // it is selected from, as a function is. An array result is joined with commas, which brings
    // it back in the form ExecArrayText accepts.
    const bool Proc = T.IsProcedure();
    if (!Args.isEmpty() && Args.first().Role == erResult && Args.first().IsArray)
        C.Lines << u"SELECT array_to_string("_s + QuoteRawIdent(T.Name) + u",  ',')"_s
                << u"  FROM "_s + Target;
    else if (!Proc || (HasOut && T.DBVer < 140000))
        C.Lines << u"SELECT * "_s << u"  FROM "_s + Target;
    else
        C.Lines << u"CALL "_s + Target;

    // OUT arguments take part only in a procedure's CALL from 14 on, and in a package's.
    const bool SkipOut = !Proc || (T.Kind == 51 && T.DBVer < 140000);
    QStringList List;
    for (int I = 0; I < Args.size(); ++I) {
        const TExecArg& A = Args[I];
        if (A.Role == erResult || (A.Role == erOut && SkipOut)) continue;
        TExecBind B;
        B.Arg = I;
        B.TypeOid = A.TypeOid;
        if (A.Role == erOut)
            ;  // takes part without a value
        else if (A.IsComposite())
            B.Value = ExecRecordText(A.Elements);
        else if (A.IsArray)
            B.Value = ExecArrayText(A.Value);
        else if (!A.Value.isEmpty())
            B.Value = A.Value;
        // Arrays and composites stay at None because their text is not one date: a date array has
        // the type name "date" and would otherwise be parsed as a single value.
        if (!A.IsArray && !A.IsComposite()) B.DateKind = ExecDateKindOf(A.TypeName);
        C.Binds << B;
        // The number is taken after the append, so markers start at :p1 and skipped arguments
        // leave no gap. BuildCallSQL relies on bind K having the marker p(K+1).
        const QString Marker = u":p"_s + QString::number(C.Binds.size());
        // The bound value is a whole array, and the server takes an array for a variadic parameter
        // only with this keyword.
        List << (A.Mode == u'v' ? u"VARIADIC "_s + Marker : Marker);
    }
    C.Lines.last() += u'(' + List.join(u", "_s) + u");"_s;
    return C;
}

namespace {

// The order of year, month and day in the program's date format: indexes 0..2 of each.
void DateOrder(int& Y, int& M, int& D) {
    const QString F = ProgramDateFormat();
    const qsizetype Py = F.indexOf(u'y'), Pm = F.indexOf(u'M'), Pd = F.indexOf(u'd');
    if (Py < 0 || Pm < 0 || Pd < 0) {
        Y = 0, M = 1, D = 2;
        return;
    }
    // Each position is the count of parts that stand before it: dd/MM/yyyy gives Y = 2, M = 1, D =
    // 0.
    Y = int((Py > Pm) + (Py > Pd));
    M = int((Pm > Py) + (Pm > Pd));
    D = int((Pd > Py) + (Pd > Pm));
}

QDate DateOf(const int Parts[3], int Y, int M, int D) {
    int Year = Parts[Y];
    // Two-digit years fall in 2000 to 2099, so 24 is 2024.
    if (Year < 100) Year += 2000;
    return QDate(Year, Parts[M], Parts[D]);
}

}  // namespace

std::optional<QDateTime> ParseExecDate(const QString& Text, TExecDateKind Kind) {
    if (Kind == TExecDateKind::None) return std::nullopt;
    static const QRegularExpression Re(
        u"^\\s*(\\d{1,4})[/.\\-](\\d{1,2})[/.\\-](\\d{1,4})"
        "(?:(?:\\s+|T)(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,6}))?)?"
        "\\s*(?:([+-])(\\d{2})(?::?(\\d{2}))?)?)?\\s*$"_s);
    const QRegularExpressionMatch M = Re.match(Text);
    if (!M.hasMatch()) return std::nullopt;
    const bool HasTime = M.capturedLength(4) > 0;
    if (HasTime && Kind == TExecDateKind::Date) return std::nullopt;
    const int Parts[3] = {M.captured(1).toInt(), M.captured(2).toInt(), M.captured(3).toInt()};
    int Y, Mo, D;
    DateOrder(Y, Mo, D);
    // With dd/MM/yyyy, "2024-03-15" first reads 2024 as the day and is invalid; the year-first
    // retry then yields 15 March 2024. The program's order wins whenever it gives a valid date.
    QDate Date = DateOf(Parts, Y, Mo, D);
    // The server writes year first, whatever the program's format.
    if (!Date.isValid() && M.capturedLength(1) == 4) Date = DateOf(Parts, 0, 1, 2);
    if (!Date.isValid()) return std::nullopt;
    QTime Time(0, 0);
    if (HasTime) {
        // Padding before the cut makes ".5" 500 ms and not 5; digits past the third are dropped.
        const QString Fraction = (M.captured(7) + u"000"_s).left(3);
        Time = QTime(M.captured(4).toInt(), M.captured(5).toInt(), M.captured(6).toInt(), Fraction.toInt());
        if (!Time.isValid()) return std::nullopt;
    }
    if (M.capturedLength(8) > 0) {
        const int Offset =
            (M.captured(9).toInt() * 3600 + M.captured(10).toInt() * 60) * (M.captured(8) == u"-" ? -1 : 1);
        return QDateTime(Date, Time, Qt::OffsetFromUTC, Offset);
    }
    return QDateTime(Date, Time);
}

QString ExecDateServerText(const QDateTime& Value, TExecDateKind Kind) {
    if (Kind == TExecDateKind::Date) return Value.date().toString(u"yyyy-MM-dd"_s);
    QString S = Value.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    // Only a value parsed with a zone carries an offset: -19800 seconds becomes "-05:30". Without
    // one the text has no zone, and the server applies its own rules.
    if (Value.timeSpec() == Qt::OffsetFromUTC) {
        const int Off = Value.offsetFromUtc();
        const int A = qAbs(Off);
        S += QChar(Off < 0 ? u'-' : u'+') +
             u"%1:%2"_s.arg(A / 3600, 2, 10, QChar(u'0')).arg(A % 3600 / 60, 2, 10, QChar(u'0'));
    }
    return S;
}

QString ExecDateOutputText(const QDateTime& Value, TExecDateKind Kind) {
    return Kind == TExecDateKind::Date ? DateToStr(Value.date()) : DateTimeToStr(Value);
}

// The names "a", "" and "b" first join to "a.(i).b" and end as "a(i).b".
QString ExecNodePath(const QStringList& Names) {
    QStringList Parts;
    for (const QString& N : Names) Parts << (N.isEmpty() ? u"(i)"_s : N);
    return Parts.join(u'.').replace(u".(i)"_s, u"(i)"_s);
}

// ---- Binding

std::optional<QString> TfrmExecProc::EvaluateOnServer(const QString& Value) {
    TfrmObjectIntf* Owner = OwnerForm();
    if (!Owner) return std::nullopt;
    TFDConnection& Conn = Owner->dbsMain();
    std::optional<QString> Result;
    Conn.StartTransaction();
    try {
        qryGetDate->Close();
        // Keeps colons in the typed expression, as in a cast, from being taken for parameter
        // markers.
        qryGetDate->SetParamCreate(false);
        qryGetDate->SetSQL(u"select "_s + Value);
        qryGetDate->Open();
        if (!qryGetDate->Eof() && qryGetDate->FieldCount() > 0 && !qryGetDate->Fields(0).IsNull())
            Result = qryGetDate->Fields(0).Text();
        qryGetDate->Close();
    } catch (const std::exception&) {
        // An error gives no result, just as no row or a NULL does; the caller then reports a type
        // mismatch. Catching it here also lets the rollback below run on both paths.
        qryGetDate->Close();
    }
    // Whatever the expression did is undone.
    Conn.Rollback();
    return Result;
}

bool TfrmExecProc::BuildCallSQL(bool& HasOutput) {
    isChkParamErr = false;
    const QList<TExecArg> Args = TreeArgs();
    FCall = BuildExecCall(Target(), Args);
    HasOutput = FCall.HasOutput;
    FBindOfNode.clear();
    // Binds are changed in place, so FCall keeps the converted values. All checks finish before
    // qryExec is touched; a failure leaves its previous statement as it was.
    for (TExecBind& B : FCall.Binds) {
        if (!B.Value) continue;
        const QString Type = Args[B.Arg].TypeName;
        if (B.DateKind != TExecDateKind::None) {
            // The typed text is tried as a date first, and only when that fails is it evaluated as
            // an expression, such as current_date, whose result must parse in turn.
            std::optional<QDateTime> Parsed = ParseExecDate(*B.Value, B.DateKind);
            if (!Parsed)
                if (const std::optional<QString> Evaluated = EvaluateOnServer(*B.Value))
                    Parsed = ParseExecDate(*Evaluated, B.DateKind);
            if (!Parsed) {
                ShowMsg(u"引数の型が一致しません。"_s, MB_ICONERROR);
                isChkParamErr = true;
                return false;
            }
            B.Value = ExecDateServerText(*Parsed, B.DateKind);
            continue;
        }
        if (Args[B.Arg].IsArray) continue;
        bool Ok = true;
        QString Message;
        if (Type == u"int2" || Type == u"int4" || Type == u"int8") {
            // One 64-bit parse serves the three integer types, leaving the narrower ranges to the
            // server. The trim is for the check only; the text is bound as typed.
            B.Value->trimmed().toLongLong(&Ok);
            Message = u"'%1' は有効な整数値ではありません。"_s;
        } else if (Type == u"float4" || Type == u"float8") {
            B.Value->trimmed().toDouble(&Ok);
            Message = u"'%1' は有効な浮動小数点値ではありません。"_s;
        }
        if (!Ok) {
            ShowMsg(Message.arg(*B.Value), MB_ICONERROR);
            isChkParamErr = true;
            return false;
        }
    }
    qryExec->Close();
    qryExec->SetParamCreate(true);
    qryExec->SetSQL(FCall.Lines.join(u"\r\n"_s));
    const QList<TkxTreeNode*> Tops = [this] {
        QList<TkxTreeNode*> L;
        for (int I = 0; I < lstParam->TopCount(); ++I) L << static_cast<TkxTreeNode*>(lstParam->TopItem(I));
        return L;
    }();
    for (int K = 0; K < FCall.Binds.size(); ++K) {
        const TExecBind& B = FCall.Binds[K];
        TFDParam& P = qryExec->ParamByName(u"p"_s + QString::number(K + 1));
        if (B.Value)
            P.SetAsString(*B.Value);
        else {
            // A NULL still gets a data type here and its type oid below, so the server can resolve
            // the routine by its argument types.
            P.SetDataType(ftString);
            P.Clear();
        }
        P.SetTypeOid(B.TypeOid);
        // Arg indexes the top-level nodes, so TreeArgs must list them in tree order. The result
        // and skipped OUT arguments get no entry.
        if (B.Arg < Tops.size()) FBindOfNode.insert(Tops[B.Arg], K);
    }
    return true;
}
