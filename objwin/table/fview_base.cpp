// The common part of the view and materialized view windows.

#include "objwin/table/fview_base.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/fmemo.h"
#include "controls/kxgrid.h"
#include "controls/kximages.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxmainintf.h"
#include "core/kxsub_text.h"
#include "platform/db/fdconnection.h"
#include "platform/ui/actionlist.h"
#include "platform/ui/imagelist.h"
#include "sqlexec/rcross.h"
#include "sqlexec/rgrant.h"
#include "sqlexec/rmemo.h"

using namespace Qt::StringLiterals;

// The cell numbers are columns of the grid from BuildColumnGrid: 0 holds the name, 1 the type. A
// negative CommentCell means that there is no comment column, and CommentColumn is then false.
TDataTabKind ViewFamilyDataTabKind(TfraDataOwner::TKind Owner, int CommentCell) {
    TDataTabKind K;
    K.Owner = Owner;
    K.CommentColumn = CommentCell >= 0;
    K.NameCell = 0;
    K.CommentCell = CommentCell;
    K.TypeCell = 1;
    K.EmptyLastColumnRow = false;
    K.PassPrimary = false;
    K.WhereEnterUnguarded = false;
    K.ExecHintOnly = false;
    K.RouteFrameButtons = false;
    return K;
}

TkxViewForm::TkxViewForm(TfrmObjectIntf* AOwner, int Kind, TSourceMode Mode)
    : TkxDefineForm(AOwner, Kind, Mode) {}

TkxViewForm::~TkxViewForm() = default;

// ---- Controls

QAction* TkxViewForm::MakeAction(const char* Name, const QString& Text, const QString& Hint, int Image) {
    // The form is the parent and deletes the action, so callers just keep the pointer.
    auto* A = new QAction(Text, this);
    A->setObjectName(QString::fromLatin1(Name));
    A->setToolTip(Hint);
    A->setStatusTip(Hint);
    A->setIcon(ObjectImages().Icon(Image));
    return A;
}

void TkxViewForm::BuildOutputActions(const QString& OutputHint, const QString& SaveHint) {
    actOutput = MakeAction("actOutput", u"出力(&P)"_s, OutputHint, 36);
    actPrint = MakeAction("actPrint", u"印刷(&P)"_s, QString(), 98);
    actSave = MakeAction("actSave", u"ファイル保存(&S)"_s, SaveHint, 18);
    popOutput = new QMenu(this);
    popOutput->setObjectName(u"popOutput"_s);
    popOutput->addAction(actPrint);
    popOutput->addAction(actSave);
    // The output action has no handler of its own; it opens this menu, and the work is done by the
    // two actions in it.
    actOutput->setMenu(popOutput);
    connect(actPrint, &QAction::triggered, this, [this] { RunGuarded([this] { actPrintExecute(); }); });
    connect(actSave, &QAction::triggered, this, [this] { RunGuarded([this] { actSaveExecute(); }); });
    // The actions follow OutputEnabled at each update. Both execute methods ask it again, since
    // the state can change between an update and a click.
    for (QAction* A : {actOutput, actPrint, actSave})
        actList->SetOnUpdate(A, [this](QAction* Action) { Action->setEnabled(OutputEnabled()); });
}

// Returns the layout so that a derived window can put more controls into pnlFieldTop and then pass
// the layout to BuildColumnGrid, which adds the grid below.
QVBoxLayout* TkxViewForm::BuildCommentRow() {
    auto* Layout = new QVBoxLayout(tabDefine);
    Layout->setContentsMargins(2, 2, 2, 2);
    Layout->setSpacing(2);
    pnlFieldTop = new QWidget(tabDefine);
    pnlFieldTop->setObjectName(u"pnlFieldTop"_s);
    lblComment = new QLabel(u"コメント"_s, pnlFieldTop);
    lblComment->setObjectName(u"lblComment"_s);
    txtComment = new TkxStrEdit(pnlFieldTop);
    txtComment->setObjectName(u"txtComment"_s);
    lblComment->setBuddy(txtComment);
    Layout->addWidget(pnlFieldTop);
    // textEdited is sent for typing and not for setText, so filling the box from a load does not
    // reach Onchange.
    connect(txtComment, &QLineEdit::textEdited, this, &TkxViewForm::Onchange);
    return Layout;
}

