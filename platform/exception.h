#pragma once
// The base of the program's own exceptions: a message text for the user.

#include <QByteArray>
#include <QString>

#include <exception>

class EKxException : public std::exception {
public:
    explicit EKxException(QString Message) : FMessage(std::move(Message)), FWhat(FMessage.toUtf8()) {}

    const QString& Message() const { return FMessage; }
    const char* what() const noexcept override { return FWhat.constData(); }

private:
    QString FMessage;
    QByteArray FWhat;
};

// A list, grid or check list asked for an item it does not have.
class EListIndexError : public EKxException {
public:
    explicit EListIndexError(int Index)
        : EKxException(QStringLiteral("リストのインデックスが範囲を超えています (%1)").arg(Index)),
          FIndex(Index) {}

    int Index() const { return FIndex; }

private:
    int FIndex;
};

// A routine was called with an argument it cannot take; the text names the argument.
class EArgumentException : public EKxException {
public:
    using EKxException::EKxException;
};
