/*
 * Converts between address text and 1-based cell coordinates, and escapes, splits and quotes the
 * text that goes into or comes out of a workbook. ParseRef is the shared core: it reads one side
 * of an address, and the cell and range parsers, the formula shifter and the sheet prefix all
 * decide by the kind it returns. The shifter cuts a formula into pieces, moves those that are
 * references and prints them again through RefText. Nothing but constant patterns is kept between
 * calls, and bad input is reported through the return value.
 */
#include "platform/xlsx/xlsxtext.h"

#include <QRegularExpression>

#include "platform/xlsx/xlsx.h"

QString XlsxColumnName(int Column) {
    QString Name;
    while (Column > 0) {
        // The letters have no zero digit, hence the 1 taken off before both the remainder and the
        // division. 28 gives 27 % 26 = 1, "B", then 27 / 26 = 1, "A": "AB". Zero or less gives an
        // empty name.
        const int Digit = (Column - 1) % 26;
        Name.prepend(QChar(u'A' + Digit));
        Column = (Column - 1) / 26;
    }
    return Name;
}

namespace {

// Letters of a column name into its number; 0 when not 1-3 letters or past XFD.
int ColumnNumber(QStringView Letters) {
    if (Letters.isEmpty() || Letters.size() > 3) return 0;
    int Column = 0;
    for (QChar Ch : Letters) {
        const char16_t C = Ch.toUpper().unicode();
        if (C < u'A' || C > u'Z') return 0;
        // "XFD" runs 24, then 24 * 26 + 6 = 630, then 630 * 26 + 4 = 16384.
        Column = Column * 26 + (C - u'A' + 1);
    }
    return Column <= XlsxMaxColumns ? Column : 0;
}

// 0 means failure, so row "0" is refused as well, while "007" is row 7. The limit of seven digits
// keeps toInt from overflowing.
int RowNumber(QStringView Digits) {
    if (Digits.isEmpty() || Digits.size() > 7) return 0;
    for (QChar Ch : Digits)
        if (!Ch.isDigit() || Ch.unicode() > u'9') return 0;
    const int Row = Digits.toInt();
    return Row <= XlsxMaxRows ? Row : 0;
}

// One side of an address: kinds cell, column only, row only.
enum TRefKind { rkNone, rkCell, rkColumn, rkRow };

// Column can be filled although Kind is rkNone, as for "A0", so test Kind before using the
// numbers.
struct TRef {
    TRefKind Kind = rkNone;
    bool AbsColumn = false;
    bool AbsRow = false;
    int Column = 0;
    int Row = 0;
};

// Reads an optional "$", letters, another optional "$" and digits. The whole text must fit, since
// whatever follows the letters goes to RowNumber, which refuses anything but digits.
TRef ParseRef(QStringView Text) {
    TRef Ref;
    qsizetype Pos = 0;
    if (Pos < Text.size() && Text[Pos] == u'$') Ref.AbsColumn = true, ++Pos;
    const qsizetype LetterStart = Pos;
    while (Pos < Text.size() && Text[Pos].isLetter() && Text[Pos].unicode() < 128) ++Pos;
    const QStringView Letters = Text.mid(LetterStart, Pos - LetterStart);
    if (Letters.isEmpty()) {
        // a row only: "$3" or "3"
        Ref.AbsRow = Ref.AbsColumn;
        // The leading "$" was booked for the column before it was known that no letters follow; in
        // "$3" it belongs to the row.
        Ref.AbsColumn = false;
        Ref.Row = RowNumber(Text.mid(Pos));
        Ref.Kind = Ref.Row ? rkRow : rkNone;
        return Ref;
    }
    Ref.Column = ColumnNumber(Letters);
    if (!Ref.Column) return Ref;
    if (Pos == Text.size()) {
        Ref.Kind = rkColumn;
        return Ref;
    }
    // Pos is inside the text here, as the end was handled above. "A$" leaves no digits, so the row
    // is 0 and the kind stays rkNone.
    if (Text[Pos] == u'$') Ref.AbsRow = true, ++Pos;
    Ref.Row = RowNumber(Text.mid(Pos));
    Ref.Kind = Ref.Row ? rkCell : rkNone;
    return Ref;
}

// Expects a kind other than rkNone. The text is built anew from the numbers, so "a01" comes back
// as "A1".
QString RefText(const TRef& Ref) {
    QString Text;
    if (Ref.Kind != rkRow) Text += (Ref.AbsColumn ? u"$"_qs : QString()) + XlsxColumnName(Ref.Column);
    if (Ref.Kind != rkColumn) Text += (Ref.AbsRow ? u"$"_qs : QString()) + QString::number(Ref.Row);
    return Text;
}

// The dot and the backslash belong to a token so that "1.5" or "Rate.A1" stays in one piece, which
// ParseRef then rejects as a whole instead of a part of it being moved.
bool TokenChar(QChar Ch) {
    return Ch.isLetterOrNumber() || Ch == u'_' || Ch == u'$' || Ch == u'.' || Ch == u'\\';
}

}  // namespace

