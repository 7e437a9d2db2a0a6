/*
 * Toggles "--" on the rows of an editor's selection. SelCommentOut copies the editor's rows and
 * selection, PlanCommentToggle decides from those copies which rows gain or lose the mark, and the
 * edits then go to the editor one by one. The helpers translate between three measures:
 * Scintilla's byte positions, UTF-16 indexes within a row, and display columns, where a wide
 * character counts two. What is needed to restore the caret or the box is read before the first
 * edit, because edits shift the positions.
 */
#include "controls/kxmemo_comment.h"

#include "controls/kxmemo_search.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString CommentMark = u"--"_s;

// Anything outside the two ranges counts two columns, so an accented Latin letter does as well.
int CharWidth(char32_t C) {
    if ((C >= 0x20 && C <= 0x7E) || (C >= 0xFF61 && C <= 0xFF9F)) return 1;
    return 2;
}

// The index of the first character at or after display column Column; -1 when the row ends
// before it.
int IndexOfColumn(const QString& Row, int Column, int TabWidth) {
    // A column inside a tab or a wide character yields the index after it: for a tab followed by
    // "ab" at tab width 4, column 2 gives index 1, since the tab reaches column 4. A row that ends
    // exactly at Column gives its length, so an insertion there appends. TabWidth must not be 0.
    int col = 0;
    qsizetype i = 0;
    while (i < Row.size() && col < Column) {
        const QChar c = Row[i];
        if (c == u'\t') {
            col += TabWidth - col % TabWidth;
            ++i;
        } else if (c.isHighSurrogate() && i + 1 < Row.size() && Row[i + 1].isLowSurrogate()) {
            col += 2;
            i += 2;
        } else {
            col += CharWidth(c.unicode());
            ++i;
        }
    }
    return col >= Column ? int(i) : -1;
}

// Line mode skips tabs as well as spaces, box mode only spaces.
QString TrimLeading(const QString& S, bool Tabs) {
    qsizetype i = 0;
    while (i < S.size() && (S[i] == u' ' || (Tabs && S[i] == u'\t'))) ++i;
    return S.mid(i);
}

// Display column of byte position Pos (plus virtual space) on its line.
int ColumnOfPos(QsciScintilla* E, long Pos, long Virtual, int TabWidth) {
    const int line = int(E->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, Pos));
    const long start = E->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    return CommentDisplayWidth(E->text(int(start), int(Pos)), TabWidth) + int(Virtual);
}

// QScintilla returns the line with its break, which would otherwise add to the row's width.
QString LineContent(QsciScintilla* E, int Line) {
    QString s = E->text(Line);
    while (s.endsWith(u'\n') || s.endsWith(u'\r')) s.chop(1);
    return s;
}

// Row and UTF-16 index of a byte position.
void RowIndexOf(QsciScintilla* E, long Pos, int& Row, int& Index) {
    Row = int(E->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, Pos));
    const long start = E->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, Row);
    // Decoding the bytes from the line start gives the UTF-16 length: after one kana of three
    // bytes the index is 1.
    Index = int(E->text(int(start), int(Pos)).size());
}

// The reverse of RowIndexOf. It counts UTF-8 bytes, so the document must be UTF-8, and it reads
// the row as it stands now, with earlier edits included.
long PosOf(QsciScintilla* E, int Row, int Index) {
    const long start = E->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, Row);
    return start + LineContent(E, Row).left(Index).toUtf8().size();
}

}  // namespace

// Unlike IndexOfColumn this accepts a TabWidth of 0, where a tab adds nothing. At width 4, "ab", a
// tab and "c" give 5, because the tab moves column 2 to 4.
int CommentDisplayWidth(const QString& Row, int TabWidth) {
    int col = 0;
    for (qsizetype i = 0; i < Row.size(); ++i) {
        const QChar c = Row[i];
        if (c == u'\t') {
            col += TabWidth > 0 ? TabWidth - col % TabWidth : 0;
        } else if (c.isHighSurrogate() && i + 1 < Row.size() && Row[i + 1].isLowSurrogate()) {
            col += 2;
            ++i;
        } else {
            col += CharWidth(c.unicode());
        }
    }
    return col;
}

