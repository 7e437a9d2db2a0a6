/*
 * Shows and edits how a relation is stored: logging, tablespace, autovacuum options, ON COMMIT
 * behaviour and parent tables, and writes the matching SQL clauses. Init takes the names, fills
 * the type choices and prepares the query texts; ShowDefine then reads the catalogs into the
 * controls, and Save is called on the controls whose changes are asked for later. The controls
 * themselves hold the state: the Create and Alter methods build their source from texts, check
 * marks, change flags and even enabled states. Parent rows in the grid carry a number that ties
 * them to the catalog rows, 0 marking a row added by hand.
 */
#include "objwin/table/rstorage.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdint>

#include "controls/kxforms.h"
#include "controls/kxgrid.h"
#include "controls/kximages.h"
#include "controls/kxstdctl.h"
#include "core/kxmainintf.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_records.h"
#include "main/fobject.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/waitcursor.h"

using namespace Qt::StringLiterals;

namespace {

// These captions also act as values: GetStorageType compares the text of cmbStorageType with them,
// so the combo has to be filled from these constants.
const QString kNormal = u"標準"_s;
const QString kPartition = u"継承"_s;
const QString kTemp = u"一時表"_s;

// A control named Name.
template <class T>
T* Named(T* Control, const QString& Name) {
    Control->setObjectName(Name);
    return Control;
}
// A control on Parent named Name with the caption Text.
template <class T>
T* Captioned(QWidget* Parent, const QString& Name, const QString& Text) {
    T* Control = Named(new T(Parent), Name);
    Control->setText(Text);
    return Control;
}

// A widget's own enabled setting, whatever its parents' (a disabled host page disables every
// child's isEnabled(), not their settings).
bool OwnEnabled(const QWidget* W) {
    // Qt sets this attribute when the widget itself is disabled, not when a parent is.
    // GetSourceAlterV turns disabled controls into RESET entries and must not react to a disabled
    // page.
    return !W->testAttribute(Qt::WA_ForceDisabled);
}

// A widget's own visible setting: not hidden by hide() or setVisible(false). A child of a
// window that was never shown counts as visible unless it was hidden itself.
bool OwnVisible(const QWidget* W) {
    // Qt marks a new child as hidden until it is first shown, so isHidden() alone would call an
    // untouched control hidden. The second test asks whether show or hide was ever called on it.
    return !W->isHidden() || !W->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

// A parent table as typed: each part of a qualified name quoted where it needs it.
QString QuoteParentName(const QString& Name) {
    // A dot makes the text a list of parts to be quoted one by one; without one the whole text is
    // a single name.
    return Name.contains(u'.') ? QuoteIdentList(Name, false, u"."_s) : QuoteIdent(Name);
}

// The tablespace combo fills its items when it drops down.
class TStorageTBSCombo : public TkxComboBox {
public:
    TStorageTBSCombo(TfraStorage* Frame, QWidget* Parent) : TkxComboBox(Parent), FFrame(Frame) {}
    // The items are filled before the base class opens the list, so every drop-down offers the
    // tablespaces as they are now.
    void showPopup() override {
        FFrame->cmbTBSDropDown();
        TkxComboBox::showPopup();
    }

private:
    TfraStorage* FFrame;
};

// The storage, vacuum and partition statements share these two parameter names; a new statement
// used with this helper needs both.
void BindNames(TFDQuery& Q, const QString& Schema, const QString& Name) {
    Q.ParamByName(u"SCHEMA"_s).SetAsWideString(Schema);
    Q.ParamByName(u"TBLNAME"_s).SetAsWideString(Name);
}

// Field text, null kept null.
QString FieldText(TFDQuery& Q, int Index) {
    // The difference between null and empty counts later: ShowDefine tests isNull() to see whether
    // an option is set at all.
    TFDField& F = Q.Fields(Index);
    return F.IsNull() ? QString() : F.AsString();
}

// Expects an open query with schema, name and row number in that order, and closes it, so the
// caller can give the query its next text.
QList<TStorageParent> ReadParentRows(TFDQuery& Q) {
    QList<TStorageParent> Parents;
    for (Q.First(); !Q.Eof(); Q.Next())
        Parents.append({Q.Fields(0).AsString(), Q.Fields(1).AsString(), Q.Fields(2).AsInteger()});
    Q.Close();
    return Parents;
}

// The reads behind ReadStorageDefine and ShowDefine, on three queries that hold the texts.
void ReadFacts(TFDQuery& Q, TStorageDefine& D) {
    // Without a row Found stays false and the other members keep their defaults. Of the
    // persistence values, p sets Logged, t sets Temporary, and u (unlogged) leaves both false.
    Q.Open();
    if (!Q.Eof()) {
        D.Found = true;
        D.Persistence = Q.Fields(0).AsString();
        D.Logged = D.Persistence == u"p";
        D.Temporary = D.Persistence == u"t";
        // Null when the relation lies in the database's default tablespace, because pg_class then
        // stores 0 and the join finds nothing. DatabaseTablespace holds the name of that default.
        D.OwnTablespace = FieldText(Q, 1);
        // A reltoastrelid of 0 means there is no TOAST table. It is read as a large integer
        // because an oid can exceed the signed 32-bit range.
        D.HasToast = !Q.Fields(2).IsNull() && Q.Fields(2).AsLargeInt() != 0;
        D.RelKind = Q.Fields(3).AsString();
        D.DatabaseTablespace = FieldText(Q, 4);
    }
    Q.Close();
}

// True when the query returned a row; the options then fill D.
bool ReadVacuum(TFDQuery& Q, TStorageDefine& D, std::array<QString, 2 * StorageParamCount>& Columns) {
    // The column order comes from VacuumQuerySQL: with ten parameters, 0 to 9 are the table's
    // options, 10 to 19 the TOAST table's, and 20 and 21 the two enabled options once more as
    // plain text.
    Q.Open();
    const bool Found = !Q.Eof();
    if (Found) {
        D.VacuumFound = true;
        for (int I = 0; I < 2 * StorageParamCount; ++I) Columns[size_t(I)] = FieldText(Q, I);
        for (int I = 1; I < StorageParamCount; ++I) {
            D.Vacuum[size_t(I)] = Columns[size_t(I)];
            D.ToastVacuum[size_t(I)] = Columns[size_t(StorageParamCount + I)];
        }
        // Entry 0 takes the text column, which keeps the option as it was written, while
        // Columns[0] holds the value after its cast to boolean.
        D.Vacuum[0] = FieldText(Q, 2 * StorageParamCount);
        D.ToastVacuum[0] = FieldText(Q, 2 * StorageParamCount + 1);
        // An option that is not set counts as false here; whether it was set can still be seen
        // from a null Vacuum[0].
        D.Enabled = !Q.Fields(0).IsNull() && Q.Fields(0).AsBoolean();
        D.ToastEnabled = !Q.Fields(StorageParamCount).IsNull() && Q.Fields(StorageParamCount).AsBoolean();
    }
    Q.Close();
    return Found;
}

// The boolean column as the frame reads it: a non-empty part of "TRUE", in upper case.
bool TrueText(const QString& Text) {
    const QString U = Text.toUpper();
    // Accepts both "t" and "true" in any case; "f" and "false" are no part of TRUE. The empty text
    // needs its own test, since contains() is true for it.
    return !U.isEmpty() && QStringLiteral("TRUE").contains(U);
}

}  // namespace

const QStringList& StorageParamNames() {
    static const QStringList Names = {u"autovacuum_enabled"_s,
                                      u"autovacuum_vacuum_threshold"_s,
                                      u"autovacuum_analyze_threshold"_s,
                                      u"autovacuum_vacuum_scale_factor"_s,
                                      u"autovacuum_analyze_scale_factor"_s,
                                      u"autovacuum_vacuum_cost_delay"_s,
                                      u"autovacuum_vacuum_cost_limit"_s,
                                      u"autovacuum_freeze_min_age"_s,
                                      u"autovacuum_freeze_max_age"_s,
                                      u"autovacuum_freeze_table_age"_s};
    return Names;
}

// Before 90100 there is no relpersistence column, so relistemp stands in and gives t or p.
// ReadFacts reads the columns by position: persistence, tablespace, TOAST oid, kind, database
// tablespace.
QString StorageQuerySQL(int DBVer) {
    const QString Persistence =
        DBVer >= 90100 ? u"CLS.relpersistence"_s : u"CASE WHEN CLS.relistemp THEN 't' ELSE 'p' END"_s;
    return u"SELECT "_s + Persistence +
           u" AS relpersistence, SPC.spcname, CLS.reltoastrelid, CLS.relkind,"
           " (SELECT DT.spcname FROM pg_database DB JOIN pg_tablespace DT ON DT.oid = DB.dattablespace"
           " WHERE DB.datname = current_database()) AS dbspcname"
           " FROM pg_class CLS LEFT JOIN pg_namespace NMS ON NMS.oid = CLS.relnamespace"
           " LEFT JOIN pg_tablespace SPC ON SPC.oid = CLS.reltablespace"
           " WHERE NMS.nspname = :SCHEMA AND CLS.relname = :TBLNAME"_s;
}

// Turns the reloptions array into one column for each option, through a subquery that gives null
// when the option is not set. A relation without a TOAST table has no TST row, so its toast
// columns are all null.
QString VacuumQuerySQL(int DBVer) {
    auto Option = [](const QString& Rel, const QString& Name, const QString& Alias, bool Boolean) {
        return u"(SELECT O.option_value"_s + (Boolean ? u"::boolean"_s : QString()) +
               u" FROM pg_options_to_table("_s + Rel + u".reloptions) O WHERE O.option_name = '"_s + Name +
               u"') AS "_s + Alias;
    };
    QStringList Columns;
    for (const QString& Rel : {u"REL"_s, u"TST"_s}) {
        const QString Prefix = Rel == u"TST" ? u"toast_"_s : QString();
        for (int I = 0; I < StorageParamCount; ++I) {
            const QString& Name = StorageParamNames()[I];
            Columns << Option(Rel, Name, Prefix + Name, I == 0);
        }
    }
    // Appended last so that the positions of the columns before them stay as they are. These two
    // are not cast to boolean.
    Columns << Option(u"REL"_s, StorageParamNames()[0], u"autovacuum_enabled_text"_s, false)
            << Option(u"TST"_s, StorageParamNames()[0], u"toast_autovacuum_enabled_text"_s, false);
    // Materialized views, kind m, exist from 90300 on.
    const QString Kinds = DBVer >= 90300 ? u"'r', 's', 't', 'm'"_s : u"'r', 's', 't'"_s;
    return u"SELECT "_s + Columns.join(u", "_s) +
           u" FROM pg_class REL LEFT JOIN pg_tablespace SPC ON SPC.oid = REL.reltablespace"
           " LEFT JOIN pg_class TST ON TST.oid = REL.reltoastrelid"
           " LEFT JOIN pg_namespace NMS ON NMS.oid = REL.relnamespace"
           " WHERE NMS.nspname = :SCHEMA AND REL.relname = :TBLNAME AND REL.relkind IN ("_s +
           Kinds + u") ORDER BY REL.relname"_s;
}

// rn is more than a sort key: ShowDefine numbers the grid rows the same way, and GetSourceAlterP
// matches them with a later read by this number. The match holds while the table's parents and
// their names stay the same between the two reads.
QString PartitionQuerySQL() {
    return u"SELECT N.nspname, C.relname, row_number() OVER (ORDER BY C.relname, N.nspname) AS rn"
           " FROM pg_inherits I JOIN pg_class C ON C.oid = I.inhparent"
           " JOIN pg_namespace N ON N.oid = C.relnamespace"
           " JOIN pg_class C2 ON C2.oid = I.inhrelid JOIN pg_namespace N2 ON N2.oid = C2.relnamespace"
           " WHERE N2.nspname = :SCHEMA AND C2.relname = :TBLNAME ORDER BY rn"_s;
}

QString ParentCandidatesSQL() {
    // The C++ literal and the E'' string each take off one level of backslashes, which leaves the
    // pattern pg\_%. The underscore is then literal: pg_catalog is left out, while a schema named
    // pgdata is still offered.
    return u"SELECT  nspname, c.relname FROM pg_class C JOIN pg_namespace N ON N.oid = C.relnamespace"
           " WHERE C.relkind = 'r' AND (N.nspname NOT LIKE E'pg\\\\_%' AND N.nspname NOT IN"
           " ('information_schema')) ORDER BY C.relnamespace, C.relname"_s;
}

// Fills a definition without touching a control. Kind 45 runs all three statements, kind 61 the
// first two, and other kinds only the first, so for them the vacuum options and parents keep their
// defaults. The helpers close Q after reading, which lets one query serve all the statements.
TStorageDefine ReadStorageDefine(TFDConnection& Connection, const QString& Schema, const QString& Name,
                                 int HostKind, int DBVer) {
    TStorageDefine D;
    TFDQuery Q(&Connection);
    Q.SetSQL(StorageQuerySQL(DBVer));
    BindNames(Q, Schema, Name);
    ReadFacts(Q, D);
    if (HostKind == 45 || HostKind == 61) {
        std::array<QString, 2 * StorageParamCount> Columns;
        Q.SetSQL(VacuumQuerySQL(DBVer));
        BindNames(Q, Schema, Name);
        ReadVacuum(Q, D, Columns);
    }
    if (HostKind == 45) {
        Q.SetSQL(PartitionQuerySQL());
        BindNames(Q, Schema, Name);
        Q.Open();
        D.Parents = ReadParentRows(Q);
    }
    return D;
}

TStorageDefine ReadStorageDefine(TfrmObjectIntf& Owner, const QString& Schema, const QString& Name,
                                 int HostKind) {
    return ReadStorageDefine(Owner.dbsMain(), Schema, Name, HostKind, Owner.DBVer());
}

// --- TStorageTargetGroup

TStorageTargetGroup::TStorageTargetGroup(const QString& Caption, QWidget* Parent)
    : QGroupBox(Caption, Parent), FGroup(new QButtonGroup(this)) {
    // The group owns this layout; AddItem reaches it through layout().
    new QHBoxLayout(this);
    connect(FGroup, &QButtonGroup::idClicked, this, [this] { emit Click(); });
}

int TStorageTargetGroup::Count() const {
    return int(FButtons.size());
}

QString TStorageTargetGroup::Item(int Index) const {
    return Index >= 0 && Index < Count() ? FButtons[Index]->text() : QString();
}

void TStorageTargetGroup::AddItem(const QString& Text) {
    auto* B = new TkxRadioButton(this);
    B->setText(Text);
    B->setObjectName(u"rdoVacuumTarget%1"_s.arg(Count()));
    // Count() is still the old number here, which is exactly the index the button is about to get.
    // Appending first would shift the ids by one.
    FGroup->addButton(B, Count());
    FButtons.append(B);
    layout()->addWidget(B);
}

// Ids must equal positions, or ItemIndex would name the wrong entry, so the remaining buttons are
// numbered anew: after deleting 0 of two, the button with id 1 becomes 0. If the checked button
// goes, no button is checked.
void TStorageTargetGroup::DeleteItem(int Index) {
    if (Index < 0 || Index >= Count()) return;
    TkxRadioButton* B = FButtons.takeAt(Index);
    FGroup->removeButton(B);
    delete B;
    for (int I = 0; I < Count(); ++I) FGroup->setId(FButtons[I], I);
}

int TStorageTargetGroup::ItemIndex() const {
    // -1 when no button is checked. The switch in IsChanged and the branches in
    // rdoVacuumTargetClick then do nothing for either target.
    return FGroup->checkedId();
}

void TStorageTargetGroup::SetItemIndex(int Index) {
    SetCheckedButtonId(FGroup, Index);
}

TkxRadioButton* TStorageTargetGroup::Button(int Index) const {
    return Index >= 0 && Index < Count() ? FButtons[Index] : nullptr;
}

// --- TfraStorage

TfraStorage::TfraStorage(QWidget* AOwner) : QWidget(AOwner) {
    setObjectName(u"fraStorage"_s);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);

