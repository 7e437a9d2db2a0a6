/*
 * Draws two trees from the PostgreSQL dependency catalogs: what an object refers to, and what
 * refers to it. ShowData remembers the object and calls Rebuild, which finds its oid, places it as
 * root of both trees and lets AddChildren descend recursively. At each node AddChildren reads raw
 * pg_depend rows, ResolveRefObjs turns their oids into names and kinds in one combined statement,
 * and the rows that pass the filter buttons become child nodes. One TFDQuery serves the whole
 * recursion, so each result must be copied and closed before the next call that takes the query.
 * FStopped, set by Esc, ends the build of both trees.
 */
#include "sqlexec/rcross.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <initializer_list>

#include "controls/kxforms.h"
#include "controls/kximages.h"
#include "core/kxsub_catalog.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "main/fobject.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/escwatch.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/waitcursor.h"

namespace {

// The filter buttons in their order: name, hint and kind code (also the image).
struct TFilterButton {
    const char16_t* Name;
    const char16_t* Hint;
    int Kind;
};
constexpr TFilterButton FilterButtons[] = {
    {u"btnTree1Table", u"テーブル", okTable},
    {u"btnTree1Index", u"インデックス", okIndex},
    {u"btnTree1View", u"ビュー", okView},
    {u"btnTree1Func", u"ファンクション", okFunction},
    {u"btnTree1Type", u"タイプ", okType},
    {u"btnTree1Trigger", u"トリガー", okTrigger},
    {u"btnTree1Seq", u"シーケンス", okSequence},
    {u"btnTree1MView", u"マテリアライズドビュー", okMaterializedView},
    {u"btnTree1Rule", u"ルール", okRule},
    {u"btnTree1Agrg", u"集約関数", okAggregate},
    {u"btnTree1Proc", u"プロシージャ", okProcedure},
    {u"btnTree1Pack", u"パッケージ", okPackage},
    {u"btnTree1PackB", u"パッケージボディ", okPackageBody},
};

bool IsRoutine(int Kind) {
    return Kind == okProcedure || Kind == okFunction || Kind == okAggregate;
}

// Makes its nodes TCrossNode.
class TCrossTreeView : public TTreeView {
public:
    using TTreeView::TTreeView;

protected:
    // AddNode and OpenNode cast the tree's nodes to TCrossNode with static_cast, which is valid
    // only because both trees create their nodes here.
    TTreeNode* CreateNode() override { return new TfraCross::TCrossNode; }
};

// Repainting off while it lives.
class TUpdatesOff {
public:
    // Both widgets must outlive this object. The destructor switches repainting on without looking
    // at the earlier state, so two of these must not be nested on the same widget.
    TUpdatesOff(QWidget* A, QWidget* B) : FA(A), FB(B) {
        FA->setUpdatesEnabled(false);
        FB->setUpdatesEnabled(false);
    }
    ~TUpdatesOff() {
        FA->setUpdatesEnabled(true);
        FB->setUpdatesEnabled(true);
    }
    TUpdatesOff(const TUpdatesOff&) = delete;
    TUpdatesOff& operator=(const TUpdatesOff&) = delete;

private:
    QWidget* FA;
    QWidget* FB;
};

// Opens Sql on Q with the values bound by name, as a cached catalog statement.
TFDQuery& OpenBound(TFDQuery& Q, const QString& Sql,
                    std::initializer_list<std::pair<const char16_t*, QString>> Values) {
    // Q is handed back open on the first row. Whatever an earlier call left in it is gone, so
    // callers copy the rows they still need before coming here again.
    Q.Close();
    Q.SetCachedStatement(true);
    Q.SetSQL(Sql);
    for (const auto& [Name, Value] : Values) Q.ParamByName(QString::fromUtf16(Name)).SetAsString(Value);
    Q.Open();
    return Q;
}

// The first column of the first row as an oid; none without a row.
TOid FirstOid(TFDQuery& Q) {
    // Closes Q after copying the value, which leaves the query free for the next statement.
    const TOid Oid = Q.Eof() ? TOid() : TOid::FromText(Q.Fields(0).AsString());
    Q.Close();
    return Oid;
}

// An oid array literal for CAST(:OIDS AS oid[]).
QString OidArray(const QStringList& Oids) {
    // Two oids give "{16385,16390}"; an empty list gives "{}", an array that matches no row.
    return u"{"_qs + Oids.join(u',') + u"}"_qs;
}

// A routine's argument type oids, one a line: all of them (OUT included) when set.
const QString ArgTypesColumn = QStringLiteral(
    "CASE WHEN proallargtypes IS NULL THEN array_to_string(proargtypes::oid[], E'\\r\\n')"
    " ELSE array_to_string(proallargtypes, E'\\r\\n') END AS ary_types");

// The oids of that column's text; a line that is no oid counts as 0.
QStringList ArgTypeOids(const QString& Text) {
    // "23\r\n25" gives the two entries 23 and 25. An empty text is tested first because split
    // would return one empty line for it, and a routine without arguments would seem to have one.
    QStringList Oids;
    if (!Text.isEmpty())
        for (const QString& Line : Text.split(u"\r\n"_qs)) Oids << TOid::FromText(Line).Text();
    return Oids;
}

// A type list's names, dequoted, split at the commas outside double quotes.
QStringList TypeListNames(const QString& List) {
    // The text int4, "a,b" gives the two names int4 and a,b. A doubled quote inside a quoted name
    // flips Quoted twice and so leaves it unchanged.
    QStringList Names;
    if (List.isEmpty()) return Names;
    QString Part;
    bool Quoted = false;
    for (QChar C : List) {
        if (C == u'"') Quoted = !Quoted;
        if (C == u',' && !Quoted) {
            Names << DequoteIdent(Part.trimmed());
            Part.clear();
        } else
            Part += C;
    }
    // No comma follows the last name, so it is added after the loop.
    Names << DequoteIdent(Part.trimmed());
    return Names;
}

// One branch of the resolve statement per catalog; each reads the oids bound to :OIDS<n>.
QString ResolveBranch(const QString& Catalog, int DBVer, bool Edb, const QString& Param) {
    // Each branch must give the same eight columns in the same order, with types that fit, as
    // UNION ALL joins them and ResolveRefObjs reads them by position: cat, oid, schema, name,
    // type, subtype, info, extra oid. The explicit casts keep the types equal even where a column
    // is a constant.
    const QString Oids = u" = ANY(CAST(:"_qs + Param + u" AS oid[]))"_qs;
    const QString Cat = u"SELECT '"_qs + Catalog + u"'::text AS cat, "_qs;
    const QString Cols = Cat + u"x.oid AS oid, "_qs;
    // Reports the type as 'CLASS' with relkind beside it; ResolveRefObjs gets the real type from
    // RelKindType. TOAST tables (relkind 't') give no row.
    if (Catalog == u"pg_class")
        return Cols +
               u"ns.nspname::text AS nspname, x.relname::text AS objname, 'CLASS'::text AS objtype,"
               " x.relkind::text AS objsubtype, ''::text AS add_info, 0::oid AS add_oid FROM pg_class x"
               " LEFT OUTER JOIN pg_namespace ns ON ns.oid = x.relnamespace"
               " WHERE x.relkind NOT IN ('t') AND x.oid"_qs +
               Oids;
    // A column default is reported as the table it belongs to. The table's oid travels in the last
    // column, so ResolveRefObjs can replace the default's oid and the tree goes on from the table.
    if (Catalog == u"pg_attrdef")
        return Cols +
               u"ns.nspname::text, c.relname::text, 'CLASS'::text, c.relkind::text, ''::text, c.oid"
               " FROM pg_attrdef x JOIN pg_class c ON c.oid = x.adrelid"
               " LEFT OUTER JOIN pg_namespace ns ON ns.oid = c.relnamespace"
               " WHERE c.relkind NOT IN ('t') AND x.oid"_qs +
               Oids;
    if (Catalog == u"pg_trigger")
        return Cols +
               u"ns.nspname::text, x.tgname::text, 'TRIGGER'::text, ''::text, c.relname::text, 0::oid"
               " FROM pg_trigger x LEFT OUTER JOIN pg_class c ON c.oid = x.tgrelid"
               " LEFT OUTER JOIN pg_namespace ns ON ns.oid = c.relnamespace WHERE x.oid"_qs +
               Oids;
    // Gives rows for stand-alone composite types, enums, ranges, pseudo-types, and base types
    // whose category is not listed. The row type of a table has relkind 'r' behind it and gives no
    // row; its entry keeps an empty type, and AddChildren skips it.
    if (Catalog == u"pg_type")
        return Cols +
               u"ns.nspname::text, x.typname::text, 'TYPE'::text, ''::text, ''::text, 0::oid"
               " FROM pg_type x LEFT OUTER JOIN pg_namespace ns ON ns.oid = x.typnamespace"
               " LEFT OUTER JOIN pg_class C ON C.oid = x.typrelid"
               " WHERE (C.relkind = 'c' OR x.typtype = 'e' OR x.typtype = 'r' OR x.typtype = 'p'"
               " OR (x.typtype = 'b' AND x.typcategory NOT IN"
               " ('A','B','C','D','E','G','I','N','P','R','S','T','V','X'))) AND x.oid"_qs +
               Oids;
    // A view's query is stored as a rule named _RETURN. Such a rule is reported under the view's
    // own name and kind, while the oid stays that of the rule; AddChildren relies on this when it
    // exchanges rule and relation.
    if (Catalog == u"pg_rewrite")
        return Cols +
               u"ns.nspname::text,"
               " CASE WHEN x.rulename = '_RETURN' THEN c.relname ELSE x.rulename END::text,"
               " CASE WHEN x.rulename = '_RETURN' THEN CASE c.relkind WHEN 'v' THEN 'VIEW'"
               " WHEN 'm' THEN 'MATERIALIZED VIEW' ELSE 'RULE' END ELSE 'RULE' END::text,"
               " ''::text, c.relname::text, 0::oid"
               " FROM pg_rewrite x LEFT OUTER JOIN pg_class c ON c.oid = x.ev_class"
               " LEFT OUTER JOIN pg_namespace ns ON ns.oid = c.relnamespace WHERE x.oid"_qs +
               Oids;
    // A package is a namespace that has a parent namespace; from 9.2 on nspobjecttype must be 0 as
    // well. The text uses the alias nsp, so the statement that includes it must name the tested
    // namespace that way.
    const QString Package =
        DBVer >= 90200 ? u"nsp.nspparent != 0 AND nsp.nspobjecttype = 0"_qs : u"nsp.nspparent != 0"_qs;
    if (Catalog == u"pg_namespace" && Edb) {
        QString Cond = Package;
        // In this branch the package itself is pac and nsp is its schema, so the condition is
        // moved to the other alias.
        Cond.replace(u"nsp."_qs, u"pac."_qs);
        return Cat +
               u"pac.oid AS oid, nsp.nspname::text, pac.nspname::text, 'PACKAGE'::text, ''::text, ''::text, "
               "0::oid FROM pg_namespace pac LEFT OUTER JOIN pg_namespace nsp ON nsp.oid = pac.nspparent"
               " WHERE "_qs +
               Cond + u" AND pac.oid"_qs + Oids;
    }
    // An empty text would leave a hole between two UNION ALL, so ResolveSQL must be given only
    // catalogs that Resolvable accepts.
    if (Catalog != u"pg_proc") return QString();
    QString Type;
    QString Schema = u"nsp.nspname::text"_qs;
    QString Info = u"''::text"_qs;
    QString From = u" FROM pg_proc x LEFT OUTER JOIN pg_namespace nsp ON nsp.oid = x.pronamespace"_qs;
    // The join marks aggregates: ag.aggfnoid is NULL for other routines. The type expressions
    // below use ag only under the same version test.
    if (DBVer >= 90400) From += u" LEFT OUTER JOIN pg_aggregate ag ON ag.aggfnoid = x.oid"_qs;
    if (Edb) {
        From += u" LEFT OUTER JOIN pg_namespace psp ON psp.oid = nsp.nspparent"_qs;
        // A routine inside a package has the package as its namespace. Its schema is then the
        // package's parent, and the package name goes to the info column, from which it becomes
        // sParent.
        Schema = u"CASE WHEN "_qs + Package + u" THEN psp.nspname ELSE nsp.nspname END::text"_qs;
        Info = u"CASE WHEN "_qs + Package + u" THEN nsp.nspname ELSE '' END::text"_qs;
        // The package test comes first, so from 9.4 on a packaged routine counts as 'PACKAGE BODY'
        // whether it is a procedure or a function.
        Type = DBVer >= 90400 ? u"CASE WHEN "_qs + Package +
                                    u" THEN 'PACKAGE BODY' WHEN ag.aggfnoid IS NOT NULL THEN 'AGGREGATE'"
                                    " WHEN x.protype = '1' THEN 'PROCEDURE' ELSE 'FUNCTION' END::text"_qs
                              : u"CASE WHEN x.protype = '1' THEN 'PROCEDURE' ELSE 'FUNCTION' END::text"_qs;
    } else if (DBVer >= 110000)
        Type =
            u"CASE WHEN x.prokind = 'p' THEN 'PROCEDURE' WHEN ag.aggfnoid IS NOT NULL THEN 'AGGREGATE'"
            " ELSE 'FUNCTION' END::text"_qs;
    else if (DBVer >= 90400)
        Type = u"CASE WHEN ag.aggfnoid IS NOT NULL THEN 'AGGREGATE' ELSE 'FUNCTION' END::text"_qs;
    else
        Type = u"'FUNCTION'::text"_qs;
    return Cols + Schema + u", x.proname::text, "_qs + Type + u", ''::text, "_qs + Info + u", 0::oid"_qs +
           From + u" WHERE x.oid"_qs + Oids;
}

}  // namespace

