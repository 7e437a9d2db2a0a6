/*
 * Provides the base of the child windows: their tie to an owner connection, their tab in the task
 * bar, their place in the MDI area and their closing. The constructor finds the owner;
 * AfterConstruction then prepares the child controls and binds the queries, so it has to run once
 * those children exist. The first setVisible(true) wraps the form in an MDI subwindow, and
 * Activated brings the connection combo and the task bar in line with it. Most work on the tab
 * goes through TaskTabIndex, which gives -1 when there is none. An application-wide key filter
 * feeds FormKeyDown.
 */
#include "controls/kxforms.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>

#include "controls/kxCommonData.h"
#include "controls/kxeditorsettings.h"
#include "controls/kxmemo.h"
#include "core/kxmainintf.h"
#include "core/kxsub.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_records.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/application.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/messages.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/stdctrls.h"

namespace {

// Gives an invalid QColor when ColorToRGB cannot resolve the value.
QColor ResolvedColor(TColor Color) {
    TColor Rgb = 0;
    return ColorToRGB(Color, Rgb) ? ColorToQColor(Rgb) : QColor();
}

// Hands key presses to the TkxForm that holds the focus before the focused control sees them.
class TKeyPreview : public QObject {
public:
    // Called by each form's constructor, but the static pointer keeps it to one filter; a second
    // one would pass the same key to FormKeyDown twice.
    static void Install() {
        static TKeyPreview* Filter = nullptr;
        if (!Filter) {
            Filter = new TKeyPreview(qApp);
            qApp->installEventFilter(Filter);
        }
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() != QEvent::KeyPress && Event->type() != QEvent::ShortcutOverride) return false;
        // Each key once: as it reaches the focus widget.
        QWidget* Focus = QApplication::focusWidget();
        if (Watched != Focus || !Focus) return false;
        TkxForm* Form = nullptr;
        // Climbs from the focus widget through its parents, so the nearest enclosing TkxForm gets
        // the key.
        for (QWidget* W = Focus; W && !Form; W = W->parentWidget()) Form = qobject_cast<TkxForm*>(W);
        if (!Form) return false;
        auto* Key = static_cast<QKeyEvent*>(Event);
        if (Event->type() == QEvent::ShortcutOverride) {
            // The page keys are the window's: no shortcut takes them.
            if (IsPageKey(Key)) {
                // Accepting the override makes Qt deliver the key as an ordinary KeyPress instead
                // of firing a shortcut; that press comes back through this filter and reaches
                // FormKeyDown.
                Event->accept();
                return true;
            }
            return false;
        }
        // True swallows the key, so the focused control does not see it; false lets it through.
        return Form->FormKeyDown(Key->key(), Key->modifiers());
    }

private:
    using QObject::QObject;
    static bool IsPageKey(const QKeyEvent* Key) {
        return (Key->key() == Qt::Key_PageUp || Key->key() == Qt::Key_PageDown) &&
               Key->modifiers().testFlag(Qt::ControlModifier);
    }
};

// Connection combo items in their connection's colours.
class TConnectionComboDelegate : public QStyledItemDelegate {
public:
    TConnectionComboDelegate(QComboBox* Combo) : QStyledItemDelegate(Combo), FCombo(Combo) {}
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override {
        TkxForm::ConnectionComboBoxDrawItem(FCombo, Index.row(), *Painter, Option.rect);
    }

private:
    QComboBox* FCombo;
};

// Paints the edit part of a connection combo the same way.
class TConnectionComboPainter : public QObject {
public:
    using QObject::QObject;

protected:
    // Replaces the combo's own painting: the style draws the frame and arrow, then
    // ConnectionComboBoxDrawItem fills the edit field. Install it on a QComboBox only, as the cast
    // is unchecked. Returning true keeps the normal paint from running over the result.
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() != QEvent::Paint) return false;
        auto* Combo = static_cast<QComboBox*>(Watched);
        QStylePainter Painter(Combo);
        QStyleOptionComboBox Option;
        Option.initFrom(Combo);
        Option.editable = Combo->isEditable();
        Option.currentText.clear();
        Painter.drawComplexControl(QStyle::CC_ComboBox, Option);
        const QRect Edit =
            Combo->style()->subControlRect(QStyle::CC_ComboBox, &Option, QStyle::SC_ComboBoxEditField, Combo);
        // With nothing selected the index is -1 and the field stays as the style drew it.
        if (Combo->currentIndex() >= 0)
            TkxForm::ConnectionComboBoxDrawItem(Combo, Combo->currentIndex(), Painter, Edit);
        return true;
    }
};

}  // namespace