    pnlStorageType = Named(new QWidget(this), u"pnlStorageType"_s);
    auto* Head = new QHBoxLayout(pnlStorageType);
    lblStorageType = new QLabel(u"格納方法"_s, pnlStorageType);
    cmbStorageType = Named(new TkxComboBox(pnlStorageType), u"cmbStorageType"_s);
    cmbStorageType->SetStyle(TComboBoxStyle::csDropDownList);
    cmbStorageType->setMinimumWidth(120);
    cmbStorageType->addItem(kNormal);
    // Qt selects the first item added to an empty combo; this takes the selection back until Init
    // chooses one.
    cmbStorageType->setCurrentIndex(-1);
    chkLog = Captioned<TkxCheckBox>(pnlStorageType, u"chkLog"_s, u"ログに記録"_s);
    Head->addWidget(lblStorageType);
    Head->addWidget(cmbStorageType);
    Head->addSpacing(16);
    Head->addWidget(chkLog);
    Head->addStretch(1);
    Layout->addWidget(pnlStorageType);

    pagStorage = Named(new QStackedWidget(this), u"pagStorage"_s);
    Layout->addWidget(pagStorage, 1);

    // Storage area: tablespace and autovacuum.
    tabDefault = Named(new QWidget(pagStorage), u"tabDefault"_s);
    tabDefault->setWindowTitle(u"格納領域"_s);
    auto* DefLayout = new QVBoxLayout(tabDefault);
    auto* TbsRow = new QHBoxLayout;
    lblTBS = new QLabel(u"表領域"_s, tabDefault);
    cmbTBS = Named(new TStorageTBSCombo(this, tabDefault), u"cmbTBS"_s);
    cmbTBS->setMaxVisibleItems(20);
    cmbTBS->setMinimumWidth(200);
    TbsRow->addWidget(lblTBS);
    TbsRow->addWidget(cmbTBS);
    TbsRow->addStretch(1);
    DefLayout->addLayout(TbsRow);
    chkAutoVacuum = Captioned<TkxCheckBox>(tabDefault, u"chkAutoVacuum"_s, u"自動バキューム"_s);
    // Stays hidden until cmbStorageTypeChange shows it, together with grpAutoVacuum, for the hosts
    // that have these options.
    chkAutoVacuum->hide();
    DefLayout->addWidget(chkAutoVacuum);

