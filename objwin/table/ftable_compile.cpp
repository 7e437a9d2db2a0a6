// The table window's compile: validation, the statements of the active tab (CREATE, ALTER, the
// rebuild through a copy, privileges, the row policy switch), the rebuild's refusal and
// questions, the rollback of a failed core, the copy's drop after the commit and the reload.

#include <QDateTime>
#include <QTabWidget>

#include "controls/fddlexec.h"
#include "controls/kxgrid.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_text.h"
#include "main/fobject.h"
#include "objwin/table/ftable.h"
#include "objwin/table/ftable_alter.h"
#include "objwin/table/ftable_create.h"
#include "objwin/table/rstorage.h"
#include "platform/db/fdconnection.h"
#include "platform/ui/msgbox.h"
#include "sqlexec/rgrant.h"
#include "sqlexec/rmemo.h"

using namespace Qt::StringLiterals;

namespace {

// A default cell the automatic quoting leaves: empty, quoted already, or a number.
bool KeepsDefault(const QString& Cell) {
    // The test for a quote looks at the first character of the cell, and an empty cell is kept so
    // that the column gets no DEFAULT.
    if (Cell.isEmpty() || Cell.startsWith(u'\'')) return true;
    bool Number = false;
    // Text such as 12, -0.5 or 1e3 parses as a number and stays bare, while abc does not and gets
    // quoted.
    Cell.trimmed().toDouble(&Number);
    return Number;
}

}  // namespace

void TfrmTable::ValidateInput() {
    GlobalOption.flgCallFromTbl = true;
    // The key text is saved before any statement is built, because building overwrites PKCol and
    // BuildRebuildStatements puts this value back when the user declines.
    FStartPKCol = PKCol;
    TkxDefineForm::ValidateInput();
    QWidget* Page = pagObject->currentWidget();
    if (Page == tabDefine) {
        // The checks below rely on Abort not returning: a row that fails must not reach the lines
        // after its Stop call.
        auto Stop = [this](const QString& Text, int Col, int Row) {
            ShowMsg(Text, MB_ICONWARNING);
            grdColumn->setFocus();
            // Grid rows are counted from 1 here, so row 0 stands for a message that belongs to no
            // cell and leaves the selection alone.
            if (Row > 0) {
                grdColumn->SetRow(Row);
                grdColumn->SetCol(Col);
            }
            Abort();
        };
        bool Named = false;
        for (int Row = 1; Row < grdColumn->RowCount(); ++Row) {
            auto Cell = [&](int Col) { return grdColumn->Cells(Col, Row).trimmed(); };
            if (Cell(TableCol::Name).isEmpty()) {
                // A row without a name is skipped as blank unless its type, size, NOT NULL or
                // default is filled in.
                if (!Cell(TableCol::Type).isEmpty() || !Cell(TableCol::Size).isEmpty() ||
                    Cell(TableCol::NotNull) == u"1" || !Cell(TableCol::Default).isEmpty())
                    Stop(u"列の名前を指定して下さい。"_s, TableCol::Name, Row);
                continue;
            }
            if (Cell(TableCol::Type).isEmpty()) Stop(u"列の型を指定して下さい。"_s, TableCol::Type, Row);
            Named = true;
        }
        if (!Named) Stop(u"項目列を１つ以上指定して下さい。"_s, 0, 0);
    } else if (Page == tabStorage) {
        fraStorage->Check();
    }
}

void TfrmTable::QuoteDefaults() {
    // Only what the user typed: a loaded default is an expression already. A loaded row is
    // compared with its own saved row, which is elsewhere once rows above it were deleted or
    // inserted.
    for (int Row = 1; Row < grdColumn->RowCount(); ++Row) {
        const QString Cell = grdColumn->Cells(TableCol::Default, Row);
        // The object slot of the name cell holds the row's saved row number, not a pointer. A row
        // loaded as 3 that now stands at 2 is still compared with saved row 3, and a value of 0
        // means there is no saved row.
        const int Loaded = int(reinterpret_cast<quintptr>(grdColumn->Objects(TableCol::Name, Row)));
        const bool AsLoaded = Loaded > 0 && Loaded < grdColumn->SaveRowCount() &&
                              Cell == grdColumn->GetSaveCells(TableCol::Default, Loaded);
        if (KeepsDefault(Cell) || AsLoaded) continue;
        // The quoted text goes back into the grid, so abc becomes 'abc', and the next compile
        // leaves it alone because it starts with a quote.
        grdColumn->SetCells(TableCol::Default, Row, QuoteLiteral(Cell));
    }
}