// ---- Pure text

QString TfraCross::GetDisplayName(int Kind, const QString& Schema, const QString& Name, const QString& Parent,
                                  const QString& FncArg) {
    // A function f in schema s with the arguments int4,text reads "s.f(int4,text)", a packaged one
    // "s.pack.f(int4,text)", and a trigger t on table a "s.a.t". The arguments keep overloaded
    // routines apart in the tree.
    switch (Kind) {
        case okProcedure:
        case okFunction:
        case okAggregate:
            return Schema + u'.' + Name + u'(' + FncArg + u')';
        case okPackageBody:
            return Schema + u'.' + Parent + u'.' + Name + u'(' + FncArg + u')';
        case okTrigger:
        case okRule:
            return Schema + u'.' + Parent + u'.' + Name;
        default:
            return Schema + u'.' + Name;
    }
}

// TOAST, foreign and partitioned tables count as tables. A relkind not listed gives an empty text,
// and AddChildren leaves an object without a type out of the tree.
QString TfraCross::RelKindType(const QString& RelKind) {
    if (RelKind == u"r" || RelKind == u"t" || RelKind == u"f" || RelKind == u"p") return u"TABLE"_qs;
    if (RelKind == u"i") return u"INDEX"_qs;
    if (RelKind == u"S") return u"SEQUENCE"_qs;
    if (RelKind == u"v") return u"VIEW"_qs;
    if (RelKind == u"c") return u"TYPE"_qs;
    if (RelKind == u"m") return u"MATERIALIZED VIEW"_qs;
    return QString();
}

