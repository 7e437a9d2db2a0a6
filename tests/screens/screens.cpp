// Writes a PNG of each shared dialog and control with sample content, for a look at them as a
// new user sees them. Run by scripts/screens under a virtual X server:
//   kx_screens <output folder>
// Modal dialogs are caught from a timer once they are up, grabbed and closed.

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <cstdio>
#include <functional>

#include "controls/HReplfm.h"
#include "controls/HSchfm.h"
#include "controls/fcsvsql.h"
#include "controls/fddlexec.h"
#include "controls/fddlpreview.h"
#include "controls/ffldlist.h"
#include "controls/fmemo.h"
#include "controls/kxchklst.h"
#include "controls/kxcodeassist.h"
#include "controls/kxcomctrls.h"
#include "controls/kxcontrols.h"
#include "controls/kxeditorsettings.h"
#include "controls/kxgrid.h"
#include "controls/kximages.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxmainintf.h"
#include "core/kxsub.h"
#include "core/kxsub_keywords.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_text.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fderror.h"
#include "platform/db/fdquery.h"
#include "platform/ui/application.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

// Set once by main before the first picture; Save and the pick-list shot build their paths from
// it.
QString g_dir;
// Pictures that could not be made. A failure doesn't stop the run, but makes the exit code 1.
int g_failures = 0;

// Renders the widget into Name.png in the output folder and prints the path. grab() paints the
// widget and its children, not the screen, so separate windows lying over it are missing from the
// picture.
void Save(QWidget* W, const QString& Name) {
    QApplication::processEvents();
    const QString File = QDir(g_dir).filePath(Name + u".png"_s);
    if (!W->grab().save(File)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(File));
        ++g_failures;
        return;
    }
    std::printf("%s\n", qPrintable(File));
}

// Shows W as a top-level window, lets it lay out and paint, and grabs it.
void Shot(QWidget* W, const QString& Name) {
    W->show();
    // Handling one event can queue others, such as a new layout followed by a repaint, so a few
    // rounds are run before the grab.
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
    Save(W, Name);
    W->close();
}

// Runs Show (which opens a modal dialog); once the dialog is up, Prepare may fill it, then it is
// grabbed and closed with Escape (or Close when given).
void ShotModal(const QString& Name, const std::function<void()>& Show,
               const std::function<void(QWidget*)>& Prepare = {},
               const std::function<void(QWidget*)>& Close = {}) {
    // Show blocks until the dialog is closed, so everything done to the dialog must happen in a
    // timer that runs within its event loop. Polling copes with dialogs that take a while to
    // appear.
    QTimer Poll;
    Poll.setInterval(50);
    bool Done = false;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        QWidget* W = QApplication::activeModalWidget();
        if (!W || Done) return;
        // Done and the stopped timer come before any event handling: processEvents below could
        // otherwise deliver another tick and grab the dialog twice.
        Done = true;
        Poll.stop();
        // Runs before the event rounds, so that a new size or content is laid out and painted
        // before the grab.
        if (Prepare) Prepare(W);
        for (int I = 0; I < 5; ++I) QApplication::processEvents();
        Save(W, Name);
        // Closing ends the modal loop and so lets Show return.
        if (Close)
            Close(W);
        else
            W->close();
    });
    Poll.start();
    Show();
    // Show came back before a tick had found a modal dialog, so there is no picture for this name.
    if (!Done) {
        std::fprintf(stderr, "%s: no dialog came up\n", qPrintable(Name));
        ++g_failures;
    }
}

