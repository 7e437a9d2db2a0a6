#pragma once
// TfraPartition: the partition tab of the table window. The upper tree shows every inheritance
// or partition hierarchy the host's table belongs to, one node a table with its key figures;
// the lower tree the constraints, indexes and triggers of the table selected above. Both
// trees open, create and drop their objects; whatever runs takes effect at once on the host's
// connection (inside the user's transaction, each statement under a savepoint of its own), and
// both trees are read again.
//
// Every node keeps its object's identity (oid, schema, name, kind; a trigger function its own
// schema and identity arguments): colours, selection and commands read that, never the text.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <deque>

#include "platform/db/fdoid.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class TTreeNode;
class THeaderControl;
class TkxDefineForm;
class TkxTreeNode;
class TkxTreeView;

// What a node of either tree stands for.
struct TPartitionNode {
    int Kind = 0;  // 45 table; 66, 46, 57, 52 in the lower tree; 0 its roots
    TOid Oid;
    QString Schema, Name;  // a table, or an object and its own schema
    QString Arguments;     // a trigger function: pg_get_function_identity_arguments
};

// One table of the hierarchy tree as read from the catalogs.
struct TObjInfo {
    TOid nOid;
    QString sName, sSchema;
    bool bExistPKey = false;
    int nConstCount = 0, nIndexCount = 0, nTriggerCount = 0;
    QString sTableSpace;
};

// The shape of the hierarchy tree, read before the nodes are made: each entry a node in tree
// order with its level (0 a root).
struct THierarchyRow {
    TOid Oid;
    int Level = 0;
};

class TfraPartition : public QWidget {
    Q_OBJECT
public:
    // Host: the table window the frame reads and opens windows for.
    TfraPartition(QWidget* Parent, TkxDefineForm* Host);
    ~TfraPartition() override;

    // Shows the hierarchies of Schema.Table and that table's objects below. A table not found:
    // both trees emptied and "定義情報を読み込めませんでした。" (a visible host), then the
    // silent abort.
    void prcShowData(const QString& i_sSchema, const QString& i_sTable);
    void prcInitFrom(const QString& Schema, const QString& ObjectName);
    void prcShowTables(const QString& i_sSchema, const QString& i_sTable);
    // The objects of the table Oid (Schema.Table) in lstConst.
    void prcShowConst(TOid Oid, const QString& i_sSchema, const QString& i_sTable);

    // The node's identity; nullptr for none.
    static const TPartitionNode* NodeInfo(const TTreeNode* Node);
    // The table's identity shown in lblSelTable.
    const TPartitionNode& SelectedTable() const { return FSelTable; }

    void prcOpenObject(const TPartitionNode& Node, bool New);
    // The question with "CASCADE オプション", then the statement; true when it ran.
    bool prcDeleteObject(const TPartitionNode& Node);
    // The statement that drops Node (schema and table of the selected table).
    QString DropStatement(const TPartitionNode& Node, bool Cascade) const;
    // CREATE TABLE NS.NN (LIKE S.T INCLUDING ALL) INHERITS (S.T).
    static QString InheritStatement(const QString& NewSchema, const QString& NewName, const QString& Schema,
                                    const QString& Table);

    void actOpenTableExecute();
    void actNewTableExecute();
    void actDeleteTableExecute();
    void actOpenConstExecute();
    void actNewConstExecute();
    void actDeleteConstExecute();
    // The six actions' enabled states from the selections.
    void UpdateActions();
    void FrameResize();
    void hedConstSectionResize();

    // The dialog of "継承テーブルの作成": Schema and Name in, the typed values out; false on
    // cancel. Replaceable for tests.
    static inline bool (*AskInheritTable)(QWidget* Parent, const QStringList& Schemas, QString& Schema,
                                          QString& Name) = nullptr;
    static bool InheritTableDialog(QWidget* Parent, const QStringList& Schemas, QString& Schema,
                                   QString& Name);

    // ---- Components
    QSplitter* splMain = nullptr;
    THeaderControl* hedTables = nullptr;
    TkxTreeView* lstTables = nullptr;
    QWidget* pnlSelTable = nullptr;
    QLabel* lblSelCaption = nullptr;
    QLabel* lblSelTable = nullptr;
    THeaderControl* hedConst = nullptr;
    TkxTreeView* lstConst = nullptr;
    QMenu* popTables = nullptr;
    QMenu* popConst = nullptr;
    QAction* actOpenTable = nullptr;
    QAction* actNewTable = nullptr;
    QAction* actDeleteTable = nullptr;
    QAction* actOpenConst = nullptr;
    QAction* actNewConst = nullptr;
    QAction* actDeleteConst = nullptr;

    // ---- Fields
    TkxDefineForm* FOwner;
    QString L_sCurrentSchema, L_sCurrentTable;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void BuildControls();
    void BuildActions();
    TkxTreeNode* AddNode(TkxTreeView* Tree, std::deque<TPartitionNode>& Infos, TkxTreeNode* Parent,
                         const QString& Text, int Image, const TPartitionNode& Info);
    void ClearTrees();
    void lstTablesChange(TTreeNode* Node);
    void lstConstChange(TTreeNode* Node);
    void ShowPopup(TkxTreeView* Tree, QMenu* Menu, const QPoint& Pos);
    // The shape of the hierarchies from the start table: roots climbed to, their descendants.
    QList<THierarchyRow> ReadHierarchies(TOid Start);
    QList<TObjInfo> ReadTables(const QList<TOid>& Oids);
    bool IsHost(const TPartitionNode* Info) const;
    int DBVer() const;
    // After a change: both trees again from the host's table.
    void Refresh();

    std::deque<TPartitionNode> FTableInfos, FConstInfos;
    TPartitionNode FSelTable;
    TOid FHostOid;
    int FNewConstImage = 57;
};
