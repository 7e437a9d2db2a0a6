/*
 * Edits one database trigger in a window and turns the controls back into the statements that drop
 * and create it. A load reads the stored trigger into FLoaded, copies it to the controls, settles
 * which options may be combined, and then fills the source tab. Define() goes the other way, and
 * both the CREATE and the DROP text are built from its result. L_blnIsLoad is shared by the change
 * handlers: while it is true they do nothing, so values set by code do not count as edits or
 * re-enter the handlers. A compile validates first, then runs the statements in one transaction
 * and updates the history around it.
 */
#include "objwin/table/ftrigger.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/fddlexec.h"
#include "controls/fddlpreview.h"
#include "controls/ffldlist.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_scan.h"
#include "core/kxsub_text.h"
#include "main/fobject.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"
#include "sqlexec/rcross.h"
#include "sqlexec/rmemo.h"

using namespace Qt::StringLiterals;

namespace {

// Parent owns the combo under Qt's rules, so no caller deletes it. DropDown may be empty: the
// table combo starts that way and gets its handler later from TfrmTrigger.
TkxDropDownComboBox* NewCombo(QWidget* Parent, const char* Name, std::function<void()> DropDown) {
    auto* C = new TkxDropDownComboBox(Parent);
    C->setObjectName(QString::fromLatin1(Name));
    C->OnDropDown = std::move(DropDown);
    C->setMinimumWidth(140);
    return C;
}

// Returns the pointer it was given with its concrete type, so a control can be created, named and
// assigned in one expression without a cast.
template <class T>
T* Named(T* W, const char* Name) {
    W->setObjectName(QString::fromLatin1(Name));
    return W;
}

}  // namespace

// ---- The shared part

TkxTableObjectForm::TkxTableObjectForm(TfrmObjectIntf* AOwner, int Kind, TSourceMode Mode,
                                       const char* TableComboName)
    : TkxDefineForm(AOwner, Kind, Mode) {
    // The cast is unchecked: the base constructor must have given pnlName a QHBoxLayout before
    // this runs.
    auto* Names = static_cast<QHBoxLayout*>(pnlName->layout());
    auto* lblTable = new QLabel(u"テーブル"_s, pnlName);
    FTable = NewCombo(pnlName, TableComboName, {});
    FTable->setMinimumWidth(160);
    lblTable->setBuddy(FTable);
    Names->addSpacing(8);
    Names->addWidget(lblTable);
    Names->addWidget(FTable, 1);

    // Both pages and their frames exist for the whole life of the window, even for a new object.
    // ChangedIsNew only hides the tabs, so fraMemo and fraCross can be used without a null check.
    tabSource = AddPage(u"tabSource"_s, u"ソース"_s);
    auto* SL = new QVBoxLayout(tabSource);
    SL->setContentsMargins(0, 0, 0, 0);
    fraMemo = Named(new TfraMemo(tabSource), "fraMemo");
    SL->addWidget(fraMemo);
    tabCross = AddPage(u"tabCross"_s, u"相関"_s);
    auto* XL = new QVBoxLayout(tabCross);
    XL->setContentsMargins(0, 0, 0, 0);
    fraCross = Named(new TfraCross(tabCross), "fraCross");
    XL->addWidget(fraCross);
}

// The table text set here is part of the key with which TfrmTrigger::LoadObject finds the stored
// trigger, so it must be in place before a load.
void TkxTableObjectForm::SetTargetControls(const TkxDefineTarget& Target) {
    TkxDefineForm::SetTargetControls(Target);
    FTable->SetText(Target.TableName);
}

TkxDefineTarget TkxTableObjectForm::CaptionTarget() const {
    TkxDefineTarget T = TkxDefineForm::CaptionTarget();
    T.TableName = FTable->Text();
    return T;
}

void TkxTableObjectForm::ChangedIsNew() {
    TkxDefineForm::ChangedIsNew();
    for (QWidget* Tab : {tabSource, tabCross}) pagObject->setTabVisible(pagObject->indexOf(Tab), !IsNew());
    // A hidden instance has no user in front of it, so it leaves the focus alone.
    if (IsNew() && !IsHiddenInstance()) FTable->setFocus();
}

QString TkxTableObjectForm::HistoryTableName() const {
    return FTable->Text();
}

// Takes the editor's text as it stands, with the user's edits, and generates nothing. Compile runs
// these lines when the source tab is in front.
QStringList TkxTableObjectForm::ScriptLines() const {
    QStringList L;
    for (int I = 0; I < fraMemo->txtSQL->Lines.Count(); ++I) L << fraMemo->txtSQL->Lines[I];
    return L;
}

// Lines is a function rather than a list so that the statement is built only when it will be
// shown; a load with the definition tab in front skips that work. A hidden instance gets the text
// whatever its current tab is.
void TkxTableObjectForm::ShowLoadedSource(const std::function<QStringList()>& Lines) {
    if (SourceTabActive() || IsHiddenInstance()) {
        fraMemo->txtSQL->Lines.SetText(Lines().join(u"\r\n"_s));
        // Without this, an undo right after a load would take the editor back to the text from
        // before it.
        fraMemo->txtSQL->ClearUndo();
        fraMemo->txtSQL->setCursorPosition(0, 0);
        if (!IsHiddenInstance()) fraMemo->ShowData();
    }
    if (pagObject->currentWidget() == tabCross)
        fraCross->ShowData(cmbSchema->Text(), txtName->text(), FTable->Text(), QString());
}

