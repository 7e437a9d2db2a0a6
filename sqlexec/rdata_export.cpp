// TfraData's exports: the clipboard, a CSV file and a workbook (through the workbook layer, in
// blocks of text). Rows are read from qryData page by page in one pass; the grids stay off the
// query meanwhile.

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <vector>

#include "controls/fcsvsql.h"
#include "controls/kxstdctl.h"
#include "core/kxsub.h"
#include "core/kxsub_env.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_text.h"
#include "main/fmain.h"
#include "platform/db/fdquery.h"
#include "platform/encoding/encoding.h"
#include "platform/ui/escwatch.h"
#include "platform/ui/messages.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"
#include "platform/xlsx/xlsx.h"
#include "sqlexec/fxlssql.h"
#include "sqlexec/rdata.h"
#include "sqlexec/rdata_export.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Progress is shown every this many records, and no more often than every 50 ms.
constexpr int ProgressStep = 1024;
// CSV text is written to the file every this many records.
constexpr int CSVChunkRecords = 65536;

// The grids held off the query while it lives.
class TControlsOff {
public:
    explicit TControlsOff(TFDQuery& Query) : FQuery(Query) { FQuery.DisableControls(); }
    // Runs on early returns and on exceptions too, so each DisableControls gets its
    // EnableControls.
    ~TControlsOff() { FQuery.EnableControls(); }
    TControlsOff(const TControlsOff&) = delete;
    TControlsOff& operator=(const TControlsOff&) = delete;

private:
    TFDQuery& FQuery;
};

}  // namespace

// One export run: hourglass, long work that Escape stops, the grids off the query, every row
// fetched and counted; at the end the grids follow again and the status text comes back.
class TfraData::TExportRun {
public:
    // FOff is set before the body runs, so the grids do not follow the jump to the last row. That
    // jump fetches the whole result, which makes RecordCount the total the progress is measured
    // against. Fields takes the visible columns in the query's field order.
    explicit TExportRun(TFDQuery& Query) : FQuery(Query), FOff(Query) {
        Loop(0, 0);
        FQuery.Last();
        FQuery.First();
        Count = FQuery.RecordCount();
        for (int I = 0; I < FQuery.FieldCount(); ++I)
            if (FQuery.Fields(I).Visible()) Fields.push_back(&FQuery.Fields(I));
        FShown.start();
    }
    // The body runs before the members go, so the status text comes back first; then FOff lets the
    // grids follow again, and the hourglass goes after that.
    ~TExportRun() {
        if (frmMain) frmMain->SetDefMessage();
    }
    TExportRun(const TExportRun&) = delete;
    TExportRun& operator=(const TExportRun&) = delete;

    static void Loop(int Now, int Max) {
        if (frmMain) frmMain->SetLoopMessage(Now, Max);
    }
    // The progress n, every ProgressStep records and at most every 50 ms.
    void Progress(qint64 N) {
        // Both tests must pass: at record 1024 with 30 ms gone nothing is shown, and the next
        // chance is record 2048. The clock starts again after each display.
        if (N % ProgressStep != 0 || FShown.elapsed() < TkxEscWatcher::PollIntervalMs) return;
        FShown.restart();
        Loop(int(N), Count);
    }
    // The titles: the visible fields' names.
    QStringList Titles() const {
        QStringList L;
        for (const TFDField* F : Fields) L << F->DisplayLabel();
        return L;
    }

    // The pointers belong to the query and hold for this opening of it, so a ReRead has to come
    // before the run is made, not during it.
    std::vector<TFDField*> Fields;
    int Count = 0;

private:
    TFDQuery& FQuery;
    TkxWaitCursor FWait;
    TkxLongWork FLong;
    TControlsOff FOff;
    QElapsedTimer FShown;
};

