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
