/*
 * Applies a set of memo properties to a QsciScintilla editor: fonts, SQL highlighting, colours,
 * margins, caret behaviour, marks and scroll bars. AssignMemoProp runs the Assign helpers in turn
 * and then hands the properties to a TkxMemoPropState, a child object of the editor that is
 * created on the first call and found again by its name. That object keeps a copy of the
 * properties and, through editor signals and an event filter, keeps the line number margin, the
 * full-width space marks and the ruler in step with the text. It comes last because it measures
 * with the fonts and styles set before it.
 */
#include "controls/kxmemo_prop.h"

#include <algorithm>

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

#include <Qsci/qsciscintilla.h>

using namespace Qt::StringLiterals;
using B = QsciScintillaBase;

// ---- Fonts

namespace {

const QString MonoCJK = u"Noto Sans Mono CJK JP"_s;
const QString SansCJK = u"Noto Sans CJK JP"_s;

bool FamilyInstalled(const QString& Family) {
    return QFontDatabase::families().contains(Family, Qt::CaseInsensitive);
}

}  // namespace

// The Japanese spellings must match exactly, the Latin ones in any case. The proportional face
// maps to the sans family even when FixedPitch is set; other names pass through unchanged.
QString MapFontFamily(const QString& Name, bool FixedPitch) {
    if (Name == u"ＭＳ ゴシック"_s || Name.compare(u"MS Gothic"_s, Qt::CaseInsensitive) == 0)
        return FixedPitch ? MonoCJK : SansCJK;
    if (Name == u"ＭＳ Ｐゴシック"_s || Name.compare(u"MS PGothic"_s, Qt::CaseInsensitive) == 0)
        return SansCJK;
    return Name;
}

QFont SettingsFont(const QString& Name, int PointSize, bool FixedPitch) {
    QString Family = MapFontFamily(Name, FixedPitch);
    // When the mapped monospace family is not installed, no family is set at all, and the
    // Monospace hint below lets Qt choose one. Other missing families are left to Qt's own
    // substitution.
    if (FixedPitch && Family == MonoCJK && !FamilyInstalled(Family)) Family.clear();
    QFont F;
    if (!Family.isEmpty()) F.setFamilies({Family});
    // Qt does not accept a point size of 0 or less, so such a setting becomes 10.
    F.setPointSize(PointSize > 0 ? PointSize : 10);
    if (FixedPitch) {
        F.setStyleHint(QFont::Monospace);
        F.setFixedPitch(true);
    }
    return F;
}

// ---- Highlighting

namespace {

// Which element of the property set draws a style of the SQL lexer; nullptr: plain text.
const TkxFountainColor* ElementOfStyle(int Style, const TkxMemoProp& Prop) {
    // The returned pointer leads into Prop and is valid only as long as Prop is.
    const TkxMemoColors& C = Prop.View.Colors;
    switch (Style) {
        case QsciLexerSQL::Comment:
        case QsciLexerSQL::CommentDoc:
        case QsciLexerSQL::CommentDocKeyword:
        case QsciLexerSQL::CommentDocKeywordError:
            // Block comments take the colour of the "/*" bracket when there is one.
            for (const TkxBracketItem& Item : Prop.View.Brackets)
                if (Item.LeftBracket == u"/*"_s) return &Item.ItemColor;
            return &C.Comment;
        case QsciLexerSQL::CommentLine:
        case QsciLexerSQL::CommentLineHash:
        case QsciLexerSQL::PlusComment:
            return &C.Comment;
        case QsciLexerSQL::SingleQuotedString:
            return &C.Str;
        case QsciLexerSQL::Operator:
        case QsciLexerSQL::QuotedOperator:
            return &C.Symbol;
        case QsciLexerSQL::Number:
            return &C.Int;
        case QsciLexerSQL::Keyword:
            return &C.Reserve;
        // Styles not named above, identifiers and double-quoted strings among them, are drawn as
        // plain text.
        default:
            return nullptr;
    }
}

// A value that gives no valid colour stands for "not set" and yields the caller's own colour.
QColor ColorOr(TColor Value, const QColor& Own) {
    const QColor C = ColorToQColor(Value);
    return C.isValid() ? C : Own;
}

// The highest style number the SQL lexer uses.
constexpr int LastSQLStyle = QsciLexerSQL::QuotedOperator;

}  // namespace

