/*
 * Offers completion candidates in a popup list over a Scintilla editor and puts the chosen one in
 * place of the word at the caret. CodeAssist gathers the candidates and creates the popup, which
 * narrows them by a hidden line edit holding the prefix. While the popup has the focus it applies
 * typed text to that prefix and also passes it to the editor, so the two stay in step. The editor
 * carries its popup as a dynamic property, by which ActiveCodeAssist finds it. Accept just
 * inserts; its callers follow it with Close, which cuts the link, stores the size and defers the
 * deletion.
 */
#include "controls/kxcodeassist.h"

#include "controls/kximages.h"
#include "controls/kxmemo.h"
#include "controls/kxmemo_prop.h"
#include "controls/kxsourceinfo.h"
#include "core/kxsub.h"
#include "core/kxsub_catalog.h"
#include "core/kxsub_codeassist.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_search.h"
#include "core/kxsub_text.h"
#include "platform/ui/application.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSizeGrip>
#include "platform/db/fdquery.h"

namespace {

constexpr char EditorProperty[] = "kxCodeAssist";
constexpr int RightInset = 30;  // the popup's right edge stays this far inside the editor
// Replaces the remembered height when Place has to shift the popup to the left.
constexpr int MovedLeftHeight = 150;

// The caret row of an editor as text, and the caret's UTF-16 column in it.
struct TCaretRow {
    QString Text;
    int Col = 0;
    long LineStart = 0;  // byte position of the row's start
};

// Scintilla counts positions in bytes and QString in UTF-16 units, so each conversion has to
// follow the editor's encoding.
QString DecodeBytes(const QsciScintilla* Editor, const QByteArray& Bytes) {
    return Editor->isUtf8() ? QString::fromUtf8(Bytes) : QString::fromLatin1(Bytes);
}

QByteArray EncodeText(const QsciScintilla* Editor, const QString& Text) {
    return Editor->isUtf8() ? Text.toUtf8() : Text.toLatin1();
}

TCaretRow CaretRow(QsciScintilla* Editor) {
    TCaretRow R;
    const long Pos = Editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long Line = Editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, Pos);
    R.LineStart = Editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, Line);
    const long Len = Editor->SendScintilla(QsciScintillaBase::SCI_LINELENGTH, Line);
    QByteArray Bytes(int(Len), '\0');
    // SCI_GETLINE writes no terminating zero, so a buffer of exactly Len bytes is enough.
    if (Len > 0) Editor->SendScintilla(QsciScintillaBase::SCI_GETLINE, Line, Bytes.data());
    const int Before = int(qBound(0L, Pos - R.LineStart, Len));
    // Decoding just the bytes before the caret turns a byte offset into a column: in UTF-8, a
    // three-byte character and one letter are 4 bytes but column 2.
    R.Col = int(DecodeBytes(Editor, Bytes.left(Before)).size());
    while (!Bytes.isEmpty() && (Bytes.endsWith('\n') || Bytes.endsWith('\r'))) Bytes.chop(1);
    R.Text = DecodeBytes(Editor, Bytes);
    return R;
}

// The way back from a column to a byte position: the text before Col is encoded again and its
// bytes are counted.
long BytePos(QsciScintilla* Editor, const TCaretRow& Row, int Col) {
    return Row.LineStart + EncodeText(Editor, Row.Text.left(Col)).size();
}

}  // namespace

// A name stays bare if it starts with a letter or underscore, has no upper-case letter and is no
// key word. So order_id stays as it is, while Orders, 2nd and an empty name go through
// QuoteRawIdent.
QString CodeAssistQuoteName(const QString& Name) {
    bool Bare = !Name.isEmpty() && (Name.front().isLetter() || Name.front() == u'_') &&
                Name == Name.toLower() && !IsIdentKeyword(Name);
    // The first character has been checked above by a stricter rule, which allows no digit and no
    // dollar sign.
    for (qsizetype I = 1; Bare && I < Name.size(); ++I) {
        const QChar C = Name.at(I);
        Bare = C.isLetterOrNumber() || C == u'_' || C == u'$';
    }
    return Bare ? Name : QuoteRawIdent(Name);
}

// ---- the token