// Compares the names in order after dequoting, so "int4",text equals int4, text. The plain
// comparison first spares the parsing when both texts are identical.
bool TfraCross::SameTypeList(const QString& A, const QString& B) {
    return A == B || TypeListNames(A) == TypeListNames(B);
}

QString TfraCross::DependencySQL(bool Referenced) {
    // Both directions return catalog oid, catalog name and object oid, and AddChildren reads the
    // second and third column. The part on pg_attrdef treats a table's column defaults as the
    // table itself: when a default calls nextval on a sequence, the dependency is stored for the
    // default, and without this part the sequence would be missing below the table.
    if (!Referenced)
        return QStringLiteral(
            "SELECT DISTINCT d.refclassid, c.relname, d.refobjid FROM pg_depend d"
            " LEFT OUTER JOIN pg_class c ON c.oid = d.refclassid"
            " WHERE (d.classid = CAST(:CLASSID AS regclass) AND d.objid = CAST(:OBJID AS oid))"
            " OR (d.classid = 'pg_catalog.pg_attrdef'::regclass AND d.objid = ANY(ARRAY(SELECT att.oid"
            " FROM pg_attrdef att WHERE CAST(:CLASSID AS regclass) = 'pg_catalog.pg_class'::regclass"
            " AND att.adrelid = CAST(:OBJID AS oid))))"
            " ORDER BY c.relname");
    // The same statement with the two sides of pg_depend exchanged: the given object is now the
    // one referred to.
    return QStringLiteral(
        "SELECT DISTINCT d.classid, c.relname, d.objid FROM pg_depend d"
        " LEFT OUTER JOIN pg_class c ON c.oid = d.classid"
        " WHERE (d.refclassid = CAST(:CLASSID AS regclass) AND d.refobjid = CAST(:OBJID AS oid))"
        " OR (d.refclassid = 'pg_catalog.pg_attrdef'::regclass AND d.refobjid = ANY(ARRAY(SELECT att.oid"
        " FROM pg_attrdef att WHERE CAST(:CLASSID AS regclass) = 'pg_catalog.pg_class'::regclass"
        " AND att.adrelid = CAST(:OBJID AS oid))))"
        " ORDER BY c.relname");
}

