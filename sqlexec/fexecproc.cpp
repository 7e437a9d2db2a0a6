// The stored program execution window: construction, the argument tree, the value editor, the
// run and its output. The call is built in fexecproc_call.cpp.

#include "sqlexec/fexecproc.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/kxCommonData.h"
#include "controls/kxcomctrls.h"
#include "controls/kximages.h"
#include "controls/kxstdctl.h"
#include "core/kxmainintf.h"
#include "core/kxreg.h"
#include "core/kxsub_catalog.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_text.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/application.h"
#include "platform/ui/headerctl.h"
#include "platform/ui/help.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Part of the key by which Create finds a window that is already open, so the constructor must be
// handed the very same caption.
const QString CaptionPrefix = u"ストアドプログラム実行 - "_s;

// Guards the saved window size: the size of a minimised, maximised or full screen window must not
// be taken as its normal one.
bool NormalState(const QWidget* W) {
    return !(W->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// Null when there is no main window or it is of another class, so callers test the result.
TfrmMain* MainWindow() {
    return dynamic_cast<TfrmMain*>(GlobalMainWindow);
}

// Never returns, so code after a call may rely on the object having been found.
[[noreturn]] void NotFound() {
    ShowMsg(u"定義情報を読み込めませんでした。"_s, MB_ICONERROR);
    Abort();
}

// Walks the rows and accepts exactly one; none or several count as not existing.
bool PackageExists(TFDQuery& Q, const QString& Schema, const QString& Name, int DBVer) {
    Q.Close();
    Q.SetParamCreate(true);
    Q.SetSQL(u" SELECT pac.oid FROM"_s + EdbPackageSubquery(DBVer) +
             u" pac LEFT JOIN pg_namespace nsp ON pac.pkgnamespace = nsp.oid"
             " WHERE nsp.nspname = :schema AND pac.pkgname = :name"_s);
    Q.ParamByName(u"schema"_s).SetAsWideString(Schema);
    Q.ParamByName(u"name"_s).SetAsWideString(Name);
    Q.Open();
    int Count = 0;
    for (; !Q.Eof(); Q.Next()) ++Count;
    Q.Close();
    return Count == 1;
}

// The type names of every argument, in argument order, joined by ",".
QString ReadTypeList(TFDQuery& Q, TOid OID) {
    Q.Close();
    Q.SetParamCreate(true);
    // proallargtypes is null when a routine has only input arguments, hence the fallback to
    // proargtypes. The ordinality keeps the argument order, so f(integer, text) gives "int4,text".
    Q.SetSQL(
        u"SELECT t.typname FROM pg_catalog.pg_proc p"
        " CROSS JOIN LATERAL unnest(COALESCE(p.proallargtypes, p.proargtypes::oid[]))"
        " WITH ORDINALITY AS a(typ, ord)"
        " LEFT JOIN pg_catalog.pg_type t ON t.oid = a.typ"
        " WHERE p.oid = :OID ORDER BY a.ord"_s);
    Q.ParamByName(u"OID"_s).SetAsLargeInt(OID.Value());
    Q.ParamByName(u"OID"_s).SetTypeOid(26);
    Q.Open();
    QStringList Names;
    for (; !Q.Eof() && !EscPressed(); Q.Next()) Names << Q.Fields(0).Text();
    Q.Close();
    return Names.join(u',');
}

QWidget* FindExecWindow(const QString& Caption, TfrmObjectIntf* Owner) {
    // With the full main window the owner goes into the search itself. Otherwise the form is first
    // looked up with false and its owner compared, and the call with true is made only once the
    // owner matches.
    if (TfrmMain* Main = MainWindow())
        return Main->FindWindow(&TfrmExecProc::staticMetaObject, Caption, true, Owner);
    if (!GlobalMainWindow) return nullptr;
    auto* Form =
        qobject_cast<TkxForm*>(GlobalMainWindow->FindWindow(&TfrmExecProc::staticMetaObject, Caption, false));
    if (!Form || Form->OwnerForm() != Owner) return nullptr;
    return GlobalMainWindow->FindWindow(&TfrmExecProc::staticMetaObject, Caption, true);
}

// Sub-items of a node: type text, value, composite flag, array flag.
enum { siType = 0, siValue = 1, siComposite = 2, siArray = 3 };

// The readers compare with "-1", so both texts must stay as they are.
QString Flag(bool B) {
    return B ? u"-1"_s : u"0"_s;
}

}  // namespace

// Gives an OID only when exactly one routine matches. With overloads f(integer) and f(text) a
// second row exists and the result is empty, just as when nothing is found.
TOid FindRoutine(TFDConnection& Db, int DBVer, const QString& Schema, const QString& Name, int Kind) {
    // pg_proc has prokind from PostgreSQL 11 on, in place of proisagg. Below that only aggregates
    // are kept out, and Kind makes no difference.
    const QString KindRule = DBVer >= 110000
                                 ? (Kind == 51 ? u"p.prokind = 'p'"_s : u"p.prokind IN ('f', 'w')"_s)
                                 : u"NOT p.proisagg"_s;
    TFDQuery Q(&Db);
    Q.SetCachedStatement(true);
    Q.SetSQL(
        u"SELECT p.oid FROM pg_catalog.pg_proc p"
        " JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace"
        " WHERE n.nspname = :SCHEMA_NAME AND p.proname = :PROC_NAME AND "_s +
        KindRule);
    Q.ParamByName(u"SCHEMA_NAME"_s).SetAsString(Schema);
    Q.ParamByName(u"PROC_NAME"_s).SetAsString(Name);
    Q.Open();
    if (Q.Eof()) return TOid();
    const TOid Found = TOid::FromText(Q.Fields(0).AsString());
    Q.Next();
    return Q.Eof() ? Found : TOid();
}

// ---- Construction

TfrmExecProc* TfrmExecProc::Create(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                                   int ObjectType, TOid p_intOID, bool p_bPLPGSQL) {
    // The object, its OID, its argument types and a window already open are all checked before the
    // form is built, so a failure up to there leaves no window behind.
    if (!AOwner) return nullptr;
    const int Kind = ObjectType == 54 ? 53 : ObjectType;
    TFDQuery Q(&AOwner->dbsMain());
    QString TypeList;
    if (Kind == 53) {
        if (!PackageExists(Q, Schema, ObjectName, AOwner->DBVer())) NotFound();
        // A package has no routine of its own; LoadArguments looks up the routine of the chosen
        // sub-program instead.
        p_intOID = TOid();
    } else {
        // The lookup by name serves only a caller without an OID. An overloaded name cannot be
        // resolved that way and ends in NotFound.
        if (!p_intOID.Found())
            p_intOID = FindRoutine(AOwner->dbsMain(), AOwner->DBVer(), Schema, ObjectName, Kind);
        if (!p_intOID.Found()) NotFound();
        TypeList = ReadTypeList(Q, p_intOID);
    }
    const auto& P = AOwner->dbsMain().Params();
    const TRecParam Rec =
        SetRecParam(P.Value(u"Server"_s), P.Value(u"Database"_s), Schema, P.Value(u"Port"_s),
                    P.Value(u"User_Name"_s), P.Value(u"Password"_s), ObjectName, TypeList, QString());
    const QString Caption =
        CaptionPrefix + GetCaptionText(Rec, Kind == 53 ? clSchemaObject : clRoutine, false);
    // A window with this caption under the same owner ends the call here, and no second form is
    // made.
    if (FindExecWindow(Caption, AOwner)) Abort();
    auto* Form =
        CreateForm<TfrmExecProc>(AOwner, Schema, ObjectName, Kind, p_intOID, p_bPLPGSQL, Caption, TypeList);
    // The queries have their connection once the construction is done.
    try {
        if (Kind == 53) {
            Form->LoadSubPrograms();
            // Setting the index from code does not emit activated, so the arguments are loaded by
            // the explicit call below.
            if (Form->cmbSubProgram->count() > 0) Form->cmbSubProgram->setCurrentIndex(0);
        }
        Form->LoadArguments();
    } catch (...) {
        // The form is not shown yet; without the delete a half-loaded one would stay behind under
        // its owner.
        delete Form;
        throw;
    }
    Form->show();
    // SaveWindowSettings stores the size of the sub-window when there is one, frame included, so
    // the loaded size has to be given back to the sub-window and not just to the form.
    if (QMdiSubWindow* Sub = Form->SubWindow();
        Sub && Form->FLoadedSize.isValid() && !Form->FLoadedSize.isEmpty())
        Sub->resize(Form->FLoadedSize);
    return Form;
}

TfrmExecProc::TfrmExecProc(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                           int ObjectType, TOid OID, bool PLPGSQL, const QString& Caption,
                           const QString& TypeList)
    : TkxForm(AOwner ? AOwner->Form() : nullptr), FSchema(Schema), FName(ObjectName) {
    setObjectName(u"frmExecProc"_s);
    SetHelpContext(this, HelpContext);
    resize(760, 520);
    // Has to come before the lines below, which write into the controls it creates. The arguments
    // are not loaded here; Create does that once the object is complete.
    BuildControls();
    L_strTypLst = TypeList;
    setWindowTitle(Caption);
    CreateTaskButton();
    FObjType = ObjectType == 54 ? 53 : ObjectType;
    SetObjType(FObjType);
    SetTaskIcon(28);
    SetTaskCaption(ObjectName);
    L_intOID = OID;
    cmbSchema->setEditText(Schema);
    txtName->setText(ObjectName);
    pnlSubProgram->setVisible(FObjType == 53);
    // The debug run comes with the debugger window; until then the button stays off.
    Q_UNUSED(PLPGSQL);
    btnDebug->setEnabled(false);
    TfrmObjectIntf* Owner = OwnerForm();
    const TColor Colour =
        ConnectionManager && Owner ? ConnectionManager->GetBackgroundColor(Owner->MYSID()) : clBtnFace;
    TColor Rgb = 0;
    QPalette Pal = pnlPersonalColor->palette();
    // A colour that cannot be resolved becomes an invalid QColor.
    Pal.setColor(QPalette::Window, ColorToRGB(Colour, Rgb) ? ColorToQColor(Rgb) : QColor());
    pnlPersonalColor->setPalette(Pal);
}

TfrmExecProc::~TfrmExecProc() = default;

// Creates the controls from top to bottom, then the queries, and connects the signals last, when
// all the objects they touch exist.
void TfrmExecProc::BuildControls() {
    auto* Main = new QHBoxLayout(this);
    Main->setContentsMargins(0, 0, 0, 0);
    Main->setSpacing(0);
    pnlPersonalColor = new QWidget(this);
    pnlPersonalColor->setObjectName(u"pnlPersonalColor"_s);
    pnlPersonalColor->setFixedWidth(8);
    pnlPersonalColor->setAutoFillBackground(true);
    Main->addWidget(pnlPersonalColor);
    auto* Body = new QVBoxLayout;
    Body->setContentsMargins(2, 2, 2, 2);
    Body->setSpacing(2);
    Main->addLayout(Body, 1);

    tolCmd = new QToolBar(this);
    tolCmd->setObjectName(u"tolCmd"_s);
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto Button = [this](QToolButton*& B, const char* Name, const QString& Caption, int Image) {
        B = new QToolButton(tolCmd);
        B->setObjectName(QString::fromLatin1(Name));
        B->setText(Caption);
        B->setIcon(ObjectImages().Icon(Image));
        B->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        B->setMinimumWidth(78);
        tolCmd->addWidget(B);
    };
    Button(btnExec, "btnExec", u"実行(&E)"_s, 28);
    Button(btnDebug, "btnDebug", u"&DEBUG"_s, 43);
    Button(btnExit, "btnExit", u"終了(&X)"_s, 42);
    Body->addWidget(tolCmd);

    pnlName = new QWidget(this);
    pnlName->setObjectName(u"pnlName"_s);
    auto* Names = new QHBoxLayout(pnlName);
    Names->setContentsMargins(4, 0, 4, 0);
    cmbSchema = new QComboBox(pnlName);
    cmbSchema->setObjectName(u"cmbSchema"_s);
    cmbSchema->setEditable(true);
    cmbSchema->setMinimumWidth(160);
    txtName = new TkxStrEdit(pnlName);
    txtName->setObjectName(u"txtName"_s);
    Names->addWidget(new QLabel(u"スキーマ"_s, pnlName));
    Names->addWidget(cmbSchema);
    Names->addSpacing(8);
    Names->addWidget(new QLabel(u"名前"_s, pnlName));
    Names->addWidget(txtName, 1);
    // The panel only displays the schema and name; Target still reads the name from txtName.
    pnlName->setEnabled(false);
    Body->addWidget(pnlName);

    pnlSubProgram = new QWidget(this);
    pnlSubProgram->setObjectName(u"pnlSubProgram"_s);
    auto* Sub = new QHBoxLayout(pnlSubProgram);
    Sub->setContentsMargins(4, 0, 4, 0);
    lblSubProgram = new QLabel(u"サブプログラム"_s, pnlSubProgram);
    lblSubProgram->setObjectName(u"lblSubProgram"_s);
    cmbSubProgram = new QComboBox(pnlSubProgram);
    cmbSubProgram->setObjectName(u"cmbSubProgram"_s);
    cmbSubProgram->setMinimumWidth(220);
    Sub->addWidget(lblSubProgram);
    Sub->addWidget(cmbSubProgram, 1);
    Body->addWidget(pnlSubProgram);

    splOutput = new QSplitter(Qt::Vertical, this);
    splOutput->setObjectName(u"splOutput"_s);
    auto* ParamPanel = new QWidget(splOutput);
    auto* ParamLayout = new QVBoxLayout(ParamPanel);
    ParamLayout->setContentsMargins(0, 0, 0, 0);
    ParamLayout->setSpacing(0);
    hedParam = new THeaderControl(ParamPanel);
    hedParam->setObjectName(u"hedParam"_s);
    // Section 0 is the node text and sections 1 to 4 are the sub-items 0 to 3, so the value is
    // sub-item 1 but section 2. The last two have no width and carry the composite and array
    // flags.
    hedParam->AddSection({u"名前"_s, 200});
    hedParam->AddSection({u"タイプ"_s, 110});
    hedParam->AddSection({u"値"_s, 416});
    hedParam->AddSection({u"タイプ型"_s, 0});
    hedParam->AddSection({u"配列型"_s, 0});
    hedParam->setFixedHeight(hedParam->sizeHint().height());
    hedParam->OnSectionResize = [this](QObject*, int) { PlaceEditor(); };
    hedParam->OnResize = [this](QObject*) {
        // The value section takes what the others leave.
        const int Rest = hedParam->width() - hedParam->sectionSize(0) - hedParam->sectionSize(1) -
                         hedParam->sectionSize(3) - hedParam->sectionSize(4);
        // At a header width of 760 the value gets 760 - 200 - 110 = 450. When 40 or less would be
        // left, it keeps its width.
        if (Rest > 40) hedParam->SetSectionWidth(2, Rest);
        PlaceEditor();
    };
    lstParam = new TkxTreeView(ParamPanel);
    lstParam->setObjectName(u"lstParam"_s);
    lstParam->SetHeaderControl(hedParam);
    lstParam->SetRowSelect(true);
    lstParam->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstParam->OnScroll = [this](QObject*) { PlaceEditor(); };
    lstParam->OnAdvancedCustomDrawItem = [this](QObject*, TTreeNode* Node, QColor& Font, QColor& Brush) {
        if (Node != lstParam->Selected()) return;
        Font = Qt::white;
        Brush = palette().color(QPalette::Highlight);
    };
    // Both the tree and its viewport are watched, as focus reaches the first and a resize may
    // reach either.
    lstParam->installEventFilter(this);
    lstParam->viewport()->installEventFilter(this);
    ParamLayout->addWidget(hedParam);
    ParamLayout->addWidget(lstParam, 1);
    // One editor serves all rows. It is a child of the viewport, so the item rectangles can be
    // used for its position without conversion.
    txtParam = new TkxStrEdit(lstParam->viewport());
    txtParam->setObjectName(u"txtParam"_s);
    txtParam->WantTabs = true;
    txtParam->WantArrow = false;
    txtParam->WantReturns = false;
    txtParam->hide();

    txtOutput = new QPlainTextEdit(splOutput);
    txtOutput->setObjectName(u"txtOutput"_s);
    txtOutput->setReadOnly(true);
    txtOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtOutput->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtOutput->setPlainText(u"【 デバッグ情報 】"_s);
    splOutput->addWidget(ParamPanel);
    splOutput->addWidget(txtOutput);
    splOutput->setStretchFactor(0, 1);
    splOutput->setStretchFactor(1, 0);
    Body->addWidget(splOutput, 1);

    // Takes the member pointer by reference to fill it; the form is the parent and deletes the
    // query.
    auto Query = [this](TFDQuery*& Q, const char* Name) {
        Q = new TFDQuery(this);
        Q->setObjectName(QString::fromLatin1(Name));
    };
    Query(qryExec, "qryExec");
    Query(qryArgument, "qryArgument");
    Query(qryType, "qryType");
    Query(qrySubProgram, "qrySubProgram");
    Query(qryDebug, "qryDebug");
    Query(qryGetDate, "qryGetDate");

    // btnExecClick rethrows errors, and an exception must not travel through Qt's signal delivery,
    // hence the wrapper.
    connect(btnExec, &QToolButton::clicked, this, [this] { RunGuarded([this] { btnExecClick(); }); });
    connect(btnExit, &QToolButton::clicked, this, [this] { btnExitClick(); });
    // activated comes only from the user's choice, so filling the list does not load arguments.
    connect(cmbSubProgram, &QComboBox::activated, this,
            [this] { RunGuarded([this] { cmbSubProgramSelect(); }); });
    connect(lstParam, &QTreeWidget::currentItemChanged, this, [this] {
        // While the tree is cleared and filled, the current item changes too; the handler would
        // then work on nodes that are going away or have no sub-items yet.
        if (!FLoading) lstParamChange();
    });
    connect(lstParam->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceEditor(); });
}