QString TkxTableObjectForm::MetaDefSchema() const {
    TfrmObjectIntf* Owner = OwnerForm();
    return Owner ? Owner->dbsMain().Params().Value(u"MetaDefSchema"_s) : QString();
}

// ---- The trigger window

TfrmTrigger::TfrmTrigger(TfrmObjectIntf* AOwner, TSourceMode Mode)
    : TkxTableObjectForm(AOwner, okTrigger, Mode, "cmbTableName") {
    mnuTool->setTitle(u"TRIGGER(&O)"_s);
    // The base constructor has already made the table combo and the source editor, which
    // BuildControls wires up.
    BuildControls();
    resize(800, 720);  // the definition tab's groups at their full height
}

// Builds the controls from top to bottom and connects the handlers last, when each control they
// touch exists and the default radio choices are already made.
void TfrmTrigger::BuildControls() {
    cmbTableName = TableCombo();
    cmbTableName->OnDropDown = [this] { cmbTableNameDropDown(); };

    auto* Page = new QVBoxLayout(tabDefine);
    auto* Head = new QGroupBox(u"起動条件"_s, tabDefine);
    grpHead = Named(Head, "grpHead");
    Page->addWidget(grpHead);
    Page->addStretch(1);
    auto* G = new QGridLayout(grpHead);

    // Qt makes radio buttons exclusive among those with the same parent. The three timing buttons
    // therefore share this box, and the two check-time buttons further down have a box of their
    // own; under one parent, choosing one kind would clear the other.
    auto* Timing = new QGroupBox(u"タイミング"_s, grpHead);
    auto* TL = new QHBoxLayout(Timing);
    rdoBefore = Named(new TkxRadioButton(Timing), "rdoBefore");
    rdoBefore->setText(u"前"_s);
    rdoAfter = Named(new TkxRadioButton(Timing), "rdoAfter");
    rdoAfter->setText(u"後"_s);
    rdoInstead = Named(new TkxRadioButton(Timing), "rdoInstead");
    rdoInstead->setText(u"代替"_s);
    rdoBefore->setChecked(true);
    for (auto* R : {rdoBefore, rdoAfter, rdoInstead}) TL->addWidget(R);
    G->addWidget(Timing, 0, 0);

    auto* Events = new QGroupBox(u"イベント"_s, grpHead);
    auto* EL = new QHBoxLayout(Events);
    chkInsert = Named(new TkxCheckBox(Events), "chkInsert");
    chkInsert->setText(u"INSERT"_s);
    chkUpdate = Named(new TkxCheckBox(Events), "chkUpdate");
    chkUpdate->setText(u"UPDATE"_s);
    chkDelete = Named(new TkxCheckBox(Events), "chkDelete");
    chkDelete->setText(u"DELETE"_s);
    chkTruncate = Named(new TkxCheckBox(Events), "chkTruncate");
    chkTruncate->setText(u"TRUNCATE"_s);
    for (auto* C : {chkInsert, chkUpdate, chkDelete, chkTruncate}) EL->addWidget(C);
    G->addWidget(Events, 0, 1);

    chkRow = Named(new TkxCheckBox(grpHead), "chkRow");
    chkRow->setText(u"行トリガー"_s);
    G->addWidget(chkRow, 1, 0);

    auto* UpdRow = new QHBoxLayout;
    lblUpdCol = new QLabel(u"変更列"_s, grpHead);
    txtUpdCol = Named(new TkxStrEdit(grpHead), "txtUpdCol");
    btnField = Named(new QToolButton(grpHead), "btnField");
    btnField->setToolTip(u"項目一覧"_s);
    btnField->setText(u"…"_s);
    lblUpdCol->setBuddy(txtUpdCol);
    UpdRow->addWidget(lblUpdCol);
    UpdRow->addWidget(txtUpdCol, 1);
    UpdRow->addWidget(btnField);
    G->addLayout(UpdRow, 2, 0, 1, 2);

    auto* WhenRow = new QHBoxLayout;
    lblWhen = new QLabel(u"　制限"_s, grpHead);
    txtWhen = Named(new TkxStrEdit(grpHead), "txtWhen");
    lblWhen->setBuddy(txtWhen);
    WhenRow->addWidget(lblWhen);
    WhenRow->addWidget(txtWhen, 1);
    G->addLayout(WhenRow, 3, 0, 1, 2);

    chkConstraint = Named(new TkxCheckBox(grpHead), "chkConstraint");
    chkConstraint->setText(u"制約トリガー"_s);
    G->addWidget(chkConstraint, 4, 0);
    grpConstraint = Named(new QGroupBox(grpHead), "grpConstraint");
    auto* CL = new QHBoxLayout(grpConstraint);
    lblRefSkm = new QLabel(u"スキーマ"_s, grpConstraint);
    // The lambda captures this and reads cmbRefSkm when the list opens, so it does not matter that
    // the member is assigned only after the lambda is made.
    cmbRefSkm = NewCombo(grpConstraint, "cmbRefSkm", [this] { SchemaDropDown(cmbRefSkm); });
    lblRefTblNm = new QLabel(u"制約参照テーブル"_s, grpConstraint);
    cmbRefTblNm = NewCombo(grpConstraint, "cmbRefTblNm", [this] { cmbRefTblNmDropDown(); });
    lblRefSkm->setBuddy(cmbRefSkm);
    lblRefTblNm->setBuddy(cmbRefTblNm);
    // The element type is spelled out because a braced list of labels and combos has no single
    // type to deduce.
    for (QWidget* W : std::initializer_list<QWidget*>{lblRefSkm, cmbRefSkm, lblRefTblNm, cmbRefTblNm})
        CL->addWidget(W);
    G->addWidget(grpConstraint, 4, 1);

    grpDefTiming = Named(new QGroupBox(u"デフォルトタイミング"_s, grpHead), "grpDefTiming");
    auto* DL = new QHBoxLayout(grpDefTiming);
    chkDeferrable = Named(new TkxCheckBox(grpDefTiming), "chkDeferrable");
    chkDeferrable->setText(u"制約遅延あり"_s);
    auto* When = new QGroupBox(u"制約検査時期"_s, grpDefTiming);
    auto* WL = new QHBoxLayout(When);
    rdoSentence = Named(new TkxRadioButton(When), "rdoSentence");
    rdoSentence->setText(u"各文実行後"_s);
    rdoTran = Named(new TkxRadioButton(When), "rdoTran");
    rdoTran->setText(u"トランザクション終了時"_s);
    rdoSentence->setChecked(true);
    WL->addWidget(rdoSentence);
    WL->addWidget(rdoTran);
    DL->addWidget(chkDeferrable);
    DL->addWidget(When, 1);
    G->addWidget(grpDefTiming, 5, 0, 1, 2);

    grpFnc = Named(new QGroupBox(u"ファンクション"_s, grpHead), "grpFnc");
    auto* FL = new QGridLayout(grpFnc);
    auto* lblFncSkm = new QLabel(u"スキーマ"_s, grpFnc);
    cmbFncSkm = NewCombo(grpFnc, "cmbFncSkm", [this] { SchemaDropDown(cmbFncSkm); });
    auto* lblFncNm = new QLabel(u"使用ファンクション"_s, grpFnc);
    cmbFncNm = NewCombo(grpFnc, "cmbFncNm", [this] { cmbFncNmDropDown(); });
    lblParam = new QLabel(u"引数"_s, grpFnc);
    txtParam = Named(new TkxStrEdit(grpFnc), "txtParam");
    lblFncSkm->setBuddy(cmbFncSkm);
    lblFncNm->setBuddy(cmbFncNm);
    lblParam->setBuddy(txtParam);
    FL->addWidget(lblFncSkm, 0, 0);
    FL->addWidget(cmbFncSkm, 0, 1);
    FL->addWidget(lblFncNm, 0, 2);
    FL->addWidget(cmbFncNm, 0, 3);
    FL->addWidget(lblParam, 1, 0);
    FL->addWidget(txtParam, 1, 1, 1, 3);
    G->addWidget(grpFnc, 6, 0, 1, 2);

    // Change handlers; none acts during the first load.
    auto Change = [this] {
        if (!L_blnIsLoad) Onchange();
    };
    // Two kinds of handler: Change only reports an edit, while SetVisible also recomputes the
    // states of the other controls. An option that decides what else is allowed belongs to the
    // second kind.
    auto SetVisible = [this] { OnChangeSetVisible(); };
    connect(cmbRefTblNm, &TkxCustomComboBox::Change, this, Change);
    // textEdited fires for typing but not for setText(), so code that changes these fields for the
    // user has to call Onchange() itself, as btnFieldClick does.
    for (TkxStrEdit* E : {txtUpdCol, txtWhen, txtParam}) connect(E, &QLineEdit::textEdited, this, Change);
    for (TkxRadioButton* R : {rdoSentence, rdoTran}) connect(R, &QRadioButton::clicked, this, Change);
    // Unlike textEdited, this signal also fires when code replaces the text, as ShowLoadedSource
    // does; LoadObject clears the modified flag after that.
    connect(fraMemo->txtSQL, &QsciScintilla::textChanged, this, Change);
    for (TkxCheckBox* C :
         {chkRow, chkInsert, chkUpdate, chkDelete, chkTruncate, chkDeferrable, chkConstraint})
        connect(C, &QCheckBox::clicked, this, SetVisible);
    for (TkxRadioButton* R : {rdoBefore, rdoAfter, rdoInstead})
        connect(R, &QRadioButton::clicked, this, SetVisible);
    connect(cmbTableName, &TkxCustomComboBox::Change, this, SetVisible);
    connect(cmbFncNm, &TkxCustomComboBox::Change, this, SetVisible);
    for (TkxComboBox* C : {cmbSchema, cmbRefSkm, cmbFncSkm})
        connect(C, &TkxCustomComboBox::Change, this, [this, C] { OnChangeVaChk(C); });
    connect(btnField, &QToolButton::clicked, this, [this] { RunGuarded([this] { btnFieldClick(); }); });
}

