// The run of the SQL window: the history store, the statements cut at ";" lines and after each
// ";" that ends one, bind variables from the grid, one result tab per SELECT, row counts,
// errors with the failing lines selected, and the time in the status bar.

#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/kxdbgrid.h"
#include "controls/kxdbgridh.h"
#include "controls/kxdbgridv.h"
#include "controls/kxgrid.h"
#include "controls/kxmemo.h"
#include "core/kxsub_datetime.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "main/fobject.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/db/fdsqltext.h"
#include "platform/ui/application.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"
#include "sqlexec/fsql.h"
#include "sqlexec/fsql_text.h"
#include "sqlexec/fsqllog.h"
#include "sqlexec/rexplan.h"
#include "sqlexec/rmemo.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString BindPrompt = u"バインド変数値を入力して下さい。"_s;

// Both placeholders are filled by one arg call, so a typed value that itself contains "%2" is
// shown as it stands. The callers pass the value untrimmed.
[[noreturn]] void NotConvertible(const QString& Value, const QString& What) {
    throw EKxException(u"'%1' は有効な%2ではありません。"_s.arg(Value, What));
}

// The first format that yields a valid date wins, the program's own before the fixed ones, the
// locale's short form last. "2024/3/5" fails "yyyy/MM/dd", which wants two digits, but fits
// "yyyy/M/d". The result is invalid when nothing fits, so callers must test it.
QDate ParseDate(const QString& S) {
    for (const QString& F : {ProgramDateFormat(), u"yyyy/MM/dd"_s, u"yyyy-MM-dd"_s, u"yyyy/M/d"_s}) {
        const QDate D = QDate::fromString(S, F);
        if (D.isValid()) return D;
    }
    return QLocale().toDate(S, QLocale::ShortFormat);
}

QTime ParseTime(const QString& S) {
    for (const QString& F :
         {ProgramTimeFormat(), u"HH:mm:ss.zzz"_s, u"HH:mm:ss"_s, u"H:mm:ss"_s, u"HH:mm"_s}) {
        const QTime T = QTime::fromString(S, F);
        if (T.isValid()) return T;
    }
    return QLocale().toTime(S, QLocale::ShortFormat);
}

// Splits at the first blank and needs both halves valid; otherwise the whole text is tried as ISO.
// A date alone becomes midnight, and "2024-03-05T10:20:30", having no blank, goes to the ISO
// reading. BindValue passes trimmed text, so the first blank is not a leading one.
QDateTime ParseDateTime(const QString& S) {
    const qsizetype Blank = S.indexOf(u' ');
    if (Blank < 0) {
        const QDate D = ParseDate(S);
        if (D.isValid()) return QDateTime(D, QTime(0, 0));
        return QDateTime::fromString(S, Qt::ISODateWithMs);
    }
    const QDate D = ParseDate(S.left(Blank));
    const QTime T = ParseTime(S.mid(Blank + 1).trimmed());
    if (D.isValid() && T.isValid()) return QDateTime(D, T);
    return QDateTime::fromString(S, Qt::ISODateWithMs);
}