// ---- Sub-programs and arguments

void TfrmExecProc::LoadSubPrograms() {
    TfrmObjectIntf* Owner = OwnerForm();
    if (!Owner) return;
    cmbSubProgram->clear();
    qrySubProgram->Close();
    qrySubProgram->SetParamCreate(true);
    qrySubProgram->SetSQL(u"SELECT ele.eltname, ele.eltdatatype::VARCHAR, ele.argtypes::VARCHAR FROM"_s +
                          EdbPackageElementSubquery(Owner->DBVer()) + u"ele LEFT JOIN"_s +
                          EdbPackageSubquery(Owner->DBVer()) +
                          u"pkg ON ele.packageoid = pkg.oid"
                          " LEFT JOIN pg_namespace nsp ON pkg.pkgnamespace = nsp.oid"
                          " WHERE 0 = 0 AND eltclass <> 'V' AND pkgname = :PKG_NAME"
                          " AND nsp.nspname = :SCHEMA_NAME ORDER BY 1"_s);
    qrySubProgram->ParamByName(u"PKG_NAME"_s).SetAsWideString(FName);
    qrySubProgram->ParamByName(u"SCHEMA_NAME"_s).SetAsWideString(FSchema);
    qrySubProgram->Open();
    // The item data is the key LoadArguments compares with: the result type, a comma and the
    // argument types, such as "23,23 25". Both sides must build it in the same way.
    for (; !qrySubProgram->Eof(); qrySubProgram->Next())
        cmbSubProgram->addItem(qrySubProgram->Fields(0).Text(),
                               qrySubProgram->Fields(1).Text() + u',' + qrySubProgram->Fields(2).Text());
    qrySubProgram->Close();
}

