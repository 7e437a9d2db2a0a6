// The main window's walks over its children with real connection windows: the connection
// lookup by connection text and the order in which closing asks the windows; and its
// connection combo: each item in its connection's colours, the hint of the selected item, and
// two connections of one connection text told apart in the combo and on the task bar.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QStyleOptionComboBox>
#include <QTabBar>

#include "controls/kxCommonData.h"
#include "controls/kxforms.h"
#include "core/kxmainintf.h"
#include "core/kxmemoprop.h"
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
    TfrmObject* LogonAs(const QString& Host, const QString& Schema, TColor Color = 0) {
        const kxtest::PgServer& S = kxtest::Server();
        return new TfrmObject(Main.get(), Host, S.port, Database().Name(), Schema, S.user, S.password, Color);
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

class ConnectionCombo : public ChildOrder {
protected:
    TfrmObject* LogonIn(const QString& Schema, TColor Color) {
        return LogonAs(kxtest::Server().host, Schema, Color);
    }
    // The colour of the combo's edit part just inside its left edge, left of the text.
    QColor EditColour() {
        QComboBox* Combo = Main->cmbDBName();
        QStyleOptionComboBox O;
        O.initFrom(Combo);
        const QRect Edit =
            Combo->style()->subControlRect(QStyle::CC_ComboBox, &O, QStyle::SC_ComboBoxEditField, Combo);
        return Combo->grab().toImage().pixelColor(Edit.left() + 1, Edit.center().y());
    }
    QString HintOnEnter() {
        QEvent Enter(QEvent::Enter);
        QCoreApplication::sendEvent(Main->cmbDBName(), &Enter);
        return Main->cmbDBName()->toolTip();
    }
    QString TabOf(TfrmObject* W) {
        QTabBar* Bar = Main->pagTaskBar();
        for (int I = 0; I < Bar->count(); ++I)
            if (WindowOfTaskTab(Bar, I) == W) return Bar->tabText(I);
        return u"(no tab)"_qs;
    }
};

QColor Rgb(TColor C) {
    TColor Out = 0;
    ColorToRGB(C, Out);
    return ColorToQColor(Out);
}

TEST_F(ConnectionCombo, ItemsInTheirConnectionsColoursWithTheHintOfTheSelectedItem) {
    const TColor Blue = 0x00F0CAA6, Green = 0x0080FF80;
    TfrmObject* A = LogonIn(u"Sales"_qs, Blue);
    QComboBox* Combo = Main->cmbDBName();
    const QString Text = Combo->itemText(0);
    EXPECT_EQ(EditColour(), Rgb(ConnectionManager->GetBackgroundColor(A->MYSID())));
    EXPECT_EQ(EditColour(), Rgb(Blue));
    EXPECT_EQ(HintOnEnter(), Text);

    TfrmObject* B = LogonIn(u"Other"_qs, Green);
    ASSERT_EQ(Main->CurrentForm(), B);
    EXPECT_EQ(EditColour(), Rgb(Green));
    // The drop-down list paints each row in its own connection's colours too.
    Combo->showPopup();
    const QImage List = Combo->view()->grab().toImage();
    for (int Row = 0; Row < 2; ++Row) {
        const QRect R = Combo->view()->visualRect(Combo->model()->index(Row, 0));
        EXPECT_EQ(List.pixelColor(R.left() + 1, R.center().y()), Rgb(Row == 0 ? Blue : Green)) << Row;
    }
    Combo->hidePopup();

    // The hint follows the selected item, and there is none without one.
    Main->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(A->parentWidget()));
    ASSERT_EQ(Main->CurrentForm(), A);
    EXPECT_EQ(EditColour(), Rgb(Blue));
    EXPECT_EQ(HintOnEnter(), Text);
    Combo->setCurrentIndex(-1);
    EXPECT_EQ(HintOnEnter(), QString());
}

TEST_F(ConnectionCombo, TwoConnectionsOfOneTextAreToldApartInTheComboAndOnTheTaskBar) {
    TfrmObject* A = LogonIn(u"Sales"_qs, 0x00F0CAA6);
    QComboBox* Combo = Main->cmbDBName();
    const QString Text = Combo->itemText(0);
    const QString Tab = TabOf(A);
    ASSERT_EQ(Tab, Text.left(10) + u"…"_qs);
    // A single connection shows its text alone.
    EXPECT_EQ(Combo->itemData(0, ConnectionDisplayRole).toString(), Text);

    // The same user, database, server and port, once in another schema and once in the same.
    TfrmObject* B = LogonIn(u"Other"_qs, 0x00F0CAA6);
    TfrmObject* C = LogonIn(u"Sales"_qs, 0x00F0CAA6);
    ASSERT_EQ(Combo->count(), 3);
    for (int I = 0; I < 3; ++I) EXPECT_EQ(Combo->itemText(I), Text) << "the item text is the connection text";
    const QStringList Shown = {Combo->itemData(0, ConnectionDisplayRole).toString(),
                               Combo->itemData(1, ConnectionDisplayRole).toString(),
                               Combo->itemData(2, ConnectionDisplayRole).toString()};
    EXPECT_EQ(Shown, (QStringList{Text, Text + u" (2)"_qs, Text + u" (3)"_qs}));
    EXPECT_EQ(Combo->itemData(1, Qt::ToolTipRole).toString(), Text + u" (2)"_qs);
    EXPECT_EQ(HintOnEnter(), Text + u" (3)"_qs) << "the current connection is the last logon";
    EXPECT_EQ(TabOf(A), Tab);
    EXPECT_EQ(TabOf(B), Tab + u" (2)"_qs);
    EXPECT_EQ(TabOf(C), Tab + u" (3)"_qs);
    EXPECT_EQ(Main->GetDBForm(Text), C) << "the lookup still goes by the connection text";

    // A number stays with its window; a new logon takes the smallest free one.
    qobject_cast<QMdiSubWindow*>(A->parentWidget())->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TabOf(B), Tab + u" (2)"_qs);
    EXPECT_EQ(TabOf(C), Tab + u" (3)"_qs);
    TfrmObject* D = LogonIn(u"public"_qs, 0x00F0CAA6);
    EXPECT_EQ(TabOf(D), Tab);
    qobject_cast<QMdiSubWindow*>(B->parentWidget())->close();
    qobject_cast<QMdiSubWindow*>(C->parentWidget())->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Alone again: the plain text.
    ASSERT_EQ(Combo->count(), 1);
    EXPECT_EQ(Combo->itemData(0, ConnectionDisplayRole).toString(), Text);
    EXPECT_EQ(TabOf(D), Tab);
}

}  // namespace

// A child with menus of its own, maximised, still open when the main window is destroyed.
class TMenuChild : public TkxForm, public TkxMergedMenus {
public:
    explicit TMenuChild(QObject* Owner) : TkxForm(Owner), FMenu(new QMenu(u"CHILD(&O)"_qs, this)) {
        FMenu->menuAction()->setProperty("groupIndex", 2);
    }
    QList<QMenu*> MergedMenus() const override { return {FMenu}; }

private:
    QMenu* FMenu;
};

TEST_F(ChildOrder, DestroyingTheMainWindowWithAMaximisedChildThatMergesMenus) {
    TfrmObject* W = Logon(u"public"_qs);
    auto* Child = CreateForm<TMenuChild>(W);
    Child->show();
    ASSERT_NE(SubOf(Child), nullptr);
    SubOf(Child)->showMaximized();
    QCoreApplication::processEvents();
    Main.reset();
    SUCCEED();
}
