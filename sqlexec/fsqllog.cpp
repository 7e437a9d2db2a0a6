/*
 * Keeps the texts of earlier SQL runs as numbered files in the temp folder and lets the user
 * browse, reorder, search and pick them in a modal dialog. GlobalSQLLogList holds the file names,
 * a new one at the front, and is the state shared by the storing functions and the dialog. Row N
 * of the dialog's list stands for entry N, so deleting and moving change both together. ShowWindow
 * fills the list, runs the dialog, saves its size and returns the chosen row or -1, which can then
 * be used as an index for loading.
 */
#include "sqlexec/fsqllog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/kxeditorsettings.h"
#include "controls/kxforms.h"
#include "controls/kxmemo.h"
#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_datetime.h"
#include "core/kxsub_env.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "platform/encoding/encoding.h"
#include "platform/exception.h"
#include "platform/inifile/fileerror.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/waitcursor.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString SizeKey = u"GUI\\SQLLOG"_s;
const QString IndexName = u"SQLLOG.IDX"_s;
constexpr int MarkRole = Qt::UserRole;

// Only EFileError becomes false, with Text left empty; other exceptions pass to the caller.
bool ReadTextFile(const QString& FileName, QString& Text) {
    Text.clear();
    try {
        Text = TEncoding::DecodeText(ReadFileBytes(FileName), GetFileEncoding());
    } catch (const EFileError&) {
        return false;
    }
    return true;
}

// Upper case of the ASCII letters only.
QString AsciiUpper(QString S) {
    // For example "é1a" becomes "é1A": a is 0x61, less 0x20 is 0x41. Characters outside a to z
    // keep their code, so the length never changes.
    for (QChar& C : S)
        if (C >= u'a' && C <= u'z') C = QChar(C.unicode() - 0x20);
    return S;
}

// The items' text 2 pixels in from the left and top; marked items in blue.
class TSQLLogDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override {
        QStyleOptionViewItem Opt = Option;
        initStyleOption(&Opt, Index);
        const QString Text = Opt.text;
        // With the text taken out of the option, the style draws just the background, selection
        // and focus; the text is drawn once, below, at its own offset and colour.
        Opt.text.clear();
        QStyle* Style = Opt.widget ? Opt.widget->style() : QApplication::style();
        Style->drawControl(QStyle::CE_ItemViewItem, &Opt, Painter, Opt.widget);
        Painter->save();
        QColor Colour = Opt.palette.color(Opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                             : QPalette::Text);
        // The mark is tested last, so a marked item stays blue even when it is selected.
        if (Index.data(MarkRole).toInt() == 1) Colour = Qt::blue;
        Painter->setPen(Colour);
        Painter->setFont(Opt.font);
        const QRect R = Opt.rect.adjusted(2, 2, 0, 0);
        Painter->drawText(R, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          Opt.fontMetrics.elidedText(Text, Qt::ElideRight, R.width()));
        Painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        // The extra 2 pixels each way make room for the offset that paint gives the text.
        QSize S = QStyledItemDelegate::sizeHint(Option, Index);
        return QSize(S.width() + 2, S.height() + 2);
    }
};

}  // namespace

// ---- History files

QString SQLHistoryName(int N) {
    return u"SQLLOG"_s + QString::number(N) + u".SQL"_s;
}

QString SQLHistoryPath(const QString& Name) {
    return QDir(GlobalOption.TempDir).filePath(Name);
}