namespace {

// The run that ends at Col and holds no delimiter but ".".
QString DottedRunBefore(const QString& Text, int Col) {
    // Col must lie within the text. If a delimiter other than a dot stands right before it, the
    // result is empty.
    int Start = Col;
    while (Start > 0 && (Text.at(Start - 1) == u'.' || !IsMemoDelimiter(Text.at(Start - 1)))) --Start;
    return Text.mid(Start, Col - Start);
}

}  // namespace

QString GetCodeAssistToken(const QString& RowText, int Col) {
    // Clamped so that the reads before the caret stay inside the row.
    Col = qBound(0, Col, int(RowText.size()));
    if (RowText.isEmpty()) return QString();
    const bool HasC1 = Col >= 1, HasC0 = Col >= 2;
    const QChar C1 = HasC1 ? RowText.at(Col - 1) : QChar();
    const QChar C0 = HasC0 ? RowText.at(Col - 2) : QChar();
    if (HasC1 && C1 == u'.') {
        // A dot at the start of the row or after a blank has no name before it and is returned as
        // a lone dot.
        if (!HasC0 || C0 == u' ' || C0 == u'\t' || C0.unicode() < 0x20) return u"."_qs;
        // In a row that contains csv, in either case, a dot after a quote or another dot is a lone
        // dot too. This must precede the branch for quoted names below.
        if ((C0 == u'"' || C0 == u'\'' || C0 == u'.') && RowText.contains(u"csv"_qs, Qt::CaseInsensitive))
            return u"."_qs;
    } else if (HasC1 && IsMemoDelimiter(C1)) {
        return QString();
    }
    if (HasC1 && C1 == u'.' && IsMemoDelimiter(C0)) {
        // A dot after a closing quote: the name without its quotes.
        if (Col < 3 || IsMemoDelimiter(RowText.at(Col - 3))) return QString();
        // Removing the quotes shortens the text, so the run is taken from the new end and not from
        // Col: "Orders". with the caret after the dot gives Orders. with its dot.
        QString Left = RowText.left(Col);
        Left.remove(u'"');
        return DottedRunBefore(Left, int(Left.size()));
    }
    return DottedRunBefore(RowText, Col);
}

QString GetCodeAssistToken(QsciScintilla* Editor) {
    if (!Editor || Editor->lines() == 0) return QString();
    const TCaretRow Row = CaretRow(Editor);
    return GetCodeAssistToken(Row.Text, Row.Col);
}

// ---- the popup

TkxCodeAssist* ActiveCodeAssist(const QsciScintilla* Editor) {
    if (!Editor) return nullptr;
    // A closed popup exists until its deferred deletion; it counts as none, so that a new one can
    // open meanwhile.
    auto* P = qobject_cast<TkxCodeAssist*>(Editor->property(EditorProperty).value<QObject*>());
    return P && !P->Closed() ? P : nullptr;
}

void CloseCodeAssist(QsciScintilla* Editor) {
    if (TkxCodeAssist* P = ActiveCodeAssist(Editor)) P->Close();
}

// Size is kept by address and written in Close, so it must live as long as the editor does.
TkxCodeAssist::TkxCodeAssist(QsciScintilla* Editor, QWidget* Owner, QPoint Pos, TkxCodeAssistSize& Size)
    : TListView(Owner), FEditorPtr(Editor), FEditorGuard(Editor), FSize(&Size) {
    // Hidden while it is being filled; CodeAssist shows it unless a single match is accepted at
    // once.
    hide();
    setObjectName(u"CodeAssist"_qs);
    // A child with a resizable border of its own: the size grip resizes a sub-window.
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    setFrameShape(QFrame::Box);
    setMinimumSize(200, 100);
    SetRowSelect(true);
    header()->setStretchLastSection(false);
    SetReadOnly(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFont(SettingsFont(u"ＭＳ ゴシック"_qs, 10, true));
    SetSmallImages(&ObjectImages());
    // Lets composed input reach inputMethodEvent while the popup has the focus.
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);

    // Serves as a string with a caret. It takes no focus; the key handlers of the popup edit it.
    Buf = new QLineEdit(this);
    Buf->setObjectName(u"Buf"_qs);
    Buf->hide();
    Buf->setFocusPolicy(Qt::NoFocus);

    FGrip = new QSizeGrip(this);
    FGrip->resize(FGrip->sizeHint());

    // Rows are created on demand, so scrolling has to add some or the list would end at the rows
    // made so far.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int Action) {
        if (Action != QAbstractSlider::SliderNoAction) AddItems(6);
    });

    if (Editor) {
        Editor->setProperty(EditorProperty, QVariant::fromValue(static_cast<QObject*>(this)));
        // An editor that goes first takes its popup along; its size record is gone with it.
        connect(Editor, &QObject::destroyed, this, [this] {
            // Does by hand what is needed of Close, which would write to the size record.
            FClosed = true;
            hide();
            deleteLater();
        });
    }
    Place(Pos);
    raise();
}

