/*
 * Runs one SQL statement through qryData and shows the result in two grids on one data source,
 * with the commands to sort, edit, delete, walk and total it. Control runs in a fixed order:
 * SetSQL stores the text, Prepare closes the old result and loads the text with any sort, and Open
 * adds the record limit and runs it. A data link then calls qryDataAfterOpenClose, which refreshes
 * buttons, widths and titles. Commands that run the statement again pass through ConfirmRerun
 * first. FGridType decides which grid is visible and which one the commands act on.
 */
#include "sqlexec/rdata.h"

#include <algorithm>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QDir>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/kxdbgridh.h"
#include "controls/kxdbgridv.h"
#include "controls/kxeditorsettings.h"
#include "controls/kximages.h"
#include "core/kxmainintf.h"
#include "core/kxsub_env.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_workspace.h"
#include "platform/db/dataset.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/exception.h"
#include "platform/inifile/inifile.h"
#include "platform/ui/application.h"
#include "platform/ui/dbgridlink.h"
#include "platform/ui/editcmd.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"
#include "sqlexec/rdata_sql.h"

namespace {

// The first section holds one width per column name, the second a single width for all columns of
// grdData2 under KeyAll.
const QString SectionV = QStringLiteral("COLWIDTH_V");
const QString SectionH = QStringLiteral("COLWIDTH_H");
const QString KeyAll = QStringLiteral("(ALL)");
// Results with this many columns or more keep the grid's own widths.
constexpr int MaxWidthColumns = 100;

// Puts saved bind values back after the statement text changed: by name, else by position.
void RestoreParams(TFDParams& To, const TFDParams& From) {
    // A statement whose parameters were not created gets the saved names first, so that the loop
    // below has entries to fill.
    if (To.Count() == 0)
        for (int I = 0; I < From.Count(); ++I) To.Add(From[I].Name());
    for (int I = 0; I < To.Count(); ++I) {
        // A name match wins over position. With To = {a, b} and From = {B, a}, a takes From[1] and
        // b takes From[0]. An entry with neither a match nor a saved value at its position stays
        // as it is.
        const TFDParam* Same = nullptr;
        for (int J = 0; J < From.Count() && !Same; ++J)
            if (From[J].Name().compare(To[I].Name(), Qt::CaseInsensitive) == 0) Same = &From[J];
        if (!Same && I < From.Count()) Same = &From[I];
        if (Same) To[I] = *Same;
    }
}

// True when a function of calls is volatile on the server: one of that name in its schema, or
// for a name without schema in a schema of the search path (overloads count alike).
bool CallsVolatileFunction(TFDQuery& Query, TFDConnection* Connection,
                           const std::vector<TDataFunctionCall>& Calls) {
    // A statement that calls no function needs no trip to the server.
    if (Calls.empty() || !Connection) return false;
    QJsonArray List;
    // The pair order matters: the SQL below reads element 0 as the schema and element 1 as the
    // function name.
    for (const TDataFunctionCall& C : Calls) List.append(QJsonArray{C.Schema, C.Name});
    Query.Close();
    if (Query.Connection() != Connection) Query.SetConnection(Connection);
    Query.SetParamCreate(true);
    Query.SetCachedStatement(true);
    // All calls travel as one bound JSON value, so the text stays the same for any number of them
    // and no name is spliced into the SQL. current_schemas(true) includes the implicitly searched
    // schemas, so unqualified built-ins in pg_catalog are found too.
    Query.SetSQL(QStringLiteral(
        "SELECT EXISTS (SELECT 1 FROM pg_catalog.json_array_elements(:calls::pg_catalog.json) AS c(e) "
        "JOIN pg_catalog.pg_proc p ON p.proname = c.e ->> 1 "
        "JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace "
        "WHERE p.provolatile = 'v' AND CASE WHEN c.e ->> 0 = '' "
        "THEN n.nspname = ANY (pg_catalog.current_schemas(true)) ELSE n.nspname = c.e ->> 0 END)"));
    Query.ParamByName(QStringLiteral("calls"))
        .SetAsString(QString::fromUtf8(QJsonDocument(List).toJson(QJsonDocument::Compact)));
    // Declared before Open so that its cleanup also runs when opening or reading the answer
    // throws.
    TFDQueryCloser Closer(Query);
    Query.Open();
    return Query.Fields(0).AsBoolean();
}

// Turns a width option counted in letters into pixels of the widget's font: 20 letters at 7 pixels
// each give about 140. Negative counts are taken as 0.
int LettersWidth(const QWidget* W, int Letters) {
    return QFontMetrics(W->font()).horizontalAdvance(QString(std::max(Letters, 0), u'A'));
}

}  // namespace

// Tells the frame when qryData opened or closed, whoever opened it. It sits on a data source
// of its own, made after dsrTableData, so the grids have laid themselves out first.
class TfraData::TOpenCloseLink : public TDataLink {
public:
    explicit TOpenCloseLink(TfraData* Frame) : FFrame(Frame) {}

protected:
    // Opening and closing both arrive here, so the handler has to ask IsOpen which of the two
    // happened.
    void ActiveChanged() override { FFrame->qryDataAfterOpenClose(); }

private:
    TfraData* FFrame;
};