// Value bound as Type: text as it stands, the others converted, raising when they do not.
void BindValue(TFDParam& Param, TFieldType Type, const QString& Value) {
    // Conversions work on the trimmed copy; the untrimmed Value is kept for text parameters and
    // for the error message.
    const QString S = Value.trimmed();
    const QLocale Locale;
    bool Ok = false;
    switch (Type) {
        case ftSmallint:
        case ftInteger: {
            const int V = Locale.toInt(S, &Ok);
            if (!Ok) NotConvertible(Value, u"整数"_s);
            // toInt only checks the 32-bit range: 40000 converts without error and has to be
            // refused here for a smallint.
            if (Type == ftSmallint && (V < -32768 || V > 32767)) NotConvertible(Value, u"整数"_s);
            Param.SetAsInteger(V);
            Param.SetDataType(Type);
            return;
        }
        case ftLargeint:
        // Long words take the 64-bit path because their largest value, 4294967295, does not fit an
        // int.
        case ftLongWord: {
            const qint64 V = Locale.toLongLong(S, &Ok);
            if (!Ok) NotConvertible(Value, u"整数"_s);
            Param.SetAsLargeInt(V);
            return;
        }
        case ftBCD: {
            // The digits go as they are typed, so that none is lost.
            static const QRegularExpression Number(u"^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"_s);
            // Takes "12", "12.", ".5" and "1e3"; refuses an empty cell and digit grouping such as
            // "1,234".
            if (!Number.match(S).hasMatch()) NotConvertible(Value, u"浮動小数点値"_s);
            Param.SetAsBCD(S);
            return;
        }
        case ftFloat: {
            double V = Locale.toDouble(S, &Ok);
            // Second try with a point as the decimal sign, for locales that write a comma. It is
            // reached only when the locale's own reading failed, so the locale decides on text
            // both would accept.
            if (!Ok) V = QLocale::c().toDouble(S, &Ok);
            if (!Ok) NotConvertible(Value, u"浮動小数点値"_s);
            Param.SetAsFloat(V);
            return;
        }
        case ftDate: {
            const QDate D = ParseDate(S);
            if (!D.isValid()) NotConvertible(Value, u"日付"_s);
            Param.SetAsDate(D);
            return;
        }
        case ftTime: {
            const QTime T = ParseTime(S);
            if (!T.isValid()) NotConvertible(Value, u"時刻"_s);
            Param.SetAsTime(T);
            return;
        }
        case ftDateTime: {
            const QDateTime T = ParseDateTime(S);
            if (!T.isValid()) NotConvertible(Value, u"日付時刻"_s);
            Param.SetAsDateTime(T);
            return;
        }
        case ftBoolean: {
            if (S.compare(u"true"_s, Qt::CaseInsensitive) == 0) {
                Param.SetAsBoolean(true);
                return;
            }
            if (S.compare(u"false"_s, Qt::CaseInsensitive) == 0) {
                Param.SetAsBoolean(false);
                return;
            }
            // Besides the two words, whole numbers count: 0 is false, and 1 or -1 is true.
            // Anything else raises, an empty cell included.
            const qint64 N = Locale.toLongLong(S, &Ok);
            if (!Ok) NotConvertible(Value, u"ブール値"_s);
            Param.SetAsBoolean(N != 0);
            return;
        }
        default:
            // Surrounding blanks are kept. An empty cell is passed on as an empty string, whereas
            // the converted types above raise on it.
            Param.SetAsString(Value);
            return;
    }
}

}  // namespace

void TfrmSQL::actExecExecute() {
    // A message box shown during the run still handles events, so the command could arrive again;
    // such a call is dropped.
    if (FRunning) return;
    FRunning = true;
    TkxMemo* Memo = fraMemo->txtSQL;
    // The destructor does the cleanup on each way out: the normal end, the early return of the
    // explain run and an exception. If FRunning stayed set, no further run would start.
    struct TEnd {
        TfrmSQL* Self;
        TkxMemo* Memo;
        ~TEnd() {
            Self->FRunning = false;
            Self->FRun = TRunState();
            Memo->CloseCodeAssist();
        }
    } End{this, Memo};
    TkxWaitCursor Wait(crSQLWait);

    QString EditorText = Memo->Lines.Text();
    // Stored before anything runs, so a statement that fails is in the history too. Clearing the
    // modified flag afterwards keeps a repeated run of the same text from storing it again.
    if (Memo->Modified() && GlobalOption.SQLBuf > 0) FLog = StoreSQLHistory(EditorText) ? 0 : -1;
    Memo->SetModified(false);

    FreeRunFrames();
    // EditorText is moved from here and must not be read further down.
    QString Text =
        CollectRunText(std::move(EditorText), GlobalOption.UsePartial ? Memo->SelText() : QString(),
                       GlobalOption.UsePartial);

    if (btnExplan->isChecked()) {
        ExplainFirstStatement(Text);
        return;
    }
    FRun = TRunState();
    const std::vector<TSqlStatement> Statements = CutStatements(Text);
    // The statements hold positions in Text, and the last call moves Text away, so nothing after
    // the loop may use it.
    for (size_t K = 0; K < Statements.size(); ++K)
        if (ExecOneStatement(Text, Statements[K], K + 1 == Statements.size())) break;
    // One SELECT fills fraData and adds no tab, so the tab count alone would miss it; hence the
    // test for an open query.
    ShowResult(pagData->count() >= 2 || fraData->qryData->Active());
}

