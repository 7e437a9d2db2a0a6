// The view window: its controls, tabs, actions, layout and registration.

#include "objwin/table/fview.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/kxgrid.h"
#include "controls/kximages.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxmainintf.h"
#include "core/kxsub_kinds.h"
#include "main/fmain_windows.h"
#include "platform/db/fdconnection.h"
#include "platform/ui/actionlist.h"
#include "platform/ui/application.h"
#include "platform/ui/imagelist.h"
#include "sqlexec/rcross.h"
#include "sqlexec/rexplan.h"
#include "sqlexec/rgrant.h"
#include "sqlexec/rmemo.h"

using namespace Qt::StringLiterals;

namespace {

// The option panel's heights: the comment row alone, with the option button, opened.
constexpr int FieldTopPlain = 23;
constexpr int FieldTopClosed = 48;
constexpr int FieldTopOpen = 100;

template <class T>
T* Named(T* W, const char* Name) {
    W->setObjectName(QString::fromLatin1(Name));
    return W;
}

QAction* ViewAction(QObject* Parent, const char* Name, const QString& Text, const QString& Hint, int Image) {
    auto* A = new QAction(Text, Parent);
    A->setObjectName(QString::fromLatin1(Name));
    A->setToolTip(Hint);
    A->setStatusTip(Hint);
    A->setIcon(ObjectImages().Icon(Image));
    A->setEnabled(false);  // until the first idle update
    return A;
}

void FillPage(QWidget* Page, QWidget* Child) {
    auto* L = new QVBoxLayout(Page);
    L->setContentsMargins(0, 0, 0, 0);
    L->addWidget(Child);
}

}  // namespace

TDataTabKind TfrmView::DataTabKind() {
    TDataTabKind K;
    K.Owner = TfraDataOwner::TKind::View;
    K.NameCell = 0;
    K.CommentCell = 3;
    K.TypeCell = 1;
    K.EmptyLastColumnRow = false;
    K.PassPrimary = false;
    K.WhereEnterUnguarded = false;
    K.ExecHintOnly = false;
    K.RouteFrameButtons = false;
    return K;
}

TfrmView::TfrmView(TfrmObjectIntf* AOwner, TSourceMode Mode, int DefTopRecord)
    : TkxDefineForm(AOwner, okView, Mode) {
    BuildViewActions();
    BuildDefineTab();
    BuildOtherTabs(DefTopRecord);
    actDataGenerate->setVisible(DBVer() >= 90300);
    L_bViewOptions.bEnable = DBVer() >= 90400;
    SetFieldTopHeight(L_bViewOptions.bEnable ? FieldTopClosed : FieldTopPlain);
    // Below the panel's edge they are out of reach of the mouse; hidden, of the keyboard too.
    for (QWidget* W : std::initializer_list<QWidget*>{btnOptionOpener, lblSecurityBarrier, cmbSecurityBarrier,
                                                       lblCheckOption, cmbCheckOption})
        W->setVisible(L_bViewOptions.bEnable);
    CopySchema.clear();
    CopyView.clear();
    grdColumn->SetGridMode(TkxGridEditorMode::geAccess);
    grdColumn->SetEditStyles(3, TkxGridEditStyle::geEllipsis);
}

TfrmView::~TfrmView() = default;

QWidget* TfrmView::Open(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                        TOpenMode OpenMode, int DefTopRecord) {
    TkxDefineTarget Target;
    Target.Schema = Schema;
    Target.ObjectName = ObjectName;
    Target.OpenMode = OpenMode;
    return OpenWindow<TfrmView>(AOwner, okView, Target, DefTopRecord);
}

void TfrmView::GetScript(const TkxScriptRequest& R) {
    WriteScript<TfrmView>(R, 0);
}

int TfrmView::DBVer() const {
    return OwnerForm() ? OwnerForm()->DBVer() : 0;
}

QString TfrmView::MetaDefSchema() const {
    return OwnerForm() ? OwnerForm()->dbsMain().Params().Value(u"MetaDefSchema"_s) : QString();
}

// ---- Controls