TkxForm::TkxForm(QObject* AOwner) : QWidget(nullptr), FFormID(NewFormID()) {
    setObjectName(u"kxForm"_qs);
    QFont F(u"Noto Sans CJK JP"_qs);
    F.setPixelSize(12);
    setFont(F);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    TKeyPreview::Install();

    FUseLowerName = GlobalOption.UseLowerName;
    // The owner: a connection window, the main window's current connection, or the owner of
    // another child window.
    TfrmObjectIntf* Owner = nullptr;
    if (auto* Form = qobject_cast<TkxForm*>(AOwner))
        Owner = Form->OwnerForm();
    else if (auto* Conn = dynamic_cast<TfrmObjectIntf*>(AOwner))
        Owner = Conn;
    else if (GlobalMainWindow && AOwner && AOwner == GlobalMainWindow->Form())
        Owner = GlobalMainWindow->CurrentForm();
    if (Owner) {
        FOwnerForm = Owner;
        FOwnerWidget = Owner->Form();
    }
}

// The tab goes first, while TaskTabIndex can still match it to this window. The queries are closed
// here because the child objects are still alive in this body; QObject deletes them only
// afterwards.
TkxForm::~TkxForm() {
    if (GlobalMainWindow) {
        if (QTabBar* Bar = GlobalMainWindow->pagTaskBar()) {
            const int Tab = TaskTabIndex(true);
            if (Tab >= 0) Bar->removeTab(Tab);
        }
    }
    CloseQueries();
    if (ConnectionManager) ConnectionManager->RemoveHandle(FFormID);
}

// Runs its steps once, however often it is called. It cannot be folded into the base constructor,
// where the children that a derived constructor creates do not exist yet and findChildren would
// miss them.
void TkxForm::AfterConstruction() {
    if (FConstructed) return;
    FConstructed = true;
    PrepareComponents();
    // Queries the constructor left on no connection or another one go to the owner's.
    BindQueries(true);
    LoadWindowSettings();
}

void TkxForm::PrepareComponents() {
    for (QObject* O : findChildren<QObject*>()) {
        if (auto* Memo = qobject_cast<TkxMemo*>(O)) ApplyEditorSettings(Memo);
        if (FUseLowerName) {
            if (auto* Edit = dynamic_cast<TkxCustomEdit*>(O)) Edit->SetCharCase(TEditCharCase::ecNormal);
            if (auto* Combo = dynamic_cast<TkxCustomComboBox*>(O))
                Combo->SetCharCase(TEditCharCase::ecNormal);
        }
        // The first tab widget found becomes the one whose pages Ctrl+PageUp and Ctrl+PageDown
        // turn, unless FPageControl has already been set.
        if (!FPageControl) FPageControl = qobject_cast<QTabWidget*>(O);
    }
}

// With OnlyOthers, queries already on the owner's connection are left alone; without it,
// SetConnection is called on each query. Does nothing when there is no owner.
void TkxForm::BindQueries(bool OnlyOthers) {
    TfrmObjectIntf* Owner = OwnerForm();
    if (!Owner) return;
    TFDConnection* Target = &Owner->dbsMain();
    for (TFDQuery* Q : findChildren<TFDQuery*>())
        if (!OnlyOthers || Q->Connection() != Target) Q->SetConnection(Target);
}

void TkxForm::CloseQueries() {
    for (TFDQuery* Q : findChildren<TFDQuery*>()) {
        Q->Close();
        Q->Unprepare();
    }
}

void TkxForm::SetOwnerForm(TfrmObjectIntf* Value) {
    if (Value == OwnerForm()) return;
    FOwnerForm = Value;
    FOwnerWidget = Value ? Value->Form() : nullptr;
    BindQueries(false);
}

// The object type doubles as the index of the icon in the main window's image list. Setting the
// same value again does not refresh the icon.
void TkxForm::SetObjType(int Value) {
    if (Value == FObjType) return;
    FObjType = Value;
    SetTaskIcon(Value);
}

// ChangedIsNew is called even when the value stays the same.
void TkxForm::SetIsNew(bool Value) {
    FIsNew = Value;
    ChangedIsNew();
}