QsciScintilla* TkxCodeAssist::Editor() const {
    // Gives null once the guard is empty, so callers test the result before each use.
    return FEditorGuard ? FEditorPtr : nullptr;
}

TkxCodeAssist::~TkxCodeAssist() {
    // Between Close and this destructor a newer popup may have taken the property; that link must
    // stay.
    if (Editor() && Editor()->property(EditorProperty).value<QObject*>() == this)
        Editor()->setProperty(EditorProperty, QVariant());
}

void TkxCodeAssist::Place(QPoint Pos) {
    QsciScintilla* E = Editor();
    QWidget* Owner = parentWidget();
    int W = FSize->Width, H = FSize->Height;
    QPoint At = Pos;
    int EditorLeft = 0, EditorWidth = 0;
    if (E && Owner) {
        QWidget* Client = E->viewport();
        // Pos is in the coordinates of the editor's viewport. An owner that is no ancestor of it
        // can be reached through global coordinates alone.
        At = Owner->isAncestorOf(Client) ? Client->mapTo(Owner, Pos)
                                         : Owner->mapFromGlobal(Client->mapToGlobal(Pos));
        const long Line = E->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                           E->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
        // One line height further down, so that the popup does not cover the caret's row.
        At.ry() += int(E->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, Line));
        EditorLeft = Owner->isAncestorOf(E) ? E->mapTo(Owner, QPoint(0, 0)).x()
                                            : Owner->mapFromGlobal(E->mapToGlobal(QPoint(0, 0))).x();
        EditorWidth = E->width();
    }
    // Keeps the right edge inside the editor. With the editor at 0 and 800 wide, the limit is 770:
    // a popup 400 wide at 500 would reach 900, so it moves to 370 and gets the fixed height.
    if (E && At.x() + W > EditorLeft + EditorWidth - RightInset) {
        W = std::min(W, EditorWidth);
        At.setX(EditorLeft + EditorWidth - RightInset - W);
        H = MovedLeftHeight;
    }
    setGeometry(At.x(), At.y(), std::max(W, minimumWidth()), std::max(H, minimumHeight()));
}

void TkxCodeAssist::AddColumns(const QString& First, const QString& Second) {
    ClearColumns();
    AddColumn({First, FSize->ColumnWidth[0]});
    AddColumn({Second, FSize->ColumnWidth[1]});
}

void TkxCodeAssist::AddCandidate(const QString& Caption, const QString& SubItem, int Image, bool AsIs) {
    FCandidates.push_back({Caption, SubItem, Image, AsIs});
}

void TkxCodeAssist::SetCandidates(std::vector<TCodeAssistEntry>&& Candidates) {
    // FUpper and FMatches refer to candidates by index, so they must go together with the old
    // list.
    ClearCandidates();
    FCandidates = std::move(Candidates);
}

void TkxCodeAssist::ClearCandidates() {
    FCandidates.clear();
    FUpper.clear();
    FMatches.clear();
    FAllMatch = true;
}

int TkxCodeAssist::MatchCount() const {
    return FAllMatch ? int(FCandidates.size()) : int(FMatches.size());
}

const TCodeAssistEntry& TkxCodeAssist::Match(int Index) const {
    return FCandidates.at(FAllMatch ? size_t(Index) : size_t(FMatches.at(size_t(Index))));
}

void TkxCodeAssist::SetBuffer(const QString& Buffer) {
    Buf->setText(Buffer);
    // The caret goes behind the text without selecting it, so that the next typed character
    // appends.
    Buf->end(false);
}

QString TkxCodeAssist::Buffer() const {
    return Buf->text();
}

int TkxCodeAssist::BufferCaret() const {
    return Buf->cursorPosition();
}

// Rows are appended in match order, so a row's index is also its match index; Accept relies on
// this.
void TkxCodeAssist::AppendRow(int Index) {
    const TCodeAssistEntry& E = Match(Index);
    TListItem* It = AddItem(E.Caption);
    It->SetSubItems({E.SubItem});
    It->SetImageIndex(E.ImageIndex);
}