TkxSQLLexer::TkxSQLLexer(QObject* Parent) : QsciLexerSQL(Parent) {
    // With backslash escapes off, a backslash before a closing quote does not keep the string
    // open, so 'C:\' ends where it should in standard SQL. With hash comments off, "#" does not
    // start a comment.
    setBackslashEscapes(false);
    setHashComments(false);
    setQuotedIdentifiers(false);
    setDottedWords(false);
}

// Scintilla is given the words as set 1, and the other sets stay empty. The pointer leads into
// FWords, which is why the joined bytes are kept in a member; the next SetKeyWords invalidates it.
const char* TkxSQLLexer::keywords(int Set) const {
    return Set == 1 ? FWords.constData() : "";
}

// The SQL lexer compares in lower case, so words kept in capitals would not match. The list "
// SELECT ", "" and "From" becomes "select from".
void TkxSQLLexer::SetKeyWords(const QStringList& Words) {
    QStringList Lower;
    Lower.reserve(Words.size());
    for (const QString& W : Words) {
        const QString L = W.trimmed().toLower();
        if (!L.isEmpty()) Lower.append(L);
    }
    FWordList = Lower;
    FWords = Lower.join(u' ').toUtf8();
}

// Each style starts from the base font and the two plain colours, and a visible element then
// overrides them. Colours fall back in steps: the element's, then the property set's, then OwnText
// or OwnBack, which the caller takes from the editor's palette.
void TkxSQLLexer::AssignStyles(const TkxMemoProp& Prop, const QColor& OwnText, const QColor& OwnBack) {
    const QFont Base = SettingsFont(Prop.Font.Name, Prop.Font.Size, true);
    const QColor Text = ColorOr(Prop.Font.Color, OwnText);
    const QColor Back = ColorOr(Prop.Color, OwnBack);
    setDefaultFont(Base);
    setDefaultColor(Text);
    setDefaultPaper(Back);
    for (int Style = 0; Style <= LastSQLStyle; ++Style) {
        const TkxFountainColor* E = ElementOfStyle(Style, Prop);
        QFont F = Base;
        QColor Fore = Text;
        QColor Paper = Back;
        // A hidden element is not left out of the text, it is drawn like plain text.
        if (E && E->Visible) {
            Fore = ColorOr(E->Color, Text);
            Paper = ColorOr(E->BkColor, Back);
            F.setBold(E->Style.Bold);
            F.setItalic(E->Style.Italic);
            F.setUnderline(E->Style.Underline);
        }
        setFont(F, Style);
        setColor(Fore, Style);
        setPaper(Paper, Style);
        // The paper colour ends with the text instead of running on to the right edge.
        setEolFill(false, Style);
    }
}

// ---- Ruler