QString TfraCross::ViewSwapSQL(bool Referenced) {
    // Leads from the _RETURN rule to its view's relation when looking for users, and from the
    // relation to its rule when looking for references.
    return Referenced ? u"SELECT r.ev_class FROM pg_rewrite r WHERE 0 = 0 AND r.rulename = '_RETURN'"
                        " AND r.oid = CAST(:OID AS oid)"_qs
                      : u"SELECT r.oid FROM pg_rewrite r WHERE 0 = 0 AND r.rulename = '_RETURN'"
                        " AND r.ev_class = CAST(:OID AS oid)"_qs;
}

// Must accept exactly the catalogs for which ResolveBranch builds a statement; pg_namespace counts
// only where namespaces can be packages.
bool TfraCross::Resolvable(const QString& Catalog, bool Edb) {
    static const QStringList Catalogs = {u"pg_class"_qs, u"pg_attrdef"_qs, u"pg_trigger"_qs,
                                         u"pg_type"_qs,  u"pg_rewrite"_qs, u"pg_proc"_qs};
    return Catalogs.contains(Catalog) || (Edb && Catalog == u"pg_namespace");
}

QString TfraCross::ResolveSQL(const QStringList& Catalogs, int DBVer, bool Edb) {
    QStringList Branches;
    for (int I = 0; I < Catalogs.size(); ++I)
        Branches << ResolveBranch(Catalogs[I], DBVer, Edb, u"OIDS"_qs + QString::number(I));
    return Branches.join(u" UNION ALL "_qs);
}

// ---- Frame

TfraCross::TfraCross(QWidget* AOwner) : QWidget(AOwner) {
    setObjectName(u"fraCross"_qs);
    setFocusPolicy(Qt::StrongFocus);
    const TImageList& Images = ObjectImages();
    auto* Main = new QVBoxLayout(this);
    Main->setContentsMargins(0, 0, 0, 0);

    auto* Top = new QHBoxLayout;
    auto* Group = new QGroupBox(u" 表示対象オブジェクト "_qs, this);
    Group->setObjectName(u"grpTree1"_qs);
    auto* GroupLayout = new QHBoxLayout(Group);
    GroupLayout->setContentsMargins(4, 2, 4, 2);
    GroupLayout->setSpacing(1);
    // Pointers to the button members, in the order of FilterButtons.
    QToolButton** Slots[] = {&btnTree1Table,   &btnTree1Index, &btnTree1View,  &btnTree1Func, &btnTree1Type,
                             &btnTree1Trigger, &btnTree1Seq,   &btnTree1MView, &btnTree1Rule, &btnTree1Agrg,
                             &btnTree1Proc,    &btnTree1Pack,  &btnTree1PackB};
    for (size_t I = 0; I < std::size(FilterButtons); ++I) {
        auto* B = new QToolButton(Group);
        B->setObjectName(QString::fromUtf16(FilterButtons[I].Name));
        B->setToolTip(QString::fromUtf16(FilterButtons[I].Hint));
        B->setIcon(Images.Icon(FilterButtons[I].Kind));
        B->setProperty("imageIndex", FilterButtons[I].Kind);
        B->setCheckable(true);
        B->setChecked(true);
        B->setAutoRaise(true);
        GroupLayout->addWidget(B);
        *Slots[I] = B;
        // KindShown looks the button up by kind while the trees are built.
        FFilter.insert(FilterButtons[I].Kind, B);
    }
    Top->addWidget(Group);
    btnReload = new QPushButton(u"再表示"_qs, this);
    btnReload->setObjectName(u"btnReload"_qs);
    Top->addWidget(btnReload, 0, Qt::AlignBottom);
    Top->addStretch(1);
    Main->addLayout(Top);

    splTree = new QSplitter(Qt::Horizontal, this);
    splTree->setObjectName(u"splTree"_qs);
    // Label and Tree are references to the frame's members, so the same code fills lblTree1 and
    // lstTree1 first and the second pair after that.
    auto MakePanel = [&](const QString& Caption, const QString& LabelName, const QString& TreeName,
                         QLabel*& Label, TTreeView*& Tree) {
        auto* Panel = new QWidget(splTree);
        auto* L = new QVBoxLayout(Panel);
        L->setContentsMargins(0, 0, 0, 0);
        L->setSpacing(0);
        Label = new QLabel(Caption, Panel);
        Label->setObjectName(LabelName);
        Label->setFrameShape(QFrame::Panel);
        Tree = new TCrossTreeView(Panel);
        Tree->setObjectName(TreeName);
        Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        Tree->setContextMenuPolicy(Qt::CustomContextMenu);
        L->addWidget(Label);
        L->addWidget(Tree, 1);
        splTree->addWidget(Panel);
    };
    MakePanel(u" 【 参　照 】"_qs, u"lblTree1"_qs, u"lstTree1"_qs, lblTree1, lstTree1);
    MakePanel(u" 【 被参照 】"_qs, u"lblTree2"_qs, u"lstTree2"_qs, lblTree2, lstTree2);
    Main->addWidget(splTree, 1);

    popTree = new QMenu(this);
    popTree->setObjectName(u"popTree"_qs);
    auto AddAction = [this](const QString& Name, const QString& Caption) {
        auto* A = popTree->addAction(Caption);
        A->setObjectName(Name);
        return A;
    };
    popOpen = AddAction(u"popOpen"_qs, u"オブジェクト情報を表示"_qs);
    popOpen->setIcon(Images.Icon(17));
    popTree->addSeparator();
    popExpand = AddAction(u"popExpand"_qs, u"開く"_qs);
    popCollapse = AddAction(u"popCollapse"_qs, u"閉じる"_qs);
    popExpandAll = AddAction(u"popExpandAll"_qs, u"全て開く"_qs);
    popCollapseAll = AddAction(u"popCollapseAll"_qs, u"全て閉じる"_qs);

    connect(btnReload, &QPushButton::clicked, this, [this] { btnReloadClick(); });
    connect(popOpen, &QAction::triggered, this, [this] { popOpenClick(); });
    connect(popExpand, &QAction::triggered, this, [this] { popExpandClick(); });
    connect(popCollapse, &QAction::triggered, this, [this] { popCollapseClick(); });
    connect(popExpandAll, &QAction::triggered, this, [this] { popExpandAllClick(); });
    connect(popCollapseAll, &QAction::triggered, this, [this] { popCollapseAllClick(); });
    // Remembers the tree last used with the mouse, which ActiveTree falls back on when neither
    // tree has the focus.
    for (TTreeView* Tree : {lstTree1, lstTree2}) {
        connect(Tree, &QTreeWidget::itemPressed, this, [this, Tree] { FActiveTree = Tree; });
        connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this, Tree](QTreeWidgetItem* Item) {
            FActiveTree = Tree;
            Tree->setCurrentItem(Item);
            OpenNode(Tree);
        });
        connect(Tree, &QWidget::customContextMenuRequested, this, [this, Tree](const QPoint& Pos) {
            // The menu acts on the selected node, selected again for it.
            FActiveTree = Tree;
            if (TTreeNode* N = Tree->Selected()) Tree->SetSelected(N);
            popTree->popup(Tree->viewport()->mapToGlobal(Pos));
        });
    }
    FrameResize();
}

