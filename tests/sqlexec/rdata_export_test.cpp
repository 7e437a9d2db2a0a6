// Result export from the SQL window's data grid frames against the sandbox: the clipboard text,
// CSV files in every quoting mode and encoding, chunked writing, Escape, re-reading and a file
// that cannot be written.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include "controls/fcsvsql.h"
#include "controls/kxstdctl.h"
#include "controls/kxstsbar.h"
#include "core/kxsub.h"
#include "fsql_fixture.h"
#include "platform/db/fdquery.h"
#include "platform/ui/messages.h"
#include "platform/ui/msgbox.h"
#include "sqlexec/fxlssql.h"
#include "sqlexec/rdata.h"
#include "sqlexec/rdata_export.h"
#include "xlsxdump.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Schema and column names a user may well have: mixed case, quotes, dots and blanks.
const QString Table = uR"("Ex ""Q"".s"."T.1")"_s;

// Each export test starts with its own table and a temporary folder. An answer is queued first,
// then the frame's button is clicked, and finally the file or clipboard and the messages shown are
// compared.
class ResultExport : public kxtest::SqlWindowTest {
protected:
    void SetUp() override {
        SqlWindowTest::SetUp();
        // A skipped or failed base SetUp leaves nothing to create the schema on.
        if (IsSkipped() || HasFatalFailure()) return;
        GlobalOption.CSVDir = Temp.path() + u'/';
        Conn().ExecSQL(uR"(CREATE SCHEMA "Ex ""Q"".s")"_s);
        Conn().ExecSQL(u"CREATE TABLE "_s + Table +
                       uR"( (id int PRIMARY KEY, "Name ""x"".y" varchar(20), b bytea, n numeric))"_s);
    }

    // A window showing Sql in its first frame.
    TfrmSQL* Show(const QString& Sql) {
        TfrmSQL* W = Open(Logon(u"public"_s));
        Run(W, Sql);
        // Drops the messages the statement itself raised, so Messages later returns only those of
        // the export.
        Take();
        EXPECT_TRUE(W->fraData->qryData->Active());
        return W;
    }

    // The CSV dialog, when it shows, gets FileName and Refresh and is confirmed; the other
    // choices come from the options it starts from. Then runs After, when given.
    static void AnswerCSV(const QString& FileName, bool Refresh, const std::function<void()>& After) {
        // Queued before the click because the dialog's own event loop holds the click up until it
        // closes; the timer fires inside that loop. FileName and the rest are captured by value,
        // as AnswerCSV has returned by then.
        QTimer::singleShot(0, [=] {
            TfrmCSVSQL* D = nullptr;
            for (QWidget* W : QApplication::topLevelWidgets())
                if (auto* C = qobject_cast<TfrmCSVSQL*>(W); C && C->isVisible()) D = C;
            // An assertion in here ends the lambda only. No dialog is confirmed then, and the
            // caller goes on to its own checks.
            ASSERT_NE(D, nullptr);
            D->txtSaveFile->setText(FileName);
            D->chkRefresh->setChecked(Refresh);
            D->btnOkClick();
            if (After) After();
        });
    }
    QByteArray CSV(TfraData* F, const QString& Name = u"out.csv"_s, bool Refresh = false,
                   const std::function<void()>& After = {}) {
        // Callers that export several times pass a name of their own for each file, so no result
        // is read from an earlier export.
        const QString Path = Temp.path() + u'/' + Name;
        AnswerCSV(Path, Refresh, After);
        F->btnCSVClick();
        QFile File(Path);
        // The marker keeps a file that could not be opened apart from an empty one.
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray("(no file)");
    }
    // The texts gathered since the last Take, in order; comparing the whole list also catches a
    // message too many.
    QStringList Messages() {
        QStringList L;
        for (const TkxMsgRequest& R : Take()) L << R.Text;
        return L;
    }
};

// One record for each reason to quote: a TAB, line ends and quotes, the last of which are also
// doubled. Record 4 shows that NULL is an empty cell while 0 stays 0.
TEST_F(ResultExport, TheClipboardQuotesOnlyWhatCarriesSeparatorsLineEndsOrQuotes) {
    Conn().ExecSQL(u"INSERT INTO "_s + Table +
                   u" VALUES (1, E'a\\tb', '\\x01ab', 1.5), (2, E'x\\r\\ny\\rz', NULL, NULL), "
                   u"(3, 'say \"hi\"', NULL, -2), (4, NULL, NULL, 0)"_s);
    GlobalOption.PasteHeader = true;
    GlobalOption.PasteColumn = 0;
    // Without the dialog the copy runs straight away, with titles and TABs as set here.
    GlobalOption.PasteDialog = false;
    TfrmSQL* W = Show(u"select * from "_s + Table + u" order by id"_s);
    ASSERT_TRUE(W->fraData->btnCopy->isEnabled());
    W->fraData->btnCopy->click();
    // The binary column stays empty although record 1 has bytes in it. Both the CR LF and the lone
    // CR inside record 2 arrive as LF, while the records themselves end in CR LF.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              u"id\tName \"x\".y\tb\tn\r\n"
              u"1\t\"a\tb\"\t\t1.5\r\n"
              u"2\t\"x\ny\nz\"\t\t\r\n"
              u"3\t\"say \"\"hi\"\"\"\t\t-2\r\n"
              u"4\t\t\t0\r\n"_s);
    EXPECT_EQ(Messages(), QStringList{u"クリップボードに出力しました。"_s});
    // The copy walks through the records, so the cursor has to be brought back.
    EXPECT_TRUE(W->fraData->qryData->Bof()) << "the grid shows the first record again";
}

