#pragma once
// TfrmIndex: the definition window of one index (kind 46). It shows the index's table, column
// or expression keys, uniqueness, access method and tablespace; creates an index, re-creates
// it (DROP INDEX, then CREATE INDEX with everything the index had that no control shows),
// moves it to another tablespace, and drops it. Its GetScript writes the CREATE INDEX script
// through a hidden instance. Loaded and edited values are one record (findex_define.h).

#include <functional>

#include "objwin/table/findex_define.h"
#include "objwin/table/kxdefine.h"

class QLabel;
class QListWidget;
class QStackedWidget;
class TfraMemo;
class TfraStorage;
class TkxCheckBox;
class TkxListBox;
class TkxRadioButton;

class TfrmIndex : public TkxDefineForm {
    Q_OBJECT
public:
    TfrmIndex(TfrmObjectIntf* AOwner, TSourceMode Mode);
    ~TfrmIndex() override;

    // The window of Schema.ObjectName (an empty name: a new index proposing TableName).
    static TfrmIndex* ShowWindow(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                                 TOpenMode OpenMode, const QString& TableName);
    // The CREATE INDEX script of the index into R.Stream; ends in the silent abort.
    [[noreturn]] static void GetScript(const TkxScriptRequest& R);

    // The record: what the last load read, with the controls' values as edits.
    TIndexDefine CurrentDefine() const;
    TIndexSourceContext SourceContext() const;
    // The value of the selected type item; 0 when none is selected.
    int GetIndexType() const;
    QStringList GetSourceCreate() const;
    QStringList GetSourceAlter() const;
    QStringList GetSourceDrop() const;
    bool NeedsCreate() const;
    // The table's columns into lstTabCol; empties lstIdxCol.
    void LoadTableColumns();

    // Handlers.
    void cmbIndexTypeSelect();
    void chkUniqueClick();
    void RadioClick(TkxRadioButton* Button);
    void cmbSchemaExit();
    void cmbTableNameDropDown();
    void cmbTableNameExit();
    void btnInsClick();
    void btnDelClick();
    void actPrintExecute();
    void actSaveExecute();

    // Components.
    QLabel* lblTableName;
    TkxComboBox* cmbTableOwner;
    TkxComboBox* cmbTableName;
    TkxComboBox* cmbIndexType;
    TkxCheckBox* chkUnique;
    TkxRadioButton* rdoBtree;
    TkxRadioButton* rdoHash;
    TkxRadioButton* rdoBrin;
    QStackedWidget* pagIndexType;
    QWidget* tabNormal;
    QWidget* tabFunc;
    TkxListBox* lstIdxCol;
    TkxListBox* lstTabCol;
    QToolButton* btnIns;
    QToolButton* btnDel;
    TkxMemo* txtFunc;
    TfraMemo* fraMemo;
    QWidget* tabStorage;
    TfraStorage* fraStorage;
    QAction* actOutput;
    QAction* actPrint;
    QAction* actSave;
    QMenu* popOutput;

protected:
    void ChangedIsNew() override;
    void SetTargetControls(const TkxDefineTarget& Target) override;
    QWidget* PageOfMode(TOpenMode Mode) const override;
    void LoadObject() override;
    void ValidateInput() override;
    void BuildStatements(QStringList& SQL) override;
    unsigned EmptyChangeIcon() const override;
    void ReloadAfterCompile() override;
    bool WaitAfterRollback() const override { return false; }
    bool DeleteAsksCascade() const override { return false; }
    QString DropStatement(bool Cascade) const override;
    void AfterDelete() override;
    QStringList ScriptLines() const override;
    TkxMemo* CodeAssistEditor(TkxMemo* Asking) const override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildDefineTab();
    void BuildOutputActions();
    void SaveControls();
    bool OutputEnabled() const;

    TIndexDefine FDefine;
    // The schema and table whose columns lstTabCol shows.
    QString FColumnsSchema, FColumnsTable;
};

// Registers "TfrmIndex" with its constructor and GetScript.
void RegisterIndexWindow();
