// A window with one SQL editor, for trying the editor by hand until the SQL window exists:
// completion against the server of the PG* variables, key macros, find and replace, line
// comments. Run by scripts/editor-trial (a throwaway server with the demo database when no
// PGHOST is set):
//   kx_editor_trial [schema]

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>

#include <memory>

#include "controls/kxcodeassist.h"
#include "controls/kxcontrols.h"
#include "controls/kxeditorsettings.h"
#include "controls/kxmemo.h"
#include "core/kxmacro.h"
#include "core/kxsub.h"
#include "core/kxsub_keywords.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/messages.h"
#include "platform/ui/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

// The constructor builds the editor and its menus and tries to connect. When the editor wants
// completion, the window receives a WM_CODEASSIST event, and event() answers it with the query and
// version kept from that connection.
class TEditorTrial : public QMainWindow {
public:
    explicit TEditorTrial(const QString& Schema) : FSchema(Schema) {
        setWindowTitle(u"SQL エディタの試用"_s);
        Memo = new TkxMemo(this, this);
        setCentralWidget(Memo);
        ApplyEditorSettings(Memo);
        Memo->setText(u"-- Ctrl+Space または \".\" で補完します\r\nSELECT *\r\nFROM   "_s);
        // Puts the caret behind the unfinished FROM, where completion can be tried at once.
        Memo->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);

        QMenu* Edit = menuBar()->addMenu(u"編集(&E)"_s);
        Edit->addAction(u"検索(&F)..."_s, QKeySequence(u"Ctrl+F"_s), [this] { Memo->ShowSearchDialog(); });
        Edit->addAction(u"次を検索(&N)"_s, QKeySequence(u"F3"_s), [this] { Memo->NextSearch(); });
        Edit->addAction(u"前を検索(&P)"_s, QKeySequence(u"Shift+F3"_s), [this] { Memo->PrevSearch(); });
        Edit->addAction(u"置換(&R)..."_s, QKeySequence(u"Ctrl+H"_s), [this] { Memo->ShowReplaceDialog(); });
        Edit->addSeparator();
        Edit->addAction(u"コメント切替(&C)"_s, QKeySequence(u"Ctrl+/"_s), [this] { Memo->SelCommentOut(); });
        QMenu* Macro = menuBar()->addMenu(u"マクロ(&M)"_s);
        Macro->addAction(u"記録開始(&R)"_s, QKeySequence(u"Ctrl+Shift+R"_s), [this] {
            Memo->BeginMacroRec();
            statusBar()->showMessage(u"マクロを記録しています"_s);
        });
        Macro->addAction(u"記録終了(&S)"_s, QKeySequence(u"Ctrl+Shift+S"_s), [this] {
            Memo->EndMacroRec();
            statusBar()->clearMessage();
        });
        Macro->addAction(u"実行(&P)"_s, QKeySequence(u"Ctrl+Shift+P"_s), [this] { Memo->ExecuteMacro(); });

        // The server of the PG* variables; without one the editor works without completion.
        try {
            // Connection, query and version are set in this order, and a failure at any step ends
            // in the handler below, so completion is either fully set up or off.
            FConnection = std::make_unique<TFDConnection>();
            FConnection->Params().SetValue(u"OSAuthent"_s, u"Yes"_s);
            FConnection->Open();
            FQuery = std::make_unique<TFDQuery>(FConnection.get());
            TFDQuery V(FConnection.get());
            V.Open(u"SELECT current_setting('server_version_num')::int"_s);
            const int Num = V.Fields(0).AsInteger();
            // Spreads the minor version into the hundreds: 150004 gives 150000 + 4*100 = 150400.
            FVersion = Num / 10000 * 10000 + Num % 10000 * 100;
            statusBar()->showMessage(u"接続しました: "_s + FSchema);
        } catch (const EKxException& E) {
            // The query was made from the connection, so it goes first. The empty FQuery is also
            // what tells event() that there is no server.
            FQuery.reset();
            FConnection.reset();
            statusBar()->showMessage(u"接続できません: "_s + E.Message());
        }
        resize(720, 480);
    }

    TkxMemo* Memo;

protected:
    bool event(QEvent* E) override {
        // The cast below relies on this test of the type; other events go on to the base class.
        if (E->type() != QEvent::Type(WM_CODEASSIST)) return QMainWindow::event(E);
        auto* Request = static_cast<TkxCodeAssistEvent*>(E);
        // Returns true, so the request counts as handled even when nothing can be offered.
        if (!FQuery) return true;
        try {
            CodeAssist(Request->Memo(), this, *FQuery, FSchema, FVersion, FConnection->IsEDB(), false,
                       Request->Point());
        } catch (const EKxException& Ex) {
            // The error is shown here because Qt does not support exceptions that leave an event
            // handler.
            ShowMsg(Ex.Message(), MB_ICONERROR);
        }
        return true;
    }

private:
    QString FSchema;
    // Stays 0 without a server, but is read only when FQuery is set.
    int FVersion = 0;
    // Declared before FQuery, so that on destruction the query goes first and does not outlive its
    // connection.
    std::unique_ptr<TFDConnection> FConnection;
    std::unique_ptr<TFDQuery> FQuery;
};

}  // namespace

int main(int argc, char** argv) {
    // Sample settings only: never the user's own.
    QTemporaryDir ConfigDir, DataDir;
    // Both variables must be set before the application object and the core services exist, so
    // that whatever looks up its folders finds the temporary ones. These are declared before App
    // and so are removed after it is gone.
    qputenv("KXP_CONFIG_DIR", ConfigDir.path().toUtf8());
    qputenv("XDG_DATA_HOME", DataDir.path().toUtf8());
    TkxApplication App(argc, argv);
    App.UseProgramIdentity();
    InitializeCoreServices();
    InitializeControls();
    // Fills the keywords only if the initialisation left the list empty, so that nothing is
    // entered twice.
    if (GlobalReserveWords.isEmpty()) FillKeywords(GlobalReserveWords);
    GlobalOption.CodeAssist = true;

    // Created after App and destroyed before it, as Qt demands of widgets. The first argument is
    // the schema; without one it is public.
    TEditorTrial W(argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"public"_s);
    W.show();
    return App.exec();
}
