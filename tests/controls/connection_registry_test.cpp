// The registry of connections and their windows, and the text colour of a personal colour.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include "controls/kxCommonData.h"
#include "platform/exception.h"

namespace {

// Red sits in the lowest byte and blue in the third, so Rgb(255, 128, 0) is 0x0080FF.
constexpr TColor Rgb(int R, int G, int B) {
    return TColor(R) | TColor(G) << 8 | TColor(B) << 16;
}

TEST(ConnectionRegistry, MissingArgumentsAreNamedInOrderAndRegisterNothing) {
    struct Case {
        const char *User, *Database, *Schema, *Message;
    };
    // The first case lacks both user and database, and the message names the user: the checks stop
    // at the first gap.
    for (const Case& C :
         {Case{"", "", "s", "User name [i_sUser]"}, Case{"u", "", "s", "Database name [i_sDatabase]"},
          Case{"u", "d", "", "Server name [i_sSchema]"}}) {
        SCOPED_TRACE(C.Message);
        TkxConnectionManager M;
        try {
            M.AddConnection(7, 42, QString::fromUtf8(C.User), QString::fromUtf8(C.Database),
                            QString::fromUtf8(C.Schema), Rgb(1, 2, 3));
            ADD_FAILURE() << "no exception";
        } catch (const EArgumentException& E) {
            EXPECT_EQ(E.Message(), QString::fromUtf8(C.Message));
        }
        // Neither window 7 nor session 42 may remain after the exception, so the checks must come
        // before anything is stored.
        EXPECT_EQ(M.GetSessionID(7), 0);
        EXPECT_FALSE(M.HasSession(42));
        EXPECT_EQ(M.GetBackgroundColor(42), clBtnFace);
    }
}

TEST(ConnectionRegistry, InvertColorSubtracts0x60PerChannel) {
    EXPECT_EQ(TkxConnectionManager::GetInvertColor(Rgb(255, 255, 255)), Rgb(159, 159, 159));
    EXPECT_EQ(TkxConnectionManager::GetInvertColor(Rgb(0, 0, 0)), Rgb(160, 160, 160));
    // Each channel wraps modulo 256 without borrowing from its neighbour: 255 - 96 = 159, 128 - 96
    // = 32, and 0 - 96 becomes 160.
    EXPECT_EQ(TkxConnectionManager::GetInvertColor(Rgb(255, 128, 0)), Rgb(159, 32, 160));
    EXPECT_EQ(TkxConnectionManager::GetInvertColor(Rgb(80, 96, 97)), Rgb(240, 0, 1));
    EXPECT_EQ(TkxConnectionManager::GetInvertColor(clNone), clBtnFace);

    const QPalette Saved = QApplication::palette();
    QPalette P = Saved;
    // clBtnFace is resolved through the application palette, so a known button colour gives 240 -
    // 96 = 144. The palette is shared by the whole process and is put back afterwards.
    P.setColor(QPalette::Button, QColor(240, 240, 240));
    QApplication::setPalette(P);
    EXPECT_EQ(TkxConnectionManager::GetInvertColor(clBtnFace), Rgb(144, 144, 144));
    QApplication::setPalette(Saved);
}

TEST(ConnectionRegistry, SessionsAndWindows) {
    TkxConnectionManager M;
    M.AddConnection(1, 42, u"u"_qs, u"d"_qs, u"s"_qs, Rgb(255, 255, 255));
    // The same session again: the first record stays, the second window is registered too.
    M.AddConnection(2, 42, u"v"_qs, u"e"_qs, u"t"_qs, Rgb(0, 0, 0));
    EXPECT_EQ(M.GetBackgroundColor(42), Rgb(255, 255, 255));
    EXPECT_EQ(M.GetForegroundColor(42), Rgb(159, 159, 159));
    EXPECT_EQ(M.GetSessionID(1), 42);
    EXPECT_EQ(M.GetSessionID(2), 42);

    // A child window keeps its entry; a second AddHandle does not move it.
    M.AddHandle(10, 42);
    M.AddHandle(10, 43);
    EXPECT_EQ(M.GetSessionID(10), 42);
    // Unlike AddHandle, this overwrites an existing entry, and it also creates one for the unknown
    // window 11 below.
    M.ChangeSessionID(10, 43);
    EXPECT_EQ(M.GetSessionID(10), 43);
    M.ChangeSessionID(11, 42);
    EXPECT_EQ(M.GetSessionID(11), 42);

    // Drops the session's record and window 1's entry. Window 11 still maps to 42, so a nonzero
    // session ID does not prove that HasSession holds; its colours fall back to the defaults.
    M.RemoveConnection(1, 42);
    EXPECT_FALSE(M.HasSession(42));
    EXPECT_EQ(M.GetSessionID(1), 0);
    EXPECT_EQ(M.GetSessionID(11), 42);
    EXPECT_EQ(M.GetBackgroundColor(42), clBtnFace);
    EXPECT_EQ(M.GetForegroundColor(42), clBtnText);
    M.RemoveHandle(11);
    EXPECT_EQ(M.GetSessionID(11), 0);
    EXPECT_EQ(M.GetSessionID(999), 0);
    EXPECT_EQ(M.GetBackgroundColor(0), clBtnFace);
}

}  // namespace