namespace {

// Characters encoded at a time when a history file is written.
constexpr qsizetype HistoryPartChars = 1 << 18;

// The file content of Text in Encoding, in parts that end at a line break where one is near,
// never inside a surrogate pair: a long text is never held encoded whole. UTF-7 is encoded in
// one part, as its shift sequences must not be cut.
std::function<QByteArray()> HistoryParts(const QString& Text, const TEncoding* Encoding) {
    // With Step equal to the whole length, End - Pos can never exceed it, so UTF-7 text is not
    // cut.
    const qsizetype Step = Encoding == TEncoding::UTF7() ? Text.size() : HistoryPartChars;
    // The closure holds its own copy of Text and its position between calls. Pos -1 means the
    // preamble is still to come. An empty result marks the end of the text, so an empty preamble
    // is skipped rather than returned.
    return [Text, Encoding, Step, Pos = qsizetype(-1)]() mutable -> QByteArray {
        if (Pos < 0) {
            Pos = 0;
            if (QByteArray Preamble = Encoding->GetPreamble(); !Preamble.isEmpty()) return Preamble;
        }
        if (Pos >= Text.size()) return {};
        qsizetype End = Text.size();
        if (End - Pos > Step) {
            End = Pos + Step;
            // The cut goes just after the last LF in the window. With Pos 0 and Step 262144, an LF
            // at 262000 gives End 262001. Without an LF, a high surrogate in the last place moves
            // to the next part together with its low half.
            if (const qsizetype Lf = Text.lastIndexOf(u'\n', End - 1); Lf >= Pos)
                End = Lf + 1;
            else if (Text[End - 1].isHighSurrogate())
                --End;
        }
        const QByteArray Part = Encoding->GetBytes(Text.sliced(Pos, End - Pos));
        Pos = End;
        return Part;
    };
}

}  // namespace

// Returns true once the text's own file is written and listed, even if writing the index then
// fails and the message appears.
bool StoreSQLHistory(const QString& Text) {
    const int Buf = GlobalOption.SQLBuf;
    if (Buf <= 0) return false;
    // Room for the new entry first, also after SQLBuf was lowered.
    while (GlobalSQLLogList.size() > Buf - 1) GlobalSQLLogList.removeLast();
    QString Name;
    // Takes the lowest number not in the list. With Buf 3 and SQLLOG3.SQL and SQLLOG1.SQL listed,
    // the new name is SQLLOG2.SQL. Names dropped above free their numbers, and their files are
    // overwritten when the number comes up again.
    for (int N = 1; N <= Buf && Name.isEmpty(); ++N)
        if (!GlobalSQLLogList.contains(SQLHistoryName(N), Qt::CaseInsensitive)) Name = SQLHistoryName(N);
    if (Name.isEmpty()) return false;  // the index holds every number under other spellings

    bool Stored = false;
    try {
        MakeOwnerOnlyFolder(GlobalOption.TempDir);
        WriteOwnerOnlyFile(SQLHistoryPath(Name), HistoryParts(Text, GetFileEncoding()));
        // The name is listed only after its file was written, so a failed write adds no entry. The
        // index comes last because it must include the new name.
        GlobalSQLLogList.prepend(Name);
        Stored = true;
        WriteOwnerOnlyFile(SQLHistoryPath(IndexName), SQLLogIndexFileBytes());
    } catch (const std::exception&) {
        ShowMsg(u"ファイルのアクセスに失敗しました。OSの権限を見直してください。"_s, MB_OK | MB_ICONERROR);
    }
    return Stored;
}

// An index outside the list, such as -1 for no entry, gives false and an empty Text.
bool LoadSQLHistoryEntry(int Index, QString& Text) {
    Text.clear();
    if (Index < 0 || Index >= GlobalSQLLogList.size()) return false;
    return ReadTextFile(SQLHistoryPath(GlobalSQLLogList.at(Index)), Text);
}

// The editor's text is replaced even when reading fails, which leaves it empty. The modified flag
// and the undo history are reset after SetText, so the loaded text counts as unchanged and undo
// cannot bring back the text before it.
bool LoadSQLHistoryIntoEditor(TkxMemo& Memo, int Index) {
    TkxWaitCursor Wait(crHourGlass);
    QString Text;
    const bool Read = LoadSQLHistoryEntry(Index, Text);
    Memo.Lines.BeginUpdate();
    Memo.Lines.SetText(Text);
    Memo.Lines.EndUpdate();
    Memo.setModified(false);
    Memo.ClearUndo();
    Memo.SetRowCol(0, 0);
    Memo.CloseCodeAssist();
    return Read;
}

// Steps towards the end of the list and stops at the last entry: with Count 3, -1 goes to 0, 1, 2
// and stays at 2. An empty list leaves -1 as it is.
int SQLHistoryPrev(int FLog, int Count) {
    return FLog < Count - 1 ? FLog + 1 : FLog;
}

// Steps towards the front, from 0 to -1, where it stays. The upper bound catches a list that has
// shrunk: FLog 5 with Count 3 gives 2, and with Count 0 gives -1.
int SQLHistoryNext(int FLog, int Count) {
    if (FLog < 0) return FLog;
    return qMin(FLog - 1, Count - 1);
}