// Shows a sample of each input control, with check boxes in three states: checked, undecided, and
// checked but disabled.
void InputControls() {
    QWidget W;
    W.setWindowTitle(u"入力コントロール"_s);
    auto* L = new QVBoxLayout(&W);
    auto* Str = new TkxStrEdit;
    Str->setText(u"sales_order"_s);
    auto* Num = new TkxNumEdit;
    Num->SetAllowMinus(true);
    Num->setText(u"-1234.5"_s);
    auto* Combo = new TkxComboBox;
    Combo->addItems({u"UTF8"_s, u"EUC_JP"_s, u"SQL_ASCII"_s});
    auto* Checked = new TkxCheckBox;
    Checked->setText(u"NOT NULL"_s);
    Checked->SetChecked(true);
    auto* Grayed = new TkxCheckBox;
    Grayed->setText(u"継承 (未指定)"_s);
    // The third state is allowed first, then set.
    Grayed->SetAllowGrayed(true);
    Grayed->SetState(TCheckBoxState::cbGrayed);
    auto* Disabled = new TkxCheckBox;
    Disabled->setText(u"一時テーブル"_s);
    Disabled->SetChecked(true);
    Disabled->setEnabled(false);
    auto* Radio = new TkxRadioButton;
    Radio->setText(u"ログ出力しない"_s);
    Radio->setChecked(true);
    auto* List = new TkxListBox;
    List->addItems({u"public"_s, u"sales"_s, u"audit"_s});
    List->setCurrentRow(1);
    List->setMaximumHeight(70);
    // The type is spelt out because the pointers have different classes, from which a bare braced
    // list can't deduce one.
    for (QWidget* C :
         std::initializer_list<QWidget*>{Str, Num, Combo, Checked, Grayed, Disabled, Radio, List})
        L->addWidget(C);
    W.resize(260, 300);
    Shot(&W, u"input-controls"_s);
}

void Messages() {
    ShotModal(u"message-box"_s, [] {
        ShowMsg(u"[FireDAC][Phys][PG][libpq] ERROR: relation \"sales.orders\" does not exist"_s,
                MB_ICONERROR);
    });
    // The boxes get pointers to these variables. As locals of this function they live until the
    // modal call is over.
    bool Cascade = false, Keep = true;
    ShotModal(u"message-checks"_s, [&] {
        ShowMsgChecks(u"テーブル sales.orders を削除しますか？"_s, MB_YESNOCANCEL | MB_ICONQUESTION,
                      {{u"CASCADE オプション"_s, &Cascade}, {u"削除後に一覧を更新する"_s, &Keep}});
    });
    QString Value = u"100"_s;
    ShotModal(u"input-dialog"_s,
              [&] { InputDialog(u"行数の指定"_s, u"取得する行数を入力して下さい。"_s, Value, {}, 0x0001); });
}

void CheckList() {
    TkxCheckListBox L;
    L.resize(260, 120);
    L.SetItems({u"SELECT(データ問合せ権)"_s, u"INSERT(データ追加権)"_s, u"UPDATE(データ更新権)"_s,
                u"DELETE(データ削除権)"_s, u"TRUNCATE(データ消去権)"_s});
    // Each row has a left and a right box, and the rows differ to show the states: both checked,
    // left alone, left undecided, left checked with both sides disabled, and one row untouched.
    L.SetCheckedL(0, true);
    L.SetCheckedR(0, true);
    L.SetCheckedL(1, true);
    L.SetStateL(2, TCheckBoxState::cbGrayed);
    L.SetCheckedL(3, true);
    L.SetItemEnabledL(3, false);
    L.SetItemEnabledR(3, false);
    L.SetItemIndex(1);
    L.Save();
    L.show();
    L.visualRect(L.model()->index(0, 0));
    Shot(&L, u"check-list"_s);
}

void ListView() {
    TkxListView V;
    V.SetRowSelect(true);
    V.AddColumn({u"テーブル"_s, 140, TAlignment::taLeftJustify});
    V.AddColumn({u"行数"_s, 90, TAlignment::taRightJustify});
    V.AddColumn({u"スキーマ"_s, 80, TAlignment::taLeftJustify});
    // The counts have digit groups, and one is empty, so the picture shows whether sorting goes by
    // value: as text, 1,200 would rank below 999.
    const QList<QStringList> Rows = {{u"orders"_s, u"1,200"_s, u"sales"_s},
                                     {u"customers"_s, u"999"_s, u"sales"_s},
                                     {u"audit_log"_s, u"30,000,000"_s, u"audit"_s},
                                     {u"regions"_s, u"12"_s, u"public"_s},
                                     {u"tmp_import"_s, u""_s, u"public"_s}};
    // The first entry becomes the item's caption, the rest its sub-items, so 行数 is the first
    // sub-item and スキーマ the second.
    for (const QStringList& R : Rows) V.AddItem(R.at(0))->SetSubItems(R.mid(1));
    // Sorted by the right-aligned column, as by a click on its header.
    V.SetSortKey(2);
    V.CustomSort(nullptr, 0);
    V.resize(340, 150);
    Shot(&V, u"list-view-sorted"_s);
}

