#pragma once
// Search and replace on the SQL editor: the per-editor search state and the operations that
// the editor's members forward to. Positions in the state are UTF-16 indexes into the text.
//
// A found match becomes the current hit: the caret goes to its start, nothing is selected,
// and the match is drawn in the hit colours. HitText marks every occurrence of a text in the
// rows on screen.

#include <QColor>
#include <QMetaObject>
#include <QString>

#include "core/kxsub_search.h"

class QsciScintilla;

struct TkxSearchState {
    TkxSearchState() = default;
    ~TkxSearchState();
    TkxSearchState(const TkxSearchState&) = delete;
    TkxSearchState& operator=(const TkxSearchState&) = delete;

    QString SearchValue;
    QString ReplaceValue;
    TSearchOptions SearchOptions;
    bool NotFindMsg = false;
    bool Research = false;

    // The current hit; HitSelLength 0 when there is none.
    qsizetype HitPos = -1;
    qsizetype HitSelLength = 0;
    bool HitStyle = true;  // replacing takes the hit as the selection
    QString HitText;       // marked wherever it occurs; empty: nothing marked

    // Drawing: indicator numbers (allocated on first use) and the hit colours.
    int HitIndicator = -1;
    int HitTextIndicator = -1;
    int HitForeIndicator = -1;  // the hit's text colour
    QColor HitFore{0, 0, 0};
    QColor HitBack{255, 255, 0};
    QMetaObject::Connection Refresh;
};

// Hit colours from the editor settings; redraws what is marked.
void SetHitColors(QsciScintilla* Editor, TkxSearchState& State, const QColor& Fore, const QColor& Back);

// The next match from the selection or caret (see above); true when found. Value and Options
// are used as given; the state's SearchValue and SearchOptions stay as they are.
bool Search(QsciScintilla* Editor, TkxSearchState& State, const QString& Value, TSearchOptions Options);

// Marks every occurrence of Text (ignoring case) in the rows on screen, kept up to date as the
// view scrolls or the text changes; an empty Text removes the marks.
void SetHitText(QsciScintilla* Editor, TkxSearchState& State, const QString& Text);

// The current hit becomes the selection; false when there is none.
bool HitToSelected(QsciScintilla* Editor, TkxSearchState& State);

// Removes the marks, the current hit and the selection (the caret stays at the selection's
// start); with i_bSearchValCrear also empties SearchValue.
void ClearSearch(QsciScintilla* Editor, TkxSearchState& State, bool i_bSearchValCrear);

inline constexpr quint16 SearchFound = 6;     // IDYES
inline constexpr quint16 SearchNotFound = 7;  // IDNO
quint16 NextSearch(QsciScintilla* Editor, TkxSearchState& State);
quint16 PrevSearch(QsciScintilla* Editor, TkxSearchState& State);

// Replaces the current hit (or else the selection) by State.ReplaceValue and selects the
// inserted text.
void ReplaceHit(QsciScintilla* Editor, TkxSearchState& State);
// Replaces every match from the start of the text as one undo step; the number replaced.
int ReplaceAll(QsciScintilla* Editor, TkxSearchState& State);

// "検索文字列  「…」は見つかりませんでした。", shown when State.NotFindMsg is on.
QString NotFoundMessage(const QString& SearchText);
void ShowNotFound(const TkxSearchState& State);

void ShowSearchDialog(QsciScintilla* Editor, TkxSearchState& State);
void ShowReplaceDialog(QsciScintilla* Editor, TkxSearchState& State);

// A run of many edits: the editor's change notices, each of which costs a walk over the text,
// are held back while it lives, and one textChanged follows at its end. Undo, marks and
// positions are kept by the editor as usual.
class TkxBulkEdit {
public:
    explicit TkxBulkEdit(QsciScintilla* Editor);
    ~TkxBulkEdit();
    TkxBulkEdit(const TkxBulkEdit&) = delete;
    TkxBulkEdit& operator=(const TkxBulkEdit&) = delete;

private:
    QsciScintilla* FEditor;
    long FMask;
};

// UTF-16 index of a byte position of the editor's text, and back.
qsizetype SearchIndexFromPos(QsciScintilla* Editor, long Pos);
long SearchPosFromIndex(QsciScintilla* Editor, qsizetype Index);
