// The explain plan frame: the plan read from EXPLAIN (FORMAT TEXT), its tree, and its copy to
// the clipboard and to a workbook.

#include "sqlexec/rexplan.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "controls/kxcomctrls.h"
#include "controls/kximages.h"
#include "core/kxsub.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_text.h"
#include "main/fmain.h"
#include "platform/db/fdquery.h"
#include "platform/ui/application.h"
#include "platform/ui/escwatch.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"
#include "platform/xlsx/xlsx.h"
#include "sqlexec/fsql_text.h"

using namespace Qt::Literals::StringLiterals;

namespace {

bool IsWhite(QChar C) {
    return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n';
}

int LeadingBlanks(const QString& S) {
    int N = 0;
    while (N < S.size() && S.at(N) == u' ') ++N;
    return N;
}

// A node's head line ends with its estimate group.
const QRegularExpression& CostGroup() {
    // "Seq Scan on t  (cost=0.00..35.50 rows=2550 width=4)" splits into "Seq Scan on t",
    // "0.00..35.50", "2550" and "4". The first group is lazy so that the blanks before the
    // parenthesis stay out of it, and the "$" accepts the group only at the end of the line.
    static const QRegularExpression Re(
        u"^(.*?)\\s*\\(cost=([^\\s()]+) rows=([^\\s()]+) width=([^\\s()]+)\\)$"_s);
    return Re;
}

// A head without an estimate group keeps its whole text as the operation and leaves the three
// column texts empty.
TTreDtlInf EntryOf(int Level, const QString& Head) {
    TTreDtlInf E;
    E.intLv = Level;
    const QRegularExpressionMatch M = CostGroup().match(Head);
    if (M.hasMatch()) {
        E.strOperation = M.captured(1);
        E.strCost = M.captured(2);
        E.strRows = M.captured(3);
        E.strWidth = M.captured(4);
    } else {
        E.strOperation = Head;
    }
    return E;
}

QString Flat(QString S) {
    // The pair goes first so that a CR LF becomes one blank; replacing the single characters first
    // would give two.
    S.replace(u"\r\n"_s, u" "_s);
    for (QChar C : {QChar(u'\r'), QChar(u'\n'), QChar(u'\t')}) S.replace(C, u' ');
    return S;
}

}  // namespace

QString ExplanRootText(const QString& SQL) {
    const QString Trimmed = SQL.trimmed();
    qsizetype End = 0;
    while (End < Trimmed.size() && !IsWhite(Trimmed.at(End))) ++End;
    // The word counts only when white space follows it, so a one-word text gives just "
    // STATEMENT". The word keeps its case: "select 1" gives "select STATEMENT".
    QString Word = End < Trimmed.size() ? Trimmed.left(End) : QString();
    if (Word.toUpper() == u"CREATE"_s) Word = u"CREATE TABLE AS"_s;
    return Word + u" STATEMENT"_s;
}

// Begins runs parallel to Out, and both must grow together. With "Hash Join" in column 0, "  ->
// Seq Scan" has its arrow in column 2 and its text in column 6, so it becomes level 2 under the
// join. A following "  ->  Hash" skips that 6 and is level 2 as well, and "        ->  Seq Scan"
// with its arrow in column 8 lands under Hash at level 3.
TTreInf ParsePlan(const QString& SQL, const QStringList& Rows) {
    TTreInf Out;
    Out.push_back(EntryOf(0, ExplanRootText(SQL)));
    // Column where each entry's text begins; the root lies left of every row.
    std::vector<int> Begins{-1};
    for (const QString& Row : Rows) {
        const int Lead = LeadingBlanks(Row);
        const QString Rest = Row.mid(Lead).trimmed();
        if (Rest.isEmpty()) continue;
        if (Out.size() == 1) {
            Out.push_back(EntryOf(1, Rest));
            Begins.push_back(Lead);
        } else if (Row.mid(Lead).startsWith(u"->"_s)) {
            // The search runs back from the latest entry and ends at the root at the latest,
            // because its -1 is less than any Lead.
            size_t Parent = Out.size() - 1;
            while (Begins[Parent] >= Lead) --Parent;
            const QString Text = Row.mid(Lead + 2);
            Out.push_back(EntryOf(Out[Parent].intLv + 1, Text.trimmed()));
            // The text's column is stored, not the arrow's: detail lines and child arrows are
            // indented relative to the text.
            Begins.push_back(Lead + 2 + LeadingBlanks(Text));
        } else if (Lead == 0) {
            // A later line such as "JIT:" is no part of the node tree. It gets its own entry, and
            // the indented lines below it are then appended to that entry.
            Out.push_back(EntryOf(1, Rest));
            Begins.push_back(0);
        } else {
            // Detail rows such as "Filter: ..." extend the operation text only; the estimates were
            // already split off when the head line was read.
            Out.back().strOperation += u' ' + Rest;
        }
    }
    return Out;
}

