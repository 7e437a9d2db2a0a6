/*
 * Builds the SQL editor frame: a header toolbar over the editor, with a tool palette to its right
 * that can be dragged, hidden and reopened. The constructor creates the controls and reads the
 * saved palette settings, but these take effect only when ShowData finds the host form and runs
 * InitPalette. Toolbar buttons borrow the main window's actions, while the frame handles saving to
 * a new file, font size and palette layout itself. Font changes from the wheel go through the spin
 * box, whose value signal updates the editor and its lexer. Settings pass through one helper that
 * opens and closes the registry key, and the destructor writes the palette state back.
 */
#include "sqlexec/rmemo.h"

#include <Qsci/qscilexer.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

#include "controls/kxcodeassist.h"
#include "controls/kxeditorsettings.h"
#include "controls/kxforms.h"
#include "controls/kximages.h"
#include "controls/kxmemo.h"
#include "core/kxmainintf.h"
#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_env.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_text.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/actionlist.h"
#include "platform/ui/application.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/messages.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"

using namespace Qt::StringLiterals;

namespace {

QString EditorKey() {
    return SettingsKeyPath(u"EDITOR"_s);
}

// Work on the settings' editor key, closed again however Work ends; a refused read or write
// leaves the values as they were.
template <class TWork>
void WithEditorKey(bool CanCreate, TWork Work) {
    // Without a registry Work never runs, so callers must give their fields usable values
    // beforehand.
    if (!GlobalRegistry) return;
    try {
        // The closer below is constructed only after the key opened, so a refused open is not
        // followed by a CloseKey. Its destructor swallows registry errors because an exception
        // leaving a destructor would end the program.
        if (!GlobalRegistry->OpenKey(EditorKey(), CanCreate)) return;
        struct TClose {
            ~TClose() {
                try {
                    GlobalRegistry->CloseKey();
                } catch (const ERegistryException&) {
                }
            }
        } Close;
        Work(*GlobalRegistry);
    } catch (const ERegistryException&) {
    }
}

// One hook shared by all frames, created on first use. While it is empty, SaveNewFile shows the
// real file dialog.
TMemoSaveDialogHook& SaveDialogHook() {
    static TMemoSaveDialogHook Hook;
    return Hook;
}

// Background of the strip that reopens the palette while the pointer is over it; eventFilter puts
// the application's button colour back on leave.
const QColor PaletteOpenHotColor(0xC8, 0xD8, 0xFF);

// The splitter between the editor and the palette: dragging it changes the palette's width.
class TPaletteSplitter : public QWidget {
public:
    TPaletteSplitter(QWidget* Palette, QWidget* Parent) : QWidget(Parent), FPalette(Palette) {
        setCursor(Qt::SplitHCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* E) override {
        // Global coordinates are needed because the splitter itself moves during the drag, which
        // would shift positions local to it.
        FStartX = E->globalPosition().toPoint().x();
        // setFixedWidth sets minimum and maximum alike, so the maximum is the width last assigned,
        // even if the layout has not applied it yet.
        FStartWidth = FPalette->maximumWidth();
    }
    void mouseMoveEvent(QMouseEvent* E) override {
        if (!(E->buttons() & Qt::LeftButton)) return;
        const int Limit = std::max(0, parentWidget()->width() - width());
        // The palette lies to the right of the splitter, so moving left widens it: pressed at x
        // 900 with width 200 and moved to 850, it becomes 200 - (850 - 900) = 250. The limit
        // leaves room for the splitter itself.
        const int W = std::clamp(FStartWidth - (E->globalPosition().toPoint().x() - FStartX), 0, Limit);
        FPalette->setFixedWidth(W);
    }

private:
    QWidget* FPalette;
    int FStartX = 0;
    int FStartWidth = 0;
};

// The name matters to callers: InitPalette finds btnFindNext by it. Icon and enabled state come
// later from the default action.
QToolButton* NewToolButton(const QString& Name, QWidget* Parent) {
    auto* B = new QToolButton(Parent);
    B->setObjectName(Name);
    B->setToolButtonStyle(Qt::ToolButtonIconOnly);
    B->setAutoRaise(true);
    return B;
}

}  // namespace

// ---- TkxCategoryPanel

TkxCategoryPanel::TkxCategoryPanel(const QString& Caption, int HeaderHeight, QWidget* Parent)
    : QWidget(Parent), FHeaderHeight(HeaderHeight) {
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    FHeader = new QToolButton(this);
    FHeader->setObjectName(u"Header"_s);
    FHeader->setText(Caption);
    FHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FHeader->setArrowType(Qt::RightArrow);
    FHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FHeader->setFixedHeight(HeaderHeight);
    FHeader->setAutoRaise(true);
    FBody = new QWidget(this);
    FBody->setObjectName(u"Body"_s);
    // A panel starts collapsed: the body is hidden and the height is fixed to the header's.
    FBody->setVisible(false);
    Layout->addWidget(FHeader);
    Layout->addWidget(FBody, 1);
    setFixedHeight(HeaderHeight);
    // A click only passes the signal on and does not change the panel; the frame decides which
    // category opens.
    connect(FHeader, &QToolButton::clicked, this, &TkxCategoryPanel::HeaderClicked);
}

QString TkxCategoryPanel::Caption() const {
    return FHeader->text();
}

void TkxCategoryPanel::SetExpanded(bool Value) {
    FExpanded = Value;
    FHeader->setArrowType(Value ? Qt::DownArrow : Qt::RightArrow);
    FBody->setVisible(Value);
    // Only collapsing sets a height here. After expanding, the panel keeps its old fixed height
    // until the caller sets a new one, which SizeCategories does in the frame.
    if (!Value) setFixedHeight(FHeaderHeight);
}

// ---- TfraMemo

const QList<QPair<QString, QString>>& TfraMemo::HeaderButtonActions() {
    // Pairs of button name and main window action name, in toolbar order. BuildHeader adds one
    // slot per pair and BindHeaderActions matches slots to pairs by index, so both must go through
    // the same list. A renamed button that starts a group must also be renamed in GroupStarts.
    static const QList<QPair<QString, QString>> List = {
        {u"btnUndo"_s, u"actEditUndo"_s},
        {u"btnRedo"_s, u"actEditRedo"_s},
        {u"btnFind"_s, u"actEditFind"_s},
        {u"btnFindNext"_s, u"actEditFindNext"_s},
        {u"btnFindPrev"_s, u"actEditFindPrev"_s},
        {u"btnReplace"_s, u"actEditReplace"_s},
        {u"btnFindClear"_s, u"actEditFindClear"_s},
        {u"btnRowJump"_s, u"actEditJump"_s},
        {u"btnUpperCase"_s, u"actEditUpperCase"_s},
        {u"btnLowerCase"_s, u"actEditLowerCase"_s},
        {u"btnHanToZen"_s, u"actEditHanToZen"_s},
        {u"btnZenToHan"_s, u"actEditZenToHan"_s},
        {u"btnIndent"_s, u"actEditIndentF"_s},
        {u"btnUnIndent"_s, u"actEditIndentR"_s},
        {u"btnEditComment"_s, u"actEditComment"_s},
        {u"btnSqlFormat"_s, u"actEditFormat"_s},
        {u"btnMacroRec"_s, u"actEditMacroRec"_s},
        {u"btnMacroExec"_s, u"actEditMacroExec"_s},
        {u"btnMacroSave"_s, u"actEditMacroSave"_s},
        {u"btnMacroLoad"_s, u"actEditMacroLoad"_s},
        {u"btnEditOpen"_s, u"actEditOpen"_s},
        {u"btnOpenField"_s, u"actViewField"_s},
        {u"btnOpenSqlTemplate"_s, u"actViewTemplate"_s},
    };
    return List;
}

TfraMemo::TfraMemo(QWidget* Parent) : QWidget(Parent) {
    setObjectName(u"fraMemo"_s);

    // The actions must exist before BuildHeader and BuildPalette, which attach buttons to them.
    actSaveNewFile = new QAction(u"名前を付けて保存"_s, this);
    actSaveNewFile->setObjectName(u"actSaveNewFile"_s);
    actSaveNewFile->setIcon(ButtonImages().Icon(18));
    actOpenEditOption = new QAction(u"エディタオプション"_s, this);
    actOpenEditOption->setObjectName(u"actOpenEditOption"_s);
    actOpenEditOption->setIcon(ButtonImages().Icon(156));
    actShowPalette = new QAction(this);
    actShowPalette->setObjectName(u"actShowPalette"_s);
    actHidePalette = new QAction(this);
    actHidePalette->setObjectName(u"actHidePalette"_s);
    connect(actSaveNewFile, &QAction::triggered, this, [this] { RunGuarded([this] { SaveNewFile(); }); });
    connect(actOpenEditOption, &QAction::triggered, this, [] {
        // The main window's action is looked up at each trigger, so nothing happens while there is
        // no main window or it lacks the action.
        if (QAction* A = GlobalMainWindow ? GlobalMainWindow->Action(u"actToolEditorOption"_s) : nullptr)
            A->trigger();
    });
    connect(actShowPalette, &QAction::triggered, this, &TfraMemo::ShowPalette);
    connect(actHidePalette, &QAction::triggered, this, &TfraMemo::HidePalette);

    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    BuildHeader();
    Layout->addWidget(pnlHeader);

    pnlBody = new QWidget(this);
    pnlBody->setObjectName(u"pnlBody"_s);
    auto* Body = new QHBoxLayout(pnlBody);
    Body->setContentsMargins(0, 0, 0, 0);
    Body->setSpacing(0);
    txtSQL = new TkxMemo(pnlBody, this);
    txtSQL->setObjectName(u"txtSQL"_s);
    Body->addWidget(txtSQL, 1);
    BuildPalette();
    Body->addWidget(splPalette);
    Body->addWidget(pnlToolPalette);
    Body->addWidget(pnlPaletteOpen);
    Layout->addWidget(pnlBody, 1);

    actEditor = new TkxActionList(this);
    // Saving is offered only while the editor holds text.
    actEditor->SetOnUpdate(actSaveNewFile, [this](QAction* A) { A->setEnabled(txtSQL->TextLength() > 0); });
    actEditor->SetOnUpdate(actOpenEditOption, [](QAction* A) { A->setEnabled(true); });

    // Ctrl with the wheel sizes the font also over the controls that take the wheel themselves.
    for (QWidget* W :
         {txtSQL->viewport(), static_cast<QWidget*>(spnFontSize), static_cast<QWidget*>(cmbTree)})
        W->installEventFilter(this);
    // Passing this as context ends the connection with the frame, so no call reaches a destroyed
    // editor.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState State) {
        if (State != Qt::ApplicationActive) ApplicationDeactivated();
    });

    // This only fills the fields; the palette is shown or hidden from them in InitPalette.
    ReadPaletteSettings();
}

