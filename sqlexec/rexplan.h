#pragma once
// TfraExplan: the explain plan frame. It explains one statement and shows the plan as a tree
// with cost, row and width columns, and copies the plan to the clipboard or saves it as a
// workbook. The host sets SQL, binds the statement's parameters on qryPlan when it has any,
// puts both queries on its connection and calls ShowData.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

#include "controls/fcsvsql.h"

class QToolButton;
class TFDConnection;
class TFDQuery;
class THeaderControl;
class TkxTreeNode;
class TkxTreeView;

// One entry of a plan: its tree level (0 the statement, 1 the top plan node), its text and the
// three column texts of its "(cost=… rows=… width=…)".
struct TTreDtlInf {
    int intLv = 0;
    QString strOperation;
    QString strCost;
    QString strRows;
    QString strWidth;
};
using TTreInf = std::vector<TTreDtlInf>;

// The root text of the plan of SQL: its first word (up to the first white space; empty when
// there is none) and " STATEMENT"; "CREATE TABLE AS STATEMENT" for a CREATE.
QString ExplanRootText(const QString& SQL);

// The entries of a text plan (the rows of EXPLAIN (FORMAT TEXT)) in output order, the root
// first. A row whose text starts with "->" after blanks is a node; its level is one above the
// nearest earlier entry whose text begins left of its "->". The first row is the level-1 top
// node; a later row in column 0 starts a level-1 entry of its own; every other row belongs to
// the entry before it and is appended to its text after one blank.
TTreInf ParsePlan(const QString& SQL, const QStringList& Rows);

// One line of the copied plan for a node at Level: the text prefixed by "┗" and two blanks per
// level (none at level 0) and the three column texts, line breaks and tabs made blanks.
QStringList ExplanLineFields(int Level, const QString& Text, const QStringList& Columns);

class TfraExplan : public QWidget {
    Q_OBJECT
public:
    explicit TfraExplan(QWidget* Parent = nullptr);
    ~TfraExplan() override;

    // The statement as prepared for explaining; :NAME markers stay in it.
    const QString& SQL() const { return FSQL; }
    void SetSQL(const QString& Value);
    // Puts qryData and qryPlan on Connection, closed.
    void SetConnection(TFDConnection* Connection);

    void ShowData();
    // Explains SQL and rebuilds the tree; a rejected explain raises and leaves the tree empty.
    void ShowPlan();

    // The plan as the copy writes it: one line a node in tree order, fields joined by
    // Separator, each line ending CR LF. Stops early on Escape during long work.
    QString PlanText(const QString& Separator) const;
    void btnCopyClick();
    void btnExcelClick();
    // Writes the plan as a workbook to FileName: the titles in row 1, then one row a node in
    // tree order, every cell text. Raises EXlsxError.
    void SaveWorkbook(const QString& FileName) const;

    // Replaces the save dialog of the workbook output (tests); an empty hook brings it back.
    static void SetSaveDialogHook(TCSVSaveDialogHook Hook);

    QWidget* tolLeft;
    QToolButton* btnExcel;
    QToolButton* btnCopy;
    THeaderControl* hedPlan;
    TkxTreeView* lstPlan;
    TFDQuery* qryData;
    TFDQuery* qryPlan;

private:
    void BuildTree(const TTreInf& Entries);
    int NodeCount() const;
    // Calls Visit(node, level) for every node in tree order until it answers false.
    template <class Fn>
    void ForEachNode(Fn Visit) const;

    QString FSQL;
};