void TreeView() {
    QWidget W;
    auto* L = new QVBoxLayout(&W);
    L->setSpacing(0);
    auto* H = new THeaderControl;
    H->AddSection({u"オブジェクト"_s, 160, TAlignment::taLeftJustify});
    H->AddSection({u"種類"_s, 90, TAlignment::taLeftJustify});
    H->AddSection({u"サイズ"_s, 80, TAlignment::taRightJustify});
    auto* T = new TkxTreeView;
    T->SetHeaderControl(H);
    // Fixed to its natural height, so that the layout gives the remaining space to the tree. With
    // the spacing of 0 the header sits directly on it.
    H->setFixedHeight(H->sizeHint().height());
    L->addWidget(H);
    L->addWidget(T);
    TkxTreeNode* Sales = T->AddNode(nullptr, u"sales"_s);
    // Sub-items start at the second section, as the node's own text fills the first. An empty
    // string keeps the place of a size that isn't known.
    Sales->SetSubItems({u"スキーマ"_s, u""_s});
    TkxTreeNode* Orders = T->AddNode(Sales, u"orders"_s);
    Orders->SetSubItems({u"テーブル"_s, u"1,200 kB"_s});
    T->AddNode(Orders, u"orders_pkey"_s)->SetSubItems({u"インデックス"_s, u"64 kB"_s});
    T->AddNode(Sales, u"v_orders"_s)->SetSubItems({u"ビュー"_s, u""_s});
    // Comes after the nodes, since it opens only those that exist at the time.
    T->expandAll();
    W.resize(360, 170);
    Shot(&W, u"tree-view-header"_s);
}

void StringGrid() {
    QWidget W;
    W.setWindowTitle(u"列一覧"_s);
    auto* L = new QVBoxLayout(&W);
    auto* G = new TkxStringGrid;
    L->addWidget(G);
    // Five rows: the header in row 0 and four lines of data.
    G->SetColCount(4);
    G->SetRowCount(5);
    G->SetFixedCols(0);
    G->SetFixedRows(1);
    // Adds to the present options, so the grid's defaults stay on.
    G->SetOptions(G->Options() | goEditing | goColSizing);
    G->SetHeader({u"列名"_s, u"型"_s, u"NOT NULL"_s, u"表示"_s});
    for (int C : {0, 1}) G->SetColWidths(C, 140);
    for (int C : {2, 3}) G->SetColWidths(C, 80);
    G->SetEditStyles(1, TkxGridEditStyle::gePickList);
    G->SetEditStyles(2, TkxGridEditStyle::geCheckBox);
    G->SetEditStyles(3, TkxGridEditStyle::geViewCheckBox);
    const QStringList N{u"id"_s, u"name"_s, u"price"_s, u"note"_s};
    const QStringList T{u"integer"_s, u"text"_s, u"numeric"_s, u"varchar"_s};
    const QStringList K{u"1"_s, u"2"_s, u""_s, u"1"_s};
    // Row 0 is the header, so row R takes entry R - 1. The last column runs through K backwards to
    // differ from the one before: row 1 gets K[3], "1", and row 2 gets K[2], the empty one.
    for (int R = 1; R <= 4; ++R) {
        G->SetCells(0, R, N[R - 1]);
        G->SetCells(1, R, T[R - 1]);
        G->SetCells(2, R, K[R - 1]);
        G->SetCells(3, R, K[4 - R]);
    }
    // Supplies the choices for the cells with a pick list; cell and row are ignored because one
    // column alone has that style.
    G->OnGetPickListitems = [](int, int, QStringList& Items) {
        Items = {u"integer"_s, u"text"_s, u"numeric"_s, u"varchar"_s, u"boolean"_s};
    };
    // The first row's shown-only box as a disabled one.
    G->OnDrawCell = [G](QObject*, int C, int R, const QRect& Rect, TGridDrawState, QPainter* P) {
        // Just row 1 of the last column is drawn by hand. The fill wipes the cell first, so that
        // no other box shows through.
        if (C != 3 || R != 1) return;
        P->fillRect(Rect, G->palette().base());
        G->DrawCheck(C, R, Rect, false);
    };
    W.resize(500, 200);
    W.show();
    W.activateWindow();
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
    Save(&W, u"string-grid"_s);
    // The pick-list cell with its list open: the list is a window of its own, so take the screen.
    G->setFocus();
    // The cell has to be chosen before the editor opens on it, and the editor must exist before
    // its list can drop down. Column 1 is the one with the pick list.
    G->SetCol(1);
    G->SetRow(2);
    G->ShowEditor();
    G->InplaceEditor()->DropDown();
    for (int I = 0; I < 10; ++I) QApplication::processEvents();
    // The list may reach beyond the window, so the area grabbed is the smallest rectangle that
    // holds both frames.
    QRect Area = W.frameGeometry();
    if (QWidget* Popup = G->InplaceEditor()->PickList()->view()->window())
        Area = Area.united(Popup->frameGeometry());
    // A screen grab can't go through Save, so the path is printed and a failure counted here in
    // the same way.
    const QString File = QDir(g_dir).filePath(u"string-grid-picklist.png"_s);
    if (QGuiApplication::primaryScreen()
            ->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height())
            .save(File))
        std::printf("%s\n", qPrintable(File));
    else
        ++g_failures;
    W.close();
}

