// The LOB value dialog: picture kinds, text decoding, the dump, pages, edits, files and drops,
// and ShowWindow on fields read from the sandbox server.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

#include "controls/kxhhelp.h"
#include "controls/kxmemo.h"
#include "core/kxreg.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/help.h"
#include "platform/ui/msgbox.h"
#include "sqlexec/flob.h"
#include "testenv.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The size test seeds this key before it opens a dialog and reads it back after SaveSize, so the
// string has to name the same key the form uses.
const QString SizeKey = SettingsKeyPath(u"GUI\\MEMO"_s);

// Encodes a plain red picture in memory with Qt's own writer, so the tests need no picture files.
// If the writer for Format is missing, the EXPECT names the format and the caller goes on with
// whatever bytes there are.
QByteArray ImageBytes(const char* Format, QSize Size = QSize(3, 2)) {
    QImage Image(Size, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels; without the fill the encoded bytes could differ
    // from run to run.
    Image.fill(Qt::red);
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(Image.save(&Buffer, Format)) << Format;
    return Bytes;
}

// A 1 x 1 GIF (Qt reads GIF but does not write it).
const QByteArray Gif = QByteArray::fromHex(
    "47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b");

// Builds the answer that a TkxMsgAnswerScope is given, with just the button chosen and the other
// fields left at their defaults.
TkxMsgAnswer Button(int Id) {
    TkxMsgAnswer A;
    A.Button = Id;
    return A;
}

QWidget* ActivePage(const TfrmLob& F) {
    return F.pagData->currentWidget();
}
// A hidden tab stays in the tab widget, so indexOf still finds it and visibility has to be asked
// for separately.
bool PageShown(const TfrmLob& F, QWidget* Page) {
    return F.pagData->isTabVisible(F.pagData->indexOf(Page));
}

// A dialog prepared on Value and shown, without the modal loop.
struct TLobDialog {
    // Prepare comes before show, so the pages are already chosen, and a question about a long dump
    // already answered, by the time a test looks at the form.
    explicit TLobDialog(const QByteArray& Value, bool ReadOnly = false) {
        Form.Prepare(Value, ReadOnly);
        Form.show();
    }
    // The file dialog answer is static and would outlive the test. It may also hold a pointer to a
    // local of the test (see AnswerFileDialog), so it is cleared with the dialog.
    ~TLobDialog() { TfrmLob::SetFileDialogProc({}); }
    TfrmLob Form;
};

// Answers every file dialog with Name.
void AnswerFileDialog(const QString& Name, QString* Suffix = nullptr) {
    // Name is copied, but Suffix is a bare pointer that must stay valid as long as this answer is
    // installed. The parent and the flag are ignored, so loading and saving get the same name.
    TfrmLob::SetFileDialogProc([Name, Suffix](QWidget*, bool, const QString& DefaultSuffix) {
        if (Suffix) *Suffix = DefaultSuffix;
        return Name;
    });
}

// An unreadable file gives a marker text instead of empty bytes, so a comparison can tell it from
// a file that exists but is empty.
QByteArray FileBytes(const QString& Path) {
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("(missing)");
}

void WriteFile(const QString& Path, const QByteArray& Bytes) {
    QFile F(Path);
    // ASSERT leaves this helper alone, which is why it returns void; the calling test carries on
    // after a failure here.
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Bytes);
}

// ---- Pure parts

