#pragma once
// EFileError: a file that exists but could not be read, or could not be written. It names
// the file and the reason the system gave.

#include <QByteArray>
#include <QString>

#include "platform/exception.h"

// Message(): the text shown to the user: the file, what failed and why.
class EFileError : public EKxException {
public:
    enum TOperation { foRead, foWrite };

    EFileError(TOperation Operation, const QString& FileName, const QString& Reason);

    TOperation Operation() const { return FOperation; }
    QString FileName() const { return FFileName; }
    QString Reason() const { return FReason; }

private:
    TOperation FOperation;
    QString FFileName;
    QString FReason;
};

// The whole file; EFileError when it cannot be opened or read.
QByteArray ReadFileBytes(const QString& FileName);