TfraMemo::~TfraMemo() {
    WritePaletteSettings();
}

void TfraMemo::BuildHeader() {
    pnlHeader = new QWidget(this);
    pnlHeader->setObjectName(u"pnlHeader"_s);
    auto* Layout = new QHBoxLayout(pnlHeader);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    lblFileName = new QLabel(pnlHeader);
    lblFileName->setObjectName(u"lblFileName"_s);
    tlbHeader = new QToolBar(pnlHeader);
    tlbHeader->setObjectName(u"tlbHeader"_s);
    tlbHeader->setIconSize(QSize(16, 16));
    Layout->addWidget(lblFileName);
    Layout->addWidget(tlbHeader, 1);

    btnSaveNewFile = NewToolButton(u"btnSaveNewFile"_s, tlbHeader);
    btnSaveNewFile->setDefaultAction(actSaveNewFile);
    tlbHeader->addWidget(btnSaveNewFile);
    // A separator before each of these groups.
    static const QStringList GroupStarts = {u"btnUndo"_s,   u"btnFind"_s,     u"btnUpperCase"_s,
                                            u"btnIndent"_s, u"btnMacroRec"_s, u"btnEditOpen"_s};
    for (const auto& [Button, Action] : HeaderButtonActions()) {
        Q_UNUSED(Action);
        if (GroupStarts.contains(Button)) tlbHeader->addSeparator();
        // The toolbar's own action for the widget is kept, because a widget in a QToolBar is shown
        // and hidden through that action and not through the widget.
        FHeaderSlots << tlbHeader->addWidget(NewToolButton(Button, tlbHeader));
    }
    tlbHeader->addSeparator();
    btnOpenEditOption = NewToolButton(u"btnOpenEditOption"_s, tlbHeader);
    btnOpenEditOption->setDefaultAction(actOpenEditOption);
    tlbHeader->addWidget(btnOpenEditOption);
    BindHeaderActions();
}

