#pragma once
// Object scripts: the writer class of each object kind, the text rule every writer follows,
// and the paths of script files built from catalog names.

#include <QString>
#include <QStringList>

class QIODevice;
class TfrmObject;

// What TfrmObject::OutputScript tells its caller. A writer that ends in the silent abort has
// succeeded.
struct TScriptOutcome {
    bool HasWriter = false;
    bool Failed = false;
    QString Error;
};

// The class whose GetScript writes the script of an object kind; empty for a kind without one.
QString ScriptClassOfKind(int Kind);
// Whether the index Schema.Name belongs to a primary-key or unique constraint.
bool IsKeyIndex(TfrmObject& Window, const QString& Schema, const QString& Name);
// Whether that class is registered with a GetScript writer.
bool HasScriptWriter(int Kind);

// Appends Lines to Stream, each ended by CR LF, without a byte-order mark: UTF-16LE into a
// QBuffer, the options' file encoding into any other device. A short write raises.
void WriteScriptLines(QIODevice* Stream, const QStringList& Lines);

// Root + the components joined by "/", each made one safe file name (an empty result becomes
// "_"). Empty when the cleaned path would not stay under Root.
QString ScriptPathUnder(const QString& Root, const QStringList& Components);

// The NameTable line of a database ("<Database>=<schema>.<table>"); empty when there is none.
QString NameTableOf(const QStringList& Lines, const QString& Database);
// Sets that line; an empty Value removes it.
void SetNameTableOf(QStringList& Lines, const QString& Database, const QString& Value);