TEST_F(ResultExport, TheClipboardDialogChoosesTitlesAndCommasOrEndsOnNo) {
    Conn().ExecSQL(u"INSERT INTO "_s + Table + u" VALUES (1, 'a,b', NULL, 2)"_s);
    GlobalOption.PasteHeader = true;
    GlobalOption.PasteColumn = 0;
    GlobalOption.PasteDialog = true;
    TfrmSQL* W = Show(u"select id, "_s + uR"("Name ""x"".y")"_s + u" from "_s + Table);
    // A known text in the clipboard shows whether the No answer left it alone.
    QGuiApplication::clipboard()->setText(u"before"_s);

    // No ends the copy before anything is written. Taking the messages afterwards must give the
    // question alone, with no success message.
    Answer = [](const TkxMsgRequest&) { return TkxMsgAnswer{IDNO, {}, {}}; };
    W->fraData->btnCopyClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"before"_s);
    const QList<TkxMsgRequest> Asked = Take();
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked[0].Text, u"結果をクリップボードにコピーしますか？"_s);
    EXPECT_EQ(Asked[0].CheckCaptions,
              (QStringList{u"列タイトルを出力する"_s, u"カンマ区切りにする(非チェック時はタブ区切り)"_s}));

    // The two ticks stand in the order of the captions checked above: titles off, commas on. That
    // leaves a single line, 1 and a,b joined by a comma.
    Answer = [](const TkxMsgRequest&) { return TkxMsgAnswer{IDYES, {}, {false, true}}; };
    W->fraData->btnCopyClick();
    // The comma is no reason to quote on the clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"1,a,b\r\n"_s);
    // The separator chosen in the dialog becomes the new option: 0 for TAB has turned into 1 for
    // comma.
    EXPECT_EQ(GlobalOption.PasteColumn, 1);
    EXPECT_TRUE(GlobalOption.PasteHeader) << "the titles choice is not stored";
}

// Five records meet three modes: plain text, a comma, a blank, a full-width blank and a quote,
// besides a binary and a NULL value. The title "id" is quoted even in mode 2, where the plain
// value abc is not.
TEST_F(ResultExport, CSVQuotesByModeAndAlwaysQuotesTitles) {
    Conn().ExecSQL(u"INSERT INTO "_s + Table +
                   u" VALUES (1, 'abc', '\\x01', 12), (2, 'a,b', NULL, NULL), (3, 'a b', NULL, 3), "
                   u"(4, 'x　y', NULL, 4), (5, 'q\"q', NULL, 5)"_s);
    GlobalOption.CSVHeader = true;
    // 1 ends lines with a bare LF, as the expected texts do; the tests that set 0 expect CR LF.
    GlobalOption.CSVLineBreak = 1;
    GlobalOption.Encoding = 2;
    TfrmSQL* W = Show(u"select * from "_s + Table + u" order by id"_s);
    // Mode 0 quotes every value, even an empty one. Mode 1 quotes the text column and leaves
    // numbers and empty values bare. Mode 2 quotes a text only for what is in it, and both the
    // ordinary and the full-width blank count as a reason.
    const struct {
        int Mode;
        const char16_t* Expected;
    } Cases[] = {
        {0,
         u"\"id\",\"Name \"\"x\"\".y\",\"b\",\"n\"\n\"1\",\"abc\",\"\",\"12\"\n\"2\",\"a,b\",\"\",\"\"\n"
         u"\"3\",\"a b\",\"\",\"3\"\n\"4\",\"x　y\",\"\",\"4\"\n\"5\",\"q\"\"q\",\"\",\"5\"\n"},
        {1,
         u"\"id\",\"Name \"\"x\"\".y\",\"b\",\"n\"\n1,\"abc\",,12\n2,\"a,b\",,\n3,\"a b\",,3\n"
         u"4,\"x　y\",,4\n5,\"q\"\"q\",,5\n"},
        {2,
         u"\"id\",\"Name \"\"x\"\".y\",\"b\",\"n\"\n1,abc,,12\n2,\"a,b\",,\n3,\"a b\",,3\n"
         u"4,\"x　y\",,4\n5,\"q\"\"q\",,5\n"},
    };
    for (const auto& C : Cases) {
        // The mode is switched on the same open window, so the export has to read the option anew
        // each time.
        GlobalOption.CSVQuotation = C.Mode;
        const QString Name = u"mode%1.csv"_s.arg(C.Mode);
        EXPECT_EQ(QString::fromUtf8(CSV(W->fraData, Name)), QString::fromUtf16(C.Expected))
            << "mode " << C.Mode;
        EXPECT_EQ(Messages(), QStringList{u"CSVを出力しました。"_s});
    }
}