void TfraCross::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    FrameResize();
}

void TfraCross::focusInEvent(QFocusEvent* Event) {
    QWidget::focusInEvent(Event);
    FrameResize();
}

void TfraCross::FrameResize() {
    // Halves the splitter at each resize and each time the frame gets the focus, so a division
    // dragged by the user lasts until then. An odd width gives the spare pixel to the right side:
    // 801 becomes 400 and 401.
    const int W = splTree->width();
    splTree->setSizes({W / 2, W - W / 2});
}

void TfraCross::ShowData(const QString& Schema, const QString& ObjName, const QString& ObjTable,
                         const QString& ObjPalams) {
    TkxForm* Host = nullptr;
    // Climbs the parent chain to the nearest TkxForm, since the frame may lie several widgets
    // deep. Without such a form, or when its owner form is no TfrmObject, nothing is changed or
    // loaded.
    for (QObject* P = parent(); P && !Host; P = P->parent()) Host = qobject_cast<TkxForm*>(P);
    if (!Host) return;
    auto* Owner = dynamic_cast<TfrmObject*>(Host->OwnerForm());
    if (!Owner) return;
    // Set only after both checks; btnReloadClick and OpenNode take a null FOwnerForm to mean that
    // nothing has been shown yet.
    FOwnerForm = Owner;
    FObjType = Host->ObjType();
    FSchema = Schema;
    FObjName = ObjName;
    FObjTable = ObjTable;
    FObjParams = ObjPalams;
    const int Ver = Owner->DBVer();
    // Hides the buttons for kinds the server version is not offered. A hidden button keeps its
    // checked state, so it does not filter anything out by being hidden.
    btnTree1MView->setVisible(Ver >= 90300);
    btnTree1Agrg->setVisible(Ver >= 90400);
    TkxWaitCursor Wait;
    Rebuild();
}

void TfraCross::btnReloadClick() {
    if (!FOwnerForm) return;
    TkxWaitCursor Wait;
    Rebuild();
}

TfraCross::TCrossNode* TfraCross::AddNode(TTreeView* Tree, TCrossNode* Parent, int Kind, const TRefObj& Obj) {
    // The tree owns the node and makes it through TCrossTreeView::CreateNode, which is what allows
    // the cast. Kind and Obj are filled in before AddChildren goes on from the node, as the next
    // level reads them.
    auto* N = static_cast<TCrossNode*>(
        Tree->AddChild(Parent, GetDisplayName(Kind, Obj.sSchema, Obj.sName, Obj.sParent, Obj.sFncArg)));
    N->Kind = Kind;
    N->Obj = Obj;
    N->SetImageIndex(Kind);
    N->setIcon(0, ObjectImages().Icon(Kind));
    return N;
}

void TfraCross::Rebuild() {
    // Keeps both trees from repainting after every added node; the destructor turns painting on
    // again when the method ends.
    TUpdatesOff Off(lstTree1, lstTree2);
    lstTree1->ClearNodes();
    lstTree2->ClearNodes();
    // Cleared once for both trees: Esc during the first also leaves the second with just its root.
    FStopped = false;
    // A package body is looked up as its package, because GetObjectOid has no case for bodies and
    // would search pg_class for one. The root node then shows the package kind as well.
    if (FObjType == okPackageBody) FObjType = okPackage;
    TFDQuery Q(&FOwnerForm->dbsMain());
    TkxLongWork Work;
    TRefObj Root;
    Root.sSchema = FSchema;
    Root.sName = FObjName;
    Root.sParent = FObjTable;
    Root.sFncArg = FObjParams;
    // GetObjectOid also sets sCatalog. An object that is not found still becomes a root, but
    // AddChildren adds nothing below it.
    Root.nOid = GetObjectOid(Q, Root.sCatalog);
    TCrossNode* Node1 = AddNode(lstTree1, nullptr, FObjType, Root);
    AddReferences(Q, Node1, 0);
    lstTree1->expandAll();
    TCrossNode* Node2 = AddNode(lstTree2, nullptr, FObjType, Root);
    AddReferencedBy(Q, Node2, 0);
    lstTree2->expandAll();
}