void TfrmView::BuildViewActions() {
    actDataGenerate =
        ViewAction(this, "actDataGenerate", u"生成(&W)"_s, u"テーブルデータを自動生成します。"_s, 103);
    actOutput = ViewAction(this, "actOutput", u"出力(&P)"_s, u"オブジェクトの情報を外部に出力します。"_s, 36);
    actPrint = ViewAction(this, "actPrint", u"印刷(&P)"_s, QString(), 98);
    actSave = ViewAction(this, "actSave", u"ファイル保存(&S)"_s, QString(), 18);
    popOutput = Named(new QMenu(this), "popOutput");
    popOutput->addAction(actPrint);
    popOutput->addAction(actSave);
    actOutput->setMenu(popOutput);

    // Both buttons before the exit button.
    QAction* Exit = tolCmd->actions().value(tolCmd->actions().size() - 1);
    for (auto [Action, Name] : {std::pair{actDataGenerate, "btnDataGenerate"}, std::pair{actOutput, "btnOutput"}}) {
        auto* B = Named(new QToolButton(tolCmd), Name);
        B->setDefaultAction(Action);
        B->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        if (Action == actOutput) B->setPopupMode(QToolButton::InstantPopup);
        // The button follows its action's visibility (the generator from 9.3).
        QAction* Slot = tolCmd->insertWidget(Exit, B);
        connect(Action, &QAction::changed, Slot, [Slot, Action] { Slot->setVisible(Action->isVisible()); });
    }

    connect(actDataGenerate, &QAction::triggered, this, [this] { RunGuarded([this] { actDataGenerateExecute(); }); });
    connect(actPrint, &QAction::triggered, this, [this] { RunGuarded([this] { actPrintExecute(); }); });
    connect(actSave, &QAction::triggered, this, [this] { RunGuarded([this] { actSaveExecute(); }); });
    actList->SetOnUpdate(actDataGenerate, [this](QAction* A) {
        A->setEnabled(!IsNew() && HasWindowOpener(u"TfrmDataGenerate"_s));
    });
    for (QAction* A : {actOutput, actPrint, actSave})
        actList->SetOnUpdate(A, [this](QAction* Action) { Action->setEnabled(OutputEnabled()); });
    mnuTool->addAction(actDataGenerate);
    mnuTool->addSeparator();
    mnuTool->addAction(actPrint);
}

void TfrmView::BuildDefineTab() {
    auto* Layout = new QVBoxLayout(tabDefine);
    Layout->setContentsMargins(2, 2, 2, 2);
    Layout->setSpacing(2);

    pnlFieldTop = Named(new QWidget(tabDefine), "pnlFieldTop");
    lblComment = Named(new QLabel(u"コメント"_s, pnlFieldTop), "lblComment");
    txtComment = Named(new TkxStrEdit(pnlFieldTop), "txtComment");
    lblComment->setBuddy(txtComment);
    btnOptionOpener = Named(new QToolButton(pnlFieldTop), "btnOptionOpener");
    btnOptionOpener->setText(u"▼オプション"_s);
    lblSecurityBarrier = Named(new QLabel(u"Security Barrier"_s, pnlFieldTop), "lblSecurityBarrier");
    cmbSecurityBarrier = Named(new TkxComboBox(pnlFieldTop), "cmbSecurityBarrier");
    lblCheckOption = Named(new QLabel(u"Check Option"_s, pnlFieldTop), "lblCheckOption");
    cmbCheckOption = Named(new TkxComboBox(pnlFieldTop), "cmbCheckOption");
    cmbSecurityBarrier->addItems({QString(), u"false"_s, u"true"_s});
    cmbCheckOption->addItems({QString(), u"cascaded"_s, u"local"_s});
    for (TkxComboBox* C : {cmbSecurityBarrier, cmbCheckOption}) {
        C->setEditable(true);
        C->SetText(QString());
        connect(C, &TkxCustomComboBox::Change, this, &TfrmView::Onchange);
    }
    lblSecurityBarrier->setBuddy(cmbSecurityBarrier);
    lblCheckOption->setBuddy(cmbCheckOption);
    pnlFieldTop->installEventFilter(this);
    Layout->addWidget(pnlFieldTop);
    connect(txtComment, &QLineEdit::textEdited, this, &TfrmView::Onchange);
    connect(btnOptionOpener, &QToolButton::clicked, this, [this] { btnOptionOpenerClick(); });

    grdColumn = Named(new TkxStringGrid(tabDefine), "grdColumn");
    grdColumn->SetColCount(4);
    grdColumn->SetRowCount(2);
    grdColumn->SetFixedRows(1);
    grdColumn->SetFixedCols(0);
    grdColumn->SetHeader({u"項目名"_s, u"型"_s, u"長さ"_s, u"コメント"_s});
    const int Widths[] = {180, 130, 50, 100};
    for (int C = 0; C < 4; ++C) grdColumn->SetColWidths(C, Widths[C]);
    grdColumn->OnSelectCell = [this](QObject*, int ACol, int ARow, bool& CanSelect) {
        grdColumnSelectCell(ACol, ARow, CanSelect);
    };
    grdColumn->OnSetEditText = [this](QObject*, int, int, const QString&) {
        SetModified(Modified() || grdColumn->IsChanged());
    };
    grdColumn->OnEditButtonClick = [this](QObject*) { RunGuarded([this] { grdColumnEditButtonClick(); }); };
    grdColumn->installEventFilter(this);
    Layout->addWidget(grdColumn, 1);
    LayoutFieldTop();
}

