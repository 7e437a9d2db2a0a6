/*
 * Shows who holds which privilege on one database object and turns the user's changes into GRANT
 * and REVOKE statements. ShowData builds one row a user or role, then reads the object's access
 * list into it. Each row keeps its states twice, as edited and as loaded: the check boxes change
 * the first half, and AddStatements compares the two. The index of a privilege in FPrivileges ties
 * together list columns, check box rows and sub-items, so that order must not change while a list
 * is shown. Nothing here executes the statements; GetSource and GetSourceReregist only hand them
 * over.
 */
#include "sqlexec/rgrant.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "controls/kxchklst.h"
#include "controls/kxcomctrls.h"
#include "controls/kxforms.h"
#include "controls/kximages.h"
#include "core/kxsub_catalog.h"
#include "core/kxsub_quote.h"
#include "main/fobject.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/messages.h"
#include "platform/ui/waitcursor.h"

using namespace Qt::StringLiterals;

namespace {

const QString kPublic = u"public"_s;

bool IsRoutineKind(int Kind) {
    // These objects are looked up by OID, because overloaded routines share schema and name.
    return Kind == 51 || Kind == 52 || Kind == 128;
}
// Kinds whose objects give PUBLIC a privilege by default.
bool PublicByDefault(int Kind) {
    return (Kind >= 51 && Kind <= 55) || Kind == 128;
}

// The columns every access-list statement reads, after its owner column, for the list A.
QString AclColumns(const QString& Acl) {
    // With the owner as field 0, these are fields 1 to 5: grantee, privilege, grantable, list
    // length and the NULL flag. ReadAcl reads them by number, so a new column belongs at the end,
    // as typtype does in the query for types. Grantee 0 is how the server writes PUBLIC, which has
    // no row in pg_roles.
    return u", CASE WHEN a.grantee = 0 THEN 'public' ELSE gr.rolname END, a.privilege_type, a.is_grantable"
           ", array_length("_s +
           Acl + u", 1), "_s + Acl + u" IS NULL"_s;
}
QString AclJoins(const QString& Acl) {
    // The outer join ON true keeps the object's own row when the list is NULL or empty and
    // aclexplode returns nothing. ReadAcl needs that row to learn the owner and the NULL flag.
    return u" LEFT JOIN LATERAL aclexplode("_s + Acl +
           u") a ON true LEFT JOIN pg_roles gr ON gr.oid = a.grantee"_s;
}

// A name read from the catalog: bare only where QuoteIdent leaves a plain name bare.
QString CatalogIdent(const QString& Name, bool UseLowerName) {
    // A name with upper case letters, blanks or a leading digit, such as "MyTable", fails the
    // pattern and is quoted exactly as the catalog has it, since the server would fold it to lower
    // case when bare.
    static const QRegularExpression Plain(u"^[a-z_][a-z0-9_$]*$"_s);
    return Plain.match(Name).hasMatch() ? QuoteIdent(Name, UseLowerName) : QuoteRawIdent(Name);
}

}  // namespace

// The keyword is compared with the server's privilege_type and written into the statements, so it
// must be the exact SQL word; the caption is only displayed. An unknown kind gives an empty list,
// which leaves the user column alone and produces no statements.
QList<TGrantPrivilege> GrantPrivileges(int Kind) {
    switch (Kind) {
        case 45:
        case 47:
        case 61:
            return {
                {u"DELETE"_s, u"DELETE(データ削除権)"_s},       {u"INSERT"_s, u"INSERT(データ追加権)"_s},
                {u"REFERENCES"_s, u"REFERENCES(制約作成権)"_s}, {u"SELECT"_s, u"SELECT(データ問合せ権)"_s},
                {u"TRIGGER"_s, u"TRIGGER(トリガ作成権)"_s},     {u"TRUNCATE"_s, u"TRUNCATE(データ消去権)"_s},
                {u"UPDATE"_s, u"UPDATE(データ更新権)"_s}};
        case 51:
        case 52:
        case 53:
        case 54:
        case 128:
            return {{u"EXECUTE"_s, u"EXECUTE(関数実行権)"_s}};
        case 55:
            return {{u"USAGE"_s, u"USAGE(関数実行権)"_s}};
        case 58:
            return {{u"SELECT"_s, u"SELECT(データ問合せ権)"_s},
                    {u"UPDATE"_s, u"UPDATE(データ更新権)"_s},
                    {u"USAGE"_s, u"USAGE(関数実行権)"_s}};
        default:
            return {};
    }
}

