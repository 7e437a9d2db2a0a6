#pragma once
// A child window standing in for the definition windows that hold the shared frames: a TkxForm
// owned by a real connection window of a real main window, whose Reload (WM_REFRESHLIST) calls
// a hook, as a definition window's reload calls its frame's ShowData.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QVBoxLayout>

#include <functional>

#include "controls/kxforms.h"
#include "main/fobject.h"
#include "main/fobject_fixture.h"

namespace kxtest {

class TFrameHost : public TkxForm {
public:
    // Owned by Owner; ObjType is the kind of object the window stands for.
    TFrameHost(TfrmObject* Owner, int Kind) : TkxForm(Owner) {
        SetObjType(Kind);
        auto* Layout = new QVBoxLayout(this);
        Layout->setContentsMargins(0, 0, 0, 0);
        resize(900, 600);
    }
    // Puts Frame into the window, filling it.
    template <class TFrame>
    TFrame* Embed(TFrame* Frame) {
        Frame->setParent(this);
        layout()->addWidget(Frame);
        return Frame;
    }
    void Reload(QObject* Sender) override {
        Q_UNUSED(Sender);
        ++ReloadCount;
        if (OnReload) OnReload();
    }

    std::function<void()> OnReload;
    int ReloadCount = 0;
};

// A main window, a connection window logged on to the test database with login schema
// "public", and one host window on it (made by MakeHost).
class FrameHostTest : public ConnectionWindow {
protected:
    void SetUp() override {
        ConnectionWindow::SetUp();
        if (HasFatalFailure() || !Main) return;
        Main->resize(1100, 800);
        Main->show();
        QApplication::setActiveWindow(Main.get());
        Window = Logon(u"public"_qs);
    }
    void TearDown() override {
        delete Host;
        Host = nullptr;
        ConnectionWindow::TearDown();
    }

    // The host for an object of Kind, replacing the one made before.
    TFrameHost* MakeHost(int Kind) {
        delete Host;
        Host = CreateForm<TFrameHost>(Window, Kind);
        Host->show();
        if (QMdiSubWindow* Sub = Host->SubWindow()) Sub->resize(900, 600);
        QCoreApplication::processEvents();
        return Host;
    }

    TfrmObject* Window = nullptr;
    QPointer<TFrameHost> Host;
};

}  // namespace kxtest