TCommentPlan PlanCommentToggle(const QStringList& Rows, const TCommentSelection& Sel,
                               const TCommentLayout& Layout) {
    TCommentPlan plan;
    // The default plan has LastRow -1, below FirstRow, which tells SelCommentOut to stop.
    if (Rows.isEmpty()) return plan;
    const int last = int(Rows.size()) - 1;
    const int tab = qMax(1, Layout.TabWidth);
    if (Sel.Box) {
        // The box may have been drawn upwards, so its rows are put in order here.
        plan.FirstRow = std::min(Sel.StartRow, Sel.EndRow);
        plan.LastRow = std::max(Sel.StartRow, Sel.EndRow);
    } else if (Sel.HasSelection) {
        plan.FirstRow = Sel.StartRow;
        plan.LastRow = Sel.EndRow;
        // A selection that ends before the first character of a row leaves that row out: rows 2 to
        // 5 with EndIndex 0 become 2 to 4.
        if (Sel.EndIndex == 0 && plan.LastRow > plan.FirstRow) --plan.LastRow;
    } else {
        plan.FirstRow = plan.LastRow = Sel.CaretRow;
    }
    plan.FirstRow = std::clamp(plan.FirstRow, 0, last);
    plan.LastRow = std::clamp(plan.LastRow, plan.FirstRow, last);

    if (Sel.Box) {
        QList<int> at;
        plan.Commented = true;
        for (int r = plan.FirstRow; r <= plan.LastRow; ++r) {
            at.append(IndexOfColumn(Rows[r], Sel.BoxColumn, tab));
            // One row that is too short or lacks the mark at the box edge turns the whole toggle
            // into an insertion.
            if (at.last() < 0 || !TrimLeading(Rows[r].mid(at.last()), false).startsWith(CommentMark))
                plan.Commented = false;
        }
        for (int r = plan.FirstRow; r <= plan.LastRow; ++r) {
            const int index = at[r - plan.FirstRow];
            if (index < 0) continue;
            // The row is measured with the mark added, and one that would reach the wrap width is
            // left alone, also when marks are being removed. Without tabs and at wrap width 200, a
            // row of 197 columns is edited and one of 198 is not.
            if (Layout.WordWrap) {
                QString widened = Rows[r];
                widened.insert(index, CommentMark);
                if (CommentDisplayWidth(widened, tab) >= Layout.WrapByte) continue;
            }
            // The search finds the mark tested above, since only spaces lie between index and it.
            if (plan.Commented)
                plan.Edits.append({r, int(Rows[r].indexOf(CommentMark, index)), false});
            else
                plan.Edits.append({r, index, true});
        }
        return plan;
    }

    plan.Commented = true;
    // A blank row lacks the mark too: "--a" followed by an empty row counts as uncommented, and
    // both rows gain "--".
    for (int r = plan.FirstRow; r <= plan.LastRow; ++r)
        if (!TrimLeading(Rows[r], true).startsWith(CommentMark)) plan.Commented = false;
    for (int r = plan.FirstRow; r <= plan.LastRow; ++r) {
        // The allowance here is one tab width: at wrap width 200 and tab width 4, a row of 195
        // columns is edited and one of 196 is skipped.
        if (Layout.WordWrap && CommentDisplayWidth(Rows[r], tab) + tab >= Layout.WrapByte) continue;
        // Removal takes the mark behind the indentation, while insertion goes to index 0, before
        // it.
        if (plan.Commented)
            plan.Edits.append({r, int(Rows[r].indexOf(CommentMark)), false});
        else
            plan.Edits.append({r, 0, true});
    }
    return plan;
}

// Plan must come from the same Rows, as row numbers are not checked here.
QStringList ApplyCommentPlan(QStringList Rows, const TCommentPlan& Plan) {
    for (const TCommentEdit& e : Plan.Edits) {
        if (e.Insert)
            Rows[e.Row].insert(e.Index, CommentMark);
        else
            Rows[e.Row].remove(e.Index, CommentMark.size());
    }
    return Rows;
}