// Runs while the header is built and again from InitPalette, so actions that the main window
// gained in between are picked up and their buttons appear.
void TfraMemo::BindHeaderActions() {
    const auto& List = HeaderButtonActions();
    for (int I = 0; I < List.size(); ++I) {
        // The cast relies on BuildHeader putting nothing but QToolButtons into these slots.
        auto* Button = static_cast<QToolButton*>(tlbHeader->widgetForAction(FHeaderSlots[I]));
        QAction* Main = GlobalMainWindow ? GlobalMainWindow->Action(List[I].second) : nullptr;
        if (Main && Button->defaultAction() != Main) Button->setDefaultAction(Main);
        // A command the main window does not have is not offered.
        FHeaderSlots[I]->setVisible(Main != nullptr);
    }
}

void TfraMemo::BuildPalette() {
    pnlToolPalette = new QWidget(pnlBody);
    pnlToolPalette->setObjectName(u"pnlToolPalette"_s);
    pnlToolPalette->setFixedWidth(DesignPaletteWidth);
    auto* Palette = new QVBoxLayout(pnlToolPalette);
    Palette->setContentsMargins(0, 0, 0, 0);
    Palette->setSpacing(0);

    ctgToolPalette = new QWidget(pnlToolPalette);
    ctgToolPalette->setObjectName(u"ctgToolPalette"_s);
    auto* Group = new QVBoxLayout(ctgToolPalette);
    Group->setContentsMargins(0, 0, 0, 0);
    Group->setSpacing(0);
    // Categories stack from top to bottom in the order of these calls.
    const auto NewCategory = [&](const QString& Name, const QString& Caption) {
        auto* C = new TkxCategoryPanel(Caption, CategoryHeaderHeight, ctgToolPalette);
        C->setObjectName(Name);
        Group->addWidget(C);
        return C;
    };
    cpnlObjTree = NewCategory(u"cpnlObjTree"_s, u"オブジェクトツリー"_s);
    cpnlEditFunc = NewCategory(u"cpnlEditFunc"_s, u"ショートカット登録済み機能"_s);
    cpnlRefSearch = NewCategory(u"cpnlRefSearch"_s, u"逆引き検索"_s);
    cpnlConvert = NewCategory(u"cpnlConvert"_s, u"SQLのプログラムソース化"_s);
    // The stretch takes the height left over, so collapsed headers stay together at the top.
    Group->addStretch(1);
    // The four panels must be created before this loop, since Category returns their pointers as
    // signal senders.
    for (int I = 0; I < 4; ++I)
        connect(Category(I), &TkxCategoryPanel::HeaderClicked, this, [this, I] {
            // Collapsing the open category is undone at once: one category is always open.
            if (Category(I)->Expanded())
                SizeCategories();
            else
                ExpandCategory(I);
        });
    // A change of the palette's height must resize the open category, whose height is fixed;
    // eventFilter reacts to the resize.
    ctgToolPalette->installEventFilter(this);

    // The tree's scope; the tree below it is the object palette's.
    pnlObjTreeHead = new QWidget(cpnlObjTree->Body());
    pnlObjTreeHead->setObjectName(u"pnlObjTreeHead"_s);
    auto* Head = new QHBoxLayout(pnlObjTreeHead);
    Head->setContentsMargins(0, 0, 0, 0);
    cmbTree = new QComboBox(pnlObjTreeHead);
    cmbTree->setObjectName(u"cmbTree"_s);
    cmbTree->addItems({u"すべてのスキーマ"_s, u"ログインスキーマ"_s, u"設定"_s});
    cmbTree->setMaxVisibleItems(20);
    Head->addWidget(cmbTree, 1);
    auto* TreeLayout = new QVBoxLayout(cpnlObjTree->Body());
    TreeLayout->setContentsMargins(0, 0, 0, 0);
    TreeLayout->addWidget(pnlObjTreeHead);
    TreeLayout->addStretch(1);
    // The activated signal comes only from a choice by the user, so setCurrentIndex in InitPalette
    // does not write the setting back.
    connect(cmbTree, &QComboBox::activated, this, &TfraMemo::cmbTreeSelect);

    // Both queries start without a connection; BindPaletteQueries supplies the host's.
    qryObjTree = new TFDQuery(this);
    qryObjTree->setObjectName(u"qryObjTree"_s);
    qryObjList = new TFDQuery(this);
    qryObjList->setObjectName(u"qryObjList"_s);

    pnlToolPaletteFooter = new QWidget(pnlToolPalette);
    pnlToolPaletteFooter->setObjectName(u"pnlToolPaletteFooter"_s);
    auto* Footer = new QHBoxLayout(pnlToolPaletteFooter);
    Footer->setContentsMargins(4, 2, 4, 2);
    lblFontSize = new QLabel(u"フォントサイズ"_s, pnlToolPaletteFooter);
    lblFontSize->setObjectName(u"lblFontSize"_s);
    spnFontSize = new QSpinBox(pnlToolPaletteFooter);
    spnFontSize->setObjectName(u"spnFontSize"_s);
    // These limits also bound the wheel, because WheelFontSize changes the size through this box.
    spnFontSize->setRange(6, 50);
    spnFontSize->setValue(10);
    btnToolPaletteClose = new QPushButton(u"パレットを閉じる"_s, pnlToolPaletteFooter);
    btnToolPaletteClose->setObjectName(u"btnToolPaletteClose"_s);
    Footer->addWidget(lblFontSize);
    Footer->addWidget(spnFontSize);
    Footer->addStretch(1);
    Footer->addWidget(btnToolPaletteClose);
    // The flag separates a size the user picked from one InitPalette merely displays.
    connect(spnFontSize, &QSpinBox::valueChanged, this, [this](int Value) {
        if (!FSettingFontSize) SetEditorFontSize(Value);
    });
    connect(btnToolPaletteClose, &QPushButton::clicked, actHidePalette, &QAction::trigger);

    Palette->addWidget(ctgToolPalette, 1);
    Palette->addWidget(pnlToolPaletteFooter);

    // The splitter resizes the palette through the pointer given here, so the palette is built
    // first.
    splPalette = new TPaletteSplitter(pnlToolPalette, pnlBody);
    splPalette->setObjectName(u"splPalette"_s);
    splPalette->setFixedWidth(SplitterWidth);

    pnlPaletteOpen = new QLabel(u"<<"_s, pnlBody);
    pnlPaletteOpen->setObjectName(u"pnlPaletteOpen"_s);
    pnlPaletteOpen->setAlignment(Qt::AlignCenter);
    pnlPaletteOpen->setAutoFillBackground(true);
    // Zero width stands for hidden. ShowPalette and HidePalette swap widths between this strip and
    // the palette with its splitter, so one side is at zero whenever the other is open.
    pnlPaletteOpen->setFixedWidth(0);
    pnlPaletteOpen->installEventFilter(this);
}