void TextValue() {
    // Switched on for this dialog alone and off again after it, so that later pictures are not
    // affected.
    GlobalJsonColumn = true;
    QString Value = uR"({"id": 7, "name": "x \"y z\"", "tags":["a","b"], "price":{"net":100,"tax":10}})"_s;
    bool Null = false;
    ShotModal(
        u"text-value-json"_s, [&] { TfrmMemo::ShowWindow(Value, Null, true, false); },
        [](QWidget* W) {
            W->resize(420, 330);
            // Presses the shaping button before the grab, so the picture shows the text after it,
            // not the single line passed in. A missing button just leaves the text as it was.
            if (auto* B = W->findChild<QPushButton*>(u"btnJsonShaping"_s)) B->click();
        });
    GlobalJsonColumn = false;
}

// The SQL editor with the settings' colours, and the completion popup open below the caret.
void EditorWithPopup() {
    QWidget W;
    W.setWindowTitle(u"SQL"_s);
    auto* L = new QVBoxLayout(&W);
    auto* Memo = new TkxMemo(&W, &W);
    L->addWidget(Memo);
    if (GlobalReserveWords.isEmpty()) FillKeywords(GlobalReserveWords);
    ApplyEditorSettings(Memo);
    Memo->setText(
        u"-- 受注の一覧\r\nSELECT e.empno, e.name\r\nFROM   emp e\r\nWHERE  e.nation = 'JP'\r\nAND    e."_s);
    // Puts the caret behind "e.", the place where the popup belongs.
    Memo->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    W.resize(520, 300);
    W.show();
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
    // Asks for the caret's pixel position only after the window has been shown and its events
    // handled, because before that the editor has no final size.
    const long Pos = Memo->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    const QPoint Caret(int(Memo->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0, Pos)),
                       int(Memo->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0, Pos)));
    TkxCodeAssistSize Size;
    auto* Popup = new TkxCodeAssist(Memo, &W, Caret, Size);
    Popup->AddColumns(u"列名"_s, u"データ型"_s);
    Popup->AddCandidate(u"*"_s, QString(), -1, true);
    const QList<QStringList> Columns = {{u"empno"_s, u"int4"_s},
                                        {u"name"_s, u"varchar(20)"_s},
                                        {u"nation"_s, u"text"_s},
                                        {u"sal"_s, u"numeric(7,2)"_s},
                                        {u"code"_s, u"bpchar(4)"_s}};
    for (const QStringList& C : Columns)
        Popup->AddCandidate(C.at(0), C.at(1), C.at(0) == u"empno"_s ? 46 : -1);
    Popup->SetBuffer(QString());
    Popup->ShowItems();
    Popup->show();
    Popup->raise();
    Popup->setFocus(Qt::PopupFocusReason);
    // One candidate is made current and selected, so the picture shows the highlight as well.
    Popup->setCurrentItem(Popup->Item(0));
    Popup->Item(0)->setSelected(true);
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
    // A grab of W takes in its child widgets, so no screen grab is needed as long as the popup is
    // a child of W.
    Save(&W, u"editor-completion"_s);
    W.close();
}

void SearchDialogs() {
    // Both dialogs are given the same variables, which therefore have to outlive both modal calls.
    QString Text = u"nation"_s, Replace = u"country"_s;
    TSearchOptions Options = sfrDown;
    bool NotFindMsg = true, Research = true;
    ShotModal(u"search-dialog"_s, [&] { TfrmEditSearch::Execute(Text, Options, NotFindMsg, Research); });
    ShotModal(u"replace-dialog"_s,
              [&] { TfrmEditReplace::Execute(Text, Replace, Options, NotFindMsg, Research); });
}

