#pragma once
// TfrmTrigger: the definition window of one trigger of a table or view (kind 57). Its controls
// map to and from a TTriggerDefine; the statements are that record's (ftrigger_source.h). A
// compile of an existing trigger drops and creates it again in one transaction.

#include <functional>

#include "controls/kxstdctl.h"
#include "objwin/table/ftrigger_source.h"
#include "objwin/table/kxdefine.h"

class QGroupBox;
class QLabel;
class QToolButton;
class TfraCross;
class TfraMemo;
class TkxCheckBox;
class TkxRadioButton;


// What the trigger and rule windows share: the table combo of the name panel, the source and
// dependency tabs (hidden while new) and what a load writes into them.
class TkxTableObjectForm : public TkxDefineForm {
    Q_OBJECT
public:
    TkxTableObjectForm(TfrmObjectIntf* AOwner, int Kind, TSourceMode Mode, const char* TableComboName);

    TfraMemo* fraMemo;
    TfraCross* fraCross;

protected:
    TkxDropDownComboBox* TableCombo() const { return FTable; }
    void SetTargetControls(const TkxDefineTarget& Target) override;
    TkxDefineTarget CaptionTarget() const override;
    void ChangedIsNew() override;
    QString HistoryTableName() const override;
    QStringList ScriptLines() const override;
    // The end of a load: Lines (a function giving the statement) into the source editor when
    // the source tab is active or the script is written, and the dependency tab's data.
    void ShowLoadedSource(const std::function<QStringList()>& Lines);
    // The connection's MetaDefSchema, against which the schema prefix is chosen.
    QString MetaDefSchema() const;

private:
    TkxDropDownComboBox* FTable;
};

class TfrmTrigger : public TkxTableObjectForm {
    Q_OBJECT
public:
    TfrmTrigger(TfrmObjectIntf* AOwner, TSourceMode Mode);

    // The registered constructor and script writer of "TfrmTrigger".
    static QWidget* Open(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                         TOpenMode OpenMode, const QString& TableName);
    static void GetScript(const TkxScriptRequest& R);

    // The record of the controls (with the loaded trigger's kept parts), and back.
    TTriggerDefine Define() const;
    void ShowDefine(const TTriggerDefine& D);
    // The loaded trigger (its kept parts); empty while new.
    const TTriggerDefine& Loaded() const { return FLoaded; }

    void GetSourceCreate(QStringList& Lines) const;
    QString GetSourceDrop() const;
    // The enabled states and the emptied combos that follow the options (see the .cpp).
    void SetControlStates();
    // "TABLE", "VIEW", "MATERIALIZED VIEW" or empty.
    QString GetRelationKind(const QString& Table, const QString& Schema);

    TkxDropDownComboBox* cmbTableName;
    QWidget* grpHead;
    TkxRadioButton* rdoBefore;
    TkxRadioButton* rdoAfter;
    TkxRadioButton* rdoInstead;
    TkxCheckBox* chkInsert;
    TkxCheckBox* chkUpdate;
    TkxCheckBox* chkDelete;
    TkxCheckBox* chkTruncate;
    TkxCheckBox* chkRow;
    QLabel* lblUpdCol;
    TkxStrEdit* txtUpdCol;
    QToolButton* btnField;
    QLabel* lblWhen;
    TkxStrEdit* txtWhen;
    TkxCheckBox* chkConstraint;
    QGroupBox* grpConstraint;
    QLabel* lblRefSkm;
    TkxComboBox* cmbRefSkm;
    QLabel* lblRefTblNm;
    TkxComboBox* cmbRefTblNm;
    QGroupBox* grpDefTiming;
    TkxCheckBox* chkDeferrable;
    TkxRadioButton* rdoSentence;
    TkxRadioButton* rdoTran;
    QGroupBox* grpFnc;
    TkxComboBox* cmbFncSkm;
    TkxComboBox* cmbFncNm;
    QLabel* lblParam;
    TkxStrEdit* txtParam;

protected:
    void SetTargetControls(const TkxDefineTarget& Target) override;
    void LoadObject() override;
    // ExecuteSQL's list form between StartTransaction and CommitRun (not the execution window).
    void Compile(QObject* Sender) override;
    void ValidateInput() override;
    QString DropStatement(bool Cascade) const override;
    TkxMemo* CodeAssistEditor(TkxMemo* Asking) const override;

private:
    void BuildControls();
    void OnChangeSetVisible();
    void OnChangeVaChk(QObject* Sender);
    void cmbTableNameDropDown();
    void cmbRefTblNmDropDown();
    void cmbFncNmDropDown();
    void SchemaDropDown(TkxComboBox* Combo);
    void btnFieldClick();
    QStringList LoadFunctionList(const QString& Schema, const QString& Name = QString());
    void SaveControls();
    // Whether the parts from 9.1 are offered: from that server version, and always in a script.
    bool VersionParts() const;

    TTriggerDefine FLoaded;
    bool L_blnIsLoad = true;
};

void RegisterTriggerWindow();
