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
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxmainintf.h"
#include "core/kxsub_kinds.h"
#include "main/fmain_windows.h"
#include "platform/ui/actionlist.h"
#include "platform/ui/application.h"
#include "sqlexec/rexplan.h"
#include "sqlexec/rmemo.h"

using namespace Qt::StringLiterals;

namespace {

// The option panel's heights: the comment row alone, with the option button, opened.
constexpr int FieldTopPlain = 23;
// The heights fit the fixed places in LayoutFieldTop: the option button ends at 25 + 21 = 46 and
// the last option box at 75 + 21 = 96.
constexpr int FieldTopClosed = 48;
constexpr int FieldTopOpen = 100;

template <class T>
T* Named(T* W, const char* Name) {
    W->setObjectName(QString::fromLatin1(Name));
    return W;
}

}  // namespace

TDataTabKind TfrmView::DataTabKind() {
    return ViewFamilyDataTabKind(TfraDataOwner::TKind::View, 3);
}

TfrmView::TfrmView(TfrmObjectIntf* AOwner, TSourceMode Mode, int DefTopRecord)
    : TkxViewForm(AOwner, okView, Mode) {
    BuildViewActions();
    BuildDefineTab();
    BuildOtherTabs(DefTopRecord);
    // This must come after BuildViewActions, which has by then connected the action's changed
    // signal; through that signal the toolbar button is hidden as well.
    actDataGenerate->setVisible(DBVer() >= 90300);
    // bEnable decides both the height of the panel and whether the option controls are shown, so
    // the two can't disagree.
    L_bViewOptions.bEnable = DBVer() >= 90400;
    SetFieldTopHeight(L_bViewOptions.bEnable ? FieldTopClosed : FieldTopPlain);
    // Below the panel's edge they are out of reach of the mouse; hidden, of the keyboard too.
    for (QWidget* W : std::initializer_list<QWidget*>{btnOptionOpener, lblSecurityBarrier, cmbSecurityBarrier,
                                                       lblCheckOption, cmbCheckOption})
        W->setVisible(L_bViewOptions.bEnable);
}

TfrmView::~TfrmView() = default;

QWidget* TfrmView::Open(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                        TOpenMode OpenMode, int DefTopRecord) {
    return OpenView<TfrmView>(AOwner, okView, Schema, ObjectName, OpenMode, DefTopRecord);
}

void TfrmView::GetScript(const TkxScriptRequest& R) {
    WriteScript<TfrmView>(R, 0);
}

// Without an owner form the version is 0, which fails each version test here and leaves the
// generator and the options hidden.
int TfrmView::DBVer() const {
    return OwnerForm() ? OwnerForm()->DBVer() : 0;
}

// ---- Controls

void TfrmView::BuildViewActions() {
    actDataGenerate =
        MakeAction("actDataGenerate", u"生成(&W)"_s, u"テーブルデータを自動生成します。"_s, 103);
    BuildOutputActions(u"オブジェクトの情報を外部に出力します。"_s, QString());
    // Off until the first idle update.
    for (QAction* A : {actDataGenerate, actOutput, actPrint, actSave}) A->setEnabled(false);

    // Both buttons before the exit button.
    QAction* Exit = tolCmd->actions().value(tolCmd->actions().size() - 1);
    // Exit is the last action of the toolbar at this moment. Inserting each button before it gives
    // the order generator, output, exit.
    for (auto [Action, Name] : {std::pair{actDataGenerate, "btnDataGenerate"}, std::pair{actOutput, "btnOutput"}}) {
        auto* B = Named(new QToolButton(tolCmd), Name);
        B->setDefaultAction(Action);
        B->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        if (Action == actOutput) B->setPopupMode(QToolButton::InstantPopup);
        // The button follows its action's visibility (the generator from 9.3).
        QAction* Slot = tolCmd->insertWidget(Exit, B);
        // A toolbar shows or hides an inserted widget through the action that insertWidget
        // returned, so the visibility is set on Slot and not on the button. Slot is also the
        // context of the connection, which ends with it.
        connect(Action, &QAction::changed, Slot, [Slot, Action] { Slot->setVisible(Action->isVisible()); });
    }

    connect(actDataGenerate, &QAction::triggered, this,
            [this] { RunGuarded([this] { actDataGenerateExecute(); }); });
    // The generator works on an existing view and needs its window to be registered, so both are
    // asked again at each update.
    actList->SetOnUpdate(actDataGenerate, [this](QAction* A) {
        A->setEnabled(!IsNew() && HasWindowOpener(u"TfrmDataGenerate"_s));
    });
    mnuTool->addAction(actDataGenerate);
    mnuTool->addSeparator();
    mnuTool->addAction(actPrint);
}