void TfrmExecProc::cmbSubProgramSelect() {
    if (cmbSubProgram->count() == 0) return;
    // The tree is built anew, so values typed for the previous sub-program are gone.
    LoadArguments();
}

namespace {

// For an array type Name is that of the element type and IsArray is set. Elements is filled for
// composite types only, in attribute order, and stays empty for an array of composites.
struct TTypeInfo {
    QString Name;
    bool IsArray = false;
    QList<TExecArg> Elements;
};

// Name, array flag and composite attributes of each type, in one query.
QHash<unsigned, TTypeInfo> ReadTypes(TFDQuery& Q, const QList<unsigned>& Oids) {
    QHash<unsigned, TTypeInfo> Types;
    if (Oids.isEmpty()) return Types;
    QStringList Texts;
    for (unsigned O : Oids) Texts << QString::number(O);
    Q.Close();
    Q.SetParamCreate(true);
    // A plain type gives one row, a composite one row for each live attribute. typelem alone does
    // not prove an array, as some fixed-size types set it as well; the element type must also
    // point back through typarray. So _int4 comes out as int4 with the array flag.
    Q.SetSQL(
        u"SELECT a.typ, CASE WHEN e.oid IS NULL THEN t.typname ELSE e.typname END,"
        " e.oid IS NOT NULL, att.attname, att.atttypid,"
        " CASE WHEN ae.oid IS NULL THEN at.typname ELSE ae.typname END, ae.oid IS NOT NULL"
        " FROM unnest(:OIDS) WITH ORDINALITY AS a(typ, ord)"
        " LEFT JOIN pg_catalog.pg_type t ON t.oid = a.typ"
        " LEFT JOIN pg_catalog.pg_type e ON t.typelem <> 0 AND e.oid = t.typelem AND e.typarray = t.oid"
        " LEFT JOIN pg_catalog.pg_attribute att ON t.typtype = 'c' AND att.attrelid = t.typrelid"
        "  AND att.attnum > 0 AND NOT att.attisdropped"
        " LEFT JOIN pg_catalog.pg_type at ON at.oid = att.atttypid"
        " LEFT JOIN pg_catalog.pg_type ae ON at.typelem <> 0 AND ae.oid = at.typelem AND ae.typarray = at.oid"
        " ORDER BY a.ord, att.attnum"_s);
    TFDParam& P = Q.ParamByName(u"OIDS"_s);
    // All OIDs travel in one parameter as an array literal, such as {23,25}.
    P.SetAsString(u'{' + Texts.join(u',') + u'}');
    P.SetTypeOid(1028);  // oid[]
    Q.Open();
    for (; !Q.Eof() && !EscPressed(); Q.Next()) {
        const unsigned Oid = Q.Fields(0).Text().toUInt();
        // The first row of a type creates its entry; further rows of a composite find it again and
        // only add an attribute.
        TTypeInfo& T = Types[Oid];
        T.Name = Q.Fields(1).Text();
        T.IsArray = Q.Fields(2).AsBoolean();
        // No attribute name means the outer join found none, so there is nothing to add.
        if (Q.Fields(3).IsNull()) continue;
        TExecArg E;
        E.Name = Q.Fields(3).Text();
        E.TypeOid = Q.Fields(4).Text().toUInt();
        E.TypeName = Q.Fields(5).Text();
        E.IsArray = Q.Fields(6).AsBoolean();
        T.Elements << E;
    }
    Q.Close();
    return Types;
}

}  // namespace