TkxRuler::TkxRuler(QsciScintilla* Editor, QWidget* Parent) : QWidget(Parent), FEditor(Editor) {
    setObjectName(u"kxRuler"_s);
    // Qt does not clear the background of an opaque widget, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The ruler's font is two points smaller than the editor's and at least 6: 10 gives 8, 7 gives 6.
// An editor font sized in pixels reports no point size and gives 8. The editor's font must
// therefore be set before this call, as AssignMemoProp does.
void TkxRuler::Assign(const TkxMemoRuler& Ruler) {
    FRuler = Ruler;
    QFont F = FEditor->font();
    F.setPointSize(std::max(6, F.pointSize() > 0 ? F.pointSize() - 2 : 8));
    setFont(F);
    update();
}

// A height of 0 stands for an invisible ruler, and PlaceRuler hides it on that value.
int TkxRuler::BarHeight() const {
    if (!FRuler.Visible) return 0;
    return QFontMetrics(font()).height() + 6;
}

QSize TkxRuler::sizeHint() const {
    return QSize(100, BarHeight());
}

// Measured on each call, so the result follows the zoom. It is at least 1 because CaretColumn and
// paintEvent divide by it.
int TkxRuler::ColumnWidth() const {
    const long W = FEditor->SendScintilla(B::SCI_TEXTWIDTH, uintptr_t(B::STYLE_DEFAULT), "A");
    return std::max(1, int(W));
}

// Where column 0 of the text lies, in the ruler's pixels.
int TkxRuler::TextLeft() const {
    int Left = 0;
    const long Margins = FEditor->SendScintilla(B::SCI_GETMARGINS);
    for (long M = 0; M < Margins; ++M)
        Left += int(FEditor->SendScintilla(B::SCI_GETMARGINWIDTHN, (unsigned long)M));
    Left += int(FEditor->SendScintilla(B::SCI_GETMARGINLEFT));
    // Scrolling to the right moves column 0 left and can make the result negative: margins of 42
    // pixels scrolled by 100 give -58.
    Left -= int(FEditor->SendScintilla(B::SCI_GETXOFFSET));
    return Left;
}

int TkxRuler::CaretColumn() const {
    const long Pos = FEditor->SendScintilla(B::SCI_GETCURRENTPOS);
    const long Line = FEditor->SendScintilla(B::SCI_LINEFROMPOSITION, (unsigned long)Pos);
    const long Start = FEditor->SendScintilla(B::SCI_POSITIONFROMLINE, (unsigned long)Line);
    // Pixel distance from the row's start, so that full-width characters count two columns.
    const long X0 = FEditor->SendScintilla(B::SCI_POINTXFROMPOSITION, 0UL, Start);
    const long X = FEditor->SendScintilla(B::SCI_POINTXFROMPOSITION, 0UL, Pos);
    // A position holds no virtual space, so the columns by which the caret stands past the line
    // end are asked for separately.
    const long Main = FEditor->SendScintilla(B::SCI_GETMAINSELECTION);
    const long Virtual = FEditor->SendScintilla(B::SCI_GETSELECTIONNCARETVIRTUALSPACE, (unsigned long)Main);
    const int W = ColumnWidth();
    // Half a column is added to round to the nearest one: at 8 pixels a column, a distance of 35
    // gives 39 / 8 = 4.
    return int((X - X0 + W / 2) / W + Virtual);
}

void TkxRuler::paintEvent(QPaintEvent*) {
    QPainter P(this);
    const QColor Back = ColorOr(FRuler.BkColor, palette().color(QPalette::Window));
    const QColor Fore = ColorOr(FRuler.Color, palette().color(QPalette::WindowText));
    const QColor Mark = ColorOr(FRuler.MarkColor, Fore);
    P.fillRect(rect(), Back);
    const int W = ColumnWidth();
    const int Left = TextLeft();
    const int H = height();
    // At least 1, because the column number is taken modulo this value below.
    const int Gauge = std::max(1, FRuler.GaugeRange);
    const int Caret = CaretColumn();
    const int CaretX = Left + Caret * W;
    // The caret's cell is filled before the ticks and numbers are drawn, so that they stay visible
    // on top of it.
    if (CaretX + W > 0 && CaretX < width()) P.fillRect(QRect(CaretX, 1, W, H - 2), Mark);
    P.setPen(Fore);
    P.drawLine(0, H - 1, width(), H - 1);
    // Columns scrolled out on the left are skipped: with Left at -58 and W at 8 the loop starts at
    // column 7, whose tick lies at -2.
    const int First = std::max(0, -Left / W);
    const QFontMetrics FM(font());
    for (int Col = First;; ++Col) {
        const int X = Left + Col * W;
        if (X > width()) break;
        const bool Long = Col % Gauge == 0;
        // A middle tick exists only for an even gauge: a gauge of 10 has it at 5, 15 and so on, a
        // gauge of 5 has none.
        const bool Half = !Long && Gauge % 2 == 0 && Col % Gauge == Gauge / 2;
        // For a ruler 20 pixels high the ticks are 10, 6 and 4 pixels long.
        const int Tick = Long ? H / 2 : Half ? H / 3 : H / 5;
        P.drawLine(X, H - 1 - Tick, X, H - 1);
        // Column 0 gets a long tick but no number.
        if (Long && Col > 0) P.drawText(X + 2, FM.ascent() + 1, QString::number(Col));
    }
}

namespace {

// ---- The state AssignMemoProp keeps on the editor

class TkxMemoPropState : public QObject {
public:
    explicit TkxMemoPropState(QsciScintilla* Editor);

    void Assign(const TkxMemoProp& AProp);
    const TkxMemoProp& Prop() const { return FProp; }

    TkxRuler* Ruler() const { return FRuler; }

protected:
    bool eventFilter(QObject* Watched, QEvent* E) override;

private:
    // Width (when Force or the digit count changed) and, for the text margin, every row's text.
    void RefreshLeftbar(bool Force);
    // The text margin's rows from FromRow on (rows move with their texts).
    void SetLeftbarTexts(int FromRow);
    void MarkFullWidthSpaces(long FromLine, long ToLine);
    void Modified(int Position, int ModificationType, int Length, int LinesAdded);
    void PlaceRuler();

    QsciScintilla* FEditor;
    TkxMemoProp FProp;
    // False until the first Assign. The signals are connected in the constructor, before there are
    // properties to act on, and Modified and RefreshLeftbar return while this is false.
    bool FAssigned = false;
    // The digit count the margin was last laid out for, or 0 while the margin is hidden, so that
    // showing it again measures the width anew.
    int FDigits = 0;
    // True while margin 0 shows a text set for each row instead of Scintilla's own line numbers.
    bool FTextMargin = false;
    TkxRuler* FRuler;
};

const char* const StateName = "kxMemoPropState";

TkxMemoPropState* StateOf(const QsciScintilla* Editor) {
    if (!Editor) return nullptr;
    // The class has no Q_OBJECT macro, so findChild could not tell it from other objects by type.
    // It is looked up by name as a plain QObject, and dynamic_cast then checks the type.
    QObject* Child = Editor->findChild<QObject*>(QString::fromLatin1(StateName), Qt::FindDirectChildrenOnly);
    return dynamic_cast<TkxMemoPropState*>(Child);
}

// Numbers 0 to 9 give 1, 10 gives 2 and 1000 gives 4.
int DigitCount(int N) {
    int D = 1;
    while (N >= 10) {
        N /= 10;
        ++D;
    }
    return D;
}

// The editor is the parent of both this object and the ruler, so both are deleted with it.
TkxMemoPropState::TkxMemoPropState(QsciScintilla* Editor) : QObject(Editor), FEditor(Editor) {
    setObjectName(QString::fromLatin1(StateName));
    FRuler = new TkxRuler(Editor, Editor);
    FRuler->hide();
    QObject::connect(Editor, &QsciScintilla::linesChanged, this, [this] { RefreshLeftbar(false); });
    QObject::connect(Editor, &QsciScintillaBase::SCN_MODIFIED, this,
                     [this](int Position, int Type, const char*, int Length, int LinesAdded, int, int, int,
                            int, int) { Modified(Position, Type, Length, LinesAdded); });
    // This signal follows caret moves and scrolling, both of which change what the ruler shows.
    QObject::connect(Editor, &QsciScintillaBase::SCN_UPDATEUI, FRuler, [this] { FRuler->update(); });
    // A zoom changes the width of the digits but not their count, so the refresh has to be forced.
    QObject::connect(Editor, &QsciScintillaBase::SCN_ZOOM, this, [this] { RefreshLeftbar(true); });
    Editor->installEventFilter(this);
    Editor->viewport()->installEventFilter(this);
}

bool TkxMemoPropState::eventFilter(QObject* Watched, QEvent* E) {
    switch (E->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Show:
            if (Watched == FEditor || Watched == FEditor->viewport()) PlaceRuler();
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            // Without SelMove a selection is not moved by dragging it within the editor.
            if (Watched == FEditor->viewport() && !FProp.Caret.SelMove) {
                // The drag enter and drag move events derive from QDropEvent, so one cast serves
                // all three types. For a drag from another application source() is null, and the
                // event passes on to the editor.
                auto* D = static_cast<QDropEvent*>(E);
                if (D->source() == FEditor->viewport() || D->source() == FEditor) {
                    D->ignore();
                    return true;
                }
            }
            break;
        default:
            break;
    }
    return QObject::eventFilter(Watched, E);
}

// The ruler stands in the room the editor leaves above its text; without such room it stays
// hidden rather than cover the first row.
void TkxMemoPropState::PlaceRuler() {
    const int H = FRuler->BarHeight();
    const QRect VP = FEditor->viewport()->geometry();
    const int Top = VP.top() - H;
    // With a ruler height of 20 and a frame of 1, a viewport starting at 24 leaves Top at 4 and
    // the ruler is shown; a viewport starting at 1 gives -19 and it is hidden.
    if (H <= 0 || Top < FEditor->frameWidth()) {
        FRuler->hide();
        return;
    }
    FRuler->setGeometry(VP.left(), Top, VP.width(), H);
    FRuler->show();
    FRuler->raise();
}

// The order matters: FAssigned must be set before RefreshLeftbar, which does nothing without it,
// and the ruler needs its settings and font before PlaceRuler asks for its height.
void TkxMemoPropState::Assign(const TkxMemoProp& AProp) {
    FProp = AProp;
    FAssigned = true;
    FRuler->Assign(FProp.Ruler);
    PlaceRuler();
    RefreshLeftbar(true);
    MarkFullWidthSpaces(0, FEditor->lines() - 1);
}

// The document's bytes From..To.
QByteArray ByteRange(QsciScintilla* Editor, long From, long To) {
    // Scintilla ends the copied text with a zero byte, so the buffer is one byte longer than the
    // range and that byte is cut off afterwards.
    QByteArray Bytes(std::max(0L, To - From) + 1, '\0');
    Editor->SendScintilla(B::SCI_GETTEXTRANGE, From, To, Bytes.data());
    Bytes.chop(1);
    return Bytes;
}

// Clears the marks on the given lines and sets them again from the text. Line numbers outside the
// document are clamped to it.
void TkxMemoPropState::MarkFullWidthSpaces(long FromLine, long ToLine) {
    const int Ind = MemoFullWidthSpaceIndicator;
    const long Lines = FEditor->lines();
    FromLine = std::clamp(FromLine, 0L, std::max(0L, Lines - 1));
    ToLine = std::clamp(ToLine, FromLine, std::max(0L, Lines - 1));
    const long From = FEditor->SendScintilla(B::SCI_POSITIONFROMLINE, (unsigned long)FromLine);
    const long To = FEditor->SendScintilla(B::SCI_GETLINEENDPOSITION, (unsigned long)ToLine);
    // The clear and fill calls act on the current indicator, so this one has to be selected first.
    // It stays selected afterwards, and other code that fills an indicator must select its own.
    FEditor->SendScintilla(B::SCI_SETINDICATORCURRENT, (unsigned long)Ind);
    // Clearing comes before the visibility test, so switching the mark off also removes marks
    // already drawn.
    if (To > From) FEditor->SendScintilla(B::SCI_INDICATORCLEARRANGE, (unsigned long)From, To - From);
    if (!FProp.Marks.SemiSpaceMark.Visible || !FEditor->isUtf8() || To <= From) return;
    const QByteArray Bytes = ByteRange(FEditor, From, To);
    static const QByteArray Ideographic("\xE3\x80\x80");
    // The search runs over bytes, three to each space. In UTF-8 a match cannot begin in the middle
    // of another character, and From + At is directly a document position.
    for (qsizetype At = Bytes.indexOf(Ideographic); At >= 0; At = Bytes.indexOf(Ideographic, At + 3))
        FEditor->SendScintilla(B::SCI_INDICATORFILLRANGE, (unsigned long)(From + At), 3L);
}

void TkxMemoPropState::Modified(int Position, int ModificationType, int Length, int LinesAdded) {
    // Filling an indicator raises SCN_MODIFIED as well, with another type. This test drops it, so
    // MarkFullWidthSpaces does not call itself through the signal.
    if (!FAssigned || !(ModificationType & (B::SC_MOD_INSERTTEXT | B::SC_MOD_DELETETEXT))) return;
    const long First = FEditor->SendScintilla(B::SCI_LINEFROMPOSITION, (unsigned long)Position);
    long Last = First;
    // Inserted text can span several lines, while a deletion leaves just the line at Position to
    // check.
    if (ModificationType & B::SC_MOD_INSERTTEXT)
        Last = FEditor->SendScintilla(B::SCI_LINEFROMPOSITION, (unsigned long)(Position + Length));
    MarkFullWidthSpaces(First, Last);
    // Margin texts move with their lines, so after rows are added or removed the numbers from the
    // changed row on are written anew. A change in the digit count is handled by RefreshLeftbar
    // through linesChanged.
    if (LinesAdded != 0 && FTextMargin) SetLeftbarTexts(int(First));
}

// Uses FDigits for the leading zeros, so RefreshLeftbar stores the new count before calling this.
void TkxMemoPropState::SetLeftbarTexts(int FromRow) {
    const TkxMemoLeftbar& L = FProp.Leftbar;
    const int Lines = std::max(1, FEditor->lines());
    // Half of RightMargin, rounded down, is added as spaces behind the number: 5 gives two.
    const QString Pad(std::max(0, L.RightMargin) / 2, u' ');
    for (int Row = std::max(0, FromRow); Row < Lines; ++Row)
        FEditor->setMarginText(Row, LeftbarText(Row, L, FDigits) + Pad, B::STYLE_LINENUMBER);
}

void TkxMemoPropState::RefreshLeftbar(bool Force) {
    if (!FAssigned) return;
    const TkxMemoLeftbar& L = FProp.Leftbar;
    const int Lines = std::max(1, FEditor->lines());
    // With 100 lines the last number is 100, or 99 when counting from zero.
    const int LastNumber = L.ZeroBase ? Lines - 1 : Lines;
    // Room for at least four digits keeps the margin from changing its width in documents below
    // 10000 lines: 12000 lines need 5, unless Column asks for more.
    const int Digits = std::max({4, L.Column, DigitCount(LastNumber)});
    // Scintilla's number margin counts from 1 without leading zeros, so either option needs the
    // numbers written as text.
    const bool Text = L.ZeroBase || L.ZeroLead;
    if (!L.Visible) {
        // The value -1 clears the margin texts of all lines.
        if (FTextMargin) FEditor->clearMarginText(-1);
        FTextMargin = false;
        FEditor->setMarginType(0, QsciScintilla::NumberMargin);
        FEditor->setMarginWidth(0, 0);
        FDigits = 0;
        return;
    }
    if (Force || Digits != FDigits) {
        // The width is measured with as many nines as there are digits. If "9999" takes 32 pixels,
        // margins of 2 and 5 give 32 + 2 + 5 + 4 = 43.
        const QByteArray Nines(Digits, '9');
        const long W =
            FEditor->SendScintilla(B::SCI_TEXTWIDTH, uintptr_t(B::STYLE_LINENUMBER), Nines.constData());
        FEditor->setMarginWidth(0, int(W) + std::max(0, L.LeftMargin) + std::max(0, L.RightMargin) + 4);
    }
    // Worked out before FTextMargin and FDigits are overwritten below, as it compares them with
    // the new values.
    const bool Rewrite = Force || Digits != FDigits || Text != FTextMargin;
    if (!Text && FTextMargin) FEditor->clearMarginText(-1);
    FEditor->setMarginType(0, Text ? QsciScintilla::TextMarginRightJustified : QsciScintilla::NumberMargin);
    FTextMargin = Text;
    FDigits = Digits;
    if (Text && Rewrite) SetLeftbarTexts(0);
}

}  // namespace

// Null until AssignMemoProp has been called for the editor.
TkxRuler* MemoRuler(QsciScintilla* Editor) {
    TkxMemoPropState* S = StateOf(Editor);
    return S ? S->Ruler() : nullptr;
}

// The result points to the copy kept by the editor's state object. It lasts as long as the editor,
// and the next AssignMemoProp changes its contents.
const TkxMemoProp* AssignedMemoProp(const QsciScintilla* Editor) {
    TkxMemoPropState* S = StateOf(Editor);
    return S ? &S->Prop() : nullptr;
}

// Row counts from 0. Row 6 with leading zeros and four digits gives "0007", or "0006" when
// counting from zero; a number longer than Digits is not shortened.
QString LeftbarText(int Row, const TkxMemoLeftbar& Leftbar, int Digits) {
    const int Number = Leftbar.ZeroBase ? Row : Row + 1;
    QString S = QString::number(Number);
    if (Leftbar.ZeroLead && S.size() < Digits) S.prepend(QString(Digits - S.size(), u'0'));
    return S;
}

// When the hit element is hidden both colours come back invalid, so callers have to test them, as
// AssignColors does.
void MemoHitColors(const TkxMemoProp& Prop, QColor& Fore, QColor& Back) {
    const TkxFountainColor& Hit = Prop.View.Colors.Hit;
    Fore = Hit.Visible ? ColorToQColor(Hit.Color) : QColor();
    Back = Hit.Visible ? ColorToQColor(Hit.BkColor) : QColor();
}

// ---- Applying

namespace {

void DefineIndicator(QsciScintilla* E, int Number, QsciScintilla::IndicatorStyle Style, const QColor& Color,
                     int Alpha) {
    E->indicatorDefine(Style, Number);
    E->setIndicatorForegroundColor(Color, Number);
    E->setIndicatorDrawUnder(true, Number);
    // The opacity is set after the colour, because setIndicatorForegroundColor also sets it from
    // the colour's own alpha.
    E->SendScintilla(B::SCI_INDICSETALPHA, (unsigned long)Number, long(Alpha));
}

void AssignHighlighting(QsciScintilla* E, const TkxMemoProp& Prop) {
    // An existing lexer of this type is reused, so repeated calls do not pile up lexers under the
    // editor.
    auto* Lexer = qobject_cast<TkxSQLLexer*>(E->lexer());
    if (!Lexer) Lexer = new TkxSQLLexer(E);
    Lexer->SetKeyWords(Prop.ReserveWordList);
    Lexer->AssignStyles(Prop, E->palette().color(QPalette::Text), E->palette().color(QPalette::Base));
    // Setting the lexer again sends its key words and every style to the editor.
    E->setLexer(Lexer);
}

void AssignColors(QsciScintilla* E, const TkxMemoProp& Prop) {
    const TkxMemoColors& C = Prop.View.Colors;
    const QColor SelFore = C.Select.Visible ? ColorToQColor(C.Select.Color) : QColor();
    const QColor SelBack = C.Select.Visible ? ColorToQColor(C.Select.BkColor) : QColor();
    // Text and background are decided separately: a colour that is hidden or not set goes back to
    // the editor's default without affecting the other.
    if (SelFore.isValid())
        E->setSelectionForegroundColor(SelFore);
    else
        E->resetSelectionForegroundColor();
    if (SelBack.isValid())
        E->setSelectionBackgroundColor(SelBack);
    else
        E->resetSelectionBackgroundColor();

    QColor HitFore, HitBack;
    MemoHitColors(Prop, HitFore, HitBack);
    const QColor HitColor = HitBack.isValid() ? HitBack : QColor(255, 255, 0);
    // When hits are hidden the indicators stay defined but get opacity 0, so ranges filled with
    // them do not show.
    DefineIndicator(E, MemoHitIndicator, QsciScintilla::FullBoxIndicator, HitColor, C.Hit.Visible ? 255 : 0);
    DefineIndicator(E, MemoHitTextIndicator, QsciScintilla::StraightBoxIndicator, HitColor,
                    C.Hit.Visible ? 90 : 0);

    const QColor Text = ColorOr(Prop.Font.Color, E->palette().color(QPalette::Text));
    E->setCaretForegroundColor(Text);
}

void AssignLeftbar(QsciScintilla* E, const TkxMemoProp& Prop) {
    // Sets only the look of margin 0. Its type and width depend on the number of lines and are
    // left to RefreshLeftbar.
    const TkxMemoLeftbar& L = Prop.Leftbar;
    QFont Font = SettingsFont(Prop.Font.Name, Prop.Font.Size, true);
    E->setMarginsFont(Font);
    E->setMarginsForegroundColor(ColorOr(L.Color, E->palette().color(QPalette::WindowText)));
    E->setMarginsBackgroundColor(ColorOr(L.BkColor, E->palette().color(QPalette::Window)));
    E->setMarginLineNumbers(0, true);
    E->setMarginSensitivity(0, false);
    // The image bar.
    E->setMarginWidth(2, Prop.Imagebar.Visible ? Prop.Imagebar.LeftMargin + Prop.Imagebar.MarkWidth +
                                                     Prop.Imagebar.DigitWidth + Prop.Imagebar.RightMargin
                                               : 0);
    // Space between the bars and the text, and between rows.
    E->SendScintilla(B::SCI_SETMARGINLEFT, 0UL, long(std::max(0, Prop.Margin.Left)));
    E->setExtraDescent(std::max(0, Prop.Margin.Line));
}

void AssignCaret(QsciScintilla* E, const TkxMemoProp& Prop) {
    const TkxMemoCaret& C = Prop.Caret;
    E->setAutoIndent(C.AutoIndent);
    E->setBackspaceUnindents(C.BackSpaceUnIndent);
    E->setTabIndents(C.TabIndent);
    E->setIndentationsUseTabs(!C.SoftTab);
    E->setTabWidth(std::max(1, C.TabSpaceCount));
    // An indentation width of 0 makes Scintilla use the tab width for it.
    E->setIndentationWidth(0);
    // A box selection can reach past the line ends in either case; FreeCaret lets the caret go
    // there as well. SelMove is not handled here but in the state object's event filter.
    long Options = B::SCVS_RECTANGULARSELECTION;
    if (C.FreeCaret) Options |= B::SCVS_USERACCESSIBLE;
    E->SendScintilla(B::SCI_SETVIRTUALSPACEOPTIONS, (unsigned long)Options);
}

void AssignMarks(QsciScintilla* E, const TkxMemoProp& Prop) {
    const TkxMemoMarks& M = Prop.Marks;
    // Scintilla shows or hides spaces and tabs together, so either setting turns on both. The
    // colour is shared too, and that of the space mark wins when it is visible.
    const bool White = M.SpaceMark.Visible || M.TabMark.Visible;
    E->setWhitespaceVisibility(White ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
    const QColor WhiteColor = ColorToQColor(M.SpaceMark.Visible ? M.SpaceMark.Color : M.TabMark.Color);
    if (WhiteColor.isValid())
        E->setWhitespaceForegroundColor(WhiteColor);
    else
        E->SendScintilla(B::SCI_SETWHITESPACEFORE, 0UL, 0L);
    E->setEolVisibility(M.RetMark.Visible);
    const QColor Full =
        ColorOr(M.SemiSpaceMark.Color, WhiteColor.isValid() ? WhiteColor : QColor(192, 192, 192));
    // This defines only how the mark looks; MarkFullWidthSpaces decides where it is drawn.
    E->indicatorDefine(QsciScintilla::BoxIndicator, MemoFullWidthSpaceIndicator);
    E->setIndicatorForegroundColor(Full, MemoFullWidthSpaceIndicator);
    E->setIndicatorDrawUnder(false, MemoFullWidthSpaceIndicator);
}

void AssignView(QsciScintilla* E, const TkxMemoProp& Prop) {
    const bool H = Prop.ScrollBars == TkxScrollBars::ssHorizontal || Prop.ScrollBars == TkxScrollBars::ssBoth;
    const bool V = Prop.ScrollBars == TkxScrollBars::ssVertical || Prop.ScrollBars == TkxScrollBars::ssBoth;
    E->SendScintilla(B::SCI_SETHSCROLLBAR, (unsigned long)H);
    E->SendScintilla(B::SCI_SETVSCROLLBAR, (unsigned long)V);
    // Must stay ahead of the layout cache call below, whose setting it would otherwise replace.
    E->setWrapMode(Prop.WordWrap ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    // Unwrapped, the layout of the lines shown is kept between paints too (the wrap mode keeps
    // only the caret's): laying out a very long line again on every repaint takes seconds.
    if (!Prop.WordWrap) E->SendScintilla(B::SCI_SETLAYOUTCACHE, (unsigned long)B::SC_CACHE_PAGE);
}

}  // namespace

void AssignMemoProp(QsciScintilla* Editor, const TkxMemoProp& Prop) {
    if (!Editor) return;
    TkxMemoPropState* State = StateOf(Editor);
    if (!State) State = new TkxMemoPropState(Editor);
    // Set before the state object's Assign, since the ruler derives its font from the editor's.
    Editor->setFont(SettingsFont(Prop.Font.Name, Prop.Font.Size, true));
    AssignHighlighting(Editor, Prop);
    AssignColors(Editor, Prop);
    AssignLeftbar(Editor, Prop);
    AssignCaret(Editor, Prop);
    AssignMarks(Editor, Prop);
    AssignView(Editor, Prop);
    // Measures the margin and marks the spaces, so it needs the margin font and the indicator from
    // the calls above.
    State->Assign(Prop);
}