void TkxViewForm::BuildColumnGrid(QVBoxLayout* Layout) {
    grdColumn = new TkxStringGrid(tabDefine);
    grdColumn->setObjectName(u"grdColumn"_s);
    grdColumn->SetColCount(4);
    // One row is the fixed header; the second is there because a grid needs a row besides its
    // fixed ones.
    grdColumn->SetRowCount(2);
    grdColumn->SetFixedRows(1);
    grdColumn->SetFixedCols(0);
    grdColumn->SetHeader({u"項目名"_s, u"型"_s, u"長さ"_s, u"コメント"_s});
    const int Widths[] = {180, 130, 50, 100};
    for (int C = 0; C < 4; ++C) grdColumn->SetColWidths(C, Widths[C]);
    grdColumn->SetGridMode(TkxGridEditorMode::geAccess);
    grdColumn->SetEditStyles(3, TkxGridEditStyle::geEllipsis);
    grdColumn->OnSelectCell = [this](QObject*, int ACol, int ARow, bool& CanSelect) {
        grdColumnSelectCell(ACol, ARow, CanSelect);
    };
    grdColumn->OnSetEditText = [this](QObject*, int, int, const QString&) {
        // The old value is kept in the test, so an unchanged grid can't clear a change made in
        // another control.
        SetModified(Modified() || grdColumn->IsChanged());
    };
    grdColumn->OnEditButtonClick = [this](QObject*) { RunGuarded([this] { grdColumnEditButtonClick(); }); };
    // A resize of the grid alone has to refit the comment column; see eventFilter.
    grdColumn->installEventFilter(this);
    Layout->addWidget(grdColumn, 1);
}

void TkxViewForm::FillPage(QWidget* Page, QWidget* Child) {
    auto* L = new QVBoxLayout(Page);
    L->setContentsMargins(0, 0, 0, 0);
    L->addWidget(Child);
}

QWidget* TkxViewForm::BuildTabs(const QString& OwnName, const QString& OwnCaption, const TDataTabKind& Kind,
                                int DefTopRecord) {
    // The order of these calls is the order of the tabs. The window's own page stands between data
    // and privileges and is kept in FOwnPage, so ChangedIsNew can show and hide it with the
    // others.
    tabSource = AddPage(u"tabSource"_s, u"ソース"_s);
    tabData = AddPage(u"tabData"_s, u"データ"_s);
    FOwnPage = AddPage(OwnName, OwnCaption);
    tabGrant = AddPage(u"tabGrant"_s, u"権限"_s);
    tabCross = AddPage(u"tabCross"_s, u"相関"_s);
    fraMemo = new TfraMemo(tabSource);
    fraMemo->setObjectName(u"fraMemo"_s);
    FillPage(tabSource, fraMemo);
    // Unlike textEdited, textChanged is also sent when ShowSourceText fills the editor. A load
    // therefore has to reset Modified at its end, as DataTabLoad does.
    connect(fraMemo->txtSQL, &QsciScintilla::textChanged, this, &TkxViewForm::Onchange);
    fraDataTab = new TkxDataTab(tabData, this, Kind, DefTopRecord);
    FillPage(tabData, fraDataTab);
    fraGrant = new TfraGrant(tabGrant);
    fraGrant->setObjectName(u"fraGrant"_s);
    FillPage(tabGrant, fraGrant);
    fraCross = new TfraCross(tabCross);
    fraCross->setObjectName(u"fraCross"_s);
    FillPage(tabCross, fraCross);
    return FOwnPage;
}

