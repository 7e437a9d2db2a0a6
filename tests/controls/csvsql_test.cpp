// The CSV output options dialog: its texts, the name checks of OK, what OK stores and what
// Cancel keeps, and the browse button's proposed and returned names.

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "controls/fcsvsql.h"
#include "controls/kxstdctl.h"
#include "core/kxsub.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "platform/registry/regstore.h"
#include "platform/ui/msgbox.h"

namespace {

// Collects the texts in index order, so a comparison also checks the positions that the options
// store as numbers.
QStringList ComboItems(const QComboBox* Combo) {
    QStringList texts;
    for (int i = 0; i < Combo->count(); ++i) texts << Combo->itemText(i);
    return texts;
}

// The CSV options as a comparable record.
struct TCSVOptions {
    QString Dir;
    int Encoding;
    int LineBreak;
    int Quotation;
    bool Header;
    bool Refresh;
    // Lets a test compare all options at once, before and after an action.
    bool operator==(const TCSVOptions&) const = default;
};

// The values are matched by position. Three neighbours are ints, so a changed order in TCSVOptions
// would still compile but compare the wrong options.
TCSVOptions CurrentOptions() {
    return {GlobalOption.CSVDir,       GlobalOption.Encoding,  GlobalOption.CSVLineBreak,
            GlobalOption.CSVQuotation, GlobalOption.CSVHeader, GlobalOption.CSVRefresh};
}

// googletest finds this by argument lookup, so it must stay in the namespace of TCSVOptions;
// failures then show the values instead of raw bytes.
void PrintTo(const TCSVOptions& O, std::ostream* os) {
    *os << O.Dir.toStdString() << " enc=" << O.Encoding << " lb=" << O.LineBreak << " q=" << O.Quotation
        << " header=" << O.Header << " refresh=" << O.Refresh;
}

// Gives each test known options and an empty temporary folder. The options live in the global
// GlobalOption, which the dialog reads when it is built and writes on OK, so they are saved first
// and restored at the end.
class CSVDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the assertion, because TearDown runs even when SetUp fails and would
        // otherwise write back an unfilled record.
        Saved = GlobalOption;
        ASSERT_TRUE(Dir.isValid());
        // Ends in "/", the form in which CSVDir is kept, so file names can be appended directly.
        Folder = Dir.path() + u"/"_qs;
        GlobalOption.CSVDir = Folder;
        GlobalOption.Encoding = 2;
        GlobalOption.CSVLineBreak = 0;
        GlobalOption.CSVQuotation = 0;
        GlobalOption.CSVHeader = true;
        GlobalOption.CSVRefresh = false;
    }
    void TearDown() override {
        // A test's hook captures its local variables by reference and must not outlive them.
        TfrmCSVSQL::SetSaveDialogHook({});
        GlobalOption = Saved;
    }

    // A shown, active dialog.
    std::unique_ptr<TfrmCSVSQL> Open() {
        auto form = std::make_unique<TfrmCSVSQL>();
        form->show();
        QApplication::setActiveWindow(form.get());
        // Focus checks and key events need an active window. EXPECT is used because ASSERT cannot
        // return from a function that yields a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return form;
    }

    // Every control away from the defaults of SetUp.
    static void ChangeEverything(TfrmCSVSQL& Form, const QString& Name) {
        // SetUp's 2, 0, 0, true, false become 3, 1, 2, false, true, so a choice stored by mistake
        // shows up in any of the options.
        Form.txtSaveFile->setText(Name);
        Form.cmbEncoding->setCurrentIndex(3);
        Form.cmbLineBreak->setCurrentIndex(1);
        Form.SetQuotationIndex(2);
        Form.chkCSVHeader->setChecked(false);
        Form.chkRefresh->setChecked(true);
    }

    // Makes an empty file, enough for the checks that ask whether a name is taken.
    void Touch(const QString& Name) {
        QFile file(Folder + Name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    TkxOption Saved;
    QTemporaryDir Dir;
    QString Folder;
};

}  // namespace