// The named queries take two parameters, the schema first and the object second, because ReadAcl
// fills them by position and their names differ from kind to kind. An unknown kind returns an
// empty text, which ReadAcl takes as nothing to read.
QString GrantQuerySQL(int Kind, int DBVer) {
    switch (Kind) {
        case 45:
        case 47:
        case 61:
            return u"SELECT ro.rolname"_s + AclColumns(u"cl.relacl"_s) +
                   u" FROM pg_class cl LEFT JOIN pg_namespace na ON cl.relnamespace = na.oid"
                   " LEFT JOIN pg_roles ro ON cl.relowner = ro.oid"_s +
                   AclJoins(u"cl.relacl"_s) +
                   u" WHERE (cl.relkind = 'r' or cl.relkind = 'v' or cl.relkind = 'm' or cl.relkind = 'p'"
                   " or cl.relkind = 'f') AND na.nspname = :SCHEMA AND cl.relname = :TABLE"_s;
        case 51:
        case 52:
        case 128:
            return u"SELECT ro.rolname"_s + AclColumns(u"pr.proacl"_s) +
                   u" FROM pg_proc pr LEFT JOIN pg_namespace na ON pr.pronamespace = na.oid"
                   " LEFT JOIN pg_roles ro ON pr.proowner = ro.oid"_s +
                   AclJoins(u"pr.proacl"_s) + u" WHERE pr.oid = :FUNCTION"_s;
        case 53:
        case 54:
            return u" SELECT rol.rolname"_s + AclColumns(u"pkg.pkgacl"_s) + u" FROM "_s +
                   EdbPackageSubquery(DBVer) +
                   u" pkg LEFT JOIN pg_namespace nsp ON pkg.pkgnamespace = nsp.oid"
                   " LEFT JOIN pg_roles rol ON pkg.pkgowner = rol.oid"_s +
                   AclJoins(u"pkg.pkgacl"_s) +
                   u" WHERE nsp.nspname = :SCHEMA_NAME AND pkg.pkgname = :OBJECT_NAME"_s;
        case 55:
            // Composite types are recognised by their pg_class row of kind 'c', enums and ranges
            // by typtype 'e' and 'r'.
            return u"SELECT ro.rolname"_s + AclColumns(u"ty.typacl"_s) +
                   u", ty.typtype FROM pg_type ty LEFT JOIN pg_namespace na ON ty.typnamespace = na.oid"
                   " LEFT JOIN pg_class cl ON ty.typrelid = cl.oid LEFT JOIN pg_roles ro ON ty.typowner = ro.oid"_s +
                   AclJoins(u"ty.typacl"_s) +
                   u" WHERE (cl.relkind = 'c' OR ty.typtype = 'e' OR ty.typtype = 'r' OR ( ty.typtype = 'b' "
                   u"AND"
                   " ty.typcategory NOT IN('A','B','C','D','E','G','I','N','P','R','S','T','V','X')) )"
                   "AND na.nspname = :SCHEMA AND ty.typname = :TYPE"_s;
        case 58:
            return u"SELECT ro.rolname"_s + AclColumns(u"cl.relacl"_s) +
                   u" FROM pg_class cl LEFT JOIN pg_namespace na ON cl.relnamespace = na.oid"
                   " LEFT JOIN pg_roles ro ON cl.relowner = ro.oid"_s +
                   AclJoins(u"cl.relacl"_s) +
                   u" WHERE  cl.relkind = 'S' AND na.nspname = :SCHEMA AND cl.relname = :SEQUENCE"_s;
        default:
            return {};
    }
}