// Finds the root's oid by name and tells in Catalog which system catalog it belongs to. The two go
// together: oids are unique within one catalog only, so pg_depend has to be searched with both.
TOid TfraCross::GetObjectOid(TFDQuery& Q, QString& Catalog) {
    switch (FObjType) {
        case okProcedure:
        case okFunction:
        case okAggregate:
            Catalog = u"pg_proc"_qs;
            return GetFunctionOid(Q, FSchema, FObjName, FObjParams);
        case okPackage:
            Catalog = u"pg_namespace"_qs;
            // Without packages on the server there is nothing to look up, and the result is an oid
            // that counts as not found.
            if (!FOwnerForm->g_bPostgresPlus()) return TOid();
            OpenBound(Q,
                      u"SELECT x.oid::int8 FROM "_qs + EdbPackageSubquery(FOwnerForm->DBVer()) +
                          u"x LEFT OUTER JOIN pg_namespace ns ON ns.oid = x.pkgnamespace"
                          " WHERE 0 = 0 AND ns.nspname = :schema AND x.pkgname = :objname"_qs,
                      {{u"schema", FSchema}, {u"objname", FObjName}});
            return FirstOid(Q);
        case okType:
            Catalog = u"pg_type"_qs;
            OpenBound(
                Q,
                u"SELECT x.oid FROM pg_type x LEFT OUTER JOIN pg_namespace ns ON ns.oid = x.typnamespace"
                " WHERE 0 = 0 AND ns.nspname = :schema AND x.typname = :objname"_qs,
                {{u"schema", FSchema}, {u"objname", FObjName}});
            return FirstOid(Q);
        case okTrigger:
            // Trigger names are unique per table, not per schema, so the table name takes part in
            // the search. The same goes for rules below.
            Catalog = u"pg_trigger"_qs;
            OpenBound(Q,
                      u"SELECT x.oid FROM pg_trigger x LEFT OUTER JOIN pg_class c ON c.oid = x.tgrelid"
                      " LEFT OUTER JOIN pg_namespace ns ON ns.oid = c.relnamespace WHERE 0 = 0"
                      " AND ns.nspname = :schema AND c.relname = :table AND x.tgname = :objname"_qs,
                      {{u"schema", FSchema}, {u"table", FObjTable}, {u"objname", FObjName}});
            return FirstOid(Q);
        case okRule:
            Catalog = u"pg_rewrite"_qs;
            OpenBound(Q,
                      u"SELECT re.oid FROM pg_rewrite re LEFT JOIN pg_class c ON re.ev_class = c.oid"
                      " LEFT JOIN pg_namespace ns ON c.relnamespace = ns.oid WHERE 0 = 0"
                      " AND ns.nspname = :schema AND c.relname = :table AND re.rulename = :objname"_qs,
                      {{u"schema", FSchema}, {u"table", FObjTable}, {u"objname", FObjName}});
            return FirstOid(Q);
        default:
            // Relations of every sort share pg_class and its names are unique within a schema, so
            // no relkind is needed. A view starts out with its relation here; AddChildren changes
            // to its rule where needed.
            Catalog = u"pg_class"_qs;
            OpenBound(
                Q,
                u"SELECT c.oid FROM pg_class c LEFT OUTER JOIN pg_namespace ns ON ns.oid = c.relnamespace"
                " WHERE 0 = 0 AND nspname = :nspname AND relname = :relname"_qs,
                {{u"nspname", FSchema}, {u"relname", FObjName}});
            return FirstOid(Q);
    }
}

TOid TfraCross::GetFunctionOid(TFDQuery& Q, const QString& Schema, const QString& Name,
                               const QString& Params) {
    TkxWaitCursor Wait;
    OpenBound(Q,
              u"SELECT p.oid, "_qs + ArgTypesColumn +
                  u" FROM pg_proc p LEFT JOIN pg_namespace ns ON ns.oid = p.pronamespace"
                  " WHERE 0 = 0 AND ns.nspname = :SCHEMA AND p.proname = :NAME"_qs,
              {{u"SCHEMA", Schema}, {u"NAME", Name}});
    // Read completely before comparing, because GetTypeNames uses the same Q and would close this
    // result.
    std::vector<std::pair<TOid, QStringList>> Rows;
    for (; !Q.Eof(); Q.Next())
        Rows.emplace_back(TOid::FromText(Q.Fields(0).AsString()), ArgTypeOids(Q.Fields(1).AsString()));
    Q.Close();
    // A name without overloads is accepted whatever Params says. With f(int4) and f(text), Params
    // "text" fails on the first, matches the second and returns its oid; when nothing matches, the
    // oid counts as not found.
    if (Rows.size() == 1) return Rows.front().first;
    for (const auto& [Oid, Types] : Rows)
        if (SameTypeList(GetTypeNames(Q, Types), Params)) return Oid;
    return TOid();
}

QString TfraCross::GetTypeNames(TFDQuery& Q, const QStringList& Oids) {
    // No arguments: an empty text, without asking the server.
    if (Oids.isEmpty()) return QString();
    // WITH ORDINALITY numbers the array elements, and sorting by that number keeps argument order
    // and repeated types: {23,25,23} gives int4,text,int4. A plain ANY would return each type once
    // and in no fixed order.
    OpenBound(Q,
              u"SELECT t.typname FROM unnest(CAST(:OIDS AS oid[])) WITH ORDINALITY AS u(oid, n)"
              " JOIN pg_type t ON t.oid = u.oid ORDER BY u.n"_qs,
              {{u"OIDS", OidArray(Oids)}});
    QStringList Names;
    for (; !Q.Eof(); Q.Next()) Names << QuoteIdent(Q.Fields(0).AsString(), false);
    Q.Close();
    return Names.join(u',');
}