TEST_F(ResultExport, CSVEncodingsStartWithTheirMarkButUTF8) {
    GlobalOption.CSVHeader = false;
    GlobalOption.CSVQuotation = 2;
    GlobalOption.CSVLineBreak = 0;
    TfrmSQL* W = Show(u"select 'ü' as v"_s);
    // The letter ü is U+00FC: C3 BC in UTF-8, FC 00 after the mark FF FE, and 00 FC after the mark
    // FE FF. The 8 gives the length outright, because a literal with zero bytes would otherwise be
    // cut at the first one.
    const struct {
        int Encoding;
        QByteArray Expected;
    } Cases[] = {
        {2, QByteArray("\xC3\xBC\r\n")},
        {3, QByteArray("\xFF\xFE\xFC\x00\r\x00\n\x00", 8)},
        {4, QByteArray("\xFE\xFF\x00\xFC\x00\r\x00\n", 8)},
    };
    for (const auto& C : Cases) {
        GlobalOption.Encoding = C.Encoding;
        // Hex keeps zero bytes and marks readable when a comparison fails.
        EXPECT_EQ(CSV(W->fraData, u"enc%1.csv"_s.arg(C.Encoding)).toHex(), C.Expected.toHex())
            << "encoding " << C.Encoding;
    }
}

// The text is built here in full and compared byte for byte, so a record lost, doubled or split
// where two chunks meet would show.
TEST_F(ResultExport, ALongCSVWrittenInChunksEqualsTheWholeText) {
    GlobalOption.CSVHeader = true;
    GlobalOption.CSVQuotation = 2;
    GlobalOption.CSVLineBreak = 0;
    GlobalOption.Encoding = 2;
    TfrmSQL* W = Show(u"select g as \"N o\", 'r' || g as t from generate_series(1, 70000) g"_s);
    // Both titles are quoted, though only the first has a blank in it.
    QByteArray Expected = "\"N o\",\"t\"\r\n";
    for (int I = 1; I <= 70000; ++I)
        Expected += QByteArray::number(I) + ",r" + QByteArray::number(I) + "\r\n";
    const QByteArray Got = CSV(W->fraData);
    // The size is compared first for a short failure message; the plain truth check after it
    // avoids printing two texts of many thousand lines.
    EXPECT_EQ(Got.size(), Expected.size());
    EXPECT_TRUE(Got == Expected);
    const TFDQuery* Q = W->fraData->qryData;
    // The export must not leave the whole result in memory. Pages, bytes and rows held are each
    // bounded, with a quarter on top of the nominal page size for the bytes.
    EXPECT_LE(Q->PagesHeld(), TFDQuery::DefaultMaxCachedPages) << "rows are paged";
    EXPECT_LE(Q->BytesHeld(), TFDQuery::DefaultMaxCachedPages * TFDQuery::MaxPageBytes * 5 / 4)
        << "rows are paged";
    EXPECT_LT(Q->RowsHeld(), 70000) << "rows are paged";
}

// Presses Escape once, when the status bar is painted with a progress past the start.
class TEscapeOnProgress : public QObject {
public:
    TEscapeOnProgress(TkxStatusBar* Bar, QWidget* Target) : FBar(Bar), FTarget(Target) {
        // Qt drops the filter by itself when this object is destroyed, so the status bar may live
        // on after the test.
        Bar->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* E) override {
        // The progress panel reads like "n / total"; a leading blank there still counts as the
        // start. Waiting for a paint past it means that records are already being written when the
        // key arrives.
        if (E->type() == QEvent::Paint && !FDone && !FBar->PanelText(2).startsWith(u' ') &&
            FBar->PanelText(2).contains(u" / "_s)) {
            // Set before the key is sent, since handling it can repaint the bar and lead straight
            // back into this filter.
            FDone = true;
            QKeyEvent Press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(FTarget, &Press);
        }
        // The paint event is only watched, so the bar still draws itself.
        return false;
    }

private:
    TkxStatusBar* FBar;
    QWidget* FTarget;
    bool FDone = false;
};

TEST_F(ResultExport, EscapeEndsTheCSVAfterTheRecordsWrittenAndSaysHowMany) {
    GlobalOption.CSVHeader = false;
    GlobalOption.CSVQuotation = 2;
    GlobalOption.Encoding = 2;
    TfrmSQL* W = Show(u"select g from generate_series(1, 1000000) g"_s);
    // Must exist before the export starts, as CSV returns only when the file is finished. The key
    // goes to the SQL window, while the paints are watched on the main status bar.
    TEscapeOnProgress Escape(Main->stsMain, W);
    const QByteArray Got = CSV(W->fraData);
    // One line per record and no titles, so the count of line ends is the count of records.
    const qsizetype Lines = Got.count('\n');
    EXPECT_GT(Lines, 0);
    EXPECT_LT(Lines, 1000000);
    // The values run 1, 2, 3 and so on, which makes the last value equal to the number of lines. A
    // record cut in half or a gap would break that.
    EXPECT_TRUE(Got.endsWith("\n" + QByteArray::number(Lines) + "\r\n")) << "whole records only";
    EXPECT_EQ(Messages(), QStringList{u"CSVを出力しました。\r\n（ESCキーにより "_s + QString::number(Lines) +
                                      u" 件で中断しました）"_s});
}