void TfrmView::BuildOtherTabs(int DefTopRecord) {
    tabSource = AddPage(u"tabSource"_s, u"ソース"_s);
    tabData = AddPage(u"tabData"_s, u"データ"_s);
    tabExplan = AddPage(u"tabExplan"_s, u"実行計画"_s);
    tabGrant = AddPage(u"tabGrant"_s, u"権限"_s);
    tabCross = AddPage(u"tabCross"_s, u"相関"_s);

    fraMemo = Named(new TfraMemo(tabSource), "fraMemo");
    FillPage(tabSource, fraMemo);
    connect(fraMemo->txtSQL, &QsciScintilla::textChanged, this, &TfrmView::Onchange);
    fraDataTab = new TkxDataTab(tabData, this, DataTabKind(), DefTopRecord);
    FillPage(tabData, fraDataTab);
    splExplan = Named(new QSplitter(Qt::Vertical, tabExplan), "splExplan");
    splExplan->setChildrenCollapsible(false);
    fraExplan = Named(new TfraExplan(splExplan), "fraExplan");
    splExplan->addWidget(fraExplan);
    FillPage(tabExplan, splExplan);
    fraGrant = Named(new TfraGrant(tabGrant), "fraGrant");
    FillPage(tabGrant, fraGrant);
    fraCross = Named(new TfraCross(tabCross), "fraCross");
    FillPage(tabCross, fraCross);
    for (QWidget* W : std::initializer_list<QWidget*>{txtName, cmbSchema}) W->installEventFilter(this);
}

void TfrmView::SetFieldTopHeight(int Height) {
    pnlFieldTop->setFixedHeight(Height);
    LayoutFieldTop();
}

void TfrmView::LayoutFieldTop() {
    const int W = pnlFieldTop->width();
    lblComment->setGeometry(4, 3, 50, 17);
    txtComment->setGeometry(55, 1, qMax(40, W - 59), 21);
    btnOptionOpener->setGeometry(4, 25, 100, 21);
    lblSecurityBarrier->setGeometry(4, 53, 100, 17);
    cmbSecurityBarrier->setGeometry(110, 51, 120, 21);
    lblCheckOption->setGeometry(4, 77, 100, 17);
    cmbCheckOption->setGeometry(110, 75, 120, 21);
}

void TfrmView::btnOptionOpenerClick() {
    const bool Open = pnlFieldTop->height() <= 60;
    SetFieldTopHeight(Open ? FieldTopOpen : FieldTopClosed);
    btnOptionOpener->setText(Open ? u"▲オプション"_s : u"▼オプション"_s);
}