void TkxCodeAssist::ShowItems() {
    if (isVisible()) setFocus(Qt::PopupFocusReason);
    const QString Prefix = TrimBlanks(Buf->text());
    // The trimmed text is written back just when it differs, because setting it moves the caret to
    // the end.
    if (Prefix != Buf->text()) SetBuffer(Prefix);
    if (FRefill) {
        std::optional<std::vector<TCodeAssistEntry>> Fresh;
        try {
            Fresh = FRefill(Prefix);
        } catch (...) {
            // Closed before the exception goes on, so that no half-filled popup stays linked to
            // the editor.
            Close();
            throw;
        }
        // An empty result means that the present candidates still cover the prefix.
        if (Fresh) SetCandidates(std::move(*Fresh));
    }
    BeginUpdate();
    ClearItems();
    const QString Upper = Prefix.toUpper();
    FMatches.clear();
    // An empty prefix matches all candidates, so no index list is built and Match goes to the
    // candidates directly.
    FAllMatch = Upper.isEmpty();
    if (!FAllMatch) {
        // Upper-cased once, for the candidates not seen by an earlier prefix.
        if (FUpper.size() > qsizetype(FCandidates.size())) FUpper.clear();
        FUpper.reserve(qsizetype(FCandidates.size()));
        for (size_t I = size_t(FUpper.size()); I < FCandidates.size(); ++I)
            FUpper.append(FCandidates[I].Caption.toUpper());
        // Both sides are in upper case and the match is at the start: ord finds Orders but not
        // reorder.
        for (size_t I = 0; I < FCandidates.size(); ++I)
            if (FUpper.at(qsizetype(I)).startsWith(Upper)) FMatches.push_back(int(I));
    }
    // Rows for the first matches only; the rest come as the list scrolls.
    const int Rows = std::min(MatchCount(), ItemMax);
    for (int I = 0; I < Rows; ++I) AppendRow(I);
    if (ItemCount() > 0) {
        // The first match is selected at once, so that Accept has something to insert.
        setCurrentItem(Item(0));
        Item(0)->setSelected(true);
    }
    EndUpdate();
}

bool TkxCodeAssist::AddItems() {
    if (ItemCount() >= MatchCount()) return false;
    // The number of rows made so far is the index of the next match.
    AppendRow(ItemCount());
    return true;
}

void TkxCodeAssist::AddItems(int Count) {
    // The condition does the work: it stops after Count rows or when no match is left.
    for (int I = 0; I < Count && AddItems(); ++I) {
    }
}

void TkxCodeAssist::Accept() {
    TListItem* Sel = Selected();
    QsciScintilla* E = Editor();
    // Without a selected row nothing is inserted, and what was typed stays as it is.
    if (!Sel || !E) return;
    const int Index = Sel->Index();
    const bool Known = Index >= 0 && Index < MatchCount();
    const QString Name = Known ? Match(Index).Caption : Sel->Caption();
    const bool AsIs = Known && Match(Index).AsIs;
    const QString Insert = AsIs ? Name : CodeAssistQuoteName(Name);

    // The word around the caret: a typed double quote belongs to it, a dot ends it.
    const TCaretRow Row = CaretRow(E);
    auto Ends = [](QChar C) { return C != u'"' && IsMemoDelimiter(C); };
    // Extends to both sides of the caret. In s.ord with the caret at column 4, From is 2 and To is
    // 5: ord is replaced whole and s. stays.
    int From = Row.Col, To = Row.Col;
    while (From > 0 && !Ends(Row.Text.at(From - 1))) --From;
    while (To < Row.Text.size() && !Ends(Row.Text.at(To))) ++To;
    // Makes the removal and the insertion a single undo step.
    E->beginUndoAction();
    E->SendScintilla(QsciScintillaBase::SCI_SETSEL, BytePos(E, Row, From), BytePos(E, Row, To));
    E->replaceSelectedText(Insert);
    E->endUndoAction();
}

