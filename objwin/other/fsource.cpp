// The source window: construction, catalog loading and the source text, registration.

#include "objwin/other/fsource.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/kximages.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxsub_catalog.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_quote.h"
#include "main/fobject.h"
#include "objwin/other/fsample.h"
#include "objwin/table/ftrigger_source.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/exception.h"
#include "platform/ui/actionlist.h"
#include "platform/ui/application.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"
#include "sqlexec/fexecproc.h"
#include "sqlexec/rcross.h"
#include "sqlexec/rgrant.h"

using namespace Qt::StringLiterals;

namespace {

// Base-type categories of the server's own types, which the window does not open.
const QString BuiltinCategories = u"'A','B','C','D','E','G','I','N','P','R','S','T','V','X'"_s;

// Closes the query first, so one object can run several statements in turn, as LoadType does.
// Values are bound as strings; a statement that compares an oid has to cast its parameter, as
// LoadRoutine does.
TFDQuery& OpenQuery(TFDQuery& Q, const QString& SQL, std::initializer_list<std::pair<const char16_t*, QString>> Values) {
    Q.Close();
    Q.SetCachedStatement(true);
    Q.SetSQL(SQL);
    for (const auto& [Name, Value] : Values) Q.ParamByName(QString::fromUtf16(Name)).SetAsString(Value);
    Q.Open();
    return Q;
}

QString Text(TFDQuery& Q, const char* Field) {
    return Q.FieldByName(QString::fromLatin1(Field)).AsString();
}

// Splits server text into lines and drops one empty line at the end. "a\r\nb\n" gives a and b,
// "a\n\n" gives a and an empty line, and empty text gives an empty list.
QStringList ServerLines(const QString& Text) {
    QString T = Text;
    T.replace(u"\r\n"_s, u"\n"_s);
    QStringList L = T.split(u'\n');
    if (!L.isEmpty() && L.last().isEmpty()) L.removeLast();
    return L;
}

}  // namespace

// ---- Construction

TfrmSource::TfrmSource(TfrmObjectIntf* AOwner, TSourceMode Mode, int Kind, TOid OID, const QString& TypLst)
    : TkxDefineForm(AOwner, Kind, Mode), L_intOID(OID), L_strTypLst(TypLst) {
    // Kinds missing from this table get the help number 0.
    static const QHash<int, int> Help{{okProcedure, 10800}, {okFunction, 10900}, {okPackage, 12500}, {okType, 11000}};
    setProperty("HelpContext", Help.value(Kind));
    mnuTool->setTitle(GetObjectKindName(Kind) + u"(&O)"_s);
    // The page that the base class made is taken out of the tabs and hidden but not deleted, so
    // tabDefine remains a valid pointer.
    pagObject->removeTab(pagObject->indexOf(tabDefine));
    tabDefine->hide();
    // A hidden instance, used for writing scripts, gets none of the pages, editors or actions
    // below. Methods that can run in one must test for that before touching them; SourceLines and
    // LoadObject show how.
    if (!IsHiddenInstance()) BuildControls();
}

TfrmSource::~TfrmSource() {
    // Deletes the sample viewer ahead of the base destructors. If it is already gone the pointer
    // is null and this does nothing.
    delete SampleWindow;
}

