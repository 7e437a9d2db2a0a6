// The SQL window's open and drop of files the editor cannot show whole (a NUL character,
// bytes not valid in the file encoding): the user is told which file and line, and the
// editor keeps its text.

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "fsql_fixture.h"
#include "platform/inifile/fileerror.h"
#include "platform/ui/application.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using SqlWindowBadFile = kxtest::SqlWindowTest;

TEST_F(SqlWindowBadFile, OpenAndDropSayWhatIsWrongAndChangeNothing) {
    QStringList Shown;
    SetShowExceptionRoutine([&](std::exception_ptr E) { Shown << ExceptionText(E); });
    struct TRestore {
        ~TRestore() { SetShowExceptionRoutine({}); }
    } Restore;

    TfrmSQL* W = Open(Logon(u"public"_s));
    TkxMemo* Memo = W->fraMemo->txtSQL;
    const QString Good = kxtest::WriteTestFile(Temp.path(), u"a.sql"_s, "select 1;\n");
    constexpr char WithNul[] = "select 1\n,2\n,\0 3\n;\n";
    const QString Nul =
        kxtest::WriteTestFile(Temp.path(), u"nul.sql"_s, QByteArray(WithNul, sizeof WithNul - 1));
    const QString Invalid = kxtest::WriteTestFile(Temp.path(), u"bad.sql"_s, "select\n'\xFF'\n");
    Memo->Lines.SetText(u"select 'typed'"_s);

    // Open: one bad file among good ones refuses the lot.
    for (const QString& Bad : {Nul, Invalid}) {
        SCOPED_TRACE(Bad.toStdString());
        EXPECT_THROW(W->OpenFiles({Good, Bad}), EFileError);
        EXPECT_EQ(Memo->Lines.Text(), u"select 'typed'"_s);
    }

    // Drop: the message box routine shows it.
    auto DropOn = [&](const QString& Path) {
        QMimeData Data;
        Data.setUrls({QUrl::fromLocalFile(Path)});
        QDragEnterEvent Enter(QPoint(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Memo->viewport(), &Enter);
        QDropEvent Drop(QPointF(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Memo->viewport(), &Drop);
    };
    DropOn(Nul);
    ASSERT_EQ(Shown.size(), 1);
    EXPECT_TRUE(Shown.at(0).contains(u"nul.sql"_s)) << Shown.at(0).toStdString();
    EXPECT_TRUE(Shown.at(0).contains(u"3行目にNUL文字"_s)) << Shown.at(0).toStdString();
    EXPECT_EQ(Memo->Lines.Text(), u"select 'typed'"_s);

    DropOn(Invalid);
    ASSERT_EQ(Shown.size(), 2);
    EXPECT_TRUE(Shown.at(1).contains(u"2行目"_s)) << Shown.at(1).toStdString();
    EXPECT_TRUE(Shown.at(1).contains(u"0xFF"_s)) << Shown.at(1).toStdString();
    EXPECT_EQ(Memo->Lines.Text(), u"select 'typed'"_s);
}

}  // namespace