QString SQLHistoryItemText(const QDateTime& Modified, const QString& Text) {
    QString Body = Text;
    // CR LF must be replaced before the lone CR, or each pair would count as two line ends.
    // "a\r\nb\r\n" splits into "a", "b" and an empty last part, which is dropped, giving "a b"
    // after the date.
    Body.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    QStringList Lines = Body.split(u'\n');
    if (Body.endsWith(u'\n')) Lines.removeLast();  // a final line end starts no line
    return DateTimeToStr(Modified) + u"    "_s + Lines.mid(0, 5).join(u' ');
}

// ---- TfrmSQLLog

TfrmSQLLog::TfrmSQLLog(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowStaysOnTopHint) {
    setObjectName(u"frmSQLLog"_s);
    setWindowTitle(u"SQL 一覧"_s);
    setSizeGripEnabled(true);
    resize(640, 480);

    auto NewButton = [this](QToolBar* Bar, const char* Name, const QString& Caption) {
        auto* B = new QToolButton(Bar);
        B->setObjectName(QString::fromLatin1(Name));
        B->setText(Caption);
        B->setToolButtonStyle(Qt::ToolButtonTextOnly);
        B->setMinimumWidth(78);
        Bar->addWidget(B);
        return B;
    };

    tolCmd = new QToolBar(this);
    tolCmd->setObjectName(u"tolCmd"_s);
    btnSelect = NewButton(tolCmd, "btnSelect", u"選択(&S)"_s);
    btnExit = NewButton(tolCmd, "btnExit", u"終了(&X)"_s);

    tolOption = new QToolBar(this);
    tolOption->setObjectName(u"tolOption"_s);
    btnUp = NewButton(tolOption, "btnUp", u"上に移動"_s);
    btnDown = NewButton(tolOption, "btnDown", u"下に移動"_s);
    btnDel = NewButton(tolOption, "btnDel", u"削除"_s);
    btnFind = NewButton(tolOption, "btnFind", u"検索"_s);
    pnlFind = new QWidget(tolOption);
    pnlFind->setObjectName(u"pnlFind"_s);
    pnlFind->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    txtFind = new TkxCustomEdit(pnlFind);
    txtFind->setObjectName(u"txtFind"_s);
    txtFind->SetCharCase(TEditCharCase::ecLowerCase);
    auto* FindLayout = new QHBoxLayout(pnlFind);
    FindLayout->setContentsMargins(2, 0, 2, 0);
    FindLayout->addWidget(txtFind);
    tolOption->addWidget(pnlFind);

    spl1 = new QSplitter(Qt::Vertical, this);
    spl1->setObjectName(u"spl1"_s);
    lstSQL = new QListWidget(spl1);
    lstSQL->setObjectName(u"lstSQL"_s);
    lstSQL->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstSQL->setItemDelegate(new TSQLLogDelegate(lstSQL));
    txtSQL = new TkxMemo(spl1, this);
    txtSQL->setObjectName(u"txtSQL"_s);
    txtSQL->SetReadOnly(true);
    spl1->addWidget(lstSQL);
    spl1->addWidget(txtSQL);
    spl1->setStretchFactor(0, 1);
    spl1->setStretchFactor(1, 1);

    auto* Main = new QVBoxLayout(this);
    Main->setContentsMargins(0, 0, 0, 0);
    Main->setSpacing(0);
    Main->addWidget(tolCmd);
    Main->addWidget(tolOption);
    Main->addWidget(spl1, 1);

    connect(btnSelect, &QToolButton::clicked, this, &TfrmSQLLog::btnSelectClick);
    connect(btnExit, &QToolButton::clicked, this, &TfrmSQLLog::btnExitClick);
    connect(btnUp, &QToolButton::clicked, this, &TfrmSQLLog::btnUpClick);
    connect(btnDown, &QToolButton::clicked, this, &TfrmSQLLog::btnDownClick);
    connect(btnDel, &QToolButton::clicked, this, &TfrmSQLLog::btnDelClick);
    connect(btnFind, &QToolButton::clicked, this, &TfrmSQLLog::btnFindClick);
    connect(txtFind, &QLineEdit::returnPressed, this, &TfrmSQLLog::btnFindClick);
    // Both signals are needed: the first follows the keyboard, the second reloads the preview when
    // the row clicked is already current.
    connect(lstSQL, &QListWidget::currentRowChanged, this, &TfrmSQLLog::lstSQLClick);
    connect(lstSQL, &QListWidget::itemClicked, this, &TfrmSQLLog::lstSQLClick);
    connect(lstSQL, &QListWidget::itemDoubleClicked, this, &TfrmSQLLog::btnSelectClick);
    lstSQL->installEventFilter(this);
    txtFind->installEventFilter(this);
}