TEST_F(ResultExport, AReReadRunsTheFramesOwnStatementOnly) {
    GlobalOption.CSVHeader = false;
    GlobalOption.CSVQuotation = 2;
    GlobalOption.Encoding = 2;
    TfrmSQL* W = Open(Logon(u"public"_s));
    // Three statements, the middle one empty. The frame belongs to the SELECT, which ran before
    // the INSERT and so shows 0 although the table now has one row.
    Run(W, u"select count(*) from t;\r\n;\r\ninsert into t values (7)\r\n"_s);
    Take();
    ASSERT_EQ(W->fraData->qryData->Fields(0).AsString(), u"0"_s);
    // Reading again gives 1. Running the whole script again would also have inserted a second row,
    // and the count checked next would be 2.
    EXPECT_EQ(CSV(W->fraData, u"reread.csv"_s, true), QByteArray("1\r\n"));
    EXPECT_EQ(Scalar(Conn(), u"select count(*) from t"_s), u"1"_s) << "the INSERT did not run again";
}

// A table window's stand-in: it reloads its frame when it is sent WM_REFRESHLIST.
class TReloadingOwner : public QWidget, public TfraDataOwner {
public:
    explicit TReloadingOwner(TfrmObjectIntf* Form) : FForm(Form) {}
    TKind DataOwnerKind() const override { return TKind::Table; }
    TfrmObjectIntf* DataOwnerForm() const override { return FForm; }
    // Handles the refresh message alone and leaves other events to QWidget.
    bool event(QEvent* E) override {
        if (!TkxMessageEvent::As(E, WM_REFRESHLIST)) return QWidget::event(E);
        ++Reloads;
        // Prepare comes before Open, the same order the test uses for the first load.
        Frame->Prepare();
        Frame->Open();
        return true;
    }
    // Set after construction, because the frame needs its owner first. It has to be in place
    // before a refresh message arrives.
    TfraData* Frame = nullptr;
    int Reloads = 0;

private:
    TfrmObjectIntf* FForm;
};

// An owner that is not an SQL window decides for itself how to load its data. The export sends it
// the refresh message and then writes what the frame shows.
TEST_F(ResultExport, OtherOwnersAreAskedToReloadBeforeAReReadExport) {
    GlobalOption.CSVHeader = false;
    GlobalOption.CSVQuotation = 2;
    GlobalOption.Encoding = 2;
    TReloadingOwner Owner(Logon(u"public"_s));
    // The owner is passed twice, once as the parent widget and once as the data owner.
    Owner.Frame = new TfraData(&Owner, &Owner);
    Owner.Frame->SetSQL(u"select count(*) from public.t"_s);
    Owner.Frame->SetTableName(u"public"_s, u"t"_s);
    Owner.Frame->Prepare();
    Owner.Frame->Open();
    // Inserted past the frame, which goes on showing the old count of 0 until it is reloaded.
    Conn().ExecSQL(u"insert into public.t values (1), (2)"_s);
    EXPECT_EQ(CSV(Owner.Frame, u"plain.csv"_s), QByteArray("0\r\n")) << "no re-read asked: the rows shown";
    EXPECT_EQ(Owner.Reloads, 0);
    // Only the export with the refresh box ticked reloads, and just once: the count becomes 2 and
    // Reloads goes from 0 to 1.
    EXPECT_EQ(CSV(Owner.Frame, u"fresh.csv"_s, true), QByteArray("2\r\n"));
    EXPECT_EQ(Owner.Reloads, 1);
}

TEST_F(ResultExport, ACSVThatCannotBeWrittenSaysWhyAndNamesTheFile) {
    GlobalOption.Encoding = 2;
    TfrmSQL* W = Show(u"select 1"_s);
    // A folder of the same name cannot be opened as a file for writing, whatever rights the test
    // runs with.
    ASSERT_TRUE(QDir(Temp.path()).mkdir(u"taken.csv"_s));
    CSV(W->fraData, u"taken.csv"_s);
    // The message names the file without its folder.
    EXPECT_EQ(Messages(),
              QStringList{u"taken.csv の保存に失敗しました。次のいずれかの理由が考えられます。\r\n"
                          u"・ファイル名またはパスが存在しません。\r\n"
                          u"・ファイルが他のプログラムによって使用されています。\r\n"
                          u"・権限が不足しています。"_s});
    // A failed export must leave the button usable for another try.
    EXPECT_TRUE(W->fraData->btnCSV->isEnabled());
}

// Where TfrmXlsSQL puts a result.
struct TXlsChoice {
    // An empty Sheet ends up on Sheet1 in a new workbook, and an empty Template means that none is
    // used.
    QString File, Sheet, Template;
    int Column = 0;  // 0 = A
    // Counts from 1 as in the dialog, whereas Column is an index from 0: column 2 and row 5
    // together are cell C5.
    int Row = 1;
    int Mode = 0;  // 1 records across
    bool Titles = false;
};

