// The storage frame in a hidden host window of a real connection window: what it reads of a
// relation's storage, the CREATE clauses and ALTER statements it writes, and that the server
// takes them.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStackedWidget>

#include "controls/kxgrid.h"
#include "controls/kxstdctl.h"
#include "core/kxsub_options.h"
#include "core/kxsub_records.h"
#include "edbimitation.h"
#include "objwin/table/rstorage.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "sqlexec/framehost.h"

using namespace Qt::StringLiterals;

// GoogleTest looks for PrintTo in the namespace of the argument's type, so this one stands in the
// global namespace beside QString and not in the unnamed one below. It makes a failed comparison
// show readable text in quotes.
static void PrintTo(const QString& S, std::ostream* Out) {
    *Out << '"' << S.toStdString() << '"';
}

namespace {

// Hidden by its own setting (the host window is never shown).
bool Hidden(const QWidget* W) {
    // isVisible() would be false for all children of a window that is not shown, so it can't tell
    // the cases apart. isHidden() alone is also true for a child nobody has shown yet; the second
    // attribute is set once show, hide or setVisible was called on the widget itself.
    return W->isHidden() && W->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

// Fixture for the storage frame tests. Conn() creates the objects and runs the generated SQL,
// Window is the logged-on window the frame reads through, and Host holds the one frame under test.
// A test gets its frame from MakeFrame or Load, edits the widgets directly and calls the handlers
// by hand, then compares the generated lines and mostly runs them on the server.
class StorageFrame : public kxtest::ConnectionWindow {
protected:
    void SetUp() override {
        ConnectionWindow::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be asked
        // for here before the connection is used.
        if (HasFatalFailure() || !Main) return;
        // Both option sets are global and outlive the test, so they are copied before the first
        // change; TearDown writes the copies back, or later tests would run with this fixture's
        // settings.
        SavedOption = GlobalOption;
        SavedScriptOption = GlobalScriptOption;
        GlobalOption.ShowStorageSource = true;
        GlobalOption.flgCallFromTbl = false;
        GlobalScriptOption.Storage = false;
        Window = Logon(u"public"_s);
        Super = Database().ConnectSuperuser();
        Exec(u"CREATE SCHEMA s1"_s);
        Exec(u"CREATE SCHEMA \"s.x\""_s);
    }
    void TearDown() override {
        // The host was created with the window as owner, so it goes first, while the base class
        // has not yet torn that window down.
        delete Host;
        Host = nullptr;
        Super.reset();
        GlobalOption = SavedOption;
        GlobalScriptOption = SavedScriptOption;
        ConnectionWindow::TearDown();
    }

    void Exec(const QString& Sql) { Conn().ExecSQL(Sql); }
    // Runs a statement list: the lines between the lines ";".
    void Run(const QStringList& Lines) {
        // A statement ends at an element that is exactly ";", not at a semicolon inside a longer
        // line. The lines "ALTER TABLE … SET (", "    X = 60", ")" and ";" thus become one ExecSQL
        // call, joined by line feeds and without the semicolon.
        QStringList Statement;
        for (const QString& L : Lines) {
            if (L == u";") {
                Exec(Statement.join(u'\n'));
                Statement.clear();
            } else {
                Statement << L;
            }
        }
        // Lines left over mean that the generated source lacks its last ";". They were not
        // executed, so this must fail and not pass silently.
        EXPECT_TRUE(Statement.isEmpty()) << Statement.join(u'\n').toStdString();
    }
    // The options of a relation (or of its TOAST table) as the server lists them.
    QStringList Options(const QString& Relation, bool Toast = false) {
        // The name is resolved by regclass, so dotted or spaced names must arrive quoted, as in
        // "s.x"."t.y". A relation without options, or without a TOAST table when Toast is set,
        // gives an empty list.
        TFDQuery Q(&Conn());
        Q.SetSQL(Toast ? u"SELECT option_name || '=' || option_value FROM pg_class c, pg_class t,"
                         " pg_options_to_table(t.reloptions) WHERE c.oid = :REL::regclass"
                         " AND t.oid = c.reltoastrelid ORDER BY 1"_s
                       : u"SELECT option_name || '=' || option_value FROM pg_class c,"
                         " pg_options_to_table(c.reloptions) WHERE c.oid = :REL::regclass ORDER BY 1"_s);
        Q.ParamByName(u"REL"_s).SetAsWideString(Relation);
        QStringList Rows;
        for (Q.Open(); !Q.Eof(); Q.Next()) Rows << Q.Fields(0).AsString();
        // The server sorts by its collation, QStringList by code units. Sorting again here gives
        // the same order as the overload below, so the two lists can be compared directly.
        Rows.sort();
        return Rows;
    }
    // The record's options in the same form.
    static QStringList Options(const std::array<QString, StorageParamCount>& Values) {
        QStringList Rows;
        // A null string marks a parameter that is not set, while an empty but non-null one would
        // still be listed. Values and StorageParamNames() run in parallel: the index of a value is
        // the index of its name.
        for (int I = 0; I < StorageParamCount; ++I)
            if (!Values[size_t(I)].isNull()) Rows << StorageParamNames()[I] + u'=' + Values[size_t(I)];
        Rows.sort();
        return Rows;
    }

    // A hidden host of Kind with a storage frame, made for a new or an existing object.
    TfraStorage* MakeFrame(int Kind, bool New, TfrmObject* Owner = nullptr) {
        // One host exists at a time. A frame pointer from an earlier MakeFrame or Load is dangling
        // after this, which is why the tests assign the new result to F again.
        delete Host;
        Host = CreateForm<kxtest::TFrameHost>(Owner ? Owner : Window, Kind);
        Host->SetIsNew(New);
        return Host->Embed(new TfraStorage);
    }
    // The table host's load of an existing table, as the table window does it.
    TfraStorage* Load(const QString& Schema, const QString& Name, int Kind = 45,
                      TfrmObject* Owner = nullptr) {
        // The order matters: Init gives the frame its names, the widgets are then filled from the
        // catalog, and Save comes after the filling so that the loaded values are what later edits
        // are compared with. The modified flag is cleared last, so a test that finds it set knows
        // its own action did it.
        TfraStorage* F = MakeFrame(Kind, false, Owner);
        const TStorageDefine D = ReadStorageDefine(*(Owner ? Owner : Window), Schema, Name, Kind);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and don't
        // compile in a function that returns a pointer.
        EXPECT_TRUE(D.Found) << Schema.toStdString() << '.' << Name.toStdString();
        F->Init(Schema, Name);
        F->cmbTBS->SetText(D.Tablespace());
        F->grpOnCommit->setVisible(D.Temporary);
        F->SetToastTarget(D.HasToast);
        F->ShowDefine();
        F->Save();
        Host->SetModified(false);
        return F;
    }
    static QStringList AlterV(const TfraStorage* F) {
        QStringList S;
        F->GetSourceAlterV(S);
        return S;
    }
    static QStringList Create(TfraStorage* F) {
        QStringList S;
        F->GetSourceCreate(S);
        return S;
    }
    static void Pick(TfraStorage* F, const QString& Type) {
        // The handler is called explicitly after the text is set, so the page switch doesn't
        // depend on whether setting the text in code emits a signal. CheckAutoVacuum does the same
        // for its box.
        F->cmbStorageType->SetText(Type);
        F->cmbStorageTypeChange();
    }
    static void CheckAutoVacuum(TfraStorage* F, bool On) {
        F->chkAutoVacuum->SetChecked(On);
        F->chkAutoVacuumClick();
    }
    static QStringList Items(const TfraStorage* F) {
        QStringList S;
        for (int I = 0; I < F->cmbStorageType->count(); ++I) S << F->cmbStorageType->itemText(I);
        return S;
    }

    TfrmObject* Window = nullptr;
    TkxOption SavedOption;
    TScriptOption SavedScriptOption;
    std::unique_ptr<TFDConnection> Super;
    // A QPointer becomes null when its object is destroyed, so deleting it in MakeFrame or
    // TearDown stays harmless if the owning window has already taken the host with it.
    QPointer<kxtest::TFrameHost> Host;
};

// The text column gives the table a TOAST table, which the toast. option needs. Enabled is written
// as "on", not "true", to show later that the stored spelling is read unchanged.
const QString kAvTable =
    u"CREATE TABLE s1.t_av (id int, body text) WITH (autovacuum_enabled = on, autovacuum_vacuum_threshold = "
    u"50,"
    " autovacuum_vacuum_cost_delay = 2.5, autovacuum_vacuum_scale_factor = 1,"
    " toast.autovacuum_vacuum_threshold = 100)"_s;

// A round trip: the clauses written by the frame are put behind a plain CREATE TABLE, the server
// runs it, and ReadStorageDefine must then find the same values.
TEST_F(StorageFrame, NewTableWritesTheClausesTheServerTakes) {
    TfraStorage* F = MakeFrame(45, true);
    F->Init(u"s1"_s, u"t_new"_s);
    F->Save();
    EXPECT_EQ(Items(F), (QStringList{u"標準"_s, u"一時表"_s, u"継承"_s}));
    EXPECT_EQ(F->cmbStorageType->Text(), u"標準"_s);
    EXPECT_TRUE(F->chkLog->Checked());
    EXPECT_FALSE(Hidden(F->chkLog));
    EXPECT_FALSE(Hidden(F->grpAutoVacuum));
    EXPECT_EQ(F->GetStorageType(), TStorageType::ptNormal);

    CheckAutoVacuum(F, true);
    F->txtVacuumThreshold->setText(u"50"_s);
    // Ticking the autovacuum box alone adds no parameter. The single filled edit gives a single
    // line, and as the last one it has no comma.
    EXPECT_EQ(Create(F), (QStringList{u"WITH ("_s, u"    AUTOVACUUM_VACUUM_THRESHOLD = 50"_s, u")"_s}));

    // Enabled boxes, both sets whichever target is shown, and the tablespace.
    F->chkEnabled->SetChecked(true);
    F->txtToastVacuumThreshold->setText(u"100"_s);
    F->txtVaccumDelay->setText(u"2.5"_s);
    F->cmbTBS->SetText(u"kx ts"_s);
    const QStringList Clauses = Create(F);
    // Table and TOAST parameters share one WITH list, with the TOAST ones last and prefixed. The
    // comma is left off after the final entry of the joined list, not after each set. The
    // tablespace name is quoted because of its space.
    EXPECT_EQ(
        Clauses,
        (QStringList{u"WITH ("_s, u"    AUTOVACUUM_ENABLED = TRUE,"_s,
                     u"    AUTOVACUUM_VACUUM_THRESHOLD = 50,"_s, u"    AUTOVACUUM_VACUUM_COST_DELAY = 2.5,"_s,
                     u"    TOAST.AUTOVACUUM_VACUUM_THRESHOLD = 100"_s, u")"_s, u"TABLESPACE \"kx ts\""_s}));
    Run(QStringList{u"CREATE TABLE s1.t_new (a int, b text)"_s} << Clauses << u";"_s);
    const TStorageDefine D = ReadStorageDefine(*Window, u"s1"_s, u"t_new"_s, 45);
    EXPECT_EQ(D.OwnTablespace, u"kx ts"_s);
    EXPECT_EQ(D.Tablespace(), u"kx ts"_s);
    EXPECT_EQ(Options(D.Vacuum), Options(u"s1.t_new"_s));
    EXPECT_EQ(Options(D.ToastVacuum), QStringList{u"autovacuum_vacuum_threshold=100"_s});
    // Index 5 is the cost delay and index 0 the enabled option, by the order of
    // StorageParamNames().
    EXPECT_EQ(D.Vacuum[5], u"2.5"_s);
    EXPECT_TRUE(D.Enabled);

    // An unchecked enabled box writes nothing, never FALSE.
    F->chkEnabled->SetChecked(false);
    EXPECT_FALSE(Create(F).join(u'\n').contains(u"ENABLED"_s));
}

TEST_F(StorageFrame, NewTableTemporaryAndInheritingClauses) {
    TfraStorage* F = MakeFrame(45, true);
    F->Init(u"s1"_s, u"t_tmp"_s);
    F->Save();
    Pick(F, u"一時表"_s);
    EXPECT_EQ(F->pagStorage->currentWidget(), F->tabTemporary);
    EXPECT_TRUE(Hidden(F->chkLog));
    EXPECT_FALSE(Hidden(F->grpOnCommit));
    EXPECT_EQ(F->GetStorageType(), TStorageType::ptTemp);
    // With neither radio button checked there is no ON COMMIT line, so the server's default
    // applies.
    EXPECT_TRUE(Create(F).isEmpty());
    F->rdoTransaction->setChecked(true);
    EXPECT_EQ(Create(F), QStringList{u"ON COMMIT DELETE ROWS"_s});
    F->rdoSession->setChecked(true);
    EXPECT_EQ(Create(F), QStringList{u"ON COMMIT PRESERVE ROWS"_s});
    EXPECT_TRUE(F->IsCreate());

    // Parents typed under "継承" stay after the switch back; ON COMMIT goes with its page.
    Exec(u"CREATE TABLE s1.p1 (a int)"_s);
    Exec(u"CREATE TABLE \"s.x\".\"a b\" (b int)"_s);
    Pick(F, u"継承"_s);
    EXPECT_EQ(F->pagStorage->currentWidget(), F->tabPartition);
    // Cells take the column first, then the row. Row 0 is not used for parents; row 1 is there
    // from the start, and the insert button has to add row 2 before it can be filled.
    F->grdPartition->SetCells(0, 1, u"s1.p1"_s);
    F->btnPartInsClick();
    F->grdPartition->SetCells(0, 2, u"\"s.x\".\"a b\""_s);
    Pick(F, u"標準"_s);
    const QStringList Clauses = Create(F);
    // The typed s1.p1 comes out quoted part by part, and the dot inside "s.x" is not taken for the
    // separator between schema and name.
    EXPECT_EQ(Clauses, QStringList{u"INHERITS (\"s1\".\"p1\", \"s.x\".\"a b\")"_s});
    Run(QStringList{u"CREATE TABLE s1.t_inh (c int)"_s} << Clauses << u";"_s);
    const TStorageDefine D = ReadStorageDefine(*Window, u"s1"_s, u"t_inh"_s, 45);
    ASSERT_EQ(D.Parents.size(), 2);
    // The parents are not read back in the order of the INHERITS clause: p1 was named first but
    // comes second.
    EXPECT_EQ(D.Parents[0].Name, u"a b"_s);
    EXPECT_EQ(D.Parents[0].Schema, u"s.x"_s);
    EXPECT_EQ(D.Parents[1].Name, u"p1"_s);
}

// Everything that could produce a clause is filled in first, so an empty result below comes from
// the option settings and not from missing input.
TEST_F(StorageFrame, SourceGates) {
    TfraStorage* F = MakeFrame(45, true);
    F->Init(u"s1"_s, u"t_gate"_s);
    F->Save();
    CheckAutoVacuum(F, true);
    F->txtVacuumThreshold->setText(u"50"_s);
    F->cmbTBS->SetText(u"kx_ts2"_s);
    F->grdPartition->SetCells(0, 1, u"s1.p1"_s);
    Pick(F, u"一時表"_s);
    F->rdoSession->setChecked(true);

    // A visible window without ShowStorageSource: nothing, while the autovacuum ALTER still works.
    GlobalOption.ShowStorageSource = false;
    EXPECT_TRUE(Create(F).isEmpty());
    QStringList P;
    F->GetSourceAlterP(P);
    EXPECT_TRUE(P.isEmpty());
    EXPECT_FALSE(AlterV(F).isEmpty());

    // A script writer without the Storage option: only ON COMMIT.
    Host->SourceMode = TSourceMode::smText;
    EXPECT_EQ(Create(F), QStringList{u"ON COMMIT PRESERVE ROWS"_s});
    GlobalScriptOption.Storage = true;
    // The clauses come in the order the CREATE TABLE grammar demands: INHERITS, WITH, ON COMMIT,
    // TABLESPACE. Swapping two of them would be a syntax error on the server.
    EXPECT_EQ(Create(F), (QStringList{u"INHERITS (\"s1\".\"p1\")"_s, u"WITH ("_s,
                                      u"    AUTOVACUUM_VACUUM_THRESHOLD = 50"_s, u")"_s,
                                      u"ON COMMIT PRESERVE ROWS"_s, u"TABLESPACE \"kx_ts2\""_s}));

    // Called from the table's compile: the host becomes a visible window again.
    GlobalOption.flgCallFromTbl = true;
    // ShowStorageSource is still false here, so once GetSourceCreate has set the mode back to
    // smShow, the rule for a visible window applies and nothing is written, although the Storage
    // script option is on.
    EXPECT_TRUE(Create(F).isEmpty());
    EXPECT_EQ(Host->SourceMode, TSourceMode::smShow);
}

TEST_F(StorageFrame, AutovacuumValuesReadWholeAndSentBack) {
    Exec(kAvTable);
    Exec(u"ALTER TABLE s1.t_av SET (autovacuum_vacuum_cost_limit = 300, autovacuum_freeze_min_age = 1000)"_s);
    TfraStorage* F = Load(u"s1"_s, u"t_av"_s);
    const TStorageDefine& D = F->Define();
    EXPECT_EQ(Options(D.Vacuum), Options(u"s1.t_av"_s));
    EXPECT_EQ(Options(D.ToastVacuum), Options(u"s1.t_av"_s, true));
    // The array keeps the text as the server stores it, "on", while Enabled holds its meaning.
    // Code that compares the text with "true" would miss this spelling.
    EXPECT_EQ(D.Vacuum[0], u"on"_s);
    EXPECT_TRUE(D.Enabled);
    EXPECT_FALSE(D.ToastEnabled);
    EXPECT_TRUE(D.HasToast);
    EXPECT_TRUE(D.Logged);
    // A table in the database's default tablespace has none recorded for itself. OwnTablespace
    // stays empty for it, and Tablespace() gives the name of the default instead.
    EXPECT_EQ(D.OwnTablespace, QString());
    EXPECT_EQ(D.Tablespace(), u"pg_default"_s);
    EXPECT_EQ(F->cmbTBS->Text(), u"pg_default"_s);

    EXPECT_TRUE(F->chkLog->Checked());
    EXPECT_TRUE(F->chkAutoVacuum->Checked());
    EXPECT_TRUE(F->chkEnabled->Checked());
    EXPECT_FALSE(F->chkToastEnabled->Checked());
    EXPECT_EQ(F->txtVacuumThreshold->text(), u"50"_s);
    EXPECT_EQ(F->txtVaccumDelay->text(), u"2.5"_s);
    EXPECT_EQ(F->txtVacuumFactor->text(), u"1"_s);
    EXPECT_EQ(F->txtVacuumLimit->text(), u"300"_s);
    EXPECT_EQ(F->txtToastVacuumThreshold->text(), u"100"_s);
    EXPECT_EQ(F->rdoVacuumTarget->Count(), 2);
    EXPECT_EQ(Items(F), (QStringList{u"標準"_s, u"継承"_s}));
    EXPECT_EQ(F->cmbStorageType->Text(), u"標準"_s);
    EXPECT_FALSE(F->IsChanged(TStorageType::ptNormal));
    EXPECT_FALSE(F->IsCreate());

    // The storage tab stands disabled in the table window: the widgets' own state counts.
    F->setEnabled(false);
    F->txtVacuumThreshold->setText(u"60"_s);
    EXPECT_TRUE(F->IsChanged(TStorageType::ptNormal));
    // The same edit counts for the type asked about: autovacuum values belong to ptNormal, the
    // parent list to ptPartition.
    EXPECT_FALSE(F->IsChanged(TStorageType::ptPartition));
    const QStringList Alter = AlterV(F);
    // One changed value sends the whole set again, not just the threshold that went from 50 to 60.
    // The enabled option is written as TRUE, so the server lists "true" afterwards where it had
    // "on".
    EXPECT_EQ(
        Alter,
        (QStringList{u"ALTER TABLE \"s1\".\"t_av\" SET ("_s, u"    AUTOVACUUM_ENABLED = TRUE,"_s,
                     u"    AUTOVACUUM_VACUUM_THRESHOLD = 60,"_s, u"    AUTOVACUUM_VACUUM_SCALE_FACTOR = 1,"_s,
                     u"    AUTOVACUUM_VACUUM_COST_DELAY = 2.5,"_s,
                     u"    AUTOVACUUM_VACUUM_COST_LIMIT = 300,"_s, u"    AUTOVACUUM_FREEZE_MIN_AGE = 1000,"_s,
                     u"    TOAST.AUTOVACUUM_VACUUM_THRESHOLD = 100"_s, u")"_s, u";"_s}));
    Run(Alter);
    EXPECT_EQ(Options(u"s1.t_av"_s),
              (QStringList{u"autovacuum_enabled=true"_s, u"autovacuum_freeze_min_age=1000"_s,
                           u"autovacuum_vacuum_cost_delay=2.5"_s, u"autovacuum_vacuum_cost_limit=300"_s,
                           u"autovacuum_vacuum_scale_factor=1"_s, u"autovacuum_vacuum_threshold=60"_s}));
}

TEST_F(StorageFrame, AutovacuumResets) {
    Exec(kAvTable);
    TfraStorage* F = Load(u"s1"_s, u"t_av"_s);

    // An emptied parameter and an unchecked enabled box are reset, never set to false.
    F->txtVacuumFactor->setText(QString());
    F->chkEnabled->SetChecked(false);
    QStringList Alter = AlterV(F);
    // Values still present go into a SET statement, and those that were loaded but are now gone
    // into a RESET that follows it. The untouched TOAST threshold is sent along in the SET.
    EXPECT_EQ(Alter,
              (QStringList{u"ALTER TABLE \"s1\".\"t_av\" SET ("_s, u"    AUTOVACUUM_VACUUM_THRESHOLD = 50,"_s,
                           u"    AUTOVACUUM_VACUUM_COST_DELAY = 2.5,"_s,
                           u"    TOAST.AUTOVACUUM_VACUUM_THRESHOLD = 100"_s, u")"_s, u";"_s,
                           u"ALTER TABLE \"s1\".\"t_av\" RESET ("_s, u"    AUTOVACUUM_ENABLED,"_s,
                           u"    AUTOVACUUM_VACUUM_SCALE_FACTOR"_s, u")"_s, u";"_s}));
    Run(Alter);
    EXPECT_EQ(Options(u"s1.t_av"_s),
              (QStringList{u"autovacuum_vacuum_cost_delay=2.5"_s, u"autovacuum_vacuum_threshold=50"_s}));

    // Unchecking "自動バキューム" resets the shown target's parameters.
    F = Load(u"s1"_s, u"t_av"_s);
    EXPECT_TRUE(F->chkAutoVacuum->Checked());
    EXPECT_FALSE(F->chkEnabled->Checked());
    CheckAutoVacuum(F, false);
    EXPECT_FALSE(F->txtVacuumThreshold->isEnabled());
    Alter = AlterV(F);
    EXPECT_EQ(Alter.first(), u"ALTER TABLE \"s1\".\"t_av\" RESET ("_s);
    // Thirteen lines are the head, ten parameter names, the closing parenthesis and ";" of one
    // RESET. That is more than the two options still stored; resetting an option that isn't set is
    // no error in PostgreSQL.
    EXPECT_EQ(Alter.size(), 13);
    Run(Alter);
    EXPECT_TRUE(Options(u"s1.t_av"_s).isEmpty());
    EXPECT_EQ(Options(u"s1.t_av"_s, true), QStringList{u"autovacuum_vacuum_threshold=100"_s});

    // The TOAST target: its ANALYZE edits stay disabled and are reset from then on; changes of
    // the other target are not reported.
    F = Load(u"s1"_s, u"t_av"_s);
    EXPECT_FALSE(F->chkAutoVacuum->Checked());  // only TOAST options, and the table is shown
    // Index 0 is the table and index 1 its TOAST table. The choice swaps which set of edits is
    // shown, and with it the set IsChanged looks at.
    F->rdoVacuumTarget->SetItemIndex(1);
    F->rdoVacuumTargetClick();
    EXPECT_TRUE(Hidden(F->txtVacuumThreshold));
    EXPECT_FALSE(Hidden(F->txtToastVacuumThreshold));
    EXPECT_FALSE(F->txtToastAnalyzeThreshold->isEnabled());
    F->txtVacuumThreshold->setText(u"5"_s);
    EXPECT_FALSE(F->IsChanged(TStorageType::ptNormal));
    F->txtToastVacuumThreshold->setText(u"200"_s);
    EXPECT_TRUE(F->IsChanged(TStorageType::ptNormal));
    Alter = AlterV(F);
    // The comma here and its absence on the scale factor show that these two names stand in a
    // RESET list, the scale factor at its end. PostgreSQL has no ANALYZE options for TOAST tables,
    // so they must not turn up in a SET.
    EXPECT_TRUE(Alter.contains(u"    TOAST.AUTOVACUUM_ANALYZE_THRESHOLD,"_s))
        << Alter.join(u'\n').toStdString();
    EXPECT_TRUE(Alter.contains(u"    TOAST.AUTOVACUUM_ANALYZE_SCALE_FACTOR"_s))
        << Alter.join(u'\n').toStdString();
    EXPECT_TRUE(Alter.contains(u"    TOAST.AUTOVACUUM_VACUUM_THRESHOLD = 200"_s));
    Run(Alter);
    EXPECT_EQ(Options(u"s1.t_av"_s, true), QStringList{u"autovacuum_vacuum_threshold=200"_s});
}

TEST_F(StorageFrame, EnabledStatesOnLoad) {
    Exec(u"CREATE TABLE s1.t_plain (id int)"_s);
    Exec(u"CREATE TABLE s1.t_off (id int) WITH (autovacuum_enabled = false)"_s);
    Exec(u"CREATE TABLE s1.t_thr (id int) WITH (autovacuum_analyze_threshold = 7)"_s);
    struct TCase {
        QString Table;
        // Auto is expected as soon as the table has an autovacuum option, even one that says
        // false. Enabled needs the option itself to be true: t_thr leaves it unset, so the box
        // stays empty although the server would vacuum the table by default.
        bool Auto, Enabled;
    } const Cases[] = {{u"t_plain"_s, false, false}, {u"t_off"_s, true, false}, {u"t_thr"_s, true, false}};
    for (const TCase& C : Cases) {
        TfraStorage* F = Load(u"s1"_s, C.Table);
        EXPECT_EQ(F->chkAutoVacuum->Checked(), C.Auto) << C.Table.toStdString();
        EXPECT_EQ(F->chkEnabled->Checked(), C.Enabled) << C.Table.toStdString();
        // A table with just an int column gets no TOAST table, so the table is the single target
        // offered.
        EXPECT_EQ(F->rdoVacuumTarget->Count(), 1) << C.Table.toStdString();
    }
    EXPECT_EQ(ReadStorageDefine(*Window, u"s1"_s, u"t_off"_s, 45).Vacuum[0], u"false"_s);
}

TEST_F(StorageFrame, ParentsChangedByInheritStatements) {
    // The four parents share the column a, because INHERIT demands that the child already has the
    // parent's columns. NO INHERIT leaves the column in the child, so the swaps below can run one
    // after another.
    for (const char* P : {"p1", "p2", "p3", "p4"})
        Exec(u"CREATE TABLE s1.%1 (a int)"_s.arg(QLatin1String(P)));
    Exec(u"CREATE TABLE s1.child (b int) INHERITS (s1.p2, s1.p1)"_s);
    // A table of the same name elsewhere shows only its own parents.
    Exec(u"CREATE TABLE \"s.x\".child () INHERITS (s1.p4)"_s);

    TfraStorage* F = Load(u"s1"_s, u"child"_s);
    TkxStringGrid* G = F->grdPartition;
    // Four rows are the top row, the two parents and one empty row for the next entry.
    ASSERT_EQ(G->RowCount(), 4);
    EXPECT_EQ(G->Cells(0, 1), u"\"s1\".\"p1\""_s);
    EXPECT_EQ(G->Cells(0, 2), u"\"s1\".\"p2\""_s);
    EXPECT_EQ(G->Cells(0, 3), QString());
    QStringList S;
    F->GetSourceAlterP(S);
    EXPECT_TRUE(S.isEmpty());

    // Three kinds of change at once: row 1 replaces p1 by p3, row 2 is emptied and so drops p2,
    // and the spare row 3 adds p4.
    G->SetCells(0, 1, u"s1.p3"_s);
    G->SetCells(0, 2, QString());
    G->SetCells(0, 3, u"s1.p4"_s);
    F->GetSourceAlterP(S);
    // The added parent comes first, then the loaded rows in turn; a replaced row detaches the old
    // parent before it attaches the new one. New names appear as typed, without quotes, while old
    // ones have the quoted form they were loaded in.
    EXPECT_EQ(S, (QStringList{u"ALTER TABLE \"s1\".\"child\" INHERIT s1.p4"_s, u";"_s,
                              u"ALTER TABLE \"s1\".\"child\" NO INHERIT \"s1\".\"p1\""_s, u";"_s,
                              u"ALTER TABLE \"s1\".\"child\" INHERIT s1.p3"_s, u";"_s,
                              u"ALTER TABLE \"s1\".\"child\" NO INHERIT \"s1\".\"p2\""_s, u";"_s}));
    Run(S);
    const TStorageDefine D = ReadStorageDefine(*Window, u"s1"_s, u"child"_s, 45);
    ASSERT_EQ(D.Parents.size(), 2);
    EXPECT_EQ(D.Parents[0].Name, u"p3"_s);
    EXPECT_EQ(D.Parents[1].Name, u"p4"_s);

    F = Load(u"s.x"_s, u"child"_s);
    EXPECT_EQ(F->grdPartition->RowCount(), 3);
    EXPECT_EQ(F->grdPartition->Cells(0, 1), u"\"s1\".\"p4\""_s);
    // A deleted row detaches its parent; the delete button keeps the last empty row.
    F->grdPartition->SetRow(1);
    F->btnPartDelClick();
    EXPECT_EQ(F->grdPartition->RowCount(), 2);
    EXPECT_TRUE(Host->Modified());
    // With the top row and one empty row left, a second delete must not shrink the grid, or there
    // would be no row to type a parent into.
    F->btnPartDelClick();
    EXPECT_EQ(F->grdPartition->RowCount(), 2);
    S.clear();
    F->GetSourceAlterP(S);
    EXPECT_EQ(S, (QStringList{u"ALTER TABLE \"s.x\".\"child\" NO INHERIT \"s1\".\"p4\""_s, u";"_s}));

    // The pick list offers ordinary tables outside the system schemas.
    QStringList Pick;
    F->grdPartitionGetPickListitems(0, 1, Pick);
    EXPECT_TRUE(Pick.contains(u"\"s1\".\"p1\""_s));
    EXPECT_TRUE(Pick.contains(u"\"s.x\".\"child\""_s));
    for (const QString& T : Pick) EXPECT_FALSE(T.startsWith(u"\"pg_"_s)) << T.toStdString();
}

TEST_F(StorageFrame, PersistenceAndTablespace) {
    Exec(u"CREATE UNLOGGED TABLE \"s.x\".\"t.y\" (id int) TABLESPACE \"kx ts\""_s);
    TfraStorage* F = Load(u"s.x"_s, u"t.y"_s);
    // "u" is the code for unlogged in pg_class.relpersistence.
    EXPECT_EQ(F->Define().Persistence, u"u"_s);
    EXPECT_EQ(F->Define().OwnTablespace, u"kx ts"_s);
    EXPECT_EQ(F->cmbTBS->Text(), u"kx ts"_s);
    EXPECT_FALSE(F->chkLog->Checked());
    EXPECT_FALSE(Hidden(F->chkLog));
    QStringList N;
    F->GetSourceAlterN(N);
    EXPECT_TRUE(N.isEmpty());
    F->chkLog->SetChecked(true);
    F->GetSourceAlterN(N);
    // GetSourceAlterN gives just the action, without head or semicolon, unlike the other two ALTER
    // writers. The caller puts it behind its own ALTER TABLE line, as done below.
    EXPECT_EQ(N, QStringList{u"SET LOGGED"_s});
    EXPECT_FALSE(F->IsCreate());
    Run({u"ALTER TABLE \"s.x\".\"t.y\""_s, N.first(), u";"_s});
    EXPECT_TRUE(ReadStorageDefine(*Window, u"s.x"_s, u"t.y"_s, 45).Logged);

    // Autovacuum statements on the dotted names.
    CheckAutoVacuum(F, true);
    F->txtFreezeMin->setText(u"100000"_s);
    const QStringList Alter = AlterV(F);
    EXPECT_EQ(Alter.first(), u"ALTER TABLE \"s.x\".\"t.y\" SET ("_s);
    Run(Alter);
    EXPECT_EQ(Options(u"\"s.x\".\"t.y\""_s), QStringList{u"autovacuum_freeze_min_age=100000"_s});

    // Another tablespace needs the table to be made again.
    F = Load(u"s.x"_s, u"t.y"_s);
    F->cmbTBSDropDown();
    QStringList Spaces;
    for (int I = 0; I < F->cmbTBS->count(); ++I) Spaces << F->cmbTBS->itemText(I);
    EXPECT_EQ(Spaces, (QStringList{u"kx ts"_s, u"kx_ts2"_s, u"pg_default"_s, u"pg_global"_s}));
    // Filling the list on drop-down must keep the current text. If it fell to another entry,
    // merely opening the list would look like a move and make IsCreate true.
    EXPECT_EQ(F->cmbTBS->Text(), u"kx ts"_s);
    EXPECT_FALSE(F->IsCreate());
    EXPECT_FALSE(Host->Modified());
    F->cmbTBS->SetText(u"kx_ts2"_s);
    EXPECT_TRUE(F->IsCreate());
    // A table that is made again needs its stored options too, so the loaded freeze age is written
    // next to the new tablespace though it wasn't edited.
    EXPECT_EQ(Create(F), (QStringList{u"WITH ("_s, u"    AUTOVACUUM_FREEZE_MIN_AGE = 100000"_s, u")"_s,
                                      u"TABLESPACE \"kx_ts2\""_s}));
}

TEST_F(StorageFrame, BeforeNinePointFiveLoggingNeedsARebuild) {
    Exec(u"CREATE UNLOGGED TABLE s1.t_u (id int)"_s);
    // The forced version has to be in place before Logon, since the new window takes its server
    // version from that connection. The real server behind it stays the same.
    kxtest::TForcedServer Forced("PostgreSQL 9.4.26 on x86_64-pc-linux-gnu, compiled by gcc");
    TfrmObject* Old = Logon(u"public"_s);
    // The version is packed as major * 10000 + minor * 100 + patch: 9.4.26 gives 90000 + 400 + 26
    // = 90426.
    ASSERT_EQ(Old->DBVer(), 90426);
    TfraStorage* F = Load(u"s1"_s, u"t_u"_s, 45, Old);
    F->chkLog->SetChecked(true);
    QStringList N;
    F->GetSourceAlterN(N);
    // SET LOGGED exists from PostgreSQL 9.5 on. Below that the same change yields no ALTER action
    // and is reported through IsCreate instead.
    EXPECT_TRUE(N.isEmpty());
    EXPECT_TRUE(F->IsCreate());
}

TEST_F(StorageFrame, TemporaryTableOffersOnlyItsType) {
    // A temporary table lives in the connection window's own session.
    Window->dbsMain().ExecSQL(u"CREATE TEMPORARY TABLE t_tmp (id int)"_s);
    TFDQuery Q(&Window->dbsMain());
    // The server picks the temporary schema per session, with a name such as pg_temp_3, so it has
    // to be asked for on the same connection that created the table.
    Q.Open(u"SELECT nspname FROM pg_namespace WHERE oid = pg_my_temp_schema()"_s);
    const QString Schema = Q.Fields(0).AsString();
    Q.Close();
    ASSERT_TRUE(Schema.startsWith(u"pg_temp"_s));

    TfraStorage* F = Load(Schema, u"t_tmp"_s);
    EXPECT_TRUE(F->Define().Temporary);
    EXPECT_EQ(Items(F), QStringList{u"一時表"_s});
    EXPECT_EQ(F->GetStorageType(), TStorageType::ptTemp);
    EXPECT_EQ(F->pagStorage->currentWidget(), F->tabTemporary);
    EXPECT_TRUE(Hidden(F->chkLog));
    // Load makes this group visible for a temporary table, and the calls after it hide it again:
    // the ON COMMIT choice is not offered for a table that already exists.
    EXPECT_TRUE(Hidden(F->grpOnCommit));
    EXPECT_FALSE(F->IsCreate());
    EXPECT_EQ(Create(F), QStringList{u"TABLESPACE \"pg_default\""_s});
}

TEST_F(StorageFrame, OtherHostKinds) {
    Exec(u"CREATE TABLE s1.t (id int primary key, body text)"_s);
    Exec(u"CREATE INDEX \"i.x\" ON s1.t (body) TABLESPACE \"kx ts\""_s);
    Exec(u"CREATE MATERIALIZED VIEW s1.mv WITH (autovacuum_vacuum_threshold = 9) AS SELECT * FROM s1.t"_s);

    // Index: no logging box, only "標準", no autovacuum; a later Init changes only the names.
    TfraStorage* F = MakeFrame(46, false);
    F->Init(u"s1"_s, u"i.x"_s);
    EXPECT_EQ(F->ObjType(), 46);
    EXPECT_TRUE(Hidden(F->chkLog));
    EXPECT_EQ(Items(F), QStringList{u"標準"_s});
    EXPECT_TRUE(Hidden(F->grpAutoVacuum));
    F->cmbTBS->SetText(ReadStorageDefine(*Window, u"s1"_s, u"i.x"_s, 46).Tablespace());
    F->Save();
    CheckAutoVacuum(F, true);
    // The autovacuum edits are filled on purpose although their group is hidden. For an index they
    // must not reach the clauses, so just the tablespace line may come out.
    F->txtVacuumThreshold->setText(u"5"_s);
    EXPECT_EQ(Create(F), QStringList{u"TABLESPACE \"kx ts\""_s});
    // Emptying the list makes a repeated set-up visible: had the second Init filled the types
    // again, the count would not be 0.
    F->cmbStorageType->clear();
    F->Init(u"s1"_s, u"t_pkey"_s);
    EXPECT_EQ(F->ObjectName(), u"t_pkey"_s);
    EXPECT_EQ(F->cmbStorageType->count(), 0);

    // Constraint: as the index, after its USING INDEX line.
    F = MakeFrame(66, false);
    F->Init(u"s1"_s, u"t_pkey"_s);
    F->cmbTBS->SetText(u"pg_default"_s);
    F->ShowDefine();
    F->Save();
    EXPECT_TRUE(Hidden(F->chkLog));
    EXPECT_EQ(Create(F), QStringList{u"TABLESPACE \"pg_default\""_s});
    EXPECT_FALSE(F->IsCreate());

    // Materialized view: autovacuum without logging or parents, its own ALTER head.
    F = Load(u"s1"_s, u"mv"_s, 61);
    EXPECT_TRUE(Hidden(F->chkLog));
    EXPECT_FALSE(Hidden(F->grpAutoVacuum));
    EXPECT_TRUE(F->chkAutoVacuum->Checked());
    EXPECT_EQ(F->txtVacuumThreshold->text(), u"9"_s);
    EXPECT_TRUE(F->Define().Parents.isEmpty());
    F->txtVacuumThreshold->setText(u"11"_s);
    EXPECT_TRUE(F->IsChanged(TStorageType::ptNormal));
    const QStringList Alter = AlterV(F);
    // The statement needs ALTER MATERIALIZED VIEW as its head. The enabled option was not set on
    // load, so no RESET follows for its unchecked box.
    EXPECT_EQ(Alter, (QStringList{u"ALTER MATERIALIZED VIEW \"s1\".\"mv\" SET ("_s,
                                  u"    AUTOVACUUM_VACUUM_THRESHOLD = 11"_s, u")"_s, u";"_s}));
    Run(Alter);
    EXPECT_EQ(Options(u"s1.mv"_s), QStringList{u"autovacuum_vacuum_threshold=11"_s});
    EXPECT_EQ(Create(F), (QStringList{u"WITH ("_s, u"    AUTOVACUUM_VACUUM_THRESHOLD = 11"_s, u")"_s,
                                      u"TABLESPACE \"pg_default\""_s}));
}

}  // namespace