TEST_F(CSVDialog, TextsAndControlsFromTheOptions) {
    TfrmCSVSQL form;
    EXPECT_EQ(form.windowTitle(), u"CSV出力"_qs);
    EXPECT_EQ(form.property("HelpContext").toInt(), 51700);
    EXPECT_EQ(form.lblSaveFile->text(), u"保存ファイル名"_qs);
    EXPECT_EQ(form.grpFileType->title(), u"ファイル形式"_qs);
    EXPECT_EQ(ComboItems(form.cmbEncoding),
              (QStringList{u"SHIFT-JIS"_qs, u"UTF-7"_qs, u"UTF-8"_qs, u"UTF-16 (LE)"_qs, u"UTF-16 (BE)"_qs}));
    EXPECT_EQ(ComboItems(form.cmbLineBreak), (QStringList{u"CR+LF (Windows)"_qs, u"LF (UNIX)"_qs}));
    EXPECT_FALSE(form.cmbEncoding->isEditable());
    EXPECT_EQ(form.chkCSVHeader->text(), u"列タイトルを出力する"_qs);
    EXPECT_EQ(form.rdoQuotation->title(), u"二重引用符 (\") で値を囲う条件"_qs);
    QStringList items;
    // The radio buttons are found by object name, rdoQuotation0 to rdoQuotation2, with the number
    // equal to the stored quotation index.
    for (int i = 0; i < 3; ++i)
        items << form.rdoQuotation->findChild<QRadioButton*>(u"rdoQuotation%1"_qs.arg(i))->text();
    EXPECT_EQ(items, (QStringList{u"すべて囲う"_qs, u"文字列型のみ囲う"_qs, u"必要なときのみ囲う"_qs}));
    EXPECT_EQ(form.chkRefresh->text(), u"最新のデータを読み直してから出力する"_qs);
    EXPECT_EQ(form.btnOk->text(), u"開始"_qs);
    EXPECT_EQ(form.btnCancel->text(), u"キャンセル"_qs);
    EXPECT_EQ(form.btnSaveFile->focusPolicy() & Qt::TabFocus, 0) << "the browse button is no tab stop";

    EXPECT_EQ(form.txtSaveFile->text(), Folder);
    EXPECT_EQ(form.cmbEncoding->currentIndex(), 2);
    EXPECT_EQ(form.cmbLineBreak->currentIndex(), 0);
    EXPECT_EQ(form.QuotationIndex(), 0);
    EXPECT_TRUE(form.chkCSVHeader->isChecked());
    EXPECT_FALSE(form.chkRefresh->isChecked());

    // The controls are filled at construction, so a second dialog is needed to see the changed
    // options.
    GlobalOption.Encoding = 4;
    GlobalOption.CSVLineBreak = 1;
    GlobalOption.CSVQuotation = 1;
    GlobalOption.CSVHeader = false;
    GlobalOption.CSVRefresh = true;
    TfrmCSVSQL other;
    EXPECT_EQ(other.cmbEncoding->currentText(), u"UTF-16 (BE)"_qs);
    EXPECT_EQ(other.cmbLineBreak->currentText(), u"LF (UNIX)"_qs);
    EXPECT_EQ(other.QuotationIndex(), 1);
    EXPECT_FALSE(other.chkCSVHeader->isChecked());
    EXPECT_TRUE(other.chkRefresh->isChecked());
}

TEST_F(CSVDialog, DefaultsOfAFreshStore) {
    QTemporaryDir storeDir;
    // The services must be up before the options are loaded, and they are shut down only after
    // GlobalDocumentDir has been compared.
    InitializeCoreServices();
    {
        // The store's folder is new and empty, so LoadOptions has to fall back to its defaults and
        // replaces the values from SetUp. The store is closed before the dialog is built.
        TRegStore store(storeDir.path());
        LoadOptions(&store);
    }
    TfrmCSVSQL form;
    EXPECT_EQ(form.txtSaveFile->text(), GlobalDocumentDir);
    EXPECT_EQ(form.cmbEncoding->currentText(), u"UTF-8"_qs);
    EXPECT_EQ(form.cmbLineBreak->currentText(), u"CR+LF (Windows)"_qs);
    EXPECT_EQ(form.QuotationIndex(), 0);
    EXPECT_TRUE(form.chkCSVHeader->isChecked());
    EXPECT_FALSE(form.chkRefresh->isChecked());
    FinalizeCoreServices();
}

TEST_F(CSVDialog, RefusedNamesKeepTheDialogOpenAndStoreNothing) {
    // "out" exists, so "out/" is refused for its missing file name and not for its folder.
    ASSERT_TRUE(QDir(Folder).mkdir(u"out"_qs));
    Touch(u"plain.txt"_qs);
    const QString noName = u"ファイル名を入力して下さい。"_qs;
    const QString noFolder = u"指定されたフォルダは存在しないか、無効です。"_qs;
    // The name is checked before the folder: an empty text lacks both and gets the name message. A
    // name of blanks before ".csv" counts as missing too.
    const struct {
        QString Name;
        QString Message;
    } cases[] = {
        {Folder + u"out/"_qs, noName},
        {Folder + u".csv"_qs, noName},
        {Folder + u" \t.csv"_qs, noName},
        {u""_qs, noName},
        {Folder + u"missing/x.csv"_qs, noFolder},
        {Folder + u"plain.txt/x.csv"_qs, noFolder},  // a file is no folder
        {u"x.csv"_qs, noFolder},                     // no folder at all
    };
    const TCSVOptions before = CurrentOptions();
    for (const auto& c : cases) {
        auto form = Open();
        ChangeEverything(*form, c.Name);
        // Focus starts on OK, so finding it on the file name later proves that the refusal moved
        // it there.
        form->btnOk->setFocus();
        // Records the message boxes and answers them in code, so it has to exist before the click.
        TkxMsgAnswerScope answers;
        QTest::mouseClick(form->btnOk, Qt::LeftButton);
        ASSERT_EQ(answers.Requests.size(), 1) << c.Name.toStdString();
        EXPECT_EQ(answers.Requests[0].Text, c.Message) << c.Name.toStdString();
        EXPECT_EQ(answers.Requests[0].Flags, MB_ICONERROR);
        EXPECT_TRUE(form->isVisible());
        // Rejected is also a QDialog's initial result, so this shows that accept has not run; the
        // visibility check above shows that the dialog was not closed.
        EXPECT_EQ(form->result(), QDialog::Rejected);
        EXPECT_EQ(QApplication::focusWidget(), form->txtSaveFile);
        EXPECT_EQ(CurrentOptions(), before);
    }
}