void SelCommentOut(QsciScintilla* Editor, int WrapByte) {
    using B = QsciScintillaBase;
    const int lineCount = Editor->lines();
    QStringList rows;
    rows.reserve(lineCount);
    for (int i = 0; i < lineCount; ++i) rows.append(LineContent(Editor, i));

    TCommentLayout layout;
    layout.WordWrap = Editor->wrapMode() != QsciScintilla::WrapNone;
    layout.WrapByte = WrapByte;
    layout.TabWidth = Editor->tabWidth();

    TCommentSelection sel;
    const long caret = Editor->SendScintilla(B::SCI_GETCURRENTPOS);
    int caretIndex = 0;
    RowIndexOf(Editor, caret, sel.CaretRow, caretIndex);
    const bool box = Editor->SendScintilla(B::SCI_SELECTIONISRECTANGLE) != 0;
    long anchor = 0, boxCaret = 0, anchorVirtual = 0, caretVirtual = 0;
    if (box) {
        anchor = Editor->SendScintilla(B::SCI_GETRECTANGULARSELECTIONANCHOR);
        boxCaret = Editor->SendScintilla(B::SCI_GETRECTANGULARSELECTIONCARET);
        anchorVirtual = Editor->SendScintilla(B::SCI_GETRECTANGULARSELECTIONANCHORVIRTUALSPACE);
        caretVirtual = Editor->SendScintilla(B::SCI_GETRECTANGULARSELECTIONCARETVIRTUALSPACE);
        sel.Box = true;
        int index = 0;
        RowIndexOf(Editor, anchor, sel.StartRow, index);
        RowIndexOf(Editor, boxCaret, sel.EndRow, index);
        // Either corner can be the left one, so the smaller column is the box's left edge.
        sel.BoxColumn = std::min(ColumnOfPos(Editor, anchor, anchorVirtual, layout.TabWidth),
                                 ColumnOfPos(Editor, boxCaret, caretVirtual, layout.TabWidth));
    } else {
        const long start = Editor->SendScintilla(B::SCI_GETSELECTIONSTART);
        const long end = Editor->SendScintilla(B::SCI_GETSELECTIONEND);
        sel.HasSelection = start != end;
        RowIndexOf(Editor, start, sel.StartRow, sel.StartIndex);
        RowIndexOf(Editor, end, sel.EndRow, sel.EndIndex);
    }

    const TCommentPlan plan = PlanCommentToggle(rows, sel, layout);
    if (plan.LastRow < plan.FirstRow) return;
    // Box columns in Scintilla's own terms, to draw the box again where it was.
    const long anchorCol = box ? Editor->SendScintilla(B::SCI_GETCOLUMN, anchor) + anchorVirtual : 0;
    const long caretCol = box ? Editor->SendScintilla(B::SCI_GETCOLUMN, boxCaret) + caretVirtual : 0;
    // For a box these are the anchor's and the caret's rows, unsorted, so that it is restored in
    // the direction it was drawn.
    const int anchorRow = sel.StartRow, caretRow = sel.EndRow;

    if (!plan.Edits.isEmpty()) {
        TkxBulkEdit bulk(Editor);
        Editor->beginUndoAction();
        for (const TCommentEdit& e : plan.Edits) {
            // The position is worked out anew for each edit, because the rows above may have grown
            // or shrunk by two bytes each.
            const long pos = PosOf(Editor, e.Row, e.Index);
            if (e.Insert)
                Editor->SendScintilla(B::SCI_INSERTTEXT, pos, "--");
            else
                Editor->SendScintilla(B::SCI_DELETERANGE, pos, 2L);
        }
        Editor->endUndoAction();
    }

    if (box) {
        // Columns past the line end become virtual space: column 10 on a row of 6 gives the line
        // end plus 4. The position goes first, since setting it clears the virtual space.
        auto place = [&](int Row, long Col, unsigned SetPos, unsigned SetVirtual) {
            const long pos = Editor->SendScintilla(B::SCI_FINDCOLUMN, Row, Col);
            const long virt = Col - Editor->SendScintilla(B::SCI_GETCOLUMN, pos);
            Editor->SendScintilla(SetPos, pos);
            Editor->SendScintilla(SetVirtual, virt > 0 ? virt : 0L);
        };
        place(anchorRow, anchorCol, B::SCI_SETRECTANGULARSELECTIONANCHOR,
              B::SCI_SETRECTANGULARSELECTIONANCHORVIRTUALSPACE);
        place(caretRow, caretCol, B::SCI_SETRECTANGULARSELECTIONCARET,
              B::SCI_SETRECTANGULARSELECTIONCARETVIRTUALSPACE);
    } else if (!sel.HasSelection && plan.FirstRow == plan.LastRow) {
        int index = caretIndex;
        // The caret stays with its character: from index 5, an insertion at 0 moves it to 7. A
        // caret inside a removed mark, at 3 with the mark at 2, goes to 2.
        for (const TCommentEdit& e : plan.Edits) {
            if (e.Insert && e.Index <= index) index += 2;
            if (!e.Insert && e.Index < index) index -= std::min(2, index - e.Index);
        }
        Editor->SendScintilla(B::SCI_SETEMPTYSELECTION, PosOf(Editor, plan.FirstRow, index));
    } else {
        // The selection runs to the start of the next row, which the EndIndex rule in
        // PlanCommentToggle drops again, so a repeated toggle covers the same rows.
        const long from = Editor->SendScintilla(B::SCI_POSITIONFROMLINE, plan.FirstRow);
        const long to = plan.LastRow + 1 < Editor->lines()
                            ? Editor->SendScintilla(B::SCI_POSITIONFROMLINE, plan.LastRow + 1)
                            : Editor->SendScintilla(B::SCI_GETTEXTLENGTH);
        Editor->SendScintilla(B::SCI_SETSEL, from, to);
    }
}