// The order of the steps counts: queries and data source come first, then the controls that use
// them, then the link that reports to those controls. Without an owner the kind is Other, which
// switches off the branches that read from FOwner.
TfraData::TfraData(QWidget* Parent, TfraDataOwner* Owner)
    : QWidget(Parent), FOwner(Owner), FKind(Owner ? Owner->DataOwnerKind() : TfraDataOwner::TKind::Other) {
    setObjectName(QStringLiteral("fraData"));
    qryData = new TFDQuery(this);
    qryData->setObjectName(QStringLiteral("qryData"));
    qryTemp = new TFDQuery(this);
    qryTemp->setObjectName(QStringLiteral("qryTemp"));
    // Both queries share the connection of the owner's form; without a form they are left
    // unconnected here.
    if (FOwner && FOwner->DataOwnerForm()) {
        qryData->SetConnection(&FOwner->DataOwnerForm()->dbsMain());
        qryTemp->SetConnection(&FOwner->DataOwnerForm()->dbsMain());
    }
    // One data source serves both grids, so they share the current record and a switch of
    // direction keeps the position.
    dsrTableData = new TDataSource(this);
    dsrTableData->setObjectName(QStringLiteral("dsrTableData"));
    dsrTableData->SetDataSet(qryData);

    BuildControls();
    BuildMenus();

    FWatchSource = std::make_unique<TDataSource>();
    FWatchSource->SetDataSet(qryData);
    FWatchLink = std::make_unique<TOpenCloseLink>(this);
    // Connected after BuildControls and BuildMenus, because the handler it calls enables and
    // disables the buttons and actions made there.
    FWatchLink->SetDataSource(FWatchSource.get());

    ApplyEditorSettings(grdData1);
    ApplyEditorSettings(grdData2);
    // Sets just the button. The query's ReadOnly flag and the grids' edit options follow at the
    // next Prepare, through ApplyUpdateToggle.
    btnUpdate->setChecked(GlobalOption.UpdateMode);
    btnUpdate->setEnabled(true);
    // The same two kinds for which ApplyTitleCaptions can look up comments.
    btnComHeader->setEnabled(FKind == TfraDataOwner::TKind::Table || FKind == TfraDataOwner::TKind::View);
    // This flips FGridType, so the grid shown first is the one opposite to the field's initial
    // value. It also binds both grids to the data source.
    btnGridTypeClick();
    // Called by hand because nothing has been opened yet: it puts the buttons and menu items into
    // their closed state.
    qryDataAfterOpenClose();
}

TfraData::~TfraData() {
    // The widths of a table's data are kept when its window closes.
    try {
        // An exception leaving a destructor would end the program, so a failure to write the
        // widths is dropped.
        qryDataBeforeClose();
    } catch (...) {
    }
    // Detached while the frame is still whole. qryData is a child object and is destroyed later by
    // the base class, when a callback into this frame would reach members that are already gone.
    FWatchLink->SetDataSource(nullptr);
    grdData1->SetDataSource(nullptr);
    grdData2->SetDataSource(nullptr);
}

// Places the button strip at the left and gives both grids the same stretch. As one grid is hidden
// at a time, the visible one takes all the remaining space.
void TfraData::BuildControls() {
    auto* Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);

    scrButton = new QScrollArea(this);
    scrButton->setObjectName(QStringLiteral("scrButton"));
    scrButton->setFrameShape(QFrame::NoFrame);
    scrButton->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrButton->setWidgetResizable(true);
    tolLeft = new QWidget;
    tolLeft->setObjectName(QStringLiteral("tolLeft"));
    tolLeft->setFocusPolicy(Qt::StrongFocus);
    auto* Bar = new QVBoxLayout(tolLeft);
    Bar->setContentsMargins(1, 1, 1, 1);
    Bar->setSpacing(1);
    const TImageList& Images = ObjectImages();
    // Buttons appear from top to bottom in the order of these calls. Image is an index into
    // ObjectImages.
    auto Button = [&](QToolButton*& B, const char* Name, const QString& Hint, int Image, bool Check = false) {
        B = new QToolButton(tolLeft);
        B->setObjectName(QString::fromLatin1(Name));
        B->setToolTip(Hint);
        B->setIcon(Images.Icon(Image));
        B->setAutoRaise(true);
        B->setCheckable(Check);
        // Without a focus policy a click leaves the focus in the grid or its cell editor.
        B->setFocusPolicy(Qt::NoFocus);
        Bar->addWidget(B);
    };
    auto Separator = [&](QFrame*& S, const char* Name) {
        S = new QFrame(tolLeft);
        S->setObjectName(QString::fromLatin1(Name));
        S->setFrameShape(QFrame::HLine);
        S->setFrameShadow(QFrame::Sunken);
        Bar->addWidget(S);
    };
    Button(btnUpdate, "btnUpdate", QStringLiteral(u"結果を編集可能にする"), 88, true);
    Button(btnGridType, "btnGridType", QStringLiteral(u"出力方向変更"), 87);
    Button(btnComHeader, "btnComHeader", QStringLiteral(u"コメントを列名として表示"), 159, true);
    Button(btnExcel, "btnExcel", QStringLiteral(u"結果をExcelファイルに出力する"), 44);
    Button(btnCopy, "btnCopy", QStringLiteral(u"結果をクリップボードに出力する"), 21);
    Button(btnCSV, "btnCSV", QStringLiteral(u"結果をCSVファイルに出力する"), 158);
    Separator(btnS1, "btnS1");
    Button(btnIns, "btnIns", QStringLiteral(u"レコードの挿入"), 39);
    Button(btnDel, "btnDel", QStringLiteral(u"レコードの削除"), 40);
    Separator(btnS2, "btnS2");
    Button(btnFirst, "btnFirst", QString(), 37);
    Button(btnPrev, "btnPrev", QString(), 35);
    Button(btnNext, "btnNext", QString(), 36);
    Button(btnLast, "btnLast", QString(), 38);
    Bar->addStretch(1);
    scrButton->setWidget(tolLeft);
    // Room for the scroll bar too, which a short frame shows beside the buttons.
    scrButton->setFixedWidth(tolLeft->sizeHint().width() +
                             scrButton->verticalScrollBar()->sizeHint().width() + 2);
    Layout->addWidget(scrButton);

    grdData1 = new TkxDBGridV(this);
    grdData1->setObjectName(QStringLiteral("grdData1"));
    grdData2 = new TkxDBGridH(this);
    grdData2->setObjectName(QStringLiteral("grdData2"));
    // Starting set for both grids. ApplyUpdateToggle later adds or removes dgEditing and
    // dgAlwaysShowEditor and leaves the rest alone.
    const TDBGridOptions Options = dgEditing | dgAlwaysShowEditor | dgTitles | dgIndicator | dgColumnResize |
                                   dgColLines | dgRowLines | dgTabs | dgConfirmDelete | dgCancelOnExit |
                                   dgMultiSelect;
    grdData1->SetOptions(Options);
    grdData2->SetOptions(Options);
    Layout->addWidget(grdData1, 1);
    Layout->addWidget(grdData2, 1);

    dtpInputDate = new QDateTimeEdit(this);
    dtpInputDate->setObjectName(QStringLiteral("dtpInputDate"));
    dtpInputDate->setCalendarPopup(true);
    dtpInputDate->hide();
    // Qt emits dateTimeChanged for values set by code as well as for those entered by the user.
    connect(dtpInputDate, &QDateTimeEdit::dateTimeChanged, this, [this] { dtpInputDateChange(); });
    connect(dtpInputDate, &QDateTimeEdit::editingFinished, this, [this] { dtpInputDateCloseUp(); });

    // By the time clicked arrives, a checkable button has already changed its state, so
    // btnUpdateClick reads the new one. setChecked does not emit clicked and can be used there to
    // put the state back.
    connect(btnUpdate, &QToolButton::clicked, this, [this] { btnUpdateClick(); });
    connect(btnGridType, &QToolButton::clicked, this, [this] { btnGridTypeClick(); });
    connect(btnComHeader, &QToolButton::clicked, this, [this] { btnComHeaderClick(); });
    connect(btnIns, &QToolButton::clicked, this, [this] { btnInsClick(); });
    connect(btnDel, &QToolButton::clicked, this, [this] { btnDelClick(); });
    connect(btnFirst, &QToolButton::clicked, this, [this] { btnFirstClick(); });
    connect(btnPrev, &QToolButton::clicked, this, [this] { btnPrevClick(); });
    connect(btnNext, &QToolButton::clicked, this, [this] { btnNextClick(); });
    connect(btnLast, &QToolButton::clicked, this, [this] { btnLastClick(); });
    connect(btnExcel, &QToolButton::clicked, this, [this] { btnExcelClick(); });
    connect(btnCopy, &QToolButton::clicked, this, [this] { btnCopyClick(); });
    connect(btnCSV, &QToolButton::clicked, this, [this] { btnCSVClick(); });

    // Both grids lead to the same actions; the handlers differ just in whether they receive a
    // column or a row.
    grdData1->OnTitleClick = [this](TColumn* C) { grdData1TitleClick(C); };
    grdData2->OnTitleClick = [this](TRow* R) { grdData2TitleClick(R); };
    grdData1->OnDrawColumnCell = [this](QObject*, QPainter* P, const QRect& Rect, int, TColumn* C,
                                        TGridDrawState State) { DrawColumnCell(P, Rect, C, int(State)); };
    grdData2->OnDrawRowCell = [this](QObject*, const QRect& Rect, int, TRow* R, TGridDrawState State) {
        DrawRowCell(grdData2->Canvas(), Rect, R, int(State));
    };
    // The edit button and the double click of either grid end in the same handler, despite its
    // grdData1 name.
    grdData1->OnEditButtonClick = [this](QObject*) { grdData1EditButtonClick(); };
    grdData2->OnEditButtonClick = [this](QObject*) { grdData1EditButtonClick(); };
    grdData1->OnDblClick = [this](QObject*) { grdData1EditButtonClick(); };
    grdData2->OnDblClick = [this](QObject*) { grdData1EditButtonClick(); };
    // Key is passed on by reference so that the handler can set it to 0 for a key it has used up;
    // eventFilter relies on the same convention.
    grdData1->OnKeyDown = [this](QObject*, int& Key, Qt::KeyboardModifiers Shift) {
        GridKeyDown(Key, Shift);
    };
    grdData2->OnKeyDown = [this](QObject*, int& Key, Qt::KeyboardModifiers Shift) {
        GridKeyDown(Key, Shift);
    };
    grdData1->OnMouseMove = [this](QObject*, Qt::KeyboardModifiers, int X, int Y) {
        grdData1MouseMove(X, Y);
    };
    grdData2->OnMouseMove = [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
        grdData2MouseMove(X, Y);
    };
    // The context menu is taken from the viewports, while editors may be added under the grid or
    // its viewport, so both are watched.
    for (QWidget* W : {static_cast<QWidget*>(grdData1), static_cast<QWidget*>(grdData2), grdData1->viewport(),
                       grdData2->viewport()})
        W->installEventFilter(this);
    // Covers the children that exist already; later ones are caught through ChildAdded. A widget
    // reached twice still holds the filter once, since Qt moves an installed filter instead of
    // adding it again.
    for (QWidget* Grid : {static_cast<QWidget*>(grdData1), static_cast<QWidget*>(grdData2)})
        for (QWidget* C : Grid->findChildren<QWidget*>()) C->installEventFilter(this);
}