// Rebuilds the tree and FArgs for the routine, or for the chosen sub-program of a package: the
// routine is found first, then its arguments, then their types, and last the nodes. An early
// return leaves tree and list empty.
void TfrmExecProc::LoadArguments() {
    txtParam->hide();
    // Must be dropped before the nodes are cleared, or StoreEditor could write through a pointer
    // to a node that is gone.
    FPreNode = nullptr;
    FLoading = true;
    // Resets FLoading on each way out, early returns and exceptions included. Left set, it would
    // keep the value editor from following the selection.
    struct TEnd {
        TfrmExecProc* Self;
        ~TEnd() { Self->FLoading = false; }
    } End{this};
    lstParam->ClearNodes();
    FArgs.clear();
    // The keys are node pointers, so the map cannot outlive the tree.
    FBindOfNode.clear();
    // -1 stands until a sub-program has been found.
    FSubObjType = -1;
    TfrmObjectIntf* Owner = OwnerForm();
    if (!Owner) return;
    TkxWaitCursor Wait(crSQLWait);

    // A package's sub-program: its routine and whether it is a function.
    TOid Routine = L_intOID;
    if (FObjType == 53) {
        Routine = TOid();
        if (cmbSubProgram->currentIndex() < 0) return;
        qryArgument->Close();
        qryArgument->SetParamCreate(true);
        // A package may hold several sub-programs of one name; the key of result and argument
        // types picks the chosen one.
        qryArgument->SetSQL(
            u"SELECT p.oid, p.protype FROM pg_proc p JOIN"_s + EdbPackageSubquery(Owner->DBVer()) +
            u"pkg ON p.pronamespace = pkg.oid"
            " LEFT JOIN pg_namespace nsp ON pkg.pkgnamespace = nsp.oid"
            " WHERE nsp.nspname = :SCHEMA_NAME AND pkg.pkgname = :PACKAGE_NAME"
            " AND p.proname = :SUB_PROGRAM_NAME"
            " AND p.prorettype::varchar || ',' || p.proargtypes::varchar = :SUB_PROGRAM_KEY"_s);
        qryArgument->ParamByName(u"SCHEMA_NAME"_s).SetAsWideString(FSchema);
        qryArgument->ParamByName(u"PACKAGE_NAME"_s).SetAsWideString(FName);
        qryArgument->ParamByName(u"SUB_PROGRAM_NAME"_s).SetAsWideString(cmbSubProgram->currentText());
        qryArgument->ParamByName(u"SUB_PROGRAM_KEY"_s)
            .SetAsWideString(cmbSubProgram->currentData().toString());
        qryArgument->Open();
        if (!qryArgument->Eof()) {
            Routine = TOid::FromText(qryArgument->Fields(0).Text());
            // A protype of "0" marks a function, kind 52; anything else is taken as a procedure,
            // kind 51.
            FSubObjType = qryArgument->Fields(1).Text() == u"0" ? 52 : 51;
        }
        qryArgument->Close();
        if (!Routine.Found()) return;
    }

    // The arguments: type, mode and name by position.
    qryArgument->Close();
    qryArgument->SetParamCreate(true);
    // The joins on the left keep one row even for a routine without arguments, so its result type
    // still arrives. That row has a null argument type and is passed over in the loop.
    qryArgument->SetSQL(
        u"SELECT p.prorettype, a.typ, m.mode, n.nm, p.proargnames IS NULL"
        " FROM pg_catalog.pg_proc p"
        " LEFT JOIN LATERAL unnest(COALESCE(p.proallargtypes, p.proargtypes::oid[]))"
        "  WITH ORDINALITY AS a(typ, ord) ON true"
        " LEFT JOIN LATERAL unnest(p.proargmodes) WITH ORDINALITY AS m(mode, ord) ON m.ord = a.ord"
        " LEFT JOIN LATERAL unnest(p.proargnames) WITH ORDINALITY AS n(nm, ord) ON n.ord = a.ord"
        " WHERE p.oid = :OIDNO ORDER BY a.ord"_s);
    qryArgument->ParamByName(u"OIDNO"_s).SetAsLargeInt(Routine.Value());
    qryArgument->ParamByName(u"OIDNO"_s).SetTypeOid(26);
    qryArgument->Open();
    unsigned ResultOid = 0;
    QList<TExecArg> Args;
    for (; !qryArgument->Eof() && !EscPressed(); qryArgument->Next()) {
        ResultOid = qryArgument->Fields(0).Text().toUInt();
        if (qryArgument->Fields(1).IsNull()) continue;
        TExecArg A;
        A.TypeOid = qryArgument->Fields(1).Text().toUInt();
        const QString Mode = qryArgument->Fields(2).Text();
        // proargmodes is null when all arguments are input, so a missing mode means "i".
        A.Mode = Mode.isEmpty() ? QChar(u'i') : Mode.at(0);
        // Without any names the position serves: the first argument is "$1". The result is put in
        // front only after the loop and so does not shift these numbers.
        A.Name = qryArgument->Fields(4).AsBoolean() ? u"$"_s + QString::number(Args.size() + 1)
                                                    : qryArgument->Fields(3).Text();
        switch (A.Mode.unicode()) {
            case u'o':
            case u't':  // a RETURNS TABLE column comes back like an OUT argument
                A.Role = erOut;
                break;
            case u'b':
                A.Role = erInOut;
                break;
            // Covers input and VARIADIC arguments.
            default:
                A.Role = erIn;
        }
        Args << A;
    }
    qryArgument->Close();
    const bool IsFunction = FObjType == 52 || (FObjType == 53 && FSubObjType == 52);
    if (IsFunction) {
        TExecArg R;
        R.Name = u"RESULT"_s;
        R.Role = erResult;
        R.Mode = u'o';
        R.TypeOid = ResultOid;
        // The result becomes the first node, ahead of the arguments.
        Args.prepend(R);
    }

    QList<unsigned> Oids;
    for (const TExecArg& A : Args)
        if (A.TypeOid && !Oids.contains(A.TypeOid)) Oids << A.TypeOid;
    const QHash<unsigned, TTypeInfo> Types = ReadTypes(*qryType, Oids);
    for (TExecArg& A : Args) {
        const TTypeInfo T = Types.value(A.TypeOid);
        A.TypeName = T.Name;
        A.IsArray = T.IsArray;
        // A composite result gets no attribute nodes, but its flag is still set below, which keeps
        // the value editor off that row.
        if (A.Role != erResult) A.Elements = T.Elements;
        auto* Node = lstParam->AddNode(nullptr, A.Name);
        // The image index is also the stored role: EndExecSQL reads it back to decide how a node
        // is printed.
        Node->SetImageIndex(A.Role);
        const bool Composite = A.Role == erResult ? !T.Elements.isEmpty() : A.IsComposite();
        Node->SetSubItems(
            {A.TypeName + (A.IsArray ? u"[]"_s : QString()), QString(), Flag(Composite), Flag(A.IsArray)});
        for (const TExecArg& E : A.Elements) {
            auto* Child = lstParam->AddNode(Node, E.Name);
            Child->SetImageIndex(A.Role);
            Child->SetSubItems(
                {E.TypeName + (E.IsArray ? u"[]"_s : QString()), QString(), Flag(false), Flag(E.IsArray)});
        }
    }
    // Holds the same order as the top nodes; TreeArgs pairs the two by index.
    FArgs = Args;
    lstParam->expandAll();
}

