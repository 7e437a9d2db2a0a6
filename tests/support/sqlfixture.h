#pragma once
// SQL fixture files of tests/fixtures/, run statement by statement on a connection.

#include <QString>
#include <QStringList>

class TFDConnection;

// The path of a fixture file; for test binaries, which know the source folder.
#define KX_FIXTURE(name) QStringLiteral(KXP_SOURCE_DIR "/tests/fixtures/" name)

namespace kxtest {

// The statements of a script, split at each ";" outside quotes ('…', "…", $tag$…$tag$) and
// comments (-- …, nested /* … */); trimmed, empty ones left out.
QStringList SplitSqlScript(const QString& script);

// Runs every statement of the file on conn, in order; the first failing one raises.
void RunSqlFile(TFDConnection& conn, const QString& path);

}  // namespace kxtest