// ---- Opening and scripts

QWidget* TfrmTrigger::Open(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                           TOpenMode OpenMode, const QString& TableName) {
    return OpenWindow<TfrmTrigger>(AOwner, okTrigger,
                                   TkxDefineTarget{Schema, ObjectName, TableName, {}, OpenMode});
}

void TfrmTrigger::GetScript(const TkxScriptRequest& R) {
    WriteScript<TfrmTrigger>(R);
}

// For a new trigger the function schema starts as the trigger's own. For an existing one,
// ShowDefine replaces it with the loaded value.
void TfrmTrigger::SetTargetControls(const TkxDefineTarget& Target) {
    TkxTableObjectForm::SetTargetControls(Target);
    cmbRefSkm->SetText(Target.Schema);
    cmbFncSkm->SetText(Target.Schema);
}

// A window without an owner also counts as supporting these parts. The version is one number:
// 90100 is 9.1.0, so 90006 gives false and 90100 gives true.
bool TfrmTrigger::VersionParts() const {
    if (IsHiddenInstance()) return true;
    TfrmObjectIntf* Owner = OwnerForm();
    return !Owner || Owner->DBVer() >= 90100;
}

TkxMemo* TfrmTrigger::CodeAssistEditor(TkxMemo* Asking) const {
    return pagObject->currentWidget() == tabDefine ? nullptr : Asking;
}

