/*
 * Shows one row security policy and turns the user's edits into SQL. LoadObject fills the controls
 * from the catalog, Define gathers them back into a TPolicyDefine, and the GetSource methods write
 * statements from that record. BuildStatements then chooses among CREATE, ALTER and DROP by
 * whether the policy is new and which tab is active. The change handlers share L_bIsLoad, which
 * keeps them from marking the window modified while a load fills the definition controls. A load
 * sets the command before the expressions, because applying a command empties the editor it locks.
 */
#include "objwin/table/fpolicy.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include <Qsci/qscilexer.h>

#include "controls/kxcomctrls.h"
#include "controls/kximages.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_text.h"
#include "main/fobject.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/exception.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Multiple selection is switched on for ListKeySpace, which flips the check marks of all selected
// rows but the focused one. The check marks are the data here; Define reads them and ignores the
// selection.
TkxListView* RoleList(QWidget* Parent, const char* Name) {
    auto* L = new TkxListView(Parent);
    L->setObjectName(QString::fromLatin1(Name));
    L->AddColumn(TListColumn{u"ロール名"_s, 200});
    L->setHeaderHidden(true);
    L->SetCheckboxes(true);
    L->SetMultiSelect(true);
    L->SetRowSelect(true);
    L->SetReadOnly(true);
    L->SetSmallImages(&ObjectImages());
    return L;
}

// Body moves from its old parent to the new panel, which owns it from then on. It takes all the
// spare height, while the label keeps its own.
QWidget* Titled(QWidget* Parent, const QString& Title, QWidget* Body) {
    auto* Panel = new QWidget(Parent);
    auto* L = new QVBoxLayout(Panel);
    L->setContentsMargins(0, 0, 0, 0);
    L->setSpacing(1);
    L->addWidget(new QLabel(Title, Panel));
    Body->setParent(Panel);
    L->addWidget(Body, 1);
    return Panel;
}

void HideLeftBar(TkxMemo* Memo) {
    for (int Margin = 0; Margin < 3; ++Margin) Memo->setMarginWidth(Margin, 0);
}

}  // namespace

TfrmPolicy::TfrmPolicy(TfrmObjectIntf* AOwner, TSourceMode Mode) : TkxDefineForm(AOwner, okPolicy, Mode) {
    // No colour strip in this window.
    pnlPersonalColor->hide();
    auto* Table = new TkxDropDownComboBox(pnlName);
    Table->OnDropDown = [this] { cmbTableNameDropDown(); };
    cmbTableName = Table;
    cmbTableName->setObjectName(u"cmbTableName"_s);
    cmbTableName->setEditable(true);
    cmbTableName->AutoSave = true;
    cmbTableName->setMinimumWidth(160);
    auto* lblTable = new QLabel(u"テーブル"_s, pnlName);
    lblTable->setBuddy(cmbTableName);
    // Each insertion at At pushes lblName to the right, which gives the order table label, table
    // box, gap of 8, name label. If the panel has another kind of layout, the new controls are not
    // placed in it.
    if (auto* Names = qobject_cast<QHBoxLayout*>(pnlName->layout())) {
        const int At = Names->indexOf(lblName);
        Names->insertWidget(At, lblTable);
        Names->insertWidget(At + 1, cmbTableName);
        Names->insertSpacing(At + 2, 8);
    }
    connect(cmbTableName, &TkxCustomComboBox::Change, this, [this] {
        if (!L_bIsLoad) SetModified(true);
    });

    BuildDefineTab();
    tabSource = AddPage(u"tabSource"_s, u"ソース"_s);
    auto* SourceLayout = new QVBoxLayout(tabSource);
    SourceLayout->setContentsMargins(0, 0, 0, 0);
    txtSource = new TkxMemo(tabSource, this);
    txtSource->setObjectName(u"txtSource"_s);
    SourceLayout->addWidget(txtSource);
    connect(txtSource, &QsciScintilla::textChanged, this, [this] {
        if (!L_bIsLoad) SetModified(true);
    });

    qryPolicy = new TFDQuery(this);
    qryPolicy->setObjectName(u"qryPolicy"_s);
    qryList = new TFDQuery(this);
    qryList->setObjectName(u"qryList"_s);
    // Without an owner the high number selects the query for newer servers. This text is
    // provisional in any case: ReadPolicyDefine sets the SQL again with the real server version.
    qryPolicy->SetSQL(PolicyQuerySQL(AOwner ? AOwner->DBVer() : 999999));
    qryList->SetSQL(PolicyRoleQuerySQL());
}

