/*
 * Edits one rewrite rule and turns the controls into the SQL that replaces it. Define() and
 * ShowDefine() convert between the controls and a TRuleDefine, and the record kept in FLoaded
 * carries the parts no control shows through that round trip. While LoadObject() fills the
 * controls, FLoading mutes the change handlers, so a freshly loaded rule doesn't count as edited.
 * BuildStatements() takes the new text from the active tab and, for an existing rule, puts the
 * DROP before it.
 */
#include "objwin/table/frule.h"

#include <QColor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_text.h"
#include "main/fobject.h"
#include "objwin/table/ftrigger.h"
#include "platform/db/fdconnection.h"
#include "platform/ui/application.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"
#include "sqlexec/rcross.h"
#include "sqlexec/rmemo.h"

using namespace Qt::StringLiterals;

TfrmRule::TfrmRule(TfrmObjectIntf* AOwner, TSourceMode Mode)
    : TkxTableObjectForm(AOwner, okRule, Mode, "cmbTable") {
    mnuTool->setTitle(u"RULE(&O)"_s);
    BuildControls();
}

void TfrmRule::BuildControls() {
    cmbTable = TableCombo();
    cmbTable->OnDropDown = [this] { cmbTableDropDown(); };

    auto* Page = new QVBoxLayout(tabDefine);
    auto* Top = new QHBoxLayout;
    auto* grpEvent = new QGroupBox(u"動作イベント"_s, tabDefine);
    grpEvent->setObjectName(u"grpEvent"_s);
    auto* EL = new QHBoxLayout(grpEvent);
    auto Radio = [](QWidget* Parent, const char* Name, const QString& Text) {
        auto* R = new TkxRadioButton(Parent);
        R->setObjectName(QString::fromLatin1(Name));
        R->setText(Text);
        return R;
    };
    rdoSelect = Radio(grpEvent, "rdoSelect", u"SELECT"_s);
    rdoInsert = Radio(grpEvent, "rdoInsert", u"INSERT"_s);
    rdoUpdate = Radio(grpEvent, "rdoUpdate", u"UPDATE"_s);
    rdoDelete = Radio(grpEvent, "rdoDelete", u"DELETE"_s);
    rdoInsert->setChecked(true);
    for (auto* R : {rdoSelect, rdoInsert, rdoUpdate, rdoDelete}) EL->addWidget(R);
    auto* grpRuleKind = new QGroupBox(u"動作種別"_s, tabDefine);
    grpRuleKind->setObjectName(u"grpRuleKind"_s);
    auto* KL = new QHBoxLayout(grpRuleKind);
    rdoAlso = Radio(grpRuleKind, "rdoAlso", u"ALSO"_s);
    rdoInstead = Radio(grpRuleKind, "rdoInstead", u"INSTEAD"_s);
    rdoAlso->setChecked(true);
    KL->addWidget(rdoAlso);
    KL->addWidget(rdoInstead);
    Top->addWidget(grpEvent);
    Top->addWidget(grpRuleKind);
    Top->addStretch(1);
    Page->addLayout(Top);

    auto* Split = new QSplitter(Qt::Vertical, tabDefine);
    auto Editor = [this, Split](const char* Name, const QString& Caption) {
        auto* Box = new QWidget(Split);
        auto* L = new QVBoxLayout(Box);
        L->setContentsMargins(0, 0, 0, 0);
        auto* Label = new QLabel(Caption, Box);
        auto* Memo = new TkxMemo(Box, this);
        Memo->setObjectName(QString::fromLatin1(Name));
        Label->setBuddy(Memo);
        L->addWidget(Label);
        L->addWidget(Memo, 1);
        return Memo;
    };
    txtWhere = Editor("txtWhere", u"SQL条件式"_s);
    txtAction = Editor("txtAction", u"アクションSQL"_s);
    Page->addWidget(Split, 1);

    // ShowDefine() writes into the editors, which emits textChanged just as typing does; without
    // the FLoading test, loading would run Onchange().
    auto Change = [this] {
        if (!FLoading) Onchange();
    };
    // clicked is emitted for the user's clicks but not by setChecked(), so ShowDefine() and
    // ApplyEventState() can switch these buttons without reporting a change.
    for (auto* R : {rdoAlso, rdoInstead}) connect(R, &QRadioButton::clicked, this, Change);
    for (TkxMemo* M : {txtWhere, txtAction, fraMemo->txtSQL})
        connect(M, &QsciScintilla::textChanged, this, Change);
    connect(cmbTable, &TkxCustomComboBox::Change, this, Change);
    // The event buttons have a handler of their own because a new event also changes which other
    // controls may be used.
    for (auto* R : {rdoSelect, rdoInsert, rdoUpdate, rdoDelete})
        connect(R, &QRadioButton::clicked, this, [this] { RunGuarded([this] { rdoEventClick(); }); });
}