TfraGrant::TfraGrant(QWidget* AOwner) : QWidget(AOwner) {
    setObjectName(u"fraGrant"_s);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);

    pnlTop = new QWidget(this);
    pnlTop->setObjectName(u"pnlTop"_s);
    auto* Top = new QHBoxLayout(pnlTop);
    lblComment = new QLabel(u"　* : 権限付与済　G : GRANT OPTION　"_s, pnlTop);
    lblComment->setObjectName(u"lblComment"_s);
    grpGrantOption = new QGroupBox(u" 選択したユーザーの権限 / GRANT OPTION "_s, pnlTop);
    grpGrantOption->setObjectName(u"grpGrantOption"_s);
    auto* GrantLayout = new QVBoxLayout(grpGrantOption);
    chkGrant = new TkxCheckListBox(grpGrantOption);
    chkGrant->setObjectName(u"chkGrant"_s);
    // Without a selected row there is nothing the boxes could show or change.
    chkGrant->setEnabled(false);
    GrantLayout->addWidget(chkGrant);
    rdoShowMode = new QGroupBox(u" 表示対象 "_s, pnlTop);
    rdoShowMode->setObjectName(u"rdoShowMode"_s);
    auto* ModeLayout = new QVBoxLayout(rdoShowMode);
    FShowMode = new QButtonGroup(this);
    const QString Modes[] = {u"権限付与済みのユーザーのみ表示"_s, u"全てのユーザーを表示"_s};
    for (int I = 0; I < 2; ++I) {
        auto* B = new QRadioButton(Modes[I], rdoShowMode);
        B->setObjectName(u"rdoShowMode%1"_s.arg(I));
        // The button's id is its index, and that id is the mode ShowMode returns: 0 for holders
        // only, 1 for everyone.
        FShowMode->addButton(B, I);
        ModeLayout->addWidget(B);
    }
    FShowMode->button(0)->setChecked(true);
    Top->addWidget(lblComment);
    Top->addWidget(grpGrantOption, 1);
    Top->addWidget(rdoShowMode);
    Layout->addWidget(pnlTop);

    lstGrant = new TkxListView(this);
    lstGrant->setObjectName(u"lstGrant"_s);
    lstGrant->SetViewStyle(TViewStyle::vsReport);
    lstGrant->SetMultiSelect(true);
    lstGrant->SetReadOnly(true);
    lstGrant->SetRowSelect(true);
    lstGrant->SetSmallImages(&ObjectImages());
    Layout->addWidget(lstGrant, 1);

    qryGrant = new TFDQuery(this);
    qryGrant->setObjectName(u"qryGrant"_s);

    // The order matters: the first call enables the check list and sets its boxes, the second then
    // decides about the grant option boxes.
    connect(lstGrant->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        lstGrantSelectItem();
        lstGrantClick();
    });
    // A click on a row that is already selected changes no selection, so it needs its own
    // connection.
    connect(lstGrant, &QAbstractItemView::clicked, this, [this] { lstGrantClick(); });
    chkGrant->OnClickCheckL = [this](QObject*) { chkGrantClick(); };
    chkGrant->OnClickCheckR = [this](QObject*) { chkGrantClick(); };
    // idClicked comes from the user's clicks only; SetShowMode changes the button without asking
    // for a reload.
    connect(FShowMode, &QButtonGroup::idClicked, this, [this] { rdoShowModeClick(); });
}

TfraGrant::~TfraGrant() = default;

TkxForm* TfraGrant::HostForm() const {
    // Walks up the parents to the nearest TkxForm; null when the frame is not placed in one, which
    // the callers test.
    for (QWidget* W = parentWidget(); W; W = W->parentWidget())
        if (auto* F = qobject_cast<TkxForm*>(W)) return F;
    return nullptr;
}

int TfraGrant::ShowMode() const {
    return FShowMode->checkedId();
}