void TfrmTable::BuildStatements(QStringList& SQL) {
    // The results of an earlier compile are cleared first, since CommitAfterRun and AfterCommit
    // act on these fields once the statements have run.
    FRebuild = TTableRebuild();
    FRebuilding = false;
    // Both answers are taken before the run, because ReloadAfterCompile needs to know what the
    // table was when the compile began.
    FCompileNew = IsNew();
    FCompileTemporary = fraStorage->GetStorageType() == TStorageType::ptTemp;
    // Quoting has to come before TableState is called, so that the statements carry the quoted
    // defaults.
    if (GlobalOption.DefaultAutoQuote) QuoteDefaults();
    QWidget* Page = pagObject->currentWidget();
    if (Page == tabDefine || Page == tabStorage || Page == tabSource) {
        const TTableState S = TableState();
        if (S.IsNew)
            GetSourceCreate(S, SQL, PKCol);
        else if (NeedsCreate(S))
            BuildRebuildStatements(SQL);
        else
            GetSourceAlter(S, SQL, PKCol);
    } else if (Page == tabGrant) {
        fraGrant->GetSource(SQL);
    } else if (Page == tabPolicy) {
        SQL << u"ALTER TABLE "_s + QuoteRawIdent(FDefine.Schema) + u'.' + QuoteRawIdent(FDefine.Name) +
                   (chkPolicyEnable->Checked() ? u" ENABLE"_s : u" DISABLE"_s) + u" ROW LEVEL SECURITY"_s
            << u";"_s;
    }
}

// Works in a fixed order: read the catalog, refuse, ask, then build. SQL and FRebuilding are not
// touched until every question is answered, so an Abort on the way leaves no half-made rebuild.
void TfrmTable::BuildRebuildStatements(QStringList& SQL) {
    TfrmObject* Owner = ObjectWindow();
    // The tree and the policies as the catalog has them now.
    LoadConstraints();
    LoadPolicies();
    // The state is taken again here because the constraints and policies have just been reloaded.
    const TTableState S = TableState();
    const TTableRebuildCatalog C = ReadRebuildCatalog(Owner->dbsMain(), FDefine.Oid);
    if (!C.Found) {
        ShowMsg(u"定義情報を読み込めませんでした。"_s, MB_ICONERROR);
        Abort();
    }
    QStringList Refusal = RebuildRefusal(C);
    TTableDependents D;
    // Dependents are collected only if the table itself gives no reason to refuse, so the message
    // lists one kind of reason or the other.
    if (Refusal.isEmpty()) {
        D = CollectDependents(Owner, S, C);
        Refusal << D.Missing;
    }
    if (!Refusal.isEmpty()) {
        ShowMsg(QString::fromUtf16(RebuildRefusedText) + u'\n' + Refusal.join(u'\n'), MB_ICONWARNING);
        Abort();
    }

    // A temporary table gets no copy and neither of the two questions below.
    const bool Copy = GlobalOption.BackupData && !S.Temporary;
    const unsigned Ask = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;
    if (!Copy && !S.Temporary &&
        ShowMsg(u"テーブルを再作成する為、既存のデータは全て失われます。\n"
                u"また、テーブルの作成に失敗しても、テーブルは削除されますのでご注意ください。\n"
                u"処理を続行しますか？"_s,
                Ask) != IDYES)
        Abort();
    if (Copy && S.SourceTabActive &&
        ShowMsg(u"ソース修正時には、既存のデータは別テーブルに退避され、再作成後のテーブルは空になります。\n"
                u"処理を続行しますか？"_s,
                Ask) != IDYES) {
        PKCol = FStartPKCol;
        Abort();
    }

    QStringList Source;
    // The edited text is passed on only from the source tab; otherwise Source stays empty.
    if (S.SourceTabActive)
        for (int I = 0; I < fraMemo->txtSQL->Lines.Count(); ++I) Source << fraMemo->txtSQL->Lines[I];
    FRebuild = BuildRebuild(S, C, D, Copy, QDateTime::currentDateTime(), Source);
    FRebuilding = true;
    SQL << FRebuild.Statements;

    // The key as the re-created table has it.
    PKCol.clear();
    // For an edited script PKCol stays empty. Otherwise GetSourceCreate is run just for the key it
    // returns, and its lines are dropped.
    if (!S.SourceTabActive) {
        TTableState Create = S;
        Create.WithoutOwnedBy = true;
        QStringList Lines;
        GetSourceCreate(Create, Lines, PKCol);
    }
}

bool TfrmTable::CommitAfterRun(const QList<int>& FailedBlocks) {
    if (FRebuilding) {
        for (int Block : FailedBlocks) {
            // Blocks are numbered from 0 and the core comes first: with CoreStatements at 5, a
            // failure in block 4 refuses the commit, while one in block 5 does not.
            if (Block >= FRebuild.CoreStatements) continue;
            TfrmDDLExec::ReportError(ObjectWindow(),
                                     u"エラーが発生したため、テーブルの再作成はロールバックされました。"_s);
            return false;
        }
    }
    // A new table whose CREATE failed stays new.
    return !(FCompileNew && FailedBlocks.contains(0));
}

void TfrmTable::AfterCommit() {
    if (!FRebuilding || FRebuild.AfterCommit.isEmpty()) return;
    ObjectWindow()->ExecuteSQL(FRebuild.AfterCommit, false);
}

void TfrmTable::ReloadAfterCompile() {
    if (FCompileNew && FCompileTemporary) {
        // The modified flag is cleared before close(), so the window closes as an unmodified one.
        SetModified(false);
        ShowMsg(u"一時表は「pg_temp」スキーマから\n画面を呼び出してご確認ください。"_s, MB_ICONINFORMATION);
        RefreshObjectWindows();
        close();
        return;
    }
    fraStorage->Init(cmbSchema->Text(), txtName->text());
    fraDataTab->SetShowFld({});
    pagObjectChange();
    RefreshObjectWindows();
}