// An index other than the three named ones gives cpnlConvert, so the result is not null once
// BuildPalette has run.
TkxCategoryPanel* TfraMemo::Category(int Index) const {
    switch (Index) {
        case ctObjTree:
            return cpnlObjTree;
        case ctEditFunc:
            return cpnlEditFunc;
        case ctRefSearch:
            return cpnlRefSearch;
        default:
            return cpnlConvert;
    }
}

// Walks up from the parent to the nearest enclosing TkxForm; nullptr while the frame stands in
// none, which ShowData and DBChanged take as nothing to do.
TkxForm* TfraMemo::HostForm() const {
    for (QObject* P = parent(); P; P = P->parent())
        if (auto* Form = qobject_cast<TkxForm*>(P)) return Form;
    return nullptr;
}

// ---- Settings

void TfraMemo::ReadPaletteSettings() {
    WithEditorKey(true, [this](TkxRegistry& Reg) {
        L_bShowToolPallete = Reg.GetBool(u"ShowToolPallete"_s, true);
        L_iToolPalleteIndex = Reg.GetInteger(u"ToolPalleteIndex"_s, 0);
    });
}

// Visibility and category index are saved, but not the palette width, which lasts only as long as
// the frame.
void TfraMemo::WritePaletteSettings() {
    WithEditorKey(true, [this](TkxRegistry& Reg) {
        Reg.WriteBool(u"ShowToolPallete"_s, L_bShowToolPallete);
        Reg.WriteInteger(u"ToolPalleteIndex"_s, L_iToolPalleteIndex);
    });
}

