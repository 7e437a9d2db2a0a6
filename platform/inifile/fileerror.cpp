/*
 * Reads whole files and turns a failed file access into an EFileError, whose message joins the
 * file name, what failed and the system's reason.
 */
#include "platform/inifile/fileerror.h"

#include <QDir>
#include <QFile>

namespace {

QString FileErrorText(EFileError::TOperation Operation, const QString& FileName, const QString& Reason) {
    const QString name = QDir::toNativeSeparators(FileName);
    const QString text = Operation == EFileError::foRead ? u"ファイル \"%1\" を読み込めません。"_qs.arg(name)
                                                         : u"ファイル \"%1\" に書き込めません。"_qs.arg(name);
    // The reason is appended after arg has run, so a percent sign in it is not taken for a
    // placeholder.
    return Reason.isEmpty() ? text : text + u'\n' + Reason;
}

}  // namespace

EFileError::EFileError(TOperation Operation, const QString& FileName, const QString& Reason)
    : EKxException(FileErrorText(Operation, FileName, Reason)),
      FOperation(Operation),
      FFileName(FileName),
      FReason(Reason) {}

QByteArray ReadFileBytes(const QString& FileName) {
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly)) throw EFileError(EFileError::foRead, FileName, File.errorString());
    QByteArray Bytes = File.readAll();
    // The bytes from readAll do not show a failure, so error() tells a failed read from an empty
    // file.
    if (File.error() != QFileDevice::NoError)
        throw EFileError(EFileError::foRead, FileName, File.errorString());
    return Bytes;
}