void TfraGrant::SetShowMode(int Mode) {
    // A mode without a button leaves the current choice as it is.
    if (QAbstractButton* B = FShowMode->button(Mode)) B->setChecked(true);
}

// Sub-items 0 to N - 1 hold the edited state of N privileges: empty for not held, "*" for held,
// "G" for held with grant option.
QString TfraGrant::State(const TListItem* Item, int I) {
    return Item->SubItems().value(I);
}

// The second half, N to 2N - 1, holds the state as read from the server; for a table with 7
// privileges the loaded state of privilege 2 is sub-item 9.
QString TfraGrant::LoadedState(const TListItem* Item, int I) const {
    return Item->SubItems().value(PrivilegeCount() + I);
}

// Compares the exact name and answers the first match, so a user comes before a role of the same
// name.
TListItem* TfraGrant::FindItem(const QString& Name) const {
    for (int I = 0; I < lstGrant->ItemCount(); ++I)
        if (lstGrant->Item(I)->Caption() == Name) return lstGrant->Item(I);
    return nullptr;
}

// The object's identity and FPrivileges must be set before Rebuild and ReadAcl, which take their
// columns, query and parameters from them. Without a host form or a TfrmObject as its owner the
// call returns early and the list keeps what it had.
void TfraGrant::ShowData(const QString& Schema, const QString& ObjName, TOid pintOid,
                         const QString& pstrTypLst, const QString& pstrDataType) {
    TkxForm* Host = HostForm();
    if (!Host) return;
    auto* Owner = dynamic_cast<TfrmObject*>(Host->OwnerForm());
    if (!Owner) return;
    L_intOID = pintOid;
    L_strTypLst = pstrTypLst;
    FSchema = Schema;
    FObjName = ObjName;
    FObjType = Host->ObjType();
    FUseLowerName = Host->UseLowerName();
    L_strDataType = FObjType == 55 ? pstrDataType : QString();
    FPrivileges = GrantPrivileges(FObjType);

    TkxWaitCursor Wait(crSQLWait);
    lstGrant->BeginUpdate();
    // Ends the update when reading the access list raises, too; otherwise the list would stay
    // frozen.
    struct TEndUpdate {
        TkxListView* List;
        ~TEndUpdate() { List->EndUpdate(); }
    } End{lstGrant};
    Rebuild(Owner);
    ReadAcl(Owner);
    // Mode 0 drops the rows ReadAcl did not mark. The loop runs backwards because deleting a row
    // moves the later ones up, and the marked pointers stay valid because only unmarked rows go.
    if (ShowMode() == 0)
        for (int I = lstGrant->ItemCount() - 1; I >= 0; --I)
            if (!FMarked.contains(lstGrant->Item(I))) lstGrant->DeleteItem(I);
}

void TfraGrant::Rebuild(TfrmObject* Owner) {
    lstGrant->ClearItems();
    // The set holds pointers to the rows just cleared, so it has to be emptied with them.
    FMarked.clear();
    lstGrant->ClearColumns();
    lstGrant->AddColumn({u"ユーザー名"_s, 200, TAlignment::taLeftJustify, false});
    QStringList Rows;
    for (const TGrantPrivilege& P : FPrivileges) {
        lstGrant->AddColumn({P.Keyword, 90, TAlignment::taCenter, false});
        Rows << P.Caption;
    }
    chkGrant->SetItems(Rows);
    // The new rows start unselected, so the boxes wait for a selection.
    chkGrant->setEnabled(false);

    QStringList Users, Roles;
    Owner->GetUser(Users, true);
    Owner->GetRole(Roles);
    const QString Me = Owner->dbsMain().Params().Value(u"User_Name"_s);
    // Both halves are created up front, since Set and chkGrantClick write by index and would run
    // past a shorter list. A table gets 14 empty texts, a sequence 6.
    const QStringList Empty(2 * PrivilegeCount(), QString());
    auto Add = [&](const QString& Name, int Image) {
        TListItem* Item = lstGrant->AddItem(Name);
        Item->SetSubItems(Empty);
        Item->SetImageIndex(Image);
    };
    // The connected user gets its own image, the other users a common one.
    for (const QString& U : Users) Add(U, U == Me && U != kPublic ? 3 : 2);
    for (const QString& R : Roles) Add(R, 68);
}