void TfraMemo::ReadSchemaDisp() {
    // Set first because the callback does not run when the key cannot be opened. Index 1 is the
    // login schema entry of cmbTree.
    L_nSchemaDisp = 1;
    WithEditorKey(true, [this](TkxRegistry& Reg) { L_nSchemaDisp = Reg.GetInteger(u"SchemaDisp"_s, 1); });
}

void TfraMemo::cmbTreeSelect(int Index) {
    L_nSchemaDisp = Index;
    // The key is not created here. If it cannot be opened, the choice still holds in L_nSchemaDisp
    // for this frame but is not stored.
    WithEditorKey(false, [Index](TkxRegistry& Reg) { Reg.WriteInteger(u"SchemaDisp"_s, Index); });
    LoadObjectTree();
}

// ---- Binding to the host

void TfraMemo::BindPaletteQueries() {
    TFDConnection* Connection = OwnerForm() ? &OwnerForm()->dbsMain() : nullptr;
    qryObjTree->SetConnection(Connection);
    qryObjList->SetConnection(Connection);
}

void TfraMemo::LoadObjectTree() {}

void TfraMemo::ClearReverseLookup() {}

void TfraMemo::ShowData() {
    TkxForm* Host = HostForm();
    if (!Host) return;
    L_wOwnerForm = Host->OwnerForm();
    FOwnerWidget = L_wOwnerForm ? L_wOwnerForm->Form() : nullptr;
    TkxWaitCursor Wait(crHourGlass);
    InitPalette();
    LoadObjectTree();
}

