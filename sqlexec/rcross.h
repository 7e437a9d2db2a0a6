#pragma once
// TfraCross: the dependency frame. Two trees side by side, " 【 参　照 】" (what the object
// uses) and " 【 被参照 】" (what uses it), read from pg_depend and resolved to names through
// the kind catalogs, each built to the depth CrossLevel and shown fully expanded. Check-style
// buttons filter the kinds that the next rebuild adds; a node opens its object's definition
// window through the connection window.
//
// The frame works for the TkxForm it sits in (found up its parent chain), whose owner must be a
// connection window; every query runs on that window's dbsMain, on a query made for the call.

#include <QHash>
#include <QString>
#include <QWidget>

#include <vector>

#include "platform/db/fdoid.h"
#include "platform/ui/treeview.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QToolButton;
class TFDQuery;
class TfrmObject;

class TfraCross : public QWidget {
    Q_OBJECT
public:
    // One object of a dependency: the catalog that holds it and its oid there (a column
    // default's entry becomes its table's), and, once resolved, its kind name, name, schema,
    // parent (table of a trigger or rule, package of a package body) and argument type list.
    struct TRefObj {
        QString sCatalog;
        TOid nOid;
        QString sType;  // empty while unresolved
        QString sName;
        QString sSchema;
        QString sParent;
        QString sFncArg;
    };
    using TAryRefObj = std::vector<TRefObj>;

    // A tree node: its object's identity and kind code (also its image).
    class TCrossNode : public TTreeNode {
    public:
        int Kind = 0;
        TRefObj Obj;
    };

    explicit TfraCross(QWidget* AOwner = nullptr);

    // Stores the texts and rebuilds both trees for the host window's object. Does nothing
    // unless the frame sits in a TkxForm whose owner is a connection window. A failing query
    // raises; Escape during the rebuild keeps what was built.
    void ShowData(const QString& Schema, const QString& ObjName, const QString& ObjTable,
                  const QString& ObjPalams);

    // Node text by kind: schema.name(args) for routines, schema.package.name(args) for a
    // package body, schema.table.name for triggers and rules, else schema.name.
    static QString GetDisplayName(int Kind, const QString& Schema, const QString& Name, const QString& Parent,
                                  const QString& FncArg);
    // The kind name of a relkind ("r", "p" …); empty for one that is not shown.
    static QString RelKindType(const QString& RelKind);
    // Whether two argument type lists name the same types, quoted or not ("int4" and
    // "\"int4\"").
    static bool SameTypeList(const QString& A, const QString& B);

    // The catalog statements, for running them elsewhere too. Dependency rows (catalog oid,
    // catalog name, object oid) of the object :OBJID of catalog :CLASSID (a qualified name)
    // and, for a table, of its column defaults; with Referenced those that depend on it.
    static QString DependencySQL(bool Referenced);
    // The rewrite rule of the view :OID, or with Referenced the view of the rule :OID.
    static QString ViewSwapSQL(bool Referenced);
    // Whether entries of that catalog are resolved.
    static bool Resolvable(const QString& Catalog, bool Edb);
    // One branch per catalog, the oids of Catalogs[n] bound to :OIDS<n> as an array; columns
    // cat, oid, nspname, objname, objtype, objsubtype, add_info, add_oid.
    static QString ResolveSQL(const QStringList& Catalogs, int DBVer, bool Edb);

    // Controls, by their names.
    QLabel* lblTree1 = nullptr;
    QLabel* lblTree2 = nullptr;
    TTreeView* lstTree1 = nullptr;
    TTreeView* lstTree2 = nullptr;
    QSplitter* splTree = nullptr;
    QToolButton* btnTree1Table = nullptr;
    QToolButton* btnTree1Index = nullptr;
    QToolButton* btnTree1View = nullptr;
    QToolButton* btnTree1Func = nullptr;
    QToolButton* btnTree1Type = nullptr;
    QToolButton* btnTree1Trigger = nullptr;
    QToolButton* btnTree1Seq = nullptr;
    QToolButton* btnTree1MView = nullptr;
    QToolButton* btnTree1Rule = nullptr;
    QToolButton* btnTree1Agrg = nullptr;
    QToolButton* btnTree1Proc = nullptr;
    QToolButton* btnTree1Pack = nullptr;
    QToolButton* btnTree1PackB = nullptr;
    QPushButton* btnReload = nullptr;
    QMenu* popTree = nullptr;
    QAction* popOpen = nullptr;
    QAction* popExpand = nullptr;
    QAction* popCollapse = nullptr;
    QAction* popExpandAll = nullptr;
    QAction* popCollapseAll = nullptr;

    // The rebuild with the stored texts, under the hourglass.
    void btnReloadClick();
    // Opens the selected node of the active tree (not a root) in its definition window.
    void popOpenClick();
    void popExpandClick();
    void popCollapseClick();
    void popExpandAllClick();
    void popCollapseAllClick();
    void FrameResize();

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;

private:
    void Rebuild();
    TOid GetObjectOid(TFDQuery& Q, QString& Catalog);
    TOid GetFunctionOid(TFDQuery& Q, const QString& Schema, const QString& Name, const QString& Params);
    // Type names of the oids in order, quoted where needed and joined by ",".
    QString GetTypeNames(TFDQuery& Q, const QStringList& Oids);
    QString GetFunctionArgTypes(TFDQuery& Q, TOid Oid);
    void AddReferences(TFDQuery& Q, TCrossNode* Node, int Level);
    void AddReferencedBy(TFDQuery& Q, TCrossNode* Node, int Level);
    // Reads the dependency rows into entries, resolves them and adds the children of Node.
    void AddChildren(TFDQuery& Q, TCrossNode* Node, int Level, bool Referenced);
    void ResolveRefObjs(TFDQuery& Q, TAryRefObj& Objs);
    bool KindShown(int Kind) const;
    TCrossNode* AddNode(TTreeView* Tree, TCrossNode* Parent, int Kind, const TRefObj& Obj);
    // The tree with the focus, else the one last clicked.
    TTreeView* ActiveTree() const;
    void OpenNode(TTreeView* Tree);

    TfrmObject* FOwnerForm = nullptr;
    int FObjType = 0;
    QString FSchema, FObjName, FObjTable, FObjParams;
    bool FStopped = false;
    TTreeView* FActiveTree = nullptr;
    QHash<int, QToolButton*> FFilter;  // filter button by kind code
};
