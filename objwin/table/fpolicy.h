#pragma once
// TfrmPolicy: one row security policy of one table: its command, the login and group roles it
// applies to, its USING and WITH CHECK expressions and its source. Compiling creates a policy,
// alters the roles and expressions of an existing one, or from the source tab drops and creates
// it again. Opened from the table window's row policy tab, never from the object list.

#include "objwin/table/fpolicy_source.h"
#include "objwin/table/kxdefine.h"

class QGroupBox;
class TFDQuery;
class TkxListView;
class TkxMemo;
class TkxRadioButton;
class TListItem;

class TfrmPolicy : public TkxDefineForm {
    Q_OBJECT
public:
    TfrmPolicy(TfrmObjectIntf* AOwner, TSourceMode Mode);

    // The window of policy ObjectName of Schema.TableName (empty: a new policy of that table);
    // OpenMode is ignored: the window always starts on the definition tab. nullptr when a
    // window on it was brought to the front instead.
    static QWidget* Open(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                         TOpenMode OpenMode, const QString& TableName);
    // The policy's script into R.Stream (R.TableName is its table); ends in the silent abort.
    [[noreturn]] static void GetScript(const TkxScriptRequest& R);

    // The record of what the controls hold.
    TPolicyDefine Define() const;
    bool NeedsCreate() const;
    void GetSourceCreate(QStringList& Lines) const;
    void GetSourceAlter(QStringList& Lines) const;
    void GetSourceDrop(QStringList& Lines) const;

    TkxComboBox* cmbTableName;
    QGroupBox* grpCommandType;
    TkxRadioButton* rdoAll;
    TkxRadioButton* rdoSelect;
    TkxRadioButton* rdoInsert;
    TkxRadioButton* rdoUpdate;
    TkxRadioButton* rdoDelete;
    TkxListView* lstUser;
    TkxListView* lstRole;
    TkxMemo* txtSecurity;
    TkxMemo* txtWithCheck;
    TkxMemo* txtSource;
    TFDQuery* qryPolicy;
    TFDQuery* qryList;

protected:
    void ChangedIsNew() override;
    void SetTargetControls(const TkxDefineTarget& Target) override;
    QWidget* PageOfMode(TOpenMode Mode) const override { Q_UNUSED(Mode); return tabDefine; }
    TkxDefineTarget CaptionTarget() const override;
    void AfterOpen() override;
    void LoadObject() override;
    void ValidateInput() override;
    void BuildStatements(QStringList& SQL) override;
    unsigned EmptyChangeIcon() const override;
    QString HistoryTableName() const override;
    void ReloadAfterCompile() override;
    bool WaitAfterRollback() const override { return false; }
    bool DeleteAsksCascade() const override { return false; }
    QString DropStatement(bool Cascade) const override;
    void AfterDelete() override;
    QStringList ScriptLines() const override;
    TkxMemo* CodeAssistEditor(TkxMemo* Asking) const override;
    void FormShow() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildDefineTab();
    void LoadRoles(const TPolicyDefine& D);
    // The command's editors: editable and white, or read-only, grey and emptied.
    void OnRadioChange();
    TkxRadioButton* CommandButton(const QString& Command) const;
    QString CheckedCommand() const;
    void cmbTableNameDropDown();
    // Space toggles every selected item but the focused one, which the list toggles itself.
    void ListKeySpace(TkxListView* List);
    void SetEditorState(TkxMemo* Memo, bool ReadOnly);

    // True from the construction to the end of the first load: changes set no Modified.
    bool L_bIsLoad = true;
    // The loaded policy applied to some roles (ALTER then writes TO PUBLIC for none).
    bool FLoadedWithRoles = false;
    // Kept from the catalog: the restrictive mode and the comment.
    bool FRestrictive = false;
    QString FComment;
};

// Registers "TfrmPolicy": opened by the table window's row policy tab, and the script writer of
// kind 129 (the object list opens nothing for that kind).
void RegisterPolicyWindow();