class ResultWorkbook : public ResultExport {
protected:
    // The options dialog, when it shows, gets the choice and is confirmed.
    void Excel(TfraData* F, const TXlsChoice& C) {
        // Queued before the click for the same reason as in AnswerCSV, with the choice captured by
        // value. If no dialog shows, nothing is confirmed and the callers' message checks fail.
        QTimer::singleShot(0, [C] {
            for (QWidget* W : QApplication::topLevelWidgets())
                if (auto* D = qobject_cast<TfrmXlsSQL*>(W); D && D->isVisible()) {
                    D->txtSaveFile->setText(C.File);
                    D->txtSheet->setText(C.Sheet);
                    D->txtFormFile->setText(C.Template);
                    D->cmbColumn->setCurrentIndex(C.Column);
                    D->txtRow->SetValueInt(C.Row);
                    D->SetExcelModeIndex(C.Mode);
                    D->chkExcelHeader->setChecked(C.Titles);
                    // Workbook tests export the rows already shown; reading again is covered by
                    // the CSV tests.
                    D->chkRefresh->setChecked(false);
                    D->btnOkClick();
                }
        });
        F->btnExcelClick();
    }
    QString Path(const QString& Name) const { return Temp.path() + u'/' + Name; }
    // A cell that is not in the dump gives an empty object, so its value reads as an empty text or
    // 0 and the comparison fails without a crash.
    static QJsonObject Cell(const QJsonObject& Sheet, const char* Address) {
        return Sheet[u"cells"].toObject()[QLatin1String(Address)].toObject();
    }
};

TEST_F(ResultWorkbook, RecordsGoDownFromTheStartCellWithTitlesAndTextStaysText) {
    // False brings up the options dialog that Excel answers; with true the plain save dialog comes
    // instead.
    GlobalOption.ExcelDialog = false;
    TfrmSQL* W = Show(
        u"select g as \"N o\", lpad(g::text, 3, '0')::varchar(8) as \"Co\"\"de\", "
        u"E'x\\ty' as t, g * 0.5 as half from generate_series(1, 3) g"_s);
    ASSERT_TRUE(W->fraData->btnExcel->isEnabled());
    // Start cell C5 with titles: they take row 5, and records 1 to 3 go to rows 6 to 8.
    Excel(W->fraData, {Path(u"small.xlsx"_s), QString(), QString(), 2, 5, 0, true});
    EXPECT_EQ(Messages(), QStringList{u"ファイルに出力しました。"_s});
    const QJsonObject S = XlsxDumpSheet(Path(u"small.xlsx"_s), u"Sheet1"_s);
    EXPECT_EQ(Cell(S, "C5")[u"v"].toString(), u"N o"_s);
    // The title has its quote once, as the doubling belongs to the SQL text only.
    EXPECT_EQ(Cell(S, "D5")[u"v"].toString(), u"Co\"de"_s);
    EXPECT_EQ(Cell(S, "C6")[u"v"].toDouble(), 1);
    EXPECT_EQ(Cell(S, "C6")[u"t"].toString(), u"n"_s);
    // Stored as a string with the text format "@"; as a number, 001 would lose its zeros.
    EXPECT_EQ(Cell(S, "D6")[u"v"].toString(), u"001"_s);
    EXPECT_EQ(Cell(S, "D6")[u"t"].toString(), u"s"_s);
    EXPECT_EQ(Cell(S, "D6")[u"fmt"].toString(), u"@"_s);
    EXPECT_EQ(Cell(S, "E6")[u"v"].toString(), u"x\ty"_s) << "a quoted TAB stays in its cell";
    // The fourth field is three columns right of C, and record 3 is three rows below row 5, so F8
    // holds 3 * 0.5.
    EXPECT_EQ(Cell(S, "F8")[u"v"].toDouble(), 1.5);
    // The extent ends at F8, so nothing may be written beyond the last record or field.
    EXPECT_EQ(S[u"max_row"].toInt(), 8);
    EXPECT_EQ(S[u"max_column"].toInt(), 6);
    // The field's display width, which follows its grid column.
    EXPECT_EQ(S[u"widths"].toObject()[u"D"].toDouble(), W->fraData->qryData->Fields(1).DisplayWidth());

    // Many blocks: each one starts on the row after the last one's last record.
    const QString Big = Path(u"big.xlsx"_s);
    // The same window gets a new statement, long enough for the export to be written block by
    // block.
    Run(W, u"select g, lpad(g::text, 6, '0')::varchar(8) as c from generate_series(1, 100000) g"_s);
    Take();
    Excel(W->fraData, {Big, QString(), QString(), 2, 5, 0, true});
    EXPECT_EQ(Messages(), QStringList{u"ファイルに出力しました。"_s});
    // Reading starts in row 6, just below the titles. Each row has to hold its own number k and
    // the text padded to six digits, so a gap, a repeat or a wrong order between two blocks stops
    // the script.
    EXPECT_TRUE(
        XlsxPython(u"import sys, openpyxl\n"
                   u"ws = openpyxl.load_workbook(sys.argv[1], read_only=True).active\n"
                   u"rows = list(ws.iter_rows(min_row=6, min_col=3, max_col=4, values_only=True))\n"
                   u"assert len(rows) == 100000, len(rows)\n"
                   u"for k, r in enumerate(rows, 1):\n"
                   u"    assert r == (k, '%06d' % k), (k, r)\n"_s,
                   {Big}));
}