TEST(LobPictureKind, KindsOfRealPicturesAndOfWhatDoesNotDecode) {
    // The shortened PNG keeps its 8-byte signature and 25-byte header chunk (33 of the 40 bytes)
    // but has no complete pixel data, so a good start is not enough to be called PNG.
    struct TCase {
        const char* Name;
        QByteArray Value;
        QString Kind;
    } Cases[] = {
        {"png", ImageBytes("PNG"), u"PNG"_s},
        {"bmp", ImageBytes("BMP"), u"BMP"_s},
        {"jpeg", ImageBytes("JPG"), u"JPG"_s},
        {"gif", Gif, u"GIF"_s},
        {"binary ppm is some other picture", ImageBytes("PPM"), u"OTHER"_s},
        {"empty", QByteArray(), u"UNKNOWN"_s},
        {"text", "select 1 from t", u"UNKNOWN"_s},
        {"png cut short", ImageBytes("PNG").left(40), u"UNKNOWN"_s},
        {"xpm source is text", "/* XPM */\nstatic char *x[] = {\"1 1 1 1\", \"a c #ff0000\", \"a\"};\n",
         u"UNKNOWN"_s},
    };
    for (const TCase& C : Cases) {
        // A fresh image for each case, so a picture decoded earlier cannot hide a missing result.
        QImage Image;
        EXPECT_EQ(LobPictureKind(C.Value, &Image), C.Kind) << C.Name;
        // The image and the kind must agree: a null image goes with UNKNOWN, while OTHER still
        // delivers a decoded picture.
        EXPECT_EQ(Image.isNull(), C.Kind == u"UNKNOWN"_s) << C.Name;
    }
}

TEST(LobPictureKind, FormatNamesOfTheReaders) {
    // The kinds are the dialog's own names, not the reader's: jpeg and jpg meet in JPG, jxr and
    // wdp in WMPHOTO. A real picture format without a name of its own, such as ico, gives OTHER
    // and not UNKNOWN.
    const std::pair<QByteArray, QString> Cases[] = {
        {"png", u"PNG"_s},     {"PNG", u"PNG"_s},     {"bmp", u"BMP"_s},   {"jpeg", u"JPG"_s},
        {"jpg", u"JPG"_s},     {"gif", u"GIF"_s},     {"tiff", u"TIF"_s},  {"tif", u"TIF"_s},
        {"jxr", u"WMPHOTO"_s}, {"wdp", u"WMPHOTO"_s}, {"ico", u"OTHER"_s}, {"webp", u"OTHER"_s},
    };
    for (const auto& [Format, Kind] : Cases)
        EXPECT_EQ(LobPictureKindOfFormat(Format), Kind) << Format.constData();
}

TEST(LobValueText, Utf8FirstThenTheSystemCodePage) {
    // The byte 82 can only continue a UTF-8 sequence, not start one, so 82 A0 82 A2 fails as UTF-8
    // and falls to the system code page. That case expects the code page to be 932.
    struct TCase {
        const char* Name;
        QByteArray Value;
        QString Text;
    } Cases[] = {
        {"utf-8", "abc\xE3\x81\x82", u"abcあ"_s},
        {"utf-8 mark skipped", "\xEF\xBB\xBFx", u"x"_s},
        {"not utf-8: cp932", "\x82\xA0\x82\xA2", u"あい"_s},
        {"blanks stay blanks", "  \r\n", u"  \r\n"_s},
        {"empty", QByteArray(), QString()},
    };
    for (const TCase& C : Cases) EXPECT_EQ(LobValueText(C.Value), C.Text) << C.Name;
}

TEST(LobHexDump, SixteenBytesALine) {
    QByteArray B32;
    // The values run from 0 to 248 in steps of 8. Those above 127 turn negative where char is
    // signed, but the stored byte is the same.
    for (int I = 0; I < 32; ++I) B32 += char(I * 8);
    const QString Dump = LobHexDump(B32);
    // 32 bytes fill two lines exactly; a line break after the last one would make split return a
    // third, empty part.
    EXPECT_EQ(Dump.split(u"\r\n"_s).size(), 2);
    EXPECT_EQ(Dump.split(u"\r\n"_s).first(), u"00 08 10 18 20 28 30 38 40 48 50 58 60 68 70 78"_s);
    EXPECT_FALSE(Dump.endsWith(u"\n"_s));
    // 8 x 2 + 1 = 17 bytes: the seventeenth starts a second line, which is neither padded nor
    // closed with a blank. Digits are upper case although the input was given in lower case.
    EXPECT_EQ(LobHexDump(QByteArray::fromHex("00ff").repeated(8) + "\xAB"),
              u"00 FF 00 FF 00 FF 00 FF 00 FF 00 FF 00 FF 00 FF\r\nAB"_s);
    EXPECT_EQ(LobHexDump(QByteArray()), QString());
}