void TfrmSQL::ExplainFirstStatement(const QString& Text) {
    const std::vector<TSqlStatement> Statements = CutStatements(Text);
    QString First =
        Statements.empty() ? QString() : Text.mid(Statements[0].Pos, Statements[0].End - Statements[0].Pos);
    // Only the first statement is planned, and it is treated as a SELECT whatever its first word
    // is.
    StripRemLines(First);
    First = TextToRun(TFDCommandKind::Select, First);
    TFDQuery* Plan = fraExplan->qryPlan;
    try {
        fraExplan->SetSQL(First);
        Plan->Close();
        Plan->SetParamCreate(ParamCreateFor(First));
        Plan->SetSQL(First);
        BindParams(Plan->Params());
    } catch (const EAbort&) {
        // BindParams has opened the grid and put its prompt in the status bar, so the run ends
        // without a message. A value that cannot be converted is not caught here and leaves
        // through actExecExecute.
        return;
    }
    QElapsedTimer Timer;
    Timer.start();
    ShowResult(true);
    try {
        fraExplan->ShowData();
        ShowStatus(ExecTimeText(Timer.elapsed()));
    } catch (const EAbort&) {
        ShowStatus(ExecTimeText(Timer.elapsed()));
    } catch (const std::exception&) {
        ShowStatus(ExecTimeText(Timer.elapsed()));
        const QString Message = ExceptionText(std::current_exception());
        TkxMemo* Memo = fraMemo->txtSQL;
        Memo->setFocus();
        LocateSQLError(Memo, qrySQL, this, 0, Memo->Lines.Count() - 1, Message);
        ShowMsg(Message, MB_ICONERROR);
    }
}

void TfrmSQL::FreeRunFrames() {
    // Frames go before their tab pages: a page deletes its children, which would leave the
    // pointers in fraDatas dangling. fraData is skipped because the window reuses it for each run.
    for (int I = 0; I < FSQLCount && I < int(fraDatas.size()); ++I) {
        TfraData* F = fraDatas[size_t(I)];
        if (!F || F == fraData) continue;
        F->grdData1->SetDataSource(nullptr);
        F->grdData2->SetDataSource(nullptr);
        delete F;
    }
    fraDatas.clear();
    FSQLCount = 0;
    // The first page holds fraData and stays. removeTab only takes the page out of the control, so
    // it is deleted separately.
    while (pagData->count() > 1) {
        QWidget* Page = pagData->widget(pagData->count() - 1);
        pagData->removeTab(pagData->count() - 1);
        delete Page;
    }
    FTab = 0;
}

// N is the zero-based place of the statement in the run, not of its tab. With SELECT, UPDATE,
// SELECT the last frame is named "SQL(3)" but lands on the second tab. A frame whose statement
// returns no rows stays hidden until FreeRunFrames.
TfraData* TfrmSQL::NewRunFrame(int N) {
    auto* Frame = new TfraData(this, this);
    Frame->hide();
    Frame->setObjectName(u"fraData"_s + QString::number(N));
    Frame->SetTableName(u"SQL("_s + QString::number(N + 1) + u')');
    Frame->SetGridType(fraData->GridType());
    return Frame;
}

void TfrmSQL::PutFrameOnTab(TfraData* Frame) {
    // The first result stays in fraData. The caller raises FTab afterwards, so the second result
    // comes here with FTab 1 and gets tab number 2.
    if (FTab <= 0 || Frame == fraData) return;
    auto* Page = new QWidget;
    Page->setObjectName(u"tabData"_s + QString::number(FTab + 1));
    auto* Layout = new QVBoxLayout(Page);
    Layout->setContentsMargins(0, 0, 0, 0);
    Frame->setParent(Page);
    Layout->addWidget(Frame);
    Frame->show();
    pagData->addTab(Page, u"結果"_s + QString::number(FTab + 1));
}