// Row and Column are written only on success.
bool XlsxParseCell(QStringView Text, int& Row, int& Column) {
    const TRef Ref = ParseRef(Text);
    if (Ref.Kind != rkCell) return false;
    Row = Ref.Row;
    Column = Ref.Column;
    return true;
}

bool XlsxParseAddress(QStringView Text, int& Row, int& Column, int& LastRow, int& LastColumn) {
    const qsizetype Colon = Text.indexOf(u':');
    const TRef First = ParseRef(Colon < 0 ? Text : Text.left(Colon));
    const TRef Last = Colon < 0 ? First : ParseRef(Text.mid(Colon + 1));
    if (First.Kind == rkNone || First.Kind != Last.Kind) return false;
    // A lone "A" or "3" is no address; columns and rows need both sides, as in "A:A".
    if (Colon < 0 && First.Kind != rkCell) return false;
    // The corners may come in either order: "C4:A1" gives rows 1 to 4 and columns 1 to 3. Whole
    // columns span every row, and whole rows every column.
    Row = First.Kind == rkColumn ? 1 : std::min(First.Row, Last.Row);
    LastRow = First.Kind == rkColumn ? XlsxMaxRows : std::max(First.Row, Last.Row);
    Column = First.Kind == rkRow ? 1 : std::min(First.Column, Last.Column);
    LastColumn = First.Kind == rkRow ? XlsxMaxColumns : std::max(First.Column, Last.Column);
    return true;
}

// Works in two passes, because whether a piece is a reference depends on its neighbours. With both
// offsets 1, "A1+$B2" becomes "B2+$B3".
QString XlsxShiftFormula(const QString& Formula, int RowOffset, int ColumnOffset) {
    // Split into literal runs and tokens (names, numbers, references).
    struct TPiece {
        QString Text;
        bool Token;
    };
    QList<TPiece> Pieces;
    qsizetype Pos = 0;
    const qsizetype N = Formula.size();
    while (Pos < N) {
        const QChar Ch = Formula[Pos];
        // A string or a quoted sheet name is copied untouched, and a doubled quote inside does not
        // end it. Without a closing quote the rest of the formula is the literal.
        if (Ch == u'"' || Ch == u'\'') {
            qsizetype End = Pos + 1;
            while (End < N) {
                if (Formula[End] == Ch) {
                    if (End + 1 < N && Formula[End + 1] == Ch) {
                        End += 2;
                        continue;
                    }
                    break;
                }
                ++End;
            }
            Pieces.append({Formula.mid(Pos, End + 1 - Pos), false});
            Pos = End + 1;
        } else if (TokenChar(Ch)) {
            qsizetype End = Pos;
            while (End < N && TokenChar(Formula[End])) ++End;
            Pieces.append({Formula.mid(Pos, End - Pos), true});
            Pos = End;
        } else {
            // One character per piece, so that the second pass can compare a neighbour with "(",
            // "!" or ":".
            Pieces.append({QString(Ch), false});
            ++Pos;
        }
    }
    auto Next = [&](qsizetype I) { return I + 1 < Pieces.size() ? Pieces[I + 1].Text : QString(); };
    auto Prev = [&](qsizetype I) { return I > 0 ? Pieces[I - 1].Text : QString(); };
    QString Result;
    for (qsizetype I = 0; I < Pieces.size(); ++I) {
        const TPiece& Piece = Pieces[I];
        // LOG10 before "(" and a sheet called A1 before "!" both parse as cells, yet neither may
        // move.
        if (!Piece.Token || Next(I) == u"("_qs || Next(I) == u"!"_qs) {
            Result += Piece.Text;
            continue;
        }
        TRef Ref = ParseRef(Piece.Text);
        if (Ref.Kind == rkColumn || Ref.Kind == rkRow) {
            // a bare column or row counts only as one side of a range
            const bool InRange =
                (Next(I) == u":"_qs && I + 2 < Pieces.size() &&
                 ParseRef(Pieces[I + 2].Text).Kind == Ref.Kind) ||
                (Prev(I) == u":"_qs && I >= 2 && ParseRef(Pieces[I - 2].Text).Kind == Ref.Kind);
            // Keeps the 3 of "A1+3" a plain number, while both sides of "3:4" move.
            if (!InRange) Ref.Kind = rkNone;
        }
        if (Ref.Kind == rkNone) {
            Result += Piece.Text;
            continue;
        }
        if (Ref.Kind != rkRow && !Ref.AbsColumn) Ref.Column += ColumnOffset;
        if (Ref.Kind != rkColumn && !Ref.AbsRow) Ref.Row += RowOffset;
        const bool Off = (Ref.Kind != rkRow && (Ref.Column < 1 || Ref.Column > XlsxMaxColumns)) ||
                         (Ref.Kind != rkColumn && (Ref.Row < 1 || Ref.Row > XlsxMaxRows));
        // Each side of a range is judged alone: "A1:A5" moved up by two rows gives "#REF!:A3".
        Result += Off ? u"#REF!"_qs : RefText(Ref);
    }
    return Result;
}