TEST_F(CSVDialog, AnExistingFileIsOverwrittenOnlyAfterYes) {
    Touch(u"result.csv"_qs);
    const QString name = Folder + u"result.csv"_qs;
    const TCSVOptions before = CurrentOptions();
    auto form = Open();
    ChangeEverything(*form, name);
    {
        TkxMsgAnswerScope answers({IDNO, {}, {}});
        QTest::mouseClick(form->btnOk, Qt::LeftButton);
        ASSERT_EQ(answers.Requests.size(), 1);
        EXPECT_EQ(answers.Requests[0].Text, name + u" はすでに存在します。\r\n上書きしますか？"_qs);
        EXPECT_EQ(answers.Requests[0].Flags, 0x0134u);
    }
    EXPECT_TRUE(form->isVisible());
    // After No the dialog keeps its input, and the next click on OK asks again about the same
    // name.
    EXPECT_EQ(CurrentOptions(), before);
    {
        TkxMsgAnswerScope answers({IDYES, {}, {}});
        QTest::mouseClick(form->btnOk, Qt::LeftButton);
    }
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // The folder is stored without the file name; the other values are those set by
    // ChangeEverything.
    EXPECT_EQ(CurrentOptions(), (TCSVOptions{Folder, 3, 1, 2, false, true}));
}

TEST_F(CSVDialog, OkStoresEveryChoiceForTheNextDialog) {
    // OK refuses a folder that does not exist, so it is made first.
    ASSERT_TRUE(QDir(Folder).mkdir(u"sub"_qs));
    auto form = Open();
    form->txtSaveFile->setText(Folder + u"sub/data.csv"_qs);
    // Picked by text, while the options store the index: "LF (UNIX)" is expected as 1 and "UTF-16
    // (LE)" as 3.
    form->cmbLineBreak->setCurrentIndex(form->cmbLineBreak->findText(u"LF (UNIX)"_qs));
    QTest::mouseClick(form->rdoQuotation->findChild<QRadioButton*>(u"rdoQuotation2"_qs), Qt::LeftButton);
    form->chkCSVHeader->click();
    form->cmbEncoding->setCurrentIndex(form->cmbEncoding->findText(u"UTF-16 (LE)"_qs));
    {
        TkxMsgAnswerScope answers;
        QTest::mouseClick(form->btnOk, Qt::LeftButton);
        // data.csv does not exist yet, so there is nothing to ask about.
        EXPECT_TRUE(answers.Requests.isEmpty());
    }
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(CurrentOptions(), (TCSVOptions{Folder + u"sub/"_qs, 3, 1, 2, false, false}));

    // Built from what OK stored; it shows the folder alone, without data.csv.
    TfrmCSVSQL next;
    EXPECT_EQ(next.txtSaveFile->text(), Folder + u"sub/"_qs);
    EXPECT_EQ(next.cmbEncoding->currentIndex(), 3);
    EXPECT_EQ(next.cmbLineBreak->currentIndex(), 1);
    EXPECT_EQ(next.QuotationIndex(), 2);
    EXPECT_FALSE(next.chkCSVHeader->isChecked());

    // ":" is an ordinary character of a folder name.
    ASSERT_TRUE(QDir(Folder).mkdir(u"c:d"_qs));
    TfrmCSVSQL colon;
    colon.txtSaveFile->setText(Folder + u"c:d/x.csv"_qs);
    colon.btnOkClick();
    EXPECT_EQ(colon.result(), QDialog::Accepted);
    EXPECT_EQ(GlobalOption.CSVDir, Folder + u"c:d/"_qs);

    // A name right under the root keeps "/" as its folder.
    if (QFileInfo(u"/"_qs).isDir()) {
        TfrmCSVSQL root;
        // The name must not exist, otherwise OK would first ask about overwriting. No file is
        // created here, as the dialog just stores its options.
        root.txtSaveFile->setText(u"/kxp-csv-test-never-there.csv"_qs);
        root.btnOkClick();
        EXPECT_EQ(GlobalOption.CSVDir, u"/"_qs);
    }
}