TEST(LobSaveFileName, KindAddedOnlyToNamesWithoutExtension) {
    // The dot in /tmp/a.b/x belongs to the folder and does not count as an extension. UNKNOWN adds
    // nothing, whereas OTHER is added like the named kinds, in lower case.
    struct TCase {
        QString Name, Kind, Result;
    } Cases[] = {
        {u"/tmp/x"_s, u"PNG"_s, u"/tmp/x.png"_s},         {u"/tmp/x"_s, u"OTHER"_s, u"/tmp/x.other"_s},
        {u"/tmp/x.bin"_s, u"PNG"_s, u"/tmp/x.bin"_s},     {u"/tmp/x"_s, u"UNKNOWN"_s, u"/tmp/x"_s},
        {u"/tmp/a.b/x"_s, u"JPG"_s, u"/tmp/a.b/x.jpg"_s},
    };
    for (const TCase& C : Cases) EXPECT_EQ(LobSaveFileName(C.Name, C.Kind), C.Result) << C.Name.toStdString();
}

// ---- The dialog

TEST(LobDialog, PagesByValue) {
    // Text and image pages exclude each other in these cases, while the other two pages stay.
    // Plain text opens on the binary page although its text page is there; just the empty value
    // opens on the text page.
    struct TCase {
        const char* Name;
        QByteArray Value;
        bool TextShown, ImageShown;
        int Active;  // 0 text, 1 image, 2 binary
    } Cases[] = {
        {"empty", QByteArray(), true, false, 0},
        {"text", "abc", true, false, 2},
        {"png", ImageBytes("PNG"), false, true, 1},
    };
    for (const TCase& C : Cases) {
        TLobDialog D(C.Value);
        // The order must match the numbers in TCase::Active, which index this array.
        QWidget* Pages[] = {D.Form.tabText, D.Form.tabImage, D.Form.tabBinary};
        EXPECT_EQ(PageShown(D.Form, D.Form.tabText), C.TextShown) << C.Name;
        EXPECT_EQ(PageShown(D.Form, D.Form.tabImage), C.ImageShown) << C.Name;
        EXPECT_TRUE(PageShown(D.Form, D.Form.tabBinary) && PageShown(D.Form, D.Form.tabOther)) << C.Name;
        EXPECT_EQ(ActivePage(D.Form), Pages[C.Active]) << C.Name;
    }
}

TEST(LobDialog, ThePictureIsShownOnItsPage) {
    // A size other than the 3 x 2 default shows that the label and the clipboard carry the picture
    // in its own dimensions, not scaled to the page.
    TLobDialog D(ImageBytes("PNG", QSize(30, 20)));
    ASSERT_FALSE(D.Form.ImgBytes->pixmap().isNull());
    EXPECT_EQ(D.Form.ImgBytes->pixmap().size(), QSize(30, 20));
    D.Form.btnClipCopy->click();
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(30, 20));
}

