/*
 * Finds, marks and replaces text in a Scintilla editor, translating between the UTF-16 indexes of
 * the text search and the byte positions Scintilla takes. A search starts from the selection or
 * caret and draws its match with indicators instead of selecting it. The state object keeps the
 * match's index and length, and later calls locate it again through the indicator. Next and
 * previous share one routine that can start over from the other end of the text. The two dialogs
 * fill in the state and then run the same search and replace functions.
 */
#include "controls/kxmemo_search.h"

#include <Qsci/qsciscintilla.h>

#include "controls/HReplfm.h"
#include "controls/HSchfm.h"
#include "controls/kxmemo.h"
#include "core/kxsub_msg.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"

using namespace Qt::StringLiterals;
using B = QsciScintillaBase;

namespace {

// UTF-8 bytes of a UTF-16 run.
long Utf8Length(QStringView S) {
    long n = 0;
    for (QChar c : S) {
        const char16_t u = c.unicode();
        // A character beyond U+FFFF is two UTF-16 units but four UTF-8 bytes, so the high
        // surrogate counts for all four and the low one adds nothing. "aé漢" gives 1 + 2 + 3 = 6.
        if (u < 0x80)
            n += 1;
        else if (u < 0x800)
            n += 2;
        else if (c.isHighSurrogate())
            n += 4;
        else if (!c.isLowSurrogate())
            n += 3;
    }
    return n;
}

long TextLength(QsciScintilla* E) {
    return E->SendScintilla(B::SCI_GETTEXTLENGTH);
}

void EnsureIndicators(QsciScintilla* E, TkxSearchState& S) {
    // The three indicators are allocated together, so the first number stands for all of them.
    // Colours set before this point were only remembered, hence the SetHitColors call with the
    // stored values.
    if (S.HitIndicator >= 0) return;
    S.HitIndicator = E->indicatorDefine(QsciScintilla::FullBoxIndicator);
    S.HitTextIndicator = E->indicatorDefine(QsciScintilla::StraightBoxIndicator);
    S.HitForeIndicator = E->indicatorDefine(QsciScintilla::TextColorIndicator);
    SetHitColors(E, S, S.HitFore, S.HitBack);
}

void ClearIndicator(QsciScintilla* E, int Indicator) {
    // -1 means not allocated yet, so there is nothing to clear. The range call works on the
    // editor's current indicator, which has to be chosen first.
    if (Indicator < 0) return;
    E->SendScintilla(B::SCI_SETINDICATORCURRENT, Indicator);
    E->SendScintilla(B::SCI_INDICATORCLEARRANGE, 0UL, TextLength(E));
}

void FillIndicator(QsciScintilla* E, int Indicator, long Pos, long Length) {
    E->SendScintilla(B::SCI_SETINDICATORCURRENT, Indicator);
    E->SendScintilla(B::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(Pos), Length);
}

void ClearHit(QsciScintilla* E, TkxSearchState& S) {
    ClearIndicator(E, S.HitIndicator);
    ClearIndicator(E, S.HitForeIndicator);
    S.HitPos = -1;
    S.HitSelLength = 0;
}

// The current hit in bytes, when it still stands where it was drawn.
bool HitRange(QsciScintilla* E, TkxSearchState& S, long& From, long& To) {
    if (S.HitSelLength <= 0 || S.HitIndicator < 0) return false;
    // The one run of the hit indicator, wherever edits before it have moved it.
    const long length = TextLength(E);
    // If position 0 already carries the indicator, the hit starts there. Otherwise the end of the
    // unmarked stretch beginning at 0 is the start of the hit.
    From = E->SendScintilla(B::SCI_INDICATORVALUEAT, S.HitIndicator, 0L) != 0
               ? 0
               : E->SendScintilla(B::SCI_INDICATOREND, S.HitIndicator, 0L);
    To = From < length ? E->SendScintilla(B::SCI_INDICATOREND, S.HitIndicator, From) : From;
    const qsizetype at = SearchIndexFromPos(E, From);
    // An edit inside the hit changes its length: a hit of 3 characters with one typed into its
    // middle measures 4, so it is dropped instead of being reused.
    const bool intact = From < length && To > From && SearchIndexFromPos(E, To) - at == S.HitSelLength;
    if (!intact) {
        ClearHit(E, S);
        return false;
    }
    // Text typed before the hit shifts it: a hit at 10 with 5 characters added ahead now has
    // HitPos 15. Code that compares with HitPos must call this function first.
    S.HitPos = at;
    return true;
}

void SetHit(QsciScintilla* E, TkxSearchState& S, const TSearchMatch& M) {
    EnsureIndicators(E, S);
    // The old drawing goes first because HitRange relies on the indicator having a single run in
    // the text.
    ClearIndicator(E, S.HitIndicator);
    ClearIndicator(E, S.HitForeIndicator);
    const long from = SearchPosFromIndex(E, M.Pos);
    const long to = SearchPosFromIndex(E, M.End());
    FillIndicator(E, S.HitIndicator, from, to - from);
    FillIndicator(E, S.HitForeIndicator, from, to - from);
    S.HitPos = M.Pos;
    S.HitSelLength = M.Length;
    // Going to the position also drops any selection. The scroll then brings the whole match into
    // view, favouring its start when both ends do not fit.
    E->SendScintilla(B::SCI_GOTOPOS, from);
    E->SendScintilla(B::SCI_SCROLLRANGE, static_cast<unsigned long>(to), from);
}

void RefreshHitText(QsciScintilla* E, TkxSearchState& S) {
    ClearIndicator(E, S.HitTextIndicator);
    if (S.HitText.isEmpty()) return;
    const long firstVisible = E->SendScintilla(B::SCI_GETFIRSTVISIBLELINE);
    // Wrapped or folded lines make display rows differ from document lines, so both ends are
    // converted. The extra row at the bottom takes in a partly shown line.
    const long first = E->SendScintilla(B::SCI_DOCLINEFROMVISIBLE, firstVisible);
    const long last = E->SendScintilla(B::SCI_DOCLINEFROMVISIBLE,
                                       firstVisible + E->SendScintilla(B::SCI_LINESONSCREEN) + 1);
    const long from = E->SendScintilla(B::SCI_POSITIONFROMLINE, first);
    const long to =
        last + 1 < E->lines() ? E->SendScintilla(B::SCI_POSITIONFROMLINE, last + 1) : TextLength(E);
    const QString text = E->text(int(from), int(to));
    // Matches are UTF-16 indexes into the fetched piece, so a running byte position is carried
    // along instead of measuring from the start for each match. With from = 100 and the text "é
    // ab", the match "ab" lies at 100 + 3 = 103.
    long bytes = from;
    qsizetype done = 0;
    for (const TSearchMatch& m : FindAllForward(text, S.HitText, {})) {
        bytes += Utf8Length(QStringView(text).mid(done, m.Pos - done));
        const long length = Utf8Length(QStringView(text).mid(m.Pos, m.Length));
        FillIndicator(E, S.HitTextIndicator, bytes, length);
        bytes += length;
        done = m.End();
    }
}

// The probe: does the whole text hold a match at all?
bool Probe(QsciScintilla* E, const TkxSearchState& S) {
    const QString text = E->text();
    // Starting at the end when searching backwards lets the probe cover the whole text in either
    // direction.
    const qsizetype from = S.SearchOptions & sfrDown ? 0 : text.size();
    return FindText(text, S.SearchValue, from, S.SearchOptions).Found();
}

// Caret to the start (forwards) or the end (backwards), no selection, no hit.
void RestartFromOtherEnd(QsciScintilla* E, TkxSearchState& S) {
    ClearHit(E, S);
    E->SendScintilla(B::SCI_GOTOPOS, S.SearchOptions & sfrDown ? 0L : TextLength(E));
}

quint16 RepeatSearch(QsciScintilla* E, TkxSearchState& S) {
    if (Search(E, S, S.SearchValue, S.SearchOptions)) return SearchFound;
    if (S.SearchValue.isEmpty()) return SearchNotFound;
    // The probe runs before the caret is moved, so a text without a match keeps its caret position
    // and the user gets the message instead.
    if (S.Research && Probe(E, S)) {
        RestartFromOtherEnd(E, S);
        return Search(E, S, S.SearchValue, S.SearchOptions) ? SearchFound : SearchNotFound;
    }
    ShowNotFound(S);
    return SearchNotFound;
}

QWidget* DialogParent(QsciScintilla* E) {
    // An editor that is not visible gives the dialog no parent window.
    return E->isVisible() ? E->window() : nullptr;
}

}  // namespace