// Sets the icon on the form, its subwindow and its tab. A form without a subwindow yet loses
// nothing, since setVisible copies the form's icon when it creates one.
void TkxForm::SetTaskIcon(int ImageIndex) {
    const TImageList* Images = GlobalMainWindow ? GlobalMainWindow->imgMain() : nullptr;
    const QIcon Icon = Images ? Images->Icon(ImageIndex) : QIcon();
    setWindowIcon(Icon);
    if (FSubWindow) FSubWindow->setWindowIcon(Icon);
    const int Tab = TaskTabIndex(true);
    // A tab index of 0 or more implies that the main window and its task bar exist, so neither is
    // tested again here or in the other callers.
    if (Tab >= 0) GlobalMainWindow->pagTaskBar()->setTabIcon(Tab, Icon);
}

// Finds this window's tab, from the right end when FromLast is set: with 4 tabs the order is 3, 2,
// 1, 0. Gives -1 without a task bar, before CreateTaskButton has finished, or when no tab matches.
int TkxForm::TaskTabIndex(bool FromLast) const {
    QTabBar* Bar = GlobalMainWindow ? GlobalMainWindow->pagTaskBar() : nullptr;
    if (!Bar || !FHasTab) return -1;
    const int N = Bar->count();
    for (int I = 0; I < N; ++I) {
        const int Tab = FromLast ? N - 1 - I : I;
        if (WindowOfTaskTab(Bar, Tab) == this) return Tab;
    }
    return -1;
}

void TkxForm::CreateTaskButton() {
    if (ConnectionManager && OwnerForm()) ConnectionManager->AddHandle(FFormID, OwnerForm()->MYSID());
    QTabBar* Bar = GlobalMainWindow ? GlobalMainWindow->pagTaskBar() : nullptr;
    if (!Bar) return;
    const int Tab = Bar->addTab(QString());
    // The tab data is what links the tab to this window; TaskTabIndex relies on it, not on the
    // tab's text or position.
    Bar->setTabData(Tab, TaskTabData(this));
    Bar->setTabToolTip(Tab, windowTitle());
    Bar->setCurrentIndex(Tab);
    // Set last: a slot that runs during setCurrentIndex still gets -1 from TaskTabIndex.
    FHasTab = true;
}

QString TkxForm::TaskCaption() const {
    const int Tab = TaskTabIndex(true);
    return Tab >= 0 ? GlobalMainWindow->pagTaskBar()->tabText(Tab) : QString();
}

void TkxForm::SetTaskCaption(const QString& Value) {
    const int Tab = TaskTabIndex(true);
    if (Tab < 0) return;
    // Up to 16 characters are shown whole; a caption of 17 becomes its first 14 plus the ellipsis,
    // 15 in all.
    GlobalMainWindow->pagTaskBar()->setTabText(Tab, Value.size() <= 16 ? Value : Value.left(14) + u'…');
}

// Compares the schema with itself, so in text mode with Owner 1 the prefix is always empty.
QString TkxForm::GetSchemaPrefix(const QString& ASchema) const {
    return GetSchemaPrefixEx(ASchema, ASchema);
}

// Outside text mode a schema that is not blank always gets its prefix. In text mode the Owner
// option decides: 0 writes it, 1 writes it only when the two schemas differ, other values leave it
// out. With Owner 1, "app" against "app " gives nothing because both are trimmed, while "app"
// against "dbo" gives the quoted name and a dot.
QString TkxForm::GetSchemaPrefixEx(const QString& ASchema, const QString& ACompareSchema) const {
    if (SourceMode == TSourceMode::smText) {
        const int Owner = GlobalScriptOption.Owner;
        if (Owner == 1 && ASchema.trimmed() == ACompareSchema.trimmed()) return QString();
        if (Owner != 0 && Owner != 1) return QString();
    }
    if (ASchema.trimmed().isEmpty()) return QString();
    return QuoteRawIdent(ASchema) + u'.';
}

// Returns the first item whose connection window has this session, or -1; passed to
// setCurrentIndex, -1 clears the selection.
int TkxForm::GetItemIndexHasSessionID(const QComboBox* comboBox, int SessionID) {
    for (int I = 0; I < comboBox->count(); ++I) {
        TfrmObjectIntf* W = ConnectionWindowOfItem(comboBox, I);
        if (W && W->MYSID() == SessionID) return I;
    }
    return -1;
}

void TkxForm::SwitchConnectionDisplay() {
    TfrmObjectIntf* Owner = OwnerForm();
    if (!Owner) return;
    try {
        if (ConnectionManager) ConnectionManager->ChangeSessionID(FFormID, Owner->MYSID());
        if (GlobalMainWindow) {
            if (QComboBox* Combo = GlobalMainWindow->cmbDBName())
                Combo->setCurrentIndex(GetItemIndexHasSessionID(Combo, Owner->MYSID()));
            if (QTabBar* Bar = GlobalMainWindow->pagTaskBar()) Bar->update();
        }
    } catch (const std::exception&) {
        ShowMsg(u"Databaseコネクション表示の切り替えに失敗しました。"_qs, MB_ICONWARNING);
    }
}