// Turned by a quarter: titles go down column C, record 1 fills D and record 3 fills F, with field
// n in row 2 and Na.me in row 3.
TEST_F(ResultWorkbook, RecordsAcrossGoOneAColumnOnTheNamedSheet) {
    TfrmSQL* W = Show(u"select g as n, 'r' || g as \"Na.me\" from generate_series(1, 3) g"_s);
    Excel(W->fraData, {Path(u"across.xlsx"_s), u"Data 1"_s, QString(), 2, 2, 1, true});
    EXPECT_EQ(Messages(), QStringList{u"ファイルに出力しました。"_s});
    const QJsonObject All = XlsxDump(Path(u"across.xlsx"_s));
    // The named sheet is the only one; no default sheet is left beside it.
    EXPECT_EQ(All[u"sheets"].toArray(), QJsonArray{u"Data 1"_s});
    const QJsonObject S = All[u"data"].toObject()[u"Data 1"].toObject();
    EXPECT_EQ(Cell(S, "C2")[u"v"].toString(), u"n"_s);
    EXPECT_EQ(Cell(S, "C3")[u"v"].toString(), u"Na.me"_s);
    EXPECT_EQ(Cell(S, "D2")[u"v"].toDouble(), 1);
    EXPECT_EQ(Cell(S, "D3")[u"v"].toString(), u"r1"_s);
    // The text format follows the field, which is a row here and not a column.
    EXPECT_EQ(Cell(S, "D3")[u"fmt"].toString(), u"@"_s);
    EXPECT_EQ(Cell(S, "F3")[u"v"].toString(), u"r3"_s);
    EXPECT_EQ(S[u"max_row"].toInt(), 3) << "nothing below the record's column";
    EXPECT_EQ(S[u"max_column"].toInt(), 6);
    // The column of titles is expected at a fixed width of 20.
    EXPECT_EQ(S[u"widths"].toObject()[u"C"].toDouble(), 20);
}

TEST_F(ResultWorkbook, ATemplateKeepsItsCellsAndGetsTheSheetItLacks) {
    const QString Form = Path(u"form.xlsx"_s);
    // Builds a template with one sheet, Sheet1, and a value in A1 that must survive both exports.
    ASSERT_TRUE(
        XlsxPython(u"import sys, openpyxl\nwb = openpyxl.Workbook()\nwb.active.title = 'Sheet1'\n"
                   u"wb.active['A1'] = 'kept'\nwb.save(sys.argv[1])\n"_s,
                   {Form}));
    TfrmSQL* W = Show(u"select 'v' || g as \"Na.me\" from generate_series(1, 2) g"_s);
    // "Data 1" is not in the template and is added, so there are two sheets and v1 lands in A1.
    // "sheet1" matches Sheet1 despite the small s, so there is still one sheet and v1 goes to A3,
    // clear of the kept cell.
    const struct {
        QString Sheet;
        const char* First;  // where record 1 lands
    } Cases[] = {{u"Data 1"_s, "A1"}, {u"sheet1"_s, "A3"}};
    for (const auto& C : Cases) {
        const QString Out = Path(C.Sheet + u".xlsx"_s);
        // Row 1 for the added sheet and row 3 for the existing one, both in column A and without
        // titles.
        Excel(W->fraData, {Out, C.Sheet, Form, 0, C.Sheet == u"Data 1"_s ? 1 : 3, 0, false});
        EXPECT_EQ(Messages(), QStringList{u"ファイルに出力しました。"_s});
        const QJsonObject All = XlsxDump(Out);
        const QJsonObject Data = All[u"data"].toObject();
        EXPECT_EQ(Cell(Data[u"Sheet1"].toObject(), "A1")[u"v"].toString(), u"kept"_s) << C.First;
        const QString Target = C.Sheet == u"Data 1"_s ? C.Sheet : u"Sheet1"_s;
        EXPECT_EQ(All[u"sheets"].toArray().size(), C.Sheet == u"Data 1"_s ? 2 : 1);
        EXPECT_EQ(Cell(Data[Target].toObject(), C.First)[u"v"].toString(), u"v1"_s) << C.First;
    }
    EXPECT_TRUE(QFile::exists(Form));
}

TEST_F(ResultWorkbook, WhatTheSheetCannotHoldOrAnXlsNameWritesNothing) {
    // One column per record and one more for the titles makes 16385, one above the 16384 a sheet
    // has.
    TfrmSQL* W = Show(u"select g from generate_series(1, 16384) g"_s);
    Excel(W->fraData, {Path(u"wide.xlsx"_s), QString(), QString(), 0, 1, 1, true});
    EXPECT_EQ(Messages(), QStringList{u"Excelの最大列数を超えているため、出力できません。"_s});
    EXPECT_FALSE(QFile::exists(Path(u"wide.xlsx"_s)));

    // The plain save dialog instead of the options.
    GlobalOption.ExcelDialog = true;
    GlobalOption.ExcelDir = Temp.path() + u'/';
    QStringList Proposed;
    // Stands in for the system's save dialog: it notes the proposed name and returns one that ends
    // in .xls.
    TfrmXlsSQL::SetFileDialogHook([&](QWidget*, const TXlsFileDialogRequest& R) {
        Proposed << R.FileName;
        return Path(u"old.xls"_s);
    });
    W->fraData->btnExcelClick();
    // The hook refers to the local Proposed, so it is taken out before that goes out of scope.
    TfrmXlsSQL::SetFileDialogHook({});
    EXPECT_EQ(Proposed, QStringList{u"SQL.xlsx"_s});
    // An .xls name is refused, not renamed: neither old.xls nor old.xls.xlsx may appear.
    EXPECT_EQ(Messages(), QStringList{TfrmXlsSQL::XlsRefusal()});
    EXPECT_FALSE(QFile::exists(Path(u"old.xls"_s)));
    EXPECT_FALSE(QFile::exists(Path(u"old.xls.xlsx"_s)));
}