void TfrmView::BuildDefineTab() {
    QVBoxLayout* Layout = BuildCommentRow();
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
        // The items and the empty text are set before Change is connected, so building the boxes
        // does not reach Onchange. The empty first item lets an option be left without a value.
        C->SetText(QString());
        connect(C, &TkxCustomComboBox::Change, this, &TfrmView::Onchange);
    }
    lblSecurityBarrier->setBuddy(cmbSecurityBarrier);
    lblCheckOption->setBuddy(cmbCheckOption);
    // The filter goes on after the option controls exist, because a resize of the panel leads to
    // LayoutFieldTop, which places all of them. The data tab is not built yet; the base FormResize
    // returns early in that case.
    pnlFieldTop->installEventFilter(this);
    connect(btnOptionOpener, &QToolButton::clicked, this, [this] { btnOptionOpenerClick(); });
    // The grid is added after the panel, so it lies below it and takes the height the panel
    // leaves.
    BuildColumnGrid(Layout);
    LayoutFieldTop();
}

void TfrmView::BuildOtherTabs(int DefTopRecord) {
    // BuildTabs creates the explain page among the common ones and returns it. The splitter inside
    // gives PlaceWherePanel a place above the plan for the condition panel.
    tabExplan = BuildTabs(u"tabExplan"_s, u"実行計画"_s, DataTabKind(), DefTopRecord);
    splExplan = Named(new QSplitter(Qt::Vertical, tabExplan), "splExplan");
    splExplan->setChildrenCollapsible(false);
    fraExplan = Named(new TfraExplan(splExplan), "fraExplan");
    splExplan->addWidget(fraExplan);
    FillPage(tabExplan, splExplan);
    // eventFilter turns a loss of focus on either of these into txtNameExit.
    for (QWidget* W : std::initializer_list<QWidget*>{txtName, cmbSchema}) W->installEventFilter(this);
}

void TfrmView::SetFieldTopHeight(int Height) {
    pnlFieldTop->setFixedHeight(Height);
    LayoutFieldTop();
}

void TfrmView::LayoutFieldTop() {
    // The places do not depend on the height; a closed panel simply cuts off what lies lower. The
    // comment box keeps 55 pixels free on the left and 4 on the right: a panel 300 wide gives it
    // 241. It never gets narrower than 40.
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
    // The state is read from the height alone. 60 lies between the closed 48 and the opened 100,
    // so a change to those constants must keep it between them.
    const bool Open = pnlFieldTop->height() <= 60;
    SetFieldTopHeight(Open ? FieldTopOpen : FieldTopClosed);
    btnOptionOpener->setText(Open ? u"▲オプション"_s : u"▼オプション"_s);
}

void TfrmView::FormResize() {
    TkxViewForm::FormResize();
    LayoutFieldTop();
}

bool TfrmView::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Resize && Watched == pnlFieldTop) FormResize();
    if (Event->type() == QEvent::FocusOut && (Watched == txtName || Watched == cmbSchema))
        RunGuarded([this, Watched] { txtNameExit(Watched); });
    // The events are only watched: the base class still gets them and decides whether they go on.
    return TkxViewForm::eventFilter(Watched, Event);
}

// ---- New and existing, tabs

void TfrmView::ChangedIsNew() {
    TkxViewForm::ChangedIsNew();
    // The base call has already brought the source tab to the front. A hidden instance takes no
    // focus.
    if (IsNew() && !IsHiddenInstance()) txtName->setFocus();
}

void TfrmView::AfterOpen() {
    FormResize();
}

// The data tab and the explain tab share one condition panel, which moves between their splitters.
// When it is already in place nothing happens, so btnWhereClick runs only on a real move back.
void TfrmView::PlaceWherePanel(bool Explain) {
    QWidget* Panel = fraDataTab->pnlWhere;
    QSplitter* Target = Explain ? splExplan : fraDataTab->splWhere;
    if (Panel->parentWidget() == Target) return;
    Target->insertWidget(0, Panel);
    Target->setStretchFactor(1, 1);
    // Qt hides a widget that gets a new parent, so it has to be shown again.
    Panel->show();
    if (!Explain) fraDataTab->btnWhereClick();
}

bool TfrmView::DeleteEnabled() const {
    return !IsNew() && pagObject->currentWidget() != tabData;
}

TkxMemo* TfrmView::CodeAssistEditor(TkxMemo* Asking) const {
    return Asking == fraMemo->txtSQL ? Asking : nullptr;
}

// ---- The data tab's host

int TfrmView::DataTabColumnRowCount() const {
    // Counts the columns that were read, not the grid's rows, because the grid keeps one blank row
    // when there are none.
    return int(FLoaded.Columns.size());
}

void TfrmView::DataTabLoad() {
    // The reload comes first, so the plan is made after the view has been read again.
    TkxViewForm::DataTabLoad();
    // A run started from the condition panel on the explain tab plans its statement again.
    if (pagObject->currentWidget() == tabExplan && !IsNew()) ShowExplain();
}

// ---- Registration

void RegisterViewWindow() {
    TkxDefinitionWindow Entry;
    Entry.Create = TkxTableWindowCreate(&TfrmView::Open);
    Entry.GetScript = &TfrmView::GetScript;
    RegisterDefinitionWindow(u"TfrmView"_s, Entry);
}