void TkxCodeAssist::Close() {
    if (FClosed) return;
    // Set before hide and the change of focus, since those can lead back here through
    // focusOutEvent.
    FClosed = true;
    FSize->Width = width();
    FSize->Height = height();
    FSize->ColumnWidth = {columnWidth(0), columnWidth(1)};
    setEnabled(false);
    hide();
    if (Editor()) {
        // Cleared now and not in the destructor, so that the editor is free for a new popup right
        // away.
        Editor()->setProperty(EditorProperty, QVariant());
        // As a popup's: the editor keeps its selection mode.
        Editor()->setFocus(Qt::PopupFocusReason);
    }
    // Close is called from the popup's own event handlers, which still use the object when it
    // returns.
    deleteLater();
}

void TkxCodeAssist::SendKeyToEditor(int Key, Qt::KeyboardModifiers Modifiers, const QString& Text) {
    if (!Editor()) return;
    QKeyEvent Press(QEvent::KeyPress, Key, Modifiers, Text);
    // sendEvent is synchronous: the editor has handled the key when this returns.
    QCoreApplication::sendEvent(Editor(), &Press);
}

bool TkxCodeAssist::event(QEvent* Event) {
    // Tab accepts: it never moves the focus.
    if (Event->type() == QEvent::KeyPress) {
        auto* Key = static_cast<QKeyEvent*>(Event);
        if (Key->key() == Qt::Key_Tab || Key->key() == Qt::Key_Backtab) {
            // The base class would use Tab to move the focus before keyPressEvent saw it, so it is
            // passed on directly.
            keyPressEvent(Key);
            return true;
        }
    }
    return TListView::event(Event);
}

// Up, Down and the paging keys move within the list. Typed characters and deletions change the
// prefix and the list first and then go to the editor: after or, typing d makes the prefix ord,
// narrows the rows and sends d on.
void TkxCodeAssist::keyPressEvent(QKeyEvent* Event) {
    if (FClosed) return;
    const int Key = Event->key();
    const Qt::KeyboardModifiers Mods = Event->modifiers();
    const bool Ctrl = Mods & Qt::ControlModifier;
    switch (Key) {
        case Qt::Key_Up:
            TListView::keyPressEvent(Event);
            return;
        case Qt::Key_Down:
            // The next row must exist before the base class moves, or Down would stop at the last
            // row created.
            AddItems(1);
            TListView::keyPressEvent(Event);
            return;
        case Qt::Key_PageDown:
            AddItems(8);
            TListView::keyPressEvent(Event);
            return;
        case Qt::Key_End:
            // The last match can be reached only if all rows have been created.
            AddItems(MatchCount());
            TListView::keyPressEvent(Event);
            return;
        case Qt::Key_PageUp:
            TListView::keyPressEvent(Event);
            return;
        case Qt::Key_Home:
            TListView::keyPressEvent(Event);
            Buf->home(false);
            return;
        case Qt::Key_Left:
            // At the start of the prefix a step to the left leaves the word, so the popup closes.
            // The editor gets the key in both cases.
            if (Buf->cursorPosition() == 0) {
                Close();
            } else {
                Buf->cursorBackward(false);
            }
            SendKeyToEditor(Key, Mods);
            return;
        case Qt::Key_Right:
            if (Buf->cursorPosition() == Buf->text().size()) {
                Close();
            } else {
                Buf->cursorForward(false);
            }
            SendKeyToEditor(Key, Mods);
            return;
        case Qt::Key_Delete:
            Buf->del();
            ShowItems();
            SendKeyToEditor(Key, Mods);
            return;
        case Qt::Key_Escape:
            Close();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter is not passed on, so accepting adds no line break.
            Accept();
            Close();
            return;
        case Qt::Key_Tab:
            Accept();
            Close();
            // After a Tab the editor also receives the tab itself, behind the inserted name.
            SendKeyToEditor(Qt::Key_Tab, Qt::NoModifier, u"\t"_qs);
            return;
        case Qt::Key_Backspace:
            // With nothing before the prefix caret, the key deletes text in front of the word,
            // which the candidates no longer fit.
            if (Buf->cursorPosition() == 0) {
                Close();
            } else {
                Buf->backspace();
                ShowItems();
            }
            SendKeyToEditor(Key, Mods);
            return;
        default:
            break;
    }
    if (Ctrl && (Key == Qt::Key_V || Key == Qt::Key_X)) {
        if (Editor()) Key == Qt::Key_V ? Editor()->paste() : Editor()->cut();
        return;
    }
    const QString Text = Event->text();
    // Swallowed, so that the combination neither accepts a candidate nor types a blank.
    if (Key == Qt::Key_Space && Ctrl) return;
    const bool Printable = !Text.isEmpty() && Text.at(0).unicode() >= 0x20 && !(Ctrl && Key != Qt::Key_Space);
    if (!Printable) {
        // A key without a character leaves the prefix alone; the editor sees it.
        switch (Key) {
            case Qt::Key_Shift:
            case Qt::Key_Control:
            case Qt::Key_Alt:
            case Qt::Key_AltGr:
            case Qt::Key_Meta:
            case Qt::Key_CapsLock:
                // A modifier pressed by itself has no effect on the prefix and is not sent on.
                return;
            default:
                SendKeyToEditor(Key, Mods, Text);
                return;
        }
    }
    const QChar C = Text.at(0);
    // These characters end a word: the selected name goes in first and the character follows it.
    // With orders selected, a dot gives orders. in the editor.
    if (Text.size() == 1 && (C == u' ' || C == u'%' || C == u',' || C == u'.' || C == u';')) {
        Accept();
        Close();
        SendKeyToEditor(Key, Mods, Text);
        return;
    }
    Buf->insert(Text);
    ShowItems();
    SendKeyToEditor(Key, Mods, Text);
}