// Shared by the drop-down list and the closed field, so both look alike. An item without a
// connection window is coloured as session 0. The painter's state is saved and restored because
// the caller goes on using it.
void TkxForm::ConnectionComboBoxDrawItem(const QComboBox* Control, int Index, QPainter& Painter,
                                         const QRect& Rect) {
    TfrmObjectIntf* W = ConnectionWindowOfItem(Control, Index);
    const qint32 Id = W ? W->MYSID() : 0;
    const TColor Back = ConnectionManager ? ConnectionManager->GetBackgroundColor(Id) : clBtnFace;
    const TColor Fore = ConnectionManager ? ConnectionManager->GetForegroundColor(Id) : clBtnText;
    Painter.save();
    Painter.fillRect(Rect, ResolvedColor(Back));
    Painter.setPen(ResolvedColor(Fore));
    Painter.setFont(Control->font());
    // Text stored under the display role wins over the item's own text.
    const QVariant Shown = Control->itemData(Index, ConnectionDisplayRole);
    Painter.drawText(Rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     Shown.isValid() ? Shown.toString() : Control->itemText(Index));
    Painter.restore();
}

// The delegate draws the drop-down items and the event filter the closed field. Both are children
// of the combo and are deleted with it.
void TkxForm::UseConnectionComboBoxDrawing(QComboBox* Control) {
    Control->setItemDelegate(new TConnectionComboDelegate(Control));
    Control->installEventFilter(new TConnectionComboPainter(Control));
}

// Returns true when the key is used up. Alt is only noted on the focused memo and still travels on
// to it; Ctrl with a page key is used up even when there is no page to turn to.
bool TkxForm::FormKeyDown(int Key, Qt::KeyboardModifiers Shift) {
    if (Key == Qt::Key_Alt) {
        if (auto* Memo = qobject_cast<TkxMemo*>(QApplication::focusWidget())) Memo->KeyDownAltKey = true;
        return false;
    }
    if ((Key == Qt::Key_PageUp || Key == Qt::Key_PageDown) && Shift.testFlag(Qt::ControlModifier)) {
        if (FPageControl && FPageControl->count() > 1) {
            FPageControl->setFocus();
            const int Step = Key == Qt::Key_PageUp ? -1 : 1;
            // Hidden and disabled pages are skipped, and the search stops at either end without
            // wrapping. From page 1 of 0 to 3 with page 2 disabled, Ctrl+PageDown goes to 3; from
            // 3 it changes nothing.
            for (int I = FPageControl->currentIndex() + Step; I >= 0 && I < FPageControl->count(); I += Step)
                if (FPageControl->isTabVisible(I) && FPageControl->isTabEnabled(I)) {
                    FPageControl->setCurrentIndex(I);
                    break;
                }
        }
        return true;
    }
    return false;
}

bool TkxForm::ObjectReadOnly() const {
    return GlobalObjectReadOnly;
}

// FormCloseQuery may refuse first, and then no question is asked. For a modified form, No closes
// without compiling, Cancel stays, and Yes closes only if Compile raised nothing and left
// FModified false. The window settings are saved only once closing is agreed.
bool TkxForm::CloseQuery() {
    bool CanClose = true;
    FormCloseQuery(CanClose);
    if (CanClose && FModified) {
        QMdiArea* Area = GlobalMainWindow ? GlobalMainWindow->mdiArea() : nullptr;
        if (Area && FSubWindow && Area->activeSubWindow() != FSubWindow && !ObjectReadOnly())
            Area->setActiveSubWindow(FSubWindow);
        switch (
            ShowMsg(u"情報が変更されています。コンパイルしますか？"_qs, MB_ICONQUESTION | MB_YESNOCANCEL)) {
            case IDCANCEL:
                CanClose = false;
                break;
            case IDYES:
                // A compile that raises has failed as well: its error is shown, the window stays.
                if (!RunGuarded([this] { Compile(this); }) || FModified) CanClose = false;
                break;
            default:
                break;
        }
    }
    if (CanClose) SaveWindowSettings();
    return CanClose;
}

void TkxForm::Close() {
    // Closing the subwindow makes Qt close the form inside it, so both branches end up in
    // closeEvent.
    if (FSubWindow)
        FSubWindow->close();
    else
        close();
}