bool TfraData::ReRead() {
    // The cast gives nullptr for a null owner and for one that is no QObject; the frame then runs
    // its own statement again, as it does for the SQL window.
    QObject* Window = FKind == TfraDataOwner::TKind::SQL ? nullptr : dynamic_cast<QObject*>(FOwner);
    if (Window) {
        // IsOpen is tested right after this, so the window has to finish its refresh before the
        // call returns.
        SendMessage(Window, WM_REFRESHLIST);
    } else if (!qryData->SQL().isEmpty()) {
        // The frame's own statement again, with its bind values: never the rest of the run.
        if (!ConfirmRerun()) return false;
        qryDataBeforeClose();
        qryData->Close();
        qryData->Open();
        // The reopened result needs its comment titles put back before an export takes its
        // headings from DisplayLabel.
        if (FComHeader) ApplyTitleCaptions();
    }
    if (IsOpen()) return true;
    ShowMsg(u"SQL が結果を返しませんでした。"_s, MB_ICONWARNING);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Clipboard

void TfraData::btnCopyClick() {
    if (!IsOpen()) return;
    bool Comma = GlobalOption.PasteColumn == 1;
    bool Titles = GlobalOption.PasteHeader;
    if (GlobalOption.PasteDialog) {
        const TkxCheckItems Checks{{u"列タイトルを出力する"_s, &Titles},
                                   {u"カンマ区切りにする(非チェック時はタブ区切り)"_s, &Comma}};
        if (ShowMsgChecks(u"結果をクリップボードにコピーしますか？"_s, MB_YESNO | MB_ICONQUESTION, Checks) !=
            IDYES)
            return;
    }
    // The separator chosen is remembered for later copies, while the titles choice holds for this
    // copy only. An answer other than Yes has already left without storing either.
    GlobalOption.PasteColumn = Comma ? 1 : 0;
    const QChar Sep = Comma ? u',' : u'\t';

    QString Text;
    bool Stopped = false;
    qint64 Written = 0;
    {
        // The run ends with this block, so the grids and the status text are back before the
        // message opens.
        TExportRun Run(*qryData);
        const QString Head = Titles ? Run.Titles().join(Sep) + u"\r\n"_s : QString();
        // Both passes build their records here, so the length measured is the length written.
        auto AddRecord = [&](QString& Out) {
            for (size_t I = 0; I < Run.Fields.size(); ++I) {
                if (I > 0) Out += Sep;
                DataPasteQuote(DataExportText(*Run.Fields[I]), Out);
            }
            Out += u"\r\n"_s;
        };
        // The first pass measures, so that the text is allocated once.
        qint64 Length = Head.size(), Measured = 0;
        QString Line;
        for (; !qryData->Eof(); qryData->Next()) {
            // Escape here ends the measuring; the second pass then writes just the records
            // measured and no longer asks for Escape. Stopped after 500 records, the copy still
            // holds those 500.
            if (EscPressed()) {
                Stopped = true;
                break;
            }
            Line.clear();
            AddRecord(Line);
            Length += Line.size();
            ++Measured;
        }
        Text.reserve(Length);
        Text += Head;
        qryData->First();
        for (; Written < Measured && !qryData->Eof(); qryData->Next()) {
            if (!Stopped && EscPressed()) {
                Stopped = true;
                break;
            }
            AddRecord(Text);
            ++Written;
            Run.Progress(Written);
        }
        qryData->First();
    }
    QGuiApplication::clipboard()->setText(Text);
    ShowMsg(DataExportEndText(u"クリップボードに出力しました。"_s, Stopped, Written), MB_ICONINFORMATION);
}

// ---------------------------------------------------------------------------------------------
// CSV

void TfraData::btnCSVClick() {
    if (!IsOpen()) return;
    QString FileName;
    bool Refresh = false;
    QString LineBreak;
    bool Titles = false;
    TCSVQuoting Quoting = TCSVQuoting::All;
    {
        TfrmCSVSQL Dialog(this);
        Dialog.txtSaveFile->setText(
            UniqueFileName(GlobalOption.CSVDir + SanitizeFileName(FTableName) + u".csv"_s));
        Dialog.chkRefresh->setEnabled(IsOpen());
        if (Dialog.exec() != QDialog::Accepted) return;
        FileName = Dialog.txtSaveFile->text();
        Refresh = Dialog.chkRefresh->isChecked();
        LineBreak = Dialog.cmbLineBreak->currentIndex() == 1 ? u"\n"_s : u"\r\n"_s;
        Titles = Dialog.chkCSVHeader->isChecked();
        Quoting = TCSVQuoting(std::clamp(Dialog.QuotationIndex(), 0, 2));
    }
    // A result that closed while the dialog was open is read again even without the box checked.
    if ((Refresh || !IsOpen()) && !ReRead()) return;

    const TEncoding* Encoding = GetFileEncoding();
    QFile File(FileName);
    auto Failed = [&] {
        ShowMsg(QFileInfo(FileName).fileName() +
                    u" の保存に失敗しました。次のいずれかの理由が考えられます。\r\n"
                    u"・ファイル名またはパスが存在しません。\r\n"
                    u"・ファイルが他のプログラムによって使用されています。\r\n"
                    u"・権限が不足しています。"_s,
                MB_ICONERROR);
    };
    bool Stopped = false;
    qint64 Done = 0;
    {
        TExportRun Run(*qryData);
        // Making the run has fetched every row, so an existing file is emptied only after the
        // fetch has gone through.
        if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            Failed();
            return;
        }
        QString Text;
        if (Titles) {
            for (size_t I = 0; I < Run.Fields.size(); ++I) {
                if (I > 0) Text += u',';
                DataCSVQuote(Run.Fields[I]->DisplayLabel(), Text);
            }
            Text += LineBreak;
        }
        // UTF-8 goes without a byte-order mark; the others start with theirs, if any.
        bool Ok = Encoding == TEncoding::UTF8() || File.write(Encoding->GetPreamble()) >= 0;
        std::vector<bool> Quote(Run.Fields.size());
        for (size_t I = 0; I < Run.Fields.size(); ++I)
            Quote[I] = Quoting == TCSVQuoting::All ||
                       (Quoting == TCSVQuoting::Text && DataIsCSVTextType(Run.Fields[I]->DataType()));
        for (qint64 I = 0; Ok; ++I) {
            // The end is tested before Escape, so a key pressed after the last record does not
            // count as a stop.
            const bool End = qryData->Eof();
            Stopped = !End && EscPressed();
            // The text collected so far goes out before the next record is added. With 70000
            // records it is written at I = 0 (the titles), at 65536 (the first 65536 records) and
            // at the end (the last 4464); a stop writes what is there, too. A chunk ends after a
            // whole record, so no character is split between two GetBytes calls.
            if (I % CSVChunkRecords == 0 || End || Stopped) {
                const QByteArray Bytes = Encoding->GetBytes(Text);
                Ok = File.write(Bytes) == Bytes.size();
                Text.clear();
            }
            if (End || Stopped) break;
            Run.Progress(I);
            for (size_t F = 0; F < Run.Fields.size(); ++F) {
                if (F > 0) Text += u',';
                const QString V = DataExportText(*Run.Fields[F]);
                if (Quote[F] || (Quoting == TCSVQuoting::Needed && DataCSVNeedsQuote(V)))
                    DataCSVQuote(V, Text);
                else
                    Text += V;
            }
            Text += LineBreak;
            ++Done;
            qryData->Next();
        }
        // Flushing before the close brings out write errors that buffering has held back.
        if (Ok) Ok = File.flush();
        File.close();
        if (!Ok) {
            Failed();
            return;
        }
        TExportRun::Loop(int(Done), Run.Count);
        qryData->First();
    }
    ShowMsg(DataExportEndText(u"CSVを出力しました。"_s, Stopped, Done), MB_ICONINFORMATION);
}