// Insert and delete share the button handlers. The column menu acts on SelectedColumn or
// SelectedRow, which is set just before that menu appears.
void TfraData::BuildMenus() {
    popRecord = new QMenu(this);
    popRecord->setObjectName(QStringLiteral("popRecord"));
    auto Item = [](QMenu* Menu, QAction*& A, const char* Name, const QString& Caption) {
        A = Menu->addAction(Caption);
        A->setObjectName(QString::fromLatin1(Name));
    };
    Item(popRecord, mnuIns, "mnuIns", QStringLiteral(u"レコードの挿入(&I)"));
    Item(popRecord, mnuCopy, "mnuCopy", QStringLiteral(u"レコードのコピー(&C)"));
    Item(popRecord, mnuPaste, "mnuPaste", QStringLiteral(u"レコードの貼り付け(&V)"));
    Item(popRecord, mnuDel, "mnuDel", QStringLiteral(u"レコードの削除(&D)"));
    popColumn = new QMenu(this);
    popColumn->setObjectName(QStringLiteral("popColumn"));
    Item(popColumn, mnuSort, "mnuSort", QStringLiteral(u"並び替え(&S)"));
    mnugroup = popColumn->addMenu(QStringLiteral(u"集計情報を表示(&T)"));
    mnugroup->setObjectName(QStringLiteral("mnugroup"));
    Item(mnugroup, mnuCount, "mnuCount", QStringLiteral(u"件数(&C)"));
    Item(mnugroup, mnuSum, "mnuSum", QStringLiteral(u"合計(&S)"));
    Item(mnugroup, mnuAverage, "mnuAverage", QStringLiteral(u"平均(&A)"));
    Item(mnugroup, mnuMax, "mnuMax", QStringLiteral(u"最大(&M)"));
    Item(mnugroup, mnuMin, "mnuMin", QStringLiteral(u"最小(&N)"));

    connect(mnuIns, &QAction::triggered, this, [this] { btnInsClick(); });
    connect(mnuCopy, &QAction::triggered, this, [this] { mnuCopyClick(); });
    connect(mnuPaste, &QAction::triggered, this, [this] { mnuPasteClick(); });
    connect(mnuDel, &QAction::triggered, this, [this] { btnDelClick(); });
    // aboutToShow comes before any item can be chosen, the total items in the submenu included, so
    // their target is up to date when they run.
    connect(popColumn, &QMenu::aboutToShow, this, [this] { popColumnPopup(); });
    connect(mnuSort, &QAction::triggered, this, [this] { mnuSortClick(); });
    // The text is handed to DataAggregateStatement as it stands and also picks the label in
    // Aggregate. Another function needs a label branch there, as unknown names end up with the one
    // for the minimum.
    connect(mnuCount, &QAction::triggered, this, [this] { Aggregate(QStringLiteral("COUNT")); });
    connect(mnuSum, &QAction::triggered, this, [this] { Aggregate(QStringLiteral("SUM")); });
    connect(mnuAverage, &QAction::triggered, this, [this] { Aggregate(QStringLiteral("AVG")); });
    connect(mnuMax, &QAction::triggered, this, [this] { Aggregate(QStringLiteral("MAX")); });
    connect(mnuMin, &QAction::triggered, this, [this] { Aggregate(QStringLiteral("MIN")); });
}