// Builds the three pages first, then the actions, the toolbar and the menu, and connects the
// editor last. It relies on the base class having filled tolCmd and mnuTool.
void TfrmSource::BuildControls() {
    tabSource = AddPage(u"tabSource"_s, u"ソース"_s);
    auto* SL = new QVBoxLayout(tabSource);
    SL->setContentsMargins(0, 0, 0, 0);
    fraMemo = new TfraMemo(tabSource);
    fraMemo->setObjectName(u"fraMemo"_s);
    SL->addWidget(fraMemo);
    tabGrant = AddPage(u"tabGrant"_s, u"権限"_s);
    auto* GL = new QVBoxLayout(tabGrant);
    GL->setContentsMargins(0, 0, 0, 0);
    fraGrant = new TfraGrant(tabGrant);
    fraGrant->setObjectName(u"fraGrant"_s);
    GL->addWidget(fraGrant);
    tabCross = AddPage(u"tabCross"_s, u"相関"_s);
    auto* XL = new QVBoxLayout(tabCross);
    XL->setContentsMargins(0, 0, 0, 0);
    fraCross = new TfraCross(tabCross);
    fraCross->setObjectName(u"fraCross"_s);
    XL->addWidget(fraCross);

    auto Make = [this](const char* Name, const QString& Caption, const QString& Hint, int Image) {
        auto* A = new QAction(Caption, this);
        A->setObjectName(QString::fromLatin1(Name));
        A->setToolTip(Hint);
        A->setStatusTip(Hint);
        A->setIcon(ObjectImages().Icon(Image));
        return A;
    };
    actExec = Make("actExec", u"実行(&E)"_s, u"プログラムを実行します。"_s, 28);
    actOutput = Make("actOutput", u"出力(&P)"_s, u"プログラムの内容を外部に出力します。"_s, 36);
    actPrint = Make("actPrint", u"印刷(&P)"_s, QString(), 98);
    actSave = Make("actSave", u"ファイル保存(&S)"_s, u"プログラムソースをファイルに保存します。"_s, 18);
    actSample = Make("actSample", u"サンプル"_s, u"サンプルコードを表示します。"_s, 99);
    popOutput = new QMenu(this);
    popOutput->setObjectName(u"popOutput"_s);
    popOutput->addAction(actPrint);
    popOutput->addAction(actSave);
    actOutput->setMenu(popOutput);

    // Compile, run, output, delete, refresh, sample, exit.
    QAction* ExitButton = tolCmd->actions().value(tolCmd->actions().size() - 1);
    // Both anchors are counted from the end of the base toolbar, where delete, refresh and exit
    // are expected to stand last. They must be fetched before the first Insert, since that changes
    // the positions.
    QAction* DeleteButton = tolCmd->actions().value(tolCmd->actions().size() - 3);
    // AddCommandButton puts its button at the end of the toolbar. The action just added there is
    // removed and the same button is inserted again before the wanted one, so this works only as
    // long as new buttons are appended last.
    auto Insert = [this](QAction* Before, QAction* A, const char* Name) {
        QToolButton* B = AddCommandButton(A, Name);
        tolCmd->removeAction(tolCmd->actions().last());
        return tolCmd->insertWidget(Before, B);
    };
    Insert(DeleteButton, actExec, "btnExec");
    QAction* OutputButton = Insert(DeleteButton, actOutput, "btnOutput");
    // A click opens the print and save menu at once, as the output action has no handler of its
    // own.
    if (auto* B = tolCmd->findChild<QToolButton*>(u"btnOutput"_s)) B->setPopupMode(QToolButton::InstantPopup);
    Q_UNUSED(OutputButton);
    // The separator goes before exit, and the sample button is then inserted before exit too,
    // which puts it between the two: refresh, separator, sample, exit.
    QAction* Separator = tolCmd->insertSeparator(ExitButton);
    Separator->setObjectName(u"sepSample"_s);
    Insert(ExitButton, actSample, "btnSample");

    connect(actExec, &QAction::triggered, this, [this] { RunGuarded([this] { actExecExecute(); }); });
    connect(actPrint, &QAction::triggered, this, [this] { RunGuarded([this] { actPrintExecute(); }); });
    connect(actSave, &QAction::triggered, this, [this] { RunGuarded([this] { actSaveExecute(); }); });
    connect(actSample, &QAction::triggered, this, [this] { RunGuarded([this] { actSampleExecute(); }); });
    // The enabled state is not set by the loading code; it is asked for again through these
    // handlers.
    actList->SetOnUpdate(actExec, [this](QAction* A) { A->setEnabled(ExecEnabled()); });
    for (QAction* A : {actOutput, actPrint, actSave})
        actList->SetOnUpdate(A, [this](QAction* Action) { Action->setEnabled(OutputEnabled()); });
    mnuTool->addSeparator();
    mnuTool->addAction(actPrint);
    mnuTool->addAction(actSave);

    // Change tracking and the exits of the name panel.
    connect(fraMemo->txtSQL, &QsciScintilla::textChanged, this, [this] {
        // LoadObject fills the editor through the same signal. Without this test, opening an
        // object would mark it as changed.
        if (FLoading) return;
        Onchange();
        fraMemo->txtSQL->SetModified(true);
    });
    // The focus-out events of both fields reach txtNameExit through eventFilter.
    txtName->installEventFilter(this);
    cmbSchema->installEventFilter(this);
    // Leaves the method when names are not forced to lower case. A connection that is needed
    // regardless of that option has to be made above this line.
    if (!GlobalOption.UseLowerName) return;
    connect(txtName, &QLineEdit::textEdited, this, [this](const QString& T) {
        // The setText below emits textChanged but not textEdited, so the handler does not call
        // itself. It also moves the cursor to the end, which is why the position is saved and
        // restored: typing B in the middle of "ac" leaves the cursor behind the new b.
        if (T == T.toLower()) return;
        const int Pos = txtName->cursorPosition();
        txtName->setText(T.toLower());
        txtName->setCursorPosition(Pos);
    });
}

bool TfrmSource::eventFilter(QObject* Watched, QEvent* Event) {
    // The exit handling runs before the base filter, and the event is still passed on, so the
    // field itself sees its loss of focus.
    if (Event->type() == QEvent::FocusOut && (Watched == txtName || Watched == cmbSchema))
        RunGuarded([this, Watched] { txtNameExit(Watched); });
    return TkxDefineForm::eventFilter(Watched, Event);
}

