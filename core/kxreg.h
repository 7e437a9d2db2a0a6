#pragma once
// TkxRegistry: the registry class with readers that never fail. Each reads the value Name of
// the open key and answers DefaultValue when the value is missing, is of another type, is
// not exactly 8 bytes long (the binary forms), is an empty string (GetString), or when no
// key is open.

#include "platform/registry/registry.h"

class TkxRegistry : public TRegistry {
public:
    using TRegistry::TRegistry;

    bool GetBool(const QString& Name, bool DefaultValue) const;
    int GetInteger(const QString& Name, int DefaultValue) const;
    QString GetString(const QString& Name, const QString& DefaultValue) const;
    double GetFloat(const QString& Name, double DefaultValue) const;
    QDateTime GetDateTime(const QString& Name, const QDateTime& DefaultValue) const;
    QDateTime GetDate(const QString& Name, const QDateTime& DefaultValue) const;
    QDateTime GetTime(const QString& Name, const QDateTime& DefaultValue) const;
    qint64 GetCurrency(const QString& Name, qint64 DefaultValue) const;  // amount times 10 000
};