QString TfraCross::GetFunctionArgTypes(TFDQuery& Q, TOid Oid) {
    OpenBound(Q, u"SELECT "_qs + ArgTypesColumn + u" FROM pg_proc WHERE oid = CAST(:OID AS oid)"_qs,
              {{u"OID", Oid.Text()}});
    // The list is copied and Q closed before GetTypeNames opens its own statement on it.
    const QStringList Types = Q.Eof() ? QStringList() : ArgTypeOids(Q.Fields(0).AsString());
    Q.Close();
    return GetTypeNames(Q, Types);
}

bool TfraCross::KindShown(int Kind) const {
    // A kind without a filter button is shown. The buttons are read only while the trees are
    // built, so a changed filter takes effect with the next reload.
    const QToolButton* B = FFilter.value(Kind);
    return !B || B->isChecked();
}

void TfraCross::AddReferences(TFDQuery& Q, TCrossNode* Node, int Level) {
    AddChildren(Q, Node, Level, false);
}

void TfraCross::AddReferencedBy(TFDQuery& Q, TCrossNode* Node, int Level) {
    AddChildren(Q, Node, Level, true);
}

// Adds the children of Node and, below them, their own children, depth first. Referenced selects
// the direction and with it the tree: false fills lstTree1 with what Node uses, true fills
// lstTree2 with what uses Node.
void TfraCross::AddChildren(TFDQuery& Q, TCrossNode* Node, int Level, bool Referenced) {
    // Once set, FStopped is not polled away again, so the calls still open return one after the
    // other and the nodes added so far remain.
    if (!FStopped) FStopped = TkxEscWatcher::Poll();
    if (FStopped) return;
    QString Catalog = Node->Obj.sCatalog;
    TOid Oid = Node->Obj.nOid;
    if (!Oid.Found()) return;
    // A view's references belong to its rewrite rule; what uses a view uses its relation.
    if ((Node->Kind == okView || Node->Kind == okMaterializedView) &&
        Catalog == (Referenced ? u"pg_rewrite" : u"pg_class")) {
        // ResolveRefObjs delivers a view found through its rule with a pg_rewrite oid, while a
        // root view has a pg_class oid, so each direction exchanges just the one that does not
        // suit it. If no counterpart is found, the search goes on with the original oid.
        OpenBound(Q, ViewSwapSQL(Referenced), {{u"OID", Oid.Text()}});
        if (const TOid Other = FirstOid(Q); Other.Found()) {
            Catalog = Referenced ? u"pg_class"_qs : u"pg_rewrite"_qs;
            Oid = Other;
        }
    }
    OpenBound(Q, DependencySQL(Referenced),
              {{u"CLASSID", u"pg_catalog."_qs + Catalog}, {u"OBJID", Oid.Text()}});
    // Copied before resolving and descending, since both reuse Q.
    TAryRefObj Objs;
    for (; !Q.Eof(); Q.Next()) {
        TRefObj O;
        O.sCatalog = Q.Fields(1).AsString();
        O.nOid = TOid::FromText(Q.Fields(2).AsString());
        Objs.push_back(O);
    }
    Q.Close();
    if (Objs.empty()) return;
    ResolveRefObjs(Q, Objs);
    TTreeView* Tree = Referenced ? lstTree2 : lstTree1;
    // CrossLevel is the number of generations below the root. With 3, the calls at Level 0, 1 and
    // 2 add nodes, and at Level 2 the test 3 < 3 ends the descent. The first generation appears
    // even for 0.
    const int MaxLevel = GlobalOption.CrossLevel;
    for (const TRefObj& O : Objs) {
        if (FStopped) return;
        // Objects that ResolveRefObjs could not name, such as those from a catalog it does not
        // read.
        if (O.sType.isEmpty() || O.sName.isEmpty() || O.sSchema.isEmpty()) continue;
        if (O.sType == u"SYNONYM") continue;
        // Skips an object with its direct parent's name and schema, for example a view's own rule,
        // which resolves to the view itself. Only the direct parent is compared: a circle such as
        // A, B, A is repeated until CrossLevel ends it.
        if (O.sName == Node->Obj.sName && O.sSchema == Node->Obj.sSchema) continue;
        const int Kind = GetObjectKind(O.sType);
        // Skipping the object also skips everything below it, even objects whose own kind is
        // switched on.
        if (!KindShown(Kind)) continue;
        TCrossNode* Child = AddNode(Tree, Node, Kind, O);
        if (Level + 1 < MaxLevel) AddChildren(Q, Child, Level + 1, Referenced);
    }
}