void TfraGrant::ReadAcl(TfrmObject* Owner) {
    const QString SQL = GrantQuerySQL(FObjType, Owner->DBVer());
    if (SQL.isEmpty()) return;
    qryGrant->SetConnection(&Owner->dbsMain());
    qryGrant->Close();
    qryGrant->SetSQL(SQL);
    if (IsRoutineKind(FObjType)) {
        // An OID is an unsigned 32-bit number, so values above 2147483647 would not fit a signed
        // int; 64 bits hold them all.
        qryGrant->ParamByName(u"FUNCTION"_s).SetAsLargeInt(qint64(L_intOID.Value()));
    } else {
        // The schema, then the object's name.
        qryGrant->Params()[0].SetAsString(FSchema);
        qryGrant->Params()[1].SetAsString(FObjName);
    }
    TFDQueryCloser Closer(*qryGrant);
    qryGrant->Open();
    const int N = PrivilegeCount();
    // Writes the state into both halves, so a freshly loaded row counts as unchanged and GetSource
    // writes nothing for it. It also marks the row as one that holds something.
    auto Set = [&](TListItem* Item, int I, const QString& S) {
        QStringList Sub = Item->SubItems();
        Sub[I] = S;
        Sub[N + I] = S;
        Item->SetSubItems(Sub);
        FMarked.insert(Item);
    };
    for (; !qryGrant->Eof(); qryGrant->Next()) {
        // A NULL list means that no GRANT or REVOKE has touched the object, and the server then
        // applies its built-in rights. A function owned by app shows "*" in the rows app and
        // public; a table shows it for the owner only.
        if (qryGrant->Fields(5).AsBoolean()) {
            // A NULL list: the owner's, and for routines and types PUBLIC's, default rights.
            QStringList Names{qryGrant->Fields(0).AsString()};
            if (PublicByDefault(FObjType)) Names << kPublic;
            for (const QString& Name : Names)
                if (TListItem* Item = FindItem(Name))
                    for (int I = 0; I < N; ++I) Set(Item, I, u"*"_s);
            continue;
        }
        // An empty list that is not NULL still yields the object's row, but without a privilege:
        // everything was revoked, so nothing is marked.
        if (qryGrant->Fields(2).IsNull()) continue;
        const QString Grantee = qryGrant->Fields(1).AsString();
        const QString Privilege = qryGrant->Fields(2).AsString();
        const bool Grantable = qryGrant->Fields(3).AsBoolean();
        for (int I = 0; I < N; ++I) {
            // A privilege the list has no column for matches no keyword and is passed over.
            if (FPrivileges[I].Keyword != Privilege) continue;
            // Goes through all rows, unlike FindItem, so a name listed both as user and as role
            // gets its state in each. Several grantors can send the same privilege for one
            // grantee, hence the look at the state already set.
            for (int J = 0; J < lstGrant->ItemCount(); ++J) {
                TListItem* Item = lstGrant->Item(J);
                if (Item->Caption() != Grantee) continue;
                // Granted with grant option by any grantor counts as "G".
                Set(Item, I, Grantable || State(Item, I) == u"G"_s ? u"G"_s : u"*"_s);
            }
        }
    }
}

void TfraGrant::lstGrantClick() {
    const QList<TListItem*> Selected = lstGrant->SelectedItems();
    if (Selected.isEmpty()) return;
    // PostgreSQL accepts no grant option for PUBLIC, so its boxes are disabled when public is the
    // only row selected. In a mixed selection they stay enabled for the others, and chkGrantClick
    // treats public apart.
    const bool PublicOnly = Selected.size() == 1 && Selected.first()->Caption() == kPublic;
    for (int I = 0; I < chkGrant->Count(); ++I) chkGrant->SetItemEnabledR(I, !PublicOnly);
}