void TfrmPolicy::BuildDefineTab() {
    auto* Layout = new QVBoxLayout(tabDefine);
    Layout->setContentsMargins(4, 4, 4, 4);

    grpCommandType = new QGroupBox(u"コマンド種類"_s, tabDefine);
    grpCommandType->setObjectName(u"grpCommandType"_s);
    auto* Commands = new QHBoxLayout(grpCommandType);
    // B is a reference to the member pointer, so the call itself fills rdoAll and the others. The
    // buttons share one parent, which makes them exclude each other.
    auto Radio = [&](TkxRadioButton*& B, const char* Name, const QString& Caption) {
        B = new TkxRadioButton(grpCommandType);
        B->setObjectName(QString::fromLatin1(Name));
        B->setText(Caption);
        Commands->addWidget(B);
        // clicked fires for the user's clicks but not for setChecked, so code that checks a button
        // has to call OnRadioChange itself, as LoadObject does.
        connect(B, &QRadioButton::clicked, this, [this] {
            OnRadioChange();
            if (!L_bIsLoad) SetModified(true);
        });
    };
    // These captions are also SQL keywords: CheckedCommand returns the text of the checked button
    // and it ends up in the FOR clause. They must not be translated.
    Radio(rdoAll, "rdoAll", u"ALL"_s);
    Radio(rdoSelect, "rdoSelect", u"SELECT"_s);
    Radio(rdoInsert, "rdoInsert", u"INSERT"_s);
    Radio(rdoUpdate, "rdoUpdate", u"UPDATE"_s);
    Radio(rdoDelete, "rdoDelete", u"DELETE"_s);
    Commands->addStretch(1);
    Layout->addWidget(grpCommandType);

    auto* Lists = new QHBoxLayout;
    lstUser = RoleList(tabDefine, "lstUser");
    lstRole = RoleList(tabDefine, "lstRole");
    Lists->addWidget(Titled(tabDefine, u"ユーザー"_s, lstUser));
    Lists->addWidget(Titled(tabDefine, u"ロール"_s, lstRole));
    Layout->addLayout(Lists, 1);
    for (TkxListView* L : {lstUser, lstRole}) {
        // A click on a row marks the policy as modified even if it changes no check mark. The
        // space key does not come this way, so the event filter handles it.
        connect(L, &QAbstractItemView::clicked, this, [this] {
            if (!L_bIsLoad) SetModified(true);
        });
        L->installEventFilter(this);
    }

    auto* Editors = new QHBoxLayout;
    txtSecurity = new TkxMemo(tabDefine, this);
    txtSecurity->setObjectName(u"txtSecurity"_s);
    txtWithCheck = new TkxMemo(tabDefine, this);
    txtWithCheck->setObjectName(u"txtWithCheck"_s);
    Editors->addWidget(Titled(tabDefine, u"セキュリティバリア制約"_s, txtSecurity));
    Editors->addWidget(Titled(tabDefine, u"WITH CHECK制約"_s, txtWithCheck));
    Layout->addLayout(Editors, 1);
    for (TkxMemo* M : {txtSecurity, txtWithCheck})
        connect(M, &QsciScintilla::textChanged, this, [this] {
            // The editors also report changes made by code, such as the clearing and filling in
            // LoadObject, hence the test of the load flag.
            if (!L_bIsLoad) SetModified(true);
        });
}

QWidget* TfrmPolicy::Open(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                          TOpenMode OpenMode, const QString& TableName) {
    Q_UNUSED(OpenMode);
    TkxDefineTarget Target;
    Target.Schema = Schema;
    Target.ObjectName = ObjectName;
    Target.TableName = TableName;
    return OpenWindow<TfrmPolicy>(AOwner, okPolicy, Target);
}

void TfrmPolicy::GetScript(const TkxScriptRequest& R) {
    WriteScript<TfrmPolicy>(R);
}

// ---- Caption and tabs

void TfrmPolicy::SetTargetControls(const TkxDefineTarget& Target) {
    TkxDefineForm::SetTargetControls(Target);
    cmbTableName->SetText(Target.TableName);
}