// Rebinds to the host's current owner without InitPalette, so the open category, font size and
// palette width stay as the user left them.
void TfraMemo::DBChanged() {
    TkxForm* Host = HostForm();
    if (!Host) return;
    L_wOwnerForm = Host->OwnerForm();
    FOwnerWidget = L_wOwnerForm ? L_wOwnerForm->Form() : nullptr;
    BindPaletteQueries();
    LoadObjectTree();
    ClearReverseLookup();
}

void TfraMemo::InitPalette() {
    BindPaletteQueries();
    // Hiding this category leaves three in view, so one open category shares the palette with two
    // collapsed headers. SizeCategories counts on that number.
    cpnlEditFunc->setVisible(false);
    ExpandCategory(ctObjTree);
    BindHeaderActions();
    if (auto* FindNext = tlbHeader->findChild<QToolButton*>(u"btnFindNext"_s)) FindNext->setDown(false);
    // The editor settings are applied before the font size is read below, so the spin box shows
    // the size the editor really has.
    ApplyEditorSettings(txtSQL);
    txtSQL->update();
    // setValue emits valueChanged before it returns. Without the flag, merely showing the size
    // would run SetEditorFontSize and give every lexer style that one size.
    FSettingFontSize = true;
    spnFontSize->setValue(EditorFontSize());
    FSettingFontSize = false;
    ReadSchemaDisp();
    cmbTree->setCurrentIndex(L_nSchemaDisp);
    if (L_bShowToolPallete)
        ShowPalette();
    else
        HidePalette();
    SizeCategories();
}

// ---- The palette

void TfraMemo::ShowPalette() {
    int W = L_wPaletteWidth;
    // A remembered width below the minimum or wider than the frame gives way to the default: 900
    // remembered in a frame 600 wide is not used. The test needs the frame's current width, so it
    // is made at each opening.
    if (W < MinPaletteWidth || W > width()) W = DefaultPaletteWidth;
    pnlToolPalette->setFixedWidth(W);
    pnlPaletteOpen->setFixedWidth(0);
    splPalette->setFixedWidth(SplitterWidth);
    L_bShowToolPallete = true;
}

void TfraMemo::HidePalette() {
    // The width must be read before it is set to zero, or ShowPalette would have nothing to
    // restore.
    L_wPaletteWidth = pnlToolPalette->maximumWidth();
    pnlToolPalette->setFixedWidth(0);
    splPalette->setFixedWidth(0);
    pnlPaletteOpen->setFixedWidth(OpenStripWidth);
    L_bShowToolPallete = false;
}

// Opens one category and closes the other three. The sizing comes last, because SetExpanded leaves
// the opened panel at its former height.
void TfraMemo::ExpandCategory(int Index) {
    L_bExpanding = true;
    for (int I = 0; I < 4; ++I) Category(I)->SetExpanded(I == Index);
    L_bExpanding = false;
    L_iToolPalleteIndex = Index;
    SizeCategories();
}

void TfraMemo::SizeCategories() {
    // The open category gets what two collapsed headers and 8 spare pixels leave, but never less
    // than its own header. With headers of 24 and a palette 500 high that is 500 - 48 - 8 = 444.
    const int H = std::max(CategoryHeaderHeight, ctgToolPalette->height() - 2 * CategoryHeaderHeight - 8);
    for (int I = 0; I < 4; ++I)
        if (Category(I)->Expanded()) Category(I)->setFixedHeight(H);
}