// Returns a copy of FArgs filled with the values in the tree; FArgs itself stays without values.
// Text still in the editor is missing until StoreEditor has run.
QList<TExecArg> TfrmExecProc::TreeArgs() const {
    QList<TExecArg> Args = FArgs;
    for (int I = 0; I < Args.size() && I < lstParam->TopCount(); ++I) {
        auto* Node = static_cast<TkxTreeNode*>(lstParam->TopItem(I));
        Args[I].Value = Node->SubItems().value(siValue);
        for (int J = 0; J < Args[I].Elements.size() && J < Node->Count(); ++J)
            Args[I].Elements[J].Value = static_cast<TkxTreeNode*>(Node->Item(J))->SubItems().value(siValue);
    }
    return Args;
}

TExecTarget TfrmExecProc::Target() const {
    TExecTarget T;
    T.Schema = FSchema;
    T.Name = txtName->text();
    T.SubProgram = cmbSubProgram->currentText();
    T.Kind = FObjType;
    // Stays -1 for anything but a package whose sub-program was found.
    T.SubKind = FSubObjType;
    TfrmObjectIntf* Owner = OwnerForm();
    T.DBVer = Owner ? Owner->DBVer() : 0;
    return T;
}

// ---- The value editor

QList<TkxTreeNode*> TfrmExecProc::AllNodes() const {
    // Lists parents before their children, the order shown on screen. Two levels are enough, as
    // LoadArguments builds no deeper ones.
    QList<TkxTreeNode*> L;
    for (int I = 0; I < lstParam->TopCount(); ++I) {
        auto* Top = static_cast<TkxTreeNode*>(lstParam->TopItem(I));
        L << Top;
        for (int J = 0; J < Top->Count(); ++J) L << static_cast<TkxTreeNode*>(Top->Item(J));
    }
    return L;
}