// ---- The column grid

void TkxViewForm::ShowColumnRows(const QList<QStringList>& Rows) {
    // The cell editor is closed before the cells are replaced, so its old text can't end up in a
    // new row.
    grdColumn->SetEditorMode(false);
    grdColumn->Clear();
    // No columns give 2 rows, header and blank; five columns give 6.
    grdColumn->SetRowCount(qMax(2, int(Rows.size()) + 1));
    for (int Row = 1; Row <= Rows.size(); ++Row)
        for (int C = 0; C < 4; ++C) grdColumn->SetCells(C, Row, Rows[Row - 1].value(C));
    // Leaves the selection on the first comment, the one column that can be edited.
    grdColumn->SetRow(1);
    grdColumn->SetCol(3);
}

void TkxViewForm::grdColumnSelectCell(int ACol, int ARow, bool& CanSelect) {
    Q_UNUSED(ARow);
    Q_UNUSED(CanSelect);
    // Editing is a setting of the whole grid, so it is switched at each selection: on for the
    // comment column, off for the others. The open editor is closed before the option goes.
    if (ACol == 3) {
        grdColumn->SetOptions(grdColumn->Options() | goEditing);
    } else {
        grdColumn->SetEditorMode(false);
        grdColumn->SetOptions(grdColumn->Options() & ~TGridOptions(goEditing));
    }
}

void TkxViewForm::grdColumnEditButtonClick() {
    const int Row = grdColumn->Row();
    // Turns away the header and the blank row of an empty grid, which has no column behind it.
    if (Row < 1 || Row > DataTabColumnRowCount() || grdColumn->Col() != 3) return;
    QString Text = grdColumn->Cells(3, Row);
    bool Null = false;
    if (TfrmMemo::ShowWindow(Text, Null, false, false) != TfrmMemo::mrOk) return;
    // A cancelled dialog or an unchanged text returns before the grid is touched, so Modified
    // stays as it was.
    if (Text == grdColumn->Cells(3, Row)) return;
    // An open cell editor still holds the old text, so it is closed before the cell gets the new
    // one.
    grdColumn->SetEditorMode(false);
    grdColumn->SetCells(3, Row, Text);
    SetModified(Modified() || grdColumn->IsChanged());
}

// ---- Source, print and save

void TkxViewForm::ShowSourceText(const QStringList& Lines) {
    TkxMemo* Source = fraMemo->txtSQL;
    Source->Lines.SetText(Lines.join(u"\r\n"_s));
    // Without this, undo could bring back the text of the object shown before.
    Source->ClearUndo();
    Source->setCursorPosition(0, 0);
}

QStringList TkxViewForm::EditorLines() const {
    const QString Text = fraMemo->txtSQL->Lines.Text();
    // Splitting an empty text would give one empty line, so it is answered with no lines. The
    // separator must stay the one ShowSourceText joins with.
    return Text.isEmpty() ? QStringList() : Text.split(u"\r\n"_s);
}

QStringList TkxViewForm::TextScript() {
    // The destructor puts the old mode back even when GetFullSource leaves by an exception;
    // otherwise the form would stay in text mode.
    struct TTextMode {
        TkxViewForm* Form;
        TSourceMode Was;
        ~TTextMode() { Form->SourceMode = Was; }
    } Text{this, SourceMode};
    SourceMode = TSourceMode::smText;
    QStringList Lines;
    GetFullSource(Lines);
    return Lines;
}

void TkxViewForm::actPrintExecute() {
    if (!OutputEnabled()) return;
    // The script is handed over as a function, so the mode switch in TextScript lasts only while
    // the script is being built.
    PrintScript([this] { return TextScript(); });
}

void TkxViewForm::actSaveExecute() {
    if (!OutputEnabled()) return;
    SaveScriptAs([this] { return TextScript(); });
}

// A new object or unsaved edits block printing and saving, both in the actions' state and in the
// execute methods.
bool TkxViewForm::OutputEnabled() const {
    return !Modified() && !IsNew();
}