// ---- Font size

int TfraMemo::EditorFontSize() const {
    // With a lexer the lexer's fonts are the editor's.
    if (const QsciLexer* Lexer = txtSQL->lexer()) return Lexer->defaultFont().pointSize();
    return txtSQL->font().pointSize();
}

// Sets the size on the editor's font and, when there is a lexer, on its default font and each
// described style, since the lexer's fonts override the editor's. Copying each font and changing
// its size alone keeps family, bold and italic per style.
void TfraMemo::SetEditorFontSize(int Size) {
    QFont F = txtSQL->font();
    F.setPointSize(Size);
    txtSQL->setFont(F);
    if (QsciLexer* Lexer = txtSQL->lexer()) {
        QFont D = Lexer->defaultFont();
        D.setPointSize(Size);
        Lexer->setDefaultFont(D);
        for (int Style = 0; Style < 128; ++Style) {
            // QScintilla lexers return an empty description for style numbers they do not use, so
            // those are passed over.
            if (Lexer->description(Style).isEmpty()) continue;
            QFont S = Lexer->font(Style);
            S.setPointSize(Size);
            Lexer->setFont(S, Style);
        }
    }
    // The margins have a font of their own; without this, line numbers would keep the old size
    // beside the resized text.
    QFont M = F;
    txtSQL->setMarginsFont(M);
}

// Going through the spin box keeps the shown and the real size equal. At 6 or 50 a further step
// leaves the value unchanged, so no signal follows and the editor is not touched.
void TfraMemo::WheelFontSize(int Steps) {
    spnFontSize->setValue(spnFontSize->value() + Steps);
}

// ---- Events

bool TfraMemo::event(QEvent* Event) {
    if (Event->type() == MessageEventType(WM_CODEASSIST)) {
        auto* Request = dynamic_cast<TkxCodeAssistEvent*>(Event);
        TfrmObjectIntf* Owner = OwnerForm();
        if (Request && Owner) {
            // The code assist gets the host form as its window, or the frame itself when it has no
            // host.
            QWidget* Window = HostForm();
            CodeAssist(Request->Memo(), Window ? Window : this, Owner->qryCodeAssist(),
                       Owner->dbsMain().Params().Value(u"MetaDefSchema"_s), Owner->DBVer(),
                       Owner->g_bPostgresPlus(), Owner->DBAMODE(), Request->Point());
        }
        // The request counts as handled even when there is no owner to serve it, so it does not
        // reach the base class.
        return true;
    }
    if (Event->type() == QEvent::Wheel) {
        auto* W = static_cast<QWheelEvent*>(Event);
        if (W->modifiers() & Qt::ControlModifier) {
            // A wheel event over the frame itself takes the same path as the filtered ones, so all
            // of them share one FWheelDelta.
            eventFilter(this, Event);
            return true;
        }
    }
    return QWidget::event(Event);
}