void TfrmView::FormResize() {
    int Used = 0;
    for (int C = 0; C < 3; ++C) Used += grdColumn->ColWidths(C);
    grdColumn->SetColWidths(3, qMax(40, grdColumn->viewport()->width() - Used - 5));
    LayoutFieldTop();
    fraDataTab->FormResize();
}

void TfrmView::resizeEvent(QResizeEvent* Event) {
    TkxDefineForm::resizeEvent(Event);
    FormResize();
}

bool TfrmView::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Resize && (Watched == pnlFieldTop || Watched == grdColumn)) FormResize();
    if (Event->type() == QEvent::FocusOut && (Watched == txtName || Watched == cmbSchema))
        RunGuarded([this, Watched] { txtNameExit(Watched); });
    return TkxDefineForm::eventFilter(Watched, Event);
}

void TfrmView::FormClose(TCloseAction& Action) {
    fraDataTab->Teardown();
    TkxDefineForm::FormClose(Action);
}

// ---- New and existing, tabs

void TfrmView::ChangedIsNew() {
    TkxDefineForm::ChangedIsNew();
    // A new view has its source tab alone.
    if (IsNew()) SetActivePage(tabSource);
    for (QWidget* Page : {tabDefine, tabData, tabExplan, tabGrant, tabCross})
        pagObject->setTabVisible(pagObject->indexOf(Page), !IsNew());
    if (IsNew() && !IsHiddenInstance()) txtName->setFocus();
}

QWidget* TfrmView::PageOfMode(TOpenMode Mode) const {
    if (Target().ObjectName.isEmpty()) return tabSource;
    return TkxDefineForm::PageOfMode(Mode);
}

void TfrmView::SetTargetControls(const TkxDefineTarget& Target) {
    TkxDefineForm::SetTargetControls(Target);
    CopySchema.clear();
    CopyView.clear();
    if (!IsHiddenInstance()) fraDataTab->LoadHistory();
}

void TfrmView::SetScriptArguments(const TkxScriptRequest& R) {
    if (!R.NewSchema.isEmpty() && !R.NewObjectName.isEmpty()) {
        CopySchema = R.NewSchema;
        CopyView = R.NewObjectName;
    }
}

void TfrmView::AfterOpen() {
    FormResize();
}

void TfrmView::PlaceWherePanel(bool Explain) {
    QWidget* Panel = fraDataTab->pnlWhere;
    QSplitter* Target = Explain ? splExplan : fraDataTab->splWhere;
    if (Panel->parentWidget() == Target) return;
    Target->insertWidget(0, Panel);
    Target->setStretchFactor(1, 1);
    Panel->show();
    if (!Explain) fraDataTab->btnWhereClick();
}

bool TfrmView::DeleteEnabled() const {
    return !IsNew() && pagObject->currentWidget() != tabData;
}

bool TfrmView::OutputEnabled() const {
    return !Modified() && !IsNew();
}

TkxMemo* TfrmView::CodeAssistEditor(TkxMemo* Asking) const {
    return Asking == fraMemo->txtSQL ? Asking : nullptr;
}

// ---- The data tab's host

QString TfrmView::DataTabSchema() const {
    return cmbSchema->Text();
}

QString TfrmView::DataTabName() const {
    return txtName->text();
}

int TfrmView::DataTabColumnRowCount() const {
    return int(FLoaded.Columns.size());
}

QString TfrmView::DataTabColumnCell(int Col, int Row) const {
    return grdColumn->Cells(Col, Row);
}

void TfrmView::DataTabLoad() {
    LoadDefine();
    SetModified(false);
    // A run started from the condition panel on the explain tab plans its statement again.
    if (pagObject->currentWidget() == tabExplan && !IsNew()) ShowExplain();
}

void TfrmView::MemoFileNameParts(QString& Schema, QString& Name) const {
    Schema = cmbSchema->Text();
    Name = txtName->text();
}

// ---- Registration

void RegisterViewWindow() {
    TkxDefinitionWindow Entry;
    Entry.Create = TkxTableWindowCreate(&TfrmView::Open);
    Entry.GetScript = &TfrmView::GetScript;
    RegisterDefinitionWindow(u"TfrmView"_s, Entry);
}
