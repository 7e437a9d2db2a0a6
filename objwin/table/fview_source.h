#pragma once
// The view's record as the catalog gives it, and the statements built from it and the edits:
// the full CREATE OR REPLACE VIEW script, the definition tab's ALTER and COMMENT statements, the
// template of a new view and the rename inside the source text. No control and no connection.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TFDConnection;

// One column of the view as the column grid shows it.
struct TViewColumn {
    QString Name;
    QString TypeText;
    QString SizeText;
    QString Comment;
};

// One reloption, name and value as the catalog keeps them.
struct TViewReloption {
    QString Name;
    QString Value;
};

// Which options the window shows, and which the loaded view had.
struct TViewOptions {
    bool bEnable = false;  // server 9.4 or later
    bool bUseSecurityBarrier = false;
    bool bUseCheckOption = false;
};

// What the loader read of one view.
struct TViewRecord {
    QList<TViewColumn> Columns;
    QString Comment;
    // The reloptions text, one name=value a line (CR LF between).
    QString OptionsText;
    // pg_views.definition; DefinitionFound false when the view has no pg_views row.
    QString Definition;
    bool DefinitionFound = false;
};

// What ReadViewOptions makes of the reloptions text: the flags, the combo texts, and every
// option the window does not show, in catalog order (all of them without bEnable).
struct TViewOptionValues {
    TViewOptions Flags;
    QString SecurityBarrier;
    QString CheckOption;
    QList<TViewReloption> Others;
};
TViewOptionValues ReadViewOptions(const QString& Text, bool Enable);

// The definition tab as the user left it.
struct TViewEdits {
    QString Comment;
    QStringList ColumnComments;  // one per column of the record, in order
    QString SecurityBarrier;
    QString CheckOption;
};

struct TViewSourceArgs {
    // The schema and name boxes, and the copy's when a script is written for another name.
    QString Schema, Name;
    QString CopySchema, CopyView;
    // The schema prefix ("" or quoted schema and ".") of the schema that names the view.
    std::function<QString(const QString& Schema)> SchemaPrefix;
    // The full script (a script instance or the source tab), else the changes only.
    bool Full = false;
    // The column list after the name (ShowColumnSource, ViewCol in a script).
    bool ColumnList = false;
    // The server has view options (9.4): the two shown ones are written from the edits and
    // altered; else every option is kept as loaded.
    bool OptionsEnabled = false;
};

// The statements, each followed by a line ";". The full script needs Loaded.DefinitionFound.
// Loaded.OptionsText gives the options the view had (the flags and the kept ones), Edits the
// values written.
QStringList GetViewSource(const TViewRecord& Loaded, const TViewEdits& Edits, const TViewSourceArgs& A);

// "    (" + the quoted names + ")", broken into lines of a little over 70 characters that start
// with "    "; never after the last name.
QStringList ViewColumnListLines(const QStringList& Names);

// The template of a new view: "CREATE VIEW <schema>.<name> AS" and "SELECT".
QStringList ViewTemplate(const QString& Schema, const QString& Name, bool UseLowerName);

// The rename on leaving the schema box (Schema) or the name box: in the first line holding the
// old name's text ("<old>." for a schema, ".<old>" for a name, the quoted form), its first
// occurrence, ignoring case, becomes the new one's. False when no line holds it.
bool RenameInViewSource(QStringList& Lines, bool Schema, const QString& OldName, const QString& NewName,
                        bool UseLowerName);

// The column's type and size texts from its plain type name, its type with modifier and
// atttypmod.
QString ViewColumnTypeText(const QString& PlainType, const QString& TypeWithModifier, int Typmod);
QString ViewColumnSizeText(const QString& PlainType, int Typmod);

// Reads the columns, comment and reloptions text of Schema.Name. Catalog errors raise.
TViewRecord ReadViewRecord(TFDConnection& Conn, const QString& Schema, const QString& Name);
// Reads pg_views.definition of Schema.Name into R (DefinitionFound), printed with every name
// qualified.
void ReadViewDefinition(TFDConnection& Conn, const QString& Schema, const QString& Name, TViewRecord& R);
// The catalog query texts, each with :SCHEMA and :NAME.
QString ViewDefinitionSQL();
QString ViewCommentSQL();
QString ViewOptionsSQL();
QString ViewColumnSQL();
