#pragma once
// Privilege scripts: GRANT statements made from the access lists of the catalogs, one
// statement per grantee and privilege.

#include <QList>
#include <QString>
#include <QStringList>

// One item of an object's access list as aclexplode gives it; Grantee "public" for PUBLIC.
struct TGrantAclItem {
    QString Grantee;
    QString Privilege;  // "SELECT", "EXECUTE", "CREATE" …
    bool Grantable = false;
};

// One column of a table with its own access list.
struct TGrantColumn {
    QString Name;
    QList<TGrantAclItem> Items;
};

// One object with its access list.
struct TGrantObject {
    // "TABLE", "PROCEDURE", "FUNCTION", "PACKAGE", "TYPE", "SEQUENCE" or "TABLESPACE".
    QString Class;
    QString Schema;  // empty for a tablespace
    QString Name;
    QString Owner;
    // The routine's identity argument types, as written between its parentheses.
    QString Arguments;
    // No explicit access list: the owner's default privileges.
    bool DefaultAcl = false;
    QList<TGrantAclItem> Items;
    // A table's columns that have an access list, in column order.
    QList<TGrantColumn> Columns;
};

struct TGrantOptions {
    // 1 one object, 2 every object of the role Role, any other one tablespace.
    int Mode = 1;
    QString Role;
    // The schema prefix: 0 always, 1 left out in CurrentSchema, 2 never.
    int OwnerOption = 0;
    QString CurrentSchema;
};

// The statements for Objects, each line followed by a line ";". Catalog names are always
// quoted; privileges follow the order DELETE, EXECUTE, INSERT, REFERENCES, SELECT, TRIGGER,
// TRUNCATE, UPDATE, USAGE (CREATE only for a tablespace). A table's column privileges follow
// its own, column by column: GRANT SELECT ("col") ON TABLE ….
QStringList GrantStatements(const QList<TGrantObject>& Objects, const TGrantOptions& Options);