    grpAutoVacuum = Named(new QGroupBox(tabDefault), u"grpAutoVacuum"_s);
    grpAutoVacuum->hide();
    auto* VacLayout = new QVBoxLayout(grpAutoVacuum);
    rdoVacuumTarget =
        Named(new TStorageTargetGroup(u"バキューム対象"_s, grpAutoVacuum), u"rdoVacuumTarget"_s);
    rdoVacuumTarget->AddItem(u"テーブル"_s);
    rdoVacuumTarget->AddItem(u"トーストテーブル"_s);
    rdoVacuumTarget->SetItemIndex(0);
    VacLayout->addWidget(rdoVacuumTarget);
    auto* Params = new QGridLayout;
    VacLayout->addLayout(Params);
    VacLayout->addStretch(1);

    lblEnabled = new QLabel(u"自動バキュームデーモン"_s, grpAutoVacuum);
    chkEnabled = Named(new TkxCheckBox(grpAutoVacuum), u"chkEnabled"_s);
    chkToastEnabled = Named(new TkxCheckBox(grpAutoVacuum), u"chkToastEnabled"_s);
    chkToastEnabled->hide();
    Params->addWidget(lblEnabled, 0, 0);
    Params->addWidget(chkEnabled, 0, 1);
    // Same cell as chkEnabled on purpose: rdoVacuumTargetClick shows one of the two and hides the
    // other, so the layout does not move.
    Params->addWidget(chkToastEnabled, 0, 1);

