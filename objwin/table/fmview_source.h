#pragma once
// The materialized view window's record and statement builders: what the loader read of one
// materialized view, and the CREATE script and the ALTER and COMMENT statements built from that
// record and the window's edits. The builders are pure: they run no statement.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TfrmObjectIntf;

// One column as the column grid shows it.
struct TMViewColumn {
    QString Name;  // raw catalog name
    QString Type;
    QString Size;
    QString Comment;
};

// What the loader read of one materialized view.
struct TMViewDefine {
    bool Found = false;
    QString Oid;
    QString Definition;  // pg_get_viewdef, as the server prints it
    bool Populated = true;
    QString Tablespace;  // the own tablespace, "pg_default" without one
    bool HasToast = false;
    QString Owner;        // raw role name
    QString CurrentUser;  // the session's current_user
    QString Comment;
    QList<TMViewColumn> Columns;
    // The storage parameters as stored, "name=value"; those of the TOAST table with "toast.".
    QStringList Options;
    // The view's indexes by name (they live in the view's schema).
    QStringList Indexes;
};

// What the builder is given besides the record.
struct TMViewSource {
    // The full CREATE script; otherwise only the changes of the definition and storage tabs.
    bool Full = false;
    QString Prefix;  // the schema prefix ("" or quoted schema + ".")
    QString Name;    // the quoted name
    bool ColumnList = false;
    // The storage frame's CREATE clauses (WITH, TABLESPACE).
    QStringList StorageCreate;
    // Each index's script from the index writer; empty when the script is written under a new
    // name.
    QList<QStringList> IndexScripts;

    // The edits: the comment and the column grid as they stand, and what changed.
    QString Comment;
    bool CommentChanged = false;
    QList<TMViewColumn> Columns;
    QList<bool> ColumnCommentChanged;  // per row of Columns
    // The storage frame's autovacuum statements (only when it reports a change).
    QStringList StorageAlterV;
    bool TablespaceChanged = false;
    QString Tablespace;
};

// The parameter names the storage frame shows and writes itself (autovacuum of the view and
// of its TOAST table).
bool IsStorageFrameOption(const QString& Name);
// Joins the options the storage frame does not show into the WITH list of its CREATE clauses
// (a list of their own before TABLESPACE when the frame wrote none).
void JoinKeptOptions(QStringList& StorageLines, const QStringList& Options);
// The definition's lines without the ";" that ends the statement (and nothing else).
QStringList MViewDefinitionLines(const QString& Definition);

// The statements of the record and the edits; every statement followed by a line ";".
QStringList GetMViewSource(const TMViewDefine& D, const TMViewSource& S);

// " DROP MATERIALIZED VIEW " + prefix + name (with the leading blank).
QString MViewSourceDrop(const QString& Prefix, const QString& Name);
// REFRESH MATERIALIZED VIEW, " WITH NO DATA" when NoData.
QString MViewRefreshStatement(const QString& Prefix, const QString& Name, bool NoData);
// The template of a new view.
QStringList MViewTemplate(const QString& QuotedSchema, const QString& QuotedName);
// The re-create of an existing view from its source tab: the DROP, the editor's lines, the
// OWNER TO of the loaded owner when it is not the current user, and the grants again; each
// statement followed by ";", the text taken apart into lines again.
QStringList MViewRecreateStatements(const TMViewDefine& D, const QString& Prefix, const QString& Name,
                                    const QStringList& EditorLines, const QStringList& Grants);

// Reads Schema.Name on the owner's connection with server-printed text naming every schema
// (Found false without a row). Catalog errors raise.
TMViewDefine ReadMViewDefine(TfrmObjectIntf& Owner, const QString& Schema, const QString& Name);
// The index scripts of the record's indexes through the registered index writer; an index
// it cannot write is left out.
QList<QStringList> MViewIndexScripts(TfrmObjectIntf* Owner, const QString& Schema, const QString& View,
                                     const QStringList& Indexes);