void TfrmSQLLog::LoadSize() {
    // A minimized, maximized or full-screen window does not have its normal size, so nothing is
    // restored here, nor stored in SaveSize.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    TkxRegistry Reg;
    // If the key does not open, the size set in the constructor stays.
    if (Reg.OpenKey(SettingsKeyPath(SizeKey), false))
        resize(Reg.GetInteger(u"Width"_s, width()), Reg.GetInteger(u"Height"_s, height()));
}

void TfrmSQLLog::SaveSize() const {
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    TkxRegistry Reg;
    Reg.OpenKey(SettingsKeyPath(SizeKey), true);
    Reg.WriteInteger(u"Width"_s, width());
    Reg.WriteInteger(u"Height"_s, height());
}

void TfrmSQLLog::Prepare(QWidget* AOwner) {
    if (AOwner) {
        setWindowIcon(AOwner->windowIcon());
        const int Caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
        // Places the dialog at the owner's top left corner, shifted right by the height of a title
        // bar.
        move(AOwner->mapToGlobal(QPoint(0, 0)) + QPoint(Caption, 0));
    }
    ApplyEditorSettings(txtSQL);
    TkxWaitCursor Wait(crHourGlass);
    lstSQL->clear();
    for (const QString& Name : std::as_const(GlobalSQLLogList)) {
        const QString Path = SQLHistoryPath(Name);
        QString Text;
        // An entry whose file cannot be read still gets an item, with no text; leaving it out
        // would shift the later rows against GlobalSQLLogList.
        auto* Item = new QListWidgetItem(lstSQL);
        Item->setData(MarkRole, 0);
        if (ReadTextFile(Path, Text)) Item->setText(SQLHistoryItemText(QFileInfo(Path).lastModified(), Text));
    }
    LoadSize();
}

// The current row counts only if it is selected; otherwise the topmost selected row is taken, or
// -1 if there is none. With rows 4 and 2 selected and the current row 7 not, the result is 2. The
// minimum is searched because selectedItems promises no order.
int TfrmSQLLog::ChosenRow() const {
    if (QListWidgetItem* Current = lstSQL->currentItem(); Current && Current->isSelected())
        return lstSQL->row(Current);
    int Row = -1;
    for (QListWidgetItem* Item : lstSQL->selectedItems())
        if (Row < 0 || lstSQL->row(Item) < Row) Row = lstSQL->row(Item);
    return Row;
}

// A row outside the list has no item and reads as unmarked.
bool TfrmSQLLog::Marked(int Row) const {
    const QListWidgetItem* Item = lstSQL->item(Row);
    return Item && Item->data(MarkRole).toInt() == 1;
}

void TfrmSQLLog::btnSelectClick() {
    // Set before accept(), which runs done(), where the flag is read. With no row chosen the
    // dialog stays open.
    FIsSelect = true;
    if (ChosenRow() >= 0) accept();
}

void TfrmSQLLog::btnExitClick() {
    lstSQL->clearSelection();
    FIsSelect = false;
    reject();
}

// Both accept() and reject() end here, so the result is worked out in one place. ChosenRow must be
// asked before the list is cleared.
void TfrmSQLLog::done(int R) {
    FResult = FIsSelect ? ChosenRow() : -1;
    if (FResult < 0) lstSQL->clear();
    QDialog::done(R);
}

// The preview follows the current row, not the selection; with no current row it is emptied.
void TfrmSQLLog::lstSQLClick() {
    LoadSQLHistoryIntoEditor(*txtSQL, lstSQL->currentRow());
}