    // Holds addresses of the members, so one loop can create the label and both edits of a
    // parameter and store them in their named fields.
    struct TRow {
        QLabel** Label;
        const char16_t* Caption;
        TkxNumEdit** Rel;
        const char* RelName;
        TkxNumEdit** Toast;
        const char* ToastName;
    };
    // Must stay in the order of StorageParamNames from entry 1 on, because the edits are later
    // matched to the names by position alone.
    const TRow Rows[] = {
        {&lblVacuumThreshold, u"VACUUMベースの境界値", &txtVacuumThreshold, "txtVacuumThreshold",
         &txtToastVacuumThreshold, "txtToastVacuumThreshold"},
        {&lblAnalyzeThreshold, u"ANALYZEベースの境界値", &txtAnalyzeThreshold, "txtAnalyzeThreshold",
         &txtToastAnalyzeThreshold, "txtToastAnalyzeThreshold"},
        {&lblVacuumFactor, u"VACUUMスケール因数", &txtVacuumFactor, "txtVacuumFactor", &txtToastVacuumFactor,
         "txtToastVacuumFactor"},
        {&lblAnalyzeFactor, u"ANALYZEスケール因数", &txtAnalyzeFactor, "txtAnalyzeFactor",
         &txtToastAnalyzeFactor, "txtToastAnalyzeFactor"},
        {&lblVaccumDelay, u"VACUUMコスト・ディレイ", &txtVaccumDelay, "txtVaccumDelay", &txtToastVaccumDelay,
         "txtToastVaccumDelay"},
        {&lblVacuumLimit, u"VACUUMコスト・リミット", &txtVacuumLimit, "txtVacuumLimit", &txtToastVacuumLimit,
         "txtToastVacuumLimit"},
        {&lblFreezeMin, u"最小フリーズ年数", &txtFreezeMin, "txtFreezeMin", &txtToastFreezeMin,
         "txtToastFreezeMin"},
        {&lblFreezeMax, u"最大フリーズ年数", &txtFreezeMax, "txtFreezeMax", &txtToastFreezeMax,
         "txtToastFreezeMax"},
        {&lblFreezeTable, u"テーブルフリーズ年数", &txtFreezeTable, "txtFreezeTable", &txtToastFreezeTable,
         "txtToastFreezeTable"},
    };
    // Row of the grid layout; row 0 already holds the enabled boxes. The first edit stands in row
    // 1, goes to index 0 of the arrays and belongs to parameter 1.
    int R = 1;
    for (const TRow& Row : Rows) {
        *Row.Label = new QLabel(QString::fromUtf16(Row.Caption), grpAutoVacuum);
        // Captures R by reference, so each call uses the current row. The table's edit and the
        // TOAST edit share one cell, and the TOAST one is hidden right after.
        auto Make = [&](TkxNumEdit** Edit, const char* Name) {
            *Edit = new TkxNumEdit(grpAutoVacuum);
            (*Edit)->setObjectName(QString::fromLatin1(Name));
            (*Edit)->setMaximumWidth(160);
            Params->addWidget(*Edit, R, 1);
            connect(*Edit, &TkxCustomEdit::Change, this, &TfraStorage::OnChange);
        };
        Params->addWidget(*Row.Label, R, 0);
        Make(Row.Rel, Row.RelName);
        Make(Row.Toast, Row.ToastName);
        (*Row.Toast)->hide();
        FRelEdits[size_t(R - 1)] = *Row.Rel;
        FToastEdits[size_t(R - 1)] = *Row.Toast;
        ++R;
    }
    Params->setColumnStretch(2, 1);
    DefLayout->addWidget(grpAutoVacuum, 1);
    pagStorage->addWidget(tabDefault);

    // Temporary table: ON COMMIT.
    tabTemporary = Named(new QWidget(pagStorage), u"tabTemporary"_s);
    tabTemporary->setWindowTitle(u"一時表"_s);
    auto* TmpLayout = new QVBoxLayout(tabTemporary);
    grpOnCommit = Named(new QGroupBox(u"データ保持期間"_s, tabTemporary), u"grpOnCommit"_s);
    auto* CommitLayout = new QVBoxLayout(grpOnCommit);
    rdoTransaction = Captioned<TkxRadioButton>(grpOnCommit, u"rdoTransaction"_s, u"コミット後にデータ削除"_s);
    rdoSession = Captioned<TkxRadioButton>(grpOnCommit, u"rdoSession"_s, u"セッション終了後にデータ削除"_s);
    CommitLayout->addWidget(rdoTransaction);
    CommitLayout->addWidget(rdoSession);
    TmpLayout->addWidget(grpOnCommit);
    TmpLayout->addStretch(1);
    pagStorage->addWidget(tabTemporary);

    // Inheritance: parent tables.
    tabPartition = Named(new QWidget(pagStorage), u"tabPartition"_s);
    tabPartition->setWindowTitle(u"パーティション"_s);
    auto* PartLayout = new QHBoxLayout(tabPartition);
    grdPartition = Named(new TkxStringGrid(tabPartition), u"grdPartition"_s);
    grdPartition->SetColCount(1);
    // The heading plus one empty row, the smallest size the grid is given; btnPartDelClick does
    // not go below it either.
    grdPartition->SetRowCount(2);
    grdPartition->SetFixedRows(1);
    grdPartition->SetCells(0, 0, u"親テーブル名"_s);
    grdPartition->SetColWidths(0, 400);
    auto* PartButtons = new QVBoxLayout;
    btnPartIns = Named(new QToolButton(tabPartition), u"btnPartIns"_s);
    btnPartIns->setToolTip(u"パーティションの追加"_s);
    btnPartDel = Named(new QToolButton(tabPartition), u"btnPartDel"_s);
    btnPartDel->setToolTip(u"パーティションの削除"_s);
    PartButtons->addWidget(btnPartIns);
    PartButtons->addWidget(btnPartDel);
    PartButtons->addStretch(1);
    PartLayout->addWidget(grdPartition, 1);
    PartLayout->addLayout(PartButtons);
    pagStorage->addWidget(tabPartition);

    // The three queries start without text or connection. Init sets the text, and BindQuery gives
    // them the connection just before they are used.
    qryPartition = Named(new TFDQuery(this), u"qryPartition"_s);
    qryVacuum = Named(new TFDQuery(this), u"qryVacuum"_s);
    qryStorage = Named(new TFDQuery(this), u"qryStorage"_s);

    // Handlers.
    connect(cmbTBS, &TkxCustomComboBox::Change, this, &TfraStorage::OnChange);
    connect(rdoTransaction, &QAbstractButton::toggled, this, &TfraStorage::OnChange);
    connect(rdoSession, &QAbstractButton::toggled, this, &TfraStorage::OnChange);
    connect(chkEnabled, &QAbstractButton::clicked, this, &TfraStorage::chkEnabledClick);
    connect(chkToastEnabled, &QAbstractButton::clicked, this, &TfraStorage::chkEnabledClick);
    connect(chkLog, &QAbstractButton::clicked, this, &TfraStorage::chkLogClick);
    // Qt emits activated for a choice by the user, not for setCurrentIndex(). Init and ShowDefine
    // therefore call cmbStorageTypeChange() themselves after setting the combo.
    connect(cmbStorageType, &QComboBox::activated, this, &TfraStorage::cmbStorageTypeChange);
    connect(chkAutoVacuum, &QAbstractButton::clicked, this, &TfraStorage::chkAutoVacuumClick);
    connect(rdoVacuumTarget, &TStorageTargetGroup::Click, this, &TfraStorage::rdoVacuumTargetClick);
    connect(btnPartIns, &QToolButton::clicked, this, &TfraStorage::btnPartInsClick);
    connect(btnPartDel, &QToolButton::clicked, this, &TfraStorage::btnPartDelClick);
    // Capturing this is sound as long as the grid remains a child of the frame and goes with it.
    grdPartition->OnGetPickListitems = [this](int ACol, int ARow, QStringList& Items) {
        grdPartitionGetPickListitems(ACol, ARow, Items);
    };

    // Construction steps.
    btnPartIns->setIcon(ObjectImages().Icon(39));
    btnPartDel->setIcon(ObjectImages().Icon(40));
    grdPartition->SetEditStyles(0, TkxGridEditStyle::gePickList);
    pagStorage->setCurrentWidget(tabDefault);
    FIsInit = false;
    // Brings the enabled and visible states in line with the box and with target 0, chosen above.
    chkAutoVacuumClick();
}