QString TkxViewForm::MetaDefSchema() const {
    return OwnerForm() ? OwnerForm()->dbsMain().Params().Value(u"MetaDefSchema"_s) : QString();
}

// ---- New and existing, tabs

void TkxViewForm::ChangedIsNew() {
    TkxDefineForm::ChangedIsNew();
    // A new object has its source tab alone.
    if (IsNew()) SetActivePage(tabSource);
    for (QWidget* Page : {tabDefine, tabData, FOwnPage, tabGrant, tabCross}) {
        const int Index = pagObject->indexOf(Page);
        // A page that is not in the tab widget has the index -1 and is passed over.
        if (Index >= 0) pagObject->setTabVisible(Index, !IsNew());
    }
}

QWidget* TkxViewForm::PageOfMode(TOpenMode Mode) const {
    // Without an object name the other pages are hidden, so the requested mode can't be followed.
    if (Target().ObjectName.isEmpty()) return tabSource;
    return TkxDefineForm::PageOfMode(Mode);
}

void TkxViewForm::SetTargetControls(const TkxDefineTarget& Target) {
    TkxDefineForm::SetTargetControls(Target);
    // The names of a copy belong to one request; left standing, they would carry over to the next
    // target.
    CopySchema.clear();
    CopyView.clear();
    if (!IsHiddenInstance()) fraDataTab->LoadHistory();
}

void TkxViewForm::SetScriptArguments(const TkxScriptRequest& R) {
    // A copy needs both names; one alone is ignored. SetTargetControls clears the two fields, so
    // it has to run before this and not after.
    if (!R.NewSchema.isEmpty() && !R.NewObjectName.isEmpty()) {
        CopySchema = R.NewSchema;
        CopyView = R.NewObjectName;
    }
}

void TkxViewForm::AfterDelete() {
    RefreshObjectWindows();
}

// ---- The data tab's host

QString TkxViewForm::DataTabSchema() const {
    return cmbSchema->Text();
}

QString TkxViewForm::DataTabName() const {
    return txtName->text();
}

QString TkxViewForm::DataTabColumnCell(int Col, int Row) const {
    return grdColumn->Cells(Col, Row);
}

void TkxViewForm::DataTabLoad() {
    LoadObject();
    // Filling the controls can send change signals, so the flag is reset after the load.
    SetModified(false);
}

void TkxViewForm::MemoFileNameParts(QString& Schema, QString& Name) const {
    Schema = cmbSchema->Text();
    Name = txtName->text();
}

// ---- Layout and events

void TkxViewForm::FormResize() {
    // Resize events can arrive before BuildTabs has made the data tab.
    if (!fraDataTab) return;
    int Used = 0;
    for (int C = 0; C < 3; ++C) Used += grdColumn->ColWidths(C);
    // The comment column takes what the first three leave. With the initial widths 180 + 130 + 50
    // = 360 and a viewport of 600, it gets 600 - 360 - 5 = 235. In a narrow window it stops at 40
    // and the grid scrolls.
    grdColumn->SetColWidths(3, qMax(40, grdColumn->viewport()->width() - Used - 5));
    fraDataTab->FormResize();
}

void TkxViewForm::resizeEvent(QResizeEvent* Event) {
    TkxDefineForm::resizeEvent(Event);
    FormResize();
}

bool TkxViewForm::eventFilter(QObject* Watched, QEvent* Event) {
    // The grid can change its size while the window keeps its own, for example when the panel
    // above it grows.
    if (Watched == grdColumn && Event->type() == QEvent::Resize) FormResize();
    return TkxDefineForm::eventFilter(Watched, Event);
}

void TkxViewForm::FormClose(TCloseAction& Action) {
    // The data tab is taken down first, while the form around it is still whole.
    fraDataTab->Teardown();
    TkxDefineForm::FormClose(Action);
}