TkxBulkEdit::TkxBulkEdit(QsciScintilla* Editor)
    : FEditor(Editor), FMask(Editor->SendScintilla(B::SCI_GETMODEVENTMASK)) {
    FEditor->SendScintilla(B::SCI_SETMODEVENTMASK, 0UL);
}

TkxBulkEdit::~TkxBulkEdit() {
    // The mask is restored before the signal goes out, so edits that a listener makes in reply are
    // notified normally again.
    FEditor->SendScintilla(B::SCI_SETMODEVENTMASK, static_cast<unsigned long>(FMask));
    emit FEditor->textChanged();
}

TkxSearchState::~TkxSearchState() {
    // The refresh handler holds a reference to this state. An editor that outlives the state would
    // otherwise call into a destroyed object at its next update.
    QObject::disconnect(Refresh);
}

qsizetype SearchIndexFromPos(QsciScintilla* E, long Pos) {
    return MemoIndexFromPos(E, int(Pos));
}

long SearchPosFromIndex(QsciScintilla* E, qsizetype Index) {
    return MemoPosFromIndex(E, int(Index));
}

void SetHitColors(QsciScintilla* E, TkxSearchState& S, const QColor& Fore, const QColor& Back) {
    S.HitFore = Fore;
    S.HitBack = Back;
    if (S.HitIndicator < 0) return;
    // An indicator's foreground is the colour of its box, so the hit's background colour goes
    // there. Both boxes lie under the text; the current hit is opaque (255) and the other
    // occurrences translucent (90), which tells them apart.
    E->setIndicatorForegroundColor(Back, S.HitIndicator);
    E->setIndicatorDrawUnder(true, S.HitIndicator);
    E->SendScintilla(B::SCI_INDICSETALPHA, S.HitIndicator, 255L);
    E->setIndicatorForegroundColor(Back, S.HitTextIndicator);
    E->setIndicatorDrawUnder(true, S.HitTextIndicator);
    E->SendScintilla(B::SCI_INDICSETALPHA, S.HitTextIndicator, 90L);
    E->setIndicatorForegroundColor(Fore, S.HitForeIndicator);
}

