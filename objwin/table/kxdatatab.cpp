// The data tab's controls, its run through the data frame and its handlers.

#include "objwin/table/kxdatatab.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "controls/ffldlist.h"
#include "controls/kxdbgridh.h"
#include "controls/kxdbgridv.h"
#include "controls/kxforms.h"
#include "controls/kxgrid.h"
#include "controls/kximages.h"
#include "controls/kxstdctl.h"
#include "core/kxmainintf.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_workspace.h"
#include "platform/db/fdquery.h"
#include "platform/ui/application.h"
#include "platform/ui/messages.h"
#include "platform/ui/msgbox.h"
#include "sqlexec/rdata.h"

using namespace Qt::StringLiterals;

namespace {

// Turns what the user enters on the data tab into one SELECT and shows its rows in the data frame.
// The host's column rows become condition rows in RebuildConditions. GridConditions and State read
// the controls back into plain values, the free BuildSelectSQL makes the text, and OpenData hands
// it to fraData. Run needs its order: end the cell edit, let the host load, then open.
// BuildSelectSQL also writes back sort numbers and history, so building a statement changes the
// controls. The layout methods depend on whether btnWhere is down.
constexpr int ButtonSize = 24;
constexpr int LineHeight = 24;

// The hint doubles as the text, which the icon-only style keeps off the button. Without a focus
// policy, a click leaves the focus in the condition grid, where EndGridEdit looks for an open cell
// editor.
QToolButton* MakeButton(QWidget* Bar, const QString& Name, const QString& Hint, int Image) {
    auto* B = new QToolButton(Bar);
    B->setObjectName(Name);
    B->setToolTip(Hint);
    B->setText(Hint);
    B->setIcon(ObjectImages().Icon(Image));
    B->setToolButtonStyle(Qt::ToolButtonIconOnly);
    B->setFixedSize(ButtonSize, ButtonSize);
    B->setFocusPolicy(Qt::NoFocus);
    return B;
}

// Qt reports the main Enter key and the keypad's as two different keys.
bool IsEnterKey(const QKeyEvent* K) {
    return K->key() == Qt::Key_Return || K->key() == Qt::Key_Enter;
}

}  // namespace

// The default member values of TDataTabKind are the table window's settings, so changing a default
// there changes this tab too.
TDataTabKind TableDataTabKind() {
    return {};
}

// The controls must exist before anything is set on them. setChecked does not emit clicked, so
// btnWhereClick is called by hand to bring the grid, its buttons and the layout in line with the
// stored option.
TkxDataTab::TkxDataTab(QWidget* Parent, TDataTabHost* Host, const TDataTabKind& Kind, int DefTopRecord)
    : QWidget(Parent), FHost(Host), FKind(Kind) {
    setObjectName(u"fraDataTab"_s);
    BuildControls();
    if (DefTopRecord > 0) txtRecord->setText(QString::number(DefTopRecord));
    btnWhere->setChecked(GlobalOption.ShowWhereGrid);
    btnWhereClick();
    LoadHistory();
}

// Child widgets go with their Qt parents. The query is not closed here; that is Teardown's part,
// which the window calls.
TkxDataTab::~TkxDataTab() = default;

