// Completion against the sandbox: a window with an editor and a query on its connection asks
// for completion the way it answers the editor's request, and the popup shows what the catalog
// holds.

#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QTest>

#include <memory>

#include "controls/kxcodeassist.h"
#include "controls/kxsourceinfo.h"
#include "core/kxsub_options.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fderror.h"
#include "platform/db/fdquery.h"
#include "sqlfixture.h"
#include "testenv.h"

namespace {

// A stand-in for the window of a stored routine.
class TSourceOwner : public QWidget, public TkxSourceObjectInfo {
public:
    int Kind = 52;
    bool New = false;
    qint64 Oid = -1;
    int SourceObjType() const override { return Kind; }
    bool SourceIsNew() const override { return New; }
    qint64 SourceOid() const override { return Oid; }
};

class CodeAssistDriver : public kxtest::PgDatabaseTest {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        PgDatabaseTest::SetUp();
        Conn().ExecSQL(u"CREATE SCHEMA ca_w"_qs);
        Conn().ExecSQL(u"SET search_path = ca_w"_qs);
        kxtest::RunSqlFile(Conn(), KX_FIXTURE("codeassist.sql"));
        TFDQuery V(&Conn());
        V.Open(u"SELECT current_setting('server_version_num')::int"_qs);
        const int Num = V.Fields(0).AsInteger();
        Version = Num / 10000 * 10000 + Num % 10000 * 100;
        Query = std::make_unique<TFDQuery>(&Conn());
        SavedOption = GlobalOption.CodeAssist;
        GlobalOption.CodeAssist = true;
        GlobalOption.UseLowerName = false;
        MakeWindow(std::make_unique<QWidget>());
    }
    void TearDown() override {
        if (Editor) CloseCodeAssist(Editor);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Window.reset();
        Query.reset();
        GlobalOption.CodeAssist = SavedOption;
        PgDatabaseTest::TearDown();
    }

    void MakeWindow(std::unique_ptr<QWidget> W) {
        if (Editor) CloseCodeAssist(Editor);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Window = std::move(W);
        Window->resize(700, 420);
        Editor = new QsciScintilla(Window.get());
        Editor->setUtf8(true);
        Editor->setEolMode(QsciScintilla::EolWindows);
        Editor->setGeometry(0, 0, 680, 400);
        Window->show();
    }

    // The editor's text with the caret at its end, then a request.
    void Request(const QString& Text) {
        Editor->setText(Text);
        const int Last = Editor->lines() - 1;
        Editor->setCursorPosition(Last, int(Editor->text(Last).size()));
        CodeAssist(Editor, Window.get(), *Query, u"ca_w"_qs, Version, false, false, QPoint(10, 0), Size,
                   KeyWords);
    }

    int PopupCount() const {
        int N = 0;
        for (auto* P : Window->findChildren<TkxCodeAssist*>())
            if (!P->Closed()) ++N;
        return N;
    }
    QString Line0() const { return Editor->text(0).remove(u'\r').remove(u'\n'); }

    int Version = 0;
    bool SavedOption = false;
    std::unique_ptr<TFDQuery> Query;
    std::unique_ptr<QWidget> Window;
    QsciScintilla* Editor = nullptr;
    TkxCodeAssistSize Size;
    QStringList KeyWords{u"FROM"_qs, u"SELECT"_qs};
};

}  // namespace

TEST_F(CodeAssistDriver, EmptyWordListsObjectsThenKeyWords) {
    Request(u"SELECT * FROM "_qs);
    TkxCodeAssist* P = ActiveCodeAssist(Editor);
    ASSERT_NE(P, nullptr);
    EXPECT_TRUE(P->isVisible());
    EXPECT_EQ(P->model()->headerData(0, Qt::Horizontal).toString(), u"オブジェクト名"_qs);
    EXPECT_EQ(P->model()->headerData(1, Qt::Horizontal).toString(), u"タイプ"_qs);
    ASSERT_GE(P->ItemCount(), 3);
    EXPECT_EQ(P->Item(0)->SubItems().value(0), u"TABLE"_qs);
    EXPECT_EQ(P->Item(0)->ImageIndex(), 45);
    EXPECT_TRUE(P->Item(0)->isSelected());
    const int Last = P->ItemCount() - 1;
    EXPECT_EQ(P->Item(Last)->Caption(), u"SELECT"_qs);
    EXPECT_EQ(P->Item(Last)->SubItems().value(0), u"KEYWORD"_qs);
    EXPECT_EQ(P->Item(Last)->ImageIndex(), 10);

    // A second request while it is open does nothing.
    Request(u"SELECT * FROM "_qs);
    EXPECT_EQ(PopupCount(), 1);
    EXPECT_EQ(ActiveCodeAssist(Editor), P);
}

