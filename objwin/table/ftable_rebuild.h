#pragma once
// The re-create of an existing table in one transaction through a copy table that keeps its
// rows: the catalog read that refuses what cannot be re-created, the dependents' scripts, the
// privileges, the copy name and the statement list.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "objwin/table/ftable_state.h"

class TFDConnection;
class TfrmObjectIntf;

// A foreign key of another table that references this one.
struct TTableReferencingKey {
    TOid Oid;
    QString Schema, Table, Name;
};

// One column's access list (attacl), by attnum.
struct TTableColumnAcl {
    int AttNum = 0;
    QStringList Items;
};

// An identity column's sequence: where the new one restarts.
struct TTableIdentityNext {
    int AttNum = 0;
    qint64 Next = 0;  // the value the old sequence would give next
};

// What the rebuild reads of the table in one catalog query.
struct TTableRebuildCatalog {
    bool Found = false;
    QChar RelKind;
    bool IsPartition = false;
    QString Owner;        // the table owner
    QString CurrentUser;  // current_user
    bool AclNull = true;  // relacl is null: the owner holds the default privileges
    QStringList Acl;      // relacl's items
    QList<TTableColumnAcl> ColumnAcls;
    QList<TTableReferencingKey> ReferencingKeys;  // by oid, self-references left out
    QStringList Rules;                            // rules but "_RETURN", by name
    QList<TTableIdentityNext> Identities;
    // pg_describe_object of every dependent of the table or its row type that the rebuild does
    // not write again (a view by its name).
    QStringList Dependents;
};

// Reads Table (an oid) on Connection, and the next value of each identity sequence. Catalog
// errors raise.
TTableRebuildCatalog ReadRebuildCatalog(TFDConnection& Connection, TOid Table);

// The refusal lines of a catalog read (empty when the table can be re-created), shown after
// RebuildRefusedText with the dependents' Missing lines.
QStringList RebuildRefusal(const TTableRebuildCatalog& C);
inline constexpr char16_t RebuildRefusedText[] = u"このテーブルは再作成できません。";

// The dependents the rebuild writes again, as scripts: indexes and triggers of the tree, rules,
// referencing keys, policies. Missing lists the objects whose script could not be made, as
// "スクリプトを作成できません: " + kind + " " + name.
struct TTableDependents {
    QStringList Objects;   // indexes, triggers, rules
    QStringList Keys;      // the referencing keys
    QStringList Policies;  // the row policies
    QStringList Missing;
};

// One object's script through its class's GetScript into a buffer: the lines, or empty when
// the class is not registered, raised another error than the silent abort, or wrote nothing.
QStringList DependentScript(TfrmObjectIntf* Owner, const QString& ClassName, int Kind, const QString& Schema,
                            const QString& Name, const QString& TableName, TOid Oid = TOid());

// Collects the scripts of the table's dependents through the registered windows.
TTableDependents CollectDependents(TfrmObjectIntf* Owner, const TTableState& S, const TTableRebuildCatalog& C);

// The copy table's name: Table cut to 19 positions of the double-byte code page (a double-byte
// or unencodable character counts two; one that would end past 19 is left out), "_" and the
// local time as MMddHHmmss.
QString CopyTableName(const QString& Table, const QDateTime& Now);

// The GRANT statements that give the re-created table the privileges of the old one: the
// table's access list (all seven to the owner when it is null), then the column privileges
// under the columns' new names (NewColumn maps attnum to the quoted new name, empty when the
// column was removed).
void GetPrivilegeStatements(const QString& QualifiedTable, const TTableRebuildCatalog& C,
                            const std::function<QString(int AttNum)>& NewColumn, QStringList& Lines);

// The statement list of a rebuild, in order. Without Copy the rows are not kept; from the
// source tab (S.SourceTabActive) SourceLines replace the CREATE and the copy stays.
struct TTableRebuild {
    QString CopyName;        // empty without a copy
    QStringList Statements;  // the whole list, in one transaction
    int CoreStatements = 0;  // how many statements come before the dependents
    QStringList AfterCommit; // the copy's DROP, run after the commit
};
TTableRebuild BuildRebuild(const TTableState& S, const TTableRebuildCatalog& C, const TTableDependents& D,
                           bool Copy, const QDateTime& Now, const QStringList& SourceLines = {});