void TfrmExecProc::StoreEditor() {
    // A hidden editor holds leftover text of an earlier row, which must not be written to the
    // node.
    if (FPreNode && txtParam->isVisible()) FPreNode->SetSubItem(siValue, txtParam->text());
}

void TfrmExecProc::lstParamChange() {
    // Comes first: the text belongs to the row being left, and FPreNode still points to it.
    StoreEditor();
    auto* Node = static_cast<TkxTreeNode*>(lstParam->Selected());
    // A composite has no value of its own; its attributes are edited in the rows below it.
    if (!Node || Node->SubItems().value(siComposite) == u"-1") {
        txtParam->hide();
        FPreNode = nullptr;
        return;
    }
    FPreNode = Node;
    txtParam->setText(Node->SubItems().value(siValue));
    // FPreNode is set by now, without which PlaceEditor would hide the editor. Showing comes
    // before setFocus because a hidden widget cannot take the focus at once.
    PlaceEditor();
    txtParam->show();
    txtParam->setFocus();
    txtParam->selectAll();
}

void TfrmExecProc::PlaceEditor() {
    if (!FPreNode) {
        txtParam->hide();
        return;
    }
    const QRect Row = lstParam->visualItemRect(FPreNode);
    const int Left = hedParam->SectionLeft(2);
    // Ends the editor at the viewport's edge when the section runs beyond it. With the value from
    // 310 to 726 and a viewport of 600, the editor starts at 312 and is 600 - 310 = 290 wide.
    const int Right = std::min(lstParam->viewport()->width(), hedParam->SectionRight(2));
    txtParam->setGeometry(Left + 2, Row.top(), std::max(Right - Left, 20), std::max(Row.height(), 18));
}

