#pragma once
// One table as the catalogs hold it, read whole by TTableDefineReader: the table's own row,
// its columns with the texts the definition grid shows, the constraint, index and trigger
// nodes of the definition tree with their texts, the row policies with their roles, and the
// storage values. The window shows this record and the statement builders start from it; the
// reader knows no widgets.

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include "platform/db/fdoid.h"

class TFDConnection;
class TFDQuery;
class TfrmObjectIntf;
struct TStorageDefine;

// One live column, in attnum order.
struct TTableColumnDefine {
    int AttNum = 0;           // pg_attribute.attnum (dropped columns leave gaps)
    int Position = 0;         // 1 for the first loaded column, 2 for the second, ...
    QString Name;             // grid column 1
    QString TypeText;         // grid column 2: the type as shown, with time precision or interval fields
    QString SizeText;         // grid column 3: "20", "10,2", "3" or empty
    bool NotNull = false;     // grid column 4
    QString Default;          // grid column 5: pg_get_expr of the default, trimmed; empty for none or "NULL"
    QString Comment;          // grid column 6
    bool Key = false;         // grid column 0: a column of the primary key
    QChar Identity;           // attidentity: 'a' (ALWAYS), 'd' (BY DEFAULT) or null
    QChar Generated;          // attgenerated: 's' (STORED) or null; Default then holds the expression
    QString Collation;        // the collation's name when it is not the type's default, else empty
    QString CollationSchema;  // its schema, with Collation
    QString TypeName;         // format_type(oid, NULL)
    QString TypeOwner;        // the type owner's name
    QString Length1;          // first number inside format_type's parentheses (col_length1)
    QString Scale;            // second number (col_scale)
    int TypMod = -1;          // atttypmod
};

// The three roots of the definition tree.
enum class TTableNodeRoot { Constraint, Index, Trigger };

// One child node of the definition tree.
struct TTableTreeNode {
    TTableNodeRoot Root = TTableNodeRoot::Constraint;
    QString Name;            // the node text: constraint, index or trigger name
    QString KindText;        // sub-text 0: "PRIMARY KEY", "UNIQUE", "FOREIGN KEY", "CHECK", "EXCLUDE",
                             // "UNIQUE INDEX", "NONUNIQUE INDEX", "TRIGGER"
    QString Definition;      // sub-text 1: "(id)", "gist (during WITH &&)", "a, lower(h)", ...
    QString Schema;          // sub-text 2: foreign keys, exclusion constraints, indexes and triggers
    int Image = 0;           // 66 constraint, 46 index, 57 trigger
    QChar ConType;           // constraints: pg_constraint.contype
    TOid Oid;                // the constraint's, index's or trigger's oid
    QString FullDefinition;  // pg_get_constraintdef / pg_get_indexdef / pg_get_triggerdef
    QStringList Columns;     // key and unique constraints: column names in key order
    bool Unique = false;     // indexes: indisunique
};

// A foreign key of another table (or this one) that references this table.
struct TTableReference {
    QString Schema;
    QString Name;
};

// A role a policy applies to.
struct TTablePolicyRole {
    TOid Oid;
    QString Name;
    bool CanLogin = false;  // a login role (image 2 or 3) rather than a group role (68)
};

// One row security policy.
struct TTablePolicyDefine {
    QString Name;
    QChar Command;                  // polcmd: 'r', 'a', 'w', 'd' or '*'
    bool Permissive = true;         // polpermissive (always true before 10)
    QList<TOid> RoleOids;           // polroles as stored; 0 is PUBLIC
    QList<TTablePolicyRole> Roles;  // the roles that have a pg_roles row, by name
    QString RoleText;               // their names joined by ", " (empty for PUBLIC alone)
    QString Using;                  // pg_get_expr(polqual)
    QString WithCheck;              // pg_get_expr(polwithcheck)
    // "*" when the policy covers the command (0 SELECT, 1 INSERT, 2 UPDATE, 3 DELETE), else empty.
    QString CommandMark(int Index) const;
};

struct TTableDefine {
    bool Found = false;  // the table has a catalog row
    QString Schema;
    QString Name;
    TOid Oid;
    QChar RelKind;                   // 'r', 't', 'f' or 'p'
    QChar Persistence;               // 'p', 'u', 't' (empty before 9.1 for a permanent table)
    QString Tablespace;              // the table's own, empty for the database's default
    QString DefaultTablespace;       // the database's default tablespace
    TOid ToastRelation;              // reltoastrelid, 0 for none
    bool RowSecurity = false;        // relrowsecurity (false before 9.5)
    bool ForceRowSecurity = false;   // relforcerowsecurity
    QString Comment;                 // obj_description of the table
    bool IsPartition = false;        // relispartition (10 on)
    QList<TTableReference> Parents;  // pg_inherits parents by inhseqno (a partition's: its table)

    QList<TTableColumnDefine> Columns;
    QStringList PrimaryColumns;  // FPrimary: key column names in key order
    QString PrimaryKeyName;
    QList<TTableTreeNode> Constraints;  // the tree's "CONSTRAINT" children, in tree order
    QList<TTableTreeNode> Indexes;      // "INDEX" children
    QList<TTableTreeNode> Triggers;     // "TRIGGER" children
    QList<TTableReference> References;  // qryConstRef

    bool PoliciesRead = false;  // false before 9.5: no policy query ran
    QList<TTablePolicyDefine> Policies;

    // The storage tab's values: ReadStorageDefine's for a table (Read), or what the storage
    // frame's ShowDefine read; null until then.
    std::shared_ptr<TStorageDefine> Storage;

    // The column of attnum AttNum, nullptr when none.
    const TTableColumnDefine* ColumnByAttNum(int AttNum) const;
};

// Reads one table of Owner's connection through queries of its own, texts by Owner.DBVer().
// Errors of the queries raise; a missing table is Found false.
class TTableDefineReader {
public:
    explicit TTableDefineReader(TfrmObjectIntf& Owner);
    ~TTableDefineReader();
    TTableDefineReader(const TTableDefineReader&) = delete;
    TTableDefineReader& operator=(const TTableDefineReader&) = delete;

    // Everything: table row, columns and key, tree, policies, storage. Returns Define.Found.
    bool Read(const QString& Schema, const QString& Name, TTableDefine& Define);
    // The parts, for a window that loads per tab. ReadTable clears Define first and returns
    // Found; the others need a Found table. Server-printed texts (types, defaults, definitions,
    // expressions) are read with pg_catalog alone on the search path: every name qualified.
    bool ReadTable(const QString& Schema, const QString& Name, TTableDefine& Define);
    void ReadColumns(TTableDefine& Define);
    void ReadConstraints(TTableDefine& Define);
    void ReadPolicies(TTableDefine& Define);

    // Whether the server has row security policies (9.5 on).
    static bool HasPolicies(int DBVer) { return DBVer >= 90500; }

private:
    void ColumnsBody(TTableDefine& Define);
    void ConstraintsBody(TTableDefine& Define);
    void PoliciesBody(TTableDefine& Define);

    struct TQueries;
    TfrmObjectIntf& FOwner;
    std::unique_ptr<TQueries> FQ;
};