// ---- The record

TTriggerDefine TfrmTrigger::Define() const {
    // Starting from the loaded record keeps the parts that have no control here. Each field with a
    // control is then overwritten, so a new control needs a line both here and in ShowDefine.
    TTriggerDefine D = FLoaded;
    D.Schema = cmbSchema->Text();
    D.Table = cmbTableName->Text();
    D.Name = txtName->text();
    D.RawNames = !IsNew();
    // BEFORE is the fallback, so the result is defined even if no button is checked.
    D.Timing = rdoInstead->isChecked() ? TTriggerTiming::Instead
               : rdoAfter->isChecked() ? TTriggerTiming::After
                                       : TTriggerTiming::Before;
    D.Insert = chkInsert->Checked();
    D.Update = chkUpdate->Checked();
    D.Delete = chkDelete->Checked();
    D.Truncate = chkTruncate->Checked();
    D.Row = chkRow->Checked();
    D.UpdCol = txtUpdCol->text();
    D.When = txtWhen->text();
    D.Constraint = chkConstraint->Checked();
    D.RefSchema = cmbRefSkm->Text();
    D.RefTable = cmbRefTblNm->Text();
    // The loaded mark survives only while both schema and table still equal the loaded ones. If
    // RawRef was loaded as true for table t1, changing the text to t2 makes it false, and typing
    // t1 again makes it true. RawFunc below follows the same rule.
    D.RawRef = D.RefSchema == FLoaded.RefSchema && D.RefTable == FLoaded.RefTable && FLoaded.RawRef;
    D.Deferrable = chkDeferrable->Checked();
    D.InitDeferred = rdoTran->isChecked();
    D.FuncSchema = cmbFncSkm->Text();
    D.FuncName = cmbFncNm->Text();
    D.RawFunc = D.FuncSchema == FLoaded.FuncSchema && D.FuncName == FLoaded.FuncName && FLoaded.RawFunc;
    D.Param = txtParam->text();
    D.VersionParts = VersionParts();
    return D;
}

// Call this with L_blnIsLoad set: the combos are filled one after another, and a handler running
// in between would check a new schema against an old table or function. The name is not written,
// since txtName already holds the key of the load.
void TfrmTrigger::ShowDefine(const TTriggerDefine& D) {
    cmbSchema->SetText(D.Schema);
    cmbTableName->SetText(D.Table);
    (D.Timing == TTriggerTiming::Instead ? rdoInstead
     : D.Timing == TTriggerTiming::After ? rdoAfter
                                         : rdoBefore)
        ->setChecked(true);
    chkInsert->SetChecked(D.Insert);
    chkUpdate->SetChecked(D.Update);
    chkDelete->SetChecked(D.Delete);
    chkTruncate->SetChecked(D.Truncate);
    chkRow->SetChecked(D.Row);
    txtUpdCol->setText(D.UpdCol);
    txtWhen->setText(D.When);
    chkConstraint->SetChecked(D.Constraint);
    cmbRefSkm->SetText(D.RefSchema);
    cmbRefTblNm->SetText(D.RefTable);
    chkDeferrable->SetChecked(D.Deferrable);
    (D.InitDeferred ? rdoTran : rdoSentence)->setChecked(true);
    cmbFncSkm->SetText(D.FuncSchema);
    cmbFncNm->SetText(D.FuncName);
    txtParam->setText(D.Param);
}

// Works from the controls and not from the database, so the text includes edits that have not been
// compiled.
void TfrmTrigger::GetSourceCreate(QStringList& Lines) const {
    TkxWaitCursor Wait(crSQLWait);
    TriggerSourceCreate(Define(), GetSchemaPrefixEx(cmbSchema->Text(), MetaDefSchema()), Lines);
}

QString TfrmTrigger::GetSourceDrop() const {
    return TriggerSourceDrop(Define());
}

// The DROP text carries no terminator, which lets CASCADE be appended here and lets Compile add
// its own semicolon.
QString TfrmTrigger::DropStatement(bool Cascade) const {
    return GetSourceDrop() + (Cascade ? u" CASCADE"_s : QString());
}