void TkxDataTab::BuildControls() {
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    splWhere = new QSplitter(Qt::Vertical, this);
    splWhere->setObjectName(u"splWhere"_s);
    splWhere->setChildrenCollapsible(false);
    Layout->addWidget(splWhere);

    pnlWhere = new QWidget(splWhere);
    pnlWhere->setObjectName(u"pnlWhere"_s);
    pnlWhere->installEventFilter(this);
    tolField = new QWidget(pnlWhere);
    tolField->setObjectName(u"tolField"_s);
    btnExec = MakeButton(tolField, u"btnExec"_s, u"データを表示"_s, 28);
    if (FKind.ExecHintOnly) btnExec->setText(QString());
    btnField = MakeButton(tolField, u"btnField"_s, u"表示項目の指定"_s, 12);
    btnWhere = MakeButton(tolField, u"btnWhere"_s, u"抽出条件・ソート順設定"_s, 96);
    btnWhere->setCheckable(true);
    btnGrdWhereClear = MakeButton(tolField, u"btnGrdWhereClear"_s, u"抽出条件・ソート順設定クリア"_s, 117);
    btnExecSQL = MakeButton(tolField, u"btnExecSQL"_s, u"指定した条件のSELECT文をクリップボードに出力"_s, 10);
    connect(btnExec, &QToolButton::clicked, this, [this] { btnExecClick(); });
    connect(btnField, &QToolButton::clicked, this, [this] { btnFieldClick(); });
    connect(btnWhere, &QToolButton::clicked, this, [this] { btnWhereClick(); });
    connect(btnGrdWhereClear, &QToolButton::clicked, this, [this] { btnGrdWhereClearClick(); });
    connect(btnExecSQL, &QToolButton::clicked, this, [this] { btnExecSQLClick(); });

    pnlWhere3 = new QWidget(pnlWhere);
    pnlWhere3->setObjectName(u"pnlWhere3"_s);
    pnlWhere3->setFixedHeight(LineHeight);
    lblWhere3 = new QLabel(u" 条件"_s, pnlWhere3);
    lblWhere3->setObjectName(u"lblWhere3"_s);
    cmbWhere = new TkxComboBox(pnlWhere3);
    cmbWhere->setObjectName(u"cmbWhere"_s);
    cmbWhere->setEditable(true);
    cmbWhere->SetAutoComplete(false);
    // Enter in the box must not add an item by itself; the list changes only through LoadHistory
    // and BuildSelectSQL.
    cmbWhere->setInsertPolicy(QComboBox::NoInsert);
    cmbWhere->setMaxVisibleItems(20);
    cmbWhere->installEventFilter(this);
    // While the user types, the inner line edit has the focus and gets the keys, so it needs the
    // filter as well as the combo box.
    if (cmbWhere->lineEdit()) cmbWhere->lineEdit()->installEventFilter(this);
    lblRecord = new QLabel(u"表示件数"_s, pnlWhere3);
    lblRecord->setObjectName(u"lblRecord"_s);
    txtRecord = new TkxNumEdit(pnlWhere3);
    txtRecord->setObjectName(u"txtRecord"_s);
    // Nine digits give 999999999 at most, which still fits a 32-bit int.
    txtRecord->setMaxLength(9);
    txtRecord->SetAllowMinus(false);
    txtRecord->installEventFilter(this);

    grdWhere = new TkxStringGrid(pnlWhere);
    grdWhere->setObjectName(u"grdWhere"_s);
    // Header and Widths must stay in step, with 8 entries with the comment column and 7 without.
    // The last six follow the order EqualCol() to EqualCol() + 5, by which cells are read and
    // written.
    QStringList Header{u"項目名"_s};
    QList<int> Widths{FKind.CommentColumn ? 180 : 200};
    if (FKind.CommentColumn) {
        Header << u"コメント"_s;
        Widths << 140;
    }
    Header << u"＝(一致)"_s << u"＜＞(不一致)"_s << u"≦(下限値)"_s << u"≧(上限値)"_s << u"LIKE(部分一致)"_s
           << u"ソート順序"_s;
    Widths << 120 << 120 << 120 << 120 << 120 << 80;
    grdWhere->SetColCount(int(Header.size()));
    // The heading and one blank row; GridConditions takes exactly this shape for a grid without
    // columns.
    grdWhere->SetRowCount(2);
    grdWhere->SetFixedRows(1);
    grdWhere->SetFixedCols(0);
    grdWhere->SetOptions(grdWhere->Options() | goEditing | goColSizing);
    grdWhere->SetGridMode(TkxGridEditorMode::geAccess);
    grdWhere->SetHeader(Header);
    for (int C = 0; C < Widths.size(); ++C) grdWhere->SetColWidths(C, Widths.at(C));
    grdWhere->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grdWhere->OnSelectCell = [this](QObject*, int ACol, int ARow, bool& CanSelect) {
        grdWhereSelectCell(ACol, ARow, CanSelect);
    };
    grdWhere->OnDrawCell = [this](QObject*, int ACol, int ARow, const QRect& Rect, TGridDrawState State,
                                  QPainter* Painter) { grdWhereDrawCell(ACol, ARow, Rect, State, Painter); };

    fraData = new TfraData(splWhere, this);
    fraData->setObjectName(u"fraData"_s);
    if (FKind.RouteFrameButtons) {
        // The frame's own connections give way to the tab's handlers, which call them.
        QObject::disconnect(fraData->btnExcel, &QToolButton::clicked, fraData, nullptr);
        QObject::disconnect(fraData->btnCopy, &QToolButton::clicked, fraData, nullptr);
        connect(fraData->btnExcel, &QToolButton::clicked, this, [this] { fraDatabtnExcelClick(); });
        connect(fraData->btnCopy, &QToolButton::clicked, this, [this] { fraDatabtnCopyClick(); });
    }
    // The order fixes the splitter indexes: conditions 0, data frame 1. FormResize and
    // btnWhereClick rely on them, and the stretch factor gives extra height to the frame.
    splWhere->addWidget(pnlWhere);
    splWhere->addWidget(fraData);
    splWhere->setStretchFactor(1, 1);
}