// ---------------------------------------------------------------------------------------------
// Workbook

namespace {

// Where and how the result goes.
struct TSheetTarget {
    QString FileName, Sheet, Template;
    int R0 = 0, C0 = 0;  // 0-based start row and column
    // Across puts one record in a column, with the titles down the first one; otherwise a record
    // is a row.
    bool Across = false, Titles = false;
};

// The sheet to fill: the template's sheet of that name (added when it has none) or its active
// sheet, or a new workbook's sheet, named when a name is given.
TXlsxWorksheet* TargetSheet(TXlsxApplication& App, const TSheetTarget& T) {
    // A template name that is no existing file counts as no template, and a new workbook is made.
    // The sheet returned belongs to a workbook of App, so App has to outlive its use.
    if (!T.Template.isEmpty() && QFileInfo(T.Template).isFile()) {
        TXlsxWorkbook* Book = App.WorkBooks().Open(T.Template);
        if (T.Sheet.isEmpty()) return Book->ActiveSheet();
        for (int I = 1; I <= Book->WorkSheets().Count(); ++I)
            if (Book->WorkSheets(I)->Name().compare(T.Sheet, Qt::CaseInsensitive) == 0)
                return Book->WorkSheets(I);
        TXlsxWorksheet* Sheet = Book->WorkSheets().Add();
        Sheet->SetName(T.Sheet);
        return Sheet;
    }
    TXlsxWorksheet* Sheet = App.WorkBooks().Add()->ActiveSheet();
    if (!T.Sheet.isEmpty()) Sheet->SetName(T.Sheet);
    return Sheet;
}

bool IsXlsName(const QString& FileName) {
    // Case and blanks around the extension do not matter; ".xlsx" does not match.
    return CSVExtension(FileName).trimmed().toUpper() == u".XLS"_s;
}

}  // namespace