// Needs no server, as the limits are worked out from numbers alone. With records across, fields
// and records swap places, and titles take one more column instead of one more row.
TEST(ResultExportText, SheetLimitsCountTitlesAndTheStartCell) {
    // Pairs sit on either side of a limit. 16384 fields fit from column 0 but not from column 1;
    // 1048575 records and a title row fill the sheet exactly, and one more record is refused. In
    // the last case 1048576 fields across start at row 1 and need one row too many.
    const struct {
        qint64 Fields, Records;
        int R0, C0;
        bool Titles, Across;
        bool ColumnsRefused, RowsRefused;
    } Cases[] = {
        {16384, 1, 0, 0, false, false, false, false},   {16384, 1, 0, 1, false, false, true, false},
        {10, 1048575, 0, 0, true, false, false, false}, {10, 1048576, 0, 0, true, false, false, true},
        {2, 16384, 0, 0, false, true, false, false},    {2, 16384, 0, 0, true, true, true, false},
        {1048576, 1, 1, 0, false, true, false, true},
    };
    for (const auto& C : Cases) {
        // A result that fits must give neither message, which is why both texts are compared in
        // every case.
        const QString E = DataSheetLimitError(C.Fields, C.Records, C.R0, C.C0, C.Titles, C.Across);
        EXPECT_EQ(E == u"Excelの最大列数を超えているため、出力できません。"_s, C.ColumnsRefused)
            << C.Fields << " " << C.Records;
        EXPECT_EQ(E == u"Excelの最大行数を超えているため、出力できません。"_s, C.RowsRefused)
            << C.Fields << " " << C.Records;
    }
}

// The workbook options dialog on its own: no server.
class XlsDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The dialog reads and writes the global options, so the whole set is kept and put back
        // for the tests that follow.
        Saved = GlobalOption;
        SavedFilter = GlobalExcelFilter;
        GlobalOption.ExcelExt = u".xlsx"_s;
        GlobalExcelFilter = u"Excelファイル(*.xlsx)|*.xlsx"_s;
        // Each message box is noted and answered with the current Button, so no test waits for a
        // click.
        SetMsgAnswerHook([this](const TkxMsgRequest& R) {
            Asked << R.Text;
            return TkxMsgAnswer{Button, {}, {}};
        });
    }
    void TearDown() override {
        // The hook holds this fixture, and file dialog hooks set in a test may hold its locals;
        // both have to go before a later test can call them.
        SetMsgAnswerHook({});
        TfrmXlsSQL::SetFileDialogHook({});
        GlobalOption = Saved;
        GlobalExcelFilter = SavedFilter;
    }
    TkxOption Saved;
    QString SavedFilter;
    QStringList Asked;
    int Button = IDOK;
    QTemporaryDir Dir;
};

TEST_F(XlsDialog, StartsFromTheOptionsAndOffersColumnsAToIV) {
    GlobalOption.ExcelSheet = u"Sheet \"x\""_s;
    // The path is taken over as it stands; whether the template exists is checked only on OK.
    GlobalOption.ExcelForm = u"/nowhere/form.xlsx"_s;
    GlobalOption.ExcelMode = 1;
    GlobalOption.ExcelHeader = true;
    GlobalOption.ExcelRefresh = true;
    // Row and column are stored from 0 but shown from 1: 4 appears as row 5, and 27 as the 28th
    // column. A to Z take indexes 0 to 25 and AA takes 26, so 27 is AB.
    GlobalOption.ExcelTop = 4;
    GlobalOption.ExcelLeft = 27;
    TfrmXlsSQL D;
    EXPECT_EQ(D.windowTitle(), u"EXCEL出力(SQL結果)"_s);
    EXPECT_EQ(D.txtSheet->text(), GlobalOption.ExcelSheet);
    EXPECT_EQ(D.txtFormFile->text(), GlobalOption.ExcelForm);
    EXPECT_EQ(D.ExcelModeIndex(), 1);
    EXPECT_TRUE(D.chkExcelHeader->isChecked());
    EXPECT_TRUE(D.chkRefresh->isChecked());
    EXPECT_EQ(D.txtRow->ValueInt(), 5);
    EXPECT_EQ(D.cmbColumn->currentText(), u"AB"_s);
    ASSERT_EQ(D.cmbColumn->count(), 256);
    EXPECT_EQ(D.cmbColumn->itemText(25), u"Z"_s);
    EXPECT_EQ(D.cmbColumn->itemText(26), u"AA"_s);
    EXPECT_EQ(D.cmbColumn->itemText(255), u"IV"_s);
}