void FieldList() {
    TfrmFieldList F;
    F.setWindowTitle(u"項目一覧 - app.T1 @ demo/localhost:5432"_s);
    // The mixed-case column is plain in the first list and in double quotes in the second, while z
    // is written alike in both.
    F.FillLists({u"id"_s, u"Name"_s, u"z"_s, u"created_at"_s, u"updated_by"_s}, {u"\"Name\""_s, u"z"_s});
    Shot(&F, u"column-picker"_s);
}

void CSVOptions() {
    // The options are set before the form is created, so that they are in place whenever it reads
    // them. The folder ends in a slash because the file name is simply appended.
    GlobalOption.CSVDir = QDir::homePath() + u"/"_s;
    GlobalOption.Encoding = 2;
    GlobalOption.CSVHeader = true;
    TfrmCSVSQL F;
    F.txtSaveFile->setText(UniqueFileName(GlobalOption.CSVDir + u"T1.csv"_s));
    F.chkRefresh->setEnabled(false);
    Shot(&F, u"csv-options"_s);
}

// The statements of a table change, as a definition window builds them.
const QStringList SampleDDL{u"CREATE TABLE app.受注明細 ("_s,
                            u"    受注番号 integer NOT NULL,"_s,
                            u"    行番号 integer NOT NULL,"_s,
                            u"    商品コード varchar(20),"_s,
                            u"    数量 numeric(10,2) DEFAULT 0"_s,
                            u")"_s,
                            u";"_s,
                            u"COMMENT ON TABLE app.受注明細 IS '受注の明細行'"_s,
                            u";"_s,
                            u"INSERT INTO app.kx_missing VALUES (1)"_s,
                            u";"_s,
                            u"CREATE INDEX 受注明細_idx ON app.受注明細 (商品コード)"_s,
                            u";"_s};

void DDLPreview() {
    GlobalOption.ShowDDL = true;
    // A copy, because the constant list is used again for the execution dialog.
    QStringList Lines = SampleDDL;
    ShotModal(
        u"ddl-preview"_s, [&] { TfrmDDLPreview::ShowWindow(Lines, u"app"_s, u"受注明細"_s); },
        [](QWidget* W) { W->resize(560, 380); });
    GlobalOption.ShowDDL = false;
}

// No server here: a connection window whose runner fails on the missing table, with the
// server's wording.
class TSampleOwner : public TfrmObjectIntf {
public:
    QWidget* Form() override { return nullptr; }
    TFDConnection& dbsMain() override { return Conn; }
    qint32 MYSID() const override { return 1; }
    qint32 FormID() const override { return 1; }
    int DBVer() const override { return 150000; }
    bool g_bPostgresPlus() const override { return false; }
    bool DBAMODE() const override { return false; }
    TFDQuery& qryCodeAssist() override { return Assist; }
    // Text without kx_missing passes as if it had been run. The INSERT of the sample raises an
    // engine error with the fields a server would fill.
    void ExecuteSQL(const QString& SQLText) override {
        if (!SQLText.contains(u"kx_missing"_s)) return;
        TFDServerMessage M;
        M.Severity = u"ERROR"_s;
        M.SQLState = u"42P01"_s;
        M.Message = u"relation \"app.kx_missing\" does not exist"_s;
        // Counted from 1, as the server does: "INSERT INTO " takes 12 characters, so the table
        // name starts at 13.
        M.Position = 13;
        throw EFDDBEngineException(M);
    }
    void GetSchemaInfo(QStringList& ListData, bool) override { ListData.clear(); }

    // Declared before Assist, which is built with its address.
    TFDConnection Conn;
    TFDQuery Assist{&Conn};
};

