#include "sqlexec/fsql_text.h"

#include <algorithm>

#include "core/kxsub_text.h"
#include "platform/db/fdlex.h"
#include "platform/db/fdsqltext.h"

using namespace Qt::StringLiterals;

namespace {

// Blanks and control characters at both ends removed.
QString TrimControls(const QString& S) {
    qsizetype b = 0, e = S.size();
    while (b < e && S[b].unicode() <= 0x20) ++b;
    while (e > b && S[e - 1].unicode() <= 0x20) --e;
    return S.mid(b, e - b);
}

bool IsRemLine(const QString& Line) {
    const QString S = TrimBlanks(Line).toUpper();
    if (S.isEmpty()) return true;
    for (const QString& Word : {u"REMARK"_s, u"REM"_s}) {
        if (S == Word) return true;
        if (S.startsWith(Word) && S.size() > Word.size()) {
            const QChar C = S[Word.size()];
            if (C == u'\t' || C == u'\n' || C == u'\r' || C == u' ') return true;
        }
    }
    return false;
}

// Every TAB outside string literals, quoted names, dollar-quoted bodies and comments becomes a
// blank; the lexical state runs on from one line to the next.
void ReplaceTabsOutsideLiterals(QStringList& Lines) {
    QString Text = Lines.join(u'\n');
    qsizetype From = 0;
    auto Blank = [&Text, &From](qsizetype To) {
        for (qsizetype I = From; I < To; ++I)
            if (Text[I] == u'\t') Text[I] = u' ';
    };
    using fdlex::TToken;
    for (const TToken& T : fdlex::Tokens(Text, true)) {
        if (T.Type != TToken::String && T.Type != TToken::QuotedName && T.Type != TToken::Dollar &&
            T.Type != TToken::Comment)
            continue;
        Blank(T.Pos);
        From = T.End;
    }
    Blank(Text.size());
    Lines = Text.split(u'\n');
}

bool StartsWithSelect(const QString& Line) {
    qsizetype I = 0;
    while (I < Line.size() && Line[I] == u' ') ++I;
    return QStringView(Line).mid(I).startsWith(u"select", Qt::CaseInsensitive);
}

}  // namespace

QStringList CollectRunLines(const QStringList& EditorLines, const QString& SelText, bool UsePartial) {
    if (UsePartial && !SelText.isEmpty()) return SelText.split(u"\r\n"_s);
    return EditorLines;
}

std::vector<TSqlStatementLines> CutStatements(const QStringList& Lines) {
    std::vector<TSqlStatementLines> Result;
    TSqlStatementLines Current;
    for (int I = 0; I < Lines.size(); ++I) {
        if (TrimControls(Lines[I]) == u";") {
            Current.LastLine = I;
            Result.push_back(std::move(Current));
            Current = TSqlStatementLines();
            Current.FirstLine = I + 1;
        } else {
            Current.Lines << Lines[I];
        }
    }
    Current.LastLine = int(Lines.size()) - 1;
    Result.push_back(std::move(Current));
    return Result;
}

void StripRemLines(QStringList& Lines) {
    while (!Lines.isEmpty() && IsRemLine(Lines.first())) Lines.removeFirst();
    while (!Lines.isEmpty() && IsRemLine(Lines.last())) Lines.removeLast();
    if (Lines.isEmpty()) return;
    if (StartsWithSelect(Lines.first()) || StartsWithSelect(Lines.last())) ReplaceTabsOutsideLiterals(Lines);
}

QString StatementText(const QStringList& Lines) {
    return Lines.join(u"\r\n"_s);
}

bool IsBlankStatement(const QString& Text) {
    return TrimControls(Text).isEmpty();
}

bool ParamCreateFor(const QString& SQLText) {
    return FDFirstKeyword(SQLText) != u"CREATE";
}

QString TextToRun(TFDCommandKind Kind, const QString& SQLText) {
    using K = TFDCommandKind;
    const QString Trimmed = TrimControls(SQLText);
    const auto WithoutSemicolon = [&] { return Trimmed.endsWith(u';') ? Trimmed.chopped(1) : Trimmed; };
    switch (Kind) {
        case K::Select:
            return Trimmed.endsWith(u';') ? Trimmed.chopped(1) : SQLText;
        case K::Delete:
        case K::Insert:
        case K::Update:
        case K::Create:
        case K::Alter:
        case K::Drop:
        case K::Commit:
        case K::Rollback:
            if (Trimmed.contains(u"CREATE "_s))
                for (const QString& Word :
                     {u" PROCEDURE "_s, u" FUNCTION "_s, u" PACKAGE "_s, u" TRIGGER "_s, u" TYPE "_s})
                    if (Trimmed.contains(Word)) return SQLText;
            return WithoutSemicolon();
        default:
            return SQLText;
    }
}

bool TypeNameToFieldType(const QString& TypeName, TFieldType& Type) {
    struct TEntry {
        const char16_t* Name;
        TFieldType Type;
    };
    // Numbers of the numeric type go as decimal text so that no digit is lost; the serial types
    // as 64-bit integers.
    static const TEntry Table[] = {
        {u"smallint", ftSmallint},
        {u"integer", ftInteger},
        {u"bigint", ftLargeint},
        {u"numeric", ftBCD},
        {u"real", ftFloat},
        {u"double precision", ftFloat},
        {u"smallserial", ftLargeint},
        {u"serial", ftLargeint},
        {u"bigserial", ftLargeint},
        {u"char", ftString},
        {u"varchar", ftString},
        {u"character", ftString},
        {u"character varying", ftString},
        {u"text", ftString},
        {u"time(6) without time zone", ftTime},
        {u"timestamp(6) without time zone", ftDateTime},
        {u"date", ftDate},
        {u"boolean", ftBoolean},
    };
    QString Name = TypeName;
    if (Name.endsWith(u"[]"_s)) Name.chop(2);
    for (const TEntry& E : Table)
        if (Name == QStringView(E.Name)) {
            Type = E.Type;
            return true;
        }
    Type = ftString;
    return false;
}

QString ExecTimeText(qint64 Milliseconds) {
    const qint64 Ms = std::max<qint64>(Milliseconds, 0);
    const qint64 Hours = Ms / 3600000;
    return u"処理時間(HH:MM:SS.Ms)："_s + u"%1:%2:%3.%4"_s.arg(Hours, 2, 10, QChar(u'0'))
                                              .arg(Ms / 60000 % 60, 2, 10, QChar(u'0'))
                                              .arg(Ms / 1000 % 60, 2, 10, QChar(u'0'))
                                              .arg(Ms % 1000, 3, 10, QChar(u'0'));
}
