#pragma once
// Reads a workbook back for a test through tests/support/xlsx_dump.py (Debian's python3 with
// openpyxl). Header only: KXP_SOURCE_DIR comes from the test binary.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// The script's JSON; an empty object (and a test failure) when it cannot read the file.
inline QJsonObject XlsxDump(const QString& File, const QStringList& Options = {}) {
    QProcess Python;
    Python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral(KXP_SOURCE_DIR "/tests/support/xlsx_dump.py"), File} + Options);
    if (!Python.waitForFinished(600000) || Python.exitCode() != 0) {
        ADD_FAILURE() << "xlsx_dump.py " << File.toStdString() << ": "
                      << Python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(Python.readAllStandardOutput()).object();
}

// One sheet's part of the dump: cells, merged, widths, heights.
inline QJsonObject XlsxDumpSheet(const QString& File, const QString& Sheet) {
    return XlsxDump(File, {QStringLiteral("--sheet"), Sheet})[u"data"].toObject()[Sheet].toObject();
}

// Runs a python3 snippet with openpyxl importable (templates for tests); false on failure.
inline bool XlsxPython(const QString& Code, const QStringList& Args = {}) {
    QProcess Python;
    Python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), Code} + Args);
    if (!Python.waitForFinished(120000) || Python.exitCode() != 0) {
        ADD_FAILURE() << "python3: " << Python.readAllStandardError().toStdString();
        return false;
    }
    return true;
}