TfraStorage::~TfraStorage() = default;

// Walks up the parents to the nearest TkxForm and returns nullptr if there is none. It is looked
// up on each call, so the frame keeps no pointer that moving it to another parent could make
// stale.
TkxForm* TfraStorage::HostForm() const {
    for (QObject* O = parent(); O; O = O->parent())
        if (auto* F = qobject_cast<TkxForm*>(O)) return F;
    return nullptr;
}

void TfraStorage::SetHostModified() {
    if (TkxForm* Host = HostForm()) Host->SetModified(true);
}

void TfraStorage::OnChange() {
    SetHostModified();
}

// False without a host, so a frame standing alone is treated like one for a new object.
bool TfraStorage::IsExisting() const {
    const TkxForm* Host = HostForm();
    return Host && !Host->IsNew();
}

// PostgreSQL keeps temporary tables in schemas such as pg_temp_3, so the test looks for the common
// part of the name.
bool TfraStorage::TempSchema() const {
    return FSchema.contains(u"pg_temp"_s);
}

// Sets the connection only when it differs. Without an owner form the query is left as it is.
void TfraStorage::BindQuery(TFDQuery* Query) const {
    const TkxForm* Host = HostForm();
    TfrmObjectIntf* Owner = Host ? Host->OwnerForm() : nullptr;
    if (Owner && Query->Connection() != &Owner->dbsMain()) Query->SetConnection(&Owner->dbsMain());
}

QString TfraStorage::QualifiedName() const {
    return QuoteRawIdent(FSchema) + u'.' + QuoteRawIdent(FObjectName);
}

// The combo's text decides. Any other text, also the empty one of a combo without a selection,
// counts as normal.
TStorageType TfraStorage::GetStorageType() const {
    const QString T = cmbStorageType->Text();
    if (T == kPartition) return TStorageType::ptPartition;
    if (T == kTemp) return TStorageType::ptTemp;
    return TStorageType::ptNormal;
}

// Without a TOAST table entry 1 is removed, and entry 0 is then checked because the removed one
// may have been the choice. In the other direction the entry is added once at most, and the choice
// stays.
void TfraStorage::SetToastTarget(bool HasToast) {
    if (HasToast) {
        if (rdoVacuumTarget->Count() < 2) rdoVacuumTarget->AddItem(u"トーストテーブル"_s);
    } else {
        while (rdoVacuumTarget->Count() > 1) rdoVacuumTarget->DeleteItem(1);
        rdoVacuumTarget->SetItemIndex(0);
    }
}

void TfraStorage::Init(const QString& Schema, const QString& ObjectName) {
    FSchema = Schema;
    FObjectName = ObjectName;
    TableName = ObjectName;
    // The names above are taken on every call. Once FObjType holds a kind other than 45, the
    // set-up below is not repeated; a table goes through it each time, as its choices depend on
    // the schema and on whether it exists yet.
    if (FObjType >= 0 && FObjType != 45) return;

    FIsInit = true;
    const TkxForm* Host = HostForm();
    FObjType = Host ? Host->ObjType() : 0;
    const bool Existing = IsExisting();

    {
        // Keeps the clearing and refilling from being reported as changes.
        const QSignalBlocker Block(cmbStorageType);
        cmbStorageType->clear();
        // A new table offers normal, temporary and inherited; an existing table normal and
        // inherited; an existing one in a temporary schema only temporary. Other hosts get normal
        // alone.
        if (!(IsTableHost() && Existing && TempSchema())) cmbStorageType->addItem(kNormal);
        if (IsTableHost()) {
            if (!Existing) {
                cmbStorageType->addItem(kTemp);
                cmbStorageType->addItem(kPartition);
                chkLog->SetChecked(true);
            } else if (!TempSchema()) {
                cmbStorageType->addItem(kPartition);
            } else {
                cmbStorageType->addItem(kTemp);
            }
        }
        cmbStorageType->setCurrentIndex(-1);
    }
    if (IsTableHost()) {
        // Item 0 is the normal type, or the temporary one for an existing temporary table, since
        // normal was then not added.
        cmbStorageType->setCurrentIndex(0);
        cmbStorageTypeChange();
    }
    if (FObjType == 46 || FObjType == 66) chkLog->hide();
    if (IsMViewHost()) {
        cmbStorageType->setCurrentIndex(0);
        cmbStorageTypeChange();
    }

    // Without an owner form the version counts as newer than every limit tested here, so the
    // statements take their newest form.
    const int DBVer = Host && Host->OwnerForm() ? Host->OwnerForm()->DBVer() : 999999;
    qryPartition->SetSQL(PartitionQuerySQL());
    qryVacuum->SetSQL(VacuumQuerySQL(DBVer));
    qryStorage->SetSQL(StorageQuerySQL(DBVer));
}

