// Private messages: numbers, parameters, results, synchronous and queued delivery.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <vector>

#include "platform/ui/messages.h"

namespace {

// Sends private messages to a QObject and checks what arrives. The receiver's customEvent logs
// each message's number and both parameters in arrival order, and the tests read that log back. A
// sent message is in the log when the call returns, a posted one only after the posted events are
// flushed.
struct TReceived {
    int type;
    quintptr wParam;
    qintptr lParam;
};

class TReceiver : public QObject {
public:
    std::vector<TReceived> received;

protected:
    void customEvent(QEvent* e) override {
        // A plain QEvent of the same number fails this cast; the assertion then leaves only this
        // handler, with nothing logged.
        auto* m = dynamic_cast<TkxMessageEvent*>(e);
        ASSERT_NE(m, nullptr);
        received.push_back({static_cast<int>(e->type()), m->WParam(), m->LParam()});
        // Only this message gets a result, so a sender of any other reads 0.
        if (TkxMessageEvent* assist = TkxMessageEvent::As(e, WM_CODEASSIST))
            assist->SetResult(assist->LParam() * 2);
    }
};

TEST(PrivateMessages, HaveTheWindowsNumbersAndAreReserved) {
    EXPECT_EQ(WM_DBLISTCHANGED, 0x8001);
    EXPECT_EQ(WM_REFRESHLIST, 0x8002);
    EXPECT_EQ(WM_CODEASSIST, 0x8003);
    EXPECT_TRUE(ReservePrivateMessages());
    // Once reserved, nobody else is handed these numbers.
    EXPECT_NE(QEvent::registerEventType(WM_REFRESHLIST), WM_REFRESHLIST);
}

TEST(PrivateMessages, SendDeliversAtOnceWithParametersAndResult) {
    TReceiver r;
    EXPECT_EQ(SendMessage(&r, WM_REFRESHLIST, 7, -3), 0);
    ASSERT_EQ(r.received.size(), 1u);
    EXPECT_EQ(r.received[0].type, 0x8002);
    EXPECT_EQ(r.received[0].wParam, 7u);
    EXPECT_EQ(r.received[0].lParam, -3);
    // The handler doubles lParam, so 21 comes back as 42.
    EXPECT_EQ(SendMessage(&r, WM_CODEASSIST, 0, 21), 42);
    EXPECT_EQ(SendMessage(nullptr, WM_CODEASSIST, 0, 21), 0);
}

TEST(PrivateMessages, PostQueuesInOrderAndDropsForDestroyedReceiver) {
    TReceiver r;
    PostMessage(&r, WM_DBLISTCHANGED, 1, 2);
    PostMessage(&r, WM_REFRESHLIST, 3, 4);
    EXPECT_TRUE(r.received.empty());
    auto* gone = new TReceiver;
    PostMessage(gone, WM_REFRESHLIST);
    // Qt drops events still queued for a QObject when it is destroyed, so the flush below never
    // touches the freed receiver.
    delete gone;
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(r.received.size(), 2u);
    EXPECT_EQ(r.received[0].type, WM_DBLISTCHANGED);
    EXPECT_EQ(r.received[0].lParam, 2);
    EXPECT_EQ(r.received[1].type, WM_REFRESHLIST);
    EXPECT_EQ(r.received[1].wParam, 3u);
}

TEST(PrivateMessages, AsMatchesOnlyTheAskedMessage) {
    TkxMessageEvent e(WM_REFRESHLIST, 0, 0);
    EXPECT_EQ(TkxMessageEvent::As(&e, WM_REFRESHLIST), &e);
    EXPECT_EQ(TkxMessageEvent::As(&e, WM_DBLISTCHANGED), nullptr);
    // Right number but wrong class: matching the type alone would not be enough.
    QEvent foreign(MessageEventType(WM_REFRESHLIST));
    EXPECT_EQ(TkxMessageEvent::As(&foreign, WM_REFRESHLIST), nullptr);
}

}  // namespace