// ---- Opening and scripts

QWidget* TfrmRule::Open(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                        TOpenMode OpenMode, const QString& TableName) {
    return OpenWindow<TfrmRule>(AOwner, okRule, TkxDefineTarget{Schema, ObjectName, TableName, {}, OpenMode});
}

void TfrmRule::GetScript(const TkxScriptRequest& R) {
    WriteScript<TfrmRule>(R);
}

TkxMemo* TfrmRule::CodeAssistEditor(TkxMemo* Asking) const {
    Q_UNUSED(Asking);
    if (pagObject->currentWidget() != tabDefine) return nullptr;
    // Only an editor that has the focus is offered; with the focus elsewhere on the page the
    // answer is nullptr, as it is on the other tabs.
    if (txtWhere->hasFocus()) return txtWhere;
    if (txtAction->hasFocus()) return txtAction;
    return nullptr;
}

// ---- The record

QString TfrmRule::Event() const {
    if (rdoSelect->isChecked()) return u"SELECT"_s;
    if (rdoUpdate->isChecked()) return u"UPDATE"_s;
    if (rdoDelete->isChecked()) return u"DELETE"_s;
    // INSERT is the fallback, in line with the button checked in BuildControls() and with what
    // RuleEventOfCode() gives for an unknown code.
    return u"INSERT"_s;
}

TRuleDefine TfrmRule::Define() const {
    // Starting from the loaded record keeps the enabled state and the comment, which have no
    // control. Starting from an empty record would drop both when an existing rule is created
    // again. For a new rule FLoaded still has its defaults: state 'O' and no comment.
    TRuleDefine D = FLoaded;
    D.Schema = cmbSchema->Text();
    D.Table = cmbTable->Text();
    D.Name = txtName->text();
    // The names of an existing rule came from the catalog and are quoted as they stand; names
    // typed for a new rule go through QuoteIdent() instead.
    D.RawNames = !IsNew();
    D.Event = Event();
    D.Instead = rdoInstead->isChecked();
    D.Where = txtWhere->Lines.Text();
    D.Action = txtAction->Lines.Text();
    return D;
}

void TfrmRule::ShowDefine(const TRuleDefine& D) {
    cmbSchema->SetText(D.Schema);
    cmbTable->SetText(D.Table);
    TkxRadioButton* Ev = D.Event == u"SELECT"   ? rdoSelect
                         : D.Event == u"UPDATE" ? rdoUpdate
                         : D.Event == u"DELETE" ? rdoDelete
                                                : rdoInsert;
    // Radio buttons with the same parent exclude each other, so checking one clears the rest of
    // its group box.
    Ev->setChecked(true);
    (D.Instead ? rdoInstead : rdoAlso)->setChecked(true);
    txtWhere->Lines.SetText(D.Where);
    txtAction->Lines.SetText(D.Action);
    // This has to come last: it reads the event button checked above, and for SELECT it overrides
    // the kind and empties the condition.
    ApplyEventState();
}

void TfrmRule::GetSourceCreate(QStringList& Lines) const {
    TkxWaitCursor Wait(crSQLWait);
    RuleSourceCreate(Define(), GetSchemaPrefixEx(cmbSchema->Text(), MetaDefSchema()), Lines);
}

void TfrmRule::GetSourceDrop(QStringList& Lines, bool Cascade) const {
    RuleSourceDrop(Define(), Cascade, Lines);
}

// ---- Event buttons

void TfrmRule::ApplyEventState() {
    // PostgreSQL accepts an ON SELECT rule only as an unconditional INSTEAD rule, so SELECT forces
    // that kind, clears the condition and locks both controls. Going from SELECT to another event
    // unlocks them but brings back neither the earlier kind nor the cleared text.
    const bool Select = rdoSelect->isChecked();
    if (Select) {
        rdoInstead->setChecked(true);
        txtWhere->Lines.Clear();
    }
    rdoAlso->setEnabled(!Select);
    txtWhere->setEnabled(!Select);
    txtWhere->setPaper(Select ? QColor(200, 200, 200) : QColor(Qt::white));
}

void TfrmRule::rdoEventClick() {
    if (FLoading) return;
    Onchange();
    // PostgreSQL expects the SELECT rule of a view to be called _RETURN. An existing rule keeps
    // its name, since the DROP is built from the same field.
    if (rdoSelect->isChecked() && IsNew()) txtName->setText(u"_RETURN"_s);
    ApplyEventState();
}

