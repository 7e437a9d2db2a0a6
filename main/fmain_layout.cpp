// The main window's layout under GUI\MAIN, its close sequence, and the SQL history index.

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QToolBar>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "controls/kxCommonData.h"
#include "controls/kxcomctrls.h"
#include "controls/kxforms.h"
#include "controls/kxstsbar.h"
#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_env.h"
#include "core/kxsub_options.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "platform/encoding/encoding.h"
#include "platform/exception.h"

namespace {

// Shared by LoadMainLayout and SaveMainLayout; the value names written under it must stay the same
// in both, or a saved setting falls back to its default.
const QString MainKey = u"\\Software\\Maravel\\KXP24\\GUI\\MAIN"_qs;
// The order the bars are read and written in.
const char* const LoadOrder[] = {"pnlDB", "pnlEdit", "pnlTool", "pnlAdmin", "pnlNewObj", "pnlTool2"};
const char* const SaveOrder[] = {"pnlDB", "pnlEdit", "pnlTool", "pnlTool2", "pnlAdmin", "pnlNewObj"};

// A value of another type (or, for a rectangle, another size) counts as missing.
int ReadInt(const TkxRegistry& Reg, const QString& Name, int Default) {
    return Reg.GetDataType(Name) == rdInteger ? Reg.ReadInteger(Name) : Default;
}
bool ReadFlag(const TkxRegistry& Reg, const QString& Name, bool Default) {
    return Reg.GetDataType(Name) == rdInteger ? Reg.ReadBool(Name) : Default;
}
// The 16 bytes are four little-endian 32-bit integers: left, top, right, bottom, the last two
// lying just outside the rectangle. QRect's own corner lies inside it, hence the 1 taken off: left
// 10 and right 110 give the columns 10 to 109, a width of 100.
QRect ReadRect(const TkxRegistry& Reg, const QString& Name, const QRect& Default) {
    if (Reg.GetDataType(Name) != rdBinary || Reg.GetDataSize(Name) != 16) return Default;
    const QByteArray B = Reg.ReadBinaryData(Name);
    auto At = [&B](int I) { return qFromLittleEndian<qint32>(B.constData() + 4 * I); };
    return QRect(QPoint(At(0), At(1)), QPoint(At(2) - 1, At(3) - 1));
}
// The counterpart of ReadRect. Right and bottom are built from left plus width and top plus
// height, because QRect::right() and bottom() are one less; using those would shrink a bar by a
// pixel with each save and load.
void WriteRect(TkxRegistry& Reg, const QString& Name, const QRect& R) {
    QByteArray B(16, '\0');
    const qint32 V[4] = {R.left(), R.top(), R.left() + R.width(), R.top() + R.height()};
    for (int I = 0; I < 4; ++I) qToLittleEndian<qint32>(V[I], B.data() + 4 * I);
    Reg.WriteBinaryData(Name, B);
}

// One step of the close; a failure is written to standard error and the next step runs.
template <class F>
void Guarded(const char* Step, F&& Work) {
    // Stops exceptions derived from std::exception; anything else passes on to the caller.
    try {
        Work();
    } catch (const std::exception& E) {
        std::fprintf(stderr, "kxp: %s: %s\n", Step, E.what());
    }
}

}  // namespace