void TfrmExecProc::SelectStep(int Step) {
    const QList<TkxTreeNode*> Nodes = AllNodes();
    const int I = int(Nodes.indexOf(static_cast<TkxTreeNode*>(lstParam->Selected())));
    // Also covers no selection, for which indexOf gives -1.
    if (I < 0) return;
    const int Next = I + Step;
    // There is no wrapping: at the first or last row the selection stays where it is.
    if (Next < 0 || Next >= Nodes.size()) return;
    lstParam->SetSelected(Nodes[Next]);
}

bool TfrmExecProc::FormKeyDown(int Key, Qt::KeyboardModifiers Shift) {
    QWidget* Focus = QApplication::focusWidget();
    // While a value is edited the focus is in txtParam and not in the tree, so both count.
    const bool InTree = Focus && (Focus == lstParam || Focus == txtParam);
    if (InTree && lstParam->Selected()) {
        const bool Plain = !(Shift & (Qt::ControlModifier | Qt::AltModifier));
        // Qt reports Shift+Tab as Key_Backtab, which is why the way back is tested by its own key
        // below.
        if (Plain && ((Key == Qt::Key_Tab && !(Shift & Qt::ShiftModifier)) || Key == Qt::Key_Down)) {
            SelectStep(1);
            // True even when the step found no further row, so Tab does not leave the list at its
            // end.
            return true;
        }
        if (Plain && (Key == Qt::Key_Backtab || Key == Qt::Key_Up)) {
            SelectStep(-1);
            return true;
        }
    }
    return TkxForm::FormKeyDown(Key, Shift);
}

bool TfrmExecProc::eventFilter(QObject* Watched, QEvent* Event) {
    // Focus given to the tree is passed on to the open editor, so typing goes on in the value.
    if (Watched == lstParam && Event->type() == QEvent::FocusIn && FPreNode && txtParam->isVisible())
        txtParam->setFocus();
    if ((Watched == lstParam || Watched == lstParam->viewport()) && Event->type() == QEvent::Resize)
        PlaceEditor();
    // Neither case consumes the event; the base class decides.
    return TkxForm::eventFilter(Watched, Event);
}

// ---- Running

void TfrmExecProc::btnExitClick() {
    Close();
}

// Runs the call and hands over to EndExecSQL, on success as well as on failure. wExecStatus has to
// be set before that call, since it decides between printing the output and only cleaning up.
void TfrmExecProc::btnExecClick() {
    TfrmObjectIntf* Owner = OwnerForm();
    if (!Owner) return;
    if (qryExec->Connection() != &Owner->dbsMain()) qryExec->SetConnection(&Owner->dbsMain());
    DebugErrorMessage.clear();
    TkxWaitCursor Wait(crSQLWait);
    // Brings the text still being typed into its node, where TreeArgs finds it.
    StoreEditor();
    bool HasOutput = false;
    if (!BuildCallSQL(HasOutput)) {
        // Clears the flag so that a refused parameter does not affect the next attempt.
        isChkParamErr = false;
        return;
    }
    if (TfrmMain* Main = MainWindow()) Main->SetStatusText(u"ストアドプログラム実行中..."_s);
    try {
        // Open is for a call that returns rows; after it the query stays active, and EndExecSQL
        // reads the rows from there.
        if (HasOutput)
            qryExec->Open();
        else
            qryExec->ExecSQL();
        wExecStatus = esComplete;
    } catch (...) {
        wExecStatus = esError;
        // Cleans up before the error goes on to the caller, as nothing after the throw would run.
        EndExecSQL(this);
        throw;
    }
    EndExecSQL(this);
}