void TfraGrant::lstGrantSelectItem() {
    // Returns before the check list is enabled; the value is non-empty only for kind 55.
    if (L_strDataType == u"p"_s) return;
    const QList<TListItem*> Selected = lstGrant->SelectedItems();
    chkGrant->setEnabled(!Selected.isEmpty());
    if (Selected.isEmpty()) return;
    // Sums up one privilege over the selection: with three rows selected, 0 holders give an
    // unchecked box, 3 a checked one, and 1 or 2 a grayed one.
    auto StateOf = [&](int Count) {
        if (Count == 0) return TCheckBoxState::cbUnchecked;
        return Count == Selected.size() ? TCheckBoxState::cbChecked : TCheckBoxState::cbGrayed;
    };
    for (int I = 0; I < PrivilegeCount() && I < chkGrant->Count(); ++I) {
        // "G" counts as held as well. For rows with "*", "G" and an empty state Held is 2 and
        // WithOption 1, so both boxes are grayed.
        int Held = 0, WithOption = 0;
        for (const TListItem* Item : Selected) {
            const QString S = State(Item, I);
            if (!S.isEmpty()) ++Held;
            if (S == u"G"_s) ++WithOption;
        }
        chkGrant->SetStateL(I, StateOf(Held));
        chkGrant->SetStateR(I, StateOf(WithOption));
    }
}

// Applies the state of the whole check list, not just of the clicked box, to the selected rows.
// That works because lstGrantSelectItem has set the other boxes from the same rows, with gray
// standing for differences.
void TfraGrant::chkGrantClick() {
    if (TkxForm* Host = HostForm()) Host->SetModified(true);
    for (TListItem* Item : lstGrant->SelectedItems()) {
        QStringList Sub = Item->SubItems();
        const bool IsPublic = Item->Caption() == kPublic;
        for (int I = 0; I < PrivilegeCount() && I < chkGrant->Count(); ++I) {
            // A reference into the copied list, so the right box's switch below works on what the
            // left box's switch has just written.
            QString& S = Sub[I];
            // A grayed box leaves each item as it is; a checked left box keeps a grant option,
            // which the right box decides.
            switch (chkGrant->GetStateL(I)) {
                case TCheckBoxState::cbUnchecked:
                    // Giving up the privilege gives up its grant option too; yet if the right box
                    // is still checked, the next switch sets "G" again.
                    S.clear();
                    break;
                case TCheckBoxState::cbChecked:
                    if (S.isEmpty()) S = u"*"_s;
                    break;
                case TCheckBoxState::cbGrayed:
                    break;
            }
            switch (chkGrant->GetStateR(I)) {
                case TCheckBoxState::cbChecked:
                    // A checked grant option implies the privilege, so even an empty state becomes
                    // "G"; public gets the plain "*" instead.
                    S = IsPublic ? u"*"_s : u"G"_s;
                    break;
                case TCheckBoxState::cbUnchecked:
                    // Only the option is taken away; an empty state stays empty.
                    if (S == u"G"_s) S = u"*"_s;
                    break;
                case TCheckBoxState::cbGrayed:
                    break;
            }
        }
        // Only the first half has changed. The loaded half must stay as it was, since
        // AddStatements finds the change by comparing the two.
        Item->SetSubItems(Sub);
    }
}

void TfraGrant::rdoShowModeClick() {
    // The frame does not refill itself but asks the host form, because ShowData needs arguments
    // that come from outside.
    if (TkxForm* Host = HostForm()) SendMessage(Host, WM_REFRESHLIST);
    // Read after the request, as Rebuild switches the check list off.
    chkGrant->setEnabled(lstGrant->SelCount() > 0);
}