// ---------------------------------------------------------------------------------------------
// The host's column grid and the frame's owner

TfrmObjectIntf* TkxDataTab::DataOwnerForm() const {
    TkxForm* Form = FHost ? FHost->DataTabForm() : nullptr;
    return Form ? Form->OwnerForm() : nullptr;
}

QString TkxDataTab::DataRecordLimit() const {
    return txtRecord->text();
}

int TkxDataTab::DataColumnRowCount() const {
    return FHost ? FHost->DataTabColumnRowCount() : 0;
}

QString TkxDataTab::DataColumnCell(int Col, int Row) const {
    return FHost ? FHost->DataTabColumnCell(Col, Row) : QString();
}

bool TkxDataTab::event(QEvent* Event) {
    // The frame asks its owner to read again before an export: the window reloads.
    if (TkxMessageEvent::As(Event, WM_REFRESHLIST)) {
        if (TkxForm* Form = FHost ? FHost->DataTabForm() : nullptr) SendMessage(Form, WM_REFRESHLIST);
        // The message counts as handled even when there is no window to pass it to.
        return true;
    }
    return QWidget::event(Event);
}

// ---------------------------------------------------------------------------------------------
// Loading, the run and the statement

void TkxDataTab::LoadHistory() {
    if (!FHost) return;
    QStringList History;
    LoadWhereHistory(FHost->DataTabSchema(), FHost->DataTabName(), History);
    // Clearing the list also empties the edit line, and filling it selects the first item, so what
    // the user typed is saved first and put back last.
    const QString Text = cmbWhere->Text();
    cmbWhere->clear();
    cmbWhere->addItems(History);
    cmbWhere->SetText(Text);
}

QVector<TDataTabCondition> TkxDataTab::GridConditions() const {
    QVector<TDataTabCondition> Rows;
    const int E = EqualCol();
    for (int R = 1; R < grdWhere->RowCount(); ++R) {
        TDataTabCondition C;
        C.Name = grdWhere->Cells(0, R);
        if (C.Name.isEmpty() && R == 1 && grdWhere->RowCount() == 2) break;  // the empty grid
        if (FKind.CommentColumn) C.Comment = grdWhere->Cells(1, R);
        C.Equal = grdWhere->Cells(E, R);
        C.NotEqual = grdWhere->Cells(E + 1, R);
        C.Lower = grdWhere->Cells(E + 2, R);
        C.Upper = grdWhere->Cells(E + 3, R);
        C.Like = grdWhere->Cells(E + 4, R);
        C.Sort = grdWhere->Cells(E + 5, R);
        Rows << C;
    }
    return Rows;
}

void TkxDataTab::RebuildConditions() {
    if (!FHost) return;
    QVector<TDataTabCondition> Columns;
    // With a row count of 6 and an empty last row, rows 1 to 5 are read. A count of 0 gives -1 and
    // the loop does not run.
    const int Last = FHost->DataTabColumnRowCount() - (FKind.EmptyLastColumnRow ? 1 : 0);
    for (int R = 1; R <= Last; ++R) {
        TDataTabCondition C;
        C.Name = FHost->DataTabColumnCell(FKind.NameCell, R);
        if (FKind.CommentCell >= 0) C.Comment = FHost->DataTabColumnCell(FKind.CommentCell, R);
        if (FKind.TypeCell >= 0) C.Type = FHost->DataTabColumnCell(FKind.TypeCell, R);
        Columns << C;
    }
    // The old cells are read before the grid is cleared below, otherwise the typed conditions
    // would be lost. FShowFld goes by reference and may come back changed.
    const QVector<TDataTabCondition> Rows =
        ::RebuildConditions(GridConditions(), Columns, GlobalOption.WhereAutoQuote, FShowFld);
    // No editor may write its text back into the new rows.
    grdWhere->SetEditorMode(false);
    grdWhere->Clear();
    grdWhere->SetEditorMode(false);
    // One row more for the heading; with no columns only the heading remains and SetCurrentCell
    // does nothing.
    grdWhere->SetRowCount(int(Rows.size()) + 1);
    const int E = EqualCol();
    for (int I = 0; I < Rows.size(); ++I) {
        const TDataTabCondition& C = Rows.at(I);
        const int R = I + 1;
        grdWhere->SetCells(0, R, C.Name);
        if (FKind.CommentColumn) grdWhere->SetCells(1, R, C.Comment);
        grdWhere->SetCells(E, R, C.Equal);
        grdWhere->SetCells(E + 1, R, C.NotEqual);
        grdWhere->SetCells(E + 2, R, C.Lower);
        grdWhere->SetCells(E + 3, R, C.Upper);
        grdWhere->SetCells(E + 4, R, C.Like);
        grdWhere->SetCells(E + 5, R, C.Sort);
    }
    SetCurrentCell();
}

