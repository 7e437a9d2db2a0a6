// The main window's walks over its children with real connection windows: the connection
// lookup by connection text, and the order in which closing asks the windows.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "controls/kxCommonData.h"
#include "controls/kxforms.h"
#include "core/kxmainintf.h"
#include "fobject_fixture.h"

namespace {

using kxtest::ConnectionWindow;

QMdiSubWindow* SubOf(QWidget* W) {
    return qobject_cast<QMdiSubWindow*>(W->parentWidget());
}

// Brings each window to the front in turn; the last ends active.
void Activate(TfrmMain* Main, std::initializer_list<QWidget*> Windows) {
    for (QWidget* W : Windows) Main->mdiArea()->setActiveSubWindow(SubOf(W));
}

class ChildOrder : public ConnectionWindow {
protected:
    void SetUp() override {
        ConnectionWindow::SetUp();
        if (IsSkipped()) return;
        Conn().ExecSQL(u"CREATE SCHEMA \"Other\""_qs);
        Main->show();
    }
    // A logon whose connection text differs by its host spelling alone.
    TfrmObject* LogonAs(const QString& Host, const QString& Schema) {
        const kxtest::PgServer& S = kxtest::Server();
        return new TfrmObject(Main.get(), Host, S.port, Database().Name(), Schema, S.user, S.password, 0);
    }
    // The windows asked to close, in order; it outlives the windows that note into it.
    QList<QObject*> Asked;
    QString TextOf(const QString& Host) {
        const kxtest::PgServer& S = kxtest::Server();
        return S.user + u" @ "_qs + Database().Name() + u"/"_qs + Host + u":"_qs + S.port;
    }
};

TEST_F(ChildOrder, GetDBFormTriesTheCurrentWindowThenTheChildrenFromTheLastIndex) {
    const QString Host = kxtest::Server().host;
    const QString OtherHost = Host == u"localhost"_qs ? u"127.0.0.1"_qs : u"localhost"_qs;
    // A and B share their connection text and differ in schema; C has a text of its own.
    TfrmObject* A = LogonAs(Host, u"Sales"_qs);
    TfrmObject* B = LogonAs(Host, u"Other"_qs);
    TfrmObject* C = LogonAs(OtherHost, u"Sales"_qs);
    const QString Shared = TextOf(Host);
    ASSERT_EQ(ConnectionTextOf(A), Shared);
    ASSERT_EQ(ConnectionTextOf(B), Shared);
    ASSERT_EQ(ConnectionTextOf(C), TextOf(OtherHost));
    EXPECT_EQ(Main->GetDBForm(TextOf(OtherHost)), C);

    // The current window matches: it wins, wherever it stands.
    Activate(Main.get(), {C, B, A});
    ASSERT_EQ(Main->CurrentForm(), A);
    EXPECT_EQ(Main->GetDBForm(Shared), A);
    Activate(Main.get(), {B});
    EXPECT_EQ(Main->GetDBForm(Shared), B);

    // The current one (C) does not: the lowest of the stacking order that matches, not the
    // last one opened.
    struct Case {
        std::initializer_list<QWidget*> Order;
        TfrmObject* Found;
    };
    for (const Case& K : {Case{{A, B, C}, A}, Case{{B, A, C}, B}}) {
        Activate(Main.get(), K.Order);
        ASSERT_EQ(Main->CurrentForm(), C);
        EXPECT_EQ(Main->GetDBForm(Shared), K.Found);
    }

    // Exact and case-sensitive; no connection text is empty.
    EXPECT_EQ(Main->GetDBForm(Shared.toUpper()), nullptr);
    EXPECT_EQ(Main->GetDBForm(Shared + u" "_qs), nullptr);
    EXPECT_EQ(Main->GetDBForm(u"オブジェクトリスト - "_qs + Shared), nullptr);
    EXPECT_EQ(Main->GetDBForm(QString()), nullptr);

    // A closed window is found no more.
    SubOf(A)->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Activate(Main.get(), {C});
    EXPECT_EQ(Main->GetDBForm(Shared), B);
}

TEST_F(ChildOrder, ClosingTheMainWindowClosesTheConnectionsFromTheBottomOfTheStackUp) {
    TfrmObject* A = Logon(u"Sales"_qs);
    TfrmObject* B = Logon(u"Other"_qs);
    TfrmObject* C = Logon(u"public"_qs);
    // Stacking from the top: A (active), C, B; creation order would close C, B, A.
    Activate(Main.get(), {B, C, A});
    QList<QObject*> Closed;
    QComboBox* Combo = Main->cmbDBName();
    QObject::connect(Combo->model(), &QAbstractItemModel::rowsAboutToBeRemoved, Main.get(),
                     [&](const QModelIndex&, int First, int) {
                         TfrmObjectIntf* W = ConnectionWindowOfItem(Combo, First);
                         Closed << (W ? W->Form() : nullptr);
                     });
    Main->close();
    EXPECT_EQ(Closed, (QList<QObject*>{B, C, A}));
}

// A window that notes when it is asked to close.
class TAskedChild : public TkxForm {
public:
    TAskedChild(QObject* AOwner, QList<QObject*>* Asked) : TkxForm(AOwner), FAsked(Asked) {}
    void FormCloseQuery(bool& CanClose) override {
        Q_UNUSED(CanClose);
        if (!FAsked->contains(this)) *FAsked << this;
    }

private:
    QList<QObject*>* FAsked;
};

TEST_F(ChildOrder, AConnectionWindowAsksItsChildrenFromTheBottomOfTheStackUp) {
    TfrmObject* A = Logon(u"Sales"_qs);
    TfrmObject* Other = Logon(u"Other"_qs);
    auto* X1 = CreateForm<TAskedChild>(A, &Asked);
    X1->show();
    auto* Y = CreateForm<TAskedChild>(Other, &Asked);
    Y->show();
    auto* X2 = CreateForm<TAskedChild>(A, &Asked);
    X2->show();
    auto* X3 = CreateForm<TAskedChild>(A, &Asked);
    X3->show();
    // Stacking from the top: A, X1, X3, Y, X2, Other; creation order would ask X3, X2, X1.
    Activate(Main.get(), {Other, X2, Y, X3, X1, A});
    SubOf(A)->close();
    ASSERT_GE(Asked.size(), 3);
    EXPECT_EQ(Asked.mid(0, 3), (QList<QObject*>{X2, X3, X1}));
    EXPECT_FALSE(Asked.contains(Y)) << "a window of another connection was asked";
}

TEST_F(ChildOrder, FindWindowSearchesFromTheBottomOfTheStackUp) {
    TfrmObject* A = Logon(u"Sales"_qs);
    auto* P = CreateForm<TkxForm>(A);
    P->setWindowTitle(u"SQL - x"_qs);
    P->show();
    auto* Q = CreateForm<TkxForm>(A);
    Q->setWindowTitle(u"SQL - x"_qs);
    Q->show();
    // Stacking from the top: Q, P, A.
    Activate(Main.get(), {A, P, Q});
    EXPECT_EQ(Main->FindWindow(&TkxForm::staticMetaObject, u"SQL - x"_qs, true), P);
    EXPECT_EQ(Main->mdiArea()->activeSubWindow(), SubOf(P)) << "brought to the front";
    EXPECT_EQ(Main->FindWindow(&TkxForm::staticMetaObject, u"SQL - x"_qs, false), Q);
    EXPECT_EQ(Main->FindWindow(&TfrmObject::staticMetaObject, u"SQL - x"_qs, false), nullptr);
}

}  // namespace
