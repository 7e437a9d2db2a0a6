/*
 * Shows sample SQL files in a small viewer and copies the built-in ones to disk. Both public entry
 * points go through ShowFor, which creates the viewer on first use, keeps it in the caller's slot,
 * maps the object kind to a file name and loads that file afresh. The window size and state are
 * read from the registry when a viewer is created and written back when it is destroyed. The
 * viewer reads from the sample folder under GlobalDataDir, not from the resource, so
 * InstallSampleFiles has to run before the samples can be found there.
 */
#include "objwin/other/fsample.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/kximages.h"
#include "platform/ui/actionlist.h"
#include "platform/ui/imagelist.h"
#include "controls/kxmemo.h"
#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_env.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "objwin/other/fsource.h"
#include "platform/ui/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

const QString SettingsKey = u"GUI\\SAMPLE"_s;

}  // namespace

// Q_INIT_RESOURCE cannot be used inside a namespace, so this function stays outside the unnamed
// one above.
static void InitSampleResource() {
    Q_INIT_RESOURCE(sample);
}

// The resource is initialised before its path is handed out, so the caller can list the folder at
// once.
QString BuiltinSampleFolder() {
    InitSampleResource();
    return u":/sample"_s;
}

// A result of 0 does not mean failure: it is returned when the folder cannot be made, but also
// when every file was there already. A file that fails to copy is skipped and the rest go on.
int InstallSampleFiles(const QString& From, const QString& To) {
    const QDir Source(From);
    if (!QDir().mkpath(To)) return 0;
    int Copied = 0;
    for (const QString& Name : Source.entryList({u"*.sql"_s}, QDir::Files)) {
        const QString Target = QDir(To).filePath(Name);
        if (QFile::exists(Target)) continue;
        if (!QFile::copy(Source.filePath(Name), Target)) continue;
        // Resource files come read-only; the user may edit the copy.
        QFile::setPermissions(Target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        ++Copied;
    }
    return Copied;
}

// The empty result for other kinds makes ShowFor take its missing-file path.
QString TfrmSample::SampleFile(int ObjectType) {
    switch (ObjectType) {
        case okProcedure:
            return u"procedure.sql"_s;
        case okFunction:
            return u"function.sql"_s;
        case okPackage:
            return u"package.sql"_s;
        case 54:
            return u"packagebody.sql"_s;
        case okType:
            return u"type.sql"_s;
        case okAggregate:
            return u"aggregate.sql"_s;
        default:
            return QString();
    }
}

TfrmSample::TfrmSample(QWidget* AOwner) : QWidget(AOwner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(u"frmSample"_s);
    setWindowTitle(u"サンプル"_s);
    resize(560, 420);
    auto* Main = new QVBoxLayout(this);
    Main->setContentsMargins(0, 0, 0, 0);
    pnlSample = new QWidget(this);
    pnlSample->setObjectName(u"pnlSample"_s);
    auto* Panel = new QVBoxLayout(pnlSample);
    Panel->setContentsMargins(0, 0, 0, 0);
    tolCmd = new QToolBar(pnlSample);
    tolCmd->setObjectName(u"tolCmd"_s);
    btnExit = new QToolButton(tolCmd);
    btnExit->setObjectName(u"btnExit"_s);
    btnExit->setText(u"終了(&X)"_s);
    btnExit->setIcon(ObjectImages().Icon(42));
    btnExit->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tolCmd->addWidget(btnExit);
    Panel->addWidget(tolCmd);
    txtSample = new TkxMemo(pnlSample, this);
    txtSample->setObjectName(u"txtSample"_s);
    txtSample->SetReadOnly(true);
    Panel->addWidget(txtSample, 1);
    Main->addWidget(pnlSample);
    // Closing only hides the window, as delete-on-close is not set here; the slot stays valid and
    // the next ShowFor reuses the viewer.
    connect(btnExit, &QToolButton::clicked, this, &QWidget::close);
}

TfrmSample::~TfrmSample() {
    SavePlacement();
}

void TfrmSample::LoadPlacement() {
    TkxRegistry Reg;
    if (!Reg.OpenKey(SettingsKeyPath(SettingsKey), true)) return;
    // A stored 1 (minimized) is treated like 0, so a new viewer does not open minimized.
    const int State = Reg.GetInteger(u"WindowState"_s, 0);
    if (State == 2) {
        setWindowState(Qt::WindowMaximized);
    } else {
        // A new viewer opens at the mouse, not at the stored place.
        const int Caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
        // Moves up and left by one title bar height so that the pointer lands near the title bar:
        // with a height of 30 and the mouse at (500, 400) the window is placed at (470, 370).
        // PlaceForm takes the top before the left.
        const QPoint At = QCursor::pos() - QPoint(Caption, Caption);
        resize(Reg.GetInteger(u"Width"_s, width()), Reg.GetInteger(u"Height"_s, height()));
        PlaceForm(this, At.y(), At.x());
    }
    Reg.CloseKey();
}

void TfrmSample::SavePlacement() const {
    TkxRegistry Reg;
    if (!Reg.OpenKey(SettingsKeyPath(SettingsKey), true)) return;
    const int State = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    Reg.WriteInteger(u"WindowState"_s, State);
    // The bounds are written in the normal state only, so the size of a maximized window does not
    // replace the one to return to.
    if (State == 0) {
        Reg.WriteInteger(u"Left"_s, x());
        Reg.WriteInteger(u"Top"_s, y());
        Reg.WriteInteger(u"Width"_s, width());
        Reg.WriteInteger(u"Height"_s, height());
    }
    Reg.CloseKey();
}

int TfrmSample::ShowFor(QWidget* AOwner, QPointer<TfrmSample>& Slot, int ObjectType, bool Aggregate) {
    // The slot is a QPointer, which turns null when the viewer is destroyed along with its owner;
    // the next call then builds a new one.
    if (!Slot) {
        Slot = new TfrmSample(AOwner);
        Slot->setWindowIcon(ObjectImages().Icon(99));
        Slot->setWindowTitle(GetObjectKindName(ObjectType) + u" - サンプル"_s);
        Slot->LoadPlacement();
    }
    // The plain call accepts the range from okProcedure to okType, which takes in 54, the package
    // body; the aggregate call accepts okAggregate alone.
    const bool Known = Aggregate ? ObjectType == okAggregate : (ObjectType >= okProcedure && ObjectType <= okType);
    const QString Name = Known ? SampleFile(ObjectType) : QString();
    const QString Path = Name.isEmpty() ? QString() : QDir(GlobalDataDir).filePath(u"sample/"_s + Name);
    if (Path.isEmpty() || !QFile::exists(Path)) {
        ShowMsg(u"ファイルが見つかりません。"_s, MB_ICONWARNING);
        Slot->close();
        return 0;
    }
    TkxMemo* Memo = Slot->txtSample;
    Memo->Lines.BeginUpdate();
    Memo->Lines.Clear();
    Memo->Lines.LoadFromFile(Path, GetFileEncoding());
    // Loading counts as an edit, so the modified mark and the undo history are reset after it, not
    // before.
    Memo->SetModified(false);
    Memo->ClearUndo();
    Memo->Lines.EndUpdate();
    Slot->show();
    Slot->raise();
    return 1;
}

int TfrmSample::ShowWindow(TfrmSource* AOwner, int ObjectType) {
    return ShowFor(AOwner, AOwner->SampleWindow, ObjectType, false);
}

int TfrmSample::ShowWindowAgr(QWidget* AOwner, QPointer<TfrmSample>& Slot, int ObjectType) {
    return ShowFor(AOwner, Slot, ObjectType, true);
}