bool TfrmSQL::ExecOneStatement(QString& RunText, const TSqlStatement& Statement, bool Last) {
    // The last statement takes the run's text over: a long text is not copied.
    QString Text = Last ? std::move(RunText) : RunText.mid(Statement.Pos, Statement.End - Statement.Pos);
    if (Last) {
        // The tail is cut first, since removing the front would shift End. With Pos 10 and End 25,
        // 25 characters are kept, then the first 10 dropped, leaving 15.
        Text.truncate(Statement.End);
        Text.remove(0, Statement.Pos);
    }
    StripRemLines(Text);
    // Leaves before FSQLCount changes, so a blank statement takes no frame and no number.
    if (IsBlankStatement(Text)) return false;

    ShowResult(false);
    fraDatas.resize(size_t(FSQLCount) + 1, nullptr);
    const bool More = Statement.More;
    bool Stop = false;
    bool IsSelect = false;
    // Once a result has taken the first tab, every further statement gets a frame of its own.
    TfraData* Frame = FTab > 0 ? NewRunFrame(FSQLCount) : fraData;
    // Entered before the run, so that FreeRunFrames also finds the frame of a statement that
    // failed.
    fraDatas[size_t(FSQLCount)] = Frame;
    try {
        RunStatement(Frame, Text, More, IsSelect);
    } catch (const EAbort&) {
        // An abort, such as BindParams waiting for values, ends the run without a message.
        // Statements already executed are not undone here, and the next run starts from the top of
        // the text.
        Stop = true;
    } catch (const std::exception&) {
        const QString Message = ExceptionText(std::current_exception());
        TkxMemo* Memo = fraMemo->txtSQL;
        Memo->setFocus();
        LocateSQLError(Memo, qrySQL, this, Statement.FirstLine, Statement.LastLine, Message);
        TkxCheckItems Checks;
        // The answer is kept in FRun, so it outlives this statement and lasts until the run ends.
        if (More) Checks << TkxCheckItem{u"処理を続行する"_s, &FRun.Continue};
        ShowMsgChecks(Message, MB_ICONWARNING, Checks);
        Stop = !FRun.Continue;
    }
    ++FSQLCount;
    return Stop;
}

void TfrmSQL::RunStatement(TfraData* Frame, const QString& Text, bool More, bool& IsSelect) {
    TFDQuery* Q = Frame->qryData;
    Q->Close();
    // Decided before SetSQL, because BindParams reads the parameter list right after it.
    Q->SetParamCreate(ParamCreateFor(Text));
    const TFDCommandKind Kind = FDCommandKindOf(Text);
    IsSelect = Kind == TFDCommandKind::Select;
    Q->SetSQL(TextToRun(Kind, Text));
    BindParams(Q->Params());

    // Inside the edit transaction the data layer puts each statement under a savepoint of its
    // own, so a failing one does not take the work of the others with it.
    QElapsedTimer Timer;
    Timer.start();
    try {
        Q->Prepare();
        // A statement that returns rows shows them, whatever its first word.
        if (Q->ReturnsRows()) IsSelect = true;
        if (IsSelect) {
            PutFrameOnTab(Frame);
            // Counted before Open, so a SELECT that fails while opening keeps its tab and the next
            // statement gets a new frame.
            ++FTab;
            Frame->SetSQL(Text);
            Frame->ApplyUpdateToggle();
            Q->Open();
            // The statements after it must not start before this one has surely succeeded.
            if (More) Q->WaitStored();
        } else {
            Frame->SetSQL(QString());
            Q->ExecSQL();
        }
        // The time adds up over the run: statements of 120 and 80 ms show 200. A failing statement
        // adds nothing, and binding lies outside the timer.
        FRun.ElapsedMs += Timer.elapsed();
        ShowStatus(ExecTimeText(FRun.ElapsedMs));
        RestartOwnerTransaction();
    } catch (...) {
        ShowStatus(ExecTimeText(FRun.ElapsedMs));
        try {
            // A second failure here is swallowed so that the statement's own error is the one
            // rethrown below.
            RestartOwnerTransaction();
        } catch (const std::exception&) {
        }
        throw;
    }

    if (Q->UpdateOptions().ReadOnly) Frame->btnUpdate->setChecked(false);
    if (!IsSelect && !FRun.Quiet) {
        TkxCheckItems Checks;
        if (More) Checks << TkxCheckItem{u"以降の結果ダイアログを表示しない"_s, &FRun.Quiet};
        ShowMsgChecks(
            u" SQLを実行しました。\r\n(対象："_s + QString::number(Q->RowsAffected()) + u" レコード )"_s,
            MB_ICONINFORMATION, Checks);
    }
}