QStringList ExplanLineFields(int Level, const QString& Text, const QStringList& Columns) {
    QString First = Flat(Text);
    // Level 2 gives four blanks, the corner mark and the text; the root at level 0 stays bare.
    if (Level > 0) First = QString(Level * 2, u' ') + u"┗"_s + First;
    QStringList Fields{First};
    // value() answers an empty text for a missing column, so a line has four fields whatever the
    // node holds.
    for (int I = 0; I < 3; ++I) Fields << Flat(Columns.value(I));
    return Fields;
}

// ---- TfraExplan

TfraExplan::TfraExplan(QWidget* Parent) : QWidget(Parent) {
    setObjectName(u"fraExplan"_s);
    auto* Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);

    tolLeft = new QWidget(this);
    tolLeft->setObjectName(u"tolLeft"_s);
    auto* Bar = new QVBoxLayout(tolLeft);
    Bar->setContentsMargins(1, 1, 1, 1);
    Bar->setSpacing(1);
    const TImageList& Images = ObjectImages();
    // Takes the member pointer by reference, so that creating the button also sets btnExcel or
    // btnCopy. The buttons appear in the bar in the order of these calls.
    auto Button = [&](QToolButton*& B, const char* Name, const QString& Hint, int Image) {
        B = new QToolButton(tolLeft);
        B->setObjectName(QString::fromLatin1(Name));
        B->setToolTip(Hint);
        B->setIcon(Images.Icon(Image));
        B->setAutoRaise(true);
        // A click leaves the keyboard focus where it was, for example in the tree.
        B->setFocusPolicy(Qt::NoFocus);
        Bar->addWidget(B);
    };
    Button(btnExcel, "btnExcel", u"結果をExcelファイルに出力する"_s, 44);
    Button(btnCopy, "btnCopy", u"結果をクリップボードにコピーする"_s, 21);
    Bar->addStretch(1);
    Layout->addWidget(tolLeft);

    auto* Right = new QVBoxLayout;
    Right->setContentsMargins(0, 0, 0, 0);
    Right->setSpacing(0);
    hedPlan = new THeaderControl(this);
    hedPlan->setObjectName(u"hedPlan"_s);
    hedPlan->AddSection({u"操作"_s, 180});
    for (const QString& T : {u"COST"_s, u"BYTE"_s, u"WIDTH"_s})
        hedPlan->AddSection({T, 80, TAlignment::taRightJustify});
    hedPlan->setFixedHeight(hedPlan->sizeHint().height());
    lstPlan = new TkxTreeView(this);
    lstPlan->setObjectName(u"lstPlan"_s);
    lstPlan->SetHeaderControl(hedPlan);
    lstPlan->SetRowSelect(true);
    lstPlan->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstPlan->OnAdvancedCustomDrawItem = [](QObject*, TTreeNode* Node, QColor& Font, QColor&) {
        if (Node->Text().contains(u"ACCESS FULL"_s)) Font = Qt::red;
    };
    Right->addWidget(hedPlan);
    Right->addWidget(lstPlan, 1);
    Layout->addLayout(Right, 1);

    qryData = new TFDQuery(this);
    qryData->setObjectName(u"qryData"_s);
    qryPlan = new TFDQuery(this);
    qryPlan->setObjectName(u"qryPlan"_s);

    connect(btnCopy, &QToolButton::clicked, this, [this] { RunGuarded([this] { btnCopyClick(); }); });
    connect(btnExcel, &QToolButton::clicked, this, [this] { RunGuarded([this] { btnExcelClick(); }); });
}

TfraExplan::~TfraExplan() = default;

// The old text is cleared before ParamCreate changes, and ParamCreate is set before the new text
// arrives because it governs how that assignment treats :NAME markers. FSQL is read back from the
// query, so ShowPlan explains the text as the query holds it.
void TfraExplan::SetSQL(const QString& Value) {
    qryData->Close();
    qryData->SetSQL(QString());
    qryData->SetParamCreate(ParamCreateFor(Value));
    qryData->SetSQL(Value);
    FSQL = qryData->SQL();
}

// Both queries are closed even when the connection is already the right one.
void TfraExplan::SetConnection(TFDConnection* Connection) {
    for (TFDQuery* Q : {qryPlan, qryData}) {
        Q->Close();
        if (Q->Connection() != Connection) Q->SetConnection(Connection);
    }
}