TkxDefineTarget TfrmPolicy::CaptionTarget() const {
    TkxDefineTarget T = TkxDefineForm::CaptionTarget();
    T.TableName = cmbTableName->Text();
    return T;
}

void TfrmPolicy::ChangedIsNew() {
    TkxDefineForm::ChangedIsNew();
    // A new policy has no source to show yet. With this tab hidden, the statements for it come
    // from the definition tab.
    pagObject->setTabVisible(pagObject->indexOf(tabSource), !IsNew());
}

void TfrmPolicy::AfterOpen() {
    // The editors' settings came with the construction; these two show no left bar.
    HideLeftBar(txtSecurity);
    HideLeftBar(txtWithCheck);
}

void TfrmPolicy::FormShow() {
    TkxDefineForm::FormShow();
    if (!txtName->text().isEmpty() && SourceTabActive()) txtSource->setFocus();
}

TkxMemo* TfrmPolicy::CodeAssistEditor(TkxMemo* Asking) const {
    Q_UNUSED(Asking);
    // The definition tab gets no assist editor, although it holds two memos of its own.
    return pagObject->currentWidget() == tabDefine ? nullptr : txtSource;
}

// ---- Loading

void TfrmPolicy::LoadObject() {
    // The destructor runs on every way out, including the unwinding after Abort, so a failed load
    // does not leave the window marked as modified either.
    struct TEnd {
        TfrmPolicy* Self;
        ~TEnd() { Self->SetModified(false); }
    } End{this};
    TkxWaitCursor Wait(crSQLWait);
    TfrmObjectIntf* Owner = OwnerForm();
    if (!Owner) Abort();
    qryPolicy->SetConnection(&Owner->dbsMain());
    qryList->SetConnection(&Owner->dbsMain());
    L_bIsLoad = true;
    txtSecurity->Lines.Clear();
    txtWithCheck->Lines.Clear();
    TPolicyDefine D;
    // The empty OID list leaves every role unchecked. The three kept fields are reset because no
    // control shows them, and values of a policy loaded earlier would otherwise reach the new
    // one's statements.
    if (IsNew()) {
        grpCommandType->setEnabled(true);
        rdoAll->setChecked(true);
        OnRadioChange();
        ReadPolicyRoles(*qryList, QString(), D);
        FLoadedWithRoles = false;
        FRestrictive = false;
        FComment.clear();
    } else {
        // The command of a policy cannot be changed.
        grpCommandType->setEnabled(false);
        // These three are the key of the catalog lookup and have to match the stored names
        // exactly; ReadPolicyDefine fills the rest of the record.
        D.Schema = cmbSchema->Text();
        D.Table = cmbTableName->Text();
        D.Name = txtName->text();
        if (!ReadPolicyDefine(*qryPolicy, Owner->DBVer(), D)) {
            // A hidden instance has no user to answer a message box, so it just aborts.
            if (!IsHiddenInstance()) ShowMsg(u"定義情報を読み込めませんでした。"_s, MB_ICONERROR);
            Abort();
        }
        // The button comes first, since OnRadioChange reads the checked button. The texts follow
        // it, because it empties the editor that the command locks.
        CommandButton(D.Command)->setChecked(true);
        OnRadioChange();
        txtSecurity->Lines.SetText(D.Using);
        txtWithCheck->Lines.SetText(D.WithCheck);
        // No control holds these values. They are kept here so that Define can hand them back when
        // statements are built.
        FLoadedWithRoles = D.LoadedWithRoles;
        FRestrictive = D.Restrictive;
        FComment = D.Comment;
    }
    LoadRoles(D);
    // From here the change handlers work again. Filling txtSource below therefore sets the
    // modified mark, which End takes back when the method returns.
    L_bIsLoad = false;
    // The source is built from the controls through Define, so it has to wait until LoadRoles has
    // set the check marks. Clearing the undo history keeps an undo from bringing back the text of
    // an earlier load.
    if (SourceTabActive() || IsHiddenInstance()) {
        QStringList Lines;
        GetSourceCreate(Lines);
        txtSource->Lines.SetText(Lines.join(u"\r\n"_s));
        txtSource->ClearUndo();
        txtSource->SetRowCol(0, 0);
    }
}