// Reads the facts, the vacuum options and the parents in turn, then sets the type, whose handler
// settles what is visible. It looks up TableName while ReadParents uses FObjectName; Init sets
// both to the same name.
void TfraStorage::ShowDefine() {
    TkxWaitCursor Wait(crHourGlass);
    TStorageDefine D;
    TStorageType Type = TStorageType::ptNormal;

    // The relation's facts for every host; the table applies its persistence.
    BindQuery(qryStorage);
    BindNames(*qryStorage, FSchema, TableName);
    ReadFacts(*qryStorage, D);
    // Asks for the box's own visibility, so the value is also applied while the page or the whole
    // window is not on screen.
    if (IsTableHost() && OwnVisible(chkLog) && D.Found) {
        if (D.Persistence == u"p") {
            chkLog->show();
            chkLog->SetChecked(true);
        } else if (D.Persistence == u"u") {
            chkLog->show();
            chkLog->SetChecked(false);
        } else if (D.Persistence == u"t") {
            // A temporary table has no logging choice. The box is hidden but checked, so it does
            // not read as unlogged.
            chkLog->hide();
            chkLog->SetChecked(true);
        }
    }
    if (IsTableHost() && OwnVisible(grpOnCommit) && IsExisting()) Type = TStorageType::ptTemp;

    if (IsTableHost() || IsMViewHost()) {
        BindQuery(qryVacuum);
        BindNames(*qryVacuum, FSchema, TableName);
        std::array<QString, 2 * StorageParamCount> Col;
        if (ReadVacuum(*qryVacuum, D, Col)) {
            // Neither enabled option is set. The autovacuum box is then checked only if the chosen
            // target has some other option, such as a threshold.
            if (Col[0].isNull() && Col[StorageParamCount].isNull()) {
                // Start of the chosen target's columns: 0 for the table, 10 for the TOAST table.
                const int First = rdoVacuumTarget->ItemIndex() == 1 ? StorageParamCount : 0;
                bool Any = false;
                for (int I = First; I < First + StorageParamCount; ++I) Any = Any || !Col[size_t(I)].isNull();
                if (Any) chkAutoVacuum->SetChecked(true);
                chkEnabled->SetChecked(false);
                chkToastEnabled->SetChecked(false);
            } else {
                // An enabled option that is set to false also counts as a setting: the autovacuum
                // box is checked and chkEnabled is not.
                chkAutoVacuum->SetChecked(true);
                chkEnabled->SetChecked(TrueText(Col[0]));
                chkToastEnabled->SetChecked(TrueText(Col[StorageParamCount]));
            }
            for (int I = 1; I < StorageParamCount; ++I) {
                FRelEdits[size_t(I - 1)]->setText(Col[size_t(I)]);
                FToastEdits[size_t(I - 1)]->setText(Col[size_t(StorageParamCount + I)]);
            }
            // Called by hand so that the enabled states follow the values just loaded.
            chkAutoVacuumClick();
        }
    }

    if (IsTableHost()) {
        grdPartition->Clear();
        grdPartition->SetRowCount(2);
        grdPartition->SetCells(0, 0, u"親テーブル名"_s);
        grdPartition->SetRow(1);
        grdPartition->SetCol(0);
        BindQuery(qryPartition);
        BindNames(*qryPartition, FSchema, TableName);
        qryPartition->Open();
        D.Parents = ReadParentRows(*qryPartition);
        const int N = int(D.Parents.size());
        // The heading, one row for each parent and an empty row for a new entry: two parents make
        // four rows.
        grdPartition->SetRowCount(N + 2);
        for (int I = 0; I < N; ++I) {
            const TStorageParent& P = D.Parents[I];
            grdPartition->SetCells(0, I + 1, QuoteRawIdent(P.Schema) + u'.' + QuoteRawIdent(P.Name));
            // Keeps the parent's number, from 1 on, in the cell's object pointer. It is a number,
            // not an address, and must not be dereferenced. The empty last row gets nullptr, read
            // back as 0, which GetSourceAlterP takes as an added row.
            grdPartition->SetObjects(0, I + 1, reinterpret_cast<void*>(intptr_t(I + 1)));
        }
        grdPartition->SetCells(0, N + 1, QString());
        grdPartition->SetObjects(0, N + 1, nullptr);
    }

    FDefine = D;
    cmbStorageType->SetText(Type == TStorageType::ptTemp ? kTemp : kNormal);
    cmbStorageTypeChange();
}

// Covers every control that IsCreate, IsChanged and the Alter methods ask for changes. A control
// that joins those checks has to be saved here as well.
void TfraStorage::Save() {
    cmbStorageType->Save();
    rdoTransaction->Save();
    rdoSession->Save();
    cmbTBS->Save();
    chkLog->Save();
    chkAutoVacuum->Save();
    chkEnabled->Save();
    for (TkxNumEdit* E : FRelEdits) E->Save();
    chkToastEnabled->Save();
    for (TkxNumEdit* E : FToastEdits) E->Save();
    grdPartition->Save();
}

// Tells whether something changed that the Alter methods here write no statement for: the
// tablespace and the ON COMMIT choice. Below 90500 the logging box belongs to these too, because
// GetSourceAlterN writes nothing for such servers.
bool TfraStorage::IsCreate() const {
    if (cmbTBS->IsChanged() || rdoTransaction->IsChanged() || rdoSession->IsChanged()) return true;
    const TkxForm* Host = HostForm();
    const int DBVer = Host && Host->OwnerForm() ? Host->OwnerForm()->DBVer() : 999999;
    return DBVer < 90500 && chkLog->IsChanged();
}

// Answers for the normal type only, and below the autovacuum box it looks only at the target now
// chosen. With the table chosen, an edited TOAST value does not count here.
bool TfraStorage::IsChanged(TStorageType p_Mode) const {
    if (p_Mode != TStorageType::ptNormal) return false;
    if (chkAutoVacuum->IsChanged()) return true;
    auto AnyChanged = [](const std::array<TkxNumEdit*, StorageParamCount - 1>& Edits,
                         const TkxCheckBox* Box) {
        if (Box->IsChanged()) return true;
        for (const TkxNumEdit* E : Edits)
            if (E->IsChanged()) return true;
        return false;
    };
    switch (rdoVacuumTarget->ItemIndex()) {
        case 0:
            return AnyChanged(FRelEdits, chkEnabled);
        case 1:
            return AnyChanged(FToastEdits, chkToastEnabled);
        default:
            return false;
    }
}

// False in one case only: the source is merely shown and the option to show storage is off.
// Without a host the mode counts as showing.
bool TfraStorage::StorageSourceWanted() const {
    const TkxForm* Host = HostForm();
    const TSourceMode Mode = Host ? Host->SourceMode : TSourceMode::smShow;
    return !(Mode == TSourceMode::smShow && !GlobalOption.ShowStorageSource);
}

// Appends the clauses in the order CREATE TABLE requires: INHERITS, WITH, ON COMMIT, TABLESPACE.
// Keep that order when adding one. Each clause is left out when its controls are empty.
void TfraStorage::GetSourceCreate(QStringList& Source) {
    TkxWaitCursor Wait(crHourGlass);
    TkxForm* Host = HostForm();
    // Has to come before StorageSourceWanted(), which reads the mode. The host keeps the new mode
    // afterwards.
    if (GlobalOption.flgCallFromTbl && Host) Host->SourceMode = TSourceMode::smShow;
    if (!StorageSourceWanted()) return;
    const TSourceMode Mode = Host ? Host->SourceMode : TSourceMode::smShow;
    // In the other modes the script option decides about the storage clauses. ON COMMIT is not
    // tied to it.
    const bool Gate = Mode == TSourceMode::smShow || GlobalScriptOption.Storage;

    if (IsTableHost() && Gate) {
        QStringList Parents;
        // Row 0 is the heading; empty rows, such as the entry row at the end, are skipped.
        for (int R = 1; R < grdPartition->RowCount(); ++R) {
            const QString Cell = grdPartition->Cells(0, R);
            if (!Cell.isEmpty()) Parents << QuoteParentName(Cell);
        }
        if (!Parents.isEmpty()) Source << u"INHERITS ("_s + Parents.join(u", "_s) + u')';
    }

    if ((IsTableHost() || IsMViewHost()) && Gate && chkAutoVacuum->Checked()) {
        QStringList Lines;
        const QStringList& Names = StorageParamNames();
        // Writes only what is set: a line for a checked box and one for each filled edit. Edit 0
        // with 50 gives "AUTOVACUUM_VACUUM_THRESHOLD = 50,", and the prefix TOAST. addresses the
        // TOAST table. An unchecked box writes nothing, not FALSE.
        auto Collect = [&](const TkxCheckBox* Box,
                           const std::array<TkxNumEdit*, StorageParamCount - 1>& Edits,
                           const QString& Prefix) {
            if (Box->Checked()) Lines << u"    "_s + Prefix + Names[0].toUpper() + u" = TRUE,"_s;
            for (int I = 0; I < StorageParamCount - 1; ++I)
                if (!Edits[size_t(I)]->IsNull())
                    Lines << u"    "_s + Prefix + Names[I + 1].toUpper() + u" = "_s +
                                 Edits[size_t(I)]->text() + u',';
        };
        Collect(chkEnabled, FRelEdits, QString());
        Collect(chkToastEnabled, FToastEdits, u"TOAST."_s);
        if (!Lines.isEmpty()) {
            // Every line was written with a comma; the last one must lose it before the closing
            // bracket. The list is known not to be empty here.
            Lines.last().chop(1);
            Source << u"WITH ("_s << Lines << u")"_s;
        }
    }

    if (IsTableHost() && pagStorage->currentWidget() == tabTemporary) {
        if (rdoTransaction->isChecked())
            Source << u"ON COMMIT DELETE ROWS"_s;
        else if (rdoSession->isChecked())
            Source << u"ON COMMIT PRESERVE ROWS"_s;
    }

    // Tests the combo's own visibility, so the clause is also written while another page is in
    // front. An empty text leaves the choice to the server's default.
    if (Gate && OwnVisible(cmbTBS) && !cmbTBS->Text().isEmpty())
        Source << u"TABLESPACE "_s + QuoteRawIdent(cmbTBS->Text());
}