// Photographs the execution dialog after it has stopped at the failing statement. ShotModal would
// not do, as it grabs a dialog as soon as it is up, while this one must first have run into the
// error.
void DDLExecStopped() {
    TSampleOwner Owner;
    QStringList Lines = SampleDDL;
    QTimer Poll;
    Poll.setInterval(50);
    bool Done = false;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        const QList<TfrmDDLExec*> Open = TfrmDDLExec::OpenDialogs();
        if (Open.isEmpty() || Done) return;
        TfrmDDLExec* F = Open.last();
        // Waits until the run has ended and the OK button is usable again; earlier ticks are
        // simply passed over.
        if (F->Running() || !F->btnOK->isEnabled()) return;
        // Set before the event rounds below, so that a further tick finds the work done.
        Done = true;
        Poll.stop();
        F->resize(560, 380);
        for (int I = 0; I < 5; ++I) QApplication::processEvents();
        Save(F, u"ddl-exec-error-stop"_s);
        // Closing may raise a question, which would wait for an answer inside this timer call. The
        // hook answers Yes to any message until it is taken out after the close.
        SetMsgAnswerHook([](const TkxMsgRequest&) {
            TkxMsgAnswer A;
            A.Button = IDYES;
            return A;
        });
        F->close();
        SetMsgAnswerHook({});
    });
    Poll.start();
    // An EAbort out of the dialog counts as a normal end here; whether the picture was taken is
    // told by Done alone.
    try {
        TfrmDDLExec::ShowWindow(&Owner, Lines);
    } catch (const EAbort&) {
    }
    if (!Done) {
        std::fprintf(stderr, "ddl-exec-error-stop: the dialog did not stop\n");
        ++g_failures;
    }
    // Lets events still queued after the dialog be handled while Owner exists.
    QApplication::processEvents();
}

// Every image of the shared list: its index, the picture, the disabled picture and the
// 20-pixel button picture; below, a tool button unchecked and checked.
void Images() {
    QWidget W;
    auto* Grid = new QGridLayout(&W);
    Grid->setSpacing(4);
    const TImageList& Small = ObjectImages();
    const TImageList& Big = ButtonImages();
    int Cell = 0;
    for (int I = 0; I < Small.Count(); ++I) {
        // Indexes without an image are skipped. Cell counts just the pictures placed, so the grid
        // has no holes, and the label gives the real index.
        if (!Small.HasImage(I)) continue;
        auto* Item = new QWidget;
        auto* Row = new QHBoxLayout(Item);
        Row->setContentsMargins(2, 2, 2, 2);
        auto* Number = new QLabel(QString::number(I));
        Number->setFixedWidth(24);
        Row->addWidget(Number);
        for (const QPixmap& P : {Small.Icon(I).pixmap(16, QIcon::Normal), Small.Icon(I).pixmap(16, QIcon::Disabled),
                                 Big.Icon(I).pixmap(20)}) {
            auto* Picture = new QLabel;
            Picture->setPixmap(P);
            Row->addWidget(Picture);
        }
        // Ten pictures to a row: the one with Cell 23 goes to row 2, column 3.
        Grid->addWidget(Item, Cell / 10, Cell % 10);
        ++Cell;
    }
    auto* Buttons = new QWidget;
    auto* Row = new QHBoxLayout(Buttons);
    for (bool Checked : {false, true}) {
        auto* B = new QToolButton;
        B->setIcon(Small.Icon(88));
        B->setAutoRaise(true);
        B->setCheckable(true);
        B->setChecked(Checked);
        Row->addWidget(B);
    }
    Row->addStretch(1);
    // Below the last row of pictures, across the ten columns. With 45 pictures, rows 0 to 4 are
    // used and the buttons go to 45 / 10 + 1 = 5.
    Grid->addWidget(Buttons, Cell / 10 + 1, 0, 1, 10);
    Shot(&W, u"images"_s);
}

}  // namespace

int main(int argc, char** argv) {
    // Sample settings only: never the user's own.
    QTemporaryDir ConfigDir, DataDir;
    // Set before the application and the services start, so that folders looked up from then on
    // are the temporary ones.
    qputenv("KXP_CONFIG_DIR", ConfigDir.path().toUtf8());
    qputenv("XDG_DATA_HOME", DataDir.path().toUtf8());
    TkxApplication App(argc, argv);
    App.UseProgramIdentity();
    // Without an argument the pictures go to a folder named screens under the current one. mkpath
    // creates it with any missing parents and accepts one that is already there.
    g_dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"screens"_s;
    QDir().mkpath(g_dir);
    InitializeCoreServices();
    InitializeControls();

    // Each call makes its own widgets and takes its own pictures. One that fails only raises the
    // count, and the rest still run.
    InputControls();
    Messages();
    CheckList();
    ListView();
    TreeView();
    StringGrid();
    TextValue();
    EditorWithPopup();
    SearchDialogs();
    FieldList();
    CSVOptions();
    DDLPreview();
    DDLExecStopped();
    Images();
    return g_failures == 0 ? 0 : 1;
}