TEST(LobDialog, DumpAsksFromFiveThousandBytes) {
    // The two sizes stand on either side of the limit: 4999 is dumped without a question, 5000
    // asks first.
    for (int Size : {4999, 5000}) {
        for (int Answer : {IDYES, IDNO}) {
            // The answer must be in place before the dialog is built, because the question comes
            // up while it opens.
            TkxMsgAnswerScope Msg(Button(Answer));
            TLobDialog D(QByteArray(Size, 'a'));  // opens on the binary page
            const bool Asked = Size >= 5000;
            ASSERT_EQ(Msg.Requests.size(), Asked ? 1 : 0) << Size;
            if (Asked) {
                EXPECT_EQ(Msg.Requests[0].Text, u"5000バイト以上ありますが表示しますか？"_s);
                // MB_DEFBUTTON2 makes No the default, so a hasty Enter does not start the long
                // dump.
                EXPECT_EQ(Msg.Requests[0].Flags, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
            }
            const bool Dumped = !Asked || Answer == IDYES;
            // The line count rounds up: 5015 / 16 gives 313 for 5000 bytes, and 5014 / 16 gives
            // 313 for 4999 as well. After No the memo stays empty.
            EXPECT_EQ(D.Form.txtBinary->Lines.Count(), Dumped ? (Size + 15) / 16 : 0)
                << Size << " " << Answer;
        }
    }
}

TEST(LobDialog, EditedTextIsStoredAsUtf8AndSurvivesOtherPages) {
    // A value with LF line ends keeps them; the edit is still there after the binary page.
    TLobDialog D("a\nb");
    D.Form.pagData->setCurrentWidget(D.Form.tabText);
    // The editor shows CR LF where the value has a bare LF, so what is on screen is not yet what
    // gets stored.
    EXPECT_EQ(D.Form.txtData->Lines.Text(), u"a\r\nb"_s);
    // Row and column count from 0: this is the second line, behind the b.
    D.Form.txtData->SetRowCol(1, 1);
    QTest::keyClicks(D.Form.txtData, u"c"_s);
    D.Form.txtData->SetSelText(u"あ"_s);
    D.Form.pagData->setCurrentWidget(D.Form.tabBinary);
    // Changing the page has already carried the edit into the value: the dump shows the new bytes,
    // with 0A alone for the line end and E3 81 82 for the kana.
    EXPECT_EQ(D.Form.txtBinary->Lines.Text(), u"61 0A 62 63 E3 81 82"_s);
    D.Form.pagData->setCurrentWidget(D.Form.tabText);
    EXPECT_EQ(D.Form.txtData->Lines.Text(), u"a\r\nbcあ"_s);
    D.Form.btnOk->click();
    EXPECT_EQ(D.Form.result(), QDialog::Accepted);
    EXPECT_EQ(D.Form.Value(), QByteArray("a\nbc\xE3\x81\x82"));
    EXPECT_FALSE(D.Form.SetNull());
}

TEST(LobDialog, AnUnmodifiedValueIsNeverReencoded) {
    // CP932 bytes shown as text, looked at and left alone: OK hands back the same bytes.
    const QByteArray Value("\x82\xA0\r\n\xFF\x00\x01", 7);
    TLobDialog D(Value);
    D.Form.pagData->setCurrentWidget(D.Form.tabText);
    D.Form.pagData->setCurrentWidget(D.Form.tabOther);
    // The text page is entered twice, so that neither showing the text nor leaving the page counts
    // as a change.
    D.Form.pagData->setCurrentWidget(D.Form.tabText);
    D.Form.btnOk->click();
    // Encoding the shown text again would turn 82 A0 into the three bytes E3 81 82, so equality
    // proves the original bytes were kept.
    EXPECT_EQ(D.Form.Value(), Value);
}

TEST(LobDialog, DeleteAsksAndYesMeansNull) {
    // No leaves the dialog open with its value; Yes closes it as accepted, with an empty value and
    // SetNull telling NULL apart from an empty string.
    for (int Answer : {IDNO, IDYES}) {
        TkxMsgAnswerScope Msg(Button(Answer));
        TLobDialog D("abc");
        D.Form.btnDataDelete->click();
        ASSERT_EQ(Msg.Requests.size(), 1);
        EXPECT_EQ(Msg.Requests[0].Text, u"列値に null をセットしますか？"_s);
        EXPECT_EQ(Msg.Requests[0].Flags, MB_YESNO | MB_ICONQUESTION);
        EXPECT_EQ(D.Form.isVisible(), Answer == IDNO);
        EXPECT_EQ(D.Form.SetNull(), Answer == IDYES);
        EXPECT_EQ(D.Form.Value(), Answer == IDYES ? QByteArray() : QByteArray("abc"));
        if (Answer == IDYES) {
            EXPECT_EQ(D.Form.result(), QDialog::Accepted);
        }
    }
}

TEST(LobDialog, ReadOnlyChangesNothing) {
    // A picture is used because it opens on the image page, the one that takes drops; on another
    // page the refusal would prove nothing about read-only.
    TLobDialog D(ImageBytes("PNG"), true);
    for (QPushButton* B : {D.Form.btnOk, D.Form.btnDataDelete, D.Form.btnLoadFromFile, D.Form.btnImageOpen})
        EXPECT_FALSE(B->isEnabled()) << B->objectName().toStdString();
    EXPECT_TRUE(D.Form.btnSaveToFile->isEnabled());
    EXPECT_TRUE(D.Form.txtData->ReadOnly());
    EXPECT_FALSE(D.Form.acceptDrops());  // on the image page
    // The counterpart that may be changed shows that the refusal above comes from the read-only
    // flag.
    TLobDialog W(ImageBytes("PNG"));
    EXPECT_TRUE(W.Form.acceptDrops());
    W.Form.pagData->setCurrentWidget(W.Form.tabOther);
    EXPECT_FALSE(W.Form.acceptDrops());  // only the image page takes files
}

TEST(LobDialog, SaveAddsThePictureKindToANameWithoutExtension) {
    QTemporaryDir Dir;
    const QByteArray Png = ImageBytes("PNG");
    TkxMsgAnswerScope Msg;
    TLobDialog D(Png);
    QString Suffix;
    AnswerFileDialog(Dir.filePath(u"x"_s), &Suffix);
    D.Form.btnImageSave->click();
    // The dialog is offered the kind in lower case and without a dot, yet the answer comes back as
    // the bare name x; the form itself has to add .png.
    EXPECT_EQ(Suffix, u"png"_s);
    EXPECT_EQ(FileBytes(Dir.filePath(u"x.png"_s)), Png);
    EXPECT_FALSE(QFile::exists(Dir.filePath(u"x"_s)));
    ASSERT_EQ(Msg.Requests.size(), 1);
    EXPECT_EQ(Msg.Requests[0].Text, u"ファイルに出力しました。"_s);

    // A value that is no picture is saved under the name as chosen.
    TLobDialog T("abc");
    AnswerFileDialog(Dir.filePath(u"t"_s));
    T.Form.btnSaveToFile->click();
    EXPECT_EQ(FileBytes(Dir.filePath(u"t"_s)), QByteArray("abc"));

    // A folder that does not exist: the file error, nothing written.
    AnswerFileDialog(Dir.filePath(u"none/t"_s));
    T.Form.btnSaveToFile->click();
    // Counts all saves so far: two success messages, for x.png and t, then the error at index 2.
    ASSERT_EQ(Msg.Requests.size(), 3);
    EXPECT_EQ(Msg.Requests[2].Flags, MB_OK | MB_ICONERROR);
    EXPECT_TRUE(Msg.Requests[2].Text.contains(u"none"_s));
}

TEST(LobDialog, LoadingAFileReplacesTheValueAndChoosesThePagesAgain) {
    QTemporaryDir Dir;
    const QByteArray Png = ImageBytes("PNG");
    WriteFile(Dir.filePath(u"p.png"_s), Png);
    TkxMsgAnswerScope Msg;
    TLobDialog D("abc");
    // The starting page differs from the one expected after loading, so the later check cannot
    // pass by chance.
    ASSERT_EQ(ActivePage(D.Form), D.Form.tabBinary);
    AnswerFileDialog(Dir.filePath(u"p.png"_s));
    D.Form.btnLoadFromFile->click();
    ASSERT_EQ(Msg.Requests.size(), 1);
    EXPECT_EQ(Msg.Requests[0].Text, u"ファイルからデータを読込みました。"_s);
    // The loaded bytes become the value at once, before OK is pressed.
    EXPECT_EQ(D.Form.Value(), Png);
    EXPECT_EQ(ActivePage(D.Form), D.Form.tabImage);
    EXPECT_FALSE(PageShown(D.Form, D.Form.tabText));

    // A file that cannot be read leaves the value as it was.
    AnswerFileDialog(Dir.filePath(u"missing"_s));
    // The image page's open button is used this time, so both load buttons are covered.
    D.Form.btnImageOpen->click();
    ASSERT_EQ(Msg.Requests.size(), 2);
    EXPECT_EQ(Msg.Requests[1].Flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(D.Form.Value(), Png);
    // OK after the failed load must still hand back the picture, with nothing left over from the
    // failed attempt.
    D.Form.btnOk->click();
    EXPECT_EQ(D.Form.Value(), Png);
}

TEST(LobDialog, DropTakesExactlyOneFile) {
    QTemporaryDir Dir;
    WriteFile(Dir.filePath(u"a"_s), "first");
    WriteFile(Dir.filePath(u"b"_s), "second");
    TkxMsgAnswerScope Msg;
    TLobDialog D(ImageBytes("PNG"));
    // Calls DropFiles with full paths directly, so no drag events have to be simulated.
    auto Drop = [&](const QStringList& Names) {
        QStringList Paths;
        for (const QString& N : Names) Paths << Dir.filePath(N);
        D.Form.DropFiles(Paths);
    };
    Drop({u"a"_s, u"b"_s});
    ASSERT_EQ(Msg.Requests.size(), 1);
    EXPECT_EQ(Msg.Requests[0].Text, u"ドロップするファイルは１個にしてください。"_s);
    EXPECT_EQ(Msg.Requests[0].Flags, MB_OK | MB_ICONERROR);
    // The refused drop has taken neither file: the value is still the picture.
    EXPECT_EQ(LobPictureKind(D.Form.Value()), u"PNG"_s);
    Drop({u"b"_s});
    EXPECT_EQ(D.Form.Value(), QByteArray("second"));
    EXPECT_EQ(ActivePage(D.Form), D.Form.tabBinary);
}

TEST(LobDialog, EscapeInTheEditorCancels) {
    TLobDialog D("abc");
    D.Form.activateWindow();
    // Keyboard focus needs an active window; without the wait the keys could arrive before the
    // editor has it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&D.Form));
    D.Form.pagData->setCurrentWidget(D.Form.tabText);
    D.Form.txtData->setFocus();
    // Leaves an unsaved edit behind, so Escape is tested with something to discard.
    QTest::keyClicks(D.Form.txtData, u"x"_s);
    QTest::keyClick(D.Form.txtData, Qt::Key_Escape);
    EXPECT_FALSE(D.Form.isVisible());
    EXPECT_EQ(D.Form.result(), QDialog::Rejected);
}

TEST(LobDialog, HelpOpensItsContextPageWhenTheHelpFileExists) {
    QTemporaryDir Dir;
    WriteFile(Dir.filePath(u"index.html"_s), "<html></html>");
    WriteFile(Dir.filePath(u"10200.html"_s), "<html></html>");
    QList<QUrl> Opened;
    // Records the address instead of starting a browser. It captures Opened by reference, so it
    // has to be removed before the test ends.
    SetUrlOpener([&](const QUrl& Url) {
        Opened << Url;
        return true;
    });
    auto Help = std::make_unique<THTMLHelp>();
    // This file is not in the folder, so the help button must be disabled. Each block builds a new
    // dialog after the help file has been set.
    SetApplicationHelpFile(Dir.filePath(u"none.html"_s));
    {
        TLobDialog D("abc");
        EXPECT_FALSE(D.Form.btnHelp->isEnabled());
    }
    SetApplicationHelpFile(Dir.filePath(u"index.html"_s));
    {
        TLobDialog D("abc");
        ASSERT_TRUE(D.Form.btnHelp->isEnabled());
        D.Form.btnHelp->click();
    }
    // The context page is looked up beside the help file: index.html leads to 10200.html in the
    // same folder. The list also shows that one click opened one page.
    EXPECT_EQ(Opened, QList<QUrl>{QUrl::fromLocalFile(Dir.filePath(u"10200.html"_s))});
    Help.reset();
    SetApplicationHelpFile(QString());
    // The opener and the help file are global; left as they are, they would reach into later tests
    // with a dead reference and a deleted folder.
    SetUrlOpener(nullptr);
}

TEST(LobDialog, SizeUnderMemoKey) {
    {
        // The block ends this registry object's life before the dialog reads the size.
        TkxRegistry Reg;
        Reg.OpenKey(SizeKey, true);
        Reg.WriteInteger(u"Width"_s, 420);
        Reg.WriteInteger(u"Height"_s, 310);
    }
    TLobDialog D("abc");
    EXPECT_EQ(D.Form.size(), QSize(420, 310));
    D.Form.resize(450, 330);
    D.Form.SaveSize();
    TkxRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(SizeKey, false));
    EXPECT_EQ(Reg.GetInteger(u"Width"_s, 0), 450);
    EXPECT_EQ(Reg.GetInteger(u"Height"_s, 0), 330);
    D.Form.showMaximized();
    // Lets the window system's state and size changes arrive, so SaveSize sees the form as
    // maximized.
    QApplication::processEvents();
    D.Form.SaveSize();  // only in the normal state
    // Still 450 from the first save: the maximized size must not replace the one to restore.
    EXPECT_EQ(Reg.GetInteger(u"Width"_s, 0), 450);
}

// ---- ShowWindow on fields of the server

// ShowWindow with Drive run on the shown dialog; a dialog Drive leaves open is cancelled.
bool RunLob(TFDField* Field, QByteArray& Stream, bool ReadOnly, bool* SetNull,
            const std::function<void(TfrmLob&)>& Drive, bool* Driven = nullptr) {
    // ShowWindow blocks in its modal loop, so the test can reach the dialog just from an event
    // inside that loop; the timer provides it. Shown records whether a dialog ever came up.
    bool Shown = false;
    auto* Poll = new QTimer;
    Poll->setInterval(5);
    QObject::connect(Poll, &QTimer::timeout, [&, Poll] {
        auto* Form = qobject_cast<TfrmLob*>(QApplication::activeModalWidget());
        // Another modal window, or a form not yet visible, means waiting for the next tick.
        if (!Form || !Form->isVisible()) return;
        // Stopped before Drive, which may run events itself; another tick would then call Drive a
        // second time on the same form.
        Poll->stop();
        Shown = true;
        Drive(*Form);
        // Without this a forgotten close would leave ShowWindow waiting and hang the test run.
        if (Form->isVisible()) Form->reject();
    });
    Poll->start();
    const bool Result = TfrmLob::ShowWindow(nullptr, Field, Stream, ReadOnly, SetNull);
    // When no dialog appears the timer is still running here, and its handler refers to locals of
    // this function.
    delete Poll;
    if (Driven) *Driven = Shown;
    return Result;
}

using LobShowWindow = kxtest::PgDatabaseTest;

TEST_F(LobShowWindow, ReadsTheFieldAndHandsBackTheNewValue) {
    KX_REQUIRE_SERVER();
    const QByteArray Png = ImageBytes("PNG");
    Conn().ExecSQL(u"create table t (id int primary key, b bytea, m text)"_s);
    TFDQuery Q(&Conn());
    Q.SetSQL(u"insert into t values (1, :b, 'x'), (2, null, null)"_s);
    // The picture goes in as PostgreSQL's hex text form of bytea: \x followed by two digits a
    // byte.
    Q.ParamByName(u"b"_s).SetAsString(u"\\x"_s + QString::fromLatin1(Png.toHex()));
    Q.ExecSQL();
    Q.Open(u"select id, b, m from t order by id"_s);

    // Both outputs start with wrong values, so the checks below prove that ShowWindow has set
    // them.
    QByteArray Stream("stale");
    bool SetNull = true;
    QString Kind;
    QWidget* Active = nullptr;
    EXPECT_TRUE(RunLob(&Q.FieldByName(u"b"_s), Stream, false, &SetNull, [&](TfrmLob& F) {
        Kind = F.PictureKind();
        Active = F.pagData->currentWidget();
        EXPECT_EQ(Active, F.tabImage);
        F.btnOk->click();
    }));
    EXPECT_EQ(Kind, u"PNG"_s);
    EXPECT_EQ(Stream, Png);
    EXPECT_FALSE(SetNull);

    // A text column, edited; cancelling hands nothing back.
    EXPECT_FALSE(RunLob(&Q.FieldByName(u"m"_s), Stream, false, &SetNull, [&](TfrmLob& F) {
        F.pagData->setCurrentWidget(F.tabText);
        QTest::keyClicks(F.txtData, u"y"_s);
        F.btnCancel->click();
    }));
    EXPECT_TRUE(RunLob(&Q.FieldByName(u"m"_s), Stream, false, &SetNull, [&](TfrmLob& F) {
        F.pagData->setCurrentWidget(F.tabText);
        // Puts the caret behind the stored x, so typing y gives xy. The y of the cancelled run is
        // not there, as the field was not changed.
        F.txtData->SetRowCol(0, 1);
        QTest::keyClicks(F.txtData, u"y"_s);
        F.btnOk->click();
    }));
    EXPECT_EQ(Stream, QByteArray("xy"));

    // The NULL value of the second row opens empty on the text page; delete asks for NULL.
    Q.Next();
    // Installed for the delete question, which is asked while the modal dialog is up.
    TkxMsgAnswerScope Msg(Button(IDYES));
    EXPECT_TRUE(RunLob(&Q.FieldByName(u"b"_s), Stream, false, &SetNull, [&](TfrmLob& F) {
        EXPECT_EQ(F.pagData->currentWidget(), F.tabText);
        F.btnDataDelete->click();
    }));
    // An empty stream alone could also mean an empty value; SetNull is what says NULL.
    EXPECT_TRUE(SetNull);
    EXPECT_TRUE(Stream.isEmpty());
}

TEST_F(LobShowWindow, AReadOnlyFieldCannotBeChanged) {
    KX_REQUIRE_SERVER();
    TFDQuery Q(&Conn());
    Q.Open(u"select 'abc'::bytea as b"_s);  // an expression: read-only
    QByteArray Stream;
    // Starts as true so that the false checked below must come from the form.
    bool OkEnabled = true;
    EXPECT_FALSE(RunLob(&Q.FieldByName(u"b"_s), Stream, false, nullptr, [&](TfrmLob& F) {
        OkEnabled = F.btnOk->isEnabled();
        // A click on a disabled button does nothing, so the form stays open and RunLob rejects it;
        // that is where the false result comes from. The ReadOnly argument was false, so the state
        // comes from the field.
        F.btnOk->click();
    }));
    EXPECT_FALSE(OkEnabled);
    // The value read from the field is in the stream although ShowWindow returned false.
    EXPECT_EQ(Stream, QByteArray("abc"));
}

TEST(LobShowWindowNoField, AValueThatCannotBeReadIsReportedWithoutTheDialog) {
    TkxMsgAnswerScope Msg;
    QByteArray Stream("x");
    // All three start opposite to what is expected, or at least non-empty, so an output left
    // untouched shows up.
    bool SetNull = true, Driven = true;
    EXPECT_FALSE(RunLob(
        nullptr, Stream, false, &SetNull, [](TfrmLob&) {}, &Driven));
    // The timer found no dialog to drive: the warning replaces the form, and SetNull is cleared
    // even on this path.
    EXPECT_FALSE(Driven);
    EXPECT_FALSE(SetNull);
    ASSERT_EQ(Msg.Requests.size(), 1);
    EXPECT_EQ(Msg.Requests[0].Text, u"LOB情報を取得出来ませんでした。\r\nデータを再取得して下さい。"_s);
    EXPECT_EQ(Msg.Requests[0].Flags, MB_OK | MB_ICONWARNING);
}

}  // namespace
