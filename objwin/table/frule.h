#pragma once
// TfrmRule: the definition window of one rewrite rule of a table or view (kind 127). Its
// controls map to and from a TRuleDefine; the statements are that record's (frule_source.h).
// An existing rule is dropped and created again through the frame's compile pipeline.

#include "objwin/table/frule_source.h"
#include "objwin/table/ftrigger.h"

class TkxRadioButton;

class TfrmRule : public TkxTableObjectForm {
    Q_OBJECT
public:
    TfrmRule(TfrmObjectIntf* AOwner, TSourceMode Mode);

    // The registered constructor and script writer of "TfrmRule".
    static QWidget* Open(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                         TOpenMode OpenMode, const QString& TableName);
    static void GetScript(const TkxScriptRequest& R);

    // The record of the controls (with the loaded rule's kept parts), and back.
    TRuleDefine Define() const;
    void ShowDefine(const TRuleDefine& D);
    const TRuleDefine& Loaded() const { return FLoaded; }

    void GetSourceCreate(QStringList& Lines) const;
    void GetSourceDrop(QStringList& Lines, bool Cascade) const;

    TkxDropDownComboBox* cmbTable;
    TkxRadioButton* rdoSelect;
    TkxRadioButton* rdoInsert;
    TkxRadioButton* rdoUpdate;
    TkxRadioButton* rdoDelete;
    TkxRadioButton* rdoAlso;
    TkxRadioButton* rdoInstead;
    TkxMemo* txtWhere;
    TkxMemo* txtAction;

protected:
    void LoadObject() override;
    void ValidateInput() override;
    void BuildStatements(QStringList& SQL) override;
    unsigned EmptyChangeIcon() const override;
    void ReloadAfterCompile() override;
    bool WaitAfterRollback() const override { return false; }
    QString DropStatement(bool Cascade) const override;
    void AfterDelete() override;
    TkxMemo* CodeAssistEditor(TkxMemo* Asking) const override;

private:
    void BuildControls();
    // The event buttons' click: Modified, then the condition and ALSO follow the event.
    void rdoEventClick();
    void ApplyEventState();
    void cmbTableDropDown();
    QString Event() const;

    TRuleDefine FLoaded;
    bool FLoading = false;
};

void RegisterRuleWindow();