void TfrmSQLLog::btnDelClick() {
    // Runs from the bottom up so that a removal does not shift rows still to be visited: with 1
    // and 3 selected, 3 goes first and 1 keeps its place.
    for (int Row = lstSQL->count() - 1; Row >= 0; --Row) {
        if (!lstSQL->item(Row)->isSelected()) continue;
        // takeItem hands the item over to the caller, who must delete it. The history file stays
        // on disk, but its number becomes free for StoreSQLHistory.
        delete lstSQL->takeItem(Row);
        if (Row < GlobalSQLLogList.size()) GlobalSQLLogList.removeAt(Row);
    }
}

void TfrmSQLLog::Move(int Delta) {
    const QList<QListWidgetItem*> Selected = lstSQL->selectedItems();
    if (Selected.size() > 1) {
        ShowMsg(u"同時に複数行を移動する事は出来ません。１行だけ選択して下さい。"_s, MB_OK | MB_ICONWARNING);
        return;
    }
    if (Selected.isEmpty()) return;
    const int Row = lstSQL->row(Selected.constFirst());
    const int Other = Row + Delta;
    // The first row cannot go up nor the last one down.
    if (Other < 0 || Other >= lstSQL->count()) return;
    QListWidgetItem* Item = lstSQL->takeItem(Row);
    lstSQL->insertItem(Other, Item);
    // Taking an item out and inserting it again equals a swap only between neighbours, so Delta
    // must be 1 or -1 for the list and the rows to stay in step.
    if (Row < GlobalSQLLogList.size() && Other < GlobalSQLLogList.size())
        GlobalSQLLogList.swapItemsAt(Row, Other);
    // The moved entry stays chosen, so that pressing again moves it on.
    lstSQL->setCurrentItem(Item, QItemSelectionModel::ClearAndSelect);
}

void TfrmSQLLog::btnUpClick() {
    Move(-1);
}

void TfrmSQLLog::btnDownClick() {
    Move(1);
}

void TfrmSQLLog::btnFindClick() {
    // Every text contains the empty string, so a blank search would mark all entries; it leaves
    // the marks alone instead.
    if (txtFind->text().trimmed().isEmpty()) return;
    TkxWaitCursor Wait(crHourGlass);
    // The needle keeps its outer blanks; trimming served only the test above. Both sides go
    // through AsciiUpper, so ASCII case does not matter.
    const QString Needle = AsciiUpper(txtFind->text());
    for (int Row = 0; Row < lstSQL->count() && Row < GlobalSQLLogList.size(); ++Row) {
        QString Text;
        if (!ReadTextFile(SQLHistoryPath(GlobalSQLLogList.at(Row)), Text)) continue;  // keeps its mark
        // Each search also clears the mark of a text that no longer matches.
        lstSQL->item(Row)->setData(MarkRole, AsciiUpper(Text).contains(Needle) ? 1 : 0);
    }
    lstSQL->viewport()->update();
}

// Read at each focus, so a changed option takes effect the next time the field is entered.
void TfrmSQLLog::txtFindEnter() {
    txtFind->SetCharCase(GlobalOption.UseLowerName ? TEditCharCase::ecNormal : TEditCharCase::ecLowerCase);
}

bool TfrmSQLLog::eventFilter(QObject* Watched, QEvent* E) {
    // The event is not consumed, so the edit still does its own focus handling.
    if (Watched == txtFind && E->type() == QEvent::FocusIn) txtFindEnter();
    if (Watched == lstSQL && E->type() == QEvent::KeyPress) {
        const int Key = static_cast<QKeyEvent*>(E)->key();
        // Returning true keeps the key from the list and from the dialog's own handling of Enter.
        if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            btnSelectClick();
            return true;
        }
        if (Key == Qt::Key_Delete) {
            btnDelClick();
            return true;
        }
    }
    return QDialog::eventFilter(Watched, E);
}

int TfrmSQLLog::ShowWindow(TkxForm* AOwner) {
    TfrmSQLLog Form(AOwner);
    Form.Prepare(AOwner);
    Form.exec();
    // The form is hidden by now but not destroyed, so its size can still be read; it is saved
    // after a cancel too.
    Form.SaveSize();
    // The row refers to GlobalSQLLogList as deletions and moves in the dialog left it, not as it
    // was on opening.
    return Form.Result();
}