void TkxForm::closeEvent(QCloseEvent* Event) {
    // Refused until the close is decided, so that a handler that raises keeps the window.
    Event->ignore();
    if (!CloseQuery()) return;
    if (ConnectionManager) ConnectionManager->RemoveHandle(FFormID);
    // Freeing is the default; FormClose can choose another action by changing it.
    TCloseAction Action = TCloseAction::caFree;
    FormClose(Action);
    // Inside the MDI area the subwindow is what gets hidden, minimized or deleted, and deleting it
    // takes the form along as its child.
    QWidget* Frame = FSubWindow ? static_cast<QWidget*>(FSubWindow) : this;
    switch (Action) {
        case TCloseAction::caNone:
            break;
        case TCloseAction::caHide:
            Frame->hide();
            break;
        case TCloseAction::caMinimize:
            Frame->showMinimized();
            break;
        case TCloseAction::caFree:
            // The one action that accepts the event; after the others it stays ignored, so Qt does
            // not close the window itself. Deletion is deferred because the form is still handling
            // this event.
            Event->accept();
            Frame->deleteLater();
            break;
    }
}

// A form in text mode is never shown. The first show with an MDI area creates the subwindow; later
// calls, and forms without an area, take the plain QWidget path.
void TkxForm::setVisible(bool Visible) {
    if (Visible && SourceMode == TSourceMode::smText) return;
    QMdiArea* Area = GlobalMainWindow ? GlobalMainWindow->mdiArea() : nullptr;
    if (Visible && !FSubWindow && Area) {
        FSubWindow = Area->addSubWindow(this);
        // closeEvent decides what becomes of the window, so Qt must not delete it on its own.
        FSubWindow->setAttribute(Qt::WA_DeleteOnClose, false);
        FSubWindow->setWindowIcon(windowIcon());
        connect(Area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* Sub) {
            // The area reports activations of all its subwindows, and null when none is active, so
            // only this form's own is let through.
            if (Sub && Sub == FSubWindow) Activated();
        });
        QWidget::setVisible(true);
        FSubWindow->show();
        if (Area->activeSubWindow() == FSubWindow) Activated();
        return;
    }
    QWidget::setVisible(Visible);
}

// FormActivate runs first, even without a main window. The rest selects the owner's connection in
// the combo and this form's tab in the task bar.
void TkxForm::Activated() {
    FormActivate();
    if (!GlobalMainWindow) return;
    if (TfrmObjectIntf* Owner = OwnerForm()) {
        if (QComboBox* Combo = GlobalMainWindow->cmbDBName()) {
            const auto& P = Owner->dbsMain().Params();
            const TRecParam Rec =
                SetRecParam(P.Value(u"Server"_qs), P.Value(u"Database"_qs), P.Value(u"MetaDefSchema"_qs),
                            P.Value(u"Port"_qs), P.Value(u"User_Name"_qs), QString(), QString(),
                            QString(), QString());
            int Item =
                Combo->findText(GetCaptionText(Rec, 0, false), Qt::MatchExactly | Qt::MatchCaseSensitive);
            // Two connections of one text: the owner's own session decides.
            if (Item >= 0) {
                TfrmObjectIntf* W = ConnectionWindowOfItem(Combo, Item);
                if (!W || W->MYSID() != Owner->MYSID()) {
                    // If items 0 and 2 carry the same text and the owner's session belongs to item
                    // 2, findText gives 0 and this search corrects it to 2. When no item has that
                    // session, the text match stands.
                    const int Own = GetItemIndexHasSessionID(Combo, Owner->MYSID());
                    if (Own >= 0) Item = Own;
                }
            }
            Combo->setCurrentIndex(Item);
        }
    }
    if (QTabBar* Bar = GlobalMainWindow->pagTaskBar()) {
        const int Tab = TaskTabIndex(false);
        if (Tab >= 0) Bar->setCurrentIndex(Tab);
        Bar->update();
    }
}

// The two program messages are answered here and go no further. A title change only updates the
// tab's tooltip and then continues to QWidget, which still has to handle it.
bool TkxForm::event(QEvent* Event) {
    if (TkxMessageEvent::As(Event, WM_DBLISTCHANGED)) {
        DBChange(this);
        return true;
    }
    if (TkxMessageEvent::As(Event, WM_REFRESHLIST)) {
        Reload(this);
        return true;
    }
    if (Event->type() == QEvent::WindowTitleChange) {
        const int Tab = TaskTabIndex(true);
        if (Tab >= 0) GlobalMainWindow->pagTaskBar()->setTabToolTip(Tab, windowTitle());
    }
    return QWidget::event(Event);
}