// ---- Loading

void TfrmTrigger::SaveControls() {
    // LoadObject calls this after ShowDefine and SetControlStates, so Save() sees settled values
    // and not half-loaded ones. A new input control has to join one of these lists.
    for (TkxComboBox* C : std::initializer_list<TkxComboBox*>{cmbSchema, cmbTableName, cmbRefSkm, cmbRefTblNm,
                                                              cmbFncSkm, cmbFncNm})
        C->Save();
    for (TkxStrEdit* E : {txtName, txtUpdCol, txtWhen, txtParam}) E->Save();
    for (TkxCheckBox* C :
         {chkInsert, chkUpdate, chkDelete, chkTruncate, chkRow, chkConstraint, chkDeferrable})
        C->Save();
    for (TkxRadioButton* R : {rdoBefore, rdoAfter, rdoInstead, rdoSentence, rdoTran}) R->Save();
}

// Loads the trigger named by the schema, table and name controls. A new trigger skips the read but
// still goes through the state rules, the save and the source step.
void TfrmTrigger::LoadObject() {
    TkxWaitCursor Wait(crSQLWait);
    TfrmObjectIntf* Owner = OwnerForm();
    // Clears the modified flag on each way out, including the exception from Abort(). It has to
    // happen last: the source text is written after L_blnIsLoad is lowered, so the editor's
    // textChanged handler can still call Onchange().
    struct TModifiedOff {
        TfrmTrigger* F;
        ~TModifiedOff() { F->SetModified(false); }
    } Off{this};
    if (!IsNew() && Owner) {
        // Reading into a local record means a failed load leaves FLoaded and the controls as they
        // were.
        TTriggerDefine D;
        if (!TriggerLoad(Owner->dbsMain(), Owner->DBVer(), cmbSchema->Text(), cmbTableName->Text(),
                         txtName->text(), D)) {
            if (!IsHiddenInstance()) ShowMsg(u"定義情報を読み込めませんでした。"_s, MB_ICONERROR);
            // Abort() leaves by exception, so nothing below runs. A hidden instance stops in the
            // same way but shows no message.
            Abort();
        }
        // Raised explicitly because the flag is true by itself only before the first load; on a
        // reload it has been lowered already.
        L_blnIsLoad = true;
        FLoaded = D;
        ShowDefine(D);
    }
    SetControlStates();
    L_blnIsLoad = false;
    SaveControls();

    ShowLoadedSource([this] {
        QStringList Lines;
        GetSourceCreate(Lines);
        return Lines;
    });
}

// ---- Control states

QString TfrmTrigger::GetRelationKind(const QString& Table, const QString& Schema) {
    TfrmObjectIntf* Owner = OwnerForm();
    // An empty table name is answered without a query. Callers read an empty result as "no such
    // relation", which also covers a missing owner and a query without rows.
    if (!Owner || Table.isEmpty()) return {};
    TFDQuery Q(&Owner->dbsMain());
    Q.SetCachedStatement(true);
    Q.SetSQL(TriggerRelationKindSQL());
    Q.ParamByName(u"OWNER"_s).SetAsString(Schema);
    Q.ParamByName(u"TBLNM"_s).SetAsString(Table);
    Q.Open();
    return Q.Eof() ? QString() : Q.Fields(0).AsString();
}