void TfraData::btnExcelClick() {
    const QString Proposed =
        UniqueFileName(GlobalOption.ExcelDir + SanitizeFileName(FTableName) + GlobalOption.ExcelExt);
    TSheetTarget Target;
    // The plain dialog leaves sheet, template and start at their defaults: a new workbook filled
    // from A1.
    if (GlobalOption.ExcelDialog) {
        TXlsFileDialogRequest Request;
        Request.Title = u"名前を付けて保存"_s;
        Request.Folder = CSVFolderPart(Proposed);
        Request.FileName = CSVFileNamePart(Proposed);
        Request.Filters = TfrmXlsSQL::ExcelFilters();
        Target.FileName = TfrmXlsSQL::AskFileName(this, Request);
        if (Target.FileName.isEmpty()) return;
        if (IsXlsName(Target.FileName)) {
            ShowMsg(TfrmXlsSQL::XlsRefusal(), MB_ICONWARNING);
            return;
        }
    } else {
        TfrmXlsSQL Dialog(this);
        Dialog.txtSaveFile->setText(Proposed);
        Dialog.chkRefresh->setEnabled(IsOpen());
        if (Dialog.exec() != QDialog::Accepted) return;
        Target.FileName = Dialog.txtSaveFile->text();
        Target.Sheet = Dialog.txtSheet->text();
        Target.Template = Dialog.txtFormFile->text();
        Target.C0 = std::max(Dialog.cmbColumn->currentIndex(), 0);
        Target.R0 = Dialog.txtRow->ValueInt() - 1;
    }
    Target.Across = GlobalOption.ExcelMode == 1;
    Target.Titles = GlobalOption.ExcelHeader;
    // No result needs to be open when the button is clicked: ReRead then has the data read first.
    if ((!IsOpen() || GlobalOption.ExcelRefresh) && !ReRead()) return;

    bool Stopped = false;
    qint64 Done = 0;
    // Kept for after the try block, so that the message opens once the run has ended and the grids
    // follow again.
    QString Failure;
    try {
        TExportRun Run(*qryData);
        // The size is checked before a workbook is made; the rows are all counted by then.
        const QString Limit = DataSheetLimitError(qint64(Run.Fields.size()), Run.Count, Target.R0, Target.C0,
                                                  Target.Titles, Target.Across);
        if (!Limit.isEmpty()) {
            Failure = Limit;
        } else {
            TXlsxApplication App;
            App.SetDisplayAlerts(false);
            App.SetSheetsInNewWorkbook(1);
            TXlsxWorksheet* Sheet = TargetSheet(App, Target);
            Sheet->Activate();
            const int R0 = Target.R0, C0 = Target.C0;
            for (int N = 0; N < int(Run.Fields.size()); ++N) {
                const TFDField* F = Run.Fields[size_t(N)];
                // Text columns are marked "@", the text format, before the values are pasted, so
                // that "007" does not turn into the number 7.
                const bool Text = DataIsSheetTextType(F->DataType());
                if (Target.Across) {
                    if (Target.Titles) Sheet->Cells(R0 + N + 1, C0 + 1).SetValue(F->DisplayLabel());
                    if (Text) Sheet->Rows(R0 + N + 1).SetNumberFormat(u"@"_s);
                } else {
                    if (Target.Titles) Sheet->Cells(R0 + 1, C0 + N + 1).SetValue(F->DisplayLabel());
                    Sheet->Columns(C0 + N + 1).SetColumnWidth(std::clamp(F->DisplayWidth(), 1, 255));
                    if (Text) Sheet->Columns(C0 + N + 1).SetNumberFormat(u"@"_s);
                }
            }
            if (Target.Across) Sheet->Columns(C0 + 1).SetColumnWidth(20);

            // Blocks of whole records; the next block starts right after the last one.
            const int Offset = Target.Titles ? 2 : 1;
            // P is where the block being filled starts and D the position of the latest record,
            // both counted from 1 after R0 or C0. With titles they start at 2 and 1. If records 1
            // to 100 fill the block, record 101 makes D = 102; the block is pasted at P = 2,
            // covering 2 to 101, and P becomes 102.
            int P = Offset;
            int D = Offset - 1;
            QString Block, Record;
            auto Paste = [&] {
                if (Block.isEmpty()) return;
                if (Target.Across)
                    Sheet->Cells(R0 + 1, C0 + P).PasteSpecial(Block);
                else
                    Sheet->Cells(R0 + P, C0 + 1).PasteSpecial(Block);
                Block.clear();
                P = D;
            };
            for (; !qryData->Eof(); qryData->Next()) {
                if (EscPressed()) {
                    Stopped = true;
                    break;
                }
                ++D;
                Run.Progress(D - Offset + 1);
                Record.clear();
                const QString CellEnd = Target.Across ? u"\r\n"_s : u"\t"_s;
                for (size_t I = 0; I < Run.Fields.size(); ++I) {
                    if (I > 0) Record += CellEnd;
                    DataPasteQuote(DataExportText(*Run.Fields[I]), Record);
                }
                if (!Target.Across) Record += u"\r\n"_s;
                // Across, a record's cells are parted by line ends, so it is pasted alone: a
                // second one would land below it, not beside it. Otherwise a block is pasted
                // before it would pass DataPasteBlockChars; a single record longer than that still
                // goes out whole.
                if (!Block.isEmpty() && (Target.Across || Block.size() + Record.size() > DataPasteBlockChars))
                    Paste();
                Block += Record;
                ++Done;
            }
            // Pastes the last block, which no later record has pushed out. After Escape the
            // workbook is saved as well, with the records done so far.
            Paste();
            Sheet->Range(u"A1"_s).Activate();
            QDir().mkpath(QFileInfo(Target.FileName).absolutePath());
            App.ActiveWorkbook()->SaveAs(Target.FileName);
            App.Quit();
            TExportRun::Loop(int(Done), Run.Count);
            qryData->First();
        }
    } catch (const EXlsxError& E) {
        Failure = CleanMsgText(E.Message());
    }
    if (!Failure.isEmpty()) {
        ShowMsg(Failure, MB_ICONWARNING);
        return;
    }
    ShowMsg(DataExportEndText(u"ファイルに出力しました。"_s, Stopped, Done), MB_ICONINFORMATION);
}