void TfrmPolicy::LoadRoles(const TPolicyDefine& D) {
    // The name the connection logged in with; the matching row in the user list gets an icon of
    // its own.
    const QString Me = OwnerForm() ? OwnerForm()->dbsMain().Params().Value(u"User_Name"_s) : QString();
    for (TkxListView* L : {lstUser, lstRole}) {
        L->BeginUpdate();
        L->ClearItems();
    }
    for (const TPolicyRole& R : D.Users) {
        TListItem* Item = lstUser->AddItem(R.Name);
        Item->SetImageIndex(R.Name == Me ? 2 : 3);
        Item->SetChecked(R.Checked);
    }
    for (const TPolicyRole& R : D.Roles) {
        TListItem* Item = lstRole->AddItem(R.Name);
        Item->SetImageIndex(68);
        Item->SetChecked(R.Checked);
    }
    for (TkxListView* L : {lstUser, lstRole}) L->EndUpdate();
}

// ---- Controls

TkxRadioButton* TfrmPolicy::CommandButton(const QString& Command) const {
    if (Command == u"SELECT") return rdoSelect;
    if (Command == u"INSERT") return rdoInsert;
    if (Command == u"UPDATE") return rdoUpdate;
    if (Command == u"DELETE") return rdoDelete;
    // An unknown command falls back to ALL, and CheckedCommand does the same when no button is
    // checked, so the two agree on the default.
    return rdoAll;
}

QString TfrmPolicy::CheckedCommand() const {
    for (TkxRadioButton* B : {rdoSelect, rdoInsert, rdoUpdate, rdoDelete})
        if (B->isChecked()) return B->text();
    return u"ALL"_s;
}

// Locking an editor discards its text. Clicking INSERT and then ALL leaves the USING editor open
// but empty; the old expression comes back only with a new load.
void TfrmPolicy::SetEditorState(TkxMemo* Memo, bool ReadOnly) {
    const QColor Paper = ReadOnly ? palette().color(QPalette::Button) : QColor(Qt::white);
    if (ReadOnly) Memo->Lines.Clear();
    Memo->SetReadOnly(ReadOnly);
    Memo->setPaper(Paper);
    // Lexer styles paint their own background, so the memo's paper colour alone would not show
    // behind styled text. Style -1 means all styles.
    if (QsciLexer* Lexer = Memo->lexer()) Lexer->setPaper(Paper, -1);
}

// INSERT locks the USING editor, SELECT and DELETE lock the WITH CHECK editor, and ALL and UPDATE
// leave both open.
void TfrmPolicy::OnRadioChange() {
    const QString Command = CheckedCommand();
    SetEditorState(txtSecurity, PolicyUsingReadOnly(Command));
    SetEditorState(txtWithCheck, PolicyWithCheckReadOnly(Command));
}

void TfrmPolicy::cmbTableNameDropDown() {
    TfrmObject* Owner = ObjectWindow();
    if (!Owner) return;
    QStringList Names;
    Owner->GetObject(Names, cmbSchema->Text(), u"TABLE"_s);
    // clear() also empties the edit field of an editable box, so the typed name is saved first and
    // put back after the list is filled. The names are read again on each drop-down because the
    // schema may have changed.
    const QString Text = cmbTableName->Text();
    cmbTableName->clear();
    cmbTableName->addItems(Names);
    cmbTableName->SetText(Text);
}

// Each item flips by itself, so a mixed selection stays mixed: checked, unchecked becomes
// unchecked, checked. Without a focused item the current row is -1 and all selected items flip.
void TfrmPolicy::ListKeySpace(TkxListView* List) {
    const QModelIndex Current = List->currentIndex();
    for (TListItem* Item : List->SelectedItems())
        if (Item->Index() != Current.row()) Item->SetChecked(!Item->Checked());
    if (!L_bIsLoad) SetModified(true);
}

bool TfrmPolicy::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Space)
        for (TkxListView* L : {lstUser, lstRole})
            if (Watched == L) ListKeySpace(L);
    // The key is passed on and not swallowed, because the list must still toggle the focused item,
    // which ListKeySpace left out.
    return TkxDefineForm::eventFilter(Watched, Event);
}

// ---- Statements