// Applies the rules for valid combinations in a fixed order, since later steps read what earlier
// ones changed: step 3 looks at the TRUNCATE box settled in step 2, and step 8 judges the table by
// the final row and event boxes. It can change values as well as enabled states, so handlers call
// it with L_blnIsLoad set.
void TfrmTrigger::SetControlStates() {
    const QString K = GetRelationKind(cmbTableName->Text(), cmbSchema->Text());
    const bool Constraint = chkConstraint->Checked();
    const bool Instead = rdoInstead->isChecked();
    const bool BeforeAfter = rdoBefore->isChecked() || rdoAfter->isChecked();
    // Marks a stored trigger on a view that is not a constraint trigger; its row and constraint
    // boxes are frozen below.
    const bool OnView = !IsNew() && !Constraint && K == u"VIEW";
    const bool Parts = VersionParts();
    rdoInstead->setVisible(Parts);
    chkConstraint->setVisible(Parts);
    grpConstraint->setVisible(Parts);
    grpDefTiming->setVisible(Parts);

    // 1. Timing.
    if (Constraint) {
        // The server takes constraint triggers only as AFTER triggers for each row, hence the
        // forced choice here and the forced row box in step 3.
        rdoAfter->setChecked(true);
        rdoBefore->setEnabled(false);
        rdoInstead->setEnabled(false);
        rdoAfter->setEnabled(true);
    } else if (IsNew()) {
        for (auto* R : {rdoBefore, rdoAfter, rdoInstead}) R->setEnabled(true);
    } else {
        // A stored trigger may switch between BEFORE and AFTER, but cannot move to or from INSTEAD
        // OF, which belongs to views.
        rdoBefore->setEnabled(!Instead);
        rdoAfter->setEnabled(!Instead);
        rdoInstead->setEnabled(Instead);
    }
    // 2. TRUNCATE.
    if (Constraint || (chkRow->Checked() && BeforeAfter) || Instead) {
        // The server fires TRUNCATE triggers per statement, never per row. Row and TRUNCATE
        // therefore exclude each other: with both checked and BEFORE chosen, TRUNCATE is cleared
        // here and the row box stays free in step 3; with only TRUNCATE checked, step 3 locks the
        // row box.
        chkTruncate->SetChecked(false);
        chkTruncate->setEnabled(false);
    } else {
        // An empty kind counts as a table, so TRUNCATE can be chosen before a table has been
        // entered.
        const bool OnTable = K == u"TABLE" || K.isEmpty();
        if (!OnTable) chkTruncate->SetChecked(false);
        chkTruncate->setEnabled(OnTable);
    }
    // 3. Row box.
    if (Constraint || Instead) {
        // INSTEAD OF triggers, like constraint triggers, must be declared for each row.
        chkRow->SetChecked(true);
        chkRow->setEnabled(false);
    } else if (chkTruncate->Checked()) {
        chkRow->SetChecked(false);
        chkRow->setEnabled(false);
    } else {
        chkRow->setEnabled(true);
    }
    if (OnView) chkRow->setEnabled(false);
    // 4. Referenced table.
    for (QWidget* W : std::initializer_list<QWidget*>{cmbRefSkm, cmbRefTblNm, lblRefSkm, lblRefTblNm})
        W->setEnabled(Constraint);
    // Emptied and not just disabled, because Define() reads these combos whatever their enabled
    // state.
    if (!Constraint) {
        cmbRefSkm->SetText(QString());
        cmbRefTblNm->SetText(QString());
    }
    // 5. Deferral.
    if (Constraint) {
        chkDeferrable->setEnabled(true);
    } else {
        chkDeferrable->SetChecked(false);
        chkDeferrable->setEnabled(false);
    }
    rdoSentence->setEnabled(Constraint && chkDeferrable->Checked());
    rdoTran->setEnabled(Constraint && chkDeferrable->Checked());
    // 6. Update columns.
    const bool Upd = chkUpdate->Checked() && !Instead;
    // The column text is kept, so unchecking UPDATE and checking it again brings back the same
    // columns.
    for (QWidget* W : std::initializer_list<QWidget*>{lblUpdCol, txtUpdCol, btnField}) W->setEnabled(Upd);
    // 7. Condition.
    txtWhen->setEnabled(Constraint || !Instead);
    // The server accepts no WHEN condition on an INSTEAD OF trigger.
    lblWhen->setEnabled(Constraint || !Instead);
    if (OnView) chkConstraint->setEnabled(false);
    // 8. The table combo that does not fit the combination.
    const bool Dml = chkInsert->Checked() || chkUpdate->Checked() || chkDelete->Checked();
    const bool Row = chkRow->Checked();
    // Only a new trigger loses its table here; for a stored one the table is part of its identity.
    // Example: view v1 with BEFORE, INSERT and the row box checked is emptied, since row triggers
    // of that timing need a table, but with the row box off it stays. A name that is not found has
    // an empty kind and fails the same tests.
    if (!cmbTableName->Text().isEmpty() && IsNew() &&
        ((Constraint && K != u"TABLE") || (Instead && K != u"VIEW") ||
         (!Instead && Dml && Row && K != u"TABLE") ||
         (!Instead && !Dml && chkTruncate->Checked() && K != u"TABLE") ||
         (!Instead && !Dml && !chkTruncate->Checked() && Row && K != u"TABLE")))
        cmbTableName->SetText(QString());
    // 9. Arguments.
    const bool HasFunc = !cmbFncNm->Text().isEmpty();
    // Arguments belong to a function, so they go when it does.
    if (!HasFunc) txtParam->clear();
    txtParam->setEnabled(HasFunc);
    lblParam->setEnabled(HasFunc);
}

// ---- Change handlers and drop-downs

void TfrmTrigger::OnChangeSetVisible() {
    if (L_blnIsLoad) return;
    Onchange();
    RunGuarded([this] {
        // Keeps the combos that SetControlStates empties from calling this handler again. The
        // guard object lowers the flag even if the relation query throws.
        L_blnIsLoad = true;
        struct TOn {
            bool& B;
            ~TOn() { B = false; }
        } On{L_blnIsLoad};
        SetControlStates();
    });
}

void TfrmTrigger::OnChangeVaChk(QObject* Sender) {
    // Runs when a schema changes and keeps the dependent name if it also exists in the new schema:
    // moving from schema a to b keeps table orders only if b has a relation orders. L_blnIsLoad is
    // not raised here, so a Change from the emptied table combo still reaches OnChangeSetVisible.
    if (L_blnIsLoad) return;
    Onchange();
    RunGuarded([this, Sender] {
        if (Sender == cmbSchema) {
            if (GetRelationKind(cmbTableName->Text(), cmbSchema->Text()).isEmpty())
                cmbTableName->SetText(QString());
        } else if (Sender == cmbRefSkm) {
            if (GetRelationKind(cmbRefTblNm->Text(), cmbRefSkm->Text()).isEmpty())
                cmbRefTblNm->SetText(QString());
        } else if (Sender == cmbFncSkm) {
            // With a name, the list is an existence test for that one function.
            if (LoadFunctionList(cmbFncSkm->Text(), cmbFncNm->Text()).isEmpty()) cmbFncNm->SetText(QString());
        }
    });
}