void TfraExplan::ShowData() {
    ShowPlan();
}

void TfraExplan::ShowPlan() {
    // Runs on a raised error too. Without it a rejected explain would leave the tree with its
    // updates switched off and nothing repainted.
    struct TEnd {
        TfraExplan* Self;
        ~TEnd() {
            Self->qryPlan->Close();
            Self->lstPlan->setUpdatesEnabled(true);
        }
    } End{this};
    lstPlan->setUpdatesEnabled(false);
    // Cleared before the server is asked, so a failing explain can't leave the previous
    // statement's plan on show.
    lstPlan->ClearNodes();
    // The values the host bound stay with their names across the new text.
    qryPlan->Close();
    // Must come before SetSQL, for the same reason as in SetSQL above: the marker handling has to
    // match the one qryData was given.
    qryPlan->SetParamCreate(qryData->ParamCreate());
    qryPlan->SetSQL(u" EXPLAIN (FORMAT TEXT) "_s + FSQL);
    qryPlan->Open();
    // The rows are copied out first, so the tree is built with the query already closed.
    QStringList Rows;
    for (qryPlan->First(); !qryPlan->Eof(); qryPlan->Next()) Rows << qryPlan->Fields(0).AsString();
    qryPlan->Close();
    BuildTree(ParsePlan(FSQL, Rows));
}

// Finds a node's parent from the previous node and the difference in levels. After a level 3 node,
// an entry of level 1 climbs twice to the level 1 ancestor and then takes that node's parent, the
// root. An entry of equal level climbs zero times and becomes a sibling; a deeper one goes under
// the previous node.
void TfraExplan::BuildTree(const TTreInf& Entries) {
    TkxTreeNode* Prev = nullptr;
    int PrevLevel = 0;
    for (const TTreDtlInf& E : Entries) {
        TkxTreeNode* Parent = nullptr;
        if (E.intLv > 0 && Prev) {
            if (E.intLv > PrevLevel) {
                Parent = Prev;
            } else {
                TkxTreeNode* Up = Prev;
                for (int I = E.intLv; I < PrevLevel && Up; ++I) Up = static_cast<TkxTreeNode*>(Up->Parent());
                Parent = Up ? static_cast<TkxTreeNode*>(Up->Parent()) : nullptr;
            }
        }
        TkxTreeNode* Node = lstPlan->AddNode(Parent, E.strOperation);
        Node->SetSubItems({E.strCost, E.strRows, E.strWidth});
        Prev = Node;
        PrevLevel = E.intLv;
    }
    // Expanding the first top node is enough, because ParsePlan gives level 0 to the root alone
    // and the other entries hang below it.
    if (lstPlan->TopCount() > 0) lstPlan->expandRecursively(lstPlan->indexFromItem(lstPlan->TopItem(0)));
}

// The tree stores no levels, so each one is counted by walking up the parents, 0 for a top node.
// The template is defined here and not in the header, so a call from another source file would not
// link.
template <class Fn>
void TfraExplan::ForEachNode(Fn Visit) const {
    for (QTreeWidgetItemIterator It(lstPlan); *It; ++It) {
        auto* Node = static_cast<TkxTreeNode*>(*It);
        int Level = 0;
        for (QTreeWidgetItem* P = Node->parent(); P; P = P->parent()) ++Level;
        if (!Visit(Node, Level)) return;
    }
}

int TfraExplan::NodeCount() const {
    int N = 0;
    // The comma expression counts the node and then answers true to keep the walk going.
    ForEachNode([&](TkxTreeNode*, int) { return ++N, true; });
    return N;
}

QString TfraExplan::PlanText(const QString& Separator) const {
    const int Count = NodeCount();
    QString Text;
    int K = 0;
    QElapsedTimer Shown;
    ForEachNode([&](TkxTreeNode* Node, int Level) {
        // Answering false ends the walk, and the lines gathered so far are what PlanText returns.
        if (EscPressed()) return false;
        ++K;
        // The timer is invalid at first, so the first node shows a message at once; later ones
        // wait for the poll interval, which keeps a large plan from spending its time on status
        // updates.
        if (frmMain && (!Shown.isValid() || Shown.elapsed() >= TkxEscWatcher::PollIntervalMs)) {
            frmMain->SetLoopMessage(K, Count);
            Shown.start();
        }
        Text += ExplanLineFields(Level, Node->Text(), Node->SubItems()).join(Separator) + u"\r\n"_s;
        return true;
    });
    return Text;
}