bool Search(QsciScintilla* E, TkxSearchState& S, const QString& Value, TSearchOptions Options) {
    const long selStart = E->SendScintilla(B::SCI_GETSELECTIONSTART);
    const long selEnd = E->SendScintilla(B::SCI_GETSELECTIONEND);
    qsizetype from;
    if (Options & sfrDown) {
        if (selStart != selEnd) {
            // ReplaceHit leaves the inserted text selected, so starting at its end keeps the
            // replacement from being searched again: after "a" becomes "aa" the search goes on
            // behind both letters.
            from = SearchIndexFromPos(E, selEnd);
        } else {
            from = SearchIndexFromPos(E, E->SendScintilla(B::SCI_GETCURRENTPOS));
            long hitFrom = 0, hitTo = 0;
            // HitRange has to come first because it brings HitPos up to date. The caret rests at
            // the start of the hit, so without this step the same match would be found again: a
            // hit of 3 characters at index 10 continues from 13. A caret moved elsewhere is taken
            // as it is.
            if (HitRange(E, S, hitFrom, hitTo) && S.HitPos == from) from += S.HitSelLength;
        }
    } else {
        // Backwards needs no step over the hit, as the caret already stands at its start.
        from = SearchIndexFromPos(E, selStart != selEnd ? selStart : E->SendScintilla(B::SCI_GETCURRENTPOS));
    }
    const TSearchMatch m = FindText(E->text(), Value, from, Options);
    if (!m.Found()) return false;
    SetHit(E, S, m);
    return true;
}

void SetHitText(QsciScintilla* E, TkxSearchState& S, const QString& Text) {
    EnsureIndicators(E, S);
    S.HitText = Text;
    // Dropping the former connection keeps a single handler on the editor; repeated calls would
    // otherwise add one more refresh per update.
    QObject::disconnect(S.Refresh);
    if (!Text.isEmpty())
        S.Refresh = QObject::connect(E, &QsciScintillaBase::SCN_UPDATEUI, E, [E, &S](int Updated) {
            // Marks are drawn just for the rows in view, so vertical scrolling needs a refresh as
            // much as a text change does.
            if (Updated & (B::SC_UPDATE_CONTENT | B::SC_UPDATE_V_SCROLL)) RefreshHitText(E, S);
        });
    RefreshHitText(E, S);
}

