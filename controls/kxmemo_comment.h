#pragma once
// The line comment toggle of the SQL editor: "--" added to or removed from the rows of the
// selection. The decision and the row edits are worked out over the text's rows alone
// (PlanCommentToggle); SelCommentOut applies them to an editor as one undo step.

#include <QList>
#include <QString>
#include <QStringList>

class QsciScintilla;

// Which rows the toggle concerns; rows are logical lines, indexes UTF-16 within a row.
struct TCommentSelection {
    bool HasSelection = false;
    int StartRow = 0;
    int StartIndex = 0;
    int EndRow = 0;
    int EndIndex = 0;
    int CaretRow = 0;
    // Box selection: the rows StartRow..EndRow and the box's left display column.
    bool Box = false;
    int BoxColumn = 0;
};

struct TCommentLayout {
    bool WordWrap = false;
    int WrapByte = 200;  // wrap width in single-width columns
    int TabWidth = 4;
};

struct TCommentEdit {
    int Row = 0;
    int Index = 0;       // where "--" is inserted or removed
    bool Insert = true;  // false: the two characters at Index are removed
    bool operator==(const TCommentEdit&) const = default;
};

struct TCommentPlan {
    int FirstRow = 0;
    int LastRow = -1;  // empty range when below FirstRow
    bool Commented = false;
    QList<TCommentEdit> Edits;  // at most one per row, in row order
};

// Display columns of a row: tabs expanded to the next multiple of TabWidth, one column for
// ASCII and half-width katakana, two for every other character.
int CommentDisplayWidth(const QString& Row, int TabWidth);

TCommentPlan PlanCommentToggle(const QStringList& Rows, const TCommentSelection& Selection,
                               const TCommentLayout& Layout);
QStringList ApplyCommentPlan(QStringList Rows, const TCommentPlan& Plan);

// The toggle on Editor's selection (box or line) or caret row, as one undo step. Word wrap and
// the tab width come from the editor; WrapByte is the editor settings' wrap width.
void SelCommentOut(QsciScintilla* Editor, int WrapByte);