TEST_F(CodeAssistDriver, ColumnsWithTheStarFirstAndKeyImages) {
    Request(u"SELECT emp."_qs);
    TkxCodeAssist* P = ActiveCodeAssist(Editor);
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->model()->headerData(0, Qt::Horizontal).toString(), u"列名"_qs);
    EXPECT_EQ(P->model()->headerData(1, Qt::Horizontal).toString(), u"データ型"_qs);
    ASSERT_EQ(P->ItemCount(), 6);
    const QStringList Names{u"*"_qs, u"empno"_qs, u"name"_qs, u"nation"_qs, u"sal"_qs, u"code"_qs};
    for (int I = 0; I < 6; ++I) EXPECT_EQ(P->Item(I)->Caption(), Names[I]);
    EXPECT_EQ(P->Item(1)->ImageIndex(), 46);
    EXPECT_EQ(P->Item(2)->ImageIndex(), -1);
    EXPECT_EQ(P->Item(5)->SubItems().value(0), u"bpchar(4)"_qs);
    // The star goes in as it stands.
    QTest::keyClick(P, Qt::Key_Return);
    EXPECT_EQ(Line0(), u"SELECT emp.*"_qs);
}

TEST_F(CodeAssistDriver, ASingleMatchGoesInAtOnce) {
    // An alias of the statement, and a key word that must stay unquoted.
    Request(u"SELECT * FROM emp e WHERE e.nam"_qs);
    EXPECT_EQ(PopupCount(), 0);
    EXPECT_EQ(Line0(), u"SELECT * FROM emp e WHERE e.name"_qs);
    Request(u"SEL"_qs);
    EXPECT_EQ(Line0(), u"SELECT"_qs);
    EXPECT_EQ(ActiveCodeAssist(Editor), nullptr);
    // A capitalised table is quoted when it goes in.
    Request(u"SELECT * FROM MyT"_qs);
    EXPECT_EQ(Line0(), u"SELECT * FROM \"MyTable\""_qs);
}

TEST_F(CodeAssistDriver, NothingToShow) {
    Request(u"SELECT myfunc."_qs);
    EXPECT_EQ(PopupCount(), 0);
    Request(u"SELECT a.b.c.d.e"_qs);
    EXPECT_EQ(PopupCount(), 0);
    GlobalOption.CodeAssist = false;
    Request(u"SELECT emp."_qs);
    EXPECT_EQ(PopupCount(), 0);
}

TEST_F(CodeAssistDriver, LostPreparedStatementsArePreparedAgain) {
    Request(u"SELECT emp."_qs);
    ASSERT_NE(ActiveCodeAssist(Editor), nullptr);
    CloseCodeAssist(Editor);
    Conn().ExecSQL(u"DEALLOCATE ALL"_qs);
    Request(u"SELECT emp."_qs);
    ASSERT_NE(ActiveCodeAssist(Editor), nullptr);
    EXPECT_EQ(ActiveCodeAssist(Editor)->ItemCount(), 6);
}

TEST_F(CodeAssistDriver, AFailedLookupLeavesNoPopup) {
    Conn().ExecSQL(u"BEGIN"_qs);
    EXPECT_THROW(Conn().ExecSQL(u"SELECT 1/0"_qs), EFDDBEngineException);
    EXPECT_THROW(Request(u"SELECT emp."_qs), EFDDBEngineException);
    EXPECT_EQ(PopupCount(), 0);
    EXPECT_EQ(ActiveCodeAssist(Editor), nullptr);
    Conn().ExecSQL(u"ROLLBACK"_qs);
    Request(u"SELECT emp."_qs);
    EXPECT_NE(ActiveCodeAssist(Editor), nullptr);
}

TEST_F(CodeAssistDriver, ARoutineWindowOffersItsArgumentsFirst) {
    Conn().ExecSQL(
        u"CREATE FUNCTION f(a int, OUT b text, INOUT c int) LANGUAGE sql AS $$ SELECT 'x'::text, 1 $$"_qs);
    TFDQuery O(&Conn());
    O.Open(u"SELECT 'ca_w.f(int, int)'::regprocedure::oid::bigint"_qs);
    auto Owner = std::make_unique<TSourceOwner>();
    TSourceOwner* Source = Owner.get();
    Source->Oid = O.Fields(0).AsVariant().toLongLong();
    // The editor sits in a frame inside the routine's window.
    auto* Frame = new QWidget(Owner.get());
    Frame->setGeometry(0, 0, 700, 420);
    MakeWindow(std::move(Owner));
    Editor->setParent(Frame);
    Editor->show();

    auto Ask = [&] {
        Editor->setText(QString());
        CodeAssist(Editor, Frame, *Query, u"ca_w"_qs, Version, false, false, QPoint(10, 0), Size, KeyWords);
        return ActiveCodeAssist(Editor);
    };
    TkxCodeAssist* P = Ask();
    ASSERT_NE(P, nullptr);
    ASSERT_GE(P->ItemCount(), 4);
    const QStringList Args{u"a"_qs, u"b"_qs, u"c"_qs};
    for (int I = 0; I < 3; ++I) {
        EXPECT_EQ(P->Item(I)->Caption(), Args[I]);
        EXPECT_EQ(P->Item(I)->ImageIndex(), 80 + I);
    }
    EXPECT_EQ(P->Item(3)->SubItems().value(0), u"TABLE"_qs);
    P->Close();

    for (auto Change : {+[](TSourceOwner& S) { S.New = true; },
                        +[](TSourceOwner& S) {
                            S.New = false;
                            S.Kind = 54;
                            S.Oid = -1;
                        }}) {
        Change(*Source);
        P = Ask();
        ASSERT_NE(P, nullptr);
        EXPECT_EQ(P->Item(0)->SubItems().value(0), u"TABLE"_qs);
        P->Close();
    }
}