bool HitToSelected(QsciScintilla* E, TkxSearchState& S) {
    long from = 0, to = 0;
    if (!HitRange(E, S, from, to)) return false;
    ClearHit(E, S);
    E->SendScintilla(B::SCI_SETSEL, static_cast<unsigned long>(from), to);
    return true;
}

void ClearSearch(QsciScintilla* E, TkxSearchState& S, bool i_bSearchValCrear) {
    // Without allocated indicators nothing is marked, and SetHitText would allocate them merely to
    // clear them.
    if (S.HitIndicator >= 0) SetHitText(E, S, QString());
    ClearHit(E, S);
    E->SendScintilla(B::SCI_SETEMPTYSELECTION, E->SendScintilla(B::SCI_GETSELECTIONSTART));
    if (i_bSearchValCrear) S.SearchValue.clear();
}

quint16 NextSearch(QsciScintilla* E, TkxSearchState& S) {
    // The direction is written into the state, so it also holds for later searches that use the
    // stored options.
    S.SearchOptions |= sfrDown;
    return RepeatSearch(E, S);
}

quint16 PrevSearch(QsciScintilla* E, TkxSearchState& S) {
    S.SearchOptions &= ~TSearchOptions(sfrDown);
    return RepeatSearch(E, S);
}

void ReplaceHit(QsciScintilla* E, TkxSearchState& S) {
    // Turning the hit into the selection lets one path replace either of them. With neither
    // present the range is empty and the value is inserted at the caret.
    if (S.HitStyle) HitToSelected(E, S);
    ClearHit(E, S);
    const long from = E->SendScintilla(B::SCI_GETSELECTIONSTART);
    const long to = E->SendScintilla(B::SCI_GETSELECTIONEND);
    const QByteArray value = S.ReplaceValue.toUtf8();
    E->beginUndoAction();
    E->SendScintilla(B::SCI_SETTARGETRANGE, static_cast<unsigned long>(from), to);
    // The length is passed in bytes, hence the size of the UTF-8 array and not of the QString. An
    // empty value deletes the range.
    E->SendScintilla(B::SCI_REPLACETARGET, static_cast<unsigned long>(value.size()), value.constData());
    E->endUndoAction();
    // The caret at the start of the inserted text, which is selected.
    E->SendScintilla(B::SCI_SETSEL, static_cast<unsigned long>(from + value.size()), from);
}

int ReplaceAll(QsciScintilla* E, TkxSearchState& S) {
    TkxWaitCursor wait;
    const QString text = E->text();
    const QList<TSearchMatch> matches = FindAllForward(text, S.SearchValue, S.SearchOptions);
    if (matches.isEmpty()) {
        ShowNotFound(S);
        ClearSearch(E, S, false);
        return 0;
    }
    ClearHit(E, S);
    // Byte ranges in one pass over the text, replaced from the last so the earlier stay valid.
    QList<std::pair<long, long>> ranges;
    ranges.reserve(matches.size());
    long bytes = 0;
    qsizetype done = 0;
    for (const TSearchMatch& m : matches) {
        bytes += Utf8Length(QStringView(text).mid(done, m.Pos - done));
        const long length = Utf8Length(QStringView(text).mid(m.Pos, m.Length));
        ranges.append({bytes, bytes + length});
        bytes += length;
        done = m.End();
    }
    const QByteArray value = S.ReplaceValue.toUtf8();
    const bool updates = E->updatesEnabled();
    E->setUpdatesEnabled(false);
    {
        // The inner scope ends the bulk edit before the caret and marks are reset, so the one
        // textChanged is sent with the new text complete.
        TkxBulkEdit bulk(E);
        E->beginUndoAction();
        for (qsizetype i = ranges.size() - 1; i >= 0; --i) {
            E->SendScintilla(B::SCI_SETTARGETRANGE, static_cast<unsigned long>(ranges[i].first),
                             ranges[i].second);
            E->SendScintilla(B::SCI_REPLACETARGET, static_cast<unsigned long>(value.size()),
                             value.constData());
        }
        E->endUndoAction();
    }
    // Where a loop of single replacements leaves the caret: at the start of the last one.
    long shift = 0;
    // The stored ranges refer to the old text, so the last one is moved by the growth of those
    // before it. With 2-byte matches at 0 and 10 and a 4-byte value, the shift is 2 and the caret
    // goes to 12.
    for (qsizetype i = 0; i + 1 < ranges.size(); ++i)
        shift += value.size() - (ranges[i].second - ranges[i].first);
    E->SendScintilla(B::SCI_GOTOPOS, ranges.last().first + shift);
    ClearSearch(E, S, false);
    E->setUpdatesEnabled(updates);
    return int(matches.size());
}