TDataTabState TkxDataTab::State() const {
    TDataTabState S;
    if (FHost) {
        S.Schema = FHost->DataTabSchema();
        S.Name = FHost->DataTabName();
    }
    S.Conditions = GridConditions();
    S.ShowFld = FShowFld;
    S.Where = cmbWhere->Text();
    S.RecordLimit = txtRecord->text();
    for (int I = 0; I < cmbWhere->count(); ++I) S.History << cmbWhere->itemText(I);
    S.WhereAutoQuote = GlobalOption.WhereAutoQuote;
    TkxForm* Form = FHost ? FHost->DataTabForm() : nullptr;
    // The window's own setting comes first; the global option serves only when there is no window.
    S.UseLowerName = Form ? Form->UseLowerName() : GlobalOption.UseLowerName;
    return S;
}

QString TkxDataTab::BuildSelectSQL() {
    const TDataTabState S = State();
    const TDataTabSelect Built = ::BuildSelectSQL(S);
    if (Built.LimitRefused) {
        ShowMsg(u"表示件数には1以上の整数を入力して下さい。"_s, MB_ICONWARNING);
        txtRecord->setFocus();
        // Leaves by exception, so callers go no further: OpenData does not replace the frame's
        // statement and btnExecSQLClick does not touch the clipboard.
        Abort();
    }
    const int SortCol = this->SortCol();
    for (int I = 0; I < Built.SortCells.size(); ++I) grdWhere->SetCells(SortCol, I + 1, Built.SortCells.at(I));
    if (Built.HistoryChanged) {
        cmbWhere->clear();
        cmbWhere->addItems(Built.History);
        // Clearing emptied the edit line; choosing the top item puts the free condition just used
        // back into it.
        cmbWhere->setCurrentIndex(0);
        SaveWhereHistory(S.Schema, S.Name, Built.History);
    }
    return Built.SQL;
}

// GridConditions reads cells and not the open editor, so an edit in progress has to end before the
// statement is built. Nothing happens when the focus is outside the grid.
void TkxDataTab::EndGridEdit() {
    QWidget* Focus = QApplication::focusWidget();
    if (Focus && (Focus == grdWhere || grdWhere->isAncestorOf(Focus))) {
        if (TkxInplaceEditor* Editor = grdWhere->InplaceEditor()) Editor->InputComplite();
        grdWhere->SetEditorMode(false);
    }
}

void TkxDataTab::SetCurrentCell() {
    if (grdWhere->RowCount() > 1) grdWhere->FocusCell(EqualCol(), 1);
}

void TkxDataTab::Run() {
    // Must precede the load, since the host's loader rebuilds the condition grid from its cells.
    EndGridEdit();
    if (FHost) FHost->DataTabLoad();
    OpenData();
}

void TkxDataTab::OpenData() {
    if (!FHost) return;
    fraData->SetTableName(FHost->DataTabSchema(), FHost->DataTabName());
    if (FKind.PassPrimary) fraData->SetPrimary(FHost->DataTabPrimary());
    const QString SQL = BuildSelectSQL();
    fraData->SetSQL(SQL);
    // The frame's own statement decides, read back after SetSQL, so an empty one is neither
    // prepared nor opened.
    if (!fraData->SQL().isEmpty()) {
        fraData->Prepare();
        fraData->Open();
    }
    SetCurrentCell();
}