void TkxCodeAssist::inputMethodEvent(QInputMethodEvent* Event) {
    const QString Commit = Event->commitString();
    // While text is still being composed there is no commit string, and the prefix waits for one.
    if (FClosed || Commit.isEmpty() || !Editor()) {
        Event->accept();
        return;
    }
    Buf->insert(Commit);
    QCoreApplication::processEvents();
    // Handling pending events may have closed the popup, so this is tested again.
    if (FClosed) return;
    ShowItems();
    QInputMethodEvent Copy;
    // The editor gets a new event that carries the committed text alone.
    Copy.setCommitString(Commit);
    QCoreApplication::sendEvent(Editor(), &Copy);
    QCoreApplication::processEvents();
    Event->accept();
}

void TkxCodeAssist::wheelEvent(QWheelEvent* Event) {
    // A wheel notch is 120 units and adds 8 rows, so 240 adds 16; smaller movements count as one
    // notch. The rows must exist before the base class scrolls.
    AddItems(8 * std::max(1, std::abs(Event->angleDelta().y()) / 120));
    TListView::wheelEvent(Event);
}

void TkxCodeAssist::mouseDoubleClickEvent(QMouseEvent* Event) {
    TListView::mouseDoubleClickEvent(Event);
    // A double click on the empty area below the rows accepts nothing.
    if (indexAt(Event->position().toPoint()).isValid() && !FClosed) {
        Accept();
        Close();
    }
}

void TkxCodeAssist::focusOutEvent(QFocusEvent* Event) {
    TListView::focusOutEvent(Event);
    // Focus changes made by the popup code itself carry this reason and must not close it.
    if (FClosed || Event->reason() == Qt::PopupFocusReason) return;
    // The popup stays open when the focus went to its editor and closes when it went elsewhere.
    if (!Editor() || !Editor()->hasFocus()) Close();
}

void TkxCodeAssist::resizeEvent(QResizeEvent* Event) {
    TListView::resizeEvent(Event);
    // No layout manages the grip, so it is put back into the lower right corner after each resize
    // and kept on top.
    FGrip->move(width() - FGrip->width(), height() - FGrip->height());
    FGrip->raise();
}

// ---- the driver

TkxSourceObjectInfo* FindSourceObjectInfo(QObject* Start) {
    // Start itself is tested first, then its parents, so the nearest match wins; a null Start
    // gives null.
    for (QObject* O = Start; O; O = O->parent())
        if (auto* Info = dynamic_cast<TkxSourceObjectInfo*>(O)) return Info;
    return nullptr;
}