// ---------------------------------------------------------------------------------------------
// Properties

void TfraData::SetSQL(const QString& Value) {
    // Stores the text without touching qryData; Prepare loads it. The sort is dropped because its
    // column number belongs to the previous statement.
    FSQL = Value;
    FSort.clear();
    FDesc = false;
}

// True shows grdData1, with fields as columns; false shows grdData2, with fields as rows.
void TfraData::SetGridType(bool Value) {
    FGridType = Value;
    ShowGrids();
}

// Key columns are kept for tables alone. For other kinds the list is emptied, so ApplyKeyTitles
// colours nothing.
void TfraData::SetPrimary(const QStringList& Value) {
    FPrimary.clear();
    if (FKind == TfraDataOwner::TKind::Table) FPrimary = Value;
}

bool TfraData::IsOpen() const {
    return qryData->Active();
}

bool TfraData::Writable() const {
    // A result the data layer cannot attribute to one table with its key is not writable either.
    return qryData->Active() && !qryData->UpdateOptions().ReadOnly && qryData->CanModify();
}

TCustomGrid* TfraData::VisibleGrid() const {
    return FGridType ? static_cast<TCustomGrid*>(grdData1) : static_cast<TCustomGrid*>(grdData2);
}

void TfraData::ShowGrids() {
    grdData1->setVisible(FGridType);
    grdData2->setVisible(!FGridType);
}

void TfraData::BindGrids() {
    // A grid already on the source keeps its columns (widths, buttons, title colours).
    if (grdData1->DataSource() != dsrTableData) grdData1->SetDataSource(dsrTableData);
    if (grdData2->DataSource() != dsrTableData) grdData2->SetDataSource(dsrTableData);
}

void TfraData::btnGridTypeClick() {
    FGridType = !FGridType;
    ShowGrids();
    BindGrids();
}

// FComHeader holds the state and the button is set from it, so the two agree even when this is
// called without a click.
void TfraData::btnComHeaderClick() {
    FComHeader = !FComHeader;
    btnComHeader->setChecked(FComHeader);
    ApplyTitleCaptions();
}