// Without a saved key the window stays as it is. The order matters: the window gets its size
// first, because the limit for the workspace list is taken from the client area, and the bars come
// last.
void TfrmMain::LoadMainLayout() {
    TkxRegistry Reg;
    if (!Reg.KeyExists(MainKey) || !Reg.OpenKeyReadOnly(MainKey)) return;
    // 2 is maximized, 1 minimized, 0 normal, as SaveMainLayout writes them. A saved 1 takes the
    // else branch, so a program closed while minimized opens as a normal window.
    const int State = ReadInt(Reg, u"WindowState"_qs, 0);
    if (State == 2) {
        showMaximized();
    } else {
        // Back to normal first, so that geometry() and the resize below deal with the normal
        // window and not with the maximized or minimized one.
        if (isMaximized() || isMinimized()) showNormal();
        const QRect G = geometry();
        resize(ReadInt(Reg, u"Width"_qs, G.width()), ReadInt(Reg, u"Height"_qs, G.height()));
        PlaceForm(this, ReadInt(Reg, u"Top"_qs, G.top()), ReadInt(Reg, u"Left"_qs, G.left()));
    }
    FWorkSpace = ReadFlag(Reg, u"WorkSpace"_qs, FWorkSpace);
    FWorkSpaceStyle = ReadInt(Reg, u"WorkSpaceStyle"_qs, FWorkSpaceStyle);
    FWorkSpaceAlign = ReadInt(Reg, u"WorkSpaceAlign"_qs, FWorkSpaceAlign);
    const QSize Client = centralWidget() ? centralWidget()->size() : size();
    // Alignments up to 2 stack the list and the child area, so the height counts; the others use
    // the width. The lower bound of 1 keeps the range valid for std::clamp, whose upper limit must
    // not be below its lower one. With a client height of 601 the limit is 300, and a saved size
    // of 450 becomes 300.
    const int Half = std::max(1, (FWorkSpaceAlign <= 2 ? Client.height() : Client.width()) / 2);
    FWorkSpaceSize = std::clamp(ReadInt(Reg, u"WorkSpaceSize"_qs, FWorkSpaceSize), 1, Half);
    lstWorkSpace->setVisible(FWorkSpace);
    // Kept for the icon views, which come with the workspace commands.
    if (FWorkSpaceStyle >= 0 && FWorkSpaceStyle <= 3) lstWorkSpace->SetViewStyle(TViewStyle(FWorkSpaceStyle));
    FTaskBar->setVisible(ReadFlag(Reg, u"TaskBar"_qs, true));
    stsMain->setVisible(ReadFlag(Reg, u"StatusBar"_qs, true));
    // Has to follow the setVisible() call on the list, since AlignWorkSpace returns at once while
    // the list is hidden.
    AlignWorkSpace(FWorkSpaceAlign);

    // Docked bars form rows by their tops (within half a bar's height), each row by left.
    struct TPlaced {
        QToolBar* Bar;
        QRect Rect;
    };
    QList<TPlaced> Docked;
    for (const char* Name : LoadOrder) {
        QToolBar* T = findChild<QToolBar*>(QString::fromLatin1(Name));
        if (!T) continue;
        const QString N = QString::fromLatin1(Name);
        const QRect R = ReadRect(Reg, N + u"Rect"_qs, T->geometry());
        const bool Visible = ReadFlag(Reg, N + u"Visible"_qs, true);
        if (ReadFlag(Reg, N + u"Float"_qs, false)) {
            // A floating bar leaves the main window's layout and becomes a tool window that still
            // has the main window as parent, so findChild() finds it when saving. setParent()
            // hides the widget, which is why the visibility is set last.
            removeToolBar(T);
            T->setParent(this, Qt::Tool | Qt::FramelessWindowHint);
            T->setGeometry(R);
            T->setVisible(Visible);
        } else {
            Docked << TPlaced{T, R};
            // Remembered in a property because removeToolBar() below hides the bar.
            T->setProperty("restoreVisible", Visible);
        }
    }
    // The sort is stable, so bars with the same top keep the sequence of LoadOrder.
    std::stable_sort(Docked.begin(), Docked.end(),
                     [](const TPlaced& A, const TPlaced& B) { return A.Rect.top() < B.Rect.top(); });
    QList<QList<TPlaced>> Rows;
    for (const TPlaced& P : Docked) {
        // The distance is measured from the row's first bar, so small offsets do not add up along
        // a row. For bars 26 high with tops 0, 10 and 20, the second joins the first (10 is not
        // above 13) and the third starts a new row (20 is).
        if (Rows.isEmpty() || P.Rect.top() - Rows.last().first().Rect.top() > P.Rect.height() / 2)
            Rows.append(QList<TPlaced>());
        Rows.last() << P;
    }
    // Docked bars are taken out so that they can be added again in the sorted order; the floating
    // ones are windows by now and are left alone.
    for (QToolBar* T : std::as_const(FToolBars)) {
        if (T->isWindow()) continue;
        removeToolBar(T);
        removeToolBarBreak(T);
    }
    for (int I = 0; I < Rows.size(); ++I) {
        std::stable_sort(Rows[I].begin(), Rows[I].end(),
                         [](const TPlaced& A, const TPlaced& B) { return A.Rect.left() < B.Rect.left(); });
        // The break goes before each row except the first, so two rows need one break.
        if (I > 0) addToolBarBreak(Qt::TopToolBarArea);
        for (const TPlaced& P : Rows[I]) {
            addToolBar(Qt::TopToolBarArea, P.Bar);
            P.Bar->setVisible(P.Bar->property("restoreVisible").toBool());
        }
    }
}