QString TfraGrant::ObjectText() const {
    const QString Name = CatalogIdent(FSchema, FUseLowerName) + u'.' + CatalogIdent(FObjName, FUseLowerName);
    // Routines need their argument types, since the name alone does not tell overloads apart: kind
    // 52 with app, calc and "integer" gives FUNCTION app.calc(integer) when both names stay bare.
    // Other kinds leave Args unused.
    const QString Args = u'(' + L_strTypLst + u')';
    switch (FObjType) {
        case 45:
        case 47:
        case 61:
            return u"TABLE "_s + Name;
        case 51:
            return u"PROCEDURE "_s + Name + Args;
        case 52:
        case 128:
            return u"FUNCTION "_s + Name + Args;
        case 53:
        case 54:
            return u"PACKAGE "_s + Name;
        case 55:
            return u"TYPE "_s + Name;
        case 58:
            return u"SEQUENCE "_s + Name;
        default:
            return Name;
    }
}

QString TfraGrant::Grantee(const TListItem* Item) const {
    return CatalogIdent(Item->Caption(), FUseLowerName);
}

// Writes what leads from the loaded state to the current one; an unchanged pair is skipped unless
// All is set. Empty to "*" gives a GRANT, "*" to "G" a GRANT with grant option, "G" to "*" only
// the REVOKE of the option, and any held state to empty a full REVOKE. The ";" is added as a
// separate line after each statement.
void TfraGrant::AddStatements(QStringList& S, const QString& Object, const TListItem* Item, int I,
                              bool All) const {
    const QString Current = State(Item, I);
    const QString Loaded = LoadedState(Item, I);
    if (!All && Current == Loaded) return;
    const QString P = FPrivileges[I].Keyword;
    const QString G = Grantee(Item);
    if (Current == u"G"_s) {
        S << u"GRANT "_s + P + u" ON "_s + Object + u" TO "_s + G + u" WITH GRANT OPTION"_s << u";"_s;
    } else if (Current == u"*"_s) {
        // Only the grant option goes; the privilege itself stays held throughout.
        if (Loaded == u"G"_s)
            S << u"REVOKE GRANT OPTION FOR "_s + P + u" ON "_s + Object + u" FROM "_s + G << u";"_s;
        // With All set, a row that went from "G" to "*" gets this GRANT after the REVOKE above, so
        // the plain privilege is there even when the object starts without it.
        if (All || Loaded != u"G"_s) S << u"GRANT "_s + P + u" ON "_s + Object + u" TO "_s + G << u";"_s;
    } else {
        S << u"REVOKE "_s + P + u" ON "_s + Object + u" FROM "_s + G << u";"_s;
    }
}

// Walks the rows in list order and the privileges in column order, so the script is the same for
// the same edits. Without edits S gets nothing.
void TfraGrant::GetSource(QStringList& S) const {
    const QString Object = ObjectText();
    for (int J = 0; J < lstGrant->ItemCount(); ++J)
        for (int I = 0; I < PrivilegeCount(); ++I) AddStatements(S, Object, lstGrant->Item(J), I, false);
}

// Meant for an object that is created anew and so has lost its access list: the unchanged states
// are written too, "*" and "G" as GRANT and empty ones as REVOKE. Rows removed by mode 0 are not
// in the list and get no statement, which is why public needs the separate step at the end.
void TfraGrant::GetSourceReregist(QStringList& S) const {
    const QString Object = ObjectText();
    for (int J = 0; J < lstGrant->ItemCount(); ++J)
        for (int I = 0; I < PrivilegeCount(); ++I) AddStatements(S, Object, lstGrant->Item(J), I, true);
    // A new type or aggregate gives PUBLIC its default right again: take it back when the
    // list hides PUBLIC for holding nothing.
    if ((FObjType == 55 || FObjType == 128) && !FindItem(kPublic))
        for (int I = 0; I < PrivilegeCount(); ++I)
            S << u"REVOKE "_s + FPrivileges[I].Keyword + u" ON "_s + Object + u" FROM "_s +
                     CatalogIdent(kPublic, FUseLowerName)
              << u";"_s;
}