void TfrmRule::cmbTableDropDown() {
    TfrmObject* Owner = ObjectWindow();
    if (!Owner) return;
    QStringList Tables, Views;
    Owner->GetObject(Tables, cmbSchema->Text(), u"TABLE"_s);
    Owner->GetObject(Views, cmbSchema->Text(), u"VIEW"_s);
    // clear() empties the list, so the current text is taken beforehand and put back after the
    // items are added.
    const QString Text = cmbTable->Text();
    cmbTable->clear();
    cmbTable->addItems(Tables + Views);
    cmbTable->SetText(Text);
}

// ---- Loading

void TfrmRule::LoadObject() {
    TkxWaitCursor Wait(crSQLWait);
    // The destructor runs on every way out, including the Abort() after a failed read, so FLoading
    // can't stay set and leave the window deaf to edits.
    struct TEnd {
        TfrmRule* F;
        ~TEnd() {
            F->FLoading = false;
            F->SetModified(false);
        }
    } End{this};
    FLoading = true;
    TfrmObjectIntf* Owner = OwnerForm();
    if (!IsNew() && Owner) {
        TRuleDefine D;
        if (!RuleLoad(Owner->dbsMain(), Owner->DBVer(), cmbSchema->Text(), cmbTable->Text(), txtName->text(),
                      D)) {
            if (!IsHiddenInstance()) ShowMsg(u"定義情報を読み込めませんでした。"_s, MB_ICONERROR);
            Abort();
        }
        // FLoaded must be set before the source is built below, because GetSourceCreate() goes
        // through Define(), which copies its state and comment from there.
        FLoaded = D;
        ShowDefine(D);
    }
    // Saved only after ShowDefine(), so that the values recorded are those of the loaded rule and
    // not the ones the controls held before.
    for (auto* R : {rdoSelect, rdoInsert, rdoUpdate, rdoDelete, rdoAlso, rdoInstead}) R->Save();
    cmbSchema->Save();
    cmbTable->Save();
    txtName->Save();
    ShowLoadedSource([this] {
        QStringList Lines;
        GetSourceCreate(Lines);
        return Lines;
    });
}

// ---- Compile and delete

void TfrmRule::ValidateInput() {
    // Abort() ends the validation, so just the first empty field is reported and gets the focus.
    auto Fail = [](const QString& Text, QWidget* Focus) {
        ShowMsg(Text, MB_ICONWARNING);
        Focus->setFocus();
        Abort();
    };
    if (cmbSchema->IsNull()) Fail(u"スキーマ名を入力して下さい。"_s, cmbSchema);
    if (cmbTable->IsNull()) Fail(u"テーブル名を入力して下さい。"_s, cmbTable);
    if (txtName->IsNull()) Fail(u"名前を入力して下さい。"_s, txtName);
}

void TfrmRule::BuildStatements(QStringList& SQL) {
    // The text comes from the controls on the definition tab and from the script on the source
    // tab. Any other tab leaves Body empty, and then not even the DROP is added.
    QStringList Body;
    if (pagObject->currentWidget() == tabDefine)
        GetSourceCreate(Body);
    else if (SourceTabActive())
        Body = ScriptLines();
    // An empty change stays empty: the DROP alone is no change.
    if (TrimBlanks(Body.join(u"\r\n"_s)).isEmpty()) return;
    // The DROP must precede the CREATE in the same list. It goes without CASCADE, so the server
    // refuses it while other objects depend on the rule.
    if (!IsNew()) GetSourceDrop(SQL, false);
    SQL << Body;
}

unsigned TfrmRule::EmptyChangeIcon() const {
    return MB_ICONWARNING;
}

void TfrmRule::ReloadAfterCompile() {
    RefreshObjectWindows();
    pagObjectChange();
}

QString TfrmRule::DropStatement(bool Cascade) const {
    QStringList Lines;
    GetSourceDrop(Lines, Cascade);
    // RuleSourceDrop() adds two entries, the statement and a ";" line; only the first is wanted
    // here, for example DROP RULE "r" ON "s"."t" CASCADE.
    return Lines.first();
}

void TfrmRule::AfterDelete() {
    RefreshObjectWindows();
}

// ---- Registration

void RegisterRuleWindow() {
    TkxDefinitionWindow Entry;
    Entry.Create = TkxTableObjectWindowCreate(&TfrmRule::Open);
    Entry.GetScript = &TfrmRule::GetScript;
    RegisterDefinitionWindow(u"TfrmRule"_s, Entry);
}