bool TfraMemo::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Wheel) {
        auto* W = static_cast<QWheelEvent*>(Event);
        // Without Ctrl the event passes on, and the control under the pointer scrolls as usual.
        if (!(W->modifiers() & Qt::ControlModifier)) return QWidget::eventFilter(Watched, Event);
        // A wheel notch is 120, but fine-grained devices send smaller parts, so the rest is
        // carried over: three events of 50 make 150, which is one step with 30 kept. A single
        // event of 240 makes two steps, and negative values work the same way downwards.
        FWheelDelta += W->angleDelta().y();
        while (FWheelDelta >= 120) {
            FWheelDelta -= 120;
            WheelFontSize(1);
        }
        while (FWheelDelta <= -120) {
            FWheelDelta += 120;
            WheelFontSize(-1);
        }
        // Consuming the event keeps the editor, spin box or combo box from also acting on it.
        W->accept();
        return true;
    }
    if (Watched == ctgToolPalette && Event->type() == QEvent::Resize) {
        SizeCategories();
    } else if (Watched == pnlPaletteOpen) {
        if (Event->type() == QEvent::Enter || Event->type() == QEvent::Leave) {
            QPalette P = pnlPaletteOpen->palette();
            P.setColor(QPalette::Window, Event->type() == QEvent::Enter
                                             ? PaletteOpenHotColor
                                             : QApplication::palette().color(QPalette::Button));
            pnlPaletteOpen->setPalette(P);
        } else if (Event->type() == QEvent::MouseButtonRelease) {
            // A click on the strip opens the palette through the action, on release of the button.
            actShowPalette->trigger();
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TfraMemo::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    SizeCategories();
}

// When another application takes over, the release of Alt goes there and not to the editor.
// Clearing the flag and the selection mode keeps the editor from coming back as if the key were
// still down.
void TfraMemo::ApplicationDeactivated() {
    txtSQL->SetSelectionMode(smNormal);
    txtSQL->KeyDownAltKey = false;
}

// ---- Text width

int TfraMemo::StrByteLength(const QString& i_sText) const {
    int N = 0;
    const int Tab = txtSQL->tabWidth();
    for (const QChar C : i_sText) {
        if (C == u'\t')
            N += Tab;
        else
            N += C.unicode() < 0x80 ? 1 : 2;
    }
    return N;
}

// ---- Saving under a new name

QString TfraMemo::ProposedFileName(const QString& Schema, const QString& Name) {
    const QString N = SanitizeFileName(Name);
    if (N.isEmpty()) return u"Script.sql"_s;
    const QString S = SanitizeFileName(Schema);
    return (S.isEmpty() ? N : S + u'.' + N) + u".sql"_s;
}

QString TfraMemo::FileNameWithExtension(const QString& FileName, int FilterIndex) {
    if (IsKnownFileExt(FileName)) return FileName;
    // The index counts from 0 in the order of the filters in SaveNewFile: 1 is the text filter, so
    // "q" becomes "q.txt", while the SQL and all-files filters give "q.sql". Reordering the
    // filters means changing this test.
    return FileName + (FilterIndex == 1 ? u".txt"_s : u".sql"_s);
}

void TfraMemo::SetSaveDialogHook(TMemoSaveDialogHook Hook) {
    SaveDialogHook() = std::move(Hook);
}

// Returns true only after the file was written; a cancelled dialog or a refused overwrite returns
// false and leaves the modified state alone.
bool TfraMemo::SaveNewFile() {
    QString Schema, Name;
    // A host that does not supply name parts leaves both texts empty, so the proposal becomes
    // "Script.sql".
    if (auto* Source = dynamic_cast<TkxMemoFileNameSource*>(HostForm()))
        Source->MemoFileNameParts(Schema, Name);
    TMemoSaveDialogRequest Request;
    Request.Title = u"名前を付けて保存"_s;
    Request.FileName = ProposedFileName(Schema, Name);
    Request.Filters =
        QStringList{u"SQLファイル(*.sql)"_s, u"テキストファイル(*.txt)"_s, u"すべてのファイル(*.*)"_s};
    TMemoSaveDialogAnswer Answer;
    if (SaveDialogHook()) {
        Answer = SaveDialogHook()(this, Request);
    } else {
        QFileDialog Dialog(this, Request.Title);
        Dialog.setAcceptMode(QFileDialog::AcceptSave);
        Dialog.setNameFilters(Request.Filters);
        Dialog.selectFile(Request.FileName);
        if (Dialog.exec() == QDialog::Accepted && !Dialog.selectedFiles().isEmpty()) {
            Answer.FileName = Dialog.selectedFiles().first();
            // indexOf gives -1 for a filter that is not in the list; the bound turns that into 0,
            // the SQL filter.
            Answer.FilterIndex = std::max<int>(0, Request.Filters.indexOf(Dialog.selectedNameFilter()));
        }
    }
    // A cancelled dialog leaves the answer empty and ends here, before an extension could turn it
    // into a name.
    if (Answer.FileName.isEmpty()) return false;
    const QString FileName = FileNameWithExtension(Answer.FileName, Answer.FilterIndex);
    // The dialog asked about the name typed; a file under the name with the extension added
    // is not overwritten without asking either.
    if (FileName != Answer.FileName && QFileInfo::exists(FileName) &&
        ShowMsg(FileName + u" はすでに存在します。\r\n上書きしますか？"_s, MB_YESNO | MB_ICONQUESTION) !=
            IDYES)
        return false;
    // Writing comes before clearing the modified state, so if it raises, the text still counts as
    // unsaved and no success message appears.
    txtSQL->Lines.SaveToFile(FileName, GetFileEncoding(), false);
    txtSQL->SetModified(false);
    ShowMsg(u"ファイルに出力しました。"_s, MB_ICONINFORMATION);
    return true;
}