// Does nothing when the owner is not a TfrmObject.
void TfrmSQL::RestartOwnerTransaction() {
    // After a COMMIT or ROLLBACK the edit transaction begins again.
    if (auto* Owner = dynamic_cast<TfrmObject*>(OwnerForm())) Owner->RestartTransaction();
}

// Works in two passes. When the grid is hidden or does not match the parameters, it is set up and
// shown, and the run aborts for input; the next run finds it matching and binds the cells. Row 0
// is the header, so parameter R - 1 sits in row R.
void TfrmSQL::BindParams(TFDParams& Params) {
    const int N = Params.Count();
    if (N == 0) {
        // Hiding the grid also means that the next statement with parameters stops for input, even
        // if the names are unchanged.
        ShowParamGrid(false);
        return;
    }
    if (!grdParam->isHidden() && grdParam->EditorMode()) grdParam->SetEditorMode(false);
    bool Stop = false;
    if (grdParam->isHidden()) {
        Stop = true;
        // A third of the panel, at least 90: a width of 600 gives 200 and columns of 64, a width
        // of 150 gives 90 and columns of 28.
        const int Width = std::max(pnlSQL->width() / 3, 90);
        const int Total = std::max(splParam->width(), Width * 3);
        splParam->setSizes({Total - Width, Width});
        for (int C = 0; C < 3; ++C) grdParam->SetColWidths(C, Width / 3 - 2);
    }
    if (grdParam->RowCount() != N + 1) {
        Stop = true;
        grdParam->SetRowCount(N + 1);
    }
    // Must precede the loop that rewrites the names. Only rows whose name changed lose their
    // value, so values for unchanged parameters survive an edit of the SQL.
    for (int R = 1; R <= N; ++R)
        if (grdParam->Cells(0, R) != Params[R - 1].Name()) {
            Stop = true;
            grdParam->SetCells(1, R, QString());
        }
    grdParam->SetHeader({u"バインド変数名"_s, u"値"_s, u"型"_s});
    grdParam->SetEditStyles(2, TkxGridEditStyle::gePickList);
    for (int R = 1; R <= N; ++R) grdParam->SetCells(0, R, Params[R - 1].Name());
    grdParam->SetFixedRows(1);
    grdParam->SetCol(1);
    grdParam->SetRow(1);
    ShowParamGrid(true);
    if (Stop) {
        ShowStatus(BindPrompt);
        Abort();
    }
    for (int R = 1; R <= N; ++R) {
        // Reset for each row, so that the type of the row before is not carried over.
        TFieldType Type = ftString;
        TypeNameToFieldType(grdParam->Cells(2, R), Type);
        BindValue(Params[R - 1], Type, grdParam->Cells(1, R));
    }
}

// goEditing applies to the whole grid, so it is switched on each cell change: off in the name
// column, on again in the value and type columns.
void TfrmSQL::grdParamSelectCell(int ACol, int ARow, bool& CanSelect) {
    Q_UNUSED(ARow);
    Q_UNUSED(CanSelect);
    if (ACol == 0) {
        grdParam->SetOptions(grdParam->Options() & ~TGridOptions(goEditing));
        grdParam->SetEditorMode(false);
    } else {
        grdParam->SetOptions(grdParam->Options() | goEditing);
    }
}

const QStringList& TfrmSQL::TypeList() {
    if (L_bTypLstBuilt) return L_tstrTypLst;
    auto* Owner = dynamic_cast<TfrmObject*>(OwnerForm());
    // Returns without setting the flag, so the list is built on a later call once there is an
    // owner. The flag, not an empty list, marks it as built, since the filter may leave nothing.
    if (!Owner) return L_tstrTypLst;
    L_bTypLstBuilt = true;
    QStringList All;
    Owner->GetDataType(All, ObjType());
    TFieldType Type = ftString;
    for (const QString& Name : std::as_const(All))
        if (TypeNameToFieldType(Name, Type)) L_tstrTypLst << Name;
    return L_tstrTypLst;
}