void TfrmTrigger::SchemaDropDown(TkxComboBox* Combo) {
    TfrmObjectIntf* Owner = OwnerForm();
    if (!Owner) return;
    QStringList Names;
    Owner->GetSchemaInfo(Names, false);
    // clear() would take the entered text with it, so it is saved first and put back after the new
    // items are in.
    const QString Text = Combo->Text();
    Combo->clear();
    Combo->addItems(Names);
    Combo->SetText(Text);
}

namespace {

void FillCombo(TkxComboBox* Combo, const QStringList& Items) {
    const QString Text = Combo->Text();
    Combo->clear();
    Combo->addItems(Items);
    Combo->SetText(Text);
}

}  // namespace

// Offers relations that suit the chosen options and has to agree with step 8 of SetControlStates,
// or a picked entry would be emptied at once. Constraint triggers get tables, INSTEAD OF gets
// views, TRUNCATE alone gets tables, and other BEFORE or AFTER choices get tables plus, where
// allowed, views.
void TfrmTrigger::cmbTableNameDropDown() {
    TfrmObject* Owner = ObjectWindow();
    if (!Owner) return;
    const QString Schema = cmbSchema->Text();
    QStringList Tables, Views;
    const bool Row = chkRow->Checked();
    const bool Dml = chkInsert->Checked() || chkUpdate->Checked() || chkDelete->Checked();
    // Views take BEFORE and AFTER triggers only per statement, and only from 9.1. With INSERT
    // checked and the row box off, 90100 lists tables and views; with the row box on, only tables.
    const bool StatementViews = !Row && Owner->DBVer() >= 90100;
    bool WithTables = true, WithViews = false;
    if (chkConstraint->Checked()) {
        WithViews = false;
    } else if (!rdoBefore->isChecked() && !rdoAfter->isChecked()) {
        WithTables = false;
        WithViews = true;
    } else if (Dml || !chkTruncate->Checked()) {
        WithViews = StatementViews;
    }
    if (WithTables) Owner->GetObject(Tables, Schema, u"TABLE"_s);
    if (WithViews) Owner->GetObject(Views, Schema, u"VIEW"_s);
    FillCombo(cmbTableName, Tables + Views);
}

void TfrmTrigger::cmbRefTblNmDropDown() {
    TfrmObject* Owner = ObjectWindow();
    if (!Owner) return;
    QStringList Tables, Views, MViews;
    Owner->GetObject(Tables, cmbRefSkm->Text(), u"TABLE"_s);
    Owner->GetObject(Views, cmbRefSkm->Text(), u"VIEW"_s);
    // Materialized views exist from server version 9.3 on.
    if (Owner->DBVer() >= 90300) Owner->GetObject(MViews, cmbRefSkm->Text(), u"MATERIALIZED VIEW"_s);
    FillCombo(cmbRefTblNm, Tables + Views + MViews);
}

// Serves two callers: without Name it lists the schema's trigger functions for the drop-down, and
// with Name it narrows the query to that one, so an empty result means it was not found.
QStringList TfrmTrigger::LoadFunctionList(const QString& Schema, const QString& Name) {
    TfrmObjectIntf* Owner = OwnerForm();
    if (!Owner) return {};
    TFDQuery Q(&Owner->dbsMain());
    Q.SetCachedStatement(true);
    Q.SetSQL(TriggerFunctionListSQL(!Name.isEmpty()));
    Q.ParamByName(u"SCHEMA"_s).SetAsString(Schema);
    Q.ParamByName(u"TYPENM"_s).SetAsString(u"trigger"_s);
    // Bound under the same condition that chose the SQL above, so parameter and statement have to
    // change together.
    if (!Name.isEmpty()) Q.ParamByName(u"FNCNM"_s).SetAsString(Name);
    Q.Open();
    QStringList Names;
    for (; !Q.Eof(); Q.Next()) Names << Q.Fields(0).AsString();
    return Names;
}

void TfrmTrigger::cmbFncNmDropDown() {
    FillCombo(cmbFncNm, LoadFunctionList(cmbFncSkm->Text()));
}

// Hands the current columns to the selection window and takes the changed list back through the
// same variable.
void TfrmTrigger::btnFieldClick() {
    QStringList Fields;
    for (const QString& C : SplitTopLevel(txtUpdCol->text()))
        if (!C.isEmpty()) Fields << C;
    const QStringList Before = Fields;
    TfrmFieldList::ShowWindow(OwnerForm(), cmbSchema->Text(), cmbTableName->Text(), Fields);
    // An unchanged selection leaves the text alone, so the user's own spelling and spacing
    // survive.
    if (Fields == Before) return;
    QStringList Quoted;
    for (const QString& F : Fields) Quoted << QuoteIdent(F);
    const QString Text = Quoted.join(u", "_s);
    // An empty selection does not erase the columns already entered.
    if (!Text.isEmpty() && Text != txtUpdCol->text()) {
        txtUpdCol->setText(Text);
        Onchange();
    }
}

// ---- Compile