void TfrmExecProc::EndExecSQL(QObject* Sender) {
    Q_UNUSED(Sender);
    TfrmMain* Main = MainWindow();
    if (GlobalMainWindow && GlobalMainWindow->Form()) GlobalMainWindow->Form()->setEnabled(true);
    const TExecStatus State = wExecStatus;
    if (FDebug) {
        if (State == esError && !DebugErrorMessage.isEmpty()) {
            ShowMsg(DebugErrorMessage, MB_ICONWARNING);
            DebugErrorMessage.clear();
        }
        // The pointer is cleared together with the window, so the next run does not find the old
        // one.
        FDebug->close();
        FDebug = nullptr;
    }
    // After a cancel or an error the output box keeps the text it had.
    if (State == esCancel || State == esError) {
        qryExec->Close();
        CloseBackgroundConnections();
        if (Main) Main->SetDefMessage();
        return;
    }

    // The call's rows: all of them for the result, the first by column name for OUT values.
    QString ResultText;
    QHash<QString, QString> FirstRow;
    if (qryExec->Active()) {
        bool First = true;
        for (qryExec->First(); !qryExec->Eof(); qryExec->Next()) {
            for (int C = 0; C < qryExec->FieldCount(); ++C) {
                TFDField& F = qryExec->Fields(C);
                QString V = F.Text();
                const unsigned T = F.TypeOid();
                // Only these two types are rewritten; a value that does not parse keeps the text
                // the server sent.
                if (!F.IsNull() && (T == 1114 || T == 1184))
                    if (const auto D = ParseExecDate(V, TExecDateKind::DateTime))
                        V = ExecDateOutputText(*D, TExecDateKind::DateTime);
                // Output arguments are looked up by column name. When a label occurs twice, the
                // first column wins.
                if (First && !FirstRow.contains(F.DisplayLabel())) FirstRow.insert(F.DisplayLabel(), V);
                // Fields and rows are joined alike by TAB: two rows "a" and "b" of one column give
                // "a", TAB, "b".
                ResultText = ResultText.isEmpty() ? V : ResultText + u'\t' + V;
            }
            First = false;
        }
        qryExec->Close();
    }
    const QList<TExecArg> Args = TreeArgs();
    QStringList Lines{u"【 実行後パラメータ値 】"_s};
    for (int I = 0; I < lstParam->TopCount(); ++I) {
        auto* Top = static_cast<TkxTreeNode*>(lstParam->TopItem(I));
        // Null when the tree has more nodes than the argument list; the value is then printed as
        // it stands.
        const TExecArg* A = I < Args.size() ? &Args[I] : nullptr;
        const int Role = Top->ImageIndex();
        auto Line = [&](const QStringList& Path, const QString& Value) {
            Lines << ExecNodePath(Path) + u" : "_s + Value;
        };
        // Brings a date into the output form only if it parses as the kind its type name gives;
        // other text is returned unchanged.
        auto Typed = [](const QString& Value, const QString& TypeName) {
            const TExecDateKind K = ExecDateKindOf(TypeName);
            if (const auto D = ParseExecDate(Value, K)) return ExecDateOutputText(*D, K);
            return Value;
        };
        if (Role == erResult) {
            // The result takes the rows as a whole, not a column by name.
            Line({Top->Text()}, ResultText);
        } else if (Role == erOut || Role == erInOut) {
            // The column must bear the argument's name; without such a column the value prints as
            // empty. Attributes are looked up below by their own names.
            Line({Top->Text()}, FirstRow.value(Top->Text()));
            for (int J = 0; J < Top->Count(); ++J)
                Line({Top->Text(), Top->Item(J)->Text()}, FirstRow.value(Top->Item(J)->Text()));
        } else if (Top->SubItems().value(siComposite) != u"-1") {
            const auto B = FBindOfNode.constFind(Top);
            QString V = Top->SubItems().value(siValue);
            // Prints what was bound for the call in place of the typed text. The map holds an
            // index into FCall.Binds, and a bind without a value prints as empty.
            if (B != FBindOfNode.cend()) {
                const TExecBind& Bind = FCall.Binds.value(*B);
                V = Bind.Value.value_or(QString());
            }
            // An array carries its element's type name, so the name is withheld; otherwise the
            // text of a date array would be tried as a single date.
            Line({Top->Text()}, A ? Typed(V, A->IsArray ? QString() : A->TypeName) : V);
        } else {
            // A composite input has no value of its own, so a line is written for each attribute,
            // from the typed text.
            for (int J = 0; J < Top->Count(); ++J) {
                auto* E = static_cast<TkxTreeNode*>(Top->Item(J));
                const QString Type = A && J < A->Elements.size() && !A->Elements[J].IsArray
                                         ? A->Elements[J].TypeName
                                         : QString();
                Line({Top->Text(), E->Text()}, Typed(E->SubItems().value(siValue), Type));
            }
        }
    }
    txtOutput->setPlainText(Lines.join(u'\n'));
    // Comes after the output is filled, so the values are in place when the message appears.
    if (State == esComplete) ShowMsg(u"プログラムを実行しました。"_s, MB_ICONINFORMATION);
    CloseBackgroundConnections();
    if (Main) Main->SetDefMessage();
}

// Does nothing when the owner is not a TfrmObject, the class through which both connections are
// reached.
void TfrmExecProc::CloseBackgroundConnections() {
    // The debug run's two connections are opened anew for every run.
    if (auto* Owner = dynamic_cast<TfrmObject*>(OwnerForm()))
        for (TFDConnection* C : {&Owner->dbsBG(), &Owner->dbsBG2()})
            if (C->Connected()) C->Close();
}

// Closes this window once its owner is no longer among the connections in the combo box. It also
// closes when there is no owner or no combo box.
void TfrmExecProc::DBChange(QObject* Sender) {
    Q_UNUSED(Sender);
    if (!GlobalMainWindow) return;
    TfrmObjectIntf* Owner = OwnerForm();
    if (QComboBox* Combo = GlobalMainWindow->cmbDBName(); Owner && Combo)
        for (int I = 0; I < Combo->count(); ++I)
            if (ConnectionWindowOfItem(Combo, I) == Owner) return;
    Close();
}

// ---- Window settings

void TfrmExecProc::LoadWindowSettings() {
    TkxRegistry Reg;
    if (!Reg.OpenKey(SettingsKeyPath(u"GUI\\EXECPROC"_s), true)) return;
    if (NormalState(this)) {
        // A missing entry falls back to the present size. FLoadedSize is kept because Create
        // applies it again to the sub-window after showing.
        FLoadedSize = QSize(Reg.GetInteger(u"Width"_s, width()), Reg.GetInteger(u"Height"_s, height()));
        resize(FLoadedSize);
    }
    FOutputHeight = Reg.GetInteger(u"OutputHeight"_s, FOutputHeight);
    Reg.CloseKey();
    // Leaves the tree at least 120: with an output height of 150 and a splitter still only 200
    // high, the total is 270 and the sizes are 120 and 150.
    const int Total = std::max(splOutput->height(), FOutputHeight + 120);
    splOutput->setSizes({Total - FOutputHeight, FOutputHeight});
}

void TfrmExecProc::SaveWindowSettings() {
    TkxRegistry Reg;
    if (!Reg.OpenKey(SettingsKeyPath(u"GUI\\EXECPROC"_s), true)) return;
    // Inside the main window the frame is the sub-window; both its size and its state count, not
    // the form's.
    const QWidget* Frame = SubWindow() ? static_cast<const QWidget*>(SubWindow()) : this;
    if (NormalState(Frame)) {
        Reg.WriteInteger(u"Width"_s, Frame->width());
        Reg.WriteInteger(u"Height"_s, Frame->height());
    }
    const QList<int> Sizes = splOutput->sizes();
    // A collapsed output pane reports 0; the last known height is saved instead, so the pane is
    // visible again next time.
    Reg.WriteInteger(u"OutputHeight"_s, Sizes.size() > 1 && Sizes[1] > 0 ? Sizes[1] : FOutputHeight);
    Reg.CloseKey();
}