void TfrmMain::SaveMainLayout() {
    TkxRegistry Reg;
    if (!Reg.OpenKey(MainKey, true)) return;
    const int State = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    Reg.WriteInteger(u"WindowState"_qs, State);
    // The geometry is written for a normal window alone. After closing maximized or minimized, the
    // values of the last normal window stay in the registry.
    if (State == 0) {
        const QRect G = geometry();
        Reg.WriteInteger(u"Left"_qs, G.left());
        Reg.WriteInteger(u"Top"_qs, G.top());
        Reg.WriteInteger(u"Width"_qs, G.width());
        Reg.WriteInteger(u"Height"_qs, G.height());
    }
    // isHidden() tells whether the widget itself was hidden. isVisible() would also be false for a
    // shown bar whose main window is not on screen, and the bar would be saved as switched off.
    Reg.WriteBool(u"TaskBar"_qs, !FTaskBar->isHidden());
    Reg.WriteBool(u"StatusBar"_qs, !stsMain->isHidden());
    Reg.WriteBool(u"WorkSpace"_qs, !lstWorkSpace->isHidden());
    Reg.WriteInteger(u"WorkSpaceStyle"_qs, FWorkSpaceStyle);
    Reg.WriteInteger(u"WorkSpaceAlign"_qs, FWorkSpaceAlign);
    if (FWorkSpaceAlign >= 1 && FWorkSpaceAlign <= 4) Reg.WriteInteger(u"WorkSpaceSize"_qs, FWorkSpaceSize);
    for (const char* Name : SaveOrder) {
        QToolBar* T = findChild<QToolBar*>(QString::fromLatin1(Name));
        if (!T) continue;
        const QString N = QString::fromLatin1(Name);
        WriteRect(Reg, N + u"Rect"_qs, T->geometry());
        Reg.WriteBool(N + u"Visible"_qs, !T->isHidden());
        // A bar that is a window of its own is a floating one; LoadMainLayout takes its rectangle
        // as a window position instead of sorting it into a row.
        Reg.WriteBool(N + u"Float"_qs, T->isWindow());
    }
}

// The list is cleared before the file is opened, so a missing or unreadable file leaves it empty.
void TfrmMain::LoadSQLLogIndex() {
    GlobalSQLLogList.clear();
    QFile F(QDir(GlobalOption.TempDir).filePath(u"SQLLOG.IDX"_qs));
    if (!F.open(QIODevice::ReadOnly)) return;
    const QString Text = TEncoding::DecodeText(F.readAll(), TEncoding::ANSI());
    for (QString Line : Text.split(u'\n')) {
        // Splitting at the line feed leaves the carriage return of a CR LF pair at the end of the
        // line. Empty lines, such as the one after a final line break, are dropped.
        if (Line.endsWith(u'\r')) Line.chop(1);
        if (!Line.isEmpty()) GlobalSQLLogList << Line;
    }
}

void TfrmMain::SaveSQLLogIndex() {
    // The folder comes first, because the file is written into it.
    MakeOwnerOnlyFolder(GlobalOption.TempDir);
    WriteOwnerOnlyFile(QDir(GlobalOption.TempDir).filePath(u"SQLLOG.IDX"_qs), SQLLogIndexFileBytes());
}

bool TfrmMain::FormCloseQuery() {
    // The connection windows first, from the last child to the first, then the other children;
    // the first that stays open keeps the program open.
    for (bool Connections : {true, false}) {
        // Fetched anew for each pass, since the first pass closes windows.
        const QList<QWidget*> Children = MDIChildren();
        for (auto It = Children.crbegin(); It != Children.crend(); ++It) {
            QPointer<QWidget> Child = *It;
            if (!Child || (qobject_cast<TfrmObject*>(Child) != nullptr) != Connections) continue;
            auto* Sub = qobject_cast<QMdiSubWindow*>(Child->parentWidget());
            // Closing the sub-window closes the widget inside it, so a connection window answers
            // through TfrmObject::closeEvent. Windows closed before a refusal stay closed.
            if (Sub && !Sub->close()) return false;
        }
    }
    // Closed connection windows are waiting in deleteLater(). Delivering those events here lets
    // their destructors run before FormClose deletes ConnectionManager.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

void TfrmMain::FormClose() {
    // std::exchange sets the global to null before the delete starts, so code that tests the
    // pointer during or after the destruction finds none.
    Guarded("registry", [] { delete std::exchange(ConnectionManager, nullptr); });
    Guarded("layout", [this] { SaveMainLayout(); });
    SaveSettings();
    Guarded("SQLLOG.IDX", [this] { SaveSQLLogIndex(); });
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (FClosed) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // Set before the saving starts, so a further close event is accepted at once and nothing is
    // asked or saved twice.
    FClosed = true;
    FormClose();
    event->accept();
}