void TfrmTrigger::ValidateInput() {
    // Abort() throws, so the first failed check ends the validation and no return is needed after
    // a Fail call.
    auto Fail = [](const QString& Text, QWidget* Focus) {
        ShowMsg(Text, MB_ICONWARNING);
        Focus->setFocus();
        Abort();
    };
    // Table and events are required only on the definition tab, where the statement is built from
    // them; on the source tab it comes from the editor. The name, schema and function checks apply
    // on either tab.
    const bool OnDefine = pagObject->currentWidget() == tabDefine;
    if (txtName->IsNull()) Fail(u"名前を入力して下さい。"_s, txtName);
    if (cmbSchema->IsNull()) Fail(u"スキーマ名を入力して下さい。"_s, cmbSchema);
    if (OnDefine && cmbTableName->IsNull()) Fail(u"テーブル名を入力して下さい。"_s, cmbTableName);
    if (OnDefine && !chkInsert->Checked() && !chkUpdate->Checked() && !chkDelete->Checked() &&
        !chkTruncate->Checked())
        Fail(u"トリガーの起動イベントを指定して下さい。"_s, chkInsert);
    // A constraint trigger may name no referenced table (the server takes it without FROM);
    // one that names a table needs its schema, and a schema alone needs its table.
    if (chkConstraint->Checked() && !(cmbRefSkm->IsNull() && cmbRefTblNm->IsNull())) {
        if (cmbRefSkm->IsNull()) Fail(u"スキーマ名を入力して下さい。"_s, cmbRefSkm);
        if (cmbRefTblNm->IsNull()) Fail(u"制約参照テーブル名を入力して下さい。"_s, cmbRefTblNm);
    }
    if (cmbFncSkm->IsNull()) Fail(u"スキーマ名を入力して下さい。"_s, cmbFncSkm);
    if (cmbFncNm->IsNull()) Fail(u"ファンクション名を入力して下さい。"_s, cmbFncNm);
}

void TfrmTrigger::Compile(QObject* Sender) {
    Q_UNUSED(Sender);
    TfrmObject* Owner = ObjectWindow();
    if (!Owner || IsHiddenInstance()) return;
    // Has to come before the validation, so that text still being typed is in its control when it
    // is checked and read.
    CommitActiveControl();
    ValidateInput();

    // With neither the definition nor the source tab in front the list stays empty, and the
    // compile ends in the branch below without running anything.
    QStringList List;
    if (pagObject->currentWidget() == tabDefine)
        GetSourceCreate(List);
    else if (SourceTabActive())
        List = ScriptLines();
    if (TrimBlanks(List.join(u"\r\n"_s)).isEmpty()) {
        ShowMsg(u"変更箇所が見つかりませんでした。"_s, MB_ICONWARNING);
        SetIsNew(false);
        pagObjectChange();
        return;
    }
    // The preview is for generated text; on the source tab the user already sees what will run.
    // Declining it returns before the history or the database is touched.
    if (!SourceTabActive() && !TfrmDDLPreview::ShowWindow(List, cmbSchema->Text(), txtName->text())) return;

    // Taken once, so the history entries before and after the run carry the same key.
    const QString Schema = cmbSchema->Text(), Name = txtName->text(), Table = cmbTableName->Text();
    if (!IsNew()) Owner->SaveBeforeSource(Schema, Name, ObjType(), -1, Table);
    QStringList Run;
    // For a stored trigger the run is the DROP text, a semicolon, then the CREATE lines; a new one
    // has just the CREATE lines. The history above also needs an existing trigger.
    if (!IsNew()) Run << GetSourceDrop() << u";"_s;
    Run << List;

    TFDConnection& Db = Owner->dbsMain();
    // Tells the handlers below whether this transaction is still open. Starting at 0, the level is
    // 1 during the run: a failure there leaves 1 > 0 and rolls back, while a transaction that has
    // already ended is back at 0 and must not be rolled back again.
    const int Levels = Db.TransactionLevels();
    Db.StartTransaction();
    try {
        Owner->ExecuteSQL(Run, false);
        TfrmDDLExec::CommitRun(Owner);
    } catch (const EAbort&) {
        // A cancelled run is undone without a message; other errors are shown to the user. In both
        // cases the rollback brings back the trigger that was dropped.
        if (Db.TransactionLevels() > Levels) Db.Rollback();
        return;
    } catch (const EKxException& E) {
        if (Db.TransactionLevels() > Levels) Db.Rollback();
        ShowMsg(E.Message(), MB_ICONERROR);
        return;
    }
    ShowMsg(u"コンパイルは正常に終了しました。"_s, MB_ICONINFORMATION);
    // Comes after the commit, so a failure while saving the history cannot undo the compile.
    RunGuarded([&] { Owner->SaveAfterSource(Schema, Name, ObjType(), -1, Table); });
    // From here the window treats the trigger as stored, so the next compile drops it first. This
    // has to precede the refresh calls, which should find the new state.
    SetIsNew(false);
    RefreshObjectWindows();
    pagObjectChange();
}

// ---- Registration

void RegisterTriggerWindow() {
    // Open and GetScript are static, so they can be registered as plain function pointers before
    // any trigger window exists.
    TkxDefinitionWindow Entry;
    Entry.Create = TkxTableObjectWindowCreate(&TfrmTrigger::Open);
    Entry.GetScript = &TfrmTrigger::GetScript;
    RegisterDefinitionWindow(u"TfrmTrigger"_s, Entry);
}
