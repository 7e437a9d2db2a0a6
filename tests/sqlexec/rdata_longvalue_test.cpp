// Long values in the data grid frame against the sandbox: cells of a 50 MiB text and a 50 MiB
// bytea value are shown, scrolled and clicked in both grids for the price of what a cell shows,
// while the clipboard and the value dialog still get the whole value.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

#include "bench/benchmem.h"
#include "controls/kxdbgridh.h"
#include "controls/kxdbgridv.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "fakeobjectwindow.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/dbgridshared.h"
#include "platform/ui/msgbox.h"
#include "sqlexec/flob.h"
#include "sqlexec/rdata.h"

namespace {

constexpr qint64 ValueBytes = 50 * 1024 * 1024;
// One repeat of the text value: 32 bytes of UTF-8, Japanese and ASCII.
const QString TextPiece = u"日本語テキスト and ascii "_qs;

// A paint device that keeps every text item painted on it and draws nothing else.
class TTextEngine : public QPaintEngine {
public:
    TTextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawTextItem(const QPointF&, const QTextItem& Item) override { Texts << Item.text(); }
    Type type() const override { return QPaintEngine::User; }

    QStringList Texts;
};

class TTextDevice : public QPaintDevice {
public:
    explicit TTextDevice(QSize Size) : FSize(Size) {}
    QPaintEngine* paintEngine() const override { return &Engine; }
    mutable TTextEngine Engine;

protected:
    int metric(PaintDeviceMetric M) const override {
        switch (M) {
            case PdmWidth:
                return FSize.width();
            case PdmHeight:
                return FSize.height();
            case PdmWidthMM:
                return FSize.width() * 254 / 960;
            case PdmHeightMM:
                return FSize.height() * 254 / 960;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return 0xffffff;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize FSize;
};

// The texts one paint of Widget draws.
QStringList PaintedTexts(QWidget* Widget) {
    TTextDevice Device(Widget->size());
    Widget->render(&Device);
    return Device.Engine.Texts;
}

// Characters drawn in all: a grid of a few cells draws a few times the cap at most.
qsizetype Total(const QStringList& Texts) {
    qsizetype N = 0;
    for (const QString& T : Texts) N += T.size();
    return N;
}
constexpr qsizetype DrawnAtMost = 8 * CellTextMaxChars;

QByteArray Md5(QByteArrayView Bytes) {
    return QCryptographicHash::hash(Bytes, QCryptographicHash::Md5).toHex();
}

// The window holding the frame.
struct TOwner : QWidget, TfraDataOwner {
    TOwner(TKind AKind, TfrmObjectIntf* AForm) : Kind(AKind), Form(AForm) {}
    TKind DataOwnerKind() const override { return Kind; }
    TfrmObjectIntf* DataOwnerForm() const override { return Form; }
    TKind Kind;
    TfrmObjectIntf* Form;
};

class FraDataLongValueTest : public kxtest::PgDatabaseTest {
protected:
    void SetUp() override {
        kxtest::PgDatabaseTest::SetUp();
        ASSERT_TRUE(FTemp.isValid());
        FOldOption = GlobalOption;
        // Editable with stripes: every click opens the cell editor, odd records draw twice.
        GlobalOption.UpdateMode = GlobalOption.UpdateToCommit = GlobalOption.AddStripe = true;
        GlobalOption.TempDir = FTemp.path() + u'/';
        GlobalOption.CharacterSet = QStringLiteral("UTF8");
        GlobalOption.DataColWidthV = 30;  // the stored defaults; a bare option record has none
        GlobalOption.DataColWidthH = 20;
        Conn().ExecSQL(QStringLiteral("CREATE SCHEMA s"));
        Conn().ExecSQL(QStringLiteral("CREATE TABLE s.big (id int PRIMARY KEY, b bytea, t text)"));
        // Hex digits "0123456789abcdef" repeated make the bytes; the text repeats TextPiece.
        Conn().ExecSQL(QStringLiteral("INSERT INTO s.big VALUES (1, decode(repeat('0123456789abcdef', %1), "
                                      "'hex'), repeat('%2', %3)), (2, '\\x01ab', 'short')")
                           .arg(ValueBytes / 8)
                           .arg(TextPiece)
                           .arg(ValueBytes / TextPiece.toUtf8().size()));
        Window = std::make_unique<kxtest::TFakeObjectWindow>(Database());
    }
    void TearDown() override {
        Frame.reset();
        Owner.reset();
        Window.reset();
        QApplication::clipboard()->clear();
        GlobalOption = FOldOption;
        kxtest::PgDatabaseTest::TearDown();
    }

    // A shown frame of an owner of Kind with the rows opened the owner's way: a table window
    // through the frame, the SQL window by opening the frame's query itself.
    TfraData& Open(TfraDataOwner::TKind Kind) {
        Owner = std::make_unique<TOwner>(Kind, Window.get());
        Frame = std::make_unique<TfraData>(Owner.get(), Owner.get());
        Owner->resize(900, 400);
        Frame->resize(Owner->size());
        Owner->show();
        QApplication::setActiveWindow(Owner.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(Owner.get()));
        const QString SQL = QStringLiteral("select id, b, t from s.big order by id");
        Frame->SetSQL(SQL);
        if (Kind == TfraDataOwner::TKind::Table) {
            Frame->SetTableName(QStringLiteral("s"), QStringLiteral("big"));
            Frame->SetPrimary({QStringLiteral("id")});
            Frame->Prepare();
            Frame->Open();
        } else {
            Frame->qryData->SetSQL(SQL);
            Frame->qryData->UpdateOptions().ReadOnly = !Frame->btnUpdate->isChecked();
            Frame->qryData->Open();
        }
        QApplication::processEvents();
        return *Frame;
    }
    QByteArray ServerMd5(const QString& Column) {
        TFDQuery Q(&Conn());
        Q.Open(QStringLiteral("select md5(%1) from s.big where id = 1").arg(Column));
        return Q.Fields(0).AsString().toLatin1();
    }

    std::unique_ptr<kxtest::TFakeObjectWindow> Window;
    std::unique_ptr<TOwner> Owner;
    std::unique_ptr<TfraData> Frame;

private:
    QTemporaryDir FTemp;
    TkxOption FOldOption;
};

void Click(QWidget* Viewport, const QRect& Cell) {
    QTest::mouseClick(Viewport, Qt::LeftButton, {}, Cell.center());
    QApplication::processEvents();
}

void Keys(std::initializer_list<Qt::Key> List) {
    for (Qt::Key K : List) {
        QWidget* W = QApplication::focusWidget();
        if (W) QTest::keyClick(W, K);
        QApplication::processEvents();
    }
}

TEST_F(FraDataLongValueTest, CellsCostOnlyWhatTheyShowInBothGrids) {
    TfraData& F = Open(TfraDataOwner::TKind::Table);
    ASSERT_EQ(F.qryData->RecordCount(), 2);
    ASSERT_TRUE(F.btnUpdate->isChecked()) << "editable, so every click shows the cell editor";
    benchmem::TPeakMemory Peak;
    Peak.Reset(true);

    // Vertical grid: paint, click each long cell twice (the second click opens the editor),
    // walk to the short record and back, and across the columns.
    TkxDBGridV* V = F.grdData1;
    const QStringList Drawn = PaintedTexts(V->viewport());
    EXPECT_LE(Total(Drawn), DrawnAtMost);
    bool HexShown = false, TextShown = false;
    for (const QString& T : Drawn) {
        HexShown |= T.startsWith(u"0123456789ABCDEF0123"_qs);
        TextShown |= T == u"日本語"_qs;
    }
    EXPECT_TRUE(HexShown) << "the bytea cell shows its first bytes as upper-case hex";
    EXPECT_TRUE(TextShown) << "the text cell shows its beginning";
    for (int Col : {2, 3}) {
        Click(V->viewport(), V->GetCellRect(Col, 1));
        Click(V->viewport(), V->GetCellRect(Col, 1));
        EXPECT_LE(Total(PaintedTexts(V->viewport())), DrawnAtMost);
    }
    Keys({Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right});
    EXPECT_EQ(F.qryData->RecNo(), 1);
    EXPECT_EQ(F.qryData->State(), dsBrowse) << "nothing was edited";

    // Horizontal grid: the same for its rows.
    F.btnGridTypeClick();
    QApplication::processEvents();
    TkxDBGridH* H = F.grdData2;
    EXPECT_LE(Total(PaintedTexts(H->viewport())), DrawnAtMost);
    for (int Row : {2, 3}) {
        Click(H->viewport(), H->GetCellRect(1, Row));
        Click(H->viewport(), H->GetCellRect(1, Row));
        EXPECT_LE(Total(PaintedTexts(H->viewport())), DrawnAtMost);
    }
    Keys({Qt::Key_Right, Qt::Key_Left, Qt::Key_Up, Qt::Key_Down});
    EXPECT_EQ(F.qryData->RecNo(), 1);

    // Text of the whole value would be 100 to 400 MiB (UTF-16, then upper-cased hex).
    EXPECT_LT(Peak.Rise(), ValueBytes / 4) << "peak rise " << Peak.Rise() / (1024 * 1024) << " MiB";
}

TEST_F(FraDataLongValueTest, ClipboardAndValueDialogGetTheWholeValue) {
    GlobalOption.UpdateMode = false;  // the SQL window reading its result
    TfraData& F = Open(TfraDataOwner::TKind::SQL);
    TkxDBGridV* V = F.grdData1;
    V->setFocus();

    // The grid copies the selected field's whole text.
    V->SetSelectedIndex(2);
    F.mnuCopyClick();
    const QByteArray Copied = QApplication::clipboard()->text().toUtf8();
    EXPECT_EQ(Copied.size(), ValueBytes / TextPiece.toUtf8().size() * TextPiece.toUtf8().size());
    EXPECT_EQ(Md5(Copied), ServerMd5(u"t"_qs));

    // The value dialog reads every byte.
    V->SetSelectedIndex(1);
    QByteArray Shown;
    auto* Poll = new QTimer;
    Poll->setInterval(5);
    QObject::connect(Poll, &QTimer::timeout, [&, Poll] {
        auto* Lob = qobject_cast<TfrmLob*>(QApplication::activeModalWidget());
        if (!Lob || !Lob->isVisible()) return;
        Poll->stop();
        Poll->deleteLater();
        Shown = Lob->Value();
        Lob->reject();
    });
    Poll->start();
    {
        TkxMsgAnswerScope No;  // the binary page asks before dumping 50 MiB
        No.Answer.Button = IDNO;
        F.grdData1EditButtonClick();
    }
    EXPECT_EQ(Shown.size(), ValueBytes);
    EXPECT_EQ(Md5(Shown), ServerMd5(u"b"_qs));
}

TEST_F(FraDataLongValueTest, OnlyValuesTheCellEditorHoldsAreEditedInPlace) {
    TfraData& F = Open(TfraDataOwner::TKind::Table);
    TkxDBGridV* V = F.grdData1;
    V->setFocus();
    V->SetSelectedIndex(2);
    QApplication::processEvents();
    // The editor holds part of the long text: typing must not cut the value to that part.
    Keys({Qt::Key_End, Qt::Key_X});
    EXPECT_EQ(F.qryData->State(), dsBrowse);
    // A short text is edited in place as before.
    Keys({Qt::Key_Escape, Qt::Key_Down});
    ASSERT_EQ(F.qryData->RecNo(), 2);
    V->SetSelectedIndex(2);
    QApplication::processEvents();
    Keys({Qt::Key_End, Qt::Key_X});
    EXPECT_EQ(F.qryData->State(), dsEdit);
    F.qryData->Post();
    TFDQuery Q(&Conn());
    Q.Open(QStringLiteral("select t from s.big where id = 2"));
    EXPECT_EQ(Q.Fields(0).AsString(), u"shortx"_qs);
}

}  // namespace