namespace {

bool IsHex(char C) {
    return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f');
}

void AppendCode(QByteArray& Out, uint Code) {
    static const char Hex[] = "0123456789ABCDEF";
    Out.append("_x");
    // Writes four digits, highest first: code 13 becomes "_x000D_".
    for (int Shift = 12; Shift >= 0; Shift -= 4) Out.append(Hex[(Code >> Shift) & 0xF]);
    Out.append('_');
}

}  // namespace

void XlsxAppendEscaped(QByteArray& Out, QByteArrayView Utf8) {
    const char* P = Utf8.data();
    const char* End = P + Utf8.size();
    while (P < End) {
        // a run that needs nothing goes at once
        const char* Run = P;
        // The stop bytes here must cover each case handled below; one left out would be copied raw
        // with the run.
        while (P < End) {
            const uchar B = uchar(*P);
            if (B == '&' || B == '<' || B == '>' || B == '_' || B == 0xEF ||
                (B < 0x20 && B != '\t' && B != '\n'))
                break;
            ++P;
        }
        if (P > Run) Out.append(Run, P - Run);
        if (P >= End) break;
        const uchar C = uchar(*P);
        if (C == '&') {
            Out.append("&amp;");
        } else if (C == '<') {
            Out.append("&lt;");
        } else if (C == '>') {
            Out.append("&gt;");
        } else if (C < 0x20 && C != '\t' && C != '\n') {
            // CR is among these because an XML parser turns a raw one into LF.
            AppendCode(Out, C);
        } else if (C == '_' && End - P >= 7 && P[1] == 'x' && IsHex(P[2]) && IsHex(P[3]) && IsHex(P[4]) &&
                   IsHex(P[5]) && P[6] == '_') {
            // Only the underscore is replaced and the rest follows as ordinary text, so "_x0041_"
            // becomes "_x005F_x0041_". The size test above keeps P[6] inside the input.
            Out.append("_x005F_");
        } else if (C == 0xEF && End - P >= 3 && uchar(P[1]) == 0xBF &&
                   (uchar(P[2]) == 0xBE || uchar(P[2]) == 0xBF)) {
            // U+FFFE and U+FFFF take three bytes in UTF-8, so the step is three and the single
            // step below is skipped.
            AppendCode(Out, uchar(P[2]) == 0xBE ? 0xFFFE : 0xFFFF);
            P += 3;
            continue;
        } else {
            Out.append(char(C));
        }
        ++P;
    }
}

QString XlsxUnescape(const QString& Text) {
    if (!Text.contains(u"_x"_qs)) return Text;
    static const QRegularExpression Code(u"_x([0-9A-Fa-f]{4})_"_qs);
    QString Result;
    qsizetype Pos = 0;
    auto It = Code.globalMatch(Text);
    while (It.hasNext()) {
        const QRegularExpressionMatch M = It.next();
        Result += QStringView(Text).mid(Pos, M.capturedStart() - Pos);
        // Replaced text is not searched again: "_x005F_x0041_" ends as "_x0041_" and not as "A".
        Result += QChar(char16_t(M.captured(1).toUInt(nullptr, 16)));
        Pos = M.capturedEnd();
    }
    Result += QStringView(Text).mid(Pos);
    return Result;
}