TPolicyDefine TfrmPolicy::Define() const {
    TPolicyDefine D;
    D.Schema = cmbSchema->Text();
    D.Table = cmbTableName->Text();
    D.Name = txtName->text();
    // The names of an existing policy are in catalog spelling and are quoted as they stand; those
    // typed for a new one go through QuoteIdent instead.
    D.RawNames = !IsNew();
    D.Command = CheckedCommand();
    auto Roles = [](const TkxListView* L) {
        QList<TPolicyRole> R;
        // Unchecked roles are copied too. The statement builders filter by the Checked flag.
        for (int I = 0; I < L->ItemCount(); ++I) R << TPolicyRole{L->Item(I)->Caption(), L->Item(I)->Checked()};
        return R;
    };
    D.Users = Roles(lstUser);
    D.Roles = Roles(lstRole);
    D.Using = txtSecurity->Lines.Text();
    D.WithCheck = txtWithCheck->Lines.Text();
    D.Restrictive = FRestrictive;
    D.Comment = FComment;
    D.LoadedWithRoles = FLoadedWithRoles;
    return D;
}

// True where a complete script is wanted rather than an ALTER. For an existing policy
// BuildStatements also takes it as the sign that a DROP must come first.
bool TfrmPolicy::NeedsCreate() const {
    return IsNew() || IsHiddenInstance() || SourceTabActive();
}

void TfrmPolicy::GetSourceCreate(QStringList& Lines) const {
    TkxWaitCursor Wait(crSQLWait);
    PolicySourceCreate(Define(), Lines);
}

void TfrmPolicy::GetSourceAlter(QStringList& Lines) const {
    PolicySourceAlter(Define(), Lines);
}

void TfrmPolicy::GetSourceDrop(QStringList& Lines) const {
    PolicySourceDrop(Define(), Lines);
}

QStringList TfrmPolicy::ScriptLines() const {
    QStringList Lines;
    for (int I = 0; I < txtSource->Lines.Count(); ++I) Lines << txtSource->Lines[I];
    return Lines;
}

// ---- Compile and delete

void TfrmPolicy::ValidateInput() {
    TkxDefineForm::ValidateInput();
    // Checked on the definition tab only, since on the source tab the text itself names the table.
    if (pagObject->currentWidget() == tabDefine && cmbTableName->IsNull()) {
        ShowMsg(u"テーブル名を入力して下さい。"_s, MB_ICONWARNING);
        cmbTableName->setFocus();
        Abort();
    }
}

void TfrmPolicy::BuildStatements(QStringList& SQL) {
    // The name must be free before it is created again, so the DROP leads. A visible window on its
    // definition tab skips it for an existing policy and writes one ALTER. From the source tab the
    // editor's lines follow the DROP unchanged.
    if (!IsNew() && NeedsCreate()) GetSourceDrop(SQL);
    if (pagObject->currentWidget() == tabDefine) {
        if (NeedsCreate())
            GetSourceCreate(SQL);
        else
            GetSourceAlter(SQL);
    } else if (SourceTabActive()) {
        SQL << ScriptLines();
    }
}

unsigned TfrmPolicy::EmptyChangeIcon() const {
    return MB_ICONWARNING;
}

QString TfrmPolicy::HistoryTableName() const {
    return cmbTableName->Text();
}

void TfrmPolicy::ReloadAfterCompile() {
    RefreshObjectWindows();
    pagObjectChange();
}

// GetSourceDrop gives "DROP POLICY p", "ON s.t" and ";". Without the last line, joined by a blank,
// that is the single statement "DROP POLICY p ON s.t". Cascade has no use here, and
// DeleteAsksCascade never offers it.
QString TfrmPolicy::DropStatement(bool Cascade) const {
    Q_UNUSED(Cascade);
    QStringList L;
    GetSourceDrop(L);
    L.removeLast();  // the ";" line
    return L.join(u' ');
}

void TfrmPolicy::AfterDelete() {
    RefreshObjectWindows();
}

void RegisterPolicyWindow() {
    TkxDefinitionWindow Entry;
    // Open needs the table's name besides schema and object name, so it is registered through the
    // adapter for objects that belong to a table.
    Entry.Create = TkxTableObjectWindowCreate(&TfrmPolicy::Open);
    Entry.GetScript = [](const TkxScriptRequest& R) { TfrmPolicy::GetScript(R); };
    RegisterDefinitionWindow(u"TfrmPolicy"_s, std::move(Entry));
}