void TfrmSource::FormShow() {
    TkxDefineForm::FormShow();
    if (tolCmd) {
        tolCmd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    // With an empty name the focus is left alone, because the user has to enter the name first.
    if (!txtName->text().isEmpty() && SourceTabActive()) fraMemo->txtSQL->setFocus();
}

// Falls back to the source page when the mode asks for neither of the others or when the page
// asked for does not exist.
QWidget* TfrmSource::PageOfMode(TOpenMode Mode) const {
    if (Mode == omCross && tabCross) return tabCross;
    if (Mode == omGrant && tabGrant) return tabGrant;
    return tabSource;
}

TkxDefineTarget TfrmSource::CaptionTarget() const {
    TkxDefineTarget T = TkxDefineForm::CaptionTarget();
    // Routines can be overloaded, so the argument list is what tells f(integer) from f(text) in
    // the caption; for packages and types it stays empty.
    T.ParamText = (ObjType() == okProcedure || ObjType() == okFunction) ? L_strTypLst : QString();
    return T;
}

void TfrmSource::ChangedIsNew() {
    TkxDefineForm::ChangedIsNew();
    if (IsHiddenInstance()) return;
    // Types have had privileges since PostgreSQL 9.2, so below 90200 the grant page is hidden for
    // them. LoadObject uses the same limit. A new object has neither privileges nor dependencies
    // yet, so both pages are hidden.
    const bool OldType = ObjType() == okType && OwnerForm() && OwnerForm()->DBVer() < 90200;
    pagObject->setTabVisible(pagObject->indexOf(tabGrant), !IsNew() && !OldType);
    pagObject->setTabVisible(pagObject->indexOf(tabCross), !IsNew());
}

void TfrmSource::MemoFileNameParts(QString& Schema, QString& Name) const {
    Schema = cmbSchema->Text();
    Name = txtName->text();
}

TkxMemo* TfrmSource::CodeAssistEditor(TkxMemo* Asking) const {
    Q_UNUSED(Asking);
    return fraMemo ? fraMemo->txtSQL : nullptr;
}

QString TfrmSource::MetaDefSchema() const {
    TfrmObjectIntf* Owner = OwnerForm();
    return Owner ? Owner->dbsMain().Params().Value(u"MetaDefSchema"_s) : QString();
}

// A hidden instance has no editor; its text is the copy that LoadObject put in FLines.
QStringList TfrmSource::SourceLines() const {
    if (!fraMemo) return FLines;
    QStringList L;
    for (int I = 0; I < fraMemo->txtSQL->Lines.Count(); ++I) L << fraMemo->txtSQL->Lines[I];
    return L;
}

// Computed from the current text by the same function that filled L_sPreSignature at loading, so
// the two values are comparable.
QString TfrmSource::getSignature() const {
    return SourceSignature(SourceLines(), GetObjectKindName(ObjType()));
}

// ---- Opening and scripts

QWidget* TfrmSource::Open(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName, int ObjectType,
                          TOpenMode OpenMode, TOid OID) {
    TkxDefineTarget Target{Schema, ObjectName, QString(), QString(), OpenMode};
    QString TypLst;
    // Only routines are identified by oid, because schema and name do not single out an overloaded
    // one. A new routine, with an empty name, skips the whole lookup and opens without an oid.
    const bool Routine = ObjectType == okProcedure || ObjectType == okFunction;
    if (Routine && !ObjectName.isEmpty() && AOwner) {
        // An oid given by the caller is taken as it is; otherwise the catalog is searched, and a
        // routine that is not found ends the opening with a message.
        if (!OID.Found()) OID = FindRoutine(AOwner->dbsMain(), AOwner->DBVer(), Schema, ObjectName, ObjectType);
        if (!OID.Found()) {
            ShowMsg(u"定義情報を読み込めませんでした。"_s, MB_ICONERROR);
            Abort();
        }
        TFDQuery Q(&AOwner->dbsMain());
        FncArgArray Args;
        // If the arguments cannot be read, the window still opens, with an empty argument list.
        if (ReadFunctionArgs(OID.Value(), Q, Args, AOwner->DBVer()))
            TypLst = FormatFunctionArgs(Args, ArgSelInput, AOwner->dbsMain().Params().Value(u"MetaDefSchema"_s));
        Target.ParamText = TypLst;
    }
    // Packages and types are loaded by schema and name, so an oid passed for them is dropped.
    if (!Routine) OID = TOid();
    return OpenWindow<TfrmSource>(AOwner, ObjectType, Target, ObjectType, OID, TypLst);
}

namespace {

// The hidden instance of the last script, reused by the next script of the same connection
// window and kind until the event loop runs again (a script run writes many objects in a row).
// It goes at the next pass of the event loop or with its connection window; one in use goes
// when that use ends.
struct TScriptFormCache {
    // Turns null when the form is deleted elsewhere, for example with its owner, so the tests on
    // it remain valid.
    QPointer<TfrmSource> Form;
    bool Busy = false;
    bool DropAfterUse = false;
};

// Created on first use and shared by the whole program. There is one slot, so alternating between
// kinds or connection windows rebuilds the form each time.
TScriptFormCache& ScriptForms() {
    static TScriptFormCache C;
    return C;
}

// Called by the zero timer, by the destruction of the connection window and at application exit.
// While a script is being written it only leaves a note, since deleting the form would destroy the
// object whose method is still running; GetScript then deletes it.
void DropScriptForm() {
    TScriptFormCache& C = ScriptForms();
    if (C.Busy) {
        C.DropAfterUse = true;
        return;
    }
    delete C.Form;
}

}  // namespace

// Writes one object's script through the cached hidden form and leaves by Abort, which the caller
// counts as success. The form is set up anew for each request, so nothing of the previous object
// may stay in it.
void TfrmSource::GetScript(const TkxScriptRequest& R) {
    TOid OID = R.OID;
    const bool Routine = R.ObjectType == okProcedure || R.ObjectType == okFunction;
    if (Routine && !OID.Found() && R.Owner)
        OID = FindRoutine(R.Owner->dbsMain(), R.Owner->DBVer(), R.Schema, R.ObjectName, R.ObjectType);
    if (Routine && !OID.Found()) Abort();
    // The branch for a busy form relies on WriteScript leaving by exception. If it returned, the
    // code below would go on to use or delete the form that is still writing.
    TScriptFormCache& C = ScriptForms();
    // A script asked for while one is being written (an event of its wait) gets its own.
    if (C.Busy) WriteScript<TfrmSource>(R, R.ObjectType, Routine ? OID : TOid(), QString());
    // The cached form fits only the same owner, kind and lower-case setting. Asking for a function
    // after a package, for example, deletes it and builds another.
    if (C.Form && (C.Form->OwnerForm() != R.Owner || C.Form->Kind() != R.ObjectType ||
                   C.Form->UseLowerName() != GlobalOption.UseLowerName))
        delete C.Form;
    if (!C.Form) {
        // The form is created without an oid, because it outlives this request; the oid is set
        // separately below each time.
        C.Form = CreateForm<TfrmSource>(R.Owner, TSourceMode::smText, R.ObjectType, TOid(), QString());
        // The timer fires when control returns to the event loop. A loop that writes a hundred
        // functions without returning there keeps the same form throughout. C.Form is the context
        // object, so the call lapses if the form is deleted first.
        QTimer::singleShot(0, C.Form, &DropScriptForm);
        if (R.Owner && R.Owner->Form())
            QObject::connect(R.Owner->Form(), &QObject::destroyed, C.Form, &DropScriptForm);
        // The static initialiser registers the routine once, however many forms are made. It runs
        // while the application object is being destroyed, so the widget does not outlive it.
        static const bool AtExit = (qAddPostRoutine(&DropScriptForm), true);
        Q_UNUSED(AtExit);
    }
    TfrmSource* F = C.Form;
    // Replaces the oid of the previous request and clears its argument list, which would otherwise
    // carry over to this object.
    F->L_intOID = Routine ? OID : TOid();
    F->L_strTypLst.clear();
    C.Busy = true;
    try {
        F->RunScript(R);
    } catch (...) {
        // After a failure the state of the form is unknown, so it is not kept for the next script.
        // Both flags are reset first; a Busy left true would send later requests down the nested
        // path.
        C.Busy = C.DropAfterUse = false;
        delete C.Form;
        throw;
    }
    C.Busy = false;
    // Carries out a deletion that DropScriptForm had to put off, and resets the note in the same
    // step.
    if (std::exchange(C.DropAfterUse, false)) delete C.Form;
    Abort();
}

void TfrmSource::SetScriptArguments(const TkxScriptRequest& R) {
    Q_UNUSED(R);
    // With L_blnCreate false, LoadRoutine passes the first source line through ScriptHeaderLine.
    L_blnCreate = false;
}

// ---- Loading

void TfrmSource::LoadObject() {
    TkxWaitCursor Wait(crSQLWait);
    // Ends the loading state on every way out, including the Abort of a failed read. Without it
    // FLoading would stay set and later typing would no longer count as a change.
    struct TEnd {
        TfrmSource* F;
        ~TEnd() {
            F->FLoading = false;
            F->SetModified(false);
        }
    } End{this};
    FLoading = true;
    QStringList Lines;
    // A new object skips the read, so the editor is filled with empty text.
    if (!IsNew()) LoadSourceText(Lines);
    if (IsHiddenInstance()) {
        FLines = Lines;
        return;
    }
    TkxMemo* Memo = fraMemo->txtSQL;
    Memo->Lines.SetText(Lines.join(u"\r\n"_s));
    // The mark and the undo history are reset after the text is set; otherwise an undo could take
    // the user back to the text from before the load.
    Memo->SetModified(false);
    Memo->ClearUndo();
    Memo->SetRowCol(0, 0);
    TfrmObjectIntf* Owner = OwnerForm();
    if (!IsNew() && Owner) {
        // Types that can have privileges get their grant data on every load, whichever page is in
        // front. For the other kinds the data is read here only if the grant page is the current
        // one.
        const bool TypeGrants = ObjType() == okType && Owner->DBVer() >= 90200;
        if (pagObject->currentWidget() == tabGrant || TypeGrants)
            fraGrant->ShowData(cmbSchema->Text(), txtName->text(), L_intOID, L_strTypLst, L_strDataType);
        if (pagObject->currentWidget() == tabCross) {
            QString Params;
            // Functions pass their argument list. Procedures do so on EDB or from version 110000,
            // the same condition under which the tree shows them. Packages and types pass an empty
            // list.
            if (ObjType() == okFunction || (ObjType() == okProcedure && (Owner->g_bPostgresPlus() || Owner->DBVer() >= 110000)))
                Params = L_strTypLst;
            fraCross->ShowData(cmbSchema->Text(), txtName->text(), QString(), Params);
        }
    }
    if (SourceTabActive()) fraMemo->ShowData();
}

void TfrmSource::LoadSourceText(QStringList& Lines) {
    TfrmObjectIntf* Owner = OwnerForm();
    // Without a connection window there is no database to read from.
    if (!Owner) Abort();
    // Server-printed text names every schema off the search path: read it with none but
    // pg_catalog. A package's text is as stored (and its catalog may stand on the path).
    switch (ObjType()) {
        case okProcedure:
        case okFunction:
            WithCatalogSearchPath(Owner->dbsMain(), [&] { LoadRoutine(Lines); });
            break;
        case okPackage:
            LoadPackage(Lines);
            break;
        case okType:
            WithCatalogSearchPath(Owner->dbsMain(), [&] { LoadType(Lines); });
            break;
        default:
            Abort();
    }
    // Keeps the signature as it stands in the catalog, taken from the lines just read and before
    // the user can edit them.
    if (!IsNew()) L_sPreSignature = SourceSignature(Lines, GetObjectKindName(ObjType()));
}

namespace {

// Ends the load when the catalog has no such object. The visible window gets a message first and a
// hidden one stays silent. The loaders rely on it not returning, as they read the row right after
// the call.
[[noreturn]] void NotFound(bool Visible) {
    if (Visible) ShowMsg(u"定義情報を読み込めませんでした。"_s, MB_ICONERROR);
    Abort();
}

}  // namespace

QString TfrmSource::ReadTypLst() {
    TfrmObjectIntf* Owner = OwnerForm();
    TFDQuery Q(&Owner->dbsMain());
    FncArgArray Args;
    // On a failed read the list held so far is returned, so the caller does not lose it.
    if (!ReadFunctionArgs(L_intOID.Value(), Q, Args, Owner->DBVer())) return L_strTypLst;
    return FormatFunctionArgs(Args, ArgSelInput, MetaDefSchema());
}

void TfrmSource::LoadRoutine(QStringList& Lines) {
    TFDQuery qrySource(&OwnerForm()->dbsMain());
    // The oid is bound as text and cast in the statement. pg_get_functiondef builds the complete
    // CREATE OR REPLACE text, so no clause has to be put together here. The outer join keeps the
    // row even if the language is not found.
    OpenQuery(qrySource,
              u"SELECT p.oid, pg_get_functiondef(p.oid) AS src, l.lanname FROM pg_proc p "
              "LEFT JOIN pg_language l ON p.prolang = l.oid WHERE p.oid = CAST(:OID AS oid) ORDER BY p.proname"_s,
              {{u"OID", L_intOID.Text()}});
    if (qrySource.Eof()) NotFound(!IsHiddenInstance());
    L_intOID = TOid::FromText(Text(qrySource, "oid"));
    const QString Language = Text(qrySource, "lanname");
    L_bPLPGSQL = Language == u"plpgsql" || Language == u"edbspl";
    QStringList Src = ServerLines(Text(qrySource, "src"));
    qrySource.Close();
    // Only the first line, which carries the name, is rewritten, and only if L_blnCreate is not
    // set. The empty test protects Src[0].
    if (!L_blnCreate && !Src.isEmpty())
        Src[0] = ScriptHeaderLine(Src[0], GetSchemaPrefixEx(cmbSchema->Text(), MetaDefSchema()));
    // pg_get_functiondef returns no closing semicolon, so it is added on a line of its own.
    Lines << Src << u";"_s;
    // Reads the argument list again, because it may have changed since the window was opened. It
    // needs L_intOID, which was set above.
    if (ObjType() == okFunction && !IsHiddenInstance()) L_strTypLst = ReadTypLst();
}

void TfrmSource::LoadPackage(QStringList& Lines) {
    TFDQuery qrySource(&OwnerForm()->dbsMain());
    // The source of the package list depends on the server version, so it comes from
    // EdbPackageSubquery. Schema and name identify the package, and its oid is learned from the
    // row.
    OpenQuery(qrySource,
              u" SELECT pac.pkgheadsrc , pac.pkgbodysrc , pac.oid FROM "_s + EdbPackageSubquery(OwnerForm()->DBVer()) +
                  u" pac LEFT JOIN pg_namespace nsp ON pac.pkgnamespace = nsp.oid"
                  " LEFT JOIN pg_roles rol ON pac.pkgowner = rol.oid"
                  " WHERE 0 = 0 AND nsp.nspname = :SCHEMA AND pac.pkgname = :OBJNAME"_s,
              {{u"SCHEMA", cmbSchema->Text()}, {u"OBJNAME", txtName->text()}});
    if (qrySource.Eof()) NotFound(!IsHiddenInstance());
    L_intOID = TOid::FromText(Text(qrySource, "oid"));
    L_bPLPGSQL = true;
    Lines << PackageSourceText(GetSchemaPrefixEx(cmbSchema->Text(), MetaDefSchema()), txtName->text(),
                               Text(qrySource, "pkgheadsrc"), Text(qrySource, "pkgbodysrc"));
}

// Works in two steps: the first query checks that the type is one the window handles and gets its
// typtype, the second reads the details for that typtype into T. SourceTypeText then builds the
// statement from T.
void TfrmSource::LoadType(QStringList& Lines) {
    TFDConnection& Db = OwnerForm()->dbsMain();
    const QString Schema = cmbSchema->Text(), Name = txtName->text();
    TFDQuery qrySource(&Db);
    // Composite types pass by relkind 'c', which leaves out the row types of tables, as those have
    // relkind 'r'. Enums, ranges and pseudo-types pass by typtype. A base type passes when its
    // category is not in BuiltinCategories, as with 'U', the category of user-defined types.
    OpenQuery(qrySource,
              u"SELECT T.typtype FROM pg_type T LEFT JOIN pg_namespace N ON T.typnamespace = N.oid "
              "LEFT JOIN pg_class C ON T.typrelid = C.oid "
              "WHERE (C.relkind = 'c' OR T.typtype IN ('e', 'r', 'p') OR (T.typtype = 'b' AND T.typcategory NOT IN ("_s +
                  BuiltinCategories + u"))) AND N.nspname = :SCHEMA AND T.typname = :OBJNAME"_s,
              {{u"SCHEMA", Schema}, {u"OBJNAME", Name}});
    if (qrySource.Eof()) NotFound(!IsHiddenInstance());
    L_strDataType = Text(qrySource, "typtype");
    qrySource.Close();

    const QString Login = MetaDefSchema();
    // A catalog name as the text refers to it: pg_catalog's plain, others with the prefix.
    auto Ref = [&](const QString& NameSchema, const QString& RefName) -> QString {
        // An unmatched outer join gives an empty name, and the result must then be empty too; a
        // lone schema prefix would look like a value.
        if (RefName.isEmpty()) return QString();
        if (NameSchema == u"pg_catalog") return RefName;
        return GetSchemaPrefixEx(NameSchema, Login) + QuoteRawIdent(RefName);
    };
    // Takes the name column first and the schema column second, the reverse of Ref.
    auto RefField = [&](const char* NameField, const char* SchemaField) {
        return Ref(Text(qrySource, SchemaField), Text(qrySource, NameField));
    };
    const std::initializer_list<std::pair<const char16_t*, QString>> Keys{{u"SCHEMA", Schema}, {u"OBJNAME", Name}};
    TSourceTypeRecord T;
    // An empty typtype becomes a null character, which no case below matches.
    T.TypType = L_strDataType.isEmpty() ? QChar() : L_strDataType[0];
    switch (T.TypType.unicode()) {
        case 'c': {
            // format_type gets NULL as modifier and so returns the bare type; the modifier travels
            // separately in Typmod. A collation is returned only where it differs from the default
            // of the column's type. System and dropped columns are left out, and attnum keeps the
            // declared order.
            OpenQuery(qrySource,
                      u"SELECT A.attnum, A.attname, format_type(A.atttypid, NULL) AS data_type, A.atttypmod, "
                      "T2.typcategory, CASE WHEN A.attcollation <> T2.typcollation THEN CO.collname END AS collname, "
                      "CN.nspname AS collschema FROM pg_type T JOIN pg_namespace N ON T.typnamespace = N.oid "
                      "JOIN pg_class C ON T.typrelid = C.oid JOIN pg_attribute A ON C.oid = A.attrelid "
                      "JOIN pg_type T2 ON A.atttypid = T2.oid LEFT JOIN pg_collation CO ON CO.oid = A.attcollation "
                      "LEFT JOIN pg_namespace CN ON CN.oid = CO.collnamespace "
                      "WHERE C.relkind = 'c' AND A.attnum > 0 AND NOT A.attisdropped "
                      "AND N.nspname = :SCHEMA AND T.typname = :OBJNAME ORDER BY A.attnum"_s,
                      Keys);
            for (; !qrySource.Eof(); qrySource.Next()) {
                TSourceTypeAttr A;
                A.Name = Text(qrySource, "attname");
                A.DataType = Text(qrySource, "data_type");
                A.Typmod = qrySource.FieldByName(u"atttypmod"_s).AsInteger();
                const QString Coll = Text(qrySource, "collname");
                if (!Coll.isEmpty())
                    A.Collation = Text(qrySource, "collschema") == u"pg_catalog" ? QuoteRawIdent(Coll)
                                                                         : Ref(Text(qrySource, "collschema"), Coll);
                T.Attrs << A;
            }
            break;
        }
        case 'e':
            try {
                // Sorted by enumsortorder, since the order of the labels is part of the type: it
                // decides how its values compare.
                OpenQuery(qrySource,
                          u"SELECT E.enumlabel FROM pg_enum E JOIN pg_type T ON T.oid = E.enumtypid "
                          "JOIN pg_namespace N ON T.typnamespace = N.oid "
                          "WHERE N.nspname = :SCHEMA AND T.typname = :OBJNAME ORDER BY E.enumsortorder"_s,
                          Keys);
                for (; !qrySource.Eof(); qrySource.Next()) T.Labels << qrySource.Fields(0).AsString();
            } catch (const EFDException&) {
                // An error in the middle of the read would leave part of the labels, so they are
                // all discarded.
                T.Labels.clear();
            }
            break;
        case 'r':
            try {
                // The outer joins keep the row when the range has no collation, canonical function
                // or difference function; those columns come back empty and Ref turns them into
                // empty strings.
                OpenQuery(qrySource,
                          u"SELECT T2.typname AS subtype, SN.nspname AS subschema, O.opcname, ON2.nspname AS opcschema, "
                          "R.rngcollation, CO.collname, P.proname AS canonical_name, PN.nspname AS canonical_schema, "
                          "P2.proname AS subdiff_name, P2N.nspname AS subdiff_schema "
                          "FROM pg_type T JOIN pg_namespace N ON T.typnamespace = N.oid "
                          "JOIN pg_range R ON T.oid = R.rngtypid "
                          "LEFT JOIN pg_type T2 ON T2.oid = R.rngsubtype LEFT JOIN pg_namespace SN ON SN.oid = T2.typnamespace "
                          "LEFT JOIN pg_opclass O ON O.oid = R.rngsubopc LEFT JOIN pg_namespace ON2 ON ON2.oid = O.opcnamespace "
                          "LEFT JOIN pg_proc P ON P.oid = R.rngcanonical LEFT JOIN pg_namespace PN ON PN.oid = P.pronamespace "
                          "LEFT JOIN pg_proc P2 ON P2.oid = R.rngsubdiff LEFT JOIN pg_namespace P2N ON P2N.oid = P2.pronamespace "
                          "LEFT JOIN pg_collation CO ON CO.oid = R.rngcollation "
                          "WHERE T.typtype = 'r' AND N.nspname = :SCHEMA AND T.typname = :OBJNAME"_s,
                          Keys);
                // False when no row came back, and the handler below sets it false after an error,
                // so in both cases T tells that its details are not filled.
                T.DetailsRead = !qrySource.Eof();
                if (T.DetailsRead) {
                    T.Subtype = RefField("subtype", "subschema");
                    T.OpClass = RefField("opcname", "opcschema");
                    // An oid of 0 is the catalog's way of saying none; oids are compared as text
                    // here.
                    if (Text(qrySource, "rngcollation") != u"0") T.Collation = QuoteRawIdent(Text(qrySource, "collname"));
                    T.Canonical = RefField("canonical_name", "canonical_schema");
                    T.SubDiff = RefField("subdiff_name", "subdiff_schema");
                }
            } catch (const EFDException&) {
                T.DetailsRead = false;
            }
            break;
        case 'b':
            try {
                QString Select, Joins;
                const char* Funcs[] = {"typinput", "typoutput", "typreceive", "typsend", "typmodin", "typmodout", "typanalyze"};
                // Adds one pair of columns and one pair of joins for each support function. For I
                // = 0 the columns are F0.proname AS f0 and FN0.nspname AS s0, with F0 joined on
                // T.typinput and FN0 on F0.pronamespace. The joins are outer ones, as most of
                // these functions are optional.
                for (int I = 0; I < 7; ++I) {
                    const QString P = u"F%1"_s.arg(I), N = u"FN%1"_s.arg(I);
                    Select += u"%1.proname AS f%2, %3.nspname AS s%2, "_s.arg(P).arg(I).arg(N);
                    Joins += u" LEFT JOIN pg_proc %1 ON %1.oid = T.%2 LEFT JOIN pg_namespace %3 ON %3.oid = %1.pronamespace"_s
                                 .arg(P, QString::fromLatin1(Funcs[I]), N);
                }
                OpenQuery(qrySource,
                          u"SELECT "_s + Select +
                              u"T.typlen, T.typbyval, T.typalign, T.typstorage, T.typcategory, T.typispreferred, "
                              "T.typdefault, T.typelem, T2.typname AS element, T2N.nspname AS element_schema, "
                              "T.typdelim, T.typcollation FROM pg_type T JOIN pg_namespace N ON T.typnamespace = N.oid"_s +
                              Joins +
                              u" LEFT JOIN pg_type T2 ON T2.oid = T.typelem LEFT JOIN pg_namespace T2N ON T2N.oid = T2.typnamespace"
                              " WHERE T.typtype = 'b' AND T.typcategory NOT IN ("_s +
                              BuiltinCategories + u") AND N.nspname = :SCHEMA AND T.typname = :OBJNAME"_s,
                          Keys);
                T.DetailsRead = !qrySource.Eof();
                if (T.DetailsRead) {
                    // Must stay in the same order as Funcs, because the index is the only link
                    // between them: index 3 is typsend, read from s3 and f3 into T.Send. A
                    // function added to one list needs its place in the other and a higher limit
                    // in both loops.
                    QString* Targets[] = {&T.Input, &T.Output, &T.Receive, &T.Send, &T.TypmodIn, &T.TypmodOut, &T.Analyze};
                    for (int I = 0; I < 7; ++I)
                        *Targets[I] = Ref(Text(qrySource, QStringLiteral("s%1").arg(I).toLatin1().constData()),
                                          Text(qrySource, QStringLiteral("f%1").arg(I).toLatin1().constData()));
                    T.Length = qrySource.FieldByName(u"typlen"_s).AsInteger();
                    T.ByValue = qrySource.FieldByName(u"typbyval"_s).AsBoolean();
                    // Gives the first character of a one-letter catalog column, or a null
                    // character when the column is empty.
                    auto Char = [&](const char* F) {
                        const QString S = Text(qrySource, F);
                        return S.isEmpty() ? QChar() : S[0];
                    };
                    T.Align = Char("typalign");
                    T.Storage = Char("typstorage");
                    T.Category = Char("typcategory");
                    T.Delimiter = Char("typdelim");
                    T.Preferred = qrySource.FieldByName(u"typispreferred"_s).AsBoolean();
                    // Null means that the type has no default, which is not the same as an empty
                    // default, so the column is tested before it is read.
                    if (!qrySource.FieldByName(u"typdefault"_s).IsNull()) T.Default = Text(qrySource, "typdefault");
                    if (Text(qrySource, "typelem") != u"0") T.Element = RefField("element", "element_schema");
                    T.Collatable = Text(qrySource, "typcollation") != u"0";
                }
            } catch (const EFDException&) {
                // The record may be half filled at this point; DetailsRead tells that it must not
                // be relied on.
                T.DetailsRead = false;
            }
            break;
        // A pseudo-type has nothing more to read, so T goes on with its TypType alone.
        default:
            break;
    }
    qrySource.Close();
    // The new type's name is given its prefix and quotes directly, not through Ref, and the
    // semicolon gets its own line as in LoadRoutine.
    Lines << SourceTypeText(u"CREATE TYPE "_s + GetSchemaPrefixEx(Schema, Login) + QuoteRawIdent(Name), T) << u";"_s;
}

// ---- Registration

void RegisterSourceWindow() {
    // One entry serves procedures, functions, packages and types; the kind reaches Open and
    // GetScript as an argument. The class name given below is the key under which the entry is
    // registered.
    TkxDefinitionWindow Entry;
    Entry.Create = TkxSourceWindowCreate(&TfrmSource::Open);
    Entry.GetScript = &TfrmSource::GetScript;
    RegisterDefinitionWindow(u"TfrmSource"_s, Entry);
}
