#pragma once
// The column picker: the chosen columns of one relation on the left, in the user's order, the
// columns still available on the right, and buttons that move columns between them.

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class TFDQuery;
class TfrmObjectIntf;

// The statement that lists the columns of :SCHEMA.:TBLNAME in column order: each line after a
// blank, joined. Materialized views from 90300, partitioned tables from 100000.
QString FieldListSQL(int DBVer);

class TfrmFieldList : public QDialog {
    Q_OBJECT
public:
    // Shows the columns of Schema.TableName on AOwner's connection modally. FieldList holds the
    // current choice (names plain or quoted) and gets the new one, plain names in the chosen
    // order, on confirmation with at least one column chosen. A failing column query raises
    // after the settings were written; FieldList is then unchanged.
    static void ShowWindow(TfrmObjectIntf* AOwner, const QString& Schema, const QString& TableName,
                           QStringList& FieldList);

    // The bare form, caption "項目一覧", without columns.
    explicit TfrmFieldList(QWidget* AOwner = nullptr);
    ~TfrmFieldList() override;

    // Columns (plain names, in column order) go to lstSelect when FieldList holds them as they
    // are or quoted (compared without regard to case), else to lstAll; when nothing is left
    // available, every column is shown as available and none as chosen.
    void FillLists(const QStringList& Columns, const QStringList& FieldList);
    // The items of lstSelect in their order.
    QStringList ChosenFields() const;

    // GUI\FIELDLIST: WindowState always, Width and Height in the normal state only. Without the
    // registry, or when it fails, nothing happens.
    void LoadSettings();
    void SaveSettings();

    void btnInsClick();
    void btnDelClick();
    void btnInsAllClick();
    void btnDelAllClick();
    void btnSelectClick();
    void btnExitClick();
    void FormResize();
    void pnlSelectResize();

    QLabel* pnlTop;
    QLabel* lblAll;
    QWidget* pnlSelect;
    QListWidget* lstSelect;
    QListWidget* lstAll;
    QWidget* tolInsDel;
    QToolButton* btnInsAll;
    QToolButton* btnIns;
    QToolButton* btnDel;
    QToolButton* btnDelAll;
    QWidget* pnlBottom;
    QPushButton* btnSelect;
    QPushButton* btnExit;
    TFDQuery* qryField;

protected:
    void resizeEvent(QResizeEvent* E) override;
    bool eventFilter(QObject* Watched, QEvent* E) override;
};