// Gives only the action, without ALTER TABLE and the name; the caller has to supply them.
// PostgreSQL knows SET LOGGED and SET UNLOGGED from 90500 on, and IsCreate covers older servers.
void TfraStorage::GetSourceAlterN(QStringList& Source) const {
    TkxWaitCursor Wait(crHourGlass);
    if (!StorageSourceWanted()) return;
    const TkxForm* Host = HostForm();
    const int DBVer = Host && Host->OwnerForm() ? Host->OwnerForm()->DBVer() : 999999;
    if (DBVer < 90500) return;
    const QWidget* Page = pagStorage->currentWidget();
    if ((Page == tabDefault || Page == tabPartition) && chkLog->IsChanged())
        Source << (chkLog->Checked() ? u"SET LOGGED"_s : u"SET UNLOGGED"_s);
}

// Reads afresh through a query of its own, so qryPartition is left alone. Without an owner form
// the list is empty.
QList<TStorageParent> TfraStorage::ReadParents() const {
    const TkxForm* Host = HostForm();
    TfrmObjectIntf* Owner = Host ? Host->OwnerForm() : nullptr;
    if (!Owner) return {};
    TFDQuery Q(&Owner->dbsMain());
    Q.SetSQL(PartitionQuerySQL());
    BindNames(Q, FSchema, FObjectName);
    Q.Open();
    return ReadParentRows(Q);
}

// Compares the grid with the parents now in the catalog, in three steps: rows added by hand, rows
// whose parent was replaced, and parents no longer in the grid. Statement and semicolon go out as
// separate entries.
void TfraStorage::GetSourceAlterP(QStringList& Source) const {
    TkxWaitCursor Wait(crHourGlass);
    if (!StorageSourceWanted()) return;
    const QString Head = u"ALTER TABLE "_s + QualifiedName();
    const int Last = grdPartition->RowCount() - 1;
    // The number ShowDefine stored in the row; 0 for a row added since.
    auto RowNumber = [this](int R) { return int(reinterpret_cast<intptr_t>(grdPartition->Objects(0, R))); };
    auto Quoted = [](const TStorageParent& P) {
        return QuoteRawIdent(P.Schema) + u'.' + QuoteRawIdent(P.Name);
    };

    // Added rows.
    for (int R = 1; R <= Last; ++R) {
        const QString Cell = grdPartition->Cells(0, R);
        // The cell goes into the statement unchanged, so it has to be a valid, quoted name
        // already, as the pick list supplies it.
        if (!Cell.isEmpty() && RowNumber(R) == 0) Source << Head + u" INHERIT "_s + Cell << u";"_s;
    }

    // Replaced parents: every detach before the attaches that replace them.
    QStringList Detach, Attach;
    QList<TStorageParent> Parents;
    // The catalog is read only when a changed row turns up, and then once for all of them.
    bool Read = false;
    for (int R = 1; R <= Last; ++R) {
        if (RowNumber(R) == 0 || !grdPartition->GetIsChangedCell(0, R)) continue;
        if (!Read) {
            Parents = ReadParents();
            Read = true;
        }
        const QString Cell = grdPartition->Cells(0, R);
        for (const TStorageParent& P : Parents) {
            // Finds the parent that the row stood for. If row 1 was a.p and now says a.q, this
            // yields NO INHERIT a.p and INHERIT a.q; if the text is the same again, nothing is
            // written.
            if (P.RowNumber != RowNumber(R) || Quoted(P) == Cell) continue;
            // An emptied cell is left to the last step, which would otherwise detach the same
            // parent a second time.
            if (!Cell.trimmed().isEmpty()) {
                Detach << Head + u" NO INHERIT "_s + Quoted(P) << u";"_s;
                Attach << Head + u" INHERIT "_s + Cell << u";"_s;
            }
            break;
        }
    }
    // The order matters when two rows swap parents: attaching a.q while the table still inherits
    // from it would fail, as a table cannot inherit from the same parent twice.
    Source << Detach << Attach;

    // Parents whose row was emptied or deleted.
    for (const TStorageParent& P : ReadParents()) {
        bool Kept = false;
        // A parent is kept if some row still carries its number and has text. Deleting row 1 of
        // two leaves no row with number 1, so that parent is detached.
        for (int R = 1; R <= Last && !Kept; ++R)
            Kept = RowNumber(R) == P.RowNumber && !grdPartition->Cells(0, R).trimmed().isEmpty();
        if (!Kept) Source << Head + u" NO INHERIT "_s + Quoted(P) << u";"_s;
    }
}

// Sorts the options into one SET and one RESET statement, for the table and the TOAST table
// together. Filled options are set and emptied ones reset, so they go back to the server's
// defaults.
void TfraStorage::GetSourceAlterV(QStringList& Source) const {
    const QString Head =
        (IsMViewHost() ? u"ALTER MATERIALIZED VIEW "_s : u"ALTER TABLE "_s) + QualifiedName();
    const QStringList& Names = StorageParamNames();
    // While the autovacuum box is checked, every filled option is written, changed or not;
    // otherwise only the changed ones are.
    const bool Auto = chkAutoVacuum->Checked();
    const bool AutoChanged = chkAutoVacuum->IsChanged();

    QStringList Set, Reset;
    auto Collect = [&](const TkxCheckBox* Box, const std::array<TkxNumEdit*, StorageParamCount - 1>& Edits,
                       const QString& Prefix, bool Toast) {
        if (Box->Checked() && (Box->IsChanged() || Auto))
            Set << u"    "_s + Prefix + Names[0].toUpper() + u" = TRUE,"_s;
        for (int I = 0; I < StorageParamCount - 1; ++I) {
            const TkxNumEdit* E = Edits[size_t(I)];
            if (!E->IsNull() && (E->IsChanged() || Auto))
                Set << u"    "_s + Prefix + Names[I + 1].toUpper() + u" = "_s + E->text() + u',';
        }
        // A disabled TOAST control is reset on its own; a relation one only with a change of
        // the autovacuum box.
        auto Disabled = [&](const QWidget* W) { return !OwnEnabled(W) && (Toast || AutoChanged); };
        // Clearing the box resets the option and does not write FALSE. The disabled test covers a
        // cleared autovacuum box: chkAutoVacuumClick disables the controls of the chosen target,
        // and they are reset as a group.
        if ((Box->IsChanged() && !Box->Checked()) || Disabled(Box))
            Reset << u"    "_s + Prefix + Names[0].toUpper() + u',';
        for (int I = 0; I < StorageParamCount - 1; ++I) {
            const TkxNumEdit* E = Edits[size_t(I)];
            // An edit that was emptied is reset, since SET needs a value.
            if ((E->IsChanged() && E->IsNull()) || Disabled(E))
                Reset << u"    "_s + Prefix + Names[I + 1].toUpper() + u',';
        }
    };
    Collect(chkEnabled, FRelEdits, QString(), false);
    Collect(chkToastEnabled, FToastEdits, u"TOAST."_s, true);
    if (!Set.isEmpty()) {
        // Takes the comma off the last line, as every line was added with one.
        Set.last().chop(1);
        Source << Head + u" SET ("_s << Set << u")"_s << u";"_s;
    }
    if (!Reset.isEmpty()) {
        Reset.last().chop(1);
        Source << Head + u" RESET ("_s << Reset << u")"_s << u";"_s;
    }
}