bool XlsxIsPlainDecimal(QByteArrayView Text) {
    qsizetype Pos = 0;
    const qsizetype N = Text.size();
    auto Digits = [&] {
        const qsizetype Start = Pos;
        while (Pos < N && Text[Pos] >= '0' && Text[Pos] <= '9') ++Pos;
        return Pos > Start;
    };
    if (Pos < N && Text[Pos] == '-') ++Pos;
    // At least one digit is needed on each side of a point, so "", "-", ".5" and "5." all fail.
    if (!Digits()) return false;
    if (Pos < N && Text[Pos] == '.') {
        ++Pos;
        if (!Digits()) return false;
    }
    return Pos == N;
}

TXlsxPasteRows XlsxSplitPaste(const QByteArray& Utf8) {
    TXlsxPasteRows Result;
    std::vector<QByteArrayView> Row;
    const char* Data = Utf8.constData();
    const qsizetype N = Utf8.size();
    qsizetype Pos = 0;
    auto Separator = [](char C) { return C == '\t' || C == '\r' || C == '\n'; };
    while (Pos < N) {
        // one field
        if (Data[Pos] == '"') {
            QByteArray Field;
            ++Pos;
            // Without a closing quote the field runs to the end of the input, line ends included.
            while (Pos < N) {
                if (Data[Pos] == '"') {
                    if (Pos + 1 < N && Data[Pos + 1] == '"') {
                        Field.append('"');
                        Pos += 2;
                        continue;
                    }
                    ++Pos;
                    break;
                }
                Field.append(Data[Pos++]);
            }
            // what follows the closing quote up to the separator is kept as it stands
            while (Pos < N && !Separator(Data[Pos])) Field.append(Data[Pos++]);
            Result.Owned.push_back(std::move(Field));
            // The view is taken from the stored element, as Field has just been moved from.
            Row.push_back(Result.Owned.back());
        } else {
            const qsizetype Start = Pos;
            while (Pos < N && !Separator(Data[Pos])) ++Pos;
            // An empty line passes here too and gives a row with one empty field.
            Row.push_back(QByteArrayView(Data + Start, Pos - Start));
        }
        if (Pos >= N) break;
        if (Data[Pos] == '\t') {
            ++Pos;
            if (Pos == N) Row.push_back(QByteArrayView());  // a TAB at the very end opens one more field
            continue;
        }
        Pos += (Data[Pos] == '\r' && Pos + 1 < N && Data[Pos + 1] == '\n') ? 2 : 1;
        Result.Rows.push_back(std::move(Row));
        Row.clear();
    }
    // A line end at the very end leaves Row empty, so "a\r\n" is one row and not two.
    if (!Row.empty()) Result.Rows.push_back(std::move(Row));
    return Result;
}

QList<QStringList> XlsxSplitPasteText(const QString& Text) {
    const QByteArray Utf8 = Text.toUtf8();
    const TXlsxPasteRows Split = XlsxSplitPaste(Utf8);
    QList<QStringList> Rows;
    for (const auto& Row : Split.Rows) {
        QStringList Fields;
        // The fields are copied into strings, because the views end with Utf8 and Split on return.
        for (QByteArrayView F : Row) Fields.append(QString::fromUtf8(F));
        Rows.append(Fields);
    }
    return Rows;
}

QString XlsxSheetNameError(const QString& Name) {
    if (Name.isEmpty()) return u"シート名が空です。"_qs;
    // The size counts UTF-16 units, so a character outside the basic plane counts as two.
    if (Name.size() > 31) return u"シート名は 31 文字以内で指定してください: "_qs + Name;
    static const QString Forbidden = u"[]:*?/\\"_qs;
    for (QChar Ch : Name)
        if (Forbidden.contains(Ch))
            return u"シート名に使えない文字 [ ] : * ? / \\ が含まれています: "_qs + Name;
    return QString();
}

QString XlsxSheetPrefix(const QString& Name) {
    static const QRegularExpression Plain(u"^[A-Za-z_][A-Za-z0-9_.]*$"_qs);
    // A name that reads as a reference needs quotes even when its characters are plain: "ABC" is a
    // column and becomes 'ABC'!, while "Sheet1" has too many letters for one.
    if (Plain.match(Name).hasMatch() && !ParseRef(Name).Kind) return Name + u'!';
    QString Quoted = Name;
    Quoted.replace(u'\'', u"''"_qs);
    return u'\'' + Quoted + u"'!"_qs;
}