void TfraCross::ResolveRefObjs(TFDQuery& Q, TAryRefObj& Objs) {
    const int Ver = FOwnerForm->DBVer();
    const bool Edb = FOwnerForm->g_bPostgresPlus();
    // Oids grouped by catalog, in the order the catalogs first appear.
    QStringList Catalogs;
    QHash<QString, QStringList> Oids;
    for (const TRefObj& O : Objs) {
        // Such an entry keeps its empty type, by which AddChildren recognises and skips it.
        if (!Resolvable(O.sCatalog, Edb)) continue;
        if (!Oids.contains(O.sCatalog)) Catalogs << O.sCatalog;
        Oids[O.sCatalog] << O.nOid.Text();
    }
    if (Catalogs.isEmpty()) return;
    Q.Close();
    Q.SetCachedStatement(true);
    // One statement for the whole list instead of one per object; its text depends on the
    // catalogs, the server version and the package support, not on the oids, which are bound.
    Q.SetSQL(ResolveSQL(Catalogs, Ver, Edb));
    for (int I = 0; I < Catalogs.size(); ++I)
        Q.ParamByName(u"OIDS"_qs + QString::number(I)).SetAsString(OidArray(Oids[Catalogs[I]]));
    Q.Open();
    // The row is filled by position below: the strings come first and the two oids last, unlike
    // the column order of the statement.
    struct TRow {
        QString Catalog, Schema, Name, Type, SubType, Info;
        TOid Oid, AddOid;
    };
    // All rows are taken over before the loop that follows, because GetFunctionArgTypes opens
    // another statement on Q.
    std::vector<TRow> Rows;
    for (; !Q.Eof(); Q.Next())
        Rows.push_back({Q.Fields(0).AsString(), Q.Fields(2).AsString(), Q.Fields(3).AsString(),
                        Q.Fields(4).AsString(), Q.Fields(5).AsString(), Q.Fields(6).AsString(),
                        TOid::FromText(Q.Fields(1).AsString()), TOid::FromText(Q.Fields(7).AsString())});
    Q.Close();
    for (const TRow& R : Rows) {
        QString FncArg;
        // A separate flag, as an empty FncArg is a valid answer for a routine without arguments
        // and must not cause another read.
        bool FncArgRead = false;
        for (TRefObj& O : Objs) {
            // Catalog and oid are compared together, since the same oid number may occur in two
            // catalogs.
            if (O.sCatalog != R.Catalog || O.nOid != R.Oid) continue;
            if (R.Type == u"CLASS") {
                O.sType = RelKindType(R.SubType);
                // A column default turns into its table here: oid and catalog change together, so
                // the next level asks pg_depend about the table.
                if (R.AddOid.Found()) {
                    O.nOid = R.AddOid;
                    O.sCatalog = u"pg_class"_qs;
                }
            } else
                O.sType = R.Type;
            O.sName = R.Name;
            O.sSchema = R.Schema;
            // The info column holds the table of a trigger or rule and the package of a packaged
            // routine. For a view found through its rule it is left unused.
            if (O.sType == u"TRIGGER" || O.sType == u"RULE" || O.sType == u"PACKAGE BODY") O.sParent = R.Info;
            if (O.sType == u"FUNCTION" || O.sType == u"AGGREGATE" || O.sType == u"PROCEDURE" ||
                O.sType == u"PACKAGE BODY") {
                if (!FncArgRead) {
                    // Asked with R.Oid, the routine's oid in pg_proc, and read at most once for
                    // each row.
                    FncArg = GetFunctionArgTypes(Q, R.Oid);
                    FncArgRead = true;
                }
                O.sFncArg = FncArg;
            }
        }
    }
}

// ---- Commands

TTreeView* TfraCross::ActiveTree() const {
    // The focus decides first. While it is elsewhere, the tree last clicked counts; the callers
    // test the result for null.
    QWidget* W = QApplication::focusWidget();
    if (W == lstTree1 || (W && lstTree1->isAncestorOf(W))) return lstTree1;
    if (W == lstTree2 || (W && lstTree2->isAncestorOf(W))) return lstTree2;
    return FActiveTree;
}

void TfraCross::popOpenClick() {
    OpenNode(ActiveTree());
}

void TfraCross::OpenNode(TTreeView* Tree) {
    if (!Tree || !FOwnerForm) return;
    auto* N = static_cast<TCrossNode*>(Tree->Selected());
    // The root is the object this frame already shows, so it is not opened again. The check also
    // guarantees a valid Parent for the lines below.
    if (!N || !N->Parent()) return;
    const auto* Parent = static_cast<TCrossNode*>(N->Parent());
    int Kind = N->Kind;
    QString Schema = N->Obj.sSchema, Name = N->Obj.sName, Table;
    TOid Oid;
    // A routine directly below a package opens that package's body, because the routine has no
    // window entry of its own there; schema and name are taken from the package node.
    if (IsRoutine(Kind) && Parent->Kind == okPackage) {
        Kind = okPackageBody;
        Schema = Parent->Obj.sSchema;
        Name = Parent->Obj.sName;
    } else if (IsRoutine(Kind))
        Oid = N->Obj.nOid;
    else if (Kind == okTrigger || Kind == okRule)
        Table = N->Obj.sParent;
    // Oid is set for routines outside packages, whose name alone may fit several overloads, and
    // Table for triggers and rules, whose name is unique within a table only. For other kinds both
    // stay empty.
    FOwnerForm->OpenObject(Kind, Schema, Name, GlobalOption.OpenMode, true, 0, Oid, Table);
}

void TfraCross::popExpandClick() {
    // Opens the selected node alone; the nodes below keep the state they had.
    if (TTreeView* Tree = ActiveTree())
        if (TTreeNode* N = Tree->Selected()) N->setExpanded(true);
}

void TfraCross::popCollapseClick() {
    if (TTreeView* Tree = ActiveTree())
        if (TTreeNode* N = Tree->Selected()) N->setExpanded(false);
}

namespace {
// Sets the state of N and of its whole branch, so a branch closed here shows its inner nodes
// closed when it is opened again.
void ExpandAll(QTreeWidgetItem* N, bool Expand) {
    N->setExpanded(Expand);
    for (int I = 0; I < N->childCount(); ++I) ExpandAll(N->child(I), Expand);
}
}  // namespace

void TfraCross::popExpandAllClick() {
    // Works from the selected node downwards, so the whole tree opens only when the root is
    // selected.
    if (TTreeView* Tree = ActiveTree())
        if (TTreeNode* N = Tree->Selected()) ExpandAll(N, true);
}

void TfraCross::popCollapseAllClick() {
    // Without a tree or a selected node nothing happens, as in the three commands above.
    if (TTreeView* Tree = ActiveTree())
        if (TTreeNode* N = Tree->Selected()) ExpandAll(N, false);
}
