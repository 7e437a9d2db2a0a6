#pragma once
// The statements of a row security policy, built from what the policy window holds.

#include <QList>
#include <QString>
#include <QStringList>

// A role of the window's lists: a login role (lstUser) or a group role (lstRole).
struct TPolicyRole {
    QString Name;  // as the catalog holds it
    bool Checked = false;
};

struct TPolicyDefine {
    // The name panel's texts: typed for a new policy, else the catalog's names (RawNames),
    // which are quoted as they stand whatever they look like.
    QString Schema, Table, Name;
    bool RawNames = false;
    // "ALL", "SELECT", "INSERT", "UPDATE" or "DELETE".
    QString Command = QStringLiteral("ALL");
    QList<TPolicyRole> Users, Roles;
    // The editors' texts; an editor the command leaves read-only contributes nothing.
    QString Using, WithCheck;
    // Kept from the catalog, shown by no control: the restrictive mode and the comment.
    bool Restrictive = false;
    QString Comment;
    // The loaded policy applied to some roles (not to PUBLIC).
    bool LoadedWithRoles = false;
};

// polcmd of pg_policy to the command word, and back; an unknown code gives "ALL".
QString PolicyCommandOfCode(const QString& Code);
QString PolicyCodeOfCommand(const QString& Command);
// SELECT and DELETE take no WITH CHECK, INSERT no USING.
bool PolicyUsingReadOnly(const QString& Command);
bool PolicyWithCheckReadOnly(const QString& Command);

// CREATE POLICY …, then, for a policy with a comment, COMMENT ON POLICY as a statement of its
// own; every statement is followed by a line ";".
void PolicySourceCreate(const TPolicyDefine& D, QStringList& Lines);
// ALTER POLICY … with the roles and expressions; unchecking every role of a policy that had
// some gives "TO PUBLIC".
void PolicySourceAlter(const TPolicyDefine& D, QStringList& Lines);
void PolicySourceDrop(const TPolicyDefine& D, QStringList& Lines);

class TFDQuery;

// The policy query, parameters :OWNER, :TBLNM, :POLNM; the mode column from server 100000.
QString PolicyQuerySQL(int DBVer);
// The role query, parameter :OIDS (an oid array text): every role by name with Checkd and
// OBJTYPE ('USER' for login roles, else 'ROLE').
QString PolicyRoleQuerySQL();

// Reads policy D.Name of D.Schema.D.Table through Query (on the window's connection) into D:
// command, roles, expressions, mode, comment; D.RawNames set. False when there is no such
// policy (D then unchanged).
bool ReadPolicyDefine(TFDQuery& Query, int DBVer, TPolicyDefine& D);
// Fills D.Users and D.Roles from every role of the server, checked when its oid is in
// RoleOids (polroles as a comma list; empty for none).
void ReadPolicyRoles(TFDQuery& Query, const QString& RoleOids, TPolicyDefine& D);