// Writes the titles of the visible grid. With FComHeader off each title returns to the server's
// name; with it on, a table or view column takes its comment and other kinds keep what they show.
void TfraData::ApplyTitleCaptions() {
    const TfraDataOwner::TKind Kind = FKind;
    // The comment of a column from the owner's column grid; empty when the name is not there.
    auto Comment = [&](const QString& Name, int NameCol, int CommentCol) {
        // Row numbers start at 1 and include the last row, so the loop runs to the count itself.
        // For a table, a name found in column 1 of row 2 yields the text in column 6 of row 2.
        for (int R = 1; R <= FOwner->DataColumnRowCount(); ++R)
            if (FOwner->DataColumnCell(NameCol, R) == Name) return FOwner->DataColumnCell(CommentCol, R);
        return QString();
    };
    auto Caption = [&](TFDField* F, const QString& Current) -> QString {
        if (!F) return Current;
        if (!FComHeader) return ServerName(F);
        // The two numbers are the name and comment columns of the owner's grid, which differ
        // between tables and views. FOwner is set whenever these branches are reached, since FKind
        // came from it.
        if (Kind == TfraDataOwner::TKind::Table) return Comment(ServerName(F), 1, 6);
        if (Kind == TfraDataOwner::TKind::View) return Comment(ServerName(F), 0, 3);
        return Current;
    };
    if (FGridType) {
        for (int I = 0; I < grdData1->Columns().Count(); ++I) {
            TColumn* C = grdData1->Columns().Items(I);
            C->Title()->SetCaption(Caption(C->Field(), C->Title()->Caption()));
        }
    } else {
        for (int I = 0; I < grdData2->Rows().Count(); ++I) {
            TRow* R = grdData2->Rows().Items(I);
            R->Title()->SetCaption(Caption(R->Field(), R->Title()->Caption()));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Prepare and Open

QString TfraData::PreparedText() const {
    // FSort holds the 1-based result column as text, and empty means unsorted. The sort is built
    // from the untouched FSQL each time, so sorts do not pile up in the text.
    if (FSort.isEmpty()) return FSQL;
    return DataSortStatement(FSQL, FSort.toInt(), FDesc);
}

// Leaves qryData closed with its new text. The caller puts bind values back where needed and then
// calls Open.
void TfraData::Prepare() {
    TkxWaitCursor Wait;
    // Has to come before Close, because widths are saved only while the result is open.
    qryDataBeforeClose();
    qryData->Close();
    qryData->SetSQL(PreparedText());
    // Set while the query is closed, so the next Open already runs with the right ReadOnly flag.
    ApplyUpdateToggle();
}

// Carries the state of btnUpdate to the query and to both grids, so that a change of direction
// needs no further work.
void TfraData::ApplyUpdateToggle() {
    const bool ReadOnly = !btnUpdate->isChecked();
    qryData->UpdateOptions().ReadOnly = ReadOnly;
    const TDBGridOptions EditOptions = dgEditing | dgAlwaysShowEditor;
    if (ReadOnly) {
        grdData1->SetOptions(grdData1->Options() & ~EditOptions);
        grdData2->SetOptions(grdData2->Options() & ~EditOptions);
        // Ends an edit in progress, whose cell editor would otherwise stay open after the options
        // are gone.
        grdData1->SetEditorMode(false);
        grdData2->SetEditorMode(false);
    } else {
        grdData1->SetOptions(grdData1->Options() | EditOptions);
        grdData2->SetOptions(grdData2->Options() | EditOptions);
    }
}

void TfraData::CheckClientEncoding() {
    // The option's name is checked by the server with a bound value; the data layer reads text
    // as UTF-8, which the server converts any database encoding to, so that one stays set.
    qryTemp->Close();
    if (qryTemp->Connection() != qryData->Connection()) qryTemp->SetConnection(qryData->Connection());
    qryTemp->SetParamCreate(true);
    qryTemp->SetCachedStatement(true);
    // pg_char_to_encoding returns -1 for a name the server does not know, hence the comparison
    // with 0.
    qryTemp->SetSQL(
        QStringLiteral("SELECT pg_catalog.pg_char_to_encoding(:name) >= 0 AS known, "
                       "pg_catalog.current_setting('client_encoding') AS current"));
    qryTemp->ParamByName(QStringLiteral("name")).SetAsString(GlobalOption.CharacterSet);
    bool Known = false;
    QString Current;
    {
        // The braces end the first query before another statement goes out on the same connection.
        TFDQueryCloser Closer(*qryTemp);
        qryTemp->Open();
        Known = qryTemp->Fields(0).AsBoolean();
        Current = qryTemp->Fields(1).AsString();
    }
    if (!Known)
        throw EKxException(QStringLiteral(u"クライアントの文字コード \"%1\" はサーバーで使用できません。")
                               .arg(GlobalOption.CharacterSet));
    // Sent only when the session differs. The false in set_config makes the setting last for the
    // session instead of the current transaction.
    if (Current.compare(u"UTF8", Qt::CaseInsensitive) != 0)
        qryTemp->Connection()->ExecSQL(
            QStringLiteral("SELECT pg_catalog.set_config('client_encoding', 'UTF8', false)"));
}

// Expects the text that Prepare has just loaded. The extra steps apply to tables, views and
// materialized views; other statements run as written.
void TfraData::Open() {
    TkxWaitCursor Wait;
    const bool Family = FKind == TfraDataOwner::TKind::Table || FKind == TfraDataOwner::TKind::View ||
                        FKind == TfraDataOwner::TKind::MView;
    if (Family) {
        // The limit goes into the query's text and not into FSQL, so later sorts and totals start
        // from the unlimited statement.
        qryData->SetSQL(DataLimitStatement(qryData->SQL(), FOwner->DataRecordLimit()));
        CheckClientEncoding();
    }
    // The data link runs qryDataAfterOpenClose during this call, so the field list is filled when
    // the lines below use it.
    qryData->Open();
    if (Family) CheckHiddenColumns();
    if (FComHeader) ApplyTitleCaptions();
}

void TfraData::CheckHiddenColumns() {
    // The data layer shows every column the server described; a grid with fewer columns than
    // that left some out.
    const int Shown = FGridType ? grdData1->Columns().Count() : grdData2->Rows().Count();
    // With 12 fields and 11 grid columns the message appears; with 12 of each it does not.
    if (Shown < qryData->FieldCount())
        ShowMsg(QStringLiteral(u"表示できないデータ型を持つ列が存在するため、\n\r対象列は表示されません。"),
                MB_ICONINFORMATION);
}

// ---------------------------------------------------------------------------------------------
// Sorting

bool TfraData::ConfirmRerun() const {
    // Read again without asking only what reads rows and changes nothing: a query whose
    // functions are immutable or stable.
    bool Plain = DataIsPlainSelect(FSQL);
    // The server is asked only after the text has passed as a plain select, so other statements go
    // straight to the question.
    if (Plain) {
        try {
            Plain = !CallsVolatileFunction(*qryTemp, qryData->Connection(), DataCalledFunctions(FSQL));
        } catch (const EFDException&) {
            Plain = false;  // the server gave no answer: ask
        }
    }
    if (Plain) return true;
    // False means the user declined. Callers ask before they change the sort or close the result,
    // so a refusal leaves the shown data as it was.
    return ShowMsg(QStringLiteral(u"この SQL をもう一度実行します。よろしいですか？"),
                   MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

// Gives the 1-based position in the result, 3 for the third field, or 0 for a field that is not in
// it. It follows the order of the result, not that of the grid's columns.
int TfraData::ResultColumnOf(TFDField* Field) const {
    for (size_t I = 0; I < FResultFields.size(); ++I)
        if (FResultFields[I] == Field) return int(I) + 1;
    return 0;
}

// FServerNames runs parallel to FResultFields, both filled on opening, so one index serves both.
// An unknown field falls back to its display label and a null one to an empty text.
QString TfraData::ServerName(const TFDField* Field) const {
    for (size_t I = 0; I < FResultFields.size(); ++I)
        if (FResultFields[I] == Field) return FServerNames[int(I)];
    return Field ? Field->DisplayLabel() : QString();
}

// The first sort on a column is ascending and a repeat turns it round: 3 gives column 3 ascending,
// 3 again descending, then 2 gives column 2 ascending. The question comes first, so a refusal
// changes neither FSort nor FDesc.
void TfraData::SortBy(int Index) {
    if (!IsOpen()) return;
    if (!ConfirmRerun()) return;
    const QString K = QString::number(Index);
    if (FSort != K) {
        FSort = K;
        FDesc = false;
    } else {
        FDesc = !FDesc;
    }
    // The bind values go back by position after the text changed.
    const TFDParams Saved = qryData->Params();
    Prepare();
    RestoreParams(qryData->Params(), Saved);
    Open();
}

void TfraData::grdData1TitleClick(TColumn* Column) {
    if (!IsOpen() || !Column) return;
    const int N = ResultColumnOf(Column->Field());
    // Without a known field the grid's own 0-based index, raised by one, stands in for the result
    // position.
    SortBy(N > 0 ? N : Column->Index() + 1);
}

void TfraData::grdData2TitleClick(TRow* Row) {
    if (!IsOpen() || !Row) return;
    const int N = ResultColumnOf(Row->Field());
    SortBy(N > 0 ? N : Row->Index() + 1);
}

// ---------------------------------------------------------------------------------------------
// After open and close

void TfraData::qryDataAfterOpenClose() {
    // Runs after each opening and closing. The lists hold pointers to the query's fields, so they
    // are emptied in both cases and refilled only for an open result.
    const bool Active = IsOpen();
    const bool Write = Writable();
    FResultFields.clear();
    FServerNames.clear();
    if (Active)
        for (int I = 0; I < qryData->FieldCount(); ++I) {
            // Filled before ApplyColumnWidths below, which finds saved widths through these names.
            FResultFields.push_back(&qryData->Fields(I));
            FServerNames << qryData->Fields(I).DisplayLabel();
        }
    for (QToolButton* B : {btnExcel, btnCopy, btnCSV, btnFirst, btnPrev, btnNext, btnLast}) B->setEnabled(Active);
    for (QAction* A : popColumn->actions()) A->setEnabled(Active);
    for (QAction* A : mnugroup->actions()) A->setEnabled(Active);
    mnuCopy->setEnabled(Active);
    // Insert, delete and paste need a writable result, while copying, output and walking need just
    // an open one. The menu items copy the state of the buttons.
    btnIns->setEnabled(Write);
    btnDel->setEnabled(Write);
    mnuIns->setEnabled(btnIns->isEnabled());
    mnuDel->setEnabled(btnDel->isEnabled());
    mnuPaste->setEnabled(btnDel->isEnabled());
    if (!Active) return;
    ApplyColumnWidths();
    ApplyEditButtons();
    ApplyKeyTitles();
}

// The parts are kept separately for the width file's name, and joined with a dot, unquoted, in
// FTableName.
void TfraData::SetTableName(const QString& Schema, const QString& Table) {
    FSchemaName = Schema;
    FObjectName = Table;
    FTableName = Schema + u'.' + Table;
}

// Clears the schema so that one from an earlier call cannot be combined with the new name.
void TfraData::SetTableName(const QString& Value) {
    FSchemaName.clear();
    FObjectName = Value;
    FTableName = Value;
}

// Guards loading and saving alike, so a result without a table of its own neither reads nor writes
// a width file.
bool TfraData::KeepsWidths() const {
    return FKind == TfraDataOwner::TKind::Table && !FObjectName.isEmpty();
}

QString TfraData::WidthFileName() const {
    // The table's own ini file, shared with its WHERE history.
    return WhereHistoryFileName(FSchemaName, FObjectName);
}

QString TfraData::WidthKey(TColumn* Column) const {
    // Widths are kept by column name whatever the title shows.
    return Column->Field() ? ServerName(Column->Field()) : Column->Title()->Caption();
}

// Works on an open result with fewer than MaxWidthColumns columns, the same bound that
// qryDataBeforeClose uses for saving.
void TfraData::ApplyColumnWidths() {
    if (!grdData1->DataSource() || grdData1->Columns().Count() >= MaxWidthColumns) return;
    const int WV = LettersWidth(grdData1, GlobalOption.DataColWidthV);
    const int WH = LettersWidth(grdData1, GlobalOption.DataColWidthH);
    TDBGridColumns& Columns = grdData1->Columns();
    if (KeepsWidths()) {
        QDir().mkpath(GlobalOption.TempDir);
        const TMemIniFile Ini(WidthFileName(), GetFileEncoding());
        for (int I = Columns.Count() - 1; I >= 0; --I) {
            TColumn* C = Columns.Items(I);
            // 0 stands for no entry. A saved width is used as it is, even above the cap; otherwise
            // the grid's width is cut to the cap. With WV = 140, an unsaved 300 becomes 140, an
            // unsaved 80 stays, and a saved 300 stays 300.
            const int W = Ini.ReadInteger(SectionV, WidthKey(C), 0);
            if (W >= 1)
                C->SetWidth(W);
            else if (C->Width() >= 0)
                C->SetWidth(std::min(C->Width(), WV));
        }
        if (grdData2->DataSource()) {
            // grdData2 shows records side by side, so one width serves all of them and no name is
            // needed as key.
            const int W = Ini.ReadInteger(SectionH, KeyAll, 0);
            grdData2->SetDefaultColWidth(W >= 1 ? W : WH);
        }
    } else {
        for (int I = Columns.Count() - 1; I >= 0; --I) {
            TColumn* C = Columns.Items(I);
            if (C->Width() >= 0) C->SetWidth(std::min(C->Width(), WV));
        }
    }
}

// Gives text, blob and date fields a button in both grids, which leads to grdData1EditButtonClick.
// Columns without a field get none.
void TfraData::ApplyEditButtons() {
    auto Ellipsis = [](TFDField* F) {
        if (!F) return false;
        switch (F->DataType()) {
            case ftBlob:
            case ftMemo:
            case ftWideMemo:
            case ftString:
            case ftWideString:
            case ftFixedWideChar:
            case ftDate:
            case ftDateTime:
                return true;
            default:
                return false;
        }
    };
    if (grdData1->DataSource())
        for (int I = 0; I < grdData1->Columns().Count(); ++I) {
            TColumn* C = grdData1->Columns().Items(I);
            if (Ellipsis(C->Field())) C->SetButtonStyle(cbsEllipsis);
        }
    if (grdData2->DataSource())
        for (int I = 0; I < grdData2->Rows().Count(); ++I) {
            TRow* R = grdData2->Rows().Items(I);
            if (Ellipsis(R->Field())) R->SetButtonStyle(cbsEllipsis);
        }
}

// Marks the key columns in both grids, whichever is visible, so the colour is there after a change
// of direction.
void TfraData::ApplyKeyTitles() {
    const QColor Key(0xFF, 0xF5, 0x87);
    for (const QString& Name : std::as_const(FPrimary)) {
        TFDField* F = qryData->FindField(Name);
        // A key column may be absent from the statement's select list.
        if (!F) continue;
        for (int I = 0; I < grdData1->Columns().Count(); ++I) {
            TColumn* C = grdData1->Columns().Items(I);
            if (C->Field() != F) continue;
            C->Title()->SetColor(Key);
            break;
        }
        for (int I = 0; I < grdData2->Rows().Count(); ++I) {
            TRow* R = grdData2->Rows().Items(I);
            if (R->Field() != F) continue;
            R->Title()->SetColor(Key);
            break;
        }
    }
}

// Must run while the result is open and FServerNames is filled, as the widths are stored under
// those names. Each Close of qryData in this code is preceded by a call to it.
void TfraData::qryDataBeforeClose() {
    if (!IsOpen() || !KeepsWidths() || !grdData1->DataSource() ||
        grdData1->Columns().Count() >= MaxWidthColumns)
        return;
    QDir().mkpath(GlobalOption.TempDir);
    TMemIniFile Ini(WidthFileName(), GetFileEncoding());
    for (int I = 0; I < grdData1->Columns().Count(); ++I) {
        TColumn* C = grdData1->Columns().Items(I);
        // Stores the current width whether the user set it or the cap did. A column cut from 300
        // to 140 is saved as 140, and a later change of the cap no longer affects it.
        Ini.WriteInteger(SectionV, WidthKey(C), C->Width());
    }
    Ini.WriteInteger(SectionH, KeyAll, grdData2->DefaultColWidth());
    // The values above are held in memory until this call writes the file.
    Ini.UpdateFile();
}

// ---------------------------------------------------------------------------------------------
// Editing on and off, insert, delete, walking

void TfraData::btnUpdateClick() {
    // With no result open the button keeps its new state, and the next Prepare applies it.
    if (!IsOpen()) return;
    if (!ConfirmRerun()) {
        // The click has already switched the button, so a refusal has to switch it back.
        btnUpdate->setChecked(!btnUpdate->isChecked());
        return;
    }
    const TFDParams Saved = qryData->Params();
    Prepare();
    RestoreParams(qryData->Params(), Saved);
    Open();
    // Whether the result can be changed is known only after opening. Clearing the check here does
    // not start another run, as setChecked emits no clicked signal.
    if (btnUpdate->isChecked() && !qryData->CanModify()) {
        ShowMsg(QStringLiteral(u"この結果セットには書き込み出来ません。"), MB_ICONWARNING);
        btnUpdate->setChecked(false);
    }
}

// Called before inserting and walking. btnDelClick deletes the selected records if there are any
// and the current one otherwise, so a selection left behind would decide what the next delete
// removes.
void TfraData::ClearVisibleSelection() {
    if (FGridType)
        grdData1->SelectedRows().Clear();
    else
        grdData2->SelectedCols().Clear();
}

void TfraData::btnInsClick() {
    if (!IsOpen()) return;
    ClearVisibleSelection();
    qryData->Insert();
}

void TfraData::btnDelClick() {
    if (!IsOpen()) return;
    if (ShowMsg(QStringLiteral(u"レコードを削除しますか？"), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    // The visible grid alone decides; a selection in the hidden one is not considered.
    TBookmarkList& Selected = FGridType ? grdData1->SelectedRows() : grdData2->SelectedCols();
    if (Selected.Count() > 0) {
        TkxWaitCursor Wait;
        {
            // The inner scope ends the guard after the deletes and before the result is closed and
            // read again.
            TGridAutoCommit AutoCommit(qryData);
            Selected.Delete();
        }
        Selected.Clear();
        // Read again, with the same text and bind values, when running it again is harmless
        // or the user agrees.
        if (!ConfirmRerun()) return;
        // Goes to the query directly instead of through Prepare and Open, since its text already
        // carries the sort and the limit and its bind values are still in place.
        qryDataBeforeClose();
        qryData->Close();
        qryData->Open();
        // Needed because the direct Open above passes by TfraData::Open, which otherwise puts the
        // comment titles back.
        if (FComHeader) ApplyTitleCaptions();
    } else {
        // A single record is deleted without running the statement again, so no second question is
        // asked.
        TGridAutoCommit AutoCommit(qryData);
        qryData->Delete();
    }
}

void TfraData::btnFirstClick() {
    if (!IsOpen()) return;
    ClearVisibleSelection();
    qryData->First();
}

void TfraData::btnPrevClick() {
    if (!IsOpen()) return;
    ClearVisibleSelection();
    qryData->Prior();
}

void TfraData::btnNextClick() {
    if (!IsOpen()) return;
    ClearVisibleSelection();
    qryData->Next();
}

void TfraData::btnLastClick() {
    if (!IsOpen()) return;
    ClearVisibleSelection();
    qryData->Last();
}

// ---------------------------------------------------------------------------------------------
// Popups

void TfraData::grdData1MouseMove(int X, int Y) {
    // The menu is chosen while the mouse moves and shown later by eventFilter. With the edit
    // button hidden there is no menu.
    if (!btnUpdate->isVisible()) {
        FPopup1 = nullptr;
        return;
    }
    const int IndicatorWidth = grdData1->IndicatorOffset() > 0 ? grdData1->ColWidths(0) : 0;
    const int TitleHeight = grdData1->TitleOffset() > 0 ? grdData1->RowHeights(0) : 0;
    // The indicator is tested first, so the corner it shares with the title row counts as a
    // record. With an indicator 12 wide and titles 20 high, (5, 5) gives popRecord, (50, 5)
    // popColumn and (50, 40) nothing.
    if (X < IndicatorWidth)
        FPopup1 = popRecord;
    else if (Y < TitleHeight)
        FPopup1 = popColumn;
    else
        FPopup1 = nullptr;
}

void TfraData::grdData2MouseMove(int X, int Y) {
    if (!btnUpdate->isVisible()) {
        FPopup2 = nullptr;
        return;
    }
    // The layout is turned round here: the indicator is the top row and the titles fill column 0.
    // With a row 12 high and a column 100 wide, (50, 5) gives popRecord, (100, 40) popColumn and
    // (101, 40) nothing.
    const int IndicatorHeight = grdData2->IndicatorOffset() > 0 ? grdData2->RowHeights(0) : 0;
    if (Y < IndicatorHeight)
        FPopup2 = popRecord;
    else if (X < grdData2->ColWidths(0) + 1)
        FPopup2 = popColumn;
    else
        FPopup2 = nullptr;
}

// Null means no menu at the last mouse position, and eventFilter then lets the event take its
// normal way.
QMenu* TfraData::GridPopup(QWidget* Grid) const {
    if (Grid == grdData1) return FPopup1;
    if (Grid == grdData2) return FPopup2;
    return nullptr;
}

bool TfraData::eventFilter(QObject* Watched, QEvent* Event) {
    // The grids' cell editors come and go: each one gets this filter for the NULL key, which
    // the editor would otherwise keep to itself.
    if (Event->type() == QEvent::ChildAdded) {
        QObject* Child = static_cast<QChildEvent*>(Event)->child();
        // The child may still be under construction at this point, so it is handled as a plain
        // QObject. With the filter on it, widgets later added beneath it are reported here as
        // well.
        if (Child->isWidgetType()) Child->installEventFilter(this);
    } else if (Event->type() == QEvent::KeyPress && Watched != grdData1 && Watched != grdData2 &&
               Watched != grdData1->viewport() && Watched != grdData2->viewport()) {
        auto* K = static_cast<QKeyEvent*>(Event);
        // Grids and viewports are left out above because their keys reach GridKeyDown through
        // OnKeyDown already, and would be handled twice.
        if (K->key() == Qt::Key_0 && (K->modifiers() & Qt::ControlModifier)) {
            int Key = K->key();
            GridKeyDown(Key, K->modifiers());
            // A 0 says that GridKeyDown has used the key, so the editor must not receive it.
            if (Key == 0) return true;
        }
    }
    if (Event->type() == QEvent::ContextMenu) {
        QWidget* Grid = Watched == grdData1->viewport()   ? static_cast<QWidget*>(grdData1)
                        : Watched == grdData2->viewport() ? static_cast<QWidget*>(grdData2)
                                                          : nullptr;
        if (QMenu* Menu = Grid ? GridPopup(Grid) : nullptr) {
            // popup returns at once; the chosen item arrives later as a triggered signal.
            Menu->popup(static_cast<QContextMenuEvent*>(Event)->globalPos());
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TfraData::mnuCopyClick() {
    // The edit command goes to whatever has the focus, so an open cell editor copies its own text.
    if (QWidget* W = QApplication::focusWidget()) SendEditCommand(W, TEditCommand::Copy);
}

void TfraData::mnuPasteClick() {
    // The editor is opened before the focus is looked up, so that the paste can go to the cell
    // instead of the grid.
    VisibleGrid()->SetEditorMode(true);
    if (QWidget* W = QApplication::focusWidget()) SendEditCommand(W, TEditCommand::Paste);
}

// The target is the column or row of the selected cell, not the title under the mouse.
void TfraData::popColumnPopup() {
    if (FGridType) {
        // The raw cell position counts the grid's fixed cells, hence the conversion. An index out
        // of range, such as -1, or 5 among 5 columns, falls back to the first column, and an empty
        // grid gives null.
        const int DataCol = grdData1->RawToDataColumn(grdData1->SelectedCell().X);
        SelectedColumn = DataCol >= 0 && DataCol < grdData1->Columns().Count()
                             ? grdData1->Columns().Items(DataCol)
                         : grdData1->Columns().Count() > 0 ? grdData1->Columns().Items(0)
                                                           : nullptr;
    } else {
        const int DataRow = grdData2->RawToDataRow(grdData2->SelectedCell().Y);
        SelectedRow = DataRow >= 0 && DataRow < grdData2->Rows().Count() ? grdData2->Rows().Items(DataRow)
                      : grdData2->Rows().Count() > 0                     ? grdData2->Rows().Items(0)
                                                                         : nullptr;
    }
}

// Takes the same way as a click on the title, so choosing it twice turns the direction. A null
// target is turned away there.
void TfraData::mnuSortClick() {
    if (FGridType)
        grdData1TitleClick(SelectedColumn);
    else
        grdData2TitleClick(SelectedRow);
}

// ---------------------------------------------------------------------------------------------
// Aggregates

void TfraData::Aggregate(const QString& Function) {
    if (!IsOpen()) return;
    // The target was set by popColumnPopup when the menu opened; without a column or field there
    // is nothing to total.
    TFDField* F = FGridType ? (SelectedColumn ? SelectedColumn->Field() : nullptr)
                            : (SelectedRow ? SelectedRow->Field() : nullptr);
    if (!F) return;
    const QString Title = FGridType ? SelectedColumn->Title()->Caption() : SelectedRow->Title()->Caption();
    if (!ConfirmRerun()) return;
    // A query of its own keeps the shown result open and its position unchanged. It works on FSQL,
    // which carries neither the sort nor the record limit, so the figure is not confined to the
    // rows on display.
    TFDQuery Query(qryData->Connection());
    Query.SetParamCreate(qryData->ParamCreate());
    // The server's column name: the field's own name may carry a suffix that made it unique.
    Query.SetSQL(DataAggregateStatement(Function, QuoteRawIdent(ServerName(F)), FSQL));
    // FSQL may hold bind parameters, so the total has to run with the values of the shown result.
    RestoreParams(Query.Params(), qryData->Params());
    QString Value;
    bool Null = true;
    try {
        TFDQueryCloser Closer(Query);
        Query.Open();
        Null = Query.Fields(0).IsNull();
        Value = Query.Fields(0).AsString();
    } catch (const std::exception& E) {
        ShowMsg(QStringLiteral(u"集計情報を求めることができません。") + QStringLiteral("\r\n") +
                    CleanMsgText(QString::fromUtf8(E.what())),
                MB_ICONWARNING);
        return;
    }
    // SUM, AVG, MAX and MIN give NULL when there are no rows or just NULL values, whereas COUNT
    // gives 0 and goes on to the message below.
    if (Null) {
        ShowMsg(QStringLiteral(u"レコードがありません"), MB_ICONWARNING);
        Abort();
    }
    QString Label;
    if (Function == u"COUNT")
        Label = QStringLiteral(u"列の件数 = ");
    else if (Function == u"SUM")
        Label = QStringLiteral(u"列の合計 = ");
    else if (Function == u"AVG")
        Label = QStringLiteral(u"列の平均 = ");
    else if (Function == u"MAX")
        Label = QStringLiteral(u"列の最大 = ");
    else
        Label = QStringLiteral(u"列の最小 = ");
    // Shows the title as the grid displays it, so with comment headings on the message names the
    // comment.
    ShowMsg(u'"' + Title + u'"' + Label + Value, MB_OK);
}