QString NotFoundMessage(const QString& SearchText) {
    return u"検索文字列  「"_s + SearchText + u"」\r\nは見つかりませんでした。"_s;
}

void ShowNotFound(const TkxSearchState& S) {
    if (S.NotFindMsg) ShowMsg(NotFoundMessage(S.SearchValue), MB_OK);
}

void ShowSearchDialog(QsciScintilla* E, TkxSearchState& S) {
    const bool selected = E->hasSelectedText();
    QString remembered;
    if (selected) {
        remembered = S.SearchValue;
        S.SearchValue = E->selectedText();
    }
    TSearchOptions options;
    if (!TfrmEditSearch::Execute(S.SearchValue, options, S.NotFindMsg, S.Research, DialogParent(E))) {
        S.SearchValue = remembered;
        return;
    }
    // This collapses the selection to its start, so the search below begins there and not behind
    // the selected text.
    ClearSearch(E, S, false);
    // The marks ignore case and word limits, so they would show too much for a search that asks
    // for either.
    if (!(options & (sfrMatchCase | sfrWholeWord))) SetHitText(E, S, S.SearchValue);
    bool found = Search(E, S, S.SearchValue, options);
    // When the selected text is also the previous search value, the first search can land on the
    // selection itself; the second moves on to the next occurrence.
    if (found && options & sfrDown && selected && S.SearchValue == remembered)
        found = Search(E, S, S.SearchValue, options);
    // Stored before the retry because Probe and RestartFromOtherEnd read the direction from the
    // state.
    S.SearchOptions = options;
    if (found) return;
    if (S.Research && Probe(E, S)) {
        RestartFromOtherEnd(E, S);
        Search(E, S, S.SearchValue, S.SearchOptions);
    } else {
        ShowNotFound(S);
    }
}

void ShowReplaceDialog(QsciScintilla* E, TkxSearchState& S) {
    // Starting with the direction alone, without a replace flag, makes sure the dialog opens on
    // the first pass.
    S.SearchOptions = sfrDown;
    S.ReplaceValue.clear();
    bool first = true;
    QString remembered;
    if (E->hasSelectedText()) {
        remembered = S.SearchValue;
        S.SearchValue = E->selectedText();
    }
    for (;;) {
        const TSearchOptions o = S.SearchOptions;
        // The dialog is skipped once the options ask for replacing without confirmation, so the
        // loop then runs through the matches unattended. With confirmation it opens again on each
        // pass.
        if (!(o & sfrReplaceAll || (o & sfrReplace && !(o & sfrReplaceConfirm)))) {
            if (!TfrmEditReplace::Execute(S.SearchValue, S.ReplaceValue, S.SearchOptions, S.NotFindMsg,
                                          S.Research, DialogParent(E))) {
                if (first) S.SearchValue = remembered;
                return;
            }
        }
        // Set on each pass, since the dialog may have changed the search text or options. An empty
        // text removes marks that no longer fit.
        SetHitText(E, S, S.SearchOptions & (sfrMatchCase | sfrWholeWord) ? QString() : S.SearchValue);

        if (S.SearchOptions & sfrReplaceAll) {
            ReplaceAll(E, S);
            return;
        }
        if (S.SearchOptions & sfrReplace) {
            long hitFrom = 0, hitTo = 0;
            if (!E->hasSelectedText() && (first || !HitRange(E, S, hitFrom, hitTo))) {
                if (NextSearch(E, S) == SearchNotFound) return;
                first = false;
            }
            ReplaceHit(E, S);
            // A further match becomes the new hit for the next pass, which either asks again or
            // replaces it directly.
            if (Search(E, S, S.SearchValue, S.SearchOptions)) continue;
            if (S.Research && Probe(E, S)) {
                RestartFromOtherEnd(E, S);
                if (Search(E, S, S.SearchValue, S.SearchOptions)) continue;
                return;
            }
            ShowNotFound(S);
            return;
        }
        // A plain search request changes no text; the next pass opens the dialog again with the
        // hit drawn in the editor.
        if (S.SearchOptions & sfrDown) {
            if (NextSearch(E, S) == SearchFound) first = false;
        } else {
            if (PrevSearch(E, S) == SearchFound) first = false;
        }
    }
}