TEST_F(CSVDialog, CancelAndEscapeStoreNothing) {
    ASSERT_TRUE(QDir(Folder).mkdir(u"sub"_qs));
    const TCSVOptions before = CurrentOptions();
    // Four ways out: the Cancel button, Escape in the text field, Escape in a combo box, and
    // closing the window. The combo box handles keys itself, so Escape has to get past it to the
    // dialog.
    const std::function<void(TfrmCSVSQL&)> ends[] = {
        [](TfrmCSVSQL& Form) { QTest::mouseClick(Form.btnCancel, Qt::LeftButton); },
        [](TfrmCSVSQL& Form) {
            Form.txtSaveFile->setFocus();
            QTest::keyClick(Form.txtSaveFile, Qt::Key_Escape);
        },
        [](TfrmCSVSQL& Form) {
            Form.cmbEncoding->setFocus();
            QTest::keyClick(Form.cmbEncoding, Qt::Key_Escape);
        },
        [](TfrmCSVSQL& Form) { Form.close(); },
    };
    int n = 0;
    for (const auto& end : ends) {
        auto form = Open();
        // A name that OK would accept, with an existing folder and a free file name, so unchanged
        // options are due to the way out and not to a refusal.
        ChangeEverything(*form, Folder + u"sub/new.csv"_qs);
        end(*form);
        EXPECT_FALSE(form->isVisible()) << n;
        EXPECT_EQ(form->result(), QDialog::Rejected) << n;
        EXPECT_EQ(CurrentOptions(), before) << n;
        ++n;
    }
}

TEST_F(CSVDialog, BrowseProposesAFreeNameAndEndsItInCsv) {
    QList<TCSVSaveDialogRequest> requests;
    QString answer;
    // Stands in for the save dialog: it records each request and returns the current answer. Both
    // are captured by reference, so answer can be changed between calls; left unset, it counts as
    // a cancel.
    TfrmCSVSQL::SetSaveDialogHook([&](QWidget*, const TCSVSaveDialogRequest& Request) {
        requests << Request;
        return answer;
    });
    TfrmCSVSQL form;
    Touch(u"result.csv"_qs);
    form.txtSaveFile->setText(Folder + u"result.csv"_qs);
    form.btnSaveFileClick();
    // With result.csv taken, the first call proposes result01.csv. Once that exists too, the
    // second proposes result02.csv. The field still holds result.csv, because the first call was
    // cancelled.
    Touch(u"result01.csv"_qs);
    form.btnSaveFileClick();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].FileName, u"result01.csv"_qs);
    EXPECT_EQ(requests[1].FileName, u"result02.csv"_qs);
    // The folder is handed over without its closing "/".
    EXPECT_EQ(requests[0].Folder, Dir.path());
    EXPECT_EQ(requests[0].Title, u"名前を付けて保存"_qs);
    EXPECT_EQ(requests[0].Filters, (QStringList{u"CSVファイル(*.csv)"_qs, u"すべてのファイル(*)"_qs}));
    EXPECT_EQ(form.txtSaveFile->text(), Folder + u"result.csv"_qs) << "a cancelled dialog changes nothing";

    // A folder-only text loses its "/" before the dialog opens.
    form.txtSaveFile->setText(Folder + u"out/"_qs);
    // With the "/" gone, "out" is read as a file name inside the folder above, and it is proposed
    // without a number or an extension because nothing of that name exists.
    form.btnSaveFileClick();
    EXPECT_EQ(form.txtSaveFile->text(), Folder + u"out"_qs);
    EXPECT_EQ(requests.last().Folder, Dir.path());
    EXPECT_EQ(requests.last().FileName, u"out"_qs);

    // ".csv" is appended unless the name already ends in it, in either case, and another extension
    // is kept: report.txt becomes report.txt.csv. The dot in the folder "/d.x" does not count as
    // one. The folders need not exist, since browsing does not check them.
    const struct {
        QString Chosen;
        QString Shown;
    } cases[] = {
        {u"/d/report.txt"_qs, u"/d/report.txt.csv"_qs},
        {u"/d/data.CSV"_qs, u"/d/data.CSV"_qs},
        {u"/d/a.csv"_qs, u"/d/a.csv"_qs},
        {u"/d/noext"_qs, u"/d/noext.csv"_qs},
        {u"/d.x/noext"_qs, u"/d.x/noext.csv"_qs},
    };
    for (const auto& c : cases) {
        answer = c.Chosen;
        form.btnSaveFileClick();
        EXPECT_EQ(form.txtSaveFile->text(), c.Shown);
    }
}