void TfraStorage::cmbStorageTypeChange() {
    btnPartIns->setEnabled(true);
    btnPartDel->setEnabled(true);
    // Hidden first for all types; only the normal one shows it again.
    grpAutoVacuum->hide();
    switch (GetStorageType()) {
        case TStorageType::ptNormal:
            pagStorage->setCurrentWidget(tabDefault);
            grpAutoVacuum->setVisible(IsTableHost() || IsMViewHost());
            chkAutoVacuum->setVisible(IsTableHost() || IsMViewHost());
            chkLog->setVisible(IsTableHost());
            break;
        case TStorageType::ptPartition:
            pagStorage->setCurrentWidget(tabPartition);
            chkLog->setVisible(IsTableHost());
            break;
        case TStorageType::ptTemp:
            pagStorage->setCurrentWidget(tabTemporary);
            // For a table that already exists in a temporary schema the ON COMMIT choice is not
            // offered.
            grpOnCommit->setVisible(!(IsExisting() && TempSchema()));
            chkLog->hide();
            break;
    }
    SetHostModified();
}

void TfraStorage::cmbTBSDropDown() {
    const TkxForm* Host = HostForm();
    // GetTBS belongs to TfrmObject, not to the interface the host returns. With another kind of
    // owner the list stays as it was.
    auto* Owner = Host ? dynamic_cast<TfrmObject*>(Host->OwnerForm()) : nullptr;
    if (!Owner) return;
    QStringList Names;
    Owner->GetTBS(Names);
    Names.sort(Qt::CaseInsensitive);
    // Clearing the combo would lose the present choice, so its text is kept and put back. The
    // blocker keeps the refill from reaching OnChange, which would mark the host as modified by
    // merely opening the list.
    const QString Text = cmbTBS->Text();
    const QSignalBlocker Block(cmbTBS);
    cmbTBS->clear();
    cmbTBS->addItems(Names);
    cmbTBS->SetText(Text);
}

// Switches only the controls of the chosen target; those of the other one keep their state.
// GetSourceAlterV reads these enabled states, so they decide what is reset and are not just looks.
void TfraStorage::chkAutoVacuumClick() {
    const bool On = chkAutoVacuum->Checked();
    const bool Toast = rdoVacuumTarget->ItemIndex() == 1;
    rdoVacuumTarget->setEnabled(On);
    (Toast ? chkToastEnabled : chkEnabled)->setEnabled(On);
    for (TkxNumEdit* E : Toast ? FToastEdits : FRelEdits) E->setEnabled(On);
    // Must follow the loop above: for the TOAST target the loop also enables the two ANALYZE
    // edits, and this call disables them again.
    rdoVacuumTargetClick();
    SetHostModified();
}

void TfraStorage::rdoVacuumTargetClick() {
    const int Target = rdoVacuumTarget->ItemIndex();
    if (Target == 0) {
        chkEnabled->show();
        for (TkxNumEdit* E : FRelEdits) E->show();
        chkToastEnabled->hide();
        for (TkxNumEdit* E : FToastEdits) E->hide();
        // The labels serve both targets and were greyed if the TOAST table was chosen before; the
        // edits follow the autovacuum box.
        lblAnalyzeThreshold->setEnabled(true);
        lblAnalyzeFactor->setEnabled(true);
        txtAnalyzeThreshold->setEnabled(chkAutoVacuum->Checked());
        txtAnalyzeFactor->setEnabled(chkAutoVacuum->Checked());
    } else if (Target == 1) {
        chkEnabled->hide();
        for (TkxNumEdit* E : FRelEdits) E->hide();
        chkToastEnabled->show();
        for (TkxNumEdit* E : FToastEdits) E->show();
        // PostgreSQL has no ANALYZE options for TOAST tables, so these two edits stay disabled
        // whatever the autovacuum box says.
        lblAnalyzeThreshold->setEnabled(false);
        lblAnalyzeFactor->setEnabled(false);
        txtToastAnalyzeThreshold->setEnabled(false);
        txtToastAnalyzeFactor->setEnabled(false);
    }
}

void TfraStorage::btnPartInsClick() {
    grdPartition->setFocus();
    // The old row count is the index of the new last row. Its nullptr object marks it as added,
    // which GetSourceAlterP turns into INHERIT once the cell has text.
    const int R = grdPartition->RowCount();
    grdPartition->SetRowCount(R + 1);
    grdPartition->SetCells(0, R, QString());
    grdPartition->SetObjects(0, R, nullptr);
}

void TfraStorage::btnPartDelClick() {
    // Counts the rows below the heading and deletes only while there are at least two: with a row
    // count of 2 the test is 1 > 1, so the last row stays for input.
    if (grdPartition->RowCount() - 1 > 1) {
        grdPartition->setFocus();
        grdPartition->DeleteRow(grdPartition->Row());
    }
    SetHostModified();
}

void TfraStorage::grdPartitionGetPickListitems(int ACol, int ARow, QStringList& Items) {
    TkxWaitCursor Wait(crHourGlass);
    Items.clear();
    // Only cells below the heading in the one column have a list; for others it is left empty.
    if (ARow <= 0 || ACol != 0) return;
    const TkxForm* Host = HostForm();
    auto* Owner = Host ? dynamic_cast<TfrmObject*>(Host->OwnerForm()) : nullptr;
    if (!Owner) return;
    // The query belongs to the owner, hence the closer for the end of the scope. The names are
    // quoted the same way as in GetSourceAlterP, which compares cells with quoted parents as text.
    TFDQuery& Q = Owner->OpenSQL(ParentCandidatesSQL());
    TFDQueryCloser Closer(Q);
    for (Q.First(); !Q.Eof(); Q.Next())
        Items << QuoteRawIdent(Q.Fields(0).AsString()) + u'.' + QuoteRawIdent(Q.Fields(1).AsString());
}