void TfraExplan::btnCopyClick() {
    // Puts the default status message back on each way out, the refusal in the dialog included.
    struct TEnd {
        ~TEnd() {
            if (frmMain) frmMain->SetDefMessage();
        }
    } End;
    // Starts from the saved setting and is bound to the dialog's check box, so it holds the user's
    // choice when the dialog returns. The setting is written back only after a Yes or when the
    // dialog is switched off.
    bool Comma = GlobalOption.PasteColumn == 1;
    if (GlobalOption.PasteDialog) {
        const int Answer =
            ShowMsgChecks(u"結果をクリップボードにコピーしますか？"_s, MB_YESNO | MB_ICONQUESTION,
                          {{u"カンマ区切りにする(非チェック時はタブ区切り)"_s, &Comma}});
        if (Answer != IDYES) return;
    }
    GlobalOption.PasteColumn = Comma ? 1 : 0;
    QApplication::clipboard()->clear();
    QString Text;
    {
        // The inner block ends the long work before the clipboard is filled and the closing
        // message waits for the user.
        TkxLongWork Work;
        Text = PlanText(Comma ? u","_s : u"\t"_s);
    }
    QApplication::clipboard()->setText(Text);
    ShowMsg(u"クリップボードに出力しました。"_s, MB_ICONINFORMATION);
}

namespace {

TCSVSaveDialogHook& SaveDialogHook() {
    // A function-local static is constructed on first use, so a hook can be set at any time; the
    // reference lets SetSaveDialogHook replace it in place.
    static TCSVSaveDialogHook Hook;
    return Hook;
}

}  // namespace

void TfraExplan::SetSaveDialogHook(TCSVSaveDialogHook Hook) {
    SaveDialogHook() = std::move(Hook);
}

void TfraExplan::SaveWorkbook(const QString& FileName) const {
    // The cells are gathered before the workbook application starts. The titles come first, so the
    // root is in row 2.
    QList<QVariantList> Rows{{u"操作"_s, u"COST"_s, u"BYTE"_s, u"WIDTH"_s}};
    ForEachNode([&](TkxTreeNode* Node, int Level) {
        QVariantList Row;
        for (const QString& F : ExplanLineFields(Level, Node->Text(), Node->SubItems())) Row << F;
        Rows << Row;
        return true;
    });
    TXlsxApplication App;
    // Quits the application when a step below raises. Being declared after App, it is destroyed
    // before it, while the reference still holds.
    struct TQuit {
        TXlsxApplication& App;
        ~TQuit() {
            if (!App.Quitted()) App.Quit();
        }
    } Quit{App};
    App.SetDisplayAlerts(false);
    // Has to be set before Add, which creates the workbook the setting is for.
    App.SetSheetsInNewWorkbook(1);
    TXlsxWorkbook* Book = App.WorkBooks().Add();
    TXlsxWorksheet* Sheet = Book->ActiveSheet();
    Sheet->Activate();
    Sheet->Columns(1).SetColumnWidth(50);
    Sheet->Columns(2).SetColumnWidth(50);
    Sheet->Cells(1, 1).SetValue(Rows);
    const QString Folder = QFileInfo(FileName).absolutePath();
    // mkpath also succeeds when the folder is already there, so only a real failure raises.
    if (!QDir().mkpath(Folder))
        throw EXlsxError(EXlsxError::xeSave, FileName, u"フォルダを作成できません。"_s);
    Book->SaveAs(FileName);
}

void TfraExplan::btnExcelClick() {
    struct TEnd {
        ~TEnd() {
            if (frmMain) frmMain->SetDefMessage();
        }
    } End;
    const QString Proposed =
        UniqueFileName(WithTrailingSlash(GlobalOption.ExcelDir) + u"EXECUTEPLAN"_s + GlobalOption.ExcelExt);
    const TCSVSaveDialogRequest Request{QString(),
                                        CSVFolderPart(Proposed),
                                        CSVFileNamePart(Proposed),
                                        {u"Excelファイル(*.xlsx)"_s, u"すべてのファイル(*)"_s}};
    // A hook, when set, stands in for the dialog and gets the same request; an empty name from
    // either one means cancelled.
    const QString Name = SaveDialogHook() ? SaveDialogHook()(this, Request) : RunCSVSaveDialog(this, Request);
    if (Name.isEmpty()) return;
    {
        // The block restores the cursor before the message box opens.
        TkxWaitCursor Wait(crHourGlass);
        SaveWorkbook(Name);
    }
    ShowMsg(u"ファイルに出力しました。"_s, MB_ICONINFORMATION);
    // Reached only after a successful save, since a raised error skips it; a failed or cancelled
    // export leaves the remembered folder alone.
    GlobalOption.ExcelDir = WithTrailingSlash(QFileInfo(Name).absolutePath());
}