TEST_F(XlsDialog, OKRefusesABadRowAMissingTemplateAndXlsAndAsksBeforeOverwriting) {
    const QString Existing = Dir.path() + u"/old book.xlsx"_s;
    // Creates an empty file; the temporary object closes it at once. Only its existence matters,
    // both as a file to overwrite and as a template.
    QFile(Existing).open(QIODevice::WriteOnly);
    const QString Range = u"行は 1 ～ 65536 の範囲で指定して下さい。"_s;
    // Each case but the last fails for one reason. The last takes the highest row allowed and
    // answers Yes to overwriting, so it alone is accepted.
    const struct {
        const char* Row;
        QString Form, File;
        int Button;
        QString Message;
        bool Accepted;
    } Cases[] = {
        {"0", QString(), Dir.path() + u"/a.xlsx"_s, IDOK, Range, false},
        {"65537", QString(), Dir.path() + u"/a.xlsx"_s, IDOK, Range, false},
        {"1", Dir.path() + u"/no form.xlsx"_s, Dir.path() + u"/a.xlsx"_s, IDOK,
         Dir.path() + u"/no form.xlsx が存在しません。"_s, false},
        {"1", QString(), Dir.path() + u"/a.xls"_s, IDOK, TfrmXlsSQL::XlsRefusal(), false},
        {"1", QString(), Existing, IDNO, Existing + u" はすでに存在します。\r\n上書きしますか？"_s, false},
        {"65536", Existing, Existing, IDYES, Existing + u" はすでに存在します。\r\n上書きしますか？"_s, true},
    };
    for (const auto& C : Cases) {
        // Put back before every case, so a stored row can only come from the dialog under test.
        GlobalOption.ExcelTop = 7;
        TfrmXlsSQL D;
        D.txtRow->setText(QString::fromLatin1(C.Row));
        D.txtFormFile->setText(C.Form);
        D.txtSaveFile->setText(C.File);
        D.cmbColumn->setCurrentIndex(3);
        Asked.clear();
        Button = C.Button;
        D.btnOkClick();
        // Exactly one message per case: a refusal ends the check, and an accepted dialog has asked
        // only about overwriting.
        EXPECT_EQ(Asked, QStringList{C.Message}) << C.Row << " " << C.File.toStdString();
        EXPECT_EQ(D.result() == QDialog::Accepted, C.Accepted) << C.Row << " " << C.File.toStdString();
        // Row 65536 is stored from 0 as 65535; after a refusal the 7 is still there.
        EXPECT_EQ(GlobalOption.ExcelTop, C.Accepted ? 65535 : 7) << "options are stored on OK only";
    }
    // Column and template come from the accepted case, the last one in the list.
    EXPECT_EQ(GlobalOption.ExcelLeft, 3);
    EXPECT_EQ(GlobalOption.ExcelForm, Existing);
}

TEST_F(XlsDialog, TheSaveDialogAddsTheWorkbookExtensionToOtherNames) {
    QList<TXlsFileDialogRequest> Requests;
    QString Answer;
    // The hook reads the local Answer anew at each call, so the loop below can change the chosen
    // name. TearDown removes it.
    TfrmXlsSQL::SetFileDialogHook([&](QWidget*, const TXlsFileDialogRequest& R) {
        Requests << R;
        return Answer;
    });
    TfrmXlsSQL D;
    D.txtSaveFile->setText(u"/data/out/"_s);
    // All cases use one dialog, so the last starts from the name the fourth left behind and must
    // keep it. The extension is compared without regard to case, .xls is left as it is for OK to
    // refuse, and after any other ending .xlsx is added.
    const struct {
        QString Chosen, Result;
    } Cases[] = {
        {u"/data/x"_s, u"/data/x.xlsx"_s},     {u"/data/x.XLSX"_s, u"/data/x.XLSX"_s},
        {u"/data/x.xls"_s, u"/data/x.xls"_s},  {u"/data/x.v1.txt"_s, u"/data/x.v1.txt.xlsx"_s},
        {QString(), u"/data/x.v1.txt.xlsx"_s},  // cancelled: the name stays
    };
    for (const auto& C : Cases) {
        Answer = C.Chosen;
        D.btnSaveFileClick();
        EXPECT_EQ(D.txtSaveFile->text(), C.Result) << C.Chosen.toStdString();
    }
    ASSERT_FALSE(Requests.isEmpty());
    EXPECT_TRUE(Requests[0].Save);
    // "/data/out/" is split after its last slash is dropped: folder /data and proposed name out.
    EXPECT_EQ(Requests[0].Folder, u"/data"_s) << "the trailing slash is dropped";
    EXPECT_EQ(Requests[0].FileName, u"out"_s);
    // Only the caption before the bar in GlobalExcelFilter is passed on, followed by an entry for
    // all files.
    EXPECT_EQ(Requests[0].Filters, (QStringList{u"Excelファイル(*.xlsx)"_s, u"すべてのファイル(*)"_s}));

    // Emptied so that the single request counted next is the template button's own.
    Requests.clear();
    Answer = u"/data/form.xlsx"_s;
    D.btnFormFileClick();
    ASSERT_EQ(Requests.size(), 1);
    EXPECT_FALSE(Requests[0].Save) << "an open dialog";
    EXPECT_EQ(D.txtFormFile->text(), u"/data/form.xlsx"_s);
}

}  // namespace