namespace {

// The object rows again when the prefix no longer begins with what they were narrowed by; the
// leading rows and the key words stay.
TkxCodeAssist::TRefill ObjectsRefill(const TCodeAssistResult& Result, TFDQuery& Query, int ServerVersion,
                                     bool IsEDB) {
    struct TState {
        QPointer<TFDQuery> Query;
        QString Schema, Narrowed;
        std::vector<TCodeAssistEntry> Leading, Trailing;
    };
    // Shared, so that copies of the returned function see the same latest Narrowed.
    auto State = std::make_shared<TState>();
    State->Query = &Query;
    State->Schema = Result.Schema;
    State->Narrowed = Result.Narrowed;
    // The entries fall into three parts. With ObjectsFrom 2, ObjectsCount 50 and 60 entries, 2
    // rows lead, 50 are objects and 8 trail.
    const auto Objects = Result.Entries.begin() + std::ptrdiff_t(Result.ObjectsFrom);
    State->Leading.assign(Result.Entries.begin(), Objects);
    State->Trailing.assign(Objects + std::ptrdiff_t(Result.ObjectsCount), Result.Entries.end());
    return
        [State, ServerVersion, IsEDB](const QString& Prefix) -> std::optional<std::vector<TCodeAssistEntry>> {
            if (CodeAssistCovers(State->Narrowed, Prefix)) return std::nullopt;
            // The query is held weakly; if it has gone, the refill ends here before it would be
            // used.
            if (!State->Query) Abort();
            QString Narrowed;
            std::vector<TCodeAssistEntry> Rows =
                ReadCodeAssistObjects(*State->Query, IsEDB, ServerVersion, State->Schema, Prefix, Narrowed);
            State->Narrowed = Narrowed;
            Rows.insert(Rows.begin(), State->Leading.begin(), State->Leading.end());
            Rows.insert(Rows.end(), State->Trailing.begin(), State->Trailing.end());
            return Rows;
        };
}

}  // namespace

void CodeAssist(TkxMemo* Memo, QWidget* Owner, TFDQuery& Query, const QString& Schema, int ServerVersion,
                bool IsEDB, bool DBAMode, QPoint Pos) {
    Q_UNUSED(DBAMode);
    if (!GlobalOption.CodeAssist || !Memo || ActiveCodeAssist(Memo)) return;

    TCodeAssistRequest Request;
    Request.Word = Memo->GetCodeAssistToken();
    Request.Schema = Schema;
    Request.ServerVersion = ServerVersion;
    Request.IsEDB = IsEDB;
    Request.EditorText = Memo->Lines.Text();
    Request.KeyWords = GlobalReserveWords;
    // In the window of an existing routine its arguments come first.
    if (TkxSourceObjectInfo* Source = FindSourceObjectInfo(Memo->Owner() ? Memo->Owner() : Owner)) {
        const int Kind = Source->SourceObjType();
        const qint64 Oid = Source->SourceOid();
        if ((Kind == 51 || Kind == 52) && !Source->SourceIsNew() && Oid >= 0) {
            // The arguments are read when this function is called, not here. It refers to the
            // caller's Query, which outlives the local Request.
            Request.LeadingEntries = [&Query, Oid, ServerVersion] {
                FncArgArray Args;
                if (!ReadFunctionArgs(unsigned(Oid), Query, Args, ServerVersion))
                    return std::vector<TCodeAssistEntry>();
                return FunctionArgumentEntries(Args);
            };
        }
    }

    TFDQuery KeyQuery(Query.Connection());
    TCodeAssistResult Result = RunCodeAssist(Request, Query, KeyQuery);
    if (!Result.Show) return;

    auto* Popup = new TkxCodeAssist(Memo, Owner, Pos, Memo->CASize);
    try {
        Popup->AddColumns(Result.Header0, Result.Header1);
        // Must come before the entries are moved into the popup, because ObjectsRefill copies its
        // leading and trailing rows from them.
        if (!Result.Narrowed.isEmpty()) Popup->SetRefill(ObjectsRefill(Result, Query, ServerVersion, IsEDB));
        Popup->SetCandidates(std::move(Result.Entries));
        // Set before ShowItems, which filters by it; otherwise the buffer stays empty and all
        // candidates match.
        if (Result.Typing) Popup->SetBuffer(Result.Filter);
        Popup->ShowItems();
        if (Popup->ItemCount() == 1) {
            // A single match goes in at once, as Enter would put it.
            Popup->Accept();
            Popup->Close();
            return;
        }
        Popup->show();
        Popup->raise();
        Popup->setFocus(Qt::PopupFocusReason);
        if (Popup->ItemCount() > 0) {
            Popup->setCurrentItem(Popup->Item(0));
            Popup->Item(0)->setSelected(true);
        }
    } catch (...) {
        // ShowItems may have closed the popup already; a second Close returns at once.
        Popup->Close();
        throw;
    }
}