void TkxDataTab::Teardown() {
    // A second call does nothing. The query is closed first, then both grids let go of their data
    // source.
    if (FTornDown) return;
    FTornDown = true;
    fraData->qryData->Close();
    fraData->grdData1->SetDataSource(nullptr);
    fraData->grdData2->SetDataSource(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Handlers

void TkxDataTab::btnExecClick() {
    // The run goes through the window's Reload, with btnExec as the argument, and not straight to
    // Run.
    if (TkxForm* Form = FHost ? FHost->DataTabForm() : nullptr) Form->Reload(btnExec);
}

void TkxDataTab::btnFieldClick() {
    if (!FHost) return;
    TfraDataOwner* Self = this;
    TfrmFieldList::ShowWindow(Self->DataOwnerForm(), FHost->DataTabSchema(), FHost->DataTabName(), FShowFld);
    // The reload follows whatever the user did in the field list, as its result is not looked at.
    btnExecClick();
}

void TkxDataTab::btnWhereClick() {
    const bool Down = btnWhere->isChecked();
    grdWhere->setVisible(Down);
    btnGrdWhereClear->setVisible(Down);
    btnExecSQL->setVisible(Down);
    // Handle 1 lies between the conditions and the data frame. Hiding it with the grid leaves
    // nothing to drag while the panel has a fixed height.
    if (splWhere->count() > 1 && splWhere->handle(1)) splWhere->handle(1)->setVisible(Down);
    // Comes after the visibility changes because FormResize places only the buttons not hidden.
    FormResize();
}

void TkxDataTab::btnGrdWhereClearClick() {
    if (ShowMsg(u"抽出条件・ソート順をクリアしますか？"_s, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    const int E = EqualCol();
    // Clears the five conditions and the sort of each row. Names, comments, the free condition and
    // the row limit stay.
    for (int R = 1; R < grdWhere->RowCount(); ++R)
        for (int C = E; C <= E + 5; ++C) grdWhere->SetCells(C, R, QString());
}

void TkxDataTab::btnExecSQLClick() {
    const QString SQL = BuildSelectSQL();
    QGuiApplication::clipboard()->setText(SQL);
    ShowMsg(u"指定した条件のSELECT文を、\r\nクリップボードに出力しました。"_s, MB_ICONINFORMATION);
}

void TkxDataTab::cmbWhereKeyPress(QChar& Key) {
    if (Key != u'\r') return;
    // The key is swallowed before the run, so it stays swallowed even if Run raises. Unguarded,
    // the error goes on to the caller; guarded, RunGuarded takes it.
    Key = QChar();
    if (FKind.WhereEnterUnguarded)
        Run();
    else
        RunGuarded([this] { Run(); });
}

void TkxDataTab::txtRecordKeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    Q_UNUSED(Shift);
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter) return;
    RunGuarded([this] { Run(); });
}

void TkxDataTab::grdWhereSelectCell(int ACol, int ARow, bool& CanSelect) {
    Q_UNUSED(ARow);
    Q_UNUSED(CanSelect);
    // Editing is an option of the whole grid, so it is switched on each move. With the comment
    // column, cells 0 and 1 are read-only and editing starts at 2. CanSelect is left alone, so the
    // name cells can still be selected.
    if (ACol < EqualCol()) {
        grdWhere->SetOptions(grdWhere->Options() & ~TGridOptions(goEditing));
        grdWhere->SetEditorMode(false);
    } else {
        grdWhere->SetOptions(grdWhere->Options() | goEditing);
    }
}

void TkxDataTab::grdWhereDrawCell(int ACol, int ARow, const QRect& Rect, TGridDrawState State,
                                  QPainter* Painter) {
    Q_UNUSED(State);
    // The name (and comment) cells look fixed.
    if (ARow < 1 || ACol >= EqualCol() || !Painter) return;
    Painter->fillRect(Rect, palette().color(QPalette::Button));
    Painter->setPen(palette().color(QPalette::WindowText));
    Painter->drawText(Rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      grdWhere->Cells(ACol, ARow));
}

void TkxDataTab::fraDatabtnExcelClick() {
    fraData->btnExcelClick();
}

void TkxDataTab::fraDatabtnCopyClick() {
    fraData->btnCopyClick();
}

bool TkxDataTab::eventFilter(QObject* Watched, QEvent* Event) {
    // A drag of the splitter resizes this panel but not the tab, so resizeEvent alone would miss
    // it.
    if (Watched == pnlWhere && Event->type() == QEvent::Resize) LayoutWhere();
    if (Event->type() == QEvent::KeyPress) {
        auto* K = static_cast<QKeyEvent*>(Event);
        // Enter with Ctrl or Alt keeps its normal handling; Shift is not excluded.
        if (IsEnterKey(K) && !(K->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            if (Watched == cmbWhere || (cmbWhere->lineEdit() && Watched == cmbWhere->lineEdit())) {
                // Both Enter keys arrive as a carriage return, the only character cmbWhereKeyPress
                // acts on. Returning true keeps the key from the box itself.
                QChar Key = u'\r';
                cmbWhereKeyPress(Key);
                return true;
            }
            if (Watched == txtRecord) {
                int Key = K->key();
                txtRecordKeyDown(Key, K->modifiers());
                return true;
            }
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TkxDataTab::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    FormResize();
}

void TkxDataTab::FormResize() {
    // The tool bar: one column of buttons while the grid shows, one row on the condition line
    // alone.
    QList<QToolButton*> Shown;
    // isHidden tells whether a button was hidden itself. isVisible would also be false while the
    // window is not yet shown, as in the constructor, and no button would be placed.
    for (QToolButton* B : {btnExec, btnField, btnWhere, btnGrdWhereClear, btnExecSQL})
        if (!B->isHidden()) Shown << B;
    const bool Down = btnWhere->isChecked();
    for (int I = 0; I < Shown.size(); ++I)
        Shown.at(I)->move(Down ? 0 : I * ButtonSize, Down ? I * ButtonSize : 0);
    const int BarW = Down ? ButtonSize : int(Shown.size()) * ButtonSize;
    const int BarH = Down ? int(Shown.size()) * ButtonSize : ButtonSize;
    tolField->setGeometry(0, 0, BarW, BarH);
    // With five buttons and the grid shown, the bar is 24 by 120 and the panel at least 120 high.
    // Folded, the three remaining buttons make a bar of 72 by 24 and the panel is 24 high.
    const int PanelH = Down ? std::max(BarH, BarW) : LineHeight;
    if (Down) {
        pnlWhere->setMinimumHeight(PanelH);
        // setFixedHeight in the other branch also sets the maximum, which has to be lifted again
        // for the splitter to move.
        pnlWhere->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        pnlWhere->setFixedHeight(PanelH);
    }
    // A height the user dragged is kept while it is enough: with a minimum of 120, a pane of 200
    // stays and one of 60 grows to 120. Folded, the sizes are always set. The total is at least
    // one more than the panel, so the frame gets a positive share even before the splitter has a
    // height.
    if (splWhere->sizes().value(0) < PanelH || !Down) {
        const int Total = std::max(splWhere->height(), PanelH + 1);
        splWhere->setSizes({PanelH, Total - PanelH});
    }
    // The bar's width may have changed without the panel being resized, so the event filter alone
    // would not move the condition line.
    LayoutWhere();
}

void TkxDataTab::LayoutWhere() {
    const int Left = tolField->width();
    const int W = std::max(0, pnlWhere->width() - Left);
    pnlWhere3->setGeometry(Left, 0, W, LineHeight);
    lblWhere3->setGeometry(0, 0, 45, LineHeight);
    // The 200 leaves room for the 45 of the first label, the record label, the gaps and the 80 of
    // the limit box. A panel of 800 beside a 24 wide bar gives W = 776 and a combo 576 wide; in a
    // narrow window it stops at 40.
    cmbWhere->setGeometry(45, 1, std::max(40, W - 200), LineHeight - 2);
    lblRecord->adjustSize();
    // QRect::right() is the last pixel inside, so 1 is added to reach the edge before the gap of
    // 8.
    lblRecord->move(cmbWhere->geometry().right() + 1 + 8, (LineHeight - lblRecord->height()) / 2);
    txtRecord->setGeometry(lblRecord->geometry().right() + 1 + 5, 1, 80, LineHeight - 2);
    // The grid takes what is left below the condition line, which is 0 when the panel is folded to
    // 24.
    grdWhere->setGeometry(Left, LineHeight, W, std::max(0, pnlWhere->height() - LineHeight));
}
